// The classic audio objects behind the root: what each state message notifies, what each setter
// sends, meters, validity of the initial state, creation rules and reference counts.
#include "AudioTestSupport.h"
#include "CVynSwitcherAudio.h"

#include <limits>

using namespace audiotest;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Reads big-endian: the bytes 0x80 0x00 give 32768. The vector must reach at least to o + 1.
uint16_t Wire16(const Bytes& b, size_t o) { return uint16_t((b[o] << 8) | b[o + 1]); }

// Picks the object that the test body subscribes to. Input3XLR works only if the case's `prime`
// messages first give input 3 a port that has the XLR part.
enum class Target { Mixer, Monitor, Headphone, Input1, Input3XLR, MixMinus, TalkbackProd };

struct EventCase {
    const char* name;
    Target target;
    std::vector<Bytes> prime;  // fed before subscribing
    // Sent twice by the test: the first time must give `expected`, the second time nothing.
    Bytes incoming;
    // Order counts, and an empty list means that the message must be silent.
    std::vector<std::string> expected;
};

// Builds an input state message in which `owner` equals the id unless the case sets it. The map is
// taken by value because both keys are written into it.
Bytes AMIP(uint64_t id, std::map<std::string, uint64_t> v)
{
    v["id"] = id;
    if (!v.count("owner"))
        v["owner"] = id;
    return Atom("AMIP", v);
}

// Each case starts from the state that Connect feeds, so the expected lists depend on it: a master
// gain of 32768 is silent because the input state already has that value. Changing the default
// topology or its initial values can alter which fields count as changed.
std::vector<EventCase> EventCases()
{
    return {
        {"MasterOutInTableOrder", Target::Mixer, {}, Atom("AMMO", {{"gain", 16423}, {"balance", 5000}, {"follow_ftb", 1}}),
         {"pgnC", "balC", "ffbC"}},
        {"MasterOutRepeatNotifiesNothing", Target::Mixer, {}, Atom("AMMO", {{"gain", 32768}}), {}},
        {"CrossfadeFromMixerProperties", Target::Mixer, {}, Atom("AMPP", {{"afv", 1}}), {"aftC"}},
        // The solo input as the initial state has it: only gain and dim change.
        {"MonitorGainBeforeDim", Target::Monitor, {},
         Atom("AMmO", {{"gain", 1000}, {"dim", 1}, {"solo_input", AudioTopology().inputs[0].id}}), {"mgnC", "dimC"}},
        {"MonitorEveryField", Target::Monitor, {},
         Atom("AMmO", {{"enabled", 1}, {"gain", 9}, {"mute", 1}, {"solo", 1}, {"solo_input", 2}, {"dim", 1},
                       {"dim_level", 2500}}),
         {"mneC", "mgnC", "mteC", "solC", "sliC", "dimC", "dmlC"}},
        {"HeadphoneAllFour", Target::Headphone, {},
         Atom("AMHP", {{"gain", 1}, {"program", 2}, {"talkback", 3}, {"sidetone", 4}}),
         {"hogC", "hopC", "hotC", "hosC"}},
        {"HeadphoneUnchanged", Target::Headphone, {}, Atom("AMHP", {}), {}},
        {"InputInTableOrder", Target::Input1, {},
         AMIP(1, {{"port", 1}, {"mix", 2}, {"gain", 100}, {"balance", 0xEC78}}), {"eptC", "mxoC", "ignC", "balC"}},
        {"InputTypeAloneIsSilent", Target::Input1, {}, AMIP(1, {{"type", 1}, {"gain", 32768}}), {}},
        // The dump mixes nothing in (every input starts Off).
        {"InputTally", Target::Input1, {},
         Atom("AMTl", {{"audio_tally[0].id", 1}, {"audio_tally[0].mixed_in", 1}}, {1}), {"imiC"}},
        {"TallyRepeatIsSilent", Target::Input1, {},
         Atom("AMTl", {{"audio_tally[0].id", 1}, {"audio_tally[0].mixed_in", 0}}, {1}), {}},
        {"XLRPartFollowsItsInput", Target::Input3XLR,
         {AMIP(3, {{"type", 2}, {"port", 32}, {"gain", 32768}, {"xlr_available", 1}})},
         AMIP(3, {{"type", 2}, {"port", 32}, {"gain", 32768}, {"xlr_available", 1}, {"xlr", 1}}), {"rtxC"}},
        {"MinusIdWithNewFlagIsHmaCAlone", Target::MixMinus, {},
         Atom("MMOP", {{"mode", 1}, {"modes", 3}, {"has_minus", 1}, {"minus", 4}}), {"hmaC"}},
        {"MinusIdChangeAfterFlag", Target::MixMinus,
         {Atom("MMOP", {{"mode", 1}, {"modes", 3}, {"has_minus", 1}, {"minus", 4}})},
         Atom("MMOP", {{"mode", 1}, {"modes", 3}, {"has_minus", 1}, {"minus", 2}}), {"maiC"}},
        {"MixMinusModes", Target::MixMinus, {}, Atom("MMOP", {{"mode", 2}, {"modes", 1}}), {"ammC", "mmmC"}},
        {"TalkbackChannel", Target::TalkbackProd, {}, Atom("ATMP", {{"channel", 0}, {"mute_sdi", 1}, {"mic_live", 0}}),
         {"tmsC:0", "tmmC:0"}},
        {"TalkbackOtherChannelIsNotOurs", Target::TalkbackProd, {},
         Atom("ATMP", {{"channel", 1}, {"mute_sdi", 1}, {"mic_live", 0}}), {}},
        {"TalkbackInput", Target::TalkbackProd, {},
         Atom("TMIP", {{"channel", 0}, {"input", 1}, {"can_mute", 1}, {"device_mute", 0}, {"mute_sdi", 1}}),
         {"ismC:1", "imsC:1"}},
        {"TalkbackCanMuteAloneIsSilent", Target::TalkbackProd, {},
         Atom("TMIP", {{"channel", 0}, {"input", 2}, {"can_mute", 0}, {"device_mute", 1}}), {}},
        {"TalkbackNewInputEntry", Target::TalkbackProd, {},
         Atom("TMIP", {{"channel", 0}, {"input", 9}, {"mute_sdi", 1}}), {"imsC:9"}},
    };
}

class Events : public AudioRoot, public ::testing::WithParamInterface<EventCase> {};

TEST_P(Events, StateMessageNotifiesChangedFieldsInOrder)
{
    const EventCase& c = GetParam();
    Connect();
    // Fed before the recorder subscribes, so the events these messages cause do not end up in the
    // result.
    FeedAll(c.prime);
    Recorder rec;
    // Starts as a failure, so a target that the switch does not handle is caught by the assertion
    // below.
    HRESULT added = E_FAIL;
    IUnknown* object = nullptr;
    switch (c.target) {
    case Target::Mixer:
        added = Mixer()->AddCallback(&rec);
        break;
    case Target::Monitor:
        added = Monitor()->AddCallback(&rec);
        break;
    case Target::Headphone:
        added = Headphone()->AddCallback(&rec);
        break;
    case Target::Input1:
        added = Input(1)->AddCallback(static_cast<IVynSwitcherAudioInputCallback*>(&rec));
        break;
    case Target::Input3XLR: {
        IVynSwitcherAudioInputXLR* xlr = nullptr;
        ASSERT_EQ(Input(3)->QueryInterface(IID_IVynSwitcherAudioInputXLR, reinterpret_cast<LPVOID*>(&xlr)), S_OK);
        added = xlr->AddCallback(&rec);
        // The XLR part was obtained with its own reference, unlike the borrowed objects of the
        // other cases. It is remembered for release below, since holding it would keep the root
        // alive.
        object = xlr;
        break;
    }
    case Target::MixMinus:
        added = MixMinus()->AddCallback(&rec);
        break;
    case Target::TalkbackProd:
        added = Talkback(kVynTalkbackProduction)->AddCallback(&rec);
        break;
    }
    ASSERT_EQ(added, S_OK);
    Feed(c.incoming);
    // Take also empties the recorder, so the check after the second feed sees only what that feed
    // caused.
    EXPECT_EQ(rec.Take(), c.expected);
    // The same message again: cached, so silent.
    Feed(c.incoming);
    EXPECT_TRUE(rec.Take().empty());
    if (object)
        object->Release();
    // Gives up the fixture's reference while the recorder still exists. The pointer is cleared so
    // that nothing uses it afterwards, and the count of 1 awaited below is the recorder's own.
    root->Release();
    root = nullptr;
    // The objects release their subscribers with the root.
    EXPECT_TRUE(WaitFor([&] { return rec.refs == 1; }));
}

// gtest builds the test names from these strings, so each case needs a unique name made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Audio, Events, ::testing::ValuesIn(EventCases()),
                         [](const ::testing::TestParamInfo<EventCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------
// Setters: one change message, nothing cached.

struct SendCase {
    const char* name;
    // Receives the running fixture as its base class; the ON macro casts it back to Setters.
    std::function<HRESULT(AudioRoot*)> call;
    const char* code; // nullptr: nothing may be sent
    // What the setter must return. A case that sends nothing still checks it.
    HRESULT result;
    // Offsets count from the start of the message, header included, so the content begins at 8.
    // Bytes that a case does not list are not checked.
    std::vector<std::pair<size_t, uint16_t>> u8;  // offset, value
    std::vector<std::pair<size_t, uint16_t>> u16; // offset, value (wire order)
};

// The fixture's getters are protected, and the lambdas in the case table are not members, so these
// short public wrappers are how they reach the objects.
class Setters : public AudioRoot, public ::testing::WithParamInterface<SendCase> {
public:
    // Gives the test body access to the fixture's getters.
    IVynSwitcherAudioMixer* M() { return Mixer(); }
    IVynSwitcherAudioMonitorOutput* Mon() { return Monitor(); }
    IVynSwitcherAudioHeadphoneOutput* Hp() { return Headphone(); }
    IVynSwitcherAudioInput* In(int64_t id) { return Input(id); }
    IVynSwitcherMixMinusOutput* Mm() { return MixMinus(); }
    IVynSwitcherTalkback* Tb(uint32_t k) { return Talkback(k); }
};

// The cast is valid because the test body passes its own `this`, which is a Setters. The lambda
// captures nothing, so an expression may use only `s`, `r` and names visible at namespace level,
// such as kInf.
#define ON(expr) [](AudioRoot* r) { auto* s = static_cast<Setters*>(r); (void)s; return expr; }

// Gains are sent as 32768 * 10^(dB/20) and held to 16 bits: 0 dB is 32768, -6 dB is 16423, +12 dB
// would be about 130000 and becomes 65535, and -200 dB rounds to 0. Balance is scaled by 10000 and
// clamped to -1..1, so 1.5 gives 10000 and -1.5 gives 0xD8F0, which is -10000 as a signed 16-bit
// number.
std::vector<SendCase> SendCases()
{
    // In the "CAM" messages byte 8 is a mask naming the fields to change, so each case expects a
    // single bit there, such as 64 for the dim level. The microphone byte is the inverse of the
    // argument: muting sends 0 and unmuting sends 1. Talkback input 0x10002 goes out as 2, its low
    // 16 bits.
    return {
        {"GainZeroDb", ON(s->M()->SetProgramOutGain(0)), "CAMM", S_OK, {{8, 1}}, {{10, 32768}, {12, 0}}},
        {"GainFarBelow", ON(s->M()->SetProgramOutGain(-200)), "CAMM", S_OK, {{8, 1}}, {{10, 0}}},
        {"GainAboveRange", ON(s->M()->SetProgramOutGain(12)), "CAMM", S_OK, {{8, 1}}, {{10, 65535}}},
        {"GainPlusInfinity", ON(s->M()->SetProgramOutGain(kInf)), "CAMM", S_OK, {{8, 1}}, {{10, 65535}}},
        {"GainMinusInfinity", ON(s->M()->SetProgramOutGain(-kInf)), "CAMM", S_OK, {{8, 1}}, {{10, 0}}},
        {"GainNaNRefused", ON(s->M()->SetProgramOutGain(std::nan(""))), nullptr, E_INVALIDARG, {}, {}},
        {"BalanceClampedRight", ON(s->M()->SetProgramOutBalance(1.5)), "CAMM", S_OK, {{8, 2}}, {{10, 0}, {12, 10000}}},
        {"BalanceClampedLeft", ON(s->M()->SetProgramOutBalance(-1.5)), "CAMM", S_OK, {{8, 2}}, {{12, 0xD8F0}}},
        {"FollowFadeToBlack", ON(s->M()->SetProgramOutFollowFadeToBlack(true)), "CAMM", S_OK, {{8, 4}, {14, 1}}, {}},
        {"Crossfade", ON(s->M()->SetAudioFollowVideoCrossfadeTransition(true)), "CAMP", S_OK, {{8, 1}, {9, 1}}, {}},
        {"LevelsOn", ON(s->M()->SetAllLevelNotificationsEnable(true)), "SALN", S_OK, {{8, 1}}, {}},
        {"ResetAllPeaks", ON(s->M()->ResetAllLevelNotificationPeaks()), "RAMP", S_OK, {{8, 1}, {9, 1}, {12, 0}}, {}},
        {"ResetProgramPeaks", ON(s->M()->ResetProgramOutLevelNotificationPeaks()), "RAMP", S_OK, {{8, 4}, {12, 1}}, {}},
        {"InputGain", ON(s->In(2)->SetGain(-6)), "CAMI", S_OK, {{8, 2}}, {{10, 2}, {14, 16423}}},
        {"InputBalance", ON(s->In(2)->SetBalance(-0.5)), "CAMI", S_OK, {{8, 4}}, {{10, 2}, {16, 0xEC78}}},
        {"InputMixOption", ON(s->In(4)->SetMixOption(VynFourCC("afvv"))), "CAMI", S_OK, {{8, 1}, {12, 2}}, {{10, 4}}},
        {"InputMixOptionUnknown", ON(s->In(4)->SetMixOption(VynFourCC("xxxx"))), nullptr, E_INVALIDARG, {}, {}},
        {"InputResetPeaks", ON(s->In(3)->ResetLevelNotificationPeaks()), "RAMP", S_OK, {{8, 2}}, {{10, 3}}},
        {"MonitorDimLevelClamped", ON(s->Mon()->SetDimLevel(1.5)), "CAMm", S_OK, {{8, 64}}, {{18, 10000}}},
        {"MonitorDimLevelFloor", ON(s->Mon()->SetDimLevel(-0.2)), "CAMm", S_OK, {{8, 64}}, {{18, 0}}},
        {"MonitorEnable", ON(s->Mon()->SetMonitorEnable(true)), "CAMm", S_OK, {{8, 1}, {9, 1}}, {}},
        {"MonitorSoloInput", ON(s->Mon()->SetSoloInput(3)), "CAMm", S_OK, {{8, 16}}, {{14, 3}}},
        {"MonitorSoloUnknownInput", ON(s->Mon()->SetSoloInput(99)), nullptr, E_INVALIDARG, {}, {}},
        {"MonitorResetPeaks", ON(s->Mon()->ResetLevelNotificationPeaks()), "RAMP", S_OK, {{8, 8}, {13, 1}}, {}},
        {"HeadphoneSidetone", ON(s->Hp()->SetInputSidetoneGain(0)), "CAMH", S_OK, {{8, 8}}, {{16, 32768}, {10, 0}}},
        {"HeadphoneTalkback", ON(s->Hp()->SetInputTalkbackGain(-6)), "CAMH", S_OK, {{8, 4}}, {{14, 16423}}},
        {"MixMinusMode", ON(s->Mm()->SetAudioMode(2)), "CMMP", S_OK, {{8, 1}, {9, 0}, {10, 2}}, {}},
        {"MixMinusModeThree", ON(s->Mm()->SetAudioMode(3)), nullptr, E_INVALIDARG, {}, {}},
        {"TalkbackMicrophone", ON(s->Tb(kVynTalkbackEngineering)->SetMicrophoneMuted(true)), "CATM", S_OK,
         {{8, 2}, {9, 1}, {11, 0}}, {}},
        {"TalkbackMicrophoneOn", ON(s->Tb(kVynTalkbackProduction)->SetMicrophoneMuted(false)), "CATM", S_OK,
         {{8, 2}, {9, 0}, {11, 1}}, {}},
        {"TalkbackInputMute", ON(s->Tb(kVynTalkbackProduction)->SetInputMuteSDI(0x10002, true)), "CTIP", S_OK,
         {{8, 1}, {9, 0}, {12, 1}}, {{10, 2}}},
        {"TalkbackUnknownInput", ON(s->Tb(kVynTalkbackProduction)->SetInputMuteSDI(7, true)), nullptr, E_INVALIDARG, {},
         {}},
    };
}

TEST_P(Setters, SendOneChangeMessageAndKeepTheCache)
{
    const SendCase& c = GetParam();
    Connect();
    // Discards whatever was sent while connecting, so that only the setter's own message is
    // counted.
    TakeSent();
    double before = 0;
    ASSERT_EQ(Mixer()->GetProgramOutGain(&before), S_OK);
    EXPECT_EQ(c.call(this), c.result);
    std::vector<Bytes> out = TakeSent();
    // Refused arguments must leave the wire quiet as well as return an error.
    if (!c.code) {
        EXPECT_TRUE(out.empty());
        return;
    }
    ASSERT_EQ(out.size(), 1u);
    const Bytes& a = out[0];
    // The code sits in bytes 4 to 7; two 16-bit reads put it back together, first half on top.
    EXPECT_EQ(Code(uint32_t(Wire16(a, 4)) << 16 | Wire16(a, 6)), c.code);
    ASSERT_GE(a.size(), 12u);
    // The message starts with its own length, which has to match the bytes actually sent.
    EXPECT_EQ(Wire16(a, 0), a.size());
    for (auto& f : c.u8)
        EXPECT_EQ(a[f.first], f.second) << "byte " << f.first;
    for (auto& f : c.u16)
        EXPECT_EQ(Wire16(a, f.first), f.second) << "u16 at " << f.first;
    // No state message was fed, so the programme gain must read as it did before the call, even in
    // the cases that set it. Starting at 1 shows that the getter really wrote the value.
    double after = 1;
    ASSERT_EQ(Mixer()->GetProgramOutGain(&after), S_OK);
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Audio, Setters, ::testing::ValuesIn(SendCases()),
                         [](const ::testing::TestParamInfo<SendCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------------------------

TEST_F(AudioRoot, GettersConvertTheCache)
{
    Connect();
    // A wire gain of 0 has no finite logarithm and reads as minus infinity. 0xEC78 is -5000 as a
    // signed 16-bit number, and divided by 10000 it gives -0.5.
    Feed(Atom("AMMO", {{"gain", 0}, {"balance", 0xEC78}}));
    double v = 1;
    EXPECT_EQ(Mixer()->GetProgramOutGain(&v), S_OK);
    EXPECT_EQ(v, -kInf);
    EXPECT_EQ(Mixer()->GetProgramOutBalance(&v), S_OK);
    EXPECT_DOUBLE_EQ(v, -0.5);
    EXPECT_EQ(Mixer()->GetProgramOutGain(nullptr), E_POINTER);
    Feed(Atom("AMmO", {{"dim_level", 2500}}));
    EXPECT_EQ(Monitor()->GetDimLevel(&v), S_OK);
    // The dim level uses the same scale of 10000, without a sign: 2500 / 10000 = 0.25.
    EXPECT_DOUBLE_EQ(v, 0.25);

    // Type, mix option and port outside their tables fail and leave the output alone.
    Feed(AMIP(2, {{"type", 4}, {"mix", 3}, {"port", 0}}));
    // A recognisable value that none of the three getters may overwrite when it fails.
    uint32_t u = 77;
    EXPECT_EQ(Input(2)->GetType(&u), E_FAIL);
    EXPECT_EQ(Input(2)->GetMixOption(&u), E_FAIL);
    EXPECT_EQ(Input(2)->GetCurrentExternalPortType(&u), E_FAIL);
    EXPECT_EQ(u, 77u);
    Feed(AMIP(2, {{"type", 1}, {"port", 0x100}}));
    EXPECT_EQ(Input(2)->GetType(&u), S_OK);
    EXPECT_EQ(u, VynFourCC("mdpy"));
    EXPECT_EQ(Input(2)->GetCurrentExternalPortType(&u), S_OK);
    // The port type handed out is not the wire value: 0x100 in the message is reported as 0x20.
    EXPECT_EQ(u, 0x20u);
    // Which mix options are accepted depends on the input's current type and port. With type 1 and
    // port 0x100 "onon" is refused; after the change to type 2 and port 1 below, "onon" is
    // accepted and "afvv" refused.
    EXPECT_EQ(Input(2)->SetMixOption(VynFourCC("onon")), E_INVALIDARG);
    EXPECT_EQ(Input(2)->SetMixOption(VynFourCC("offf")), S_OK);
    Feed(AMIP(2, {{"type", 2}, {"port", 1}}));
    EXPECT_EQ(Input(2)->SetMixOption(VynFourCC("afvv")), E_INVALIDARG);
    EXPECT_EQ(Input(2)->SetMixOption(VynFourCC("onon")), S_OK);

    // Mix-minus: a mode byte of 6 reads as 2; the minus id needs its flag.
    Feed(Atom("MMOP", {{"mode", 6}, {"modes", 1}}));
    EXPECT_EQ(MixMinus()->GetAudioMode(&u), S_OK);
    EXPECT_EQ(u, 2u);
    int64_t id = 5;
    // This message did not set has_minus, so there is no id to report.
    EXPECT_EQ(MixMinus()->GetMinusAudioInputId(&id), E_FAIL);
    TakeSent();
    // `modes` says which modes the output offers. With 1 it excludes mode 2, although the same
    // call succeeds in the setter table, where the initial state still applies.
    EXPECT_EQ(MixMinus()->SetAudioMode(2), E_INVALIDARG);
    EXPECT_TRUE(TakeSent().empty());

    // Talkback: microphone-enabled 1 reads as not muted; a mute that cannot be set reads E_FAIL.
    bool b = true;
    EXPECT_EQ(Talkback(kVynTalkbackProduction)->GetMicrophoneMuted(&b), S_OK);
    EXPECT_FALSE(b);
    Feed(Atom("TMIP", {{"channel", 0}, {"input", 2}, {"can_mute", 0}, {"mute_sdi", 1}}));
    EXPECT_EQ(Talkback(kVynTalkbackProduction)->GetInputMuteSDI(2, &b), E_FAIL);
    EXPECT_EQ(Talkback(kVynTalkbackProduction)->SetInputMuteSDI(2, true), E_FAIL);
    // Only the low 16 bits of the id select the input, so 0x70002 is input 2 again.
    EXPECT_EQ(Talkback(kVynTalkbackProduction)->InputCanMuteSDI(0x70002, &b), S_OK);
    EXPECT_FALSE(b);
    // An unknown input gives E_INVALIDARG, while a known one that cannot be muted gives E_FAIL as
    // above. The topology has talkback inputs 1 and 2 only.
    EXPECT_EQ(Talkback(kVynTalkbackProduction)->InputCanMuteSDI(3, &b), E_INVALIDARG);
}

TEST_F(AudioRoot, XLRPartOnlyForExternalRCAPorts)
{
    Connect();
    IVynSwitcherAudioInputXLR* xlr = nullptr;
    // In the initial state input 3 has no port that offers the part. It appears once the message
    // below reports type 2 with port 2048.
    EXPECT_EQ(Input(3)->QueryInterface(IID_IVynSwitcherAudioInputXLR, reinterpret_cast<LPVOID*>(&xlr)),
              E_NOINTERFACE);
    Feed(AMIP(3, {{"type", 2}, {"port", 2048}}));
    ASSERT_EQ(Input(3)->QueryInterface(IID_IVynSwitcherAudioInputXLR, reinterpret_cast<LPVOID*>(&xlr)), S_OK);
    bool b = true;
    // Having the part does not mean the switch is available: without xlr_available the part
    // exists, but both its getter and its setter fail.
    EXPECT_EQ(xlr->HasRCAToXLR(&b), S_OK);
    EXPECT_FALSE(b);
    EXPECT_EQ(xlr->GetRCAToXLREnabled(&b), E_FAIL);
    TakeSent();
    EXPECT_EQ(xlr->SetRCAToXLREnabled(true), E_FAIL);
    EXPECT_TRUE(TakeSent().empty());
    Feed(AMIP(3, {{"type", 2}, {"port", 2048}, {"xlr_available", 1}}));
    // The `xlr` pointer obtained earlier now succeeds, so the part follows its input's latest
    // state and not the state at the time of the query.
    EXPECT_EQ(xlr->SetRCAToXLREnabled(true), S_OK);
    auto out = TakeSent();
    ASSERT_EQ(out.size(), 1u);
    // Mask 8 selects the XLR field, the id follows at offset 10 and the new value is at byte 18.
    EXPECT_EQ(out[0][8], 8);
    EXPECT_EQ(Wire16(out[0], 10), 3);
    EXPECT_EQ(out[0][18], 1);
    xlr->Release();
}

TEST_F(AudioRoot, InitialStateCompletesOnceEveryClassicObjectIsValid)
{
    std::vector<Bytes> dump = sim::BuildInitialState(AudioTopology());
    Bytes tally;
    // Takes the tally out of the dump so that it can be fed last. Erasing invalidates the
    // iterator, so the loop has to stop right there.
    for (auto it = dump.begin(); it != dump.end(); ++it)
        if (sim::AtomCode(*it) == sim::FourCC("AMTl")) {
            tally = *it;
            dump.erase(it);
            break;
        }
    // Without this check, a dump that held no tally would make the rest of the test meaningless.
    ASSERT_FALSE(tally.empty());
    FeedAll(dump);
    EXPECT_FALSE(root->IsEverythingValid()); // no input has its tally yet
    Feed(tally);
    EXPECT_TRUE(root->IsEverythingValid());
}

TEST_F(AudioRoot, MixerIsNotValidWithoutItsOutputs)
{
    std::vector<Bytes> dump = sim::BuildInitialState(AudioTopology());
    // Leaves out the headphone output's state; the capabilities message that announces the output
    // stays in the dump.
    for (auto it = dump.begin(); it != dump.end(); ++it)
        if (sim::AtomCode(*it) == sim::FourCC("AMHP")) {
            dump.erase(it);
            break;
        }
    FeedAll(dump);
    EXPECT_FALSE(root->IsEverythingValid());
    Feed(Atom("AMHP", {}));
    EXPECT_TRUE(root->IsEverythingValid());
    // A second capabilities message makes no second output.
    Bytes amc = sim::MakeAtom("_AMC", 12);
    // Bytes 8 to 10 are filled by hand because this message is built raw, with a size of 12 bytes
    // including its eight-byte header.
    amc[8] = 4;
    amc[9] = amc[10] = 1;
    Feed(amc);
    IVynSwitcherAudioMonitorOutputIterator* it = nullptr;
    ASSERT_EQ(Mixer()->CreateIterator(IID_IVynSwitcherAudioMonitorOutputIterator, reinterpret_cast<LPVOID*>(&it)), S_OK);
    IVynSwitcherAudioMonitorOutput* m = nullptr;
    EXPECT_EQ(it->Next(&m), S_OK);
    m->Release();
    // Exactly one monitor output is left after the repeated message. Asking again past the end
    // keeps giving S_FALSE, so an iterator does not start over.
    EXPECT_EQ(it->Next(&m), S_FALSE);
    EXPECT_EQ(it->Next(&m), S_FALSE);
    it->Release();
    // Starts as a non-null value to show that a refused request clears the output pointer.
    LPVOID other = reinterpret_cast<LPVOID>(1);
    EXPECT_EQ(Mixer()->CreateIterator(IID_IVynSwitcherAudio, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST_F(AudioRoot, InputsAndChannelsAreMadeOnlyBeforeInitialStateComplete)
{
    Connect();
    // Fixes the count before the late message, so the check after it can only fail because of
    // input 40.
    ASSERT_EQ(InputCount(), 4u);
    Feed(AMIP(40, {}));
    EXPECT_EQ(InputCount(), 4u);
    EXPECT_EQ(Input(40), nullptr);

    // A channel without an object stays without one after "InCm"; "TMIP" never creates one.
    CVynSwitcher* r2 = CVynSwitcher::CreateInstance();
    // A second root is needed because the fixture's root has completed its initial state, and the
    // channel has to be absent from the start.
    ASSERT_NE(r2, nullptr);
    // Feeds r2 through the parser directly, as the fixture's helpers act on its own root. The
    // message is taken by value, which gives the parser a buffer of its own.
    auto feed = [&](Bytes b) { TyvClientAtomParser(r2, nullptr, uint16_t(b.size()), b.data()); };
    sim::Topology t = AudioTopology();
    for (const Bytes& a : sim::BuildInitialState(t)) {
        const uint32_t code = sim::AtomCode(a);
        // Byte 8 is the first content byte and holds the channel in both messages; 1 is
        // engineering, 0 production.
        if ((code == sim::FourCC("ATMP") || code == sim::FourCC("TMIP")) && a[8] == 1)
            continue; // no engineering channel
        feed(a);
    }
    feed(Atom("TMIP", {{"channel", 1}, {"input", 1}}));
    feed(Atom("ATMP", {{"channel", 1}}));
    IVynSwitcherTalkbackIterator* it = nullptr;
    ASSERT_EQ(r2->GetTalkbackIterator(&it), S_OK);
    IVynSwitcherTalkback* tb = nullptr;
    EXPECT_EQ(it->GetById(kVynTalkbackEngineering, &tb), E_INVALIDARG);
    // The production channel is found by the same lookup, so the failure above is due to the
    // missing channel and not to the iterator.
    EXPECT_EQ(it->GetById(kVynTalkbackProduction, &tb), S_OK);
    tb->Release();
    it->Release();
    r2->Release();
}

TEST_F(AudioRoot, MetersReachEverySubscriberInDecibelsFullScale)
{
    Connect();
    // One recorder for each object, since the monitor and the inputs produce the same "L:" text
    // and could not be told apart in a shared list.
    Recorder mixer, monitor, in1, in4;
    ASSERT_EQ(Mixer()->AddCallback(&mixer), S_OK);
    ASSERT_EQ(Monitor()->AddCallback(&monitor), S_OK);
    ASSERT_EQ(Input(1)->AddCallback(static_cast<IVynSwitcherAudioInputCallback*>(&in1)), S_OK);
    ASSERT_EQ(Input(4)->AddCallback(static_cast<IVynSwitcherAudioInputCallback*>(&in4)), S_OK);
    // Read before the meters arrive and compared afterwards, to show that a level message leaves
    // the cached gain alone.
    double gain = 0;
    ASSERT_EQ(Mixer()->GetProgramOutGain(&gain), S_OK);

    // Full scale is 8388607, or 0 dB. Half of it, 4194304, gives -6.02 and a tenth, 838861, gives
    // -20.00, while 0 gives minus infinity. Entry i of input_levels belongs to the id in
    // inputs[i], so entry 0 goes to input 4 and entry 2 to input 1. The unknown id 77 is skipped
    // without shifting the entries after it.
    std::map<std::string, uint64_t> v = {{"master_left", 8388607}, {"master_right", 0},
                                         {"master_left_peak", 4194304}, {"master_right_peak", 8388607},
                                         {"monitor_left", 838861}, {"monitor_right", 8388607},
                                         {"monitor_left_peak", 0}, {"monitor_right_peak", 0},
                                         {"inputs[0]", 4}, {"inputs[1]", 77}, {"inputs[2]", 1},
                                         {"input_levels[0].left", 8388607}, {"input_levels[2].right", 8388607}};
    // The two counts are the number of ids and the number of level entries, three each.
    Bytes levels = Atom("AMLv", v, {3, 3});
    Feed(levels);
    EXPECT_EQ(mixer.Take(), std::vector<std::string>{"P:0.00,-inf,-6.02,0.00"});
    EXPECT_EQ(monitor.Take(), std::vector<std::string>{"L:-20.00,0.00,-inf,-inf"});
    EXPECT_EQ(in4.Take(), std::vector<std::string>{"L:0.00,-inf,-inf,-inf"});
    EXPECT_EQ(in1.Take(), std::vector<std::string>{"L:-inf,0.00,-inf,-inf"});
    double after = 1;
    ASSERT_EQ(Mixer()->GetProgramOutGain(&after), S_OK);
    EXPECT_EQ(after, gain);

    // Id count and entry count differ: programme and monitor still, no input.
    Feed(Atom("AMLv", {{"inputs[0]", 4}, {"inputs[1]", 1}}, {2, 1}));
    // Size is checked, not text, because only delivery matters here.
    EXPECT_EQ(mixer.Take().size(), 1u);
    EXPECT_EQ(monitor.Take().size(), 1u);
    EXPECT_TRUE(in4.Take().empty());
    EXPECT_TRUE(in1.Take().empty());

    // A level message longer than its counts say is dropped whole.
    Bytes longer = levels;
    longer.resize(levels.size() + 4, 0);
    // The length field is raised to match the four added bytes. The message thus agrees with its
    // own length, and it is the counts inside that no longer fit.
    longer[0] = uint8_t(longer.size() >> 8);
    longer[1] = uint8_t(longer.size());
    Feed(longer);
    // The earlier calls to Take left all four recorders empty, so a sum of zero means that this
    // message reached nobody.
    EXPECT_EQ(mixer.Count() + monitor.Count() + in1.Count() + in4.Count(), 0u);

    // So is a tally longer than its count says.
    Bytes tally = Atom("AMTl", {{"audio_tally[0].id", 4}, {"audio_tally[0].mixed_in", 1}}, {1});
    Bytes longTally = tally;
    longTally.resize(tally.size() + 4, 0);
    // The low byte is enough, as a tally with one entry is far shorter than 256 bytes.
    longTally[1] = uint8_t(longTally.size());
    Feed(longTally);
    EXPECT_TRUE(in4.Take().empty());
    // The same content at its proper length does notify. This shows both that the longer one was
    // dropped for its length and that it left nothing in the cache, which would have made this
    // message silent.
    Feed(tally);
    EXPECT_EQ(in4.Take(), std::vector<std::string>{"imiC"});

    EXPECT_EQ(Mixer()->RemoveCallback(&mixer), S_OK);
    EXPECT_EQ(Monitor()->RemoveCallback(&monitor), S_OK);
    EXPECT_EQ(Input(1)->RemoveCallback(&in1), S_OK);
    EXPECT_EQ(Input(4)->RemoveCallback(&in4), S_OK);
    EXPECT_EQ(in4.refs, 1);
}

TEST_F(AudioRoot, SubscriptionRules)
{
    Connect();
    Recorder rec;
    IVynSwitcherAudioMixer* m = Mixer();
    EXPECT_EQ(m->AddCallback(nullptr), E_INVALIDARG);
    // Removing a callback that was never added is an error and must not touch its reference count.
    EXPECT_EQ(m->RemoveCallback(&rec), E_INVALIDARG);
    EXPECT_EQ(rec.refs, 1);
    ASSERT_EQ(m->AddCallback(&rec), S_OK);
    // The same callback can be added twice. Each subscription takes its own reference, so the
    // count is 1 + 2 = 3, and each delivers its own copy of the event.
    ASSERT_EQ(m->AddCallback(&rec), S_OK);
    EXPECT_EQ(rec.refs, 3);
    Feed(Atom("AMPP", {{"afv", 1}}));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"aftC", "aftC"}));
    // Ends one of the two subscriptions, so the next change arrives once.
    ASSERT_EQ(m->RemoveCallback(&rec), S_OK);
    // The value has to differ from the last one, or the silence of an unchanged field would hide
    // the remaining subscription.
    Feed(Atom("AMPP", {{"afv", 0}}));
    EXPECT_EQ(rec.Take(), (std::vector<std::string>{"aftC"}));
    EXPECT_EQ(m->RemoveCallback(&rec), S_OK);
    EXPECT_EQ(rec.refs, 1);
}

TEST_F(AudioRoot, HandedOutObjectsKeepTheRootAlive)
{
    Connect();
    IVynSwitcherAudioInput* input = nullptr;
    IVynSwitcherAudioInputIterator* it = nullptr;
    ASSERT_EQ(root->GetAudioInputIterator(&it), S_OK);
    ASSERT_EQ(it->GetById(2, &input), S_OK);
    IVynSwitcherAudioHeadphoneOutput* hp = Headphone();
    // Headphone returns a borrowed pointer; this makes it a real hold that is released further
    // down.
    hp->AddRef();
    // Releasing an object never destroys it: the count is the root's.
    EXPECT_EQ(input->AddRef(), input->Release() + 1);

    // Gives up the fixture's hold on the root. The input, the headphone output and the iterator
    // now keep it alive among them, so the getter below must still work.
    root->Release();
    root = nullptr;
    EXPECT_EQ(CVynSwitcher::LiveRootsForTesting(), 1);
    int64_t id = 0;
    EXPECT_EQ(input->GetAudioInputId(&id), S_OK);
    EXPECT_EQ(id, 2);
    input->Release();
    hp->Release();
    EXPECT_EQ(CVynSwitcher::LiveRootsForTesting(), 1); // the iterator holds its element
    // The iterator counts for itself.
    EXPECT_EQ(it->AddRef(), 2u);
    // Unlike the objects it hands out, the iterator shows its own count: 2 after the extra AddRef
    // and 1 after the matching Release.
    EXPECT_EQ(it->Release(), 1u);
    it->Release();
    // The last reference is gone with the iterator. The count is polled, so the root may be torn
    // down a little after that call returns.
    EXPECT_TRUE(WaitFor([] { return CVynSwitcher::LiveRootsForTesting() == 0; }));
}

TEST_F(AudioRoot, OlderInterfaceVersions)
{
    Connect();
    IVynSwitcherAudioMixer_v6_0* v6 = nullptr;
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherAudioMixer_v6_0, reinterpret_cast<LPVOID*>(&v6)), S_OK);
    TakeSent();
    // The older interface must drive the same path as the current one: one call, one message sent.
    EXPECT_EQ(v6->SetProgramOutGain(0), S_OK);
    EXPECT_EQ(TakeSent().size(), 1u);
    IVynSwitcher* back = nullptr;
    EXPECT_EQ(v6->QueryInterface(IID_IVynSwitcher, reinterpret_cast<LPVOID*>(&back)), S_OK);
    // Going back from the older mixer interface reaches the very pointer the test started from, so
    // the mixer and the root are one object to a caller.
    EXPECT_EQ(back, static_cast<IVynSwitcher*>(root));
    back->Release();
    v6->Release();

    IVynSwitcherAudioInputIterator_v4_0* it = nullptr;
    ASSERT_EQ(root->GetAudioInputIterator_v4_0(&it), S_OK);
    IVynSwitcherAudioInput_v4_0* in = nullptr;
    ASSERT_EQ(it->GetById(3, &in), S_OK);
    int64_t id = 0;
    EXPECT_EQ(in->GetAudioInputId(&id), S_OK);
    EXPECT_EQ(id, 3);
    in->Release();
    it->Release();

    IVynSwitcherMixMinusOutput_v7_5_2* mm = nullptr;
    ASSERT_EQ(MixMinus()->QueryInterface(IID_IVynSwitcherMixMinusOutput_v7_5_2, reinterpret_cast<LPVOID*>(&mm)), S_OK);
    Feed(Atom("MMOP", {{"mode", 2}, {"modes", 3}}));
    uint32_t mode = 0;
    EXPECT_EQ(mm->GetAudioMode(&mode), S_OK);
    // This version speaks in four-character codes where the current one uses small numbers: mode 2
    // reads as "mmom". Writing 2 is refused for the same reason, and "mmop" is accepted.
    EXPECT_EQ(mode, VynFourCC("mmom"));
    TakeSent();
    EXPECT_EQ(mm->SetAudioMode(2), E_INVALIDARG);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(mm->SetAudioMode(VynFourCC("mmop")), S_OK);
    ASSERT_EQ(TakeSent().size(), 1u);
    mm->Release();

    // The oldest talkback versions exist for the production channel alone.
    IVynSwitcherTalkback_v6_9* v69 = nullptr;
    // The root itself hands out the production channel for this version, while the engineering
    // object refuses the same interface.
    ASSERT_EQ(root->QueryInterface(IID_IVynSwitcherTalkback_v6_9, reinterpret_cast<LPVOID*>(&v69)), S_OK);
    IUnknown* none = nullptr;
    EXPECT_EQ(Talkback(kVynTalkbackEngineering)
                  ->QueryInterface(IID_IVynSwitcherTalkback_v6_9, reinterpret_cast<LPVOID*>(&none)),
              E_NOINTERFACE);

    // Written out by hand because it implements an older callback interface than Recorder does.
    // The count starts at 1 for the object on the stack, and Release never deletes it.
    struct OldCallback : IVynSwitcherTalkbackCallback_v6_9 {
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
        {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
        ULONG STDMETHODCALLTYPE Release() override { return --refs; }
        HRESULT STDMETHODCALLTYPE Notify(uint32_t e, int64_t v) override
        {
            events.push_back(Code(e) + ":" + std::to_string(v));
            return S_OK;
        }
        std::atomic<int> refs{1};
        std::vector<std::string> events;
    } old;
    ASSERT_EQ(v69->AddCallback(&old), S_OK);
    Feed(Atom("ATMP", {{"channel", 0}, {"mute_sdi", 1}, {"mic_live", 0}}));
    // The current interface reports "tmsC:0" and "tmmC:0" for this same message; a subscriber of
    // this version hears only the first.
    EXPECT_EQ(old.events, std::vector<std::string>{"tmsC:0"});
    EXPECT_EQ(v69->RemoveCallback(&old), S_OK);
    // The subscription is already gone, so removing it again is an error, and the count checked
    // next stays at 1.
    EXPECT_EQ(v69->RemoveCallback(&old), E_INVALIDARG);
    EXPECT_EQ(old.refs, 1);
    v69->Release();
}

TEST(AudioBuffer, CountsItsOwnReferences)
{
    CVynSwitcherAudio* empty = CVynSwitcherAudio::CreateInstance(0);
    ASSERT_NE(empty, nullptr);
    // A buffer of size 0 is still a valid object, and it gives out a non-null pointer even though
    // there are no bytes to use.
    EXPECT_EQ(empty->GetSize(), 0u);
    void* bytes = nullptr;
    EXPECT_EQ(empty->GetBytes(&bytes), S_OK);
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(empty->GetBytes(nullptr), E_POINTER);
    // Release returns the remaining count, and 0 means that the object is gone. `empty` must not
    // be used after this.
    EXPECT_EQ(empty->Release(), 0u);

    CVynSwitcherAudio* clip = CVynSwitcherAudio::CreateInstance(4096);
    ASSERT_NE(clip, nullptr);
    IVynSwitcherAudio* same = nullptr;
    // A successful query adds a reference, so the buffer is held twice from here on.
    ASSERT_EQ(clip->QueryInterface(IID_IVynSwitcherAudio, reinterpret_cast<LPVOID*>(&same)), S_OK);
    EXPECT_EQ(same, clip);
    // A non-null starting value shows that a failed query clears the output.
    IUnknown* none = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(clip->QueryInterface(IID_IVynSwitcherAudioMixer, reinterpret_cast<LPVOID*>(&none)), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    ASSERT_EQ(clip->GetBytes(&bytes), S_OK);
    static_cast<uint8_t*>(bytes)[4095] = 7; // the whole size is writable
    // Three holds: the one from CreateInstance, the one from the query and this one. The three
    // releases below give them back, and the last destroys the buffer together with its bytes.
    EXPECT_EQ(clip->AddRef(), 3u);
    EXPECT_EQ(clip->Release(), 2u);
    EXPECT_EQ(clip->Release(), 1u);
    EXPECT_EQ(clip->Release(), 0u);
}

} // namespace
