// End to end: the built module loaded with dlopen, connected to the simulated switcher.
#include "InitialState.h"
#include "SimSwitcher.h"
#include "TyvClientAtomParser.h"
#include "VynSwitcherAPI.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

constexpr uint32_t C(const char (&s)[5]) { return VynFourCC(s); }

IVynSwitcherDiscovery* LoadDiscovery()
{
    static void* handle = dlopen(IXOR_API_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto fn = reinterpret_cast<VynSwitcherDiscoveryInstanceFunc>(dlsym(handle, kVynSwitcherDiscoveryEntryPoint));
    return fn ? fn() : nullptr;
}

// Captures what is written to the standard error stream while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        fflush(stderr);
        mFile = tmpfile();
        mSaved = dup(2);
        dup2(fileno(mFile), 2);
    }
    std::string Finish()
    {
        fflush(stderr);
        dup2(mSaved, 2);
        close(mSaved);
        std::string text;
        rewind(mFile);
        char buf[512];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, mFile)) > 0)
            text.append(buf, n);
        fclose(mFile);
        return text;
    }

private:
    FILE* mFile;
    int mSaved;
};

class Recorder : public IVynSwitcherCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t) override
    {
        std::lock_guard<std::mutex> l(mu);
        events.push_back(event);
        return S_OK;
    }
    size_t Count(uint32_t e)
    {
        std::lock_guard<std::mutex> l(mu);
        size_t n = 0;
        for (uint32_t x : events)
            n += x == e;
        return n;
    }
    std::atomic<int> refs{1};
    std::mutex mu;
    std::vector<uint32_t> events;
};

// Whether the protocol layer already parses every message of a dump (message areas land one by one).
bool ParserKnowsAll(const sim::Topology& t)
{
    struct Probe : TyvClientDelegate {
        bool unknown = false;
        void HandleUnknownAtom(void*, uint16_t, void*) override { unknown = true; }
    } probe;
    for (sim::Bytes b : sim::BuildInitialState(t))
        TyvClientAtomParser(&probe, nullptr, uint16_t(b.size()), b.data());
    return !probe.unknown;
}

#define REQUIRE_PARSED(t)                                                                                            \
    if (!ParserKnowsAll(t))                                                                                          \
    GTEST_SKIP() << "some messages of this dump are not parsed yet"

bool WaitFor(const std::function<bool()>& pred, int ms = 3000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        usleep(1000);
    }
    return true;
}

struct Connected {
    HRESULT result = 0;
    IVynSwitcher* root = nullptr;
    uint32_t reason = 0xDEADBEEF;
    std::string err;
    double seconds = 0;
};

Connected ConnectToSim(sim::SimSwitcher& s)
{
    Connected c;
    IVynSwitcherDiscovery* discovery = LoadDiscovery();
    EXPECT_NE(discovery, nullptr);
    if (!discovery)
        return c;
    std::string address = "127.0.0.1:" + std::to_string(s.port());
    CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    StderrCapture capture;
    auto t0 = std::chrono::steady_clock::now();
    c.result = discovery->ConnectTo(text, &c.root, &c.reason);
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.err = capture.Finish();
    CFRelease(text);
    discovery->Release();
    return c;
}

sim::Topology Large()
{
    sim::Topology t = sim::Topology::T0(40);
    t.model = 8;
    t.meBlocks = 4;
    t.keyersPerBlock = {4, 4, 2, 1};
    t.stills = 20;
    t.autoVideoMode = true;
    t.outputsConfigurable = true;
    t.videoModes = {{6, 0, 0, false}, {7, 0, 0, false}, {12, 0, 0, true}, {13, 0, 0, true}, {18, 0, 0, true}};
    return t;
}

int CountInputs(IVynSwitcher* root)
{
    IVynSwitcherInputIterator* it = nullptr;
    if (root->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&it)) != S_OK)
        return -1;
    int n = 0;
    IVynSwitcherInput* in = nullptr;
    while (it->Next(&in) == S_OK) {
        reinterpret_cast<IUnknown*>(in)->Release();
        ++n;
    }
    it->Release();
    return n;
}

TEST(RootConnect, EntryPointIsTheOnlyExportAndGivesOneObject)
{
    IVynSwitcherDiscovery* a = LoadDiscovery();
    ASSERT_NE(a, nullptr);
    IVynSwitcherDiscovery* b = LoadDiscovery();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->AddRef(), 3u);
    a->Release();
    void* out = nullptr;
    EXPECT_EQ(a->QueryInterface(IID_IVynSwitcher, &out), E_NOINTERFACE);
    EXPECT_EQ(a->ConnectTo(nullptr, nullptr, nullptr), E_POINTER);
    a->Release();
    b->Release();
    void* handle = dlopen(IXOR_API_MODULE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN12CVynSwitcher14CreateInstanceEv"), nullptr); // internals stay hidden
    dlclose(handle);
}

TEST(RootConnect, SmallAndLargeTopologiesGiveALiveRoot)
{
    REQUIRE_PARSED(Large());
    for (sim::Topology t : {sim::Topology::T0(4), Large()}) {
        sim::SimSwitcher s(t);
        ASSERT_TRUE(s.Start()) << s.error();
        Connected c = ConnectToSim(s);
        ASSERT_EQ(c.result, S_OK) << c.err;
        EXPECT_EQ(c.reason, 0xDEADBEEFu);
        EXPECT_TRUE(c.err.empty());
        EXPECT_LT(c.seconds, 2.0);
        EXPECT_EQ(CountInputs(c.root), int(t.inputs.size()));
        CFStringRef name = nullptr;
        ASSERT_EQ(c.root->GetProductName(&name), S_OK);
        EXPECT_STREQ(CFStringGetCStringPtr(name, kCFStringEncodingUTF8), t.productName.c_str());
        CFRelease(name);
        c.root->Release();
    }
}

TEST(RootConnect, SettersReachTheWireAndAnswersNotify)
{
    REQUIRE_PARSED(sim::Topology::T0(2));
    sim::SimSwitcher s(sim::Topology::T0(2));
    s.SetHandler(C("CVdM"), [](sim::SimSwitcher& sw, const sim::RecordedAtom& a) {
        sw.SendAtom(sim::BuildCoreVideoMode(a.bytes[8]));
    });
    ASSERT_TRUE(s.Start());
    Connected c = ConnectToSim(s);
    ASSERT_EQ(c.result, S_OK) << c.err;
    Recorder cb;
    ASSERT_EQ(c.root->AddCallback(&cb), S_OK);
    ASSERT_EQ(c.root->SetVideoMode(C("10i9")), S_OK);
    sim::RecordedAtom atom;
    ASSERT_TRUE(s.WaitForAtom(C("CVdM"), std::chrono::milliseconds(2000), &atom));
    EXPECT_EQ(atom.bytes, (sim::Bytes{0, 12, 0, 0, 'C', 'V', 'd', 'M', 7, 0, 0, 0}));
    ASSERT_TRUE(WaitFor([&] { return cb.Count(C("sevd")) == 1; }));
    uint32_t mode = 0;
    c.root->GetVideoMode(&mode);
    EXPECT_EQ(mode, C("10i9"));
    c.root->RemoveCallback(&cb);
    c.root->Release();
    EXPECT_EQ(cb.refs, 1);
}

TEST(RootConnect, DisconnectNotifiesOnceAndSettersFail)
{
    REQUIRE_PARSED(sim::Topology::T0(2));
    sim::SimSwitcher s(sim::Topology::T0(1));
    ASSERT_TRUE(s.Start());
    Connected c = ConnectToSim(s);
    ASSERT_EQ(c.result, S_OK) << c.err;
    Recorder cb;
    c.root->AddCallback(&cb);
    s.Disconnect();
    ASSERT_TRUE(WaitFor([&] { return cb.Count(C("sedi")) == 1; }));
    EXPECT_EQ(c.root->SetTimeCode(1, 2, 3, 4), E_FAIL);
    EXPECT_EQ(c.root->RequestTimeCode(), E_FAIL);
    uint32_t mode = 0;
    EXPECT_EQ(c.root->GetVideoMode(&mode), S_OK); // still readable
    usleep(50000);
    EXPECT_EQ(cb.Count(C("sedi")), 1u);
    c.root->Release();
}

struct FailureCase {
    const char* name;
    std::function<void(sim::Topology&, sim::SimSwitcher&)> setup;
    uint32_t reason;
    const char* message;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class RootConnectFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RootConnectFailure, GivesItsReasonAndMessage)
{
    const FailureCase& fc = GetParam();
    sim::Topology t = sim::Topology::T0(3);
    if (fc.reason == C("cfss"))
        REQUIRE_PARSED(sim::Topology::T0(3));
    sim::SimSwitcher s(t);
    fc.setup(t, s);
    s.SetTopology(t);
    ASSERT_TRUE(s.Start());
    Connected c = ConnectToSim(s);
    EXPECT_EQ(c.result, E_FAIL);
    EXPECT_EQ(c.root, nullptr);
    EXPECT_EQ(c.reason, fc.reason);
    EXPECT_EQ(c.err, fc.message);
    EXPECT_LT(c.seconds, 3.5);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, RootConnectFailure,
    ::testing::Values(
        FailureCase{"NoResponse", [](sim::Topology&, sim::SimSwitcher& s) { s.SetSilent(true); }, C("cfnr"),
                    "No response from switcher.\n"},
        FailureCase{"NoInitialStateComplete",
                    [](sim::Topology& t, sim::SimSwitcher&) { t.fault = sim::InitialStateFault::NoInitialStateComplete; },
                    C("cfst"), "Timed out while synchronizing with switcher.\n"},
        FailureCase{"OldProtocol", [](sim::Topology& t, sim::SimSwitcher&) { t.protocolVersion = 0x0002001D; },
                    C("cfif"), "Unsupported protocol version from switcher.\n"},
        FailureCase{"NewerProtocolAfterProductInfo",
                    [](sim::Topology& t, sim::SimSwitcher&) {
                        t.protocolVersion = 0x0002001F;
                        t.versionAfterProductInfo = true;
                    },
                    C("cfif"), "Unsupported protocol version from switcher.\n"},
        FailureCase{"CorruptAtom",
                    [](sim::Topology& t, sim::SimSwitcher&) { t.fault = sim::InitialStateFault::CorruptProgramInput; },
                    C("cfcd"), "Corrupt data received from switcher.\n"},
        FailureCase{"MissingInput",
                    [](sim::Topology& t, sim::SimSwitcher&) { t.fault = sim::InitialStateFault::MissingInput; },
                    C("cfss"), "Failed to synchronize with switcher.\n"},
        FailureCase{"ExtraMultiViewCapabilities",
                    [](sim::Topology& t, sim::SimSwitcher&) { t.fault = sim::InitialStateFault::ExtraMultiViewCaps; },
                    C("cfss"), "Failed to synchronize with switcher.\n"},
        FailureCase{"VersionedModelWithoutSoftwareVersion",
                    [](sim::Topology& t, sim::SimSwitcher&) { t.model = 19; }, C("cfif"),
                    "Unsupported softare version from switcher.\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
