// The display clock palette: the running clock, overlay on an output, mode, start time, auto-hide,
// position, size, opacity, and start, stop and reset. Between the switcher's time reports the
// shown time advances once a second, in step with the frame the switcher reported.
#pragma once

#include "APIDisplayClock.h"
#include "APISwitcher.h"
#include "SidebarTimeSource.h"
#include "SidebarWidgetBase.h"

// Forward declarations are enough because the class only holds and returns pointers to these
// widgets. Code that calls into a widget obtained from an accessor has to include that widget's
// own header.
class SidebarFragmentLabelSliderSpinBox;
class SidebarFragmentLabelXYSpinBox;
class SidebarWidgetBorder;
class SidebarWidgetComboBox;
class SidebarWidgetDuration;
class SidebarWidgetTimecodeEdit;
class StyledCheckBox;
class StyledPushButton;

class SidebarWidgetDisplayClock : public SidebarWidgetBase {
    Q_OBJECT
public:
    // When timeSource is left out the constructor receives null and has to settle by itself where
    // its timers come from.
    SidebarWidgetDisplayClock(IVynSwitcher* switcher, IVynSwitcherDisplayClock* clock, QWidget* parent = nullptr,
                              SidebarTimeSource* timeSource = nullptr);
    ~SidebarWidgetDisplayClock() override;

    SidebarWidgetDuration* timeDisplay() const { return m_time; }
    StyledCheckBox* overlayCheckBox() const { return m_overlay; }
    SidebarWidgetComboBox* modeComboBox() const { return m_mode; }
    SidebarWidgetTimecodeEdit* startEntry() const { return m_start; }
    StyledCheckBox* autoHideCheckBox() const { return m_autoHide; }
    SidebarFragmentLabelXYSpinBox* positionFragment() const { return m_position; }
    SidebarFragmentLabelSliderSpinBox* sizeFragment() const { return m_size; }
    SidebarFragmentLabelSliderSpinBox* opacityFragment() const { return m_opacity; }
    StyledPushButton* startButton() const { return m_startButton; }
    StyledPushButton* stopButton() const { return m_stopButton; }
    StyledPushButton* resetButton() const { return m_resetButton; }
    SidebarTimer* secondTimer() const { return m_secondTimer; }
    SidebarTimer* resyncTimer() const { return m_resyncTimer; }
    int direction() const { return m_direction; }

public slots:
    // These slots take values in the controls' terms, such as a combo box index or a double. The
    // protected slots below take the switcher's types, so a value crossing between the two sets
    // has to be converted.
    void displayClockModeChanged(int index);
    void overlayEnabledChanged(bool enabled);
    // Carries no value, unlike its neighbours, so the new start time has to be read from the
    // widget's own state.
    void startFromChanged();
    void autoHideChanged(bool autoHide);
    void positionChanged(double x, double y);
    void sizeChanged(double size);
    void opacityChanged(double opacity);
    void start();
    void stop();
    void reset();

protected slots:
    void setDisplayClockMode(VynSwitcherDisplayClockMode mode);
    void setStartFrom(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames);
    void setPositionY(double positionY);
    void setPositionX(double positionX);
    // Passing a double here or to setOpacity() would silently drop the fraction: 50.7 arrives as
    // 50.
    void setSize(uint16_t size);
    void setOpacity(uint16_t opacity);
    void setState(VynSwitcherDisplayClockState state);
    void setOverlayEnabled(bool enabled);
    void setAutoHide(bool autoHide);
    void setCurrentTime(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames);
    void onClockTimeout();
    void onResyncTimeout();

private:
    void connectSignals();
    // Restarts the second timer so that its next tick falls on the switcher's next whole second.
    void rephase(int frames);
    void onStarted();
    void onStoppedOrReset();

    // Members are initialised in declaration order, so m_clock is already set when m_clockWrapper
    // is constructed, while m_switcher is not.
    IVynSwitcherDisplayClock* m_clock;
    // Held by value, so the callback object is destroyed together with the widget.
    APIDisplayClockCallback m_clockWrapper;
    APISwitcher* m_switcher;
    SidebarWidgetBorder* m_border = nullptr;
    SidebarWidgetDuration* m_time = nullptr;
    StyledCheckBox* m_overlay = nullptr;
    SidebarWidgetComboBox* m_mode = nullptr;
    SidebarWidgetTimecodeEdit* m_start = nullptr;
    StyledCheckBox* m_autoHide = nullptr;
    SidebarFragmentLabelXYSpinBox* m_position = nullptr;
    SidebarFragmentLabelSliderSpinBox* m_size = nullptr;
    SidebarFragmentLabelSliderSpinBox* m_opacity = nullptr;
    StyledPushButton* m_startButton = nullptr;
    StyledPushButton* m_stopButton = nullptr;
    StyledPushButton* m_resetButton = nullptr;
    // Neither timer has a default value, unlike the controls above, so the constructor must set
    // both before secondTimer() or resyncTimer() is called.
    SidebarTimer* m_secondTimer;
    SidebarTimer* m_resyncTimer;
    int m_direction = 1;
    uint32_t m_state = 0;
    uint32_t m_modeCode = 0;
};
