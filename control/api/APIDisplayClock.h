// Rebindable wrapper of the on-screen display clock.
#pragma once

#include "APICallback.h"

using APIDisplayClockCallbackPrivate = APICodeCallbackPrivate<IVynSwitcherDisplayClockCallback>;

// Rebinding goes through the base's setInterface(), which drops the old clock's sink before it
// binds the new one. Nothing is emitted by the binding itself, so call flush() afterwards to bring
// receivers up to date with the new clock.
class APIDisplayClockCallback
    : public APICallback<IVynSwitcherDisplayClock, IVynSwitcherDisplayClockCallback, APIDisplayClockCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIDisplayClockCallback(QObject* parent = nullptr);
    ~APIDisplayClockCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    // Replays the current value of every property below on the calling thread; does nothing while
    // unbound.
    void flush();

signals:
    void displayClockEnabledChanged(bool enabled);
    void displayClockSizeChanged(uint16_t size);
    void displayClockOpacityChanged(uint16_t opacity);
    void displayClockPositionXChanged(double positionX);
    void displayClockPositionYChanged(double positionY);
    void displayClockAutoHideChanged(bool autoHide);
    void displayClockStartFromChanged(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames);
    void displayClockModeChanged(VynSwitcherDisplayClockMode mode);
    void displayClockStateChanged(VynSwitcherDisplayClockState state);
    void displayClockTimeChanged(uint8_t hours, uint8_t minutes, uint8_t seconds, uint8_t frames);
};
