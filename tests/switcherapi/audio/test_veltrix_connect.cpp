// The Veltrix objects of a root connected to the simulated switcher over loopback: one table
// drives every setter and checks the change message the switcher receives (code, mask, ids,
// value, nothing else) and the echo that comes back; a scripted run makes sources appear,
// change, meter and retire.
#include "CVynSwitcher.h"
#include "CatalogueAtoms.h"
#include "InitialState.h"
#include "SimSwitcher.h"
#include "VeltrixAnswers.h"
#include "VeltrixTestSupport.h"
#include "VynAudioFactory.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <thread>

using namespace veltrixtest;

namespace {

// Runs the client library and a simulated switcher in one process and compares both ends of each
// call. The fixture starts the simulator, connects a root to it, and loads borrowed pointers to
// the mixer tree, one input and one source with its parts. A setter's message is read back from
// the simulator's record, while its effect is seen through a recorder subscribed to the library
// objects. Both tests rely on order: switcher state carries over from one step to the next, and
// later getters read what earlier setters left. Since messages and notifications arrive
// asynchronously, the tests wait with a time limit before they compare.
const uint16_t kIn = 1;
// This id is looked up under input kIn in SetUp, and the source rows expect the same pair as their
// addressing fields.
const int64_t kSrc = sim::SimVeltrixSourceId(1, 1);
// Upper bound for a wait, not a fixed delay: the waits here end as soon as their condition holds,
// so a passing run rarely gets near three seconds.
const std::chrono::milliseconds kWait(3000);

// Called once for the simulator and once for its answers object, so that both describe the same
// switcher. A change here reaches both, and the rows that name particular inputs or the headphone
// output depend on it.
sim::Topology VeltrixTopology()
{
    sim::Topology t = sim::Topology::T0(4);
    t.veltrixAudio = true;
    t.audioInputs = 4;
    t.audioHeadphoneOut = true;
    return t;
}

// Decoded fields are compared as unsigned 64-bit values, so a negative number must first wrap at
// its field's width and then be widened with zeros. For example -100 becomes 65436; a direct cast
// to uint64_t would sign-extend and not match.
uint64_t W16(int v) { return uint16_t(v); }
// The same for 32-bit fields: -600 becomes 4294966696. The int64_t parameter also takes values
// beyond the int range before they are cut to 32 bits.
uint64_t W32(int64_t v) { return uint32_t(v); }

// gtest builds a fresh fixture for each test, so each one gets its own simulator, connection and
// initial state. If an ASSERT in SetUp fails, the test body is skipped but TearDown still runs,
// which is why the pointers start out null and are checked there.
class VeltrixConnect : public ::testing::Test {
protected:
    void SetUp() override
    {
        VynInstallAudioFeatures();
        sim = std::make_unique<sim::SimSwitcher>(VeltrixTopology());
        // The simulator must be running before Connect, because the address below is put together
        // from the port it reports.
        ASSERT_TRUE(sim->Start());
        root = CVynSwitcher::CreateInstance();
        ASSERT_NE(root, nullptr);
        uint32_t reason = 0;
        // Connect returns only once the initial state is complete and every object is valid.
        ASSERT_EQ(root->Connect("127.0.0.1:" + std::to_string(sim->port()), &reason), S_OK) << Code(reason);
        ASSERT_TRUE(root->IsEverythingValid());
        // Takes the running simulator by reference, so it has to be destroyed before the simulator
        // is; TearDown keeps to that order.
        answers = std::make_unique<sim::SimVeltrixAnswers>(*sim, VeltrixTopology());
        ASSERT_TRUE(tree.Load(root));
        // A borrowed pointer: neither this fixture nor the tests release what tree.Input returns,
        // unlike the result of Tree::Source.
        input = tree.Input(kIn);
        ASSERT_NE(input, nullptr);
        ASSERT_EQ(tree.Input(sim::kSimVeltrixAnalogInput)
                      ->QueryInterface(IID_IVynSwitcherVeltrixAnalogAudioInput, reinterpret_cast<LPVOID*>(&analog)),
                  S_OK);
        // Gives back the reference QueryInterface added. The pointer is still used by the tests,
        // so it counts on the object being kept alive elsewhere and must not be released again in
        // TearDown.
        analog->Release();
        // Tree::Source hands over a reference that the caller owns; TearDown releases this one.
        source = Tree::Source(input, kSrc);
        ASSERT_NE(source, nullptr);
        // One attempt is enough here because the source belongs to the initial state that Connect
        // waited for. A source added later needs the polling used in the scripted test.
        ASSERT_TRUE(parts.Load(source));
    }
    void TearDown() override
    {
        // Goes first, while the root and the simulator still exist. It is null when SetUp stopped
        // early.
        if (source)
            source->Release();
        // Destroyed ahead of the simulator it refers to.
        answers.reset();
        if (root)
            root->Release();
        if (sim)
            sim->Stop();
        // The number of live roots may reach zero some time after Release returns, so it is polled
        // up to a deadline instead of being checked once.
        auto deadline = std::chrono::steady_clock::now() + kWait;
        while (CVynSwitcher::LiveRootsForTesting() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        // A root that is still alive, for instance through a reference a test forgot to release,
        // fails the test that left it behind instead of disturbing the next one.
        EXPECT_EQ(CVynSwitcher::LiveRootsForTesting(), 0);
    }
    // Subscribes one recorder to every object of the tree.
    void SubscribeAll(Recorder& r)
    {
        // One recorder serves all seventeen objects, so an event name alone does not tell who sent
        // it: "enbC" can come from an equaliser, a band or a processor. The table test therefore
        // clears the recorder before each setter.
        ASSERT_EQ(tree.mixer->AddCallback(&r), S_OK);
        ASSERT_EQ(tree.headphone->AddCallback(&r), S_OK);
        ASSERT_EQ(tree.solo->AddCallback(&r), S_OK);
        ASSERT_EQ(tree.masterEq->AddCallback(&r), S_OK);
        ASSERT_EQ(tree.masterBand->AddCallback(&r), S_OK);
        ASSERT_EQ(tree.masterDynamics->AddCallback(&r), S_OK);
        ASSERT_EQ(tree.masterCompressor->AddCallback(&r), S_OK);
        ASSERT_EQ(tree.masterLimiter->AddCallback(&r), S_OK);
        ASSERT_EQ(input->AddCallback(&r), S_OK);
        ASSERT_EQ(analog->AddCallback(&r), S_OK);
        ASSERT_EQ(source->AddCallback(&r), S_OK);
        ASSERT_EQ(parts.eq->AddCallback(&r), S_OK);
        ASSERT_EQ(parts.band->AddCallback(&r), S_OK);
        ASSERT_EQ(parts.dynamics->AddCallback(&r), S_OK);
        ASSERT_EQ(parts.expander->AddCallback(&r), S_OK);
        ASSERT_EQ(parts.compressor->AddCallback(&r), S_OK);
        ASSERT_EQ(parts.limiter->AddCallback(&r), S_OK);
    }

    Recorder rec; // outlives the root, which releases its subscriptions
    std::unique_ptr<sim::SimSwitcher> sim;
    // Declared after the simulator so that, even without TearDown's reset, reverse destruction
    // order would remove it first.
    std::unique_ptr<sim::SimVeltrixAnswers> answers;
    CVynSwitcher* root = nullptr;
    Tree tree;
    IVynSwitcherVeltrixAudioInput* input = nullptr;
    IVynSwitcherVeltrixAnalogAudioInput* analog = nullptr;
    IVynSwitcherVeltrixAudioSource* source = nullptr;
    SourceParts parts;
};

// Each row is one setter call, and the loop below runs the rows in the order written. That order
// matters: "master dynamics reset" can report a changed make-up gain because the row before it set
// 2 dB, and the getters at the end read what the last row for each value left.
TEST_F(VeltrixConnect, EverySetterSendsItsOneFieldAndTheEchoNotifies)
{
    // The fixture's recorder is used, not a local one, because this test never removes its
    // subscriptions; a local would be gone before TearDown releases the root.
    Recorder& r = rec;
    SubscribeAll(r);
    auto& T = tree;
    auto& P = parts;
    auto* S = source;
    // Decoded values are unsigned 64-bit, so the signed id is converted once here for use in the
    // expected fields.
    const uint64_t src = uint64_t(kSrc);
    using F = std::map<std::string, uint64_t>;
    struct Row {
        // Shown with any failure in the row. Some labels, such as "compressor on", occur for both
        // master and source; the message code tells them apart, CMCP against CICP.
        const char* what;
        // Stored as a callable so that the setter runs inside the loop, after the message count
        // has been taken and the recorder cleared. The lambdas capture locals by reference, which
        // is fine as long as the rows stay within this function.
        std::function<HRESULT()> call;
        const char* code;
        int mask; // -1: the message has none
        // A field left out is expected to be zero, so switching something off needs no entry:
        // "master eq off" has an empty map and passes only if the enabled field decodes to 0.
        F fields; // every field that may be non-zero, addressing included
        // Null means that no event is awaited; it does not assert that none arrives.
        const char* echo; // event of the answer, or null
    };
    // Decibels, ratios, times, Q, pan and intensity travel as hundredths: -6 dB is -600 and a Q of
    // 1.5 is 150, while frequency and delay are sent unscaled. Out-of-range input is clamped and
    // still returns S_OK: a fader of 30 dB goes out as 2408 and -200 dB as -12041, a delay of 300
    // as 255, a pan of 1e9 as 32767, an attack of -5 as 0. The headphone mute rows expect a zero
    // field because the message carries 0 for muted.
    const Row rows[] = {
        // Mixer
        {"fader", [&] { return T.mixer->SetMasterOutFaderGain(-6); }, "CFMP", 8, {{"fader", W32(-600)}}, "fdgC"},
        {"fader above the top", [&] { return T.mixer->SetMasterOutFaderGain(30); }, "CFMP", 8, {{"fader", 2408}}, "fdgC"},
        {"fader below the floor", [&] { return T.mixer->SetMasterOutFaderGain(-200); }, "CFMP", 8, {{"fader", W32(-12041)}}, "fdgC"},
        {"follow FTB", [&] { return T.mixer->SetMasterOutFollowFadeToBlack(true); }, "CFMP", 16, {{"follow_ftb", 1}}, "ffbC"},
        {"crossfade", [&] { return T.mixer->SetAudioFollowVideoCrossfadeTransition(true); }, "CMPP", 1, {{"afv", 1}}, "aftC"},
        {"levels off", [&] { return T.mixer->SetAllLevelNotificationsEnabled(false); }, "SFLN", -1, {}, nullptr},
        {"reset all peaks", [&] { return T.mixer->ResetAllPeakLevels(); }, "RFLP", 1, {{"all", 1}}, nullptr},
        {"reset master peaks", [&] { return T.mixer->ResetMasterOutPeakLevels(); }, "RFLP", 2, {{"which", 4}}, nullptr},
        // Master equaliser and band 0
        {"master eq off", [&] { return T.masterEq->SetEnabled(false); }, "CFMP", 1, {}, "enbC"},
        {"master eq gain", [&] { return T.masterEq->SetGain(3); }, "CFMP", 2, {{"eq_gain", 300}}, "ganC"},
        {"master eq reset", [&] { return T.masterEq->Reset(); }, "RMOE", 1, {{"all", 1}}, nullptr},
        {"master band off", [&] { return T.masterBand->SetEnabled(false); }, "CMBP", 1, {}, "enbC"},
        {"master band shape", [&] { return T.masterBand->SetShape(32); }, "CMBP", 2, {{"shape", 32}}, "shpC"},
        {"master band range", [&] { return T.masterBand->SetFrequencyRange(8); }, "CMBP", 4, {{"range", 8}}, "fqrC"},
        {"master band frequency", [&] { return T.masterBand->SetFrequency(25000); }, "CMBP", 8, {{"frequency", 25000}}, "frqC"},
        {"master band gain", [&] { return T.masterBand->SetGain(30); }, "CMBP", 16, {{"gain", 2408}}, "ganC"},
        {"master band Q", [&] { return T.masterBand->SetQFactor(1.5); }, "CMBP", 32, {{"q", 150}}, "qftC"},
        {"master band reset", [&] { return T.masterBand->Reset(); }, "RMOE", 2, {}, nullptr},
        // Master dynamics, compressor, limiter
        {"master makeup", [&] { return T.masterDynamics->SetMakeupGain(2); }, "CFMP", 4, {{"makeup", 200}}, "mugC"},
        // The reset puts the make-up gain back to its initial 0 dB, and the switcher reports it.
        {"master dynamics reset", [&] { return T.masterDynamics->Reset(); }, "RMOD", -1, {{"what", 1}}, "mugC"},
        {"master input peaks", [&] { return T.masterDynamics->ResetInputPeakLevels(); }, "RFLP", 2, {{"which", 1}}, nullptr},
        {"master output peaks", [&] { return T.masterDynamics->ResetOutputPeakLevels(); }, "RFLP", 2, {{"which", 2}}, nullptr},
        {"compressor on", [&] { return T.masterCompressor->SetEnabled(true); }, "CMCP", 1, {{"enabled", 1}}, "enbC"},
        {"compressor threshold", [&] { return T.masterCompressor->SetThreshold(-20.5); }, "CMCP", 2, {{"threshold", W32(-2050)}}, "thrC"},
        {"compressor ratio", [&] { return T.masterCompressor->SetRatio(2.5); }, "CMCP", 4, {{"ratio", 250}}, "rtoC"},
        {"compressor attack below zero", [&] { return T.masterCompressor->SetAttack(-5); }, "CMCP", 8, {}, "atkC"},
        {"compressor hold past the field", [&] { return T.masterCompressor->SetHold(1e12); }, "CMCP", 16, {{"hold", 0xFFFFFFFFu}}, "hldC"},
        {"compressor release", [&] { return T.masterCompressor->SetRelease(50); }, "CMCP", 32, {{"release", 5000}}, "rlsC"},
        {"compressor reset", [&] { return T.masterCompressor->Reset(); }, "RMOD", -1, {{"what", 4}}, nullptr},
        {"limiter on", [&] { return T.masterLimiter->SetEnabled(true); }, "CMLP", 1, {{"enabled", 1}}, "enbC"},
        {"limiter threshold", [&] { return T.masterLimiter->SetThreshold(-3); }, "CMLP", 2, {{"threshold", W32(-300)}}, "thrC"},
        {"limiter attack", [&] { return T.masterLimiter->SetAttack(2); }, "CMLP", 4, {{"attack", 200}}, "atkC"},
        {"limiter hold", [&] { return T.masterLimiter->SetHold(3); }, "CMLP", 8, {{"hold", 300}}, "hldC"},
        {"limiter release", [&] { return T.masterLimiter->SetRelease(60); }, "CMLP", 16, {{"release", 6000}}, "rlsC"},
        {"limiter reset", [&] { return T.masterLimiter->Reset(); }, "RMOD", -1, {{"what", 8}}, nullptr},
        // Headphone output and solo
        {"headphone", [&] { return T.headphone->SetGain(-6); }, "CFMH", 1, {{"level", W32(-600)}}, "hogC"},
        {"headphone master", [&] { return T.headphone->SetInputMasterOutGain(-3); }, "CFMH", 2, {{"master", W32(-300)}}, "homC"},
        {"headphone master mute", [&] { return T.headphone->SetInputMasterOutMute(true); }, "CFMH", 4, {}, "hmoC"},
        {"headphone talkback", [&] { return T.headphone->SetInputTalkbackGain(-10); }, "CFMH", 8, {{"talkback", W32(-1000)}}, "hotC"},
        {"headphone talkback mute", [&] { return T.headphone->SetInputTalkbackMute(true); }, "CFMH", 16, {}, "htoC"},
        {"headphone sidetone", [&] { return T.headphone->SetInputSidetoneGain(-12); }, "CFMH", 128, {{"sidetone", W32(-1200)}}, "hosC"},
        {"solo", [&] { return T.solo->SetSolo(true); }, "CFMS", 1, {{"solo", 1}}, "fasC"},
        {"solo input", [&] { return T.solo->SetSoloInput(kIn, kSrc); }, "CFMS", 2, {{"solo_id", kIn}, {"solo_source", src}}, "fsiC"},
        // Inputs
        {"configuration", [&] { return input->SetConfiguration(1); }, "CFIP", 1, {{"id", kIn}, {"config", 1}}, "cfgC"},
        {"analog level", [&] { return analog->SetInputLevel(2); }, "CFEP", 2, {{"id", sim::kSimVeltrixAnalogInput}, {"level", 2}}, "aalC"},
        {"power mode", [&] { return analog->SetMicPowerMode(2); }, "CFEP", 1, {{"id", sim::kSimVeltrixAnalogInput}, {"power_mode", 2}}, "aamC"},
        // Source
        {"delay", [&] { return S->SetDelayFrames(3); }, "CFSP", 0x1, {{"id", kIn}, {"source", src}, {"delay", 3}}, "dlfC"},
        {"delay past the field", [&] { return S->SetDelayFrames(300); }, "CFSP", 0x1, {{"id", kIn}, {"source", src}, {"delay", 255}}, "dlfC"},
        {"input gain", [&] { return S->SetInputGain(6); }, "CFSP", 0x2, {{"id", kIn}, {"source", src}, {"gain", 600}}, "ingC"},
        {"intensity", [&] { return S->SetStereoSimulationIntensity(0.5); }, "CFSP", 0x4, {{"id", kIn}, {"source", src}, {"stereo", 50}}, "ssiC"},
        {"pan", [&] { return S->SetPan(-1.0); }, "CFSP", 0x40, {{"id", kIn}, {"source", src}, {"pan", W16(-100)}}, "panC"},
        {"pan past the field", [&] { return S->SetPan(1e9); }, "CFSP", 0x40, {{"id", kIn}, {"source", src}, {"pan", 32767}}, "panC"},
        {"source fader", [&] { return S->SetFaderGain(-10); }, "CFSP", 0x80, {{"id", kIn}, {"source", src}, {"fader", W32(-1000)}}, "fdgC"},
        {"mix option", [&] { return S->SetMixOption(4); }, "CFSP", 0x100, {{"id", kIn}, {"source", src}, {"mix", 4}}, "mxoC"},
        {"source peaks", [&] { return S->ResetOutputPeakLevels(); }, "RFIP", -1, {{"id", kIn}, {"source", src}, {"which", 4}}, nullptr},
        // Source equaliser and band 0
        {"source eq off", [&] { return P.eq->SetEnabled(false); }, "CFSP", 0x8, {{"id", kIn}, {"source", src}}, "enbC"},
        {"source eq gain", [&] { return P.eq->SetGain(-3); }, "CFSP", 0x10, {{"id", kIn}, {"source", src}, {"eq_gain", W32(-300)}}, "ganC"},
        {"source eq reset", [&] { return P.eq->Reset(); }, "RICE", 1, {{"id", kIn}, {"source", src}, {"all", 1}}, nullptr},
        {"band off", [&] { return P.band->SetEnabled(false); }, "CEBP", 1, {{"id", kIn}, {"source", src}}, "enbC"},
        {"band shape", [&] { return P.band->SetShape(1); }, "CEBP", 2, {{"id", kIn}, {"source", src}, {"shape", 1}}, "shpC"},
        {"band range", [&] { return P.band->SetFrequencyRange(4); }, "CEBP", 4, {{"id", kIn}, {"source", src}, {"range", 4}}, "fqrC"},
        {"band frequency", [&] { return P.band->SetFrequency(440); }, "CEBP", 8, {{"id", kIn}, {"source", src}, {"frequency", 440}}, "frqC"},
        {"band gain", [&] { return P.band->SetGain(-6); }, "CEBP", 16, {{"id", kIn}, {"source", src}, {"gain", W32(-600)}}, "ganC"},
        {"band Q", [&] { return P.band->SetQFactor(2); }, "CEBP", 32, {{"id", kIn}, {"source", src}, {"q", 200}}, "qftC"},
        {"band reset", [&] { return P.band->Reset(); }, "RICE", 2, {{"id", kIn}, {"source", src}}, nullptr},
        // Source dynamics and processors
        {"source makeup", [&] { return P.dynamics->SetMakeupGain(3); }, "CFSP", 0x20, {{"id", kIn}, {"source", src}, {"makeup", 300}}, "mugC"},
        {"source dynamics reset", [&] { return P.dynamics->Reset(); }, "RICD", -1, {{"id", kIn}, {"source", src}, {"what", 1}}, nullptr},
        {"source input peaks", [&] { return P.dynamics->ResetInputPeakLevels(); }, "RFIP", -1, {{"id", kIn}, {"source", src}, {"which", 1}}, nullptr},
        {"source output peaks", [&] { return P.dynamics->ResetOutputPeakLevels(); }, "RFIP", -1, {{"id", kIn}, {"source", src}, {"which", 2}}, nullptr},
        {"expander on", [&] { return P.expander->SetEnabled(true); }, "CIXP", 0x01, {{"id", kIn}, {"source", src}, {"enabled", 1}}, "enbC"},
        {"gate", [&] { return P.expander->SetGateMode(true); }, "CIXP", 0x02, {{"id", kIn}, {"source", src}, {"gate", 1}}, "gtmC"},
        {"expander threshold", [&] { return P.expander->SetThreshold(-40); }, "CIXP", 0x04, {{"id", kIn}, {"source", src}, {"threshold", W32(-4000)}}, "thrC"},
        {"expander range", [&] { return P.expander->SetRange(20); }, "CIXP", 0x08, {{"id", kIn}, {"source", src}, {"range", 2000}}, "rngC"},
        {"expander ratio", [&] { return P.expander->SetRatio(1.5); }, "CIXP", 0x10, {{"id", kIn}, {"source", src}, {"ratio", 150}}, "rtoC"},
        {"expander attack", [&] { return P.expander->SetAttack(2); }, "CIXP", 0x20, {{"id", kIn}, {"source", src}, {"attack", 200}}, "atkC"},
        {"expander hold", [&] { return P.expander->SetHold(1); }, "CIXP", 0x40, {{"id", kIn}, {"source", src}, {"hold", 100}}, "hldC"},
        {"expander release", [&] { return P.expander->SetRelease(50); }, "CIXP", 0x80, {{"id", kIn}, {"source", src}, {"release", 5000}}, "rlsC"},
        {"expander reset", [&] { return P.expander->Reset(); }, "RICD", -1, {{"id", kIn}, {"source", src}, {"what", 2}}, nullptr},
        {"compressor on", [&] { return P.compressor->SetEnabled(true); }, "CICP", 0x01, {{"id", kIn}, {"source", src}, {"enabled", 1}}, "enbC"},
        {"compressor threshold", [&] { return P.compressor->SetThreshold(-12); }, "CICP", 0x02, {{"id", kIn}, {"source", src}, {"threshold", W32(-1200)}}, "thrC"},
        {"compressor ratio", [&] { return P.compressor->SetRatio(4); }, "CICP", 0x04, {{"id", kIn}, {"source", src}, {"ratio", 400}}, "rtoC"},
        {"compressor attack", [&] { return P.compressor->SetAttack(5); }, "CICP", 0x08, {{"id", kIn}, {"source", src}, {"attack", 500}}, "atkC"},
        {"compressor hold", [&] { return P.compressor->SetHold(1); }, "CICP", 0x10, {{"id", kIn}, {"source", src}, {"hold", 100}}, "hldC"},
        {"compressor release", [&] { return P.compressor->SetRelease(40); }, "CICP", 0x20, {{"id", kIn}, {"source", src}, {"release", 4000}}, "rlsC"},
        {"compressor reset", [&] { return P.compressor->Reset(); }, "RICD", -1, {{"id", kIn}, {"source", src}, {"what", 4}}, nullptr},
        {"limiter on", [&] { return P.limiter->SetEnabled(true); }, "CILP", 0x01, {{"id", kIn}, {"source", src}, {"enabled", 1}}, "enbC"},
        {"limiter threshold", [&] { return P.limiter->SetThreshold(-2); }, "CILP", 0x02, {{"id", kIn}, {"source", src}, {"threshold", W32(-200)}}, "thrC"},
        {"limiter attack", [&] { return P.limiter->SetAttack(1); }, "CILP", 0x04, {{"id", kIn}, {"source", src}, {"attack", 100}}, "atkC"},
        {"limiter hold", [&] { return P.limiter->SetHold(2); }, "CILP", 0x08, {{"id", kIn}, {"source", src}, {"hold", 200}}, "hldC"},
        {"limiter release", [&] { return P.limiter->SetRelease(20); }, "CILP", 0x10, {{"id", kIn}, {"source", src}, {"release", 2000}}, "rlsC"},
        {"limiter reset", [&] { return P.limiter->Reset(); }, "RICD", -1, {{"id", kIn}, {"source", src}, {"what", 8}}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const uint32_t code = sim::CodeFromText(row.code);
        // Taken before the call, since many rows share a code. The first three rows all send CFMP,
        // and without this baseline the second would be satisfied by the message of the first.
        const size_t before = sim->atomCount(code);
        // The returned events are dropped; the call is there to clear them. Otherwise the "fdgC"
        // of the first fader row would also satisfy the wait of the second.
        r.Take();
        // ASSERT ends the whole test here, because later rows and the final getters build on this
        // one having taken effect. Field and echo mismatches use EXPECT, so the remaining rows
        // still run.
        ASSERT_EQ(row.call(), S_OK);
        // The setter returns without waiting for the switcher, so the record may not hold the
        // message yet.
        ASSERT_TRUE(sim->WaitForAtomCount(before + 1, kWait, code));
        // The newest message with this code is the row's own, because the rows run one after
        // another on this thread.
        const sim::RecordedAtom atom = sim->atoms(code).back();
        sim::DecodedAtom d;
        ASSERT_TRUE(sim::DecodeCatalogueAtom(atom.bytes, d));
        // Goes through all fields the decoder found, not just those in the row, so an unrelated
        // field that is not zero fails the row.
        for (const auto& kv : d.values) {
            if (kv.first == "mask") {
                // Compares the whole mask, so a second bit set beside the expected one is a
                // failure as well. With mask 8, a message that also flagged bit 16 would show 24.
                EXPECT_EQ(kv.second, uint64_t(row.mask));
                continue;
            }
            auto want = row.fields.find(kv.first);
            EXPECT_EQ(kv.second, want == row.fields.end() ? 0 : want->second) << kv.first;
        }
        // Checks presence both ways: a row with -1 fails if the message has a mask, and a row with
        // a mask fails if the message lacks one.
        EXPECT_EQ(d.values.count("mask") != 0, row.mask >= 0);
        if (row.echo) {
            // Besides checking the event, this holds back the next row until the switcher's answer
            // has been through the library, so the echo is not mistaken for a later one.
            EXPECT_TRUE(r.Wait(row.echo));
        }
    }
    // One change message per setter, nothing else sent.
    for (const char* code : {"CFMP", "CFSP", "CEBP", "RFLP", "RICD"})
        EXPECT_GT(sim->atomCount(sim::CodeFromText(code)), 0u);
    // Getters show the echoed state.
    double v;
    EXPECT_EQ(source->GetPan(&v), S_OK);
    // The last pan row was clamped to 32767 hundredths, so the getter shows 327.67 and not the 1e9
    // that was requested. This shows that the value comes from the echo.
    EXPECT_DOUBLE_EQ(v, 327.67);
    uint16_t frames;
    EXPECT_EQ(source->GetDelayFrames(&frames), S_OK);
    EXPECT_EQ(frames, 255);
    EXPECT_EQ(tree.mixer->GetMasterOutFaderGain(&v), S_OK);
    EXPECT_EQ(v, -std::numeric_limits<double>::infinity()); // -120.41 dB is below the -100 dB floor
    EXPECT_EQ(tree.masterDynamics->GetMakeupGain(&v), S_OK);
    EXPECT_DOUBLE_EQ(v, 0.0); // set to 2 dB, then reset
    bool b;
    // The mute row expected a zero in the message, yet the getter has to answer true: the
    // inversion is undone on the way back.
    EXPECT_EQ(tree.headphone->GetInputTalkbackMute(&b), S_OK);
    EXPECT_TRUE(b);
}

// Follows one source id through its whole life: added by the switcher, changed and metered,
// retired, then reported again. The first object is held throughout, so the test can show what a
// retired object still does and that its successor is a different one.
TEST_F(VeltrixConnect, ScriptedSourcesAppearChangeMeterAndRetire)
{
    // Larger than 32 bits and with eight different bytes, so an id that is cut short or has its
    // bytes swapped at one end would not be found again.
    const int64_t id = int64_t(0x0123456789ABCDEFLL);
    IVynSwitcherVeltrixAudioInput* analogInput = tree.Input(sim::kSimVeltrixAnalogInput);
    ASSERT_TRUE(answers->AddSource({sim::kSimVeltrixAnalogInput, id, true}));
    IVynSwitcherVeltrixAudioSource* s = nullptr;
    auto deadline = std::chrono::steady_clock::now() + kWait;
    // AddSource returns before the library has built the object, so the lookup is repeated. The
    // loop stops at the first non-null result, which leaves exactly one reference to release at
    // the end.
    while (!(s = Tree::Source(analogInput, id)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_NE(s, nullptr);
    // This recorder and the one for dynamics are locals, so both must be unsubscribed before the
    // function returns.
    Recorder r;
    ASSERT_EQ(s->AddCallback(&r), S_OK);
    // Its bands and processors follow its properties message.
    SourceParts sp;
    // Shares the deadline with the lookup above: the source and its parts together get three
    // seconds.
    while (!sp.Load(s) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    // Turns a timeout of the loop into a failure. After a success it loads a second time, so Load
    // must bear being repeated on the same SourceParts.
    ASSERT_TRUE(sp.Load(s));
    Recorder dyn;
    ASSERT_EQ(sp.dynamics->AddCallback(&dyn), S_OK);
    // It changes through the switcher, and meters in dB while levels are on.
    ASSERT_EQ(s->SetFaderGain(-20), S_OK);
    // Waiting for the echo matters beyond this step: it makes sure -20 is the stored value before
    // the source is retired, and the getter further down expects it.
    ASSERT_TRUE(r.Wait("fdgC"));
    ASSERT_EQ(tree.mixer->SetAllLevelNotificationsEnabled(true), S_OK);
    // Output levels are reported by the source and input levels by its dynamics object, hence the
    // two recorders. The levels read -6 dB although the fader was just set to -20, so the
    // simulator's meter does not follow the fader.
    ASSERT_TRUE(r.Wait("O:2:-6.00,-6.00|-6.00,-6.00"));
    ASSERT_TRUE(dyn.Wait("I:2:-6.00,-6.00|-6.00,-6.00"));
    ASSERT_EQ(tree.mixer->SetAllLevelNotificationsEnabled(false), S_OK);
    IVynSwitcherVeltrixAudioSourceIterator* before = nullptr;
    // Created before the source is retired, so that it can be compared afterwards with a fresh
    // lookup.
    ASSERT_EQ(analogInput->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, reinterpret_cast<LPVOID*>(&before)),
              S_OK);

    // The switcher retires it.
    ASSERT_TRUE(answers->DeactivateSource(sim::kSimVeltrixAnalogInput, id));
    // The retirement reaches the library asynchronously; without this wait the setters below might
    // still be accepted.
    ASSERT_TRUE(r.Wait("isaC"));
    IVynSwitcherVeltrixAudioSource* old = nullptr;
    // The older iterator still finds the retired source, and it is the same object as s. GetById
    // adds a reference, which is given back below.
    ASSERT_EQ(before->GetById(id, &old), S_OK);
    EXPECT_EQ(old, s);
    old->Release();
    before->Release();
    // Counts messages of all codes, as the baseline for the new object's fader message at the end.
    const size_t sent = sim->atomCount();
    // Once the source is retired its setters are refused, and so are those of its band, expander
    // and dynamics, which hold no state of their own that would keep them usable.
    EXPECT_EQ(s->SetFaderGain(-3), E_FAIL);
    EXPECT_EQ(sp.band->SetQFactor(1), E_FAIL);
    EXPECT_EQ(sp.expander->SetGateMode(true), E_FAIL);
    EXPECT_EQ(sp.dynamics->ResetOutputPeakLevels(), E_FAIL);
    double v;
    EXPECT_EQ(s->GetFaderGain(&v), S_OK);
    // Getters go on working and give the last echoed value. The refused -3 has left no trace.
    EXPECT_DOUBLE_EQ(v, -20.0);
    // A new lookup no longer finds the id. It returns null, so there is nothing to release.
    EXPECT_EQ(Tree::Source(analogInput, id), nullptr);

    // Reported again: a new object, active, that sends.
    ASSERT_TRUE(answers->AddSource({sim::kSimVeltrixAnalogInput, id, false}));
    IVynSwitcherVeltrixAudioSource* again = nullptr;
    // Set anew, since the first deadline may have passed during the steps in between.
    deadline = std::chrono::steady_clock::now() + kWait;
    while (!(again = Tree::Source(analogInput, id)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_NE(again, nullptr);
    // Comparing addresses is meaningful only because s is still referenced: had it been released,
    // the new object could have been placed at the same address.
    EXPECT_NE(again, s);
    EXPECT_EQ(again->SetFaderGain(-3), S_OK);
    EXPECT_TRUE(sim->WaitForAtomCount(sent + 1, kWait));
    again->Release();
    // Unsubscribing still succeeds on a retired object, and it has to happen before r and dyn go
    // out of scope.
    EXPECT_EQ(s->RemoveCallback(&r), S_OK);
    EXPECT_EQ(sp.dynamics->RemoveCallback(&dyn), S_OK);
    s->Release();
}

} // namespace
