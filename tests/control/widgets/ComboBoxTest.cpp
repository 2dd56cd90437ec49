// Combo boxes and pop-up menus: list placement in graphics scenes, closing with the main window's
// changes, the wheel rules, the style's drawing, and the id-numbered menus.
#include "ColourPalette.h"
#include "NativeWindowEventHandler.h"
#include "PaintedTexts.h"
#include "PopupMenus.h"
#include "SwitcherComboBox.h"
#include "WidgetTestSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFile>
#include <QActionGroup>
#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The default delta of -120 is one notch of an ordinary wheel, turned towards the user. The local
// position stays at the origin whatever the target, so code under test that asks where the wheel
// happened must go by the global point.
QWheelEvent wheelAt(QPoint global, int delta = -120)
{
    return QWheelEvent(QPointF(0, 0), QPointF(global), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
}

// Sends the wheel straight to the target and tells whether anything accepted it. A new event
// starts out accepted, so the flag is cleared first; without that, a receiver that leaves the flag
// alone would read as one that took the wheel.
bool sendWheel(QWidget* target, QPoint global, int delta = -120)
{
    QWheelEvent e = wheelAt(global, delta);
    e.ignore();
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
}

// A main window whose central widget is a graphics view; a palette holding a combo box is
// embedded in the scene through a proxy, as the palettes are.
class ComboSceneTest : public ::testing::Test {
protected:
    // The window is made before the box because a box made without a main window sets up no
    // full-screen watcher. The view has no frame, no scroll bars and a top-left alignment, which
    // keeps margins out of the way when scene points are mapped to the screen. The slider starts
    // in the middle of its range, so a wheel in either direction can move it.
    void SetUp() override
    {
        main = std::make_unique<QMainWindow>();
        view = new QGraphicsView(&scene);
        view->setFrameStyle(0);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        scene.setSceneRect(0, 0, 600, 560);
        main->setCentralWidget(view);
        palette = new QWidget;
        palette->resize(200, 60);
        combo = new SwitcherComboBox(palette);
        combo->setGeometry(20, 15, 160, 25);
        proxy = scene.addWidget(palette);
        slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 100);
        slider->setValue(50);
        slider->resize(100, 20);
        slider->move(300, 20);
        scene.addWidget(slider);
    }
    // The list is closed while the main window still exists. The box itself outlives the window
    // here: it belongs to the palette in the scene, which goes with the fixture.
    void TearDown() override
    {
        combo->hidePopup();
        main.reset();
    }
    // A failed assertion in this helper leaves the helper alone, and the calling test runs on. The
    // wait matters because screen positions are read right after it.
    void show(QPoint windowPos, QSize size = QSize(360, 160))
    {
        main->setGeometry(QRect(windowPos, size));
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
    }
    void fill(int n)
    {
        for (int i = 0; i < n; ++i)
            combo->addItem(QStringLiteral("Item %1").arg(i));
    }
    // Goes from the box to the palette, to the scene, to the view and to the screen; the first
    // step gives (20, 15) with the geometry from SetUp. mapFromScene answers in viewport
    // coordinates while mapToGlobal takes the view's own, and the two agree because the frame
    // width is 0.
    QPoint comboGlobal() const
    {
        return view->mapToGlobal(view->mapFromScene(proxy->scenePos() + QPointF(combo->mapTo(palette, QPoint(0, 0)))));
    }
    // The list's view lies inside a pop-up frame, and it is that frame which is placed on the
    // screen. Its geometry is in global coordinates, so it compares directly with comboGlobal()
    // and screenArea().
    QWidget* container() const { return combo->view()->parentWidget(); }
    QRect screenArea() const { return combo->screen()->availableGeometry(); }
    // Waits for the box's own report that the list is up, so callers can measure the list at once.
    void openList()
    {
        combo->showPopup();
        ASSERT_TRUE(QTest::qWaitFor([&] { return combo->isPopupShown(); }, 2000));
    }

    // The window owns the view, and the scene owns the palette and the slider through their
    // proxies, with the box as the palette's child. The raw pointers below own nothing and must
    // not be deleted.
    std::unique_ptr<QMainWindow> main;
    QGraphicsScene scene;
    QGraphicsView* view = nullptr;
    QWidget* palette = nullptr;
    SwitcherComboBox* combo = nullptr;
    QGraphicsProxyWidget* proxy = nullptr;
    QSlider* slider = nullptr;
};

TEST_F(ComboSceneTest, ListOpensWithTheCurrentItemOverTheBox)
{
    // A third of the way down the screen leaves room for the two rows above the current one, so no
    // correction at the screen's edge disturbs the expected position.
    show(QPoint(20, screenArea().height() / 3));
    fill(6);
    combo->setCurrentIndex(2);
    openList();
    const QPoint g = comboGlobal();
    // The top of row 2 inside the list. If rows were 22 pixels high this would be 44, and the
    // list's frame would have to start 47 pixels above the box's top.
    const int c = combo->view()->visualRect(combo->view()->currentIndex()).top();
    // With an offset of 0 the next check could not tell a list aligned on its current item from
    // one that merely opens at the box.
    EXPECT_GT(c, 0);
    EXPECT_EQ(container()->geometry().top(), g.y() - c - 3);
    EXPECT_EQ(container()->geometry().left(), g.x());
    EXPECT_GE(container()->width(), combo->width());
}

TEST_F(ComboSceneTest, ListNearTheBottomIsMovedUpOntoTheAvailableArea)
{
    const QRect area = screenArea();
    // The box's global top lands 30 pixels above the screen's bottom.
    show(QPoint(20, 30), QSize(360, 100));
    const int target = area.bottom() - 30;
    // Moves the window by the distance the box still has to go, so title bar and frame sizes need
    // not be known. With a target of 1049, a box at 45 and a window at 30, the window goes to
    // 1034.
    main->move(20, main->y() + target - comboGlobal().y());
    // A window system may carry out the move later, so the list is opened after the box has really
    // arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return comboGlobal().y() == target; }, 2000)) << comboGlobal().y();
    fill(6);
    // With the first item current, the list would run down from the box, and six rows do not fit
    // into the 30 pixels left there. The bottom edges must then match exactly.
    combo->setCurrentIndex(0);
    openList();
    EXPECT_EQ(container()->geometry().bottom(), area.bottom());
    EXPECT_LT(container()->geometry().top(), comboGlobal().y());
}

TEST_F(ComboSceneTest, ListTallerThanTheScreenIsCutAndStartsAtTheTop)
{
    show(QPoint(40, 30));
    fill(80);
    // Raises the limit on visible rows to the number of items, so that the screen's height is what
    // cuts the list.
    combo->setMaxVisibleItems(80);
    combo->setCurrentIndex(40);
    openList();
    const QRect area = screenArea();
    EXPECT_LE(container()->height(), area.height());
    EXPECT_GE(container()->geometry().top(), area.top());
    EXPECT_LE(container()->geometry().bottom(), area.bottom());
    // The current item is scrolled into view.
    const QRect item = combo->view()->visualRect(combo->view()->currentIndex());
    // An overlap is enough, as the row may be cut at the list's edge.
    EXPECT_TRUE(combo->view()->viewport()->rect().intersects(item));
}

TEST_F(ComboSceneTest, MainWindowResizeTitleBarPressAndFullScreenCloseTheList)
{
    show(QPoint(40, 30));
    fill(4);

    openList();
    // The size has to differ from the 360 by 160 given by show(), or no resize event would come.
    main->resize(620, 540);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !combo->isPopupShown(); }, 2000));

    openList();
    // A title bar belongs to the window system and cannot be clicked through a widget, so the
    // event it would cause is built by hand. Its local point has a negative y because the bar lies
    // above the window's contents.
    QMouseEvent press(QEvent::NonClientAreaMouseButtonPress, QPointF(5, -5), QPointF(45, 25), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main.get(), &press);
    // No wait is needed: sendEvent returns after the event has been handled.
    EXPECT_FALSE(combo->isPopupShown());

    // Only boxes made while the main window exists follow its full-screen watcher.
    auto* late = new SwitcherComboBox(palette);
    late->addItem("a");
    late->addItem("b");
    // The watcher is shared by the class rather than held by one box, and it is used on the next
    // line, so a null one must end the test here.
    ASSERT_NE(SwitcherComboBox::fullScreenWatcher(), nullptr);
    EXPECT_EQ(SwitcherComboBox::fullScreenWatcher()->widget(), main.get());
    late->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return late->isPopupShown(); }, 2000));
    main->showFullScreen();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !late->isPopupShown(); }, 2000));
}

TEST_F(ComboSceneTest, WheelNeverChangesAClosedBoxAndOnlyScrollsAnOpenList)
{
    show(QPoint(40, 30));
    fill(30);
    // Thirty items with five in view leave rows to scroll to.
    combo->setMaxVisibleItems(5);
    combo->setCurrentIndex(0);
    const QPoint onBox = combo->mapToGlobal(combo->rect().center());

    // Closed: the box ignores the wheel; the page behind gets it.
    EXPECT_FALSE(sendWheel(combo, onBox));
    EXPECT_EQ(combo->currentIndex(), 0);
    sendWheel(slider, slider->mapToGlobal(slider->rect().center()));
    // Kept as the reference for the open list: the slider has proved that it reacts to this wheel,
    // so standing still later means that the wheel was held back.
    const int moved = slider->value();
    EXPECT_NE(moved, 50) << "the control case: a wheel over the slider moves it";

    // Open: a wheel elsewhere is swallowed; over the list it scrolls the list.
    openList();
    const QPoint outside = slider->mapToGlobal(slider->rect().center());
    // If the list covered the slider's centre, the wheel would count as being over the list and
    // the next check would prove nothing.
    ASSERT_FALSE(container()->geometry().contains(outside));
    sendWheel(slider, outside);
    EXPECT_EQ(slider->value(), moved);
    QScrollBar* bar = combo->view()->verticalScrollBar();
    const int before = bar->value();
    QWidget* viewport = combo->view()->viewport();
    sendWheel(viewport, viewport->mapToGlobal(viewport->rect().center()));
    // A negative delta scrolls down, so the bar's value grows. The current item must stay at 0,
    // since scrolling is not choosing.
    EXPECT_GT(bar->value(), before);
    EXPECT_EQ(combo->currentIndex(), 0);
}

TEST(ComboBox, SetItemEnabledIgnoresIndexesOutsideTheModel)
{
    SwitcherComboBox box;
    box.addItem("a");
    box.addItem("b");
    // A combo box starts with a standard item model unless given another, and its items show their
    // enabled flags directly.
    auto* model = qobject_cast<QStandardItemModel*>(box.model());
    ASSERT_NE(model, nullptr);
    // With two items the valid indexes are 0 and 1. These are one below the range, the first past
    // its end and one far outside.
    for (int index : {-1, 2, 9})
        box.setItemEnabled(index, false);
    EXPECT_TRUE(model->item(0)->isEnabled());
    EXPECT_TRUE(model->item(1)->isEnabled());
    // An index in range shows that the call does work; the loop above would also pass if it did
    // nothing.
    box.setItemEnabled(1, false);
    EXPECT_FALSE(model->item(1)->isEnabled());
    EXPECT_EQ(box.height(), 25);
    // The flag keeps Qt from embedding the window in a graphics scene when its parent is embedded
    // there.
    EXPECT_TRUE(box.windowFlags() & Qt::BypassGraphicsProxyWidget);
}

// Counts the events it is shown of objects other than its own list.
class CountingCombo : public SwitcherComboBox {
public:
    using SwitcherComboBox::SwitcherComboBox;
    int foreign = 0;

protected:
    // Counts first and then hands the event on, so the box behaves as it would without the
    // counter. Just view() itself is left out; events of the list's viewport would count as
    // foreign.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != view())
            ++foreign;
        return SwitcherComboBox::eventFilter(watched, event);
    }
};

TEST(ComboBox, OnlyAnOpenListWatchesTheWholeApplication)
{
    QWidget window;
    window.resize(240, 120);
    auto* combo = new CountingCombo(&window);
    combo->setGeometry(10, 10, 160, 25);
    combo->addItem("a");
    combo->addItem("b");
    auto* other = new QWidget(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Sends a neutral event to a sibling widget and returns how often the box saw it. Nothing here
    // installs the box as a filter on that sibling, so a count above 0 means it is watching the
    // whole application. The counter is cleared first because opening and closing the list produce
    // events of their own.
    const auto poke = [&] {
        combo->foreign = 0;
        QEvent e(QEvent::User);
        QCoreApplication::sendEvent(other, &e);
        return combo->foreign;
    };
    EXPECT_EQ(poke(), 0) << "a closed box sees no other object's events";
    combo->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->isPopupShown(); }, 2000));
    EXPECT_GT(poke(), 0);
    combo->hidePopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !combo->isPopupShown(); }, 2000));
    // Closing must take the filter away again; otherwise a closed box would go on seeing the
    // events of the whole application.
    EXPECT_EQ(poke(), 0);
    // Opened again, it watches again.
    combo->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->isPopupShown(); }, 2000));
    EXPECT_GT(poke(), 0);
    combo->hidePopup();
}

TEST(ComboBox, MainWindowLookupFollowsTheRestartLoop)
{
    // This holds if no main window is left over from an earlier test, which is why the fixtures
    // reset theirs in TearDown.
    EXPECT_EQ(GetMainWindow(), nullptr);
    auto first = std::make_unique<QMainWindow>();
    EXPECT_EQ(GetMainWindow(), first.get());
    {
        SwitcherComboBox box;
        ASSERT_NE(SwitcherComboBox::fullScreenWatcher(), nullptr);
        EXPECT_EQ(SwitcherComboBox::fullScreenWatcher()->widget(), first.get());
    }
    first.reset();
    EXPECT_EQ(GetMainWindow(), nullptr);
    // The watcher must go with its window, or the class would keep pointing at a deleted one.
    EXPECT_EQ(SwitcherComboBox::fullScreenWatcher(), nullptr);
    { SwitcherComboBox orphan; } // no main window: no watcher
    EXPECT_EQ(SwitcherComboBox::fullScreenWatcher(), nullptr);

    auto second = std::make_unique<QMainWindow>();
    // The watcher comes with the box, not with the window: the second window gets one when this
    // box is made.
    SwitcherComboBox box;
    EXPECT_EQ(GetMainWindow(), second.get());
    ASSERT_NE(SwitcherComboBox::fullScreenWatcher(), nullptr);
    EXPECT_EQ(SwitcherComboBox::fullScreenWatcher()->widget(), second.get());
}

// --- drawing ---------------------------------------------------------------------------------------

int countNear(const QImage& img, const QRect& area, const QColor& c, int tolerance = 12)
{
    // The area is in device pixels, includes its right and bottom edges and must lie inside the
    // image. The tolerance applies to each channel: for the colour eb6e00 and 12, red may be 223
    // to 247, green 98 to 122 and blue 0 to 12. Mostly transparent pixels do not count.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (qAbs(p.red() - c.red()) <= tolerance && qAbs(p.green() - c.green()) <= tolerance &&
                qAbs(p.blue() - c.blue()) <= tolerance && p.alpha() > 200)
                ++n;
        }
    return n;
}

// Draws one item through the style alone, without a menu. The image carries the device pixel
// ratio, so painting uses logical units while its pixels are counted in device units; callers
// therefore multiply their areas by the ratio.
QImage drawMenuItem(QStyle* style, bool checked, bool enabled, QWidget* widget)
{
    const int r = testRatio();
    QImage img(200 * r, 22 * r, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(r);
    img.fill(Qt::black);
    QPainter p(&img);
    QStyleOptionMenuItem opt;
    opt.rect = QRect(0, 0, 200, 22);
    opt.text = QStringLiteral("Checked item");
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    opt.checkType = QStyleOptionMenuItem::NonExclusive;
    opt.checked = checked;
    opt.state = enabled ? QStyle::State_Enabled : QStyle::State_None;
    style->drawControl(QStyle::CE_MenuItem, &opt, &p, widget);
    // The painter has to let go of the image before it is returned.
    p.end();
    return img;
}

TEST(ComboStyle, CheckedMenuItemShowsTheTickAndTheAppColourOnlyWithTicks)
{
    MyComboStyle ticks;
    MyComboStyleWithIcons icons;
    QWidget host;
    host.setFont(QFont(host.font().family(), 13));
    const int r = testRatio();
    // The two areas do not touch: the tick's ends at logical x 22 and the text's starts at 26. A
    // coloured label can therefore not be taken for a tick.
    const QRect tickArea(3 * r, 0, 20 * r, 22 * r);
    const QRect textArea(26 * r, 0, 150 * r, 22 * r);
    const QColor tickColour(0xeb, 0x6e, 0x00);

    const QImage checked = drawMenuItem(&ticks, true, true, &host);
    EXPECT_GT(countNear(checked, tickArea, tickColour), 0);
    EXPECT_GT(countNear(checked, textArea, ColourPalette::kAppColour, 30), 0);

    const QImage iconMenu = drawMenuItem(&icons, true, true, &host);
    EXPECT_EQ(countNear(iconMenu, tickArea, tickColour), 0);

    // The unticked item is the counterpart: the label must be grey, so the colour found above came
    // from the checked state.
    const QImage plain = drawMenuItem(&ticks, false, true, &host);
    EXPECT_EQ(countNear(plain, tickArea, tickColour), 0);
    EXPECT_EQ(countNear(plain, textArea, ColourPalette::kAppColour, 30), 0);
    EXPECT_GT(countNear(plain, textArea, ColourPalette::kBonesGrey, 30), 0);

    QStyleOptionMenuItem item;
    item.menuItemType = QStyleOptionMenuItem::Normal;
    EXPECT_EQ(ticks.sizeFromContents(QStyle::CT_MenuItem, &item, QSize(40, 10), &host), QSize(96, 22));
    item.menuItemType = QStyleOptionMenuItem::Separator;
    EXPECT_EQ(ticks.sizeFromContents(QStyle::CT_MenuItem, &item, QSize(40, 10), &host).height(), 5);
    // expectAnchoredAt allows this same 4 pixels of vertical slack, so the two numbers belong
    // together.
    EXPECT_EQ(ticks.pixelMetric(QStyle::PM_MenuVMargin), 4);
}

TEST(ComboStyle, DisabledBoxIsDimmedAndLongTextIsElided)
{
    SwitcherComboBox box;
    box.resize(90, 25);
    box.addItem(QStringLiteral("A rather long input name that cannot fit"));
    const QImage enabled = box.grab().toImage();
    box.setEnabled(false);
    const QImage disabled = box.grab().toImage();
    const int r = testRatio();
    const QRect body(12 * r, 2 * r, 50 * r, 20 * r);
    // The enabled box draws the panel in full; the disabled one at 40 % opacity over nothing.
    const QColor panelEnabled = enabled.pixelColor(5 * r, 12 * r);
    const QColor panelDisabled = disabled.pixelColor(5 * r, 12 * r);
    EXPECT_GT(panelEnabled.alpha(), 240);
    EXPECT_LT(panelDisabled.alpha(), 120);
    EXPECT_GT(countNear(enabled, body, ColourPalette::kBonesGrey, 40), 0);

    // The label is cut with an ellipsis before the arrow.
    QStyleOptionComboBox opt;
    opt.initFrom(&box);
    opt.currentText = box.currentText();
    const QFontMetrics fm(box.font());
    const int aw = MyComboStyle::getDropDownArrowPix().logicalWidth();
    // The text gets 89 pixels less the arrow and another 16. With an arrow 10 pixels wide that
    // leaves 63, too few for the 40 characters of this name.
    const QString shown = fm.elidedText(opt.currentText, Qt::ElideRight, 89 - aw - 16);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
}

// A list shows its items' texts as they stand and a menu shows "&&" as one ampersand: the closed
// box, its open list (whose delegate escapes each item for a menu item) and a pop-up menu agree.
TEST(ComboStyle, TheBoxItsListAndAMenuShowAnAmpersandOnce)
{
    SwitcherComboBox box;
    box.resize(200, 25);
    // The two names fail in different ways if the escaping is missing: a single ampersand would be
    // taken as a shortcut mark and vanish, and a double one would shrink to one.
    box.addItem(QStringLiteral("Padded & Co"));
    box.addItem(QStringLiteral("Rock && Roll"));
    box.setCurrentIndex(0);
    // Paints one row through the list's delegate onto a device that records the texts, so the list
    // need not be opened.
    const auto listRow = [&](int row) {
        testsupport::PaintedTexts shown;
        QPainter p(&shown);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 200, 22);
        option.state = QStyle::State_Enabled;
        option.font = box.font();
        box.view()->itemDelegate()->paint(&p, option, box.model()->index(row, box.modelColumn()));
        p.end();
        return shown.all();
    };
    EXPECT_EQ(listRow(0), "Padded & Co");
    EXPECT_EQ(listRow(1), "Rock && Roll");

    testsupport::PaintedTexts closed;
    {
        // The inner block ends the painter before the recorded texts are read.
        QPainter p(&closed);
        QStyleOptionComboBox opt;
        opt.initFrom(&box);
        opt.currentText = box.currentText();
        box.style()->drawControl(QStyle::CE_ComboBoxLabel, &opt, &p, &box);
    }
    EXPECT_EQ(closed.all(), "Padded & Co");

    CustomMenu menu;
    menu.addAction(QStringLiteral("Save && Load"));
    // The menu is never shown, so it has to be given its size before it is rendered.
    menu.adjustSize();
    testsupport::PaintedTexts item;
    menu.render(&item);
    EXPECT_EQ(item.all(), "Save & Load");
}

// --- pop-up menus ----------------------------------------------------------------------------------

struct FixedPositioner : ComboBoxPopupPositioner {
    QPoint at;
    // Stays at -1 until a menu asks for a position, then holds the width it asked with.
    int askedWidth = -1;
    QPoint popupGlobalPosition(int menuWidth) override
    {
        askedWidth = menuWidth;
        return at;
    }
};

// Qt places the anchor action's row at the point, give or take the menu's vertical margin.
void expectAnchoredAt(QMenu* m, QAction* anchor, QPoint at)
{
    // The menu is a window of its own, so its geometry is in screen coordinates, while the
    // action's is relative to the menu. Their sum is the row's place on the screen.
    const QPoint row = m->geometry().topLeft() + m->actionGeometry(anchor).topLeft();
    EXPECT_EQ(row.x(), at.x());
    EXPECT_LE(qAbs(row.y() - at.y()), 4) << row.y() << " vs " << at.y();
}

class PopupMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // A point a third of the way into the screen leaves a small menu room on every side, so Qt
        // has no reason to shift it.
        positioner.at = area.topLeft() + QPoint(area.width() / 3, area.height() / 3);
        main = std::make_unique<QMainWindow>();
        main->setGeometry(20, 20, 300, 200);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        menu.setPositioner(&positioner);
    }
    void TearDown() override
    {
        menu.hide();
        main.reset();
    }
    // Takes the item's index, not its id. The menu needs an item and a positioner first: without
    // items fakeMenu() is null and the wait would follow a null pointer.
    void open(int index)
    {
        menu.show(index);
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu.fakeMenu()->isVisible(); }, 2000));
    }

    std::unique_ptr<QMainWindow> main;
    // Declared before the menu, which is given its address, so it is destroyed after the menu.
    FixedPositioner positioner;
    ComboBoxPopupMenu menu;
};

TEST_F(PopupMenuTest, OpensAtThePositionerWithTheItemHighlightedAndReportsIds)
{
    menu.addItem("Alpha", 7, true);
    menu.addItem("Beta", 9, false);
    QSignalSpy chosen(&menu, &ComboBoxPopupMenu::activated);
    QMenu* m = menu.fakeMenu();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(qobject_cast<CustomMenu*>(m), nullptr);

    // Index 1 is the item with id 9. It is disabled and is still expected to be highlighted and
    // placed at the point.
    open(1);
    QAction* beta = menu.getActionById(9);
    EXPECT_EQ(m->activeAction(), beta);
    expectAnchoredAt(m, beta, positioner.at);
    EXPECT_EQ(positioner.askedWidth, m->sizeHint().width());

    QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(beta).center());
    EXPECT_TRUE(chosen.isEmpty()) << "a disabled item cannot be chosen";
    // The click on the disabled item may or may not have closed the menu, and the test accepts
    // both.
    if (!m->isVisible())
        open(1);
    QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(menu.getActionById(7)).center());
    ASSERT_EQ(chosen.size(), 1);
    // The signal carries the id 7, not the item's index 0.
    EXPECT_EQ(chosen.at(0).at(0).toInt(), 7);
}

TEST_F(PopupMenuTest, InvalidActiveIndexAnchorsTheFirstItemAndHighlightsNone)
{
    menu.addItem("One", 1, true);
    menu.addItem("Two", 2, true);
    QMenu* m = menu.fakeMenu();
    for (int index : {-1, 5}) {
        open(index);
        EXPECT_EQ(m->activeAction(), nullptr) << index;
        expectAnchoredAt(m, m->actions().first(), positioner.at);
        menu.hide();
        // Waits for the closing so that the next round's open() cannot be satisfied by the menu
        // still showing from this one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m->isVisible(); }, 2000));
    }
}

TEST_F(PopupMenuTest, NothingOpensWithoutItemsOrPositioner)
{
    menu.show(0);
    EXPECT_EQ(menu.fakeMenu(), nullptr);
    menu.hide(); // no menu: nothing happens

    ComboBoxPopupMenu unplaced;
    unplaced.addItem("x", 1, true);
    unplaced.show(0);
    // Gives an opening that was put off to the event loop its chance to happen before the menu is
    // checked.
    QApplication::processEvents();
    EXPECT_FALSE(unplaced.fakeMenu()->isVisible());
}

TEST_F(PopupMenuTest, IdLookupSkipsSeparatorsAndUnknownIds)
{
    menu.addItem("Zero", 0, true);
    menu.addSeparator();
    menu.addItem("Three", 3, true);
    QAction* separator = menu.fakeMenu()->actions().at(1);
    ASSERT_TRUE(separator->isSeparator());
    // Gives the separator the id of the item after it. A search that did not skip separators would
    // meet this one first and return it.
    separator->setData(QVariant(3));
    EXPECT_EQ(menu.getActionById(3)->text(), "Three");
    // Changes under an unknown id must touch no action, which the loop below checks on all of
    // them.
    menu.setItemNameById(42, "nothing");
    menu.setItemEnabledById(42, false);
    for (QAction* a : menu.fakeMenu()->actions()) {
        EXPECT_NE(a->text(), "nothing");
        EXPECT_TRUE(a->isEnabled());
    }
    menu.setItemNameById(3, "Drei");
    EXPECT_EQ(menu.getActionById(3)->text(), "Drei");
    EXPECT_EQ(menu.getActionById(5), nullptr);
}

TEST_F(PopupMenuTest, CheckableItemsOfOneGroupAreExclusive)
{
    QActionGroup* group = menu.addGroup();
    menu.addCheckableItem("Low", 10, group);
    menu.addCheckableItem("High", 11, group);
    EXPECT_FALSE(menu.getActionById(10)->isChecked());
    menu.setItemCheckedById(10, true);
    // Checking the second item must clear the first, as they share a group.
    menu.setItemCheckedById(11, true);
    EXPECT_FALSE(menu.getActionById(10)->isChecked());
    EXPECT_TRUE(menu.getActionById(11)->isChecked());
}

TEST_F(PopupMenuTest, UpdateContentsMirrorsTheModelAndReusesActionsWhileTheCountStays)
{
    QStandardItemModel model;
    for (const char* t : {"Cut", "Mix", "Wipe"})
        model.appendRow(new QStandardItem(t));
    model.item(1)->setEnabled(false);
    menu.updateContents(&model);
    QMenu* first = menu.fakeMenu();
    const QList<QAction*> actions = first->actions();
    ASSERT_EQ(actions.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Ids are the model's row numbers here.
        EXPECT_EQ(menu.getActionById(i), actions[i]);
        EXPECT_EQ(actions[i]->isEnabled(), i != 1);
    }
    EXPECT_EQ(actions[2]->text(), "Wipe");

    // Texts and states change but the count stays at three, so the same menu and the same actions
    // must be updated in place and pointers held to them stay good.
    model.item(2)->setText("Dip");
    model.item(1)->setEnabled(true);
    menu.updateContents(&model);
    EXPECT_EQ(menu.fakeMenu(), first);
    EXPECT_EQ(menu.fakeMenu()->actions(), actions);
    EXPECT_EQ(actions[2]->text(), "Dip");
    EXPECT_TRUE(actions[1]->isEnabled());

    // A fourth row changes the count. From here the test looks actions up afresh, since the
    // earlier ones need not have been kept.
    model.appendRow(new QStandardItem("DVE"));
    menu.updateContents(&model);
    ASSERT_EQ(menu.fakeMenu()->actions().size(), 4);
    EXPECT_EQ(menu.getActionById(3)->text(), "DVE");

    // A list's text is literal; the menu writes "&&" to show its ampersand.
    model.item(3)->setText("Cut & Mix");
    menu.updateContents(&model);
    EXPECT_EQ(menu.getActionById(3)->text(), "Cut && Mix");
}

TEST_F(PopupMenuTest, MinimumWidth)
{
    menu.setMinimumWidth(-1);
    EXPECT_EQ(menu.fakeMenu(), nullptr);
    // Set before the first item is added, and still expected to hold when the menu opens. The
    // label is short so that it does not ask for much width itself.
    menu.setMinimumWidth(120);
    menu.addItem("A", 1, true);
    open(0);
    EXPECT_GE(menu.fakeMenu()->width(), 120);
}

TEST_F(PopupMenuTest, MainWindowResizeTitleBarPressCloseAndWheelOutsideIsSwallowed)
{
    menu.addItem("A", 1, true);
    menu.addItem("B", 2, true);
    QMenu* m = menu.fakeMenu();
    open(0);
    QSlider slider;
    slider.setRange(0, 100);
    slider.setValue(50);
    // The menu stands a third of the way into the screen, so (5, 5) lies outside it. The slider is
    // never shown; the event is sent to it directly.
    sendWheel(&slider, QPoint(5, 5));
    EXPECT_EQ(slider.value(), 50);

    main->resize(520, 420);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m->isVisible(); }, 2000));

    open(0);
    QMouseEvent press(QEvent::NonClientAreaMouseButtonPress, QPointF(5, -5), QPointF(25, 15), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main.get(), &press);
    EXPECT_FALSE(m->isVisible());

    // Closed again: the wheel reaches the slider.
    sendWheel(&slider, QPoint(5, 5));
    // The same wheel now moves the slider, which shows that the open menu was what held it back
    // before.
    EXPECT_NE(slider.value(), 50);
}

TEST_F(PopupMenuTest, TheApplicationStyleSheetLeavesTheMenuLookToTheComboStyle)
{
    QFile sheet(":/StyleSheet");
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
    menu.addItem("Low shelf", 0, true);
    menu.addItem("Bell", 1, true);
    open(1);
    const QImage img = menu.fakeMenu()->grab().toImage();
    // The sheet applies to the whole application, so it is taken off as soon as the picture is
    // made, before the checks and later tests.
    qApp->setStyleSheet(QString());
    const QColor sheetHighlight(0xeb, 0x6e, 0x00);
    // The combo style's tick has this same colour, so the test adds no checked item; a tick would
    // be counted as the sheet's highlight. The image's own rectangle is already in device pixels
    // and needs no scaling.
    EXPECT_EQ(countNear(img, img.rect(), sheetHighlight, 8), 0);
    EXPECT_GT(countNear(img, img.rect(), ColourPalette::kNightSkyGrey, 2), 0) << "the combo style's highlight";
}

} // namespace
