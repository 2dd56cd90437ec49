/*
 * A joystick for pan and tilt, and the block that places it. A drag sets the knob position, -1 to
 * 1 on each axis; that position passes through a dead zone and a response curve, and leaves as a
 * velocity signal when it changes. Letting go reports zero at once while an animation glides the
 * knob back. Setting the value or running the animation only repaints, so those paths never drive
 * the camera.
 */
#include "CameraControlPanTiltWheel.h"

#include "CameraControlColourAdjust.h"
#include "ColourPalette.h"
#include "GraphicsItems.h"

#include <QGraphicsLinearLayout>
#include <QGraphicsSceneMouseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QtMath>

#include <algorithm>
#include <cmath>

// ---- curves -------------------------------------------------------------------------------------

void ControlEquation::init(double xMin, double xMax, double yMin, double yMax)
{
    m_xMin = xMin;
    m_xMax = xMax;
    m_yMin = yMin;
    m_yMax = yMax;
    // Half the width of the range, which the curves use as full deflection. They do not subtract a
    // midpoint, so the range has to be centred on zero, as -1 to 1 is.
    m_xHalf = (xMax - xMin) * 0.5;
    m_yHalf = (yMax - yMin) * 0.5;
}

// Multiplying by the absolute value keeps the sign that a plain square would lose: with h = 1,
// -0.5 gives -0.25. A zero half-range gives 0 instead of a division by zero.
double ControlEquationQuadratic::curve(double v, double h) { return h == 0 ? 0 : v * std::abs(v) / (h * h); }

QPointF ControlEquationQuadratic::evaluate(const QPointF& value)
{
    return QPointF(curve(value.x(), m_xHalf), curve(value.y(), m_yHalf));
}

// The odd power keeps the sign of v, and the absolute value keeps a negative h from flipping it.
// With h = 1, 0.5 gives 0.125, flatter near the centre than the quadratic.
double ControlEquationCubic::curve(double v, double h) { return h == 0 ? 0 : v * v * v / (std::abs(h) * h * h); }

QPointF ControlEquationCubic::evaluate(const QPointF& value)
{
    return QPointF(curve(value.x(), m_xHalf), curve(value.y(), m_yHalf));
}

void ControlEquationVisca::init(double xMin, double xMax, double yMin, double yMax)
{
    ControlEquation::init(xMin, xMax, yMin, yMax);
    m_quadratic.init(xMin, xMax, yMin, yMax);
    m_cubic.init(xMin, xMax, yMin, yMax);
}

double ControlEquationVisca::curve(double v, double h) const
{
    if (h == 0)
        return 0;
    // In units of the half-range, so that the pieces meet at +-0.6 h.
    const double u = v / h;
    // With h = 1, both pieces give 0.288 at u = 0.6: 1.78 * 0.6 - 0.78 on the line, and (0.36 +
    // 0.216) / 2 as the mean of the two curves. The line then reaches exactly 1 at u = 1.
    double f;
    if (u < -0.6)
        f = h * (1.78 * u + 0.78);
    else if (u > 0.6)
        f = h * (1.78 * u - 0.78);
    else
        f = (ControlEquationQuadratic::curve(v, h) + ControlEquationCubic::curve(v, h)) * 0.5;
    // Squeezes the curve into what is left above a minimum output of 0.05. With h = 1, f becomes
    // 0.95 * f + 0.05, so the smallest movement gives just over 0.05 and full deflection still
    // gives 1.
    const double s = h / (h - 0.05);
    if (f > 1e-6)
        return f / s + 0.05;
    if (f < -1e-6)
        return f / s - 0.05;
    // Around zero the minimum is not added; otherwise a centred knob would still ask for movement.
    return f;
}

QPointF ControlEquationVisca::evaluate(const QPointF& value)
{
    return QPointF(curve(value.x(), m_xHalf), curve(value.y(), m_yHalf));
}

// ---- the wheel ----------------------------------------------------------------------------------

namespace {

// Subtracts the dead zone and stretches the rest, so the output starts from 0 at its edge without
// a jump and still reaches 1. With a k of 0.1, 0.05 gives 0 and 0.55 gives 0.5.
double deadZone(double v)
{
    const double k = CameraControlPanTiltWheel::kDeadZone;
    const double d = v > k ? v - k : v < -k ? v + k : 0.0;
    return d / (1 - k);
}

// Equal within 1e-12 when either side is zero, else relatively within 1e-12.
bool fuzzyEqual(double a, double b)
{
    // The relative test below compares against the smaller magnitude; with a zero on one side it
    // would accept nothing but exact equality.
    if (a == 0 || b == 0)
        return std::abs(a - b) <= 1e-12;
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

// Takes ownership of the curve, which the destructor deletes, so one curve must not be shared
// between wheels. A null curve is allowed: values then leave with only the dead zone applied.
CameraControlPanTiltWheel::CameraControlPanTiltWheel(QGraphicsItem* parent, Qt::WindowFlags flags,
                                                     ControlEquation* curve)
    : QGraphicsWidget(parent, flags),
      m_arrow(QStringLiteral(":/Camera_PTZ_arrow")),
      m_knobDefault(QStringLiteral(":/Camera_Joystick_control_Default.png")),
      m_knobActive(QStringLiteral(":/Camera_Joystick_control_Active.png")),
      m_knobOnAir(QStringLiteral(":/Camera_Joystick_control_OnAir.png")),
      m_centring(new QVariantAnimation(this)),
      m_curve(curve)
{
    if (m_curve)
        m_curve->init(-1, 1, -1, 1);
    setAcceptedMouseButtons(Qt::LeftButton);
    setFlag(QGraphicsItem::ItemIsFocusable);
    m_centring->setDuration(kCentreMs);
    m_centring->setEasingCurve(QEasingCurve::OutQuad);
    m_centring->setEndValue(QPointF(0, 0));
    connect(m_centring, &QVariantAnimation::valueChanged, this, &CameraControlPanTiltWheel::centreKnobAnimationUpdate);
}

CameraControlPanTiltWheel::~CameraControlPanTiltWheel() { delete m_curve; }

QPointF CameraControlPanTiltWheel::valueOf(const QPointF& knob) const
{
    const QPointF scaled(deadZone(knob.x()), deadZone(knob.y()));
    return m_curve ? m_curve->evaluate(scaled) : scaled;
}

double CameraControlPanTiltWheel::travelRadius() const
{
    // How far the knob's centre may move from the wheel's centre. A diameter of 100 and a knob 20
    // wide give 43, so the knob's edge passes the rim by 3. For a very small wheel the result can
    // be zero or negative.
    return (m_diameter - m_knobDefault.logicalWidth()) * 0.5 + 3;
}

QPointF CameraControlPanTiltWheel::getKnobFieldPosition() const
{
    QPointF v = m_knob;
    const double length = std::hypot(v.x(), v.y());
    // Only the drawn position is held to the circle. A knob at (1, 1) is drawn at about (0.71,
    // 0.71), yet the reported value still has full speed on both axes.
    if (length > 1)
        v /= length;
    return centre() + v * travelRadius();
}

void CameraControlPanTiltWheel::updateDiameter()
{
    // Leaves room on opposite sides for an arrow and a gap of 2. An item of 120 by 100 with arrows
    // 8 high gets a diameter of 80.
    m_diameter = std::max(0.0, std::min(size().width(), size().height()) - (2 * m_arrow.logicalHeight() + 4));
}

void CameraControlPanTiltWheel::prepareToPaint() { updateDiameter(); }

void CameraControlPanTiltWheel::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    // The cached path is in item coordinates for the old centre and diameter; emptying it makes
    // the next paint build it again.
    m_ticks = QPainterPath();
    updateDiameter();
}

void CameraControlPanTiltWheel::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    m_ticks = QPainterPath();
    updateDiameter();
}

// Takes a knob position, not a curve output, and clamps it. No signal follows, so a caller can
// show a position without echoing it back.
void CameraControlPanTiltWheel::setValue(QPointF value)
{
    m_knob = QPointF(std::clamp(value.x(), -1.0, 1.0), std::clamp(value.y(), -1.0, 1.0));
    update();
}

void CameraControlPanTiltWheel::setOnAir(bool onAir)
{
    m_onAir = onAir;
    update();
}

void CameraControlPanTiltWheel::centreKnobAnimationUpdate(QVariant value)
{
    m_knob = value.toPointF();
    update();
}

void CameraControlPanTiltWheel::notifyPositionUpdate(const QPointF& value)
{
    // Set even when nothing is emitted, because paint picks the knob image from it. Inside the
    // dead zone the value is zero, so the knob counts as not moving.
    m_moving = !(std::abs(value.x()) <= 1e-12 && std::abs(value.y()) <= 1e-12);
    if (!fuzzyEqual(value.x(), m_lastReported.x()) || !fuzzyEqual(value.y(), m_lastReported.y()))
        emit valueChanged(value);
    m_lastReported = value;
}

void CameraControlPanTiltWheel::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF p = event->pos();
    if (QLineF(p, centre()).length() > m_diameter * 0.5) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF knob = getKnobFieldPosition();
    // A press inside the wheel but off the knob is accepted without a grab, so items below do not
    // get it and the knob stays put.
    if (QLineF(p, knob).length() > m_knobDefault.logicalWidth() / 2)
        return;
    // A glide still running would go on overwriting the knob position during the drag.
    m_centring->stop();
    m_grabbed = true;
    grabMouse();
    grabKeyboard();
    // Keeps the knob from jumping to the cursor. With the knob at (50, 50) and a press at (53, 48)
    // the offset is (-3, 2), so a move to (63, 48) puts the knob at (60, 50).
    m_grabOffset = knob - p;
    m_shift = event->modifiers() & Qt::ShiftModifier;
    m_control = event->modifiers() & Qt::ControlModifier;
    // Grabbed where it is, also while gliding back: only a move reports, so a click sends nothing.
    update();
}

void CameraControlPanTiltWheel::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_grabbed) {
        event->ignore();
        return;
    }
    event->accept();
    const double R = travelRadius();
    // The radius is a divisor below, so a wheel too small for any travel ignores the drag.
    if (R <= 0)
        return;
    const QPointF c = centre();
    // Shift freezes x and Control freezes y; with both held Shift wins and only y moves. With R =
    // 40 and the centre at x = 50, a cursor at 70 with no offset gives 0.5.
    if (!m_shift)
        m_knob.setX(std::clamp((event->pos().x() + m_grabOffset.x() - c.x()) / R, -1.0, 1.0));
    if (!(m_control && !m_shift))
        m_knob.setY(std::clamp((event->pos().y() + m_grabOffset.y() - c.y()) / R, -1.0, 1.0));
    notifyPositionUpdate(getValue());
    update();
}

void CameraControlPanTiltWheel::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_grabbed) {
        event->ignore();
        return;
    }
    event->accept();
    letGo();
}

void CameraControlPanTiltWheel::ungrabMouseEvent(QEvent* event)
{
    QGraphicsWidget::ungrabMouseEvent(event);
    // Covers a grab lost in mid-drag, when no release event arrives here. Without it the last
    // velocity would stay in force.
    letGo(true);
}

void CameraControlPanTiltWheel::letGo(bool grabGone)
{
    if (!m_grabbed)
        return;
    m_centring->stop();
    m_centring->setStartValue(m_knob);
    m_centring->start();
    // Cleared before the mouse is released, since that release can bring ungrabMouseEvent back
    // into this method; the check at the top then ends the nested call.
    m_grabbed = false;
    if (!grabGone) // the scene is taking it: a second ungrab would take another item's
        releaseMouseGrab(this);
    ungrabKeyboard();
    m_shift = m_control = false;
    // Reports the stop right away. The glide does not go through notifyPositionUpdate, so the
    // camera does not slow down along with the knob.
    notifyPositionUpdate(QPointF(0, 0));
    update();
}

void CameraControlPanTiltWheel::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    // Replaces Qt's default, which would treat the double click as another press. Here it is
    // accepted inside the wheel but grabs nothing.
    event->setAccepted(QLineF(event->pos(), centre()).length() <= m_diameter * 0.5);
}

void CameraControlPanTiltWheel::onKeyEvent(int key, int pressed)
{
    bool* flag = key == Qt::Key_Control ? &m_control : key == Qt::Key_Shift ? &m_shift : nullptr;
    if (!flag)
        return;
    // Key repeat sends the same state again and causes no repaint. A change in mid-drag alters the
    // axis lock, but the knob moves only with the next mouse move.
    if (*flag != bool(pressed)) {
        *flag = pressed;
        update();
    }
}

void CameraControlPanTiltWheel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift)
        onKeyEvent(event->key(), 1);
    else
        event->ignore();
}

void CameraControlPanTiltWheel::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift)
        onKeyEvent(event->key(), 0);
    else
        event->ignore();
}

void CameraControlPanTiltWheel::drawDegreeMarks(QPainterPath& path, const QPointF& c, double radius,
                                                double startDegrees, double length)
{
    for (double deg = startDegrees; deg < 360; deg += 10) {
        const double a = qDegreesToRadians(deg);
        // Zero degrees points up and angles run clockwise, because y grows downwards: 90 degrees
        // gives (1, 0), to the right.
        const QPointF dir(std::sin(a), -std::cos(a));
        path.moveTo(c + dir * radius);
        path.lineTo(c + dir * (radius - length));
    }
}

void CameraControlPanTiltWheel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    prepareToPaint();
    const QPointF c = centre();
    const double r = m_diameter * 0.5;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    QColor rim(Qt::black);
    rim.setAlphaF(0.5);
    painter->setPen(rim);
    painter->setBrush(isEnabled() ? ColourPalette::kBelugaGrey : ColourPalette::kWhaleGrey);
    painter->drawEllipse(c, r - 1, r - 1);

    // Built on the first paint after a resize or show. Long marks stand at every 10 degrees, with
    // short ones halfway between.
    if (m_ticks.isEmpty() && r > 10) {
        const double ring = r - 6;
        m_ticks.addEllipse(c, ring, ring);
        drawDegreeMarks(m_ticks, c, ring, 0, 9);
        drawDegreeMarks(m_ticks, c, ring, 5, 5);
    }
    painter->setPen(ColourPalette::kWinterSkyGrey);
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(m_ticks);

    painter->setPen(Qt::NoPen);
    painter->setBrush(ColourPalette::kWhaleGrey);
    painter->drawEllipse(c, r * 0.12, r * 0.12);

    const QColor idle = isEnabled() ? ColourPalette::kRaincloudGrey : ColourPalette::kOwlGrey;
    const double half = 0.35 * m_diameter;
    // The highlighted line is the axis that can still move: horizontal for Control alone, vertical
    // whenever Shift is held, matching the lock in mouseMoveEvent.
    painter->setPen(m_control && !m_shift ? ColourPalette::kDawnOrange : idle);
    painter->drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
    painter->setPen(m_shift ? ColourPalette::kDawnOrange : idle);
    painter->drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));

    painter->setRenderHint(QPainter::Antialiasing, false);
    const double aw = m_arrow.logicalWidth();
    const double ah = m_arrow.logicalHeight();
    for (int i = 0; i < 4; ++i) {
        painter->save();
        painter->translate(c);
        painter->rotate(90.0 * i);
        // Each arrow is drawn as the top one; the rotation about the centre carries it to the
        // other sides.
        painter->drawPixmap(QPointF(-aw / 2, -r - ah - 2), m_arrow);
        painter->restore();
    }

    // On air takes precedence over moving, so a drag does not hide the on-air image.
    const SwitcherPixmap& knob = m_onAir ? m_knobOnAir : m_moving ? m_knobActive : m_knobDefault;
    const QPointF k = getKnobFieldPosition();
    painter->drawPixmap(k + QPointF(-int(knob.logicalWidth()) / 2, 2 - int(knob.logicalHeight()) / 2), knob);
    painter->restore();
}

// ---- the block ----------------------------------------------------------------------------------

CameraControlPanTiltAdjust::CameraControlPanTiltAdjust(QGraphicsItem* parent, Qt::WindowFlags flags)
    : QGraphicsWidget(parent, flags)
{
    setContentsMargins(0, 0, 0, 0);
    auto* layout = new QGraphicsLinearLayout(Qt::Vertical);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QGraphicsWidget* parts[3];
    const int heights[3] = {17, 82, 2};
    for (int i = 0; i < 3; ++i) {
        parts[i] = new QGraphicsWidget(this);
        parts[i]->setPreferredHeight(heights[i]);
        layout->addItem(parts[i]);
        // Stretch factors equal to the preferred heights keep the 17 : 82 : 2 split when the block
        // grows.
        layout->setStretchFactor(parts[i], heights[i]);
    }
    setLayout(layout);
    m_middle = parts[1];
    // The wheel is a child of the middle part but in no layout, so doLayout has to place it by
    // hand.
    m_wheel = new CameraControlPanTiltWheel(m_middle, Qt::WindowFlags(), new ControlEquationVisca);
    connect(m_wheel, &CameraControlPanTiltWheel::valueChanged, this, &CameraControlPanTiltAdjust::onPanTiltValueChanged);
}

QRectF CameraControlPanTiltAdjust::getWheelRect() const { return m_wheel->mapRectToItem(this, m_wheel->rect()); }

void CameraControlPanTiltAdjust::connectToEventFilter(QObject* filter)
{
    installEventFilter(filter);
    // An event filter sees only the events of the object it is installed on, so the wheel needs
    // its own.
    m_wheel->installEventFilter(filter);
}

void CameraControlPanTiltAdjust::doLayout()
{
    // Scales with the block, whose parts add up to 101: a height of 101 passes 60, and 202 passes
    // 120.
    m_wheel->setGeometry(
        CameraControlColourAdjust::calculatePanTiltWheelRect(m_middle->size(), size().height() * 60 / 101));
}

void CameraControlPanTiltAdjust::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    if (QGraphicsLayout* l = layout())
        l->activate();
    // The layout is activated first so that the middle part already has its new size; otherwise
    // the wheel would be placed from the old one.
    doLayout();
}

void CameraControlPanTiltAdjust::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    doLayout();
}

void CameraControlPanTiltAdjust::setOnAir(bool onAir) { m_wheel->setOnAir(onAir); }

void CameraControlPanTiltAdjust::onPanTiltValueChanged(QPointF value)
{
    // Passed on in item directions: right and down are positive, so a drag upwards gives a
    // negative second value.
    emit panTiltVelocityChanged(value.x(), value.y());
}
