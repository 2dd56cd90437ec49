// Run-time binding of the API library and the control-panel framework, and CoreFoundation strings
// crossing a real dlopen boundary. Each process-wide binding runs once per process: the cases that
// use one run it in a child that starts the program afresh, so nothing this process bound or
// loaded before reaches it.
#include "VynAPIBinding.h"
#include "VynCommon.h"
#include "VynCommonQt.h"
#include "VynSwitcherAPI.h"

#include "PlatformPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace {

using Vyn::Platform::Location;

void pointApiAt(const char* path) { setenv(Vyn::Platform::environmentVariable(Location::ApiBundle), path, 1); }

// Bundles stay loaded for the life of the process, as bound ones do.
void keep(CFBundleRef bundle)
{
    static auto* kept = new std::vector<CFBundleRef>; // reachable until exit
    kept->push_back(bundle);
}

const char* kMissing = "/nonexistent/ixor/libVynSwitcherAPI.so";

// Ends the child with 0 when `ok`, else with 1 after printing why.
#define CHILD_CHECK(ok)                                                                                      \
    do {                                                                                                     \
        if (!(ok)) {                                                                                         \
            fprintf(stderr, "failed: %s\n", #ok);                                                            \
            _exit(1);                                                                                        \
        }                                                                                                    \
    } while (0)

class Binding : public ::testing::Test {
protected:
    // "threadsafe" runs the child as a new process of this program: a plain fork would inherit the
    // bundles earlier cases loaded here.
    static void SetUpTestSuite() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(Binding, OneAttemptFindsTheVersionedFactoryOnly)
{
    pointApiAt(kMissing);
    VynAPIBinding::Binding b = VynAPIBinding::bind(VynAPIBinding::kSwitcherAPIBundlePath, VynAPIBinding::kSwitcherAPIFactory);
    EXPECT_EQ(b.bundle, nullptr);
    EXPECT_EQ(b.factory, nullptr);

    pointApiAt(BINDING_OLD_BUNDLE);
    b = VynAPIBinding::bind(VynAPIBinding::kSwitcherAPIBundlePath, VynAPIBinding::kSwitcherAPIFactory);
    EXPECT_NE(b.bundle, nullptr);
    EXPECT_EQ(b.factory, nullptr);
    keep(b.bundle);

    pointApiAt(BINDING_BUNDLE);
    b = VynAPIBinding::bind(VynAPIBinding::kSwitcherAPIBundlePath, VynAPIBinding::kSwitcherAPIFactory);
    ASSERT_NE(b.factory, nullptr);
    IVynSwitcherDiscovery* d = reinterpret_cast<VynSwitcherDiscoveryInstanceFunc>(b.factory)();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Release(), 0u);
    keep(b.bundle);
}

TEST_F(Binding, WithoutTheBundleIsNullAndNotRetried)
{
    EXPECT_EXIT(
        {
            pointApiAt(kMissing);
            CHILD_CHECK(CreateVynSwitcherDiscoveryInstance() == nullptr);
            pointApiAt(BINDING_BUNDLE); // installed later: the failed binding stands
            CHILD_CHECK(CreateVynSwitcherDiscoveryInstance() == nullptr);
            void* h = dlopen(BINDING_BUNDLE, RTLD_NOW | RTLD_NOLOAD);
            CHILD_CHECK(h == nullptr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Binding, WithoutTheVersionedFactoryIsNullAndNotRetried)
{
    EXPECT_EXIT(
        {
            pointApiAt(BINDING_OLD_BUNDLE);
            CHILD_CHECK(CreateVynSwitcherDiscoveryInstance() == nullptr);
            pointApiAt(BINDING_BUNDLE);
            CHILD_CHECK(CreateVynSwitcherDiscoveryInstance() == nullptr);
            CHILD_CHECK(dlopen(BINDING_BUNDLE, RTLD_NOW | RTLD_NOLOAD) == nullptr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Binding, BoundFactoryIsCalledOnEveryCall)
{
    EXPECT_EXIT(
        {
            pointApiAt(BINDING_BUNDLE);
            IVynSwitcherDiscovery* a = CreateVynSwitcherDiscoveryInstance();
            pointApiAt(kMissing); // bound once: the path is not looked at again
            IVynSwitcherDiscovery* b = CreateVynSwitcherDiscoveryInstance();
            CHILD_CHECK(a && b);
            void* h = dlopen(BINDING_BUNDLE, RTLD_NOW | RTLD_NOLOAD);
            CHILD_CHECK(h != nullptr);
            auto calls = reinterpret_cast<int (*)()>(dlsym(h, "BundleFactoryCalls"));
            CHILD_CHECK(calls && calls() == 2);
            IVynSwitcher* sw = reinterpret_cast<IVynSwitcher*>(1);
            uint32_t reason = 0;
            CHILD_CHECK(a->ConnectTo(nullptr, &sw, &reason) == E_FAIL && sw == nullptr);
            a->Release();
            b->Release();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Binding, RealLibraryGivesItsDiscoveryObject)
{
    EXPECT_EXIT(
        {
            pointApiAt(BINDING_API_MODULE);
            IVynSwitcherDiscovery* a = CreateVynSwitcherDiscoveryInstance();
            IVynSwitcherDiscovery* b = CreateVynSwitcherDiscoveryInstance();
            CHILD_CHECK(a && b);
            CHILD_CHECK(a->ConnectTo(nullptr, nullptr, nullptr) == E_POINTER);
            a->Release();
            b->Release();
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Binding, PanelFrameworkOfTheBuildTreeIsTheSimulatedOne)
{
    EXPECT_EXIT(
        {
            setenv(Vyn::Platform::environmentVariable(Location::PanelFramework), BINDING_PANEL_STUB, 1);
            VynAPIBinding::Binding l =
                VynAPIBinding::bind(VynAPIBinding::kPanelFrameworkPath, VynAPIBinding::kPanelListenerFactory);
            VynAPIBinding::Binding i =
                VynAPIBinding::bind(VynAPIBinding::kPanelFrameworkPath, VynAPIBinding::kPanelInformationFactory);
            CHILD_CHECK(l.factory && i.factory); // the simulated framework offers both factories
            auto* info = static_cast<IUnknown*>(CreateQuillonPanelInformationInstance());
            auto* listener = static_cast<IUnknown*>(CreateQuillonPanelListenerInstance());
            CHILD_CHECK(info && listener);
            CHILD_CHECK(info->Release() == 0 && listener->Release() == 0);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            setenv(Vyn::Platform::environmentVariable(Location::PanelFramework), kMissing, 1);
            CHILD_CHECK(CreateQuillonPanelInformationInstance() == nullptr);
            CHILD_CHECK(CreateQuillonPanelListenerInstance() == nullptr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Strings made on one side of dlopen and released on the other (clean under ASan).
class AcrossModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle = dlopen(BINDING_BUNDLE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        make = reinterpret_cast<CFStringRef (*)(const char*)>(dlsym(handle, "BundleMakeString"));
        getName = reinterpret_cast<HRESULT (*)(CFStringRef*)>(dlsym(handle, "BundleGetName"));
        release = reinterpret_cast<void (*)(CFStringRef)>(dlsym(handle, "BundleReleaseString"));
        read = reinterpret_cast<void (*)(CFStringRef, char*, unsigned)>(dlsym(handle, "BundleReadString"));
        ASSERT_TRUE(make && getName && release && read);
        // The module keeps its own copy of CoreFoundation to itself, as the API library does.
        ASSERT_EQ(dlsym(handle, "CFRelease"), nullptr);
    }
    // The module stays loaded, as a bound bundle does.
    void* handle = nullptr;
    CFStringRef (*make)(const char*) = nullptr;
    HRESULT (*getName)(CFStringRef*) = nullptr;
    void (*release)(CFStringRef) = nullptr;
    void (*read)(CFStringRef, char*, unsigned) = nullptr;
};

TEST_F(AcrossModules, ModuleStringIsReadAndReleasedHere)
{
    CFStringRef s = make("caf\xC3\xA9 \xE2\x82\xAC");
    ASSERT_NE(s, nullptr);
    std::string text;
    VynstringToStdString(s, text);
    EXPECT_EQ(text, "caf\xC3\xA9 \xE2\x82\xAC");
    QString q;
    VynstringToQString(s, q);
    EXPECT_EQ(q, QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"));
    CFRetain(s);
    CFRelease(s);
    CFRelease(s);
    EXPECT_EQ(make("\xC3("), nullptr); // invalid UTF-8 makes nothing
}

TEST_F(AcrossModules, GetterFillsAnAdaptableStringThatReleasesIt)
{
    {
        AdaptableString name;
        ASSERT_EQ(getName(name), S_OK);
        EXPECT_EQ(QString(name), QString::fromUtf8("Bundle \xC3\xA9l\xC3\xA8ve"));
    }
    EXPECT_EQ(getName(nullptr), E_POINTER);
}

TEST_F(AcrossModules, ProgramStringIsReadAndReleasedThere)
{
    CFStringRef s = nullptr;
    VynstringAllocateFromQString(&s, QString::fromUtf8("Stra\xC3\x9F" "e"));
    ASSERT_NE(s, nullptr);
    char buffer[8];
    read(s, buffer, 6); // "Stra" + the two bytes of the sharp s do not fit in 5
    EXPECT_STREQ(buffer, "Stra");
    read(s, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Stra\xC3\x9F" "e");
    release(s);
}

} // namespace
