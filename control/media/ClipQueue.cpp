/*
 * Runs the uploads and downloads of one clip in order, one at a time, with the head of m_transfers
 * as the active one. startNext() asks for the lock, the file load and cache access;
 * tryBeginTransfer() sends or fetches one piece (a frame or the whole audio) once they are there.
 * The clip's event comes back through notify(), pieceMoved() records the piece and goes on to the
 * next frame, and complete() ends the transfer, frees the lock and starts the following one.
 * m_inFlight marks a piece under way, and m_awaitingHash an upload that has ended but whose new
 * hash has not been seen.
 */
#include "ClipQueue.h"

#include "AudioLoadSave.h"
#include "SwitcherHash.h"
#include "VynSwitcherCodes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include "PoolRun.h"

#include <vector>

namespace {
using Guard = std::lock_guard<std::recursive_mutex>;

// Exact frame rates of the video modes, as numerator / denominator.
struct ModeRate {
    // Unused places are null, and audioSecondsFor() skips them. A row with more than six codes
    // needs a larger array.
    const char* codes[6];
    double numerator, denominator;
};
const ModeRate kModeRates[] = {
    {{"10p3", "4H23", "8H23"}, 24000, 1001},
    {{"10p4", "4H24", "8H24"}, 24, 1},
    {{"10i0", "10p5", "palA", "pall", "4H25", "8H25"}, 25, 1},
    {{"10i9", "10p7", "ntsA", "ntsc", "4H29", "8H29"}, 30000, 1001},
    {{"10i6", "10pt"}, 30, 1},
    {{"10p0", "72p0", "4H50", "8H50"}, 50, 1},
    {{"10p9", "72p9", "4H59", "8H59"}, 60000, 1001},
    {{"10ps", "72p6"}, 60, 1},
};

// Packs four characters with the first in the highest byte: "ntsc" gives 0x6E747363. The casts
// through uint8_t keep a character above 0x7F from spreading its sign bit over the other bytes.
// The text must have at least four characters.
uint32_t codeOf(const char* text)
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}
} // namespace

ClipQueue::ClipQueue(std::recursive_mutex& mutex, unsigned int clipIndex, QObject* parent)
    : BaseQueue(mutex, parent), m_clipIndex(clipIndex)
{
    // The frame or audio comes from the library's thread: no copy of it before the handover.
    connect(&m_clip, &APIClip::notify, this,
            [this](VynSwitcherMediaPoolEventType e, const COMPtr<IVynSwitcherFrame>& f, int32_t i,
                   const COMPtr<IVynSwitcherAudio>& a, int32_t) {
                m_clip.notifyReceived();
                notify(e, f, i, a);
            });
    // The frame loader is connected in the base constructor; the audio loader reports to the same
    // slot, so tryBeginTransfer() sees both kinds of load end alike.
    connect(&m_audioLoader, &QFutureWatcher<void>::finished, this, &BaseQueue::onLoadEnded);
}

ClipQueue::~ClipQueue()
{
    Guard guard(m_mutex);
    m_audioLoader.disconnect(this);
    m_clip.disconnect(this);
    m_clip.setInterface(nullptr);
}

void ClipQueue::setInterface(IVynSwitcher* switcher)
{
    Guard guard(m_mutex);
    // The reason is set before cancelAll(), because complete() logs it and hands the transfer to
    // its receivers. Cancelling also comes before the new binding, so that stopping the transfer
    // and giving back the lock still go to the old clip.
    for (const auto& t : m_transfers)
        if (!t->isDownload())
            t->setError(tr("the switcher was disconnected before the upload ended"));
    cancelAll();
    BaseQueue::setInterface(switcher);
    abandonLoadAudio();
    // A missing pool or a refused GetClip() leaves the clip null, which unbinds m_clip rather than
    // keeping the former clip.
    COMPtr<IVynSwitcherClip> clip;
    if (IVynSwitcherMediaPool* pool = m_mediaPool.getInterface())
        if (pool->GetClip(m_clipIndex, clip.out()) < 0)
            clip.reset();
    m_clip.setInterface(clip.get());
}

void ClipQueue::queue(QSharedPointer<ClipTransfer> transfer)
{
    Guard guard(m_mutex);
    place(transfer);
    startNext();
}

// A download just joins the end. An upload first cancels every download and every upload of its
// own kind, while an upload of the other kind stays. With frames upload A, audio upload B and
// download D queued, a new audio upload C cancels D and then B, and ends up behind A.
void ClipQueue::place(QSharedPointer<ClipTransfer> transfer)
{
    Guard guard(m_mutex);
    if (!transfer)
        return;
    if (transfer->isDownload()) {
        m_transfers.append(transfer);
        return;
    }
    // Superseded transfers, from the last to the first; each end may start the next one.
    QList<QSharedPointer<ClipTransfer>> superseded;
    for (int i = m_transfers.size() - 1; i >= 0; --i) {
        const QSharedPointer<ClipTransfer>& t = m_transfers.at(i);
        const bool sameKind = !t->isDownload() && t->isAudio() == transfer->isAudio();
        if (t->isDownload() || sameKind)
            superseded.append(t);
    }
    // The transfers were collected first because complete() changes m_transfers. Going from last
    // to first ends the head last, so its successor is not one that is about to be cancelled as
    // well.
    for (const auto& t : superseded)
        complete(t, Cancelled);
    int position = 0;
    while (position < m_transfers.size() && !m_transfers.at(position)->isDownload())
        ++position;
    // Worked out before the insertion, since isUploadingImagery() looks at the head and would
    // afterwards see the new transfer. The signal is sent only when the state really changes.
    const bool announce = isFramesUpload(transfer) && position == 0 && !isUploadingImagery();
    m_transfers.insert(position, transfer);
    if (announce)
        emit uploadingStateChanged();
}

// A set m_lock means the head is already being worked on, even if the lock is only asked for.
// Calls made in that time do nothing, and complete() calls again after unlocking.
void ClipQueue::startNext()
{
    Guard guard(m_mutex);
    if (m_lock || m_transfers.isEmpty())
        return;
    QSharedPointer<ClipTransfer> t = m_transfers.first();
    m_inFlight = false;
    abandonLoadFrame();
    abandonLoadAudio();
    // fail() removes the head and itself calls startNext() for the one after it, so this call must
    // return at once and not touch `t` as the head any more.
    if (!lock(!t->isDownload(), t->isAudio())) {
        fail(t, tr("the switcher's clip could not be locked"));
        return;
    }
    m_framesDone = 0;
    m_pendingFrames.clear();
    if (!t->isAudio()) {
        // A negative count asks for as many frames as the clip holds now. When the clip cannot
        // tell, the count becomes 0 and no frame is listed.
        if (t->frameCount < 0) {
            uint32_t count = 0;
            if (!m_clip.getFrameCount(count))
                count = 0;
            t->frameCount = int(count);
        }
        for (int i = 0; i < t->frameCount; ++i)
            m_pendingFrames.append(unsigned(i));
        // With five frames and a middleIndex() of 2 the order becomes 2, 0, 1, 3, 4. removeOne()
        // is false for an index outside the list, so no frame is added that does not exist.
        const unsigned middle = unsigned(t->middleIndex());
        if (t->middleFirst() && m_pendingFrames.removeOne(middle))
            m_pendingFrames.prepend(middle);
    }
    m_frameCount = unsigned(qMax(0, t->frameCount));
    if (!t->isDownload()) {
        if (t->isAudio()) {
            beginLoadAudio(t->fileUrls().value(0));
        } else if (m_pendingFrames.isEmpty() || !beginLoadFrameIndex(t, m_pendingFrames.first())) {
            fail(t, QStringLiteral("the upload names no file for a frame"));
            return;
        }
    }
    // Asked for last, because a grant can arrive within the call and lead straight into
    // tryBeginTransfer(), which needs the pending frames and the load set up above.
    requestCacheAccess();
}

// False when the transfer has no URL at this index or an empty one. Both callers then fail the
// whole transfer, as a clip upload cannot leave out a frame.
bool ClipQueue::beginLoadFrameIndex(const QSharedPointer<ClipTransfer>& transfer, unsigned int frameIndex)
{
    const QVector<QUrl> urls = transfer->fileUrls();
    if (frameIndex >= unsigned(urls.size()) || urls.at(int(frameIndex)).isEmpty())
        return false;
    beginLoadFrame(urls.at(int(frameIndex)));
    return true;
}

void ClipQueue::cancel(QSharedPointer<ClipTransfer> transfer)
{
    Guard guard(m_mutex);
    complete(transfer, Cancelled);
}

// Takes the last entry each time, so the head goes last and no waiting transfer is started only to
// be cancelled. The list is read anew on each turn, which also catches a transfer queued by a
// receiver meanwhile.
void ClipQueue::cancelAll()
{
    Guard guard(m_mutex);
    while (!m_transfers.isEmpty())
        complete(m_transfers.last(), Cancelled);
}

// Looks at the head alone, so it is false while a frames upload waits behind an audio upload;
// isClipQueued() is true in that case.
bool ClipQueue::isUploadingImagery()
{
    Guard guard(m_mutex);
    return !m_transfers.isEmpty() && isFramesUpload(m_transfers.first());
}

bool ClipQueue::isClipQueued()
{
    Guard guard(m_mutex);
    for (const auto& t : m_transfers)
        if (isFramesUpload(t))
            return true;
    return false;
}

bool ClipQueue::isAudioQueued()
{
    Guard guard(m_mutex);
    for (const auto& t : m_transfers)
        if (!t->isDownload() && t->isAudio())
            return true;
    return false;
}

bool ClipQueue::cancelClipUploads()
{
    Guard guard(m_mutex);
    QList<QSharedPointer<ClipTransfer>> found;
    for (const auto& t : m_transfers)
        if (isFramesUpload(t))
            found.append(t);
    // Backwards for the same reason as in cancelAll(): ending the head first would start the next
    // frames upload found here.
    for (int i = found.size() - 1; i >= 0; --i)
        cancel(found.at(i));
    return !found.isEmpty();
}

bool ClipQueue::cancelAudioUploads()
{
    Guard guard(m_mutex);
    QList<QSharedPointer<ClipTransfer>> found;
    for (const auto& t : m_transfers)
        if (!t->isDownload() && t->isAudio())
            found.append(t);
    for (int i = found.size() - 1; i >= 0; --i)
        cancel(found.at(i));
    return !found.isEmpty();
}

// The list is a copy, but the transfers in it are shared with the queue and may end at any time
// after the mutex is released.
QList<QSharedPointer<ClipTransfer>> ClipQueue::transfers()
{
    Guard guard(m_mutex);
    return m_transfers;
}

bool ClipQueue::lock(bool upload, bool audio)
{
    return requestLock(
        [&](TransferLock* lock) { return upload ? m_clip.priorityLock(lock, audio) : m_clip.lock(lock); });
}

// releaseLock() is true for any lock that was asked for, so lockStatus false is also sent for a
// request that was never granted and had no lockStatus true before it.
void ClipQueue::unlock()
{
    Guard guard(m_mutex);
    if (releaseLock([this](TransferLock* lock) { m_clip.unlock(lock); }))
        emit lockStatus(int(m_clipIndex), false);
}

void ClipQueue::lockGranted()
{
    emit lockStatus(int(m_clipIndex), true);
    tryBeginTransfer();
}

// Safe to call too early or too often, since it returns until everything the head needs is there.
// It starts at most one piece per call, and m_inFlight blocks the next until notify() or the hash
// wait has settled this one.
void ClipQueue::tryBeginTransfer()
{
    Guard guard(m_mutex);
    if (m_transfers.isEmpty() || !m_lock)
        return;
    QSharedPointer<ClipTransfer> t = m_transfers.first();
    // Whether the load has ended is read once: a load that ends during this call (on its pool
    // thread) is met at its own report, never taken here as a result it does not have.
    const bool loaded = !t->isDownload() && (t->isAudio() ? loadAudioEnded() : loadFrameEnded());
    // A failed load is dealt with before the lock and cache checks, so an unreadable file ends the
    // transfer without waiting for either. It may also be the next frame's file while the previous
    // frame still moves; complete() then stops that frame.
    if (loaded) {
        const bool failed = t->isAudio() ? !loadedAudio() : !loadedFrame();
        if (failed) {
            const QString why = t->isAudio() ? loadAudioError() : loadFrameError();
            fail(t, !why.isEmpty()                ? why
                    : t->isAudio()                ? tr("the file holds no audio the switcher can take")
                                                  : tr("a frame file holds no picture the switcher can take"));
            return;
        }
    }
    if (!m_lockHeld || !cacheAccess() || m_inFlight)
        return;
    if (t->isAudio() && !t->isDownload()) {
        if (!loaded)
            return;
        COMPtr<IVynSwitcherAudio> audio = loadedAudio();
        // The transfer keeps the object because notify() compares the event's audio with it to
        // recognise its own upload.
        t->setAudio(audio);
        m_clip.setAudioInvalid();
        // Read directly before the upload, so that notify() can tell whether the pool already
        // reports a new hash for the piece.
        m_hashBefore = pieceHash(true, -1);
        if (m_clip.uploadAudio(t->name(), audio.get())) {
            m_inFlight = true;
        } else {
            fail(t, tr("the switcher did not take the upload"));
        }
        return;
    }
    if (t->isAudio()) {
        bool valid = false;
        if (!m_clip.isAudioValid(valid)) {
            fail(t, QStringLiteral("the clip's audio cannot be read"));
        } else if (!valid) {
            // A clip without audio is no error: the download ends as Cancelled, with no reason set
            // and nothing logged. A frames download from an invalid clip ends the same way below.
            complete(t, Cancelled);
        } else if (m_clip.downloadAudio()) {
            m_inFlight = true;
        } else {
            fail(t, QStringLiteral("the switcher did not start the download"));
        }
        return;
    }
    if (!t->isDownload()) {
        if (!loaded)
            return;
        COMPtr<IVynSwitcherFrame> frame = loadedFrame();
        // True for the first frame only, while none is done and none has been taken from the list.
        // For three frames that is 0 done and 3 pending; invalidating the clip later would discard
        // frames already sent.
        if (m_framesDone == 0 && m_pendingFrames.size() == int(m_frameCount))
            m_clip.setInvalid();
        t->setFrame(frame);
        if (m_pendingFrames.isEmpty()) {
            fail(t, QStringLiteral("the upload has no frame left to send"));
            return;
        }
        const unsigned k = m_pendingFrames.takeFirst();
        // The load just used is dropped before the upload. Otherwise a later call would find it
        // ended and send the same picture as the next frame.
        abandonLoadFrame();
        m_hashBefore = pieceHash(false, int(k));
        if (!m_clip.uploadFrame(k, frame)) {
            fail(t, tr("the switcher did not take frame %1").arg(k + 1));
            return;
        }
        m_inFlight = true;
        // The next frame loads while this one uploads.
        if (!m_pendingFrames.isEmpty() && !beginLoadFrameIndex(t, m_pendingFrames.first()))
            fail(t, QStringLiteral("the upload names no file for a frame"));
        return;
    }
    bool valid = false;
    if (!m_clip.isValid(valid) || !valid) {
        complete(t, Cancelled);
        return;
    }
    if (m_pendingFrames.isEmpty()) {
        fail(t, QStringLiteral("the download has no frame left to fetch"));
        return;
    }
    const unsigned k = m_pendingFrames.takeFirst();
    if (m_clip.downloadFrame(k))
        m_inFlight = true;
    else
        fail(t, QStringLiteral("the switcher did not start the download"));
}

// An unreadable hash comes back as zeros, which is also a value the pool can report; `readable` is
// what tells the two apart.
VynSwitcherHash ClipQueue::pieceHash(bool audio, int frameIndex, bool* readable)
{
    VynSwitcherHash hash{};
    const bool ok = audio ? m_clip.getAudioHash(hash) : m_clip.getFrameHash(uint32_t(frameIndex), hash);
    if (readable)
        *readable = ok;
    return ok ? hash : VynSwitcherHash{};
}

// Sorts out which clip events belong to the head transfer. Events can also stem from transfers
// this queue did not start, so an event counts only when a piece is in flight and its index and
// object fit; all others are dropped without changing state.
void ClipQueue::notify(VynSwitcherMediaPoolEventType eventType, COMPtr<IVynSwitcherFrame> frame, int32_t frameIndex,
                       COMPtr<IVynSwitcherAudio> audio)
{
    Guard guard(m_mutex);
    // The upload has already ended and only its hash is outstanding. An audio wait is marked by
    // index -1, so an audio hash event cannot finish a frame, nor frame 3's event a wait for frame
    // 4.
    if (m_awaitingHash && !m_transfers.isEmpty()) {
        const bool audioHash = eventType == kVynMediaPoolEventAudioHashChanged && m_awaitIndex < 0;
        const bool frameHash = eventType == kVynMediaPoolEventHashChanged && frameIndex == m_awaitIndex;
        if (audioHash || frameHash) {
            m_awaitingHash = false;
            m_inFlight = false;
            pieceMoved(m_transfers.first(), m_awaitFrame, m_awaitIndex, m_awaitAudio);
            return;
        }
    }
    TransferResult result;
    if (!transferResultFromEvent(eventType, result))
        return;
    if (m_transfers.isEmpty() || !m_inFlight || m_awaitingHash)
        return;
    QSharedPointer<ClipTransfer> t = m_transfers.first();
    const bool cmpt = eventType == kVynMediaPoolEventTransferCompleted;
    // Audio events carry a negative frame index and frame events one from 0 up, which separates
    // the two kinds before any object is compared.
    if (t->isAudio()) {
        if (frameIndex >= 0)
            return;
        // Compared by identity, not content: only an event carrying the very object handed to
        // uploadAudio() ends this upload.
        if (!t->isDownload() && (!audio || audio != t->audio()))
            return;
        // A download that did not complete has no object to show, so a failed or cancelled event
        // that carries one is taken to be about an upload.
        if (t->isDownload() && !cmpt && audio)
            return;
    } else {
        if (frameIndex < 0)
            return;
        if (!t->isDownload() && (!frame || frame != t->frame()))
            return;
        if (t->isDownload() && !cmpt && frame)
            return;
    }
    if (!cmpt) {
        m_inFlight = false;
        if (result == Failed)
            fail(t, t->isDownload() ? tr("the switcher refused the download or did not finish it")
                                    : tr("the switcher refused the upload or did not finish it"));
        else
            complete(t, result);
        return;
    }
    if (!t->isDownload()) {
        // Only a readable, unchanged hash leads to waiting. An unreadable one goes on to
        // pieceMoved(), which reads it again and fails the transfer if it still cannot.
        bool readable = false;
        const VynSwitcherHash hash = pieceHash(t->isAudio(), frameIndex, &readable);
        if (readable && SwitcherHash(hash) == SwitcherHash(m_hashBefore)) {
            // Still the hash from before the upload: the switcher's report follows.
            m_awaitingHash = true;
            m_awaitFrame = frame;
            m_awaitAudio = audio;
            m_awaitIndex = t->isAudio() ? -1 : frameIndex;
            m_hashWait.start();
            return;
        }
    }
    // Only an event of the head's own transfer frees the library for the next piece.
    m_inFlight = false;
    pieceMoved(t, frame, frameIndex, audio);
}

// Books one finished piece: cache entry, signal, then the next frame or the end. Callers clear
// m_inFlight first, as complete() would otherwise cancel a transfer that is already over. The
// objects are passed by value, so they survive the reset of the m_await members they may come
// from.
void ClipQueue::pieceMoved(QSharedPointer<ClipTransfer> t, COMPtr<IVynSwitcherFrame> frame, int frameIndex,
                           COMPtr<IVynSwitcherAudio> audio)
{
    Guard guard(m_mutex);
    m_awaitFrame.reset();
    m_awaitAudio.reset();
    // The piece's hash as the pool reports it now (zero while its report is still on the way);
    // a hash that cannot be read at all means the clip is gone.
    VynSwitcherHash hash{};
    if (t->isAudio()) {
        if (!m_clip.getAudioHash(hash)) {
            fail(t, QStringLiteral("the switcher's report of the clip's audio cannot be read"));
            return;
        }
        // Without a grant the piece is simply not cached; the transfer goes on. The file path is
        // given for uploads only, since a download has no source file.
        if (cacheAccess())
            cacheAccess()->writeAudio(m_clipIndex, audio, hash,
                                      t->isDownload() ? QString() : t->fileUrls().value(0).toLocalFile());
        emit t->audioComplete(t, audio, hash);
        complete(t, Complete);
        return;
    }
    if (!m_clip.getFrameHash(uint32_t(frameIndex), hash)) {
        fail(t, QStringLiteral("the switcher's report of frame %1 cannot be read").arg(frameIndex + 1));
        return;
    }
    if (cacheAccess())
        cacheAccess()->writeClipFrame(m_clipIndex, uint32_t(frameIndex), frame, hash,
                                      t->isDownload() ? QString() : t->fileUrls().value(frameIndex).toLocalFile());
    emit t->frameComplete(t, frame, frameIndex, hash);
    ++m_framesDone;
    if (m_framesDone < m_frameCount) {
        // Every frame needs a fresh grant, as the request drops the old one. If the grant came
        // within the request, the next frame may already be moving and tryBeginTransfer() returns
        // on m_inFlight.
        requestCacheAccess();
        tryBeginTransfer();
        return;
    }
    complete(t, Complete);
}

void ClipQueue::fail(QSharedPointer<ClipTransfer> transfer, const QString& reason)
{
    if (transfer)
        transfer->setError(reason);
    complete(transfer, Failed);
}

// The single way out for a transfer, whatever its end. One that is null, unknown or already ended
// is ignored, so a cancel that crosses with a completion has no second effect. Ending a waiting
// transfer only removes and reports it; the lock and the running piece belong to the head and stay
// untouched.
void ClipQueue::complete(QSharedPointer<ClipTransfer> transfer, TransferResult result)
{
    Guard guard(m_mutex);
    if (m_transfers.isEmpty() || !transfer || !m_transfers.contains(transfer))
        return;
    const bool wasFirst = m_transfers.first() == transfer;
    m_transfers.removeOne(transfer);
    if (wasFirst) {
        // A piece still moving is stopped before the lock goes, whatever the end.
        if (result == Cancelled || m_inFlight)
            m_clip.cancelTransfer();
        // The clip becomes valid only here, after all frames have arrived and while the lock is
        // still held. A refusal turns Complete into Failed before any receiver hears of the
        // result.
        if (result == Complete && isFramesUpload(transfer) && !m_clip.setValid(transfer->name(), m_frameCount)) {
            transfer->setError(QStringLiteral("the switcher did not take the clip's name and frame count"));
            result = Failed;
        }
        m_inFlight = false;
        m_awaitingHash = false;
        m_awaitFrame.reset();
        m_awaitAudio.reset();
        m_pendingFrames.clear();
        abandonLoadFrame();
        abandonLoadAudio();
        withdrawCacheRequest();
    }
    // A failed transfer thus always carries a text, while a cancelled one may have none and is
    // then not logged.
    if (result == Failed && transfer->error().isEmpty())
        transfer->setError(tr("the transfer failed"));
    if (result != Complete && !transfer->error().isEmpty())
        qWarning("%s clip %u%s: %s", transfer->isDownload() ? "download from" : "upload to", transfer->index() + 1,
                 transfer->isAudio() ? " audio" : "", qUtf8Printable(transfer->error()));
    // Sent after the transfer left the list and before unlock(). A receiver that queues again
    // while the head's lock is still kept only adds to the list, and startNext() below picks the
    // new entry up.
    emit transfer->complete(transfer, result);
    emit transferEnded(transfer, result);
    if (wasFirst) {
        if (isFramesUpload(transfer) && !isUploadingImagery())
            emit uploadingStateChanged();
        // The unlock must come first, because startNext() returns as long as m_lock is set.
        unlock();
        startNext();
    }
}

void ClipQueue::onUpdateProgress()
{
    Guard guard(m_mutex);
    if (!m_lock || m_transfers.isEmpty())
        return;
    QSharedPointer<ClipTransfer> t = m_transfers.first();
    if (!m_lockHeld) {
        if (lockWaitExpired())
            fail(t, tr("the switcher did not grant the clip's lock in time"));
        return;
    }
    // An upload with the same content as before may never change the hash, so no report would
    // come. The timer ends the wait after kHashWait and keeps the queue from standing still.
    if (m_awaitingHash && m_hashWait.elapsed() > kHashWait) {
        // No new hash came: the piece counts as moved with what the pool reports.
        m_awaitingHash = false;
        m_inFlight = false;
        pieceMoved(t, m_awaitFrame, m_awaitIndex, m_awaitAudio);
        return;
    }
    double p = 0.0;
    if (!m_clip.getProgress(p))
        return;
    // Each frame counts for an equal share. With 4 frames, 1 done and the current one at 0.5, the
    // value is 0.25 + 0.125 = 0.375. Audio is a single piece and reports its progress as it is.
    if (t->isAudio())
        emit t->progress(p);
    else if (m_frameCount > 0)
        emit t->progress(double(m_framesDone) / m_frameCount + p / m_frameCount);
}

// The time the clip's frames last at the mode's exact rate: 300 frames in "10p7" give 300 * 1001 /
// 30000 = 10.01 seconds. An unknown mode returns false and leaves `seconds` unchanged.
bool ClipQueue::audioSecondsFor(uint32_t videoMode, uint32_t maxFrames, double& seconds)
{
    for (const ModeRate& r : kModeRates)
        for (const char* code : r.codes)
            if (code && codeOf(code) == videoMode) {
                seconds = double(maxFrames) * r.denominator / r.numerator;
                return true;
            }
    return false;
}

// Runs on a pool thread and uses only its arguments, no queue member, so it needs no mutex. The
// audio's length limit comes from the frame capacity of this clip in the current video mode.
COMPtr<IVynSwitcherAudio> ClipQueue::loadAudio(COMPtr<IVynSwitcher> switcher, COMPtr<IVynSwitcherMediaPool> pool,
                                               unsigned int clipIndex, const QUrl& url, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return COMPtr<IVynSwitcherAudio>();
    };
    if (!switcher || !pool)
        return fail(tr("no switcher is connected"));
    if (!url.isLocalFile())
        return fail(tr("%1 is no local file").arg(url.toString()));
    uint32_t mode = 0, count = 0;
    // The index is checked against the count because it selects an entry of maxCounts, which has
    // exactly `count` elements.
    if (switcher->GetVideoMode(&mode) < 0 || pool->GetClipCount(&count) < 0 || clipIndex >= count)
        return fail(tr("the switcher's clip is not known"));
    std::vector<uint32_t> maxCounts(count, 0);
    if (pool->GetClipMaxFrameCounts(count, maxCounts.data()) < 0)
        return fail(tr("the switcher's clip is not known"));
    double seconds = 0.0;
    if (!audioSecondsFor(mode, maxCounts[clipIndex], seconds))
        return fail(tr("the switcher's video mode is not known"));
    COMPtr<IVynSwitcherAudio> audio;
    QString why;
    if (!AudioLoadSave::load(url.toLocalFile(), pool.get(), seconds, audio, &why))
        return fail(QStringLiteral("%1: %2").arg(QFileInfo(url.toLocalFile()).fileName(), why));
    return audio;
}

void ClipQueue::beginLoadAudio(const QUrl& url)
{
    Guard guard(m_mutex);
    COMPtr<IVynSwitcher> switcher(m_switcher.getInterface());
    COMPtr<IVynSwitcherMediaPool> pool(m_mediaPool.getInterface());
    auto load = std::make_shared<QueueLoad<IVynSwitcherAudio>>();
    m_audioLoad = load;
    // Copied so that the task captures no `this`; a load still running when the queue is destroyed
    // then touches nothing of it.
    const unsigned int clip = m_clipIndex;
    const QFuture<void> future = ixor::runInPool(
        [switcher, pool, clip, url, load] {
            QString error;
            const COMPtr<IVynSwitcherAudio> audio = ClipQueue::loadAudio(switcher, pool, clip, url, &error);
            load->set(audio, error);
        });
    const quint64 generation = ++m_audioGeneration;
    watch(m_audioLoader, future, m_audioGeneration, generation);
}

bool ClipQueue::loadAudioEnded() const
{
    Guard guard(m_mutex);
    return m_audioLoad && m_audioLoad->finished();
}

// Null both before the load has ended and after it failed, so tryBeginTransfer() asks
// loadAudioEnded() first and only then reads null as a failure.
COMPtr<IVynSwitcherAudio> ClipQueue::loadedAudio() const
{
    Guard guard(m_mutex);
    return m_audioLoad ? m_audioLoad->take() : COMPtr<IVynSwitcherAudio>();
}

QString ClipQueue::loadAudioError() const
{
    Guard guard(m_mutex);
    return m_audioLoad ? m_audioLoad->why() : QString();
}

void ClipQueue::abandonLoadAudio()
{
    Guard guard(m_mutex);
    // Makes a watch() call that is still queued for the old load come to nothing, as its
    // generation no longer matches.
    ++m_audioGeneration;
    m_audioLoad.reset();
    if (QThread::currentThread() == thread())
        m_audioLoader.setFuture(QFuture<void>());
}
