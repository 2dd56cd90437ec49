// Transition parameter, keyer, downstream key, display clock, multiview and Tessara wrappers.
#include "APIDisplayClock.h"
#include "APIKey.h"
#include "APITransitionParameters.h"
#include "APIVideoObjects.h"
#include "FakeInterfaces.h"
#include "WrapperTable.h"

#include <memory>

namespace {

// Runs a table of notifications against one kind of wrapper. Each row gets its own fake and
// wrapper, so no stub, recorded call or signal carries over to the next row. The fake is stubbed
// first, the wrapper is built on it, a recorder listens, fire sends the row's notification, and
// then both the signals and the getter calls are compared with the row. The replay path, where the
// wrapper reports its whole state on request, is covered by checkFlush below.
template <class Fake, class Make, class Fire>
void checkRows(const std::vector<Row>& rows, Make make, Fire fire)
{
    ensureApplication();
    for (const Row& row : rows) {
        // Failures in this iteration carry the row name. Since the signal check is an EXPECT, a
        // mismatch is reported and the remaining rows still run.
        SCOPED_TRACE(row.name);
        // Declared before the wrapper so that it is destroyed after it; the wrapper holds a
        // pointer to this object for its whole life.
        Fake fake;
        applyStubs(fake, row.stubs);
        auto w = make(&fake);
        SignalRecorder rec(w.get());
        // Drops whatever was recorded while stubbing and constructing, so the call check below
        // sees just the getters that the notification caused.
        fake.clearCalls();
        fire(fake, row);
        EXPECT_EQ(rec.entries(), row.expected);
        checkCalls(fake, row);
    }
}

// Checks that flush() emits the expected signals in exactly this order, then that the wrapper lets
// go of the interface. No notification is sent, so the values must come from getters that the
// wrapper calls itself. Reordering the emissions in a wrapper's flush() breaks its test even when
// the set of signals stays the same.
template <class Fake, class Make>
void checkFlush(const std::vector<StubSpec>& stubs, const std::vector<std::string>& expected, Make make)
{
    ensureApplication();
    Fake fake;
    applyStubs(fake, stubs);
    {
        // The inner block ends the wrapper's life before the two checks that follow it. Inside it
        // the recorder goes first, then the wrapper, while the fake is still alive to take the
        // unsubscribe and release.
        auto w = make(&fake);
        SignalRecorder rec(w.get());
        w->flush();
        EXPECT_EQ(rec.entries(), expected);
    }
    // The wrapper's destructor must have removed its subscription; a leftover one would leave the
    // interface calling a dead object.
    EXPECT_EQ(fake.subscriberCount(), 0u);
    // The one remaining reference is the fake's own. A higher count means the wrapper kept a
    // reference it took, a lower one that it released more than it took.
    EXPECT_EQ(fake.refs(), 1);
}

// The three senders differ in how much of the row reaches notify(). This one passes the code
// alone, for interfaces whose notification carries no argument. They are generic lambdas, so one
// object serves all the fake types.
auto code1 = [](auto& fake, const Row& row) { fake.notify(row.code); };
// Also forwards the row's argument, for the fly key notification, which names a key frame.
auto code2 = [](auto& fake, const Row& row) { fake.notify(row.code, row.argument); };
// Same as code2, but narrows the argument to int32_t, the type the multiview tests use for a
// window index.
auto code2i = [](auto& fake, const Row& row) { fake.notify(row.code, int32_t(row.argument)); };
// Fixes the stored type to a 64-bit integer. A plain literal such as 2001 would go into the
// QVariant as an int, while the source signals are expected to carry int64_t.
QVariant id(qint64 v) { return QVariant::fromValue<qint64>(v); }

TEST(TransitionWrappers, ParametersEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherTransitionParameters* f) { return std::make_unique<APITransitionParametersCallback>(f); };
    // The four values differ from each other, so a wrapper that reads the wrong getter for a code
    // shows up as a wrong value in the signal. The same table feeds both the event rows and the
    // flush check.
    const std::vector<StubSpec> all = {{"GetTransitionStyle", 0, {VynFourCC("mixx")}},
                                       {"GetNextTransitionStyle", 0, {VynFourCC("wipe")}},
                                       {"GetTransitionSelection", 0, {1u}},
                                       {"GetNextTransitionSelection", 0, {3u}}};
    // A row holds the name, the notification code, the stubs and the expected signals, then
    // optionally the getters that must be called and the notification argument. The last row lists
    // its getter to show that the read was attempted and that its failure, not an ignored code, is
    // why nothing was emitted.
    checkRows<Fake_IVynSwitcherTransitionParameters>(
        {{"style", VynFourCC("styC"), all, {sig("styleChanged", VynFourCC("mixx"))}},
         {"next style", VynFourCC("nstC"), all, {sig("nextStyleChanged", VynFourCC("wipe"))}},
         {"selection", VynFourCC("sltC"), all, {sig("selectionChanged", 1u)}},
         {"next selection", VynFourCC("nslC"), all, {sig("nextSelectionChanged", 3u)}},
         {"style fails", VynFourCC("styC"), {{"GetTransitionStyle", E_FAIL}}, {}, {"GetTransitionStyle"}}},
        make, code1);
    checkFlush<Fake_IVynSwitcherTransitionParameters>(all,
                                                      {sig("styleChanged", VynFourCC("mixx")),
                                                       sig("nextStyleChanged", VynFourCC("wipe")),
                                                       sig("selectionChanged", 1u), sig("nextSelectionChanged", 3u)},
                                                      make);
}

TEST(TransitionWrappers, MixAndDipEventsAndFlush)
{
    auto mix = [](Fake_IVynSwitcherTransitionMixParameters* f) { return std::make_unique<APITransitionMixParametersCallback>(f); };
    // The getter yields an unsigned 30 and the signal is expected to carry a plain int 30. When
    // the read fails there is no signal at all, rather than one with a zero or stale rate.
    checkRows<Fake_IVynSwitcherTransitionMixParameters>(
        {{"rate", VynFourCC("rteC"), {{"GetRate", 0, {30u}}}, {sig("rateChanged", 30)}}, {"rate fails", VynFourCC("rteC"), {{"GetRate", E_FAIL}}, {}, {"GetRate"}}},
        mix, code1);
    checkFlush<Fake_IVynSwitcherTransitionMixParameters>({{"GetRate", 0, {30u}}}, {sig("rateChanged", 30)}, mix);
    auto dip = [](Fake_IVynSwitcherTransitionDipParameters* f) { return std::make_unique<APITransitionDipParametersCallback>(f); };
    // The dip source goes through id() because inputs are 64-bit. Rate and source have different
    // values, so the two cannot be mistaken for each other.
    const std::vector<StubSpec> all = {{"GetRate", 0, {15u}}, {"GetInputDip", 0, {id(2001)}}};
    checkRows<Fake_IVynSwitcherTransitionDipParameters>(
        {{"rate", VynFourCC("rteC"), all, {sig("rateChanged", 15)}},
         {"dip input", VynFourCC("ipdC"), all, {sig("dipInputChanged", int64_t(2001))}}},
        dip, code1);
    checkFlush<Fake_IVynSwitcherTransitionDipParameters>(all, {sig("rateChanged", 15), sig("dipInputChanged", int64_t(2001))}, dip);
}

TEST(TransitionWrappers, WipeEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherTransitionWipeParameters* f) { return std::make_unique<APITransitionWipeParametersCallback>(f); };
    // Horizontal and vertical offset are 0.25 and 0.75, so swapped arguments in the combined
    // offset signal would be noticed.
    const std::vector<StubSpec> all = {{"GetRate", 0, {20u}},
                                       {"GetPattern", 0, {VynFourCC("ptn3")}},
                                       {"GetBorderSize", 0, {0.1}},
                                       {"GetInputBorder", 0, {id(5)}},
                                       {"GetSymmetry", 0, {0.5}},
                                       {"GetSoftness", 0, {0.2}},
                                       {"GetHorizontalOffset", 0, {0.25}},
                                       {"GetVerticalOffset", 0, {0.75}},
                                       {"GetReverse", 0, {true}},
                                       {"GetFlipFlop", 0, {false}}};
    // A change of either offset reads both, horizontal first, and emits one signal with the pair:
    // hofC and vofC both give offsetChanged(0.25, 0.75). The order is fixed by the failure rows.
    // If the horizontal read fails, the vertical getter is not called. If the vertical one fails,
    // both have been called and still nothing is emitted. That row leaves the horizontal getter
    // unstubbed and expects the wrapper to carry on past it, so it relies on an unstubbed getter
    // counting as success.
    checkRows<Fake_IVynSwitcherTransitionWipeParameters>(
        {{"pattern", VynFourCC("patC"), all, {sig("patternChanged", VynFourCC("ptn3"))}},
         {"border input", VynFourCC("ipbC"), all, {sig("borderInputChanged", int64_t(5))}},
         {"horizontal offset gives both",
          VynFourCC("hofC"),
          all,
          {sig("offsetChanged", 0.25, 0.75)},
          {"GetHorizontalOffset", "GetVerticalOffset"}},
         {"vertical offset gives both", VynFourCC("vofC"), all, {sig("offsetChanged", 0.25, 0.75)}},
         {"first offset fails: stops",
          VynFourCC("vofC"),
          {{"GetHorizontalOffset", E_FAIL}},
          {},
          {"GetHorizontalOffset"}},
         {"second offset fails",
          VynFourCC("hofC"),
          {{"GetVerticalOffset", E_FAIL}},
          {},
          {"GetHorizontalOffset", "GetVerticalOffset"}},
         {"flip flop", VynFourCC("ffpC"), all, {sig("flipFlopChanged", false)}}},
        make, code1);
    // Ten getters give nine signals, because the two offsets share one. The pair is replayed once
    // here, unlike in the key pattern wrapper, which replays it twice.
    checkFlush<Fake_IVynSwitcherTransitionWipeParameters>(
        all,
        {sig("rateChanged", 20), sig("patternChanged", VynFourCC("ptn3")), sig("borderSizeChanged", 0.1),
         sig("borderInputChanged", int64_t(5)), sig("symmetryChanged", 0.5), sig("softnessChanged", 0.2),
         sig("offsetChanged", 0.25, 0.75), sig("reverseChanged", true), sig("flipFlopChanged", false)},
        make);
}

TEST(TransitionWrappers, StingerEventsAndFlushWithoutRate)
{
    auto make = [](Fake_IVynSwitcherTransitionStingerParameters* f) { return std::make_unique<APITransitionStingerParametersCallback>(f); };
    // The trailing space in the source code belongs to it: it makes up the fourth character.
    const std::vector<StubSpec> all = {{"GetSource", 0, {VynFourCC("mp1 ")}},
                                       {"GetPreMultiplied", 0, {true}},
                                       {"GetClip", 0, {0.4}},
                                       {"GetGain", 0, {0.6}},
                                       {"GetInverse", 0, {false}},
                                       {"GetPreroll", 0, {5u}},
                                       {"GetClipDuration", 0, {100u}},
                                       {"GetTriggerPoint", 0, {50u}},
                                       {"GetMixRate", 0, {10u}}};
    // The gain code is gneC, and the mix rate has its own code, mxrC. The generic rate code rteC,
    // which the mix, dip and DVE wrappers' interfaces share as a naming pattern, must do nothing
    // here. That row keeps all the stubs, so its silence cannot come from a failed read.
    checkRows<Fake_IVynSwitcherTransitionStingerParameters>(
        {{"source", VynFourCC("srcC"), all, {sig("sourceChanged", VynFourCC("mp1 "))}},
         {"gain is gneC", VynFourCC("gneC"), all, {sig("gainChanged", 0.6)}},
         {"duration", VynFourCC("cdrC"), all, {sig("durationChanged", 100)}},
         {"rate code is not the stinger's", VynFourCC("rteC"), all, {}},
         {"mix rate", VynFourCC("mxrC"), all, {sig("mixRateChanged", 10)}}},
        make, code1);
    // Nine getters map one to one to nine signals. There is no rateChanged among them;
    // mixRateChanged comes last.
    checkFlush<Fake_IVynSwitcherTransitionStingerParameters>(
        all,
        {sig("sourceChanged", VynFourCC("mp1 ")), sig("premultipliedChanged", true), sig("clipChanged", 0.4),
         sig("gainChanged", 0.6), sig("inverseChanged", false), sig("prerollChanged", 5), sig("durationChanged", 100),
         sig("triggerPointChanged", 50), sig("mixRateChanged", 10)},
        make);
}

TEST(TransitionWrappers, DVEEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherTransitionDVEParameters* f) { return std::make_unique<APITransitionDVEParametersCallback>(f); };
    // Fill is 1 and cut is 2, and the rate is 25 against a logo rate of 12, so crossed pairs show
    // in the result.
    const std::vector<StubSpec> all = {{"GetRate", 0, {25u}},
                                       {"GetLogoRate", 0, {12u}},
                                       {"GetReverse", 0, {true}},
                                       {"GetFlipFlop", 0, {true}},
                                       {"GetStyle", 0, {VynFourCC("swpL")}},
                                       {"GetInputFill", 0, {id(1)}},
                                       {"GetInputCut", 0, {id(2)}},
                                       {"GetEnableKey", 0, {false}},
                                       {"GetPreMultiplied", 0, {true}},
                                       {"GetClip", 0, {0.3}},
                                       {"GetGain", 0, {0.7}},
                                       {"GetInverse", 0, {false}}};
    // Signal names do not always mirror the getters: GetInputFill is reported as fillSourceChanged
    // and GetPreMultiplied as premultipliedEnabledChanged. The premultiplied code here is pmuC,
    // while the luma key wrapper listens for pmlC.
    checkRows<Fake_IVynSwitcherTransitionDVEParameters>(
        {{"logo rate", VynFourCC("lrtC"), all, {sig("logoRateChanged", 12)}},
         {"style", VynFourCC("styC"), all, {sig("styleChanged", VynFourCC("swpL"))}},
         {"fill", VynFourCC("ipfC"), all, {sig("fillSourceChanged", int64_t(1))}},
         {"premultiplied", VynFourCC("pmuC"), all, {sig("premultipliedEnabledChanged", true)}},
         {"key enabled fails", VynFourCC("enkC"), {{"GetEnableKey", E_FAIL}}, {}, {"GetEnableKey"}}},
        make, code1);
    // The two rates come first and the key settings last, with fill before cut. Each of the twelve
    // getters contributes one signal.
    checkFlush<Fake_IVynSwitcherTransitionDVEParameters>(
        all,
        {sig("rateChanged", 25), sig("logoRateChanged", 12), sig("reverseChanged", true), sig("flipFlopChanged", true),
         sig("styleChanged", VynFourCC("swpL")), sig("fillSourceChanged", int64_t(1)),
         sig("cutSourceChanged", int64_t(2)), sig("keyEnabledChanged", false), sig("premultipliedEnabledChanged", true),
         sig("clipChanged", 0.3), sig("gainChanged", 0.7), sig("inverseChanged", false)},
        make);
}

// ---- Keyers --------------------------------------------------------------------------------

const std::vector<StubSpec> kMask = {{"GetMaskLeft", 0, {-1.0}}, {"GetMaskTop", 0, {2.0}}, {"GetMaskRight", 0, {3.0}},
                                     {"GetMaskBottom", 0, {-4.0}}};

TEST(KeyWrappers, KeyEventsAndFlush)
{
    // The second constructor argument is the keyer index. It plays no part in the signals, so any
    // value would do here; index() is checked separately at the end of the test.
    auto make = [](Fake_IVynSwitcherKey* f) { return std::make_unique<APIKeyCallback>(f, 2); };
    // GetOnAir is stubbed with result 1, a success code other than zero in HRESULT terms. The
    // on-air value must still be emitted, both on notification and in flush().
    std::vector<StubSpec> all = {{"GetType", 0, {VynFourCC("luma")}}, {"GetInputCut", 0, {id(1)}},
                                 {"GetInputFill", 0, {id(2)}},        {"GetOnAir", 1, {true}},
                                 {"CanBeDVEKey", 0, {true}},          {"GetMasked", 0, {false}}};
    // Adds the four mask edges shared with the DVE key and downstream key tests. The values -1, 2,
    // 3 and -4 are all different, so a wrong edge order changes the expected text.
    all.insert(all.end(), kMask.begin(), kMask.end());
    const std::string rect = sig("maskRectChanged", -1.0, 2.0, 3.0, -4.0);
    // Any of the four edge codes re-reads the whole rectangle in the order left, top, right,
    // bottom and emits one signal. The mask reads are stricter than the on-air read: a result of 1
    // from GetMaskTop ends the sequence after two getters and suppresses the signal, although the
    // same result from GetOnAir does not. The last row shows that a code the wrapper does not
    // handle, mskC, is ignored even with every getter ready.
    checkRows<Fake_IVynSwitcherKey>(
        {{"type", VynFourCC("typC"), all, {sig("keyTypeChanged", VynFourCC("luma"))}},
         {"on air positive still emits", VynFourCC("onaC"), all, {sig("onAirChanged", true)}},
         {"mask top gives the rectangle",
          VynFourCC("mktC"),
          all,
          {rect},
          {"GetMaskLeft", "GetMaskTop", "GetMaskRight", "GetMaskBottom"}},
         {"mask bottom", VynFourCC("mkbC"), all, {rect}},
         {"mask left", VynFourCC("mklC"), all, {rect}},
         {"mask right", VynFourCC("mkrC"), all, {rect}},
         {"a positive mask result suppresses",
          VynFourCC("mkrC"),
          {{"GetMaskTop", 1, {2.0}}},
          {},
          {"GetMaskLeft", "GetMaskTop"}},
         {"masked", VynFourCC("mkeC"), all, {sig("maskedChanged", false)}},
         {"unknown", VynFourCC("mskC"), all, {}}},
        make, code1);
    // The rectangle is replayed once, after the mask switch, although four different codes can
    // trigger it.
    checkFlush<Fake_IVynSwitcherKey>(all,
                                     {sig("keyTypeChanged", VynFourCC("luma")), sig("inputCutChanged", int64_t(1)),
                                      sig("inputFillChanged", int64_t(2)), sig("onAirChanged", true),
                                      sig("canBeDVEKeyChanged", true), sig("maskedChanged", false), rect},
                                     make);
    // Builds a temporary wrapper that dies at the end of the next statement, before the fake it
    // refers to. Index 3 differs from the 2 used above, so a hard-coded value would fail.
    Fake_IVynSwitcherKey key;
    EXPECT_EQ(APIKeyCallback(&key, 3).index(), 3);
}

TEST(KeyWrappers, LumaAndChromaEventsAndFlush)
{
    auto luma = [](Fake_IVynSwitcherKeyLumaParameters* f) { return std::make_unique<APIKeyLumaParametersCallback>(f); };
    // Clip 0.5 and gain 0.25 differ, as do the two flags, so each signal can be traced to its own
    // getter.
    const std::vector<StubSpec> l = {{"GetPreMultiplied", 0, {true}}, {"GetClip", 0, {0.5}}, {"GetGain", 0, {0.25}}, {"GetInverse", 0, {false}}};
    checkRows<Fake_IVynSwitcherKeyLumaParameters>(
        {{"premultiplied", VynFourCC("pmlC"), l, {sig("preMultipliedChanged", true)}}, {"gain", VynFourCC("gneC"), l, {sig("gainChanged", 0.25)}},
         {"clip fails", VynFourCC("clpC"), {{"GetClip", E_FAIL}}, {}, {"GetClip"}}},
        luma, code1);
    checkFlush<Fake_IVynSwitcherKeyLumaParameters>(
        l, {sig("preMultipliedChanged", true), sig("clipChanged", 0.5), sig("gainChanged", 0.25), sig("inverseChanged", false)}, luma);
    auto chroma = [](Fake_IVynSwitcherKeyChromaParameters* f) { return std::make_unique<APIKeyChromaParametersCallback>(f); };
    // Gain, Y suppress and lift step from 0.1 to 0.3, which keeps neighbouring settings apart in
    // the replay.
    const std::vector<StubSpec> c = {{"GetHue", 0, {180.5}}, {"GetGain", 0, {0.1}}, {"GetYSuppress", 0, {0.2}}, {"GetLift", 0, {0.3}},
                                     {"GetNarrow", 0, {true}}};
    // Codes are compared with case: hueC belongs to this interface, whereas HueC is a different
    // code and must be ignored. A case-insensitive comparison would make the last row emit
    // hueChanged.
    checkRows<Fake_IVynSwitcherKeyChromaParameters>({{"hue", VynFourCC("hueC"), c, {sig("hueChanged", 180.5)}},
                                                     {"narrow", VynFourCC("nrwC"), c, {sig("narrowChanged", true)}},
                                                     {"colour generator hue code ignored", VynFourCC("HueC"), c, {}}},
                                                    chroma, code1);
    checkFlush<Fake_IVynSwitcherKeyChromaParameters>(
        c, {sig("hueChanged", 180.5), sig("gainChanged", 0.1), sig("ySuppressChanged", 0.2), sig("liftChanged", 0.3), sig("narrowChanged", true)},
        chroma);
}

TEST(KeyWrappers, AdvancedChromaEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherKeyAdvancedChromaParameters* f) { return std::make_unique<APIKeyAdvancedChromaParametersCallback>(f); };
    // The getter and signal arrays run in parallel: entry i of one belongs to entry i of the
    // other, and the order is also the expected replay order. A new level needs an entry in both
    // at the same position, and the loop bound of 11 has to follow.
    const char* getters[] = {"GetForegroundLevel", "GetBackgroundLevel", "GetKeyEdge", "GetSpillSuppress", "GetFlareSuppress",
                             "GetBrightness", "GetContrast", "GetSaturation", "GetRed", "GetGreen", "GetBlue"};
    const char* names[] = {"foregroundLevelChanged", "backgroundLevelChanged", "keyEdgeChanged", "spillSuppressChanged",
                             "flareSuppressChanged", "brightnessChanged", "contrastChanged", "saturationChanged", "redChanged",
                             "greenChanged", "blueChanged"};
    std::vector<StubSpec> all;
    std::vector<std::string> replay;
    // Gives level i the value 0.01 * (i + 1), from 0.01 for the foreground to 0.11 for blue. Flare
    // suppress has i = 4 and gets 0.05, the number that its event row expects. Stub and
    // expectation use the same expression, so rounding cannot set them apart.
    for (int i = 0; i < 11; ++i) {
        all.push_back({getters[i], 0, {0.01 * (i + 1)}});
        replay.push_back(sig(names[i], 0.01 * (i + 1)));
    }
    // The sampled colour comes from a single getter with three outputs, while the cursor position
    // needs two getters. That is why a failing colour read below lists one call.
    all.insert(all.end(), {{"GetSamplingModeEnabled", 0, {true}}, {"GetPreviewEnabled", 0, {false}}, {"GetCursorXPosition", 0, {0.5}},
                           {"GetCursorYPosition", 0, {-0.5}}, {"GetCursorSize", 0, {0.125}}, {"GetSampledColor", 0, {0.6, 0.4, 0.3}}});
    replay.insert(replay.end(), {sig("samplingModeEnabledChanged", true), sig("previewEnabledChanged", false),
                                 sig("cursorPositionChanged", 0.5, -0.5), sig("cursorSizeChanged", 0.125),
                                 sig("sampledColourChanged", 0.6, 0.4, 0.3)});
    // A change of the vertical cursor position emits both coordinates. In the last row the getter
    // returns E_POINTER, another failure code, and the effect is the same: one attempted read, no
    // signal.
    checkRows<Fake_IVynSwitcherKeyAdvancedChromaParameters>(
        {{"flare suppress", VynFourCC("cfsC"), all, {sig("flareSuppressChanged", 0.05)}},
         {"cursor y gives both", VynFourCC("cpyC"), all, {sig("cursorPositionChanged", 0.5, -0.5)}},
         {"sampled colour", VynFourCC("cscC"), all, {sig("sampledColourChanged", 0.6, 0.4, 0.3)}},
         {"sampled colour fails", VynFourCC("cscC"), {{"GetSampledColor", E_POINTER}}, {}, {"GetSampledColor"}}},
        make, code1);
    // The eleven levels are replayed first in array order, followed by the switches, cursor and
    // sampled colour.
    checkFlush<Fake_IVynSwitcherKeyAdvancedChromaParameters>(all, replay, make);
}

TEST(KeyWrappers, PatternEventsAndFlushWithTwoOffsets)
{
    auto make = [](Fake_IVynSwitcherKeyPatternParameters* f) { return std::make_unique<APIKeyPatternParametersCallback>(f); };
    // The offsets are 0.2 horizontally and 0.1 vertically, so the argument order in the shared
    // signal is checked too.
    const std::vector<StubSpec> all = {{"GetPattern", 0, {VynFourCC("ptn1")}},
                                       {"GetSize", 0, {0.5}},
                                       {"GetSymmetry", 0, {0.4}},
                                       {"GetSoftness", 0, {0.3}},
                                       {"GetHorizontalOffset", 0, {0.2}},
                                       {"GetVerticalOffset", 0, {0.1}},
                                       {"GetInverse", 0, {true}}};
    const std::string offset = sig("offsetChanged", 0.2, 0.1);
    // The offset codes here are hzoC and vtoC. The wipe transition uses hofC and vofC for the same
    // kind of setting, and the last row makes sure that those do not leak into this wrapper.
    checkRows<Fake_IVynSwitcherKeyPatternParameters>(
        {{"size", VynFourCC("szeC"), all, {sig("sizeChanged", 0.5)}},
         {"horizontal", VynFourCC("hzoC"), all, {offset}},
         {"vertical", VynFourCC("vtoC"), all, {offset}},
         {"transition offset codes ignored", VynFourCC("hofC"), all, {}}},
        make, code1);
    // The same offset signal is expected twice in a row, between softness and inverse. Listeners
    // therefore see the pair repeated on flush(); merging the two emissions would fail this check.
    checkFlush<Fake_IVynSwitcherKeyPatternParameters>(
        all,
        {sig("patternChanged", VynFourCC("ptn1")), sig("sizeChanged", 0.5), sig("symmetryChanged", 0.4),
         sig("softnessChanged", 0.3), offset, offset, sig("inverseChanged", true)},
        make);
}

TEST(KeyWrappers, DVEEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherKeyDVEParameters* f) { return std::make_unique<APIKeyDVEParametersCallback>(f); };
    // Twenty getters in total once the mask edges are added, but fourteen signals: light source,
    // border colour and mask rectangle each combine several reads.
    std::vector<StubSpec> all = {
        {"GetShadow", 0, {true}}, {"GetLightSourceDirection", 0, {45.0}}, {"GetLightSourceAltitude", 0, {0.5}},
        {"GetBorderEnabled", 0, {true}}, {"GetBorderBevel", 0, {VynFourCC("bvin")}}, {"GetBorderWidthIn", 0, {0.01}},
        {"GetBorderWidthOut", 0, {0.02}}, {"GetBorderSoftnessIn", 0, {0.03}}, {"GetBorderSoftnessOut", 0, {0.04}},
        {"GetBorderBevelSoftness", 0, {0.05}}, {"GetBorderBevelPosition", 0, {0.06}}, {"GetBorderOpacity", 0, {0.07}},
        {"GetBorderHue", 0, {90.0}}, {"GetBorderSaturation", 0, {0.8}}, {"GetBorderLuma", 0, {0.9}}, {"GetMasked", 0, {true}}};
    all.insert(all.end(), kMask.begin(), kMask.end());
    const std::string rect = sig("maskRectChanged", -1.0, 2.0, 3.0, -4.0);
    // Mask edges have their own codes here, such as mtpC and mbtC, and the plain keyer's mktC is
    // ignored. Border colour reads hue, saturation, luma in that order and stops at the first
    // failure, so a failing saturation means luma is never read. For the mask, a result of 1 from
    // the last getter, the bottom edge, still suppresses the signal after all four reads: the
    // rectangle is emitted just when every result is zero.
    checkRows<Fake_IVynSwitcherKeyDVEParameters>(
        {{"light altitude gives both", VynFourCC("ltaC"), all, {sig("lightSourceChanged", 45.0, 0.5)}},
         {"saturation gives the colour", VynFourCC("bstC"), all, {sig("borderColourChanged", 90.0, 0.8, 0.9)}},
         {"colour stops at the failing getter", VynFourCC("bhuC"), {{"GetBorderSaturation", E_FAIL}}, {}, {"GetBorderHue", "GetBorderSaturation"}},
         {"mask bottom", VynFourCC("mbtC"), all, {rect}},
         {"mask rule is on zero", VynFourCC("mtpC"), {{"GetMaskBottom", 1}}, {}, {"GetMaskLeft", "GetMaskTop", "GetMaskRight", "GetMaskBottom"}},
         {"key mask codes ignored", VynFourCC("mktC"), all, {}}},
        make, code1);
    // Widths and softnesses are reported separately for the inner and outer side, unlike in the
    // Tessara border wrapper, which pairs them.
    checkFlush<Fake_IVynSwitcherKeyDVEParameters>(
        all,
        {sig("shadowChanged", true), sig("lightSourceChanged", 45.0, 0.5), sig("borderEnabledChanged", true),
         sig("borderBevelChanged", VynFourCC("bvin")), sig("borderWidthInChanged", 0.01),
         sig("borderWidthOutChanged", 0.02), sig("borderSoftnessInChanged", 0.03),
         sig("borderSoftnessOutChanged", 0.04), sig("borderBevelSoftnessChanged", 0.05),
         sig("borderBevelPositionChanged", 0.06), sig("borderOpacityChanged", 0.07),
         sig("borderColourChanged", 90.0, 0.8, 0.9), sig("maskEnabledChanged", true), rect},
        make);
}

TEST(KeyWrappers, FlyKeyEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherKeyFlyParameters* f) { return std::make_unique<APIKeyFlyKeyParametersCallback>(f); };
    // IsRunning has two outputs, the flag and a 32-bit value, and both travel in one signal.
    // IsKeyFrameStored gives a flag for whichever key frame it is asked about; the stub answers
    // true for each.
    const std::vector<StubSpec> all = {
        {"GetFly", 0, {true}}, {"GetCanFly", 0, {true}}, {"GetRate", 0, {30u}}, {"GetSizeX", 0, {0.5}}, {"GetSizeY", 0, {0.25}},
        {"GetPositionX", 0, {1.5}}, {"GetPositionY", 0, {-2.5}}, {"GetRotation", 0, {90.0}}, {"IsKeyFrameStored", 0, {true}},
        {"IsAtKeyFrames", 0, {2049u}}, {"IsRunning", 0, {true, 4096u}}};
    // For kfsC the notification's argument decides which key frame is queried and reported: 4096
    // goes in and isKeyFrameStoredChanged(4096, true) comes out. This is why the table uses code2.
    // The remaining rows leave the argument at its default, and their signals take their values
    // from getters. Note the argument order: the key frame comes before the flag here, but
    // isRunningChanged puts the flag first.
    checkRows<Fake_IVynSwitcherKeyFlyParameters>(
        {{"size y gives both", VynFourCC("szyC"), all, {sig("sizeChanged", 0.5, 0.25)}},
         {"position", VynFourCC("psxC"), all, {sig("positionChanged", 1.5, -2.5)}},
         {"stored key frame named by the notification", VynFourCC("kfsC"), all, {sig("isKeyFrameStoredChanged", 4096u, true)}, {"IsKeyFrameStored"}, 4096},
         {"at key frames", VynFourCC("akfC"), all, {sig("isAtKeyFramesChanged", 2049u)}},
         {"running", VynFourCC("rngC"), all, {sig("isRunningChanged", true, 4096u)}},
         {"running fails", VynFourCC("rngC"), {{"IsRunning", E_POINTER}}, {}, {"IsRunning"}}},
        make, code2);
    // With no notification to name a key frame, flush() asks for 2048 and then 4096 and emits a
    // signal for each. Both are true because one stub answers both queries.
    checkFlush<Fake_IVynSwitcherKeyFlyParameters>(
        all,
        {sig("flyChanged", true), sig("canFlyChanged", true), sig("rateChanged", 30), sig("sizeChanged", 0.5, 0.25),
         sig("positionChanged", 1.5, -2.5), sig("rotationChanged", 90.0), sig("isKeyFrameStoredChanged", 2048u, true),
         sig("isKeyFrameStoredChanged", 4096u, true), sig("isAtKeyFramesChanged", 2049u), sig("isRunningChanged", true, 4096u)},
        make);
}

// ---- Downstream key, display clock, multiview, Tessara ---------------------------------------

TEST(VideoWrappers, DownstreamKeyEventsOnZeroAndFlush)
{
    auto make = [](Fake_IVynSwitcherDownstreamKey* f) { return std::make_unique<APIDownstreamKeyCallback>(f, 1); };
    // Auto transition, rate and frames remaining are separate readings; 25 and 9 keep the last two
    // apart.
    std::vector<StubSpec> all = {{"GetTie", 0, {true}}, {"GetOnAir", 0, {false}}, {"IsAutoTransitioning", 0, {true}},
                                 {"GetRate", 0, {25u}}, {"GetFramesRemaining", 0, {9u}}, {"GetInputCut", 0, {id(3)}},
                                 {"GetInputFill", 0, {id(4)}}, {"GetInverse", 0, {false}}, {"GetMasked", 0, {true}},
                                 {"GetPreMultiplied", 0, {true}}, {"GetClip", 0, {0.5}}, {"GetGain", 0, {0.6}}};
    all.insert(all.end(), kMask.begin(), kMask.end());
    const std::string rect = sig("maskRectChanged", -1.0, 2.0, 3.0, -4.0);
    // A result of 1 from GetTie suppresses the signal even though the value was delivered, where
    // the keyer's on-air read would have emitted. The mask follows the same left-first order, so a
    // failing left edge ends it after one call. The itsC code produces no signal; the automatic
    // transition is reported through iatC.
    checkRows<Fake_IVynSwitcherDownstreamKey>(
        {{"tie", VynFourCC("tieC"), all, {sig("tieChanged", true)}},
         {"a positive result suppresses", VynFourCC("tieC"), {{"GetTie", 1, {true}}}, {}, {"GetTie"}},
         {"frames remaining", VynFourCC("frmC"), all, {sig("framesRemainingChanged", 9)}},
         {"auto", VynFourCC("iatC"), all, {sig("autoChanged", true)}},
         {"mask left", VynFourCC("mklC"), all, {rect}},
         {"mask stops at the first failure", VynFourCC("mkbC"), {{"GetMaskLeft", E_FAIL}}, {}, {"GetMaskLeft"}},
         {"gain", VynFourCC("gneC"), all, {sig("gainChanged", 0.6)}},
         {"in transition not reported", VynFourCC("itsC"), all, {}}},
        make, code1);
    // The mask rectangle sits between the mask switch and the premultiplied flag, not at the end
    // as in the keyer's replay.
    checkFlush<Fake_IVynSwitcherDownstreamKey>(
        all,
        {sig("tieChanged", true), sig("onAirChanged", false), sig("autoChanged", true), sig("rateChanged", 25),
         sig("inputCutChanged", int64_t(3)), sig("inputFillChanged", int64_t(4)), sig("inverseChanged", false), sig("maskedChanged", true),
         rect, sig("premultipliedChanged", true), sig("clipChanged", 0.5), sig("gainChanged", 0.6)},
        make);
    Fake_IVynSwitcherDownstreamKey dsk;
    EXPECT_EQ(APIDownstreamKeyCallback(&dsk, 1).index(), 1);
}

TEST(VideoWrappers, DisplayClockEventsUnboundAndFlush)
{
    // Unlike the other wrappers here, this one is created empty and gets its interface through
    // setInterface(). Binding happens before the recorder is attached, so the recorder sees
    // nothing that binding itself may emit.
    auto make = [](Fake_IVynSwitcherDisplayClock* f) {
        auto w = std::make_unique<APIDisplayClockCallback>();
        w->setInterface(f);
        return w;
    };
    // Size and opacity are wrapped as ushort to match the type their signals are expected to
    // carry. Start-from and clock time each come from one getter with four outputs, all different
    // so that their order is checked.
    const std::vector<StubSpec> all = {{"GetEnabled", 0, {true}},
                                       {"GetSize", 0, {QVariant::fromValue<ushort>(50)}},
                                       {"GetOpacity", 0, {QVariant::fromValue<ushort>(80)}},
                                       {"GetPositionX", 0, {1.5}},
                                       {"GetPositionY", 0, {-2.0}},
                                       {"GetAutoHide", 0, {false}},
                                       {"GetStartFrom", 0, {1, 2, 3, 4}},
                                       {"GetClockMode", 0, {VynFourCC("dtyD")}},
                                       {"GetClockState", 0, {VynFourCC("dtsR")}},
                                       {"GetClockTime", 0, {0, 59, 58, 24}}};
    // The four-part times are written out as literal text: signal name, then the arguments
    // separated by commas without spaces. The strC and timC rows differ in both name and numbers.
    checkRows<Fake_IVynSwitcherDisplayClock>(
        {{"size", VynFourCC("sizC"), all, {sig("displayClockSizeChanged", ushort(50))}},
         {"start from", VynFourCC("strC"), all, {"displayClockStartFromChanged(1,2,3,4)"}},
         {"time", VynFourCC("timC"), all, {"displayClockTimeChanged(0,59,58,24)"}},
         {"mode fails", VynFourCC("typC"), {{"GetClockMode", E_FAIL}}, {}, {"GetClockMode"}}},
        make, code1);
    checkFlush<Fake_IVynSwitcherDisplayClock>(
        all,
        {sig("displayClockEnabledChanged", true), sig("displayClockSizeChanged", ushort(50)),
         sig("displayClockOpacityChanged", ushort(80)), sig("displayClockPositionXChanged", 1.5),
         sig("displayClockPositionYChanged", -2.0), sig("displayClockAutoHideChanged", false),
         "displayClockStartFromChanged(1,2,3,4)", sig("displayClockModeChanged", VynFourCC("dtyD")),
         sig("displayClockStateChanged", VynFourCC("dtsR")), "displayClockTimeChanged(0,59,58,24)"},
        make);
    // Without an interface, flush() must return quietly and emit nothing. This covers the state
    // between construction and setInterface().
    APIDisplayClockCallback unbound;
    SignalRecorder rec(&unbound);
    unbound.flush();
    EXPECT_EQ(rec.size(), 0u);
}

TEST(VideoWrappers, MultiViewEventsAndFlushPerWindow)
{
    auto make = [](Fake_IVynSwitcherMultiView* f) { return std::unique_ptr<APIMultiViewCallback>(new APIMultiViewCallback(f)); };
    // The order of this table matters further down, where the entry at index 3, GetWindowCount, is
    // replaced by position.
    const std::vector<StubSpec> all = {
        {"GetLayout", 0, {12u}}, {"GetVuMeterOpacity", 0, {0.5}}, {"GetProgramPreviewSwapped", 0, {true}}, {"GetWindowCount", 0, {2u}},
        {"GetWindowInput", 0, {id(7)}}, {"CurrentInputSupportsVuMeter", 0, {true}}, {"GetVuMeterEnabled", 0, {false}},
        {"CurrentInputSupportsSafeArea", 0, {true}}, {"GetSafeAreaEnabled", 0, {true}}};
    // Window notifications carry the window index, and the wrapper puts it in the signal: argument
    // 3 gives windowChanged(3, 7) from one read. The stubbed window count is 2, yet window 3 is
    // still reported, so the index is not checked against the count. An invalid index is left to
    // the getter, whose E_INVALIDARG for window 9 suppresses the signal.
    checkRows<Fake_IVynSwitcherMultiView>(
        {{"layout", VynFourCC("lotC"), all, {sig("layoutChanged", 12u)}},
         {"window 3 only", VynFourCC("wdwC"), all, {sig("windowChanged", 3u, int64_t(7))}, {"GetWindowInput"}, 3},
         {"meter enabled", VynFourCC("vmeC"), all, {sig("vuMeterEnabledChanged", 1u, false)}, {}, 1},
         {"window out of range", VynFourCC("wdwC"), {{"GetWindowInput", E_INVALIDARG}}, {}, {"GetWindowInput"}, 9}},
        make, code2i);
    // The window argument reaches the getter.
    {
        Fake_IVynSwitcherMultiView mv;
        APIMultiViewCallback w(&mv);
        // The rows above compare getter names and signals; this looks at the argument passed to
        // the getter. An index that went into the signal but not into the read would otherwise go
        // unnoticed.
        mv.notify(VynFourCC("saeC"), int32_t(3));
        // Stops the test here if the last call was a different getter, since the inputs compared
        // next would then mean nothing.
        ASSERT_EQ(mv.calls().back().name, "GetSafeAreaEnabled");
        EXPECT_EQ(mv.calls().back().inputs, (QVariantList{3u}));
    }
    // These three global settings lead the replay. Their number is used again below, where the
    // list is cut after the third entry.
    std::vector<std::string> replay = {sig("layoutChanged", 12u), sig("vuMeterOpacityChanged", 0.5), sig("programPreviewSwappedChanged", true)};
    // Adds five signals for each of the two windows, grouped by window and not by setting. The
    // full replay thus has 3 + 2 * 5 = 13 entries, with windows counted from 0.
    for (uint32_t w = 0; w < 2; ++w)
        replay.insert(replay.end(), {sig("windowChanged", w, int64_t(7)), sig("currentInputSupportsVuMeter", w, true),
                                     sig("vuMeterEnabledChanged", w, false), sig("currentInputSupportsSafeArea", w, true),
                                     sig("safeAreaEnabledChanged", w, true)});
    checkFlush<Fake_IVynSwitcherMultiView>(all, replay, make);
    // A window count that cannot be read: layout, opacity and swap only.
    std::vector<StubSpec> noCount = all;
    // Replaces the window count by position. Inserting a stub before it in the table would make
    // this overwrite a different getter.
    noCount[3] = {"GetWindowCount", E_FAIL};
    // If the count cannot be read, flush() must visit no window and still emit the global settings
    // before it. The wrapper has to release the interface in this case as well.
    checkFlush<Fake_IVynSwitcherMultiView>(noCount, {replay.begin(), replay.begin() + 3}, make);
}

TEST(VideoWrappers, TessaraBoxEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherTessaraBox* f) { return std::make_unique<APITessaraBoxCallback>(f); };
    // GetCropRight is stubbed with result 1 while the other getters return 0, which makes every
    // crop expectation below depend on positive results being accepted.
    const std::vector<StubSpec> all = {
        {"GetEnabled", 0, {true}}, {"GetInputSource", 0, {id(6)}}, {"GetPositionX", 0, {-4.8}}, {"GetPositionY", 0, {2.7}},
        {"GetSize", 0, {0.5}}, {"GetCropped", 0, {true}}, {"GetCropLeft", 0, {0.1}}, {"GetCropTop", 0, {0.2}}, {"GetCropRight", 1, {0.3}},
        {"GetCropBottom", 0, {0.4}}};
    const std::string crop = sig("cropChanged", 0.1, 0.2, 0.3, 0.4);
    // Crop reads left, top, right, bottom like the key masks, but stops just on failure codes: the
    // result 1 from the right edge still leads to a signal, where a key mask would have been
    // suppressed. A failing top edge ends the sequence after two calls. Sharing one helper between
    // the two would have to keep this difference.
    checkRows<Fake_IVynSwitcherTessaraBox>(
        {{"position y gives both", VynFourCC("psyC"), all, {sig("positionChanged", -4.8, 2.7)}},
         {"crop bottom (positive results emit here)", VynFourCC("cpbC"), all, {crop}},
         {"crop stops at the failing getter",
          VynFourCC("cptC"),
          {{"GetCropTop", E_FAIL}},
          {},
          {"GetCropLeft", "GetCropTop"}},
         {"source", VynFourCC("ipsC"), all, {sig("sourceChanged", int64_t(6))}}},
        make, code1);
    // Ten getters become six signals: the position pair and the four crop edges are each merged
    // and replayed once.
    checkFlush<Fake_IVynSwitcherTessaraBox>(
        all,
        {sig("enabledChanged", true), sig("sourceChanged", int64_t(6)), sig("positionChanged", -4.8, 2.7), sig("sizeChanged", 0.5),
         sig("cropEnabledChanged", true), crop},
        make);
}

TEST(VideoWrappers, TessaraBorderEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherTessaraBorder* f) { return std::make_unique<APITessaraBorderCallback>(f); };
    // Inner and outer values are neighbours, 0.1 and 0.2 for the width and 0.3 and 0.4 for the
    // softness, so a mixed-up pair is visible.
    const std::vector<StubSpec> all = {
        {"GetBorderEnabled", 0, {true}}, {"GetBorderBevel", 0, {VynFourCC("bvno")}}, {"GetBorderWidthIn", 0, {0.1}},
        {"GetBorderWidthOut", 0, {0.2}}, {"GetBorderSoftnessIn", 0, {0.3}}, {"GetBorderSoftnessOut", 0, {0.4}},
        {"GetBorderBevelSoftness", 0, {0.5}}, {"GetBorderBevelPosition", 0, {0.6}}, {"GetBorderHue", 0, {200.0}},
        {"GetBorderSaturation", 0, {0.7}}, {"GetBorderLuma", 0, {0.8}}, {"GetBorderLightSourceDirection", 0, {30.0}},
        {"GetBorderLightSourceAltitude", 0, {0.9}}};
    // A change to one member of a group reports the whole group: the outer width code wdoC gives
    // borderWidthChanged(0.1, 0.2), and the luma code gives hue, saturation and luma together.
    // LumC differs from lumC in its first letter alone and must be ignored.
    checkRows<Fake_IVynSwitcherTessaraBorder>(
        {{"outer width gives both", VynFourCC("wdoC"), all, {sig("borderWidthChanged", 0.1, 0.2)}},
         {"inner softness gives both", VynFourCC("sfiC"), all, {sig("borderSoftnessChanged", 0.3, 0.4)}},
         {"luma gives the colour", VynFourCC("lumC"), all, {sig("borderColorChanged", 200.0, 0.7, 0.8)}},
         {"light source", VynFourCC("lsaC"), all, {sig("borderLightSourceChanged", 30.0, 0.9)}},
         {"colour generator code ignored", VynFourCC("LumC"), all, {}}},
        make, code1);
    // Thirteen getters give eight signals, each group once. Bevel softness and bevel position stay
    // single and follow the paired width and softness.
    checkFlush<Fake_IVynSwitcherTessaraBorder>(
        all,
        {sig("borderEnabledChanged", true), sig("borderBevelOptionChanged", VynFourCC("bvno")),
         sig("borderWidthChanged", 0.1, 0.2), sig("borderSoftnessChanged", 0.3, 0.4),
         sig("borderBevelSoftnessChanged", 0.5), sig("borderBevelPositionChanged", 0.6),
         sig("borderColorChanged", 200.0, 0.7, 0.8), sig("borderLightSourceChanged", 30.0, 0.9)},
        make);
}

} // namespace
