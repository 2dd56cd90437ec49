// Settings tabs built row by row: the items of the row layout (rows, spacers, separators) as the
// kind of the previous row decides, groups, sections, bookmarks, finding and removing rows, the
// settings status, and the grid groups with their column alignment.
#include "CardButtons.h"
#include "CardSections.h"
#include "DemoSettingsTab.h"
#include "GuiFakes.h"
#include "ProductCard.h"
#include "SettingsTab.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

namespace {

// "row 31", "spacer 11", "separator", "middle", "section", "bookmark", "stretch", ...
QStringList items(const SettingsTab& tab)
{
    QStringList out;
    QVBoxLayout* layout = tab.rowLayout();
    // Walks the layout from top to bottom and adds one string per item, so a test can compare the
    // whole sequence in a single check. The first cast that matches names the item, and a widget
    // that matches none of them counts as a row with its height. Tests call this before the tab is
    // shown, so the heights must already be right without a layout pass.
    for (int i = 0; i < layout->count(); ++i) {
        QWidget* w = layout->itemAt(i)->widget();
        if (!w)
            out << QStringLiteral("stretch");
        else if (qobject_cast<RowSpacer*>(w))
            out << QStringLiteral("spacer %1").arg(w->height());
        else if (qobject_cast<CardSeparatorDarkMiddle*>(w))
            out << QStringLiteral("middle");
        else if (qobject_cast<CardSeparatorDark*>(w))
            out << QStringLiteral("separator");
        else if (qobject_cast<CardSection*>(w))
            out << QStringLiteral("section");
        else if (qobject_cast<CardBookmark*>(w))
            out << QStringLiteral("bookmark");
        else
            out << QStringLiteral("row %1").arg(w->height());
    }
    return out;
}

// A parentless tab without rows of its own. Each test creates one on the stack and adds just the
// rows it needs.
class Tab : public SettingsTab {
public:
    Tab() : SettingsTab(nullptr) {}
};

TEST(SetupSettingsTab, SpacersFollowThePreviousRowKind)
{
    Tab tab;
    tab.addLabelRow(QStringLiteral("A:"), QStringLiteral("1"));
    tab.addLabelRow(QStringLiteral("B:"), QStringLiteral("2"));
    tab.addSection(QStringLiteral("First"));
    tab.addLabelRow(QStringLiteral("C:"), QStringLiteral("3"));
    tab.addSection(QStringLiteral("Second"));
    tab.addLabelRow(QStringLiteral("D:"), QStringLiteral("4"));
    // Closes the tab with the last two items of the list below, the 36-pixel spacer and the
    // stretch.
    tab.endSettingsTab();
    // The first section gets no separator (and leaves the row kind as it was); the second gets a
    // 28-pixel spacer and the middle line, and its first row no spacer.
    EXPECT_EQ(items(tab), QStringList({"row 31", "spacer 11", "row 31", "section", "spacer 11", "row 31", "spacer 28",
                                       "middle", "section", "row 31", "spacer 36", "stretch"}));
    EXPECT_EQ(tab.sections().size(), 2);
    // Counting from 0, the middle line is item 7: row, spacer, row, section, spacer, row, spacer
    // 28, middle. Adding or removing a row above it moves this index.
    auto* middle = qobject_cast<CardSeparatorDarkMiddle*>(tab.rowLayout()->itemAt(7)->widget());
    ASSERT_NE(middle, nullptr);
    EXPECT_EQ(middle->height(), 1);
    // The middle separator is a container one pixel high. The visible line is a child of it, 560
    // pixels wide, which is the 620-pixel tab width less 30 pixels on either side.
    auto* line = middle->findChild<CardSeparatorDark*>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->size(), QSize(560, 1));
    EXPECT_EQ(tab.content()->contentsMargins(), QMargins(0, 14, 0, 0));
}

TEST(SetupSettingsTab, BookmarksGetDarkSeparatorsAndJumpToTheirRow)
{
    Tab tab;
    // The last argument asks for the bookmark menu. Without such a header, bookmarks are still
    // recorded but bookmarkMenu() stays null.
    tab.addHeader(QStringLiteral("General"), QString(), true);
    tab.addBookmark(QStringLiteral("One"));
    tab.addBookmark(QStringLiteral("Two"));
    tab.addLabelRow(QStringLiteral("A:"), QStringLiteral("1"));
    tab.addBookmark(QStringLiteral("Three"));
    // These rows make the content taller than the 300-pixel window used below: 20 rows of 31
    // pixels, each with an 11-pixel spacer, take 840 pixels. Without them the scroll bar would
    // have no range and the jumps could not be seen.
    for (int i = 0; i < 20; ++i)
        tab.addLabelRow(QStringLiteral("Row:"), QString::number(i));
    tab.endSettingsTab();
    // The first bookmark gets no separator because nothing stands above it. Later ones get a
    // separator without a spacer, whether a bookmark or a plain row comes before. A label row
    // after a bookmark still gets its 11-pixel spacer.
    EXPECT_EQ(items(tab).mid(0, 7), QStringList({"bookmark", "separator", "bookmark", "spacer 11", "row 31",
                                                 "separator", "bookmark"}));
    ASSERT_NE(tab.bookmarkMenu(), nullptr);
    EXPECT_EQ(tab.bookmarkMenu()->actions().size(), 3);
    EXPECT_EQ(tab.bookmarkButton()->pos(), QPoint(439, 8));
    EXPECT_EQ(tab.bookmarkButton()->text(), QStringLiteral("Jump to"));

    tab.resize(620, 300);
    tab.show();
    // Bookmark positions and the scroll range are settled by layout events, so these must run
    // before y() and maximum() are read below.
    QApplication::processEvents();
    QApplication::processEvents();
    // The argument is the index of the bookmark, so 2 means "Three".
    emit tab.bookmarkMenu()->menuOptionPressed(2);
    // A scroll bar clamps its value to its maximum, so a bookmark close to the end cannot reach
    // the top of the view. The expected value is the smaller of the two.
    const int expected = qMin(tab.bookmarks().at(2)->y(), tab.scrollArea()->verticalScrollBar()->maximum());
    // Keeps the test from passing trivially: with an expected value of 0, a jump that did nothing
    // would look correct.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(tab.scrollArea()->verticalScrollBar()->value(), expected);
    EXPECT_EQ(tab.content()->y(), -expected);
    // This time the jump starts from the menu action itself, which covers the path from the action
    // to the signal as well. The first bookmark is near the top, so its y needs no clamping.
    tab.bookmarkMenu()->option(0)->trigger();
    EXPECT_EQ(tab.scrollArea()->verticalScrollBar()->value(), tab.bookmarks().at(0)->y());
}

TEST(SetupSettingsTab, BookmarkWithoutMenuAddsOnlyTheHeading)
{
    Tab tab;
    // No header with a menu was added, so the bookmark has no menu to join. It must still create
    // its heading and appear in bookmarks().
    tab.addBookmark(QStringLiteral("Lonely"));
    EXPECT_EQ(tab.bookmarks().size(), 1);
    EXPECT_EQ(tab.bookmarkMenu(), nullptr);
    emit tab.settingsStatusChanged(); // nothing else to check: no crash
}

TEST(SetupSettingsTab, RowGroupsAndSliderRowsHaveNoSpacers)
{
    Tab tab;
    // Rows added until endRowGroup() are 24 pixels high and follow each other directly. The closed
    // group then counts as a plain row, so the slider row after it gets an 11-pixel spacer.
    tab.beginRowGroup();
    SettingsCheckBox* a = tab.addCheckBoxRow(QStringLiteral("Tally:"), QStringLiteral("A"));
    SettingsCheckBox* b = tab.addCheckBoxRow(QString(), QStringLiteral("B"));
    tab.endRowGroup();
    tab.addSliderRowWithEditableValue(QStringLiteral("Gain:"), 0, 10, 1, QString(), false, 0);
    tab.addLabelRow(QStringLiteral("After:"), QString());
    // The text is a pattern in which %1 stands for the slider value. A slider row gets a spacer
    // after a plain row, but the row that follows the slider gets none.
    QSlider* s = tab.addSliderRow(QStringLiteral("Level:"), QStringLiteral("%1 %"), 0, 0);
    tab.addLabelRow(QStringLiteral("Then:"), QString());
    EXPECT_EQ(items(tab), QStringList({"row 24", "row 24", "spacer 11", "row 38", "row 31", "spacer 11", "row 38",
                                       "row 31"}));
    // Positions are relative to the row, not the tab, so both boxes report the same point. The
    // second has an empty label and still keeps the control column.
    EXPECT_EQ(a->pos(), QPoint(203, 2));
    EXPECT_EQ(b->pos(), QPoint(203, 2));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pos(), QPoint(205, 2));
    // Moving the slider must refresh the value label beside it: 42 put into "%1 %" gives "42 %".
    s->setValue(42);
    // addSliderRow returns just the slider, so the value label is looked up among the children of
    // the row they share.
    auto* value = s->parentWidget()->findChild<SettingsSliderValue*>();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), QStringLiteral("42 %"));
    EXPECT_EQ(value->pos(), QPoint(485, 3));
}

TEST(SetupSettingsTab, RadioGroupHeightAndButtonPositions)
{
    Tab tab;
    // A radio button needs an open group. Without one, nothing is built and the result is null.
    EXPECT_EQ(tab.addRadioButtonRow(QStringLiteral("none"), 0), nullptr);
    QButtonGroup* group = tab.beginRadioGroup(QStringLiteral("Mode:"));
    SettingsRadioButton* r0 = tab.addRadioButtonRow(QStringLiteral("A"), 10);
    SettingsRadioButton* r1 = tab.addRadioButtonRow(QStringLiteral("B"), 11);
    SettingsRadioButton* r2 = tab.addRadioButtonRow(QStringLiteral("C"), 12);
    tab.endRadioGroup();
    // The buttons sit 27 pixels apart starting at 8, so at 8, 35 and 62. The height of 90 leaves
    // 28 pixels from the top of the last button to the bottom of the row.
    EXPECT_EQ(r0->parentWidget()->height(), 90);
    EXPECT_EQ(r0->pos(), QPoint(205, 8));
    EXPECT_EQ(r1->pos(), QPoint(205, 35));
    EXPECT_EQ(r2->pos(), QPoint(205, 62));
    // The group keeps the id given by the caller, not the position of the button: the second
    // button answers 11, not 1.
    EXPECT_EQ(group->id(r1), 11);
}

TEST(SetupSettingsTab, LabelledRowsPlaceTheirControls)
{
    DemoSettingsTab tab(nullptr);
    EXPECT_EQ(tab.name->pos(), QPoint(214, 7));
    EXPECT_EQ(tab.name->width(), 385);
    // With plain text format, markup inside a value is shown as typed, so the <b> tags below
    // remain part of the visible text.
    EXPECT_EQ(tab.name->textFormat(), Qt::PlainText);
    EXPECT_EQ(tab.name->text(), QStringLiteral("<b>Studio</b> A"));
    EXPECT_EQ(tab.address->geometry(), QRect(205, 3, 260, 27));
    EXPECT_EQ(tab.combo->geometry(), QRect(205, 3, 240, 27));
    EXPECT_EQ(tab.check->pos(), QPoint(203, 8));
    EXPECT_EQ(tab.push->geometry(), QRect(205, 5, 114, 25));
    EXPECT_EQ(tab.gain->pos(), QPoint(205, 0));
    EXPECT_EQ(tab.alert.alert->pos(), QPoint(214, 6));
    EXPECT_EQ(tab.alert.response->geometry(), QRect(476, 3, 114, 25));
    // The tab is never shown here, so isVisible() would be false for every child. isVisibleTo()
    // asks whether the button would appear once the tab does.
    EXPECT_TRUE(tab.alert.response->isVisibleTo(&tab));
    // Searching direct children only keeps out labels that are nested inside the controls. The
    // first one found is the label of the row.
    auto labels = tab.address->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.first()->geometry().topLeft(), QPoint(30, 7));
    // The label starts at 30 and is 160 wide, so it ends at 190 and leaves 15 pixels before the
    // controls at 205.
    EXPECT_EQ(labels.first()->width(), 160);
}

TEST(SetupSettingsTab, HiddenAndReShownRowsAndSections)
{
    DemoSettingsTab tab(nullptr);
    tab.resize(620, 800);
    tab.show();
    // Goes from a control to the row widget that the layout holds. That is the widget to use with
    // indexOf(), because the control itself is not a layout item.
    QWidget* row = tab.findRowContaining(tab.combo);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(tab.findRowContaining(nullptr), nullptr);
    const int i = tab.rowLayout()->indexOf(row);
    // The spacer that belongs to a row is the item directly before it. Both must be hidden and
    // shown together, or a hidden row would leave its 11-pixel gap behind.
    QWidget* spacer = tab.rowLayout()->itemAt(i - 1)->widget();
    ASSERT_TRUE(qobject_cast<RowSpacer*>(spacer));
    tab.showRowContaining(tab.combo, false);
    EXPECT_FALSE(row->isVisible());
    EXPECT_FALSE(spacer->isVisible());
    tab.showRowContaining(tab.combo, true);
    EXPECT_TRUE(row->isVisible());
    EXPECT_TRUE(spacer->isVisible());

    // Hiding a section hides its header and the rows that belong to it, here the one with the gain
    // slider.
    tab.showSection(tab.audio, false);
    EXPECT_FALSE(tab.audio->isVisible());
    EXPECT_FALSE(tab.findRowContaining(tab.gain)->isVisible());
    EXPECT_FALSE(tab.link->isVisible()); // the link follows its sliders
    tab.showSection(tab.audio, true);
    EXPECT_TRUE(tab.findRowContaining(tab.gain)->isVisible());
    // The rows are back at once, but the link is checked only after pending events have run, so
    // its return may depend on them.
    QApplication::processEvents();
    EXPECT_TRUE(tab.link->isVisible());

    tab.setEnabledRowContaining(tab.check, false);
    EXPECT_FALSE(tab.findRowContaining(tab.check)->isEnabled());
    // A null control matches no row, so this call must do nothing.
    tab.setEnabledRowContaining(nullptr, false);
}

TEST(SetupSettingsTab, RemovingTheOnlyRowOfASectionKeepsItsHeader)
{
    Tab tab;
    tab.addLabelRow(QStringLiteral("A:"), QString());
    CardSection* section = tab.addSection(QStringLiteral("Extra"));
    SettingsLabel* only = tab.addLabelRow(QStringLiteral("B:"), QString());
    tab.endSettingsTab();
    // From here on, new rows go into this section instead of after the closing spacer and stretch
    // that endSettingsTab() has added.
    tab.setActiveSection(section);
    EXPECT_EQ(items(tab), QStringList({"row 31", "section", "spacer 11", "row 31", "spacer 36", "stretch"}));
    // Removes the row together with the 11-pixel spacer in front of it. The section header and the
    // closing items stay.
    tab.removeRowContaining(only);
    EXPECT_EQ(items(tab), QStringList({"row 31", "section", "spacer 36", "stretch"}));
    // The header counts as a row of its own section, so a section with all other rows removed
    // still has size 1, not 0.
    EXPECT_EQ(section->rows().size(), 1);
    // Rows added to the active section later go straight after its last row.
    tab.addLabelRow(QStringLiteral("C:"), QString());
    EXPECT_EQ(items(tab), QStringList({"row 31", "section", "spacer 11", "row 31", "spacer 36", "stretch"}));
}

TEST(SetupSettingsTab, ActiveSectionsDecideTheNextSpacer)
{
    Tab tab;
    CardSection* first = tab.addSection(QStringLiteral("First"));
    tab.addBookmark(QStringLiteral("Mark")); // first section: no separator; the bookmark row joins it
    CardSection* second = tab.addSection(QStringLiteral("Second"));
    tab.addLabelRow(QStringLiteral("A:"), QString());
    tab.endSettingsTab();
    // The two rows are the section header and the bookmark.
    EXPECT_EQ(first->rows().size(), 2);
    // The kind of the previous row is taken from the end of the active section, not from the end
    // of the tab. The first section ends with a bookmark, so the kind is Heading, while the second
    // ends with a label row and gives Plain.
    tab.setActiveSection(first);
    EXPECT_EQ(tab.lastRowKind(), SettingsTab::Heading);
    tab.setActiveSection(second);
    EXPECT_EQ(tab.lastRowKind(), SettingsTab::Plain);
    // With no active section the kind is Plain, which matches the last row of the whole tab.
    tab.setActiveSection(nullptr);
    EXPECT_EQ(tab.lastRowKind(), SettingsTab::Plain);
    tab.showSection(nullptr, false); // nothing
    // isVisible() is true only when the parents are shown too, so the tab has to be shown before
    // the section can be checked.
    tab.show();
    tab.showSection(second, true); // already shown: nothing
    EXPECT_TRUE(second->isVisible());
}

TEST(SetupSettingsTab, StatusFollowsUserEditsAndWatchedLineEdits)
{
    DemoSettingsTab tab(nullptr);
    tab.show();
    // Created after the constructor has finished, so signals from building the rows are not
    // counted.
    QSignalSpy spy(&tab, &SettingsTab::settingsStatusChanged);
    EXPECT_EQ(tab.settingsStatus(), SettingsPage::SettingsUnchanged);
    // Qt emits textEdited for typing but not for setText(), which is how an edit by the user can
    // be told from a change made by the program.
    tab.address->setText(QStringLiteral("10.0.")); // programmatic: no change
    EXPECT_EQ(tab.settingsStatus(), SettingsPage::SettingsUnchanged);
    tab.address->clear();
    // The address is incomplete after each of these keys, so the status becomes Invalid at the
    // first one and stays there. The count of 1 shows that the signal reports a change of status,
    // not each key.
    QTest::keyClicks(tab.address, QStringLiteral("192.168."));
    EXPECT_EQ(tab.settingsStatus(), SettingsPage::SettingsInvalid);
    EXPECT_EQ(spy.count(), 1);
    QTest::keyClicks(tab.address, QStringLiteral("1.20"));
    EXPECT_EQ(tab.settingsStatus(), SettingsPage::SettingsChanged);
    EXPECT_EQ(spy.count(), 2);
    // A refused character is not typed at all: the status stays.
    QTest::keyClicks(tab.address, QStringLiteral("x"));
    EXPECT_EQ(tab.address->text(), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(tab.settingsStatus(), SettingsPage::SettingsChanged);

    // Puts the status back by hand so that the next control has to set Changed itself. The same
    // reset precedes the radio button and the slider.
    tab.setSettingsStatus(SettingsPage::SettingsUnchanged);
    // The point lies near the left edge, on the indicator. The default click position is the
    // centre of the widget, which can fall outside the area that reacts when the text is short.
    QTest::mouseClick(tab.check, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(tab.settingsStatus(), SettingsPage::SettingsChanged);
    tab.setSettingsStatus(SettingsPage::SettingsUnchanged);
    QTest::mouseClick(tab.dhcp, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(tab.settingsStatus(), SettingsPage::SettingsChanged);
    tab.setSettingsStatus(SettingsPage::SettingsUnchanged);
    tab.gain->setRealValue(-3); // the one setter that reports
    EXPECT_EQ(tab.settingsStatus(), SettingsPage::SettingsChanged);

    // Invalid, then made valid by the program: checkLineEditInvalidStatus restores Changed.
    tab.address->clear();
    QTest::keyClicks(tab.address, QStringLiteral("1."));
    EXPECT_EQ(tab.settingsStatus(), SettingsPage::SettingsInvalid);
    tab.address->setText(QStringLiteral("1.2.3.4"));
    EXPECT_EQ(tab.settingsStatus(), SettingsPage::SettingsInvalid);
    // setText() made the address complete but did not touch the status, so code that fills in a
    // watched edit has to ask for this check.
    tab.checkLineEditInvalidStatus();
    EXPECT_EQ(tab.settingsStatus(), SettingsPage::SettingsChanged);
}

// Overrides three virtual operations, records each call and passes it on to the base class. The
// tests use the records to see whether the composite row methods go through the overrides.
class OwnPushButtons : public SettingsTab {
public:
    OwnPushButtons() : SettingsTab(nullptr) {}
    CardPushButton* addPushButtonRow(const QString& label, const QString& text) override
    {
        ++calls;
        // The added mark shows up in the finished button, which proves that the text came through
        // this override and not straight from the base class.
        return SettingsTab::addPushButtonRow(label, text + QStringLiteral("!"));
    }
    SettingsSliderAndValue commonAddSliderRow(const QString& label) override
    {
        ++sliderCalls;
        return SettingsTab::commonAddSliderRow(label);
    }
    void onAnyControlChanged(QObject* sender) override
    {
        // Recorded before the base class handles the change, so the list has the order in which
        // the controls reported.
        senders << sender;
        SettingsTab::onAnyControlChanged(sender);
    }
    int calls = 0;
    int sliderCalls = 0;
    QList<QObject*> senders;
};

TEST(SetupSettingsTab, CompositeRowsGoThroughTheVirtualOperations)
{
    OwnPushButtons tab;
    // This composite method must call addPushButtonRow virtually: the counter goes to 1 and the
    // text gains its mark.
    CardPushButton* b = tab.addCardPushButtonRow(QStringLiteral("Reset:"), QStringLiteral("Go"));
    EXPECT_EQ(tab.calls, 1);
    EXPECT_EQ(b->text(), QStringLiteral("Go!"));
    tab.addSliderRow(QStringLiteral("Level:"), QStringLiteral("%1"), 0, 0);
    tab.addSliderRowAndValue(QStringLiteral("Other:"));
    // Both kinds of slider row build on commonAddSliderRow, so the two calls above give a count of
    // 2.
    EXPECT_EQ(tab.sliderCalls, 2);
    QButtonGroup* group = tab.beginRadioGroup(QStringLiteral("Mode:"));
    SettingsRadioButton* r = tab.addRadioButtonRow(QStringLiteral("A"), 1);
    tab.endRadioGroup();
    tab.show();
    // The list is still empty at this point, since building the rows reports nothing. The order of
    // the two senders is left open, so the checks below use contains().
    QTest::mouseClick(r, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The button and its group both report, inside the click.
    ASSERT_EQ(tab.senders.size(), 2);
    EXPECT_TRUE(tab.senders.contains(group));
    EXPECT_TRUE(tab.senders.contains(r));
}

TEST(SetupSettingsTab, CheckBoxGroupsLineUpInFixedColumns)
{
    Tab tab;
    SettingsCheckBox* one = nullptr;
    // Each box is created by the call and written to the pointer given for it; pointers and
    // captions are paired by position. A group with a single box gets the height of a plain row,
    // 31, instead of 24.
    tab.addCheckBoxGroup(QStringLiteral("Single:"), {&one}, {QStringLiteral("Only")});
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(tab.findRowContaining(one)->height(), 31);
    SettingsCheckBox *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr, *e = nullptr;
    tab.addCheckBoxGroup(QStringLiteral("Five:"), {&a, &b, &c, &d, &e},
                         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                          QStringLiteral("E")});
    auto* grid = qobject_cast<QGridLayout*>(a->parentWidget()->layout());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 5);
    // Five boxes fill one column from top to bottom, so the fifth is at row 4, column 0.
    EXPECT_EQ(grid->itemAtPosition(4, 0)->widget(), e);
    EXPECT_EQ(grid->columnMinimumWidth(0), 112);
    EXPECT_EQ(grid->columnCount(), 1); // no second column, so no width for it
    EXPECT_EQ(e->height(), 24);
    EXPECT_EQ(tab.addCheckBoxGroupRow(QStringLiteral("x"), QString()).first, nullptr); // no open group

    QFrame* frame = tab.beginRadioGroupWithGridLayout(QStringLiteral("Grid:"));
    // Chooses the cell for the next radio button as row and column. Column 0 is left empty on
    // purpose, to see which column gets the fixed width.
    tab.setGridRadioCell(0, 1);
    SettingsRadioButton* r = tab.addRadioButtonRowToGrid(QStringLiteral("Right"), 3);
    tab.endRadioGroupWithGridLayout();
    auto* radioGrid = qobject_cast<QGridLayout*>(r->parentWidget()->layout());
    // Only a column that holds a button gets the minimum width of 112. The empty column 0 keeps 0.
    EXPECT_EQ(radioGrid->columnMinimumWidth(1), 112);
    EXPECT_EQ(radioGrid->columnMinimumWidth(0), 0);
    EXPECT_EQ(frame->width(), 620);
    // The radio grid is counted along with the two check box groups, so the total is 3.
    EXPECT_EQ(tab.checkBoxGridCount(), 3);

    // Removing a row that holds a group drops its grid; aligning again touches only live grids.
    tab.removeRowContaining(a);
    EXPECT_EQ(tab.checkBoxGridCount(), 2);
    tab.alignCheckBoxGroups(true);
    tab.alignCheckBoxGroups(false);
    EXPECT_EQ(grid = qobject_cast<QGridLayout*>(one->parentWidget()->layout()), grid);
    // By now grid refers to the group with the single box. Its column still has the fixed width
    // after aligning with both true and false.
    EXPECT_EQ(grid->columnMinimumWidth(0), 112);
}

TEST(SetupSettingsTab, ImageGroupsBuildRowsByColumnsAndShareTheWidestColumn)
{
    Tab tab;
    // Makes n equal pictures, each w pixels wide and 30 high, so the width of a button is decided
    // by the test.
    auto pictures = [](int n, int w) {
        QVector<QPixmap> v;
        for (int i = 0; i < n; ++i)
            v << demoPicture(w, 30, Qt::gray);
        return v;
    };
    GridSettings three;
    three.columns = 3;
    QVector<ImageGroupButton*> five;
    tab.addImageButtonGroup(QStringLiteral("Five:"), pictures(5, 50), {}, {}, &five, three);
    ASSERT_EQ(five.size(), 5);
    auto* grid = qobject_cast<QGridLayout*>(five.first()->parentWidget()->layout());
    EXPECT_EQ(grid->rowCount(), 2);
    // Cells are filled row by row: with 3 columns the picture at index 4 goes to row 4 / 3 = 1 and
    // column 4 % 3 = 1.
    EXPECT_EQ(grid->itemAtPosition(1, 1)->widget(), five.at(4));
    GridSettings zero;
    // Zero columns means no wrapping: all five pictures end up in one row. The value must never be
    // used as a divisor.
    zero.columns = 0;
    QVector<ImageGroupButton*> row;
    tab.addImageButtonGroup(pictures(5, 40), {}, {}, &row, zero);
    auto* flat = qobject_cast<QGridLayout*>(row.first()->parentWidget()->layout());
    EXPECT_EQ(flat->rowCount(), 1);
    EXPECT_EQ(flat->columnCount(), 5);
    // Without pictures no group is built and the result is null. The list for the buttons may be
    // null as well.
    EXPECT_EQ(tab.addImageButtonGroup(QStringLiteral("None:"), QVector<QPixmap>(), {}, {}, nullptr, three), nullptr);

    // Two labelled groups whose widest buttons are 80 and 100 wide both get 100-pixel columns;
    // the label-less group keeps its own widths.
    Tab aligned;
    QVector<ImageGroupButton*> narrow, wide, loose;
    aligned.addImageButtonGroup(QStringLiteral("Narrow:"), pictures(2, 80), {}, {}, &narrow, GridSettings());
    aligned.addImageButtonGroup(QStringLiteral("Wide:"), pictures(2, 100), {}, {}, &wide, GridSettings());
    aligned.addImageButtonGroup(pictures(2, 60), {}, {}, &loose, GridSettings());
    auto* narrowGrid = qobject_cast<QGridLayout*>(narrow.first()->parentWidget()->layout());
    auto* wideGrid = qobject_cast<QGridLayout*>(wide.first()->parentWidget()->layout());
    auto* looseGrid = qobject_cast<QGridLayout*>(loose.first()->parentWidget()->layout());
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(narrowGrid->columnMinimumWidth(c), 100);
        EXPECT_EQ(wideGrid->columnMinimumWidth(c), 100);
        EXPECT_EQ(looseGrid->columnMinimumWidth(c), 0);
    }
    // Only the labelled groups are registered for alignment, so the third group is not counted.
    EXPECT_EQ(aligned.imageGridCount(), 2);
    // Captions and ids of the wrong size build nothing.
    aligned.beginImageButtonGroup(QStringLiteral("Bad:"), GridSettings());
    // Two pictures with one id, and below two pictures with one caption, do not match. Empty lists
    // are different: they mean that there are no ids or captions, and the groups above were built
    // with them.
    EXPECT_TRUE(aligned.addImageButtonGroupRow(pictures(2, 10), {1}, {}, false).isEmpty());
    EXPECT_TRUE(aligned.addImageButtonGroupRow(pictures(2, 10), {}, {QStringLiteral("a")}, false).isEmpty());
    aligned.endImageButtonGroup();
}

TEST(SetupSettingsTab, ClickingAnImageButtonChecksItAndMarksTheTabChanged)
{
    DemoSettingsTab tab(nullptr);
    tab.show();
    ASSERT_EQ(tab.images.size(), 3);
    // The first click gives the second something to undo: checking image 2 must uncheck image 0.
    QTest::mouseClick(tab.images.at(0)->button(), Qt::LeftButton);
    QTest::mouseClick(tab.images.at(2)->button(), Qt::LeftButton);
    EXPECT_FALSE(tab.images.at(0)->button()->isChecked());
    EXPECT_TRUE(tab.images.at(2)->button()->isChecked());
    // Reads the opacity of a caption. The checked image has full opacity, 255, and the others
    // about half, 127, including image 1, which was never clicked.
    auto alpha = [&](int i) {
        return tab.images.at(i)->caption()->palette().color(QPalette::Active, QPalette::WindowText).alpha();
    };
    EXPECT_EQ(alpha(2), 255);
    EXPECT_EQ(alpha(0), 127);
    EXPECT_EQ(alpha(1), 127);
    EXPECT_EQ(tab.settingsStatus(), SettingsPage::SettingsChanged);
}

TEST(SetupSettingsTab, SectionButtonsAndHeaders)
{
    Tab tab;
    QWidget* header = tab.addHeader(QStringLiteral("About"), QStringLiteral(":/Setup"), false);
    EXPECT_EQ(header->height(), 40);
    // The header sits in the outer layout, not among the rows: item 0 is a separator, item 1 the
    // header and item 2 another separator.
    EXPECT_EQ(tab.outerLayout()->indexOf(header), 1);
    EXPECT_TRUE(qobject_cast<CardSeparatorDark*>(tab.outerLayout()->itemAt(2)->widget()));
    EXPECT_EQ(tab.bookmarkMenu(), nullptr);
    CardSection* section = tab.addSection(QStringLiteral("Details"));
    FlatImageButton* button = tab.addSectionButton(section, QStringLiteral(":/Setup"));
    // The button is 40 pixels square. Its right edge is at 590, 30 pixels inside the 620-pixel
    // tab, so x is 550. Centred in the 47-pixel header, y is 7 / 2 = 3 in integer division.
    EXPECT_EQ(button->pos(), QPoint(590 - 40, (47 - 40) / 2));
    EXPECT_EQ(section->height(), 47);
    EXPECT_TRUE(tab.isASectionHeaderSeperator(tab.outerLayout()->itemAt(0)->widget()));
    EXPECT_FALSE(tab.isASectionHeaderSeperator(section));
    QLabel* message = tab.addMessageRow(QStringLiteral("Centred note"), {demoPicture(60, 40, Qt::red)}, false);
    EXPECT_EQ(message->pos(), QPoint(30, 60));
    EXPECT_EQ(message->width(), 560);
    // The picture adds 49 pixels to the 31 of a plain row, so the row is 80 high.
    EXPECT_EQ(message->parentWidget()->height(), 31 + 49);
}

} // namespace
