/*
 * A button and its overlay are siblings under one parent: the button handles input and state,
 * while the overlay calls back into drawOnto to paint the look. The look follows from the
 * requested colour, the enabled state and the phase of a shared flasher; flash works it out and
 * showLook applies it. Overlay position, visibility and parent are not inherited from the button,
 * so its move, show, hide and change events pass them on. SwitcherControlBorder works separately,
 * watching its widgets through event filters and computing its panel again only when it is next
 * drawn.
 */
#include "SwitcherControlButton.h"

#include "ColourPalette.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"
#include "TimerFlipFlop.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtDebug>

// Shared by the buttons, so those that flash change phase together.
TimerFlipFlop* SwitcherControlButton::s_flasher = nullptr;

namespace {

const int kButtonSize = 52;
// The overlay reaches (80 - 52) / 2 = 14 pixels past the button on each side.
const int kOverlaySize = 80;

// Both name lists follow the order of the Color enum, which indexes them directly: 0 is Clear, 4
// is Off.
const char* const kIdleNames[] = {
    ":/Switcher_Switcher_Button_White_Idle.png", ":/Switcher_Switcher_Button_Red_Idle.png",
    ":/Switcher_Switcher_Button_Green_Idle.png", ":/Switcher_Switcher_Button_Yellow_Idle.png",
    ":/Switcher_Switcher_Button_Off.png"};
const char* const kPushedNames[] = {
    ":/Switcher_Switcher_Button_White_Push.png", ":/Switcher_Switcher_Button_Red_Push.png",
    ":/Switcher_Switcher_Button_Green_Push.png", ":/Switcher_Switcher_Button_Yellow_Push.png",
    ":/Switcher_Switcher_Button_Off.png"};

} // namespace

const SwitcherPixmap& PixmapForColour(SwitcherControlButton::Color colour, bool pushed)
{
    // Each set is loaded on its first request and kept until the program exits.
    static SwitcherPixmap* idle = nullptr;
    static SwitcherPixmap* push = nullptr;
    // A reference to the static pointer, so the assignment below fills the cache itself and not a
    // local copy.
    SwitcherPixmap*& set = pushed ? push : idle;
    if (!set) {
        set = new SwitcherPixmap[5];
        for (int i = 0; i < 5; ++i)
            set[i] = SwitcherPixmap(QString::fromLatin1(pushed ? kPushedNames[i] : kIdleNames[i]));
    }
    int index = int(colour);
    if (index < 0)
        index = SwitcherControlButton::Clear;
    if (index > 4)
        index = SwitcherControlButton::Off;
    return set[index];
}

// ---- SwitcherControlButton ----------------------------------------------------------------------

SwitcherControlButton::SwitcherControlButton(const QString& text, QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // An object's own filter runs before its event handler, which lets eventFilter swallow the
    // paint events.
    installEventFilter(this);
    setText(text);
    setFont(SwitcherFont(11, 3, false));
    setFlat(true);

    m_pixmap = PixmapForColour(Clear, false);
    // The overlay is centred again when the button moves or changes parent, not when it is
    // resized, so the size has to stay fixed.
    setFixedSize(kButtonSize, kButtonSize);
    m_indicatorPixmap = SwitcherPixmap(QStringLiteral(":/Switcher_Audio_Indicator.png"));

    connect(this, &QAbstractButton::pressed, this, &SwitcherControlButton::onPressed);
    connect(this, &QAbstractButton::released, this, &SwitcherControlButton::onReleased);
    if (s_flasher) {
        connect(s_flasher, &TimerFlipFlop::timeoutFlipFlop, this, &SwitcherControlButton::flash);
        s_flasher->activate(333);
    } else {
        qWarning("SwitcherControlButton: no flasher; the button will not flash");
    }

    m_overlay = new SwitcherControlButtonOverlay(this);
    m_overlay->setFixedSize(kOverlaySize, kOverlaySize);
    reparentOverlay();
    m_overlay->hide();
    // m_shown starts at 5, which matches no colour, so this first call does not stop at the
    // comparison and the look gets applied.
    flash(true);
}

SwitcherControlButton::~SwitcherControlButton() = default;

// QPushButton's setText is not virtual: a call through a base pointer would bypass m_text, and the
// overlay would keep drawing the old caption.
void SwitcherControlButton::setText(const QString& text)
{
    m_text = text;
    // Doubled, an '&' is no mnemonic: the caption can never press the button from the keyboard.
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    QPushButton::setText(escaped);
    repaintOverlay();
}

// The current phase is kept, so a button set to flash red during the off phase shows Clear until
// the next on phase.
void SwitcherControlButton::setStyle(Color color, bool flashing)
{
    m_colour = color;
    m_flashing = flashing;
    flash(m_phase);
}

void SwitcherControlButton::setPhantom(bool hidden)
{
    // Enabling or disabling also reaches flash through changeEvent. Ending the phantom state
    // enables the button, even if it was disabled before.
    setEnabled(!hidden);
    m_phantom = hidden;
    repaintOverlay();
}

void SwitcherControlButton::setIndicator(bool on)
{
    m_indicator = on;
    repaintOverlay();
}

void SwitcherControlButton::flash(bool on)
{
    m_phase = on;
    int shown;
    // Disabled wins over colour and phase. For a red button, steady gives Red in both phases,
    // flashing gives Red then Clear, and disabled gives Off.
    if (!isEnabled())
        shown = Off;
    else if (on || !m_flashing)
        shown = m_colour;
    else
        shown = Clear;
    // The flasher calls this on each phase change, so a steady button returns here without a
    // repaint.
    if (shown == m_shown)
        return;
    showLook(shown, isDown());
}

void SwitcherControlButton::showLook(int shown, bool pushed)
{
    m_shown = shown;
    m_pixmap = PixmapForColour(Color(shown), pushed);
    if (m_overlay) {
        // A lit colour goes on top so its glow covers the neighbours; Clear and Off go to the
        // bottom so they do not cover a neighbour's glow.
        if (shown == Red || shown == Green || shown == Yellow)
            m_overlay->raise();
        else
            m_overlay->lower();
    }
    repaintOverlay();
}

// A press shows the requested colour in either phase; the shown colour follows, so the next
// evaluation (a phase change or a new style) compares against what is drawn.
void SwitcherControlButton::onPressed() { showLook(m_colour, true); }

// A flashing red button released in the off phase stays red through the next on phase, where flash
// finds nothing to change, and goes Clear at the following off phase.
void SwitcherControlButton::onReleased() { showLook(m_colour, false); }

void SwitcherControlButton::repaintOverlay()
{
    if (m_overlay)
        m_overlay->update();
}

void SwitcherControlButton::drawOnto(QPaintDevice* device) const
{
    if (m_phantom)
        return;
    QPainter painter(device);
    painter.drawPixmap(0, 0, m_pixmap);
    painter.setFont(font());
    painter.setPen(isEnabled() ? ColourPalette::kBlack : ColourPalette::kOwlGrey);
    // The viewport is the whole overlay, centred on the button, so centring the caption here
    // centres it on the button too.
    const QRect viewport = painter.viewport();
    painter.drawText(viewport, Qt::AlignCenter, m_text);
    if (m_indicator && isEnabled()) {
        const int x = viewport.width() / 2 - m_indicatorPixmap.logicalWidth() / 2;
        // In an overlay 80 high this is y = 70, just below the button, which covers 14 to 65.
        painter.drawPixmap(x, viewport.height() - 10, m_indicatorPixmap);
    }
}

void SwitcherControlButton::reparentOverlay()
{
    if (!m_overlay)
        return;
    QWidget* parent = parentWidget();
    if (!parent) {
        qWarning("SwitcherControlButton: Refusing to become top level window");
        return;
    }
    if (m_overlay->parentWidget() != parent) {
        // setParent hides a widget, so visibility is applied again afterwards. If the button is
        // hidden at this point, showEvent shows the overlay later.
        const bool visible = isVisible();
        m_overlay->setParent(parent);
        m_overlay->setVisible(visible);
    }
    m_overlay->updatePosition();
}

bool SwitcherControlButton::eventFilter(QObject* watched, QEvent* event)
{
    // The overlay draws everything; the button itself never paints.
    if (watched == this && event->type() == QEvent::Paint)
        return true;
    return QPushButton::eventFilter(watched, event);
}

void SwitcherControlButton::moveEvent(QMoveEvent* event)
{
    QPushButton::moveEvent(event);
    if (m_overlay)
        m_overlay->updatePosition();
}

void SwitcherControlButton::showEvent(QShowEvent* event)
{
    QPushButton::showEvent(event);
    // Without a parent the overlay would open as a window of its own.
    if (m_overlay && m_overlay->parentWidget())
        m_overlay->show();
}

void SwitcherControlButton::hideEvent(QHideEvent* event)
{
    QPushButton::hideEvent(event);
    if (m_overlay)
        m_overlay->hide();
}

void SwitcherControlButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // EnabledChange also arrives when a parent widget is enabled or disabled, so the look follows
    // that as well.
    if (event->type() == QEvent::ParentChange)
        reparentOverlay();
    else if (event->type() == QEvent::EnabledChange)
        flash(m_phase);
}

void SwitcherControlButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    if (isDown() && !hitButton(event->pos())) {
        // A press dragged off the button ends here, without a click.
        QMouseEvent release(QEvent::MouseButtonRelease, event->localPos(), event->windowPos(), event->screenPos(),
                            Qt::LeftButton, Qt::NoButton, event->modifiers());
        QPushButton::mouseReleaseEvent(&release);
    }
}

void SwitcherControlButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    // When enabled, the second click of a pair emits doubleClicked in place of a press; otherwise
    // the base class treats it as another press.
    if (m_doubleClickEnabled) {
        emit doubleClicked();
        return;
    }
    QPushButton::mouseDoubleClickEvent(event);
}

// ---- SwitcherControlButtonOverlay ---------------------------------------------------------------

SwitcherControlButtonOverlay::SwitcherControlButtonOverlay(SwitcherControlButton* button)
    : QWidget(button ? button->parentWidget() : nullptr), m_button(button)
{
    QPalette transparent = palette();
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            transparent.setColor(QPalette::ColorGroup(group), QPalette::ColorRole(role), Qt::transparent);
    setPalette(transparent);
    // The overlay lies over parts of the neighbouring buttons, so clicks have to pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(kOverlaySize, kOverlaySize);
}

void SwitcherControlButtonOverlay::updatePosition()
{
    if (!m_button)
        return;
    const QRect b = m_button->geometry();
    // Both rectangles are in the shared parent's coordinates: a button at x = 100 puts the overlay
    // at 100 + (52 - 80) / 2 = 86.
    move(b.x() + (b.width() - width()) / 2, b.y() + (b.height() - height()) / 2);
}

void SwitcherControlButtonOverlay::paintEvent(QPaintEvent*)
{
    // The overlay belongs to the button's parent and may outlive the button; the pointer is then
    // null and nothing is drawn.
    if (m_button)
        m_button->drawOnto(this);
}

// ---- SwitcherControlLabel -----------------------------------------------------------------------

SwitcherControlLabel::SwitcherControlLabel(const QString& text, QWidget* parent, QColor colour)
    : QLabel(parent), m_colour(colour)
{
    // Keeps a caption that contains markup characters from being read as rich text.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(SwitcherFont(9, 1, false));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setContentsMargins(0, 0, 0, 0);
    setFixedHeight(34);
}

void SwitcherControlLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    // Drawing by hand fixes the colour whatever the palette or enabled state; the alignment is
    // still read, so callers may change it.
    painter.setPen(m_colour);
    painter.drawText(contentsRect(), int(alignment()), text());
}

// ---- SwitcherControlBorder ----------------------------------------------------------------------

SwitcherControlBorder::SwitcherControlBorder(QWidget* host, QObject* parent)
    : QObject(parent), m_host(host), m_pen(ColourPalette::kHurricaneGrey, 2)
{
    if (host)
        host->installEventFilter(this);
}

// Add widgets before the host is shown: its Show event is what first marks the panel for layout.
void SwitcherControlBorder::addWidget(QWidget* widget)
{
    m_widgets.append(widget);
    if (widget)
        widget->installEventFilter(this);
}

void SwitcherControlBorder::updateLayout()
{
    if (!m_host)
        return;
    QRect united;
    for (const QPointer<QWidget>& w : m_widgets)
        if (w && w->isVisible())
            united = united.united(w->geometry());
    // Two 52-pixel buttons at (20, 20) and (80, 20) unite to 112 x 52, and the margin of 9 makes
    // that 130 x 70 at (11, 11). The result is then clipped to the host.
    united.adjust(-9, -9, 9, 9);
    m_rect = united.intersected(QRect(0, 0, m_host->width(), m_host->height()));
}

void SwitcherControlBorder::drawOnto(QPaintDevice* device)
{
    // Layout waits until drawing, so a run of moves costs one calculation.
    if (m_dirty) {
        updateLayout();
        m_dirty = false;
    }
    SwitcherPainter painter(device);
    painter.setPen(m_pen);
    painter.setBrush(ColourPalette::kThunderstormGrey);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter.drawRoundedRectHQ(m_rect, 5, 5, Qt::AbsoluteSize);
}

bool SwitcherControlBorder::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_host && (type == QEvent::Show || type == QEvent::Resize)) {
        m_dirty = true;
    } else if (type == QEvent::Move) {
        for (const QPointer<QWidget>& w : m_widgets)
            if (w == watched)
                m_dirty = true;
    }
    // The filter only observes; the events go on to their widgets.
    return false;
}
