// The external colour-grading panel: QuillonPanelAPIController finds supported panels through
// the Quillon framework, keeps the most recently arrived one connected, and turns its buttons,
// one-axis and three-axis controls into incremental colour-correction and camera-selection
// signals (emitted on the framework's threads; receivers on other threads get them queued).
//
// Threads: run() occupies the panel thread until stop(); it alone creates and deletes the
// QuillonPanel and adds and removes its callbacks. The framework's threads only record, under the
// lock, a panel to attach or that the connected one has gone, and wake run(). The connect request
// is made with the lock released. Nothing may be queued to the controller while run() works.
// The owner calls stop(), ends the thread and waits for it before deleting the controller.
#pragma once

#include "COMPtr.h"
#include "IUnknownImpl.h"
#include "QuillonPanelAPI.h"

#include <QList>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class QuillonPanelAPIController;

// Hands the listener's notifications to the controller until detached.
class QuillonPanelListenerCallback : public IUnknownImpl<IQuillonPanelListenerCallback> {
public:
    QuillonPanelListenerCallback(QuillonPanelAPIController* owner, std::vector<uint32_t> models)
        : m_owner(owner), m_models(std::move(models))
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override;
    HRESULT STDMETHODCALLTYPE PanelArrived(IUnknown* panel) override;
    HRESULT STDMETHODCALLTYPE PanelRemoved(IUnknown* panel) override;
    HRESULT STDMETHODCALLTYPE PanelConnectionAvailabilityChanged(IUnknown*) override { return 0; }
    HRESULT STDMETHODCALLTYPE ConnectionSucceeded(IUnknown* panel) override;
    HRESULT STDMETHODCALLTYPE ConnectionFailed(uint32_t reason) override;
    void detach();

private:
    HRESULT describe(IUnknown* panel, bool arrived);

    std::mutex m_mutex;
    QuillonPanelAPIController* m_owner; // null once detached
    const std::vector<uint32_t> m_models;
};

class QuillonPanelCallback : public QObject, public IUnknownImpl<IQuillonPanelCallback> {
    Q_OBJECT
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override;
    HRESULT STDMETHODCALLTYPE Disconnected() override;
    HRESULT STDMETHODCALLTYPE PowerSupplyChanged(uint32_t) override { return 0; }
    void detach();

signals:
    void disconnected();

private:
    std::mutex m_mutex;
    bool m_detached = false;
};

class QuillonPanelControlsCallback : public QObject, public IUnknownImpl<IQuillonPanelControlsCallback> {
    Q_OBJECT
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override;
    HRESULT STDMETHODCALLTYPE ButtonPressedStateChanged(uint32_t controlId, bool isPressed) override;
    HRESULT STDMETHODCALLTYPE ControlMoved1D(uint32_t controlId, int32_t delta) override;
    HRESULT STDMETHODCALLTYPE ControlMoved3D(uint32_t controlId, int32_t deltaX, int32_t deltaY, int32_t deltaZ) override;
    void detach();

signals:
    void buttonPressedStateChangedSignal(uint32_t controlId, bool isPressed);
    void controlMoved1DSignal(uint32_t controlId, int32_t delta);
    void controlMoved3DSignal(uint32_t controlId, int32_t deltaX, int32_t deltaY, int32_t deltaZ);

private:
    std::mutex m_mutex;
    bool m_detached = false;
};

template <>
struct COMPtrUnknown<QuillonPanelCallback> {
    static IUnknown* get(QuillonPanelCallback* p) { return static_cast<IQuillonPanelCallback*>(p); }
};
template <>
struct COMPtrUnknown<QuillonPanelControlsCallback> {
    static IUnknown* get(QuillonPanelControlsCallback* p) { return static_cast<IQuillonPanelControlsCallback*>(p); }
};

// The connected panel with its two callbacks; created and deleted on the panel thread.
class QuillonPanel : public QObject {
    Q_OBJECT
public:
    explicit QuillonPanel(COMPtr<IQuillonPanel> panel, QObject* parent = nullptr);
    ~QuillonPanel() override;

signals:
    void buttonPressedStateChangedSignal(uint32_t controlId, bool isPressed);
    void controlMoved1DSignal(uint32_t controlId, int32_t delta);
    void controlMoved3DSignal(uint32_t controlId, int32_t deltaX, int32_t deltaY, int32_t deltaZ);
    void disconnected();

private:
    COMPtr<IQuillonPanel> m_panel;
    COMPtr<IQuillonPanelControls> m_controls;
    COMPtr<QuillonPanelCallback> m_panelCallback;
    COMPtr<QuillonPanelControlsCallback> m_controlsCallback;
};

class QuillonPanelAPIController : public QObject {
    Q_OBJECT
public:
    using Factory = void* (*)();
    using Ms = std::chrono::milliseconds;

    // The factories default to the framework bound by the application shell; the time limits to
    // one second each (connection wait, input ignored after connecting).
    explicit QuillonPanelAPIController(QList<uint32_t> supportedModels, QObject* parent = nullptr,
                                       Factory information = nullptr, Factory listener = nullptr,
                                       Ms connectTimeout = Ms(1000), Ms ignoreInput = Ms(1000));
    ~QuillonPanelAPIController() override;

    // Any thread: ends run() as soon as it wakes.
    void stop();
    bool isPanelConnected();

    // Called by the listener callback on the framework's threads.
    void panelArrived(QuillonPanelId id);
    void panelRemoved(QuillonPanelId id);
    void setConnectedPanel(COMPtr<IQuillonPanel> panel);

signals:
    void resetLift(bool resetRGB, bool resetY);
    void resetGamma(bool resetRGB, bool resetY);
    void resetGain(bool resetRGB, bool resetY);
    void resetContrast();
    void resetHue();
    void resetSaturation();
    void resetLumaMix();
    void selectNextCameraLeft();
    void selectNextCameraRight();
    void contrastChangedIncremental(double delta);
    void irisChangedIncremental(double delta);
    void saturationChangedIncremental(double delta);
    void hueChangedIncremental(double delta);
    void lumaMixChangedIncremental(double delta);
    void liftAdjustChangedRGBYIncremental(double R, double G, double B, double Y);
    void gammaAdjustChangedRGBYIncremental(double R, double G, double B, double Y);
    void gainAdjustChangedRGBYIncremental(double R, double G, double B, double Y);
    void liftAdjustChangedIncremental(double Y, double Cb, double Cr);
    void gammaAdjustChangedIncremental(double Y, double Cb, double Cr);
    void gainAdjustChangedIncremental(double Y, double Cb, double Cr);

public slots:
    void run();
    void onButtonPressedStateChangedSignal(uint32_t controlId, bool isPressed);
    void onControlMoved1DSignal(uint32_t controlId, int32_t delta);
    void onControlMoved3DSignal(uint32_t controlId, int32_t deltaX, int32_t deltaY, int32_t deltaZ);
    void onDisconnected();

private:
    bool bindFramework();
    bool inputIgnored() const;
    void attach(COMPtr<IQuillonPanel> panel);
    void detachPanel();

    COMPtr<IQuillonPanelInformation> m_information;
    COMPtr<IQuillonPanelListener> m_listener;
    COMPtr<QuillonPanelListenerCallback> m_listenerCallback;
    QuillonPanel* m_panel = nullptr; // the connected panel, panel thread only
    std::vector<QuillonPanelId> m_arrived;
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::atomic<bool> m_stop{false};
    std::vector<uint32_t> m_models;
    // Steady-clock nanoseconds before which panel input is dropped.
    std::atomic<int64_t> m_ignoreUntil{INT64_MAX};
    // Under m_mutex: what the framework's threads recorded for run().
    COMPtr<IQuillonPanel> m_pendingPanel;
    bool m_connected = false;
    bool m_disconnectPending = false;

    Factory m_informationFactory;
    Factory m_listenerFactory;
    Ms m_connectTimeout;
    Ms m_ignoreInput;
};
