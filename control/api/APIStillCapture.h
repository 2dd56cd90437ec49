// Wrappers of the switcher's still capture: whether a still can be captured, as a change signal
// with replay; APIStillCapture adds the current answer and the capture itself.
#pragma once

#include "APICallback.h"
#include "VynSwitcherMediaAPI.h"

class APIStillCaptureCallbackPrivate : public APICodeCallbackPrivate<IVynSwitcherStillCaptureCallback> {};

class APIStillCaptureCallback
    : public APICallback<IVynSwitcherStillCapture, IVynSwitcherStillCaptureCallback, APIStillCaptureCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIStillCaptureCallback(QObject* parent = nullptr);
    explicit APIStillCaptureCallback(IVynSwitcherStillCapture* capture, QObject* parent = nullptr);
    ~APIStillCaptureCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

public slots:
    void flush();

signals:
    void isAvailableChanged(bool available);
};

class APIStillCapture : public APIStillCaptureCallback {
    Q_OBJECT
public:
    explicit APIStillCapture(QObject* parent = nullptr);
    explicit APIStillCapture(IVynSwitcherStillCapture* capture, QObject* parent = nullptr);
    ~APIStillCapture() override;

    // True only when bound, the read succeeds and a still can be captured now.
    bool isAvailable() const;

public slots:
    // Asks the switcher for a still (when bound); the library's answer is not passed on.
    void captureStill();
};
