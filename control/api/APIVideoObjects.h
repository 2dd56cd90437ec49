// Fixed wrappers of a downstream keyer, a multiview output and the Tessara compositor's boxes and border.
#pragma once

#include "APICallback.h"

// Turns the switcher's events for a downstream keyer, a multiview and a Tessara box and border
// into Qt signals. Each object is a pair: a QObject that holds the interface and declares the
// signals, and a COM sink that receives the events and hands them to the QObject's notify. Three
// of the sinks take their whole behaviour from APIFixedCallbackPrivate; the multiview's sink is
// written out, since its events also name a window. The sinks are declared ahead of the wrappers
// because each side refers to the other and the wrapper needs no more than a pointer.
class APIDownstreamKeyCallbackPrivate;

// Every row emits only for a result of exactly 0.
class APIDownstreamKeyCallback : public QObject {
    Q_OBJECT
public:
    APIDownstreamKeyCallback(IVynSwitcherDownstreamKey* object, int index, QObject* parent = nullptr);
    // The signals carry no index, so a receiver that serves several keyers has to ask the sending
    // object which one it stands for.
    int index() const { return mIndex; }
    ~APIDownstreamKeyCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void tieChanged(bool on);
    void onAirChanged(bool on);
    void autoChanged(bool on);
    void rateChanged(int frames);
    void framesRemainingChanged(int frames);
    void inputFillChanged(VynSwitcherInputId input);
    void inputCutChanged(VynSwitcherInputId input);
    void inverseChanged(bool on);
    void maskedChanged(bool masked);
    // The four edges travel in one signal, so a receiver can apply the mask rectangle in a single
    // step.
    void maskRectChanged(double left, double top, double right, double bottom);
    void premultipliedChanged(bool premultiplied);
    void clipChanged(double clip);
    void gainChanged(double gain);

private:
    APIDownstreamKeyCallbackPrivate* sink = nullptr;
    IVynSwitcherDownstreamKey* interface = nullptr;
    int mIndex = 0;
};

// Adds nothing to the template. Being a named class, it can be forward-declared above, which a
// template instance could not be under this name.
class APIDownstreamKeyCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherDownstreamKeyCallback, APIDownstreamKeyCallback> {};

class APIMultiViewCallbackPrivate;

// Has no parent: its owner deletes it.
class APIMultiViewCallback : public QObject {
    Q_OBJECT
public:
    explicit APIMultiViewCallback(IVynSwitcherMultiView* object);
    ~APIMultiViewCallback() override;

    // The window comes in signed, as the sink receives it, while the signals carry it unsigned.
    int notify(uint32_t eventType, int32_t window);

public slots:
    void flush();

signals:
    void layoutChanged(VynSwitcherMultiViewLayout layout);
    // Signals about a single window name it first, so one signal serves them all; layout, meter
    // opacity and the program/preview swap concern the whole multiview and carry no window.
    void windowChanged(uint32_t window, VynSwitcherInputId inputId);
    void currentInputSupportsVuMeter(uint32_t window, bool supported);
    void vuMeterEnabledChanged(uint32_t window, bool enabled);
    void vuMeterOpacityChanged(double opacity);
    void currentInputSupportsSafeArea(uint32_t window, bool supported);
    void safeAreaEnabledChanged(uint32_t window, bool enabled);
    void programPreviewSwappedChanged(bool swapped);

private:
    APIMultiViewCallbackPrivate* sink = nullptr;
    IVynSwitcherMultiView* interface = nullptr;
};

class APIMultiViewCallbackPrivate : public IUnknownImpl<IVynSwitcherMultiViewCallback> {
public:
    // The lock is held for the whole of notify, so code that clears owner under the same mutex
    // waits for a running event and gets none afterwards. The mutex is not recursive: anything
    // called from notify on this thread must not lock it again. The result of notify is dropped
    // and the switcher is told 0 in every case.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, int32_t window) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (owner)
            owner->notify(eventType, window);
        return 0;
    }
    // A plain pointer without ownership. While it is null, events are accepted and ignored; change
    // it with the mutex held.
    APIMultiViewCallback* owner = nullptr;
    std::mutex mutex;

protected:
    // Protected, so outside code can neither delete a sink directly nor put one on the stack; its
    // life is left to reference counting.
    ~APIMultiViewCallbackPrivate() override = default;
};

class APITessaraBoxCallbackPrivate;

class APITessaraBoxCallback : public QObject {
    Q_OBJECT
public:
    // Unlike the multiview wrapper, this one accepts a Qt parent, which then deletes it.
    APITessaraBoxCallback(IVynSwitcherTessaraBox* object, QObject* parent = nullptr);
    ~APITessaraBoxCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void enabledChanged(bool enabled);
    void sourceChanged(VynSwitcherInputId input);
    void positionChanged(double xPos, double yPos);
    void sizeChanged(double size);
    void cropEnabledChanged(bool cropped);
    void cropChanged(double left, double top, double right, double bottom);

private:
    APITessaraBoxCallbackPrivate* sink = nullptr;
    IVynSwitcherTessaraBox* interface = nullptr;
};

class APITessaraBoxCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherTessaraBoxCallback, APITessaraBoxCallback> {};

class APITessaraBorderCallbackPrivate;

class APITessaraBorderCallback : public QObject {
    Q_OBJECT
public:
    APITessaraBorderCallback(IVynSwitcherTessaraBorder* object, QObject* parent = nullptr);
    ~APITessaraBorderCallback() override;

    int notify(uint32_t eventType);

public slots:
    void flush();

signals:
    void borderEnabledChanged(bool border);
    void borderColorChanged(double hue, double sat, double luma);
    void borderBevelOptionChanged(VynSwitcherBorderBevelOption border);
    // Inner and outer width are sent together, as are the two softness values below, so a receiver
    // need not remember one while waiting for the other.
    void borderWidthChanged(double innerWidth, double outerWidth);
    void borderSoftnessChanged(double innerSoft, double outerSoft);
    void borderBevelSoftnessChanged(double soft);
    void borderBevelPositionChanged(double position);
    void borderLightSourceChanged(double direction, double altitude);

private:
    APITessaraBorderCallbackPrivate* sink = nullptr;
    IVynSwitcherTessaraBorder* interface = nullptr;
};

class APITessaraBorderCallbackPrivate : public APIFixedCallbackPrivate<IVynSwitcherTessaraBorderCallback, APITessaraBorderCallback> {};
