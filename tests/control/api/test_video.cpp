// The video wrappers: one event table and one replay check per class, against fakes.
#include "APIDisplayClock.h"
#include "APIInput.h"
#include "APIKey.h"
#include "APIMixEffectBlock.h"
#include "APITransitionParameters.h"
#include "APIVideoObjects.h"
#include "FakeInterfaces.h"
#include "WrapperTable.h"

#include <memory>
#include <thread>

namespace {

// Checks that wrappers around switcher interfaces turn notification codes into Qt signals, with
// fakes standing in for the switcher. Tables give a code, the answers stubbed on the fake's
// getters and the signals expected; checkRows fires the code and compares what a recorder heard.
// checkFlush covers the other route, where flush() reads the getters and replays the state without
// a notification, and then checks that the wrapper has let go of its interface. Each test passes
// these helpers a lambda that builds the wrapper under test. The last two tests notify from a
// second thread, to check where signals arrive and that wrappers can be destroyed meanwhile.
const std::string kUnknown = "none";

// Each row on a fresh fake and wrapper; the notification comes from the test's thread, so the
// signals are emitted (and recorded) directly.
template <class Fake, class Make, class Fire>
void checkRows(const std::vector<Row>& rows, Make make, Fire fire)
{
    ensureApplication();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fake is declared before the wrapper and the recorder, so it is destroyed after both.
        // The wrapper can still reach its interface while it unbinds.
        Fake fake;
        // Stubs go in before the wrapper is built, so a getter called as early as construction
        // would already find its answer.
        applyStubs(fake, row.stubs);
        auto w = make(&fake);
        SignalRecorder rec(w.get());
        // Forgets calls made while the wrapper was being built and connected, so checkCalls sees
        // only what the notification caused.
        fake.clearCalls();
        fire(fake, row);
        // Compares the whole list, so an extra, repeated or misordered signal fails the row as
        // surely as a missing one. An empty expected list means the code must produce no signal.
        EXPECT_EQ(rec.entries(), row.expected);
        checkCalls(fake, row);
    }
}

// Fake can't be deduced from the arguments, so callers spell it out. The order of the expected
// list matters: it pins the order in which flush() emits its signals.
template <class Fake, class Make>
void checkFlush(const std::vector<StubSpec>& stubs, const std::vector<std::string>& expected, Make make)
{
    ensureApplication();
    Fake fake;
    applyStubs(fake, stubs);
    {
        // The inner scope ends the wrapper's life while the fake is still there to be asked about
        // its subscribers and references.
        auto w = make(&fake);
        EXPECT_EQ(fake.subscriberCount(), 1u);
        SignalRecorder rec(w.get());
        w->flush();
        EXPECT_EQ(rec.entries(), expected); // synchronously, no event loop ran
    }
    // The destructor must have removed its callback and given back its references; the one left is
    // the fake's own.
    EXPECT_EQ(fake.subscriberCount(), 0u);
    EXPECT_EQ(fake.refs(), 1);
}

// The usual way to fire a row: one notification carrying the row's code, and nothing else.
auto code1 = [](auto& fake, const Row& row) { fake.notify(row.code); };

// ---- Inputs --------------------------------------------------------------------------------

TEST(InputWrappers, InputEvents)
{
    auto make = [](Fake_IVynSwitcherInput* f) { return std::make_unique<APIInputCallback>(f); };
    // The port type row stubs result 1 and still expects its signal: success codes other than 0
    // count as success. The failing rows supply a value along with E_FAIL, so a wrapper that
    // ignored the result would emit it and be caught. Codes are case-sensitive: "Shnm" must not
    // act as "shnm".
    checkRows<Fake_IVynSwitcherInput>(
        {
            {"available port types", VynFourCC("aept"), {{"GetAvailableExternalPortTypes", 0, {5u}}}, {sig("availableInputPortTypesChanged", 5u)}},
            {"current port type", VynFourCC("cept"), {{"GetCurrentExternalPortType", 1, {4u}}}, {sig("currentInputPortTypeChanged", 4u)}},
            {"preview tally", VynFourCC("iprt"), {{"IsPreviewTallied", 0, {true}}}, {sig("previewTalliedChanged", true)}},
            {"programme tally", VynFourCC("ipgt"), {{"IsProgramTallied", 0, {true}}}, {sig("programTalliedChanged", true)}},
            {"programme tally fails", VynFourCC("ipgt"), {{"IsProgramTallied", E_FAIL, {true}}}, {}, {"IsProgramTallied"}},
            {"short name", VynFourCC("shnm"), {{"GetShortName", 0, {QString("CAM1")}}}, {"shortNameChanged(CAM1)"}},
            {"long name", VynFourCC("lgnm"), {{"GetLongName", 0, {QString::fromUtf8("Kamera \xC3\xBC")}}}, {"longNameChanged(Kamera \xC3\xBC)"}},
            {"long name fails", VynFourCC("lgnm"), {{"GetLongName", E_FAIL, {QString("x")}}}, {}, {"GetLongName"}},
            {"names default", VynFourCC("andc"), {{"AreNamesDefault", 0, {true}}}, {sig("areNamesDefaultChanged", true)}},
            {"unknown", VynFourCC("Shnm"), {}, {}, {"none"}},
        },
        make, code1);
}

TEST(InputWrappers, InputFlushAndNameRelease)
{
    CFStringRef shortName = CFStringCreateWithCString(nullptr, "CAM1", kCFStringEncodingUTF8);
    // Builds the wrapper empty and binds it afterwards, so checkFlush's count of one subscriber
    // here proves that setInterface() subscribes just as the constructor taking an interface does.
    auto make = [](Fake_IVynSwitcherInput* f) {
        auto w = std::make_unique<APIInputCallback>();
        w->setInterface(f); // built unbound, bound later
        return w;
    };
    // GetLongName fails, so its signal is missing from the expected list while
    // areNamesDefaultChanged, which follows it, is still there. One failing getter must not cut
    // the replay short.
    checkFlush<Fake_IVynSwitcherInput>(
        {{"GetAvailableExternalPortTypes", 0, {7u}}, {"GetCurrentExternalPortType", 0, {2u}}, {"IsPreviewTallied", 0, {true}},
         {"IsProgramTallied", 0, {false}}, {"GetShortName", 0, {QString("CAM1")}}, {"GetLongName", E_FAIL}, {"AreNamesDefault", 0, {true}}},
        {sig("availableInputPortTypesChanged", 7u), sig("currentInputPortTypeChanged", 2u), sig("previewTalliedChanged", true),
         sig("programTalliedChanged", false), "shortNameChanged(CAM1)", sig("areNamesDefaultChanged", true)},
        make);
    CFRelease(shortName);
    // Getters: false when unbound or failing, outputs untouched; names converted.
    Fake_IVynSwitcherInput fake;
    APIInput unbound;
    long long id = 5;
    // A marker value: it has to survive both the unbound getLongName() and the failing
    // getShortName() below before a successful call replaces it.
    QString name = "kept";
    EXPECT_FALSE(unbound.getInputId(id));
    EXPECT_FALSE(unbound.getLongName(name));
    APIInput input(&fake);
    // The explicit qint64 keeps the stub in the 64-bit type of input ids; a bare 3010 would be
    // stored as an int.
    fake.stub("GetInputId", 0, {QVariant::fromValue<qint64>(3010)});
    EXPECT_TRUE(input.getInputId(id));
    EXPECT_EQ(id, 3010);
    // The stub offers "x" together with the failure, so finding "kept" afterwards shows that the
    // getter's result is tested before the output is written.
    fake.stub("GetShortName", E_FAIL, {QString("x")});
    EXPECT_FALSE(input.getShortName(name));
    EXPECT_EQ(name, QString("kept"));
    fake.stub("GetLongName", 0, {QString("Camera 1")});
    EXPECT_TRUE(input.getLongName(name));
    EXPECT_EQ(name, QString("Camera 1"));
}

TEST(InputWrappers, AuxEventsFlushAndRebind)
{
    auto make = [](Fake_IVynSwitcherInputAux* f) { return std::make_unique<APIInputAuxCallback>(f); };
    // The last row differs from the first only in the case of its final letter, and must stay
    // silent.
    checkRows<Fake_IVynSwitcherInputAux>(
        {{"source", VynFourCC("ipsC"), {{"GetInputSource", 0, {QVariant::fromValue<qint64>(1000)}}}, {sig("inputSourceChanged", int64_t(1000))}},
         {"source fails", VynFourCC("ipsC"), {{"GetInputSource", E_INVALIDARG}}, {}, {"GetInputSource"}},
         {"unknown", VynFourCC("ipsc"), {}, {}}},
        make, code1);
    checkFlush<Fake_IVynSwitcherInputAux>({{"GetInputSource", 0, {QVariant::fromValue<qint64>(2)}}},
                                          {sig("inputSourceChanged", int64_t(2))}, make);
    // Re-bound to another output: reports the new one and ignores the old.
    Fake_IVynSwitcherInputAux a, b;
    // The two outputs answer differently, 1 and 2, so the recorded value tells which one the
    // wrapper read.
    a.stub("GetInputSource", 0, {QVariant::fromValue<qint64>(1)});
    b.stub("GetInputSource", 0, {QVariant::fromValue<qint64>(2)});
    APIInputAuxCallback w(&a);
    SignalRecorder rec(&w);
    // The recorder is already attached here. As the final list holds a single entry, the one from
    // flush(), rebinding itself must not emit a signal.
    w.setInterface(&b);
    EXPECT_EQ(a.subscriberCount(), 0u);
    EXPECT_EQ(a.refs(), 1);
    // Nobody is subscribed to the old output any more, so this must add no entry; a wrapper still
    // attached would report a source a second time.
    a.notify(VynFourCC("ipsC"));
    w.flush();
    EXPECT_EQ(rec.entries(), (std::vector<std::string>{sig("inputSourceChanged", int64_t(2))}));
}

TEST(InputWrappers, ColourGeneratorEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherInputColor* f) { return std::make_unique<APIInputColorCallback>(f); };
    checkRows<Fake_IVynSwitcherInputColor>(
        {{"hue", VynFourCC("HueC"), {{"GetHue", 0, {123.5}}}, {sig("hueChanged", 123.5)}},
         {"hue lower case is not the hue", VynFourCC("hueC"), {{"GetHue", 0, {123.5}}}, {}, {"none"}},
         {"saturation", VynFourCC("SatC"), {{"GetSaturation", 1, {0.5}}}, {sig("saturationChanged", 0.5)}},
         {"luma", VynFourCC("LumC"), {{"GetLuma", 0, {0.25}}}, {sig("lumaChanged", 0.25)}},
         {"luma fails", VynFourCC("LumC"), {{"GetLuma", E_POINTER, {0.25}}}, {}, {"GetLuma"}}},
        make, [](auto& fake, const Row& row) {
            fake.notify(row.code);
            // For rows marked "none", also checks that the fake saw no call at all: an unknown
            // code must be dropped before any getter is asked, not merely produce no signal.
            if (row.calls == std::vector<std::string>{"none"}) {
                EXPECT_EQ(fake.calls().size(), 0u);
            }
        });
    // Saturation fails, so hue and luma are reported with nothing in between.
    checkFlush<Fake_IVynSwitcherInputColor>({{"GetHue", 0, {10.0}}, {"GetSaturation", E_FAIL}, {"GetLuma", 0, {0.75}}},
                                            {sig("hueChanged", 10.0), sig("lumaChanged", 0.75)}, make);
}

TEST(InputWrappers, TessaraArtEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherInputTessara* f) { return std::make_unique<APIInputTessaraCallback>(f); };
    // Wraps ids as 64-bit values, since plain literals would reach the stubs as int.
    const auto id = [](qint64 v) { return QVariant::fromValue<qint64>(v); };
    // Gain answers to "ganC" for this input; the "gneC" row has a working GetGain stub, so
    // reacting to that code would show up as a signal.
    checkRows<Fake_IVynSwitcherInputTessara>(
        {{"fill", VynFourCC("ipfC"), {{"GetInputFill", 0, {id(3)}}}, {sig("fillChanged", int64_t(3))}},
         {"cut", VynFourCC("ipcC"), {{"GetInputCut", 0, {id(4)}}}, {sig("cutChanged", int64_t(4))}},
         {"art option", VynFourCC("atoC"), {{"GetArtOption", 0, {VynFourCC("frgd")}}}, {sig("artOptionChanged", VynFourCC("frgd"))}},
         {"art option unmappable", VynFourCC("atoC"), {{"GetArtOption", E_FAIL}}, {}, {"GetArtOption"}},
         {"premultiplied", VynFourCC("shpC"), {{"GetPreMultiplied", 0, {true}}}, {sig("premultipliedChanged", true)}},
         {"clip", VynFourCC("clpC"), {{"GetClip", 0, {0.5}}}, {sig("clipChanged", 0.5)}},
         {"gain is ganC", VynFourCC("ganC"), {{"GetGain", 0, {0.25}}}, {sig("gainChanged", 0.25)}},
         {"gneC is not the gain here", VynFourCC("gneC"), {{"GetGain", 0, {0.25}}}, {}},
         {"inverse", VynFourCC("invC"), {{"GetInverse", 0, {true}}}, {sig("inverseChanged", true)}}},
        make, code1);
    checkFlush<Fake_IVynSwitcherInputTessara>({{"GetInputFill", 0, {id(1)}},
                                               {"GetInputCut", 0, {id(2)}},
                                               {"GetArtOption", 0, {VynFourCC("bkgd")}},
                                               {"GetPreMultiplied", 0, {true}},
                                               {"GetClip", 0, {0.1}},
                                               {"GetGain", 0, {0.2}},
                                               {"GetInverse", 0, {false}}},
                                              {sig("fillChanged", int64_t(1)), sig("cutChanged", int64_t(2)),
                                               sig("artOptionChanged", VynFourCC("bkgd")),
                                               sig("premultipliedChanged", true), sig("clipChanged", 0.1),
                                               sig("gainChanged", 0.2), sig("inverseChanged", false)},
                                              make);
}

// ---- Mix-effect block ----------------------------------------------------------------------

const std::vector<StubSpec> kBlockStubs = {
    {"GetProgramInput", 0, {QVariant::fromValue<qint64>(1)}}, {"GetPreviewInput", 0, {QVariant::fromValue<qint64>(2)}},
    {"GetPreviewLive", 0, {true}}, {"GetInTransition", 0, {true}}, {"GetTransitionPosition", 0, {0.3333}},
    {"GetTransitionFramesRemaining", 0, {12u}}, {"GetPreviewTransition", 0, {false}}, {"GetFadeToBlackRate", 0, {25u}},
    {"GetFadeToBlackFramesRemaining", 0, {7u}}, {"GetFadeToBlackFullyBlack", 0, {false}}, {"GetFadeToBlackInTransition", 0, {true}},
};

TEST(BlockWrappers, ProgramPreviewEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherMixEffectBlock* f) { return std::make_unique<APIMixEffectBlockProgramPreviewCallback>(f); };
    // The rows share one full set of answers, so a block wrapper that reacted to a transition or
    // fade code would find a value to report and fail the row.
    checkRows<Fake_IVynSwitcherMixEffectBlock>(
        {{"programme", VynFourCC("pgiC"), kBlockStubs, {sig("programInputChanged", int64_t(1))}},
         {"preview", VynFourCC("pviC"), kBlockStubs, {sig("previewInputChanged", int64_t(2))}},
         {"preview live", VynFourCC("pvlC"), kBlockStubs, {sig("previewLiveChanged", true)}},
         {"programme fails", VynFourCC("pgiC"), {{"GetProgramInput", E_FAIL}}, {}, {"GetProgramInput"}},
         {"transition code ignored", VynFourCC("iitC"), kBlockStubs, {}},
         {"fade code ignored", VynFourCC("fbrC"), kBlockStubs, {}}},
        make, code1);
    // The replay order is preview live, preview, programme, which is neither the order of the
    // table above nor that of the stubs.
    checkFlush<Fake_IVynSwitcherMixEffectBlock>(
        kBlockStubs, {sig("previewLiveChanged", true), sig("previewInputChanged", int64_t(2)), sig("programInputChanged", int64_t(1))}, make);
}

TEST(BlockWrappers, TransitionEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherMixEffectBlock* f) { return std::make_unique<APITransitionCallback>(f); };
    // The position must come through exactly as the getter gave it, 0.3333, not turned into a
    // percentage. The frame count is read as unsigned 12 and signalled as a signed int.
    checkRows<Fake_IVynSwitcherMixEffectBlock>(
        {{"in transition", VynFourCC("iitC"), kBlockStubs, {sig("inTransitionChanged", true)}},
         {"position unscaled", VynFourCC("tspC"), kBlockStubs, {sig("positionChanged", 0.3333)}},
         {"frames remaining", VynFourCC("tfrC"), kBlockStubs, {sig("framesRemainingChanged", 12)}},
         {"preview transition", VynFourCC("pvtC"), kBlockStubs, {sig("previewTransitionChanged", false)}},
         {"position fails", VynFourCC("tspC"), {{"GetTransitionPosition", E_FAIL}}, {}, {"GetTransitionPosition"}},
         {"programme code ignored", VynFourCC("pgiC"), kBlockStubs, {}}},
        make, code1);
    checkFlush<Fake_IVynSwitcherMixEffectBlock>(
        kBlockStubs,
        {sig("inTransitionChanged", true), sig("positionChanged", 0.3333), sig("framesRemainingChanged", 12),
         sig("previewTransitionChanged", false)},
        make);
}

TEST(BlockWrappers, FadeToBlackEventsAndFlush)
{
    auto make = [](Fake_IVynSwitcherMixEffectBlock* f) { return std::make_unique<APIFadeToBlackCallback>(f); };
    // inTransitionChanged is also a signal of APITransitionCallback, but here it follows "fbtC"
    // and "iitC" must leave it silent, so the two wrappers can't be mixed up by code.
    checkRows<Fake_IVynSwitcherMixEffectBlock>(
        {{"rate", VynFourCC("fbrC"), kBlockStubs, {sig("rateChanged", 25)}},
         {"frames remaining", VynFourCC("ffrC"), kBlockStubs, {sig("framesRemainingChanged", 7)}},
         {"fully black", VynFourCC("fbbC"), kBlockStubs, {sig("fullyBlackChanged", false)}},
         {"in transition", VynFourCC("fbtC"), kBlockStubs, {sig("inTransitionChanged", true)}},
         {"rate fails", VynFourCC("fbrC"), {{"GetFadeToBlackRate", E_FAIL}}, {}, {"GetFadeToBlackRate"}},
         {"transition code ignored", VynFourCC("iitC"), kBlockStubs, {}}},
        make, code1);
    checkFlush<Fake_IVynSwitcherMixEffectBlock>(
        kBlockStubs,
        {sig("rateChanged", 25), sig("framesRemainingChanged", 7), sig("fullyBlackChanged", false), sig("inTransitionChanged", true)},
        make);
}

TEST(BlockWrappers, ThreeWrappersOnOneBlockEachSeeTheirOwnCodes)
{
    ensureApplication();
    Fake_IVynSwitcherMixEffectBlock block;
    applyStubs(block, kBlockStubs);
    auto pp = std::make_unique<APIMixEffectBlockProgramPreviewCallback>(&block);
    auto tr = std::make_unique<APITransitionCallback>(&block);
    auto ftb = std::make_unique<APIFadeToBlackCallback>(&block);
    // Still takes up a subscription, which is why the counts below are four, then three, and one
    // at the end.
    APIMixEffectBlockCallbackBase base(&block); // reacts to nothing
    EXPECT_EQ(block.subscriberCount(), 4u);
    SignalRecorder rpp(pp.get()), rtr(tr.get()), rftb(ftb.get());
    // Sends five codes from another thread: two concern the programme and preview wrapper, one
    // each the transition and fade wrappers, and "xxxC" none of them.
    std::thread worker([&] {
        for (uint32_t code :
             {VynFourCC("pgiC"), VynFourCC("tspC"), VynFourCC("fbbC"), VynFourCC("pviC"), VynFourCC("xxxC")})
            block.notify(code);
    });
    worker.join();
    // The signals have to reach the main thread, so they may arrive after the worker has finished;
    // wait for 2, 1 and 1 entries before comparing the lists.
    ASSERT_TRUE(waitUntil([&] { return rpp.size() == 2 && rtr.size() == 1 && rftb.size() == 1; }));
    EXPECT_EQ(rpp.entries(), (std::vector<std::string>{sig("programInputChanged", int64_t(1)), sig("previewInputChanged", int64_t(2))}));
    EXPECT_EQ(rtr.entries(), (std::vector<std::string>{sig("positionChanged", 0.3333)}));
    EXPECT_EQ(rftb.entries(), (std::vector<std::string>{sig("fullyBlackChanged", false)}));
    EXPECT_TRUE(rpp.allOnMainThread() && rtr.allOnMainThread() && rftb.allOnMainThread());
    tr.reset(); // removes only its own sink
    EXPECT_EQ(block.subscriberCount(), 3u);
    pp.reset();
    ftb.reset();
    EXPECT_EQ(block.subscriberCount(), 1u);
}

// Block wrappers destroyed while the library keeps notifying: the subclass unbinds before it goes.
TEST(BlockWrappers, DestroyedWhileNotifying)
{
    ensureApplication();
    Fake_IVynSwitcherMixEffectBlock block;
    // Done before the worker starts, because its notifications make the wrappers call these
    // getters from that thread.
    applyStubs(block, kBlockStubs);
    std::atomic<bool> stop{false};
    std::atomic<int> notified{0};
    std::thread worker([&] {
        while (!stop) {
            for (uint32_t code : {VynFourCC("pgiC"), VynFourCC("tspC"), VynFourCC("fbbC")})
                block.notify(code);
            // Counts whole passes over the three codes, which lets the main thread tell how far
            // the worker has got.
            ++notified;
        }
    });
    for (int round = 0; round < 100; ++round) {
        auto pp = std::make_unique<APIMixEffectBlockProgramPreviewCallback>(&block);
        auto tr = std::make_unique<APITransitionCallback>(&block);
        SignalRecorder r1(pp.get()), r2(tr.get());
        const int seen = notified;
        // Two more passes are needed, not one: if seen is 10, the eleventh may have begun before
        // the wrappers were bound, but the twelfth ran entirely with both in place.
        while (notified < seen + 2)
            std::this_thread::yield();
        // Destroyed with the worker still running, so a notification may be in progress at this
        // moment.
        pp.reset();
        // Runs what is queued now that one wrapper is gone and the other still bound, so late
        // deliveries meet both cases.
        QCoreApplication::processEvents();
        tr.reset();
    }
    // Must come before join(), as the worker loops until it sees the flag.
    stop = true;
    worker.join();
    QCoreApplication::processEvents();
    // After 100 rounds of two wrappers each, a single subscription or reference left behind would
    // show here.
    EXPECT_EQ(block.subscriberCount(), 0u);
    EXPECT_EQ(block.refs(), 1);
}

} // namespace
