/*
 * Draws a fader from pixmaps while a QSlider that is never painted takes the mouse inside a
 * graphics proxy. A drag or page click reaches onSliderActionTriggered, which turns the slider's
 * position from 0 to 400 into a value, stores it in m_value and emits valueChange. Values set by
 * the program go the other way, through setValue or setRange, and emit nothing. Painting reads the
 * slider's position and its pressed state, so the pixmaps follow the hit area only while style,
 * slider size and handle pixmap agree.
 */
#include "GraphicsSlider.h"

#include "ColourPalette.h"
#include "SliderHandleGrab.h"
#include "SwitcherPainter.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneResizeEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleFactory>

#include <cmath>

// The base style is named outright, so the hidden slider's geometry does not change with the
// application's style. QProxyStyle owns the base it is given.
SliderProxyStyle::SliderProxyStyle() : QProxyStyle(QStyleFactory::create("windows")) {}

int SliderProxyStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The slider uses this length for its hit test and for its travel. With another length the
    // mouse would meet the handle elsewhere than it is painted.
    if (metric == PM_SliderLength)
        return m_handleLength;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

namespace {

// The hidden slider's proxy: when the scene takes the mouse grab from a held handle (the fader is
// hidden, disabled or taken out of its scene, or its page lets its holds go) the handle is let go
// as a click, so nothing more is sent.
class HoldingProxy : public QGraphicsProxyWidget {
public:
    HoldingProxy(QSlider* slider, QGraphicsItem* parent) : QGraphicsProxyWidget(parent), m_slider(slider) {}

protected:
    void ungrabMouseEvent(QEvent* event) override
    {
        QGraphicsProxyWidget::ungrabMouseEvent(event);
        // The base class handles the lost grab first; after that a handle still marked as held is
        // released. A slider without a grab object is left alone.
        if (SliderHandleGrab* grab = SliderHandleGrab::of(m_slider))
            grab->endHold();
    }

private:
    QSlider* m_slider;
};

} // namespace

SwitcherGraphicsSlider::SwitcherGraphicsSlider(Qt::Orientation orientation, QGraphicsItem* parent)
    : QGraphicsWidget(parent), m_orientation(orientation)
{
    // Created without a parent because a graphics proxy embeds only top-level widgets.
    m_slider = new QSlider(orientation);
    m_slider->setValue(0);
    m_slider->setRange(0, kSteps);
    m_slider->setSingleStep(40);
    m_slider->installEventFilter(this);
    SliderHandleGrab::install(m_slider);
    m_proxy = new HoldingProxy(m_slider, this);
    // The proxy owns the slider from here on, so deleting the proxy deletes the slider too.
    m_proxy->setWidget(m_slider);
    m_style = new SliderProxyStyle;
    // QWidget::setStyle takes no ownership, which is why the destructor deletes the style itself.
    m_slider->setStyle(m_style);
    m_proxy->setFlag(QGraphicsItem::ItemHasNoContents); // the hidden slider is never drawn
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // actionTriggered comes from user actions and not from QSlider::setValue. Listening to
    // valueChanged instead would report the program's own moves as the user's.
    connect(m_slider, &QAbstractSlider::actionTriggered, this, &SwitcherGraphicsSlider::onSliderActionTriggered);
    connect(m_slider, &QAbstractSlider::sliderReleased, this, &SwitcherGraphicsSlider::onSliderPressedReleased);
    connect(m_slider, &QAbstractSlider::sliderPressed, this, &SwitcherGraphicsSlider::onSliderPressedReleased);
}

SwitcherGraphicsSlider::~SwitcherGraphicsSlider()
{
    // The slider goes with its proxy, before the style it uses.
    m_slider->removeEventFilter(this);
    delete m_proxy;
    delete m_style;
}

void SwitcherGraphicsSlider::setGroovePixmap(const SwitcherPixmap& pixmap)
{
    m_groove = pixmap;
    // Only a horizontal fader draws the groove pixmap, so only there does it set the width. A null
    // pixmap removes the groove and leaves the preferred width as it was.
    if (!pixmap.isNull() && m_orientation == Qt::Horizontal)
        setPreferredWidth(pixmap.logicalWidth());
    update();
}

void SwitcherGraphicsSlider::setHandlePixmap(const SwitcherPixmap& normal, const SwitcherPixmap& pressed)
{
    m_handle = normal;
    m_handlePressed = pressed;
    // The handle sets the size across the fader and the handle length along it: 30 by 50 on a
    // vertical fader gives a preferred width of 30 and a length of 50.
    if (!normal.isNull()) {
        if (m_orientation == Qt::Vertical) {
            setPreferredWidth(normal.logicalWidth());
            m_style->setHandleLength(normal.logicalHeight());
        } else {
            setPreferredHeight(normal.logicalHeight());
            m_style->setHandleLength(normal.logicalWidth());
        }
        m_slider->update();
    }
    update();
}

void SwitcherGraphicsSlider::setGrooveOffset(QPointF offset)
{
    m_grooveOffset = offset;
    update();
}

double SwitcherGraphicsSlider::clamp(double x) const
{
    // Without this test a NaN would fail the comparison below and come out as the maximum. If the
    // minimum lies above the maximum, every input gives the minimum.
    if (std::isnan(x))
        return m_minimum;
    x = x < m_maximum ? x : m_maximum;
    return x > m_minimum ? x : m_minimum;
}

int SwitcherGraphicsSlider::toPosition(double value) const
{
    const double span = m_maximum - m_minimum;
    // An empty range would divide by zero, and an infinite or NaN span has no usable steps.
    if (!(span != 0) || !std::isfinite(span))
        return 0;
    // In a range of -60 to 6 the value 0 gives 60 / 66 * 400 = 363.6, which becomes position 364.
    const double p = std::floor((value - m_minimum) / span * kSteps + 0.5); // halves up
    // Written as a negation so that NaN ends here too. Both limits are applied before the cast,
    // since converting a double that does not fit an int is undefined.
    if (!(p >= 0))
        return 0;
    return p > kSteps ? kSteps : int(p);
}

double SwitcherGraphicsSlider::fromPosition(int position) const
{
    // The way back is not exact: in the range -60 to 6, position 364 gives 0.06 where 0 was set.
    // So value() can differ from getValue() by up to half a step.
    return m_minimum + (m_maximum - m_minimum) * position / kSteps;
}

void SwitcherGraphicsSlider::moveSliderTo(double value)
{
    m_slider->setValue(toPosition(value)); // a plain move: no action, no signal of ours
}

double SwitcherGraphicsSlider::getValue() const { return clamp(fromPosition(m_slider->sliderPosition())); }

bool SwitcherGraphicsSlider::isGrabbed() const { return m_slider->isSliderDown(); }

void SwitcherGraphicsSlider::connectToEventFilter(QObject* filter) { m_slider->installEventFilter(filter); }

void SwitcherGraphicsSlider::setValue(double value)
{
    const double v = clamp(value);
    // Compared after clamping: in a range of 0 to 1, setting 1.7 while the value is 1 does
    // nothing.
    if (v == m_value)
        return;
    m_value = v;
    moveSliderTo(v);
    update();
}

void SwitcherGraphicsSlider::setRange(double min, double max)
{
    m_minimum = min;
    m_maximum = max;
    // A value cut by the new range is not announced with valueChange; a caller that needs it has
    // to read value().
    m_value = clamp(m_value);
    // The hidden slider's steps now stand for other values: keep the handle on the value.
    moveSliderTo(m_value);
    update();
}

void SwitcherGraphicsSlider::onSliderActionTriggered(int)
{
    // The position is already the new one when the action arrives, while the slider's value() is
    // updated only after this slot returns.
    const double v = clamp(fromPosition(m_slider->sliderPosition()));
    if (v == m_value)
        return;
    m_value = v;
    update();
    emit valueChange(v);
}

void SwitcherGraphicsSlider::onSliderPressedReleased()
{
    // Pressing and releasing both change which handle pixmap is painted.
    update();
    // A handle let go as a click (pressed and released unmoved, or its hold ended) sends nothing.
    if (!m_slider->isSliderDown() && SliderHandleGrab::movedSincePress(m_slider))
        emit sliderReleased();
}

bool SwitcherGraphicsSlider::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slider && (event->type() == QEvent::KeyPress || event->type() == QEvent::Wheel))
        return true; // the fader moves only with the mouse
    return QGraphicsWidget::eventFilter(watched, event);
}

void SwitcherGraphicsSlider::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    // The slider fills the whole item, so its coordinates and the painted ones are the same.
    m_slider->resize(qRound(event->newSize().width()), qRound(event->newSize().height()));
}

// The handle travels over the item's length less its own. On a vertical fader the maximum is at
// the top: height 250, handle 50 and position 100 give (1 - 0.25) * 200 = 150. The normal pixmap's
// size counts even while the pressed one is shown.
QPoint SwitcherGraphicsSlider::handlePosition() const
{
    const qreal w = size().width();
    const qreal h = size().height();
    const double p = m_slider->value();
    const int hw = m_handle.logicalWidth();
    const int hh = m_handle.logicalHeight();
    if (m_orientation == Qt::Vertical)
        return QPoint(int((w - hw) / 2), int((1 - p / kSteps) * (h - hh)));
    return QPoint(int(p / kSteps * (w - hw)), int((h - hh) / 2));
}

void SwitcherGraphicsSlider::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QGraphicsWidget::paint(painter, option, widget);
    const qreal w = size().width();
    const qreal h = size().height();
    const int hh = m_handle.logicalHeight();
    painter->save();
    if (m_orientation == Qt::Vertical) {
        const int x = int(w / 2);
        // The line covers only the path of the handle's centre: height 250 and handle 50 give 25
        // to 225.
        const int top = hh / 2;
        const int length = int(h - hh);
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(ColourPalette::kHurricaneGrey);
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(x, top, 1, length), 1, 1, Qt::AbsoluteSize);
        painter->setRenderHint(QPainter::Antialiasing, false);
        SwitcherPainter sp(painter);
        sp.setPen(Qt::NoPen);
        sp.setBrush(ColourPalette::kThunderstormGrey);
        sp.drawRect(QRect(x, top, 1, length));
    } else if (!m_groove.isNull()) {
        // The offset is added before truncating, so the groove lands on whole coordinates even
        // with a fractional offset.
        painter->drawPixmap(QPointF(std::trunc((w - m_groove.logicalWidth()) / 2 + m_grooveOffset.x()),
                                    std::trunc((h - m_groove.logicalHeight()) / 2 + m_grooveOffset.y())),
                            m_groove);
    }
    // Without a pressed pixmap the normal one stays in use while the handle is held.
    const SwitcherPixmap& handle = m_slider->isSliderDown() && !m_handlePressed.isNull() ? m_handlePressed : m_handle;
    if (!handle.isNull())
        painter->drawPixmap(handlePosition(), handle);
    painter->restore();
}
