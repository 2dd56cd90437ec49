/*
 * Turns one media player's state into Qt signals that a view can show directly. setInterface
 * attaches the callbacks, and a change notice then makes the base read the player or its inputs
 * again and emit what it finds, so a late notice cannot bring back an old value. The derived class
 * listens to the base's signals, ignores news about slots the player is not showing, and works out
 * name, icon and drag payload on the spot. Thumbnails come from static workers on the transfer
 * cache's reader pool through one QFutureWatcher. Listeners must be connected before the
 * four-argument setInterface, which emits the first values itself.
 */
#include "MediaPlayerModels.h"

#include "APIFrame.h"
#include "MediaTransferQueue.h"
#include "SwitcherFont.h"
#include "TransferCache.h"
#include "VynCommonQt.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherVideoAPI.h"

#include <QtConcurrent/QtConcurrentRun>

// ---- MediaPlayerStatusModel -----------------------------------------------------------------

MediaPlayerStatusModel::MediaPlayerStatusModel(QObject* parent) : QObject(parent) {}

MediaPlayerStatusModel::~MediaPlayerStatusModel() { setInterface(nullptr, nullptr, -1); }

void MediaPlayerStatusModel::setInterface(IVynSwitcher* switcher, IVynSwitcherMediaPlayer* player,
                                          int mediaPlayerIndex)
{
    // The callback was built on the old player, so it goes before the reference to that player is
    // released. The cut and fill callbacks below go before their inputs for the same reason.
    m_playerCallback.reset();
    m_player.reset();
    if (player) {
        // The caller keeps its own reference; this one belongs to m_player, because storing
        // through out() does not add one.
        player->AddRef();
        *m_player.out() = player;
    }
    m_mediaPlayerIndex = mediaPlayerIndex;
    m_cutCallback.reset();
    m_fillCallback.reset();
    m_fill.reset();
    m_cut.reset();
    if (!switcher || !player)
        return;

    m_playerCallback.reset(new APIMediaPlayerCallback(player));
    // The signal's arguments are ignored on purpose: onSourceChanged asks the player for its
    // source at that moment.
    connect(m_playerCallback.get(), &APIMediaPlayerCallback::sourceChanged, this,
            [this](VynSwitcherMediaPlayerSourceType, uint32_t) { onSourceChanged(); });
    COMPtr<IVynSwitcherInput> fill, cut;
    getInputs(switcher, mediaPlayerIndex, fill, cut);
    // Fill and cut are kept as a pair or not at all. Without them getTallied returns false and no
    // tally is emitted, while the source is still followed.
    if (!fill || !cut)
        return;
    m_cut = cut;
    m_fill = fill;
    m_cutCallback.reset(new APIInputCallback(m_cut.get()));
    connect(m_cutCallback.get(), &APIInputCallback::programTalliedChanged, this,
            &MediaPlayerStatusModel::cutProgramTallyChanged);
    connect(m_cutCallback.get(), &APIInputCallback::previewTalliedChanged, this,
            &MediaPlayerStatusModel::cutPreviewTallyChanged);
    m_fillCallback.reset(new APIInputCallback(m_fill.get()));
    connect(m_fillCallback.get(), &APIInputCallback::programTalliedChanged, this,
            &MediaPlayerStatusModel::fillProgramTallyChanged);
    connect(m_fillCallback.get(), &APIInputCallback::previewTalliedChanged, this,
            &MediaPlayerStatusModel::fillPreviewTallyChanged);
}

// Leaves fill and cut untouched when nothing matches, so the caller has to test both. A failed
// step ends the walk with whatever was found up to then.
void MediaPlayerStatusModel::getInputs(IVynSwitcher* switcher, int mediaPlayerIndex, COMPtr<IVynSwitcherInput>& fill,
                                       COMPtr<IVynSwitcherInput>& cut) const
{
    COMPtr<IVynSwitcherInputIterator> it;
    if (!switcher || switcher->CreateIterator(IID_IVynSwitcherInputIterator, it.outVoid()) < 0 || !it)
        return;
    int fills = 0, cuts = 0;
    for (;;) {
        COMPtr<IVynSwitcherInput> input;
        if (it->Next(input.out()) != S_OK || !input)
            return;
        uint32_t portType = 0;
        if (input->GetPortType(&portType) < 0)
            return;
        // The counter moves on only for inputs of its own port type, because && skips the
        // increment otherwise. For mediaPlayerIndex 1 the first "mpfl" compares 0 with 1 and
        // raises fills to 1, and the second compares 1 with 1 and is taken, however many other
        // inputs lie between. An index of -1 matches nothing.
        if (portType == VynFourCC("mpfl") && fills++ == mediaPlayerIndex)
            fill = input;
        else if (portType == VynFourCC("mpct") && cuts++ == mediaPlayerIndex)
            cut = input;
    }
}

void MediaPlayerStatusModel::flush()
{
    onSourceChanged();
    onTallyChanged();
}

// Asks the player at every call and caches nothing. The two values mean something only when it
// returns true.
bool MediaPlayerStatusModel::getSource(uint32_t& type, uint32_t& index)
{
    return m_player && m_player->GetSource(&type, &index) >= 0;
}

bool MediaPlayerStatusModel::getTallied(bool& programTallied, bool& previewTallied)
{
    if (!m_fill || !m_cut)
        return false;
    // Read into locals first, so a failure in one of the four calls leaves the caller's values
    // unchanged instead of half updated.
    bool fp = false, fv = false, cp = false, cv = false;
    if (m_fill->IsProgramTallied(&fp) < 0 || m_fill->IsPreviewTallied(&fv) < 0 || m_cut->IsProgramTallied(&cp) < 0
        || m_cut->IsPreviewTallied(&cv) < 0)
        return false;
    // A fill only on programme and a cut only on preview give true for both.
    programTallied = fp || cp;
    previewTallied = fv || cv;
    return true;
}

void MediaPlayerStatusModel::onSourceChanged()
{
    uint32_t type = 0, index = 0;
    if (getSource(type, index))
        emit sourceChanged(m_mediaPlayerIndex, type, index);
}

void MediaPlayerStatusModel::onTallyChanged()
{
    bool program = false, preview = false;
    if (getTallied(program, preview))
        emit tallyChanged(m_mediaPlayerIndex, program, preview);
}

// ---- MediaPlayerModel -----------------------------------------------------------------------

MediaPlayerModel::MediaPlayerModel(QObject* parent) : MediaPlayerStatusModel(parent)
{
    // Qt can carry a type through a queued connection only when its metatype is registered, so
    // this comes before the connections below.
    qRegisterMetaType<VynSwitcherMediaPlayerSourceType>("VynSwitcherMediaPlayerSourceType");
    qRegisterMetaType<SwitcherPixmap>("SwitcherPixmap");
    MediaDragInfo::registerMetaType();
    TransferMetaTypes::registerAll();
    TransferQueue* q = TransferQueue::GetInstance();
    connect(q, QOverload<QSharedPointer<StillTransfer>>::of(&TransferQueue::queued), this,
            &MediaPlayerModel::stillXferQueued);
    connect(q, QOverload<QSharedPointer<ClipTransfer>>::of(&TransferQueue::queued), this,
            &MediaPlayerModel::clipXferQueued);
    connect(&m_previewWatcher, &QFutureWatcher<QImage>::finished, this, &MediaPlayerModel::updatePreviewFinished);
    // Connected once for the model's lifetime: setInterface only changes the interface behind
    // m_stillsCallback, not the object. Clip callbacks are made anew each time and connected
    // there.
    connect(&m_stillsCallback, &APIStillsCallback::nameChanged, this, &MediaPlayerModel::stillNameChanged);
    connect(&m_stillsCallback, &APIStillsCallback::validChanged, this, &MediaPlayerModel::stillValidChanged);
    connect(&m_stillsCallback, &APIStillsCallback::hashChanged, this, &MediaPlayerModel::stillHashChanged);
}

MediaPlayerModel::~MediaPlayerModel()
{
    // Detaches first, so that no callback starts another preview while the destructor waits below.
    setInterface(nullptr, nullptr, -1, 0);
    // Cuts the link to updatePreviewFinished before blocking on the preview being watched, so its
    // result is not delivered to a model that is going away.
    m_previewWatcher.disconnect(this);
    m_previewWatcher.waitForFinished();
}

void MediaPlayerModel::setInterface(IVynSwitcher* switcher, IVynSwitcherMediaPlayer* player, int mediaPlayerIndex,
                                    int mediaPlayerCount)
{
    // The base part is replaced first, since getSource and showing below rely on its m_player.
    // This overload hides the three-argument one and does not override it, so the base destructor
    // runs only the base version.
    MediaPlayerStatusModel::setInterface(switcher, player, mediaPlayerIndex);
    m_switcher.reset();
    if (switcher) {
        switcher->AddRef();
        *m_switcher.out() = switcher;
    }
    m_stills.reset();
    m_stillsCallback.setInterface(nullptr);
    // The list owns these raw pointers. They are deleted while m_clips still holds the clips they
    // were attached to.
    qDeleteAll(m_clipCallbacks);
    m_clipCallbacks.clear();
    m_clips.clear();
    disconnect(m_sourceConnection);
    disconnect(m_tallyConnection);
    if (!switcher || !player)
        return;

    // The handles are kept so that a later call can undo exactly these two links; without that,
    // every new attachment would add another and each change would be handled several times.
    m_sourceConnection = connect(this, &MediaPlayerStatusModel::sourceChanged, this, &MediaPlayerModel::sourceChanged);
    m_tallyConnection = connect(this, &MediaPlayerStatusModel::tallyChanged, this, &MediaPlayerModel::updateTally);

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
        // A position in m_clips has to equal the clip's pool index, as the name and preview code
        // look clips up by it. Skipping a clip that failed would shift the later ones, so the loop
        // ends here.
        if (pool->GetClip(i, clip.out()) < 0 || !clip)
            return;
        m_clips.append(clip);
        auto* cb = new APIClipCallback;
        connect(cb, &APIClipCallback::nameChanged, this,
                [this](uint32_t index, QString name) { clipNameChanged(int(index), name); });
        connect(cb, &APIClipCallback::validChanged, this,
                [this](uint32_t index, bool valid) { clipValidChanged(int(index), valid); });
        cb->setInterface(clip.get());
        m_clipCallbacks.append(cb);
    }

    // Two players get a spacing of 10 across and 15 down, three get 8 and 5. The x value separates
    // the parts of an item's header, the y value the header from the thumbnail.
    const bool few = mediaPlayerCount < 3;
    const SwitcherFont font(few ? 7 : 9, 1, false);
    const QPointF spacing = few ? QPointF(10, 15) : QPointF(8, 5);
    emit mediaPlayerChanged(mediaPlayerIndex);
    emit spacingChanged(spacing);
    emit nameFontSizeChanged(font);

    // Signals raised by these flushes end in handlers that test showing(), so slots the player is
    // not on change nothing.
    m_stillsCallback.flush();
    for (APIClipCallback* cb : m_clipCallbacks)
        cb->flush();

    uint32_t type = 0, index = 0;
    // The class name is needed: this class has a slot called sourceChanged that hides the signal,
    // and the plain name would call the slot and bypass other listeners.
    if (getSource(type, index))
        emit MediaPlayerStatusModel::sourceChanged(mediaPlayerIndex, type, index);
    onTallyChanged();
}

bool MediaPlayerModel::showing(uint32_t type, uint32_t index)
{
    uint32_t t = 0, i = 0;
    return getSource(t, i) && t == type && i == index;
}

void MediaPlayerModel::sourceChanged(int, VynSwitcherMediaPlayerSourceType type, uint32_t index)
{
    // The still and clip handlers below call this for whichever slot changed, so this test is what
    // keeps other slots' news off the display. It also drops a source that has been replaced in
    // the meantime.
    if (!showing(type, index))
        return;
    QString description;
    SwitcherPixmap icon;
    if (type == kVynMediaPlayerSourceTypeClip) {
        // Pool indices start at 0 and labels at 1, so index 0 reads "Clip 1". %L1 writes the
        // number in the default locale's style. A source of another type keeps the empty
        // description and icon.
        description = tr("Clip %L1", "media player").arg(index + 1);
        icon = SwitcherPixmap(QStringLiteral(":/Media_Preview_Icon_Video.png"));
    } else if (type == kVynMediaPlayerSourceTypeStill) {
        description = tr("Still %L1", "media player").arg(index + 1);
        icon = SwitcherPixmap(QStringLiteral(":/Media_Preview_Icon_Still.png"));
    }
    updateValidName(type, int(index));
    updatePreviewAsync(type, int(index));
    emit descriptionChanged(description);
    emit iconChanged(icon);
    emit dragInfoChanged(MediaDragInfo(type, index));
}

void MediaPlayerModel::stillNameChanged(int index, QString)
{
    updateValidName(kVynMediaPlayerSourceTypeStill, index);
}

void MediaPlayerModel::stillValidChanged(int index, bool)
{
    // Goes through the full refresh, because a change of validity or content affects the thumbnail
    // as well as the name. A changed name needs updateValidName alone.
    sourceChanged(mediaPlayerIndex(), kVynMediaPlayerSourceTypeStill, uint32_t(index));
}

void MediaPlayerModel::stillHashChanged(int index, VynSwitcherHash)
{
    sourceChanged(mediaPlayerIndex(), kVynMediaPlayerSourceTypeStill, uint32_t(index));
}

void MediaPlayerModel::clipNameChanged(int index, QString) { updateValidName(kVynMediaPlayerSourceTypeClip, index); }

void MediaPlayerModel::clipValidChanged(int index, bool)
{
    sourceChanged(mediaPlayerIndex(), kVynMediaPlayerSourceTypeClip, uint32_t(index));
}

void MediaPlayerModel::updateValidName(uint32_t type, int index)
{
    // The negative test has to come first: cast to uint32_t, -1 would become 4294967295.
    if (index < 0 || !showing(type, uint32_t(index)))
        return;
    // The placeholder stays unless the slot is valid and yields a name, so an empty slot, a failed
    // call and an unknown source type all show it.
    QString name = tr("No media assigned", "media player");
    bool valid = false;
    CFStringRef text = nullptr;
    if (type == kVynMediaPlayerSourceTypeClip && index < m_clips.size()) {
        IVynSwitcherClip* clip = m_clips.at(index).get();
        if (clip->IsValid(&valid) >= 0 && valid && clip->GetName(&text) >= 0 && text)
            VynstringToQString(text, name);
    } else if (type == kVynMediaPlayerSourceTypeStill && m_stills) {
        if (m_stills->IsValid(uint32_t(index), &valid) >= 0 && valid && m_stills->GetName(uint32_t(index), &text) >= 0
            && text)
            VynstringToQString(text, name);
    }
    // The string is ours to release once converted. It is still null when GetName was not reached,
    // and CFRelease must not be given null.
    if (text)
        CFRelease(text);
    emit nameChanged(name);
}

void MediaPlayerModel::updatePreviewAsync(uint32_t type, int index)
{
    // Clears the old picture at once, so the previous source's thumbnail is not shown beside the
    // new name while the worker runs.
    emit previewChanged(QImage());
    QFuture<QImage> future;
    if (type == kVynMediaPlayerSourceTypeClip && index >= 0 && index < m_clips.size()) {
        uint32_t frames = 0;
        if (m_clips.at(index)->GetFrameCount(&frames) < 0)
            frames = 0;
        // Takes the middle frame: 100 frames give 50, a single frame gives 0. An empty clip or a
        // failed count gives -1, for which the worker returns a null image. Half of the largest
        // uint32_t is 2147483647, so the cast to int cannot overflow.
        const int frame = frames ? int(frames / 2) : -1;
        TransferCache* cache = TransferCache::getInstance();
        // Reading the cache may block, so it is kept off the main thread. run() copies its
        // arguments, and the copied COMPtr holds the switcher for as long as the task needs it.
        future = QtConcurrent::run(cache->readerPool(), &MediaPlayerModel::updateClipPreviewBlocking, cache,
                                   m_switcher, index, frame);
    } else if (type == kVynMediaPlayerSourceTypeStill && index >= 0) {
        TransferCache* cache = TransferCache::getInstance();
        future = QtConcurrent::run(cache->readerPool(), &MediaPlayerModel::updateStillPreviewBlocking, cache,
                                   m_switcher, index);
    } else {
        return;
    }
    // The watcher follows one future at a time. A replaced request still runs to its end, but its
    // result is not reported.
    m_previewWatcher.setFuture(future);
}

QImage MediaPlayerModel::updateStillPreviewBlocking(TransferCache* cache, COMPtr<IVynSwitcher> switcher,
                                                    int stillIndex)
{
    const COMPtr<IVynSwitcherFrame> frame = cache->getStill(unsigned(stillIndex));
    return frame ? APIFrame(switcher.get(), frame.get()).toImage() : QImage();
}

QImage MediaPlayerModel::updateClipPreviewBlocking(TransferCache* cache, COMPtr<IVynSwitcher> switcher, int clipIndex,
                                                   int frameIndex)
{
    if (frameIndex < 0)
        return QImage();
    const COMPtr<IVynSwitcherFrame> frame = cache->getClipFrame(unsigned(clipIndex), unsigned(frameIndex));
    return frame ? APIFrame(switcher.get(), frame.get()).toImage() : QImage();
}

// result() does not wait here, as the watcher has already signalled that the future is finished.
void MediaPlayerModel::updatePreviewFinished() { emit previewChanged(m_previewWatcher.future().result()); }

// Only sets the player's source. Name, icon and preview follow when the player callback reports
// the change, so a refused drop leaves the display as it was.
void MediaPlayerModel::drop(MediaDragInfo& dropInfo)
{
    if (dropInfo.isValid() && dropInfo.hasSource() && m_player)
        m_player->SetSource(dropInfo.sourceType(), dropInfo.sourceIndex());
}

void MediaPlayerModel::stillXferQueued(QSharedPointer<StillTransfer> transfer)
{
    // Qt::UniqueConnection keeps a transfer announced twice from being handled twice. It works
    // with member function slots but not with lambdas.
    if (transfer)
        connect(transfer.data(), &StillTransfer::complete, this, &MediaPlayerModel::stillXferComplete,
                Qt::UniqueConnection);
}

void MediaPlayerModel::stillXferComplete(QSharedPointer<StillTransfer> transfer, TransferResult,
                                         COMPtr<IVynSwitcherFrame>, VynSwitcherHash)
{
    // The result is not looked at: however the transfer ended, the thumbnail is read again from
    // the cache.
    if (transfer && showing(kVynMediaPlayerSourceTypeStill, transfer->index()))
        updatePreviewAsync(kVynMediaPlayerSourceTypeStill, int(transfer->index()));
}

void MediaPlayerModel::clipXferQueued(QSharedPointer<ClipTransfer> transfer)
{
    if (transfer)
        connect(transfer.data(), &ClipTransfer::frameComplete, this, &MediaPlayerModel::clipFrameXferComplete,
                Qt::UniqueConnection);
}

void MediaPlayerModel::clipFrameXferComplete(QSharedPointer<ClipTransfer> transfer, COMPtr<IVynSwitcherFrame>,
                                             int frameIndex, VynSwitcherHash)
{
    // One frame per clip is enough, since the thumbnail shows a middle frame. Reacting to every
    // frame would blank the preview and start a task each time. Audio transfers carry no picture.
    if (transfer && !transfer->isAudio() && frameIndex == transfer->middleIndex()
        && showing(kVynMediaPlayerSourceTypeClip, transfer->index()))
        updatePreviewAsync(kVynMediaPlayerSourceTypeClip, int(transfer->index()));
}

void MediaPlayerModel::updateTally(int, bool programTallied, bool previewTallied)
{
    // Drops the player index, which a listener tied to one player does not need. The two-argument
    // signal hides the base's three-argument one of the same name.
    emit tallyChanged(programTallied, previewTallied);
}
