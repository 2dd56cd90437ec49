// Picture buttons by state, the busy animation, the Shift-double-click hot spot and the two push
// buttons' style sheets.
#include "CardButtons.h"
#include "CommonGui.h"
#include "HighDpiPixmap.h"
#include "SetupColourPalette.h"

#include "Waits.h"

#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include <QPainter>

#include "GuiFakes.h"

#include <gtest/gtest.h>

namespace {

// Checks the buttons by painting them and reading back what was drawn. The test pictures are
// mostly one flat colour, so a single pixel from drawnColour tells which state's picture was
// chosen, while enter and leave send hover events straight to the widget without a real pointer.
// Other tests follow the busy animation's frame counter, send double-clicks and compare style
// sheets as whole strings. The tests build their own widgets, but the accent colour is shared by
// the whole program, so the test that changes it has to put it back.
QPixmap solid(QColor c, int w = 20, int h = 10)
{
    QPixmap p(w, h);
    p.fill(c);
    return p;
}

// grab() forces a paint, so that lastDrawn() reflects the current state and not the one painted
// before. A null picture gives 0, which matches no opaque colour because those carry an alpha of
// 255.
QRgb drawnColour(FlatImageButton& b)
{
    b.grab();
    return b.lastDrawn().isNull() ? 0 : b.lastDrawn().toImage().pixel(0, 0);
}

// sendEvent delivers before it returns, so the caller can draw straight away and the event may
// live on the stack.
void enter(QWidget* w)
{
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(w, &e);
}

void leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

TEST(SetupButtons, OnlyANormalPictureIsDrawnInEveryState)
{
    QWidget window;
    // The button is declared after its parent so that it is destroyed first; otherwise the window
    // would try to delete an object on the stack.
    FlatImageButton b(solid(Qt::red), &window);
    b.setCheckable(true);
    window.show();
    const QRgb red = qRgb(255, 0, 0);
    EXPECT_EQ(drawnColour(b), red);
    enter(&b);
    EXPECT_EQ(drawnColour(b), red);
    b.setDown(true);
    EXPECT_EQ(drawnColour(b), red);
    b.setDown(false);
    b.setChecked(true);
    EXPECT_EQ(drawnColour(b), red);
    b.setEnabled(false);
    EXPECT_EQ(drawnColour(b), red);
    // The button is still disabled here, so its own picture replaces the fallback to the normal
    // one at the next paint.
    b.setDisabledImage(solid(Qt::gray));
    EXPECT_EQ(drawnColour(b), QColor(Qt::gray).rgb());
}

TEST(SetupButtons, PressedBeatsHoverWhichBeatsChecked)
{
    QWidget window;
    FlatImageButton b(solid(Qt::red), &window);
    b.setCheckable(true);
    b.setHoverImage(solid(Qt::green));
    b.setPressedImage(solid(Qt::blue));
    b.setCheckedImage(solid(Qt::yellow));
    window.show();
    enter(&b);
    EXPECT_EQ(drawnColour(b), QColor(Qt::green).rgb());
    b.setDown(true);
    EXPECT_EQ(drawnColour(b), QColor(Qt::blue).rgb());
    b.setDown(false); // released with the pointer still over it
    EXPECT_EQ(drawnColour(b), QColor(Qt::green).rgb());
    // Checking the button under the pointer changes nothing visible: green stays until the pointer
    // leaves, and only then does yellow show.
    b.setChecked(true);
    EXPECT_EQ(drawnColour(b), QColor(Qt::green).rgb());
    leave(&b);
    EXPECT_EQ(drawnColour(b), QColor(Qt::yellow).rgb());
    b.setChecked(false);
    EXPECT_EQ(drawnColour(b), qRgb(255, 0, 0));
}

TEST(SetupButtons, WindowDeactivationSuppressesHoverUntilThePointerMoves)
{
    QWidget window;
    FlatImageButton b(solid(Qt::red), &window);
    b.setHoverImage(solid(Qt::green));
    window.show();
    enter(&b);
    EXPECT_TRUE(b.isHovering());
    QEvent deactivate(QEvent::WindowDeactivate);
    // Sent to the button itself, with no Leave event, so the hover state has to be dropped by the
    // deactivation alone.
    QApplication::sendEvent(&b, &deactivate);
    EXPECT_FALSE(b.isHovering());
    EXPECT_EQ(drawnColour(b), qRgb(255, 0, 0));
    // A fresh Enter event is enough to bring the hover picture back.
    enter(&b);
    EXPECT_EQ(drawnColour(b), QColor(Qt::green).rgb());
}

TEST(SetupButtons, HoverBackgroundIsDrawnUnderTheStatePicture)
{
    QWidget window;
    QPixmap half(20, 10);
    // The right half stays transparent, so whatever is drawn beneath the picture shows through
    // there.
    half.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the button.
        QPainter p(&half);
        p.fillRect(0, 0, 10, 10, Qt::red);
    }
    FlatImageButton b(half, &window);
    b.setHoverBackgroundImage(solid(Qt::blue));
    window.show();
    enter(&b);
    // Grabs the whole button, since lastDrawn() is compared elsewhere as one picture and here two
    // layers matter. Column 2 lies in the red half and column 15 in the clear half, where the blue
    // background must appear.
    const QImage img = b.grab().toImage();
    EXPECT_EQ(img.pixel(2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(15, 2), qRgb(0, 0, 255));
}

TEST(SetupButtons, ButtonsFitTheirPictureInLogicalPixels)
{
    QPixmap twice(121, 81);
    twice.fill(Qt::red);
    twice.setDevicePixelRatio(2);
    FlatImageButton b(twice, nullptr);
    EXPECT_EQ(b.size(), QSize(61, 41)); // 60.5 and 40.5 round upwards
    // A path that names no resource gives a button of no size.
    FlatImageButton missing(QStringLiteral(":/NoSuchPicture"), nullptr);
    EXPECT_EQ(missing.size(), QSize(0, 0));
    FlatImageButton bare(nullptr);
    EXPECT_TRUE(bare.image().isNull());
    bare.setData(QVariant(42));
    EXPECT_EQ(bare.data().toInt(), 42);
    FlatImageButton loaded(QStringLiteral(":/Setup"), nullptr);
    EXPECT_EQ(loaded.size(), QSize(40, 40));
}

TEST(SetupButtons, BusyButtonAnimatesOnlyWhileBusyAndVisible)
{
    QWidget window;
    BusyButton busy(&window);
    EXPECT_EQ(busy.size(), QSize(24, 24));
    EXPECT_FALSE(busy.isBusy());
    busy.setBusy(true);
    EXPECT_FALSE(busy.isAnimating()); // hidden: no timer yet
    window.show();
    EXPECT_TRUE(busy.isAnimating());
    // Taken before the wait, so that the later picture has an earlier frame to differ from.
    const QImage first = busy.image().toImage();
    EXPECT_TRUE(testsupport::waitUntil([&] { return busy.frameCounter() >= 2; }, 3000));
    EXPECT_NE(busy.image().toImage(), first);
    window.hide();
    EXPECT_FALSE(busy.isAnimating());
    window.show();
    EXPECT_TRUE(busy.isAnimating());
    busy.setBusy(false);
    EXPECT_FALSE(busy.isAnimating());

    // Frames run 1 to 12 and round again; the counter survives stopping.
    BusyButton steps(nullptr);
    // Stepping by hand needs no timer or visible window. Twelve steps bring the counter round to 0
    // while frame 12 shows, and the thirteenth gives counter 1 with frame 1.
    for (int i = 0; i < 12; ++i)
        steps.updatePixmap();
    EXPECT_EQ(steps.frameCounter(), 0);
    EXPECT_EQ(steps.image().toImage(), GetHighDpiPixmapIfRequired(QStringLiteral(":/Busy_Frame_12")).toImage());
    steps.updatePixmap();
    EXPECT_EQ(steps.frameCounter(), 1);
    EXPECT_EQ(steps.image().toImage(), GetHighDpiPixmapIfRequired(QStringLiteral(":/Busy_Frame_1")).toImage());

    // Pointing at it shows the close symbol.
    window.show();
    // The button is idle by now, so the close symbol depends on hovering and not on being busy.
    enter(&busy);
    busy.grab();
    EXPECT_EQ(busy.lastDrawn().toImage(), GetHighDpiPixmapIfRequired(QStringLiteral(":/Busy_Close")).toImage());
}

TEST(SetupButtons, SecretButtonAnswersOnlyAShiftDoubleClick)
{
    QWidget window;
    SecretButton secret(&window);
    secret.setFixedSize(20, 20);
    window.show();
    // One spy covers both double-clicks: the count must stay 0 without Shift and reach 1 with it.
    QSignalSpy spy(&secret, &SecretButton::secretClick);
    QTest::mouseDClick(&secret, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(spy.count(), 0);
    QTest::mouseDClick(&secret, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
    EXPECT_EQ(spy.count(), 1);
    QTest::mouseClick(&secret, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); // clears the modifier state
}

TEST(SetupButtons, PushButtonsCarryTheirExactStyleSheets)
{
    // A known colour is set before the buttons are built so that the expected text can spell it
    // out: 10, 20, 30 appears in the :default border with an alpha of 180.
    const QColor saved = ColourPalette::kAccentColour;
    ColourPalette::kAccentColour = QColor(10, 20, 30);
    CardPushButton card(QStringLiteral("Cancel"), nullptr, 114, 25);
    // The comparison is exact, tabs and spaces included, so any edit to the sheet's text has to be
    // repeated here.
    EXPECT_EQ(card.styleSheet(),
              QStringLiteral("QPushButton {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f1f1f1, "
                             "stop:1 #d0d0d0);\tborder: 1px solid #b5b5b5; border-radius: 4px;\tcolor: #474747;}"
                             "QPushButton:pressed {\tbackground-color: #d0d0d0;}"
                             "QPushButton:toggled {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
                             "white, stop:1 #f1f1f1);}"
                             "QPushButton:disabled {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
                             "rgba(241, 241, 241, 100), stop:1 rgba(208, 208, 208, 100));\tborder: 1px solid rgba(181, "
                             "181, 181, 100); border-radius: 4px;\tcolor: rgba(71, 71, 71, 100);}"
                             "QPushButton:default {\tborder: 1px solid rgba(10, 20, 30, 180);}"));
    EXPECT_EQ(card.size(), QSize(114, 25));
    EXPECT_TRUE(sameFont(card.font(), CommonGui::font(CommonGui::Regular12)));

    LauncherPushButton launcher(QStringLiteral("Update Now"), nullptr);
    EXPECT_EQ(launcher.styleSheet(),
              QStringLiteral("QPushButton {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #3a3a3a, "
                             "stop:1 #282828);\tborder: 1px solid #171717; border-radius: 4px;\tcolor: #d0d0d0;}"
                             "QPushButton:pressed {\tbackground-color: #282828;}"
                             "QPushButton:toggled {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
                             "#2d2d2d, stop:1 #1a1a1a);}"
                             "QPushButton:disabled {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
                             "rgba(58, 58, 58, 100), stop:1 rgba(40, 40, 40, 100));\tborder: 1px solid rgba(23, 23, 23, "
                             "100); border-radius: 4px;\tcolor: rgba(208, 208, 208, 100);}"
                             "QPushButton:default {\tborder: 1px solid rgba(10, 20, 30, 180);}"));
    EXPECT_EQ(launcher.size(), QSize(114, 28));
    EXPECT_TRUE(sameFont(launcher.font(), CommonGui::font(CommonGui::Regular13)));
    // The height follows the constructor argument: 25 for the card above, 28 here, at the same
    // width.
    CardPushButton dialogButton(QStringLiteral("Close"), nullptr, 114, 28);
    EXPECT_EQ(dialogButton.size(), QSize(114, 28));
    // The checks above are EXPECTs, which carry on after a failure, so the shared colour is
    // restored even when one of them fails.
    ColourPalette::kAccentColour = saved;
}

} // namespace
