/*
 * Follows a switcher's media pool and players, reports their state as signals per slot, and turns
 * delete presses and dropped files into switcher calls or queued transfers. setInterface tears the
 * old wrappers down, builds new ones, announces the slot counts and only then flushes. Validity,
 * lock, tally, source and queue changes lead to recomputed delete permissions. Thumbnails are read
 * on a thread pool through one watcher per slot, and a newer request silences the older. Failures
 * of dropped uploads become slot messages, which are kept across a change of switcher.
 */
#include "MediaPoolModel.h"

#include "APIFrame.h"
#include "MediaPixmaps.h"
#include "MediaTransferQueue.h"
#include "PopupDialog.h"
#include "TransferCache.h"
#include "VynSwitcherInterfaceIds.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSignalMapper>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

// ---- Lock helpers ---------------------------------------------------------------------------

MediaPoolStillsModel::MediaPoolStillsModel(IVynSwitcherStills* stills)
{
    // Both lock signals are connected before the interface is set, so a change signalled from then
    // on is not missed.
    connect(this, &APIStillsCallback::lockStatusChanged, this, &MediaPoolStillsModel::onLockStatusChanged);
    connect(TransferQueue::GetInstance(), &TransferQueue::stillsLockStatus, this,
            &MediaPoolStillsModel::onLocalLockStatusChanged);
    setInterface(stills);
}

// Lets go of the stills interface while this object is still whole, before the base destructors
// run.
MediaPoolStillsModel::~MediaPoolStillsModel() { setInterface(nullptr); }

// The switcher's lock state and the local queue's are kept as two flags, because deleting is
// refused only when the lock is busy and the local queue is not its holder.
void MediaPoolStillsModel::onLockStatusChanged(bool lockBusy)
{
    m_lockBusy = lockBusy;
    emit lockChanged();
}

void MediaPoolStillsModel::onLocalLockStatusChanged(bool localLock)
{
    m_localLock = localLock;
    emit lockChanged();
}

MediaPoolClipModel::MediaPoolClipModel(IVynSwitcherClip* clip)
{
    connect(this, &APIClipCallback::lockStatusChanged, this, &MediaPoolClipModel::onLockStatusChanged);
    connect(TransferQueue::GetInstance(), &TransferQueue::clipLockStatus, this,
            &MediaPoolClipModel::onLocalLockStatusChanged);
    setInterface(clip);
}

MediaPoolClipModel::~MediaPoolClipModel() { setInterface(nullptr); }

void MediaPoolClipModel::onLockStatusChanged(uint32_t clipIndex, bool lockBusy)
{
    m_lockBusy = lockBusy;
    emit lockChanged(int(clipIndex));
}

void MediaPoolClipModel::onLocalLockStatusChanged(int clipIndex, bool localLock)
{
    // The queue's signal reaches every clip model, so each asks its clip for its index and ignores
    // news about the others. A negative result is a failure and is ignored as well.
    uint32_t own = 0;
    if (!interface || interface->GetIndex(&own) < 0 || int(own) != clipIndex)
        return;
    m_localLock = localLock;
    emit lockChanged(clipIndex);
}

// ---- MediaPoolModel -------------------------------------------------------------------------

MediaPoolModel::MediaPoolModel(QObject* parent)
    : QObject(parent), m_stillMapper(new QSignalMapper(this)), m_clipMapper(new QSignalMapper(this))
{
    // Registered before the connections below, as queued signals between threads need their
    // argument types known to Qt.
    qRegisterMetaType<VynSwitcherMediaPlayerSourceType>("VynSwitcherMediaPlayerSourceType");
    TransferMetaTypes::registerAll();
    TransferQueue* q = TransferQueue::GetInstance();
    // Transfers are hooked up on the queue's announcement rather than in queueDropped, so
    // downloads and uploads queued elsewhere are followed too.
    connect(q, QOverload<QSharedPointer<StillTransfer>>::of(&TransferQueue::queued), this,
            &MediaPoolModel::stillXferQueued);
    connect(q, QOverload<QSharedPointer<ClipTransfer>>::of(&TransferQueue::queued), this,
            &MediaPoolModel::clipXferQueued);
    // The mappers turn "this watcher has a result" into the slot index it was started for.
    connect(m_stillMapper, &QSignalMapper::mappedInt, this, &MediaPoolModel::updateStillPreviewFinished);
    connect(m_clipMapper, &QSignalMapper::mappedInt, this, &MediaPoolModel::updateClipPreviewFinished);
    connect(&m_poolCallback, &APIMediaPoolCallback::clipFrameMaxCountsChanged, this,
            &MediaPoolModel::clipFrameMaxCountsChanged);
}

MediaPoolModel::~MediaPoolModel() { teardown(); }

// Goes by the last suffix alone, in any case: "a.b.JPG" counts and "frame.psd" does not. The
// content is not looked at.
bool MediaPoolModel::isImageFile(const QString& path)
{
    static const QStringList kSuffixes = {"png", "tga", "bmp", "jpg", "jpeg", "gif", "tiff", "tif"};
    return kSuffixes.contains(QFileInfo(path).suffix().toLower());
}

// Used by the destructor and by setInterface, also when there is nothing to take down. Emptied
// lists make the index checks elsewhere turn late calls away. The messages and m_switcher are left
// alone.
void MediaPoolModel::teardown()
{
    m_poolCallback.setInterface(nullptr);
    delete m_stillsModel;
    m_stillsModel = nullptr;
    qDeleteAll(m_clipModels);
    m_clipModels.clear();
    qDeleteAll(m_playerModels);
    m_playerModels.clear();
    // Dropping a request drops its watcher, so its result is never delivered.
    for (int index : m_stillPreviews.keys())
        dropPreview(m_stillPreviews, m_stillMapper, index);
    // keys() returns a copy, so dropPreview can take entries out of the map during the loop.
    for (int index : m_clipPreviews.keys())
        dropPreview(m_clipPreviews, m_clipMapper, index);
    // setInterface makes these two connections anew each time; left in place they would add up,
    // and each queue change would recompute the permissions several times.
    disconnect(m_stillUploading);
    disconnect(m_clipUploading);
}

void MediaPoolModel::setInterface(IVynSwitcher* switcher)
{
    // Passing the same switcher again keeps the reference held but still rebuilds everything
    // below.
    if (switcher != m_switcher.get()) {
        m_switcher.reset();
        if (switcher) {
            // out() stores the raw pointer without counting it, so the reference that m_switcher
            // later releases is taken by hand.
            switcher->AddRef();
            *m_switcher.out() = switcher;
        }
    }
    teardown();
    if (!switcher) {
        emit setup(0, 0, 0);
        m_poolCallback.flush();
        return;
    }

    COMPtr<IVynSwitcherMediaPool> pool;
    if (!pool.queryFrom(switcher, IID_IVynSwitcherMediaPool))
        return;
    COMPtr<IVynSwitcherMediaPlayerIterator> players;
    if (switcher->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, players.outVoid()) < 0 || !players)
        return;
    // The counts are read before the first wrapper is made, so a failure here leaves the torn-down
    // state and not half a set.
    uint32_t clipCount = 0, stillCount = 0;
    COMPtr<IVynSwitcherStills> stills;
    if (pool->GetClipCount(&clipCount) < 0 || pool->GetStills(stills.out()) < 0 || !stills
        || stills->GetCount(&stillCount) < 0)
        return;
    m_poolCallback.setInterface(pool.get());

    m_stillsModel = new MediaPoolStillsModel(stills.get());
    connect(m_stillsModel, &APIStillsCallback::nameChanged, this, &MediaPoolModel::stillNameChanged);
    connect(m_stillsModel, &APIStillsCallback::validChanged, this, &MediaPoolModel::onStillValidChanged);
    connect(m_stillsModel, &APIStillsCallback::hashChanged, this, &MediaPoolModel::onStillHashChanged);
    connect(m_stillsModel, &MediaPoolStillsModel::lockChanged, this, &MediaPoolModel::onStillsLockChanged);

    for (uint32_t i = 0; i < clipCount; ++i) {
        COMPtr<IVynSwitcherClip> clip;
        if (pool->GetClip(i, clip.out()) < 0 || !clip)
            return;
        auto* model = new MediaPoolClipModel(clip.get());
        // Appended in the pool's order: the position in this list is the clip index by which the
        // other methods look models up.
        m_clipModels.append(model);
        connect(model, &APIClipCallback::nameChanged, this,
                [this](uint32_t index, QString name) { emit clipNameChanged(int(index), name); });
        connect(model, &APIClipCallback::validChanged, this,
                [this](uint32_t index, bool valid) { onClipValidChanged(int(index), valid); });
        // The frames text is empty for an invalid clip and is built in clipFrameMaxCountsChanged,
        // so a change of validity asks the pool callback to flush.
        connect(model, &APIClipCallback::validChanged, &m_poolCallback, &APIMediaPoolCallback::flush);
        connect(model, &APIClipCallback::audioNameChanged, this,
                [this](uint32_t index, QString name) { emit audioNameChanged(int(index), name); });
        connect(model, &APIClipCallback::audioValidChanged, this,
                [this](uint32_t index, bool valid) { onAudioValidChanged(int(index), valid); });
        connect(model, &MediaPoolClipModel::lockChanged, this, &MediaPoolModel::onClipLockChanged);
    }

    for (int index = 0;; ++index) {
        COMPtr<IVynSwitcherMediaPlayer> player;
        const HRESULT hr = players->Next(player.out());
        // A negative code is an error and ends the setup. The normal end of the players is a
        // success code other than S_OK, such as S_FALSE, and merely leaves the loop.
        if (hr < 0)
            return;
        if (hr != S_OK || !player)
            break;
        auto* model = new MediaPlayerStatusModel(this);
        connect(model, &MediaPlayerStatusModel::sourceChanged, this,
                [this](int p, VynSwitcherMediaPlayerSourceType type, uint32_t source) {
                    onSourceChanged(p, type, int(source));
                });
        connect(model, &MediaPlayerStatusModel::tallyChanged, this, &MediaPoolModel::onTallyChanged);
        // Set after the connections, so a source or tally signalled from here on is forwarded.
        model->setInterface(switcher, player.get(), index);
        m_playerModels.append(model);
    }

    TransferQueue* q = TransferQueue::GetInstance();
    m_stillUploading = connect(q, &TransferQueue::stillUploadingChanged, this, &MediaPoolModel::updateStillDeleteEnabled);
    m_clipUploading = connect(q, &TransferQueue::clipUploadingChanged, this, &MediaPoolModel::updateClipDeleteEnabled);

    // The counts go out before the flushes, so receivers can have their slots ready when the
    // replayed names, validity and sources arrive.
    emit setup(int(stillCount), int(clipCount), m_playerModels.size());
    m_poolCallback.flush();
    m_stillsModel->flush();
    for (MediaPoolClipModel* model : m_clipModels)
        model->flush();
    for (MediaPlayerStatusModel* model : m_playerModels)
        model->flush();
    // What the slots said before, an upload cut by the last switcher's loss among it.
    for (auto it = m_messages.constBegin(); it != m_messages.constEnd(); ++it) {
        // The key is slot kind and index. Messages beyond this switcher's counts are not sent but
        // stay stored: one for still index 25 is passed over with 20 stills and appears again with
        // 30.
        const int index = it.key().second;
        if (it.key().first == StillSlot && index < int(stillCount))
            emit stillMessageChanged(index, it.value());
        else if (it.key().first == ClipSlot && index < int(clipCount))
            emit clipMessageChanged(index, it.value());
        else if (it.key().first == AudioSlot && index < int(clipCount))
            emit audioMessageChanged(index, it.value());
    }
}

// The map has to mirror the last signal for each slot, because setInterface replays it. An empty
// message removes the entry yet is still emitted, which clears what the slot shows.
void MediaPoolModel::setMessage(SlotKind kind, int index, const QString& message)
{
    const QPair<int, int> key(kind, index);
    if (message.isEmpty())
        m_messages.remove(key);
    else
        m_messages.insert(key, message);
    switch (kind) {
    case StillSlot: emit stillMessageChanged(index, message); break;
    case ClipSlot: emit clipMessageChanged(index, message); break;
    case AudioSlot: emit audioMessageChanged(index, message); break;
    }
}

// Puts a file name before the reason unless it already begins with one of the transfer's names.
// "bad size" for a.png becomes "a.png: bad size", while "b.png: bad size" passes unchanged if
// b.png is among the files.
QString MediaPoolModel::namedReason(const QString& reason, const QVector<QUrl>& urls)
{
    if (urls.isEmpty())
        return reason;
    for (const QUrl& url : urls)
        if (reason.startsWith(url.fileName() + QStringLiteral(": ")))
            return reason;
    // Frames from one folder are named by the folder, as it is usually dropped whole.
    QString name = urls.first().fileName();
    if (urls.size() > 1) {
        // For /x/intro/1.png and /x/intro/2.png the message starts with "intro: "; files from
        // different folders fall back to the first file's name.
        const QString folder = QFileInfo(urls.first().toLocalFile()).absolutePath();
        if (std::all_of(urls.begin(), urls.end(),
                        [&](const QUrl& u) { return QFileInfo(u.toLocalFile()).absolutePath() == folder; }))
            name = QFileInfo(folder).fileName();
    }
    return QStringLiteral("%1: %2").arg(name, reason);
}

// Combines the tallies of the players showing this source: program on one and preview on another
// gives both. False means that a player could not be read and the outputs may be incomplete, so
// callers give up.
bool MediaPoolModel::getTallied(uint32_t sourceType, uint32_t sourceIndex, bool& programTallied, bool& previewTallied)
{
    programTallied = previewTallied = false;
    for (MediaPlayerStatusModel* model : m_playerModels) {
        uint32_t type = 0, index = 0;
        if (!model->getSource(type, index))
            return false;
        if (type != sourceType || index != sourceIndex)
            continue;
        bool program = false, preview = false;
        if (!model->getTallied(program, preview))
            return false;
        programTallied = programTallied || program;
        previewTallied = previewTallied || preview;
    }
    return true;
}

// A still can be deleted when it is valid, on neither program nor preview, and not locked by
// someone else. If a state can't be read nothing is emitted, so receivers keep the last answer.
void MediaPoolModel::updateStillDeleteEnabled(int index)
{
    if (!m_stillsModel || index < 0)
        return;
    IVynSwitcherStills* stills = m_stillsModel->getInterface();
    bool valid = false;
    if (!stills || stills->IsValid(uint32_t(index), &valid) < 0)
        return;
    bool enabled = valid;
    if (valid) {
        bool program = false, preview = false;
        if (!getTallied(kVynMediaPlayerSourceTypeStill, uint32_t(index), program, preview))
            return;
        if (program || preview)
            enabled = false;
    }
    if (m_stillsModel->isLockBusy() && !m_stillsModel->isLocalLock())
        enabled = false;
    // Being queued overrides the rest, since deleteStillPressed tries to cancel the upload before
    // touching the stored still. An empty slot with an upload waiting therefore still offers its
    // button.
    emit stillDeleteChanged(index, enabled || TransferQueue::GetInstance()->isStillQueued(index));
}

void MediaPoolModel::updateClipDeleteEnabled(int index)
{
    if (index < 0 || index >= m_clipModels.size())
        return;
    MediaPoolClipModel* model = m_clipModels.at(index);
    IVynSwitcherClip* clip = model->getInterface();
    bool valid = false, audioValid = false;
    if (!clip || clip->IsValid(&valid) < 0 || clip->IsAudioValid(&audioValid) < 0)
        return;
    bool clipEnabled = valid, audioEnabled = audioValid;
    // Players know a clip and its audio as one source, so one tally blocks both buttons, and so
    // does the clip's lock. Validity and the queue override remain separate: a clip without audio
    // can have only its own button enabled.
    if (valid || audioValid) {
        bool program = false, preview = false;
        if (!getTallied(kVynMediaPlayerSourceTypeClip, uint32_t(index), program, preview))
            return;
        if (program || preview)
            clipEnabled = audioEnabled = false;
    }
    if (model->isLockBusy() && !model->isLocalLock())
        clipEnabled = audioEnabled = false;
    TransferQueue* q = TransferQueue::GetInstance();
    emit clipDeleteChanged(index, clipEnabled || q->isClipQueued(index));
    emit audioDeleteChanged(index, audioEnabled || q->isAudioQueued(index));
}

void MediaPoolModel::updateDeleteEnabled()
{
    if (!m_stillsModel || !m_stillsModel->getInterface())
        return;
    uint32_t count = 0;
    if (m_stillsModel->getInterface()->GetCount(&count) < 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
        updateStillDeleteEnabled(int(i));
    for (int i = 0; i < m_clipModels.size(); ++i)
        updateClipDeleteEnabled(i);
}

// ---- Presses and drops ----------------------------------------------------------------------

void MediaPoolModel::deleteStillPressed(uint index)
{
    // A press is used up by cancelling a queued upload; the stored still is invalidated only when
    // there was nothing to cancel. Clips and audio follow the same order.
    if (TransferQueue::GetInstance()->cancelStillUploads(int(index)))
        return;
    if (m_stillsModel && m_stillsModel->getInterface())
        m_stillsModel->getInterface()->SetInvalid(index);
}

void MediaPoolModel::deleteClipPressed(uint index)
{
    if (int(index) >= m_clipModels.size())
        return;
    if (!TransferQueue::GetInstance()->cancelClipUploads(int(index)) && m_clipModels.at(int(index))->getInterface())
        m_clipModels.at(int(index))->getInterface()->SetInvalid();
}

void MediaPoolModel::deleteClipAudioPressed(uint index)
{
    if (int(index) >= m_clipModels.size())
        return;
    if (!TransferQueue::GetInstance()->cancelAudioUploads(int(index)) && m_clipModels.at(int(index))->getInterface())
        m_clipModels.at(int(index))->getInterface()->SetAudioInvalid();
}

template <class T>
void MediaPoolModel::queueDropped(const QSharedPointer<T>& transfer)
{
    if (!transfer)
        return;
    // Marked first: an upload can end inside queue() (a missing file).
    m_dropped.insert(transfer.data());
    // If the queue refuses the transfer the mark is taken back. Marks are bare addresses, and a
    // stale one could match a later transfer allocated at the same place.
    if (!TransferQueue::GetInstance()->queue(transfer))
        m_dropped.remove(transfer.data());
}

void MediaPoolModel::stillUrlsDropped(uint index, QList<QUrl> url)
{
    // A still slot holds one picture, so the first file is used and the rest of the drop is
    // ignored.
    if (!url.isEmpty())
        queueDropped(StillTransfer::Upload(index, url.first(), QString()));
}

void MediaPoolModel::audioUrlsDropped(uint index, QList<QUrl> url)
{
    if (!url.isEmpty())
        queueDropped(ClipTransfer::UploadAudio(index, url.first(), QString()));
}

void MediaPoolModel::clipUrlsDropped(uint index, QList<QUrl> url)
{
    // Several files make a clip in the list's order, by name, whatever the order they were
    // selected in or the row the drag started on.
    std::stable_sort(url.begin(), url.end(), [](const QUrl& a, const QUrl& b) {
        // Names compare as text, so "f10.png" comes before "f2.png" and numbered frames need
        // leading zeros. The stable sort keeps names that differ only in case in their dropped
        // order.
        return QString::compare(a.toLocalFile(), b.toLocalFile(), Qt::CaseInsensitive) < 0;
    });
    QVector<QUrl> frames;
    for (const QUrl& u : url) {
        const QFileInfo info(u.toLocalFile());
        // A folder is replaced by its pictures at its own place in the sorted list, without
        // descending into subfolders, so folders and single files can be mixed in one drop.
        if (u.isLocalFile() && info.isDir()) {
            // Only the image files the browser lists: a stray file would fail the upload after the
            // clip was already emptied.
            const QFileInfoList entries = QDir(info.absoluteFilePath()).entryInfoList(QDir::Files, QDir::Name);
            for (const QFileInfo& entry : entries)
                if (isImageFile(entry.fileName()))
                    frames << QUrl(QStringLiteral("file:") + entry.absoluteFilePath(), QUrl::TolerantMode);
        } else {
            frames << u;
        }
    }
    if (int(index) >= m_clipModels.size() || !m_clipModels.at(int(index))->getInterface())
        return;
    uint32_t maxFrames = 0;
    if (m_clipModels.at(int(index))->getInterface()->GetMaxFrameCount(&maxFrames) < 0)
        return;
    if (frames.isEmpty() && !url.isEmpty()) {
        // Folders that hold no picture: nothing can be uploaded, and the slot says so.
        setMessage(ClipSlot, int(index), tr("%1: the folder holds no picture").arg(url.first().fileName()));
        return;
    }
    // Checked before anything is queued, so a list that is too long leaves the clip as it was.
    // With a maximum of 180, 180 frames pass and 181 bring up the dialog.
    if (uint32_t(frames.size()) > maxFrames) {
        PopupDialog* popup = PopupDialog::createDialog(6, QLocale().toString(maxFrames), nullptr);
        if (popup) {
            popup->exec();
            delete popup;
        }
        return;
    }
    // An empty drop gets this far without a message and queues nothing.
    if (!frames.isEmpty())
        queueDropped(ClipTransfer::Upload(index, frames, QString(), true));
}

// ---- Thumbnails -----------------------------------------------------------------------------

WatcherResult MediaPoolModel::updatePreviewBlocking(COMPtr<IVynSwitcher> switcher, int index,
                                                    COMPtr<IVynSwitcherFrame> frame)
{
    // Without a frame the result is a null image, which is delivered like any other and empties
    // the thumbnail.
    return WatcherResult(index, frame ? APIFrame(switcher.get(), frame.get()).toImage() : QImage());
}

void MediaPoolModel::startPreview(QMap<int, QSharedPointer<QFutureWatcher<WatcherResult>>>& map,
                                  QSignalMapper* mapper, int index, std::function<COMPtr<IVynSwitcherFrame>()> read)
{
    // The cache may decode a file to give the frame: read inside the task, off the main thread.
    const COMPtr<IVynSwitcher> switcher = m_switcher;
    // The task owns copies of what it needs. The switcher copy holds a reference, so the frame can
    // still be converted if the model moves to another switcher in the meantime.
    QFuture<WatcherResult> future = QtConcurrent::run(TransferCache::getInstance()->readerPool(), [switcher, index, read] {
        return updatePreviewBlocking(switcher, index, read());
    });
    // The last reference is usually dropped in a slot that the watcher's own signal is calling;
    // deleteLater puts the deletion off until that signal has returned.
    QSharedPointer<QFutureWatcher<WatcherResult>> watcher(new QFutureWatcher<WatcherResult>,
                                                          &QObject::deleteLater);
    // Silences the previous request for this slot before the new watcher is entered, so there is
    // at most one per index and an older picture can't overwrite a newer one.
    dropPreview(map, mapper, index);
    mapper->setMapping(watcher.data(), index);
    map.insert(index, watcher);
    // Connected before setFuture, as a short read may be finished by then. The mapper finds the
    // index from the sender, so the mapping has to exist already.
    connect(watcher.data(), &QFutureWatcher<WatcherResult>::resultReadyAt, mapper,
            QOverload<>::of(&QSignalMapper::map));
    watcher->setFuture(future);
}

void MediaPoolModel::dropPreview(QMap<int, QSharedPointer<QFutureWatcher<WatcherResult>>>& map,
                                 QSignalMapper* mapper, int index)
{
    // Gives a null pointer when the slot has no request, which makes the call harmless for an idle
    // slot. The read itself is not stopped; just its delivery is.
    const auto old = map.take(index);
    if (!old)
        return;
    // Its result, even one already on its way, must reach nobody.
    old->disconnect();
    mapper->removeMappings(old.data());
}

void MediaPoolModel::updateStillPreview(int stillIndex)
{
    if (stillIndex < 0)
        return;
    // Captures the cache and the index but not this, so the task doesn't depend on the model's
    // lifetime.
    startPreview(m_stillPreviews, m_stillMapper, stillIndex,
                 [cache = TransferCache::getInstance(), stillIndex] { return cache->getStill(unsigned(stillIndex)); });
}

void MediaPoolModel::updateClipPreview(int clipIndex, int frameIndex)
{
    if (clipIndex < 0 || clipIndex >= m_clipModels.size() || !m_clipModels.at(clipIndex)->getInterface())
        return;
    // A negative index asks for the middle frame: 75 frames give 37, a single frame gives 0.
    if (frameIndex < 0) {
        uint32_t count = 0;
        if (m_clipModels.at(clipIndex)->getInterface()->GetFrameCount(&count) < 0)
            return;
        frameIndex = int(count / 2);
    }
    startPreview(m_clipPreviews, m_clipMapper, clipIndex, [cache = TransferCache::getInstance(), clipIndex, frameIndex] {
        return cache->getClipFrame(unsigned(clipIndex), unsigned(frameIndex));
    });
}

void MediaPoolModel::updateStillPreviewFinished(int stillIndex)
{
    // This copy of the shared pointer keeps the watcher alive past dropPreview below. The entry is
    // removed before the signal, so a receiver may request a new preview for the same slot.
    const auto watcher = m_stillPreviews.value(stillIndex);
    if (!watcher || !watcher->future().isResultReadyAt(0))
        return;
    const WatcherResult result = watcher->future().result();
    dropPreview(m_stillPreviews, m_stillMapper, stillIndex);
    emit stillPreviewChanged(result.first, result.second);
}

void MediaPoolModel::updateClipPreviewFinished(int clipIndex)
{
    const auto watcher = m_clipPreviews.value(clipIndex);
    if (!watcher || !watcher->future().isResultReadyAt(0))
        return;
    const WatcherResult result = watcher->future().result();
    dropPreview(m_clipPreviews, m_clipMapper, clipIndex);
    emit clipPreviewChanged(result.first, result.second);
}

// ---- Replays and wrapper events ------------------------------------------------------------

void MediaPoolModel::clipFrameMaxCountsChanged(QList<uint32_t> maxFrameCount)
{
    // The list is ordered by clip. It may differ in length from the models, for instance while
    // they are being rebuilt, so the shorter of the two sets the end.
    for (int i = 0; i < maxFrameCount.size() && i < m_clipModels.size(); ++i) {
        IVynSwitcherClip* clip = m_clipModels.at(i)->getInterface();
        bool valid = false;
        if (!clip || clip->IsValid(&valid) < 0)
            continue;
        QString text;
        uint32_t frames = 0;
        // Reads like "75/180 Frames" for a valid clip; an invalid one sends an empty text, which
        // clears the old count.
        if (valid && clip->GetFrameCount(&frames) >= 0)
            text = tr("%L1/%L2 Frames", "media clip frame count").arg(frames).arg(maxFrameCount.at(i));
        emit clipFramesChanged(i, text);
    }
}

void MediaPoolModel::onStillValidChanged(int index, bool valid)
{
    emit stillValidChanged(index, valid);
    // Requested whether the still came or went: a read that finds no frame delivers an empty image
    // and so clears the thumbnail.
    updateStillPreview(index);
    updateStillDeleteEnabled(index);
}

// New content can arrive without a change of validity, so the hash asks for a fresh thumbnail as
// well.
void MediaPoolModel::onStillHashChanged(int index, VynSwitcherHash) { updateStillPreview(index); }

void MediaPoolModel::onStillsLockChanged()
{
    if (!m_stillsModel || !m_stillsModel->getInterface())
        return;
    uint32_t count = 0;
    if (m_stillsModel->getInterface()->GetCount(&count) < 0)
        return;
    // The stills share one lock, so a change concerns every still slot; each clip has its own and
    // updates just itself.
    for (uint32_t i = 0; i < count; ++i)
        updateStillDeleteEnabled(int(i));
}

void MediaPoolModel::onClipValidChanged(int index, bool valid)
{
    emit clipValidChanged(index, valid);
    updateClipPreview(index, -1);
    updateClipDeleteEnabled(index);
}

void MediaPoolModel::onAudioValidChanged(int index, bool valid)
{
    emit audioValidChanged(index, valid);
    updateClipDeleteEnabled(index);
}

void MediaPoolModel::onClipLockChanged(int index) { updateClipDeleteEnabled(index); }

void MediaPoolModel::onSourceChanged(int mediaPlayerIndex, VynSwitcherMediaPlayerSourceType sourceType,
                                     int sourceIndex)
{
    emit sourceChanged(mediaPlayerIndex, sourceType, sourceIndex);
    // The slot that lost the player may now be deletable and the one that gained it may not. The
    // former source isn't known here, so every slot is recomputed.
    updateDeleteEnabled();
}

void MediaPoolModel::onTallyChanged(int mediaPlayerIndex, bool programTallied, bool previewTallied)
{
    emit tallyChanged(mediaPlayerIndex, programTallied, previewTallied);
    updateDeleteEnabled();
}

// ---- Transfers ------------------------------------------------------------------------------

void MediaPoolModel::stillXferQueued(QSharedPointer<StillTransfer> transfer)
{
    if (!transfer)
        return;
    // The unique connections keep a transfer that is announced twice from reporting twice.
    connect(transfer.data(), &StillTransfer::complete, this, &MediaPoolModel::stillXferComplete, Qt::UniqueConnection);
    connect(transfer.data(), &Transfer::progress, this, &MediaPoolModel::stillXferProgress, Qt::UniqueConnection);
    // A new upload makes the slot's old failure message obsolete; a download leaves it standing.
    if (!transfer->isDownload())
        setMessage(StillSlot, int(transfer->index()), QString());
}

void MediaPoolModel::stillXferProgress(double progress)
{
    // The signal carries no slot, so the index is read from the transfer that sent it.
    if (auto* t = qobject_cast<StillTransfer*>(sender()))
        emit stillProgressChanged(int(t->index()), progress);
}

void MediaPoolModel::stillXferComplete(QSharedPointer<StillTransfer> transfer, TransferResult result,
                                       COMPtr<IVynSwitcherFrame>, VynSwitcherHash)
{
    if (!transfer)
        return;
    const int index = int(transfer->index());
    // takeDropped stands first so that the mark is removed whatever the result was. Uploads that
    // weren't dropped here, and endings without an error text, leave no message.
    if (takeDropped(transfer.data()) && result != Complete && !transfer->error().isEmpty())
        setMessage(StillSlot, index, namedReason(transfer->error(), {transfer->fileUrl()}));
    updateStillPreview(index);
    // -1 makes the item hide its circle. A cancelled download of a still that is valid on the
    // switcher sends 0 instead, which keeps the circle shown at its start.
    double progress = -1;
    if (result == Cancelled && transfer->isDownload() && m_stillsModel && m_stillsModel->getInterface()) {
        bool valid = false;
        if (m_stillsModel->getInterface()->IsValid(uint32_t(index), &valid) >= 0 && valid)
            progress = 0;
    }
    emit stillProgressChanged(index, progress);
}

void MediaPoolModel::clipXferQueued(QSharedPointer<ClipTransfer> transfer)
{
    if (!transfer)
        return;
    connect(transfer.data(), &ClipTransfer::frameComplete, this, &MediaPoolModel::clipFrameXferComplete,
            Qt::UniqueConnection);
    connect(transfer.data(), &ClipTransfer::complete, this, &MediaPoolModel::clipXferComplete, Qt::UniqueConnection);
    connect(transfer.data(), &Transfer::progress, this, &MediaPoolModel::clipXferProgress, Qt::UniqueConnection);
    if (!transfer->isDownload())
        setMessage(transfer->isAudio() ? AudioSlot : ClipSlot, int(transfer->index()), QString());
}

void MediaPoolModel::clipXferProgress(double progress)
{
    auto* t = qobject_cast<ClipTransfer*>(sender());
    if (!t)
        return;
    if (t->isAudio())
        emit audioProgressChanged(int(t->index()), progress);
    else
        emit clipProgressChanged(int(t->index()), progress);
}

void MediaPoolModel::clipFrameXferComplete(QSharedPointer<ClipTransfer> transfer, COMPtr<IVynSwitcherFrame>,
                                           int frameIndex, VynSwitcherHash)
{
    // The middle frame is the clip's thumbnail, so it is fetched as soon as that frame is through
    // rather than at the end of the whole transfer.
    if (transfer && !transfer->isAudio() && frameIndex == transfer->middleIndex())
        updateClipPreview(int(transfer->index()), frameIndex);
}

void MediaPoolModel::clipXferComplete(QSharedPointer<ClipTransfer> transfer, TransferResult result)
{
    // Taken before the range check, so the mark goes even if the present switcher has no such
    // clip.
    const bool dropped = transfer && takeDropped(transfer.data());
    if (!transfer || int(transfer->index()) >= m_clipModels.size())
        return;
    const int index = int(transfer->index());
    if (dropped && result != Complete && !transfer->error().isEmpty())
        setMessage(transfer->isAudio() ? AudioSlot : ClipSlot, index,
                   namedReason(transfer->error(), transfer->fileUrls()));
    IVynSwitcherClip* clip = m_clipModels.at(index)->getInterface();
    const bool cancelledDownload = result == Cancelled && transfer->isDownload() && clip;
    double progress = -1;
    if (transfer->isAudio()) {
        // Audio has no picture of its own: a fixed one stands for it while the cache holds the
        // clip's audio, and an empty image clears the slot otherwise.
        const QImage image = TransferCache::getInstance()->hasClipAudio(unsigned(index))
                                 ? QImage(MediaPixmaps::audioPreview())
                                 : QImage();
        bool valid = false;
        if (cancelledDownload && clip->IsAudioValid(&valid) >= 0 && valid)
            progress = 0;
        emit audioProgressChanged(index, progress);
        emit audioPreviewChanged(index, image);
        // An audio transfer ends here, so its failure never clears the clip's own thumbnail below.
        return;
    }
    bool valid = false;
    // As with stills, a cancelled download of a valid clip keeps the circle at 0 and other endings
    // hide it.
    if (cancelledDownload && clip->IsValid(&valid) >= 0 && valid)
        progress = 0;
    emit clipProgressChanged(index, progress);
    // A completed transfer keeps the thumbnail requested at its middle frame. After a failure or a
    // cancel the slot's picture is emptied.
    if (result != Complete) {
        // A thumbnail of the clip's old content still being read must not land after this one.
        dropPreview(m_clipPreviews, m_clipMapper, index);
        emit clipPreviewChanged(index, QImage());
    }
}
