/*
 * Draws a pad with a stick and turns mouse drags into a position on two axes. A press on the stick
 * takes the mouse and keyboard, each move is mapped from pixels to a position and emitted, and
 * release, hiding, a scene change or a lost mouse grab all finish in endGrab. Both mappings rest
 * on the origin and range computed from the widget's size, which therefore have to be renewed
 * whenever the size changes. The modifier keys only move the reference points that the next mouse
 * move uses.
 */
#include "CameraControlJoystickWidget.h"

#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "SwitcherPainter.h"

#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace {

double clamp01(double v) { return std::isnan(v) ? 0.0 : std::min(1.0, std::max(0.0, v)); }

} // namespace

CameraControlJoystickWidget::CameraControlJoystickWidget(QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_padTop(QStringLiteral(":/Camera_Pad_background_top.png")),
      m_padMiddle(QStringLiteral(":/Camera_Pad_background_middle.png")),
      m_padBottom(QStringLiteral(":/Camera_Pad_background_bottom.png")),
      m_stick(QStringLiteral(":/Camera_Toggle_Default.png")),
      m_stickGrabbed(QStringLiteral(":/Camera_Toggle_Active.png")),
      m_stickOnAir(QStringLiteral(":/Camera_Toggle_OnAir.png")),
      m_stickOnAirGrabbed(QStringLiteral(":/Camera_Toggle_OnAir.png"))
{
    setAttribute(Qt::WA_NoSystemBackground);
    // Leads from the stick's centre to the image's top-left corner; the image sits 2 pixels lower
    // than centred.
    m_drawOffset = QPointF(-m_stick.logicalWidth() * 0.5, 2 - m_stick.logicalHeight() * 0.5);
    setPreferredWidth(m_padTop.logicalWidth());
    setAcceptedMouseButtons(Qt::LeftButton);
    setFocusPolicy(Qt::StrongFocus);
    updateStickMargin();
}

CameraControlJoystickWidget::~CameraControlJoystickWidget()
{
    // The flag is cleared before the grabs are released, so a call back through ungrabMouseEvent
    // finds nothing to end and emits nothing.
    if (m_grabbed) {
        m_grabbed = false; // nothing is told of a grab that ends with the stick
        ungrabKeyboard();
        releaseMouseGrab(this);
    }
}

void CameraControlJoystickWidget::updateStickMargin()
{
    // Keeps the stick inside the pad by holding its centre half an image from the edges. A 40x40
    // stick in a 200x300 widget gives origin (21, 21) and range (158, 260), so the centre travels
    // from 21 to 179 across and from 21 to 281 down.
    const int a = m_stick.logicalWidth() / 2;
    const int b = m_stick.logicalHeight() / 2;
    m_origin = QPointF(a + 1, b + 1);
    m_range = QPointF(size().width() - 2 * a - 2, size().height() - 2 * b);
}

QPointF CameraControlJoystickWidget::mapFromPosition(QPointF position) const
{
    return QPointF(m_origin.x() + m_range.x() * position.x(), m_origin.y() + m_range.y() * position.y());
}

QPointF CameraControlJoystickWidget::mapToPosition(QPointF pixel) const
{
    auto axis = [](double p, double origin, double range) {
        // A widget no larger than the stick has no travel; 0 is returned instead of dividing by
        // zero or a negative range. With origin 21 and range 158, pixel 100 gives 79 / 158 = 0.5,
        // pixel 5 gives 0 and pixel 190 gives 1.
        if (!(range > 0))
            return 0.0;
        return std::min(std::max(p - origin, 0.0), range) / range;
    };
    return QPointF(axis(pixel.x(), m_origin.x(), m_range.x()), axis(pixel.y(), m_origin.y(), m_range.y()));
}

// During a drag this leaves m_grabOffset alone, so the next mouse move puts the stick back where
// the pointer holds it.
void CameraControlJoystickWidget::setPosition(double xPos, double yPos)
{
    m_x = clamp01(xPos);
    m_y = clamp01(yPos);
    update();
}

void CameraControlJoystickWidget::setX(double xPos)
{
    m_x = clamp01(xPos);
    update();
}

void CameraControlJoystickWidget::setY(double yPos)
{
    m_y = clamp01(yPos);
    update();
}

void CameraControlJoystickWidget::setAlternateStick(bool alt)
{
    m_alternate = alt;
    update();
}

void CameraControlJoystickWidget::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF centre = stickCentre();
    const QPointF d = event->pos() - centre;
    // The hit area is a circle as wide as the stick. An ignored press is offered to the items
    // beneath.
    if (std::hypot(d.x(), d.y()) > m_stick.logicalWidth() / 2) {
        event->ignore();
        return;
    }
    event->accept();
    // With the centre at (100, 100) and a press at (104, 97) the offset is (-4, 3); moving to
    // (120, 97) then puts the centre at (116, 100).
    m_grabOffset = centre - event->pos();
    m_lastMouse = m_anchor = event->pos();
    m_control = m_shift = false;
    m_grabbed = true;
    grabKeyboard();
    grabMouse();
    // A key already down before the keyboard grab sends no press event here, so its state is read
    // from the mouse press.
    m_control = event->modifiers() & Qt::ControlModifier;
    m_shift = event->modifiers() & Qt::ShiftModifier;
    update();
    emit grabChanged(true);
}

void CameraControlJoystickWidget::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_grabbed) {
        event->ignore();
        return;
    }
    event->accept();
    // m_lastMouse keeps the true pointer while p may be constrained; onKeyEvent needs the true one
    // to set a new anchor. Shift wins when both keys are held.
    QPointF p = m_lastMouse = event->pos();
    if (m_shift)
        p.setX(m_anchor.x());
    else if (m_control)
        p.setY(m_anchor.y());
    QPointF q = p + m_grabOffset;
    q.setX(std::min(std::max(q.x(), 0.0), size().width()));
    q.setY(std::min(std::max(q.y(), 0.0), size().height()));
    const QPointF pos = mapToPosition(q);
    m_x = pos.x();
    m_y = pos.y();
    // Emitted for each move of a drag, even when the stick is against its end and the position is
    // the same.
    emit positionChanged(m_x, m_y);
    update();
}

void CameraControlJoystickWidget::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_grabbed) {
        event->ignore();
        return;
    }
    event->accept();
    endGrab(true);
}

void CameraControlJoystickWidget::ungrabMouseEvent(QEvent* event)
{
    QGraphicsWidget::ungrabMouseEvent(event);
    // After a normal release this arrives from within endGrab itself, which has already cleared
    // m_grabbed and so returns at once.
    endGrab(false, true);
}

void CameraControlJoystickWidget::endGrab(bool released, bool grabGone)
{
    if (!m_grabbed)
        return;
    // Both flags are set before the grabs go and before the signal, so a nested call ends early
    // and a slot can read wasLetGo().
    m_grabbed = false;
    m_letGo = !released;
    ungrabKeyboard();
    if (!grabGone) // the scene is taking it: a second ungrab would take another item's
        releaseMouseGrab(this);
    update();
    emit grabChanged(false);
}

// The default handler would treat a double click as another press and grab the stick.
void CameraControlJoystickWidget::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) { event->ignore(); }

void CameraControlJoystickWidget::onKeyEvent(int key, bool pressed)
{
    if (key != Qt::Key_Control && key != Qt::Key_Shift)
        return;
    (key == Qt::Key_Control ? m_control : m_shift) = pressed;
    if (pressed) {
        // The constraint starts where the pointer is now, so the stick does not jump.
        m_anchor = m_lastMouse;
        // Measured afresh, since a lock or the end of travel may have left the stick elsewhere
        // than the old offset says.
        m_grabOffset = stickCentre() - m_lastMouse;
    }
    update();
}

void CameraControlJoystickWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift) {
        event->accept();
        onKeyEvent(event->key(), true);
        return;
    }
    QGraphicsWidget::keyPressEvent(event);
}

void CameraControlJoystickWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift) {
        event->accept();
        onKeyEvent(event->key(), false);
        return;
    }
    QGraphicsWidget::keyReleaseEvent(event);
}

void CameraControlJoystickWidget::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    updateStickMargin();
}

void CameraControlJoystickWidget::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    updateStickMargin();
}

// endGrab with its defaults marks the grab as let go and releases the mouse from here.
QVariant CameraControlJoystickWidget::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Before the change the grabs are still held, so they can be let go here.
    if ((change == ItemVisibleChange && !value.toBool()) || change == ItemSceneChange)
        endGrab();
    return QGraphicsWidget::itemChange(change, value);
}

void CameraControlJoystickWidget::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    SwitcherPainter p(painter);
    const int w = int(size().width());
    const int h = int(size().height());
    painter->drawPixmap(QPointF(0, 0), m_padTop);
    const int bandTop = m_padTop.logicalHeight();
    const int bandBottom = h - m_padBottom.logicalHeight();
    // In a widget shorter than its two end images there is no middle band to tile.
    if (bandBottom > bandTop)
        p.drawTiledPixmap(QRectF(0, bandTop, m_padMiddle.logicalWidth(), bandBottom - bandTop), m_padMiddle,
                          QPointF(0, 0));
    painter->drawPixmap(QPointF(0, bandBottom), m_padBottom);

    // The fixed cross marks the middle of the travel, a dark line with a lighter one beside it.
    const int cy = int(m_origin.y() + m_range.y() / 2);
    const int cx = int(m_origin.x() + m_range.x() / 2);
    p.setPen(ColourPalette::kBlack3);
    p.drawLines({QLine(2, cy, w - 3, cy), QLine(cx, 0, cx, h - 2)});
    p.setPen(ColourPalette::kGrey5);
    p.drawLines({QLine(2, cy + 1, w - 3, cy + 1), QLine(cx + 1, 0, cx + 1, h - 2)});

    const QPointF c = stickCentre();
    const int sx = int(c.x());
    const int sy = int(c.y());
    // Orange marks the line along which the stick can slide: only the vertical one with Shift,
    // only the horizontal one with Control alone, both without a key. As in mouseMoveEvent, Shift
    // outranks Control.
    p.setPen(m_grabbed && !m_shift ? ColourPalette::kDawnOrange : ColourPalette::kGrey3);
    p.drawLines({QLine(2, sy, w - 3, sy)});
    p.setPen(m_grabbed && !(m_control && !m_shift) ? ColourPalette::kDawnOrange : ColourPalette::kGrey3);
    p.drawLines({QLine(sx, 0, sx, h - 2)});

    const SwitcherPixmap& stick =
        m_grabbed ? (m_alternate ? m_stickOnAirGrabbed : m_stickGrabbed) : (m_alternate ? m_stickOnAir : m_stick);
    painter->drawPixmap(c + m_drawOffset, stick);
}
