// Disk recorders, media players, camera control and macros against the simulated switcher: what a
// save writes, what a restore sends, and the macro round trip (every registry operation saved
// from one switcher, restored onto another and downloaded from both: the same bytes).
#include "APIMacro.h"
#include "CameraControlModel.h"
#include "MediaTransferQueue.h"
#include "ProfileCameraControl.h"
#include "ProfileMacros.h"
#include "ProfileQuadrels.h"
#include "ProfileSimSupport.h"
#include "MacroAnswers.h"
#include "MacroSamples.h"
#include "SimSession.h"
#include "TavOpInfo.h"
#include "TavOpWrapper.h"
#include "TransferAnswers.h"
#include "VynCommonQt.h"
#include "VynSwitcherDevicesAPI.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMacroAPI.h"
#include "VynSwitcherMediaAPI.h"
#include "VynSwitcherTransferAPI.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QWaitCondition>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace profilesim;

namespace {

using Bytes = std::vector<unsigned char>;

// The starting state for the switcher sessions in the device tests. It is returned by value, so a
// test can change its own copy, for example add a macro slot, before it opens a session on it.
sim::Topology devices()
{
    sim::Topology t = sim::Topology::Large();
    return t;
}

// Looks a recorder up by its id, not by its place in the iteration. The result of GetById is not
// passed on, so callers have to test the returned pointer before using it.
COMPtr<IVynSwitcherQuadrel> quadrel(IVynSwitcher* root, int64_t id)
{
    COMPtr<IVynSwitcherQuadrelIterator> it;
    COMPtr<IVynSwitcherQuadrel> q;
    if (root->CreateIterator(IID_IVynSwitcherQuadrelIterator, it.outVoid()) == S_OK && it)
        it->GetById(id, q.out());
    return q;
}

// Walks the iterator to the player at a zero-based index: for index 1, Next runs twice and the
// second player is kept.
COMPtr<IVynSwitcherMediaPlayer> player(IVynSwitcher* root, unsigned int index)
{
    COMPtr<IVynSwitcherMediaPlayerIterator> it;
    COMPtr<IVynSwitcherMediaPlayer> p;
    if (root->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, it.outVoid()) != S_OK || !it)
        return p;
    // When the iterator ends early the function returns an empty pointer, not the last player it
    // reached, so an index past the end cannot be mistaken for a valid player.
    for (unsigned int i = 0; i <= index; ++i)
        if (it->Next(p.out()) != S_OK)
            return {};
    return p;
}

// Asks the root switcher object for one of its other interfaces. The outcome of queryFrom is not
// reported, so the tests assert on the pointer before the first call through it.
template <class I>
COMPtr<I> query(IVynSwitcher* root, REFIID iid)
{
    COMPtr<I> out;
    out.queryFrom(root, iid);
    return out;
}

// Every registry operation, one record each, in macros of at most `perMacro` records.
std::vector<Bytes> everyOperation(size_t perMacro, size_t& operations)
{
    // Starts with one empty macro so that macros.back() is valid for the first record.
    std::vector<Bytes> macros(1);
    operations = 0;
    for (const TavOpInfo& info : kOpInfo) {
        // Entries of the table without a name are gaps, not operations.
        if (!info.name)
            continue;
        const Bytes r = sampleRecord(info);
        // An operation without a sample record is not counted. The round trip test compares the
        // count with kTavOpCount, so a missing sample shows up there instead of being passed over.
        if (r.empty())
            continue;
        ++operations;
        // The counter has already been raised, so a remainder of 1 marks the first record of a new
        // group: with perMacro 40, operation 41 opens the second macro. Operation 1 gives the same
        // remainder, and the size check keeps it from leaving an empty macro at the front.
        if (macros.back().size() && operations % perMacro == 1)
            macros.emplace_back();
        macros.back().insert(macros.back().end(), r.begin(), r.end());
    }
    return macros;
}

// Fixture for the tests that open a simulated session. The camera-control model and the transfer
// queue are singletons that outlive a test, so both are detached from any switcher around it;
// otherwise one test's switcher could still be referenced in the next.
class DevicesSim : public ::testing::Test {
protected:
    // The camera-control model lives on the main thread, as in the program.
    void SetUp() override { CameraControlModel::getInstance()->setSwitcher(nullptr); }
    // Runs after the test body, and so after the sessions declared there are gone. It also runs
    // when an ASSERT left the body early, which covers a test that did not reach its own detach.
    void TearDown() override
    {
        CameraControlModel::getInstance()->setSwitcher(nullptr);
        TransferQueue::GetInstance()->setInterface(nullptr);
    }
    // Each test gets a fresh fixture object and with it a new directory, removed with its files at
    // the end. Two tests can therefore both write camera.xml without meeting.
    QTemporaryDir dir;
};

// Needs no switcher, as format and parse are plain static functions. The restore test further down
// relies on the same rule when it breaks an address by dropping one of its parts.
TEST(NetworkAddress, TextsAreFourDecimalPartsOfAByteEach)
{
    using P = ProfileNodeQuadrel::ProfilePropertyNetworkAddress;
    // The most significant byte comes first in the text: C0, A8, 0A, 32 are 192, 168, 10, 50.
    EXPECT_EQ(P::format(0xC0A80A32u).toStdString(), "192.168.10.50");
    EXPECT_EQ(P::format(0).toStdString(), "0.0.0.0");
    struct Row {
        const char* text;
        bool ok;
        uint32_t address;
    } rows[] = {
        {"192.168.10.50", true, 0xC0A80A32u}, {"0.0.0.0", true, 0},     {"255.255.255.255", true, 0xFFFFFFFFu},
        {"10.0.0", false, 0},                 {"10.0.0.1.5", false, 0}, {"10..0.1", false, 0},
        {"300.1.1.1", false, 0},              {"a.b.c.d", false, 0},    {" 1.2.3.4", false, 0},
        {"+1.2.3.4", false, 0},               {"", false, 0},           {"0x1.2.3.4", false, 0},
    };
    // The refused texts cover too few and too many parts, an empty part, a part above 255,
    // letters, a leading space, a sign and a hexadecimal prefix. The last three are forms that a
    // lenient number conversion could let through.
    for (const Row& r : rows) {
        uint32_t a = 0xDEADBEEF;
        EXPECT_EQ(P::parse(QString::fromLatin1(r.text), a), r.ok) << r.text;
        if (r.ok)
            EXPECT_EQ(a, r.address) << r.text;
    }
}

// The two pairs that map lie one step apart: 12 dB goes with 8 hundred ISO and 18 dB with 16, so 6
// dB more doubles the ISO value.
TEST(CameraGain, DecibelsAndHundredsOfIsoMapBothWays)
{
    int8_t out = 0;
    EXPECT_TRUE(ConvertDecibelsToHundredISO(12, out));
    EXPECT_EQ(out, 8);
    // 3 dB has no counterpart. The function answers false and also sets the output to -1, so the 8
    // from the call before does not stay behind as a plausible result.
    EXPECT_FALSE(ConvertDecibelsToHundredISO(3, out));
    EXPECT_EQ(out, -1);
    EXPECT_TRUE(ConvertHundredISOToDecibels(16, out));
    EXPECT_EQ(out, 18);
    EXPECT_FALSE(ConvertHundredISOToDecibels(3, out));
}

TEST(MacroAttributes, TheDriveParameterIdIsWrittenAsDriveId)
{
    // An Op element already uses the attribute "id" for the name of the operation, and XML allows
    // an attribute name once per element. A parameter called "id" therefore needs another key,
    // while other names pass through unchanged.
    EXPECT_EQ(profileOpAttributeKey("id").toStdString(), "driveId");
    EXPECT_EQ(profileOpAttributeKey("index").toStdString(), "index");
    // The operations whose parameter "id" the alias serves; no parameter is named "driveId".
    std::vector<std::string> withId;
    // The name test sits in the inner condition, so a nameless entry of the table gets no pass at
    // all.
    for (const TavOpInfo& info : kOpInfo)
        for (uint32_t i = 0; info.name && i < info.paramCount; ++i) {
            if (std::string(info.params[i].name) == "id")
                withId.push_back(info.name);
            // A parameter really named "driveId" would share its key with the renamed "id", and a
            // reader could not tell which of the two was meant.
            EXPECT_NE(std::string(info.params[i].name), "driveId") << info.name;
        }
    // Compares the whole list in table order. A new operation with a parameter "id" fails here
    // until it is added to the expected names.
    EXPECT_EQ(withId, (std::vector<std::string>{"RecordToMediaDrive1", "RecordToMediaDrive2"}));
}

// Changes one player and one recorder on the first switcher, saves, edits the addresses in the
// file and restores it onto a second switcher. One recorder's address is good and the other's is
// not, so the test also shows how far a single bad attribute reaches.
TEST_F(DevicesSim, RecordersAndPlayersAreSavedAndRestored)
{
    testsupport::SimSession a(devices());
    ASSERT_TRUE(a.ok()) << a.error();
    // Player 2 shows still 3 on the first switcher.
    COMPtr<IVynSwitcherMediaPlayer> p = player(a.root(), 1);
    ASSERT_TRUE(p);
    // Any non-negative HRESULT counts as success, so S_FALSE is accepted as well as S_OK.
    ASSERT_GE(p->SetSource(VynFourCC("smps"), 3), 0);
    // The call returning does not mean that the new source can be read back yet. The test polls
    // until it can, since a save made earlier could still write the old source.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        uint32_t type = 0, index = 0;
        return p->GetSource(&type, &index) == S_OK && index == 3 && type == VynFourCC("smps");
    }));
    COMPtr<IVynSwitcherQuadrel> q1 = quadrel(a.root(), 1);
    ASSERT_TRUE(q1);
    ASSERT_GE(q1->SetAutoRollOnTakeFrameDelay(7), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        uint16_t d = 0;
        return q1->GetAutoRollOnTakeFrameDelay(&d) == S_OK && d == 7;
    }));
    const QString path = dir.filePath(QStringLiteral("devices.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));

    // XPath counts positions from one while the ids and indexes in the file start at zero:
    // Quadrel[2] is the recorder with id 1, and MediaPlayer[2] has index 1. Some rows also fix the
    // order of elements and attributes, such as Quadrels straight after VideoMode. A player
    // showing a still has three attributes and no "playing" among them.
    struct Row {
        const char* expr;
        const char* expected;
    } rows[] = {
        {"name(/Profile/VideoMode/following-sibling::*[1])", "Quadrels"},
        {"count(/Profile/Quadrels/Quadrel)", "2"},
        {"/Profile/Quadrels/Quadrel[1]/@id", "0"},
        {"/Profile/Quadrels/Quadrel[1]/@networkAddress", "192.168.10.10"},
        {"/Profile/Quadrels/Quadrel[2]/@networkAddress", "192.168.10.11"},
        {"/Profile/Quadrels/Quadrel[1]/@input", "1"},
        {"/Profile/Quadrels/Quadrel[2]/@autoRollFrameDelay", "7"},
        {"boolean(/Profile/Quadrels/Quadrel[1]/@autoRoll)", "true"},
        {"name(/Profile/Quadrels/Quadrel[1]/@*[5])", "autoRollFrameDelay"},
        {"count(/Profile/MediaPlayers/MediaPlayer)", "2"},
        {"/Profile/MediaPlayers/MediaPlayer[2]/@index", "1"},
        {"/Profile/MediaPlayers/MediaPlayer[2]/@sourceType", "Still"},
        {"/Profile/MediaPlayers/MediaPlayer[2]/@sourceIndex", "3"},
        {"count(/Profile/MediaPlayers/MediaPlayer[2]/@playing)", "0"},
        {"count(/Profile/MediaPlayers/MediaPlayer[2]/@*)", "3"},
        {"/Profile/MacroControl/@loop", "False"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(xsel(path, QString::fromLatin1(r.expr)).toStdString(), std::string(r.expected)) << r.expr;

    // The second switcher gets them back; a recorder whose address is broken keeps its own.
    QByteArray xml = readFile(path);
    // Recorder 0 gets a different but valid address. The text for recorder 1 has three parts,
    // which parse refuses.
    xml.replace("networkAddress=\"192.168.10.10\"", "networkAddress=\"10.1.2.3\"");
    xml.replace("networkAddress=\"192.168.10.11\"", "networkAddress=\"10.0.0\"");
    ASSERT_TRUE(writeBytes(path, xml));
    // Opened on the same kind of topology but without the changes made to the first session, so
    // the still and the delay have to come from the file.
    testsupport::SimSession b(devices());
    ASSERT_TRUE(b.ok()) << b.error();
    QStringList failures;
    bool success = true;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
    EXPECT_FALSE(success);
    // Exactly one failure may mention the address: the broken one is reported, the valid one is
    // not.
    EXPECT_EQ(failures.filter(QStringLiteral("networkAddress")).size(), 1) << failures.join('\n').toStdString();
    COMPtr<IVynSwitcherQuadrel> b0 = quadrel(b.root(), 0), b1 = quadrel(b.root(), 1);
    ASSERT_TRUE(b0 && b1);
    // 0x0A010203 is 10.1.2.3. The delay of 7 arrives on the recorder whose address was refused, so
    // one bad attribute does not hold back the others of the same element.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        uint32_t address = 0;
        uint16_t d = 0;
        return b0->GetNetworkAddress(&address) == S_OK && address == 0x0A010203u &&
               b1->GetAutoRollOnTakeFrameDelay(&d) == S_OK && d == 7;
    }));
    uint32_t kept = 0;
    EXPECT_EQ(b1->GetNetworkAddress(&kept), S_OK);
    EXPECT_EQ(kept, 0xC0A80A0Bu);
    COMPtr<IVynSwitcherMediaPlayer> bp = player(b.root(), 1);
    ASSERT_TRUE(bp);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        uint32_t type = 0, index = 0;
        return bp->GetSource(&type, &index) == S_OK && index == 3 && type == VynFourCC("smps");
    }));
}

// Works in three stages: the parameters saved from the simulated camera, the program's own
// settings held in the camera-control model, and a hand-written file restored onto a second
// switcher to see both gain units change together.
TEST_F(DevicesSim, CameraParametersOfTheTableAreSavedAndTheGainIsKeptInStep)
{
    testsupport::SimSession a(devices());
    ASSERT_TRUE(a.ok()) << a.error();
    const QString path = dir.filePath(QStringLiteral("camera.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));
    struct Row {
        const char* expr;
        const char* expected;
    } rows[] = {
        // The white balance and the exposure of the dump; the gain in hundreds of ISO is not saved.
        {"count(/Profile/CameraControl/Parameter)", "2"},
        {"/Profile/CameraControl/Parameter[1]/@parameter", "ManualWhiteBalance"},
        {"/Profile/CameraControl/Parameter[1]/@category", "Video"},
        {"/Profile/CameraControl/Parameter[1]/@device", "1"},
        {"/Profile/CameraControl/Parameter[1]/@temperature", "5600"},
        {"/Profile/CameraControl/Parameter[1]/@tint", "0"},
        {"/Profile/CameraControl/Parameter[2]/@parameter", "Exposure"},
        {"/Profile/CameraControl/Parameter[2]/@value", "20000"},
        {"count(/Profile/CameraControl/Parameter[@parameter='SensorGain'])", "0"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(xsel(path, QString::fromLatin1(r.expr)).toStdString(), std::string(r.expected)) << r.expr;

    // The program's own per-camera settings, for the cameras of the camera-control model.
    CameraControlModel* model = CameraControlModel::getInstance();
    model->setSwitcher(a.root());
    // The model is not filled at once when it gets a switcher. Waiting for index 1 makes sure that
    // both cameras used below exist.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model->getVynModelAtIndex(1).isNull(); }));
    model->getVynModelAtIndex(0)->setApertureCoarse(0.25);
    model->getVynModelAtIndex(1)->setLocked(true);
    const QString withCameras = dir.filePath(QStringLiteral("cameras.xml"));
    ASSERT_TRUE(saveFrom(a.root(), withCameras));
    int cameras = 0;
    // The number of cameras is found by counting up to the first index without a model, so the
    // test does not depend on how many the topology has.
    while (model->getVynModelAtIndex(cameras))
        ++cameras;
    EXPECT_EQ(xsel(withCameras, QStringLiteral("count(/Profile/CameraControl/Property)")).toInt(), 2 * cameras);
    EXPECT_EQ(xsel(withCameras, QStringLiteral("name(/Profile/CameraControl/Parameter[last()]/following-sibling::*[1])")),
              QStringLiteral("Property"));
    struct PropertyRow {
        int at;
        const char* device;
        const char* property;
        const char* value;
    } properties[] = {{1, "1", "ApertureCoarse", "0.25"}, {2, "1", "Locked", "False"}, {4, "2", "Locked", "True"}};
    // Each camera writes two Property elements, ApertureCoarse and then Locked. Camera 1 has
    // positions 1 and 2, camera 2 has 3 and 4, so position 4 is the lock set on model index 1,
    // which the file calls device 2.
    for (const PropertyRow& r : properties) {
        const QString at = QStringLiteral("/Profile/CameraControl/Property[%1]/@").arg(r.at);
        EXPECT_EQ(xsel(withCameras, at + "device").toStdString(), r.device) << r.at;
        EXPECT_EQ(xsel(withCameras, at + "property").toStdString(), r.property) << r.at;
        EXPECT_EQ(xsel(withCameras, at + "value").toStdString(), r.value) << r.at;
    }
    // Back from a file; the older "ApertureCoarse" attribute counts when "value" is missing.
    model->getVynModelAtIndex(0)->setApertureCoarse(1.0);
    // Together with the aperture above, this moves the model away from what the file holds, so 0.5
    // and locked can only appear if the restore sets them.
    model->getVynModelAtIndex(1)->setLocked(false);
    const QString settings = dir.filePath(QStringLiteral("settings.xml"));
    ASSERT_TRUE(writeBytes(settings, profile("<CameraControl>"
                                            "<Property device=\"1\" property=\"ApertureCoarse\" ApertureCoarse=\"0.5\"/>"
                                            "<Property device=\"2\" property=\"Locked\" value=\"True\"/>"
                                            "<Property device=\"99\" property=\"Locked\" value=\"True\"/>"
                                            "</CameraControl>")));
    {
        QStringList failures;
        bool success = true;
        ASSERT_TRUE(restoreTo(a.root(), settings, failures, success));
        EXPECT_FALSE(success); // camera 99
        // Read straight after the restore without polling: the model has to hold the values by the
        // time the restore has ended. The unknown camera 99 did not stop the two valid settings.
        EXPECT_DOUBLE_EQ(model->getVynModelAtIndex(0)->apertureCoarse(), 0.5);
        EXPECT_TRUE(model->getVynModelAtIndex(1)->locked());
    }
    // Detached here while session a still exists; it is destroyed when the test body ends, before
    // TearDown runs.
    model->setSwitcher(nullptr);

    const QString edited = dir.filePath(QStringLiteral("gain.xml"));
    // Two usable parameters, the gain and the exposure, stand beside a white balance without its
    // tint and a category that does not exist. The gain is given in decibels only.
    ASSERT_TRUE(writeBytes(edited, profile(
        "<CameraControl>"
        "<Parameter device=\"1\" category=\"Video\" parameter=\"SensorGainInDecibels\" value=\"12\"/>"
        "<Parameter device=\"1\" category=\"Video\" parameter=\"ManualWhiteBalance\" temperature=\"3200\"/>"
        "<Parameter device=\"1\" category=\"Video\" parameter=\"Exposure\" value=\"10000\"/>"
        "<Parameter device=\"1\" category=\"Nowhere\" parameter=\"Exposure\" value=\"1\"/>"
        "</CameraControl>")));
    testsupport::SimSession b(devices());
    ASSERT_TRUE(b.ok()) << b.error();
    QStringList failures;
    bool success = true;
    ASSERT_TRUE(restoreTo(b.root(), edited, failures, success));
    EXPECT_FALSE(success);
    COMPtr<IVynSwitcherCameraControl> cc = query<IVynSwitcherCameraControl>(b.root(), IID_IVynSwitcherCameraControl);
    ASSERT_TRUE(cc);
    // The file never mentions ISO, yet the second gain reads 8, the counterpart of 12 dB. The
    // element count is passed by address, so each read has its own variable and cannot be affected
    // by the one before.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        int8_t db = 0, iso = 0;
        int32_t exposure = 0;
        uint32_t n1 = 1, n2 = 1, n3 = 1;
        return cc->GetInt8s(1, 1, 13, &n1, &db) == S_OK && db == 12 && cc->GetInt8s(1, 1, 1, &n2, &iso) == S_OK &&
               iso == 8 && cc->GetInt32s(1, 1, 5, &n3, &exposure) == S_OK && exposure == 10000;
    }));
    // The white balance without its tint sent nothing.
    int16_t wb[2] = {};
    uint32_t n = 2;
    ASSERT_EQ(cc->GetInt16s(1, 1, 2, &n, wb), S_OK);
    // Still the value from before, not 3200. The exposure, which follows the white balance in the
    // file, has already arrived at this point.
    EXPECT_EQ(wb[0], 5600);
}

// A macro the switcher lists but does not hand back fails the save, and the failure names the
// item the operator can leave out.
TEST_F(DevicesSim, AMacroThatCannotBeDownloadedNamesItsItemInTheFailure)
{
    // The slot goes into the topology with an index and a name but no uploaded content, which
    // gives a macro that is listed and yet cannot be fetched.
    sim::Topology t = devices();
    sim::SimMacroSlot recorded;
    recorded.index = 0;
    recorded.name = "Recorded";
    t.macroSlots.push_back(recorded);
    testsupport::SimSession a(t);
    ASSERT_TRUE(a.ok()) << a.error();
    TaskEnd read, saved;
    // The load and the save are run as separate tasks because the test needs the outcome of each.
    // A true result from run does not mean that the task succeeded; that is in the success field
    // of TaskEnd, as the failing save shows.
    ASSERT_TRUE(run(new ProfileTaskLoadFromApi(QString(), a.root()), read));
    ASSERT_TRUE(read.success);
    QStringList failures;
    ASSERT_TRUE(run(new ProfileTaskSaveToFile(read.tree, dir.filePath(QStringLiteral("m.xml")), a.root()), saved,
                    &failures, nullptr, 60000));
    EXPECT_FALSE(saved.success);
    // The whole text is compared, and the list must hold nothing else. The number in Macro[0] is
    // the slot index.
    EXPECT_EQ(failures, QStringList({"Macros: Error(s) occurred when writing 'Macro[0]' node to XML."}));
}

// Takes the records through three forms: bytes uploaded to switcher a, Op elements in the file,
// and bytes rebuilt on switcher b. Both switchers are then downloaded and compared, so an
// operation whose parameters lose anything in the XML shows up as a difference.
TEST_F(DevicesSim, MacrosOfEveryOperationRoundTripByteForByte)
{
    size_t operations = 0;
    // Groups of 40 records spread the operations over several macros, so the order and the
    // separation of macros are tested along with the records.
    const std::vector<Bytes> macros = everyOperation(40, operations);
    EXPECT_EQ(operations, size_t(kTavOpCount));
    sim::Topology t = devices();
    testsupport::SimSession a(t);
    ASSERT_TRUE(a.ok()) << a.error();
    COMPtr<IVynSwitcherMacroPool> poolA = query<IVynSwitcherMacroPool>(a.root(), IID_IVynSwitcherMacroPool);
    ASSERT_TRUE(poolA);
    {
        MacroTransfers ta(poolA.get());
        // Macros go into the even slots only, so a macro's place in the list differs from its
        // slot: macro 1 sits in slot 2. The odd slots stay free, which the check of slot 1 at the
        // end relies on, and slot 99 is kept for the empty macro. The description holds characters
        // that XML must escape.
        for (size_t m = 0; m < macros.size(); ++m)
            ASSERT_TRUE(ta.upload(uint32_t(2 * m), QStringLiteral("Macro %1").arg(m), QStringLiteral("all ops & <more>"),
                                  macros[m]))
                << m;
        // An empty macro in the last slot.
        ASSERT_TRUE(ta.upload(99, QStringLiteral("Empty"), QString(), {}));
    }
    // The upload entered the slots into the simulator's table.
    sim::SimMacroSlot slot;
    bool used = false;
    ASSERT_TRUE(sim::FindSimMacroSlot(a.sim(), 2, slot, used));
    EXPECT_TRUE(used);
    EXPECT_EQ(slot.name, "Macro 1");

    const QString path = dir.filePath(QStringLiteral("macros.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path, 60000));
    // One more than the generated macros, for the empty one in slot 99: a macro without operations
    // still gets its element.
    EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/MacroPool/Macro)")).toInt(), int(macros.size()) + 1);
    EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/MacroPool/Macro/Op)")).toInt(), int(operations));
    EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/MacroPool/Macro[@index='99']/Op)")), QStringLiteral("0"));
    EXPECT_EQ(xsel(path, QStringLiteral("/Profile/MacroPool/Macro[2]/@index")), QStringLiteral("2"));
    // xmlstarlet prints the text escaped.
    EXPECT_EQ(xsel(path, QStringLiteral("/Profile/MacroPool/Macro[1]/@description")),
              QStringLiteral("all ops &amp; &lt;more&gt;"));
    // The drive parameter is stored under its alias, so it does not clash with the operation's own
    // "id".
    EXPECT_EQ(xsel(path, QStringLiteral("count(//Op[@id='RecordToMediaDrive1']/@driveId)")), QStringLiteral("1"));
    EXPECT_EQ(xsel(path, QStringLiteral("name(/Profile/MacroPool/Macro[1]/Op[1]/@*[1])")), QStringLiteral("id"));

    testsupport::SimSession b(t);
    ASSERT_TRUE(b.ok()) << b.error();
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success, nullptr, 60000));
    // Only failures that speak of a macro or an operation count against this test. The overall
    // success flag is deliberately left out of the checks.
    EXPECT_TRUE(failures.filter(QStringLiteral("Macro")).isEmpty()) << failures.join('\n').toStdString();
    EXPECT_TRUE(failures.filter(QStringLiteral("'Op")).isEmpty()) << failures.join('\n').toStdString();
    COMPtr<IVynSwitcherMacroPool> poolB = query<IVynSwitcherMacroPool>(b.root(), IID_IVynSwitcherMacroPool);
    ASSERT_TRUE(poolB);
    MacroTransfers ta(poolA.get()), tb(poolB.get());
    // Runs one pass more than there are generated macros; the last pass stands for the empty macro
    // in slot 99.
    for (size_t m = 0; m <= macros.size(); ++m) {
        const uint32_t index = m < macros.size() ? uint32_t(2 * m) : 99;
        Bytes fromA, fromB;
        ASSERT_TRUE(ta.download(index, fromA)) << index;
        ASSERT_TRUE(tb.download(index, fromB)) << index;
        EXPECT_TRUE(fromA == fromB) << "macro " << index;
        // Equal downloads alone would also pass if both sides had lost the same bytes, so the
        // length is held against the records first uploaded.
        EXPECT_EQ(fromB.size(), m < macros.size() ? macros[m].size() : 0u);
        AdaptableString nameA, nameB;
        ASSERT_EQ(poolB->GetName(index, nameB), S_OK);
        ASSERT_EQ(poolA->GetName(index, nameA), S_OK);
        EXPECT_EQ(QString(nameA), QString(nameB));
    }
    bool valid = true;
    // Slot 1 was never filled on the first switcher, so the restore must not have closed the gaps
    // by moving macros up.
    ASSERT_EQ(poolB->IsValid(1, &valid), S_OK);
    EXPECT_FALSE(valid);
}

// A macro the switcher will not hand over fails the save: no file without it.
TEST_F(DevicesSim, AMacroThatCannotBeDownloadedFailsTheSave)
{
    testsupport::SimSession a(devices());
    ASSERT_TRUE(a.ok()) << a.error();
    COMPtr<IVynSwitcherMacroPool> pool = query<IVynSwitcherMacroPool>(a.root(), IID_IVynSwitcherMacroPool);
    ASSERT_TRUE(pool);
    {
        // Even an empty macro is enough here, since the save has to fetch it to know that it is
        // empty.
        MacroTransfers t(pool.get());
        ASSERT_TRUE(t.upload(5, QStringLiteral("kept"), QString(), {}));
    }
    sim::TransferAnswerOptions failing;
    failing.errorCode = 2;
    // Set after the upload, which has to succeed first; from here on the simulator answers
    // transfers with the error.
    ASSERT_TRUE(sim::SetSimTransferOptions(a.sim(), failing));
    TaskEnd read, saved;
    ASSERT_TRUE(run(new ProfileTaskLoadFromApi(QString(), a.root()), read));
    // Reading the profile from the switcher still succeeds. The refused transfer only comes to
    // light in the save.
    ASSERT_TRUE(read.success);
    const QString path = dir.filePath(QStringLiteral("refused.xml"));
    QStringList failures;
    ASSERT_TRUE(run(new ProfileTaskSaveToFile(read.tree, path, a.root()), saved, &failures));
    EXPECT_FALSE(saved.success);
    EXPECT_FALSE(failures.filter(QStringLiteral("'Macro[5]'")).isEmpty()) << failures.join('\n').toStdString();
    // The failure must not leave a file behind, as a profile that lacks a macro could later be
    // taken for a complete one.
    EXPECT_FALSE(QFile::exists(path));
}

// The macro is the unit of success: one bad operation drops the whole macro, and the macros before
// and after it in the file are still restored.
TEST_F(DevicesSim, AnOperationThatCannotBeRebuiltFailsOnlyItsMacro)
{
    const QString path = dir.filePath(QStringLiteral("bad.xml"));
    // Macro 3 has an operation the registry does not know, macro 4 a bad parameter; the others
    // are whole. Text lengths: a text of N characters is built with N + 1 bytes.
    ASSERT_TRUE(writeBytes(path, profile(
        "<MacroPool>"
        "<Macro index=\"1\" name=\"good\" description=\"\"><Op id=\"MacroSleep\" frames=\"25\"/></Macro>"
        "<Macro index=\"3\" name=\"unknown\" description=\"\"><Op id=\"MacroSleep\" frames=\"25\"/>"
        "<Op id=\"NoSuchOperation\" frames=\"1\"/></Macro>"
        "<Macro index=\"4\" name=\"bad\" description=\"\"><Op id=\"MacroSleep\" frames=\"many\"/></Macro>"
        "<Macro index=\"5\" name=\"empty\" description=\"d\"/>"
        "</MacroPool>")));
    testsupport::SimSession b(devices());
    ASSERT_TRUE(b.ok()) << b.error();
    QStringList failures;
    bool success = true;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
    EXPECT_FALSE(success);
    COMPtr<IVynSwitcherMacroPool> pool = query<IVynSwitcherMacroPool>(b.root(), IID_IVynSwitcherMacroPool);
    ASSERT_TRUE(pool);
    // Macro 5 comes last in the file, so once it is valid the restore has gone past macros 3 and 4
    // and their slots can be judged.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        bool v1 = false, v5 = false;
        return pool->IsValid(1, &v1) == S_OK && v1 && pool->IsValid(5, &v5) == S_OK && v5;
    }));
    // The first operation of macro 3 is a good one, but no shortened macro may be stored: running
    // half of the steps would differ from what was recorded.
    for (uint32_t index : {3u, 4u}) {
        bool valid = true;
        ASSERT_EQ(pool->IsValid(index, &valid), S_OK);
        EXPECT_FALSE(valid) << index;
    }
    MacroTransfers t(pool.get());
    Bytes one, five;
    ASSERT_TRUE(t.download(1, one));
    ASSERT_TRUE(t.download(5, five));
    EXPECT_TRUE(five.empty());
    ASSERT_GE(one.size(), 4u);
    // A record starts with its own length in two bytes, low byte first; bytes 8 and 0, for
    // example, read as 8. Macro 1 holds a single operation, so this length must equal the size of
    // the whole download.
    EXPECT_EQ(one[0] | one[1] << 8, int(one.size()));
}

// XML does not allow the same attribute twice on one element, so the file is refused when it is
// loaded and nothing gets as far as a restore. This is the clash that the "driveId" key avoids.
TEST_F(DevicesSim, AFileWithTheOperationsOwnIdTwiceDoesNotLoad)
{
    const QString path = dir.filePath(QStringLiteral("twice.xml"));
    ASSERT_TRUE(writeBytes(path, profile("<MacroPool><Macro index=\"0\" name=\"n\" description=\"\">"
                                        "<Op id=\"RecordToMediaDrive1\" id=\"1\"/></Macro></MacroPool>")));
    testsupport::SimSession b(devices());
    ASSERT_TRUE(b.ok()) << b.error();
    TaskEnd loaded;
    ASSERT_TRUE(run(new ProfileTaskLoadFromFile(path, b.root()), loaded));
    EXPECT_FALSE(loaded.success);
}

} // namespace

namespace {

// A file read and saved again: areas whose elements hold only what cannot be written (a camera
// gain in its older unit, a macro with an unknown operation) are left out, so the next read and
// save give the same bytes.
TEST_F(DevicesSim, AreasHoldingOnlyWhatCannotBeWrittenAreLeftOutOfTheNextSave)
{
    const QString path = dir.filePath(QStringLiteral("unwritable.xml"));
    ASSERT_TRUE(writeBytes(path, profile(
        "<CameraControl><Parameter device=\"1\" category=\"Video\" parameter=\"SensorGain\" value=\"16\"/></CameraControl>"
        "<MacroPool><Macro index=\"3\" name=\"unknown\" description=\"\"><Op id=\"NoSuchOperation\" frames=\"1\"/>"
        "</Macro></MacroPool>")));
    testsupport::SimSession b(devices());
    ASSERT_TRUE(b.ok()) << b.error();
    QByteArray previous;
    // The first round turns the hand-written file into a saved one, so its bytes are not compared
    // with anything. The second round reads that saved file and has to reproduce it exactly.
    for (int round = 0; round < 2; ++round) {
        TaskEnd loaded, saved;
        ASSERT_TRUE(run(new ProfileTaskLoadFromFile(path, b.root()), loaded)) << round;
        // Saves over the file that was just read, which makes the output of one round the input of
        // the next.
        ASSERT_TRUE(run(new ProfileTaskSaveToFile(loaded.tree, path, b.root()), saved)) << round;
        const QByteArray bytes = readFile(path);
        // The whole area has to be gone, not just its child: an empty CameraControl or MacroPool
        // element would fail here.
        EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/CameraControl)")), QStringLiteral("0")) << bytes.constData();
        EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/MacroPool)")), QStringLiteral("0")) << bytes.constData();
        if (round == 1)
            EXPECT_EQ(bytes, previous);
        previous = bytes;
    }
}

} // namespace

namespace {

// One camera parameter of a profile: what the restore names (nothing for a value the camera takes)
// and what camera 1 holds after (its value before when nothing was sent).
struct CameraValueRow {
    // Shown through SCOPED_TRACE, so that a failure inside the loop tells which row it belongs to.
    const char* name;
    // The attributes that complete a Parameter element; the test adds the device and the category.
    const char* element;
    // The text expected from the restore, or nullptr when it should name nothing.
    const char* named;
    // The marker -1 is also what the exposure reader returns for a failed read, so a row cannot
    // use -1 as a real expected value.
    int64_t held; // -1: as before
};

} // namespace

// A camera value that does not fit the camera's type, or is no whole number, is not sent and the
// restore names it; one that fits is sent as written.
TEST_F(DevicesSim, CameraValuesTheCameraCannotHoldAreNamedAndNotSent)
{
    // The rows share one session, so their order matters: the first one sets 10000, and the
    // refused rows after it must leave that value alone. 10000000000 is a whole number but does
    // not fit 32 bits. -1e9 would fit, yet it is refused for its exponent notation, since only
    // plain digits count as a whole number here.
    const CameraValueRow rows[] = {
        {"exposure in range", R"(parameter="Exposure" value="10000")", nullptr, 10000},
        {"exposure past 32 bits", R"(parameter="Exposure" value="10000000000")",
         "'value' 10000000000 is outside -2147483648 to 2147483647; it is not restored", -1},
        {"exposure not a number", R"(parameter="Exposure" value="NaN")", "'value' NaN is not a whole number", -1},
        {"exposure infinite", R"(parameter="Exposure" value="-inf")", "'value' -inf is not a whole number", -1},
        {"exposure fraction", R"(parameter="Exposure" value="2.5")", "'value' 2.5 is not a whole number", -1},
        {"exposure far out", R"(parameter="Exposure" value="-1e9")", "'value' -1e9 is not a whole number", -1},
    };
    testsupport::SimSession b(devices());
    ASSERT_TRUE(b.ok()) << b.error();
    COMPtr<IVynSwitcherCameraControl> cc = query<IVynSwitcherCameraControl>(b.root(), IID_IVynSwitcherCameraControl);
    ASSERT_TRUE(cc);
    // Reads the exposure widened to 64 bits, with -1 standing for a failed read.
    auto exposure = [&] {
        int32_t v = 0;
        uint32_t n = 1;
        return cc->GetInt32s(1, 1, 5, &n, &v) == S_OK ? int64_t(v) : int64_t(-1);
    };
    // A temperature past 16 bits: the white balance is not sent, its tint neither.
    const CameraValueRow whiteBalance = {"white balance past 16 bits",
                                         R"(parameter="ManualWhiteBalance" temperature="40000" tint="0")",
                                         "'temperature' 40000 is outside -32768 to 32767; it is not restored", -1};
    for (const CameraValueRow& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir.filePath(QStringLiteral("camera.xml"));
        ASSERT_TRUE(writeBytes(path, profile(QByteArray("<CameraControl><Parameter device=\"1\" category=\"Video\" ") +
                                             row.element + "/></CameraControl>")));
        // Taken before the restore, as the reference for rows where nothing should be sent. The
        // check that follows stops the test if the read itself failed.
        const int64_t before = exposure();
        ASSERT_NE(before, -1);
        ASSERT_TRUE(restoreNaming(b.root(), path, row.named));
        const int64_t held = row.held == -1 ? before : row.held;
        EXPECT_TRUE(testsupport::waitUntil([&] { return exposure() == held; })) << exposure() << ", expected " << held;
    }
    {
        SCOPED_TRACE(whiteBalance.name);
        const QString path = dir.filePath(QStringLiteral("balance.xml"));
        ASSERT_TRUE(writeBytes(path, profile(QByteArray("<CameraControl><Parameter device=\"1\" category=\"Video\" ") +
                                             whiteBalance.element + "/></CameraControl>")));
        ASSERT_TRUE(restoreNaming(b.root(), path, whiteBalance.named));
        int16_t wb[2] = {};
        uint32_t n = 2;
        ASSERT_EQ(cc->GetInt16s(1, 1, 2, &n, wb), S_OK);
        // 40000 is above 32767, the largest 16-bit value, so the temperature stays at 5600. A
        // conversion that merely cut off the upper bits would have stored a negative number
        // instead.
        EXPECT_EQ(wb[0], 5600);
    }
}
