// Wrappers of the switcher root: change signals (APISwitcherCallback) and typed getters and
// setters (APISwitcher).
#pragma once

#include "APICallback.h"

#include <QString>

// Receives the library's notifications and passes the event code and core video mode unchanged to
// the owner's Notify. It keeps no state of its own: mutex and owner come from the base, and owner
// may be null.
class APISwitcherCallbackPrivate : public APICallbackPrivate<IVynSwitcherCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t coreVideoMode) override
    {
        // Held until the forwarded call has returned, so code that changes owner under the same
        // mutex waits for a running Notify. std::mutex is not recursive, so nothing reached from
        // owner->Notify may lock it again on the same thread.
        std::lock_guard<std::mutex> lock(mutex);
        // HRESULT(0) is S_OK, so a notification that finds no owner is answered as a success and
        // not as an error.
        return owner ? owner->Notify(eventType, coreVideoMode) : HRESULT(0);
    }
};

class APISwitcherCallback
    : public APICallback<IVynSwitcher, IVynSwitcherCallback, APISwitcherCallbackPrivate> {
    Q_OBJECT
public:
    explicit APISwitcherCallback(QObject* parent = nullptr);
    explicit APISwitcherCallback(IVynSwitcher* switcher, QObject* parent = nullptr);
    ~APISwitcherCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t coreVideoMode) override;

public slots:
    void flush();

signals:
    void videoModeChanged(VynSwitcherVideoMode videoMode);
    // Carries two modes because the multi-view mode is held per core video mode;
    // getMultiViewVideoMode takes the same core mode as its key. downConvertedHDVideoModeChanged
    // is paired in the same way.
    void multiViewVideoModeChanged(VynSwitcherVideoMode coreVideoMode, VynSwitcherVideoMode multiViewVideoMode);
    void methodForDownConvertedSDChanged(VynSwitcherDownConversionMethod method);
    void downConvertedHDVideoModeChanged(VynSwitcherVideoMode coreVideoMode,
                                         VynSwitcherVideoMode downConvertedHDVideoMode);
    void sdi3GOutputLevelChanged(VynSwitcher3GSDIOutputLevel level);
    void timecodeChanged(int hours, int minutes, int seconds, int frames, bool dropFrame);
    void timecodeLockedChanged(bool locked);
    void timecodeModeChanged(VynSwitcherTimeCodeMode mode);
    void tessaraCascadeChanged(bool cascade);
    void autoVideoModeChanged(bool enabled);
    void autoVideoModeDetectedChanged(bool detected);
    void disconnected();
    void activeNetworkInterfacesChanged(VynSwitcherNetworkInterfaceType activeInterfaces);
    void defaultNetworkInterfaceChanged(VynSwitcherNetworkInterfaceType defaultInterface);
    void streamingNetworkInterfaceChanged(VynSwitcherNetworkInterfaceType streamingInterface);

protected:
    // Qt can only queue a signal to another thread if its argument types are registered, which the
    // library's own types in the signals above need. A new signal with a further library type
    // needs that type registered too.
    static void registerMetaTypes();
};

// A forward declaration is enough here, since the block is only named through a pointer. Callers
// that use or release the block need its full type.
class IVynSwitcherMixEffectBlock;

// Inherits the signals, so one object both reports changes and gives access to the values. Getters
// hand the value out through a reference and use the bool for the outcome, so check the bool
// before using the value.
class APISwitcher : public APISwitcherCallback {
    Q_OBJECT
public:
    explicit APISwitcher(QObject* parent = nullptr);
    ~APISwitcher() override;

    bool getVideoMode(unsigned& mode);
    bool getMethodForDownConvertedSD(unsigned& method);
    bool getMultiViewVideoMode(unsigned coreVideoMode, unsigned& mode);
    bool getDownConvertedHDVideoMode(unsigned coreVideoMode, unsigned& mode);
    bool get3GSDIOutputLevel(unsigned& level);
    bool getTimecode(unsigned char& hours, unsigned char& minutes, unsigned char& seconds, unsigned char& frames,
                     bool& dropFrame);
    bool setTimeCode(unsigned char hours, unsigned char minutes, unsigned char seconds, unsigned char frames);
    bool requestTimeCode();
    bool getTimecodeLocked(bool& locked);
    bool getTimecodeMode(unsigned& mode);
    bool setTimeCodeMode(unsigned mode);
    bool getTessaraCascade(bool& cascade);
    bool getProductName(QString& name);
    bool getProductId(unsigned& id);
    // Blocks counted from 0 in the library's order; the caller receives one reference.
    bool getMixEffectBlockByIndex(unsigned index, IVynSwitcherMixEffectBlock** block);
    bool doesVideoModeChangeRequireReconfig(unsigned mode, bool& required);
    // Seconds since 1970-01-01 UTC and the zone's offset in minutes west of UTC.
    bool setTimeOfDay(unsigned time, int offset);
    bool getActiveNetworkInterfaces(unsigned& interfaces);
    bool getDefaultNetworkInterface(unsigned& value);
    bool getStreamingNetworkInterface(unsigned& value);
    bool doesSupportAutoVideoMode(bool& supported);
    bool getAutoVideoMode(bool& enabled);
    bool getAutoVideoModeDetected(bool& detected);
    bool suspendStreaming(unsigned value);
    bool allowStreamingToResume();

public slots:
    bool setVideoMode(VynSwitcherVideoMode mode);
    bool setMethodForDownConvertedSD(VynSwitcherDownConversionMethod method);
    bool setMultiViewVideoMode(VynSwitcherVideoMode coreVideoMode, VynSwitcherVideoMode multiViewVideoMode);
    bool setDownConvertedHDVideoMode(VynSwitcherVideoMode coreVideoMode,
                                     VynSwitcherVideoMode downConvertedHDVideoMode);
    bool set3GSDIOutputLevel(VynSwitcher3GSDIOutputLevel level);
    bool setTessaraCascade(bool cascade);
    bool setAutoVideoMode(bool enabled);
};
