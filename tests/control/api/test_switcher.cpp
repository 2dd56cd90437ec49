// The root wrappers against a fake root that notifies from the test's threads.
#include "APISwitcher.h"
#include "FakeInterfaces.h"
#include "VynSwitcherPrivate.h"
#include "WrapperTable.h"

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Checks the root wrappers by what they emit, which getters they call and how they leave the
// reference counts. The fixture holds a fake root that answers a query for the private interface
// with a second fake; a test stubs the getters, binds a wrapper, notifies a code and compares the
// recorded signals. Notified on the main thread, a wrapper emits directly; notified from a worker,
// its signals wait until the main event loop runs, so those tests join the worker or poll before
// they compare. A fake counts one reference of its own, so a count of 1 at the end means that the
// wrapper gave everything back.
class SwitcherFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        // Without this answer the network events, the product id and the time of day have nothing
        // to work with, as the tests with a bare root show.
        root.answerQuery(IID_IVynSwitcherPrivate, &priv);
    }
    // Every getter answers with a distinct value.
    void stubAll()
    {
        root.stub("GetVideoMode", 0, {VynFourCC("10p0")});
        root.stub("GetMethodForDownConvertedSD", 0, {VynFourCC("dmlb")});
        root.stub("Get3GSDIOutputLevel", 0, {VynFourCC("3gsb")});
        // These values add up to 65 with the drop flag counted as 1, the figure the text-signature
        // test expects.
        root.stub("GetTimeCode", 0, {10, 20, 30, 4, true});
        root.stub("GetTimeCodeLocked", 0, {true});
        root.stub("GetTimeCodeMode", 0, {VynFourCC("tmtd")});
        root.stub("GetTessaraCascade", 0, {true});
        root.stub("DoesSupportAutoVideoMode", 0, {true});
        root.stub("GetAutoVideoMode", 0, {true});
        // Deliberately the opposite of GetAutoVideoMode, so the two flags can't be mixed up
        // unnoticed.
        root.stub("GetAutoVideoModeDetected", 0, {false});
        // The three network getters answer 3, 1 and 2, so a signal fed from the wrong getter shows
        // at once.
        priv.stub("GetActiveNetworkInterfaces", 0, {3u});
        priv.stub("GetDefaultNetworkInterface", 0, {1u});
        priv.stub("GetStreamingNetworkInterface", 0, {2u});
    }
    Fake_IVynSwitcher root;
    Fake_IVynSwitcherPrivate priv;
    QObject root_context; // receiver context on the main thread
};

class SwitcherRows : public SwitcherFixture, public ::testing::WithParamInterface<Row> {};

TEST_P(SwitcherRows, EventGivesItsSignal)
{
    const Row& row = GetParam();
    applyStubs(root, row.stubs);
    Fake_IVynSwitcher& target = root;
    APISwitcherCallback w(&target);
    SignalRecorder rec(&w);
    // Binding may already have called the root; only calls caused by the notification should be
    // compared with the row.
    target.clearCalls();
    // The argument matters for the events that name a video mode, where it becomes the first value
    // of the signal.
    target.notify(row.code, row.argument);
    EXPECT_EQ(rec.entries(), row.expected);
    checkCalls(target, row);
}

// Two different modes, so the one named in the event and the one read from the getter can be told
// apart: DownConvertedHDForTheNamedMode must give k10p0 first and k10i0 second.
const uint32_t k10p0 = VynFourCC("10p0"), k10i0 = VynFourCC("10i0");

// A row holds a name, the code, the stubs, the expected signals, the expected calls and the
// event's argument. A result of 1 is enough for GetVideoMode and GetTimeCodeLocked, but
// GetTimeCode and GetTessaraCascade need zero. The automatic-mode events ask
// DoesSupportAutoVideoMode first; if that fails, its output true doesn't count and the second
// getter is not called. Codes are case-sensitive: sevd is the video mode, while sevD gives
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Events, SwitcherRows,
    ::testing::Values(
        Row{"VideoMode", VynFourCC("sevd"), {{"GetVideoMode", 0, {k10p0}}}, {sig("videoModeChanged", k10p0)}},
        Row{"VideoModePositiveStillEmits", VynFourCC("sevd"), {{"GetVideoMode", 1, {k10p0}}}, {sig("videoModeChanged", k10p0)}},
        Row{"VideoModeFails", VynFourCC("sevd"), {{"GetVideoMode", E_FAIL, {k10p0}}}, {}, {"GetVideoMode"}},
        Row{"DownConversion", VynFourCC("semd"), {{"GetMethodForDownConvertedSD", 0, {VynFourCC("dmam")}}},
            {sig("methodForDownConvertedSDChanged", VynFourCC("dmam"))}},
        Row{"DownConvertedHDForTheNamedMode", VynFourCC("sedV"), {{"GetDownConvertedHDVideoMode", 0, {k10i0}}},
            {sig("downConvertedHDVideoModeChanged", k10p0, k10i0)}, {"GetDownConvertedHDVideoMode"}, k10p0},
        Row{"MultiViewForTheNamedMode", VynFourCC("semv"), {{"GetMultiViewVideoMode", 0, {k10i0}}},
            {sig("multiViewVideoModeChanged", k10p0, k10i0)}, {}, k10p0},
        Row{"Level3G", VynFourCC("se3g"), {{"Get3GSDIOutputLevel", 0, {VynFourCC("3gsa")}}}, {sig("sdi3GOutputLevelChanged", VynFourCC("3gsa"))}},
        Row{"TimeCodeOnZero", VynFourCC("setc"), {{"GetTimeCode", 0, {1, 2, 3, 4, true}}},
            {sig("timecodeChanged", 1, 2, 3, 4, true)}},
        Row{"TimeCodeNotYetReceived", VynFourCC("setc"), {{"GetTimeCode", 1, {1, 2, 3, 4, true}}}, {}, {"GetTimeCode"}},
        Row{"TimeCodeLockedPositiveEmits", VynFourCC("tclc"), {{"GetTimeCodeLocked", 1, {true}}},
            {sig("timecodeLockedChanged", true)}},
        Row{"TimeCodeMode", VynFourCC("tcmc"), {{"GetTimeCodeMode", 0, {VynFourCC("tmfr")}}}, {sig("timecodeModeChanged", VynFourCC("tmfr"))}},
        Row{"CascadeOnZero", VynFourCC("sscc"), {{"GetTessaraCascade", 0, {true}}}, {sig("tessaraCascadeChanged", true)}},
        Row{"CascadeNotImplemented", VynFourCC("sscc"), {{"GetTessaraCascade", E_NOTIMPL, {true}}}, {}, {"GetTessaraCascade"}},
        Row{"CascadePositive", VynFourCC("sscc"), {{"GetTessaraCascade", 1, {true}}}, {}, {"GetTessaraCascade"}},
        Row{"AutoVideoModeGated", VynFourCC("aivm"),
            {{"DoesSupportAutoVideoMode", 0, {true}}, {"GetAutoVideoMode", 0, {true}}},
            {sig("autoVideoModeChanged", true)},
            {"DoesSupportAutoVideoMode", "GetAutoVideoMode"}},
        Row{"AutoVideoModeUnsupported",
            VynFourCC("aivm"),
            {{"DoesSupportAutoVideoMode", 0, {false}}, {"GetAutoVideoMode", 0, {true}}},
            {},
            {"DoesSupportAutoVideoMode"}},
        Row{"AutoVideoModeGateFails",
            VynFourCC("aivm"),
            {{"DoesSupportAutoVideoMode", E_NOTIMPL, {true}}, {"GetAutoVideoMode", 0, {true}}},
            {},
            {"DoesSupportAutoVideoMode"}},
        Row{"AutoDetectedGated",
            VynFourCC("avmd"),
            {{"DoesSupportAutoVideoMode", 0, {true}}, {"GetAutoVideoModeDetected", 0, {true}}},
            {sig("autoVideoModeDetectedChanged", true)}},
        Row{"AutoDetectedGetterFails", VynFourCC("avmd"),
            {{"DoesSupportAutoVideoMode", 0, {true}}, {"GetAutoVideoModeDetected", E_FAIL, {true}}}, {},
            {"DoesSupportAutoVideoMode", "GetAutoVideoModeDetected"}},
        Row{"Disconnected", VynFourCC("sedi"),
            {{"GetVideoMode", E_FAIL}, {"QueryInterface", E_FAIL}}, {"disconnected()"}, {}},
        Row{"PowerStatusIgnored", VynFourCC("sepw"), {{"GetPowerStatus", 0, {1u}}}, {}},
        Row{"UnknownCodeIgnored", VynFourCC("sevD"), {{"GetVideoMode", 0, {k10p0}}}, {}}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST_F(SwitcherFixture, NetworkEventsGoThroughThePrivateInterfaceAndReleaseIt)
{
    // The result 1 still emits for GetDefaultNetworkInterface. GetStreamingNetworkInterface
    // appears twice, the second time failing, so that the reference check also covers a failed
    // read.
    struct Case {
        uint32_t code;
        const char* getter;
        HRESULT result;
        std::vector<std::string> expected;
    } cases[] = {
        {VynFourCC("acic"), "GetActiveNetworkInterfaces", 0, {sig("activeNetworkInterfacesChanged", 5u)}},
        {VynFourCC("dnic"), "GetDefaultNetworkInterface", 1, {sig("defaultNetworkInterfaceChanged", 5u)}},
        {VynFourCC("snic"), "GetStreamingNetworkInterface", 0, {sig("streamingNetworkInterfaceChanged", 5u)}},
        {VynFourCC("snic"), "GetStreamingNetworkInterface", E_FAIL, {}},
    };
    APISwitcherCallback w(&root);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.getter);
        // One wrapper serves the whole table, but each case gets a fresh recorder and so sees only
        // its own signals.
        SignalRecorder rec(&w);
        priv.stub(c.getter, c.result, {5u});
        root.notify(c.code, 0u);
        EXPECT_EQ(rec.entries(), c.expected);
        // Back to the fake's own reference after each event, including the failed read: what the
        // wrapper queries for an event it must release before the notification returns.
        EXPECT_EQ(priv.refs(), 1);
    }
    // Without a private interface nothing is emitted.
    Fake_IVynSwitcher bare;
    APISwitcherCallback w2(&bare);
    SignalRecorder rec(&w2);
    for (uint32_t code : {VynFourCC("acic"), VynFourCC("dnic"), VynFourCC("snic")})
        bare.notify(code, 0u);
    EXPECT_TRUE(rec.entries().empty());
}

TEST_F(SwitcherFixture, FlushEmitsItsReplayListInOrderSynchronously)
{
    stubAll();
    APISwitcherCallback w(&root);
    SignalRecorder rec(&w);
    w.flush();
    // Twelve signals. Their order is part of the check, and the three values from the private
    // interface come last.
    const std::vector<std::string> expected = {
        sig("videoModeChanged", VynFourCC("10p0")),
        sig("methodForDownConvertedSDChanged", VynFourCC("dmlb")),
        sig("sdi3GOutputLevelChanged", VynFourCC("3gsb")),
        sig("timecodeChanged", 10, 20, 30, 4, true),
        sig("timecodeLockedChanged", true),
        sig("timecodeModeChanged", VynFourCC("tmtd")),
        sig("tessaraCascadeChanged", true),
        sig("autoVideoModeChanged", true),
        sig("autoVideoModeDetectedChanged", false),
        sig("activeNetworkInterfacesChanged", 3u),
        sig("defaultNetworkInterfaceChanged", 1u),
        sig("streamingNetworkInterfaceChanged", 2u),
    };
    EXPECT_EQ(rec.entries(), expected); // no event loop ran: emitted directly
    // Without automatic video mode the two gated values are left out.
    rec.clear();
    // The getters behind the gate still succeed, so only this answer can remove their signals:
    // twelve entries become ten.
    root.stub("DoesSupportAutoVideoMode", 0, {false});
    w.flush();
    EXPECT_EQ(rec.size(), expected.size() - 2);
}

TEST_F(SwitcherFixture, UnboundWrappersDoNothing)
{
    stubAll();
    APISwitcher w;
    SignalRecorder rec(&w);
    w.flush();
    // These outputs start with recognisable values, because a call on an unbound wrapper must
    // return false and also leave its outputs alone.
    unsigned u = 77;
    bool b = true;
    unsigned char h = 9, m = 9, s = 9, f = 9;
    QString name = "kept";
    // A marker address that is only compared, never followed. It shows that the failing call
    // doesn't even reset the pointer to null.
    IVynSwitcherMixEffectBlock* block = reinterpret_cast<IVynSwitcherMixEffectBlock*>(0x1);
    EXPECT_FALSE(w.getVideoMode(u));
    EXPECT_FALSE(w.getTimecode(h, m, s, f, b));
    EXPECT_FALSE(w.getTessaraCascade(b));
    EXPECT_FALSE(w.getProductName(name));
    EXPECT_FALSE(w.getProductId(u));
    EXPECT_FALSE(w.getMixEffectBlockByIndex(0, &block));
    EXPECT_FALSE(w.getAutoVideoMode(b));
    EXPECT_FALSE(w.setVideoMode(VynFourCC("10p0")));
    EXPECT_FALSE(w.setTimeOfDay(1, 2));
    EXPECT_FALSE(w.suspendStreaming(1));
    EXPECT_EQ(u, 77u);
    EXPECT_TRUE(b);
    // Four nines make 36, so a change to one of the time parts would normally show in the sum.
    EXPECT_EQ(h + m + s + f, 36);
    EXPECT_EQ(name, QString("kept"));
    EXPECT_EQ(block, reinterpret_cast<IVynSwitcherMixEffectBlock*>(0x1));
    EXPECT_TRUE(rec.entries().empty());
    EXPECT_TRUE(root.calls().empty());
    // Binding then unbinding leaves the switcher as it was.
    w.setInterface(&root);
    // The fake's own reference plus the one held by the wrapper.
    EXPECT_EQ(root.refs(), 2);
    EXPECT_EQ(root.subscriberCount(), 1u);
    w.setInterface(nullptr);
    // Unbinding twice must not release twice; the count below would otherwise drop under 1.
    w.setInterface(nullptr);
    EXPECT_EQ(root.refs(), 1);
    EXPECT_EQ(root.subscriberCount(), 0u);
    w.flush();
    EXPECT_TRUE(rec.entries().empty());
}

TEST_F(SwitcherFixture, MethodsApplyTheirRules)
{
    APISwitcher w;
    w.setInterface(&root);
    struct Case {
        const char* name;
        const char* method;
        HRESULT result;
        bool expected;
        std::function<bool(APISwitcher&)> run;
    };
    unsigned u = 0;
    bool b = false;
    // The same result is judged differently from method to method. GetVideoMode returning 1 gives
    // true, since any success will do, but GetTimeCodeMode returning 1 gives false because only
    // zero counts; the rows labelled "on zero" follow this stricter rule. SetVideoMode returning 1
    // is accepted, whereas SetTessaraCascade returning 1 is not.
    const Case cases[] = {
        {"getVideoMode", "GetVideoMode", 1, true, [&](APISwitcher& x) { return x.getVideoMode(u); }},
        {"getVideoMode fails", "GetVideoMode", E_FAIL, false, [&](APISwitcher& x) { return x.getVideoMode(u); }},
        {"getTimecodeMode on zero", "GetTimeCodeMode", 1, false, [&](APISwitcher& x) { return x.getTimecodeMode(u); }},
        {"getTimecodeLocked on success", "GetTimeCodeLocked", 1, true, [&](APISwitcher& x) { return x.getTimecodeLocked(b); }},
        {"doesSupportAutoVideoMode on zero", "DoesSupportAutoVideoMode", 1, false,
         [&](APISwitcher& x) { return x.doesSupportAutoVideoMode(b); }},
        {"setVideoMode automatic mode active", "SetVideoMode", 1, true, [](APISwitcher& x) { return x.setVideoMode(7); }},
        {"setVideoMode refused", "SetVideoMode", E_INVALIDARG, false, [](APISwitcher& x) { return x.setVideoMode(7); }},
        {"setTessaraCascade on zero", "SetTessaraCascade", 1, false, [](APISwitcher& x) { return x.setTessaraCascade(true); }},
        {"setAutoVideoMode on zero", "SetAutoVideoMode", 0, true, [](APISwitcher& x) { return x.setAutoVideoMode(true); }},
        {"setTimeCode", "SetTimeCode", 1, true, [](APISwitcher& x) { return x.setTimeCode(1, 2, 3, 4); }},
        {"suspendStreaming on zero", "SuspendStreaming", 1, false, [](APISwitcher& x) { return x.suspendStreaming(5); }},
        {"allowStreamingToResume", "AllowStreamingToResume", 0, true, [](APISwitcher& x) { return x.allowStreamingToResume(); }},
        {"requestTimeCode", "RequestTimeCode", E_FAIL, false, [](APISwitcher& x) { return x.requestTimeCode(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root.stub(c.method, c.result, {5u});
        EXPECT_EQ(c.run(w), c.expected);
    }
    // Boolean outputs are copied only when the rule holds; numeric ones pass straight through.
    b = false;
    root.stub("GetTessaraCascade", 1, {true});
    // The result 1 breaks the zero rule, so the call reports false and the stubbed true must not
    // reach the caller.
    EXPECT_FALSE(w.getTessaraCascade(b));
    EXPECT_FALSE(b);
    unsigned char h = 0, m = 0, s = 0, f = 0;
    bool drop = true;
    root.stub("GetTimeCode", E_FAIL, {1, 2, 3, 4, false});
    EXPECT_FALSE(w.getTimecode(h, m, s, f, drop));
    // The stub offers false for the drop flag, so true here means that the failed call did not
    // copy it. The four numbers are not checked at this point, because they may have been written.
    EXPECT_TRUE(drop);
    root.stub("GetTimeCode", 0, {1, 2, 3, 4, false});
    EXPECT_TRUE(w.getTimecode(h, m, s, f, drop));
    EXPECT_FALSE(drop);
    // Gives each part its own decimal place: 1, 2, 3 and 4 make 1234, and a swapped pair would
    // change the number.
    EXPECT_EQ(h * 1000 + m * 100 + s * 10 + f, 1234);
    // Arguments pass on unchanged.
    root.clearCalls();
    EXPECT_TRUE(w.setMultiViewVideoMode(VynFourCC("10p0"), VynFourCC("10i0")));
    ASSERT_EQ(root.calls().size(), 1u);
    EXPECT_EQ(root.calls()[0].inputs, (QVariantList{VynFourCC("10p0"), VynFourCC("10i0")}));
    // The product name is converted and released.
    root.stub("GetProductName", 0, {QString::fromUtf8("IXOR Pro \xC3\xA9")});
    QString name;
    EXPECT_TRUE(w.getProductName(name));
    EXPECT_EQ(name, QString::fromUtf8("IXOR Pro \xC3\xA9"));
    w.setInterface(nullptr);
}

TEST_F(SwitcherFixture, PrivateMethodsReleaseWhatTheyQuery)
{
    APISwitcher w;
    w.setInterface(&root);
    priv.stub("GetProductId", 0, {VynFourCC("ix4k")});
    unsigned id = 0;
    EXPECT_TRUE(w.getProductId(id));
    EXPECT_EQ(id, VynFourCC("ix4k"));
    const int offsetSeconds = 3600; // UTC+1
    // The interface is given minutes with the sign reversed: 3600 divided by -60 is -60 for UTC+1.
    // The caller does this conversion; the wrapper passes the number on as it is, which the
    // recorded inputs confirm.
    EXPECT_TRUE(w.setTimeOfDay(1700000000u, offsetSeconds / -60));
    ASSERT_EQ(priv.calls().back().name, "SetTimeOfDay");
    EXPECT_EQ(priv.calls().back().inputs, (QVariantList{1700000000u, -60}));
    priv.stub("GetDefaultNetworkInterface", E_FAIL, {1u});
    unsigned value = 9;
    EXPECT_FALSE(w.getDefaultNetworkInterface(value));
    // The last read failed, yet the queried private interface has been released, as it was after
    // the successful calls.
    EXPECT_EQ(priv.refs(), 1);
    // A root that answers no private interface: false and nothing touched.
    Fake_IVynSwitcher bare;
    // Binds straight from one root to the other, without unbinding in between.
    w.setInterface(&bare);
    id = 42;
    EXPECT_FALSE(w.getProductId(id));
    EXPECT_FALSE(w.setTimeOfDay(1, 0));
    EXPECT_EQ(id, 42u);
    // The bare root is declared after the wrapper and is therefore destroyed first. Unbinding here
    // keeps the wrapper from letting go of a fake that no longer exists.
    w.setInterface(nullptr);
}

TEST_F(SwitcherFixture, BlocksAreCountedInIterationOrder)
{
    Fake_IVynSwitcherMixEffectBlock b0, b1;
    FakeIterator<IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock> it({&b0, &b1});
    APISwitcher w;
    w.setInterface(&root);
    // With two blocks, index 2 is the first one past the end and 7 lies well beyond it; both must
    // fail.
    struct Case {
        unsigned index;
        IVynSwitcherMixEffectBlock* expected;
    } cases[] = {{0, &b0}, {1, &b1}, {2, nullptr}, {7, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // A new iterator for each case, because walking it moves its position and the next search
        // has to start at the first block.
        FakeIterator<IVynSwitcherMixEffectBlockIterator, IVynSwitcherMixEffectBlock> iter({&b0, &b1});
        // The pointer travels through the QVariant as a number, which keeps no type. It is cast to
        // IUnknown first, so that the number is the address of that base.
        root.stub("CreateIterator", 0, {QVariant::fromValue(quintptr(static_cast<IUnknown*>(&iter)))});
        IVynSwitcherMixEffectBlock* out = reinterpret_cast<IVynSwitcherMixEffectBlock*>(0x1);
        EXPECT_EQ(w.getMixEffectBlockByIndex(c.index, &out), c.expected != nullptr);
        EXPECT_EQ(iter.refs(), 1) << "the iterator is released";
        if (c.expected) {
            EXPECT_EQ(out, c.expected);
            // The fake's own reference plus the one handed to the caller, which the next line
            // gives back.
            EXPECT_EQ(static_cast<Fake_IVynSwitcherMixEffectBlock*>(out)->refs(), 2);
            out->Release();
        } else {
            // Past the end, the caller's pointer is left as it was and not set to null.
            EXPECT_EQ(out, reinterpret_cast<IVynSwitcherMixEffectBlock*>(0x1));
        }
        // Both blocks are back to one reference each. For index 1 this includes the first block,
        // which was only stepped over and must be released as well.
        EXPECT_EQ(b0.refs() + b1.refs(), 2);
    }
    root.stub("CreateIterator", E_NOINTERFACE);
    IVynSwitcherMixEffectBlock* out = nullptr;
    EXPECT_FALSE(w.getMixEffectBlockByIndex(0, &out));
    w.setInterface(nullptr);
}

// ---- Library threads -----------------------------------------------------------------------

class TextReceiver : public QObject {
    Q_OBJECT
public slots:
    // Once a delivery has come in on another thread the flag stays false, so a single check at the
    // end covers all the modes received.
    void onVideoMode(VynSwitcherVideoMode mode) { modes.push_back(mode); onMain = onMain && isMain(); }
    void onMultiView(VynSwitcherVideoMode core, VynSwitcherVideoMode mode) { pairs.push_back({core, mode}); }
    // Folds the five arguments into one sum, with the drop flag counting as 1.
    void onTimecode(int h, int m, int s, int f, bool drop) { timecodes.push_back(h + m + s + f + drop); }
    void onInterfaces(VynSwitcherNetworkInterfaceType i) { interfaces.push_back(i); }
    void onDisconnected() { ++disconnects; }

public:
    static bool isMain() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }
    std::vector<uint32_t> modes;
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    std::vector<int> timecodes;
    std::vector<uint32_t> interfaces;
    int disconnects = 0;
    bool onMain = true;
};

TEST_F(SwitcherFixture, WorkerNotificationsArriveQueuedInOrder)
{
    APISwitcherCallback w(&root);
    SignalRecorder rec(&w);
    root.stub("GetTimeCodeLocked", 0, {true});
    root.stub("GetMultiViewVideoMode", 0, {VynFourCC("10i0")});
    std::vector<std::string> expected;
    const int n = 300;
    // Follows the same cycle of three as the worker below, a hundred events of each kind. The
    // multi-view signals carry the loop index (1, 4, 7 and so on), so a reordering among them is
    // visible as well.
    for (int i = 0; i < n; ++i)
        expected.push_back(i % 3 == 0 ? sig("timecodeLockedChanged", true)
                                      : i % 3 == 1 ? sig("multiViewVideoModeChanged", uint32_t(i), VynFourCC("10i0"))
                                                   : std::string("disconnected()"));
    std::thread worker([&] {
        for (int i = 0; i < n; ++i)
            root.notify(i % 3 == 0   ? VynFourCC("tclc")
                        : i % 3 == 1 ? VynFourCC("semv")
                                     : VynFourCC("sedi"),
                        uint32_t(i));
    });
    worker.join();
    // The worker has finished, but the main thread has not run its event loop yet, so a signal
    // recorded by now would have been delivered directly on the worker's thread.
    EXPECT_EQ(rec.size(), 0u) << "nothing is delivered before the main loop runs";
    ASSERT_TRUE(rec.waitForCount(size_t(n)));
    EXPECT_EQ(rec.entries(), expected);
    EXPECT_TRUE(rec.allOnMainThread());
}

TEST_F(SwitcherFixture, TextSignatureConnectsGetQueuedSignals)
{
    stubAll();
    // Not part of stubAll, and needed for the event that names a mode.
    root.stub("GetMultiViewVideoMode", 0, {VynFourCC("10i0")});
    // Built unbound and bound later: the aliases are registered all the same.
    APISwitcher w;
    w.setInterface(&root);
    TextReceiver r;
    ASSERT_TRUE(QObject::connect(&w, SIGNAL(videoModeChanged(VynSwitcherVideoMode)), &r,
                                 SLOT(onVideoMode(VynSwitcherVideoMode))));
    ASSERT_TRUE(QObject::connect(&w, SIGNAL(multiViewVideoModeChanged(VynSwitcherVideoMode, VynSwitcherVideoMode)), &r,
                                 SLOT(onMultiView(VynSwitcherVideoMode, VynSwitcherVideoMode))));
    ASSERT_TRUE(QObject::connect(&w, SIGNAL(timecodeChanged(int, int, int, int, bool)), &r,
                                 SLOT(onTimecode(int, int, int, int, bool))));
    ASSERT_TRUE(QObject::connect(&w, SIGNAL(activeNetworkInterfacesChanged(VynSwitcherNetworkInterfaceType)), &r,
                                 SLOT(onInterfaces(VynSwitcherNetworkInterfaceType))));
    ASSERT_TRUE(QObject::connect(&w, SIGNAL(disconnected()), &r, SLOT(onDisconnected())));
    // Notifies from another thread, so the signals have to be queued and their alias types copied.
    std::thread worker([&] {
        root.notify(VynFourCC("sevd"), 0u);
        root.notify(VynFourCC("semv"), VynFourCC("10p0"));
        root.notify(VynFourCC("setc"), 0u);
        root.notify(VynFourCC("acic"), 0u);
        root.notify(VynFourCC("sedi"), 0u);
    });
    worker.join();
    // The disconnect is notified last and queued signals keep their order for one receiver, so its
    // arrival means that the four before it are in.
    ASSERT_TRUE(waitUntil([&] { return r.disconnects == 1; }));
    EXPECT_EQ(r.modes, (std::vector<uint32_t>{VynFourCC("10p0")}));
    EXPECT_EQ(r.pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{VynFourCC("10p0"), VynFourCC("10i0")}}));
    // The stubbed time code 10, 20, 30, 4 with the drop flag set gives 10 + 20 + 30 + 4 + 1 = 65.
    EXPECT_EQ(r.timecodes, (std::vector<int>{65}));
    EXPECT_EQ(r.interfaces, (std::vector<uint32_t>{3u}));
    EXPECT_TRUE(r.onMain);
    w.setInterface(nullptr);
}

// A receiver on the main thread may unbind and destroy the wrapper from inside a signal that a
// library thread emitted: it arrives queued, after the notification has let go of the sink.
TEST_F(SwitcherFixture, MainThreadReceiverMayUnbindFromInsideASignal)
{
    root.stub("GetVideoMode", 0, {VynFourCC("10p0")});
    auto w = std::make_unique<APISwitcherCallback>(&root);
    APISwitcherCallback* raw = w.get();
    bool unbound = false;
    // The context object lives on the main thread, so the lambda runs there by way of the event
    // queue and not on the worker that emits.
    QObject::connect(raw, &APISwitcherCallback::videoModeChanged, &root_context, [&](VynSwitcherVideoMode) {
        // Signals queued before the unbind can still be delivered afterwards. The flag stops the
        // body from running again, when the raw pointer no longer leads to an object.
        if (!unbound) {
            unbound = true;
            raw->setInterface(nullptr);
            w.reset();
        }
    });
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        // Keeps notifying through the unbinding and the destruction, so that both can coincide
        // with a notification in progress.
        while (!stop)
            root.notify(VynFourCC("sevd"), 0u);
    });
    EXPECT_TRUE(waitUntil([&] { return unbound; }));
    stop = true;
    // The worker uses the local stop flag and the root, so it has to end before the counts are
    // read and the test returns.
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(root.subscriberCount(), 0u);
    EXPECT_EQ(root.refs(), 1);
}

// Destroyed or re-bound while a library thread keeps notifying: no signal once unbound,
// late notifications on the orphaned sink return at once.
TEST_F(SwitcherFixture, DestroyAndRebindWhileNotifying)
{
    Fake_IVynSwitcher other;
    // Both switchers answer the same getter, because the silence check counts calls to
    // GetVideoMode on whichever one was left.
    root.stub("GetVideoMode", 0, {VynFourCC("10p0")});
    other.stub("GetVideoMode", 0, {VynFourCC("10i0")});
    std::atomic<bool> stop{false};
    // Counts completed notifications from both threads together. The main thread uses it to
    // measure progress without relying on time.
    std::atomic<int> notified{0};
    auto spin = [&](Fake_IVynSwitcher& s) {
        while (!stop) {
            s.notify(VynFourCC("sevd"), 0u);
            ++notified;
        }
    };
    std::thread a(spin, std::ref(root)), b(spin, std::ref(other));
    std::atomic<int> violations{0};
    // Once unbound, a wrapper reads nothing more from the old switcher (so it emits nothing).
    auto expectSilence = [&](Fake_IVynSwitcher& old) {
        const size_t reads = old.callCount("GetVideoMode");
        const int seen = notified;
        while (notified < seen + 6)
            std::this_thread::yield();
        if (old.callCount("GetVideoMode") != reads)
            ++violations;
    };
    for (int round = 0; round < 100; ++round) {
        auto w = std::make_unique<APISwitcherCallback>(&root);
        SignalRecorder rec(w.get());
        const int seen = notified;
        // Lets three notifications through first, so that the rebinding below happens amid running
        // traffic.
        while (notified < seen + 3)
            std::this_thread::yield();
        // Moves directly from one switcher to the other while both are notifying; the old one must
        // be silent once this call has returned.
        w->setInterface(&other);
        expectSilence(root);
        w->setInterface(&root);
        expectSilence(other);
        QCoreApplication::processEvents();
        w.reset();
        expectSilence(root);
        QCoreApplication::processEvents(); // signals queued before the unbind still arrive
    }
    // A sink the library still holds after its wrapper went.
    std::vector<IVynSwitcherCallback*> held;
    {
        APISwitcherCallback w(&root);
        // Takes references to the subscribed sinks while the wrapper is alive. The wrapper ends
        // with this block, the sink lives on through the reference, and the test has to release
        // it.
        held = root.referencedSubscribers();
    }
    // Both threads are joined before the first ASSERT: leaving the function with a thread still
    // joinable would end the whole program.
    stop = true;
    a.join();
    b.join();
    ASSERT_EQ(held.size(), 1u);
    // With its wrapper gone the sink has nobody to signal, and must still answer with zero.
    EXPECT_EQ(held[0]->Notify(VynFourCC("sevd"), 0), 0);
    held[0]->Release();
    QCoreApplication::processEvents();
    EXPECT_EQ(violations, 0);
    EXPECT_EQ(root.subscriberCount(), 0u);
    EXPECT_EQ(other.subscriberCount(), 0u);
    // After a hundred rounds of binding, rebinding and destroying, one missed or doubled release
    // would show here.
    EXPECT_EQ(root.refs(), 1);
    EXPECT_EQ(other.refs(), 1);
}

} // namespace

#include "test_switcher.moc"
