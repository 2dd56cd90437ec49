/*
 * Runs still transfers one at a time, with the head of m_transfers as the one at work. place()
 * orders the list, startNext() asks for the lock and the cache and begins loading an upload's
 * file, and tryBeginTransfer() hands the head to the switcher once all of these are there.
 * notify() turns the switcher's events into a result, while onUpdateProgress() ends waits that
 * last too long. Each way out passes through complete(), which removes the transfer, reports it,
 * releases the lock and can start the next.
 */
#include "StillQueue.h"

#include "SwitcherHash.h"
#include "VynSwitcherCodes.h"

#include <QCoreApplication>
#include <QThread>

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;
} // namespace

StillQueue::StillQueue(std::recursive_mutex& mutex, QObject* parent) : BaseQueue(mutex, parent)
{
    // The frame comes from the library's thread: no copy of it before the handover.
    connect(&m_stills, &APIStills::notify, this,
            [this](VynSwitcherMediaPoolEventType e, const COMPtr<IVynSwitcherFrame>& f, int32_t i) {
                m_stills.notifyReceived();
                notify(e, f, i);
            });
}

StillQueue::~StillQueue()
{
    Guard guard(m_mutex);
    // Disconnected first, so no event reaches this object while the interface is being released.
    m_stills.disconnect(this);
    m_stills.setInterface(nullptr);
}

void StillQueue::setInterface(IVynSwitcher* switcher)
{
    Guard guard(m_mutex);
    // The reason is set before cancelAll(), so complete() can log it and receivers can read it.
    // Downloads get none and end without a warning.
    for (const auto& t : m_transfers)
        if (!t->isDownload())
            t->setError(tr("the switcher was disconnected before the upload ended"));
    // Done while the old stills interface is still bound, because ending the head cancels its
    // transfer and unlocks through it.
    cancelAll();
    BaseQueue::setInterface(switcher);
    COMPtr<IVynSwitcherStills> stills;
    if (IVynSwitcherMediaPool* pool = m_mediaPool.getInterface())
        if (pool->GetStills(stills.out()) < 0)
            stills.reset();
    m_stills.setInterface(stills.get());
}

void StillQueue::queue(QSharedPointer<StillTransfer> transfer)
{
    Guard guard(m_mutex);
    place(transfer);
    startNext();
}

// Keeps uploads ahead of downloads, in the order they came, and at most one transfer per slot once
// an upload for it is placed. With uploads to 2 and downloads of 0 and 5 waiting, an upload to 5
// cancels the download of 5 and goes between the other two. It starts nothing; the caller follows
// with startNext().
void StillQueue::place(QSharedPointer<StillTransfer> transfer)
{
    Guard guard(m_mutex);
    if (!transfer)
        return;
    if (transfer->isDownload()) {
        m_transfers.append(transfer);
    } else {
        // A download at the head gives way even when it is for another slot, so the upload need
        // not wait for it.
        if (!m_transfers.isEmpty() && m_transfers.first()->isDownload())
            complete(m_transfers.first(), Cancelled, {}, {}, false);
        // Collected first, because complete() changes m_transfers and its receivers may change it
        // too.
        QList<QSharedPointer<StillTransfer>> sameSlot;
        for (int i = m_transfers.size() - 1; i >= 0; --i)
            if (m_transfers.at(i)->index() == transfer->index())
                sameSlot.append(m_transfers.at(i));
        for (const auto& t : sameSlot)
            complete(t, Cancelled, {}, {}, false);
        int position = 0;
        while (position < m_transfers.size() && !m_transfers.at(position)->isDownload())
            ++position;
        m_transfers.insert(position, transfer);
    }
}

void StillQueue::cancel(QSharedPointer<StillTransfer> transfer)
{
    Guard guard(m_mutex);
    complete(transfer, Cancelled, {}, {}, true);
}

void StillQueue::cancelAll()
{
    Guard guard(m_mutex);
    // Taken from the back, so the head goes last and no waiting transfer is started just to be
    // cancelled. The list is tested afresh each round, which also catches transfers queued by a
    // receiver meanwhile.
    while (!m_transfers.isEmpty())
        complete(m_transfers.last(), Cancelled, {}, {}, true);
}

bool StillQueue::cancelUploads(int index)
{
    Guard guard(m_mutex);
    QList<QSharedPointer<StillTransfer>> found;
    for (const auto& t : m_transfers)
        if (!t->isDownload() && int(t->index()) == index)
            found.append(t);
    for (int i = found.size() - 1; i >= 0; --i)
        cancel(found.at(i));
    return !found.isEmpty();
}

void StillQueue::pauseDownloads(bool pause)
{
    Guard guard(m_mutex);
    const bool lifted = m_downloadsPaused && !pause;
    m_downloadsPaused = pause;
    // Only the end of a pause needs a start. A download already running is not stopped, as the
    // flag is read only in startNext().
    if (lifted)
        startNext();
}

bool StillQueue::isStillQueued(int index)
{
    Guard guard(m_mutex);
    for (const auto& t : m_transfers)
        if (!t->isDownload() && int(t->index()) == index)
            return true;
    return false;
}

QList<QSharedPointer<StillTransfer>> StillQueue::transfers()
{
    Guard guard(m_mutex);
    return m_transfers;
}

void StillQueue::startNext()
{
    Guard guard(m_mutex);
    // A set m_lock means that the head is already waiting or at work, so extra calls do nothing.
    if (m_lock || m_transfers.isEmpty())
        return;
    QSharedPointer<StillTransfer> t = m_transfers.first();
    // Uploads stand ahead of downloads, so a paused download at the head holds up no upload.
    if (m_downloadsPaused && t->isDownload())
        return;
    m_started = false;
    abandonLoadFrame();
    if (!lock(t)) {
        // fail() removes the transfer and calls startNext() again. Each such round shortens the
        // list, so repeated refusals end when it is empty.
        fail(t, tr("the switcher's stills could not be locked"));
        return;
    }
    // The file is loaded while the lock is still pending, so the two waits overlap.
    if (!t->isDownload())
        beginLoadFrame(t->fileUrl());
    requestCacheAccess();
}

bool StillQueue::lock(const QSharedPointer<StillTransfer>& transfer)
{
    return requestLock([&](TransferLock* lock) {
        return transfer->isDownload() ? m_stills.lock(lock) : m_stills.priorityLock(lock, int(transfer->index()));
    });
}

void StillQueue::unlock()
{
    Guard guard(m_mutex);
    if (releaseLock([this](TransferLock* lock) { m_stills.unlock(lock); }))
        emit lockStatus(false);
}

void StillQueue::lockGranted()
{
    emit lockStatus(true);
    tryBeginTransfer();
}

// Returns without effect until the lock is held, the cache is accessible and, for an upload, the
// frame is loaded. The order in which these arrive does not matter; m_started prevents a second
// start.
void StillQueue::tryBeginTransfer()
{
    Guard guard(m_mutex);
    if (m_transfers.isEmpty() || !m_lock || m_started)
        return;
    QSharedPointer<StillTransfer> t = m_transfers.first();
    if (!t->isDownload()) {
        const bool loaded = loadFrameEnded();
        COMPtr<IVynSwitcherFrame> frame = loaded ? loadedFrame() : COMPtr<IVynSwitcherFrame>();
        // A file that cannot be loaded ends the upload at once, without waiting for the lock or
        // the cache.
        if (loaded && !frame) {
            const QString why = loadFrameError();
            fail(t, !why.isEmpty() ? why : tr("the file holds no picture the switcher can take"));
            return;
        }
        if (!m_lockHeld || !cacheAccess() || !loaded)
            return;
        t->setFrame(frame);
        m_started = true;
        // Has to be read before the upload starts: notify() compares against it to tell whether
        // the pool already reports the new still's hash.
        if (!m_stills.getHash(t->index(), m_hashBefore))
            m_hashBefore = VynSwitcherHash{};
        if (!m_stills.upload(t->index(), t->name(), frame))
            fail(t, tr("the switcher did not take the upload"));
        return;
    }
    if (!m_lockHeld || !cacheAccess())
        return;
    bool valid = false;
    // The slot may have been emptied while the download waited. That counts as cancelled and not
    // failed, so MediaSync sets no timer for it.
    if (!m_stills.isValid(t->index(), valid) || !valid) {
        complete(t, Cancelled, {}, {}, true);
        return;
    }
    // Set before the call, since notify() drops events as long as it is false.
    m_started = true;
    if (!m_stills.download(t->index()))
        fail(t, QStringLiteral("the switcher did not start the download"));
}

void StillQueue::notify(VynSwitcherMediaPoolEventType eventType, COMPtr<IVynSwitcherFrame> frame, int32_t index)
{
    Guard guard(m_mutex);
    // Only the transfer handed to the library has events (a cancelled one may still report).
    if (m_transfers.isEmpty() || !m_started)
        return;
    QSharedPointer<StillTransfer> t = m_transfers.first();
    if (m_awaitingHash) {
        if (eventType == kVynMediaPoolEventHashChanged && index >= 0 && uint32_t(index) == t->index()) {
            VynSwitcherHash hash{};
            if (!m_stills.getHash(t->index(), hash))
                hash = VynSwitcherHash{};
            m_awaitingHash = false;
            complete(t, Complete, m_awaitFrame, hash, true);
        }
        return;
    }
    if (index < 0 || uint32_t(index) != t->index())
        return;
    // The index alone cannot tell this transfer from an earlier one for the same slot. A late
    // cancelled or failed event that carries a frame is not taken for a download's, and an upload
    // accepts only events with the very frame it sent.
    if (t->isDownload()) {
        if (eventType != kVynMediaPoolEventTransferCompleted && frame)
            return;
    } else if (!frame || frame != t->frame()) {
        return;
    }
    TransferResult result;
    if (!transferResultFromEvent(eventType, result))
        return;
    VynSwitcherHash hash{};
    // An unreadable hash would leave the head holding the lock: end it with a zero hash.
    const bool readable = m_stills.getHash(t->index(), hash);
    if (!readable)
        hash = VynSwitcherHash{};
    if (result == Failed && !t->isDownload())
        t->setError(tr("the upload failed on the switcher or its connection"));
    if (readable && result == Complete && !t->isDownload() && hash == m_hashBefore) {
        // Still the hash from before the upload: the switcher's report follows.
        m_awaitingHash = true;
        m_awaitFrame = frame;
        m_hashWait.start();
        return;
    }
    if (result == Failed)
        t->setError(t->isDownload() ? QStringLiteral("the switcher refused the download or did not finish it")
                                            : QStringLiteral("the switcher refused the upload or did not finish it"));
    complete(t, result, frame, hash, true);
}

void StillQueue::fail(QSharedPointer<StillTransfer> transfer, const QString& reason)
{
    if (transfer)
        transfer->setError(reason);
    complete(transfer, Failed, {}, {}, true);
}

void StillQueue::complete(QSharedPointer<StillTransfer> transfer, TransferResult result,
                          COMPtr<IVynSwitcherFrame> frame, VynSwitcherHash hash, bool next)
{
    Guard guard(m_mutex);
    // A transfer no longer in the list has already ended, so a second call for it does nothing and
    // its complete signal is emitted once.
    if (m_transfers.isEmpty() || !transfer || !m_transfers.contains(transfer))
        return;
    const bool wasFirst = m_transfers.first() == transfer;
    // The parameters are held by value, so the transfer and its frame outlive this removal and the
    // reset of m_awaitFrame below.
    m_transfers.removeOne(transfer);
    if (result == Cancelled && wasFirst) {
        m_stills.cancelTransfer();
    } else if (result == Complete && wasFirst && cacheAccess()) {
        // Written before the signals go out, so receivers of complete find the still in the cache.
        // Only an upload has a local file to record.
        cacheAccess()->writeStill(transfer->index(), frame, hash,
                                  transfer->isDownload() ? QString() : transfer->fileUrl().toLocalFile());
    }
    if (wasFirst) {
        // The head's state is cleared before the signals, as receivers may queue again from inside
        // them. While m_lock is still set, startNext() returns at once, and what they queued waits
        // for the unlock below.
        m_started = false;
        m_awaitingHash = false;
        m_awaitFrame.reset();
        abandonLoadFrame();
        withdrawCacheRequest();
    }
    if (result == Failed && transfer->error().isEmpty())
        transfer->setError(tr("the transfer failed"));
    if (result != Complete && !transfer->error().isEmpty())
        qWarning("%s still %u: %s", transfer->isDownload() ? "download from" : "upload to", transfer->index() + 1,
                 qUtf8Printable(transfer->error()));
    emit transfer->complete(transfer, result, frame, hash);
    emit transferEnded(transfer, result);
    if (wasFirst) {
        unlock();
        // place() passes false for next, because the new upload has yet to be inserted and would
        // otherwise be overtaken by a waiting transfer.
        if (next)
            startNext();
    }
}

void StillQueue::onUpdateProgress()
{
    Guard guard(m_mutex);
    if (!m_lock || m_transfers.isEmpty())
        return;
    // A lock that was requested but never granted would block the whole queue, so the head fails
    // after the wait and the next transfer gets its turn.
    if (!m_lockHeld && lockWaitExpired()) {
        fail(m_transfers.first(), tr("the switcher did not grant the lock of the stills in time"));
        return;
    }
    if (m_awaitingHash && m_hashWait.elapsed() > kHashWait) {
        // No new hash came: the upload ends with what the pool reports.
        VynSwitcherHash hash{};
        if (!m_stills.getHash(m_transfers.first()->index(), hash))
            hash = VynSwitcherHash{};
        m_awaitingHash = false;
        complete(m_transfers.first(), Complete, m_awaitFrame, hash, true);
        return;
    }
    double progress = 0.0;
    if (m_stills.getProgress(progress))
        emit m_transfers.first()->progress(progress);
}
