/*
 * Two mouse-driven controls: a disc with a draggable handle that picks a direction and an
 * altitude, and a wheel whose texture slides sideways and which reports movement rather than a
 * value. The disc keeps its handle in polar form, an angle in radians and a distance in pixels
 * from the centre, and converts to degrees and altitude on request. Only user input emits signals;
 * the setters just repaint. Both override event() to end a drag that SliderHandleGrab reports as
 * over, since a release may not arrive then.
 */
#include "DirectionalWidget.h"

#include "SliderHandleGrab.h"
#include "SwitcherPainter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>

// --- DirectionalWidget -----------------------------------------------------------------------------

DirectionalWidget::DirectionalWidget(QWidget* parent)
    : QWidget(parent),
      m_disc(QStringLiteral(":/Sidebar_Light_Source.png")),
      m_discDisabled(QStringLiteral(":/Sidebar_Light_Source_Disabled.png")),
      m_handle(QStringLiteral(":/Sidebar_Light_Source_Sun_Default.png")),
      m_handleHeld(QStringLiteral(":/Sidebar_Light_Source_Sun_Push.png"))
{
    // The extra 8 pixels leave a margin of 4 on each side, which widgetRadius subtracts and
    // paintEvent uses as the disc's origin.
    setFixedSize(m_disc.logicalSize() + QSize(8, 8));
    setStyleSheet(QStringLiteral("background: transparent;"));
}

int DirectionalWidget::widgetRadius() const
{
    return qMin(int(height() * 0.5 - 4), int(width() * 0.5 - 4));
}

// Limits the handle to 90 percent of the radius, so dragging cannot take the altitude below about
// 0.1.
double DirectionalWidget::maxFocalRadius() const { return 0.9 * widgetRadius(); }

// Screen angles start at the right and grow clockwise, as y points down; degrees start at the top
// and grow anticlockwise. Left is 90, bottom 180, right 270, and a handle dragged exactly to the
// top reads 360, not 0.
double DirectionalWidget::getDegrees() const { return m_angle * -360.0 / (2 * M_PI) + 270.0; }

void DirectionalWidget::setDegrees(double degrees)
{
    m_angle = (270.0 - degrees) / 360.0 * 2 * M_PI;
    update();
}

// 1 at the centre, falling to 0 at the full radius. A widget too small to have a radius reports 1
// instead of dividing by zero.
double DirectionalWidget::getAlt() const
{
    const int r = widgetRadius();
    return r > 0 ? 1.0 - m_distance / r : 1.0;
}

// Not clamped, and stored in pixels, so it depends on the widget's size at the time of the call: a
// radius of 60 and an altitude of 0.25 give a distance of 45.
void DirectionalWidget::setAlt(double alt)
{
    m_distance = widgetRadius() * (1.0 - alt);
    update();
}

void DirectionalWidget::setValue(double degrees, double alt)
{
    setDegrees(degrees);
    setAlt(alt);
}

// Also asks for the real button state, so a drag flag left standing without a button down does not
// count.
bool DirectionalWidget::isMouseDown() const { return m_dragging && QApplication::mouseButtons() != Qt::NoButton; }

// The caller must preset the angle, because it is left untouched at the exact centre.
void DirectionalWidget::cartesianToPolarCoordinates(double x, double y, double* angle, double* distance) const
{
    const double dx = x - width() * 0.5;
    const double dy = y - height() * 0.5;
    *distance = std::sqrt(dx * dx + dy * dy);
    if (dx == 0 && dy == 0)
        return; // no direction at the centre: the angle stays as it was
    // Handles the vertical apart to avoid dividing by zero. atan covers only the right half, so pi
    // is added on the left, giving angles from -pi/2 up to just under 3pi/2.
    if (dx == 0)
        *angle = dy > 0 ? M_PI / 2 : -M_PI / 2;
    else
        *angle = std::atan(dy / dx) + (dx < 0 ? M_PI : 0);
}

void DirectionalWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->localPos().toPoint();
    double angle = m_angle;
    double distance = 0;
    cartesianToPolarCoordinates(p.x(), p.y(), &angle, &distance);
    if (distance > maxFocalRadius()) {
        // A press outside the handle's reach is passed on to the parent and starts no drag.
        event->ignore();
        return;
    }
    event->accept();
    // Set before the signal, so a slot that asks isMouseDown learns that a drag is under way.
    m_dragging = true;
    m_angle = angle;
    m_distance = distance;
    emit valueChanged();
    update();
}

void DirectionalWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint p = event->localPos().toPoint();
    double angle = m_angle;
    double distance = 0;
    cartesianToPolarCoordinates(p.x(), p.y(), &angle, &distance);
    m_angle = angle;
    // Unlike a press, a drag that leaves the disc is held at the limit, and the handle keeps
    // following the pointer's direction.
    m_distance = qMin(distance, maxFocalRadius());
    emit valueChanged();
    update();
}

bool DirectionalWidget::event(QEvent* event)
{
    // Hidden (with its palette or page) or disabled while held: the drag ends where it is.
    if (m_dragging && SliderHandleGrab::endsHold(this, event)) {
        m_dragging = false;
        update();
    }
    return QWidget::event(event);
}

void DirectionalWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    event->accept();
    m_dragging = false;
    update();
}

void DirectionalWidget::paintEvent(QPaintEvent*)
{
    SwitcherPainter p(this);
    p->drawPixmap(4, 4, isEnabled() ? m_disc : m_discDisabled);
    if (!isEnabled())
        return;
    const SwitcherPixmap& handle = m_dragging ? m_handleHeld : m_handle;
    // Turns the polar position back into widget coordinates; the picture is then shifted by half
    // its size to centre it there.
    const QPointF centre(width() * 0.5 + std::cos(m_angle) * m_distance, height() * 0.5 + std::sin(m_angle) * m_distance);
    p->drawPixmap(QPointF(centre.x() - handle.logicalWidth() * 0.5, centre.y() - handle.logicalHeight() * 0.5), handle);
}

// --- SwitcherScrollWheel ---------------------------------------------------------------------------

SwitcherScrollWheel::SwitcherScrollWheel(QWidget* parent) : QWidget(parent) { init(); }

SwitcherScrollWheel::SwitcherScrollWheel(const SwitcherPixmap& background, const SwitcherPixmap& texture,
                                         const SwitcherPixmap& overlay, QWidget* parent)
    : QWidget(parent), m_background(background), m_texture(texture), m_overlay(overlay)
{
    init();
    setMinimumSize(background.logicalSize());
}

// Shared by both constructors. Insets of zero let the texture fill the whole widget.
void SwitcherScrollWheel::init()
{
    m_dragging = false;
    m_offset = 0;
    for (double& inset : m_insets)
        inset = 0;
}

void SwitcherScrollWheel::setBackground(const SwitcherPixmap& normal, const SwitcherPixmap& disabled)
{
    m_background = normal;
    m_backgroundDisabled = disabled;
    setMinimumSize(normal.logicalSize());
    update();
}

void SwitcherScrollWheel::setTexture(const SwitcherPixmap& normal, const SwitcherPixmap& disabled)
{
    m_texture = normal;
    m_textureDisabled = disabled;
    update();
}

void SwitcherScrollWheel::setOverlay(const SwitcherPixmap& normal, const SwitcherPixmap& disabled)
{
    m_overlay = normal;
    m_overlayDisabled = disabled;
    update();
}

// The insets are offsets added to the edges, so right and bottom shrink the texture area when
// negative: at a width of 200, left 5 and right -5 draw from 5 to 195.
void SwitcherScrollWheel::setClipAdjustment(double left, double top, double right, double bottom)
{
    m_insets[0] = left;
    m_insets[1] = top;
    m_insets[2] = right;
    m_insets[3] = bottom;
    update();
}

// Keeps the offset above -tw and at most 0, so it cannot grow without bound and the repeating
// pattern looks the same. With a texture 40 wide, moving from 0 by 15 gives 15, which becomes -25.
// The width comes from the normal texture, even while disabled.
void SwitcherScrollWheel::moveTexture(int dx)
{
    const int tw = m_texture.logicalWidth();
    if (tw <= 0)
        return; // no texture: nothing slides
    m_offset = (m_offset + dx) % tw;
    if (m_offset > 0)
        m_offset -= tw;
}

// Slides the picture without emitting a movement signal, so calling it from a slot of those
// signals causes no loop.
void SwitcherScrollWheel::addToTextureOffset(int pixels)
{
    moveTexture(pixels);
    update();
}

void SwitcherScrollWheel::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // The grab keeps moves coming once the pointer leaves the wheel.
    grabMouse();
    QApplication::setOverrideCursor(Qt::ClosedHandCursor);
    m_dragging = true;
    m_last = event->localPos().toPoint();
    // The modifiers held at the press apply to the whole drag; later key changes are not read.
    m_modifiers = event->modifiers();
}

void SwitcherScrollWheel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    const QPoint p = event->localPos().toPoint();
    const int dx = p.x() - m_last.x();
    if (dx < 20) {
        moveTexture(dx);
        if (dx != 0) {
            emit absoluteMovement(dx, m_modifiers);
            // A fraction of the widget's width: 10 pixels on a wheel 200 wide report 0.05.
            emit relativeMovement(width() > 0 ? double(dx) / width() : 0.0, m_modifiers);
            update();
        }
    }
    // Updated on each move, so dx is the step since the last event, not the distance from the
    // press.
    m_last = p;
}

void SwitcherScrollWheel::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    releaseMouse();
    endDrag();
}

// Runs from the release and from event(). The cursor is restored only while a drag is active, so a
// late release after a forced end does not remove a cursor set by other code.
void SwitcherScrollWheel::endDrag()
{
    if (m_dragging)
        QApplication::restoreOverrideCursor();
    m_dragging = false;
    m_modifiers = Qt::NoModifier;
}

bool SwitcherScrollWheel::event(QEvent* event)
{
    // Hidden or disabled while dragged: the grab goes and nothing more moves.
    if (m_dragging && SliderHandleGrab::endsHold(this, event)) {
        releaseMouse();
        endDrag();
    }
    return QWidget::event(event);
}

// Follows the axis with the larger turn and moves by one pixel whatever its size: a delta of (0,
// -120) gives step 1, or 0.005 on a wheel 200 wide. Ignored during a drag.
void SwitcherScrollWheel::wheelEvent(QWheelEvent* event)
{
    if (m_dragging)
        return;
    const QPoint delta = event->angleDelta();
    const int dominant = qAbs(delta.x()) > qAbs(delta.y()) ? delta.x() : delta.y();
    const int step = dominant <= 0 ? 1 : -1;
    moveTexture(step);
    emit absoluteMovement(step, event->modifiers());
    emit relativeMovement(width() > 0 ? double(step) / width() : 0.0, event->modifiers());
    update();
}

void SwitcherScrollWheel::paintEvent(QPaintEvent*)
{
    const bool disabled = !isEnabled();
    // Falls back on the normal picture when no disabled one was set.
    auto pick = [disabled](const SwitcherPixmap& normal, const SwitcherPixmap& off) -> const SwitcherPixmap& {
        return disabled && !off.isNull() ? off : normal;
    };
    SwitcherPainter p(this);
    const SwitcherPixmap& background = pick(m_background, m_backgroundDisabled);
    if (!background.isNull())
        p->drawPixmap(0, 0, background);
    const SwitcherPixmap& texture = pick(m_texture, m_textureDisabled);
    if (!texture.isNull()) {
        const int l = int(m_insets[0]);
        const int t = int(m_insets[1]);
        const int r = int(m_insets[2]);
        const int b = int(m_insets[3]);
        p.drawTiledPixmap(QRectF(l, t, width() + r - l, height() + b - t), texture, QPointF(m_offset, 0));
    }
    const SwitcherPixmap& overlay = pick(m_overlay, m_overlayDisabled);
    if (!overlay.isNull()) {
        // Multiplying lets white parts of the overlay leave the texture as it is and darker parts
        // shade it, so the overlay must be drawn last.
        p->setCompositionMode(QPainter::CompositionMode_Multiply);
        p->drawPixmap(0, 0, overlay);
    }
}
