// Profiles against the simulated switcher through the library loaded at run time: the round
// trip (save from one simulator, restore onto a second that starts in another state, save again:
// equal files, and equal simulator states for every restored area), mode changes during a save
// and a restore, and a broken profile that restores nothing.
#include "MacroAnswers.h"
#include "ProfileAudioSupport.h"
#include "ProfileSimSupport.h"
#include "TavOpInfo.h"
#include "TransferAnswers.h"
#include "ProfileTaskSupport.h"
#include "ProfileVideoSupport.h"
#include "SimSession.h"
#include "VeltrixAnswers.h"
#include "VideoModes.h"
#include "VynSwitcherAudioAPI.h"
#include "VynSwitcherMediaAPI.h"
#include "VynProducts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// One row per restored area: the simulator states of that area must be equal after the round
// trip. Each area adds its row as it is built; `differ` sets the second simulator's start state
// apart from the first one's, `shape` gives both switchers what the area needs, `prepareFirst`
// and `prepareSecond` change the connected switchers' state before the save and the restore
// (false when that failed).
struct AreaRow {
    const char* area;
    std::function<void(sim::Topology& second)> differ;
    std::function<std::string(sim::SimSwitcher& a, sim::SimSwitcher& b)> difference; // empty when equal
    std::function<void(sim::Topology& both)> shape = {};
    std::function<bool(IVynSwitcher* first)> prepareFirst = {};
    std::function<bool(IVynSwitcher* second)> prepareSecond = {};
    // The switcher this row needs, when it cannot share one with the others (one mixer kind).
    const char* variant = "";
};

// The analog input of the Veltrix dump with its two sources.
std::string veltrixDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    std::string out;
    const uint16_t analog = sim::kSimVeltrixAnalogInput;
    sim::Bytes input = sim::MakeAtom(sim::FourCC("FAIP"), 24);
    sim::ByteWriter(input).u16(8, analog);
    if (a.switcherState().Get(input) != b.switcherState().Get(input))
        out += "FAIP of the analog input differs; ";
    for (uint8_t k = 1; k <= 2; ++k)
        for (const char* code : {"FASP", "AIXP", "AICP", "AILP"}) {
            sim::Bytes probe = sim::MakeAtom(sim::CodeFromText(code), 24);
            sim::ByteWriter(probe).u16(8, analog).u64(16, uint64_t(sim::SimVeltrixSourceId(analog, k)));
            if (a.switcherState().Get(probe) != b.switcherState().Get(probe))
                out += std::string(code) + " of source " + std::to_string(k) + " differs; ";
        }
    return out;
}

// The analog input goes stereo, its first source's fader to -10.25 dB.
bool changeVeltrix(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherVeltrixAudioMixer> m;
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> inputs;
    COMPtr<IVynSwitcherVeltrixAudioInput> in;
    COMPtr<IVynSwitcherVeltrixAudioSourceIterator> sources;
    COMPtr<IVynSwitcherVeltrixAudioSource> source;
    const int64_t analog = sim::kSimVeltrixAnalogInput;
    if (!m.queryFrom(root, IID_IVynSwitcherVeltrixAudioMixer) ||
        m->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, inputs.outVoid()) != S_OK ||
        inputs->GetById(analog, in.out()) != S_OK ||
        in->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, sources.outVoid()) != S_OK ||
        sources->GetById(sim::SimVeltrixSourceId(uint16_t(analog), 1), source.out()) != S_OK)
        return false;
    source->SetFaderGain(-10.25);
    in->SetConfiguration(2);
    return testsupport::waitUntil([&] {
        uint32_t c = 0;
        double g = 0;
        return in->GetConfiguration(&c) == S_OK && c == 2 && source->GetFaderGain(&g) == S_OK && std::abs(g + 10.25) < 0.01;
    });
}

// The messages of one area, by code, for every block (key byte 8) or block and keyer (8, 9).
std::string stateDifference(sim::SimSwitcher& a, sim::SimSwitcher& b, std::initializer_list<const char*> codes,
                            bool perKeyer)
{
    std::string out;
    const sim::Topology t = a.topology();
    for (uint8_t block = 0; block < t.meBlocks; ++block) {
        const uint8_t keyers = block < t.keyersPerBlock.size() ? t.keyersPerBlock[block] : 0;
        for (uint8_t keyer = 0; keyer < (perKeyer ? keyers : 1); ++keyer)
            for (const char* code : codes) {
                const uint32_t fourCC = uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                                        uint32_t(uint8_t(code[2])) << 8 | uint8_t(code[3]);
                sim::Bytes probe = sim::MakeAtom(fourCC, 16);
                sim::ByteWriter(probe).u8(8, block).u8(9, keyer);
                if (a.switcherState().Get(probe) != b.switcherState().Get(probe))
                    out += std::string(code) + " of block " + std::to_string(block) +
                           (perKeyer ? " keyer " + std::to_string(keyer) : std::string()) + " differs; ";
            }
    }
    return out;
}

// The compositors' art, borders and boxes and the cascade flag.
std::string tessaraDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    return video::stateDifference(a, b, "SSrc", {2}) + video::stateDifference(a, b, "SSBd", {2}) +
           video::stateDifference(a, b, "SSBP", {2, 4}) + video::stateDifference(a, b, "SSCs", {1});
}

// The first compositor's clip to 30 %, its second box's size to 0.4, and the cascade on.
bool changeTessaras(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherInput> in = video::inputById(root, 6000);
    COMPtr<IVynSwitcherInputTessara> t = video::query<IVynSwitcherInputTessara>(in.get(), IID_IVynSwitcherInputTessara);
    COMPtr<IVynSwitcherTessaraBoxIterator> boxes;
    COMPtr<IVynSwitcherTessaraBox> box;
    if (!t || t->CreateIterator(IID_IVynSwitcherTessaraBoxIterator, boxes.outVoid()) != S_OK ||
        boxes->Next(box.out()) != S_OK || boxes->Next(box.out()) != S_OK)
        return false;
    t->SetClip(0.3);
    box->SetSize(0.4);
    root->SetTessaraCascade(true);
    return testsupport::waitUntil([&] {
        double clip = 0, size = 0;
        bool cascade = false;
        return t->GetClip(&clip) == S_OK && std::abs(clip - 0.3) < 0.001 && box->GetSize(&size) == S_OK &&
               std::abs(size - 0.4) < 0.001 && root->GetTessaraCascade(&cascade) == S_OK && cascade;
    });
}

// The clip memory split and the core video mode.
std::string settingsDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    return video::stateDifference(a, b, "MPSp", {1}) + video::stateDifference(a, b, "VidM", {1});
}

// Moves one frame from the first clip to the second.
bool changeClipSplit(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherMediaPool> pool;
    uint32_t counts[2] = {0, 0};
    if (!pool.queryFrom(root, IID_IVynSwitcherMediaPool) || pool->GetClipMaxFrameCounts(2, counts) != S_OK ||
        counts[0] == 0)
        return false;
    const uint32_t wanted[2] = {counts[0] - 1, counts[1] + 1};
    if (pool->SetClipMaxFrameCounts(2, wanted) < 0)
        return false;
    return testsupport::waitUntil([&] {
        uint32_t now[2] = {0, 0};
        return pool->GetClipMaxFrameCounts(2, now) == S_OK && now[0] == wanted[0] && now[1] == wanted[1];
    });
}

// The recorders ("RXMS"), the players' sources ("MPCE") and the macro slots with their bytes.
std::string devicesDifference(sim::SimSwitcher& a, sim::SimSwitcher& b)
{
    std::string out = video::stateDifference(a, b, "RXMS", {2}) + video::stateDifference(a, b, "MPCE", {2});
    for (uint16_t slot = 0; slot < a.topology().macros; ++slot) {
        sim::SimMacroSlot sa, sb;
        bool usedA = false, usedB = false;
        sim::StoredItem ia, ib;
        if (!sim::FindSimMacroSlot(a, slot, sa, usedA) || !sim::FindSimMacroSlot(b, slot, sb, usedB) ||
            usedA != usedB || sa.name != sb.name || sa.description != sb.description)
            out += "macro slot " + std::to_string(slot) + " differs; ";
        const bool storedA = sim::FindSimStoredItem(a, sim::ItemKey(3, 0, slot), ia);
        const bool storedB = sim::FindSimStoredItem(b, sim::ItemKey(3, 0, slot), ib);
        if (storedA != storedB || ia.bytes != ib.bytes)
            out += "macro " + std::to_string(slot) + " differs; ";
    }
    return out;
}

// A recorder's address and delay, a player's source and two macros (one empty) on the first.
bool changeDevices(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherQuadrelIterator> it;
    COMPtr<IVynSwitcherQuadrel> q;
    COMPtr<IVynSwitcherMediaPlayerIterator> players;
    COMPtr<IVynSwitcherMediaPlayer> p;
    COMPtr<IVynSwitcherMacroPool> pool;
    if (root->CreateIterator(IID_IVynSwitcherQuadrelIterator, it.outVoid()) != S_OK || it->GetById(1, q.out()) != S_OK ||
        root->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, players.outVoid()) != S_OK ||
        players->Next(p.out()) != S_OK || !pool.queryFrom(root, IID_IVynSwitcherMacroPool))
        return false;
    q->SetNetworkAddress(0x0A000105u);
    q->SetAutoRollOnTakeFrameDelay(12);
    p->SetSource(VynFourCC("smps"), 3);
    // MacroSleep 25 frames.
    std::vector<unsigned char> record = {8, 0, 0, 0, 25, 0, 0, 0};
    const TavOpInfo* info = TavOpGetInfo("MacroSleep");
    if (!info)
        return false;
    record[2] = uint8_t(info->id);
    record[3] = uint8_t(info->id >> 8);
    profilesim::MacroTransfers transfers(pool.get());
    if (!transfers.upload(1, QStringLiteral("Sleep"), QStringLiteral("a second"), record) ||
        !transfers.upload(3, QStringLiteral("Nothing"), QString(), {}))
        return false;
    return testsupport::waitUntil([&] {
        uint32_t address = 0, type = 0, index = 0;
        return q->GetNetworkAddress(&address) == S_OK && address == 0x0A000105u && p->GetSource(&type, &index) == S_OK &&
               index == 3;
    });
}

const std::vector<AreaRow>& areaRows()
{
    static const std::vector<AreaRow> rows = {
        // The blocks' state is not a topology setting: both start alike, and the restore must
        // leave the second one where the first one was.
        {"mix-effect blocks", [](sim::Topology&) {},
         [](sim::SimSwitcher& a, sim::SimSwitcher& b) {
             return stateDifference(a, b, {"PrgI", "PrvI", "TrSS", "TrPr", "TrPs", "TMxP", "TDpP", "TWpP", "TDvP", "TStP", "FtbP"},
                                    false) +
                    stateDifference(a, b, {"KeOn", "KeBP"}, true);
         }},
        // Downstream keys, colour generators, auxiliary outputs, the display clock and the keys'
        // parameter sets: the first switcher's are changed before the save; the second one holds
        // both key frames, of which the profile has only A: B is cleared, A takes the profile's.
        {"video areas", [](sim::Topology&) {}, video::videoStateDifference,
         [](sim::Topology& t) {
             t.model = VynProducts::kDisplayClockModels[0];
             t.dve = true;
             t.advancedChroma = true;
             t.keyersPerBlock = {2};
             t.downstreamKeyers = 2;
             video::addInput(t, 2003, "COL3", sim::kPortColourGenerator);
             t.auxOutputs = 3;
             for (uint16_t a = 0; a < t.auxOutputs; ++a)
                 video::addInput(t, uint16_t(8001 + a), ("AUX" + std::to_string(a + 1)).c_str(), sim::kPortAuxOutput);
         },
         [](IVynSwitcher* first) { return video::changeVideoAreas(first); },
         [](IVynSwitcher* second) {
             COMPtr<IVynSwitcherKeyFlyParameters> fly = video::fly(second, 0);
             return fly && fly->StoreAsKeyFrame(2048 | 4096) == S_OK &&
                    testsupport::waitUntil([&] { return video::keyFrameStored(second, 0, 4096); });
         }},
        // The classic mixer: programme output, inputs and both outputs, changed on the first.
        {"classic audio mixer", [](sim::Topology&) {}, classicmixer::stateDifference,
         [](sim::Topology& t) {
             t.classicAudio = true;
             t.audioInputs = 4;
             t.audioMonitorOut = true;
             t.audioHeadphoneOut = true;
         },
         [](IVynSwitcher* first) { return classicmixer::changeMixer(first); }, {}, "classic"},
        // Two compositors: art, a box and the cascade changed on the first.
        {"Tessara compositors", [](sim::Topology&) {}, tessaraDifference,
         [](sim::Topology& t) {
             t.tessaras = 2;
             video::addInput(t, 6000, "SS1", sim::kPortTessara);
             video::addInput(t, 6010, "SS2", sim::kPortTessara);
         },
         changeTessaras},
        // The second switcher starts in another video mode; the first one's clip split is moved.
        {"settings and video mode", [](sim::Topology&) {}, settingsDifference, [](sim::Topology& t) { t.clips = 2; },
         changeClipSplit},
        // The Veltrix mixer, on a switcher of its own: an input's configuration and a source.
        {"Veltrix audio mixer", [](sim::Topology&) {}, veltrixDifference,
         [](sim::Topology& t) {
             t.veltrixAudio = true;
             t.audioInputs = 2;
             t.audioHeadphoneOut = true;
         },
         changeVeltrix, {}, "veltrix"},
        // Disk recorders, media players and macros.
        {"recorders, players and macros", [](sim::Topology&) {}, devicesDifference,
         [](sim::Topology& t) {
             t.quadrelRecorders = 2;
             t.mediaPlayers = 2;
             t.stills = 4;
             t.macros = 6;
         },
         changeDevices},
    };
    return rows;
}

template <class Task>
bool run(Task* task, TaskEnd& end, QStringList* failures = nullptr)
{
    watch(task, end);
    const bool ended = waitForEnd(task, end, 20000);
    if (failures)
        *failures = task->failures();
    delete task;
    return ended;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another mode the switcher offers, or 0.
uint32_t otherMode(IVynSwitcher* root)
{
    uint32_t current = 0;
    if (root->GetVideoMode(&current) < 0)
        return 0;
    for (uint32_t i = 0; i < kVideoModeCount; ++i) {
        bool supported = false;
        if (kVideoModes[i].mode != current && root->DoesSupportVideoMode(kVideoModes[i].mode, &supported) == S_OK && supported)
            return kVideoModes[i].mode;
    }
    return 0;
}

class RoundTrip : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

// The rows that share the switcher of `variant` (rows of no variant take part everywhere).
std::vector<AreaRow> rowsOf(const char* variant)
{
    std::vector<AreaRow> out;
    for (const AreaRow& row : areaRows())
        if (!*row.variant || std::string(row.variant) == variant)
            out.push_back(row);
    return out;
}

class RoundTripOf : public ::testing::TestWithParam<const char*> {
protected:
    QTemporaryDir dir;
};

INSTANTIATE_TEST_SUITE_P(Switchers, RoundTripOf, ::testing::Values("classic", "veltrix"));

TEST_P(RoundTripOf, SaveRestoreOntoAnotherSimulatorAndSaveAgainGiveEqualFiles)
{
    const std::vector<AreaRow> rows = rowsOf(GetParam());
    // With the blocks' state in the dump, and black for the transitions' default sources.
    sim::Topology first = sim::Topology::Small();
    sim::Topology second = sim::Topology::Small();
    second.videoMode = 7;
    for (const AreaRow& row : rows) {
        if (row.shape) {
            row.shape(first);
            row.shape(second);
        }
        row.differ(second);
    }
    testsupport::SimSession a(first);
    testsupport::SimSession b(second);
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    for (const AreaRow& row : rows) {
        if (row.prepareFirst)
            ASSERT_TRUE(row.prepareFirst(a.root())) << row.area;
        if (row.prepareSecond)
            ASSERT_TRUE(row.prepareSecond(b.root())) << row.area;
    }

    TaskEnd readA;
    ASSERT_TRUE(run(new ProfileTaskLoadFromApi(QString(), a.root()), readA));
    ASSERT_TRUE(readA.success);
    const QString fileA = dir.filePath(QStringLiteral("Show 2026-05-14 14-03-09.xml"));
    TaskEnd savedA;
    ASSERT_TRUE(run(new ProfileTaskSaveToFile(readA.tree, fileA, a.root()), savedA));
    ASSERT_TRUE(savedA.success);

    TaskEnd loaded;
    ASSERT_TRUE(run(new ProfileTaskLoadFromFile(fileA, b.root()), loaded));
    ASSERT_TRUE(loaded.success);
    TaskEnd restored;
    QStringList failures;
    ASSERT_TRUE(run(new ProfileTaskRestoreToApi(loaded.tree, fileA, b.root()), restored, &failures));
    EXPECT_TRUE(restored.success) << failures.join('\n').toStdString();

    // The restore's commands leave the library paced: wait until the simulator applied them all,
    // then save the second switcher until the library reports its state (at most 5 s).
    auto differences = [&] {
        std::string all;
        for (const AreaRow& row : rows)
            all += row.difference(a.sim(), b.sim());
        return all;
    };
    EXPECT_TRUE(testsupport::waitUntil([&] { return differences().empty(); })) << differences();

    const QByteArray bytesA = readAll(fileA);
    const QString fileB = dir.filePath(QStringLiteral("Show 2026-05-14 14-03-10.xml"));
    QDeadlineTimer deadline(5000);
    do {
        TaskEnd readB;
        ASSERT_TRUE(run(new ProfileTaskLoadFromApi(QString(), b.root()), readB));
        ASSERT_TRUE(readB.success);
        TaskEnd savedB;
        ASSERT_TRUE(run(new ProfileTaskSaveToFile(readB.tree, fileB, b.root()), savedB));
        ASSERT_TRUE(savedB.success);
    } while (readAll(fileB) != bytesA && !deadline.hasExpired());

    const VynProducts::Product* product = VynProducts::ProductForModel(first.model);
    ASSERT_NE(product, nullptr);
    EXPECT_TRUE(bytesA.contains(QByteArray("<Profile majorVersion=\"2\" minorVersion=\"0\" product=\"") + product->name + "\""))
        << bytesA.constData();
    EXPECT_EQ(bytesA, readAll(fileB));
    for (const AreaRow& row : rows)
        EXPECT_EQ(row.difference(a.sim(), b.sim()), std::string()) << row.area;
    EXPECT_TRUE(bytesA.contains("<Counters>")) << "the video areas took part";
    EXPECT_TRUE(bytesA.contains(std::string(GetParam()) == "veltrix" ? "faderGain=\"-10.25\"" : "mixOption=\"AudioFollowVideo\""))
        << "the mixer took part";
}

TEST_F(RoundTrip, AModeChangeFromTheSimulatorCancelsASave)
{
    testsupport::SimSession a(sim::Topology::T0());
    ASSERT_TRUE(a.ok()) << a.error();
    const uint32_t target = otherMode(a.root());
    ASSERT_NE(target, 0u);
    std::atomic<bool> entered{false}, released{false};
    auto* slow = new HookNode(QStringLiteral("Slow"));
    slow->appendProperty(new ProfilePropertyU32(QStringLiteral("v"), 1));
    slow->onToXml = [&](HookNode* n) {
        holdWalk(n, entered, released);
        return 0;
    };
    QSharedPointer<ProfileTree> tree = hookTree(a.root(), {slow});
    tree->fromApi(QString());
    const QString path = dir.filePath(QStringLiteral("Show.xml"));
    auto* save = new ProfileTaskSaveToFile(tree, path, a.root());
    TaskEnd end;
    watch(save, end);
    ASSERT_TRUE(testsupport::waitUntil([&] { return entered.load(); }));
    ASSERT_EQ(a.root()->SetVideoMode(target), S_OK);
    ASSERT_TRUE(waitForEnd(save, end, 10000));
    released = true;
    EXPECT_FALSE(end.success);
    EXPECT_TRUE(save->isCancelling());
    delete save;
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(RoundTrip, TheRestoresOwnModeChangeDoesNotCancelIt)
{
    testsupport::SimSession b(sim::Topology::T0());
    ASSERT_TRUE(b.ok()) << b.error();
    const uint32_t target = otherMode(b.root());
    ASSERT_NE(target, 0u);
    auto* mode = new HookNode(QStringLiteral("VideoMode"));
    mode->appendProperty(new ProfilePropertyU32(QStringLiteral("v"), 1));
    IVynSwitcher* root = b.root();
    mode->onToApi = [root, target](HookNode* n) {
        static_cast<ProfileTreeGUI*>(n->tree())->setTargetVideoMode(target);
        if (root->SetVideoMode(target) != S_OK)
            return kProfileFailed;
        QDeadlineTimer deadline(3000);
        uint32_t now = 0;
        while (!deadline.hasExpired() && !(root->GetVideoMode(&now) == S_OK && now == target))
            QThread::msleep(2);
        QThread::msleep(50); // the change's report reaches the task meanwhile
        return now == target ? kProfileOk : kProfileFailed;
    };
    QSharedPointer<ProfileTree> tree = hookTree(root, {mode});
    tree->fromApi(QString());
    markRead(tree->rootNode());
    TaskEnd end;
    auto* restore = new ProfileTaskRestoreToApi(tree, QString(), root);
    watch(restore, end);
    ASSERT_TRUE(waitForEnd(restore, end, 10000));
    EXPECT_TRUE(end.success);
    EXPECT_FALSE(restore->isCancelling());
    delete restore;
}

TEST_F(RoundTrip, ABrokenProfileRestoresNothing)
{
    testsupport::SimSession b(sim::Topology::T0());
    ASSERT_TRUE(b.ok()) << b.error();
    const QString path = dir.filePath(QStringLiteral("Broken.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\" product=\"IXOR Television 1\">\n<Sett");
    f.close();
    testsupport::settle(100);
    const size_t before = b.sim().atomCount();
    TaskEnd loaded;
    ASSERT_TRUE(run(new ProfileTaskLoadFromFile(path, b.root()), loaded));
    EXPECT_FALSE(loaded.success);
    testsupport::settle(100);
    EXPECT_EQ(b.sim().atomCount(), before) << "nothing reached the switcher";
}

} // namespace
