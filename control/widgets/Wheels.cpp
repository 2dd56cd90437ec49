/*
 * Turns presses, drags and wheel steps into signals for the owner and paints each control from its
 * pixmaps. The scene controls keep their drag state from the press until the release or the loss
 * of the grab, whichever comes first. Whatever ends a hold clears its flag before the grab is
 * given back, because giving it back can call the ungrab handler at once. The spin box reports a
 * wish and waits for its owner to set the value, while the dial changes its own value and leaves
 * signalling to QAbstractSlider. Angles, button places and texture offsets are derived from the
 * value, the size or the movement and are read again by the paint methods.
 */
#include "Wheels.h"

#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "SliderHandleGrab.h"
#include "SwitcherPainter.h"

#include <QCursor>
#include <QEasingCurve>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QGraphicsSceneWheelEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// ---- SwitcherGraphicsSliderWheel ----------------------------------------------------------------

SwitcherGraphicsSliderWheel::SwitcherGraphicsSliderWheel(Qt::Orientation orientation,
                                                         const SwitcherPixmap& background,
                                                         const SwitcherPixmap& texture, const SwitcherPixmap& overlay,
                                                         const SwitcherPixmap& button, QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_orientation(orientation), m_texture(texture), m_overlay(overlay), m_button(button)
{
    setBackground(background);
    m_pause.setSingleShot(false);
    // The timer repeats but is stopped by its own first timeout, so isActive() holds for one
    // interval after each start.
    connect(&m_pause, &QTimer::timeout, &m_pause, &QTimer::stop);
    // The animation finds the property by its name, so the string must match the Q_PROPERTY in the
    // header.
    m_animation = new QPropertyAnimation(this, "valueProperty", this);
}

void SwitcherGraphicsSliderWheel::setBackground(const SwitcherPixmap& background)
{
    m_background = background;
    setMinimumSize(background.logicalSize());
    setPreferredSize(minimumSize());
}

// Also the target of the spring-back animation, so it moves the picture without emitting
// valueChanged; m_lastReported stays as it was. The value is not clamped here.
void SwitcherGraphicsSliderWheel::setValueProperty(double value)
{
    m_deflection = value;
    update();
}

double SwitcherGraphicsSliderWheel::extent() const
{
    return m_orientation == Qt::Vertical ? size().height() : size().width();
}

double SwitcherGraphicsSliderWheel::axis(const QPointF& p) const
{
    return m_orientation == Qt::Vertical ? p.y() : p.x();
}

// Maps the deflection -1 to 1 onto 10% to 90% of the length. With a length of 200, -1 gives 20, 0
// gives 100 and 1 gives 180.
void SwitcherGraphicsSliderWheel::calculateButtonOffset()
{
    const double L = extent();
    m_buttonPos = int((m_deflection + 1) * (0.9 * L - 0.1 * L) * 0.5 + 0.1 * L);
    addToTextureOffset();
}

// Ties the texture's phase to the button's position, so the surface seems to turn with it.
// m_buttonPos must be current, which calculateButtonOffset() sees to.
void SwitcherGraphicsSliderWheel::addToTextureOffset()
{
    const int T = m_orientation == Qt::Vertical ? m_texture.logicalHeight() : m_texture.logicalWidth();
    // An empty texture would make the fmod below divide by zero. At either end stop the phase is
    // fixed at 0.
    if (T <= 0 || m_deflection == 1.0 || m_deflection == -1.0) {
        m_textureOffset = 0;
        return;
    }
    // Brings the offset into the range above -T up to 0, so tiling starts at or before the edge.
    // With T = 30 and the button at 100 the remainder is 10 and the offset -20, which is the same
    // phase.
    const double r = std::fmod(double(m_buttonPos), double(T));
    m_textureOffset = r > 0 ? r - T : r;
}

void SwitcherGraphicsSliderWheel::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    m_animation->stop(); // a new grab ends the spring-back
    m_held = true;
    // This is an explicit grab, which outlasts the button's release, so letGo() has to hand it
    // back.
    grabMouse();
    setCursor(Qt::ClosedHandCursor);
    m_lastPos = event->pos();
}

void SwitcherGraphicsSliderWheel::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_held)
        return;
    const QPointF pos = event->pos();
    const double moved = axis(pos) - axis(m_lastPos);
    // Advanced even during the pause, so movement made in that time is dropped instead of arriving
    // as one jump when the pause ends.
    m_lastPos = pos;
    if (m_pause.isActive())
        return;
    const double half = extent() / 2;
    if (half <= 0)
        return;
    // Dragging half the length is a full deflection: with a length of 200, moving 25 adds 0.25.
    // Movement past an end is lost, so turning back takes effect at once.
    m_deflection = std::min(1.0, std::max(-1.0, m_deflection + moved / half));
    // Crossing the centre stops the wheel there for a moment.
    if ((m_lastReported < 0 && m_deflection >= 0) || (m_lastReported > 0 && m_deflection <= 0)) {
        // For instance, after a report of 0.1 a move to -0.2 is cut to 0 and reported as 0. The
        // next move after the pause then starts from the centre, and since m_lastReported is 0
        // neither side of the test holds it back again.
        m_deflection = 0;
        m_pause.start(kPauseMs);
    }
    // A wheel caught in mid spring-back has a deflection while m_lastReported is 0, so its first
    // move reports the deflection it was caught at plus that move.
    if (m_deflection != m_lastReported)
        emit valueChanged(m_deflection);
    m_lastReported = m_deflection;
    update();
}

void SwitcherGraphicsSliderWheel::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    letGo();
}

// Reached when the grab is lost from outside, and also when letGo() itself gives it back; in that
// case m_held is already false and the second call returns.
void SwitcherGraphicsSliderWheel::ungrabMouseEvent(QEvent* event)
{
    QGraphicsWidget::ungrabMouseEvent(event);
    letGo(true);
}

void SwitcherGraphicsSliderWheel::letGo(bool grabGone)
{
    if (!m_held)
        return;
    // Cleared before the signal and the release of the grab, since both can lead back here. That
    // is what keeps the final 0 from going out twice.
    m_held = false;
    if (m_lastReported != 0) { // a click that deflected nothing sends nothing
        m_lastReported = 0;
        emit valueChanged(0);
    }
    if (!grabGone) // the scene is taking it: a second ungrab would take another item's
        releaseMouseGrab(this);
    setCursor(Qt::ArrowCursor);
    m_animation->stop();
    // Starts from where the wheel stands now, so the picture glides back while the owner has
    // already been told 0.
    m_animation->setStartValue(m_deflection);
    m_animation->setEndValue(0.0);
    m_animation->setDuration(kSpringBackMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_animation->start();
}

// Left unaccepted, so the scene can offer the event to an item beneath.
void SwitcherGraphicsSliderWheel::wheelEvent(QGraphicsSceneWheelEvent* event) { event->ignore(); }

void SwitcherGraphicsSliderWheel::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    // Recomputed at each paint, so a new size or an animation step needs no more than an update().
    calculateButtonOffset();
    const qreal w = size().width();
    const qreal h = size().height();
    const bool vertical = m_orientation == Qt::Vertical;
    painter->save();
    if (!m_background.isNull())
        painter->drawPixmap(QRectF(0, 0, m_background.logicalWidth(), int(h)), m_background,
                            QRectF(m_background.rect()));
    SwitcherPainter sp(painter);
    if (!m_texture.isNull())
        sp.drawTiledPixmap(QRectF(1, 1, w - 2, h - 2), m_texture,
                           vertical ? QPointF(0, m_textureOffset) : QPointF(m_textureOffset, 0));
    if (!m_button.isNull()) {
        // Source replaces what lies beneath, alpha included, so the texture does not show through
        // the button's translucent pixels.
        painter->setCompositionMode(QPainter::CompositionMode_Source);
        const int bw = m_button.logicalWidth();
        const int bh = m_button.logicalHeight();
        const QPointF at = vertical ? QPointF(std::trunc(w / 2 - bw / 2), m_buttonPos - bh / 2)
                                    : QPointF(m_buttonPos - bw / 2, std::trunc(h / 2 - bh / 2));
        painter->drawPixmap(at, m_button);
    }
    if (!m_overlay.isNull()) {
        // Multiply can only darken, so the overlay shades texture and button together. It must
        // come last, and restore() puts the composition mode back.
        painter->setCompositionMode(QPainter::CompositionMode_Multiply);
        painter->drawPixmap(QRectF(0, 0, m_overlay.logicalWidth(), int(h)), m_overlay, QRectF(m_overlay.rect()));
    }
    painter->restore();
}

// ---- SwitcherGraphicsWheel ----------------------------------------------------------------------

SwitcherGraphicsWheel::SwitcherGraphicsWheel(Qt::Orientation, QGraphicsItem* parent) : QGraphicsWidget(parent) {}

SwitcherGraphicsWheel::SwitcherGraphicsWheel(Qt::Orientation, const SwitcherPixmap& background,
                                             const SwitcherPixmap& texture, const SwitcherPixmap& overlay,
                                             QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_texture(texture), m_overlay(overlay)
{
    setBackground(background);
}

void SwitcherGraphicsWheel::setBackground(const SwitcherPixmap& background)
{
    m_background = background;
    setMinimumSize(background.logicalSize());
    setPreferredSize(minimumSize());
}

// The four numbers are added to the left, top, right and bottom edges of the texture's area in
// paint(). On a 100 by 20 wheel, 2, 2, -2, -2 leaves the area from (2, 2) to (98, 18).
void SwitcherGraphicsWheel::setClipAdjustment(double dx1, double dy1, double dx2, double dy2)
{
    m_clip[0] = dx1;
    m_clip[1] = dy1;
    m_clip[2] = dx2;
    m_clip[3] = dy2;
}

// Returns the drag flag, the offset and the clip to their starting values and keeps the pixmaps.
void SwitcherGraphicsWheel::init()
{
    m_dragging = false;
    m_textureOffset = 0;
    std::fill(m_clip, m_clip + 4, 0.0);
}

// Brings an offset to a whole pixel above -T and up to 0, so it cannot grow however long the wheel
// is turned. With T = 40, 45 becomes -35 and -45 becomes -5.
double SwitcherGraphicsWheel::wrap(double offset) const
{
    const int T = m_texture.logicalWidth();
    // Without a texture there is no period to divide by, and an infinite or NaN offset would
    // otherwise stick in m_textureOffset.
    if (T <= 0 || !std::isfinite(offset))
        return 0;
    const double r = std::fmod(std::trunc(offset), double(T));
    return r > 0 ? r - T : r;
}

void SwitcherGraphicsWheel::addToTextureOffset(double pixels) { m_textureOffset = wrap(m_textureOffset + pixels); }

void SwitcherGraphicsWheel::relativeMove(double rel)
{
    // While dragged the wheel has already shifted its own texture, and an echo of that movement
    // would shift it twice.
    if (m_dragging)
        return;
    m_textureOffset = wrap(m_textureOffset + rel * size().width());
    update();
}

void SwitcherGraphicsWheel::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    grabMouse();
    m_dragging = true;
    // The keys held at the press count for the whole drag; pressing or letting go of one midway
    // changes nothing.
    m_modifiers = event->modifiers();
    m_lastX = event->pos().x();
    setCursor(Qt::ClosedHandCursor);
}

void SwitcherGraphicsWheel::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    // Cleared before the grab is released, so an ungrab event that follows finds no drag to end.
    m_dragging = false;
    releaseMouseGrab(this);
    m_modifiers = Qt::NoModifier;
    setCursor(Qt::ArrowCursor);
}

void SwitcherGraphicsWheel::ungrabMouseEvent(QEvent* event)
{
    QGraphicsWidget::ungrabMouseEvent(event);
    if (!m_dragging)
        return;
    m_dragging = false;
    m_modifiers = Qt::NoModifier;
    setCursor(Qt::ArrowCursor);
}

void SwitcherGraphicsWheel::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging)
        return;
    const double x = event->pos().x();
    const double dx = x - m_lastX;
    m_lastX = x;
    m_textureOffset = wrap(m_textureOffset + dx);
    // Reported as a fraction of the width, so 10 pixels to the right on a wheel 200 wide give
    // 0.05. The width test keeps the division from failing.
    if (dx != 0 && size().width() > 0) {
        emit relativeMovement(dx / size().width(), m_modifiers);
        update();
    }
}

void SwitcherGraphicsWheel::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    // Accepted even when nothing moves, so a wheel turn over the control does not reach an item
    // beneath.
    event->accept();
    if (m_dragging || event->delta() == 0 || size().width() <= 0)
        return;
    // Only the sign of delta counts: each event moves one pixel, to the left for a positive delta.
    // On a width of 200 that reports -0.005.
    const double step = event->delta() > 0 ? -1 : 1;
    m_textureOffset = wrap(m_textureOffset + step);
    // The keys come from the event, because m_modifiers is filled only during a drag.
    emit relativeMovement(step / size().width(), event->modifiers());
    update();
}

void SwitcherGraphicsWheel::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    painter->save();
    if (!m_background.isNull())
        painter->drawPixmap(QPointF(0, 0), m_background);
    if (!m_texture.isNull()) {
        SwitcherPainter sp(painter);
        const QRectF area =
            QRectF(QPointF(0, 0), size()).adjusted(m_clip[0], m_clip[1], m_clip[2], m_clip[3]);
        sp.drawTiledPixmap(area, m_texture, QPointF(m_textureOffset, 0));
    }
    if (!m_overlay.isNull()) {
        painter->setCompositionMode(QPainter::CompositionMode_Multiply);
        painter->drawPixmap(QPointF(0, 0), m_overlay);
    }
    painter->restore();
}

// ---- SwitcherGraphicsSpinBox --------------------------------------------------------------------

SwitcherGraphicsSpinBox::SwitcherGraphicsSpinBox(Qt::Orientation orientation, QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_orientation(orientation)
{
    init();
}

SwitcherGraphicsSpinBox::SwitcherGraphicsSpinBox(Qt::Orientation orientation, const SwitcherPixmap& leftNormal,
                                                 const SwitcherPixmap& leftHover, const SwitcherPixmap& leftPressed,
                                                 const SwitcherPixmap& rightNormal, const SwitcherPixmap& rightHover,
                                                 const SwitcherPixmap& rightPressed, QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_orientation(orientation), m_leftNormal(leftNormal), m_leftHover(leftHover),
      m_leftPressedPixmap(leftPressed), m_rightNormal(rightNormal), m_rightHover(rightHover),
      m_rightPressedPixmap(rightPressed)
{
    init();
}

void SwitcherGraphicsSpinBox::init()
{
    m_current = -1;
    m_hovered = m_leftPressed = m_rightPressed = false;
    m_font = SwitcherFont(9, 2, false);
    m_pen = QPen(ColourPalette::kBonesGrey);
    setAcceptHoverEvents(true);
    // Presses of other buttons are not delivered here, so the press handler needs no test of its
    // own.
    setAcceptedMouseButtons(Qt::LeftButton);
    setFocusPolicy(Qt::NoFocus);
    m_boxWidth = 60;
    updateSize();
    updateLayout();
}

void SwitcherGraphicsSpinBox::setNormalPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& right)
{
    m_leftNormal = left;
    m_rightNormal = right;
    updateSize();
}

void SwitcherGraphicsSpinBox::setHoverPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& right)
{
    m_leftHover = left;
    m_rightHover = right;
    updateSize();
}

void SwitcherGraphicsSpinBox::setPressedPixmaps(const SwitcherPixmap& left, const SwitcherPixmap& right)
{
    m_leftPressedPixmap = left;
    m_rightPressedPixmap = right;
    updateSize();
}

void SwitcherGraphicsSpinBox::setBoxWidth(int width)
{
    m_boxWidth = width;
    updateSize();
}

// Takes the minimum height from the first pixmap that has a size, in the order listed, and the
// width from m_boxWidth alone. With no pixmap yet the old minimum height stays.
void SwitcherGraphicsSpinBox::updateSize()
{
    for (const SwitcherPixmap* p : {&m_leftNormal, &m_leftHover, &m_leftPressedPixmap, &m_rightNormal, &m_rightHover,
                                    &m_rightPressedPixmap}) {
        if (!p->logicalSize().isEmpty()) {
            setMinimumHeight(p->logicalHeight());
            break;
        }
    }
    // Read back after the minimum is set, so the preferred size follows it; the order of the two
    // matters.
    setPreferredHeight(effectiveSizeHint(Qt::MinimumSize).height());
    setMinimumWidth(m_boxWidth);
    setPreferredWidth(effectiveSizeHint(Qt::MinimumSize).width());
}

// Places both buttons and gives the text the room between them. The hover pixmaps set the click
// areas, so without them the rectangles are empty and take no click. At 60 by 20 with 16 by 16
// pixmaps the left button is at (0, 2), the right at (44, 2) and the text is 28 wide.
void SwitcherGraphicsSpinBox::updateLayout()
{
    const qreal w = size().width();
    const qreal h = size().height();
    const int lw = m_leftHover.logicalWidth();
    const int lh = m_leftHover.logicalHeight();
    const int rw = m_rightHover.logicalWidth();
    const int rh = m_rightHover.logicalHeight();
    m_leftRect = QRectF(0, std::trunc(h / 2 - lh / 2), lw, lh);
    m_rightRect = QRectF(std::trunc(w - rw), std::trunc(h / 2 - rh / 2), rw, rh);
    m_textRect = QRectF(lw, 0, w - rw - lw, h);
}

void SwitcherGraphicsSpinBox::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    updateLayout();
}

QString SwitcherGraphicsSpinBox::currentText() const
{
    return m_current >= 0 && m_current < m_values.size() ? m_values[m_current] : QString();
}

// Selects the first text without emitting. Together with setCurrent() this keeps m_current at -1
// for an empty list and at a valid index otherwise.
void SwitcherGraphicsSpinBox::setValues(QStringList values)
{
    m_values = values;
    m_current = m_values.isEmpty() ? -1 : 0;
    update();
}

void SwitcherGraphicsSpinBox::setCurrent(int index)
{
    // Out-of-range indexes go to the nearest end: of three texts, 7 selects the last and -4 the
    // first. No signal is sent, so an owner may call this from its valueChanged handler.
    m_current = m_values.isEmpty() ? -1 : std::min(std::max(index, 0), int(m_values.size()) - 1);
    update();
}

void SwitcherGraphicsSpinBox::setCurrent(const QString& text)
{
    // With duplicates the first match is taken; a text not in the list leaves the selection alone.
    const int i = m_values.indexOf(text);
    if (i >= 0)
        m_current = i;
    update();
}

// Emits the wish and leaves m_current as it is; the shown text changes when the owner calls
// setCurrent(). In a list of one text the wrap leads back to the current one and nothing is sent.
void SwitcherGraphicsSpinBox::request(int candidate)
{
    if (candidate != m_current && candidate >= 0 && candidate < m_values.size())
        emit valueChanged(candidate, m_values[candidate]);
}

void SwitcherGraphicsSpinBox::spin(int steps)
{
    const int n = m_values.size();
    if (steps == 0 || n == 0)
        return;
    // However large steps is, it counts as one. With four texts, -3 at index 0 gives -1 and wraps
    // to 3, and 1 at index 3 gives 4 and wraps to 0.
    int candidate = m_current + std::min(std::max(steps, -1), 1);
    if (candidate < 0)
        candidate = n - 1;
    else if (candidate >= n)
        candidate = 0;
    request(candidate);
}

void SwitcherGraphicsSpinBox::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsWidget::hoverEnterEvent(event);
    m_hovered = true;
    update();
}

void SwitcherGraphicsSpinBox::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    QGraphicsWidget::hoverLeaveEvent(event);
    m_hovered = false;
    update();
}

void SwitcherGraphicsSpinBox::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes this item the scene's mouse grabber, so the release arrives here
    // too.
    event->accept();
    m_leftPressed = m_leftRect.contains(event->pos());
    m_rightPressed = m_rightRect.contains(event->pos());
    update();
}

void SwitcherGraphicsSpinBox::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    const int n = m_values.size();
    const int c = m_current;
    if (n > 0) {
        // The button pressed decides, not the place of the release. With three texts, the left
        // button at index 0 asks for 2 and the right button at index 2 asks for 0.
        if (m_leftPressed)
            request(c <= 0 ? n - 1 : (c <= n ? c - 1 : 0));
        else if (m_rightPressed)
            request(c < -1 ? n - 1 : (c + 1 < n ? c + 1 : 0));
    }
    // Cleared here, so the ungrab event that ends a normal click finds no press to cancel.
    m_leftPressed = m_rightPressed = false;
    update();
}

void SwitcherGraphicsSpinBox::ungrabMouseEvent(QEvent* event)
{
    // A press whose grab went (hidden, disabled, out of its scene) steps nothing.
    QGraphicsWidget::ungrabMouseEvent(event);
    if (m_leftPressed || m_rightPressed) {
        m_leftPressed = m_rightPressed = false;
        update();
    }
}

void SwitcherGraphicsSpinBox::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    painter->save();
    // The buttons are drawn only under the pointer; the text below does not depend on it.
    if (m_hovered) {
        painter->drawPixmap(m_leftRect.topLeft(), m_leftPressed ? m_leftPressedPixmap : m_leftHover);
        painter->drawPixmap(m_rightRect.topLeft(), m_rightPressed ? m_rightPressedPixmap : m_rightHover);
    }
    if (m_current >= 0 && m_current < m_values.size()) {
        painter->setFont(m_font);
        painter->setPen(m_pen);
        painter->setOpacity(0.9);
        painter->drawText(m_textRect, Qt::AlignCenter, m_values[m_current]);
    }
    painter->restore();
}

// ---- SwitcherDial -------------------------------------------------------------------------------

const QSize SwitcherDial::kDefaultSize(50, 50);

SwitcherDial::SwitcherDial(QWidget* parent, bool centred) : QAbstractSlider(parent)
{
    setFixedSize(kDefaultSize);
    setValue(centred ? 180 : 0);
    connect(this, &QAbstractSlider::valueChanged, this, &SwitcherDial::onValueChanged);
    // Held down by its owner rather than by a press: what the hold changes is not known here.
    connect(this, &QAbstractSlider::sliderPressed, this, [this] {
        if (!m_pressing)
            m_movedSincePress = true;
    });
    // The value was set before the slot was connected, so the first angle has to be worked out
    // here.
    updateRotationValue();
}

void SwitcherDial::setBackgroundPixmap(const SwitcherPixmap& pixmap)
{
    m_background = pixmap;
    setFixedSize(pixmap.isNull() ? kDefaultSize : pixmap.logicalSize());
}

void SwitcherDial::setBackgroundPixmaps(const SwitcherPixmap& normal, const SwitcherPixmap& disabled)
{
    m_backgroundDisabled = disabled;
    setBackgroundPixmap(normal);
}

void SwitcherDial::setDialPixmaps(const SwitcherPixmap& normal, const SwitcherPixmap& disabled)
{
    m_knob = normal;
    m_knobDisabled = disabled;
}

void SwitcherDial::setRotationMinimum(int degrees)
{
    m_minAngle = degrees;
    updateRotationValue();
}

void SwitcherDial::setRotationMaximum(int degrees)
{
    m_maxAngle = degrees;
    updateRotationValue();
}

// Maps the value linearly from its range onto the two angles and drops the fraction. With 0 to 100
// on 0 to 360 degrees, 25 gives 90 and 33 gives 118, from 118.8. A maximum angle below the minimum
// turns the knob the other way.
void SwitcherDial::updateRotationValue()
{
    if (maximum() == minimum()) {
        m_angle = m_minAngle; // an empty range keeps the knob at the minimum angle
        return;
    }
    // The range is computed in double, as the difference of two far apart int limits could
    // overflow.
    const double a = m_minAngle + double(m_maxAngle - m_minAngle) / (double(maximum()) - minimum()) *
                                      (double(value()) - minimum());
    m_angle = int(std::trunc(a));
}

void SwitcherDial::onValueChanged(int)
{
    updateRotationValue();
    update();
}

// QAbstractSlider calls this before it emits valueChanged, so handlers of that signal already see
// movedSincePress(). A setValue() from the owner during a hold counts as well as a drag.
void SwitcherDial::sliderChange(SliderChange change)
{
    QAbstractSlider::sliderChange(change);
    if (change == SliderValueChange && isSliderDown())
        m_movedSincePress = true;
    if (change == SliderRangeChange) { // the same value may stand at another angle now
        updateRotationValue();
        update();
    }
}

void SwitcherDial::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    m_lastX = qRound(event->localPos().x());
    m_lastY = qRound(event->localPos().y());
    // Must come before setSliderDown(), which emits sliderPressed at once. m_pressing tells the
    // handler connected in the constructor that this hold comes from a press; without it each
    // click would count as moved.
    m_movedSincePress = false;
    m_pressing = true;
    setSliderDown(true);
    m_pressing = false;
}

void SwitcherDial::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Emits sliderReleased. If endHold() came first the dial is already up and no second signal
    // follows.
    setSliderDown(false);
}

void SwitcherDial::endHold()
{
    if (!isSliderDown())
        return;
    // Cleared first, because sliderReleased goes out inside the next call and its handler reads
    // the flag.
    m_movedSincePress = false;
    setSliderDown(false);
}

bool SwitcherDial::event(QEvent* event)
{
    // Hidden or disabled while held: the hold ends there.
    if (SliderHandleGrab::endsHold(this, event))
        endHold();
    return QAbstractSlider::event(event);
}

void SwitcherDial::mouseMoveEvent(QMouseEvent* event)
{
    // After endHold() the button may still be down, but the slider is not, so the rest of that
    // drag is ignored.
    if (!(event->buttons() & Qt::LeftButton) || !isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    // One pixel is one unit of value along the dial's orientation, to the right or downwards for
    // more. setValue() limits the sum: at 98 with a maximum of 100, 5 pixels give 100.
    const int change = orientation() == Qt::Horizontal ? x - m_lastX : y - m_lastY;
    if (change != 0)
        setValue(value() + change);
    // Advanced even when the value is at its limit, so turning back works at once without first
    // undoing the overshoot.
    m_lastX = x;
    m_lastY = y;
}

// Swallowed, so the wheel neither turns the dial nor scrolls a view around it.
void SwitcherDial::wheelEvent(QWheelEvent* event) { event->accept(); }

void SwitcherDial::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const bool off = !isEnabled();
    // Without a disabled pixmap the normal one is used for a disabled dial.
    const SwitcherPixmap& bg = off && !m_backgroundDisabled.isNull() ? m_backgroundDisabled : m_background;
    const SwitcherPixmap& knob = off && !m_knobDisabled.isNull() ? m_knobDisabled : m_knob;
    if (!bg.isNull())
        p.drawPixmap(0, 0, bg);
    if (!knob.isNull()) {
        // Rotation works about the origin, so the knob's centre is moved there and back again
        // around it. Halving by 2.0 keeps the centre exact for odd sizes.
        const QPointF c(knob.logicalWidth() / 2.0, knob.logicalHeight() / 2.0);
        p.translate(c);
        p.rotate(m_angle);
        p.translate(-c);
        p.drawPixmap(0, 0, knob);
    }
    if (!m_shadow.isNull()) {
        // Drops the knob's rotation, so the shadow stays still while the knob turns.
        p.resetTransform();
        p.setOpacity(0.5);
        p.drawPixmap(0, 0, m_shadow);
    }
    p.restore();
}
