// The Veltrix audio wrappers: one event table and one replay check per class, meters copied
// into vectors, ability-gated replays, effect and processor lookup, library threads and
// text-signature connects, against fakes.
#include "APIAudioVeltrix.h"
#include "APIAudioMixMinusTalkback.h"
#include "APIAudioVeltrixEffects.h"
#include "AudioWrapperTest.h"
#include "FakeInterfaces.h"

#include <limits>

namespace {

using namespace audiotest;

// Infinities compare equal to themselves, unlike NaN, so this value can stand in the expected
// lists without a special case.
const double kMinusInf = -std::numeric_limits<double>::infinity();

// ---- Mixer, inputs, sources, solo ----------------------------------------------------------

TEST(VeltrixAudioMixer, EventsAndFlush)
{
    // A row holds a label, the event code sent, the stubbed getter results, the signals expected
    // and, where given, the interface calls expected. An event carries no value, so the wrapper
    // reads it back through the getter. A failed read is still expected as a call but gives no
    // signal. The "afv" row returns 1, which is a success code other than S_OK, so the wrapper
    // must test for success and not for zero.
    checkEvents<APIVeltrixAudioMixerCallback, Fake_IVynSwitcherVeltrixAudioMixer>({
        {"fader gain", VynFourCC("fdgC"), {{"GetMasterOutFaderGain", 0, {-10.0}}}, {sig("masterOutFaderGainChanged", -10.0)}},
        {"fader gain fails", VynFourCC("fdgC"), {{"GetMasterOutFaderGain", E_FAIL}}, {}, {"GetMasterOutFaderGain"}},
        {"follow", VynFourCC("ffbC"), {{"GetMasterOutFollowFadeToBlack", 0, {true}}}, {sig("followFadeToBlackChanged", true)}},
        {"afv", VynFourCC("aftC"), {{"GetAudioFollowVideoCrossfadeTransition", 1, {true}}}, {sig("afvTransitionChanged", true)}},
        {"classic gain code", VynFourCC("pgnC"), {}, {}, {"none"}},
    });
    // The replay asks the three getters and emits their results, here in the order fader, follow,
    // crossfade. False is replayed like any other value, so a receiver also learns that a flag is
    // off.
    checkFlush<APIVeltrixAudioMixer, Fake_IVynSwitcherVeltrixAudioMixer>(
        {{"GetMasterOutFaderGain", 0, {-1.0}}, {"GetMasterOutFollowFadeToBlack", 0, {false}},
         {"GetAudioFollowVideoCrossfadeTransition", 0, {true}}},
        {sig("masterOutFaderGainChanged", -1.0), sig("followFadeToBlackChanged", false), sig("afvTransitionChanged", true)});
    bool b = false;
    // A row holds a label, the interface method, its result and output values, the return expected
    // from the wrapper, the wrapper call and, where given, the inputs the fake should have
    // received. The failing "set follow" row shows that an interface error becomes a false return
    // while the argument is still passed on.
    checkMethods<APIVeltrixAudioMixer, Fake_IVynSwitcherVeltrixAudioMixer>({
        {"follow", "GetMasterOutFollowFadeToBlack", 0, {true}, true, [&](APIVeltrixAudioMixer& w) { return w.getMasterOutFollowFadeToBlack(b); }},
        {"set fader", "SetMasterOutFaderGain", 0, {}, true, [](APIVeltrixAudioMixer& w) { return w.setMasterOutFaderGain(-3); }, {-3.0}},
        {"set follow", "SetMasterOutFollowFadeToBlack", E_FAIL, {}, false,
         [](APIVeltrixAudioMixer& w) { return w.setMasterOutFollowFadeToBlack(true); }, {true}},
        {"levels", "SetAllLevelNotificationsEnabled", 0, {}, true,
         [](APIVeltrixAudioMixer& w) { return w.setAllLevelNotificationsEnabled(true); }, {true}},
        {"reset master", "ResetMasterOutPeakLevels", 0, {}, true, [](APIVeltrixAudioMixer& w) { return w.resetMasterOutPeakLevels(); }},
        {"reset all", "ResetAllPeakLevels", 0, {}, true, [](APIVeltrixAudioMixer& w) { return w.resetAllPeakLevels(); }},
    });
    // The lambda captured this variable by reference, so true here shows that the getter's output
    // reached the caller and not just that the call succeeded.
    EXPECT_TRUE(b);
}

TEST(VeltrixAudioInput, EventsFlushAndMethods)
{
    // The port type has a getter further down but no change signal: its event is expected to cause
    // neither an emission nor a read, even though a value is stubbed and ready.
    checkEvents<APIVeltrixAudioInputCallback, Fake_IVynSwitcherVeltrixAudioInput>({
        {"configuration", VynFourCC("cfgC"), {{"GetConfiguration", 0, {2u}}}, {sig("configurationChanged", 2u)}},
        {"configuration fails", VynFourCC("cfgC"), {{"GetConfiguration", E_FAIL}}, {}, {"GetConfiguration"}},
        {"port type ignored", VynFourCC("eptC"), {{"GetCurrentExternalPortType", 0, {1u}}}, {}, {"none"}},
    });
    // The configuration is the one property expected in the input's replay; id, type, supported
    // configurations and port type are left to the getters.
    checkFlush<APIVeltrixAudioInput, Fake_IVynSwitcherVeltrixAudioInput>({{"GetConfiguration", 0, {4u}}},
                                                                         {sig("configurationChanged", 4u)});
    long long id = 0;
    // Shared by four rows. The supported set writes 7, the failing configuration read supplies
    // nothing, and the port row writes 9, which is the value checked at the end.
    unsigned u = 0;
    checkMethods<APIVeltrixAudioInput, Fake_IVynSwitcherVeltrixAudioInput>({
        {"id", "GetId", 0, {id64(1301)}, true, [&](APIVeltrixAudioInput& w) { return w.getAudioInputId(id); }},
        {"type", "GetType", 0, {5u}, true, [&](APIVeltrixAudioInput& w) { return w.getAudioInputType(u); }},
        {"supported", "GetSupportedConfigurations", 0, {7u}, true, [&](APIVeltrixAudioInput& w) { return w.getSupportedConfigurations(u); }},
        {"configuration", "GetConfiguration", E_FAIL, {}, false, [&](APIVeltrixAudioInput& w) { return w.getConfiguration(u); }},
        {"port", "GetCurrentExternalPortType", 0, {9u}, true, [&](APIVeltrixAudioInput& w) { return w.getCurrentExternalPortType(u); }},
        {"set configuration", "SetConfiguration", 0, {}, true, [](APIVeltrixAudioInput& w) { return w.setConfiguration(2); }, {2u}},
    });
    EXPECT_EQ(id, 1301);
    EXPECT_EQ(u, 9u);
}

TEST(VeltrixAnalogAudioInput, EventsFlushAndMethods)
{
    // Level and microphone power each have their own code, getter and signal. Pairing each success
    // row with a failing one shows that a failed read is not turned into a signal with a default
    // value.
    checkEvents<APIVeltrixAnalogAudioInputCallback, Fake_IVynSwitcherVeltrixAnalogAudioInput>({
        {"level", VynFourCC("aalC"), {{"GetInputLevel", 0, {2u}}}, {sig("levelChanged", 2u)}},
        {"level fails", VynFourCC("aalC"), {{"GetInputLevel", E_FAIL}}, {}, {"GetInputLevel"}},
        {"mic power", VynFourCC("aamC"), {{"GetMicPowerMode", 0, {1u}}}, {sig("micPowerModeChanged", 1u)}},
        {"mic power fails", VynFourCC("aamC"), {{"GetMicPowerMode", E_FAIL}}, {}, {"GetMicPowerMode"}},
    });
    // The expected replay holds the input level alone, although microphone power has a change
    // event of its own. A receiver that needs the power mode has to read it with the getter.
    checkFlush<APIVeltrixAnalogAudioInput, Fake_IVynSwitcherVeltrixAnalogAudioInput>({{"GetInputLevel", 0, {1u}}},
                                                                                     {sig("levelChanged", 1u)});
    unsigned u = 0;
    // What counts in this table is the return value and the forwarded argument. The supported sets
    // and the current values are separate methods on the interface, so a row for one does not
    // cover the other.
    checkMethods<APIVeltrixAnalogAudioInput, Fake_IVynSwitcherVeltrixAnalogAudioInput>({
        {"levels", "GetSupportedInputLevels", 0, {3u}, true, [&](APIVeltrixAnalogAudioInput& w) { return w.getSupportedInputLevels(u); }},
        {"level", "GetInputLevel", 0, {2u}, true, [&](APIVeltrixAnalogAudioInput& w) { return w.getInputLevel(u); }},
        {"set level", "SetInputLevel", 0, {}, true, [](APIVeltrixAnalogAudioInput& w) { return w.setInputLevel(1); }, {1u}},
        {"modes", "GetSupportedMicPowerModes", 0, {3u}, true, [&](APIVeltrixAnalogAudioInput& w) { return w.getSupportedMicPowerModes(u); }},
        {"mode", "GetMicPowerMode", E_FAIL, {}, false, [&](APIVeltrixAnalogAudioInput& w) { return w.getMicPowerMode(u); }},
        {"set mode", "SetMicPowerMode", 0, {}, true, [](APIVeltrixAnalogAudioInput& w) { return w.setMicPowerMode(2); }, {2u}},
    });
}

// One set of answers serves both the event table and the replay. The values differ from one
// another, for example 8 for the maximum delay and 3 for the delay, so a signal wired to the wrong
// getter shows up. The delays are wrapped as uint16_t because a plain 8 would make an int variant.
const std::vector<StubSpec> kSourceStubs = {
    {"IsActive", 0, {true}},      {"GetMaxDelayFrames", 0, {QVariant::fromValue<uint16_t>(8)}},
    {"GetDelayFrames", 0, {QVariant::fromValue<uint16_t>(3)}},        {"GetInputGain", 0, {-2.5}},
    {"GetStereoSimulationIntensity", 0, {0.5}}, {"GetPan", 0, {-0.25}}, {"GetFaderGain", 0, {kMinusInf}},
    {"GetMixOption", 0, {4u}},    {"IsMixedIn", 0, {false}},
};

TEST(VeltrixAudioSource, EventsAndFlush)
{
    // All stubs are present in nearly every row, so the event code alone decides what is read. The
    // deactivated source returns E_FAIL together with 1.0, and that value must not leak into a
    // signal. The unknown code must not cause a read at all.
    checkEvents<APIVeltrixAudioSourceCallback, Fake_IVynSwitcherVeltrixAudioSource>({
        {"active", VynFourCC("isaC"), kSourceStubs, {sig("isActiveChanged", true)}, {"IsActive"}},
        {"max delay", VynFourCC("mdfC"), kSourceStubs, {sig("maxDelayFramesChanged", uint16_t(8))}},
        {"delay", VynFourCC("dlfC"), kSourceStubs, {sig("delayFramesChanged", uint16_t(3))}},
        {"input gain", VynFourCC("ingC"), kSourceStubs, {sig("inputGainChanged", -2.5)}},
        {"stereo simulation", VynFourCC("ssiC"), kSourceStubs, {sig("stereoliserIntensityChanged", 0.5)}},
        {"pan", VynFourCC("panC"), kSourceStubs, {sig("panChanged", -0.25)}},
        {"fader at minus infinity", VynFourCC("fdgC"), kSourceStubs, {sig("faderGainChanged", kMinusInf)}},
        {"mix option", VynFourCC("mxoC"), kSourceStubs, {sig("mixOptionChanged", 4u)}},
        {"mixed in", VynFourCC("imiC"), kSourceStubs, {sig("mixedInChanged", false)}},
        {"deactivated source", VynFourCC("ingC"), {{"GetInputGain", E_FAIL, {1.0}}}, {}, {"GetInputGain"}},
        {"unknown", VynFourCC("ignC"), kSourceStubs, {}, {"none"}},
    });
    // Nine properties give nine signals, in the same order as the stub list. Adding a property to
    // the replay means extending the stubs, this list and the event table together.
    checkFlush<APIVeltrixAudioSource, Fake_IVynSwitcherVeltrixAudioSource>(
        kSourceStubs, {sig("isActiveChanged", true), sig("maxDelayFramesChanged", uint16_t(8)), sig("delayFramesChanged", uint16_t(3)),
                       sig("inputGainChanged", -2.5), sig("stereoliserIntensityChanged", 0.5), sig("panChanged", -0.25),
                       sig("faderGainChanged", kMinusInf), sig("mixOptionChanged", 4u), sig("mixedInChanged", false)});
}

TEST(VeltrixAudioSource, Methods)
{
    // The outputs are shared between rows, so the checks after the table see the last successful
    // write. Take the frames: the maximum delay writes 8, then the delay row writes 5, and 5 is
    // expected.
    long long id = 0;
    bool b = false;
    unsigned u = 0;
    unsigned short frames = 0;
    double d = 0;
    using W = APIVeltrixAudioSource;
    // Source ids are signed, hence the -7. The delay setter appears twice, once succeeding and
    // once for a deactivated source, where the wrapper has to report the interface's failure as
    // false. Integer arguments such as -4 must reach the gain setters as doubles.
    checkMethods<W, Fake_IVynSwitcherVeltrixAudioSource>({
        {"id", "GetId", 0, {id64(-7)}, true, [&](W& w) { return w.getId(id); }},
        {"active", "IsActive", 0, {true}, true, [&](W& w) { return w.isActive(b); }},
        {"type", "GetSourceType", 0, {3u}, true, [&](W& w) { return w.getSourceType(u); }},
        {"max delay", "GetMaxDelayFrames", 0, {QVariant::fromValue<uint16_t>(8)}, true, [&](W& w) { return w.getMaxDelayFrames(frames); }},
        {"delay", "GetDelayFrames", 0, {QVariant::fromValue<uint16_t>(5)}, true, [&](W& w) { return w.getDelayFrames(frames); }},
        {"set delay", "SetDelayFrames", 0, {}, true, [](W& w) { return w.setDelayFrames(6); }, {QVariant::fromValue<uint16_t>(6)}},
        {"set delay of a deactivated source", "SetDelayFrames", E_FAIL, {}, false, [](W& w) { return w.setDelayFrames(6); }},
        {"input gain", "GetInputGain", 0, {-1.0}, true, [&](W& w) { return w.getInputGain(d); }},
        {"set input gain", "SetInputGain", 0, {}, true, [](W& w) { return w.setInputGain(-1); }, {-1.0}},
        {"stereoliser", "HasStereoSimulation", 0, {true}, true, [&](W& w) { return w.hasStereoliser(b); }},
        {"intensity", "GetStereoSimulationIntensity", 0, {0.5}, true, [&](W& w) { return w.getStereoliserIntensity(d); }},
        {"set intensity", "SetStereoSimulationIntensity", 0, {}, true, [](W& w) { return w.setStereoliserIntensity(0.75); }, {0.75}},
        {"pan", "GetPan", 0, {0.1}, true, [&](W& w) { return w.getPan(d); }},
        {"set pan", "SetPan", 0, {}, true, [](W& w) { return w.setPan(-1); }, {-1.0}},
        {"fader", "GetFaderGain", 0, {-3.0}, true, [&](W& w) { return w.getFaderGain(d); }},
        {"set fader", "SetFaderGain", 0, {}, true, [](W& w) { return w.setFaderGain(-4); }, {-4.0}},
        {"mix options", "GetSupportedMixOptions", 0, {7u}, true, [&](W& w) { return w.getSupportedMixOptions(u); }},
        {"mix option", "GetMixOption", 0, {2u}, true, [&](W& w) { return w.getMixOption(u); }},
        {"set mix option", "SetMixOption", 0, {}, true, [](W& w) { return w.setMixOption(4); }, {4u}},
        {"mixed in", "IsMixedIn", E_FAIL, {}, false, [&](W& w) { return w.getMixedIn(b); }},
        {"reset peaks", "ResetOutputPeakLevels", 0, {}, true, [](W& w) { return w.resetOutputPeakLevels(); }},
    });
    EXPECT_EQ(id, -7);
    EXPECT_EQ(frames, 5);
    // The type row wrote 3, the supported options 7 and the mix option 2, so 2 shows that the last
    // getter delivered its own value.
    EXPECT_EQ(u, 2u);
    EXPECT_TRUE(b) << "left alone by the failed read";
}

// A source and a dynamics processor that hand out their effects by interface id.
class EffectSource : public Fake_IVynSwitcherVeltrixAudioSource {
public:
    // Follows the COM lookup rule: a known id yields the object with one added reference that the
    // caller must release, and an unknown id yields null and E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE GetEffect(REFIID iid, LPVOID* effect) override
    {
        // The two branches have unrelated types, so both are cast to IUnknown to give the
        // conditional expression one common type.
        IUnknown* found = VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioEqualizer) ? static_cast<IUnknown*>(&equaliser)
                          : VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioDynamicsProcessor) ? static_cast<IUnknown*>(&dynamics)
                                                                                             : nullptr;
        *effect = found;
        // The output has been set by now, so a failed lookup leaves null in it and not a stale
        // pointer. The test relies on this after asking for the limiter.
        if (!found)
            return E_NOINTERFACE;
        found->AddRef();
        return S_OK;
    }
    // Plain members, so they live exactly as long as the source. References taken on them must be
    // released before it goes out of scope.
    Fake_IVynSwitcherVeltrixAudioEqualizer equaliser;
    Fake_IVynSwitcherVeltrixAudioDynamicsProcessor dynamics;
};

class ProcessorDynamics : public Fake_IVynSwitcherVeltrixAudioDynamicsProcessor {
public:
    // Same contract as the effect lookup one level up, but for the three processors inside the
    // dynamics. An equaliser is not among them, and the test uses that as its unknown id.
    HRESULT STDMETHODCALLTYPE GetProcessor(REFIID iid, LPVOID* processor) override
    {
        IUnknown* found = VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioCompressor) ? static_cast<IUnknown*>(&compressor)
                          : VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioLimiter)  ? static_cast<IUnknown*>(&limiter)
                          : VynIsEqualIID(iid, IID_IVynSwitcherVeltrixAudioExpander) ? static_cast<IUnknown*>(&expander)
                                                                                      : nullptr;
        *processor = found;
        if (!found)
            return E_NOINTERFACE;
        found->AddRef();
        return S_OK;
    }
    Fake_IVynSwitcherVeltrixAudioCompressor compressor;
    Fake_IVynSwitcherVeltrixAudioLimiter limiter;
    Fake_IVynSwitcherVeltrixAudioExpander expander;
};

// Follows the reference counts through both lookups. The dynamics fake starts at 1, the lookup
// makes it 2, a wrapper bound to it makes it 3, and the end of the wrapper's scope together with
// the caller's Release brings it back to 1.
TEST(VeltrixAudioEffects, LookedUpByInterfaceIdWithAReferenceForTheCaller)
{
    ensureApplication();
    EffectSource source;
    APIVeltrixAudioSource ws(&source);
    void* out = nullptr;
    ASSERT_TRUE(ws.getEffect(IID_IVynSwitcherVeltrixAudioDynamicsProcessor, &out));
    EXPECT_EQ(out, static_cast<IVynSwitcherVeltrixAudioDynamicsProcessor*>(&source.dynamics));
    EXPECT_EQ(source.dynamics.refs(), 2);
    {
        // Binding must take a reference separate from the one the lookup returned. Otherwise the
        // wrapper's destructor would use up the caller's reference and the Release after the block
        // would be one too many.
        APIVeltrixAudioDynamicsCallback wd(static_cast<IVynSwitcherVeltrixAudioDynamicsProcessor*>(out)); // its own reference
        EXPECT_EQ(source.dynamics.refs(), 3);
    }
    static_cast<IUnknown*>(out)->Release();
    ASSERT_TRUE(ws.getEffect(IID_IVynSwitcherVeltrixAudioEqualizer, &out));
    EXPECT_EQ(out, static_cast<IVynSwitcherVeltrixAudioEqualizer*>(&source.equaliser));
    static_cast<IUnknown*>(out)->Release();
    // The limiter belongs to the dynamics and not to the source, so the lookup fails. The null
    // written by the interface is passed through to the caller.
    EXPECT_FALSE(ws.getEffect(IID_IVynSwitcherVeltrixAudioLimiter, &out));
    EXPECT_EQ(out, nullptr);
    APIVeltrixAudioSource unbound;
    // A recognisable address is put in first. An unbound wrapper has no interface to ask, so it
    // must return false and leave the pointer as it was, unlike the failed lookup on a bound one.
    out = &source;
    EXPECT_FALSE(unbound.getEffect(IID_IVynSwitcherVeltrixAudioEqualizer, &out));
    EXPECT_EQ(out, &source);

    ProcessorDynamics dynamics;
    APIVeltrixAudioDynamics wd(&dynamics);
    ASSERT_TRUE(wd.getProcessor(IID_IVynSwitcherVeltrixAudioLimiter, &out));
    EXPECT_EQ(out, static_cast<IVynSwitcherVeltrixAudioLimiter*>(&dynamics.limiter));
    EXPECT_EQ(dynamics.limiter.refs(), 2);
    static_cast<IUnknown*>(out)->Release();
    EXPECT_FALSE(wd.getProcessor(IID_IVynSwitcherVeltrixAudioEqualizer, &out));
    EXPECT_EQ(out, nullptr);
    // Each of the three fakes is back at its starting count of 1, so the sum is 3. One leaked
    // reference from either lookup would make it 4.
    EXPECT_EQ(source.equaliser.refs() + source.dynamics.refs() + dynamics.limiter.refs(), 3);
}

TEST(VeltrixAudioSolo, EventsFlushAndMethods)
{
    // The solo input is a pair of ids read by one call and sent in one signal, so a receiver
    // cannot see a new input with an old source. The negative source id checks that the sign
    // survives, and a failed read sends neither half.
    checkEvents<APIVeltrixAudioSoloCallback, Fake_IVynSwitcherVeltrixAudioSolo>({
        {"solo", VynFourCC("fasC"), {{"GetSolo", 0, {true}}}, {sig("soloChanged", true)}},
        {"solo input pair", VynFourCC("fsiC"), {{"GetSoloInput", 0, {id64(1301), id64(-65280)}}},
         {sig("soloInputChanged", int64_t(1301), int64_t(-65280))}},
        {"solo input fails", VynFourCC("fsiC"), {{"GetSoloInput", E_FAIL}}, {}, {"GetSoloInput"}},
        {"classic solo code", VynFourCC("solC"), {}, {}, {"none"}},
    });
    // The ids 2 and 3 differ so that swapped arguments would be noticed, and solo being off is
    // replayed as well.
    checkFlush<APIVeltrixAudioSolo, Fake_IVynSwitcherVeltrixAudioSolo>(
        {{"GetSolo", 0, {false}}, {"GetSoloInput", 0, {id64(2), id64(3)}}},
        {sig("soloChanged", false), sig("soloInputChanged", int64_t(2), int64_t(3))});
    bool b = false;
    long long input = 0, source = 0;
    // The setter row expects both ids as 64-bit integers in the order input, then source. Integer
    // literals go in at the call, so the expected variants spell out the wider type that the
    // interface takes.
    checkMethods<APIVeltrixAudioSolo, Fake_IVynSwitcherVeltrixAudioSolo>({
        {"solo", "GetSolo", 0, {true}, true, [&](APIVeltrixAudioSolo& w) { return w.getSolo(b); }},
        {"pair", "GetSoloInput", 0, {id64(1302), id64(7)}, true, [&](APIVeltrixAudioSolo& w) { return w.getSoloInputId(input, source); }},
        {"set solo", "SetSolo", 0, {}, true, [](APIVeltrixAudioSolo& w) { return w.setSolo(true); }, {true}},
        {"set pair", "SetSoloInput", 0, {}, true, [](APIVeltrixAudioSolo& w) { return w.setSoloInputId(1302, -256); },
         {QVariant::fromValue<int64_t>(1302), QVariant::fromValue<int64_t>(-256)}},
    });
    EXPECT_EQ(input, 1302);
    EXPECT_EQ(source, 7);
}

// ---- Headphone output ----------------------------------------------------------------------

const std::vector<StubSpec> kHeadphoneStubs = {
    {"GetGain", 0, {-1.0}},           {"GetInputMasterOutGain", 0, {-2.0}}, {"GetInputMasterOutMute", 0, {true}},
    {"GetInputTalkbackGain", 0, {-3.0}}, {"GetInputTalkbackMute", 0, {false}}, {"GetInputSidetoneGain", 0, {-4.0}},
};

// Shows the event path, which differs from the replay tested next: an event for a talkback value
// is acted on without asking first whether talkback is supported.
TEST(VeltrixAudioHeadphoneOutput, Events)
{
    // The talkback gain row lists its one expected call, so a DoesSupportTalkback question in
    // front of the read would fail the row. The other getters have answers ready, yet the last
    // code must read none of them.
    checkEvents<APIVeltrixAudioHeadphoneOutputCallback, Fake_IVynSwitcherVeltrixAudioHeadphoneOutput>({
        {"gain", VynFourCC("hogC"), kHeadphoneStubs, {sig("gainChanged", -1.0)}},
        {"master out gain", VynFourCC("homC"), kHeadphoneStubs, {sig("inputMasterOutGainChanged", -2.0)}},
        {"master out mute", VynFourCC("hmoC"), kHeadphoneStubs, {sig("inputMasterOutMuteChanged", true)}},
        {"talkback gain, whatever the ability", VynFourCC("hotC"), kHeadphoneStubs, {sig("inputTalkbackGainChanged", -3.0)}, {"GetInputTalkbackGain"}},
        {"talkback mute", VynFourCC("htoC"), kHeadphoneStubs, {sig("inputTalkbackMuteChanged", false)}},
        {"sidetone", VynFourCC("hosC"), kHeadphoneStubs, {sig("inputSidetoneGainChanged", -4.0)}},
        {"sidetone fails", VynFourCC("hosC"), {{"GetInputSidetoneGain", E_FAIL}}, {}, {"GetInputSidetoneGain"}},
        {"classic programme code", VynFourCC("hopC"), kHeadphoneStubs, {}, {"none"}},
    });
}

// Talkback and sidetone values may be replayed only after the matching support question has been
// answered with success and true. The general gain and the master out values do not depend on
// either answer.
TEST(VeltrixAudioHeadphoneOutput, FlushReplaysTalkbackAndSidetoneOnlyWhereSupported)
{
    const std::vector<std::string> always = {sig("gainChanged", -1.0), sig("inputMasterOutGainChanged", -2.0),
                                             sig("inputMasterOutMuteChanged", true)};
    const std::vector<std::string> talkback = {sig("inputTalkbackGainChanged", -3.0), sig("inputTalkbackMuteChanged", false)};
    const std::string sidetone = sig("inputSidetoneGainChanged", -4.0);
    // The result code and the answer are separate fields so that a failing question can still
    // carry true. This is the last case: both flags say yes, both calls fail, and neither group
    // may be replayed.
    struct Case {
        const char* name;
        HRESULT talkbackResult;
        bool talkback;
        HRESULT sidetoneResult;
        bool sidetone;
        bool expectTalkback, expectSidetone;
    } cases[] = {
        {"both", 0, true, 0, true, true, true},
        {"no talkback", 0, false, 0, true, false, true},
        {"no sidetone", 0, true, 0, false, true, false},
        {"questions fail", E_NOTIMPL, true, E_FAIL, true, false, false},
    };
    // The expected list is built up per case: three signals that come in all cases, two more for
    // talkback and one for sidetone. That gives 6 for "both", 4 for "no talkback", 5 for "no
    // sidetone" and 3 when the questions fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StubSpec> stubs = kHeadphoneStubs;
        stubs.push_back({"DoesSupportTalkback", c.talkbackResult, {c.talkback}});
        stubs.push_back({"DoesSupportSidetone", c.sidetoneResult, {c.sidetone}});
        std::vector<std::string> expected = always;
        if (c.expectTalkback)
            expected.insert(expected.end(), talkback.begin(), talkback.end());
        if (c.expectSidetone)
            expected.push_back(sidetone);
        // Both wrapper classes are run with the same stubs and the same expected list, so their
        // replays have to stay in step.
        checkFlush<APIVeltrixAudioHeadphoneOutputCallback, Fake_IVynSwitcherVeltrixAudioHeadphoneOutput>(stubs, expected);
        checkFlush<APIVeltrixAudioHeadphoneOutput, Fake_IVynSwitcherVeltrixAudioHeadphoneOutput>(stubs, expected);
    }
}

// These flag getters return the value itself and have no separate error result. False can
// therefore mean off, failed or unbound, and callers cannot tell which.
TEST(VeltrixAudioHeadphoneOutput, FlagsAndMethods)
{
    ensureApplication();
    Fake_IVynSwitcherVeltrixAudioHeadphoneOutput fake;
    APIVeltrixAudioHeadphoneOutput unbound, w(&fake);
    using Flag = bool (APIVeltrixAudioHeadphoneOutput::*)();
    // Pairs an interface method with the wrapper method expected to call it, so six getters of the
    // same shape share one set of checks. A new flag needs one more line here.
    const std::pair<const char*, Flag> flags[] = {
        {"DoesSupportSolo", &APIVeltrixAudioHeadphoneOutput::hasSolo},
        {"DoesSupportMute", &APIVeltrixAudioHeadphoneOutput::hasMute},
        {"DoesSupportTalkback", &APIVeltrixAudioHeadphoneOutput::hasTalkback},
        {"DoesSupportSidetone", &APIVeltrixAudioHeadphoneOutput::hasSidetone},
        {"GetInputMasterOutMute", &APIVeltrixAudioHeadphoneOutput::getInputMasterOutMute},
        {"GetInputTalkbackMute", &APIVeltrixAudioHeadphoneOutput::getInputTalkbackMute},
    };
    // Four checks per flag: unbound gives false, a successful true gives true, a successful false
    // gives false, and a failure gives false. The failing stub still carries true, so a wrapper
    // that ignored the result code would be caught.
    for (const auto& f : flags) {
        SCOPED_TRACE(f.first);
        EXPECT_FALSE((unbound.*f.second)());
        fake.stub(f.first, 0, {true});
        EXPECT_TRUE((w.*f.second)());
        fake.stub(f.first, 0, {false});
        EXPECT_FALSE((w.*f.second)());
        fake.stub(f.first, E_FAIL, {true});
        EXPECT_FALSE((w.*f.second)());
    }
    // Collects the gains in turn: -1 from the gain, -2 from the master out, nothing from the
    // failing talkback read and -4 from the sidetone. The check after the table therefore expects
    // -4.
    double g = 0;
    using W = APIVeltrixAudioHeadphoneOutput;
    checkMethods<W, Fake_IVynSwitcherVeltrixAudioHeadphoneOutput>({
        {"gain", "GetGain", 0, {-1.0}, true, [&](W& x) { return x.getGain(g); }},
        {"master", "GetInputMasterOutGain", 0, {-2.0}, true, [&](W& x) { return x.getInputMasterOutGain(g); }},
        {"talkback", "GetInputTalkbackGain", E_FAIL, {}, false, [&](W& x) { return x.getInputTalkbackGain(g); }},
        {"sidetone", "GetInputSidetoneGain", 0, {-4.0}, true, [&](W& x) { return x.getInputSidetoneGain(g); }},
        {"set gain", "SetGain", 0, {}, true, [](W& x) { return x.setGain(-1); }, {-1.0}},
        {"set master", "SetInputMasterOutGain", 0, {}, true, [](W& x) { return x.setInputMasterOutGain(-2); }, {-2.0}},
        {"set master mute", "SetInputMasterOutMute", 0, {}, true, [](W& x) { return x.setInputMasterOutMute(true); }, {true}},
        {"set talkback", "SetInputTalkbackGain", 0, {}, true, [](W& x) { return x.setInputTalkbackGain(-3); }, {-3.0}},
        {"set talkback mute", "SetInputTalkbackMute", E_FAIL, {}, false, [](W& x) { return x.setInputTalkbackMute(true); }, {true}},
        {"set sidetone", "SetInputSidetoneGain", 0, {}, true, [](W& x) { return x.setInputSidetoneGain(-4); }, {-4.0}},
    });
    EXPECT_EQ(g, -4.0);
}

// ---- Equaliser and bands -------------------------------------------------------------------

TEST(VeltrixAudioEqualiser, EventsFlushAndMethods)
{
    // On the equaliser the plain gain code means the make-up gain, and the value is read with
    // GetGain. The code that the dynamics use for their make-up gain has to be ignored here, so
    // the two classes must not share a code table.
    checkEvents<APIVeltrixAudioEqualiserCallback, Fake_IVynSwitcherVeltrixAudioEqualizer>({
        {"gain is the make-up gain", VynFourCC("ganC"), {{"GetGain", 0, {3.0}}}, {sig("makeUpGainChanged", 3.0)}},
        {"enabled", VynFourCC("enbC"), {{"GetEnabled", 0, {true}}}, {sig("enabledChanged", true)}},
        {"enabled fails", VynFourCC("enbC"), {{"GetEnabled", E_FAIL}}, {}, {"GetEnabled"}},
        {"dynamics make-up code", VynFourCC("mugC"), {}, {}, {"none"}},
    });
    // Make-up gain comes before the enabled flag in the replay, and both are sent even though the
    // equaliser is off.
    checkFlush<APIVeltrixAudioEqualiser, Fake_IVynSwitcherVeltrixAudioEqualizer>(
        {{"GetGain", 0, {-1.5}}, {"GetEnabled", 0, {false}}}, {sig("makeUpGainChanged", -1.5), sig("enabledChanged", false)});
    bool b = false;
    double d = 0;
    using W = APIVeltrixAudioEqualiser;
    // The getter is named after the make-up gain and the setter just after the gain, but both must
    // reach the same property on the interface, GetGain and SetGain.
    checkMethods<W, Fake_IVynSwitcherVeltrixAudioEqualizer>({
        {"enabled", "GetEnabled", 0, {true}, true, [&](W& w) { return w.getEnabled(b); }},
        {"make-up gain", "GetGain", 0, {2.5}, true, [&](W& w) { return w.getMakeUpGain(d); }},
        {"set gain", "SetGain", 0, {}, true, [](W& w) { return w.setGain(-6); }, {-6.0}},
        {"set enabled", "SetEnabled", 0, {}, true, [](W& w) { return w.setEnabled(false); }, {false}},
        {"reset", "Reset", E_FAIL, {}, false, [](W& w) { return w.reset(); }},
    });
    EXPECT_EQ(d, 2.5);
    // The make-up gain goes through a local: a failed read leaves the caller's value.
    Fake_IVynSwitcherVeltrixAudioEqualizer fake;
    W w(&fake);
    // The failing stub carries 9.0. If the wrapper passed the caller's variable straight to the
    // interface, 9.0 would replace the 2.5 left by the table above.
    fake.stub("GetGain", E_FAIL, {9.0});
    EXPECT_FALSE(w.getMakeUpGain(d));
    EXPECT_EQ(d, 2.5);
}

TEST(VeltrixAudioEqualiserBand, EventsFlushAndMethods)
{
    // Shared by events and replay, with a different value for each property. Shape, range and
    // frequency are plain unsigned numbers here, and 4, 2 and 1000 keep them apart.
    const std::vector<StubSpec> stubs = {{"GetEnabled", 0, {true}}, {"GetShape", 0, {4u}},   {"GetFrequencyRange", 0, {2u}},
                                         {"GetFrequency", 0, {1000u}}, {"GetGain", 0, {-3.0}}, {"GetQFactor", 0, {0.7}}};
    // The enabled and gain codes are the same as on the equaliser, but here the gain is signalled
    // as gainChanged. The last row uses a code that means gate mode for an expander and nothing
    // for a band.
    checkEvents<APIVeltrixAudioEqualiserBandCallback, Fake_IVynSwitcherVeltrixAudioEqualizerBand>({
        {"enabled", VynFourCC("enbC"), stubs, {sig("enabledChanged", true)}},
        {"shape", VynFourCC("shpC"), stubs, {sig("shapeChanged", 4u)}},
        {"range", VynFourCC("fqrC"), stubs, {sig("frequencyRangeChanged", 2u)}},
        {"frequency", VynFourCC("frqC"), stubs, {sig("frequencyChanged", 1000u)}},
        {"gain", VynFourCC("ganC"), stubs, {sig("gainChanged", -3.0)}},
        {"q factor", VynFourCC("qftC"), stubs, {sig("qFactorChanged", 0.7)}},
        {"frequency fails", VynFourCC("frqC"), {{"GetFrequency", E_FAIL}}, {}, {"GetFrequency"}},
        {"unknown", VynFourCC("gtmC"), stubs, {}, {"none"}},
    });
    // The replay follows the order of the stubs, six signals from enabled to the Q factor.
    checkFlush<APIVeltrixAudioEqualiserBand, Fake_IVynSwitcherVeltrixAudioEqualizerBand>(
        stubs, {sig("enabledChanged", true), sig("shapeChanged", 4u), sig("frequencyRangeChanged", 2u), sig("frequencyChanged", 1000u),
                sig("gainChanged", -3.0), sig("qFactorChanged", 0.7)});
    bool b = false;
    unsigned u = 0, lo = 0, hi = 0;
    double d = 0;
    using W = APIVeltrixAudioEqualiserBand;
    // The range limits row has an input and two outputs: range 1 goes in, and 30 and 395 come back
    // in the order minimum, maximum. Setting 99999 shows that the wrapper does no range check of
    // its own. It forwards the number, and the interface's E_INVALIDARG comes back as false.
    checkMethods<W, Fake_IVynSwitcherVeltrixAudioEqualizerBand>({
        {"enabled", "GetEnabled", 0, {true}, true, [&](W& w) { return w.getEnabled(b); }},
        {"shapes", "GetSupportedShapes", 0, {63u}, true, [&](W& w) { return w.getSupportedShapes(u); }},
        {"shape", "GetShape", 0, {2u}, true, [&](W& w) { return w.getShape(u); }},
        {"ranges", "GetSupportedFrequencyRanges", 0, {15u}, true, [&](W& w) { return w.getSupportedFrequencyRanges(u); }},
        {"range", "GetFrequencyRange", 0, {8u}, true, [&](W& w) { return w.getFrequencyRange(u); }},
        {"range limits", "GetFrequencyRangeMinMax", 0, {30u, 395u}, true, [&](W& w) { return w.getFrequencyRangeMinMax(1, lo, hi); }, {1u}},
        {"frequency", "GetFrequency", 0, {440u}, true, [&](W& w) { return w.getFrequency(u); }},
        {"gain", "GetGain", 0, {-20.0}, true, [&](W& w) { return w.getGain(d); }},
        {"q", "GetQFactor", E_FAIL, {}, false, [&](W& w) { return w.getQFactor(d); }},
        {"set enabled", "SetEnabled", 0, {}, true, [](W& w) { return w.setEnabled(true); }, {true}},
        {"set shape", "SetShape", 0, {}, true, [](W& w) { return w.setShape(16); }, {16u}},
        {"set range", "SetFrequencyRange", 0, {}, true, [](W& w) { return w.setFrequencyRange(4); }, {4u}},
        {"set frequency", "SetFrequency", E_INVALIDARG, {}, false, [](W& w) { return w.setFrequency(99999); }, {99999u}},
        {"set gain", "SetGain", 0, {}, true, [](W& w) { return w.setGain(6); }, {6.0}},
        {"set q", "SetQFactor", 0, {}, true, [](W& w) { return w.setQFactor(2.5); }, {2.5}},
        {"reset", "Reset", 0, {}, true, [](W& w) { return w.reset(); }},
    });
    EXPECT_EQ(lo, 30u);
    EXPECT_EQ(hi, 395u);
    // Five rows write this variable in turn, 63, 2, 15, 8 and 440, so the last value must be the
    // frequency.
    EXPECT_EQ(u, 440u);
    // The Q factor read comes after the gain and fails, so the variable still holds the gain of
    // -20.
    EXPECT_EQ(d, -20.0);
}

// ---- Dynamics and its processors -----------------------------------------------------------

TEST(VeltrixAudioDynamics, EventsFlushAndMethods)
{
    // Mirrors the equaliser table: here the make-up gain has its own code and getter, and the
    // equaliser's gain code must be ignored.
    checkEvents<APIVeltrixAudioDynamicsCallback, Fake_IVynSwitcherVeltrixAudioDynamicsProcessor>({
        {"make-up gain", VynFourCC("mugC"), {{"GetMakeupGain", 0, {6.0}}}, {sig("makeUpGainChanged", 6.0)}},
        {"make-up gain fails", VynFourCC("mugC"), {{"GetMakeupGain", E_FAIL}}, {}, {"GetMakeupGain"}},
        {"equaliser gain code", VynFourCC("ganC"), {}, {}, {"none"}},
    });
    checkFlush<APIVeltrixAudioDynamics, Fake_IVynSwitcherVeltrixAudioDynamicsProcessor>({{"GetMakeupGain", 0, {1.5}}},
                                                                                        {sig("makeUpGainChanged", 1.5)});
    double d = 0;
    using W = APIVeltrixAudioDynamics;
    // The failing read follows the successful one on purpose. The variable receives 4.0 first and
    // must still hold it after the failure, which the check below confirms.
    checkMethods<W, Fake_IVynSwitcherVeltrixAudioDynamicsProcessor>({
        {"make-up gain", "GetMakeupGain", 0, {4.0}, true, [&](W& w) { return w.getMakeupGain(d); }},
        {"make-up gain fails", "GetMakeupGain", E_FAIL, {}, false, [&](W& w) { return w.getMakeupGain(d); }},
        {"set make-up gain", "SetMakeupGain", 0, {}, true, [](W& w) { return w.setMakeupGain(3); }, {3.0}},
        {"reset", "Reset", 0, {}, true, [](W& w) { return w.reset(); }},
    });
    EXPECT_EQ(d, 4.0);
}

// Answers for every parameter that at least one of the three processors has. A class that lacks a
// parameter simply must not ask for it, so one list can serve them all.
const std::vector<StubSpec> kProcessorStubs = {{"GetEnabled", 0, {true}}, {"GetGateMode", 0, {true}}, {"GetThreshold", 0, {-20.0}},
                                               {"GetRange", 0, {18.0}},    {"GetRatio", 0, {4.0}},     {"GetAttack", 0, {1.4}},
                                               {"GetHold", 0, {0.0}},      {"GetRelease", 0, {93.0}}};

// Both the event tables and the expected replays are derived from these rows. Their order is
// therefore also the order in which the processors must replay, and moving a row changes what the
// flush checks expect. The names are the keys by which the helpers below find rows.
const std::vector<Row> kProcessorRows = {
    {"enabled", VynFourCC("enbC"), kProcessorStubs, {sig("enabledChanged", true)}},
    {"gate mode", VynFourCC("gtmC"), kProcessorStubs, {sig("gateModeChanged", true)}},
    {"threshold", VynFourCC("thrC"), kProcessorStubs, {sig("thresholdChanged", -20.0)}},
    {"range", VynFourCC("rngC"), kProcessorStubs, {sig("rangeChanged", 18.0)}},
    {"ratio", VynFourCC("rtoC"), kProcessorStubs, {sig("ratioChanged", 4.0)}},
    {"attack", VynFourCC("atkC"), kProcessorStubs, {sig("attackChanged", 1.4)}},
    {"hold", VynFourCC("hldC"), kProcessorStubs, {sig("holdChanged", 0.0)}},
    {"release", VynFourCC("rlsC"), kProcessorStubs, {sig("releaseChanged", 93.0)}},
};

// The shared table restricted to a class: codes of parameters it lacks emit nothing and read nothing.
std::vector<Row> processorRows(std::initializer_list<const char*> absent)
{
    // Works on a copy, so the shared table stays complete for the next class.
    std::vector<Row> rows = kProcessorRows;
    for (Row& r : rows)
        for (const char* name : absent)
            if (std::string(r.name) == name) {
                // The row is kept and turned into a negative check: the code is still sent, but no
                // signal and no read are expected. Leaving the row out would let a limiter react
                // to the ratio code unnoticed.
                r.expected.clear();
                r.calls = {"none"};
            }
    // Appended after the loop with its own failing stub. The threshold exists on all three
    // processors, so this row suits each of them.
    rows.push_back({"threshold fails", VynFourCC("thrC"), {{"GetThreshold", E_FAIL}}, {}, {"GetThreshold"}});
    return rows;
}

// Derives the replay from the event rows: the first expected signal of each row that still has
// one. For a limiter, 8 parameters less gate mode, range and ratio leave 5 signals: enabled,
// threshold, attack, hold and release.
std::vector<std::string> processorReplay(std::initializer_list<const char*> absent)
{
    std::vector<std::string> out;
    for (const Row& r : processorRows(absent))
        if (std::string(r.name) != "threshold fails" && !r.expected.empty())
            out.push_back(r.expected[0]);
    return out;
}

TEST(VeltrixAudioProcessors, EventTables)
{
    // The lists name what a class lacks. The compressor has no gate mode or range, the limiter
    // lacks the ratio as well, and the expander has the full set of eight.
    checkEvents<APIVeltrixAudioCompressorCallback, Fake_IVynSwitcherVeltrixAudioCompressor>(processorRows({"gate mode", "range"}));
    checkEvents<APIVeltrixAudioLimiterCallback, Fake_IVynSwitcherVeltrixAudioLimiter>(processorRows({"gate mode", "range", "ratio"}));
    checkEvents<APIVeltrixAudioExpanderCallback, Fake_IVynSwitcherVeltrixAudioExpander>(processorRows({}));
}

TEST(VeltrixAudioProcessors, ReplayInTableOrderAndALimiterReplaysNoRatio)
{
    checkFlush<APIVeltrixAudioCompressor, Fake_IVynSwitcherVeltrixAudioCompressor>(kProcessorStubs,
                                                                                  processorReplay({"gate mode", "range"}));
    const std::vector<std::string> limiter = processorReplay({"gate mode", "range", "ratio"});
    // Guards the helper itself. A misspelt name in the list would match no row, and the result
    // would then hold 6 signals or more.
    ASSERT_EQ(limiter.size(), 5u);
    checkFlush<APIVeltrixAudioLimiter, Fake_IVynSwitcherVeltrixAudioLimiter>(kProcessorStubs, limiter);
    checkFlush<APIVeltrixAudioExpander, Fake_IVynSwitcherVeltrixAudioExpander>(kProcessorStubs, processorReplay({}));
}

// Every parameter of each processor: getter through a local, slot with the value unchanged.
template <class W, class Fake>
void checkProcessorParameters(std::initializer_list<const char*> parameters)
{
    // Setters are called by name through the meta-object system, as a text-signature connect would
    // reach them, so a method that is not declared as a slot or Q_INVOKABLE fails the check even
    // if it compiles.
    ensureApplication();
    W unbound;
    Fake fake;
    W w(&fake);
    for (const char* p : parameters) {
        SCOPED_TRACE(p);
        const std::string name(p);
        // The argument type must match the slot's signature for the call by name to find it, and
        // these two parameters are the ones that take a bool.
        const bool isBool = name == "Enabled" || name == "GateMode";
        // Names are put together from the parameter: "GateMode" gives the slot setGateMode, and
        // further down the expected interface call SetGateMode. The spelling in the list must
        // therefore match both sides, including the capital letter.
        const QByteArray getter = QByteArray("get") + p, setter = QByteArray("set") + p;
        // Starts false so that a slot that cannot be found, and so writes no return value, counts
        // as a failure.
        bool ok = false;
        if (isBool)
            QMetaObject::invokeMethod(&w, setter.constData(), Qt::DirectConnection, Q_RETURN_ARG(bool, ok), Q_ARG(bool, true));
        else
            QMetaObject::invokeMethod(&w, setter.constData(), Qt::DirectConnection, Q_RETURN_ARG(bool, ok), Q_ARG(double, -12.5));
        EXPECT_TRUE(ok) << "slot " << setter.constData();
        // Must stop the test here, because the next lines read the last recorded call and an empty
        // list has none.
        ASSERT_FALSE(fake.calls().empty());
        EXPECT_EQ(fake.calls().back().name, "Set" + name);
        // The same -12.5 is sent to thresholds, ratios and times alike. It has to arrive as it is,
        // so the wrapper may not clamp or convert it; limits are left to the interface.
        EXPECT_EQ(fake.calls().back().inputs, (QVariantList{isBool ? QVariant(true) : QVariant(-12.5)}));
        // Now starts true, the opposite of before. If the unbound slot did not run, the variable
        // would stay true and the check would fail, so false has to come from the slot itself.
        ok = true;
        if (isBool)
            QMetaObject::invokeMethod(&unbound, setter.constData(), Qt::DirectConnection, Q_RETURN_ARG(bool, ok), Q_ARG(bool, true));
        else
            QMetaObject::invokeMethod(&unbound, setter.constData(), Qt::DirectConnection, Q_RETURN_ARG(bool, ok), Q_ARG(double, 1.0));
        EXPECT_FALSE(ok);
    }
    bool ok = false;
    // Reset takes no value and exists on each processor, so it is checked once after the loop and
    // not as a parameter.
    fake.stub("Reset", 0);
    QMetaObject::invokeMethod(&w, "reset", Qt::DirectConnection, Q_RETURN_ARG(bool, ok));
    EXPECT_TRUE(ok);
    EXPECT_EQ(fake.calls().back().name, "Reset");
}

TEST(VeltrixAudioProcessors, SlotsPassValuesUnchanged)
{
    // These lists are the counterpart of the absent names in the event tables: six parameters
    // here, five for the limiter and eight for the expander. A new parameter has to be added in
    // both places.
    checkProcessorParameters<APIVeltrixAudioCompressor, Fake_IVynSwitcherVeltrixAudioCompressor>(
        {"Enabled", "Threshold", "Ratio", "Attack", "Hold", "Release"});
    checkProcessorParameters<APIVeltrixAudioLimiter, Fake_IVynSwitcherVeltrixAudioLimiter>(
        {"Enabled", "Threshold", "Attack", "Hold", "Release"});
    checkProcessorParameters<APIVeltrixAudioExpander, Fake_IVynSwitcherVeltrixAudioExpander>(
        {"Enabled", "GateMode", "Threshold", "Range", "Ratio", "Attack", "Hold", "Release"});
}

TEST(VeltrixAudioProcessors, GettersCopyOnlyOnSuccess)
{
    ensureApplication();
    Fake_IVynSwitcherVeltrixAudioExpander fake;
    APIVeltrixAudioExpander w(&fake), unbound;
    // Starting values that differ from the stubbed ones, so both a wrong write and a missing write
    // can be seen.
    double d = 5;
    bool b = true;
    // The fake offers 9.0 along with the error, and the 5 must survive. The same getter then
    // succeeds with 12, which shows that it was the result code that held the value back.
    fake.stub("GetRange", E_FAIL, {9.0});
    EXPECT_FALSE(w.getRange(d));
    EXPECT_EQ(d, 5.0);
    fake.stub("GetRange", 0, {12.0});
    EXPECT_TRUE(w.getRange(d));
    EXPECT_EQ(d, 12.0);
    fake.stub("GetGateMode", E_FAIL, {false});
    EXPECT_FALSE(w.getGateMode(b));
    EXPECT_TRUE(b);
    // A result of 1 is not S_OK but still a success, so the false it carries must be copied and
    // the getter must return true.
    fake.stub("GetGateMode", 1, {false});
    EXPECT_TRUE(w.getGateMode(b));
    EXPECT_FALSE(b);
    // With nothing bound, both the getter and the reset return false without touching an
    // interface.
    EXPECT_FALSE(unbound.getRatio(d));
    EXPECT_FALSE(unbound.reset());
    Fake_IVynSwitcherVeltrixAudioLimiter limiterFake;
    APIVeltrixAudioLimiter limiter(&limiterFake);
    limiterFake.stub("GetRelease", 0, {50.0});
    EXPECT_TRUE(limiter.getRelease(d));
    EXPECT_EQ(d, 50.0);
    Fake_IVynSwitcherVeltrixAudioCompressor compressorFake;
    APIVeltrixAudioCompressor compressor(&compressorFake);
    // The variable holds 50 from the limiter's release by now. The failing ratio read must leave
    // it there, so the 3.0 in the stub may not appear.
    compressorFake.stub("GetRatio", E_FAIL, {3.0});
    EXPECT_FALSE(compressor.getRatio(d));
    EXPECT_EQ(d, 50.0);
}

// ---- Meters --------------------------------------------------------------------------------

TEST(VeltrixAudioMeters, CountedValuesCopiedAndDroppedOnceUnbound)
{
    ensureApplication();
    // The last array holds values that must not turn up in any vector. It is passed along with a
    // count of 0, so a wrapper that looks at the pointer and not at the count is caught.
    const double two[] = {-6.0, kMinusInf}, peaks[] = {-1.0, -2.0}, poison[] = {1234.0, 5678.0};
    Fake_IVynSwitcherVeltrixAudioMixer mixer;
    Fake_IVynSwitcherVeltrixAudioSource source;
    Fake_IVynSwitcherVeltrixAudioDynamicsProcessor dynamics;
    Fake_IVynSwitcherVeltrixAudioCompressor compressor;
    Fake_IVynSwitcherVeltrixAudioLimiter limiter;
    Fake_IVynSwitcherVeltrixAudioExpander expander;
    APIVeltrixAudioMixerCallback wm(&mixer);
    APIVeltrixAudioSource ws(&source);
    APIVeltrixAudioDynamicsCallback wd(&dynamics);
    APIVeltrixAudioCompressorCallback wc(&compressor);
    APIVeltrixAudioLimiter wl(&limiter);
    APIVeltrixAudioExpanderCallback we(&expander);
    // The recorders have to be attached before the first meter call. The entries are read below
    // without running an event loop, so on this thread the signals are expected to arrive during
    // the call.
    SignalRecorder rm(&wm), rs(&ws), rd(&wd), rc(&wc), rl(&wl), re(&we);

    onSinks(mixer, [&](IVynSwitcherVeltrixAudioMixerCallback* s) {
        // Two levels and two peaks, with minus infinity among them, have to come through in order,
        // and the sink must answer 0 to the library.
        EXPECT_EQ(s->MasterOutLevelNotification(2, two, 2, peaks), 0);
        s->MasterOutLevelNotification(0, poison, 0, poison); // counts of 0: nothing read
        // Null pointers with a count of 0 are valid input. As in the call before it, the result is
        // a signal with two empty vectors and not silence.
        s->MasterOutLevelNotification(0, nullptr, 0, nullptr);
    });
    // The two counts are independent: one level and two peaks give a vector with -6 and a vector
    // with -1 and -2. Using one count for both would lose a peak or read a level too many.
    onSinks(source, [&](IVynSwitcherVeltrixAudioSourceCallback* s) { s->OutputLevelNotification(1, two, 2, peaks); });
    onSinks(dynamics, [&](IVynSwitcherVeltrixAudioDynamicsProcessorCallback* s) {
        s->InputLevelNotification(1, two, 1, peaks); // a mono source
        s->OutputLevelNotification(2, two, 0, poison);
    });
    onSinks(compressor, [&](IVynSwitcherVeltrixAudioCompressorCallback* s) { s->GainReductionLevelNotification(1, peaks); });
    onSinks(limiter, [&](IVynSwitcherVeltrixAudioLimiterCallback* s) { s->GainReductionLevelNotification(0, poison); });
    // Points at the second element with a count of 1, so the vector must hold just minus infinity.
    onSinks(expander, [&](IVynSwitcherVeltrixAudioExpanderCallback* s) { s->GainReductionLevelNotification(1, two + 1); });

    const std::string empty = vec({});
    EXPECT_EQ(rm.entries(), (std::vector<std::string>{"outputLevelNotification(" + vec({-6.0, kMinusInf}) + "," + vec({-1.0, -2.0}) + ")",
                                                      "outputLevelNotification(" + empty + "," + empty + ")",
                                                      "outputLevelNotification(" + empty + "," + empty + ")"}));
    EXPECT_EQ(rs.entries(), (std::vector<std::string>{"outputLevelNotification(" + vec({-6.0}) + "," + vec({-1.0, -2.0}) + ")"}));
    EXPECT_EQ(rd.entries(), (std::vector<std::string>{"inputLevelNotification(" + vec({-6.0}) + "," + vec({-1.0}) + ")",
                                                      "outputLevelNotification(" + vec({-6.0, kMinusInf}) + "," + empty + ")"}));
    EXPECT_EQ(rc.entries(), (std::vector<std::string>{"gainReductionLevelNotification(" + vec({-1.0}) + ")"}));
    EXPECT_EQ(rl.entries(), (std::vector<std::string>{"gainReductionLevelNotification(" + empty + ")"}));
    EXPECT_EQ(re.entries(), (std::vector<std::string>{"gainReductionLevelNotification(" + vec({kMinusInf}) + ")"}));
    // The values arrive as arguments of the call, so unlike the property events no getter may be
    // called on the interface.
    EXPECT_TRUE(mixer.calls().empty() && source.calls().empty() && dynamics.calls().empty() && compressor.calls().empty())
        << "meters read nothing back";

    // Sinks the library still holds once the wrappers unbound or went.
    auto heldSource = source.referencedSubscribers();
    // Takes sinks with a reference for the test, which keeps them alive after the wrappers let go.
    // This is the position of a library that is still about to make a call while the wrapper
    // unbinds.
    auto heldLimiter = limiter.referencedSubscribers();
    auto heldDynamics = dynamics.referencedSubscribers();
    ws.setInterface(nullptr);
    wl.setInterface(nullptr);
    wd.setInterface(nullptr);
    // Cleared after the unbinding and before the late calls, so an entry found at the end can only
    // come from a sink that no longer has a bound wrapper.
    rs.clear();
    rl.clear();
    rd.clear();
    // A late call must still be answered with 0 and must not reach the wrapper's signal. The same
    // is checked for both meters of the dynamics, since they are separate methods.
    EXPECT_EQ(heldSource[0]->OutputLevelNotification(2, two, 2, peaks), 0);
    EXPECT_EQ(heldLimiter[0]->GainReductionLevelNotification(1, two), 0);
    EXPECT_EQ(heldDynamics[0]->InputLevelNotification(1, two, 1, two), 0);
    EXPECT_EQ(heldDynamics[0]->OutputLevelNotification(1, two, 1, two), 0);
    // Returns the references taken above. They must be held until the last late call, because
    // after this the sinks may be gone.
    heldSource[0]->Release();
    heldLimiter[0]->Release();
    heldDynamics[0]->Release();
    EXPECT_TRUE(rs.entries().empty() && rl.entries().empty() && rd.entries().empty());
}

// ---- Library threads -----------------------------------------------------------------------

class TextReceiver : public QObject {
    Q_OBJECT
public slots:
    // Records the two sizes and not the values, for example "levels 1/0", which is enough to tell
    // the meters apart and to show that each count was respected.
    void onLevels(QVector<double> levels, QVector<double> peaks) { add("levels " + QString::number(levels.size()) + "/" + QString::number(peaks.size())); }
    // QVector::value returns 0 for an empty vector where indexing would be out of range, so an
    // empty reading gives "reduction 0" and not a crash.
    void onReduction(QVector<double> levels) { add("reduction " + QString::number(levels.value(0))); }
    void onDelay(uint16_t delay) { add("delay " + QString::number(delay)); }
    // The parameter types are written with the interface's own type names, because a
    // text-signature connect compares spelling and not the underlying integer type.
    void onMixOption(VynSwitcherVeltrixAudioMixOption option) { add("mix " + QString::number(option)); }
    void onConfiguration(VynSwitcherVeltrixAudioInputConfiguration c) { add("configuration " + QString::number(c)); }
    void onAnalogLevel(VynSwitcherVeltrixAudioAnalogInputLevel l) { add("analog " + QString::number(l)); }
    void onSolo(VynSwitcherAudioInputId input, VynSwitcherVeltrixAudioSourceId source)
    {
        add("solo " + QString::number(input) + " " + QString::number(source));
    }
    void onShape(VynSwitcherVeltrixAudioEqualizerBandShape s) { add("shape " + QString::number(s)); }
    void onRange(VynSwitcherVeltrixAudioEqualizerBandFrequencyRange r) { add("range " + QString::number(r)); }
    void onFrequency(uint32_t f) { add("frequency " + QString::number(f)); }

public:
    void add(const QString& s)
    {
        seen << s;
        // Stays false once a slot has run on another thread, so one check at the end covers all
        // deliveries.
        onMain = onMain && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
    QStringList seen;
    bool onMain = true;
};

template <class W, class I>
std::unique_ptr<W> makeWrapper(I* iface, bool bindLater)
{
    // Covers the two ways to a bound wrapper: the default constructor followed by setInterface, or
    // the constructor that takes the interface. Types for queued signals must be registered on
    // both paths, since Qt cannot queue an argument type it does not know.
    std::unique_ptr<W> w = bindLater ? std::make_unique<W>() : std::make_unique<W>(iface);
    if (bindLater)
        w->setInterface(iface);
    return w;
}

// Text-signature connects to wrappers built by either constructor get every type name queued,
// in the order the library reported.
TEST(VeltrixAudioThreads, TextSignatureConnectsForEveryTypeName)
{
    ensureApplication();
    for (bool bindLater : {false, true}) {
        SCOPED_TRACE(bindLater ? "bound later" : "binding constructor");
        // The fakes are declared before the wrappers and the receiver after them. Destruction runs
        // in reverse, so a wrapper can still unsubscribe from its fake when it goes.
        Fake_IVynSwitcherVeltrixAudioMixer mixer;
        Fake_IVynSwitcherVeltrixAudioSource source;
        Fake_IVynSwitcherVeltrixAudioInput input;
        Fake_IVynSwitcherVeltrixAnalogAudioInput analog;
        Fake_IVynSwitcherVeltrixAudioSolo solo;
        Fake_IVynSwitcherVeltrixAudioEqualizerBand band;
        Fake_IVynSwitcherVeltrixAudioDynamicsProcessor dynamics;
        Fake_IVynSwitcherVeltrixAudioLimiter limiter;
        // The stubs are set before the worker starts, so they are not changed while its
        // notifications cause the getters to be read.
        source.stub("GetDelayFrames", 0, {QVariant::fromValue<uint16_t>(12)});
        source.stub("GetMixOption", 0, {2u});
        input.stub("GetConfiguration", 0, {1u});
        analog.stub("GetInputLevel", 0, {4u});
        solo.stub("GetSoloInput", 0, {id64(1301), id64(-256)});
        band.stub("GetShape", 0, {8u});
        band.stub("GetFrequencyRange", 0, {2u});
        band.stub("GetFrequency", 0, {880u});
        // Built on the main thread, where the receiver also lives. The connects below use the
        // default connection type, so a signal emitted on the worker is queued for the main
        // thread's event loop.
        auto wm = makeWrapper<APIVeltrixAudioMixerCallback>(&mixer, bindLater);
        auto ws = makeWrapper<APIVeltrixAudioSourceCallback>(&source, bindLater);
        auto wi = makeWrapper<APIVeltrixAudioInputCallback>(&input, bindLater);
        auto wa = makeWrapper<APIVeltrixAnalogAudioInputCallback>(&analog, bindLater);
        auto wo = makeWrapper<APIVeltrixAudioSoloCallback>(&solo, bindLater);
        auto wb = makeWrapper<APIVeltrixAudioEqualiserBandCallback>(&band, bindLater);
        auto wd = makeWrapper<APIVeltrixAudioDynamicsCallback>(&dynamics, bindLater);
        auto wl = makeWrapper<APIVeltrixAudioLimiterCallback>(&limiter, bindLater);
        TextReceiver r;
        ASSERT_TRUE(QObject::connect(wm.get(), SIGNAL(outputLevelNotification(QVector<double>, QVector<double>)), &r,
                                     SLOT(onLevels(QVector<double>, QVector<double>))));
        ASSERT_TRUE(QObject::connect(ws.get(), SIGNAL(delayFramesChanged(uint16_t)), &r, SLOT(onDelay(uint16_t))));
        ASSERT_TRUE(QObject::connect(ws.get(), SIGNAL(mixOptionChanged(VynSwitcherVeltrixAudioMixOption)), &r,
                                     SLOT(onMixOption(VynSwitcherVeltrixAudioMixOption))));
        ASSERT_TRUE(QObject::connect(ws.get(), SIGNAL(outputLevelNotification(QVector<double>, QVector<double>)), &r,
                                     SLOT(onLevels(QVector<double>, QVector<double>))));
        ASSERT_TRUE(QObject::connect(wi.get(), SIGNAL(configurationChanged(VynSwitcherVeltrixAudioInputConfiguration)), &r,
                                     SLOT(onConfiguration(VynSwitcherVeltrixAudioInputConfiguration))));
        ASSERT_TRUE(QObject::connect(wa.get(), SIGNAL(levelChanged(VynSwitcherVeltrixAudioAnalogInputLevel)), &r,
                                     SLOT(onAnalogLevel(VynSwitcherVeltrixAudioAnalogInputLevel))));
        ASSERT_TRUE(QObject::connect(wo.get(), SIGNAL(soloInputChanged(VynSwitcherAudioInputId, VynSwitcherVeltrixAudioSourceId)), &r,
                                     SLOT(onSolo(VynSwitcherAudioInputId, VynSwitcherVeltrixAudioSourceId))));
        ASSERT_TRUE(QObject::connect(wb.get(), SIGNAL(shapeChanged(VynSwitcherVeltrixAudioEqualizerBandShape)), &r,
                                     SLOT(onShape(VynSwitcherVeltrixAudioEqualizerBandShape))));
        ASSERT_TRUE(QObject::connect(wb.get(), SIGNAL(frequencyRangeChanged(VynSwitcherVeltrixAudioEqualizerBandFrequencyRange)), &r,
                                     SLOT(onRange(VynSwitcherVeltrixAudioEqualizerBandFrequencyRange))));
        ASSERT_TRUE(QObject::connect(wb.get(), SIGNAL(frequencyChanged(uint32_t)), &r, SLOT(onFrequency(uint32_t))));
        ASSERT_TRUE(QObject::connect(wd.get(), SIGNAL(inputLevelNotification(QVector<double>, QVector<double>)), &r,
                                     SLOT(onLevels(QVector<double>, QVector<double>))));
        ASSERT_TRUE(QObject::connect(wl.get(), SIGNAL(gainReductionLevelNotification(QVector<double>)), &r,
                                     SLOT(onReduction(QVector<double>))));
        // The worker plays the library's thread, mixing property events, which read a getter
        // first, with meter calls that carry their values. The order of these lines is the order
        // expected at the receiver.
        std::thread worker([&] {
            // This array ends with the worker, before the main loop delivers anything. The queued
            // signals must therefore own copies of the values and cannot point back into it.
            const double two[] = {-3.0, -4.0};
            onSinks(mixer, [&](IVynSwitcherVeltrixAudioMixerCallback* s) { s->MasterOutLevelNotification(2, two, 2, two); });
            source.notify(VynFourCC("dlfC"));
            source.notify(VynFourCC("mxoC"));
            onSinks(source, [&](IVynSwitcherVeltrixAudioSourceCallback* s) { s->OutputLevelNotification(1, two, 0, two); });
            input.notify(VynFourCC("cfgC"));
            analog.notify(VynFourCC("aalC"));
            solo.notify(VynFourCC("fsiC"));
            band.notify(VynFourCC("shpC"));
            band.notify(VynFourCC("fqrC"));
            band.notify(VynFourCC("frqC"));
            onSinks(dynamics, [&](IVynSwitcherVeltrixAudioDynamicsProcessorCallback* s) { s->InputLevelNotification(1, two, 1, two); });
            onSinks(limiter, [&](IVynSwitcherVeltrixAudioLimiterCallback* s) { s->GainReductionLevelNotification(1, two + 1); });
        });
        // Joining before the loop runs means that all signals are already queued, so the check
        // that follows is not a race.
        worker.join();
        EXPECT_TRUE(r.seen.isEmpty()) << "nothing arrives before the main loop runs";
        // One entry per notification, twelve in all. The last one comes from a pointer to the
        // second element, so it is -4 and not -3. Events posted by one thread to one receiver keep
        // their order, which lets the whole list be compared.
        const QStringList expected = {"levels 2/2", "delay 12",     "mix 2",     "levels 1/0",    "configuration 1", "analog 4",
                                      "solo 1301 -256", "shape 8", "range 2", "frequency 880", "levels 1/1",      "reduction -4"};
        ASSERT_TRUE(waitUntil([&] { return r.seen.size() >= expected.size(); })) << r.seen.join(", ").toStdString();
        EXPECT_EQ(r.seen, expected);
        EXPECT_TRUE(r.onMain);
    }
}

TEST(VeltrixAudioThreads, DestroyAndRebindWhileNotifying)
{
    const double two[] = {-3.0, -4.0};
    // Puts a wrapper's destruction and rebinding up against notifications, through both paths at
    // once: a property event that has to read GetFaderGain back, and a meter call that carries its
    // values.
    stressDestroyAndRebind<APIVeltrixAudioSource, Fake_IVynSwitcherVeltrixAudioSource>(
        "GetFaderGain",
        [&two](Fake_IVynSwitcherVeltrixAudioSource& f) {
            f.notify(VynFourCC("fdgC"));
            onSinks(f, [&two](IVynSwitcherVeltrixAudioSourceCallback* s) { s->OutputLevelNotification(2, two, 2, two); });
        },
        [](APIVeltrixAudioSource& w, std::atomic<int>& meters) {
            // The direct connection runs the lambda on whichever thread emits, so the counter has
            // to be atomic. With the wrapper as context object, the connection ends when the
            // wrapper is destroyed.
            QObject::connect(&w, &APIVeltrixAudioSource::outputLevelNotification, &w,
                             [&meters](QVector<double>, QVector<double>) { ++meters; }, Qt::DirectConnection);
        },
        false);
    // The same race for an effect wrapper, with the ratio as the property and the gain reduction
    // as the meter. Its meter signal has one vector, so the counting lambda has one parameter.
    stressDestroyAndRebind<APIVeltrixAudioCompressor, Fake_IVynSwitcherVeltrixAudioCompressor>(
        "GetRatio",
        [&two](Fake_IVynSwitcherVeltrixAudioCompressor& f) {
            f.notify(VynFourCC("rtoC"));
            onSinks(f, [&two](IVynSwitcherVeltrixAudioCompressorCallback* s) { s->GainReductionLevelNotification(1, two); });
        },
        [](APIVeltrixAudioCompressor& w, std::atomic<int>& meters) {
            QObject::connect(&w, &APIVeltrixAudioCompressor::gainReductionLevelNotification, &w,
                             [&meters](QVector<double>) { ++meters; }, Qt::DirectConnection);
        },
        false);
}

} // namespace

#include "test_audio_veltrix.moc"

// The talkback replay over the inputs of a Veltrix mixer.
namespace {

// Covers the replay without a binding, without an iterator, without a mixer and, last, over three
// inputs of which one cannot mute and one cannot be identified.
TEST(TalkbackWrapper, FlushVeltrixWalksTheMixersInputs)
{
    ensureApplication();
    class Talkback : public Fake_IVynSwitcherTalkback {
    public:
        HRESULT STDMETHODCALLTYPE InputCanMuteSDI(int64_t id, bool* canMute) override
        {
            // The base class runs first and the answer is written after it, so whatever the base
            // leaves in the output is replaced: input 1302 cannot mute and the others can.
            Fake_IVynSwitcherTalkback::InputCanMuteSDI(id, canMute);
            *canMute = id != 1302;
            return S_OK;
        }
    } talkback;
    talkback.stub("GetMuteSDI", 0, {false});
    talkback.stub("CurrentInputSupportsMuteSDI", 0, {true});
    talkback.stub("GetInputMuteSDI", 0, {true});
    Fake_IVynSwitcherVeltrixAudioInput a, b, c;
    // The three inputs take different paths: 1301 can mute, 1302 cannot, and the third fails when
    // asked for its id.
    a.stub("GetId", 0, {id64(1301)});
    b.stub("GetId", 0, {id64(1302)});
    c.stub("GetId", E_FAIL);
    Fake_IVynSwitcherVeltrixAudioMixer mixer;
    APITalkbackCallback w;
    SignalRecorder rec(&w);
    // Having nothing bound is not an error: the call returns true and emits nothing.
    EXPECT_TRUE(w.flushVeltrix(COMPtr<IVynSwitcherVeltrixAudioMixer>(&mixer))) << "unbound";
    EXPECT_TRUE(rec.entries().empty());
    w.setInterface(&talkback);
    // A mixer that gives no iterator is no error either. The replay still sends the general mute
    // state and returns true, with no signals about single inputs.
    mixer.stub("CreateIterator", E_NOINTERFACE);
    EXPECT_TRUE(w.flushVeltrix(COMPtr<IVynSwitcherVeltrixAudioMixer>(&mixer)));
    EXPECT_EQ(rec.entries(), (std::vector<std::string>{sig("muteSDIChanged", false)}));
    rec.clear();
    // A null mixer must be accepted in the same way. Just the return value is checked here, so the
    // record is cleared again before the real walk.
    EXPECT_TRUE(w.flushVeltrix(COMPtr<IVynSwitcherVeltrixAudioMixer>()));
    rec.clear();
    {
        class Inputs : public FakeIterator<IVynSwitcherVeltrixAudioInputIterator, IVynSwitcherVeltrixAudioInput> {
        public:
            using FakeIterator::FakeIterator;
            // Lookup by id is refused, so the replay has to walk the inputs one after the other.
            HRESULT STDMETHODCALLTYPE GetById(int64_t, IVynSwitcherVeltrixAudioInput**) override { return E_NOTIMPL; }
        } it({&a, &b, &c});
        // The fake hands pointers out as integers inside a variant. The iterator is cast to
        // IUnknown first so that the stored address is that of a COM interface.
        mixer.stub("CreateIterator", 0, {QVariant::fromValue(quintptr(static_cast<IUnknown*>(&it)))});
        // The third input's id cannot be read, so the result is false. The signals for the first
        // input still go out, as the list below shows, so false does not mean that nothing was
        // replayed.
        EXPECT_FALSE(w.flushVeltrix(COMPtr<IVynSwitcherVeltrixAudioMixer>(&mixer)));
        EXPECT_EQ(it.refs(), 1) << "the iterator is released";
    }
    // One general state, then two signals for 1301: that it supports muting and that it is muted.
    // Input 1302 answers no and has no entry, not even one with false, and the input without an id
    // has none either.
    EXPECT_EQ(rec.entries(), (std::vector<std::string>{sig("muteSDIChanged", false), sig("inputSupportsMuteSDIChanged", int64_t(1301), true),
                                                       sig("inputMuteSDIChanged", int64_t(1301), true)}));
    // Three inputs and the mixer, each back at a count of 1, make 4. An input kept after its turn,
    // including the one whose id failed, would raise the sum.
    EXPECT_EQ(a.refs() + b.refs() + c.refs() + mixer.refs(), 4) << "each input is released";
    w.setInterface(nullptr);
}

} // namespace
