/*
 * Draws a hue ring with a knob the operator drags to set a two-axis value, and beneath it a row of
 * four numbers that can be slid sideways. The wheel's one piece of state is the knob position in
 * units of the inner radius; values are computed from it on demand, and incoming values are
 * converted back into it. Press, move and release share a drag flag, and while it is set incoming
 * values are parked instead of shown. The readout keeps no numbers of its own: it writes text into
 * its labels and turns their slides into per-channel increments.
 */
#include "CameraControlColourWheel.h"

#include "ColourPalette.h"
#include "GraphicsItems.h"
#include "SwitcherFont.h"
#include "SwitcherPainter.h"

#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneResizeEvent>
#include <QLocale>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

// ---- CameraControlColourWheel -------------------------------------------------------------------

CameraControlColourWheel::CameraControlColourWheel(QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_node(QStringLiteral(":/Camera_Colour_Wheel_Centre_Node_Default.png")),
      m_nodeActive(QStringLiteral(":/Camera_Colour_Wheel_Centre_Node_Active.png"))
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAcceptedMouseButtons(Qt::LeftButton);
    // Six hues sit a sixth of a turn apart, and the last stop repeats the first so that the ring
    // closes without a seam.
    m_gradient.setAngle(0);
    m_gradient.setColorAt(0, QColor(87, 87, 171));
    m_gradient.setColorAt(0.1666, QColor(171, 87, 171));
    m_gradient.setColorAt(0.3333, QColor(171, 87, 87));
    m_gradient.setColorAt(0.5, QColor(171, 171, 87));
    m_gradient.setColorAt(0.6666, QColor(87, 171, 87));
    m_gradient.setColorAt(0.8333, QColor(87, 171, 171));
    m_gradient.setColorAt(1.0, QColor(87, 87, 171));
    updateGeometryValues();
}

CameraControlColourWheel::~CameraControlColourWheel()
{
    // The flag is cleared before the grab is released, so an ungrab event arriving during
    // destruction returns early and does not touch the knob.
    if (m_dragging) {
        m_dragging = false;
        releaseMouseGrab(this);
    }
}

void CameraControlColourWheel::setRange(double min, double max)
{
    // Written as !(max > min) so that equal limits are refused too; showValue divides by the span.
    // The knob stays where it is, so value() reads differently after a change of range.
    if (!std::isfinite(min) || !std::isfinite(max) || !(max > min))
        return;
    m_min = min;
    m_max = max;
}

QPointF CameraControlColourWheel::value() const
{
    // Knob coordinates run from -1 to 1 with y pointing down, hence the subtraction from the
    // maximum. With 0..255 the centre gives (127.5, 127.5) and the knob at (1, -1) gives (255,
    // 255).
    const double span = m_max - m_min;
    return QPointF(m_min + span * (m_knob.x() + 1) / 2, m_max - span * (m_knob.y() + 1) / 2);
}

QPointF CameraControlColourWheel::knobDrawPoint() const
{
    // Values can lie in the corners of the square, outside the circle: a knob at (1, -1) has
    // length 1.41 and is drawn at (0.71, -0.71). Only the drawing is shortened; m_knob keeps the
    // full position so that value() loses nothing.
    const double len = std::hypot(m_knob.x(), m_knob.y());
    return len > 1 ? m_knob / len : m_knob;
}

void CameraControlColourWheel::setValue(QPointF value)
{
    if (!std::isfinite(value.x()) || !std::isfinite(value.y()))
        return;
    // Only the latest value is kept during a drag; each new one overwrites the one before.
    if (m_dragging) {
        m_held = value;
        m_heldReport = true;
        return;
    }
    showValue(value);
}

// Inverse of value(). It emits nothing, so a value coming from outside is not sent back as if the
// operator had made it.
void CameraControlColourWheel::showValue(QPointF value)
{
    const double span = m_max - m_min;
    m_knob = QPointF(2 * (value.x() - m_min) / span - 1, 2 * (m_max - value.y()) / span - 1);
    update();
}

// Centres the knob and announces it through resetRgb alone; valueChanged is not emitted.
void CameraControlColourWheel::reset()
{
    m_knob = QPointF(0, 0);
    update();
    emit resetRgb();
}

void CameraControlColourWheel::updateGeometryValues()
{
    const QSizeF s = size();
    // One pixel is kept free at the edge: a 200 by 120 item gets radius 59 and centre (100, 60).
    m_radius = std::min(s.width(), s.height()) / 2 - 1;
    m_centre = QPointF(s.width() / 2, s.height() / 2);
}

// On an item too small for the ring the inner radius is negative, so no point counts as inside and
// presses fall through.
bool CameraControlColourWheel::inside(const QPointF& p) const
{
    const QPointF d = p - m_centre;
    return std::hypot(d.x(), d.y()) <= innerRadius();
}

void CameraControlColourWheel::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!inside(event->pos())) {
        event->ignore();
        return;
    }
    event->accept();
    grabMouse();
    m_dragging = true;
    // A value held during an earlier drag must not surface at the end of this one.
    m_heldReport = false;
    // The modifiers at the press decide for the whole drag whether it is an alternate one; Shift,
    // by contrast, is read afresh on each move.
    m_pressModifiers = event->modifiers();
    m_lastPointer = event->pos();
    m_pressKnob = m_knob;
    if (event->modifiers() & Qt::ShiftModifier) {
        const QPointF under = (event->pos() - m_centre) / innerRadius();
        if (under != m_knob) { // a jump onto the knob's own place sends nothing
            m_knob = under;
            update();
            emit valueChanged(value());
        }
    }
}

void CameraControlColourWheel::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF p = event->pos();
    const QPointF moved = p - m_lastPointer;
    // Updated before the branches, so that letting go of Shift in mid-drag continues from the
    // present pointer position without a jump.
    m_lastPointer = p;
    if (alternateDrag()) {
        // Movement is reported as a fraction of the shorter side: 10 pixels on a 200 pixel wheel
        // give 0.05.
        const double side = std::min(size().width(), size().height());
        if (side > 0)
            emit alternateMouseMove(moved.x() / side, m_pressModifiers);
        return;
    }
    const double r = innerRadius();
    // With Shift held, a pointer outside the inner disc leaves the knob at its last place inside.
    if (event->modifiers() & Qt::ShiftModifier) {
        if (inside(p) && r > 0)
            m_knob = (p - m_centre) / r;
    } else if (r > 0) {
        // With an inner radius of 100, a movement of 60 pixels shifts the knob by 0.05, which is
        // 6.375 in a 0..255 range. The knob is not limited to the circle here.
        m_knob += moved / r * kRelativeRate;
    }
    update();
    emit valueChanged(value());
}

void CameraControlColourWheel::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging) {
        event->ignore();
        return;
    }
    event->accept();
    // Read before endDrag, which clears the press modifiers this depends on.
    const bool alternate = alternateDrag();
    endDrag();
    if (!alternate && m_knob != m_pressKnob) // a click that moved nothing sends nothing
        emit valueChanged(value());
}

// Ends a drag by release. Because the flag is already false when the grab goes, ungrabMouseEvent
// returns early, and a value held during the drag is not shown over the operator's own choice.
void CameraControlColourWheel::endDrag()
{
    const bool dragging = m_dragging;
    m_dragging = false;
    if (dragging)
        releaseMouseGrab(this);
    m_pressModifiers = Qt::NoModifier;
    update();
}

// Does its work only when the grab is lost in mid-drag; after a normal release m_dragging is
// already false.
void CameraControlColourWheel::ungrabMouseEvent(QEvent* event)
{
    QGraphicsWidget::ungrabMouseEvent(event);
    if (!m_dragging)
        return;
    m_dragging = false;
    m_pressModifiers = Qt::NoModifier;
    if (m_heldReport)
        showValue(m_held);
    update();
}

// Qt delivers this in place of the second press. The base handler, which would treat it as a
// press, is not called, so no drag starts and the release that follows is ignored.
void CameraControlColourWheel::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    if (!inside(event->pos())) {
        event->ignore();
        return;
    }
    event->accept();
    reset();
}

void CameraControlColourWheel::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    updateGeometryValues();
}

void CameraControlColourWheel::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    updateGeometryValues();
}

void CameraControlColourWheel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const double R = m_radius;
    if (R <= kRingWidth)
        return;
    painter->save();
    painter->setPen(Qt::NoPen);
    QColor well = ColourPalette::kBlack;
    well.setAlphaF(0.3);
    painter->setBrush(well);
    // The well reaches 2 pixels under the ring, whose hole has radius R - 13, so its edge, drawn
    // before antialiasing is on, stays covered.
    painter->drawEllipse(m_centre, R - 11, R - 11);
    painter->setPen(ColourPalette::kGrey4);
    painter->drawLine(QPointF(m_centre.x() - (R - 11), m_centre.y()), QPointF(m_centre.x() + (R - 11), m_centre.y()));
    painter->drawLine(QPointF(m_centre.x(), m_centre.y() - (R - 11)), QPointF(m_centre.x(), m_centre.y() + (R - 11)));

    painter->setRenderHint(QPainter::Antialiasing, true);
    QPainterPath ring;
    ring.addEllipse(m_centre, R, R);
    QPainterPath hole;
    hole.addEllipse(m_centre, R - kRingWidth, R - kRingWidth);
    // Within the clip the item already has (a parent that clips its children).
    painter->save();
    // This clip applies only up to the inner restore; the knob is drawn afterwards and may overlap
    // the ring.
    painter->setClipPath(ring.subtracted(hole), Qt::IntersectClip);
    painter->setPen(ColourPalette::kBlack2);
    painter->setBrush(ColourPalette::kBlack3);
    painter->drawEllipse(m_centre, R, R);
    painter->setPen(Qt::NoPen);
    if (isEnabled()) {
        m_gradient.setCenter(m_centre);
        painter->setBrush(m_gradient);
    } else {
        painter->setBrush(ColourPalette::kGrey3);
    }
    // Leaves a 4 pixel dark rim outside and a 9 pixel band of colour inside it.
    painter->drawEllipse(m_centre, R - 4, R - 4);
    painter->restore();

    // The offset puts the pixmap's point (11, 9) on the knob position, and rounding keeps the
    // pixmap on whole coordinates.
    const QPointF at = m_centre + knobDrawPoint() * (R - kRingWidth) - QPointF(11, 9);
    painter->drawPixmap(QPointF(std::round(at.x()), std::round(at.y())), m_dragging ? m_nodeActive : m_node);
    painter->restore();
}

// ---- CameraControlColourReadout -----------------------------------------------------------------

namespace {

// Built on first use, not at program start, when no application object exists yet.
const SwitcherFont& valuesFont()
{
    static const SwitcherFont kValuesFont(7, 1, false);
    return kValuesFont;
}

// Sets the colour in all three palette groups, so the text looks the same when the window is
// inactive or the label disabled.
void setTextColour(SwitcherGraphicsSlideLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, colour);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, colour);
    label->setPalette(pal);
}

// Gives empty text for a number that is not finite. Rounding comes first, so 0.125 becomes 12.5,
// then 13, and shows as 0.13.
QString twoDecimals(double v)
{
    if (!std::isfinite(v))
        return QString();
    return QLocale().toString(std::round(v * 100) / 100, 'f', 2);
}

} // namespace

CameraControlColourReadout::CameraControlColourReadout(QGraphicsItem* parent) : QGraphicsWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
    const int ascent = QFontMetrics(valuesFont()).ascent();
    for (int i = 0; i < 4; ++i) {
        auto* l = new SwitcherGraphicsSlideLabel(this);
        l->setFont(valuesFont());
        l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        l->resize(kLabelWidth, ascent);
        setTextColour(l, ColourPalette::kBonesGrey);
        connect(l, &SwitcherGraphicsSlideLabel::slideIsChanging, this, &CameraControlColourReadout::colourIsChanging);
        m_labels[i] = l;
    }
    connect(m_labels[0], &SwitcherGraphicsSlideLabel::slideChanged, this, &CameraControlColourReadout::redAdjusted);
    connect(m_labels[1], &SwitcherGraphicsSlideLabel::slideChanged, this, &CameraControlColourReadout::greenAdjusted);
    connect(m_labels[2], &SwitcherGraphicsSlideLabel::slideChanged, this, &CameraControlColourReadout::blueAdjusted);
    connect(m_labels[3], &SwitcherGraphicsSlideLabel::slideChanged, this, &CameraControlColourReadout::lumaAdjusted);
    // The 5 extra pixels hold the 3 pixel gap and the 2 pixel bar that paint draws below each
    // label.
    setPreferredSize(kMinimumWidth, ascent + 5);
    setMinimumWidth(kMinimumWidth);
    doLayout(size());
}

// The labels receive their own events, so a filter on the readout alone would miss them.
void CameraControlColourReadout::connectToEventFilter(QObject* filter)
{
    installEventFilter(filter);
    for (SwitcherGraphicsSlideLabel* l : m_labels)
        l->installEventFilter(filter);
}

void CameraControlColourReadout::setColours(double red, double green, double blue, double luma)
{
    m_labels[0]->setText(twoDecimals(red));
    m_labels[1]->setText(twoDecimals(green));
    m_labels[2]->setText(twoDecimals(blue));
    m_labels[3]->setText(twoDecimals(luma));
    update();
}

// Each slot fills one channel and leaves the rest at zero, so the receiver can add all four: a
// slide of 25 gives 0.05.
void CameraControlColourReadout::redAdjusted(double red) { emit colourAdjusted(red / kPixelsPerUnit, 0, 0, 0); }
void CameraControlColourReadout::greenAdjusted(double green) { emit colourAdjusted(0, green / kPixelsPerUnit, 0, 0); }
void CameraControlColourReadout::blueAdjusted(double blue) { emit colourAdjusted(0, 0, blue / kPixelsPerUnit, 0); }
void CameraControlColourReadout::lumaAdjusted(double luma) { emit colourAdjusted(0, 0, 0, luma / kPixelsPerUnit); }

void CameraControlColourReadout::colourIsChanging(bool changing)
{
    // One slot serves all four labels and finds the active one through sender(), which is null on
    // a direct call.
    auto* l = qobject_cast<SwitcherGraphicsSlideLabel*>(sender());
    if (l)
        setTextColour(l, changing ? ColourPalette::kDawnOrange : ColourPalette::kBonesGrey);
}

void CameraControlColourReadout::doLayout(QSizeF size)
{
    // Centres the row in any spare width and never goes negative. Labels are 53 apart, 38 for the
    // label and 15 for the gap, so the last ends at 159 + 38 = 197, the minimum width. Luma stands
    // leftmost although its index is 3.
    const double offset = std::max(0.0, std::trunc(size.width() - kMinimumWidth)) / 2;
    m_labels[3]->setPos(offset, 0);
    m_labels[0]->setPos(offset + 53, 0);
    m_labels[1]->setPos(offset + 106, 0);
    m_labels[2]->setPos(offset + 159, 0);
}

void CameraControlColourReadout::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    doLayout(event->newSize());
}

void CameraControlColourReadout::showEvent(QShowEvent* event)
{
    QGraphicsWidget::showEvent(event);
    doLayout(size());
}

void CameraControlColourReadout::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Same order as m_labels, so each bar matches the number above it.
    static const QColor* kLines[4] = {&ColourPalette::kCoralRed, &ColourPalette::kPeppermintGreen,
                                      &ColourPalette::kOceanBlue, &ColourPalette::kSteelGrey};
    painter->save();
    painter->setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        const QRectF g = m_labels[i]->geometry();
        painter->setBrush(isEnabled() ? *kLines[i] : ColourPalette::kWinterSkyGrey);
        painter->drawRect(QRectF(g.left(), g.bottom() + 3, g.width(), 2));
    }
    painter->restore();
}
