// TransferQueue: the control program's single entry point for moving media between files and the
// connected switcher's media pool (stills, clip frames, clip audio, both ways).
//
// A process-wide singleton, made on the main thread on first use, owning one still queue and four
// clip queues (clip indexes 0 to 3, whatever the switcher's clip count). Every transfer that queue()
// accepts ends exactly once with its `complete` signal; queued() and the transfer's progress(0.0)
// come before anything can end it; a refused transfer never ends. A new switcher (or none) and a
// reported video-mode change cancel everything, a change of the clips' capacities every clip
// transfer; still downloads wait while a clip queue uploads frames.
//
// All six objects share one recursive mutex, taken first by every entry point, so receivers of
// `complete` may queue again from any thread. Callable from any thread; the queues' event, grant
// and timer slots run on the main thread.
#pragma once

#include "APIMediaPool.h"
#include "APISwitcher.h"
#include "ClipQueue.h"
#include "StillQueue.h"
#include "Transfer.h"

#include <QObject>
#include <QSharedPointer>
#include <QVector>

#include <mutex>

class TransferQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int kClipQueues = 4;

    static TransferQueue* GetInstance();
    ~TransferQueue() override;

    void setInterface(IVynSwitcher* switcher);
    bool queue(QSharedPointer<StillTransfer> transfer);
    bool queue(QSharedPointer<ClipTransfer> transfer);
    void cancel(QSharedPointer<StillTransfer> transfer);
    void cancel(QSharedPointer<ClipTransfer> transfer);
    bool isStillQueued(int stillIndex);
    bool isClipQueued(int clipIndex);
    bool isAudioQueued(int clipIndex);

    // For tests: the queues themselves.
    StillQueue& stillQueue() { return m_stillQueue; }
    ClipQueue* clipQueue(int clipIndex) const;

public slots:
    void cancelAllTransfers();
    void cancelAllClipTransfers();
    bool cancelStillUploads(int stillIndex);
    bool cancelClipUploads(int clipIndex);
    bool cancelAudioUploads(int clipIndex);
    void throttleStillDownloads();
    void onQueuedOrEnded(QSharedPointer<StillTransfer> transfer);
    void onQueuedOrEnded(QSharedPointer<ClipTransfer> transfer);

signals:
    void allTransfersCancelled();
    void clipTransfersCancelled();
    void clipUploadingChanged(int clipIndex);
    void stillUploadingChanged(int stillIndex);
    void queued(QSharedPointer<StillTransfer> transfer);
    void queued(QSharedPointer<ClipTransfer> transfer);
    void stillsLockStatus(bool locked);
    void clipLockStatus(int clipIndex, bool locked);

private:
    TransferQueue();

    std::recursive_mutex m_mutex; // declared first: the queues hold a reference to it
    APISwitcherCallback m_switcher;
    APIMediaPoolCallback m_mediaPool;
    StillQueue m_stillQueue;
    QVector<ClipQueue*> m_clipQueues;
};
