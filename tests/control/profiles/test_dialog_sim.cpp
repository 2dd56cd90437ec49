// The item-selection dialog over the trees the areas build for a simulated switcher: the names
// under which "Settings", "VideoMode", the Tessara compositors and "Output" are offered, which
// areas a save offers at all, what leaving one out does to a save, and what a restore of a few
// items sends to the blocks.
#include "CatalogueAtoms.h"
#include "ProfileDialogItems.h"
#include "ProfileNode.h"
#include "ProfileSimSupport.h"
#include "ProfileTaskSupport.h"
#include "ProfileTree.h"
#include "ProfileVideoSupport.h"
#include "SimSession.h"
#include "VynProducts.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QMultiHash>
#include <QTemporaryDir>

#include <cmath>
#include <set>
#include <string>

#include <gtest/gtest.h>

using namespace profilesim;

namespace {

// Two compositors, each with an input of its own, and a recording model. The tree read from it
// therefore has numbered compositor items as well as the nodes for the live stream and the
// recorder.
sim::Topology compositorsAndRecorder()
{
    sim::Topology t = sim::Topology::T0(4);
    t.model = VynProducts::kISORecordingModels[0];
    t.tessaras = 2;
    video::addInput(t, 6000, "SS1", sim::kPortTessara);
    video::addInput(t, 6010, "SS2", sim::kPortTessara);
    return t;
}

// The item names of one group in the tree, in tree order.
QStringList itemsOf(ProfileTree& tree, const QString& group)
{
    // For one key a QMultiHash returns the value inserted last first. Prepending turns that round:
    // "Settings", "Auxiliary" out of the hash becomes "Auxiliary", "Settings", the order in which
    // the tree put them in.
    QMultiHash<QString, ProfileNode*> groups;
    tree.getGroups(groups);
    QStringList out;
    for (ProfileNode* n : groups.values(group))
        out.prepend(n->itemName());
    return out;
}

class DialogSim : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QMainWindow window;
    // Declared after the window it belongs to, so it is destroyed first and the window does not
    // try to delete it.
    ProfileDialogItems dialog{&window};
    ProfileCheckBox* box(const char* group, const char* item) const
    {
        return dialog.checkBox(QString::fromLatin1(group), QString::fromLatin1(item));
    }
};

TEST_F(DialogSim, TheAreasAreOfferedUnderTheirNamesAndAnUnchosenOneIsLeftOutOfTheSave)
{
    testsupport::SimSession a(compositorsAndRecorder());
    ASSERT_TRUE(a.ok()) << a.error();
    TaskEnd read;
    // That the task ran to its end and that it succeeded are two separate findings, so both are
    // asserted before the tree is used.
    ASSERT_TRUE(run(new ProfileTaskLoadFromApi(QString(), a.root()), read));
    ASSERT_TRUE(read.success);
    ProfileTree& tree = *read.tree;

    // The nodes' own names in the root's order: the settings and the video mode between the
    // auxiliary outputs and the recorders; the compositors numbered from their index, then the
    // older single one.
    EXPECT_EQ(itemsOf(tree, QStringLiteral("Other")).join(',').toStdString(), "Auxiliary,Settings,Video Mode,Quadrels");
    // The container and the older single compositor share one item name, with the numbered ones
    // between them.
    EXPECT_EQ(itemsOf(tree, QStringLiteral("Tessara")).join(',').toStdString(), "Tessara,Tessara 1,Tessara 2,Tessara");
    EXPECT_EQ(itemsOf(tree, QStringLiteral("Output")), QStringList{QStringLiteral("Settings")});
    EXPECT_EQ(itemsOf(tree, QStringLiteral("Settings")), (QStringList{QString(), QString()})) << "live stream and record";
    EXPECT_EQ(itemsOf(tree, QStringLiteral("UpstreamKeys")), QStringList{QStringLiteral("UpstreamKeys")});

    dialog.prepare(read.tree, true);
    for (auto [group, item] : {std::pair{"Other", "Settings"}, {"Other", "Video Mode"}, {"Tessara", "Tessara"},
                               {"Output", "Settings"}}) {
        ProfileCheckBox* check = box(group, item);
        ASSERT_NE(check, nullptr) << group << "/" << item;
        EXPECT_TRUE(check->isEnabled()) << group << "/" << item;
        EXPECT_TRUE(check->isChecked()) << group << "/" << item;
        EXPECT_FALSE(check->linkedNodes().isEmpty()) << group << "/" << item;
    }
    // The label is "Settings" but the node behind it is named "Output". The group has to be given
    // along with the item, since "Other" has an item of the same label.
    ASSERT_EQ(box("Output", "Settings")->linkedNodes().size(), 1);
    EXPECT_EQ(box("Output", "Settings")->linkedNodes().at(0)->name(), QStringLiteral("Output"));

    // Leaving "Output" out keeps the stream key and the recorder out of the file.
    box("Output", "Settings")->setChecked(false);
    // Clicks the real button, so the way from the button to the dialog's handler is covered too.
    // The ticks are in the tree afterwards, which the save below reads.
    dialog.buttonGroup()->button(1)->click();
    const QString path = dir.filePath(QStringLiteral("chosen.xml"));
    TaskEnd saved;
    ASSERT_TRUE(run(new ProfileTaskSaveToFile(read.tree, path, a.root()), saved));
    ASSERT_TRUE(saved.success);
    EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/Output)")), QStringLiteral("0"));
    // The item with the same label in the other group was left ticked, so its element is written,
    // and both compositors are as well.
    EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/Settings)")), QStringLiteral("1"));
    EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/Tessaras/Tessara)")), QStringLiteral("2"));
}

TEST_F(DialogSim, AFileOfTheOlderSingleTessaraOffersItForRestore)
{
    sim::Topology t = sim::Topology::T0(4);
    t.tessaras = 1;
    video::addInput(t, 6000, "SS1", sim::kPortTessara);
    testsupport::SimSession b(t);
    ASSERT_TRUE(b.ok()) << b.error();
    const QString path = dir.filePath(QStringLiteral("older.xml"));
    // The element stands directly in the profile, without the enclosing "Tessaras" that a save
    // writes today.
    writeFile(path, profile("<Tessara artClip=\"40\"><Boxes><Box index=\"1\" size=\"0.3\"/></Boxes></Tessara>"));
    TaskEnd loaded;
    ASSERT_TRUE(run(new ProfileTaskLoadFromFile(path, b.root()), loaded));
    ASSERT_TRUE(loaded.success);
    dialog.prepare(loaded.tree, false);
    EXPECT_TRUE(box("Tessara", "Tessara")->isEnabled());
    EXPECT_FALSE(box("Output", "Settings")->isEnabled()) << "no Output in the file";
}

// The blocks' messages that change something: buses, transitions, keys, fade to black.
const std::set<std::string> kBlockCommands = {
    "CPgI", "CPvI", "DCut", "DAut", "DAu2", "CTPs", "CTPr", "CTTp", "CTMx", "CTDp", "CTWp", "STWV",
    "CTDv", "CTSt", "CKOn", "DKOn", "CKTp", "CKeF", "CKfT", "CKeC", "CKMs", "CKLm", "CKCk", "CACK",
    "CACC", "RACK", "SKCV", "CKPt", "SKPV", "CKDV", "SKDV", "SFKF", "RFKF", "CKFP", "RFlK", "FtbC", "FtbA",
};

// Calls Next index + 1 times, so index 1 takes two steps and gives M/E 2. If the iterator cannot
// be made or runs out early the result is an empty pointer, never the block before.
COMPtr<IVynSwitcherMixEffectBlock> blockAt(IVynSwitcher* root, unsigned int index)
{
    COMPtr<IVynSwitcherMixEffectBlockIterator> it;
    COMPtr<IVynSwitcherMixEffectBlock> meb;
    if (root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it.outVoid()) != S_OK)
        return meb;
    for (unsigned int i = 0; i <= index; ++i)
        if (it->Next(meb.out()) != S_OK)
            return COMPtr<IVynSwitcherMixEffectBlock>();
    return meb;
}

// Starts from -1, which is no transition position, so a call that leaves it untouched cannot pass
// for the 0.49 the tests compare with.
double positionOf(IVynSwitcherMixEffectBlock* meb)
{
    double position = -1.0;
    meb->GetTransitionPosition(&position);
    return position;
}

// One item to restore alone. The blocks are counted from zero, so {1} stands for M/E 2, and an
// empty set says that the restore may not touch any block.
struct ChosenRow {
    const char* group;
    const char* item;
    // The blocks whose transition position the restore resets first.
    std::set<int> resetBlocks;
};

// GoogleTest finds this by its name and prints the row as group and item instead of raw bytes when
// a case fails.
void PrintTo(const ChosenRow& row, std::ostream* os)
{
    *os << row.group << " / " << row.item;
}

class DialogRestoreSim : public DialogSim, public ::testing::WithParamInterface<ChosenRow> {};

TEST_P(DialogRestoreSim, ARestoreOfSomeItemsLeavesAHeldTransitionOfAnotherBlockAlone)
{
    const ChosenRow& row = GetParam();
    testsupport::SimSession s(sim::Topology::Studio());
    ASSERT_TRUE(s.ok()) << s.error();
    const QString path = dir.filePath(QStringLiteral("studio.xml"));
    // Saved before the T-bar is moved, so the file does not describe the held transition.
    ASSERT_TRUE(saveFrom(s.root(), path));

    // The T-bar of M/E 1 held at 49%.
    COMPtr<IVynSwitcherMixEffectBlock> first = blockAt(s.root(), 0);
    ASSERT_TRUE(first);
    // Any non-negative result counts as success, not just S_OK.
    ASSERT_GE(first->SetTransitionPosition(0.49), 0);
    // The new position has to come back from the simulated switcher first, so the test waits until
    // it reads within 0.001 of 0.49.
    ASSERT_TRUE(testsupport::waitUntil([&] { return std::abs(positionOf(first.get()) - 0.49) < 1e-3; }));

    TaskEnd loaded;
    ASSERT_TRUE(run(new ProfileTaskLoadFromFile(path, s.root()), loaded));
    ASSERT_TRUE(loaded.success);
    dialog.prepare(loaded.tree, false);
    // A restore starts with nearly everything offered ticked. Clearing it first means that the one
    // click below leaves a single item chosen.
    dialog.selectNone();
    ProfileCheckBox* check = box(row.group, row.item);
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->isEnabled());
    check->click();
    ASSERT_TRUE(check->isChecked());
    dialog.buttonGroup()->button(1)->click();

    // The T-bar's own command has to arrive before the recording is cleared. Coming later, it
    // would be counted as a reset that the restore sent.
    ASSERT_TRUE(s.commandsArrived());
    s.sim().ClearRecording();
    TaskEnd restored;
    QStringList failures;
    ASSERT_TRUE(run(new ProfileTaskRestoreToApi(loaded.tree, path, s.root()), restored, &failures));
    EXPECT_TRUE(restored.success) << failures.join('\n').toStdString();
    ASSERT_TRUE(s.commandsArrived());

    // Collects the blocks whose transition position was set. For "M/E 2" / "Program" this must
    // come to {1}, and each programme change must be for block 1 as well; for a row with an empty
    // set no message from the list of block commands is allowed.
    std::set<int> reset;
    for (const sim::RecordedAtom& atom : s.sim().atoms()) {
        const std::string code = atom.codeText();
        if (code == "CTPs") {
            // Byte 8 of the recorded message is taken as the block's number, counted from zero.
            reset.insert(atom.bytes[8]);
        } else if (row.resetBlocks.empty()) {
            EXPECT_EQ(kBlockCommands.count(code), 0u) << code << " sent for " << row.item;
        } else if (code == "CPgI") {
            EXPECT_TRUE(row.resetBlocks.count(atom.bytes[8])) << "programme of block " << int(atom.bytes[8]);
        }
    }
    // Also catches a reset sent for a row that expects none, since the loop just collects those
    // and leaves the judgement to this comparison.
    EXPECT_EQ(reset, row.resetBlocks);
    // The messages may look right while the state has changed, so the held position itself is read
    // once more.
    EXPECT_NEAR(positionOf(first.get()), 0.49, 1e-3);
}

// A profile of the four-block switcher restored on the two-block studio with the dialog's default
// ticks: M/E 3 and 4 and the keys beyond M/E 2's second are greyed, nothing is sent for them, and
// the restore names them as skipped for want of them, never as failures to restore them.
TEST_F(DialogSim, BlocksAndKeysTheSwitcherLacksAreNamedSkippedNotFailed)
{
    testsupport::SimSession large(sim::Topology::Large());
    // The profile is saved from the large switcher and then loaded and restored against this one,
    // so what is offered depends on the smaller of the two.
    testsupport::SimSession studio(sim::Topology::Studio());
    ASSERT_TRUE(large.ok()) << large.error();
    ASSERT_TRUE(studio.ok()) << studio.error();
    const QString path = dir.filePath(QStringLiteral("large.xml"));
    ASSERT_TRUE(saveFrom(large.root(), path));

    TaskEnd loaded;
    ASSERT_TRUE(run(new ProfileTaskLoadFromFile(path, studio.root()), loaded));
    ASSERT_TRUE(loaded.success);
    dialog.prepare(loaded.tree, false);
    for (const char* group : {"M/E 3", "M/E 4"})
        for (const char* item : {"Program", "Key 1"}) {
            ProfileCheckBox* check = box(group, item);
            ASSERT_NE(check, nullptr) << group << " " << item;
            EXPECT_FALSE(check->isEnabled()) << group << " " << item;
        }
    ASSERT_NE(box("M/E 2", "Key 3"), nullptr);
    // The studio's second block ends at its second key, so "Key 3" is greyed and "Key 2" beside it
    // is not.
    EXPECT_FALSE(box("M/E 2", "Key 3")->isEnabled());
    EXPECT_TRUE(box("M/E 2", "Key 2")->isEnabled());
    dialog.buttonGroup()->button(1)->click();

    // Waits for what is still under way before clearing, so that the recording examined below
    // holds the restore's messages alone.
    ASSERT_TRUE(studio.commandsArrived());
    studio.sim().ClearRecording();
    TaskEnd restored;
    QStringList failures, skipped;
    ASSERT_TRUE(run(new ProfileTaskRestoreToApi(loaded.tree, path, studio.root()), restored, &failures, &skipped));
    const std::string all = failures.join('\n').toStdString();
    // Looks for both the block's element name and the form in which a key would be named, so that
    // a missing key reported without its block is noticed too.
    for (const QString& f : failures) {
        EXPECT_FALSE(f.contains(QLatin1String("MixEffectBlock"))) << all;
        EXPECT_FALSE(f.contains(QLatin1String("'Key["))) << all;
    }
    // The match is on whole entries: a missing block appears once under its own name, while
    // missing keys of a present block are named one by one.
    for (const char* name : {"M/E 3", "M/E 4", "M/E 2 Key 3", "M/E 2 Key 4"})
        EXPECT_TRUE(skipped.contains(QLatin1String(name))) << name << " in " << skipped.join(", ").toStdString();
    // "M/E 2" is compared as a whole, because entries such as "M/E 2 Key 3" are expected; for M/E
    // 1, which the studio has, nothing may be listed at all.
    for (const QString& name : skipped)
        EXPECT_FALSE(name.startsWith(QLatin1String("M/E 1")) || name == QLatin1String("M/E 2")) << name.toStdString();
    ASSERT_TRUE(studio.commandsArrived());
    for (const sim::RecordedAtom& atom : studio.sim().atoms()) {
        sim::DecodedAtom d;
        // Messages outside the list, or without a block among their decoded values, are passed
        // over. Of the rest the block must be 0 or 1.
        if (kBlockCommands.count(atom.codeText()) && sim::DecodeCatalogueAtom(atom.bytes, d) && d.values.count("block"))
            EXPECT_LT(d.get("block"), 2u) << atom.codeText() << " for a block the switcher lacks";
    }
}

// A save offers an area exactly when writing it puts its element into the file: a switcher without
// colour generators, or with an empty media pool, reads both areas but writes neither.
struct SavedAreaRow {
    const char* name;
    // A function and not a finished topology, so that each test builds its own when it runs.
    sim::Topology (*topology)();
    const char* group;
    const char* item;
    // The element's name directly below the profile; the saved file must hold it once if the area
    // is offered and not at all otherwise.
    const char* element;
    bool offered;
};

void PrintTo(const SavedAreaRow& row, std::ostream* os)
{
    *os << row.name << ": " << row.item;
}

class DialogSaveSim : public DialogSim, public ::testing::WithParamInterface<SavedAreaRow> {
protected:
    // Runs after the test's body even when a failed ASSERT has left it early, so the binding is
    // not carried over into the next test.
    void TearDown() override { bindTransfers(nullptr); }
};

TEST_P(DialogSaveSim, AnAreaIsOfferedTickedExactlyWhenTheSaveWritesIt)
{
    const SavedAreaRow& row = GetParam();
    testsupport::SimSession s(row.topology());
    ASSERT_TRUE(s.ok()) << s.error();
    bindTransfers(s.root());
    TaskEnd read;
    ASSERT_TRUE(run(new ProfileTaskLoadFromApi(QString(), s.root()), read));
    ASSERT_TRUE(read.success);

    dialog.prepare(read.tree, true);
    ProfileCheckBox* check = box(row.group, row.item);
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->isEnabled(), row.offered);
    EXPECT_EQ(check->isChecked(), row.offered);
    // Confirmed also where the area in question is not offered, so the save then shows that the
    // greyed item really leaves no element behind.
    dialog.buttonGroup()->button(1)->click();

    const QString path = dir.filePath(QStringLiteral("p1.xml"));
    TaskEnd saved;
    ASSERT_TRUE(run(new ProfileTaskSaveToFile(read.tree, path, s.root()), saved, nullptr, nullptr, 60000));
    ASSERT_TRUE(saved.success);
    EXPECT_EQ(xsel(path, QStringLiteral("count(/Profile/%1)").arg(QLatin1String(row.element))),
              row.offered ? QStringLiteral("1") : QStringLiteral("0"));

    // Read back for a restore, the item stands as the save left it.
    TaskEnd loaded;
    // The saved file is loaded into a new tree, so the last check depends on what was written and
    // not on the nodes read from the switcher earlier.
    ASSERT_TRUE(run(new ProfileTaskLoadFromFile(path, s.root()), loaded));
    ASSERT_TRUE(loaded.success);
    dialog.prepare(loaded.tree, false);
    EXPECT_EQ(box(row.group, row.item)->isEnabled(), row.offered);
}

// These two fix the argument of the function they call, which gives them the signature without
// parameters that the rows need.
sim::Topology multiview() { return sim::Topology::MultiViews(false); }
sim::Topology smallWithStills() { return studioPoolOnSmall(false); }

// Two areas on two switchers: on the first neither is offered, on the second both are, so each
// area is seen in both states.
INSTANTIATE_TEST_SUITE_P(
    Areas, DialogSaveSim,
    ::testing::Values(SavedAreaRow{"multiview", multiview, "Color", "Color Generators", "ColorGenerators", false},
                      SavedAreaRow{"multiview", multiview, "Media", "Media Pool", "MediaPool", false},
                      SavedAreaRow{"stills", smallWithStills, "Color", "Color Generators", "ColorGenerators", true},
                      SavedAreaRow{"stills", smallWithStills, "Media", "Media Pool", "MediaPool", true}));

// The first three items lie outside the blocks and so allow no block message. The last one belongs
// to M/E 2 and may reset that block alone, while the T-bar of M/E 1 stays held.
INSTANTIATE_TEST_SUITE_P(Items, DialogRestoreSim,
                         ::testing::Values(ChosenRow{"Macro", "Macros", {}}, ChosenRow{"Color", "Color Generators", {}},
                                           ChosenRow{"Other", "Auxiliary", {}},
                                           ChosenRow{"M/E 2", "Program", {1}}));

} // namespace

