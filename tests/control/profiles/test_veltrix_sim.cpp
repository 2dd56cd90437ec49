// The Veltrix audio mixer of a profile against the simulated switcher: what a save writes (one
// table of xmlstarlet expressions), an input's configuration set and awaited before its sources,
// the wait when the switcher never reports the change, and profiles of the other mixer kind.
#include "COMPtr.h"
#include "ProfileSimSupport.h"
#include "ProfileTaskSupport.h"
#include "ProfileTreeGUI.h"
#include "ProfileVeltrixAudioMixer.h"
#include "SimSession.h"
#include "VeltrixAnswers.h"
#include "VynSwitcherAudioAPI.h"
#include "VynSwitcherInterfaceIds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cmath>
#include <thread>
#include <map>
#include <string>

using namespace profilesim;

namespace {

// Most tests here run against this switcher. The headphone output matters as much as the mixer:
// soloOf() looks for the solo on the first headphone output, and changeMixer() returns false at
// once when it finds none.
sim::Topology veltrix()
{
    sim::Topology t = sim::Topology::T0(4);
    t.veltrixAudio = true;
    t.audioInputs = 2;
    t.audioHeadphoneOut = true;
    return t;
}

// Shares the base and the two audio inputs with veltrix() but carries the classic mixer. It gives
// the test that swaps profiles between mixer kinds a target whose mixer does not match the file.
sim::Topology classic()
{
    sim::Topology t = sim::Topology::T0(4);
    t.classicAudio = true;
    t.audioInputs = 2;
    return t;
}

// The save table spells this id out as 1101 in its paths and expected values, so the two must
// agree. The atom checks compare it with a 16-bit field, so it has to fit in 16 bits as well.
constexpr int64_t kAnalog = sim::kSimVeltrixAnalogInput;

// Walks from the root to the mixer, its input iterator and the input again on each call, so a
// caller inside a polling wait does not hold on to an input from an earlier round. If the mixer or
// the iterator is not to be had, the result is an empty pointer, which callers test before use.
COMPtr<IVynSwitcherVeltrixAudioInput> inputOf(IVynSwitcher* root, int64_t id)
{
    COMPtr<IVynSwitcherVeltrixAudioMixer> m;
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> it;
    COMPtr<IVynSwitcherVeltrixAudioInput> in;
    if (m.queryFrom(root, IID_IVynSwitcherVeltrixAudioMixer) &&
        m->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, it.outVoid()) == S_OK && it)
        it->GetById(id, in.out());
    return in;
}

// Goes one level below inputOf(): the source is looked up within its input, so both ids are
// needed. An empty input ends the lookup early and gives an empty source.
COMPtr<IVynSwitcherVeltrixAudioSource> sourceOf(IVynSwitcher* root, int64_t input, int64_t id)
{
    COMPtr<IVynSwitcherVeltrixAudioInput> in = inputOf(root, input);
    COMPtr<IVynSwitcherVeltrixAudioSourceIterator> it;
    COMPtr<IVynSwitcherVeltrixAudioSource> s;
    if (in && in->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, it.outVoid()) == S_OK && it)
        it->GetById(id, s.out());
    return s;
}

// Returns 0 when the input is absent. The tests compare with 2, so a missing input reads as "not
// changed yet" and a polling wait simply tries again.
uint32_t configurationOf(IVynSwitcher* root, int64_t input)
{
    uint32_t c = 0;
    COMPtr<IVynSwitcherVeltrixAudioInput> in = inputOf(root, input);
    if (in)
        in->GetConfiguration(&c);
    return c;
}

double faderOf(IVynSwitcher* root, int64_t input, int64_t source)
{
    // A start value far from the gains the tests look for. If no source is found, 1000 + 10.25 =
    // 1010.25 is nowhere near the 0.01 tolerance, so a missing source cannot pass as a restored
    // fader.
    double g = 1000;
    COMPtr<IVynSwitcherVeltrixAudioSource> s = sourceOf(root, input, source);
    if (s)
        s->GetFaderGain(&g);
    return g;
}

// Takes the first headphone output the iterator gives and asks that output, not the mixer, for its
// solo interface. The pointer is empty when there is no output or when the output does not answer
// to the solo interface.
COMPtr<IVynSwitcherVeltrixAudioSolo> soloOf(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherVeltrixAudioMixer> m;
    COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutputIterator> it;
    COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput> out;
    COMPtr<IVynSwitcherVeltrixAudioSolo> solo;
    if (m.queryFrom(root, IID_IVynSwitcherVeltrixAudioMixer) &&
        m->CreateIterator(IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator, it.outVoid()) == S_OK && it &&
        it->Next(out.out()) == S_OK)
        solo.queryFrom(out.get(), IID_IVynSwitcherVeltrixAudioSolo);
    return solo;
}

// Both ids must match: a solo on the same input's first source still gives false. The ids start at
// 0, so values left unwritten do not match either.
bool soloesSecondAnalogSource(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherVeltrixAudioSolo> solo = soloOf(root);
    int64_t input = 0, source = 0;
    return solo && solo->GetSoloInput(&input, &source) == S_OK && input == kAnalog &&
           source == sim::SimVeltrixSourceId(kAnalog, 2);
}

// The analog input goes stereo, its first source's fader to -10.25 dB, and the headphones solo
// its second source.
bool changeMixer(IVynSwitcher* root)
{
    // Fetched before anything is set, so a switcher without a headphone solo is turned down with
    // its mixer unchanged.
    COMPtr<IVynSwitcherVeltrixAudioSolo> solo = soloOf(root);
    if (!solo)
        return false;
    solo->SetSoloInput(kAnalog, sim::SimVeltrixSourceId(kAnalog, 2));
    COMPtr<IVynSwitcherVeltrixAudioInput> in = inputOf(root, kAnalog);
    COMPtr<IVynSwitcherVeltrixAudioSource> s = sourceOf(root, kAnalog, sim::SimVeltrixSourceId(kAnalog, 1));
    if (!in || !s)
        return false;
    s->SetFaderGain(-10.25);
    // The value 2 is the one a save writes as "Stereo", as the table in the save test expects.
    in->SetConfiguration(2);
    // The setters only send; the getters show the new values once the switcher has reported them.
    // Waiting for all three together keeps a save that follows from catching a half-changed mixer.
    // The fader test adds 10.25, so a gain of -10.25 gives 0.
    return testsupport::waitUntil([&] {
        return configurationOf(root, kAnalog) == 2 &&
               std::abs(faderOf(root, kAnalog, sim::SimVeltrixSourceId(kAnalog, 1)) + 10.25) < 0.01 &&
               soloesSecondAnalogSource(root);
    });
}

// The expected value is text even for counts, because the query result is compared as a string.
struct SaveRow {
    const char* expr;
    const char* expected;
};

// Saves a mixer altered by changeMixer() and then queries the file row by row. The rows pin
// element order and attribute counts as well as values, so a new attribute on a counted element
// breaks its row. The long number expected for SoloInput/@source is the id that changeMixer()
// soloed, SimVeltrixSourceId(kAnalog, 2).
TEST(VeltrixSave, WritesTheMixerWithItsEffectsInputsSourcesAndHeadphones)
{
    const char* mixer = "/Profile/VeltrixAudioMixer";
    // Selects by id instead of position, so the rows built on it do not depend on where the analog
    // input stands among the three.
    const char* analog = "/Profile/VeltrixAudioMixer/AudioInputs/AudioInput[@id='1101']";
    // %1 the mixer, %2 the analog input.
    const SaveRow rows[] = {
        {"count(/Profile/AudioMixer)", "0"},
        {"count(%1)", "1"},
        {"count(%1/@*)", "3"},
        {"name(%1/*[1])", "MasterOutEqualizer"},
        {"name(%1/*[2])", "MasterOutDynamicsProcessor"},
        {"name(%1/*[3])", "AudioInputs"},
        {"name(%1/*[4])", "AudioHeadphoneOutputs"},
        {"count(%1/MasterOutEqualizer/EqualizerBand)", "4"},
        {"%1/MasterOutEqualizer/EqualizerBand[4]/@index", "3"},
        {"count(%1/MasterOutEqualizer/EqualizerBand[1]/@*)", "7"},
        {"%1/MasterOutEqualizer/EqualizerBand[1]/@frequencyRange", "Low"},
        {"%1/MasterOutEqualizer/EqualizerBand[2]/@frequencyRange", "MidLow"},
        {"count(%1/MasterOutDynamicsProcessor/*)", "2"},
        {"name(%1/MasterOutDynamicsProcessor/*[1])", "Compressor"},
        {"name(%1/MasterOutDynamicsProcessor/*[2])", "Limiter"},
        {"count(%1/AudioInputs/AudioInput)", "3"},
        {"%2/@configuration", "Stereo"},
        {"name(%2/@*[1])", "configuration"},
        {"count(%2/AudioSource)", "2"},
        {"name(%2/*[1])", "Analog"},
        {"count(%2/Analog/@level)", "1"},
        {"count(//XLR)", "0"},
        {"count(%1/AudioInputs/AudioInput[1]/Analog)", "0"},
        {"%2/AudioSource[1]/@faderGain", "-10.25"},
        {"count(%2/AudioSource[1]/@*)", "6"},
        {"%2/AudioSource[2]/@stereoSimulationIntensity", "0.5"},
        {"count(%2/AudioSource[1]/Equalizer/EqualizerBand)", "3"},
        {"count(%2/AudioSource[1]/DynamicsProcessor/*)", "3"},
        {"name(%2/AudioSource[1]/DynamicsProcessor/*[1])", "Expander"},
        {"name(%2/AudioSource[1]/DynamicsProcessor/*[3])", "Limiter"},
        {"count(%2/AudioSource[1]/DynamicsProcessor/Expander/@*)", "8"},
        {"count(%1/AudioHeadphoneOutputs/AudioHeadphoneOutput)", "1"},
        {"%1/AudioHeadphoneOutputs/AudioHeadphoneOutput/@index", "0"},
        {"count(%1/AudioHeadphoneOutputs/AudioHeadphoneOutput/@Solo)", "1"},
        {"%1/AudioHeadphoneOutputs/AudioHeadphoneOutput/SoloInput/@id", "1101"},
        {"%1/AudioHeadphoneOutputs/AudioHeadphoneOutput/SoloInput/@source", "72057594038209794"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("veltrix.xml"));
    {
        // The session lives only in this block. The queries below need the file alone, so the
        // simulated switcher is gone before they run.
        testsupport::SimSession s(veltrix());
        ASSERT_TRUE(s.ok()) << s.error();
        ASSERT_TRUE(changeMixer(s.root()));
        ASSERT_TRUE(saveFrom(s.root(), path));
    }
    // The rows are checked with EXPECT, so one wrong row does not hide the others, and the
    // expression is printed to tell which one failed.
    for (const SaveRow& row : rows) {
        QString expr = QString::fromLatin1(row.expr);
        // Replacing text, unlike QString::arg(), does not mind a row that lacks one or both
        // placeholders. For example, "count(%1/@*)" becomes
        // "count(/Profile/VeltrixAudioMixer/@*)", and a row that starts at /Profile stays as it
        // is.
        expr.replace(QLatin1String("%1"), QLatin1String(mixer)).replace(QLatin1String("%2"), QLatin1String(analog));
        EXPECT_EQ(xsel(path, expr), QString::fromLatin1(row.expected)) << expr.toStdString();
    }
}

TEST(VeltrixSave, AHeadphoneOutputWithoutSoloWritesNeitherSoloNorItsInputAndIsNoFailure)
{
    QTemporaryDir dir;
    sim::Topology t = veltrix();
    // This mask is the one difference from the topology of the table test above, where the same
    // output is saved with a Solo attribute and a SoloInput element.
    t.veltrixHeadphoneFeatures = 0xE;
    testsupport::SimSession s(t);
    ASSERT_TRUE(s.ok()) << s.error();
    const QString path = dir.filePath(QStringLiteral("nosolo.xml"));
    // Carries the "no failure" half of the test: an output that has no solo must not make the save
    // as a whole fail.
    ASSERT_TRUE(saveFrom(s.root(), path));
    const char* output = "/Profile/VeltrixAudioMixer/AudioHeadphoneOutputs/AudioHeadphoneOutput";
    // The output element itself must be there. Without this check, the two zero counts below would
    // also be met by a file with no headphone output at all.
    EXPECT_EQ(xsel(path, QStringLiteral("count(%1)").arg(QLatin1String(output))), QStringLiteral("1"));
    EXPECT_EQ(xsel(path, QStringLiteral("count(%1/@Solo)").arg(QLatin1String(output))), QStringLiteral("0"));
    EXPECT_EQ(xsel(path, QStringLiteral("count(%1/SoloInput)").arg(QLatin1String(output))), QStringLiteral("0"));
}

// Switcher a is changed and saved, while b keeps its initial state and receives the profile. Both
// the final state of b and the order of the commands it recorded are checked.
TEST(VeltrixRestore, AnInputsConfigurationIsAwaitedBeforeItsSourcesAreApplied)
{
    QTemporaryDir dir;
    testsupport::SimSession a(veltrix());
    testsupport::SimSession b(veltrix());
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_TRUE(changeMixer(a.root()));
    const QString path = dir.filePath(QStringLiteral("veltrix.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));
    // Drops what b recorded while its session started, so the positions and counts below belong to
    // the restore alone.
    b.sim().ClearRecording();
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
    // Only failures that mention audio count here; the profile covers other areas too, and those
    // are not this test's concern.
    for (const QString& f : failures)
        EXPECT_FALSE(f.contains(QLatin1String("Audio"))) << f.toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return configurationOf(b.root(), kAnalog) == 2 &&
               std::abs(faderOf(b.root(), kAnalog, sim::SimVeltrixSourceId(kAnalog, 1)) + 10.25) < 0.01;
    }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return soloesSecondAnalogSource(b.root()); })) << "the headphones' solo input";
    // The configuration change of the analog input went out once, before its sources' changes.
    size_t configuration = 0, firstSource = 0, configurations = 0;
    // Raised before use, so positions start at 1 and a 0 in firstSource can mean "none seen yet".
    size_t i = 0;
    for (const sim::RecordedAtom& atom : b.sim().atoms()) {
        ++i;
        const std::string code = atom.codeText();
        // Bytes 10 and 11 hold the input id, high byte first: 1101 is 0x044D and arrives as 4 and
        // 77, and (4 << 8) | 77 gives 1101 again. Changes to other inputs are passed over.
        if (code == "CFIP" && ((atom.bytes[10] << 8) | atom.bytes[11]) == kAnalog) {
            ++configurations;
            configuration = i;
        }
        if (code == "CFSP" && ((atom.bytes[10] << 8) | atom.bytes[11]) == kAnalog && !firstSource)
            firstSource = i;
    }
    EXPECT_EQ(configurations, 1u);
    // Also fails when no source change arrived, because firstSource is then still 0.
    EXPECT_GT(firstSource, configuration);
}

// A media player's source offers Off and AFV: a profile's On for it is not sent and fails its
// attribute by name, while the rest of the source is restored and the player keeps following video.
TEST(VeltrixRestore, AMixOptionTheSourceDoesNotOfferFailsItsAttributeUnsent)
{
    QTemporaryDir dir;
    testsupport::SimSession s(sim::Topology::VeltrixAudioPage());
    ASSERT_TRUE(s.ok()) << s.error();
    const int64_t input = sim::kSimVeltrixMediaPlayerInput, id = sim::SimVeltrixSourceId(input, 1);
    const QString path = dir.filePath(QStringLiteral("mp1.xml"));
    writeFile(path, profile(QStringLiteral("<VeltrixAudioMixer><AudioInputs><AudioInput id=\"%1\">"
                                           "<AudioSource id=\"%2\" mixOption=\"On\" faderGain=\"-5\"/>"
                                           "</AudioInput></AudioInputs></VeltrixAudioMixer>")
                                .arg(input)
                                .arg(id)
                                .toUtf8()));
    s.sim().ClearRecording();
    QStringList failures;
    // Starts as the opposite of what is expected, so the check below shows that the restore really
    // reported a failure.
    bool success = true;
    ASSERT_TRUE(restoreTo(s.root(), path, failures, success));
    EXPECT_FALSE(success);
    const QString all = failures.join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("'mixOption' property"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("'faderGain'"))) << all.toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return std::abs(faderOf(s.root(), input, id) + 5) < 0.01; }));
    // The loop below looks for something that must be absent, which proves nothing until the
    // commands already sent have reached the simulator.
    ASSERT_TRUE(s.commandsArrived());
    // CFSP atoms are expected here, since the fader gain travels in one. Bit 0 of byte 8 marks a
    // mix option within the atom, so that bit is what must be clear.
    for (const sim::RecordedAtom& a : s.sim().atoms(sim::FourCC("CFSP")))
        EXPECT_EQ(a.bytes[8] & 1, 0) << "a mix option was sent";
    // Starts at 0, so an option that was never written cannot pass for the 4 expected below, the
    // value the player has while it follows video.
    uint32_t option = 0;
    COMPtr<IVynSwitcherVeltrixAudioSource> source = sourceOf(s.root(), input, id);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->GetMixOption(&option), S_OK);
    EXPECT_EQ(option, 4u);
}

// The empty handler takes the place of the simulator's answer to CFIP, so b never sees its
// configuration change. The restore then has to give up on that one attribute, name it, and still
// go on to the sources.
TEST(VeltrixRestore, AConfigurationNeverReportedFailsAfterTheWaitAndTheSourcesStillArrive)
{
    QTemporaryDir dir;
    testsupport::SimSession a(veltrix());
    testsupport::SimSession b(veltrix());
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_TRUE(changeMixer(a.root()));
    const QString path = dir.filePath(QStringLiteral("veltrix.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));
    // The switcher takes the change and never reports it.
    b.sim().SetHandler(sim::FourCC("CFIP"), [](sim::SimSwitcher&, const sim::RecordedAtom&) {});
    QStringList failures;
    bool success = true;
    // Started right before the restore, so the elapsed time covers the whole wait. It is a lower
    // bound only: the rest of the restore adds to it.
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
    EXPECT_GE(timer.elapsed(), qint64(VeltrixAudioInputConfigurationWait::kTimeoutMs));
    EXPECT_FALSE(success);
    EXPECT_TRUE(failures.join('\n').contains(QStringLiteral("'AudioInput' node 'configuration' property")))
        << failures.join('\n').toStdString();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return std::abs(faderOf(b.root(), kAnalog, sim::SimVeltrixSourceId(kAnalog, 1)) + 10.25) < 0.01; }));
    // Confirms that the change really was swallowed; otherwise the failure checked above would
    // have had another cause.
    EXPECT_NE(configurationOf(b.root(), kAnalog), 2u);
}

TEST(VeltrixRestore, ADisconnectEndsTheConfigurationWaitAtOnce)
{
    QTemporaryDir dir;
    testsupport::SimSession a(veltrix());
    testsupport::SimSession b(veltrix());
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_TRUE(changeMixer(a.root()));
    const QString path = dir.filePath(QStringLiteral("veltrix.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));
    TaskEnd loaded;
    // Load and restore run as separate tasks here, because the test needs the restore task itself
    // in hand to disconnect in the middle of it.
    ASSERT_TRUE(run(new ProfileTaskLoadFromFile(path, b.root()), loaded));
    ASSERT_TRUE(loaded.success);
    // The switcher takes the change, never reports it, and goes away while the restore waits.
    b.sim().SetHandler(sim::FourCC("CFIP"), [](sim::SimSwitcher&, const sim::RecordedAtom&) {});
    // Needed before the restore starts, so that the wait for CFIP below answers to the restore's
    // own command and not to an earlier one.
    b.sim().ClearRecording();
    // The test owns this task and deletes it at the end, after the last use of failures().
    auto* restore = new ProfileTaskRestoreToApi(loaded.tree, path, b.root());
    TaskEnd restored;
    watch(restore, restored);
    // The arrival of CFIP shows that the restore has sent the configuration and has come to its
    // wait. Disconnecting earlier would exercise a different path.
    ASSERT_TRUE(b.sim().WaitForAtom(sim::FourCC("CFIP"), sim::Millis(5000)));
    QElapsedTimer sinceDisconnect;
    sinceDisconnect.start();
    b.sim().Disconnect();
    ASSERT_TRUE(waitForEnd(restore, restored, 20000));
    // The clock starts at the disconnect, a little after the wait began, so a wait that ran its
    // full time would show slightly less than the timeout. If the disconnect came 50 ms into it,
    // the result would be the timeout minus 50, which the margin of 100 still catches.
    EXPECT_LT(sinceDisconnect.elapsed(), qint64(VeltrixAudioInputConfigurationWait::kTimeoutMs) - 100);
    EXPECT_TRUE(restore->failures().join('\n').contains(QStringLiteral("'configuration' property")))
        << restore->failures().join('\n').toStdString();
    delete restore;
}

TEST(VeltrixRestore, TheWaitHoldsWhileSourcesComeAndGo)
{
    QTemporaryDir dir;
    testsupport::SimSession a(veltrix());
    testsupport::SimSession b(veltrix());
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    ASSERT_TRUE(changeMixer(a.root()));
    const QString path = dir.filePath(QStringLiteral("veltrix.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));
    // Extra sources of the analog input appear and retire on the library's thread all along.
    std::mutex mutex;
    // Lets the test wake the churn thread at once, while wait_for() gives up the mutex so that
    // `stop` can be set.
    std::condition_variable stopped;
    bool stop = false;
    // The thread uses b and the three locals above by reference, so it must be joined before any
    // of them goes away. It holds the mutex except while it waits, and `stop` is read and written
    // only under that mutex.
    std::thread churn([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // Runs through 3 to 40 and starts again at 3. Numbers 1 and 2 are left out because they
        // are the analog input's own sources, which the profile restores.
        for (uint8_t k = 3; !stop; k = uint8_t(k == 40 ? 3 : k + 1)) {
            sim::SimVeltrixSource extra{uint16_t(kAnalog), sim::SimVeltrixSourceId(uint16_t(kAnalog), k), false};
            b.sim().SendAtoms(sim::BuildVeltrixSourceState(extra));
            // The removal atom names the input at offset 8 and the source at offset 16; the 8
            // bytes of the source id end exactly at its size of 24.
            sim::Bytes gone = sim::MakeAtom(sim::FourCC("FASD"), 24);
            sim::ByteWriter(gone).u16(8, uint16_t(kAnalog)).u64(16, uint64_t(extra.id));
            b.sim().SendAtom(gone);
            // One pair a millisecond, until the restore has ended.
            stopped.wait_for(lock, std::chrono::milliseconds(1), [&] { return stop; });
        }
    });
    QStringList failures;
    bool success = false;
    // Kept in a variable and asserted only after the join. A failing ASSERT here would return with
    // the thread still joinable, and the destructor of std::thread would then end the whole test
    // program.
    const bool ended = restoreTo(b.root(), path, failures, success);
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    stopped.notify_all();
    churn.join();
    ASSERT_TRUE(ended);
    for (const QString& f : failures)
        EXPECT_FALSE(f.contains(QLatin1String("'AudioSource'"))) << f.toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return configurationOf(b.root(), kAnalog) == 2 &&
               std::abs(faderOf(b.root(), kAnalog, sim::SimVeltrixSourceId(kAnalog, 1)) + 10.25) < 0.01;
    }));
}

// Runs both directions: the Veltrix profile into the classic switcher and the classic profile into
// the Veltrix one. The foreign mixer must appear in the skipped list, not among the failures, and
// none of its commands may be sent.
TEST(VeltrixRestore, AProfileOfTheOtherMixerKindRestoresNothingOfItAndNamesItSkipped)
{
    QTemporaryDir dir;
    testsupport::SimSession v(veltrix());
    testsupport::SimSession c(classic());
    ASSERT_TRUE(v.ok()) << v.error();
    ASSERT_TRUE(c.ok()) << c.error();
    const QString fromVeltrix = dir.filePath(QStringLiteral("veltrix.xml"));
    const QString fromClassic = dir.filePath(QStringLiteral("classic.xml"));
    ASSERT_TRUE(saveFrom(v.root(), fromVeltrix));
    ASSERT_TRUE(saveFrom(c.root(), fromClassic));
    // Each row pairs a target with the file of the other kind, the element name expected as
    // skipped, and the command codes that must stay silent. The target is a pointer because the
    // sessions belong to the test.
    struct Row {
        testsupport::SimSession* target;
        QString path;
        const char* skipped;
        const char* quietCodes[3];
    } rows[] = {
        {&c, fromVeltrix, "VeltrixAudioMixer", {"CFIP", "CFSP", "CFMP"}},
        {&v, fromClassic, "AudioMixer", {"CAMI", "CAMM", "CAMm"}},
    };
    for (Row& row : rows) {
        row.target->sim().ClearRecording();
        QStringList failures, skipped;
        bool success = false;
        ASSERT_TRUE(restoreTo(row.target->root(), row.path, failures, success, &skipped));
        EXPECT_TRUE(skipped.contains(QLatin1String(row.skipped))) << row.skipped << ": " << skipped.join(',').toStdString();
        for (const QString& f : failures)
            EXPECT_FALSE(f.contains(QLatin1String("Audio"))) << f.toStdString();
        // The zero counts that follow mean something only once the commands sent so far have
        // arrived.
        ASSERT_TRUE(row.target->commandsArrived());
        for (const char* code : row.quietCodes)
            EXPECT_EQ(row.target->sim().atomCount(sim::CodeFromText(code)), 0u) << code;
    }
}

} // namespace
