// End to end: the built module loaded with dlopen, connected to the simulated switcher.
#include "InitialState.h"
#include "ModuleTestSupport.h"
#include "StderrCapture.h"
#include "TyvClientAtomParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {


using switchertest::LoadDiscovery;
using switchertest::WaitFor;

class Recorder : public switchertest::TestCallback<IVynSwitcherCallback>, public switchertest::EventCodes {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t) override { return Record(event); }
};

struct Connected {
    HRESULT result = 0;
    IVynSwitcher* root = nullptr;
    uint32_t reason = 0xDEADBEEF;
    std::string err;
    double seconds = 0;
};

Connected ConnectToAddress(const std::string& address)
{
    Connected c;
    IVynSwitcherDiscovery* discovery = LoadDiscovery();
    EXPECT_NE(discovery, nullptr);
    if (!discovery)
        return c;
    CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    testsupport::StderrCapture capture;
    auto t0 = std::chrono::steady_clock::now();
    c.result = discovery->ConnectTo(text, &c.root, &c.reason);
    c.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    c.err = capture.take();
    CFRelease(text);
    discovery->Release();
    return c;
}

Connected ConnectToSim(sim::SimSwitcher& s) { return ConnectToAddress("127.0.0.1:" + std::to_string(s.port())); }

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

// Every message of a dump is known to the client parser: nothing of the initial state is lost.
TEST(RootConnect, DumpsHoldOnlyKnownWellFormedMessages)
{
    struct Probe : TyvClientDelegate {
        int unknown = 0, corrupt = 0;
        void HandleUnknownAtom(void*, uint16_t, void*) override { ++unknown; }
        void HandleCorruptAtom(void*, uint16_t, void*) override { ++corrupt; }
    };
    for (const sim::Topology& t : {sim::Topology::T0(4), sim::Topology::Large(), sim::Topology::Large(true)}) {
        Probe probe;
        for (sim::Bytes b : sim::BuildInitialState(t))
            TyvClientAtomParser(&probe, nullptr, uint16_t(b.size()), b.data());
        EXPECT_EQ(probe.unknown, 0);
        EXPECT_EQ(probe.corrupt, 0);
    }
}

TEST(RootConnect, SmallAndLargeTopologiesGiveALiveRoot)
{
    for (sim::Topology t : {sim::Topology::T0(4), sim::Topology::Large(), sim::Topology::Large(true)}) {
        SCOPED_TRACE(t.productName + " with " + std::to_string(t.inputs.size()) + " inputs");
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

struct SetterCase {
    const char* name;
    std::function<HRESULT(IVynSwitcher*)> set;
    sim::Bytes wire; // the whole atom the setter puts on the wire
    uint32_t event;  // notified when the switcher answers
    std::function<bool(IVynSwitcher*)> check;
};

// Every setter against the simulator's answers, on one connection to the large topology.
TEST(RootConnect, SettersReachTheWireAndAnswersNotify)
{
    // 1080p50 also offers itself as its multiview and down-converted mode, which it then holds:
    // the setters' 1080i50 is a change the switcher reports.
    sim::Topology t = sim::Topology::Large();
    for (sim::SimVideoMode& m : t.videoModes)
        if (m.mode == 12) {
            m.multiviewModes |= 1u << 12;
            m.downConvertedModes |= 1u << 12;
        }
    sim::SimSwitcher s(t);
    sim::InstallRootAnswers(s);
    ASSERT_TRUE(s.Start());
    Connected c = ConnectToSim(s);
    ASSERT_EQ(c.result, S_OK) << c.err;
    Recorder cb;
    ASSERT_EQ(c.root->AddCallback(&cb), S_OK);
    auto atom = [](const char (&code)[5], sim::Bytes body) {
        sim::Bytes a = sim::MakeAtom(code, 8 + body.size());
        std::copy(body.begin(), body.end(), a.begin() + 8);
        return a;
    };
    const SetterCase cases[] = {
        {"SetVideoMode", [](IVynSwitcher* r) { return r->SetVideoMode(VynFourCC("10p0")); },
         atom("CVdM", {12, 0, 0, 0}), VynFourCC("sevd"),
         [](IVynSwitcher* r) {
             uint32_t m = 0;
             return r->GetVideoMode(&m) == S_OK && m == VynFourCC("10p0");
         }},
        {"SetMethodForDownConvertedSD",
         [](IVynSwitcher* r) { return r->SetMethodForDownConvertedSD(VynFourCC("dmam")); }, atom("CDcO", {2, 0, 0, 0}),
         VynFourCC("semd"),
         [](IVynSwitcher* r) {
             uint32_t m = 0;
             return r->GetMethodForDownConvertedSD(&m) == S_OK && m == VynFourCC("dmam");
         }},
        {"SetDownConvertedHDVideoMode",
         [](IVynSwitcher* r) { return r->SetDownConvertedHDVideoMode(VynFourCC("10p0"), VynFourCC("10i0")); },
         atom("CDHV", {12, 6, 0, 0}), VynFourCC("sedV"),
         [](IVynSwitcher* r) {
             uint32_t m = 0;
             return r->GetDownConvertedHDVideoMode(VynFourCC("10p0"), &m) == S_OK && m == VynFourCC("10i0");
         }},
        {"SetMultiViewVideoMode",
         [](IVynSwitcher* r) { return r->SetMultiViewVideoMode(VynFourCC("10p0"), VynFourCC("10i0")); },
         atom("CMVM", {12, 6, 0, 0}), VynFourCC("semv"),
         [](IVynSwitcher* r) {
             uint32_t m = 0;
             return r->GetMultiViewVideoMode(VynFourCC("10p0"), &m) == S_OK && m == VynFourCC("10i0");
         }},
        {"Set3GSDIOutputLevel", [](IVynSwitcher* r) { return r->Set3GSDIOutputLevel(VynFourCC("3gsb")); },
         atom("C3sl", {0, 0, 0, 0}), VynFourCC("se3g"),
         [](IVynSwitcher* r) {
             uint32_t l = 0;
             return r->Get3GSDIOutputLevel(&l) == S_OK && l == VynFourCC("3gsb");
         }},
        // Set in free run: in time-of-day mode the switcher reports its clock instead.
        {"SetTimeCode", [](IVynSwitcher* r) { return r->SetTimeCode(23, 59, 58, 24); },
         atom("Time", {23, 59, 58, 24, 0, 0, 0, 0}), VynFourCC("setc"),
         [](IVynSwitcher* r) {
             uint8_t h = 0, m = 0, sec = 0, f = 0;
             bool drop = true;
             return r->GetTimeCode(&h, &m, &sec, &f, &drop) == S_OK && h == 23 && m == 59 && sec == 58 && f == 24 &&
                    !drop;
         }},
        {"SetTimeCodeMode", [](IVynSwitcher* r) { return r->SetTimeCodeMode(VynFourCC("tmtd")); },
         atom("CTCC", {1, 0, 0, 0}), VynFourCC("tcmc"),
         [](IVynSwitcher* r) {
             uint32_t m = 0;
             return r->GetTimeCodeMode(&m) == S_OK && m == VynFourCC("tmtd");
         }},
        {"SetAutoVideoMode", [](IVynSwitcher* r) { return r->SetAutoVideoMode(true); }, atom("AiVM", {1, 0, 0, 0}),
         VynFourCC("aivm"),
         [](IVynSwitcher* r) {
             bool on = false;
             return r->GetAutoVideoMode(&on) == S_OK && on;
         }},
        {"SetTessaraCascade", [](IVynSwitcher* r) { return r->SetTessaraCascade(true); }, atom("SSCs", {1, 0, 0, 0}),
         VynFourCC("sscc"),
         [](IVynSwitcher* r) {
             bool on = false;
             return r->GetTessaraCascade(&on) == S_OK && on;
         }},
    };
    for (const SetterCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        const size_t before = cb.Count(sc.event);
        ASSERT_EQ(sc.set(c.root), S_OK);
        sim::RecordedAtom sent;
        ASSERT_TRUE(s.WaitForAtom(sim::AtomCode(sc.wire), std::chrono::milliseconds(2000), &sent));
        EXPECT_EQ(sent.bytes, sc.wire);
        ASSERT_TRUE(WaitFor([&] { return cb.Count(sc.event) == before + 1; }));
        EXPECT_TRUE(sc.check(c.root));
    }
    // Back to free run, where the time code stays as set; a request goes out as the bare header and
    // the unchanged answer notifies nothing.
    const size_t modeEvents = cb.Count(VynFourCC("tcmc"));
    ASSERT_EQ(c.root->SetTimeCodeMode(VynFourCC("tmfr")), S_OK);
    ASSERT_TRUE(WaitFor([&] { return cb.Count(VynFourCC("tcmc")) == modeEvents + 1; }));
    const size_t timeEvents = cb.Count(VynFourCC("setc"));
    ASSERT_EQ(c.root->RequestTimeCode(), S_OK);
    sim::RecordedAtom request;
    ASSERT_TRUE(s.WaitForAtom(VynFourCC("TiRq"), std::chrono::milliseconds(2000), &request));
    EXPECT_EQ(request.bytes, (sim::Bytes{0, 8, 0, 0, 'T', 'i', 'R', 'q'}));
    // The switcher answers in order: once the next answer has been notified, so has the time.
    const size_t cascadeEvents = cb.Count(VynFourCC("sscc"));
    ASSERT_EQ(c.root->SetTessaraCascade(false), S_OK);
    ASSERT_TRUE(WaitFor([&] { return cb.Count(VynFourCC("sscc")) == cascadeEvents + 1; }));
    EXPECT_EQ(cb.Count(VynFourCC("setc")), timeEvents);
    // Refused values send nothing; with automatic video mode on a mode change is not sent.
    EXPECT_EQ(c.root->SetTimeCode(24, 0, 0, 0), E_INVALIDARG);
    EXPECT_EQ(c.root->SetVideoMode(VynFourCC("10i0")), HRESULT(1));
    EXPECT_EQ(c.root->SetAutoVideoMode(false), S_OK);
    EXPECT_EQ(c.root->SetVideoMode(VynFourCC("8H50")), E_INVALIDARG);
    c.root->RemoveCallback(&cb);
    c.root->Release();
    // A notification in flight still holds its copy's reference until it returns.
    EXPECT_TRUE(WaitFor([&] { return cb.refs == 1; }));
}

TEST(RootConnect, DisconnectNotifiesOnceAndSettersFail)
{
    sim::SimSwitcher s(sim::Topology::T0(1));
    ASSERT_TRUE(s.Start());
    Connected c = ConnectToSim(s);
    ASSERT_EQ(c.result, S_OK) << c.err;
    Recorder cb;
    c.root->AddCallback(&cb);
    s.Disconnect();
    ASSERT_TRUE(WaitFor([&] { return cb.Count(VynFourCC("sedi")) == 1; }));
    EXPECT_EQ(c.root->SetTimeCode(1, 2, 3, 4), E_FAIL);
    EXPECT_EQ(c.root->RequestTimeCode(), E_FAIL);
    uint32_t mode = 0;
    EXPECT_EQ(c.root->GetVideoMode(&mode), S_OK); // still readable
    c.root->Release();
    // Once the root is gone it notifies nothing more: the subscriber heard the disconnect once.
    ASSERT_TRUE(WaitFor([&] { return cb.refs == 1; })) << "the root was not destroyed";
    EXPECT_EQ(cb.Count(VynFourCC("sedi")), 1u);
}

// The last reference dropped from inside the disconnect notification: the root still goes away
// (on its delete-later thread) and gives back the subscriber it held.
TEST(RootConnect, LastReleaseInsideTheDisconnectNotification)
{
    sim::SimSwitcher s(sim::Topology::T0(1));
    ASSERT_TRUE(s.Start());
    Connected c = ConnectToSim(s);
    ASSERT_EQ(c.result, S_OK) << c.err;
    struct Releaser : Recorder {
        std::atomic<IVynSwitcher*> root{nullptr};
        HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t data) override
        {
            Recorder::Notify(event, data);
            if (event == VynFourCC("sedi"))
                if (IVynSwitcher* r = root.exchange(nullptr))
                    r->Release();
            return S_OK;
        }
    } cb;
    ASSERT_EQ(c.root->AddCallback(&cb), S_OK);
    EXPECT_EQ(cb.refs, 2);
    cb.root = c.root;
    s.Disconnect();
    ASSERT_TRUE(WaitFor([&] { return cb.Count(VynFourCC("sedi")) == 1; }));
    EXPECT_TRUE(WaitFor([&] { return cb.refs == 1; })) << "the root was not destroyed";
}

// The last reference dropped from inside the disconnect notification while a notification on the
// dispatch thread waits for that call to return: the release returns at once and leaves the
// connection, and the root, to the delete-later thread, which waits for both threads to finish.
TEST(RootConnect, LastReleaseInsideTheDisconnectNotificationWhileTheDispatchThreadIsBusy)
{
    sim::SimSwitcher s(sim::Topology::Large());
    sim::InstallRootAnswers(s);
    ASSERT_TRUE(s.Start());
    Connected c = ConnectToSim(s);
    ASSERT_EQ(c.result, S_OK) << c.err;
    struct Client : Recorder {
        std::atomic<IVynSwitcher*> root{nullptr};
        std::mutex m;
        std::condition_variable changed;
        bool holding = false;  // the dispatch thread is inside the cascade notification
        bool released = false; // the Release inside the disconnect notification has returned
        bool waitedOut = false;
        HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t data) override
        {
            Recorder::Notify(event, data);
            std::unique_lock<std::mutex> lock(m);
            if (event == VynFourCC("sscc") && !holding) {
                holding = true;
                changed.notify_all();
                // The bound only ends a hang: a release that joined this thread would wait here.
                waitedOut = !changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
            } else if (event == VynFourCC("sedi")) {
                lock.unlock();
                if (IVynSwitcher* r = root.exchange(nullptr))
                    r->Release();
                lock.lock();
                released = true;
                changed.notify_all();
            }
            return S_OK;
        }
        bool WaitUntil(const std::function<bool()>& done)
        {
            std::unique_lock<std::mutex> lock(m);
            return changed.wait_for(lock, std::chrono::seconds(30), done);
        }
    } cb;
    ASSERT_EQ(c.root->AddCallback(&cb), S_OK);
    bool cascade = false;
    ASSERT_EQ(c.root->GetTessaraCascade(&cascade), S_OK);
    cb.root = c.root;
    ASSERT_EQ(c.root->SetTessaraCascade(!cascade), S_OK); // the switcher's answer notifies "sscc"
    ASSERT_TRUE(cb.WaitUntil([&] { return cb.holding; }));
    s.Disconnect();
    ASSERT_TRUE(cb.WaitUntil([&] { return cb.released; }));
    EXPECT_FALSE(cb.waitedOut) << "the release inside the disconnect notification waited for the dispatch thread";
    EXPECT_TRUE(WaitFor([&] { return cb.refs == 1; }, 30000)) << "the root was not destroyed";
    EXPECT_EQ(cb.Count(VynFourCC("sedi")), 1u);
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
        FailureCase{"NoResponse", [](sim::Topology&, sim::SimSwitcher& s) { s.SetSilent(true); }, VynFourCC("cfnr"),
                    "No response from switcher.\n"},
        FailureCase{"NoInitialStateComplete",
                    [](sim::Topology& t, sim::SimSwitcher&) { t.fault = sim::InitialStateFault::NoInitialStateComplete; },
                    VynFourCC("cfst"), "Timed out while synchronizing with switcher.\n"},
        FailureCase{"OldProtocol", [](sim::Topology& t, sim::SimSwitcher&) { t.protocolVersion = 0x0002001D; },
                    VynFourCC("cfif"), "Unsupported protocol version from switcher.\n"},
        FailureCase{"NewerProtocolAfterProductInfo",
                    [](sim::Topology& t, sim::SimSwitcher&) {
                        t.protocolVersion = 0x0002001F;
                        t.versionAfterProductInfo = true;
                    },
                    VynFourCC("cfif"), "Unsupported protocol version from switcher.\n"},
        FailureCase{"CorruptAtom",
                    [](sim::Topology& t, sim::SimSwitcher&) { t.fault = sim::InitialStateFault::CorruptProgramInput; },
                    VynFourCC("cfcd"), "Corrupt data received from switcher.\n"},
        FailureCase{"MissingInput",
                    [](sim::Topology& t, sim::SimSwitcher&) { t.fault = sim::InitialStateFault::MissingInput; },
                    VynFourCC("cfss"), "Failed to synchronize with switcher.\n"},
        FailureCase{"ExtraMultiViewCapabilities",
                    [](sim::Topology& t, sim::SimSwitcher&) { t.fault = sim::InitialStateFault::ExtraMultiViewCaps; },
                    VynFourCC("cfss"), "Failed to synchronize with switcher.\n"},
        FailureCase{"VersionedModelWithoutSoftwareVersion",
                    [](sim::Topology& t, sim::SimSwitcher&) {
                        t = sim::Topology::Large(true);
                        t.fault = sim::InitialStateFault::MissingSoftwareVersion;
                    },
                    VynFourCC("cfif"),
                    "Unsupported softare version from switcher.\n"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// An address whose port cannot be read never starts a connection, and says so with the same
// reason and line as a switcher that does not answer, at once.
TEST(RootConnect, UnparsablePortFailsWithTheNoResponseLine)
{
    for (const char* address : {"127.0.0.1:", "127.0.0.1:http", "127.0.0.1:0", "127.0.0.1:65536",
                                "127.0.0.1:123456", "127.0.0.1:-1"}) {
        SCOPED_TRACE(address);
        Connected c = ConnectToAddress(address);
        EXPECT_EQ(c.result, E_FAIL);
        EXPECT_EQ(c.root, nullptr);
        EXPECT_EQ(c.reason, VynFourCC("cfnr"));
        EXPECT_EQ(c.err, "No response from switcher.\n");
        EXPECT_LT(c.seconds, 1.0);
    }
}

// A failure that lasts at one address (a caller trying again and again) is said once; the first
// failure after the address connected is said again, and another address has its own line.
TEST(RootConnect, ALastingFailureAtAnAddressIsSaidOnceUntilItConnects)
{
    sim::SimSwitcher s(sim::Topology::T0(3));
    sim::InstallRootAnswers(s);
    s.SetSilent(true);
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(ConnectToSim(s).err, "No response from switcher.\n");
    Connected again = ConnectToSim(s);
    EXPECT_EQ(again.reason, VynFourCC("cfnr"));
    EXPECT_EQ(again.err, "") << "said at each retry";
    EXPECT_EQ(ConnectToAddress("127.0.0.1:70000").err, "No response from switcher.\n") << "another address";

    s.SetSilent(false);
    Connected up = ConnectToSim(s);
    ASSERT_EQ(up.result, S_OK) << up.err;
    EXPECT_EQ(up.err, "");
    up.root->Release();
    s.SetSilent(true);
    EXPECT_EQ(ConnectToSim(s).err, "No response from switcher.\n") << "not said after the address connected";
    s.Stop();
}

} // namespace
