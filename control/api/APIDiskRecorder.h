// Wrappers of an external disk recorder and of one of its clips: change signals carrying the
// values read when the event arrived, replay, and the recorder's storage media reported per
// medium and only when their state changes.
#pragma once

#include "APICallback.h"
#include "VynSwitcherDevicesAPI.h"

#include <QVector>

#include <mutex>

typedef uint32_t VynSwitcherQuadrelConnectionStatus;  // "esnc", "escg", "escd", "esic"
typedef uint32_t VynSwitcherQuadrelStorageMediaState; // "esrd", "esun"
typedef uint32_t VynSwitcherQuadrelPlayerState;       // "epsp", "epsi", "epsf", "epsr", "epsu"
typedef uint32_t VynSwitcherQuadrelErrorType;         // "eeiu" ... "eeuk"
typedef int64_t VynSwitcherQuadrelClipId;

class APIQuadrelCallbackPrivate : public APICallbackPrivate<IVynSwitcherQuadrelCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->Notify(eventType) : HRESULT(0);
    }
    HRESULT STDMETHODCALLTYPE NotifyError(uint32_t errorType) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->NotifyError(errorType) : HRESULT(0);
    }
};

class APIQuadrelClipCallbackPrivate : public APICallbackPrivate<IVynSwitcherQuadrelClipCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, int64_t clipId) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->Notify(eventType, clipId) : HRESULT(0);
    }
};

class APIQuadrelCallback : public APICallback<IVynSwitcherQuadrel, IVynSwitcherQuadrelCallback, APIQuadrelCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIQuadrelCallback(QObject* parent = nullptr);
    explicit APIQuadrelCallback(IVynSwitcherQuadrel* quadrel, QObject* parent = nullptr);
    ~APIQuadrelCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    HRESULT STDMETHODCALLTYPE NotifyError(uint32_t errorType) override;

    // The number of media whose states are followed (read once, when the wrapper was built).
    int storageMediaListSize() const;

public slots:
    void flush();

signals:
    void connectionStatusChanged(VynSwitcherQuadrelConnectionStatus status);
    void remoteAccessEnabledChanged(bool enabled);
    void storageMediaStateChanged(uint32_t storageMediaId, VynSwitcherQuadrelStorageMediaState state);
    void activeStorageMediaChanged(int32_t index);
    void clipCountChanged(uint32_t count);
    void switcherInputChanged(VynSwitcherInputId inputId);
    void frameRateChanged(uint32_t frameRate, uint32_t timeScale);
    void isInterlacedVideoChanged(bool isInterlaced);
    void isDropFrameTimeCodeChanged(bool isDropFrame);
    void playerStateChanged(VynSwitcherQuadrelPlayerState state);
    void currentClipChanged(VynSwitcherQuadrelClipId clipId);
    void currentClipTimeChanged(int hours, int minutes, int seconds, int frames);
    void currentTimelineTimeChanged(int hours, int minutes, int seconds, int frames);
    void shuttleSpeedChanged(int32_t speed);
    void loopedPlaybackChanged(bool looped);
    void singleClipPlaybackChanged(bool singleClip);
    void autoRollOnTakeChanged(bool autoRoll);
    void autoRollOnTakeFrameDelayChanged(uint frameDelay);
    void networkAddressChanged(uint32_t address);
    void errorOccurred(VynSwitcherQuadrelErrorType error);

protected:
    void init();
    void notifyStorageMedia();

    // One remembered state per medium (0: not read yet); written by sink calls on the library
    // thread and by flush() on the caller's.
    mutable std::recursive_mutex mediaMutex;
    QVector<uint32_t> storageMedia;
};

class APIQuadrelClipCallback
    : public APICallback<IVynSwitcherQuadrelClip, IVynSwitcherQuadrelClipCallback, APIQuadrelClipCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIQuadrelClipCallback(QObject* parent = nullptr);
    explicit APIQuadrelClipCallback(IVynSwitcherQuadrelClip* clip, QObject* parent = nullptr);
    ~APIQuadrelClipCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, int64_t clipId) override;

public slots:
    // The clip's validity, then whether its information has arrived, under the clip's own id.
    void flush();

signals:
    void isValidChanged(VynSwitcherQuadrelClipId clipId, bool valid);
    void isInfoAvailableChanged(VynSwitcherQuadrelClipId clipId, bool infoAvailable);

protected:
    void init();
};
