/*
 * Takes over left-button drags that begin on a slider's handle, moving the handle by the distance
 * the pointer travels, and records whether a press changed the position. It works as an event
 * filter owned by the slider: press() decides whether to grab, move() turns pixels into values,
 * and the release or endHold() lets go. Presses off the handle stay with QSlider and are only
 * watched for movement. m_pressed marks a lone left press anywhere on the slider, m_grabbing one
 * that caught the handle.
 */
#include "SliderHandleGrab.h"

#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

namespace {

// QSlider fills its style option in a protected member; this reaches it without a subclass.
struct SliderAccess : QSlider {
    using QSlider::initStyleOption;
};

QStyleOptionSlider styleOptionOf(const QSlider* slider)
{
    QStyleOptionSlider option;
    // The name reached through SliderAccess is still a member of QSlider, so the pointer can be
    // called on a slider that is no SliderAccess.
    void (QSlider::*init)(QStyleOptionSlider*) const = &SliderAccess::initStyleOption;
    (slider->*init)(&option);
    return option;
}

bool isLeftPressAlone(const QMouseEvent* event)
{
    // button() is the one that caused the event, buttons() are all those held: a left press with
    // the right button already down fails the second test.
    return event->button() == Qt::LeftButton && event->buttons() == Qt::LeftButton;
}

} // namespace

SliderHandleGrab::SliderHandleGrab(QSlider* slider) : QObject(slider), m_slider(slider)
{
    setObjectName(QStringLiteral("SliderHandleGrab"));
    slider->installEventFilter(this);
    // Held down by its owner rather than by a press: what the hold changes is not known here.
    connect(slider, &QAbstractSlider::sliderPressed, this, [this] {
        // press() sets m_pressed before setSliderDown(true) emits this signal, so a grab does not
        // count as movement by itself.
        if (!m_pressed)
            m_moved = true;
    });
}

SliderHandleGrab* SliderHandleGrab::install(QSlider* slider)
{
    if (!slider)
        return nullptr;
    // A second call returns the existing grab, so install() does not stack two filters on one
    // slider.
    if (SliderHandleGrab* grab = of(slider))
        return grab;
    return new SliderHandleGrab(slider);
}

SliderHandleGrab* SliderHandleGrab::of(const QSlider* slider)
{
    return slider ? slider->findChild<SliderHandleGrab*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool SliderHandleGrab::movedSincePress(const QSlider* slider)
{
    const SliderHandleGrab* grab = of(slider);
    return !grab || grab->moved(); // without a grab every release counts as a change
}

int SliderHandleGrab::pick(const QMouseEvent* event) const
{
    return m_slider->orientation() == Qt::Horizontal ? event->pos().x() : event->pos().y();
}

void SliderHandleGrab::noteMovement()
{
    // The flag is only ever set here, so dragging away and back to the start still counts as
    // moved.
    if (m_slider->sliderPosition() != m_pressPosition)
        m_moved = true;
}

bool SliderHandleGrab::press(QMouseEvent* event)
{
    // Recorded ahead of the early returns, because movedSincePress() must also answer for presses
    // that QSlider handles itself.
    m_pressed = true;
    m_moved = false;
    m_pressPosition = m_slider->sliderPosition();
    if (!m_slider->isEnabled() || m_slider->minimum() == m_slider->maximum())
        return false;
    const QStyleOptionSlider option = styleOptionOf(m_slider);
    const QRect handle =
        m_slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_slider);
    if (!handle.contains(event->pos()))
        return false; // off the handle: the slider's own press
    m_grabbing = true;
    m_pressPixel = pick(event);
    event->accept();
    m_slider->setSliderDown(true);
    m_slider->update();
    return true;
}

void SliderHandleGrab::move(QMouseEvent* event)
{
    const QStyleOptionSlider option = styleOptionOf(m_slider);
    QStyle* style = m_slider->style();
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, m_slider);
    const QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_slider);
    const bool horizontal = m_slider->orientation() == Qt::Horizontal;
    // The distance the handle can travel: a groove of 200 and a handle of 20 leave 180 pixels.
    const int span = horizontal ? groove.width() - handle.width() : groove.height() - handle.height();
    if (span <= 0)
        return;
    const int low = m_slider->minimum();
    const int high = m_slider->maximum();
    const bool upsideDown = option.upsideDown;
    const int startPixel = QStyle::sliderPositionFromValue(low, high, m_pressPosition, span, upsideDown);
    // With range 0 to 100, span 180 and a press at position 50, startPixel is 90; moving 18 pixels
    // gives 108, which converts to 60.
    const int pixel = startPixel + pick(event) - m_pressPixel;
    int position = QStyle::sliderValueFromPosition(low, high, pixel, span, upsideDown);
    // Adding the difference of two conversions cancels rounding. With range 0 to 1000 over 180
    // pixels, position 503 lies on pixel 91, which converts back to 506, so the handle would jump
    // without any movement. At or beyond an end the converted value is kept, which is exactly the
    // minimum or maximum.
    if (pixel > 0 && pixel < span) {
        // Inside the groove the handle moves by the pixels moved, from where it was.
        position =
            m_pressPosition + position - QStyle::sliderValueFromPosition(low, high, startPixel, span, upsideDown);
        position = qBound(low, position, high);
    }
    m_slider->setSliderPosition(position);
    noteMovement();
}

void SliderHandleGrab::endHold()
{
    if (!m_grabbing || !m_slider->isSliderDown())
        return;
    m_grabbing = false; // the rest of the gesture, its release included, is the slider's own
    // Cleared before setSliderDown(false) emits sliderReleased, so a hold cut short is not
    // reported as a change. The position reached is not rolled back.
    m_moved = false;
    m_slider->setSliderDown(false);
    m_slider->update();
}

bool SliderHandleGrab::endsHold(const QWidget* widget, const QEvent* event)
{
    // EnabledChange arrives for enabling as well, so the widget's present state decides.
    return event->type() == QEvent::Hide || (event->type() == QEvent::EnabledChange && !widget->isEnabled());
}

bool SliderHandleGrab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_slider)
        return false;
    if (endsHold(m_slider, event)) {
        endHold();
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_grabbing)
            return true; // another button during the grab
        if (!isLeftPressAlone(mouse))
            return false;
        return press(mouse);
    }
    case QEvent::MouseMove:
        if (m_grabbing) {
            if (m_slider->isSliderDown()) // not let go by its owner meanwhile
                move(static_cast<QMouseEvent*>(event));
            event->accept();
            return true;
        }
        // The filter runs before QSlider handles this move and sees the position left by earlier
        // events; the check on release catches the last step.
        if (m_pressed)
            noteMovement();
        return false;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Releases of other buttons are kept from the slider only during a grab, matching their
        // swallowed presses.
        if (mouse->button() != Qt::LeftButton)
            return m_grabbing;
        // Checked before sliderReleased is emitted, so a handler of that signal can already ask
        // movedSincePress().
        if (m_pressed)
            noteMovement();
        m_pressed = false;
        if (!m_grabbing)
            return false;
        m_grabbing = false;
        event->accept();
        // Besides emitting sliderReleased, this makes Qt commit the position to the value when
        // tracking is off.
        if (m_slider->isSliderDown())
            m_slider->setSliderDown(false);
        m_slider->update();
        return true;
    }
    default:
        return false;
    }
}
