/*
 * Shows frameless, button-bar and tabbed dialogs, drives them with synthetic mouse input or direct
 * calls, and compares geometry, pixels, signals and page calls with fixed numbers. Pixel checks
 * grab a widget into an image and read it in logical coordinates, so the same numbers hold at
 * different device pixel ratios. Drag checks send hand-built mouse events carrying both local and
 * global positions. Page checks go through a log owned by the test, which the pages append to when
 * the dialog is accepted or rejected. No state is shared between tests.
 */
#include "ColourPalette.h"
#include "StyledWidgets.h"
#include "SwitcherDialog.h"
#include "Tabs.h"
#include "WidgetTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Takes logical coordinates and scales them to device pixels, because a grabbed image is stored at
// the device pixel ratio. At ratio 2, (200, 30) reads pixel (400, 60), the top-left device pixel
// of that logical one.
QColor at(const QImage& img, int x, int y)
{
    const qreal r = img.devicePixelRatio();
    return QColor::fromRgba(img.pixel(int(x * r), int(y * r)));
}

// Compares packed RGBA values, so alpha counts too and two QColor objects that store the same
// colour differently still match. The failure text gives the logical point, not the scaled one.
void expectColour(const QImage& img, int x, int y, const QColor& want)
{
    const QColor got = at(img, x, y);
    EXPECT_EQ(got.rgba(), want.rgba()) << "at " << x << "," << y << ": " << got.name(QColor::HexArgb).toStdString();
}

TEST(DialogTest, FramelessDialogTitleBarBodyAndCloseButton)
{
    SwitcherFramelessDialog dialog;
    dialog.resize(400, 300);
    dialog.setCloseButtonVisible(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(dialog.getTitleBarHeight(), 30);
    EXPECT_EQ(dialog.getTitleBarRect(), QRect(0, 0, 400, 30));
    // The 12-pixel button is centred in the 30-pixel bar: (30 - 12) / 2 = 9, and the same inset is
    // used from the left edge.
    EXPECT_EQ(dialog.closeButton()->geometry(), QRect(9, 9, 12, 12));

    const QImage img = dialog.grab().toImage();
    // A wrong image size stops the test here, since the pixel reads below would then land on the
    // wrong points or outside the image.
    ASSERT_EQ(img.size(), QSize(400, 300) * testRatio());
    expectColour(img, 200, 0, ColourPalette::kBlack);
    // Rows 0 to 29 belong to the bar, so 29 and 30 are the two sides of its lower edge. The
    // samples at x 200 and 300 stay clear of the button, which ends at x 20.
    expectColour(img, 300, 29, ColourPalette::kBlack);
    expectColour(img, 300, 30, ColourPalette::kStormGrey);
    expectColour(img, 200, 299, ColourPalette::kStormGrey);
    EXPECT_EQ(at(img, 0, 0).alpha(), 0);     // rounded corner stays transparent
    EXPECT_EQ(at(img, 399, 299).alpha(), 0);
    // The close cross is drawn inside the button, on the black bar.
    int lit = 0;
    // Covers the 12 by 12 logical pixels of the button, 144 samples. The black bar alone would
    // give no red above 60, so more than four brighter samples mean that something is drawn there
    // without fixing its exact shape.
    for (int y = 9; y < 21; ++y)
        for (int x = 9; x < 21; ++x)
            if (at(img, x, y).red() > 60)
                ++lit;
    EXPECT_GT(lit, 4);

    // The spy must exist before the click. QDialog::reject() would also hide the dialog, and only
    // the missing signal tells the two ways of closing apart.
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible()); // hidden, not rejected
    EXPECT_EQ(rejected.count(), 0);
}

TEST(DialogTest, TitleBarPixmapSetsTheHeightInLogicalPixels)
{
    // The pixmap is allocated in device pixels and then tagged with the ratio, so its logical size
    // stays 400 by 40. At ratio 2 it holds 800 by 80 pixels; without the tag its logical height
    // would be 80.
    const int r = testRatio();
    QPixmap bar(400 * r, 40 * r);
    bar.setDevicePixelRatio(r);
    bar.fill(ColourPalette::kNavy);
    SwitcherFramelessDialog dialog;
    dialog.resize(400, 300);
    dialog.setTitleBarPix(bar);
    dialog.setCloseButtonVisible(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.getTitleBarHeight(), 40);
    // The button follows the taller bar: (40 - 12) / 2 = 14 on both axes.
    EXPECT_EQ(dialog.closeButton()->pos(), QPoint(14, 14));
    const QImage img = dialog.grab().toImage();
    expectColour(img, 200, 39, ColourPalette::kNavy);
    expectColour(img, 200, 40, ColourPalette::kStormGrey);
}

// Delivers the event synchronously, so the dialog has reacted when this returns. The global
// position comes from where the widget is at the moment of the call. `buttons` is the state after
// the event: Left for a press, NoButton for a release. A move names no changed button, as Qt
// expects.
void sendMouse(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, local, w->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(DialogTest, OnlyTheTitleBarDrags)
{
    SwitcherFramelessDialog dialog;
    dialog.setAlwaysShowCentered(false);
    dialog.resize(300, 200);
    dialog.move(100, 100);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The starting point is read back after the window is exposed, so the later comparisons do not
    // depend on the requested (100, 100) being honoured exactly.
    const QPoint start = dialog.pos();

    // From the body: nothing moves.
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(150, 100), Qt::LeftButton);
    EXPECT_FALSE(dialog.isDragging());
    // The left button is reported as held, so the move looks like a real drag and only the place
    // of the press can keep the dialog still.
    QMouseEvent bodyMove(QEvent::MouseMove, QPoint(200, 150), dialog.mapToGlobal(QPoint(200, 150)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &bodyMove);
    sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(200, 150), Qt::NoButton);
    EXPECT_EQ(dialog.pos(), start);

    // From the title bar: the dialog follows the pointer.
    sendMouse(&dialog, QEvent::MouseButtonPress, QPoint(50, 10), Qt::LeftButton);
    EXPECT_TRUE(dialog.isDragging());
    // Must be computed before the move is sent, while the dialog is still at its start. It is the
    // global point of the press shifted by (100, 50), and the local point (150, 60) in the event
    // is the same place seen from the unmoved dialog.
    const QPoint target = dialog.mapToGlobal(QPoint(50, 10)) + QPoint(100, 50);
    QMouseEvent move(QEvent::MouseMove, QPoint(150, 60), target, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    EXPECT_EQ(dialog.pos(), start + QPoint(100, 50));
    sendMouse(&dialog, QEvent::MouseButtonRelease, QPoint(150, 60), Qt::NoButton);
    EXPECT_FALSE(dialog.isDragging());
}

// Hiding and showing the same object must keep a position set while it was visible. With centring
// on, reopening has to drop that position; the test asks only for a different one and does not fix
// which centre is used.
TEST(DialogTest, MovedDialogReopensWhereItWasUnlessCentred)
{
    QWidget parent;
    parent.setGeometry(50, 50, 800, 600);
    parent.show();
    SwitcherFramelessDialog dialog(&parent);
    dialog.resize(200, 100);
    dialog.setAlwaysShowCentered(false);
    dialog.show();
    dialog.move(123, 77);
    dialog.hide();
    dialog.show();
    EXPECT_EQ(dialog.pos(), QPoint(123, 77));

    dialog.setAlwaysShowCentered(true);
    dialog.hide();
    dialog.show();
    EXPECT_NE(dialog.pos(), QPoint(123, 77));
}

TEST(DialogTest, ButtonBarSitsOnTheBottomRowsAndReportsIds)
{
    // Sizes that fit the offscreen screen at either ratio (400x300 at ratio 2): a dialog larger
    // than the screen is made to fit it.
    SwitcherDialog dialog;
    dialog.resize(360, 240);
    StyledPushButton* cancel = dialog.addButton("Cancel", 0);
    StyledPushButton* ok = dialog.addButton("OK", 1);
    QSignalSpy clicked(&dialog, &SwitcherDialog::buttonClicked);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The bar is 47 high and ends at the bottom edge: 240 - 47 = 193. After the resize further
    // down it is 290 - 47 = 243.
    EXPECT_EQ(dialog.buttonBar()->geometry(), QRect(0, 193, 360, 47));
    // Lets pending layout work run before the button positions are read.
    QApplication::processEvents();
    EXPECT_LT(cancel->x(), ok->x());
    // QRect's right edge is inclusive, hence the extra -1. OK's last column is 326, which leaves
    // columns 327 to 359, 33 pixels, free beside it.
    EXPECT_EQ(dialog.buttonBar()->mapTo(&dialog, ok->geometry().topRight()).x(), 360 - 33 - 1);
    // Clicked in the reverse of the order in which they were added, so the expected 1 then 0 shows
    // that the signal carries the id given to addButton.
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 0);
    dialog.resize(390, 290);
    EXPECT_EQ(dialog.buttonBar()->geometry(), QRect(0, 243, 390, 47));
}

// A page that appends each apply or cancel call to a list it does not own. The list must outlive
// the page.
class RecordingPage : public TabbedDialogPage {
public:
    RecordingPage(QStringList* log, QString name) : m_log(log), m_name(std::move(name)) {}
    void setSwitcher(IVynSwitcher*) override {}
    void applyChanges() override { *m_log << "apply " + m_name; }
    void cancelChanges() override { *m_log << "cancel " + m_name; }

private:
    QStringList* m_log;
    QString m_name;
};

TEST(DialogTest, TabbedDialogForwardsAcceptAndRejectToItsPages)
{
    // Declared before the dialog and so destroyed after it, which keeps the pages' log pointer
    // valid for the dialog's whole life.
    QStringList log;
    TabbedDialog dialog;
    dialog.resize(390, 290); // fits the offscreen screen at either ratio (400x300 at ratio 2)
    EXPECT_EQ(dialog.addPage("General", new RecordingPage(&log, "a")), 0);
    EXPECT_EQ(dialog.addPage("Audio", new RecordingPage(&log, "b")), 1);
    EXPECT_EQ(dialog.addPage("Network", new RecordingPage(&log, "c")), 2);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The areas meet without gaps: the tab bar covers rows 30 to 73 and the stack starts at 74.
    // The stack's corner points are inclusive, so it ends at row 242, just above a 47-pixel button
    // bar at 243, and has 33 pixels free on either side (390 - 357 = 33).
    EXPECT_EQ(dialog.tabBar()->geometry(), QRect(0, 30, 390, 44));
    // The pages' place in the dialog (they sit in a scroll area that scrolls only on a small screen).
    EXPECT_EQ(QRect(dialog.stack()->mapTo(&dialog, QPoint(0, 0)), dialog.stack()->size()),
              QRect(QPoint(33, 74), QPoint(356, 242)));

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(log, (QStringList{"apply a", "apply b", "apply c"}));
    // Emptied so that the second comparison sees the cancel calls alone. The dialog is shown again
    // because accept() hid it.
    log.clear();
    dialog.show();
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(log, (QStringList{"cancel a", "cancel b", "cancel c"}));
}

TEST(DialogTest, TabsDriveThePageStack)
{
    QStringList log;
    TabbedDialog dialog;
    dialog.resize(600, 400);
    for (const char* t : {"One", "Two", "Three", "Four"})
        dialog.addPage(t, new RecordingPage(&log, t));
    // Connected after the pages are added, so anything emitted while filling the dialog is not
    // recorded.
    QSignalSpy changed(&dialog, &TabbedDialog::tabChanged);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Tabs* tabs = dialog.tabBar();
    EXPECT_EQ(tabs->currentIndex(), 0);
    QTest::mouseClick(tabs->tab(2), Qt::LeftButton);
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(dialog.stack()->currentIndex(), 2);
    // At least one signal is needed before last() may be used. How many are sent is left open; the
    // last must name tab 2.
    ASSERT_GE(changed.count(), 1);
    EXPECT_EQ(changed.last().at(0).toInt(), 2);

    // Disabling the current tab moves to the usable tab before it.
    dialog.setTabEnabled(2, false);
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(dialog.stack()->currentIndex(), 1);

    // Backwards from the first tab wraps past a disabled last tab.
    dialog.setTabEnabled(2, true);
    // One step back from index 0 lands on 3, which is disabled, so the search goes on to 2. Tab 2
    // had to be enabled again first.
    dialog.setTabEnabled(3, false);
    dialog.activateTab(0);
    EXPECT_EQ(tabs->currentIndex(), 0);
    tabs->activateByOffset(-1);
    EXPECT_EQ(tabs->currentIndex(), 2);

    // Both indexes lie just outside the valid 0 to 3 and must leave the current tab alone.
    tabs->activate(-1);
    tabs->activate(tabs->count());
    EXPECT_EQ(tabs->currentIndex(), 2);
    dialog.activateTab(3); // disabled: nothing happens
    EXPECT_EQ(tabs->currentIndex(), 2);

    // A replaced page keeps the current index; the page list stays.
    auto* replacement = new QWidget;
    // The replacement is a plain QWidget, not a TabbedDialogPage, so it takes the slot in the
    // stack while pages() still counts four entries.
    dialog.switchPage(2, replacement);
    EXPECT_EQ(dialog.stack()->widget(2), replacement);
    EXPECT_EQ(dialog.stack()->currentIndex(), 2);
    EXPECT_EQ(dialog.pages().size(), 4);
}

TEST(DialogTest, TabButtons)
{
    TextTabButton text("Audio");
    // The metrics must come from the same font the button measures with, or the expected hints are
    // off. The hint adds 12 to the text width and 18 to the font height.
    const QFontMetrics fm(SwitcherFont(9, 2, false));
    EXPECT_EQ(text.sizeHint(), QSize(fm.horizontalAdvance("Audio") + 12, fm.height() + 18));
    EXPECT_EQ(text.minimumSizeHint(), text.sizeHint());
    EXPECT_TRUE(text.isCheckable());
    EXPECT_FALSE(text.isChecked());
    text.setText("Audio mixer");
    EXPECT_EQ(text.sizeHint().width(), fm.horizontalAdvance("Audio mixer") + 12);

    TabButton footer("Media", ":/Common_Close_Default", ":/Common_Close_Push");
    EXPECT_EQ(footer.size(), QSize(100, 46));
    EXPECT_EQ(footer.focusPolicy(), Qt::NoFocus);
    footer.show();
    QTest::mouseClick(&footer, Qt::LeftButton);
    EXPECT_TRUE(footer.isChecked());
    const QImage img = footer.grab().toImage();
    // The grab is in device pixels: 100 by 46 becomes 200 by 92 at ratio 2.
    EXPECT_EQ(img.size(), QSize(100, 46) * testRatio());
}

} // namespace
