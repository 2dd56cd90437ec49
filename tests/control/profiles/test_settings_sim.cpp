// "Settings" and "VideoMode" against the simulated switcher: what a save writes (one table of
// xmlstarlet expressions), the order in which a video-mode restore reaches the switcher (suspend,
// then the automatic mode or the mode change), the clip memory split, applied only when it
// changed and never in part, mix-minus modes and talkback mutes, and input renames whose label
// uploads run while the restore waits for the transfer queue.
#include "MediaTransferQueue.h"
#include "ProfileSettings.h"
#include "ProfileSimSupport.h"
#include "ProfileTaskSupport.h"
#include "ProfileTreeGUI.h"
#include "SimSession.h"
#include "Settings.h"
#include "VynProducts.h"
#include "VynSwitcherPrivate.h"
#include "VynCommonQt.h"
#include "VynSwitcherAudioAPI.h"
#include "VynSwitcherInterfaceIds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace profilesim;

namespace {

// The profile name of a mode code, or empty.
QByteArray modeName(uint32_t mode)
{
    // The first pair with the value wins. A code that is not in the table gives an empty name,
    // which compares unequal to the mode a test expects, so an unknown mode shows up as a plain
    // mismatch.
    for (const ProfilePropertyEnum::Pair& p : kVideoModePairs)
        if (p.value == mode)
            return p.name;
    return {};
}

// Both variants start from the same four-input base. The full one adds two clips, one multiview,
// one serial port that takes GVG and the selectable SD, 3G and HD settings. The expected counts in
// the tests follow from these numbers, so a change here has to be carried into the save table and
// into the clip, multiview and remote tests.
sim::Topology settingsTopology(bool full)
{
    sim::Topology t = sim::Topology::T0(4);
    if (!full)
        return t;
    t.sdMethodSelectable = true;
    t.sdi3gSelectable = true;
    t.clips = 2;
    t.multiviews = 1;
    t.hdModeSelectable = true;
    t.serialPort = 1;
    t.serialGvg = true;
    return t;
}

// The position of the first recorded atom of this code after `from`, or -1.
long indexOf(const std::vector<sim::RecordedAtom>& atoms, const char* code, long from = 0)
{
    // The start is inclusive, and a negative one is raised to 0, so a -1 from an earlier failed
    // search scans from the beginning. With the atoms SCTR, CVdM, SCTR, a search for SCTR gives 0,
    // CVdM gives 1, and SCTR from 1 gives 2.
    for (size_t i = size_t(std::max(0l, from)); i < atoms.size(); ++i)
        if (atoms[i].code == sim::CodeFromText(code))
            return long(i);
    return -1;
}

// Waits until the simulator has the suspension and the resumption at the restore's end, so every
// command of the restore has arrived.
bool waitForResume(sim::SimSwitcher& s)
{
    // The count runs from the last clearing of the recording, so that has to happen right before
    // the restore, as the fixture's restore() does. The first SCTR is the suspension and the
    // second the resumption.
    return testsupport::waitUntil([&] { return s.atomCount(sim::FourCC("SCTR")) >= 2; });
}

// Holds what the tests share: a temporary folder for the profiles and the steps of writing one and
// restoring it. The simulator session belongs to each test body, because the topologies differ.
class SettingsSim : public ::testing::Test {
protected:
    // Some tests hand the queue the switcher of a session that lives in the test body. The queue
    // is a singleton, so the pointer is cleared after each test to keep it out of the next one.
    void TearDown() override { TransferQueue::GetInstance()->setInterface(nullptr); }

    // Writes the profile of `areas` as `name` in the test's folder, clears what the switcher
    // recorded and restores the profile to it; false when the restore did not run.
    bool restore(testsupport::SimSession& session, const char* name, const QByteArray& areas, QStringList& failures,
                 bool& success)
    {
        const QString path = dir.filePath(QLatin1String(name));
        writeFile(path, profile(areas));
        // Cleared after the setup and directly before the restore, so later atom counts cover the
        // restore alone. Otherwise commands of the test's own preparation, such as switching the
        // automatic mode on, would be counted too.
        session.sim().ClearRecording();
        // The return value tells that the restore ran, not that it went well. Tests with content
        // that must be refused therefore assert true here and then expect `success` to be false.
        return restoreTo(session.root(), path, failures, success);
    }

    QTemporaryDir dir;
};

// `full` picks which of the two saved profiles the row is checked against. `expected` is compared
// as text, so counts and booleans are written as strings, like "2" or "true".
struct SaveRow {
    bool full;
    const char* expr;
    const char* expected;
};

// Saves one profile from the full topology and one from the plain topology, then runs each
// expression against the file it belongs to. The plain rows mostly ask for a count of 0: a feature
// the switcher lacks must leave no element or attribute behind, not an empty one.
TEST_F(SettingsSim, SaveWritesTheSettingsAndTheModeAndLeavesOutWhatTheSwitcherLacks)
{
    // XPath positions count from 1 while the saved indexes count from 0, so Clip[2] has index 1
    // and Window[10] has index 9. The rows with name() pin the order of elements and attributes,
    // which a count would not notice.
    const SaveRow rows[] = {
        {true, "name(/Profile/Settings/following-sibling::*[1])", "VideoMode"},
        {true, "count(/Profile/Settings/@videoMode)", "0"},
        {true, "/Profile/VideoMode/@videoMode", "1080i50"},
        {true, "boolean(/Profile/Settings/@downConvertMode)", "true"},
        {true, "boolean(/Profile/Settings/@SDI3GOutputLevel)", "true"},
        {true, "name(/Profile/Settings/@*[1])", "downConvertMode"},
        {true, "/Profile/Settings/@abDirect", "False"},
        {true, "/Profile/Settings/@cameraAux", "-1"},
        {true, "count(/Profile/Settings/MediaPool/Clips/Clip)", "2"},
        {true, "/Profile/Settings/MediaPool/Clips/Clip[2]/@index", "1"},
        {true, "count(/Profile/Settings/MediaPool/Clips/Clip[1]/@maxFrameCount)", "1"},
        {true, "/Profile/Settings/UpstreamKeys/@sizeLink", "True"},
        {true, "name(/Profile/Settings/*[1])", "MultiViewVideoModes"},
        {true, "name(/Profile/Settings/*[2])", "DownConvertedHDVideoModes"},
        {true, "count(/Profile/Settings/MultiViewVideoModes/MultiViewVideoMode)", "2"},
        {true, "/Profile/Settings/MultiViewVideoModes/MultiViewVideoMode[@coreVideoMode='1080i50']/@multiViewVideoMode",
         "1080i50"},
        {true, "count(/Profile/Settings/DownConvertedHDVideoModes/DownConvertedHDVideoMode)", "2"},
        {true,
         "/Profile/Settings/DownConvertedHDVideoModes/DownConvertedHDVideoMode[@coreVideoMode='1080i50']/"
         "@downConvertedHDVideoMode",
         "1080i50"},
        {false, "count(/Profile/Settings/MultiViewVideoModes)", "0"},
        {true, "count(/Profile/Settings/MultiViews/MultiView)", "1"},
        {true, "/Profile/Settings/MultiViews/MultiView/@index", "0"},
        {true, "/Profile/Settings/MultiViews/MultiView/@layout", "ProgramTop"},
        {true, "count(/Profile/Settings/MultiViews/MultiView/@LayoutID)", "0"},
        {true, "count(/Profile/Settings/MultiViews/MultiView/@vuMeterOpacity)", "0"},
        {true, "count(/Profile/Settings/MultiViews/MultiView/Windows/Window)", "10"},
        {true, "/Profile/Settings/MultiViews/MultiView/Windows/Window[10]/@index", "9"},
        {true, "count(/Profile/Settings/MultiViews/MultiView/Windows/Window[1]/@input)", "1"},
        {true, "count(/Profile/Settings/MultiViews/MultiView/Windows/Window/@vuMeterEnabled)", "0"},
        {false, "count(/Profile/Settings/MultiViews)", "0"},
        {true, "count(/Profile/Settings/Inputs/Input)", "4"},
        {true, "/Profile/Settings/Inputs/Input[1]/@id", "1"},
        {true, "/Profile/Settings/Inputs/Input[1]/@shortName", "CAM1"},
        {true, "name(/Profile/Settings/Inputs/Input[1]/@*[last()])", "externalPortType"},
        {true, "count(/Profile/Settings/Remotes/Remote)", "1"},
        {true, "/Profile/Settings/Remotes/Remote/@index", "0"},
        {true, "boolean(/Profile/Settings/Remotes/Remote/@function)", "true"},
        {false, "count(/Profile/Settings/Remotes)", "0"},
        {false, "count(/Profile/Settings/DownConvertedHDVideoModes)", "0"},
        {false, "count(/Profile/Settings/@downConvertMode)", "0"},
        {false, "count(/Profile/Settings/@SDI3GOutputLevel)", "0"},
        {false, "count(/Profile/Settings/MediaPool)", "0"},
        {false, "/Profile/VideoMode/@videoMode", "1080i50"},
    };
    for (bool full : {true, false}) {
        // Each variant gets its own simulator and its own file, so nothing from the full save can
        // satisfy a row of the plain one.
        testsupport::SimSession a(settingsTopology(full));
        ASSERT_TRUE(a.ok()) << a.error();
        const QString path = dir.filePath(full ? QStringLiteral("full.xml") : QStringLiteral("plain.xml"));
        ASSERT_TRUE(saveFrom(a.root(), path));
        // A failed row does not stop the loop, so one run shows every expression that no longer
        // matches, each with its text.
        for (const SaveRow& row : rows)
            if (row.full == full)
                EXPECT_EQ(xsel(path, QString::fromLatin1(row.expr)).toStdString(), std::string(row.expected))
                    << row.expr;
    }
}

// Starts from the plain topology and adds just the audio parts, so the talkback and monitor
// elements stem from these four settings.
TEST_F(SettingsSim, SaveWritesTheTalkbackInputsThatCanBeMutedAndTheMonitorOutputs)
{
    sim::Topology t = settingsTopology(false);
    t.classicAudio = true;
    // Three audio inputs but two that can be muted for talkback: the saved list must have two
    // entries, which shows that it follows the talkback inputs and not the number of audio inputs.
    t.audioInputs = 3;
    t.talkbackInputs = 2;
    t.audioMonitorOut = true;
    testsupport::SimSession a(t);
    ASSERT_TRUE(a.ok()) << a.error();
    const QString path = dir.filePath(QStringLiteral("talkback.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));
    const std::pair<const char*, const char*> rows[] = {
        {"count(/Profile/Settings/Talkback)", "1"},
        {"count(/Profile/Settings/EngineeringTalkback)", "1"},
        {"count(/Profile/Settings/Talkback/TalkbackInputs/TalkbackInput)", "2"},
        {"/Profile/Settings/Talkback/TalkbackInputs/TalkbackInput[2]/@audioInputId", "2"},
        {"count(/Profile/Settings/Talkback/TalkbackInputs/TalkbackInput[1]/@sdiMuted)", "1"},
        {"count(/Profile/Settings/AudioMonitors/AudioMonitor)", "1"},
        {"/Profile/Settings/AudioMonitors/AudioMonitor/@index", "0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(xsel(path, QString::fromLatin1(row.first)).toStdString(), std::string(row.second)) << row.first;
}

// The mapping is kept in the application's Settings under the product id, and the switcher
// supplies that id. The test therefore prepares Settings, saves, and later reads Settings again
// instead of looking at commands sent to the simulator.
TEST_F(SettingsSim, TheButtonMappingOfTheModelIsSavedAndAnUnmappedButtonRestoresNone)
{
    sim::Topology t = settingsTopology(false);
    t.model = VynProducts::kRecordingModels[0];
    testsupport::SimSession a(t);
    ASSERT_TRUE(a.ok()) << a.error();
    COMPtr<IVynSwitcherPrivate> priv;
    uint32_t product = 0;
    // The product id comes from the private interface. It is the key for the mapping calls below,
    // so it must be read before any of them.
    ASSERT_TRUE(priv.queryFrom(a.root(), IID_IVynSwitcherPrivate));
    ASSERT_EQ(priv->GetProductId(&product), S_OK);
    const int buttons = Settings::getNumberOfButtonMappings(product);
    // The test maps buttons 0 and 1, so the model must have at least two.
    ASSERT_GT(buttons, 1) << "a model with mappable buttons";
    // Button 1 gets a camera and button 0 none, so one save covers both cases. In the file they
    // are Button[2] and Button[1], as XPath counts from 1.
    Settings::getInstance()->setButtonCameraMapped(product, 1, QStringLiteral("Generic Camera"), false);
    Settings::getInstance()->setButtonCameraMapped(product, 0, Settings::kCameraModelNameNone, false);
    const QString path = dir.filePath(QStringLiteral("buttons.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));
    EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/Settings/ButtonMapping/Button)")), QString::number(buttons));
    // An unmapped button still has its element, with mappedToCamera set to False and no model name
    // attribute at all.
    EXPECT_EQ(xsel(path, QStringLiteral("/Profile/Settings/ButtonMapping/Button[1]/@mappedToCamera")), QStringLiteral("False"));
    EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/Settings/ButtonMapping/Button[1]/@mappedCameraModelName)")),
              QStringLiteral("0"));
    EXPECT_EQ(xsel(path, QStringLiteral("/Profile/Settings/ButtonMapping/Button[2]/@mappedCameraModelName")),
              QStringLiteral("Generic Camera"));
    // Restoring a button with only its index gives it the generic camera; one beyond the count is
    // skipped.
    writeFile(path, profile("<Settings><ButtonMapping><Button index=\"0\"/><Button index=\"" +
                            QByteArray::number(buttons) + "\" mappedToCamera=\"False\"/></ButtonMapping></Settings>"));
    QStringList failures;
    bool success = false;
    // Indexes run from 0 to `buttons` - 1, so the second element names the first one out of range.
    // It must not turn the result into a failure.
    ASSERT_TRUE(restoreTo(a.root(), path, failures, success));
    EXPECT_TRUE(success) << failures.join('\n').toStdString();
    // Button 0 had no camera before the restore, so this name can only come from the element that
    // carried nothing but an index.
    EXPECT_EQ(Settings::getInstance()->getButtonCameraMapped(product, 0), QStringLiteral("Generic Camera"));
}

TEST_F(SettingsSim, AModeRestoreSuspendsStreamingThenChangesTheModeAndIsNotCancelledByIt)
{
    sim::Topology t = settingsTopology(false);
    // A start mode other than the 1080i50 of the profile, so that there is a change to send.
    t.videoMode = 7;
    testsupport::SimSession b(t);
    ASSERT_TRUE(b.ok()) << b.error();
    // The queue works on the same switcher, so the mode change happens while the queue is
    // attached, as the restore must survive it.
    TransferQueue::GetInstance()->setInterface(b.root());
    uint32_t before = 0;
    ASSERT_EQ(b.root()->GetVideoMode(&before), S_OK);
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restore(b, "mode.xml", "<VideoMode videoMode=\"1080i50\"/>", failures, success));
    EXPECT_TRUE(success) << failures.join('\n').toStdString();
    // The atoms are copied below, so both SCTR commands have to be there first; a copy taken
    // earlier could lack the resumption that the end of the test looks for.
    ASSERT_TRUE(waitForResume(b.sim()));
    const std::vector<sim::RecordedAtom> atoms = b.sim().atoms();
    const long suspend = indexOf(atoms, "SCTR");
    const long change = indexOf(atoms, "CVdM");
    ASSERT_GE(suspend, 0);
    ASSERT_GE(change, 0);
    // The order is the point: streaming must be suspended before the mode changes under it.
    EXPECT_LT(suspend, change);
    // In an SCTR command byte 8 is 0 for suspend and 1 for resume, and the 32-bit value at byte 12
    // is the length of the suspension in milliseconds, at least 30000.
    EXPECT_EQ(sim::Get8(atoms[size_t(suspend)].bytes, 8), 0) << "suspend, not resume";
    EXPECT_GE(sim::Get32(atoms[size_t(suspend)].bytes, 12), 30000u);
    // The task lets streaming resume at the end.
    const long resume = indexOf(atoms, "SCTR", change);
    ASSERT_GE(resume, 0);
    EXPECT_EQ(sim::Get8(atoms[size_t(resume)].bytes, 8), 1);
    uint32_t now = 0;
    // The new mode comes back from the simulator some time after the command, so it is polled.
    // `now` keeps the last value read, which the next line turns into a name.
    EXPECT_TRUE(testsupport::waitUntil([&] { return b.root()->GetVideoMode(&now) == S_OK && now != before; }));
    EXPECT_EQ(modeName(now), QByteArray("1080i50"));
}

// The topology leaves the video mode at its default, which the plain row of the save test shows to
// be 1080i50. The suspension is sent before the comparison of modes can matter, so it and the
// resumption appear even though no mode change follows.
TEST_F(SettingsSim, RestoringTheCurrentModeSuspendsButSendsNoChange)
{
    testsupport::SimSession b(settingsTopology(false));
    ASSERT_TRUE(b.ok()) << b.error();
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restore(b, "same.xml", "<VideoMode videoMode=\"1080i50\"/>", failures, success));
    EXPECT_TRUE(success) << failures.join('\n').toStdString();
    // Waiting for the resumption, the last command of the restore, gives the zero below its
    // meaning: a mode change would have arrived by then.
    EXPECT_TRUE(waitForResume(b.sim()));
    EXPECT_EQ(b.sim().atomCount(sim::FourCC("CVdM")), 0u);
}

// The 1080i50 pairs are what this topology already has, as its save shows, and the 8KHDp50 pair is
// one it does not support. Neither may lead to a command or count as a failure.
TEST_F(SettingsSim, APerModePairAlreadySetOrNotSupportedSendsNothing)
{
    testsupport::SimSession b(settingsTopology(true));
    ASSERT_TRUE(b.ok()) << b.error();
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restore(b, "pairs.xml",
                        "<Settings><MultiViewVideoModes>"
                        "<MultiViewVideoMode coreVideoMode=\"1080i50\" multiViewVideoMode=\"1080i50\"/>"
                        "<MultiViewVideoMode coreVideoMode=\"8KHDp50\" multiViewVideoMode=\"8KHDp50\"/>"
                        "</MultiViewVideoModes><DownConvertedHDVideoModes>"
                        "<DownConvertedHDVideoMode coreVideoMode=\"1080i50\" downConvertedHDVideoMode=\"1080i50\"/>"
                        "</DownConvertedHDVideoModes></Settings>",
                        failures, success));
    EXPECT_TRUE(success) << failures.join('\n').toStdString();
    // A count of zero proves something only after all commands have arrived; before that it could
    // just mean that they are still on the way.
    ASSERT_TRUE(b.commandsArrived());
    EXPECT_EQ(b.sim().atomCount(sim::FourCC("CMVM")), 0u);
    EXPECT_EQ(b.sim().atomCount(sim::FourCC("CDHV")), 0u);
}

// The profile names the missing multiview 1 first and the existing multiview 0 second. A restore
// that went by position would give ProgramRight to the only multiview; one that goes by index
// gives it ProgramLeft.
TEST_F(SettingsSim, MultiviewsAreFoundByTheirSavedIndexAndMissingOnesAreSkipped)
{
    testsupport::SimSession b(settingsTopology(true));
    ASSERT_TRUE(b.ok()) << b.error();
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restore(b, "mv.xml",
                        "<Settings><MultiViews><MultiView index=\"1\" layout=\"ProgramRight\"/>"
                        "<MultiView index=\"0\" layout=\"ProgramLeft\"><Windows><Window index=\"3\" input=\"2\"/>"
                        "</Windows></MultiView></MultiViews></Settings>",
                        failures, success));
    // The named layout goes; the number this multiview does not carry is no failure.
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    EXPECT_TRUE(success);
    COMPtr<IVynSwitcherMultiViewIterator> it;
    COMPtr<IVynSwitcherMultiView> mv;
    ASSERT_EQ(b.root()->CreateIterator(IID_IVynSwitcherMultiViewIterator, it.outVoid()), S_OK);
    // The topology has a single multiview, so the first one from the iterator is index 0.
    ASSERT_EQ(it->Next(mv.out()), S_OK);
    // Layout and window input are checked in one poll because they may arrive one after the other.
    // ProgramLeft reads back as 10, and window 3 must show input 2.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        uint32_t layout = 0;
        int64_t input = 0;
        return mv->GetLayout(&layout) == S_OK && layout == 10 && mv->GetWindowInput(3, &input) == S_OK && input == 2;
    }));
    EXPECT_EQ(b.sim().atomCount(sim::FourCC("CMvP")), 1u) << "only the multiview the switcher has";
}

// The full topology's serial port takes GVG, so GVG100 is sent twice, once by the node and once by
// its property. PTZ VISCA is not supported there and sends nothing, yet the restore still
// succeeds.
TEST_F(SettingsSim, ARemoteFunctionIsSentByNodeAndPropertyOnlyWhenThePortSupportsIt)
{
    struct Row {
        const char* function;
        size_t sent;
    };
    for (Row row : {Row{"GVG100", 2}, Row{"PTZ VISCA", 0}}) {
        // A fresh session per row keeps the function set by the first row from influencing the
        // second.
        testsupport::SimSession b(settingsTopology(true));
        ASSERT_TRUE(b.ok()) << b.error();
        QStringList failures;
        bool success = false;
        ASSERT_TRUE(restore(b, "remote.xml",
                            QByteArray("<Settings><Remotes><Remote index=\"0\" function=\"") + row.function +
                                "\"/><Remote index=\"4\" function=\"GVG100\"/></Remotes></Settings>",
                            failures, success))
            << row.function;
        EXPECT_TRUE(success) << row.function << failures.join('\n').toStdString();
        ASSERT_TRUE(b.commandsArrived());
        // The profile also names remote 4, which does not exist. Had it been sent as well, the
        // count for GVG100 would be above 2.
        EXPECT_EQ(b.sim().atomCount(sim::FourCC("SPtM")), row.sent) << row.function;
    }
}

// Three cases in one profile: output 1 with a mode is applied, output 0 without one is a failure,
// and output 4, beyond the two outputs, is passed over without a message.
TEST_F(SettingsSim, AMixMinusModeIsSentByNodeAndPropertyAndAnOutputWithoutItSendsNothing)
{
    sim::Topology t = settingsTopology(false);
    t.mixMinusOutputs = 2;
    testsupport::SimSession b(t);
    ASSERT_TRUE(b.ok()) << b.error();
    QStringList failures;
    // Starts as true, so the false expected below has to be written by the restore.
    bool success = true;
    ASSERT_TRUE(restore(b, "mixminus.xml",
                        "<Settings><MixMinusOutputs><MixMinusOutput index=\"1\" audioMode=\"MixMinus\"/>"
                        "<MixMinusOutput index=\"0\"/><MixMinusOutput index=\"4\" audioMode=\"ProgramOut\"/>"
                        "</MixMinusOutputs></Settings>",
                        failures, success));
    EXPECT_FALSE(success);
    // The output without its mode fails, the one beyond the switcher's is skipped quietly.
    ASSERT_FALSE(failures.isEmpty());
    // Every message must name output 0, which also shows that neither output 1 nor the missing
    // output 4 was reported.
    for (const QString& f : failures)
        EXPECT_TRUE(f.contains(QStringLiteral("'MixMinusOutput[0]'"))) << f.toStdString();
    EXPECT_TRUE(failures.at(0).contains(QStringLiteral("'audioMode'"))) << failures.at(0).toStdString();
    COMPtr<IVynSwitcherMixMinusOutputIterator> it;
    COMPtr<IVynSwitcherMixMinusOutput> first, second;
    ASSERT_EQ(b.root()->CreateIterator(IID_IVynSwitcherMixMinusOutputIterator, it.outVoid()), S_OK);
    // The iterator gives output 0 first and output 1 second. The first call is needed just to get
    // past output 0.
    ASSERT_EQ(it->Next(first.out()), S_OK);
    ASSERT_EQ(it->Next(second.out()), S_OK);
    // MixMinus reads back as 2, the same value that byte 10 of the command carries below.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        uint32_t mode = 0;
        return second->GetAudioMode(&mode) == S_OK && mode == 2;
    }));
    ASSERT_TRUE(b.commandsArrived());
    const std::vector<sim::RecordedAtom> sent = b.sim().atoms(sim::FourCC("CMMP"));
    ASSERT_EQ(sent.size(), 2u) << "the node's send and the property's";
    for (const sim::RecordedAtom& a : sent) {
        // Byte 9 is the index of the output. Checking it in both commands shows that output 0,
        // which had no mode, was left alone.
        EXPECT_EQ(sim::Get8(a.bytes, 9), 1) << "output 1 only";
        EXPECT_EQ(sim::Get8(a.bytes, 10), 2);
    }
}

// Returns an empty pointer when the switcher offers no talkback iterator. The result of the lookup
// is not reported either, so a caller has to test the pointer before using it.
COMPtr<IVynSwitcherTalkback> talkbackOf(IVynSwitcher* root, uint32_t id)
{
    COMPtr<IVynSwitcherTalkbackIterator> it;
    COMPtr<IVynSwitcherTalkback> t;
    if (root->CreateIterator(IID_IVynSwitcherTalkbackIterator, it.outVoid()) == S_OK && it)
        it->GetById(id, t.out());
    return t;
}

// Mixes elements that can be applied with two that cannot and checks that the bad ones do not hold
// up the others. The two talkbacks are looked up by their ids and share the same audio input
// numbers, so each value must also reach the right one.
TEST_F(SettingsSim, TalkbackInputsAreRestoredByIdAndOnlyTheElementsTheSwitcherCannotTakeFail)
{
    sim::Topology t = settingsTopology(false);
    t.classicAudio = true;
    t.audioInputs = 3;
    t.talkbackInputs = 2; // audio inputs 1 and 2 can mute their SDI talkback; 3 has no entry
    testsupport::SimSession b(t);
    ASSERT_TRUE(b.ok()) << b.error();
    COMPtr<IVynSwitcherTalkback> production = talkbackOf(b.root(), VynFourCC("prod")),
                                  engineering = talkbackOf(b.root(), VynFourCC("engg"));
    ASSERT_TRUE(production && engineering);
    // The profile turns each setting it holds the other way.
    bool whole = false, p1 = false, p2 = false, e1 = false;
    // The current values are read first and the profile is built from their opposites. Each
    // expected value thus differs from the start value, and a restore that did nothing could not
    // pass.
    ASSERT_EQ(production->GetMuteSDI(&whole), S_OK);
    ASSERT_EQ(production->GetInputMuteSDI(1, &p1), S_OK);
    ASSERT_EQ(production->GetInputMuteSDI(2, &p2), S_OK);
    ASSERT_EQ(engineering->GetInputMuteSDI(1, &e1), S_OK);
    // Writes a boolean the way the profile spells it, with a capital letter.
    auto text = [](bool v) { return QByteArray(v ? "True" : "False"); };
    QStringList failures;
    bool success = true;
    ASSERT_TRUE(restore(b, "talkback.xml",
                        "<Settings><Talkback sdiMuted=\"" + text(!whole) +
                            "\"><TalkbackInputs>"
                            "<TalkbackInput audioInputId=\"3\" sdiMuted=\"True\"/>"
                            "<TalkbackInput audioInputId=\"2\" sdiMuted=\"" +
                            text(!p2) +
                            "\"/>"
                            "<TalkbackInput sdiMuted=\"True\"/>"
                            "</TalkbackInputs></Talkback><EngineeringTalkback><TalkbackInputs>"
                            "<TalkbackInput audioInputId=\"1\" sdiMuted=\"" +
                            text(!e1) +
                            "\"/>"
                            "</TalkbackInputs></EngineeringTalkback></Settings>",
                        failures, success));
    EXPECT_FALSE(success);
    // The input without an entry (the library refuses the question) and the element without its
    // id fail; the rest is applied.
    ASSERT_GE(failures.size(), 2) << failures.join('\n').toStdString();
    // The failures may number more than two, but each must belong to a TalkbackInput element; one
    // about the talkback itself would mean that a valid setting was refused.
    for (const QString& f : failures)
        EXPECT_TRUE(f.contains(QStringLiteral("'TalkbackInput'"))) << f.toStdString();
    // Exactly one message is about the missing id. The element for input 3 has an id and fails for
    // a different reason.
    EXPECT_EQ(failures.filter(QStringLiteral("'audioInputId'")).size(), 1) << failures.join('\n').toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // The locals start with the old values, so a value that was not read cannot pass for a
        // change.
        bool w = whole, two = p2, one = e1;
        return production->GetMuteSDI(&w) == S_OK && w != whole && production->GetInputMuteSDI(2, &two) == S_OK &&
               two != p2 && engineering->GetInputMuteSDI(1, &one) == S_OK && one != e1;
    }));
    // Starts as the opposite of the expected value, so the comparison fails if the getter writes
    // nothing.
    bool untouched = !p1;
    EXPECT_EQ(production->GetInputMuteSDI(1, &untouched), S_OK);
    EXPECT_EQ(untouched, p1) << "input 1 of the production talkback was not in the profile";
    ASSERT_TRUE(b.commandsArrived());
    const std::vector<sim::RecordedAtom> inputs = b.sim().atoms(sim::FourCC("CTIP"));
    // One command is for input 2 of the production talkback, the other for input 1 of the
    // engineering talkback. The 16-bit value at byte 10 is the audio input id, so 3 must not occur
    // there.
    ASSERT_EQ(inputs.size(), 2u) << "nothing sent for audio input 3";
    for (const sim::RecordedAtom& a : inputs)
        EXPECT_NE(sim::Get16(a.bytes, 10), 3u);
    EXPECT_EQ(b.sim().atomCount(sim::FourCC("CATM")), 1u) << "the engineering talkback had no sdiMuted";
}

// Puts renames, a clip split and a mode change into one profile, so label uploads and waits for
// the transfer queue overlap. The time limit catches a restore that stalls, and the checks after
// it make sure that nothing was dropped to get done in time.
TEST_F(SettingsSim, InputRenamesWithTheirLabelUploadsAndTheTransferWaitsDoNotBlockEachOther)
{
    // Multiviews make every long name a label upload; the mode change and the clip split each
    // wait for the transfer queue meanwhile.
    sim::Topology t = settingsTopology(true);
    // Differs from the 1080i50 in the profile, so the mode change really takes place.
    t.videoMode = 7;
    testsupport::SimSession b(t);
    ASSERT_TRUE(b.ok()) << b.error();
    // The label uploads need a queue that is attached to this switcher.
    TransferQueue::GetInstance()->setInterface(b.root());
    COMPtr<IVynSwitcherMediaPool> pool;
    ASSERT_TRUE(pool.queryFrom(b.root(), IID_IVynSwitcherMediaPool));
    uint32_t counts[2] = {0, 0};
    ASSERT_EQ(pool->GetClipMaxFrameCounts(2, counts), S_OK);
    // One frame is taken from clip 0 below, so it must have at least two to keep one.
    ASSERT_GT(counts[0], 1u);
    QByteArray inputs;
    for (int id = 1; id <= 4; ++id)
        inputs += "<Input id=\"" + QByteArray::number(id) + "\" longName=\"Stage " + QByteArray::number(id) +
                  "\" shortName=\"ST" + QByteArray::number(id) + "\" externalPortType=\"SDI\"/>";
    const QString path = dir.filePath(QStringLiteral("labels.xml"));
    // One frame moves from clip 0 to clip 1 and the total stays the same: counts of 100 and 100
    // would become 99 and 101. The split thus counts as changed while still fitting the memory.
    writeFile(path, profile("<Settings><Inputs>" + inputs + "</Inputs><MediaPool><Clips><Clip index=\"0\" maxFrameCount=\"" +
                            QByteArray::number(counts[0] - 1) + "\"/><Clip index=\"1\" maxFrameCount=\"" +
                            QByteArray::number(counts[1] + 1) + "\"/></Clips></MediaPool></Settings>"
                            "<VideoMode videoMode=\"1080i50\"/>"));
    // This test calls restoreTo directly instead of the fixture's helper, so it clears the
    // recording itself; the counts at the end depend on it.
    b.sim().ClearRecording();
    QStringList failures;
    bool success = false;
    QElapsedTimer clock;
    clock.start();
    // The clock is started right before this call, so the limit covers the restore alone and not
    // the start of the session or the writing of the file.
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
    EXPECT_TRUE(success) << failures.join('\n').toStdString();
    EXPECT_LT(clock.elapsed(), 10000) << "each wait is bounded by a second";
    // Every name arrived, with its label uploaded whole.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // A failed call or an old name gives false, which means another round of polling and not
        // an immediate failure. The iterator is created anew each time, and the round passes when
        // all four names have arrived.
        for (int64_t id = 1; id <= 4; ++id) {
            COMPtr<IVynSwitcherInputIterator> it;
            COMPtr<IVynSwitcherInput> in;
            AdaptableString name;
            if (b.root()->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid()) != S_OK ||
                it->GetById(id, in.out()) != S_OK || in->GetLongName(name) != S_OK ||
                QString(name) != QStringLiteral("Stage %1").arg(id))
                return false;
        }
        return true;
    }));
    // One FTFD per finished label, so four inputs need at least four. The uploads go on by
    // themselves after the restore has returned, hence the wait.
    EXPECT_TRUE(testsupport::waitUntil([&] { return b.sim().atomCount(sim::FourCC("FTFD")) >= 4; }))
        << b.sim().atomCount(sim::FourCC("FTFD")) << " label uploads finished";
    uint32_t mode = 0;
    EXPECT_TRUE(testsupport::waitUntil([&] { return b.root()->GetVideoMode(&mode) == S_OK && modeName(mode) == "1080i50"; }));
    // Both clips go out in a single command; two would mean that the split was sent clip by clip.
    EXPECT_EQ(b.sim().atomCount(sim::FourCC("CMPS")), 1u);
}

// Three names the profile does not know, in an input, a remote and the video mode. Each must be
// reported under its own attribute, and the valid long name beside the bad port type must still be
// applied.
TEST_F(SettingsSim, UnknownModePortTypeAndFunctionNamesFailOnlyTheirAttribute)
{
    testsupport::SimSession b(settingsTopology(true));
    ASSERT_TRUE(b.ok()) << b.error();
    QStringList failures;
    bool success = true;
    ASSERT_TRUE(restore(b, "names.xml",
                        "<Settings><Inputs><Input id=\"2\" longName=\"Renamed\" externalPortType=\"Thunderbolt\"/>"
                        "</Inputs><Remotes><Remote index=\"0\" function=\"RS-999\"/></Remotes></Settings>"
                        "<VideoMode videoMode=\"2160p50\"/>",
                        failures, success));
    EXPECT_FALSE(success);
    for (const char* key : {"'externalPortType'", "'function'", "'videoMode'"})
        EXPECT_FALSE(failures.filter(QLatin1String(key)).isEmpty()) << key << ": " << failures.join('\n').toStdString();
    // The rest of the input's element arrives; nothing goes for the unreadable names.
    COMPtr<IVynSwitcherInputIterator> it;
    COMPtr<IVynSwitcherInput> two;
    ASSERT_EQ(b.root()->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid()), S_OK);
    ASSERT_EQ(it->GetById(2, two.out()), S_OK);
    // The new name shows that the input's element was worked through in spite of its unreadable
    // port type.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        AdaptableString name;
        return two->GetLongName(name) == S_OK && QString(name) == QLatin1String("Renamed");
    }));
    // All checks below are for commands that must be absent, so everything sent has to have
    // arrived first.
    ASSERT_TRUE(b.commandsArrived());
    // The mode has to be readable before streaming is touched; an unknown one must not interrupt a
    // running stream.
    EXPECT_EQ(b.sim().atomCount(sim::FourCC("SCTR")), 0u) << "no mode, no suspension";
    EXPECT_EQ(b.sim().atomCount(sim::FourCC("SPtM")), 0u);
    EXPECT_EQ(b.sim().atomCount(sim::FourCC("CVdM")), 0u);
    for (const sim::RecordedAtom& a : b.sim().atoms(sim::FourCC("CInL")))
        EXPECT_EQ(sim::Get8(a.bytes, 8) & 4, 0) << "no connector sent";
}

// Saves a switcher with two quadrant multiviews, restores a profile for the second one, and then
// restores one that lacks the layout number. Such multiviews carry LayoutID where others carry the
// named layout, so the attribute that is required differs.
TEST_F(SettingsSim, QuadrantMultiviewsCarryTheirLayoutNumberAndMetersAndRestoreByIndex)
{
    testsupport::SimSession a(sim::Topology::MultiViews(true));
    ASSERT_TRUE(a.ok()) << a.error();
    const QString path = dir.filePath(QStringLiteral("quadrants.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));
    const std::pair<const char*, const char*> rows[] = {
        {"count(/Profile/Settings/MultiViews/MultiView)", "2"},
        {"count(/Profile/Settings/MultiViews/MultiView/@layout)", "0"},
        {"count(/Profile/Settings/MultiViews/MultiView/@LayoutID)", "2"},
        {"/Profile/Settings/MultiViews/MultiView[2]/@index", "1"},
        {"/Profile/Settings/MultiViews/MultiView[1]/@vuMeterOpacity", "0.8"},
        {"count(/Profile/Settings/MultiViews/MultiView[1]/@programPreviewSwapped)", "0"}, // no swap here
        {"count(/Profile/Settings/MultiViews/MultiView[1]/Windows/Window)", "16"},
        {"count(/Profile/Settings/MultiViews/MultiView[1]/Windows/Window[1]/@vuMeterEnabled)", "1"},
        {"count(/Profile/Settings/MultiViews/MultiView[1]/Windows/Window[1]/@safeAreaEnabled)", "1"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(xsel(path, QString::fromLatin1(row.first)).toStdString(), std::string(row.second)) << row.first;

    // Only multiview 1 is in the profile: its number and meter opacity arrive, multiview 0 stays;
    // the named layout a quadrant multiview does not carry is no failure.
    writeFile(path, profile("<Settings><MultiViews><MultiView index=\"1\" LayoutID=\"5\" vuMeterOpacity=\"0.5\"/>"
                            "</MultiViews></Settings>"));
    // The session has already been used for the save, so the recording is cleared to leave just
    // the commands of this restore.
    a.sim().ClearRecording();
    QStringList failures;
    bool success = true;
    ASSERT_TRUE(restoreTo(a.root(), path, failures, success));
    EXPECT_TRUE(success);
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    COMPtr<IVynSwitcherMultiViewIterator> it;
    COMPtr<IVynSwitcherMultiView> first, second;
    ASSERT_EQ(a.root()->CreateIterator(IID_IVynSwitcherMultiViewIterator, it.outVoid()), S_OK);
    ASSERT_EQ(it->Next(first.out()), S_OK);
    ASSERT_EQ(it->Next(second.out()), S_OK);
    // Layout number and opacity may arrive separately and are polled together. The tolerance of
    // 0.01 allows for rounding on the way and is still far smaller than the step from 0.8 to 0.5.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        uint32_t layout = 0;
        double opacity = 0;
        return second->GetLayout(&layout) == S_OK && layout == 5 && second->GetVuMeterOpacity(&opacity) == S_OK &&
               std::abs(opacity - 0.5) < 0.01;
    }));
    double untouched = 0;
    ASSERT_EQ(first->GetVuMeterOpacity(&untouched), S_OK);
    // 0.8 is the opacity from the save above, so multiview 0 has kept its value.
    EXPECT_NEAR(untouched, 0.8, 0.01);
    // Byte 9 is the index of the multiview, so this covers every property sent with this command,
    // including those not read back above.
    for (const sim::RecordedAtom& m : a.sim().atoms(sim::FourCC("CMvP")))
        EXPECT_EQ(sim::Get8(m.bytes, 9), 1) << "multiview 1 only";

    // A multiview element without either layout attribute lacks the number this one carries.
    writeFile(path, profile("<Settings><MultiViews><MultiView index=\"1\" vuMeterOpacity=\"0.5\"/>"
                            "</MultiViews></Settings>"));
    // The list and the flag are used a second time. The first restore left the list empty, so the
    // one message expected below belongs to this restore.
    ASSERT_TRUE(restoreTo(a.root(), path, failures, success));
    EXPECT_FALSE(success);
    ASSERT_EQ(failures.size(), 1) << failures.join('\n').toStdString();
    // The message must name LayoutID and not the layout name, as the number is what this multiview
    // carries.
    EXPECT_TRUE(failures.at(0).contains(QStringLiteral("'MultiView[1]' node 'LayoutID' property")))
        << failures.at(0).toStdString();
}

TEST_F(SettingsSim, TheStreamingSuspensionGrowsWithTheTreesExpectedCost)
{
    // The suspension is 30000 ms plus a tenth of the expected cost: 5000 / 10 = 500 gives 30500,
    // and a cost of 0 leaves the 30000.
    EXPECT_EQ(ProfilePropertyVideoMode::suspendTimeMs(5000.0f), 30500u);
    EXPECT_EQ(ProfilePropertyVideoMode::suspendTimeMs(0.0f), 30000u);
    // Eight inputs cost 1000 each; every other node of the restored tree 1.
    sim::Topology t = sim::Topology::T0(8);
    t.videoMode = 7;
    testsupport::SimSession b(t);
    ASSERT_TRUE(b.ok()) << b.error();
    QByteArray inputs;
    // Each element has just an id and a port type, which keeps the number of extra nodes small.
    for (int id = 1; id <= 8; ++id)
        inputs += "<Input id=\"" + QByteArray::number(id) + "\" externalPortType=\"SDI\"/>";
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restore(b, "cost.xml",
                        "<Settings><Inputs>" + inputs + "</Inputs></Settings><VideoMode videoMode=\"1080i50\"/>",
                        failures, success));
    EXPECT_TRUE(success) << failures.join('\n').toStdString();
    ASSERT_TRUE(waitForResume(b.sim()));
    const std::vector<sim::RecordedAtom> atoms = b.sim().atoms(sim::FourCC("SCTR"));
    ASSERT_FALSE(atoms.empty());
    // The first SCTR is the suspension, and its length is at byte 12.
    const uint32_t ms = sim::Get32(atoms.front().bytes, 12);
    // Eight inputs at 1000 each make 8000, a tenth of that is 800, and so the length starts at
    // 30800. The upper limit leaves room for fewer than 100 single nodes, so one more node of cost
    // 1000 would be noticed.
    EXPECT_GE(ms, 30800u);
    EXPECT_LT(ms, 30810u) << "8000 for the inputs and a few single nodes, divided by ten";
}

struct AutoRow {
    const char* what;
    bool autoOn;           // the switcher's automatic mode before the restore
    const char* mode;      // the profile's mode
    int autoSent;          // the "AiVM" value sent, -1 none
    bool changeSent;       // whether a "CVdM" follows
    bool success;
};

// Covers switching the automatic mode on, leaving it on, and leaving it for a fixed mode. In the
// last case it has to be switched off before the new mode is sent, and all of this has to come
// after the suspension.
TEST_F(SettingsSim, TheAutomaticModeIsSwitchedAsTheProfileAsks)
{
    const AutoRow rows[] = {
        {"Auto onto manual", false, "Auto", 1, false, true},
        {"Auto onto auto", true, "Auto", -1, false, true},
        {"a mode onto auto", true, "1080i50", 0, true, true},
    };
    for (const AutoRow& row : rows) {
        sim::Topology t = settingsTopology(false);
        // Gives the switcher the ability to detect the mode; whether that is turned on is decided
        // per row below.
        t.autoVideoMode = true;
        t.videoMode = 7;
        testsupport::SimSession b(t);
        ASSERT_TRUE(b.ok()) << b.error();
        if (row.autoOn) {
            ASSERT_EQ(b.root()->SetAutoVideoMode(true), S_OK);
            // The restore compares with the state it can read, so the test waits until the
            // automatic mode reads as on. Otherwise "Auto onto auto" could still find it off and
            // send a command.
            ASSERT_TRUE(testsupport::waitUntil([&] {
                bool on = false;
                return b.root()->GetAutoVideoMode(&on) == S_OK && on;
            })) << row.what;
        }
        QStringList failures;
        bool success = false;
        ASSERT_TRUE(
            restore(b, "auto.xml", QByteArray("<VideoMode videoMode=\"") + row.mode + "\"/>", failures, success))
            << row.what;
        EXPECT_EQ(success, row.success) << row.what << ": " << failures.join('\n').toStdString();
        EXPECT_TRUE(waitForResume(b.sim())) << row.what;
        const std::vector<sim::RecordedAtom> atoms = b.sim().atoms();
        const long suspend = indexOf(atoms, "SCTR");
        const long autoMode = indexOf(atoms, "AiVM");
        const long change = indexOf(atoms, "CVdM");
        EXPECT_GE(suspend, 0) << row.what;
        // With -1 no AiVM may have been sent at all, so the search must come back negative. The
        // other rows also check its position and the value in byte 8.
        if (row.autoSent < 0) {
            EXPECT_LT(autoMode, 0) << row.what;
        } else {
            ASSERT_GE(autoMode, 0) << row.what;
            EXPECT_LT(suspend, autoMode) << row.what;
            EXPECT_EQ(int(sim::Get8(atoms[size_t(autoMode)].bytes, 8)), row.autoSent) << row.what;
        }
        // Compares two booleans, so a missing mode change and an unwanted one both fail here.
        EXPECT_EQ(change >= 0, row.changeSent) << row.what;
        if (row.changeSent)
            EXPECT_LT(autoMode, change) << row.what;
    }
}

TEST_F(SettingsSim, AutoOntoASwitcherWithoutTheAutomaticModeFailsTheNode)
{
    // The plain topology does not set autoVideoMode, which is what makes "Auto" impossible to
    // apply here.
    testsupport::SimSession b(settingsTopology(false));
    ASSERT_TRUE(b.ok()) << b.error();
    const QString path = dir.filePath(QStringLiteral("auto.xml"));
    writeFile(path, profile("<VideoMode videoMode=\"Auto\"/>"));
    QStringList failures;
    bool success = true;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
    EXPECT_FALSE(success);
    EXPECT_EQ(b.sim().atomCount(sim::FourCC("CVdM")), 0u);
}

struct ClipRow {
    const char* what;
    QByteArray clips; // the "Clip" elements of the profile, %1 and %2 the current counts
    bool success;
    bool sent;
};

// The split is one setting for all clips, so a profile that does not describe each of them is
// refused as a whole, even where one of its elements would be valid alone.
TEST_F(SettingsSim, TheClipSplitIsSentOnlyWhenItChangedAndNeverInPart)
{
    testsupport::SimSession b(settingsTopology(true));
    ASSERT_TRUE(b.ok()) << b.error();
    COMPtr<IVynSwitcherMediaPool> pool;
    ASSERT_TRUE(pool.queryFrom(b.root(), IID_IVynSwitcherMediaPool));
    uint32_t counts[2] = {0, 0};
    ASSERT_EQ(pool->GetClipMaxFrameCounts(2, counts), S_OK);
    // The counts are read from the switcher at run time and built into the rows, so the table must
    // be created after this point.
    const QByteArray first = QByteArray::number(counts[0]), second = QByteArray::number(counts[1]);
    ASSERT_GT(counts[0], 1u);
    // One frame goes from clip 0 to clip 1, as in 100 and 100 becoming 99 and 101, so the total
    // still fits the memory.
    const QByteArray moved = QByteArray::number(counts[0] - 1), grown = QByteArray::number(counts[1] + 1);
    // The rows share one session, and the row that changes the split has to stay last: the ones
    // before it rely on the switcher still having the counts read above.
    const ClipRow rows[] = {
        {"unchanged", "<Clip index=\"0\" maxFrameCount=\"" + first + "\"/><Clip index=\"1\" maxFrameCount=\"" + second + "\"/>",
         true, false},
        {"an index beyond the clips", "<Clip index=\"0\" maxFrameCount=\"" + moved + "\"/><Clip index=\"2\" maxFrameCount=\"" + grown + "\"/>",
         false, false},
        {"fewer clips than the switcher has", "<Clip index=\"0\" maxFrameCount=\"" + moved + "\"/>", false, false},
        {"moved by one frame, in another order",
         "<Clip index=\"1\" maxFrameCount=\"" + grown + "\"/><Clip index=\"0\" maxFrameCount=\"" + moved + "\"/>", true, true},
    };
    for (const ClipRow& row : rows) {
        QStringList failures;
        bool success = false;
        ASSERT_TRUE(restore(b, "clips.xml",
                            "<Settings><MediaPool><Clips>" + row.clips + "</Clips></MediaPool></Settings>", failures,
                            success))
            << row.what;
        EXPECT_EQ(success, row.success) << row.what << ": " << failures.join('\n').toStdString();
        ASSERT_TRUE(b.commandsArrived());
        const std::vector<sim::RecordedAtom> sent = b.sim().atoms(sim::FourCC("CMPS"));
        // Exactly one command for the accepted change and none for the rest. This is an ASSERT
        // because the lines below read the first element.
        ASSERT_EQ(sent.size(), row.sent ? 1u : 0u) << row.what;
        if (row.sent) {
            // The 16-bit counts are at byte 8 for clip 0 and byte 10 for clip 1. The profile lists
            // clip 1 first, so this shows that the values are placed by index and not by their
            // order in the file.
            EXPECT_EQ(sim::Get16(sent[0].bytes, 8), counts[0] - 1) << row.what;
            EXPECT_EQ(sim::Get16(sent[0].bytes, 10), counts[1] + 1) << row.what;
        }
    }
}

} // namespace
