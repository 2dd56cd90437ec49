/*
 * Paints buttons from pictures chosen by state, animates one of them with a timer, and builds the
 * style sheets of the push buttons. The FlatImageButton setters only store pictures; paintEvent()
 * picks among them, and the normal picture alone decides the size. BusyButton drives that same
 * mechanism by replacing the normal picture on each tick. Its timer depends on both the busy flag
 * and visibility, which setBusy() and the show and hide events keep in step.
 */
#include "CardButtons.h"

#include "CommonGui.h"
#include "HighDpiPixmap.h"
#include "SetupColourPalette.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <cmath>

namespace {
// The placeholder takes frame numbers from 1 to kBusyFrames, while BusyButton counts from 0.
const char* const kBusyPixmap = ":/Busy_Frame_%1";
const char* const kBusyClose = ":/Busy_Close";
const int kBusyFrames = 12;
} // namespace

FlatImageButton::FlatImageButton(QString const& path, QWidget* parent) : QAbstractButton(parent)
{
    setImage(path);
}

FlatImageButton::FlatImageButton(QPixmap const& picture, QWidget* parent) : QAbstractButton(parent)
{
    setImage(picture);
}

// Sets no picture and no size; the first setImage() fixes the size.
FlatImageButton::FlatImageButton(QWidget* parent) : QAbstractButton(parent) {}

FlatImageButton::~FlatImageButton() = default;

void FlatImageButton::setImage(QString const& path) { setImage(GetHighDpiPixmapIfRequired(path)); }

void FlatImageButton::setImage(QPixmap const& picture)
{
    m_normal = picture;
    resizeToFit(picture);
}

void FlatImageButton::setDisabledImage(QString const& path) { setDisabledImage(GetHighDpiPixmapIfRequired(path)); }

void FlatImageButton::setDisabledImage(QPixmap const& picture)
{
    // Repaints without resizing. Pictures are drawn at the top left corner, so one larger than the
    // normal picture is cut off at the button's edge.
    m_disabled = picture;
    update();
}

// The hover, pressed and checked setters request no repaint, so a new picture appears with the
// next paint.
void FlatImageButton::setHoverImage(QString const& path) { m_hover = GetHighDpiPixmapIfRequired(path); }
void FlatImageButton::setHoverImage(QPixmap const& picture) { m_hover = picture; }
void FlatImageButton::setHoverBackgroundImage(QString const& path)
{
    m_hoverBackground = GetHighDpiPixmapIfRequired(path);
}
void FlatImageButton::setHoverBackgroundImage(QPixmap const& picture) { m_hoverBackground = picture; }
void FlatImageButton::setPressedImage(QString const& path) { m_pressed = GetHighDpiPixmapIfRequired(path); }
void FlatImageButton::setPressedImage(QPixmap const& picture) { m_pressed = picture; }
void FlatImageButton::setCheckedImage(QString const& path) { m_checked = GetHighDpiPixmapIfRequired(path); }
void FlatImageButton::setCheckedImage(QPixmap const& picture) { m_checked = picture; }

void FlatImageButton::resizeToFit(QPixmap const& picture)
{
    // Converts device pixels to logical ones; the test keeps a zero ratio out of the division. A
    // picture 49 pixels wide at ratio 2 gives 24.5, which is rounded to 25. A null picture shrinks
    // the button to 0 by 0.
    const double ratio = picture.devicePixelRatio() > 0 ? picture.devicePixelRatio() : 1.0;
    setFixedSize(int(std::floor(picture.width() / ratio + 0.5)), int(std::floor(picture.height() / ratio + 0.5)));
    update();
}

bool FlatImageButton::event(QEvent* event)
{
    // When the window gains or loses activation, isHovering() turns false until the pointer next
    // enters or leaves, even if it is still over the button. The event is passed on because the
    // base class needs it too.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        m_hoverSuppressed = true;
    return QAbstractButton::event(event);
}

void FlatImageButton::enterEvent(QEvent* event)
{
    m_hoverSuppressed = false;
    m_hovering = true;
    // Without a hover picture or background nothing that paintEvent() draws depends on the
    // pointer, so the repaint is skipped.
    if (!m_hover.isNull() || !m_hoverBackground.isNull())
        update();
    QAbstractButton::enterEvent(event);
}

void FlatImageButton::leaveEvent(QEvent* event)
{
    m_hoverSuppressed = false;
    m_hovering = false;
    if (!m_hover.isNull() || !m_hoverBackground.isNull())
        update();
    QAbstractButton::leaveEvent(event);
}

void FlatImageButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Cleared first, so lastDrawn() is null after a paint that draws no state picture.
    m_lastDrawn = QPixmap();
    auto draw = [&](const QPixmap& picture) {
        p.drawPixmap(0, 0, picture);
        m_lastDrawn = picture;
    };
    // A disabled button ignores the hover, pressed and checked states and falls back to the normal
    // picture when it has no disabled one.
    if (!isEnabled()) {
        if (!m_disabled.isNull())
            draw(m_disabled);
        else if (!m_normal.isNull())
            draw(m_normal);
        return;
    }
    const bool hovering = isHovering();
    // Drawn directly and not through draw(), so the background never counts as the last drawn
    // picture. It also lies beneath a pressed picture.
    if (hovering && !m_hoverBackground.isNull())
        p.drawPixmap(0, 0, m_hoverBackground);
    // The first state that both applies and has a picture wins: pressed, hover, checked, then
    // normal. A checked button under the pointer therefore shows its hover picture, and a pressed
    // one without a pressed picture falls through to hover.
    if (!m_pressed.isNull() && isDown())
        draw(m_pressed);
    else if (!m_hover.isNull() && hovering)
        draw(m_hover);
    else if (!m_checked.isNull() && isChecked())
        draw(m_checked);
    else if (!m_normal.isNull())
        draw(m_normal);
}

BusyButton::BusyButton(QWidget* parent)
    : FlatImageButton(QString::fromLatin1(kBusyPixmap).arg(1), parent), m_timer(new QTimer(this))
{
    // paintEvent() prefers the hover picture to the normal one, so the close symbol covers the
    // animation while the frames keep advancing underneath.
    setHoverImage(QString::fromLatin1(kBusyClose));
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &BusyButton::updatePixmap);
}

BusyButton::~BusyButton() = default;

bool BusyButton::isAnimating() const { return m_timer->isActive(); }

void BusyButton::updatePixmap()
{
    // Shows the frame first and counts afterwards. Counter 0 shows frame 1 and counter 11 shows
    // frame 12, after which the counter returns to 0; a full turn takes 12 × 100 ms = 1.2 s.
    // setImage() also refits the button to each frame.
    setImage(QString::fromLatin1(kBusyPixmap).arg(m_counter + 1));
    if (++m_counter == kBusyFrames)
        m_counter = 0;
}

void BusyButton::setBusy(bool busy)
{
    // The flag is kept even while the button is hidden, and showEvent() starts the timer later.
    // Stopping leaves the counter and picture alone, so the next run resumes where this one ended.
    // Repeating setBusy(true) on a visible button restarts the current interval.
    m_busy = busy;
    if (busy && isVisible())
        m_timer->start();
    else if (!busy)
        m_timer->stop();
}

void BusyButton::showEvent(QShowEvent* event)
{
    FlatImageButton::showEvent(event);
    if (m_busy)
        m_timer->start();
}

void BusyButton::hideEvent(QHideEvent* event)
{
    FlatImageButton::hideEvent(event);
    // Stops only the timer; m_busy stays set so that showEvent() can resume the animation.
    m_timer->stop();
}

SecretButton::SecretButton(QWidget* parent) : QWidget(parent) {}
SecretButton::~SecretButton() = default;

void SecretButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
        emit secretClick();
    // Accepted with or without Shift, so a plain double click does not travel on to the parent
    // widget.
    event->accept();
}

QString pushButtonStyleSheet(bool launcher)
{
    using P = ColourPalette;
    const QColor a = launcher ? P::kOwlGray : P::kMilkGray;
    const QColor b = launcher ? P::kAsphaltGray : P::kBonesGray;
    const QColor c = launcher ? P::kNightskyGray : P::kWolfGray;
    const QColor d = launcher ? P::kBonesGray : P::kWinterSkyGray;
    // The slots are gradient top, gradient bottom, border and text. The normal and disabled rules
    // share this body, the latter with the same colours at a reduced alpha.
    const QString body = QStringLiteral(
        "\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2);"
        "\tborder: 1px solid %3; border-radius: 4px;"
        "\tcolor: %4;");
    const int dis = P::kDisabledAlpha;
    QString sheet;
    sheet += QStringLiteral("QPushButton {") +
             body.arg(P::toHtmlQString(a), P::toHtmlQString(b), P::toHtmlQString(c), P::toHtmlQString(d)) +
             QStringLiteral("}");
    sheet += QStringLiteral("QPushButton:pressed {\tbackground-color: %1;}")
                 .arg(P::toHtmlQString(launcher ? P::kAsphaltGray : P::kBonesGray));
    if (launcher)
        sheet += QStringLiteral("QPushButton:toggled {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                "stop:0 %1, stop:1 %2);}")
                     .arg(P::toHtmlQString(P::kStormGray), P::toHtmlQString(P::kHurricaneGray));
    else
        sheet += QStringLiteral("QPushButton:toggled {\tbackground-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                "stop:0 white, stop:1 %1);}")
                     .arg(P::toHtmlQString(P::kMilkGray));
    // Follows the pressed rule because, among Qt style rules of equal weight, the later one wins.
    sheet += QStringLiteral("QPushButton:disabled {") +
             body.arg(P::toHtmlQString(a, dis), P::toHtmlQString(b, dis), P::toHtmlQString(c, dis),
                      P::toHtmlQString(d, dis)) +
             QStringLiteral("}");
    // Placed last so that its accent border overrides the border of the rules above, the disabled
    // one included. The accent is read now, so an existing button needs setup() again to pick up a
    // new colour.
    sheet += QStringLiteral("QPushButton:default {\tborder: 1px solid %1;}").arg(P::toHtmlQString(P::kAccentColour, 180));
    return sheet;
}

LauncherPushButton::LauncherPushButton(QString const& text, QWidget* parent) : QPushButton(text, parent) { setup(); }

void LauncherPushButton::setup()
{
    setStyleSheet(pushButtonStyleSheet(true));
    setFont(CommonGui::font(CommonGui::Regular13));
    setFixedSize(114, 28);
}

CardPushButton::CardPushButton(QString const& text, QWidget* parent, int width, int height)
    : QPushButton(text, parent), m_width(width), m_height(height)
{
    // Must run after m_width and m_height are initialised, since setup() fixes the size from them.
    setup();
}

void CardPushButton::setup()
{
    setStyleSheet(pushButtonStyleSheet(false));
    setFont(CommonGui::font(CommonGui::Regular12));
    setFixedSize(m_width, m_height);
}
