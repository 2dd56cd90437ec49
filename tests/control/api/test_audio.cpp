// The classic audio wrappers: one event table and one replay check per class, meters, methods,
// library threads and text-signature connects, against fakes.
#include "APIAudio.h"
#include "AudioWrapperTest.h"
#include "FakeInterfaces.h"

#include <cmath>
#include <limits>

namespace {

using namespace audiotest;

// Runs the audio wrappers against fake library interfaces and compares the Qt signals, library
// calls and return values that result. Stubs fix what a fake getter answers; a notification code
// or a flush then makes the wrapper read the getter and emit, while a method call passes values
// straight to or from the library. Table tests take one wrapper class at a time. The later tests
// work the fakes directly to cover outputs after a failure, level meters, sinks held past
// unbinding, and notifications from a second thread. There the fakes are declared before the
// wrappers bound to them, so they are destroyed after them.
const double kMinusInf = -std::numeric_limits<double>::infinity();

// ---- Mixer ---------------------------------------------------------------------------------

TEST(ClassicAudioMixer, Events)
{
    // An HRESULT fails only when negative, so the row with result 1 still expects its signal. The
    // failing gain row stubs 1.0 as well: a wrapper that ignored the result would emit
    // gainChanged(1). The ignC row stubs a working getter, so its silence shows that this code is
    // not mapped for the mixer. Rows that expect a signal but list no calls leave the reads
    // unchecked.
    checkEvents<APIAudioMixerCallback, Fake_IVynSwitcherAudioMixer>({
        {"gain", VynFourCC("pgnC"), {{"GetProgramOutGain", 0, {-6.5}}}, {sig("gainChanged", -6.5)}, {"GetProgramOutGain"}},
        {"gain positive result", VynFourCC("pgnC"), {{"GetProgramOutGain", 1, {-60.0}}}, {sig("gainChanged", -60.0)}},
        {"gain fails", VynFourCC("pgnC"), {{"GetProgramOutGain", E_FAIL, {1.0}}}, {}, {"GetProgramOutGain"}},
        {"balance", VynFourCC("balC"), {{"GetProgramOutBalance", 0, {-0.25}}}, {sig("balanceChanged", -0.25)}},
        {"follow fade to black", VynFourCC("ffbC"), {{"GetProgramOutFollowFadeToBlack", 0, {true}}},
         {sig("followFadeToBlackChanged", true)}},
        {"audio follow video",
         VynFourCC("aftC"),
         {{"GetAudioFollowVideoCrossfadeTransition", 0, {true}}},
         {sig("afvTransitionChanged", true)}},
        {"afv fails", VynFourCC("aftC"), {{"GetAudioFollowVideoCrossfadeTransition", E_NOTIMPL, {true}}}, {}, {"GetAudioFollowVideoCrossfadeTransition"}},
        {"input gain code", VynFourCC("ignC"), {{"GetProgramOutGain", 0, {1.0}}}, {}, {"none"}},
        {"case matters", VynFourCC("PGNC"), {}, {}, {"none"}},
    });
}

// A flush replays the current state without any notification: each getter that succeeds gives one
// signal, in a fixed order.
TEST(ClassicAudioMixer, Flush)
{
    // The two gains and the two flags each get different values, so a getter wired to the wrong
    // signal changes the recorded text.
    const std::vector<StubSpec> stubs = {{"GetProgramOutGain", 0, {-3.0}},
                                         {"GetProgramOutBalance", 0, {0.5}},
                                         {"GetProgramOutFollowFadeToBlack", 0, {false}},
                                         {"GetAudioFollowVideoCrossfadeTransition", 0, {true}}};
    // Entry i here is the signal produced by stub i above; the failing case below relies on the
    // two lists lining up.
    const std::vector<std::string> all = {sig("gainChanged", -3.0), sig("balanceChanged", 0.5),
                                          sig("followFadeToBlackChanged", false), sig("afvTransitionChanged", true)};
    // The callback class and the full wrapper must replay identically, so both run against the
    // same lists.
    checkFlush<APIAudioMixerCallback, Fake_IVynSwitcherAudioMixer>(stubs, all);
    checkFlush<APIAudioMixer, Fake_IVynSwitcherAudioMixer>(stubs, all);
    // A failing getter leaves only its own row out.
    std::vector<StubSpec> failing = stubs;
    // Index 1 is the balance getter, and all[1] is its signal. With E_FAIL there, signals 0, 2 and
    // 3 must still come, so one failure may not end the replay early.
    failing[1] = {"GetProgramOutBalance", E_FAIL};
    checkFlush<APIAudioMixer, Fake_IVynSwitcherAudioMixer>(failing, {all[0], all[2], all[3]});
}

// Each row names the library method, its stubbed result and outputs, the return value wanted from
// the wrapper, the call to make and, where listed, the arguments the library must receive.
TEST(ClassicAudioMixer, Methods)
{
    // Captured by reference by the two reading rows, so it has to outlive the table run.
    bool b = false;
    // The return value follows the sign of the HRESULT: 0 and 1 give true, E_FAIL and E_INVALIDARG
    // give false. The row with result 1 also checks that false is passed on as the argument, so
    // that switching levels off is not mixed up with switching them on.
    checkMethods<APIAudioMixer, Fake_IVynSwitcherAudioMixer>({
        {"follow", "GetProgramOutFollowFadeToBlack", 0, {true}, true, [&](APIAudioMixer& w) { return w.getProgramOutFollowFadeToBlack(b); }},
        {"follow fails", "GetProgramOutFollowFadeToBlack", E_FAIL, {}, false,
         [&](APIAudioMixer& w) { return w.getProgramOutFollowFadeToBlack(b); }},
        {"set gain", "SetProgramOutGain", 0, {}, true, [](APIAudioMixer& w) { return w.setGain(-12.25); }, {-12.25}},
        {"set gain refused", "SetProgramOutGain", E_INVALIDARG, {}, false, [](APIAudioMixer& w) { return w.setGain(100); }},
        {"set follow", "SetProgramOutFollowFadeToBlack", 0, {}, true,
         [](APIAudioMixer& w) { return w.setProgramOutFollowFadeToBlack(true); }, {true}},
        {"levels on", "SetAllLevelNotificationsEnable", 0, {}, true,
         [](APIAudioMixer& w) { return w.setAllLevelNotificationsEnable(true); }, {true}},
        {"levels off, positive result", "SetAllLevelNotificationsEnable", 1, {}, true,
         [](APIAudioMixer& w) { return w.setAllLevelNotificationsEnable(false); }, {false}},
        {"reset all peaks", "ResetAllLevelNotificationPeaks", 0, {}, true,
         [](APIAudioMixer& w) { return w.resetAllLevelNotificationPeaks(); }},
        {"reset programme peaks fails", "ResetProgramOutLevelNotificationPeaks", E_FAIL, {}, false,
         [](APIAudioMixer& w) { return w.resetProgramOutLevelNotificationPeaks(); }},
    });
    // It started false, so true shows that the first row delivered its output and that the failing
    // row after it did not clear it.
    EXPECT_TRUE(b);
}

// ---- Input ---------------------------------------------------------------------------------

const uint32_t kAfv = VynFourCC("afvv");

// Input gain has its own code: ignC is read here and ignored by the mixer, while pgnC is the
// reverse.
TEST(ClassicAudioInput, Events)
{
    // Minus infinity must pass through as an ordinary gain value, neither clamped nor dropped. The
    // eptC row stubs a getter that would succeed, yet expects no read, so this wrapper must ignore
    // the external port type even when it is available.
    checkEvents<APIAudioInput, Fake_IVynSwitcherAudioInput>({
        {"mix option", VynFourCC("mxoC"), {{"GetMixOption", 0, {kAfv}}}, {sig("mixOptionChanged", kAfv)}},
        {"gain", VynFourCC("ignC"), {{"GetGain", 0, {-9.5}}}, {sig("gainChanged", -9.5)}, {"GetGain"}},
        {"gain minus infinity", VynFourCC("ignC"), {{"GetGain", 0, {kMinusInf}}}, {sig("gainChanged", kMinusInf)}},
        {"balance", VynFourCC("balC"), {{"GetBalance", 0, {1.0}}}, {sig("balanceChanged", 1.0)}},
        {"balance fails", VynFourCC("balC"), {{"GetBalance", E_FAIL, {1.0}}}, {}, {"GetBalance"}},
        {"mixed in", VynFourCC("imiC"), {{"IsMixedIn", 0, {true}}}, {sig("mixedInChanged", true)}},
        {"external port type ignored", VynFourCC("eptC"), {{"GetCurrentExternalPortType", 0, {1u}}}, {}, {"none"}},
        {"programme gain code", VynFourCC("pgnC"), {}, {}, {"none"}},
    });
}

// Five getters are stubbed but four signals are expected: the external port type is left out of
// the replay just as its event is ignored.
TEST(ClassicAudioInput, Flush)
{
    // The mix option uses a different code from the event table, and the gain and balance have
    // opposite signs, so crossed values would show up in the text.
    checkFlush<APIAudioInput, Fake_IVynSwitcherAudioInput>({{"GetMixOption", 0, {VynFourCC("onon")}},
                                                            {"GetGain", 0, {2.0}},
                                                            {"GetBalance", 0, {-1.0}},
                                                            {"IsMixedIn", 0, {true}},
                                                            {"GetCurrentExternalPortType", 0, {1u}}},
                                                           {sig("mixOptionChanged", VynFourCC("onon")),
                                                            sig("gainChanged", 2.0), sig("balanceChanged", -1.0),
                                                            sig("mixedInChanged", true)});
}

// Covers the reading methods, which fill a reference argument, and the setters, whose last column
// holds what must arrive at the library.
TEST(ClassicAudioInput, Methods)
{
    // These locals start at zero or false, which differs from the stubbed outputs, so a reader
    // that returns true without writing is caught by the checks after the table.
    long long id = 0;
    unsigned type = 0, option = 0;
    double gain = 0, balance = 0;
    bool mixed = false;
    // Setter arguments written as integers are expected as doubles: setGain(-6) has to reach the
    // library as -6.0. The option 7 is refused by the stubbed E_INVALIDARG, and the wrapper has to
    // report that as false.
    checkMethods<APIAudioInput, Fake_IVynSwitcherAudioInput>({
        {"id", "GetAudioInputId", 0, {id64(1301)}, true, [&](APIAudioInput& w) { return w.getAudioInputId(id); }},
        {"type", "GetType", 0, {VynFourCC("adin")}, true, [&](APIAudioInput& w) { return w.getAudioInputType(type); }},
        {"gain", "GetGain", 0, {-4.0}, true, [&](APIAudioInput& w) { return w.getGain(gain); }},
        {"balance", "GetBalance", 0, {0.75}, true, [&](APIAudioInput& w) { return w.getBalance(balance); }},
        {"mixed in", "IsMixedIn", 0, {true}, true, [&](APIAudioInput& w) { return w.getMixedIn(mixed); }},
        {"mix option", "GetMixOption", 0, {kAfv}, true, [&](APIAudioInput& w) { return w.getMixOption(option); }},
        {"mix option fails",
         "GetMixOption",
         E_FAIL,
         {},
         false,
         [&](APIAudioInput& w) { return w.getMixOption(option); }},
        {"set gain", "SetGain", 0, {}, true, [](APIAudioInput& w) { return w.setGain(-6); }, {-6.0}},
        {"set balance", "SetBalance", 0, {}, true, [](APIAudioInput& w) { return w.setBalance(-0.5); }, {-0.5}},
        {"set mix option",
         "SetMixOption",
         0,
         {},
         true,
         [](APIAudioInput& w) { return w.setMixOption(VynFourCC("offf")); },
         {VynFourCC("offf")}},
        {"set mix option refused",
         "SetMixOption",
         E_INVALIDARG,
         {},
         false,
         [](APIAudioInput& w) { return w.setMixOption(7); }},
        {"reset peaks",
         "ResetLevelNotificationPeaks",
         0,
         {},
         true,
         [](APIAudioInput& w) { return w.resetLevelNotificationPeaks(); }},
    });
    // The lambdas above wrote through references, so the values are checked once the whole table
    // has run.
    EXPECT_EQ(id, 1301);
    EXPECT_EQ(type, VynFourCC("adin"));
    EXPECT_EQ(gain, -4.0);
    EXPECT_EQ(balance, 0.75);
    EXPECT_TRUE(mixed);
    // The failing mix option row runs after the successful one and stubs no output, so the value
    // read first must still be here.
    EXPECT_EQ(option, kAfv);
}

// ---- RCA-to-XLR ----------------------------------------------------------------------------

TEST(ClassicAudioInputXLR, EventsAreForwardedWhateverTheOption)
{
    // The first row stubs HasRCAToXLR as false and still expects the signal, with
    // GetRCAToXLREnabled as the one call. An event therefore must not ask about the option first;
    // that question belongs to the flush.
    checkEvents<APIAudioInputXLRCallback, Fake_IVynSwitcherAudioInputXLR>({
        {"enabled", VynFourCC("rtxC"), {{"HasRCAToXLR", 0, {false}}, {"GetRCAToXLREnabled", 0, {true}}},
         {sig("inputRCAToXLREnabledChanged", true)}, {"GetRCAToXLREnabled"}},
        {"enabled fails", VynFourCC("rtxC"), {{"GetRCAToXLREnabled", E_FAIL, {true}}}, {}, {"GetRCAToXLREnabled"}},
        {"other code", VynFourCC("mxoC"), {}, {}, {"none"}},
    });
}

// Unlike an event, a flush first asks whether the input has the option, and replays the state only
// after a successful yes.
TEST(ClassicAudioInputXLR, FlushOnlyWhereTheOptionExists)
{
    // The result of the question and its answer vary separately, because the wrapper has to look
    // at both.
    struct Case {
        const char* name;
        // Tested by sign: 1 counts as success just like 0.
        HRESULT hasResult;
        // In the failing case this is true, so a wrapper that read the answer without checking the
        // result would wrongly emit.
        bool has;
        std::vector<std::string> expected;
    } cases[] = {
        {"has the option", 0, true, {sig("inputRCAToXLREnabledChanged", true)}},
        {"has it, positive result", 1, true, {sig("inputRCAToXLREnabledChanged", true)}},
        {"no option", 0, false, {}},
        {"question fails", E_FAIL, true, {}},
    };
    // GetRCAToXLREnabled succeeds with true in each case, so an empty expectation can be met only
    // by heeding the answer to HasRCAToXLR.
    for (const Case& c : cases) {
        // Puts the case name into any failure message raised inside the loop body.
        SCOPED_TRACE(c.name);
        checkFlush<APIAudioInputXLRCallback, Fake_IVynSwitcherAudioInputXLR>(
            {{"HasRCAToXLR", c.hasResult, {c.has}}, {"GetRCAToXLREnabled", 0, {true}}}, c.expected);
    }
}

// ---- Monitor output ------------------------------------------------------------------------

TEST(ClassicAudioMonitorOutput, Events)
{
    // The failing solo input row stubs id 1 along with E_FAIL, so emitting an output despite the
    // failure would be noticed. The hogC code belongs to the headphone wrapper, and although both
    // classes have a gainChanged signal, it must cause no read here.
    checkEvents<APIAudioMonitorOutputCallback, Fake_IVynSwitcherAudioMonitorOutput>({
        {"enabled", VynFourCC("mneC"), {{"GetMonitorEnable", 0, {true}}}, {sig("monitorEnabledChanged", true)}},
        {"gain", VynFourCC("mgnC"), {{"GetGain", 0, {-20.0}}}, {sig("gainChanged", -20.0)}},
        {"mute", VynFourCC("mteC"), {{"GetMute", 0, {true}}}, {sig("muteChanged", true)}},
        {"solo", VynFourCC("solC"), {{"GetSolo", 0, {true}}}, {sig("soloChanged", true)}},
        {"solo input", VynFourCC("sliC"), {{"GetSoloInput", 0, {id64(2001)}}}, {sig("soloInputChanged", int64_t(2001))}},
        {"solo input fails", VynFourCC("sliC"), {{"GetSoloInput", E_FAIL, {id64(1)}}}, {}, {"GetSoloInput"}},
        {"dim", VynFourCC("dimC"), {{"GetDim", 0, {false}}}, {sig("dimChanged", false)}},
        {"dim level", VynFourCC("dmlC"), {{"GetDimLevel", 0, {0.125}}}, {sig("dimLevelChanged", 0.125)}},
        {"headphone gain code", VynFourCC("hogC"), {}, {}, {"none"}},
    });
}

// Meter readings arrive as callback arguments and have no stored state to replay, so
// levelNotification must be absent from the flush.
TEST(ClassicAudioMonitorOutput, FlushEmitsSevenInOrderAndNoLevel)
{
    // Neighbouring flags differ where possible: enabled is true, mute false, solo true. Two
    // swapped getters among these would change the recorded order of values.
    const std::vector<StubSpec> stubs = {{"GetMonitorEnable", 0, {true}}, {"GetGain", 0, {-1.0}}, {"GetMute", 0, {false}},
                                         {"GetSolo", 0, {true}},          {"GetSoloInput", 0, {id64(3)}},
                                         {"GetDim", 0, {true}},           {"GetDimLevel", 0, {0.5}}};
    // The list is compared in order, so moving a getter in the replay breaks this test even when
    // the values stay right.
    const std::vector<std::string> expected = {
        sig("monitorEnabledChanged", true), sig("gainChanged", -1.0),           sig("muteChanged", false),
        sig("soloChanged", true),           sig("soloInputChanged", int64_t(3)), sig("dimChanged", true),
        sig("dimLevelChanged", 0.5)};
    // Both classes are given the same stubs, which keeps the replay of the full wrapper in step
    // with that of the callback class.
    checkFlush<APIAudioMonitorOutputCallback, Fake_IVynSwitcherAudioMonitorOutput>(stubs, expected);
    checkFlush<APIAudioMonitorOutput, Fake_IVynSwitcherAudioMonitorOutput>(stubs, expected);
}

// Includes the edge cases of the id conversion, since input ids are 64-bit and may be negative.
TEST(ClassicAudioMonitorOutput, Methods)
{
    bool b = false;
    long long solo = 0;
    // For setSoloInputId(-1) the library must see the 64-bit value -1; a detour through an
    // unsigned 32-bit type would turn it into 4294967295. The mute row uses result 1 to show that
    // a positive result also returns true from a getter.
    checkMethods<APIAudioMonitorOutput, Fake_IVynSwitcherAudioMonitorOutput>({
        {"enabled", "GetMonitorEnable", 0, {true}, true, [&](APIAudioMonitorOutput& w) { return w.getMonitorEnabled(b); }},
        {"mute", "GetMute", 1, {true}, true, [&](APIAudioMonitorOutput& w) { return w.getMute(b); }},
        {"solo", "GetSolo", E_FAIL, {}, false, [&](APIAudioMonitorOutput& w) { return w.getSolo(b); }},
        {"dim", "GetDim", 0, {true}, true, [&](APIAudioMonitorOutput& w) { return w.getDim(b); }},
        {"solo input", "GetSoloInput", 0, {id64(-1)}, true, [&](APIAudioMonitorOutput& w) { return w.getSoloInputId(solo); }},
        {"set enabled", "SetMonitorEnable", 0, {}, true, [](APIAudioMonitorOutput& w) { return w.setMonitorEnabled(true); }, {true}},
        {"set gain", "SetGain", 0, {}, true, [](APIAudioMonitorOutput& w) { return w.setGain(-3.5); }, {-3.5}},
        {"set mute", "SetMute", 0, {}, true, [](APIAudioMonitorOutput& w) { return w.setMute(true); }, {true}},
        {"set solo", "SetSolo", E_FAIL, {}, false, [](APIAudioMonitorOutput& w) { return w.setSolo(true); }, {true}},
        {"solo input sign-extended", "SetSoloInput", 0, {}, true, [](APIAudioMonitorOutput& w) { return w.setSoloInputId(-1); },
         {QVariant::fromValue<int64_t>(-1)}},
        {"solo input", "SetSoloInput", 0, {}, true, [](APIAudioMonitorOutput& w) { return w.setSoloInputId(1301); },
         {QVariant::fromValue<int64_t>(1301)}},
        {"set dim", "SetDim", 0, {}, true, [](APIAudioMonitorOutput& w) { return w.setDim(false); }, {false}},
        {"set dim level", "SetDimLevel", 0, {}, true, [](APIAudioMonitorOutput& w) { return w.setDimLevel(0.25); }, {0.25}},
    });
    // The same negative id in the reading direction: it must come back with its sign.
    EXPECT_EQ(solo, -1);
}

// ---- Headphone output ----------------------------------------------------------------------

TEST(ClassicAudioHeadphoneOutput, Events)
{
    // Four gains share one shape, so each has its own code, getter, signal and value; a row fails
    // if two of them are crossed. The mgnC code is the monitor's gain and must be ignored here.
    checkEvents<APIAudioHeadphoneOutputCallback, Fake_IVynSwitcherAudioHeadphoneOutput>({
        {"gain", VynFourCC("hogC"), {{"GetGain", 0, {-2.0}}}, {sig("gainChanged", -2.0)}},
        {"programme", VynFourCC("hopC"), {{"GetInputProgramOutGain", 0, {-3.0}}}, {sig("inputProgramOutGainChanged", -3.0)}},
        {"talkback", VynFourCC("hotC"), {{"GetInputTalkbackGain", 0, {-4.0}}}, {sig("inputTalkbackGainChanged", -4.0)}},
        {"sidetone", VynFourCC("hosC"), {{"GetInputSidetoneGain", 0, {-5.0}}}, {sig("inputSidetoneGainChanged", -5.0)}},
        {"sidetone fails", VynFourCC("hosC"), {{"GetInputSidetoneGain", E_FAIL, {-5.0}}}, {}, {"GetInputSidetoneGain"}},
        {"monitor gain code", VynFourCC("mgnC"), {}, {}, {"none"}},
    });
}

TEST(ClassicAudioHeadphoneOutput, Flush)
{
    // The values 1 to 4 follow the expected order, so a swapped getter and a swapped signal both
    // show as a number out of sequence.
    checkFlush<APIAudioHeadphoneOutput, Fake_IVynSwitcherAudioHeadphoneOutput>(
        {{"GetGain", 0, {1.0}}, {"GetInputProgramOutGain", 0, {2.0}}, {"GetInputTalkbackGain", 0, {3.0}},
         {"GetInputSidetoneGain", 0, {4.0}}},
        {sig("gainChanged", 1.0), sig("inputProgramOutGainChanged", 2.0), sig("inputTalkbackGainChanged", 3.0),
         sig("inputSidetoneGainChanged", 4.0)});
}

// Four reading rows share one variable, then four setters check that whole numbers arrive as
// doubles.
TEST(ClassicAudioHeadphoneOutput, Methods)
{
    double g = 0;
    checkMethods<APIAudioHeadphoneOutput, Fake_IVynSwitcherAudioHeadphoneOutput>({
        {"gain", "GetGain", 0, {-1.5}, true, [&](APIAudioHeadphoneOutput& w) { return w.getGain(g); }},
        {"programme", "GetInputProgramOutGain", 0, {-2.5}, true, [&](APIAudioHeadphoneOutput& w) { return w.getInputProgamOutGain(g); }},
        {"talkback", "GetInputTalkbackGain", E_FAIL, {}, false, [&](APIAudioHeadphoneOutput& w) { return w.getInputTalkbackGain(g); }},
        {"sidetone", "GetInputSidetoneGain", 0, {-3.5}, true, [&](APIAudioHeadphoneOutput& w) { return w.getInputSidetoneGain(g); }},
        {"set gain", "SetGain", 0, {}, true, [](APIAudioHeadphoneOutput& w) { return w.setGain(-1); }, {-1.0}},
        {"set programme", "SetInputProgramOutGain", 0, {}, true, [](APIAudioHeadphoneOutput& w) { return w.setInputProgramOutGain(-2); }, {-2.0}},
        {"set talkback", "SetInputTalkbackGain", 0, {}, true, [](APIAudioHeadphoneOutput& w) { return w.setInputTalkbackGain(-3); }, {-3.0}},
        {"set sidetone", "SetInputSidetoneGain", E_INVALIDARG, {}, false,
         [](APIAudioHeadphoneOutput& w) { return w.setInputSidetoneGain(-4); }, {-4.0}},
    });
    // Traced through the table: -1.5 from the gain row, -2.5 from the programme row, unchanged by
    // the failing talkback row, then -3.5 from the sidetone row.
    EXPECT_EQ(g, -3.5);
}

// ---- Outputs on failure and meters ---------------------------------------------------------

// Bool outputs go through a local copied only on success; numeric ones pass straight through,
// so a failing library call leaves whatever it wrote.
TEST(ClassicAudioOutputs, BoolUntouchedOnFailureNumericStraightThrough)
{
    ensureApplication();
    Fake_IVynSwitcherAudioMonitorOutput monitor;
    APIAudioMonitorOutput m(&monitor);
    // Starts as the opposite of the stubbed output, so a copy made in spite of the failure would
    // flip it.
    bool mute = true;
    monitor.stub("GetMute", E_FAIL, {false});
    EXPECT_FALSE(m.getMute(mute));
    EXPECT_TRUE(mute);
    // 77 is a marker: the stub for this getter has no output, so a changed value could only come
    // from the wrapper itself.
    long long solo = 77;
    monitor.stub("GetSoloInput", E_FAIL);
    EXPECT_FALSE(m.getSoloInputId(solo));
    EXPECT_EQ(solo, 77);
    // The unbound wrapper touches nothing.
    APIAudioMonitorOutput unbound;
    // With no interface bound the methods return false, and the caller's variables keep what they
    // held before.
    EXPECT_FALSE(unbound.getSoloInputId(solo));
    EXPECT_FALSE(unbound.getMute(mute));
    EXPECT_EQ(solo, 77);
    EXPECT_TRUE(mute);
}

// Drives the meter callbacks on the sinks directly, first while the wrappers are bound and then
// after two of them are unbound.
TEST(ClassicAudioMeters, ForwardedUnchangedAndDroppedOnceUnbound)
{
    ensureApplication();
    Fake_IVynSwitcherAudioMixer mixer;
    Fake_IVynSwitcherAudioInput input;
    Fake_IVynSwitcherAudioMonitorOutput monitor;
    APIAudioMixer wm(&mixer);
    APIAudioInput wi(&input);
    APIAudioMonitorOutputCallback wo(&monitor);
    // Recorders are declared after the wrappers they watch, so they are destroyed first.
    SignalRecorder rm(&wm), ri(&wi), ro(&wo);
    // The sink must answer 0 to the library, and minus infinity, a normal reading for silence, has
    // to arrive as it was sent.
    onSinks(mixer, [](IVynSwitcherAudioMixerCallback* s) { EXPECT_EQ(s->ProgramOutLevelNotification(-1, -2, -0.5, kMinusInf), 0); });
    onSinks(input, [](IVynSwitcherAudioInputCallback* s) { s->LevelNotification(kMinusInf, kMinusInf, -100, -99.5); });
    onSinks(monitor, [](IVynSwitcherAudioMonitorOutputCallback* s) { s->LevelNotification(-6.02, -6.02, 0, 0); });
    // The expected numbers are written as doubles because the callback parameters turn the
    // integers -1 and -2 into doubles before the signal is emitted.
    EXPECT_EQ(rm.entries(), (std::vector<std::string>{sig("levelNotification", -1.0, -2.0, -0.5, kMinusInf)}));
    EXPECT_EQ(ri.entries(), (std::vector<std::string>{sig("levelNotification", kMinusInf, kMinusInf, -100.0, -99.5)}));
    EXPECT_EQ(ro.entries(), (std::vector<std::string>{sig("levelNotification", -6.02, -6.02, 0.0, 0.0)}));
    // The readings travel in the callback arguments, so a meter must not trigger any getter.
    EXPECT_TRUE(mixer.calls().empty() && input.calls().empty() && monitor.calls().empty()) << "nothing is read back";
    // Sinks the library still holds after the wrappers let go.
    std::vector<IVynSwitcherAudioMixerCallback*> heldMixer = mixer.referencedSubscribers();
    // These pointers keep the sinks usable after the wrappers unbind; the matching Release calls
    // come below, after the last use.
    std::vector<IVynSwitcherAudioInputCallback*> heldInput = input.referencedSubscribers();
    // From here on, the sinks may still be called but must no longer reach their wrappers.
    wm.setInterface(nullptr);
    wi.setInterface(nullptr);
    // Drops the entries from the bound phase, so the empty checks at the end speak for the late
    // calls alone.
    rm.clear();
    ri.clear();
    // A late call still has to return 0 to the library; it is just not turned into a signal.
    EXPECT_EQ(heldMixer[0]->ProgramOutLevelNotification(1, 2, 3, 4), 0);
    EXPECT_EQ(heldInput[0]->LevelNotification(1, 2, 3, 4), 0);
    // While bound, this code makes the wrapper read GetGain. After unbinding it must neither emit
    // nor touch the interface, which the empty call list at the end confirms.
    EXPECT_EQ(heldInput[0]->Notify(VynFourCC("ignC")), 0);
    // Gives back the references taken above; the sinks must not be used after this.
    heldMixer[0]->Release();
    heldInput[0]->Release();
    EXPECT_TRUE(rm.entries().empty());
    EXPECT_TRUE(ri.entries().empty());
    EXPECT_TRUE(input.calls().empty());
}

// ---- Library threads -----------------------------------------------------------------------

class TextReceiver : public QObject {
    Q_OBJECT
public slots:
    // Text connects compare the type names as written, so this parameter has to be spelled with
    // the same alias as in the SLOT text, even if the alias stands for a plain integer type.
    void onMixOption(VynSwitcherAudioMixOption option) { record("mix " + std::to_string(option)); }
    void onGain(double gain) { record("gain " + std::to_string(gain)); }
    void onSoloInput(VynSwitcherAudioInputId id) { record("solo " + std::to_string(id)); }
    // Records the first and last of the four values, enough to tell the rounds apart and to notice
    // shifted arguments.
    void onLevel(double left, double, double, double peakRight)
    {
        record("level " + std::to_string(left) + " " + std::to_string(peakRight));
    }
    void onXLR(bool enabled) { record(std::string("xlr ") + (enabled ? "on" : "off")); }

public:
    // Shared by the slots, so the order of arrival across different signals ends up in one list.
    void record(const std::string& s)
    {
        seen.push_back(s);
        // Stays false once a single slot has run off the main thread; later correct deliveries
        // cannot hide it.
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    std::vector<std::string> seen;
    bool onMain = true;
};

// Connected by signature text to wrappers built by either constructor; the library's thread
// notifies and the main thread receives, queued, in the reported order.
TEST(ClassicAudioThreads, TextSignatureConnectsGetQueuedSignalsInOrder)
{
    ensureApplication();
    Fake_IVynSwitcherAudioInput input;
    Fake_IVynSwitcherAudioMonitorOutput monitor;
    Fake_IVynSwitcherAudioInputXLR xlr;
    input.stub("GetMixOption", 0, {kAfv});
    input.stub("GetGain", 0, {-6.0});
    monitor.stub("GetSoloInput", 0, {id64(1302)});
    xlr.stub("GetRCAToXLREnabled", 0, {true});
    // Runs the whole exchange twice, because the connects must work for wrappers made by the
    // binding constructor and for those bound afterwards.
    for (bool bindLater : {false, true}) {
        SCOPED_TRACE(bindLater ? "bound later" : "binding constructor");
        std::unique_ptr<APIAudioInput> wi = bindLater ? std::make_unique<APIAudioInput>() : std::make_unique<APIAudioInput>(&input);
        std::unique_ptr<APIAudioMonitorOutput> wo =
            bindLater ? std::make_unique<APIAudioMonitorOutput>() : std::make_unique<APIAudioMonitorOutput>(&monitor);
        APIAudioInputXLRCallback wx(&xlr);
        // Binding comes before the connects and before the worker starts, so no notification is
        // sent to a wrapper without an interface.
        if (bindLater) {
            wi->setInterface(&input);
            wo->setInterface(&monitor);
        }
        // Created anew for each pass, so seen starts empty. It lives in the main thread, which
        // makes emissions from the worker queued.
        TextReceiver r;
        // A text connect is matched at run time and returns false if a signature does not fit, so
        // the test stops here rather than waiting for signals that cannot come.
        ASSERT_TRUE(QObject::connect(wi.get(), SIGNAL(mixOptionChanged(VynSwitcherAudioMixOption)), &r,
                                     SLOT(onMixOption(VynSwitcherAudioMixOption))));
        ASSERT_TRUE(QObject::connect(wi.get(), SIGNAL(gainChanged(double)), &r, SLOT(onGain(double))));
        ASSERT_TRUE(QObject::connect(wi.get(), SIGNAL(levelNotification(double, double, double, double)), &r,
                                     SLOT(onLevel(double, double, double, double))));
        ASSERT_TRUE(QObject::connect(wo.get(), SIGNAL(soloInputChanged(VynSwitcherAudioInputId)), &r,
                                     SLOT(onSoloInput(VynSwitcherAudioInputId))));
        ASSERT_TRUE(QObject::connect(&wx, SIGNAL(inputRCAToXLREnabledChanged(bool)), &r, SLOT(onXLR(bool))));
        // Each round causes five signals from three different senders. They share one receiver, so
        // their queued events must keep the order in which the worker caused them.
        std::thread worker([&] {
            for (int k = 0; k < 50; ++k) {
                input.notify(VynFourCC("mxoC"));
                onSinks(input, [k](IVynSwitcherAudioInputCallback* s) { s->LevelNotification(-k, 0, 0, kMinusInf); });
                monitor.notify(VynFourCC("sliC"));
                input.notify(VynFourCC("ignC"));
                xlr.notify(VynFourCC("rtxC"));
            }
        });
        // Joining blocks the main thread without running its event loop, so the deliveries are
        // still pending afterwards.
        worker.join();
        EXPECT_TRUE(r.seen.empty()) << "nothing arrives before the main loop runs";
        // 50 rounds of five signals make 250. Waiting for at least that many lets the full
        // comparison below report any extra ones that have arrived.
        ASSERT_TRUE(waitUntil([&] { return r.seen.size() >= 250; }));
        std::vector<std::string> expected;
        for (int k = 0; k < 50; ++k) {
            expected.push_back("mix " + std::to_string(kAfv));
            // The minus sign is applied to the int, as in the worker, so round 0 gives 0.0 and not
            // -0.0, which would print differently.
            expected.push_back("level " + std::to_string(double(-k)) + " " + std::to_string(kMinusInf));
            expected.push_back("solo 1302");
            expected.push_back("gain " + std::to_string(-6.0));
            expected.push_back("xlr on");
        }
        EXPECT_EQ(r.seen, expected);
        EXPECT_TRUE(r.onMain);
    }
}

// Lets notifications and meters run while wrappers are destroyed and rebound, for one input and
// one mixer.
TEST(ClassicAudioThreads, DestroyAndRebindWhileNotifying)
{
    // The three arguments are the getter behind the event, a function that fires both an event and
    // a meter, and one that counts the meters received.
    stressDestroyAndRebind<APIAudioInput, Fake_IVynSwitcherAudioInput>(
        "GetGain",
        [](Fake_IVynSwitcherAudioInput& f) {
            f.notify(VynFourCC("ignC"));
            onSinks(f, [](IVynSwitcherAudioInputCallback* s) { s->LevelNotification(-1, -2, -3, -4); });
        },
        [](APIAudioInput& w, std::atomic<int>& meters) {
            // A direct connection runs the lambda on the notifying thread, hence the atomic
            // counter. Using the wrapper as context ends the connection when the wrapper is
            // destroyed.
            QObject::connect(&w, &APIAudioInput::levelNotification, &w, [&meters](double, double, double, double) { ++meters; },
                             Qt::DirectConnection);
        });
    // The mixer has its own meter callback and event code, so it gets the same treatment
    // separately.
    stressDestroyAndRebind<APIAudioMixer, Fake_IVynSwitcherAudioMixer>(
        "GetProgramOutGain",
        [](Fake_IVynSwitcherAudioMixer& f) {
            f.notify(VynFourCC("pgnC"));
            onSinks(f, [](IVynSwitcherAudioMixerCallback* s) { s->ProgramOutLevelNotification(-1, -2, -3, -4); });
        },
        [](APIAudioMixer& w, std::atomic<int>& meters) {
            QObject::connect(&w, &APIAudioMixer::levelNotification, &w, [&meters](double, double, double, double) { ++meters; },
                             Qt::DirectConnection);
        });
}

} // namespace

#include "test_audio.moc"
