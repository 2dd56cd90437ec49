// Wrappers of the media pool, the stills store, one clip and one transfer.
//
// The stills and clip wrappers pass every library event on through `notify`, the transfer
// outcomes ("cmpt", "fail", "cncl") included, with the transferred frame or audio attached, and
// turn state events into typed change signals. Their flush() replays the state and makes the
// library announce the lock state again ("lbsy" or "lidl") by registering the sink anew.
#pragma once

#include "APICallback.h"
#include "COMPtr.h"
#include "VynSwitcherMediaAPI.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>

Q_DECLARE_METATYPE(VynSwitcherHash)
Q_DECLARE_METATYPE(COMPtr<IVynSwitcherFrame>)
Q_DECLARE_METATYPE(COMPtr<IVynSwitcherAudio>)

// ---- Media pool -----------------------------------------------------------------------------

class APIMediaPoolCallbackPrivate : public APICallbackPrivate<IVynSwitcherMediaPoolCallback> {
public:
    HRESULT STDMETHODCALLTYPE ClipFrameMaxCountsChanged() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->ClipFrameMaxCountsChanged() : HRESULT(0);
    }
    HRESULT STDMETHODCALLTYPE FrameTotalForClipsChanged() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->FrameTotalForClipsChanged() : HRESULT(0);
    }
};

class APIMediaPoolCallback
    : public APICallback<IVynSwitcherMediaPool, IVynSwitcherMediaPoolCallback, APIMediaPoolCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIMediaPoolCallback(QObject* parent = nullptr);
    ~APIMediaPoolCallback() override;

    HRESULT STDMETHODCALLTYPE ClipFrameMaxCountsChanged() override;
    HRESULT STDMETHODCALLTYPE FrameTotalForClipsChanged() override;

public slots:
    void flush();

signals:
    void clipFrameMaxCountsChanged(QList<uint32_t> maxFrameCountList);
    void frameTotalForClipChanged(uint32_t maxFrameCount);
};

// ---- Stills ---------------------------------------------------------------------------------

class APIStillsCallbackPrivate : public APICallbackPrivate<IVynSwitcherStillsCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, IVynSwitcherFrame* frame, int index) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->Notify(eventType, frame, index) : HRESULT(0);
    }
};

class APIStillsCallback
    : public APICallback<IVynSwitcherStills, IVynSwitcherStillsCallback, APIStillsCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIStillsCallback(QObject* parent = nullptr);
    ~APIStillsCallback() override;

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, IVynSwitcherFrame* frame, int index) override;
    // A receiver of `notify` on another thread calls this before it touches the frame.
    void notifyReceived() { m_handover.received(); }

public slots:
    // Every slot's validity, name and hash, then the lock state (announced by the library).
    void flush();

signals:
    void notify(VynSwitcherMediaPoolEventType eventType, COMPtr<IVynSwitcherFrame> frame, int32_t index);
    void validChanged(int index, bool valid);
    void nameChanged(int index, QString name);
    void hashChanged(int index, VynSwitcherHash hash);
    void lockStatusChanged(bool busy);

protected:
    void init();

private:
    APIHandover m_handover;
};

class APIStills : public APIStillsCallback {
    Q_OBJECT
public:
    explicit APIStills(QObject* parent = nullptr);
    ~APIStills() override;

    bool getCount(uint32_t& count);
    bool isValid(uint32_t index, bool& valid);
    bool getName(uint32_t index, QString& name);
    bool getHash(uint32_t index, VynSwitcherHash& hash);
    bool getProgress(double& progress);

public slots:
    bool setInvalid(uint32_t index);
    bool lock(IVynSwitcherLockCallback* lockCB);
    // Through the stills' private interface; false when it is not given.
    bool priorityLock(IVynSwitcherLockCallback* lockCB, int stillIndex);
    bool unlock(IVynSwitcherLockCallback* lockCB);
    bool upload(uint32_t index, QString name, COMPtr<IVynSwitcherFrame> frame);
    bool download(uint32_t index);
    bool cancelTransfer();
};

// ---- Clip -----------------------------------------------------------------------------------

class APIClipCallbackPrivate : public APICallbackPrivate<IVynSwitcherClipCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, IVynSwitcherFrame* frame, int frameIndex,
                                     IVynSwitcherAudio* audio, int clipIndex) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        return owner ? owner->Notify(eventType, frame, frameIndex, audio, clipIndex) : HRESULT(0);
    }
};

class APIClipCallback : public APICallback<IVynSwitcherClip, IVynSwitcherClipCallback, APIClipCallbackPrivate> {
    Q_OBJECT
public:
    explicit APIClipCallback(QObject* parent = nullptr);
    ~APIClipCallback() override;

    // Every signal carries the clip's own index (GetIndex), not the call's last argument.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, IVynSwitcherFrame* frame, int frameIndex,
                                     IVynSwitcherAudio* audio, int clipIndex) override;
    // A receiver of `notify` on another thread calls this before it touches the frame or audio.
    void notifyReceived() { m_handover.received(); }

public slots:
    // The clip's validity and name, the audio's validity and name, then the lock state. Frame
    // hashes and the audio hash are not replayed.
    void flush();

signals:
    void notify(VynSwitcherMediaPoolEventType event, COMPtr<IVynSwitcherFrame> frame, int32_t frameIndex,
                COMPtr<IVynSwitcherAudio> audio, int32_t clipIndex);
    void validChanged(uint32_t index, bool valid);
    void nameChanged(uint32_t index, QString name);
    void frameHashChanged(uint32_t index, uint32_t frameIndex, VynSwitcherHash hash);
    void audioValidChanged(uint32_t index, bool valid);
    void audioNameChanged(uint32_t index, QString name);
    void audioHashChanged(uint32_t index, VynSwitcherHash hash);
    void lockStatusChanged(uint32_t index, bool busy);

protected:
    void init();

private:
    APIHandover m_handover;
};

class APIClip : public APIClipCallback {
    Q_OBJECT
public:
    explicit APIClip(QObject* parent = nullptr);
    ~APIClip() override;

    bool isValid(bool& valid);
    bool getName(QString& name);
    bool getFrameCount(uint32_t& count);
    bool getMaxFrameCount(uint32_t& count);
    bool isFrameValid(uint32_t frameIndex, bool& valid);
    bool getFrameHash(uint32_t frameIndex, VynSwitcherHash& hash);
    bool isAudioValid(bool& valid);
    bool getAudioName(QString& name);
    bool getAudioHash(VynSwitcherHash& hash);
    bool getProgress(double& progress);

public slots:
    bool setValid(QString name, uint32_t frameCount);
    bool setInvalid();
    bool setAudioInvalid();
    bool lock(IVynSwitcherLockCallback* lockCB);
    // Through the clip's private interface; false when it is not given.
    bool priorityLock(IVynSwitcherLockCallback* lockCB, bool isAudio);
    bool unlock(IVynSwitcherLockCallback* lockCB);
    bool uploadFrame(uint32_t frameIndex, COMPtr<IVynSwitcherFrame> frame);
    bool downloadFrame(uint32_t frameIndex);
    bool uploadAudio(QString name, IVynSwitcherAudio* audio);
    bool downloadAudio();
    bool cancelTransfer();
};

// ---- Transfer -------------------------------------------------------------------------------

class APITransferCallback;

class APITransferCallbackPrivate : public IUnknownImpl<IVynSwitcherTransferCallback> {
public:
    HRESULT STDMETHODCALLTYPE TransferComplete() override;
    HRESULT STDMETHODCALLTYPE TransferFailed() override;
    HRESULT STDMETHODCALLTYPE TransferCancelled() override;
    HRESULT STDMETHODCALLTYPE TransferProgress(double progress) override;

    APITransferCallback* owner = nullptr;
    std::mutex mutex; // held for the whole of each forwarded notification

protected:
    ~APITransferCallbackPrivate() override = default;
};

// Bound to one transfer for its whole life.
class APITransferCallback : public QObject {
    Q_OBJECT
    friend class APITransferCallbackPrivate;

public:
    explicit APITransferCallback(IVynSwitcherTransfer* transfer);
    ~APITransferCallback() override;

signals:
    void transferComplete();
    void transferFailed();
    void transferCancelled();
    void transferProgress(double progress);

protected slots:
    int TransferComplete();
    int TransferFailed();
    int TransferCancelled();
    int TransferProgress(double progress);

private:
    APITransferCallbackPrivate* sink = nullptr;
    IVynSwitcherTransfer* interface = nullptr;
};
