/*
 * Decides, item by item, when media has to be fetched from the switcher. Reports from the stills
 * callback and the clip wrappers lead to updateStill(), clipValidChanged() and
 * audioValidChanged(), which queue a download unless the item is already in transfer or up to
 * date. The queue's signals come back to the queued and complete slots, which keep the
 * transferring, synced and retry fields those three methods test. Unfinished downloads are picked
 * up again by a timer from scheduleRetry() or by the sweep in retryDownloads(). setSwitcher()
 * empties and rebuilds this state for each binding.
 */
#include "MediaSync.h"

#include "MediaTransferQueue.h"
#include "QueuedCall.h"
#include "VynSwitcherInterfaceIds.h"

#include <QThread>
#include <QTimer>

MediaSync::MediaSync(QObject* parent) : QObject(parent)
{
    // Qt can carry signal arguments to another thread only when their types are registered, and
    // the complete signals connected below may be emitted off this object's thread.
    TransferMetaTypes::registerAll();
    TransferQueue* q = TransferQueue::GetInstance();
    // A transfer may be queued on any thread and may end inside queue(): its end is connected
    // there and then, before it starts; the state changes follow on this object's thread, ahead
    // of the end's report.
    connect(q, QOverload<QSharedPointer<StillTransfer>>::of(&TransferQueue::queued), this,
            [this](QSharedPointer<StillTransfer> transfer) {
                if (!transfer)
                    return;
                // UniqueConnection keeps a transfer that is queued a second time from reporting
                // its end twice. The type is otherwise automatic, so an end emitted on another
                // thread is posted to this one.
                connect(transfer.data(), &StillTransfer::complete, this, &MediaSync::stillXferComplete,
                        Qt::UniqueConnection);
                // On this object's own thread the transferring flag is set inside queue(), before
                // the transfer starts, so the checks in updateStill() hold as soon as queue()
                // returns.
                if (QThread::currentThread() == thread())
                    stillXferQueued(transfer);
                else
                    ixor::invokeQueued(this, [this, transfer] { stillXferQueued(transfer); });
            },
            Qt::DirectConnection);
    connect(q, QOverload<QSharedPointer<ClipTransfer>>::of(&TransferQueue::queued), this,
            [this](QSharedPointer<ClipTransfer> transfer) {
                if (!transfer)
                    return;
                connect(transfer.data(), &ClipTransfer::complete, this, &MediaSync::clipXferComplete,
                        Qt::UniqueConnection);
                if (QThread::currentThread() == thread())
                    clipXferQueued(transfer);
                else
                    ixor::invokeQueued(this, [this, transfer] { clipXferQueued(transfer); });
            },
            Qt::DirectConnection);
    connect(&m_stillsCallback, &APIStillsCallback::hashChanged, this, [this](int index, VynSwitcherHash) {
        if (index >= 0 && index < m_stillStates.size())
            m_stillStates[index].retries = 0;
        updateStill(index);
    });
    // Qt calls slots in the order they were connected, so the lambda above runs first. Its
    // download has already set transferring by then, and the sweep does not queue the same still
    // again.
    connect(&m_stillsCallback, &APIStillsCallback::hashChanged, this, &MediaSync::retryDownloads);
    connect(&m_stillsCallback, &APIStillsCallback::validChanged, this, [this](int index, bool) {
        if (index >= 0 && index < m_stillStates.size())
            m_stillStates[index].retries = 0;
        updateStill(index);
    });
    connect(&m_stillsCallback, &APIStillsCallback::validChanged, this, &MediaSync::retryDownloads);
}

// The clip wrappers are made without a QObject parent; unbinding is what deletes them.
MediaSync::~MediaSync() { setSwitcher(nullptr); }

void MediaSync::setSwitcher(IVynSwitcher* switcher)
{
    ++m_binding;
    m_stills.reset();
    m_stillsCallback.setInterface(nullptr);
    qDeleteAll(m_clips);
    m_clips.clear();
    // While these vectors are empty, the range checks in the slots drop any report that arrives
    // before the resize further down.
    m_stillStates.resize(0);
    m_clipStates.resize(0);
    m_audioStates.resize(0);
    if (!switcher)
        return;

    COMPtr<IVynSwitcherMediaPool> pool;
    if (!pool.queryFrom(switcher, IID_IVynSwitcherMediaPool))
        return;
    if (pool->GetStills(m_stills.out()) < 0 || !m_stills)
        return;
    m_stillsCallback.setInterface(m_stills.get());
    uint32_t clipCount = 0;
    if (pool->GetClipCount(&clipCount) < 0)
        return;
    for (uint32_t i = 0; i < clipCount; ++i) {
        COMPtr<IVynSwitcherClip> clip;
        if (pool->GetClip(i, clip.out()) < 0 || !clip)
            return;
        auto* wrapper = new APIClip;
        connect(wrapper, &APIClip::validChanged, this, [this](uint32_t index, bool valid) {
            if (int(index) < m_clipStates.size())
                m_clipStates[int(index)].retries = 0;
            clipValidChanged(int(index), valid);
        });
        connect(wrapper, &APIClip::validChanged, this, &MediaSync::retryDownloads);
        connect(wrapper, &APIClip::audioValidChanged, this, [this](uint32_t index, bool valid) {
            if (int(index) < m_audioStates.size())
                m_audioStates[int(index)].retries = 0;
            audioValidChanged(int(index), valid);
        });
        connect(wrapper, &APIClip::audioValidChanged, this, &MediaSync::retryDownloads);
        // Bound only after its signals are connected, so a report made during binding already has
        // a receiver.
        wrapper->setInterface(clip.get());
        m_clips.append(wrapper);
    }
    uint32_t stillCount = 0;
    if (m_stills->GetCount(&stillCount) < 0)
        return;
    // Sized before the flush calls below, because the slots ignore an index outside these vectors.
    // A clip's frames and audio share one index but have separate states.
    m_stillStates.resize(int(stillCount));
    m_clipStates.resize(int(clipCount));
    m_audioStates.resize(int(clipCount));

    m_stillsCallback.flush();
    for (APIClip* clip : m_clips)
        clip->flush();
}

// Asks the pool for the slot's present state instead of relying on a signal's arguments, so the
// callbacks, the timer, the sweep and a finished transfer can all call it.
void MediaSync::updateStill(int index)
{
    if (index < 0 || index >= m_stillStates.size() || !m_stills)
        return;
    StillInfo& info = m_stillStates[index];
    bool valid = false;
    // A slot whose validity cannot be read is treated as empty: nothing is fetched, and synced is
    // cleared so that the next valid still is downloaded whatever its hash.
    if (m_stills->IsValid(uint32_t(index), &valid) < 0 || !valid) {
        info.synced = false;
        return;
    }
    if (info.transferring)
        return;
    // A synced slot is fetched again only when its hash has changed: with hash A recorded and hash
    // B now in the pool, a download is queued. If the hash cannot be read, the cached copy stands.
    if (info.synced) {
        VynSwitcherHash hash;
        if (m_stills->GetHash(uint32_t(index), &hash) < 0 || info.hash == hash)
            return;
    }
    TransferQueue::GetInstance()->queue(StillTransfer::Download(unsigned(index)));
}

// Clips have no hash to compare here, so a synced clip is fetched again only after it has been
// reported invalid, which clears synced, and then valid.
void MediaSync::clipValidChanged(int index, bool isValid)
{
    if (index < 0 || index >= m_clipStates.size())
        return;
    ClipInfo& info = m_clipStates[index];
    if (!isValid)
        info.synced = false;
    else if (!info.transferring && !info.synced)
        TransferQueue::GetInstance()->queue(ClipTransfer::Download(unsigned(index), true));
}

void MediaSync::audioValidChanged(int index, bool isValid)
{
    if (index < 0 || index >= m_audioStates.size())
        return;
    ClipInfo& info = m_audioStates[index];
    if (!isValid)
        info.synced = false;
    else if (!info.transferring && !info.synced)
        TransferQueue::GetInstance()->queue(ClipTransfer::DownloadAudio(unsigned(index)));
}

void MediaSync::stillXferQueued(QSharedPointer<StillTransfer> transfer)
{
    if (!transfer || int(transfer->index()) >= m_stillStates.size())
        return;
    m_stillStates[int(transfer->index())].transferring = true;
}

void MediaSync::stillXferComplete(QSharedPointer<StillTransfer> transfer, TransferResult result,
                                  COMPtr<IVynSwitcherFrame>, VynSwitcherHash hash)
{
    if (!transfer || int(transfer->index()) >= m_stillStates.size())
        return;
    const int index = int(transfer->index());
    StillInfo& info = m_stillStates[index];
    // Cleared before updateStill() is called, which returns early while the flag is set.
    info.transferring = false;
    if (result == Complete) {
        info.synced = true;
        info.hash = hash;
        // The still may have been replaced during the transfer. Comparing the hash just recorded
        // with the pool's present one queues another download if they differ.
        updateStill(index);
        return;
    }
    if (!transfer->isDownload()) {
        // An upload that did not complete leaves the cache's copy as it was: the switcher's
        // reports (a new hash, the still gone) tell whether its still changed meanwhile.
        updateStill(index);
        return;
    }
    info.synced = false;
    m_retryPending = true;
    // A cancelled download, such as one that StillQueue::place() ends to let an upload through,
    // gets no timer and uses up no retry.
    if (result == Failed)
        scheduleRetry(Item::Still, index, info.retries);
}

void MediaSync::clipXferQueued(QSharedPointer<ClipTransfer> transfer)
{
    if (!transfer)
        return;
    // Frames and audio of the same clip can be in transfer independently, so the transfer's kind
    // picks the vector.
    QVector<ClipInfo>& states = transfer->isAudio() ? m_audioStates : m_clipStates;
    if (int(transfer->index()) >= states.size())
        return;
    states[int(transfer->index())].transferring = true;
}

void MediaSync::clipXferComplete(QSharedPointer<ClipTransfer> transfer, TransferResult result)
{
    if (!transfer)
        return;
    if (transfer->isDownload())
        m_retryPending = result != Complete;
    QVector<ClipInfo>& states = transfer->isAudio() ? m_audioStates : m_clipStates;
    if (int(transfer->index()) >= states.size())
        return;
    ClipInfo& info = states[int(transfer->index())];
    info.transferring = false;
    // An upload that did not complete keeps the synced state: one refused before it reached the
    // switcher left the clip alone, and one that reached it cleared the clip first, which the
    // switcher reports as invalid.
    if (!transfer->isDownload() && result != Complete)
        return;
    // A completed upload counts as synced too, so a later valid report for the clip does not
    // download what was just sent.
    info.synced = result == Complete;
    if (result == Failed) {
        // Not at once: a clip that always fails (a valid clip of no frames) would loop.
        m_retryPending = true;
        scheduleRetry(transfer->isAudio() ? Item::Audio : Item::Clip, int(transfer->index()), info.retries);
    }
}

void MediaSync::scheduleRetry(Item item, int index, int& retries)
{
    if (retries >= kMaxRetries)
        return;
    // With the default base of 1000 ms the delays are 1000, 2000 and 4000 ms for retries 0, 1 and
    // 2; at 3 the check above stops the timers.
    const int delay = m_retryBaseInterval << retries;
    ++retries;
    const quint64 binding = m_binding;
    // The lambda captures the index and not the retries reference, which points into a vector that
    // may have been resized by the time the timer fires.
    QTimer::singleShot(delay, this, [this, binding, item, index] {
        if (binding == m_binding)
            retryItem(item, index);
    });
}

void MediaSync::retryItem(Item item, int index)
{
    bool valid = false;
    switch (item) {
    case Item::Still:
        updateStill(index);
        break;
    case Item::Clip:
        // The clip may have been fetched or emptied during the delay, so both are checked again;
        // clipValidChanged() itself still holds back if a transfer is running.
        if (index < m_clips.size() && !m_clipStates[index].synced && m_clips[index]->isValid(valid) && valid)
            clipValidChanged(index, true);
        break;
    case Item::Audio:
        if (index < m_clips.size() && !m_audioStates[index].synced && m_clips[index]->isAudioValid(valid) && valid)
            audioValidChanged(index, true);
        break;
    }
}

void MediaSync::retryDownloads()
{
    if (!m_retryPending)
        return;
    // Cleared before the loops: a download queued below can end at once and set the flag again,
    // and clearing it afterwards would lose that.
    m_retryPending = false;
    for (int i = 0; i < m_clips.size() && i < m_clipStates.size(); ++i) {
        bool valid = false;
        if (!m_clipStates[i].synced && m_clips[i]->isValid(valid) && valid)
            clipValidChanged(i, true);
        valid = false;
        if (!m_audioStates[i].synced && m_clips[i]->isAudioValid(valid) && valid)
            audioValidChanged(i, true);
    }
    // No test is needed here, as updateStill() leaves alone slots that are empty, in transfer or
    // up to date.
    for (int i = 0; i < m_stillStates.size(); ++i)
        updateStill(i);
}
