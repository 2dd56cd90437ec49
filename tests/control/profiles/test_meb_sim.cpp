// The mix-effect blocks of a profile against the simulated switcher: what a save writes for each
// topology (checked with xmlstarlet), the staged restore as the simulator receives it, profiles of a
// larger switcher, the items dialog's groups, and the DVE hand-over before a restore.
#include "ProfileMixEffectBlocks.h"
#include "ProfileSimSupport.h"
#include "ProfileTaskSupport.h"
#include "ProfileTreeGUI.h"
#include "SimSession.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include <string>

using namespace profilesim;

namespace {

// Black (id 0) is the default source of the dip, the wipe border and the DVE transition's key.
void addBlack(sim::Topology& t)
{
    sim::SimInput black;
    black.id = 0;
    black.longName = "Black";
    black.shortName = "BLK";
    black.portType = sim::kPortBlack;
    black.availability = 0xFFFF;
    t.inputs.insert(t.inputs.begin(), black);
}

// The smallest case: a save from it is expected to hold no keys and no stinger or DVE parameters,
// only those of mix, dip and wipe.
sim::Topology oneBlock()
{
    sim::Topology t = sim::Topology::T0();
    t.blockState = true;
    addBlack(t);
    return t;
}

// The full case: two blocks with four keys each, plus DVE and stinger. The tests that need a DVE
// to hand over, or a source profile larger than its target, build on it.
sim::Topology twoBlocksFourKeys()
{
    sim::Topology t = sim::Topology::T0(6);
    for (sim::SimInput& in : t.inputs)
        in.availability = 0xFFFF;
    t.meBlocks = 2;
    t.keyersPerBlock = {4, 4};
    t.dve = true;
    t.stinger = true;
    t.mediaPlayers = 2;
    t.blockState = true;
    addBlack(t);
    return t;
}

// One block with one key and no DVE or stinger. It is the smaller target for a large profile and
// the switcher on which a DVE is not required.
sim::Topology noDveTransitions()
{
    sim::Topology t = sim::Topology::T0();
    t.keyersPerBlock = {1};
    t.blockState = true;
    addBlack(t);
    return t;
}

// Takes the place of %1 in the table's expressions, so "%1[2]/@index" asks for the index of the
// second block.
const char* kMebPath = "/Profile/MixEffectBlocks/MixEffectBlock";

struct SaveRow {
    // Serves as the key of the file cache and as the file's name too, so rows with the same label
    // must name the same make function: only the first one's is called.
    const char* topology;
    sim::Topology (*make)();
    // An XPath expression run on the saved file. A row without %1 is used as it stands.
    const char* expr;
    const char* expected;
};

// The rows check both what is there and what is not: an element for a feature the switcher lacks
// must be missing altogether, not written empty. Indexes in the file count from 0 while XPath
// positions count from 1, so the fourth key, Key[4], has index 3.
TEST(MixEffectSave, WritesTheBlocksElementsAndLeavesOutWhatTheSwitcherLacks)
{
    const SaveRow rows[] = {
        {"one block", oneBlock, "count(/Profile/*[1][self::MixEffectBlocks])", "1"},
        {"one block", oneBlock, "count(%1)", "1"},
        {"one block", oneBlock, "%1/@index", "0"},
        {"one block", oneBlock, "name(%1/*[1])", "Program"},
        {"one block", oneBlock, "count(%1/Keys/Key)", "0"},
        {"one block", oneBlock, "count(%1/Program/@input)", "1"},
        {"one block", oneBlock, "count(%1/Preview/@input)", "1"},
        {"one block", oneBlock, "%1/NextTransition/@selection", "Background"},
        {"one block", oneBlock, "%1/NextTransition/@nextSelection", "Background"},
        {"one block", oneBlock, "%1/TransitionStyle/@style", "Mix"},
        {"one block", oneBlock, "%1/TransitionStyle/@transitionPosition", "0"},
        {"one block", oneBlock, "%1/TransitionStyle/@previewTransition", "False"},
        {"one block", oneBlock, "count(%1/TransitionStyle/MixParameters/@rate)", "1"},
        {"one block", oneBlock, "count(%1/TransitionStyle/DipParameters/@input)", "1"},
        {"one block", oneBlock, "count(%1/TransitionStyle/WipeParameters/@pattern)", "1"},
        {"one block", oneBlock, "count(%1/TransitionStyle/StingerParameters)", "0"},
        {"one block", oneBlock, "count(%1/TransitionStyle/DVEParameters)", "0"},
        {"one block", oneBlock, "count(%1/FadeToBlack/@rate)", "1"},
        {"one block", oneBlock, "%1/FadeToBlack/@isFullyBlack", "False"},
        {"two blocks", twoBlocksFourKeys, "count(%1)", "2"},
        {"two blocks", twoBlocksFourKeys, "%1[2]/@index", "1"},
        {"two blocks", twoBlocksFourKeys, "count(%1[1]/Keys/Key)", "4"},
        {"two blocks", twoBlocksFourKeys, "%1[2]/Keys/Key[4]/@index", "3"},
        {"two blocks", twoBlocksFourKeys, "count(%1[1]/Keys/Key[1]/@*)", "10"},
        {"two blocks", twoBlocksFourKeys, "%1[1]/Keys/Key[1]/@onAir", "False"},
        {"two blocks", twoBlocksFourKeys, "%1[1]/Keys/Key[1]/@maskTop", "9"},
        {"two blocks", twoBlocksFourKeys, "%1[1]/Keys/Key[1]/@maskLeft", "-16"},
        {"two blocks", twoBlocksFourKeys, "count(%1[1]/TransitionStyle/StingerParameters/@*)", "9"},
        {"two blocks", twoBlocksFourKeys, "count(%1[1]/TransitionStyle/DVEParameters/@*)", "12"},
        {"two blocks", twoBlocksFourKeys, "count(%1[1]/TransitionStyle/WipeParameters/@*)", "10"},
        {"no DVE", noDveTransitions, "count(%1/Keys/Key)", "1"},
        {"no DVE", noDveTransitions, "count(%1/TransitionStyle/DVEParameters)", "0"},
        {"no DVE", noDveTransitions, "count(%1/TransitionStyle/*)", "3"},
    };
    QTemporaryDir dir;
    std::map<std::string, QString> files;
    for (const SaveRow& row : rows) {
        // Simulator and save run once per topology, and the later rows query the file already
        // written. Rows can be added cheaply that way, and the rows of one topology all describe
        // the same save.
        if (!files.count(row.topology)) {
            testsupport::SimSession s(row.make());
            ASSERT_TRUE(s.ok()) << s.error();
            const QString path = dir.filePath(QString::fromLatin1(row.topology) + ".xml");
            ASSERT_TRUE(saveFrom(s.root(), path)) << row.topology;
            files[row.topology] = path;
        }
        const QString expr = QString::fromLatin1(row.expr).arg(QLatin1String(kMebPath));
        EXPECT_EQ(xsel(files[row.topology], expr), QString::fromLatin1(row.expected))
            << row.topology << ": " << expr.toStdString();
    }
}

// The second simulator's block state, set apart from the first one's and read back.
struct BlockState {
    // The zeros stay in place where a query fails, since stateOf does not check the results of its
    // calls.
    int64_t program = 0, preview = 0;
    uint32_t selection = 0, nextSelection = 0, style = 0, nextStyle = 0, ftbRate = 0;
    double position = 0;
    // Stands for the block's first key only; the other keys are not part of the comparison.
    bool onAir = false;
};

// Reads the state through the library and not from the simulator, so it shows what a client of the
// switcher would see. Blocks count from 0 and must exist in the topology.
BlockState stateOf(IVynSwitcher* root, unsigned int block)
{
    BlockState s;
    COMPtr<IVynSwitcherMixEffectBlockIterator> it;
    root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it.outVoid());
    COMPtr<IVynSwitcherMixEffectBlock> meb;
    // The iterator has no access by index here, so Next runs block + 1 times and the last block
    // fetched is kept: for block 1 it runs twice.
    for (unsigned int i = 0; i <= block; ++i)
        it->Next(meb.out());
    COMPtr<IVynSwitcherTransitionParameters> t;
    t.queryFrom(meb.get(), IID_IVynSwitcherTransitionParameters);
    meb->GetProgramInput(&s.program);
    meb->GetPreviewInput(&s.preview);
    meb->GetTransitionPosition(&s.position);
    meb->GetFadeToBlackRate(&s.ftbRate);
    t->GetTransitionSelection(&s.selection);
    t->GetNextTransitionSelection(&s.nextSelection);
    t->GetTransitionStyle(&s.style);
    t->GetNextTransitionStyle(&s.nextStyle);
    COMPtr<IVynSwitcherKeyIterator> keys;
    meb->CreateIterator(IID_IVynSwitcherKeyIterator, keys.outVoid());
    COMPtr<IVynSwitcherKey> key;
    // A block without keys leaves onAir false.
    if (keys && keys->Next(key.out()) == S_OK)
        key->GetOnAir(&s.onAir);
    return s;
}

// Serves as the failure text and as the comparison itself. The position is written with six
// decimals, so two states are equal when they agree that far: 0.4 becomes "0.400000".
std::string describe(const BlockState& s)
{
    return "pgm " + std::to_string(s.program) + " pvw " + std::to_string(s.preview) + " sel " +
           std::to_string(s.selection) + "/" + std::to_string(s.nextSelection) + " style " + std::to_string(s.style) +
           "/" + std::to_string(s.nextStyle) + " pos " + std::to_string(s.position) + " ftb " +
           std::to_string(s.ftbRate) + " key1 " + std::to_string(s.onAir);
}

// Sets a block's state on the switcher and waits until the library reports it back.
void setBlock(IVynSwitcher* root, unsigned int block, int64_t program, int64_t preview, uint32_t nextStyle,
              uint32_t nextSelection, double position, uint32_t ftbRate, bool keyOnAir)
{
    COMPtr<IVynSwitcherMixEffectBlockIterator> it;
    root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it.outVoid());
    COMPtr<IVynSwitcherMixEffectBlock> meb;
    for (unsigned int i = 0; i <= block; ++i)
        it->Next(meb.out());
    COMPtr<IVynSwitcherTransitionParameters> t;
    t.queryFrom(meb.get(), IID_IVynSwitcherTransitionParameters);
    // These setters only send commands. Their effect is awaited below, so the order here does not
    // decide when each one shows in the library.
    meb->SetProgramInput(program);
    meb->SetPreviewInput(preview);
    meb->SetFadeToBlackRate(ftbRate);
    t->SetNextTransitionStyle(nextStyle);
    t->SetNextTransitionSelection(nextSelection);
    COMPtr<IVynSwitcherKeyIterator> keys;
    meb->CreateIterator(IID_IVynSwitcherKeyIterator, keys.outVoid());
    COMPtr<IVynSwitcherKey> key;
    if (keys && keys->Next(key.out()) == S_OK)
        key->SetOnAir(keyOnAir);
    // ASSERT can only be used in a function that returns nothing, so a failed setup shows as a
    // test failure and not as a return value.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        BlockState s = stateOf(root, block);
        return s.program == program && s.preview == preview && s.nextStyle == nextStyle &&
               s.nextSelection == nextSelection && s.ftbRate == ftbRate && s.onAir == keyOnAir;
    }));
    // The position goes last, after the library has reported the next style and selection. Moving
    // it starts the transition, which then runs with that style: this is how the restore test gets
    // a block in the middle of a wipe. Position 0 is skipped because it leaves the block idle.
    if (position > 0) {
        meb->SetTransitionPosition(position);
        ASSERT_TRUE(testsupport::waitUntil([&] { return std::abs(stateOf(root, block).position - position) < 1e-3; }));
    }
}

// Reads one byte of a recorded message, and gives -1 if the message is too short, a value no real
// block has. Messages keep the block at different offsets, so the caller passes the offset; the
// same helper reads the key number.
int blockOf(const sim::RecordedAtom& a, size_t offset)
{
    return a.bytes.size() > offset ? a.bytes[offset] : -1;
}

TEST(MixEffectRestore, AppliesTheBlocksInStageOrderAndLeavesTheProfilesState)
{
    QTemporaryDir dir;
    testsupport::SimSession a(twoBlocksFourKeys());
    testsupport::SimSession b(twoBlocksFourKeys());
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    // Block 1 half-way through a wipe with key 1 on air; block 2 with a dip next.
    setBlock(a.root(), 0, 2, 3, VynFourCC("wipe"), 1 | 2, 0.4, 40, true);
    setBlock(a.root(), 1, 4, 1, VynFourCC("dipp"), 1, 0.0, 30, false);
    // Both states are read before the save, as the target that the second switcher must reach
    // after the restore.
    const BlockState a0 = stateOf(a.root(), 0), a1 = stateOf(a.root(), 1);
    const QString path = dir.filePath(QStringLiteral("Show.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));
    // The position is saved as a percentage: 0.4 is written as "40".
    EXPECT_EQ(xsel(path, QStringLiteral("/Profile/MixEffectBlocks/MixEffectBlock[1]/TransitionStyle/@transitionPosition")),
              QStringLiteral("40"));
    // The selection is a bit mask written as names: 1 is the background and 2 is key 1, so 1 | 2
    // becomes "Background, Key1".
    EXPECT_EQ(xsel(path, QStringLiteral("/Profile/MixEffectBlocks/MixEffectBlock[1]/NextTransition/@nextSelection")),
              QStringLiteral("Background, Key1"));

    // Drops the traffic of the connection, so the order checked below begins with the restore's
    // first command.
    b.sim().ClearRecording();
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success));
    EXPECT_TRUE(success) << failures.join('\n').toStdString();

    ASSERT_TRUE(b.commandsArrived()); // every stage, the last one included, has reached the switcher
    // Stage 0 resets both positions, stage 1 writes the current styles as next ones, stage 2 the
    // positions, stage 3 the next styles: across all blocks.
    std::vector<std::string> order;
    // Boils the recording down to short labels and passes over the messages that play no part in
    // the stages. The position is a 16-bit number, high byte first, in ten-thousandths: 0.4
    // arrives as 0F A0, which is 4000. In CTTp byte 8 is a mask that tells which fields are set;
    // bit 0 means the style, so messages that set only the selection are left out. CTTp has its
    // block in byte 9, the other three have it in byte 8.
    for (const sim::RecordedAtom& atom : b.sim().atoms()) {
        const std::string code = atom.codeText();
        if (code == "CTPs")
            order.push_back("pos" + std::to_string(blockOf(atom, 8)) + "=" +
                            std::to_string((atom.bytes[10] << 8) | atom.bytes[11]));
        else if (code == "CTTp" && (atom.bytes[8] & 1))
            order.push_back("style" + std::to_string(blockOf(atom, 9)) + "=" + std::to_string(atom.bytes[10]));
        else if (code == "CKOn")
            order.push_back("onair" + std::to_string(blockOf(atom, 8)) + "." + std::to_string(blockOf(atom, 9)));
        else if (code == "CPgI")
            order.push_back("pgm" + std::to_string(blockOf(atom, 8)));
    }
    // Stages 0, 2 and 3 each pass over both blocks before the next one starts. For block 1 the
    // current and the next style are both wipe, so stages 1 and 3 both write 2. Its position comes
    // back as 4000 only after stage 1 has set the style the transition has to run with.
    const std::vector<std::string> expected = {
        "pos0=0", "pgm0", "pos1=0", "pgm1",                                         // stage 0
        "style0=2", "onair0.0", "onair0.1", "onair0.2", "onair0.3",                 // stage 1, block 1 (mid-wipe)
        "style1=1", "onair1.0", "onair1.1", "onair1.2", "onair1.3",                 // stage 1, block 2 (idle: the dip)
        "pos0=4000", "pos1=0",                                                      // stage 2
        "style0=2", "style1=1",                                                     // stage 3
    };
    EXPECT_EQ(order, expected);

    // Commands that have arrived are not yet reported back by the library, so the states are
    // polled until they match.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return describe(stateOf(b.root(), 0)) == describe(a0) && describe(stateOf(b.root(), 1)) == describe(a1);
    })) << describe(stateOf(b.root(), 0)) << " vs " << describe(a0) << "\n"
        << describe(stateOf(b.root(), 1)) << " vs " << describe(a1);
}

TEST(MixEffectRestore, AProfileOfALargerSwitcherSkipsWhatTheTargetLacks)
{
    QTemporaryDir dir;
    testsupport::SimSession a(twoBlocksFourKeys());
    testsupport::SimSession b(noDveTransitions());
    ASSERT_TRUE(a.ok()) << a.error();
    ASSERT_TRUE(b.ok()) << b.error();
    setBlock(a.root(), 0, 2, 3, VynFourCC("dipp"), 1, 0.0, 44, false);
    const QString path = dir.filePath(QStringLiteral("Large.xml"));
    ASSERT_TRUE(saveFrom(a.root(), path));
    QStringList failures, skipped;
    // Starts as the opposite of what is expected, so the check below fails if restoreTo does not
    // set it.
    bool success = true;
    ASSERT_TRUE(restoreTo(b.root(), path, failures, success, &skipped));
    EXPECT_FALSE(success);
    const QString all = failures.join('\n');
    // The second block and the keys beyond the first are skipped and named so, not as failures;
    // the first key's DVE and fly settings, which the target's keys lack, are reported. The
    // block's missing DVE and stinger transitions stay quiet.
    for (const char* name : {"M/E 2", "M/E 1 Key 2", "M/E 1 Key 4"})
        EXPECT_TRUE(skipped.contains(QLatin1String(name))) << name << " in " << skipped.join(", ").toStdString();
    // The first key exists on both switchers but cannot fly on the target. Its settings have
    // nowhere to go, which counts as a failure, unlike a key that is missing as a whole.
    EXPECT_TRUE(all.contains(QLatin1String("'FlyParameters' node"))) << all.toStdString();
    for (const char* quiet : {"StingerParameters", "'Key[", "'MixEffectBlock["})
        EXPECT_FALSE(all.contains(QLatin1String(quiet))) << quiet << " in " << all.toStdString();
    // A restore that reports failures still applies what fits: the first block takes over its
    // sources, fade rate and next style.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const BlockState s = stateOf(b.root(), 0);
        return s.program == 2 && s.preview == 3 && s.ftbRate == 44u && s.nextStyle == VynFourCC("dipp");
    })) << describe(stateOf(b.root(), 0));
}

TEST(MixEffectTree, TheItemsDialogGroupsEachBlockWithItsKeysAndParameters)
{
    testsupport::SimSession s(twoBlocksFourKeys());
    ASSERT_TRUE(s.ok()) << s.error();
    TaskEnd read;
    // Reads the tree from the live switcher, so the groups come from its topology and not from a
    // file.
    ASSERT_TRUE(run(new ProfileTaskLoadFromApi(QString(), s.root()), read));
    ASSERT_TRUE(read.success);
    QMultiHash<QString, ProfileNode*> groups;
    // Maps a group's name to its nodes, many to one name. Both blocks must have the full set under
    // their own name; nodes filed under the wrong block would show as missing from the other.
    read.tree->getGroups(groups);
    for (const QString& group : {QStringLiteral("M/E 1"), QStringLiteral("M/E 2")}) {
        QStringList items, names;
        for (ProfileNode* n : groups.values(group)) {
            items << n->itemName();
            names << n->name();
        }
        // Matched by the start of the name only, so an item may carry more text after it.
        for (const char* item : {"M/E", "Program", "Preview", "Next Transition", "Transition Style", "Fade To Black",
                                 "Key 1", "Key 4"})
            EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const QString& i) { return i.startsWith(item); }))
                << group.toStdString() << " lacks " << item;
        // The parameter nodes belong to the group of their block, not to a group of their own.
        for (const char* name : {"LumaParameters", "FlyParameters", "DVEParameters", "WipeParameters"})
            EXPECT_TRUE(names.contains(QLatin1String(name))) << group.toStdString() << " lacks " << name;
    }
    QMultiHash<QString, ProfileNode*> all;
    read.tree->getGroups(all);
    // The root node that holds the blocks is structure only and must not be offered as an item.
    for (ProfileNode* n : all.values())
        EXPECT_NE(n->name(), QStringLiteral("MixEffectBlocks"));
}

// The tree of a profile file loaded against the switcher; its first area is the blocks' root.
struct LoadedProfile {
    // Owns the nodes, so the blocks pointer beside it is valid only as long as this is held.
    QSharedPointer<ProfileTree> tree;
    // Null when the file did not load or has no such area; the tests assert on it before they use
    // it.
    ProfileNodeMixEffectBlocks* blocks = nullptr;
};

// Wraps the given blocks in a complete profile, writes it to the path and loads it against the
// switcher without restoring anything. The blocks' node is found by its type among the children of
// the root.
LoadedProfile loadProfile(IVynSwitcher* root, const QString& path, const QByteArray& blocksXml)
{
    writeFile(path, "<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\">\n<MixEffectBlocks>" +
                        blocksXml + "</MixEffectBlocks>\n</Profile>\n");
    TaskEnd loaded;
    LoadedProfile p;
    if (!run(new ProfileTaskLoadFromFile(path, root), loaded) || !loaded.success)
        return p;
    p.tree = loaded.tree;
    for (ProfileNode* n : p.tree->rootNode()->getChildren())
        if (auto* b = dynamic_cast<ProfileNodeMixEffectBlocks*>(n))
            p.blocks = b;
    return p;
}

// Writes one selection as both the current and the next one. The index counts from 0, so block 0
// is the one shown as M/E 1. The keys are put in as finished XML, which may be empty.
QByteArray block(int index, const char* style, const char* nextStyle, const char* selection, const QByteArray& keys)
{
    return "<MixEffectBlock index=\"" + QByteArray::number(index) + "\"><NextTransition selection=\"" + selection +
           "\" nextSelection=\"" + selection + "\"/><TransitionStyle style=\"" + style + "\" nextStyle=\"" + nextStyle +
           "\"/><Keys>" + keys + "</Keys></MixEffectBlock>";
}

// A null type leaves the attribute out altogether, which is not the same as an unknown type.
QByteArray key(int index, const char* type, const char* onAir)
{
    QByteArray k = "<Key index=\"" + QByteArray::number(index) + "\"";
    if (type)
        k += QByteArray(" type=\"") + type + "\"";
    k += QByteArray(" onAir=\"") + onAir + "\"/>";
    return k;
}

struct DecisionRow {
    const char* what;
    // Picks the switcher to load against: the two-block one with a DVE, or the one-block one
    // without.
    bool dveSwitcher;
    QByteArray blocks;
    bool required;
};

TEST(DveHandOver, TheDecisionFollowsTheProfilesStylesAndKeys)
{
    // Keys count from 0 in the index and from 1 in the selection, so key(1, ...) is Key2. Off air
    // it requires the DVE with "Background, Key2" but not with "Background, Key1". In the last row
    // everything in the profile asks for the DVE, yet the answer is no, because the switcher has
    // none to hand over.
    const DecisionRow rows[] = {
        {"only mix, dip, wipe and stinger", true,
         block(0, "Mix", "Wipe", "Background", key(0, "Luma", "True")) + block(1, "Stinger", "Dip", "Background", ""),
         false},
        {"DVE current style", true, block(0, "DVE", "Mix", "Background", ""), true},
        {"DVE next style on the second block", true,
         block(0, "Mix", "Mix", "Background", "") + block(1, "Mix", "DVE", "Background", ""), true},
        {"DVE key on air", true, block(0, "Mix", "Mix", "Background", key(1, "DVE", "True")), true},
        {"DVE key in the selection", true, block(0, "Mix", "Mix", "Background, Key2", key(1, "DVE", "False")), true},
        {"DVE key neither on air nor selected", true, block(0, "Mix", "Mix", "Background, Key1", key(1, "DVE", "False")),
         false},
        {"a key without its type does not hide a later DVE key", true,
         block(0, "Mix", "Mix", "Background", key(0, nullptr, "True") + key(1, "DVE", "True")), true},
        {"block without DVE transitions", false, block(0, "DVE", "DVE", "Background", key(0, "DVE", "True")), false},
    };
    QTemporaryDir dir;
    // The rows only load a profile and ask about it, so one session of each kind serves them all.
    testsupport::SimSession withDve(twoBlocksFourKeys());
    testsupport::SimSession without(noDveTransitions());
    ASSERT_TRUE(withDve.ok()) << withDve.error();
    ASSERT_TRUE(without.ok()) << without.error();
    int n = 0;
    for (const DecisionRow& row : rows) {
        IVynSwitcher* root = row.dveSwitcher ? withDve.root() : without.root();
        LoadedProfile p = loadProfile(root, dir.filePath(QStringLiteral("d%1.xml").arg(n++)), row.blocks);
        ASSERT_NE(p.blocks, nullptr) << row.what;
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails
        // the row. The return value tells only that the question could be answered; the answer is
        // in the argument.
        bool required = !row.required;
        EXPECT_TRUE(p.blocks->requiresDVE(required)) << row.what;
        EXPECT_EQ(required, row.required) << row.what;
    }
}

// Finds the nth child of that name, counting from 0. The count goes down only on a matching name,
// because && skips it otherwise: with nth = 1 the first match is passed over and the second
// returned. A null node gives null, so calls can be chained.
ProfileNode* child(ProfileNode* n, const QString& name, int nth = 0)
{
    if (!n)
        return nullptr;
    for (ProfileNode* c : n->getChildren())
        if (c->name() == name && nth-- == 0)
            return c;
    return nullptr;
}

// Gives "<unset>" for a missing node, a missing property and one without a value alike, so an
// attribute that was rejected can be told from one that holds an empty text.
QString text(ProfileNode* n, const char* key)
{
    QString t;
    ProfileProperty* p = n ? n->getProperty(QLatin1String(key)) : nullptr;
    if (p && p->isSet())
        p->toSerial(t);
    else
        t = QStringLiteral("<unset>");
    return t;
}

TEST(MixEffectLoad, BadIndexesDropTheirElementAndBadNamesFailOnlyTheirAttribute)
{
    QTemporaryDir dir;
    testsupport::SimSession s(noDveTransitions());
    ASSERT_TRUE(s.ok()) << s.error();
    const QString path = dir.filePath(QStringLiteral("bad.xml"));
    // Holds one error of each kind beside good values: an index that is no number, a negative
    // index, a key in the selection that the block lacks, and unknown names for style, pattern and
    // type.
    writeFile(path,
              "<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\"><MixEffectBlocks>"
              "<MixEffectBlock index=\"x\"><Program input=\"3\"/></MixEffectBlock>"
              "<MixEffectBlock index=\"0\">"
              "<NextTransition selection=\"Background, Key1\" nextSelection=\"Background, Key4\"/>"
              "<TransitionStyle style=\"Swoosh\" nextStyle=\"Wipe\" transitionPosition=\"12.5\">"
              "<WipeParameters rate=\"30\" pattern=\"Zigzag\" symmetry=\"50\"/></TransitionStyle>"
              "<Keys><Key index=\"-1\" type=\"Luma\"/><Key index=\"0\" type=\"Fancy\" onAir=\"True\" maskTop=\"-4.5\"/></Keys>"
              "</MixEffectBlock></MixEffectBlocks></Profile>\n");
    // The tree takes its shape from the switcher, so setUp must have run before the file is read
    // into it.
    ProfileTreeGUI tree(s.root());
    ASSERT_TRUE(tree.setUp());
    ASSERT_TRUE(tree.fromXmlFile(path));
    ProfileNode* blocks = child(tree.rootNode(), QStringLiteral("MixEffectBlocks"));
    ASSERT_NE(blocks, nullptr);
    ASSERT_EQ(blocks->getChildren().size(), 1) << "the block with the unreadable index is dropped";
    ProfileNode* block = blocks->getChildren().first();
    EXPECT_EQ(text(block, "index"), QStringLiteral("0"));
    EXPECT_EQ(block->groupName(), QStringLiteral("M/E 1"));
    ProfileNode* next = child(block, QStringLiteral("NextTransition"));
    EXPECT_EQ(text(next, "selection"), QStringLiteral("Background, Key1"));
    // Bits for keys beyond the block's own are dropped instead of failing the property: Key4 goes,
    // Background stays.
    EXPECT_EQ(text(next, "nextSelection"), QStringLiteral("Background")) << "masked by the block's one key";
    ProfileNode* style = child(block, QStringLiteral("TransitionStyle"));
    // The unknown name costs only its own attribute; the next style from the same element is read.
    EXPECT_EQ(text(style, "style"), QStringLiteral("<unset>"));
    EXPECT_EQ(text(style, "nextStyle"), QStringLiteral("Wipe"));
    double position = 0;
    // The type is checked first, because the static_cast on the next line relies on it.
    ASSERT_NE(dynamic_cast<ProfilePropertyFloat*>(style->getProperty(QStringLiteral("transitionPosition"))), nullptr);
    EXPECT_TRUE(static_cast<ProfilePropertyFloat*>(style->getProperty(QStringLiteral("transitionPosition")))->value(position));
    // The file holds a percentage, the property a fraction: 12.5 becomes 0.125.
    EXPECT_DOUBLE_EQ(position, 0.125);
    ProfileNode* wipe = child(style, QStringLiteral("WipeParameters"));
    EXPECT_EQ(text(wipe, "pattern"), QStringLiteral("<unset>"));
    EXPECT_EQ(text(wipe, "rate"), QStringLiteral("30"));
    EXPECT_EQ(text(wipe, "symmetry"), QStringLiteral("50"));
    ProfileNode* keys = child(block, QStringLiteral("Keys"));
    ASSERT_NE(keys, nullptr);
    ASSERT_EQ(keys->getChildren().size(), 1) << "the key with the unreadable index is dropped";
    // The key that remains is the one with index 0, although it came second in the file. Its
    // unknown type does not keep its other attributes from being read.
    ProfileNode* k = keys->getChildren().first();
    EXPECT_EQ(text(k, "type"), QStringLiteral("<unset>"));
    EXPECT_EQ(text(k, "onAir"), QStringLiteral("True"));
    EXPECT_EQ(text(k, "maskTop"), QStringLiteral("-4.5"));
    EXPECT_EQ(k->itemName(), QStringLiteral("Key 1"));
    EXPECT_EQ(k->groupName(), QStringLiteral("M/E 1"));
    // The file has no such element, yet the node is there and belongs to the group of its block.
    ProfileNode* fly = child(k, QStringLiteral("FlyParameters"));
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(fly->groupName(), QStringLiteral("M/E 1"));
    // Each rejected name must leave a report that names its attribute, so the user learns what was
    // not taken over.
    const QString reports = tree.reports().join('\n');
    for (const char* failed : {"style", "pattern", "type"})
        EXPECT_TRUE(reports.contains(QStringLiteral("'%1' property").arg(QLatin1String(failed)))) << failed << ": "
                                                                                                  << reports.toStdString();
}

TEST(MixEffectRestore, TheStingerTimingsAreZeroedBeforeTheSavedOnesGoBack)
{
    QTemporaryDir dir;
    testsupport::SimSession s(twoBlocksFourKeys());
    ASSERT_TRUE(s.ok()) << s.error();
    const QString path = dir.filePath(QStringLiteral("stinger.xml"));
    writeFile(path, "<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\"><MixEffectBlocks>"
                    "<MixEffectBlock index=\"0\"><TransitionStyle><StingerParameters clipDuration=\"100\" "
                    "triggerPoint=\"60\" mixRate=\"20\" preroll=\"10\"/></TransitionStyle></MixEffectBlock>"
                    "</MixEffectBlocks></Profile>\n");
    // Only messages sent by the restore may be counted below.
    s.sim().ClearRecording();
    QStringList failures;
    bool success = false;
    ASSERT_TRUE(restoreTo(s.root(), path, failures, success));
    EXPECT_TRUE(success) << failures.join('\n').toStdString();
    // Seven messages are expected: three timings set to zero, then four saved values. The clip
    // duration is not zeroed first. At least seven are awaited here, and the exact number is
    // checked below.
    ASSERT_TRUE(s.sim().WaitUntil([&] { return s.sim().atomCount(sim::FourCC("CTSt")) >= 7; }, sim::Millis(3000)));
    std::vector<uint16_t> masks;
    // The first two bytes of the content, high byte first, are a mask that names the field a
    // message sets, so equal masks mean the same timing.
    for (const sim::RecordedAtom& a : s.sim().atoms(sim::FourCC("CTSt")))
        masks.push_back(uint16_t((a.bytes[8] << 8) | a.bytes[9]));
    ASSERT_EQ(masks.size(), 7u);
    // Zeroed first (trigger point, mix rate, preroll), then duration, trigger point, mix rate, preroll.
    EXPECT_EQ(masks[0], masks[4]);
    EXPECT_EQ(masks[1], masks[5]);
    EXPECT_EQ(masks[2], masks[6]);
    EXPECT_NE(masks[3], masks[0]);
    const std::vector<sim::RecordedAtom> st = s.sim().atoms(sim::FourCC("CTSt"));
    // The values are 16 bits, high byte first: preroll at 20, duration at 22, trigger point at 24,
    // mix rate at 26. A duration of 100 is thus the bytes 00 64.
    auto field = [&](size_t i, size_t offset) { return (st[i].bytes[offset] << 8) | st[i].bytes[offset + 1]; };
    EXPECT_EQ(field(0, 24), 0);
    EXPECT_EQ(field(1, 26), 0);
    EXPECT_EQ(field(2, 20), 0);
    EXPECT_EQ(field(3, 22), 100);
    EXPECT_EQ(field(4, 24), 60);
    EXPECT_EQ(field(5, 26), 20);
    EXPECT_EQ(field(6, 20), 10);
}

// Both numbers count from 0, so (0, 0) is key 1 of M/E 1. The calls are not checked, so block and
// key must exist in the topology.
COMPtr<IVynSwitcherKey> keyAt(IVynSwitcher* root, unsigned int blockIndex, unsigned int keyer)
{
    COMPtr<IVynSwitcherMixEffectBlockIterator> it;
    root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it.outVoid());
    COMPtr<IVynSwitcherMixEffectBlock> meb;
    for (unsigned int i = 0; i <= blockIndex; ++i)
        it->Next(meb.out());
    COMPtr<IVynSwitcherKeyIterator> keys;
    meb->CreateIterator(IID_IVynSwitcherKeyIterator, keys.outVoid());
    COMPtr<IVynSwitcherKey> k;
    for (unsigned int i = 0; i <= keyer; ++i)
        keys->Next(k.out());
    return k;
}

// Asks the library whether this key could be a DVE key now, which is the same question the
// hand-over waits on. A call that fails counts as no.
bool libraryCanBeDve(IVynSwitcher* root, unsigned int blockIndex, unsigned int keyer)
{
    COMPtr<IVynSwitcherMixEffectBlockIterator> it;
    root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it.outVoid());
    COMPtr<IVynSwitcherMixEffectBlock> meb;
    for (unsigned int i = 0; i <= blockIndex; ++i)
        it->Next(meb.out());
    COMPtr<IVynSwitcherKeyIterator> keys;
    meb->CreateIterator(IID_IVynSwitcherKeyIterator, keys.outVoid());
    COMPtr<IVynSwitcherKey> k;
    for (unsigned int i = 0; i <= keyer; ++i)
        keys->Next(k.out());
    bool can = false;
    k->CanBeDVEKey(&can);
    return can;
}

TEST(DveHandOver, AProfileWithoutDveTouchesNothingBeforeTheRestore)
{
    QTemporaryDir dir;
    testsupport::SimSession s(twoBlocksFourKeys());
    ASSERT_TRUE(s.ok()) << s.error();
    // The DVE key is neither on air nor in the selection and no style is DVE, so the profile does
    // not require the DVE.
    LoadedProfile p = loadProfile(s.root(), dir.filePath(QStringLiteral("p.xml")),
                                  block(0, "Mix", "Wipe", "Background", key(0, "DVE", "False")));
    ASSERT_NE(p.blocks, nullptr);
    // Lets the traffic of connecting and loading arrive before the count is taken, so it cannot be
    // mistaken for commands of the hand-over.
    ASSERT_TRUE(s.commandsArrived());
    const size_t before = s.sim().atomCount();
    // Called directly on the blocks' node, without the rest of the restore, so only the hand-over
    // itself is measured.
    EXPECT_EQ(p.blocks->toApi(QString()), kProfileOk);
    ASSERT_TRUE(s.commandsArrived());
    EXPECT_EQ(s.sim().atomCount(), before + 1); // the barrier's own request alone
}

TEST(DveHandOver, FreesTheDveAndWaitsUntilEveryKeyMayTakeIt)
{
    QTemporaryDir dir;
    testsupport::SimSession s(twoBlocksFourKeys());
    ASSERT_TRUE(s.ok()) << s.error();
    // Sets up all that the hand-over has to undo: the next style is DVE, keys 1 and 2 are in the
    // next selection (1 | 2 | 4 is background, key 1, key 2), and key 1 is on air. The position
    // stays 0, so no transition is running.
    setBlock(s.root(), 0, 2, 3, VynFourCC("dvee"), 1 | 2 | 4, 0.0, 25, true);
    LoadedProfile p = loadProfile(s.root(), dir.filePath(QStringLiteral("p.xml")),
                                  block(0, "Mix", "Mix", "Background", key(1, "DVE", "True")));
    ASSERT_NE(p.blocks, nullptr);

    // The next DVE style holds the DVE: every key reports that it cannot be a DVE key until the
    // hand-over frees it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !libraryCanBeDve(s.root(), 1, 1); }));
    s.sim().ClearRecording();
    const int32_t result = p.blocks->toApi(QString());
    EXPECT_EQ(result, kProfileOk) << p.tree->reports().join('\n').toStdString();

    // Every key can fly here: all keys of the restored block go off air, their bits leave the
    // next selection, the next DVE style becomes mix (the simulator records the messages as they
    // arrive). The second block, which the profile does not hold, is left alone.
    bool sawMix = false, sawSelection = false;
    // Looks for both changes to block 0 in any order, in one message or in two. In byte 8, bit 0
    // marks the style and bit 1 the selection. Style 0 is mix, and selection 1 is the background
    // alone, what is left of 1 | 2 | 4 once the key bits are gone.
    const auto seen = [&] {
        for (const sim::RecordedAtom& a : s.sim().atoms(sim::FourCC("CTTp"))) {
            if (a.bytes[9] == 0 && (a.bytes[8] & 1) && a.bytes[10] == 0)
                sawMix = true;
            if (a.bytes[9] == 0 && (a.bytes[8] & 2) && a.bytes[11] == 1)
                sawSelection = true;
        }
        return s.sim().atomCount(sim::FourCC("CKOn")) >= 4u && sawMix && sawSelection;
    };
    // The result is not checked here: after a timeout the separate checks below tell which message
    // was missing.
    testsupport::waitUntil(seen);
    ASSERT_TRUE(s.commandsArrived());
    // Four is the number of keys in one block, so a command for a key of the second block would
    // show in the count as well.
    EXPECT_EQ(s.sim().atomCount(sim::FourCC("CKOn")), 4u);
    // Byte 8 is the block, byte 9 the key and byte 10 the state, where 0 means off air.
    for (const sim::RecordedAtom& a : s.sim().atoms(sim::FourCC("CKOn"))) {
        EXPECT_EQ(a.bytes[8], 0) << "key " << int(a.bytes[9]) << " of block " << int(a.bytes[8]);
        EXPECT_EQ(a.bytes[10], 0) << "key " << int(a.bytes[9]) << " of block " << int(a.bytes[8]);
    }
    for (const sim::RecordedAtom& a : s.sim().atoms(sim::FourCC("CTTp")))
        EXPECT_EQ(a.bytes[9], 0) << "next transition of block " << int(a.bytes[9]);
    EXPECT_TRUE(sawMix);
    EXPECT_TRUE(sawSelection);
}

// The first block is half-way through a DVE transition; the profile restores the second block
// with a DVE transition of its own. The hand-over leaves the first block's transition and keys
// alone: the DVE stays in use there and the restore says it could not have it.
TEST(DveHandOver, ABlockTheRestoreLeavesOutKeepsItsDveTransition)
{
    QTemporaryDir dir;
    testsupport::SimSession s(twoBlocksFourKeys());
    ASSERT_TRUE(s.ok()) << s.error();
    // A position other than 0 makes the DVE the style of a running transition. That holds the DVE
    // just as a key on air would, and no key is needed for it.
    setBlock(s.root(), 0, 2, 3, VynFourCC("dvee"), 1, 0.49, 25, false);
    LoadedProfile p = loadProfile(s.root(), dir.filePath(QStringLiteral("p.xml")),
                                  block(1, "DVE", "Mix", "Background", ""));
    ASSERT_NE(p.blocks, nullptr);
    ASSERT_TRUE(s.commandsArrived());
    s.sim().ClearRecording();
    // The profile wants the DVE for the second block, but the block that holds it is not part of
    // the profile. The wait therefore runs out, and the hand-over reports that instead of breaking
    // off a transition it was not asked to touch.
    EXPECT_EQ(p.blocks->toApi(QString()), kProfileFailed);
    EXPECT_TRUE(p.tree->reports().join('\n').contains(QStringLiteral("Timed out waiting for DVE availability")))
        << p.tree->reports().join('\n').toStdString();
    ASSERT_TRUE(s.commandsArrived());
    // Where each message names its block.
    const std::pair<uint32_t, size_t> blockFields[] = {
        {sim::FourCC("CTPs"), 8}, {sim::FourCC("CKOn"), 8}, {sim::FourCC("CTTp"), 9}};
    for (const auto& [code, at] : blockFields)
        for (const sim::RecordedAtom& a : s.sim().atoms(code))
            EXPECT_NE(a.bytes[at], 0) << a.codeText() << " sent to the first block";
    // The transition is still where the operator left it, not just spared a direct command.
    EXPECT_NEAR(stateOf(s.root(), 0).position, 0.49, 1e-3);
}

TEST(DveHandOver, AKeyThatNeverBecomesReadyFailsTheHandOverAndStageZero)
{
    QTemporaryDir dir;
    testsupport::SimSession s(twoBlocksFourKeys());
    ASSERT_TRUE(s.ok()) << s.error();
    const QString path = dir.filePath(QStringLiteral("p.xml"));
    // Written by hand and not through loadProfile, because this test runs the whole restore from
    // the file, to see what a failed hand-over does to the stages after it.
    writeFile(path, "<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\">\n<MixEffectBlocks>" +
                        block(0, "DVE", "Mix", "Background", "") +
                        "</MixEffectBlocks>\n</Profile>\n");
    // Key 1 of block 1 holds the DVE on air and the switcher ignores the off-air command: the
    // other keys never become ready.
    COMPtr<IVynSwitcherKey> holder = keyAt(s.root(), 0, 0);
    // The type is awaited before the key goes on air, so the key is already a DVE key when it does
    // and takes the DVE from the others.
    ASSERT_EQ(holder->SetType(VynFourCC("dvee")), S_OK);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        uint32_t type = 0;
        return holder->GetType(&type) == S_OK && type == VynFourCC("dvee");
    }));
    ASSERT_EQ(holder->SetOnAir(true), S_OK);
    // Key 3 of the same block shows that the DVE is taken. The wait also makes sure that the
    // on-air command has been carried out before the handler below starts to swallow such
    // commands.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !libraryCanBeDve(s.root(), 0, 2); }));
    // Replaces the simulator's handling of the command with nothing: the message is received but
    // the key stays on air, so the DVE is not freed however long the hand-over waits.
    s.sim().SetHandler(sim::FourCC("CKOn"), [](sim::SimSwitcher&, const sim::RecordedAtom&) {});
    s.sim().ClearRecording();
    QStringList failures;
    bool success = true;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(restoreTo(s.root(), path, failures, success));
    // The restore must use up the whole wait before it gives up; an earlier failure would mean
    // that it did not wait for the keys.
    EXPECT_GE(timer.elapsed(), ProfileNodeMixEffectBlocks::kDveWaitMs);
    EXPECT_FALSE(success);
    EXPECT_TRUE(failures.join('\n').contains(QStringLiteral("Timed out waiting for DVE availability")))
        << failures.join('\n').toStdString();
    // Stage 0 of the blocks did not run: no position reset reached the switcher.
    for (const sim::RecordedAtom& a : s.sim().atoms(sim::FourCC("CTPs")))
        ADD_FAILURE() << "position sent to block " << int(a.bytes[8]);
}

} // namespace
