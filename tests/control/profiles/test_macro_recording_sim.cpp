// A macro recorded on the simulated studio switcher through the library: its operations, in the
// order of the steps, in the switcher's macro and in the saved profile; run on a second switcher
// that starts where the first one did, it leads to the state recorded. A step no operation stands
// for is named and left out.
#include "MacroAnswers.h"
#include "MacroSamples.h"
#include "ProfileSimSupport.h"
#include "ProfileVideoSupport.h"
#include "SimSession.h"
#include "TavOpInfo.h"
#include "TransferAnswers.h"
#include "VeltrixAnswers.h"
#include "VynCommonQt.h"
#include "VynSwitcherAudioAPI.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMacroAPI.h"
#include "VynSwitcherMediaAPI.h"
#include "VynSwitcherVideoAPI.h"
#include "VynSwitcherVideoFeaturesAPI.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace profilesim;

namespace {

using Bytes = std::vector<unsigned char>;
// The macro is recorded, downloaded, looked up in the saved profile, uploaded and run under this
// one index, on both switchers.
constexpr uint32_t kSlot = 7;

COMPtr<IVynSwitcherMediaPlayer> firstPlayer(IVynSwitcher* root)
{
    return video::firstOf<IVynSwitcherMediaPlayerIterator, IVynSwitcherMediaPlayer>(
        root, IID_IVynSwitcherMediaPlayerIterator);
}

// The first source of the Veltrix mixer's input 1 (camera 1).
COMPtr<IVynSwitcherVeltrixAudioSource> cameraSource(IVynSwitcher* root)
{
    // The objects are fetched from the outside in: mixer, input 1, its source iterator, then the
    // first source. The && chain stops at the first call that fails, and the pointer returned is
    // then empty.
    COMPtr<IVynSwitcherVeltrixAudioMixer> m;
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> inputs;
    COMPtr<IVynSwitcherVeltrixAudioInput> in;
    COMPtr<IVynSwitcherVeltrixAudioSourceIterator> sources;
    COMPtr<IVynSwitcherVeltrixAudioSource> source;
    if (m.queryFrom(root, IID_IVynSwitcherVeltrixAudioMixer) &&
        m->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, inputs.outVoid()) == S_OK &&
        inputs->GetById(1, in.out()) == S_OK &&
        in->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, sources.outVoid()) == S_OK)
        sources->Next(source.out());
    return source;
}

// One step of the operator's: what it does through the library, the operations the switcher is to
// keep for it, and when the library reports it done.
struct Step {
    // Printed when the step fails, so it should tell the steps apart.
    const char* what;
    // Gets the switcher's root on each call and looks its objects up again from there, so a step
    // holds no interface of its own; the pause, which works on the macro control, is the
    // exception.
    std::function<HRESULT(IVynSwitcher*)> act;
    // In the order the switcher records them. One call may give several, as the still does, and a
    // step the switcher does not keep has an empty list.
    std::vector<const char*> operations;
    // Left empty where the library has no state to report, as for the pause; the test then goes
    // straight on to the next step.
    std::function<bool(IVynSwitcher*)> done;
};

// The order of the steps matters: the cut brings camera 3 to program only because the step before
// put it on preview, and the expected operations are joined in this same order. The control
// pointer is captured without a reference, so the caller must hold the control for as long as it
// uses the steps.
std::vector<Step> studioSteps(IVynSwitcherMacroControl* control)
{
    // These two helpers are captured by value in the steps below, since the returned vector
    // outlives this function and a reference to them would dangle.
    auto block = [](IVynSwitcher* r) { return video::firstBlock(r); };
    auto transition = [](IVynSwitcher* r) {
        return video::query<IVynSwitcherTransitionParameters>(video::firstBlock(r).get(),
                                                              IID_IVynSwitcherTransitionParameters);
    };
    return {
        {"preview camera 3", [=](IVynSwitcher* r) { return block(r)->SetPreviewInput(3); }, {"PreviewInput"},
         [=](IVynSwitcher* r) {
             int64_t in = 0;
             return block(r)->GetPreviewInput(&in) == S_OK && in == 3;
         }},
        {"cut", [=](IVynSwitcher* r) { return block(r)->PerformCut(); }, {"CutTransition"},
         [=](IVynSwitcher* r) {
             // After the cut the former preview source is on program, so camera 3 is awaited here.
             int64_t in = 0;
             return block(r)->GetProgramInput(&in) == S_OK && in == 3;
         }},
        {"mix rate 40",
         [=](IVynSwitcher* r) {
             return video::query<IVynSwitcherTransitionMixParameters>(block(r).get(),
                                                                      IID_IVynSwitcherTransitionMixParameters)
                 ->SetRate(40);
         },
         {"TransitionMixRate"},
         [=](IVynSwitcher* r) {
             // The mix parameters are queried again instead of being kept from the act, so the
             // check reads what the library reports now.
             uint32_t rate = 0;
             return video::query<IVynSwitcherTransitionMixParameters>(block(r).get(),
                                                                      IID_IVynSwitcherTransitionMixParameters)
                        ->GetRate(&rate) == S_OK &&
                    rate == 40;
         }},
        {"next transition a wipe", [=](IVynSwitcher* r) { return transition(r)->SetNextTransitionStyle(kVynTransitionStyleWipe); },
         {"TransitionStyle"},
         [=](IVynSwitcher* r) {
             uint32_t style = 0;
             return transition(r)->GetNextTransitionStyle(&style) == S_OK && style == kVynTransitionStyleWipe;
         }},
        {"still 3 into media player 1",
         [](IVynSwitcher* r) { return firstPlayer(r)->SetSource(kVynMediaPlayerSourceTypeStill, 2); },
         {"MediaPlayerSourceStill", "MediaPlayerSourceStillIndex"},
         [](IVynSwitcher* r) {
             // Stills are counted from zero, so still 3 is index 2. The single SetSource call is
             // recorded as two operations, one for the kind of source and one for the index.
             uint32_t type = 0, index = 0;
             return firstPlayer(r)->GetSource(&type, &index) == S_OK && index == 2;
         }},
        {"key 1 on air", [](IVynSwitcher* r) { return video::key(r, 0)->SetOnAir(true); }, {"KeyOnAir"},
         [](IVynSwitcher* r) {
             bool on = false;
             return video::key(r, 0)->GetOnAir(&on) == S_OK && on;
         }},
        {"downstream key 2 tied", [](IVynSwitcher* r) { return video::dsk(r, 1)->SetTie(true); }, {"DownstreamKeyTie"},
         [](IVynSwitcher* r) {
             // Downstream keys are counted from zero in the call, so key 2 is dsk(r, 1).
             bool tie = false;
             return video::dsk(r, 1)->GetTie(&tie) == S_OK && tie;
         }},
        {"downstream key 1 on air", [](IVynSwitcher* r) { return video::dsk(r, 0)->SetOnAir(true); },
         {"DownstreamKeyOnAir"},
         [](IVynSwitcher* r) {
             bool on = false;
             return video::dsk(r, 0)->GetOnAir(&on) == S_OK && on;
         }},
        {"colour 1 hue 123.4", [](IVynSwitcher* r) { return video::color(r, 2001)->SetHue(123.4); },
         {"ColorGeneratorHue"},
         [](IVynSwitcher* r) {
             // Compared within 0.01, since a fraction such as 123.4 need not come back bit for bit
             // from the switcher's own number format.
             double hue = 0;
             return video::color(r, 2001)->GetHue(&hue) == S_OK && std::abs(hue - 123.4) < 0.01;
         }},
        {"fade-to-black rate 50", [=](IVynSwitcher* r) { return block(r)->SetFadeToBlackRate(50); },
         {"FadeToBlackRate"},
         [=](IVynSwitcher* r) {
             uint32_t rate = 0;
             return block(r)->GetFadeToBlackRate(&rate) == S_OK && rate == 50;
         }},
        {"aux 2 shows camera 5", [](IVynSwitcher* r) { return video::aux(r, 8002)->SetInputSource(5); },
         {"AuxiliaryInput"},
         [](IVynSwitcher* r) {
             int64_t in = 0;
             return video::aux(r, 8002)->GetInputSource(&in) == S_OK && in == 5;
         }},
        {"camera 1 audio fader -6.5 dB", [](IVynSwitcher* r) { return cameraSource(r)->SetFaderGain(-6.5); },
         {"VeltrixAudioMixerInputSourceFaderGain"},
         [](IVynSwitcher* r) {
             // Adding 6.5 to the expected -6.5 gives zero, so this is the distance from the value
             // that was set.
             double gain = 0;
             return cameraSource(r)->GetFaderGain(&gain) == S_OK && std::abs(gain + 6.5) < 0.01;
         }},
        {"camera 1 audio off", [](IVynSwitcher* r) { return cameraSource(r)->SetMixOption(1); },
         {"VeltrixAudioMixerInputSourceMixType"},
         [](IVynSwitcher* r) {
             uint32_t option = 0;
             return cameraSource(r)->GetMixOption(&option) == S_OK && option == 1;
         }},
        {"pause of 5 frames", [control](IVynSwitcher*) { return control->RecordPause(5); }, {"MacroSleep"}, {}},
        // No macro operation names an input: the switcher keeps no step for it.
        {"camera 4 renamed",
         [](IVynSwitcher* r) { return video::inputById(r, 4)->SetLongName(AdaptableString(QStringLiteral("Crane"))); },
         {},
         [](IVynSwitcher* r) {
             AdaptableString name;
             return video::inputById(r, 4)->GetLongName(name) == S_OK && QString(name) == QStringLiteral("Crane");
         }},
    };
}

// Every message of the areas the steps change.
std::string studioDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    // Collects a text for each area that differs and returns an empty string when the two
    // switchers agree. Callers use it both ways: empty means equal, and the text is searched for
    // message codes to see which areas changed.
    std::string out;
    for (const char* code : {"PrgI", "PrvI", "TMxP", "TrSS", "FtbP", "MPCE", "DskB", "DskP", "DskS", "ColV"})
        out += video::stateDifference(a, b, code, {3});
    out += video::stateDifference(a, b, "AuxS", {3});
    out += video::stateDifference(a, b, "KeOn", {2, 4});
    // This message is looked up by its content: the probe carries input 1 at offset 8 and the
    // source id at offset 16, and each switcher's state is asked for the message matching it. Both
    // sources of camera 1 are compared, so a change to the wrong one shows as well.
    sim::Bytes probe = sim::MakeAtom(sim::FourCC("FASP"), 24);
    for (uint64_t source : {uint64_t(sim::SimVeltrixSourceId(1, 1)), uint64_t(sim::SimVeltrixSourceId(1, 2))}) {
        sim::ByteWriter(probe).u16(8, 1).u64(16, source);
        if (a.switcherState().Get(probe) != b.switcherState().Get(probe))
            out += "FASP of camera 1 differs; ";
    }
    return out;
}

// Walks the macro record by record. Each starts with its size and then its operation id, both 16
// bits with the low byte first: the bytes 08 00 05 00 are a record of 8 bytes with id 5, and the
// next one starts 8 bytes on. An id the table does not know is listed as "?", so it still takes
// its place in the comparison.
std::vector<std::string> operationNames(const Bytes& macro)
{
    std::vector<std::string> names;
    for (size_t at = 0; at + 4 <= macro.size();) {
        const size_t size = macro[at] | macro[at + 1] << 8;
        const TavOpInfo* info = TavOpGetInfo(uint16_t(macro[at + 2] | macro[at + 3] << 8));
        names.push_back(info ? info->name : "?");
        // A record cannot be shorter than its own four header bytes. Without this stop a size of 0
        // would leave the position where it is and the loop would not end.
        if (size < 4)
            break;
        at += size;
    }
    return names;
}

// Every operation the switcher records, made by the codec, runs as commands that the switcher
// records as that very operation again: the table agrees with the codec's layouts.
TEST(MacroSteps, EveryRecordedOperationRunsAsCommandsThatRecordItAgain)
{
    const std::vector<uint16_t> ops = sim::SimMacroOperations();
    // Guards the loop below: with an empty or much shortened list it would pass while checking
    // little.
    EXPECT_GE(ops.size(), 100u);
    for (uint16_t id : ops) {
        const TavOpInfo* info = TavOpGetInfo(id);
        ASSERT_NE(info, nullptr) << id;
        const Bytes record = sampleRecord(*info);
        ASSERT_FALSE(record.empty()) << info->name;
        if (id == 6 || id == 7) { // the runner's own: waits and pauses
            EXPECT_TRUE(sim::SimMacroCommandsOf(record.data(), record.size()).empty()) << info->name;
            continue;
        }
        const std::vector<sim::Bytes> commands = sim::SimMacroCommandsOf(record.data(), record.size());
        ASSERT_FALSE(commands.empty()) << info->name;
        // One operation may run as several commands. Each of them alone must record as the whole
        // operation, byte for byte, and not just as its part of it.
        for (const sim::Bytes& c : commands)
            EXPECT_EQ(sim::SimMacroRecordOf(c), record) << info->name << " from " << sim::CodeText(sim::AtomCode(c));
    }
}

class MacroRecordingSim : public ::testing::Test {
protected:
    // The queue is one instance for the whole process and outlives the test, so the switcher
    // interface is cleared here and not carried into the next test.
    void TearDown() override { TransferQueue::GetInstance()->setInterface(nullptr); }
    QTemporaryDir dir;
};

TEST_F(MacroRecordingSim, ARecordedMacroKeepsEveryStepInOrderAndRunsBackToTheRecordedState)
{
    // Both switchers are built from the same topology and checked to be equal before the first
    // step, so what differs later comes from the steps alone.
    const sim::Topology t = sim::Topology::Studio();
    testsupport::SimSession a(t), b(t);
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_EQ(studioDifference(a.sim(), b.sim()), "");
    COMPtr<IVynSwitcherMacroControl> control = video::query<IVynSwitcherMacroControl>(a.root(), IID_IVynSwitcherMacroControl);
    ASSERT_TRUE(control);

    ASSERT_EQ(control->Record(kSlot, AdaptableString(QStringLiteral("Take")), AdaptableString(QStringLiteral("steps"))), S_OK);
    // Record only sends the request. A step made before the switcher reports that it is recording
    // could be missing from the macro.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        VynSwitcherMacroRecordStatus status = 0;
        uint32_t index = 0;
        return control->GetRecordStatus(&status, &index) == S_OK && status != kVynSwitcherMacroRecordStatusIdle;
    }));
    std::vector<std::string> expected;
    const std::vector<Step> steps = studioSteps(control.get());
    // Each step is awaited before the next is sent, which keeps the recorded order certain and
    // lets the cut find camera 3 on preview. The expected list grows alongside, so it holds the
    // operations of all steps in the order they were made.
    for (const Step& s : steps) {
        ASSERT_EQ(s.act(a.root()), S_OK) << s.what;
        if (s.done)
            ASSERT_TRUE(testsupport::waitUntil([&] { return s.done(a.root()); })) << s.what;
        expected.insert(expected.end(), s.operations.begin(), s.operations.end());
    }
    // Everything sent must have reached the switcher before the stop, or the last steps could fall
    // outside the recording.
    ASSERT_TRUE(a.commandsArrived());
    ASSERT_EQ(control->StopRecording(), S_OK);
    // The macro is in its slot only once the simulator has handled the stop; a download before
    // that could find the slot unused.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        sim::SimMacroSlot slot;
        bool used = false;
        return sim::FindSimMacroSlot(a.sim(), kSlot, slot, used) && used;
    }));

    // The switcher's macro holds the steps in order, and names the one it left out.
    COMPtr<IVynSwitcherMacroPool> poolA = video::query<IVynSwitcherMacroPool>(a.root(), IID_IVynSwitcherMacroPool);
    COMPtr<IVynSwitcherMacroPool> poolB = video::query<IVynSwitcherMacroPool>(b.root(), IID_IVynSwitcherMacroPool);
    ASSERT_TRUE(poolA && poolB);
    Bytes recorded;
    {
        // The braces end this transfer helper before the save below reads the macro pool for
        // itself.
        MacroTransfers ta(poolA.get());
        ASSERT_TRUE(ta.download(kSlot, recorded));
    }
    EXPECT_EQ(operationNames(recorded), expected);
    sim::SimMacroState state;
    ASSERT_TRUE(sim::FindSimMacroState(a.sim(), state));
    // Only the renaming of camera 4 has no operation, so its message is the single entry here.
    EXPECT_EQ(state.leftOut, std::vector<std::string>({"CInL"}));

    // The saved profile's macro holds them, by name, in order.
    const QString path = dir.filePath(QStringLiteral("macro.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path, 60000));
    const QString ops = xsel(path, QStringLiteral("/Profile/MacroPool/Macro[@index='%1']/Op/@id").arg(kSlot));
    // Compared by count first, so a lost or doubled operation shows as a number along with the
    // whole list before the names are compared.
    EXPECT_EQ(ops.split('\n').size(), int(expected.size())) << ops.toStdString();
    QStringList names;
    for (const std::string& n : expected)
        names << QString::fromStdString(n);
    EXPECT_EQ(ops.split('\n'), names);

    // Run on the second switcher, the macro leads to the state recorded; the renamed camera keeps
    // its name there.
    const std::string before = studioDifference(a.sim(), b.sim());
    // Shows that the final comparison means something: before the run each of these areas must
    // already differ between the switchers. An area that was equal from the start would match
    // afterwards even if the macro did nothing for it.
    for (const char* area : {"PrgI", "PrvI", "TMxP", "TrSS", "FtbP", "MPCE", "DskP", "DskS", "ColV", "AuxS", "KeOn",
                             "FASP"})
        EXPECT_NE(before.find(area), std::string::npos) << area << " is not compared: " << before;
    {
        MacroTransfers tb(poolB.get());
        // The bytes go up exactly as they were downloaded, so the second switcher runs the
        // recording itself and not a rebuilt copy.
        ASSERT_TRUE(tb.upload(kSlot, QStringLiteral("Take"), QStringLiteral("steps"), recorded));
    }
    COMPtr<IVynSwitcherMacroControl> controlB = video::query<IVynSwitcherMacroControl>(b.root(), IID_IVynSwitcherMacroControl);
    ASSERT_TRUE(controlB);
    ASSERT_EQ(controlB->Run(kSlot), S_OK);
    // Run returns before the macro is through, and the macro has a pause in it, so the states are
    // compared again and again until they agree or ten seconds have passed.
    EXPECT_TRUE(testsupport::waitUntil([&] { return studioDifference(a.sim(), b.sim()).empty(); }, 10000))
        << studioDifference(a.sim(), b.sim());
    AdaptableString name;
    ASSERT_EQ(video::inputById(b.root(), 4)->GetLongName(name), S_OK);
    EXPECT_EQ(QString(name), QStringLiteral("Camera 4"));
}

} // namespace
