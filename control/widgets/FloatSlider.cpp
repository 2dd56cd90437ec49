#include "FloatSlider.h"

#include "SliderHandleGrab.h"

#include <QSignalBlocker>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

SliderMouseWheel::SliderMouseWheel(Qt::Orientation orientation, QWidget* parent, bool passHorizontal)
    : StyledSlider(orientation, parent), m_passHorizontal(passHorizontal)
{
}

void SliderMouseWheel::wheelEvent(QWheelEvent* event)
{
    const QPoint d = event->angleDelta();
    const bool horizontal = std::abs(d.x()) > std::abs(d.y());
    if (m_passHorizontal && horizontal) {
        QWidget::wheelEvent(event); // ignored: the enclosing area scrolls
        return;
    }
    event->accept();
    const int delta = horizontal ? d.x() : d.y();
    if (delta != 0) // phase events of touch pads carry no movement
        emit wheelMoved(delta);
}

// ---- FloatSlider --------------------------------------------------------------------------------

FloatSlider::FloatSlider(QWidget* parent)
    : QObject(nullptr), m_slider(new SliderMouseWheel(Qt::Vertical, parent, true))
{
    m_slider->setFocusPolicy(Qt::NoFocus);
    m_slider->setRange(0, kSteps);
    m_conversion.setRange(0, 1, 0, kSteps);
    m_conversion.setX(0);
    connect(m_slider, &QAbstractSlider::valueChanged, this, &FloatSlider::onSliderMoved);
    connect(m_slider, &QAbstractSlider::actionTriggered, this, &FloatSlider::actionTriggered);
    connect(m_slider, &QAbstractSlider::sliderPressed, this, &FloatSlider::sliderPressed);
    connect(m_slider, &QAbstractSlider::sliderReleased, this, &FloatSlider::sliderReleased);
    connect(m_slider, &SliderMouseWheel::wheelMoved, this, &FloatSlider::sliderWheelMoved);
}

FloatSlider::~FloatSlider()
{
    // The slider goes with the float slider unless its parent widget has already taken it.
    delete m_slider.data();
}

void FloatSlider::setRange(double low, double high) { m_conversion.setRange(low, high, 0, kSteps); }
double FloatSlider::range() const { return std::fabs(m_conversion.xHigh() - m_conversion.xLow()); }
double FloatSlider::low() const { return m_conversion.xLow(); }
double FloatSlider::high() const { return m_conversion.xHigh(); }
double FloatSlider::value() const { return m_conversion.x(); }

bool FloatSlider::isDown() const { return m_slider && m_slider->isSliderDown(); }
bool FloatSlider::movedSincePress() const { return m_slider && SliderHandleGrab::movedSincePress(m_slider); }

int FloatSlider::toStep(double y)
{
    if (std::isnan(y))
        return 0;
    const double r = std::round(y); // halves away from zero
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(r);
}

void FloatSlider::moveHandleTo(double y)
{
    if (!m_slider)
        return;
    const QSignalBlocker blocker(m_slider.data());
    m_slider->setValue(toStep(y));
}

void FloatSlider::setValue(double value, bool force)
{
    m_conversion.setX(value);
    if (!force && isDown())
        return; // the handle stays under the operator's pointer
    moveHandleTo(m_conversion.y());
}

void FloatSlider::moveSlider(double value) { moveHandleTo(m_conversion.toY(value)); }

void FloatSlider::onSliderMoved(int step)
{
    m_conversion.setY(step);
    emit sliderMoved(m_conversion.x());
}

void FloatSlider::setObjectName(const QString& name)
{
    if (m_slider)
        m_slider->setObjectName(name);
}
void FloatSlider::setGeometry(int x, int y, int w, int h)
{
    if (m_slider)
        m_slider->setGeometry(x, y, w, h);
}
void FloatSlider::setGeometry(const QRect& rect)
{
    if (m_slider)
        m_slider->setGeometry(rect);
}
void FloatSlider::move(const QPoint& pos)
{
    if (m_slider)
        m_slider->move(pos);
}
void FloatSlider::resize(int w, int h)
{
    if (m_slider)
        m_slider->resize(w, h);
}
void FloatSlider::setEnabled(bool enabled)
{
    if (m_slider)
        m_slider->setEnabled(enabled);
}
bool FloatSlider::isEnabled() const { return m_slider && m_slider->isEnabled(); }
void FloatSlider::setOrientation(Qt::Orientation orientation)
{
    if (m_slider)
        m_slider->setOrientation(orientation);
}
void FloatSlider::setFocusPolicy(Qt::FocusPolicy policy)
{
    if (m_slider)
        m_slider->setFocusPolicy(policy);
}
