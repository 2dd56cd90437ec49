// The item-selection dialog over trees shaped as switchers of several sizes present them.
#include "OutsideTool.h"
#include "OwnProcess.h"
#include "PopupAnswers.h"
#include "ProfileDialogItems.h"
#include "ProfileNode.h"
#include "ProfileTree.h"
#include "SidebarButtons.h"
#include "TestFolder.h"
#include "Waits.h"
#include "XvfbServer.h"

#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include "SavedPicture.h"

namespace {

// The flags of a node that was read and that the switcher supports; with these a node holding a
// value is offered both for a save and for a restore.
constexpr unsigned kRead = ProfileNode::kEnabled | ProfileNode::kLoaded | ProfileNode::kSupported;
// Without kSupported a node is still offered for a save but no longer for a restore.
constexpr unsigned kReadUnsupported = ProfileNode::kEnabled | ProfileNode::kLoaded;

// Filled by position, so the order of the fields matters: {2, 4, 4, false, true} is two blocks of
// four keys each, four media players and a video mode in its current place.
struct Shape {
    int blocks;
    int keys;
    int players;
    bool oldVideoMode; // the video mode on "Settings", as older profiles keep it
    bool newVideoMode;
    // Last and with a default, so that shapes written with five values get no counters.
    int counters = 0;
};

// A tree as the areas build it: blocks with their items, media players, settings, video mode.
class ShapedTree {
public:
    // Builds the nodes first, then sets the tree up, then marks the nodes as read and fills in
    // values. The shape {2, 2, 2, false, true} gives 23 nodes below the root: the blocks'
    // container, two blocks with seven items each, three for the players, then settings, video
    // mode and the counters' container.
    explicit ShapedTree(const Shape& s) : tree(new ProfileTree(QStringLiteral("Profile")))
    {
        ProfileNode* root = tree->rootNode();
        auto* blocks = add(root, QStringLiteral("MixEffectBlocks"));
        for (int b = 0; b < s.blocks; ++b) {
            const QString group = QStringLiteral("M/E %1").arg(b + 1);
            // The block's own node carries its group's name as its item name too, so it belongs to
            // the same group as its items and is found as "M/E 1" / "M/E 1".
            auto* block = add(blocks, QStringLiteral("MixEffectBlock"), group, group);
            // The node's name drops the spaces while the item name keeps them: "Next Transition"
            // becomes a node "NextTransition". The dialog's boxes are looked up by the spaced
            // form.
            for (const char* item : {"Program", "Preview", "Next Transition", "Transition Style", "Fade To Black"})
                add(block, QString::fromLatin1(item).remove(QLatin1Char(' ')), group, QString::fromLatin1(item));
            for (int k = 0; k < s.keys; ++k)
                add(block, QStringLiteral("Key"), group, QStringLiteral("Key %1").arg(k + 1));
        }
        auto* players = add(root, QStringLiteral("MediaPlayers"));
        for (int p = 0; p < s.players; ++p)
            add(players, QStringLiteral("MediaPlayer"), QStringLiteral("Media"), QStringLiteral("Media Player %1").arg(p + 1));
        auto* settings = add(root, QStringLiteral("Settings"), QStringLiteral("Other"), QStringLiteral("Settings"));
        // Appended here directly and not listed in values, so the loop that fills the values
        // passes it by and it stays unset unless the shape asks for it. The same goes for the
        // video node's property below.
        auto* oldMode = new ProfilePropertyU32(QStringLiteral("videoMode"));
        settings->appendProperty(oldMode);
        auto* video = add(root, QStringLiteral("VideoMode"), QStringLiteral("Other"), QStringLiteral("Video Mode"));
        auto* newMode = new ProfilePropertyU32(QStringLiteral("videoMode"));
        video->appendProperty(newMode);
        auto* counters = add(root, QStringLiteral("Counters"));
        for (int c = 0; c < s.counters; ++c)
            add(counters, QStringLiteral("Counter"), QStringLiteral("Output"), QStringLiteral("Counter %1").arg(c + 1));
        tree->setUp();
        for (ProfileNode* n : all)
            n->setFlags(kRead);
        // Gives each added node something to save. Tests that need a node holding nothing reset
        // this value again.
        for (ProfileProperty* value : qAsConst(values))
            value->setValue(1u);
        // 7 here and 9 in the current place, so that a test can tell from the number which of the
        // two places a value came from.
        if (s.oldVideoMode)
            oldMode->setValue(7u);
        if (s.newVideoMode)
            newMode->setValue(9u);
        else
            video->setFlags(ProfileNode::kEnabled);
    }
    ProfileNode* find(const QString& group, const QString& item) const
    {
        // The first match in the order the nodes were added, or null when there is none. Several
        // tests use the result directly, so they have to ask for a node their shape really has.
        for (ProfileNode* n : all)
            if (n->groupName() == group && n->itemName() == item)
                return n;
        return nullptr;
    }
    QSharedPointer<ProfileTree> tree;
    // In the order of creation, each parent ahead of its children; the root is not among them.
    QList<ProfileNode*> all;
    // One value per node, set as a read from the switcher sets it.
    QList<ProfileProperty*> values;

private:
    // Makes a node with one value property and hangs it under the parent. Containers such as
    // "MediaPlayers" leave group and item empty, so a search by a group's name does not find them.
    ProfileNode* add(ProfileNode* parent, const QString& name, const QString& group = QString(),
                     const QString& item = QString())
    {
        auto* n = new ProfileNode(name, group, item);
        auto* value = new ProfilePropertyU32(QStringLiteral("value"));
        n->appendProperty(value);
        values << value;
        parent->appendChild(n);
        all << n;
        return n;
    }
};

class Dialog : public ::testing::Test {
protected:
    QMainWindow window;
    // Declared after the window because members are destroyed in reverse order: the dialog goes
    // first and leaves its parent's list of children, so the window never tries to delete an
    // object that is a plain member.
    ProfileDialogItems dialog{&window};
    // The button with id 1 carries the text "Save" or "Restore". The tests pass the same id to
    // onButtonClicked, and an accepted dialog reports 1 as its result.
    QAbstractButton* confirm() const { return dialog.buttonGroup()->button(1); }
    // Null when the dialog has no such item, as for a counter whose box was taken away again; an
    // item the tree lacks may also keep a box that is merely disabled.
    ProfileCheckBox* box(const char* group, const char* item) const
    {
        return dialog.checkBox(QString::fromLatin1(group), QString::fromLatin1(item));
    }
    // The number picks the group box and then the tab in the bar of that box's master, so tab 0 is
    // M/E 1 and the blocks' boxes must come first in the dialog's list. The cast gives null if the
    // tab holds another kind of widget.
    ProfileCheckBox* master(int tab) const
    {
        return qobject_cast<ProfileCheckBox*>(
            static_cast<SidebarWidgetTabButtons*>(dialog.groupBoxes().at(tab)->getMaster()->tabBar())->tab(tab).widget);
    }
};

// Each item's check box is 20 high with its top on the row's line: 19 in the tabbed M/E boxes,
// 33 below the title elsewhere, 30 further down for a second line, 200 apart across.
TEST_F(Dialog, CheckBoxesSitOnTheirRowsLines)
{
    // The left edge is 9 + 200 * column. "Key 4" is the fourth item of the second line in its box,
    // so it stands at 9 + 3 * 200 = 609 and at 19 + 30 = 49.
    const struct {
        const char* group;
        const char* item;
        QRect geometry;
    } rows[] = {
        {"M/E 1", "Program", QRect(9, 19, 190, 20)},      {"M/E 1", "Fade To Black", QRect(809, 19, 190, 20)},
        {"M/E 1", "Key 1", QRect(9, 49, 190, 20)},        {"M/E 2", "Key 4", QRect(609, 49, 190, 20)},
        {"Downstream Key", "Downstream Keys", QRect(9, 33, 190, 20)},
        {"Media", "Media Player 4", QRect(809, 33, 190, 20)}, {"Other", "Quadrels", QRect(609, 33, 190, 20)},
        {"Output", "Settings", QRect(9, 33, 190, 20)},     {"Output", "Counter 1", QRect(209, 33, 190, 20)},
    };
    for (const auto& r : rows) {
        // No tree has been prepared here, so this is the layout the constructor leaves, in which
        // "Counter 1" already has its place.
        ProfileCheckBox* check = box(r.group, r.item);
        ASSERT_NE(check, nullptr) << r.group << " / " << r.item;
        EXPECT_EQ(check->geometry(), r.geometry) << r.group << " / " << r.item;
        // Inside its box, below the title.
        EXPECT_TRUE(check->parentWidget()->rect().contains(check->geometry())) << r.group << " / " << r.item;
    }
}

// Marks disabled items with " (off)", so that one comparison of lists covers the names, their
// order and which of them are offered.
QStringList itemsOf(const ProfileDialogItems& dialog, const QString& group)
{
    QStringList out;
    for (ProfileGroupBox* box : dialog.groupBoxes())
        if (box->key() == group)
            for (ProfileCheckBox* check : box->checkBoxes())
                out << check->untranslatedText() + (check->isEnabled() ? "" : " (off)");
    return out;
}

// The Output row holds one item per clock of the tree, in order, every one inside its box and
// clear of the dialog's buttons; a tree with fewer clocks takes the extra items away again.
TEST_F(Dialog, TheOutputRowOffersOneItemPerCounter)
{
    // Five items fit on a line. Six counters and "Settings" make seven, so the box is 10 + 5 * 200
    // = 1010 wide and gains a line: 60 + 30 = 90 high, with the dialog growing from 610 to 640.
    // Two counters come after six so that the row has to shrink again, and a tree without counters
    // keeps a greyed "Counter 1".
    const struct {
        int counters;
        QStringList items;
        QSize box;
        int dialogHeight;
    } cases[] = {
        {0, {"Settings (off)", "Counter 1 (off)"}, QSize(400, 60), 610},
        {1, {"Settings (off)", "Counter 1"}, QSize(400, 60), 610},
        {3, {"Settings (off)", "Counter 1", "Counter 2", "Counter 3"}, QSize(810, 60), 610},
        {6, {"Settings (off)", "Counter 1", "Counter 2", "Counter 3", "Counter 4", "Counter 5", "Counter 6"},
         QSize(1010, 90), 640},
        {2, {"Settings (off)", "Counter 1", "Counter 2"}, QSize(610, 60), 610},
    };
    for (const auto& c : cases) {
        // "Settings" is off in each case because this tree has its settings node in the group
        // "Other" and no such node in "Output".
        ShapedTree t({1, 0, 0, false, true, c.counters});
        // One dialog serves all the cases and both modes, so boxes left over from a larger tree
        // would show up in the next comparison.
        for (bool save : {true, false}) {
            dialog.prepare(t.tree, save);
            EXPECT_EQ(itemsOf(dialog, "Output"), c.items) << c.counters;
            ProfileCheckBox* first = box("Output", "Settings");
            ASSERT_NE(first, nullptr);
            QWidget* row = first->parentWidget();
            EXPECT_EQ(row->size(), c.box) << c.counters;
            EXPECT_EQ(dialog.height(), c.dialogHeight) << c.counters;
            // Clear of the button bar at the dialog's foot.
            EXPECT_LE(row->geometry().bottom(), dialog.height() - 48) << c.counters;
            // Each box is compared with the ones before it, which covers every pair in the row
            // once.
            QList<QRect> taken;
            for (ProfileCheckBox* check : static_cast<ProfileGroupBox*>(row)->checkBoxes()) {
                EXPECT_TRUE(row->rect().contains(check->geometry())) << check->untranslatedText().toStdString();
                for (const QRect& r : taken)
                    EXPECT_FALSE(r.intersects(check->geometry())) << check->untranslatedText().toStdString();
                taken << check->geometry();
                // In this row whatever is offered starts ticked, for a restore as well. The video
                // mode, which a restore leaves unticked, sits in another group.
                EXPECT_EQ(check->isChecked(), check->isEnabled());
            }
        }
    }
    // The last case had two counters, so the box the six-counter tree needed is gone and not
    // merely disabled.
    EXPECT_EQ(box("Output", "Counter 3"), nullptr);

    // Leaving one clock out switches off exactly its node.
    ShapedTree t({1, 0, 0, false, true, 4});
    dialog.prepare(t.tree, true);
    dialog.open();
    box("Output", "Counter 3")->setChecked(false);
    // Confirming carries the ticks over into the tree, so the nodes are looked at after this call.
    dialog.onButtonClicked(1);
    for (int n = 1; n <= 4; ++n) {
        ProfileNode* node = t.find(QStringLiteral("Output"), QStringLiteral("Counter %1").arg(n));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->enabled(), n != 3) << n;
    }
}

TEST_F(Dialog, BoxesFollowTheTreeInSaveAndRestoreMode)
{
    // From the second shape to the third the blocks go up from two to four while the keys go down
    // from four to two, so a state kept from the previous tree would show in either direction.
    const Shape shapes[] = {{1, 0, 0, false, true}, {2, 4, 4, false, true}, {4, 2, 2, false, false}};
    for (const Shape& s : shapes) {
        ShapedTree t(s);
        for (bool save : {true, false}) {
            dialog.prepare(t.tree, save);
            EXPECT_EQ(dialog.windowTitle(), save ? QStringLiteral("Save") : QStringLiteral("Restore"));
            EXPECT_EQ(confirm()->text(), dialog.windowTitle());
            // Goes through all four blocks whatever the shape holds: for {1, 0, 0, false, true}
            // the boxes of M/E 2 to M/E 4 still exist, but are disabled and unticked, and so are
            // their masters.
            for (int b = 0; b < 4; ++b) {
                const QByteArray group = QStringLiteral("M/E %1").arg(b + 1).toLatin1();
                const bool present = b < s.blocks;
                EXPECT_EQ(box(group, "Program")->isEnabled(), present) << group.constData();
                EXPECT_EQ(box(group, "Program")->isChecked(), present);
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(box(group, QStringLiteral("Key %1").arg(k + 1).toLatin1())->isEnabled(), present && k < s.keys);
                EXPECT_EQ(master(b)->isEnabled(), present);
                EXPECT_EQ(master(b)->checkState(), present ? Qt::Checked : Qt::Unchecked);
            }
            for (int p = 0; p < 4; ++p)
                EXPECT_EQ(box("Media", QStringLiteral("Media Player %1").arg(p + 1).toLatin1())->isEnabled(), p < s.players);
            // The shaped tree has no node for the media pool or the macros, so these two stay off
            // for every shape.
            EXPECT_FALSE(box("Media", "Media Pool")->isEnabled());
            EXPECT_FALSE(box("Macro", "Macros")->isEnabled());
            EXPECT_EQ(box("Other", "Video Mode")->isEnabled(), s.newVideoMode);
            // A restore leaves the video mode out unless chosen; a save takes it.
            EXPECT_EQ(box("Other", "Video Mode")->isChecked(), s.newVideoMode && save);
            // Even the smallest shape has the five plain items of M/E 1 ticked, which is enough to
            // confirm.
            EXPECT_TRUE(confirm()->isEnabled());
        }
    }
}

TEST_F(Dialog, ARestoreOffersOnlyWhatTheSwitcherSupports)
{
    ShapedTree t({2, 2, 2, false, true});
    // The node keeps its value and stays loaded, so the difference between the two calls of
    // prepare below comes from the missing support alone.
    t.find(QStringLiteral("M/E 2"), QStringLiteral("Key 2"))->setFlags(kReadUnsupported);
    dialog.prepare(t.tree, false);
    EXPECT_FALSE(box("M/E 2", "Key 2")->isEnabled());
    EXPECT_TRUE(box("M/E 2", "Key 1")->isEnabled());
    dialog.prepare(t.tree, true);
    EXPECT_TRUE(box("M/E 2", "Key 2")->isEnabled()) << "a save offers what was read";
}

// A save writes no element for a node that holds nothing (a switcher without colour generators,
// an empty media pool), so the dialog does not offer it.
TEST_F(Dialog, ASaveOffersNoItemWhoseNodesHoldNothing)
{
    ShapedTree t({2, 2, 2, false, true});
    // The group's name also matches the node of the block itself, so the whole of M/E 2 is left
    // empty, while of the players just the second one is.
    for (ProfileNode* n : t.all)
        if (n->groupName() == QLatin1String("M/E 2") || n->itemName() == QLatin1String("Media Player 2"))
            n->getProperty(QStringLiteral("value"))->reset();
    dialog.prepare(t.tree, true);
    for (const char* item : {"Program", "Preview", "Next Transition", "Transition Style", "Fade To Black", "Key 1"}) {
        EXPECT_FALSE(box("M/E 2", item)->isEnabled()) << item;
        EXPECT_FALSE(box("M/E 2", item)->isChecked()) << item;
        EXPECT_TRUE(box("M/E 1", item)->isChecked()) << item;
    }
    EXPECT_FALSE(master(1)->isEnabled()) << "a tab with nothing to save";
    EXPECT_EQ(master(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(master(0)->checkState(), Qt::Checked);
    EXPECT_FALSE(box("Media", "Media Player 2")->isEnabled());
    EXPECT_TRUE(box("Media", "Media Player 1")->isChecked());
    EXPECT_TRUE(confirm()->isEnabled());

    // A restore goes by what the file held and the switcher supports.
    dialog.prepare(t.tree, false);
    // The emptied nodes still have their loaded and supported flags, and a restore decides by
    // these, so the same tree offers M/E 2 again.
    EXPECT_TRUE(box("M/E 2", "Program")->isChecked());
    EXPECT_TRUE(master(1)->isEnabled());

    // Nothing to write at all: only "Cancel" is left.
    for (ProfileNode* n : t.all)
        for (ProfileProperty* p : n->getProperties())
            p->reset();
    // The loop above went through all the properties of each node and not just "value", since a
    // video mode left set would still be something to save.
    dialog.prepare(t.tree, true);
    for (ProfileCheckBox* check : dialog.checkBoxes())
        EXPECT_FALSE(check->isEnabled()) << check->untranslatedText().toStdString();
    EXPECT_FALSE(confirm()->isEnabled());
}

TEST_F(Dialog, TabMastersFollowTheirItems)
{
    // With two keys per block the box of "Key 3" exists but is disabled, which lets the test see
    // that the master leaves such an item alone.
    ShapedTree t({2, 2, 0, false, true});
    dialog.prepare(t.tree, true);
    ProfileCheckBox* m = master(0);
    // A click goes the way of a user's press and emits clicked as well, which setChecked would
    // not.
    box("M/E 1", "Preview")->click();
    EXPECT_FALSE(box("M/E 1", "Preview")->isChecked());
    EXPECT_EQ(m->checkState(), Qt::PartiallyChecked);
    // A partially checked master unchecks every enabled item; disabled ones keep their state.
    m->click();
    EXPECT_EQ(m->checkState(), Qt::Unchecked);
    for (const char* item : {"Program", "Preview", "Key 1", "Key 2"})
        EXPECT_FALSE(box("M/E 1", item)->isChecked()) << item;
    EXPECT_FALSE(box("M/E 1", "Key 3")->isEnabled());
    // From unchecked the master ticks the enabled items again; "Key 3" is disabled and must not be
    // ticked along with them.
    m->click();
    EXPECT_EQ(m->checkState(), Qt::Checked);
    for (const char* item : {"Program", "Preview", "Key 1", "Key 2"})
        EXPECT_TRUE(box("M/E 1", item)->isChecked()) << item;
    EXPECT_FALSE(box("M/E 1", "Key 3")->isChecked());

    // With nothing ticked there is nothing to confirm. The second tab's master has to follow too,
    // although neither it nor its items were clicked.
    dialog.selectNone();
    EXPECT_FALSE(confirm()->isEnabled());
    EXPECT_EQ(master(1)->checkState(), Qt::Unchecked);
    dialog.selectAll();
    EXPECT_TRUE(confirm()->isEnabled());
    EXPECT_EQ(master(1)->checkState(), Qt::Checked);
}

TEST_F(Dialog, ConfirmingSwitchesOffExactlyTheUnchosenNodes)
{
    ShapedTree t({2, 2, 2, false, true});
    dialog.prepare(t.tree, true);
    dialog.open();
    // Set up after open and before confirming, so the single signal counted below is the one the
    // confirmation sends.
    QSignalSpy finished(&dialog, &QDialog::finished);
    box("M/E 1", "Key 2")->setChecked(false);
    box("Media", "Media Player 1")->setChecked(false);
    // Every item of M/E 2 left out: the block itself goes too.
    master(1)->click();
    // Id 1 is the confirming button, and the dialog finishes with the same number, which is
    // QDialog::Accepted.
    dialog.onButtonClicked(1);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), 1);
    QStringList off;
    for (ProfileNode* n : t.all)
        if (!n->enabled())
            off << n->groupName() + QLatin1Char('/') + n->itemName();
    // Ten nodes in all: one key, one player, the block M/E 2 and its seven items. The node of M/E
    // 1 is not among them, since a block with some items left stays enabled.
    QStringList expected{"M/E 1/Key 2", "Media/Media Player 1", "M/E 2/M/E 2"};
    for (const char* item : {"Program", "Preview", "Next Transition", "Transition Style", "Fade To Black", "Key 1", "Key 2"})
        expected << QStringLiteral("M/E 2/") + QLatin1String(item);
    // The tree's order differs from the order in which the expected names are put together, so
    // both lists are sorted before they are compared.
    off.sort();
    expected.sort();
    EXPECT_EQ(off, expected);
}

TEST_F(Dialog, AnOldProfilesVideoModeMovesToItsCurrentPlace)
{
    {
        // The 7 stands on "Settings", and the video node has neither the loaded nor the supported
        // flag. Preparing has to move the value and set both flags, otherwise the item would not
        // be offered.
        ShapedTree t({1, 0, 0, true, false});
        dialog.prepare(t.tree, false);
        ProfileNode* video = t.find(QStringLiteral("Other"), QStringLiteral("Video Mode"));
        QVariant v;
        ASSERT_TRUE(video->getProperty(QStringLiteral("videoMode"))->value(v));
        EXPECT_EQ(v.toUInt(), 7u);
        EXPECT_TRUE(video->loaded() && video->supported());
        // The value is moved, not copied: the old place is empty afterwards.
        EXPECT_FALSE(t.find(QStringLiteral("Other"), QStringLiteral("Settings"))->getProperty(QStringLiteral("videoMode"))->isSet());
        EXPECT_TRUE(box("Other", "Video Mode")->isEnabled());
    }
    {
        // Both places hold a value, 7 in the old one and 9 in the current one, and the 9 must not
        // be overwritten.
        ShapedTree t({1, 0, 0, true, true});
        dialog.prepare(t.tree, false);
        QVariant v;
        ASSERT_TRUE(t.find(QStringLiteral("Other"), QStringLiteral("Video Mode"))->getProperty(QStringLiteral("videoMode"))->value(v));
        EXPECT_EQ(v.toUInt(), 9u) << "the current place wins";
    }
}

TEST_F(Dialog, VideoModeWarningsAndCancelKeepsTheDialogOpen)
{
    // The answers are used up in the order of the warnings, restart before recording. With {true,
    // false} the first is agreed to and the second refused, so both titles appear and the dialog
    // stays open.
    struct Case {
        bool reboot, recording;
        std::deque<bool> answers;
        QStringList titles;
        bool accepted;
    } cases[] = {
        {true, false, {false}, {"You are about to restore a different video mode.\nThis will restart your IXOR."}, false},
        {true, true, {true, false},
         {"You are about to restore a different video mode.\nThis will restart your IXOR.", "Your Switcher is recording"}, false},
        {true, true, {true, true},
         {"You are about to restore a different video mode.\nThis will restart your IXOR.", "Your Switcher is recording"}, true},
        {false, true, {true}, {"Your Switcher is recording"}, true},
        {false, false, {}, {}, true},
    };
    for (const Case& c : cases) {
        ShapedTree t({1, 0, 0, false, true});
        dialog.canRebootRestoringVideoMode = c.reboot;
        dialog.switcherRecording = c.recording;
        // Held off in every row, so that of the two activities just the recording varies.
        dialog.switcherStreaming = false;
        dialog.prepare(t.tree, false);
        // A restore leaves the video mode unticked at first, so without this line the restart
        // warning would have no cause.
        box("Other", "Video Mode")->setChecked(true);
        dialog.open();
        QSignalSpy finished(&dialog, &QDialog::finished);
        {
            // The answers stand ready for this one confirmation, and the titles are read before
            // the object goes out of scope.
            PopupAnswers answers(c.answers);
            dialog.onButtonClicked(1);
            EXPECT_EQ(answers.titles, c.titles);
        }
        EXPECT_EQ(finished.count(), c.accepted ? 1 : 0);
        EXPECT_EQ(dialog.isVisible(), !c.accepted);
        // Closes the dialog that a refused warning left open, so that the next row starts with a
        // closed one. The signals have been counted by then.
        dialog.reject();
    }
}

// A picture of the dialog on a real X server, in the test's own folder.
TEST(DialogScreenshot, IsTakenOnARealXServerAtTheDialogsSize)
{
    testsupport::XvfbServer xvfb;
    // A negative number means the server did not start, and why() then tells the reason.
    const int display = xvfb.start();
    ASSERT_GE(display, 0) << xvfb.why();
    // The folder's name reaches the case's own process (a fresh start of the program) through the
    // environment.
    const testsupport::TestFolder folder;
    const QString file = folder.filePath(QStringLiteral("profile_dialog_items.png"));
    // Qt reads both variables when the application object is made, so they have to be set before
    // the case's own process starts.
    qputenv("DISPLAY", QByteArray(":") + QByteArray::number(display));
    qputenv("QT_QPA_PLATFORM", "xcb");
    testsupport::inItsOwnProcess([&] {
        QMainWindow window;
        ProfileDialogItems dialog(&window);
        ShapedTree t({2, 4, 2, false, true});
        dialog.prepare(t.tree, false);
        dialog.QWidget::show();
        // On a real X server a window appears some time after show, so the picture waits until it
        // is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_TRUE(testsupport::savedPicture(dialog.grab().toImage(), file));
    });
    // Puts the platform back, so that processes started later from this one do not look for the X
    // server, which ends with this test.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const outsidetool::Result identify =
        outsidetool::run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), file},
                         outsidetool::within(10000));
    ASSERT_TRUE(identify) << identify.why;
    // The tree has no counters, so the height is the 610 of a dialog whose output row needs one
    // line. The output is trimmed because the tool may end it with a line break.
    EXPECT_EQ(QString::fromLatin1(identify.out).trimmed(), QStringLiteral("1056 610")) << identify.why;
}

} // namespace
