// The handle grab shared by the toolkit's sliders and faders. Installed on a slider (as its
// child and its innermost event filter), a left press on the handle grabs the handle where it was
// pressed: the position then changes only by the pointer's movement along the slider after the
// press, converted at the slider's own scale, so a press and release that did not move leave the
// position as it was and emit only sliderPressed and sliderReleased. Presses off the handle reach
// the slider untouched and do what its style makes of them. A hold ends, sending nothing more, when
// the slider is hidden (its page goes, another block is shown) or disabled (the switcher goes).
// Main thread only.
#pragma once

#include <QObject>

class QEvent;
class QMouseEvent;
class QSlider;
class QWidget;

class SliderHandleGrab : public QObject {
    Q_OBJECT
public:
    // Installs the grab on the slider once; returns the slider's grab.
    static SliderHandleGrab* install(QSlider* slider);
    // The grab of a slider, null when none is installed.
    static SliderHandleGrab* of(const QSlider* slider);
    // Whether the slider's position has changed since the last left press, by any means the
    // press started (a drag of the handle, a click on the groove). Valid until the next press,
    // so a sliderReleased handler can tell a drag from a click that moved nothing. A slider held
    // down without a press (setSliderDown) counts as moved.
    static bool movedSincePress(const QSlider* slider);

    // Lets go of a held handle as a click would: sliderReleased follows with movedSincePress()
    // false, so the owner sends nothing, and the rest of the gesture moves nothing. The slider
    // calls it itself when it is hidden or disabled while held.
    void endHold();

    bool isGrabbing() const { return m_grabbing; }

    // The event ends any hold on the widget: it is hidden (itself or with its page, palette or
    // dialog) or disabled.
    static bool endsHold(const QWidget* widget, const QEvent* event);
    bool moved() const { return m_moved; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SliderHandleGrab(QSlider* slider);
    bool press(QMouseEvent* event);
    void move(QMouseEvent* event);
    void noteMovement();
    int pick(const QMouseEvent* event) const;

    QSlider* m_slider;
    bool m_pressed = false;  // a left press is under way (on or off the handle)
    bool m_grabbing = false; // that press landed on the handle and is handled here
    bool m_moved = true;
    int m_pressPixel = 0;    // the pointer along the slider at the press
    int m_pressPosition = 0; // the slider position at the press
};
