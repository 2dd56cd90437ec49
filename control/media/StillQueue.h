// Runs the still transfers of the connected switcher one at a time.
//
// Uploads stand before downloads; a new upload cancels a download at the head and every transfer
// into its slot. Each transfer takes the stills lock (an upload the priority lock of its slot, a
// download the plain lock), waits for the cache and, for an upload, the loaded file, then starts
// in the library; the library's completion event ("cmpt", "fail", "cncl") ends it, and a
// completed still goes to the transfer cache. Still downloads wait while the transfer queue pauses
// them (a clip queue uploads frames). Owned by the transfer queue; every entry point holds the
// shared queue mutex, the event, grant and timer slots run on the main thread.
#pragma once

#include "BaseQueue.h"
#include "Transfer.h"
#include "TransferLock.h"

#include <QList>
#include <QSharedPointer>

class StillQueue : public BaseQueue {
    Q_OBJECT
public:
    explicit StillQueue(std::recursive_mutex& mutex, QObject* parent = nullptr);
    ~StillQueue() override;

    void setInterface(IVynSwitcher* switcher) override;
    // Places the transfer (cancelling what it supersedes) and starts the head.
    void queue(QSharedPointer<StillTransfer> transfer);
    // The two steps of queue(), for a caller that reports the placing before anything starts.
    void place(QSharedPointer<StillTransfer> transfer);
    void startNext();
    void cancel(QSharedPointer<StillTransfer> transfer);
    void cancelAll();
    bool cancelUploads(int index);
    void pauseDownloads(bool pause);
    bool isStillQueued(int index);
    // The transfers in order, the running one first (for tests).
    QList<QSharedPointer<StillTransfer>> transfers();

signals:
    void lockStatus(bool locked);
    void transferEnded(QSharedPointer<StillTransfer> transfer, TransferResult result);

public slots:
    void notify(VynSwitcherMediaPoolEventType eventType, COMPtr<IVynSwitcherFrame> frame, int32_t index);
    void onUpdateProgress() override;

protected:
    void tryBeginTransfer() override;
    void lockGranted() override;

private:
    // Ends the transfer Failed with the reason it carries for whoever waits on it.
    void fail(QSharedPointer<StillTransfer> transfer, const QString& reason);
    void complete(QSharedPointer<StillTransfer> transfer, TransferResult result, COMPtr<IVynSwitcherFrame> frame,
                  VynSwitcherHash hash, bool startNext);
    bool lock(const QSharedPointer<StillTransfer>& transfer);
    void unlock();

    APIStills m_stills;
    QList<QSharedPointer<StillTransfer>> m_transfers;
    bool m_started = false; // the head's upload or download has been handed to the library
    bool m_downloadsPaused = false;
    // The switcher may report an uploaded still's new hash just after the transfer's end: the
    // upload waits for it (kHashWait at most) before it ends.
    static constexpr int kHashWait = 2000; // ms
    VynSwitcherHash m_hashBefore{};
    bool m_awaitingHash = false;
    COMPtr<IVynSwitcherFrame> m_awaitFrame;
    QElapsedTimer m_hashWait;
};
