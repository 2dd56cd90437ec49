// Palette buttons: pixmap button states and hit area, the grid, the menu button's pop-up point,
// the colour swatch and its dialog, and the tab bar.
#include "ColourPalette.h"
#include "SidebarButtons.h"
#include "SidebarTestSupport.h"
#include "SidebarView.h"
#include "SidebarWidgetBase.h"

#include <QColorDialog>
#include <QGraphicsScene>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Builds a separate pixmap on each call. The state test identifies pixmaps by cacheKey(), so each
// state needs its own call and must not share a copy.
SwitcherPixmap solid(int w, int h, QColor c)
{
    QPixmap p(w, h);
    p.fill(c);
    return SwitcherPixmap(p);
}

} // namespace

TEST(SidebarWidgetPixmapButton, PaintsThePixmapOfTheFirstMatchingState)
{
    // All seven have the same size, so the key alone tells them apart. The rows below keep
    // pointers to them, so they must outlive the loop.
    const SwitcherPixmap normal = solid(20, 20, Qt::red), pressed = solid(20, 20, Qt::green),
                         checked = solid(20, 20, Qt::blue), checkedPressed = solid(20, 20, Qt::cyan),
                         hover = solid(20, 20, Qt::magenta), disabled = solid(20, 20, Qt::yellow),
                         disabledChecked = solid(20, 20, Qt::gray);
    struct Row {
        const char* name;
        bool enabled, checked, down, hovered, withDisabledChecked;
        const SwitcherPixmap* expected;
    };
    // The rows fix the order of precedence. Disabled wins even over hover, and a checked button
    // uses its own disabled pixmap if it has one. Among enabled buttons checked comes next: held
    // down it shows checkedPressed, while hover changes nothing. For an unchecked button, down
    // beats hover.
    const Row rows[] = {
        {"disabled checked", false, true, false, false, true, &disabledChecked},
        {"disabled checked without its own", false, true, false, false, false, &disabled},
        {"disabled", false, false, false, true, true, &disabled},
        {"checked down", true, true, true, false, true, &checkedPressed},
        {"checked hovered", true, true, false, true, true, &checked},
        {"down", true, false, true, true, true, &pressed},
        {"hovered", true, false, false, true, true, &hover},
        {"normal", true, false, false, false, true, &normal},
    };
    for (const Row& r : rows) {
        SidebarWidgetPixmapButton b(nullptr, normal, false);
        b.setNormalPixmap(normal, pressed);
        b.setCheckedPixmap(checked, checkedPressed);
        b.setHoverPixmap(hover);
        // An empty pixmap means the state has no picture of its own. The second row then expects
        // the plain disabled one as the fallback.
        b.setDisabledPixmap(disabled, r.withDisabledChecked ? disabledChecked : SwitcherPixmap());
        b.setChecked(r.checked);
        b.setDown(r.down);
        b.setEnabled(r.enabled);
        b.resize(20, 20);
        // The move goes straight to the widget, which is never shown, so the hover state does not
        // depend on where the real pointer is.
        if (r.hovered) {
            QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&b, &move);
        }
        EXPECT_EQ(b.currentPixmap().cacheKey(), r.expected->cacheKey()) << r.name;
    }
    // The button takes its first size from the pixmap. Qt delivers moves without a held button
    // only to widgets with mouse tracking, so a hover pixmap has to switch tracking on, and an
    // empty one switches it off again.
    SidebarWidgetPixmapButton b(nullptr, normal, false);
    EXPECT_EQ(b.size(), QSize(20, 20));
    EXPECT_FALSE(b.hasMouseTracking());
    b.setHoverPixmap(hover);
    EXPECT_TRUE(b.hasMouseTracking());
    b.setHoverPixmap(SwitcherPixmap());
    EXPECT_FALSE(b.hasMouseTracking());
}

TEST(SidebarWidgetPixmapButton, RoundButtonsIgnoreCornersAndProgramButtonsKeepTheirState)
{
    SidebarWidgetPixmapButton round(nullptr, solid(30, 30, Qt::red), true);
    round.show();
    QSignalSpy pressed(&round, &QAbstractButton::pressed);
    // The four points bracket the radius: 15 pixels from (14, 14) still hits and 19.8 no longer
    // does.
    EXPECT_FALSE(round.isInHitRect(QPoint(0, 0)));   // 19.8 from (14, 14)
    EXPECT_FALSE(round.isInHitRect(QPoint(29, 29))); // 21.2
    EXPECT_TRUE(round.isInHitRect(QPoint(14, 0)));   // 14
    EXPECT_TRUE(round.isInHitRect(QPoint(29, 14)));  // 15
    // (1, 1) is about 18.4 pixels from the centre, inside the widget's rectangle but outside the
    // circle. The press must neither emit nor put the button down. The release completes the pair,
    // so the click that follows starts with no button held.
    QTest::mousePress(&round, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(pressed.size(), 0);
    EXPECT_FALSE(round.isDown());
    QTest::mouseRelease(&round, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QTest::mouseClick(&round, Qt::LeftButton, Qt::NoModifier, QPoint(14, 14));
    EXPECT_EQ(pressed.size(), 1);

    // Program-controlled: a click keeps the state the owner set.
    SidebarWidgetPixmapButton b(nullptr, solid(10, 10, Qt::red), false);
    b.show();
    QSignalSpy clicked(&b, &QAbstractButton::clicked);
    // setChecked() also sets the checkable flag: true turns it on and false turns it off.
    // QAbstractButton ignores a check on a button that is not checkable, so the flag has to follow
    // the state. Qt would normally toggle a checkable button on a click; here it stays checked,
    // and clicked carries that unchanged state.
    b.setChecked(true);
    EXPECT_TRUE(b.isCheckable());
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.isChecked());
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_TRUE(clicked.last().at(0).toBool());
    b.setChecked(false);
    EXPECT_FALSE(b.isCheckable());
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_FALSE(b.isChecked());

    // With user checking on, the click toggles as in plain Qt. setCheckable(true) is needed as
    // well, because the setChecked(false) above left the flag off.
    b.setUserCheckable(true);
    b.setCheckable(true);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_TRUE(b.isChecked());
}

TEST(SidebarWidgetPixmapButtonWithText, TextColourFollowsCheckedAndEnabled)
{
    SidebarWidgetPixmapButtonWithText b("Cut");
    struct Row {
        bool enabled, checked;
        QColor colour;
    };
    // Checked chooses between grey and orange, disabled chooses the paler variant of either. One
    // button runs through the four combinations in turn, so the colour must come from the present
    // state and not from the one before.
    const Row rows[] = {{true, false, ColourPalette::kSmokeGrey},
                        {true, true, ColourPalette::kDawnOrange},
                        {false, false, ColourPalette::kWinterSkyGrey},
                        {false, true, ColourPalette::kDawnOrangeDimmed}};
    for (const Row& r : rows) {
        b.setEnabled(r.enabled);
        b.setChecked(r.checked);
        // rgba() compares the channel values alone; comparing QColor objects would also compare
        // the colour model they are stored in.
        EXPECT_EQ(b.currentTextColour().rgba(), r.colour.rgba()) << r.enabled << r.checked;
    }
}

TEST(SidebarWidgetButtonGrid, SetupReplacesButtonsAndReportsListPositions)
{
    SidebarWidgetButtonGrid grid;
    // Makes a one-cell entry whose two pixmaps are both 12 by 10, the size the grid's button is
    // expected to have further down.
    auto info = [](int row, int column, QColor c) {
        SidebarWidgetButtonGrid::ButtonInfo i;
        i.normal = solid(12, 10, c);
        i.checked = solid(12, 10, Qt::white);
        i.row = row;
        i.column = column;
        i.rowSpan = 1;
        i.columnSpan = 1;
        return i;
    };
    grid.setup({info(0, 0, Qt::red), info(0, 1, Qt::green), info(1, 0, Qt::blue)});
    // The QPointer clears itself when the button is destroyed. No events are processed between the
    // second setup() and the check, so the old buttons must be deleted at once and not by
    // deleteLater().
    QPointer<SidebarWidgetPixmapButton> old = grid.button(0);
    ASSERT_TRUE(old);
    // The cells are listed out of reading order on purpose: index 0 sits at row 1, column 1 and
    // index 1 at row 0, column 0. Indices follow the list, not the layout.
    grid.setup({info(1, 1, Qt::red), info(0, 0, Qt::green)});
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(grid.count(), 2);
    // -2 is no cell, so a getPosition() that left either variable untouched would be noticed.
    int row = -2, column = -2;
    grid.getPosition(0, &row, &column);
    EXPECT_EQ(QPoint(column, row), QPoint(1, 1));
    grid.show();
    QSignalSpy clicked(&grid, &SidebarWidgetButtonGrid::buttonClicked);
    QTest::mouseClick(grid.button(1), Qt::LeftButton);
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.last().at(0).toInt(), 1);
    EXPECT_FALSE(grid.button(1)->isChecked()); // only the owner checks
    EXPECT_EQ(grid.button(1)->size(), QSize(12, 10));
    grid.setChecked(1, true);
    EXPECT_TRUE(grid.button(1)->isChecked());
    // Unchecking a pixmap button clears its checkable flag, as tested above, so a second check has
    // to set it again.
    grid.setChecked(1, false);
    grid.setChecked(1, true); // still checkable after being unchecked
    EXPECT_TRUE(grid.button(1)->isChecked());
    // With two buttons, 5 and -1 are both out of range; they are ignored and leave the other
    // buttons as they were.
    grid.setChecked(5, true);
    grid.setChecked(-1, true);
    EXPECT_FALSE(grid.button(0)->isChecked());
}

namespace {
// Contents taller than the 200 pixel view, so the column has to scroll, with the menu button at a
// fixed place from which the expected point can be worked out.
class PaletteContents : public SidebarWidgetBase {
public:
    explicit PaletteContents(QWidget* parent = nullptr) : SidebarWidgetBase(parent)
    {
        setFixedSize(304, 400);
        menu = new SidebarWidgetMenuButton(this);
        menu->move(250, 300);
    }
    SidebarWidgetMenuButton* menu;
};
} // namespace

TEST(SidebarWidgetMenuButton, PopupPointFollowsTheScrolledColumn)
{
    SidebarView view;
    view.resize(330, 200);
    auto* palette = new SidebarPalette;
    auto* contents = new PaletteContents;
    palette->setWidget(contents);
    view.addItem(palette);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // A scroll bar holds setValue() to its maximum. If 100 could not be reached, the expected
    // point for the second pass would be wrong.
    ASSERT_GT(view.verticalScrollBar()->maximum(), 100);
    const QSize button = contents->menu->size();
    EXPECT_EQ(button, SwitcherPixmap(":/Sidebar_Settings_Menu_Icon_Default.png").logicalSize());

    // The argument is the menu's width: the point lies that far left of the button's right edge
    // and 2 pixels below its bottom, so the right edges line up. Scrolling by 100 moves the point
    // up by 100, from 302 plus the button's height to 202 plus that height.
    for (int scroll : {0, 100}) {
        view.verticalScrollBar()->setValue(scroll);
        const QPoint viewOrigin = view.viewport()->mapToGlobal(QPoint(0, 0));
        // Palette at x 12 in the scene; the button at (250, 300) in its contents.
        const QPoint expected = viewOrigin + QPoint(12 + 250 + button.width() - 80, 300 + button.height() + 2 - scroll);
        EXPECT_EQ(contents->menu->popupGlobalPosition(80), expected) << scroll;
    }

    // Outside a palette the chain of parents up to the window gives the point.
    QWidget window;
    auto* inner = new QWidget(&window);
    inner->move(10, 20);
    auto* menu = new SidebarWidgetMenuButton(inner);
    menu->move(5, 6);
    window.move(100, 200);
    window.show();
    // The offsets of the nested widgets add up: 10 + 5 = 15 across and 20 + 6 = 26 down. Alignment
    // and gap are the same as inside a palette.
    const QPoint p = menu->popupGlobalPosition(40);
    EXPECT_EQ(p, window.pos() + QPoint(15 + menu->width() - 40, 26 + menu->height() + 2));
}

TEST(SidebarWidgetMenuButton, ForwardsChoicesAndUnchecksWhenTheMenuCloses)
{
    SidebarWidgetMenuButton button;
    button.addItem("One", 11, true);
    button.addSeparator();
    button.addItem("Two", 22, false);
    button.setItemEnabledById(22, true);
    QSignalSpy items(&button, &SidebarWidgetMenuButton::itemClicked);
    // Emitting the menu's own signal stands in for a choice, so no pop-up has to open. What
    // arrives is the id 22, not the item's position.
    emit button.menu()->activated(22);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.last().at(0).toInt(), 22);
    // Closing the menu unchecks the icon but must leave it checkable, unlike setChecked(false) on
    // a plain pixmap button.
    button.iconButton()->setChecked(true);
    emit button.menu()->aboutToHide();
    EXPECT_FALSE(button.iconButton()->isChecked());
    EXPECT_TRUE(button.iconButton()->isCheckable());
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
}

TEST(SidebarWidgetColourButton, StudioRangeColoursAreConvertedAndClamped)
{
    struct Row {
        double y, cb, cr;
        QColor expected;
    };
    // Luma runs from 16 to 235 and chroma is neutral at 128, with 112 steps to either side. For
    // 235, 128, 240 luma is 1 and Cr is 112 / 224 = 0.5, so red is 1 + 1.5748 * 0.5 = 1.79, held
    // at 1, and green is 1 - 0.468 * 0.5 = 0.77, or 195. Each channel is clamped by itself.
    const Row rows[] = {
        {16, 128, 128, QColor(0, 0, 0)},
        {235, 128, 128, QColor(255, 255, 255)},
        {0, 128, 128, QColor(0, 0, 0)},       // below black
        {255, 128, 128, QColor(255, 255, 255)}, // above white
        {62.56, 102.34, 240, QColor(255, 0, 0)}, // Rec.709 red
        {235, 128, 240, QColor(255, 195, 255)},  // red worth 1.79 is held at 1
        {235, 16, 16, QColor(54, 255, 18)},      // green worth 1.33 is held at 1
    };
    for (const Row& r : rows) {
        SidebarWidgetColourButton b(nullptr, false);
        QSignalSpy changed(&b, &SidebarWidgetColourButton::colourChanged);
        // A colour set by the program must not come back as a signal, or an owner that answers
        // signals with setters could loop.
        b.setColourYCbCr(r.y, r.cb, r.cr);
        const QColor c = b.colour();
        EXPECT_NEAR(c.red(), r.expected.red(), 2) << r.y << " " << r.cb << " " << r.cr;
        EXPECT_NEAR(c.green(), r.expected.green(), 2) << r.y << " " << r.cb << " " << r.cr;
        EXPECT_NEAR(c.blue(), r.expected.blue(), 2) << r.y << " " << r.cb << " " << r.cr;
        EXPECT_EQ(c.alpha(), 255);
        EXPECT_EQ(changed.size(), 0);
    }
    SidebarWidgetColourButton b;
    EXPECT_EQ(b.size(), QSize(27, 27));
    EXPECT_EQ(b.colour(), QColor(255, 255, 255));
    // The button takes hue, saturation and lightness as fractions from 0 to 1; hue is not in
    // degrees here.
    b.setColour(0.5, 1, 0.5);
    EXPECT_EQ(b.colour(), QColor::fromHslF(0.5, 1, 0.5));
}

namespace {
// Acts on the colour dialog once it runs: picks a colour and accepts, or rejects.
void answerDialog(const QColor& colour, bool accept, std::function<void()> before = {})
{
    // Must be called before pickColour(), which blocks in the dialog's event loop; the timer fires
    // inside that loop. The lambda captures by value because answerDialog() has returned by then.
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        // The timer may fire before the dialog is up, so the answer queues itself again until a
        // modal colour dialog is active.
        if (!dialog) {
            answerDialog(colour, accept, before);
            return;
        }
        // Runs while the dialog is open and before it is answered. The dialog pointer is used
        // afterwards, so the callback must not destroy the dialog.
        if (before)
            before();
        dialog->setCurrentColor(colour);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
}
} // namespace

TEST(SidebarWidgetColourButton, DialogChoicesAreReportedOnlyWhenAccepted)
{
    SidebarWidgetColourButton b(nullptr, false);
    b.setColour(0.25, 0.8, 0.5);
    QSignalSpy changed(&b, &SidebarWidgetColourButton::colourChanged);

    // A rejected dialog leaves both the signal count and the colour alone, although another colour
    // was current in it.
    answerDialog(QColor::fromHslF(0.75, 0.5, 0.4), false);
    b.pickColour();
    EXPECT_EQ(changed.size(), 0);
    EXPECT_NEAR(b.colour().hslHueF(), 0.25, 0.01);

    answerDialog(QColor::fromHslF(0.75, 0.5, 0.4), true);
    b.pickColour();
    ASSERT_EQ(changed.size(), 1);
    // The tolerances allow for the small shift that 8-bit colour channels give to fractions.
    EXPECT_NEAR(changed.last().at(0).toDouble(), 0.75, 0.01);
    EXPECT_NEAR(changed.last().at(1).toDouble(), 0.5, 0.01);
    EXPECT_NEAR(changed.last().at(2).toDouble(), 0.4, 0.01);

    // A grey has no hue: the hue shown before is kept.
    answerDialog(QColor(128, 128, 128), true);
    b.pickColour();
    ASSERT_EQ(changed.size(), 2);
    // Qt reports -1 as the hue of a grey. That must not reach the signal, so 0.75 from the
    // accepted pick before is sent again, now with saturation 0.
    EXPECT_NEAR(changed.last().at(0).toDouble(), 0.75, 0.01);
    EXPECT_NEAR(changed.last().at(1).toDouble(), 0.0, 0.01);
}

TEST(SidebarWidgetColourButton, ButtonDeletedWhileTheDialogIsOpenEndsThePick)
{
    auto* palette = new QWidget;
    auto* b = new SidebarWidgetColourButton(palette, false);
    QPointer<SidebarWidgetColourButton> guard(b);
    QSignalSpy changed(b, &SidebarWidgetColourButton::colourChanged);
    // Deletes the button's parent, and with it the button, inside pickColour()'s nested event
    // loop, then accepts. When the loop ends, pickColour() has to notice that its object is gone
    // and return without touching members or emitting. From here on b dangles, so the guard is
    // checked instead.
    answerDialog(Qt::red, true, [palette] { delete palette; });
    b->pickColour();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(changed.size(), 0);
}

TEST(SidebarWidgetTabButtons, WideTabsTakeTheirNeedAndTheRestShareEvenly)
{
    SidebarWidgetTabButtons probe;
    const QFontMetrics fm(probe.font());
    // A tab needs the width of its text plus 4 pixels, which is 4 for an empty text.
    auto need = [&](const QString& t) { return fm.boundingRect(t).width() + 4; };
    const QString longText = "A much longer tab title";
    // The first row depends on the font: its long title must need more than an even share and the
    // short one must fit in 50. These checks stop the test where a font breaks that.
    ASSERT_GT(need(longText), 50);
    ASSERT_LE(need("Mix"), 50);

    struct Row {
        QStringList texts;
        int width;
        QList<int> widths;
    };
    // In the first row the long tab takes its need and the other two split the remaining 100. In
    // the second, 301 / 3 gives 100 each and the last tab takes the odd pixel. In the third an
    // even share would be 2, below the need of 4, so the tabs together reach 12 in a bar 6 wide.
    const Row rows[] = {
        {{"Mix", "Dip", longText}, need(longText) + 100, {50, 50, need(longText)}},
        {{"Mix", "Dip", "Wipe"}, 301, {100, 100, 101}},
        {{"", "", ""}, 6, {4, 4, 4}}, // empty texts still need 4; the remainder never goes negative
    };
    for (const Row& r : rows) {
        SidebarWidgetTabButtons bar;
        bar.resize(r.width, 30);
        for (const QString& t : r.texts)
            bar.addTab(t);
        bar.show();
        // The running sum checks that the tabs touch without gaps and fill the bar's height.
        int x = 0;
        for (int i = 0; i < r.texts.size(); ++i) {
            EXPECT_EQ(bar.tab(i).hitRect, QRect(x, 0, r.widths[i], 30)) << r.width << " tab " << i;
            x += r.widths[i];
        }
    }
}

TEST(SidebarWidgetTabButtons, OnlyOtherEnabledTabsAskAndTheOwnerSwitches)
{
    SidebarWidgetTabButtons bar;
    bar.resize(300, 30);
    auto* check = new QWidget(&bar);
    check->resize(12, 12);
    bar.addTab("One");
    bar.addTab("Two");
    bar.addTab("Three", check);
    bar.show();
    // Three equal tabs in 300 pixels put the third at x 200; its control sits 10 pixels further
    // in.
    EXPECT_EQ(check->pos(), QPoint(200 + 10, 5));
    bar.setEnabled(1, false);
    bar.setEnabled(7, false); // ignored
    QSignalSpy changed(&bar, &SidebarWidgetTabButtons::currentChanged);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 15)); // current
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(150, 15)); // disabled
    EXPECT_EQ(changed.size(), 0);
    // currentChanged is a request: the bar names tab 2 but stays on tab 0 until the owner calls
    // setCurrent().
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(250, 15));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), 2);
    EXPECT_EQ(bar.currentTab(), 0);
    // A press on the tab's own control asks too.
    QTest::mousePress(check, Qt::LeftButton);
    EXPECT_EQ(changed.size(), 2);
    bar.setCurrent(2);
    EXPECT_EQ(bar.currentTab(), 2);
    // Tab 2 is now current, so a click on its control is the control's own business and asks for
    // nothing.
    QTest::mouseClick(check, Qt::LeftButton);
    EXPECT_EQ(changed.size(), 2);
    EXPECT_EQ(changed.size(), 2);
}
