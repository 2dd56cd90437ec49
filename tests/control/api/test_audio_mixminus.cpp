// The mix-minus output and talkback wrappers against fakes.
#include "APIAudioMixMinusTalkback.h"
#include "AudioWrapperTest.h"
#include "FakeInterfaces.h"

namespace {

using namespace audiotest;

// Checks that the mix-minus output and talkback wrappers turn library notifications into the right
// signals, reading the changed value back from a fake. The mix-minus part uses the shared event
// and replay tables. Talkback events also carry an input id, so they have a loop of their own that
// compares the id in the signal and in the library call. The last test repeats both from a second
// thread, with text connects and a receiver in the main thread.
TEST(MixMinusOutputWrapper, Events)
{
    // The row without a minus input has a getter that fails: it is read once and gives no signal,
    // rather than one with a made-up id.
    checkEvents<APIMixMinusOutputCallback, Fake_IVynSwitcherMixMinusOutput>({
        {"available modes", VynFourCC("ammC"), {{"GetAvailableAudioModes", 0, {3u}}}, {sig("availableAudioModesChanged", 3u)}},
        {"mode", VynFourCC("mmmC"), {{"GetAudioMode", 0, {2u}}}, {sig("audioModeChanged", 2u)}},
        {"mode fails", VynFourCC("mmmC"), {{"GetAudioMode", E_FAIL, {2u}}}, {}, {"GetAudioMode"}},
        {"has minus input", VynFourCC("hmaC"), {{"HasMinusAudioInputId", 0, {true}}}, {sig("hasAudioInputIdForMixMinusChanged", true)}},
        {"minus input", VynFourCC("maiC"), {{"GetMinusAudioInputId", 0, {id64(1302)}}},
         {sig("audioInputIdForMixMinusChanged", int64_t(1302))}},
        {"no minus input", VynFourCC("maiC"), {{"GetMinusAudioInputId", E_FAIL}}, {}, {"GetMinusAudioInputId"}},
        {"other code", VynFourCC("mxoC"), {}, {}, {"none"}},
    });
}

TEST(MixMinusOutputWrapper, Flush)
{
    // Four getters give three signals. The false answer of HasMinusAudioInputId is still reported,
    // while the failing id getter is left out.
    checkFlush<APIMixMinusOutputCallback, Fake_IVynSwitcherMixMinusOutput>(
        {{"GetAvailableAudioModes", 0, {3u}}, {"GetAudioMode", 0, {1u}}, {"HasMinusAudioInputId", 0, {false}},
         {"GetMinusAudioInputId", E_FAIL}},
        {sig("availableAudioModesChanged", 3u), sig("audioModeChanged", 1u), sig("hasAudioInputIdForMixMinusChanged", false)});
}

// Checks the arguments of the getters as well as their names, since the id from the notification
// has to be handed on unchanged.
TEST(TalkbackWrapper, EventsCarryTheInputTheLibraryNamed)
{
    ensureApplication();
    struct Case {
        const char* name;
        uint32_t code;
        // Passed along with the code. Rows whose signal has no id use 0, and their getter must be
        // called without arguments.
        int64_t input;
        std::vector<StubSpec> stubs;
        std::vector<std::string> expected;
        std::vector<FakeCall> calls;
    } cases[] = {
        {"mute SDI",
         VynFourCC("tmsC"),
         0,
         {{"GetMuteSDI", 0, {true}}},
         {sig("muteSDIChanged", true)},
         {{"GetMuteSDI", {}}}},
        {"input mute SDI",
         VynFourCC("imsC"),
         1301,
         {{"GetInputMuteSDI", 0, {true}}},
         {sig("inputMuteSDIChanged", int64_t(1301), true)},
         {{"GetInputMuteSDI", {QVariant::fromValue<int64_t>(1301)}}}},
        {"input without entry",
         VynFourCC("imsC"),
         9,
         {{"GetInputMuteSDI", E_INVALIDARG}},
         {},
         {{"GetInputMuteSDI", {QVariant::fromValue<int64_t>(9)}}}},
        {"input supports mute",
         VynFourCC("ismC"),
         1302,
         {{"CurrentInputSupportsMuteSDI", 0, {false}}},
         {sig("inputSupportsMuteSDIChanged", int64_t(1302), false)},
         {{"CurrentInputSupportsMuteSDI", {QVariant::fromValue<int64_t>(1302)}}}},
        {"microphone",
         VynFourCC("tmmC"),
         0,
         {{"GetMicrophoneMuted", 0, {true}}},
         {sig("microphoneMutedChanged", true)},
         {{"GetMicrophoneMuted", {}}}},
        {"microphone fails", VynFourCC("tmmC"), 0, {{"GetMicrophoneMuted", E_FAIL}}, {}, {{"GetMicrophoneMuted", {}}}},
        {"other code", VynFourCC("mmmC"), 0, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake for each case keeps the recorded calls of one case out of the next.
        Fake_IVynSwitcherTalkback fake;
        applyStubs(fake, c.stubs);
        APITalkbackCallback w(&fake);
        SignalRecorder rec(&w);
        fake.notify(c.code, c.input);
        EXPECT_EQ(rec.entries(), c.expected);
        const std::vector<FakeCall> calls = fake.calls();
        // Must stop the test on a mismatch, because the loop below indexes both lists by the same
        // k.
        ASSERT_EQ(calls.size(), c.calls.size());
        for (size_t k = 0; k < calls.size(); ++k) {
            EXPECT_EQ(calls[k].name, c.calls[k].name);
            EXPECT_EQ(calls[k].inputs, c.calls[k].inputs);
        }
    }
}

TEST(TalkbackWrapper, FlushReplaysTheGivenInputsThatCanMuteSDI)
{
    ensureApplication();
    // InputCanMuteSDI answers per call: 1301 yes, 1302 no, 1303 fails.
    class Talkback : public Fake_IVynSwitcherTalkback {
    public:
        // Makes the answer depend on the id, which lets one flush meet a yes, a no and a failure.
        HRESULT STDMETHODCALLTYPE InputCanMuteSDI(int64_t id, bool* canMute) override
        {
            // The fake's own version still handles the call; its answer is then replaced, except
            // for 1303, where the failure alone must be enough to skip the input.
            Fake_IVynSwitcherTalkback::InputCanMuteSDI(id, canMute);
            if (id == 1303)
                return E_INVALIDARG;
            *canMute = id == 1301;
            return S_OK;
        }
    } fake;
    fake.stub("GetMuteSDI", 0, {true});
    fake.stub("CurrentInputSupportsMuteSDI", 0, {true});
    fake.stub("GetInputMuteSDI", 0, {false});
    fake.stub("GetMicrophoneMuted", 0, {true});
    APITalkbackCallback unbound;
    SignalRecorder none(&unbound);
    // Without an interface a flush emits nothing, even when it is given an input.
    unbound.flush({1301});
    EXPECT_TRUE(none.entries().empty());
    unbound.setInterface(&fake);
    SignalRecorder rec(&unbound);
    // With no inputs given, just the state that belongs to no input is replayed.
    unbound.flush({});
    EXPECT_EQ(rec.entries(), (std::vector<std::string>{sig("muteSDIChanged", true)}));
    rec.clear();
    // 1302 is skipped for its no and 1303 for its failure. 1301 gives two signals, support before
    // mute, and the skipped input ahead of it must not end the loop.
    unbound.flush({1302, 1301, 1303});
    EXPECT_EQ(rec.entries(), (std::vector<std::string>{sig("muteSDIChanged", true), sig("inputSupportsMuteSDIChanged", int64_t(1301), true),
                                                       sig("inputMuteSDIChanged", int64_t(1301), false)}));
    // The microphone state is stubbed to succeed, yet a flush must not read it; it is reported
    // through its event.
    EXPECT_EQ(fake.callCount("GetMicrophoneMuted"), 0u);
    unbound.setInterface(nullptr);
    // Unbinding must remove the subscription and return the reference, which leaves the fake with
    // its count of 1.
    EXPECT_EQ(fake.subscriberCount(), 0u);
    EXPECT_EQ(fake.refs(), 1);
}

// Keeps the talkback and mix-minus results in separate lists, so the order between the two senders
// is not checked.
class IdReceiver : public QObject {
    Q_OBJECT
public slots:
    void onMuted(VynSwitcherAudioInputId id, bool muted) { seen.push_back({id, muted}); }
    void onMode(VynSwitcherMixMinusOutputAudioMode mode) { modes.push_back(mode); }

public:
    std::vector<std::pair<int64_t, bool>> seen;
    std::vector<uint32_t> modes;
};

TEST(TalkbackWrapper, TextSignatureConnectsFromALibraryThread)
{
    ensureApplication();
    Fake_IVynSwitcherTalkback talkback;
    Fake_IVynSwitcherMixMinusOutput output;
    talkback.stub("GetInputMuteSDI", 0, {true});
    output.stub("GetAudioMode", 0, {2u});
    APITalkbackCallback wt; // built unbound
    wt.setInterface(&talkback);
    APIMixMinusOutputCallback wm(&output);
    IdReceiver r;
    ASSERT_TRUE(QObject::connect(&wt, SIGNAL(inputMuteSDIChanged(VynSwitcherAudioInputId, bool)), &r,
                                 SLOT(onMuted(VynSwitcherAudioInputId, bool))));
    ASSERT_TRUE(QObject::connect(&wm, SIGNAL(audioModeChanged(VynSwitcherMixMinusOutputAudioMode)), &r,
                                 SLOT(onMode(VynSwitcherMixMinusOutputAudioMode))));
    // The second id is negative, to show that the sign survives both the notification and the
    // queued delivery.
    std::thread worker([&] {
        talkback.notify(VynFourCC("imsC"), int64_t(1301));
        output.notify(VynFourCC("mmmC"));
        talkback.notify(VynFourCC("imsC"), int64_t(-2));
    });
    worker.join();
    // Waits for the exact counts, as the events are delivered only once the main thread handles
    // them.
    ASSERT_TRUE(waitUntil([&] { return r.seen.size() == 2 && r.modes.size() == 1; }));
    EXPECT_EQ(r.seen, (std::vector<std::pair<int64_t, bool>>{{1301, true}, {-2, true}}));
    EXPECT_EQ(r.modes, (std::vector<uint32_t>{2u}));
}

} // namespace

#include "test_audio_mixminus.moc"
