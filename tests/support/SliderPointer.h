// Real mouse events on a QSlider for widget tests: where its handle is (as its own style places
// it), and a press, moves with the left button held and a release at points relative to the
// handle's centre. Header-only.
#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace testsupport {

inline QRect sliderPartRect(const QSlider* slider, QStyle::SubControl part)
{
    struct Access : QSlider {
        using QSlider::initStyleOption;
    };
    QStyleOptionSlider option;
    void (QSlider::*init)(QStyleOptionSlider*) const = &Access::initStyleOption;
    (slider->*init)(&option);
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, part, slider);
}

inline QRect sliderHandleRect(const QSlider* slider) { return sliderPartRect(slider, QStyle::SC_SliderHandle); }

// Slider positions per pixel of handle travel.
inline double sliderStepsPerPixel(const QSlider* slider)
{
    const QRect groove = sliderPartRect(slider, QStyle::SC_SliderGroove);
    const QRect handle = sliderHandleRect(slider);
    const int span =
        slider->orientation() == Qt::Horizontal ? groove.width() - handle.width() : groove.height() - handle.height();
    return span > 0 ? double(slider->maximum() - slider->minimum()) / span : 0;
}

inline QPoint sliderHandleCentre(const QSlider* slider) { return sliderHandleRect(slider).center(); }

inline void sliderPress(QSlider* slider, QPoint at) { QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, at); }
inline void sliderMove(QSlider* slider, QPoint to)
{
    QMouseEvent e(QEvent::MouseMove, to, slider->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider, &e);
}
inline void sliderRelease(QSlider* slider, QPoint at)
{
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at);
}

// Presses the handle `grip` pixels from its centre, moves by each step in turn (from the press)
// and lets go where the last step ended; no steps is a click that does not move.
inline void dragHandle(QSlider* slider, QPoint grip, std::initializer_list<QPoint> steps)
{
    const QPoint at = sliderHandleCentre(slider) + grip;
    sliderPress(slider, at);
    QPoint last = at;
    for (const QPoint& s : steps) {
        last = at + s;
        sliderMove(slider, last);
    }
    sliderRelease(slider, last);
}

} // namespace testsupport
