// The lit switching button, its overlay, the caption label and the border panel.
#include "SwitcherControlButton.h"
#include "TimerFlipFlop.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The flasher stands still; tests drive its phases by hand.
TimerFlipFlop* handFlasher()
{
    // The flasher is static and shared by the buttons, so stopping it freezes them all. From here
    // on the phase changes only when a test calls onTimeout().
    SwitcherControlButton::s_flasher->stop();
    return SwitcherControlButton::s_flasher;
}

// Owns the buttons through `parent`: they are deleted with it, so the pointers from add() are good
// only as long as the Host.
struct Host {
    QWidget parent;
    Host() { parent.resize(400, 200); }
    SwitcherControlButton* add(const QString& text, int x = 20, int y = 20)
    {
        auto* b = new SwitcherControlButton(text, &parent);
        b->move(x, y);
        return b;
    }
};

// Delivers the event synchronously, so the effect can be checked on the next line. `buttons` is
// what is held after the event, which is why releases pass NoButton.
void send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST(SwitchingButton, FlashingButtonsChangePhaseTogetherFromTheOneFlasher)
{
    Host h;
    SwitcherControlButton* red = h.add("1");
    SwitcherControlButton* green = h.add("2", 80);
    SwitcherControlButton* steady = h.add("3", 140);
    TimerFlipFlop* flasher = handFlasher();
    red->setStyle(SwitcherControlButton::Red, true);
    green->setStyle(SwitcherControlButton::Green, true);
    steady->setRed();
    // Four ticks go through both phases twice, whatever phase an earlier test left behind. The
    // state is read after each tick and never assumed.
    for (int tick = 0; tick < 4; ++tick) {
        flasher->onTimeout();
        const bool on = flasher->state();
        EXPECT_EQ(red->shownColour(), on ? SwitcherControlButton::Red : SwitcherControlButton::Clear) << tick;
        EXPECT_EQ(green->shownColour(), on ? SwitcherControlButton::Green : SwitcherControlButton::Clear) << tick;
        EXPECT_EQ(steady->shownColour(), SwitcherControlButton::Red) << tick;
    }
    // Steady again at once, whatever the phase.
    red->setStyle(SwitcherControlButton::Red, false);
    EXPECT_EQ(red->shownColour(), SwitcherControlButton::Red);
}

TEST(SwitchingButton, DisabledLooksOffAndEnablingRestoresColourAndFlashing)
{
    Host h;
    SwitcherControlButton* b = h.add("1");
    TimerFlipFlop* flasher = handFlasher();
    b->setStyle(SwitcherControlButton::Green, true);
    b->setEnabled(false);
    EXPECT_EQ(b->shownColour(), SwitcherControlButton::Off);
    // cacheKey() is the same only for copies of one pixmap, so this checks which picture is in use
    // without comparing pixels. It relies on PixmapForColour() returning the same pixmap for the
    // same arguments.
    EXPECT_EQ(b->currentPixmap().cacheKey(), PixmapForColour(SwitcherControlButton::Off, false).cacheKey());
    // A tick must not relight a disabled button, though its flashing style is kept for later.
    flasher->onTimeout();
    EXPECT_EQ(b->shownColour(), SwitcherControlButton::Off);
    b->setEnabled(true);
    EXPECT_TRUE(b->isFlashing());
    // Ticked once more before looking, so that the colour is the one of a known phase.
    flasher->onTimeout();
    const bool on = flasher->state();
    EXPECT_EQ(b->shownColour(), on ? SwitcherControlButton::Green : SwitcherControlButton::Clear);
}

TEST(SwitchingButton, PressShowsThePushedLookOfTheRequestedColourInEveryPhase)
{
    Host h;
    SwitcherControlButton* b = h.add("1");
    h.parent.show();
    TimerFlipFlop* flasher = handFlasher();
    b->setStyle(SwitcherControlButton::Red, true);
    // One tick, and a second if that one lit the button, reaches the clear phase from either
    // start.
    flasher->onTimeout();
    if (flasher->state())
        flasher->onTimeout(); // the clear phase
    ASSERT_EQ(b->shownColour(), SwitcherControlButton::Clear);
    // (26, 26) is the middle of the 52 pixel button. It shows nothing at this moment, yet the
    // press must show red, the colour asked for by the style and not the one of the phase.
    send(b, QEvent::MouseButtonPress, QPoint(26, 26), Qt::LeftButton);
    EXPECT_EQ(b->currentPixmap().cacheKey(), PixmapForColour(SwitcherControlButton::Red, true).cacheKey());
    send(b, QEvent::MouseButtonRelease, QPoint(26, 26), Qt::NoButton);
    // The release goes to the unpressed red and not back to clear, although the phase hasn't
    // changed. The next test builds on this.
    EXPECT_EQ(b->currentPixmap().cacheKey(), PixmapForColour(SwitcherControlButton::Red, false).cacheKey());
}

// Released in the clear phase, the red pixmap stays until the look changes; a new style must
// then be drawn, even one equal to the colour of the phase (Clear).
TEST(SwitchingButton, AStyleAfterAPressInTheClearPhaseIsDrawn)
{
    Host h;
    SwitcherControlButton* b = h.add("FTB");
    h.parent.show();
    TimerFlipFlop* flasher = handFlasher();
    b->setStyle(SwitcherControlButton::Red, true);
    flasher->onTimeout();
    if (flasher->state())
        flasher->onTimeout();
    ASSERT_EQ(b->shownColour(), SwitcherControlButton::Clear);
    send(b, QEvent::MouseButtonPress, QPoint(26, 26), Qt::LeftButton);
    send(b, QEvent::MouseButtonRelease, QPoint(26, 26), Qt::NoButton);
    ASSERT_EQ(b->currentPixmap().cacheKey(), PixmapForColour(SwitcherControlButton::Red, false).cacheKey());

    // The shown colour is already Clear while the pixmap is still red. An update that is skipped
    // because the colour is unchanged would leave the red picture up, so the pixmap is checked
    // next to the colour.
    b->setStyle(SwitcherControlButton::Clear, false);
    EXPECT_EQ(b->shownColour(), SwitcherControlButton::Clear);
    EXPECT_EQ(b->currentPixmap().cacheKey(), PixmapForColour(SwitcherControlButton::Clear, false).cacheKey());

    // Still flashing after the release: the next clear phase draws clear.
    b->setStyle(SwitcherControlButton::Red, true);
    send(b, QEvent::MouseButtonPress, QPoint(26, 26), Qt::LeftButton);
    send(b, QEvent::MouseButtonRelease, QPoint(26, 26), Qt::NoButton);
    // Two ticks come back to the phase before them, the clear one, having passed the lit one. A
    // red pixmap left by the release would show here.
    flasher->onTimeout();
    flasher->onTimeout();
    EXPECT_EQ(b->currentPixmap().cacheKey(),
              PixmapForColour(flasher->state() ? SwitcherControlButton::Red : SwitcherControlButton::Clear, false).cacheKey());
}

TEST(SwitchingButton, PressDraggedOffGivesNoClickAndAPressInsideDoes)
{
    Host h;
    SwitcherControlButton* b = h.add("1");
    h.parent.show();
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    QSignalSpy released(b, &QAbstractButton::released);
    send(b, QEvent::MouseButtonPress, QPoint(26, 26), Qt::LeftButton);
    // x = 120 lies outside the 52 pixel width, so the button comes up and emits released() during
    // the move, with the mouse button still held.
    send(b, QEvent::MouseMove, QPoint(120, 26), Qt::LeftButton);
    EXPECT_FALSE(b->isDown());
    EXPECT_EQ(released.count(), 1);
    // Back at the middle but without a move event in between: the button is no longer down, so the
    // release counts neither as a click nor as a second released().
    send(b, QEvent::MouseButtonRelease, QPoint(26, 26), Qt::NoButton);
    EXPECT_EQ(clicked.count(), 0);

    send(b, QEvent::MouseButtonPress, QPoint(26, 26), Qt::LeftButton);
    send(b, QEvent::MouseButtonRelease, QPoint(26, 26), Qt::NoButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(SwitchingButton, DoubleClickEmitsOnceWithoutASecondPressOnlyWhenEnabled)
{
    // A fresh Host for each setting, so the spies start from zero.
    for (bool enabled : {true, false}) {
        Host h;
        SwitcherControlButton* b = h.add("1");
        h.parent.show();
        b->setDoubleClickEnabled(enabled);
        QSignalSpy pressed(b, &QAbstractButton::pressed);
        QSignalSpy doubled(b, &SwitcherControlButton::doubleClicked);
        // The order in which Qt reports a double click: press, release, double click, release.
        // There is no second press event.
        send(b, QEvent::MouseButtonPress, QPoint(26, 26), Qt::LeftButton);
        send(b, QEvent::MouseButtonRelease, QPoint(26, 26), Qt::NoButton);
        send(b, QEvent::MouseButtonDblClick, QPoint(26, 26), Qt::LeftButton);
        send(b, QEvent::MouseButtonRelease, QPoint(26, 26), Qt::NoButton);
        EXPECT_EQ(doubled.count(), enabled ? 1 : 0) << enabled;
        // When disabled, the double click is treated as an ordinary press, which makes two. When
        // enabled it gives doubleClicked() in place of that press.
        EXPECT_EQ(pressed.count(), enabled ? 1 : 2) << enabled;
    }
}

TEST(SwitchingButton, OverlayIsACentredSiblingRaisedWhenLitAndLoweredWhenClear)
{
    Host h;
    SwitcherControlButton* b = h.add("1", 100, 60);
    // A second button next to the first, so that first and last place among the parent's children
    // are not decided by one button and its overlay alone.
    h.add("2", 152, 60);
    h.parent.show();
    SwitcherControlButtonOverlay* overlay = b->overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->parentWidget(), &h.parent);
    EXPECT_TRUE(overlay->isVisible());
    // The overlay is 80 wide and the button 52, so it stands out by (80 - 52) / 2 = 14 on each
    // side: 100 - 14 = 86 and 60 - 14 = 46. After the move to (10, 10) the same sum gives -4.
    EXPECT_EQ(overlay->geometry(), QRect(86, 46, 80, 80));
    b->move(10, 10);
    EXPECT_EQ(overlay->pos(), QPoint(-4, -4));

    b->setGreen();
    // Qt keeps sibling widgets in stacking order: raise() moves a child to the end of the list and
    // lower() to the front.
    EXPECT_EQ(h.parent.children().last(), overlay);
    b->setClear();
    EXPECT_EQ(h.parent.children().first(), overlay);

    b->hide();
    EXPECT_FALSE(overlay->isVisible());
}

TEST(SwitchingButton, PhantomIsDisabledAndDrawsNothing)
{
    Host h;
    SwitcherControlButton* b = h.add("CAM1");
    auto drawn = [&] {
        // A new QImage holds undefined pixels, so it is filled before drawing; otherwise the
        // comparisons with `clear` would mean nothing.
        QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        b->drawOnto(&image);
        return image;
    };
    QImage clear(80, 80, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    // Shows first that an ordinary button does draw something. Without it the equality below could
    // pass on a drawOnto() that never paints.
    EXPECT_NE(drawn(), clear);
    b->setPhantom(true);
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(drawn(), clear);
    b->setPhantom(false);
    // Leaving the phantom state enables the button again, so the caller has no separate
    // setEnabled() to make.
    EXPECT_TRUE(b->isEnabled());
    EXPECT_NE(drawn(), clear);
}

TEST(SwitchingButton, AnAmpersandInACaptionIsTextAndNeverAMnemonic)
{
    Host h;
    SwitcherControlButton* b = h.add("A&B");
    h.parent.show();
    // Qt delivers shortcuts only to the active window, so the host is activated before Alt+B is
    // sent.
    h.parent.activateWindow();
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    QTest::keyClick(&h.parent, Qt::Key_B, Qt::AltModifier);
    EXPECT_EQ(clicked.count(), 0);
    // However the ampersand is kept from acting as a mnemonic, text() has to return the caption as
    // it was given.
    EXPECT_EQ(b->text(), QStringLiteral("A&B"));
}

TEST(SwitchingButton, WithoutAParentTheOverlayStaysWhereItIs)
{
    SwitcherControlButton b(QStringLiteral("1"), nullptr);
    ASSERT_NE(b.overlay(), nullptr);
    EXPECT_EQ(b.overlay()->parentWidget(), nullptr);
    // Without a parent for the button there is nowhere to move the overlay, so the call must leave
    // it without one as well.
    b.reparentOverlay();
    EXPECT_EQ(b.overlay()->parentWidget(), nullptr);
    // No widget owns this overlay, so the test deletes it itself.
    delete b.overlay();
}

TEST(SwitchingBorder, SurroundsTheVisibleWidgetsWithinTheHostAndFollowsTheirMoves)
{
    QWidget host;
    host.resize(300, 100);
    auto* a = new QWidget(&host);
    a->setGeometry(20, 20, 52, 52);
    auto* b = new QWidget(&host);
    // Ends at x = 311, past the host's width of 300, so that the border has to be cut on the
    // right.
    b->setGeometry(260, 40, 52, 52);
    auto* hidden = new QWidget(&host);
    // In the corner on purpose: if hidden widgets counted, the border would start at the host's
    // corner and not at (11, 11).
    hidden->setGeometry(0, 0, 5, 5);
    SwitcherControlBorder border(&host, nullptr);
    for (QWidget* w : {a, b, hidden})
        border.addWidget(w);
    host.show();
    hidden->hide();
    EXPECT_TRUE(border.isDirty());
    // The visible widgets span x 20 to 311 and y 20 to 91. Grown by 9 that is 11 to 320 and 11 to
    // 100, and the cut leaves 299 and 99, the last pixels of a 300 by 100 host. QRect built from
    // two points includes both.
    border.updateLayout();
    // Grown by 9 on every side, cut at the host's edges.
    EXPECT_EQ(border.rect(), QRect(QPoint(11, 11), QPoint(299, 99)));

    QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
    border.drawOnto(&image);
    EXPECT_FALSE(border.isDirty());
    // Moving a widget only marks the border dirty; the new rectangle is worked out by the next
    // drawOnto(), which gives 30 - 9 = 21 for the left edge.
    a->move(30, 20);
    EXPECT_TRUE(border.isDirty());
    // Was never added to the border, so its move must not affect the result.
    QWidget other;
    other.move(5, 5);
    border.drawOnto(&image);
    EXPECT_EQ(border.rect().topLeft(), QPoint(21, 11));
}

TEST(SwitchingLabel, DrawsItsTextAsPlainTextInItsColour)
{
    // Holds markup, which a label on automatic format would render as bold text and hide the tags.
    SwitcherControlLabel label(QStringLiteral("<b>Program</b>"), nullptr, QColor(255, 0, 0));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.height(), 34);
    label.resize(200, 34);
    // grab() renders the widget without showing it.
    QImage image = label.grab().toImage();
    bool red = false;
    // Stops at the first clearly red pixel. The limits are loose because the edges of letters are
    // blended with the background.
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x)
            red = QColor(image.pixel(x, y)).red() > 200 && QColor(image.pixel(x, y)).green() < 80;
    EXPECT_TRUE(red);
}

} // namespace
