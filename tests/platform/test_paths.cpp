/*
 * Checks how Vyn::Platform turns a Location, or a fixed Mac path, into a path on this machine. The
 * tests steer the lookups through environment variables, which the whole process shares, so a test
 * that sets one unsets it again and Unset clears one for a scope. The install test goes further:
 * it installs one component into a scratch folder, then runs a probe program copied there and
 * compares the path it prints. RunProgram folds output and failure into one string, and RealPath
 * lets paths be compared across symbolic links.
 */
#include "ScratchFolder.h"
#include "SpawnedTool.h"

#include "ExitWhileRunning.h"
#include "PlatformPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
        // The second lookup runs in the same process, so a value remembered from the first one
        // would fail here.
        EXPECT_NE(Vyn::Platform::path(l), "/override/here") << var;
    }
}

// Threads still running at exit (a transfer cache, a library's label fonts) look paths up.
TEST(PlatformPaths, ALookupWhileTheProcessExitsFindsTheTables)
{
    // The threadsafe style runs the test program afresh for the child instead of only forking,
    // which matters because the statement works with threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(testsupport::exitWhileRunning([] {
        (void)Vyn::Platform::path(Location::UserData);
        (void)Vyn::Platform::mapMacPath("/Library/Application Support/Corvane Design/Vovuvazar/Labels");
    }),
                ::testing::ExitedWithCode(0), "");
}

TEST(PlatformPaths, MapsFixedMacPaths)
{
    setenv("IXOR_APP_SUPPORT_DIR", "/opt/support", 1);
    setenv("IXOR_API_BUNDLE", "/opt/lib/libVynSwitcherAPI.so", 1);
    setenv("IXOR_USER_DATA_DIR", "/home/u/data", 1);
    // The path lies in the support folder, yet the bundle's own variable wins: the result is not a
    // file under /opt/support.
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
    // DesignX only begins with the known folder's name. A prefix must end at a whole path
    // component to match, so the path comes back unchanged.
    EXPECT_EQ(Vyn::Platform::mapMacPath("/Library/Application Support/Corvane DesignX/a"),
              "/Library/Application Support/Corvane DesignX/a");
    // Here only ~/Library/Application Support is replaced and Corvane Design stays in the result,
    // whereas in the system-wide folder above it belongs to the replaced prefix.
    EXPECT_EQ(Vyn::Platform::mapMacPath("~/Library/Application Support/Corvane Design/x.xml"),
              "/home/u/data/Corvane Design/x.xml");
    EXPECT_EQ(Vyn::Platform::mapMacPath("/usr/share/thing"), "/usr/share/thing");
    unsetenv("IXOR_APP_SUPPORT_DIR");
    unsetenv("IXOR_API_BUNDLE");
    unsetenv("IXOR_USER_DATA_DIR");
}

namespace {

// Runs a program with an argument list; its standard output, or "exit: " and how its run ended
// (the command line, its status or signal, the tail of its standard error) when it failed.
std::string RunProgram(const std::vector<std::string>& args)
{
    const spawnedtool::Result r = spawnedtool::run(args);
    return r ? r.out : "exit: " + r.why;
}

// A path that cannot be resolved, for example because the file is missing, comes back as given, so
// a failed comparison still shows it.
std::string RealPath(const std::string& p)
{
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : p;
}

// Unsets a variable for one scope and restores it.
class Unset {
public:
    explicit Unset(const char* name) : m_name(name)
    {
        // The value is copied before unsetenv, because the pointer from getenv need not stay valid
        // after it.
        if (const char* v = std::getenv(name)) {
            m_had = true;
            m_value = v;
        }
        unsetenv(name);
    }
    ~Unset()
    {
        if (m_had)
            setenv(m_name, m_value.c_str(), 1);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    // Tells a variable set to an empty string, which is restored, from one that was not set at
    // all.
    bool m_had = false;
    std::string m_value;
};

} // namespace

TEST(PlatformPaths, ApiLibraryIsFoundWhereTheBuildPutsIt)
{
    Unset bundle("IXOR_API_BUNDLE");
    EXPECT_EQ(RealPath(IXOR_API_MODULE), RealPath(Vyn::Platform::path(Location::ApiBundle)));
}

TEST(PlatformPaths, ApiLibraryIsFoundWhereTheInstallPutsIt)
{
    Unset bundle("IXOR_API_BUNDLE");
    const testsupport::ScratchFolder dir("ixor-install");
    ASSERT_TRUE(dir.ok());
    const std::string prefix = dir.path();
    const std::string log =
        RunProgram({IXOR_CMAKE_COMMAND, "--install", IXOR_BUILD_DIR, "--prefix", prefix, "--component", "switcherapi"});
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // failure prefix and ignores the same text later in the install log.
    ASSERT_NE(0u, log.rfind("exit: ", 0)) << log;
    const std::string installed = prefix + "/lib/ixor/libVynSwitcherAPI.so";
    struct stat st;
    ASSERT_EQ(0, stat(installed.c_str(), &st)) << installed;
    // A program of the install, in <prefix>/bin, finds the installed library (not the build's).
    ASSERT_EQ(0, mkdir((prefix + "/bin").c_str(), 0755));
    const std::string probe = prefix + "/bin/ixor-paths-probe";
    // cp prints nothing when it succeeds, so an empty string means the probe was copied.
    EXPECT_EQ("", RunProgram({"/bin/cp", IXOR_PATHS_PROBE, probe}));
    std::string found = RunProgram({probe});
    if (!found.empty() && found.back() == '\n')
        found.pop_back();
    EXPECT_EQ(RealPath(installed), RealPath(found));
}

TEST(PlatformPaths, FallsBackToXdgDataHome)
{
    setenv("XDG_DATA_HOME", "/xdg", 1);
    EXPECT_EQ(Vyn::Platform::path(Location::UserData), "/xdg/ixor/user-data");
    unsetenv("XDG_DATA_HOME");
}

TEST(TestEnvironment, CarriesDataDirAndOffscreenPlatform)
{
    // Nothing in these tests sets this variable: it has to come from the environment the test
    // program is started in.
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    ASSERT_TRUE(qpa);
    EXPECT_STREQ(qpa, "offscreen");
    EXPECT_NE(std::string(IXOR_TEST_DATA_DIR).find("tests/data"), std::string::npos);
}
