/*
 * Routes each transfer to the still queue or to the clip queue of its index, and passes the
 * queues' events on as its own signals. queue() places a transfer, announces it and then starts
 * it, all under the shared mutex. Starts and ends of uploads both arrive at onQueuedOrEnded(),
 * which tells listeners on this object's thread to look at the slot again. Changes on the switcher
 * lead to the cancelAll methods, and frame uploads on a clip queue hold back still downloads
 * through throttleStillDownloads().
 */
#include "MediaTransferQueue.h"

#include "QueuedCall.h"
#include "VynSwitcherInterfaceIds.h"

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
TransferQueue* gInstance = nullptr;
} // namespace

TransferQueue* TransferQueue::GetInstance()
{
    // The first call comes from the main thread while the main window is built.
    if (!gInstance) {
        // Registered before the constructor makes its connections, since queued delivery across
        // threads needs the argument types to be known.
        TransferMetaTypes::registerAll();
        gInstance = new TransferQueue;
    }
    return gInstance;
}

TransferQueue::TransferQueue() : m_stillQueue(m_mutex)
{
    for (int i = 0; i < kClipQueues; ++i)
        m_clipQueues.append(new ClipQueue(m_mutex, unsigned(i)));

    connect(&m_switcher, &APISwitcherCallback::videoModeChanged, this, &TransferQueue::cancelAllTransfers);
    connect(&m_mediaPool, &APIMediaPoolCallback::clipFrameMaxCountsChanged, this,
            &TransferQueue::cancelAllClipTransfers);
    connect(&m_stillQueue, &StillQueue::lockStatus, this, &TransferQueue::stillsLockStatus);
    // Transfers queued and ended on other threads reach this object's thread in a queued call's
    // captures (the hand-off the thread sanitizer sees), not in Qt's copies of signal arguments.
    connect(&m_stillQueue, &StillQueue::transferEnded, this,
            [this](QSharedPointer<StillTransfer> transfer, TransferResult) {
                ixor::runOnThreadOf(this, [this, transfer] { onQueuedOrEnded(transfer); });
            },
            Qt::DirectConnection);
    for (ClipQueue* q : m_clipQueues) {
        // Queued, so the slot runs from the event loop and not in the middle of the clip queue's
        // own state change.
        connect(q, &ClipQueue::uploadingStateChanged, this, &TransferQueue::throttleStillDownloads,
                Qt::QueuedConnection);
        connect(q, &ClipQueue::lockStatus, this, &TransferQueue::clipLockStatus, Qt::QueuedConnection);
        connect(q, &ClipQueue::transferEnded, this,
                [this](QSharedPointer<ClipTransfer> transfer, TransferResult) {
                    ixor::invokeQueued(this, [this, transfer] { onQueuedOrEnded(transfer); });
                },
                Qt::DirectConnection);
    }
    connect(this, QOverload<QSharedPointer<ClipTransfer>>::of(&TransferQueue::queued), this,
            [this](QSharedPointer<ClipTransfer> transfer) {
                ixor::runOnThreadOf(this, [this, transfer] { onQueuedOrEnded(transfer); });
            },
            Qt::DirectConnection);
    connect(this, QOverload<QSharedPointer<StillTransfer>>::of(&TransferQueue::queued), this,
            [this](QSharedPointer<StillTransfer> transfer) {
                ixor::runOnThreadOf(this, [this, transfer] { onQueuedOrEnded(transfer); });
            },
            Qt::DirectConnection);
}

// The clip queues are deleted while the mutex is held, which a recursive mutex allows even if they
// take it again on this thread. The still queue is a member and goes after this body, and the
// mutex, declared first, goes last.
TransferQueue::~TransferQueue()
{
    Guard guard(m_mutex);
    m_switcher.setInterface(nullptr);
    m_mediaPool.setInterface(nullptr);
    qDeleteAll(m_clipQueues);
    m_clipQueues.clear();
    if (gInstance == this)
        gInstance = nullptr;
}

// Gives null for an index outside the vector, so callers test the result before using it. It takes
// no lock itself; the methods here that call it already hold the mutex.
ClipQueue* TransferQueue::clipQueue(int clipIndex) const
{
    return clipIndex >= 0 && clipIndex < m_clipQueues.size() ? m_clipQueues.at(clipIndex) : nullptr;
}

void TransferQueue::setInterface(IVynSwitcher* switcher)
{
    Guard guard(m_mutex);
    COMPtr<IVynSwitcherMediaPool> pool;
    // Without a switcher, or when it offers no media pool, pool stays null and the pool callback
    // is unbound.
    if (switcher)
        pool.queryFrom(switcher, IID_IVynSwitcherMediaPool);
    m_switcher.setInterface(switcher);
    m_mediaPool.setInterface(pool.get());
    m_stillQueue.setInterface(switcher);
    for (ClipQueue* q : m_clipQueues)
        q->setInterface(switcher);
}

// Returns false without emitting anything when no switcher is bound or the transfer is null.
// Direct receivers of the signals run on the caller's thread with the mutex held, and may call
// back into the queue because it is recursive.
bool TransferQueue::queue(QSharedPointer<StillTransfer> transfer)
{
    Guard guard(m_mutex);
    if (!m_switcher.isBound() || !transfer)
        return false;
    // Placed first, reported, and only then started: a transfer that ends while it starts (a
    // refused lock, a missing file) ends after its queued() and progress(0.0).
    m_stillQueue.place(transfer);
    emit queued(transfer);
    emit transfer->progress(0.0);
    m_stillQueue.startNext();
    return true;
}

bool TransferQueue::queue(QSharedPointer<ClipTransfer> transfer)
{
    Guard guard(m_mutex);
    // With four clip queues, indexes 0 to 3 pass and 4 is refused, so the at() below stays in
    // range.
    if (!m_switcher.isBound() || !transfer || transfer->index() >= unsigned(m_clipQueues.size()))
        return false;
    ClipQueue* q = m_clipQueues.at(int(transfer->index()));
    q->place(transfer);
    emit queued(transfer);
    emit transfer->progress(0.0);
    q->startNext();
    return true;
}

void TransferQueue::cancel(QSharedPointer<StillTransfer> transfer)
{
    Guard guard(m_mutex);
    m_stillQueue.cancel(transfer);
}

void TransferQueue::cancel(QSharedPointer<ClipTransfer> transfer)
{
    Guard guard(m_mutex);
    // The null test comes first because the index is read here; the still version leaves that test
    // to StillQueue::complete().
    if (transfer && transfer->index() < unsigned(m_clipQueues.size()))
        m_clipQueues.at(int(transfer->index()))->cancel(transfer);
}

// StillQueue takes the shared mutex itself, so no guard is needed here. The clip versions need one
// to cover the lookup and the call together.
bool TransferQueue::isStillQueued(int stillIndex) { return m_stillQueue.isStillQueued(stillIndex); }

bool TransferQueue::isClipQueued(int clipIndex)
{
    Guard guard(m_mutex);
    ClipQueue* q = clipQueue(clipIndex);
    return q && q->isClipQueued();
}

bool TransferQueue::isAudioQueued(int clipIndex)
{
    Guard guard(m_mutex);
    ClipQueue* q = clipQueue(clipIndex);
    return q && q->isAudioQueued();
}

void TransferQueue::cancelAllTransfers()
{
    Guard guard(m_mutex);
    m_stillQueue.cancelAll();
    for (ClipQueue* q : m_clipQueues)
        q->cancelAll();
    // Emitted after the queues have been emptied, so the complete signals of the cancelled stills
    // have already been sent.
    emit allTransfersCancelled();
}

void TransferQueue::cancelAllClipTransfers()
{
    Guard guard(m_mutex);
    for (ClipQueue* q : m_clipQueues)
        q->cancelAll();
    emit clipTransfersCancelled();
}

bool TransferQueue::cancelStillUploads(int stillIndex) { return m_stillQueue.cancelUploads(stillIndex); }

bool TransferQueue::cancelClipUploads(int clipIndex)
{
    Guard guard(m_mutex);
    ClipQueue* q = clipQueue(clipIndex);
    return q && q->cancelClipUploads();
}

bool TransferQueue::cancelAudioUploads(int clipIndex)
{
    Guard guard(m_mutex);
    ClipQueue* q = clipQueue(clipIndex);
    return q && q->cancelAudioUploads();
}

// Works out the state from all clip queues and not from the signal that triggered it, so late or
// repeated signals cannot leave a wrong pause behind. One queue uploading frames is enough to
// pause.
void TransferQueue::throttleStillDownloads()
{
    Guard guard(m_mutex);
    bool uploading = false;
    for (ClipQueue* q : m_clipQueues)
        if (q->isUploadingImagery()) {
            uploading = true;
            break;
        }
    m_stillQueue.pauseDownloads(uploading);
}

// The same signal announces an upload's start and its end. A receiver learns which it is from
// isStillQueued(), as an ended transfer has left the list before transferEnded is emitted.
void TransferQueue::onQueuedOrEnded(QSharedPointer<StillTransfer> transfer)
{
    if (transfer && !transfer->isDownload())
        emit stillUploadingChanged(int(transfer->index()));
}

void TransferQueue::onQueuedOrEnded(QSharedPointer<ClipTransfer> transfer)
{
    if (transfer && !transfer->isDownload())
        emit clipUploadingChanged(int(transfer->index()));
}
