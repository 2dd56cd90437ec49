// The root fed with switcher messages through the client parser, its sends caught on the way out.
#include "CVynSwitcher.h"
#include "InitialState.h"
#include "TyvClientAtomParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <mutex>
#include <thread>

using sim::Bytes;
using sim::ByteWriter;
using sim::MakeAtom;

namespace {


// Polls until the predicate holds or the time is up. The predicate is tried before the clock, so a
// condition that already holds succeeds whatever the limit.
bool WaitFor(const std::function<bool()>& pred, int ms = 3000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Records the root's events with their second argument. It is a member of the fixture, so Release
// never deletes it; the count starts at 1 and must be back there once the root is gone.
class Recorder : public IVynSwitcherCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event, uint32_t mode) override
    {
        // Held while onNotify runs as well, and the mutex is not recursive: an onNotify handler
        // must not call Events or Count, or it blocks itself.
        std::lock_guard<std::mutex> l(mu);
        events.emplace_back(event, mode);
        if (onNotify)
            onNotify(event);
        return S_OK;
    }
    std::vector<std::pair<uint32_t, uint32_t>> Events()
    {
        // Returns a copy made under the lock, so callers can walk it while further events arrive.
        // Count relies on this.
        std::lock_guard<std::mutex> l(mu);
        return events;
    }
    size_t Count(uint32_t event)
    {
        size_t n = 0;
        for (auto& e : Events())
            n += e.first == event;
        return n;
    }
    std::atomic<int> refs{1};
    std::mutex mu;
    std::vector<std::pair<uint32_t, uint32_t>> events;
    std::function<void(uint32_t)> onNotify;
};

// Gives each test a root without a connection and with a subscriber. Tests feed switcher messages
// in through the parser, then look at the sends in `sent`, the events in `cb` and the root's
// getters.
class RootTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = CVynSwitcher::CreateInstance();
        ASSERT_NE(root, nullptr);
        // Called by the root in place of a real send. It captures the fixture, which therefore has
        // to outlive the root.
        root->SetSendHookForTesting([this](const uint8_t* p, uint16_t n) {
            std::lock_guard<std::mutex> l(mu);
            sent.emplace_back(p, p + n);
            return sendResult;
        });
        root->AddCallback(&cb);
    }
    void TearDown() override
    {
        // Tests that let go of the root themselves set this to null so that it is not released
        // twice.
        if (root)
            root->Release();
        // Destruction may happen on another thread, so the callback's count is looked at after the
        // last root has gone. No RemoveCallback is made: the root must drop its subscribers
        // itself.
        EXPECT_TRUE(WaitFor([] { return CVynSwitcher::LiveRootsForTesting() == 0; }));
        EXPECT_EQ(cb.refs, 1);
    }
    // The copy gives the parser a buffer of its own to write to. The length has to fit 16 bits.
    void Feed(Bytes b) { TyvClientAtomParser(root, nullptr, uint16_t(b.size()), b.data()); }
    void FeedAll(const std::vector<Bytes>& atoms)
    {
        for (const Bytes& a : atoms)
            Feed(a);
    }
    std::vector<Bytes> Sent()
    {
        std::lock_guard<std::mutex> l(mu);
        return sent;
    }
    // Builds a message of `size` bytes and sets single bytes in it. Offsets count from the start
    // of the message, so the payload begins at 8, and each must be below `size`. The array type
    // admits just four-letter codes.
    static Bytes Atom(const char (&code)[5], size_t size, std::initializer_list<std::pair<size_t, uint8_t>> bytes)
    {
        Bytes a = MakeAtom(code, size);
        for (auto& b : bytes)
            a[b.first] = b.second;
        return a;
    }

    CVynSwitcher* root = nullptr;
    Recorder cb;
    std::mutex mu;
    std::vector<Bytes> sent;
    HRESULT sendResult = S_OK;
};

TEST_F(RootTest, MinimalTopologyIsCompleteWithExactlyTheExpectedBits)
{
    FeedAll(sim::BuildInitialState(sim::Topology::T0(4)));
    // 0x4BD has bits 0, 2, 3, 4, 5, 7 and 10 set. The check is for equality, so a bit too many is
    // as wrong as one missing.
    EXPECT_EQ(root->GetValidBitsForTesting(), 0x4BDu);
    EXPECT_TRUE(root->IsEverythingValid());

    CFStringRef name = nullptr;
    ASSERT_EQ(root->GetProductName(&name), S_OK);
    EXPECT_STREQ(CFStringGetCStringPtr(name, kCFStringEncodingUTF8), "IXOR Simulated Switcher");
    // The getter hands over a reference to the string, which the caller has to release.
    CFRelease(name);
    uint32_t mode = 0;
    ASSERT_EQ(root->GetVideoMode(&mode), S_OK);
    EXPECT_EQ(mode, VynFourCC("10i0"));

    // One capability too many makes the set inexact.
    Feed(sim::BuildMultiViewCaps(4));
    EXPECT_FALSE(root->IsEverythingValid());
}

TEST_F(RootTest, MissingInputFailsTheCheck)
{
    sim::Topology t = sim::Topology::T0(3);
    // The announcement stays at three inputs while the fault makes the sent state incomplete, so
    // the final check has to notice the gap.
    t.fault = sim::InitialStateFault::MissingInput;
    FeedAll(sim::BuildInitialState(t));
    EXPECT_FALSE(root->IsEverythingValid());
}

TEST_F(RootTest, InputIteratorWalksInIdOrderAndLateInputsAreDropped)
{
    // Starts with no inputs so that the ids can be chosen here: out of order and with gaps, which
    // keeps an id from being mistaken for an index.
    sim::Topology t = sim::Topology::T0(0);
    for (uint16_t id : {30, 2, 17}) {
        sim::SimInput in;
        in.id = id;
        t.inputs.push_back(in);
    }
    FeedAll(sim::BuildInitialState(t));
    sim::SimInput late;
    late.id = 99;
    Feed(sim::BuildInputProperties(late)); // after "InCm": nothing is created
    EXPECT_FALSE(root->IsInputIdValid(99));
    EXPECT_TRUE(root->IsInputIdValid(17));

    IVynSwitcherInputIterator* it = nullptr;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherInputIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    IVynSwitcherInput* in = nullptr;
    ASSERT_EQ(it->GetById(17, &in), S_OK);
    // A lookup hands out a reference that the caller must release. The cast rests on COM
    // interfaces starting with the functions of IUnknown.
    reinterpret_cast<IUnknown*>(in)->Release();
    // 5 lies inside the range of ids, between 2 and 17, but belongs to no input.
    EXPECT_EQ(it->GetById(5, &in), E_INVALIDARG);
    int n = 0;
    // The lookups above must not have moved the walk: it still meets all three inputs.
    while (it->Next(&in) == S_OK) {
        reinterpret_cast<IUnknown*>(in)->Release();
        ++n;
    }
    EXPECT_EQ(n, 3);
    // The iterator keeps the tree alive after the caller's own reference is gone.
    root->Release();
    // Tells TearDown that the fixture's reference is already spent. The iterator's release below
    // is then the one that lets the root go.
    root = nullptr;
    EXPECT_EQ(CVynSwitcher::LiveRootsForTesting(), 1);
    it->Release();
}

TEST_F(RootTest, RepeatedTopLevelCapabilitiesChangeNothing)
{
    sim::Topology t = sim::Topology::T0(0);
    FeedAll(sim::BuildInitialState(t));
    // The second announcement claims three blocks where the first was already acted on. The count
    // of 1 below shows that no blocks were added.
    t.meBlocks = 3;
    Feed(sim::BuildTopLevel(t));
    IVynSwitcherMixEffectBlockIterator* it = nullptr;
    ASSERT_EQ(root->GetMixEffectBlockIterator(&it), S_OK);
    IVynSwitcherMixEffectBlock* b = nullptr;
    int n = 0;
    while (it->Next(&b) == S_OK) {
        reinterpret_cast<IUnknown*>(b)->Release();
        ++n;
    }
    it->Release();
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(root->IsEverythingValid());
}

TEST_F(RootTest, VideoModeSettersSendOnlyWhatIsAllowed)
{
    FeedAll(sim::BuildInitialState(sim::Topology::T0(1))); // supports numbers 6 and 7
    // "10i9" is number 7 on the wire, as byte 8 of the message below shows. "10ps" is a known mode
    // that this switcher does not support and "zzzz" is no mode at all; both are refused unsent.
    ASSERT_EQ(root->SetVideoMode(VynFourCC("10i9")), S_OK);
    EXPECT_EQ(root->SetVideoMode(VynFourCC("10ps")), E_INVALIDARG);
    EXPECT_EQ(root->SetVideoMode(VynFourCC("zzzz")), E_INVALIDARG);
    auto s = Sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (Bytes{0, 12, 0, 0, 'C', 'V', 'd', 'M', 7, 0, 0, 0}));
    // The cached value does not change until the switcher reports it.
    uint32_t mode = 0;
    root->GetVideoMode(&mode);
    EXPECT_EQ(mode, VynFourCC("10i0"));
    bool supported = true;
    // An unsupported mode is a valid question with the answer false, hence S_OK. The flag starts
    // as true to show that it gets written.
    EXPECT_EQ(root->DoesSupportVideoMode(VynFourCC("10ps"), &supported), S_OK);
    EXPECT_FALSE(supported);
    bool reconf;
    EXPECT_EQ(root->DoesVideoModeChangeRequireReconfiguration(VynFourCC("10ps"), &reconf), E_INVALIDARG);
    // Features the switcher lacks.
    EXPECT_EQ(root->Set3GSDIOutputLevel(VynFourCC("3gsa")), E_NOTIMPL);
    EXPECT_EQ(root->SetMethodForDownConvertedSD(VynFourCC("dmcc")), E_NOTIMPL);
    EXPECT_EQ(root->SetMultiViewVideoMode(VynFourCC("10i0"), VynFourCC("10i0")), E_NOTIMPL);
    EXPECT_EQ(root->SetTessaraCascade(true), E_NOTIMPL);
    // Even a null pointer yields E_NOTIMPL: whether the feature exists is decided before the
    // argument is looked at.
    EXPECT_EQ(root->GetTessaraCascade(nullptr), E_NOTIMPL);
    EXPECT_EQ(root->SetAutoVideoMode(true), E_NOTIMPL);
    EXPECT_EQ(Sent().size(), 1u);
}

TEST_F(RootTest, AutomaticVideoModeRefusesManualChangesAtOnce)
{
    sim::Topology t = sim::Topology::T0(1);
    t.autoVideoMode = true;
    FeedAll(sim::BuildInitialState(t));
    // The initial state raises events of its own, so later ones are counted from here.
    size_t base = cb.Events().size();
    EXPECT_EQ(root->SetAutoVideoMode(false), S_OK); // already off: nothing sent
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(root->SetAutoVideoMode(true), S_OK);
    // The setter takes effect locally without waiting for the switcher's report. The automatic
    // mode is also checked before the mode asked for, so the unsupported "10ps" gives S_FALSE here
    // and not E_INVALIDARG.
    EXPECT_EQ(root->SetVideoMode(VynFourCC("10i9")), S_FALSE);
    EXPECT_EQ(root->SetVideoMode(VynFourCC("10ps")), S_FALSE);
    auto s = Sent();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0], (Bytes{0, 12, 0, 0, 'A', 'i', 'V', 'M', 1, 0, 0, 0}));
    // The report raises both events, in this order, although the setter has already switched the
    // local state on.
    Feed(Atom("AiVM", 12, {{8, 1}, {9, 1}}));
    auto e = cb.Events();
    ASSERT_EQ(e.size(), base + 2);
    EXPECT_EQ(e[base].first, VynFourCC("aivm"));
    EXPECT_EQ(e[base + 1].first, VynFourCC("avmd"));
}

TEST_F(RootTest, TimeCodeAndOtherCommands)
{
    FeedAll(sim::BuildInitialState(sim::Topology::T0(1)));
    uint8_t h = 7, m = 7, sec = 7, f = 7;
    bool drop = true;
    // No time has been received yet: the call says so with S_FALSE and leaves the caller's values
    // alone, so `h` is still 7.
    EXPECT_EQ(root->GetTimeCode(&h, &m, &sec, &f, &drop), S_FALSE);
    EXPECT_EQ(h, 7);
    EXPECT_EQ(root->GetTimeCode(&h, &m, nullptr, &f, &drop), E_POINTER);
    // Hours end at 23 and minutes at 59. The largest valid time below, with 59 in the frames field
    // too, is accepted.
    EXPECT_EQ(root->SetTimeCode(24, 0, 0, 0), E_INVALIDARG);
    EXPECT_EQ(root->SetTimeCode(0, 60, 0, 0), E_INVALIDARG);
    ASSERT_EQ(root->SetTimeCode(23, 59, 59, 59), S_OK);
    ASSERT_EQ(root->RequestTimeCode(), S_OK);
    EXPECT_EQ(root->SetTimeCodeMode(VynFourCC("tmxx")), E_INVALIDARG);
    ASSERT_EQ(root->SetTimeCodeMode(VynFourCC("tmtd")), S_OK);
    ASSERT_EQ(root->SuspendStreaming(0x01020304), S_OK);
    ASSERT_EQ(root->AllowStreamingToResume(), S_OK);
    IVynSwitcherPrivate* priv = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherPrivate, reinterpret_cast<LPVOID*>(&priv)), S_OK);
    // The offset is signed and goes out in two's complement, most significant byte first: -60 is
    // 0xFFFFFFC4, the last four bytes of s[5].
    ASSERT_EQ(priv->SetTimeOfDay(0x11223344, -60), S_OK);
    uint32_t product = 0;
    ASSERT_EQ(priv->GetProductId(&product), S_OK); // model 1
    EXPECT_EQ(product, VynFourCC("IXs1"));
    uint32_t nic = 0;
    priv->GetDefaultNetworkInterface(&nic);
    EXPECT_EQ(nic, 1u);
    priv->Release();

    auto s = Sent();
    // Six calls succeeded in sending. The two bad times and the unknown time code mode left
    // nothing behind, so the indices below follow the order of the good calls.
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[0], (Bytes{0, 16, 0, 0, 'T', 'i', 'm', 'e', 23, 59, 59, 59, 0, 0, 0, 0}));
    EXPECT_EQ(s[1], (Bytes{0, 8, 0, 0, 'T', 'i', 'R', 'q'}));
    EXPECT_EQ(s[2], (Bytes{0, 12, 0, 0, 'C', 'T', 'C', 'C', 1, 0, 0, 0}));
    EXPECT_EQ(s[3], (Bytes{0, 16, 0, 0, 'S', 'C', 'T', 'R', 0, 0, 0, 0, 1, 2, 3, 4}));
    EXPECT_EQ(s[4], (Bytes{0, 16, 0, 0, 'S', 'C', 'T', 'R', 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s[5], (Bytes{0, 16, 0, 0, 'S', 'T', 'o', 'D', 0x11, 0x22, 0x33, 0x44, 0xFF, 0xFF, 0xFF, 0xC4}));

    // The same time is fed twice but notifies once, because the second changes nothing. Byte 13
    // carries the drop-frame flag.
    Feed(Atom("Time", 16, {{8, 10}, {9, 20}, {10, 30}, {11, 5}, {13, 1}}));
    Feed(Atom("Time", 16, {{8, 10}, {9, 20}, {10, 30}, {11, 5}, {13, 1}}));
    EXPECT_EQ(cb.Count(VynFourCC("setc")), 1u);
    ASSERT_EQ(root->GetTimeCode(&h, &m, &sec, &f, &drop), S_OK);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(f, 5);
    EXPECT_TRUE(drop);
    Feed(Atom("TCCc", 12, {{8, 2}})); // out of range: ignored
    uint32_t tcMode;
    // Setting the mode earlier sent a command but stored nothing: until a valid report arrives,
    // the getter has no value to give.
    EXPECT_EQ(root->GetTimeCodeMode(&tcMode), S_FALSE);
    Feed(Atom("TCCc", 12, {{8, 1}}));
    EXPECT_EQ(root->GetTimeCodeMode(&tcMode), S_OK);
    EXPECT_EQ(tcMode, VynFourCC("tmtd"));
}

TEST_F(RootTest, StateMessagesNotifyOnChangesOnly)
{
    FeedAll(sim::BuildInitialState(sim::Topology::T0(1)));
    size_t base = cb.Events().size();
    Feed(sim::BuildCoreVideoMode(7));
    Feed(sim::BuildCoreVideoMode(7));
    Feed(sim::BuildCoreVideoMode(30)); // out of range: ignored
    Feed(sim::BuildPowerStatus(3));
    Feed(sim::BuildPowerStatus(3));
    // Host-order messages handed straight to their handlers.
    uint8_t nift[24] = {};
    // Four 32-bit values fill bytes 8 to 23 of the 24-byte message. They are copied in as they
    // stand, since calling the handler directly bypasses the parser.
    const uint32_t values[4] = {1, 1, 2, 1};
    std::memcpy(nift + 8, values, sizeof values);
    root->HandleAtomNetworkingInterfaceInformation(nullptr, reinterpret_cast<TyvAtomNetworkingInterfaceInformation*>(nift));
    // A message of zeros still raises "sscc", as the last code in the list below shows.
    uint8_t cascade[12] = {};
    root->HandleAtomTessaraCascade(nullptr, reinterpret_cast<TyvAtomTessaraCascade*>(cascade));
    Feed(Atom("MvVM", 12, {{8, 6}, {9, 30}})); // out of range: ignored
    auto e = cb.Events();
    std::vector<uint32_t> codes;
    // The codes are compared as a whole list, so an ignored message that notified after all, or a
    // changed order, fails the test.
    for (size_t i = base; i < e.size(); ++i)
        codes.push_back(e[i].first);
    EXPECT_EQ(codes, (std::vector<uint32_t>{VynFourCC("sevd"), VynFourCC("sepw"), VynFourCC("sepw"), VynFourCC("dnic"),
                                            VynFourCC("sscc")}));
    uint32_t mode = 0, power = 0;
    root->GetVideoMode(&mode);
    root->GetPowerStatus(&power);
    // The mode is still the one for number 7: the out-of-range 30 that followed did not replace
    // it.
    EXPECT_EQ(mode, VynFourCC("10i9"));
    EXPECT_EQ(power, 3u);
}

TEST_F(RootTest, QueryInterfaceAnswersExactlyItsIds)
{
    FeedAll(sim::BuildInitialState(sim::Topology::T0(1)));
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(root->QueryInterface(IID_IVynSwitcher, nullptr), E_POINTER);
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcher, &out), S_OK);
    EXPECT_EQ(out, static_cast<IVynSwitcher*>(root));
    // Each successful query adds a reference to the root, given back at once so that TearDown's
    // release is the last.
    root->Release();
    // Asking for IUnknown must give the same pointer as asking for IVynSwitcher, since COM uses it
    // to tell whether two interfaces belong to one object.
    CFUUIDBytes unknown = CFUUIDGetUUIDBytes(IUnknownUUID);
    ASSERT_EQ(root->QueryInterface(unknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IVynSwitcher*>(root));
    root->Release();
    for (const CFUUIDBytes* iid : {&IID_IVynSwitcherAudioMixer, &IID_IVynSwitcherVeltrixAudioMixer,
                                   &IID_IVynSwitcherTalkback_v6_9, &IID_IVynSwitcherRecordAV,
                                   &IID_IVynSwitcherStreamRTMP, &IID_IVynSwitcherCameraControl,
                                   &IID_IVynSwitcherInput, &IID_IVynSwitcherDiscovery}) {
        // Set to a non-null value again on each pass, so that a null afterwards was written by the
        // call just made.
        out = reinterpret_cast<void*>(0x1);
        EXPECT_EQ(root->QueryInterface(*iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(root->CreateIterator(IID_IVynSwitcherAudioInputIterator, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(root->CreateIterator(IID_IVynSwitcherMultiViewIterator, nullptr), E_POINTER);
    IVynSwitcherMultiViewIterator* mv = nullptr;
    // The iterator is handed out even though this switcher has no multi views; it is simply at its
    // end from the first call.
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherMultiViewIterator, reinterpret_cast<LPVOID*>(&mv)), S_OK);
    IVynSwitcherMultiView* m = nullptr;
    EXPECT_EQ(mv->Next(&m), S_FALSE);
    mv->Release();
}

TEST_F(RootTest, FailedSendIsReportedAndNothingNotifies)
{
    FeedAll(sim::BuildInitialState(sim::Topology::T0(1)));
    size_t base = cb.Events().size();
    // Set after the initial state is in, so that the failure concerns the setter alone. The error
    // comes back to the caller and no event announces a change that was not sent.
    sendResult = E_FAIL;
    EXPECT_EQ(root->SetVideoMode(VynFourCC("10i9")), E_FAIL);
    EXPECT_EQ(cb.Events().size(), base);
}

// Kept at namespace scope because the destroy hook is a plain function and cannot capture the
// fixture.
void* gDestroyedOn = nullptr;
std::atomic<bool> gDestroyed{false};
void RecordDestroy(CVynSwitcher*)
{
    // Written before the atomic flag: a thread that sees the flag set is then sure to see this
    // value too.
    gDestroyedOn = reinterpret_cast<void*>(pthread_self());
    gDestroyed = true;
}

TEST_F(RootTest, LastReleaseInsideANotificationDestroysOnTheDeleteLaterThread)
{
    FeedAll(sim::BuildInitialState(sim::Topology::T0(1)));
    CVynSwitcher::SetDestroyHookForTesting(RecordDestroy);
    gDestroyed = false;
    CVynSwitcher* r = root;
    // Both pointers are cleared before the release, so a repeated event cannot release twice and
    // TearDown skips its own release. The count reaches 0 while the root is still on the call
    // stack, so it must not be destroyed right there.
    cb.onNotify = [&](uint32_t event) {
        if (event == VynFourCC("sevd") && r) {
            CVynSwitcher* last = r;
            r = nullptr;
            root = nullptr;
            EXPECT_EQ(last->Release(), 0u);
        }
    };
    Feed(sim::BuildCoreVideoMode(7)); // the root is released from inside its own notification
    EXPECT_TRUE(WaitFor([] { return gDestroyed.load(); }));
    // The notification ran on this thread, so a different one proves that destruction was put off
    // until the handler was out of the way.
    EXPECT_NE(gDestroyedOn, reinterpret_cast<void*>(pthread_self()));
    // The hook is shared by all roots, so it is taken out again before later tests destroy theirs.
    CVynSwitcher::SetDestroyHookForTesting(nullptr);
}

} // namespace
