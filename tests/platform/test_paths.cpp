#include "PlatformPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>

using Vyn::Platform::Location;

TEST(PlatformPaths, EnvironmentOverridesEveryLocation)
{
    const Location all[] = {Location::ApiBundle,     Location::ApplicationSupport,     Location::UserData,
                            Location::CaptureDriver, Location::PanelFramework,         Location::StreamingEncoderDriver,
                            Location::SetupPlugins,  Location::Resources};
    for (Location l : all) {
        const char* var = Vyn::Platform::environmentVariable(l);
        ASSERT_TRUE(var && *var);
        setenv(var, "/override/here", 1);
        EXPECT_EQ(Vyn::Platform::path(l), "/override/here") << var;
        unsetenv(var);
        EXPECT_NE(Vyn::Platform::path(l), "/override/here") << var;
    }
}

TEST(PlatformPaths, MapsFixedMacPaths)
{
    setenv("IXOR_APP_SUPPORT_DIR", "/opt/support", 1);
    setenv("IXOR_API_BUNDLE", "/opt/lib/libVynSwitcherAPI.so", 1);
    setenv("IXOR_USER_DATA_DIR", "/home/u/data", 1);
    EXPECT_EQ(Vyn::Platform::mapMacPath("/Library/Application Support/Corvane Design/Vovuvazar/VynSwitcherAPI.bundle"),
              "/opt/lib/libVynSwitcherAPI.so");
    EXPECT_EQ(Vyn::Platform::mapMacPath("/Library/Application Support/Corvane Design/Streaming/services.xml"),
              "/opt/support/Streaming/services.xml");
    // The streaming encoder's bundle is a location of its own, not a file under the support folder.
    setenv("IXOR_STREAMING_ENCODER_DRIVER", "/opt/lib/libStreamingEncoder.so", 1);
    EXPECT_EQ(Vyn::Platform::mapMacPath("/Library/Application Support/Corvane Design/Streaming/VynStreamingAPI.bundle"),
              "/opt/lib/libStreamingEncoder.so");
    setenv("IXOR_CAPTURE_DRIVER", "/opt/lib/libPlexaAPI.so", 1);
    EXPECT_EQ(Vyn::Platform::mapMacPath("/Library/Frameworks/PlexaAPI.framework"), "/opt/lib/libPlexaAPI.so");
    unsetenv("IXOR_STREAMING_ENCODER_DRIVER");
    unsetenv("IXOR_CAPTURE_DRIVER");
    // The installed program's folder (its documents) is the resources folder.
    setenv("IXOR_RESOURCES_DIR", "/opt/res", 1);
    EXPECT_EQ(Vyn::Platform::mapMacPath("/Applications/Corvane IXOR Vovuvazar/Manual.pdf"), "/opt/res/Manual.pdf");
    unsetenv("IXOR_RESOURCES_DIR");
    EXPECT_EQ(Vyn::Platform::mapMacPath("/Library/Application Support/Corvane DesignX/a"),
              "/Library/Application Support/Corvane DesignX/a");
    EXPECT_EQ(Vyn::Platform::mapMacPath("~/Library/Application Support/Corvane Design/x.xml"),
              "/home/u/data/Corvane Design/x.xml");
    EXPECT_EQ(Vyn::Platform::mapMacPath("/usr/share/thing"), "/usr/share/thing");
    unsetenv("IXOR_APP_SUPPORT_DIR");
    unsetenv("IXOR_API_BUNDLE");
    unsetenv("IXOR_USER_DATA_DIR");
}

TEST(PlatformPaths, FallsBackToXdgDataHome)
{
    setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(Vyn::Platform::path(Location::UserData), "/xdg/ixor/user-data");
    unsetenv("XDG_DATA_HOME");
}

TEST(TestEnvironment, CarriesDataDirAndOffscreenPlatform)
{
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    ASSERT_TRUE(qpa);
    EXPECT_STREQ(qpa, "offscreen");
    EXPECT_NE(std::string(IXOR_TEST_DATA_DIR).find("tests/data"), std::string::npos);
}
