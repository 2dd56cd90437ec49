// MediaPoolModel: the model behind the media page's pool section. Mirrors the switcher's media
// pool through the API wrappers: per still, clip and clip audio its validity, name, thumbnail,
// transfer progress and whether its delete button may be used; per clip its frame count against
// its capacity; per media player its source and tally. Files dropped on slots become uploads
// through the transfer queue; delete presses cancel this program's queued uploads or clear the
// slot on the switcher.
//
// Binding emits setup(stills, clips, players) before any slot state (the view builds its items
// from it, directly), then replays the state. Thumbnails are made on Qt's global thread pool from
// the transfer cache; per slot only the newest request is delivered, and rebinding drops all.
// MediaPoolStillsModel and MediaPoolClipModel follow the stills' and each clip's lock: busy (some
// client holds it) and local (this program's queue holds it). Main thread only.
#pragma once

#include "APIMediaPool.h"
#include "COMPtr.h"
#include "MediaPlayerModels.h"
#include "SwitcherHash.h"
#include "Transfer.h"

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSharedPointer>
#include <QUrl>

#include <functional>

class IVynSwitcher;
class QSignalMapper;

using WatcherResult = QPair<int, QImage>;

class MediaPoolStillsModel : public APIStillsCallback {
    Q_OBJECT
public:
    explicit MediaPoolStillsModel(IVynSwitcherStills* stills);
    ~MediaPoolStillsModel() override;
    bool isLockBusy() const { return m_lockBusy; }
    bool isLocalLock() const { return m_localLock; }

signals:
    void lockChanged();

private slots:
    void onLockStatusChanged(bool lockBusy);
    void onLocalLockStatusChanged(bool localLock);

private:
    bool m_lockBusy = false;
    bool m_localLock = false;
};

class MediaPoolClipModel : public APIClipCallback {
    Q_OBJECT
public:
    explicit MediaPoolClipModel(IVynSwitcherClip* clip);
    ~MediaPoolClipModel() override;
    bool isLockBusy() const { return m_lockBusy; }
    bool isLocalLock() const { return m_localLock; }

signals:
    void lockChanged(int index);

private slots:
    void onLockStatusChanged(uint32_t clipIndex, bool lockBusy);
    void onLocalLockStatusChanged(int clipIndex, bool localLock);

private:
    bool m_lockBusy = false;
    bool m_localLock = false;
};

class MediaPoolModel : public QObject {
    Q_OBJECT
public:
    explicit MediaPoolModel(QObject* parent = nullptr);
    ~MediaPoolModel() override;

    void setInterface(IVynSwitcher* switcher);
    bool getTallied(uint32_t sourceType, uint32_t sourceIndex, bool& programTallied, bool& previewTallied);
    void updateDeleteEnabled();
    void updateStillDeleteEnabled(int index);
    void updateClipDeleteEnabled(int index);

    // The image suffixes a clip drop takes from a folder (those the media browser lists).
    static bool isImageFile(const QString& path);

signals:
    void setup(int stillCount, int clipCount, int mediaPlayerCount);
    void stillNameChanged(int index, QString name);
    void stillValidChanged(int index, bool valid);
    void stillPreviewChanged(int index, QImage preview);
    void stillProgressChanged(int index, double progress);
    void stillDeleteChanged(int index, bool enabled);
    void clipNameChanged(int index, QString name);
    void clipValidChanged(int index, bool valid);
    void clipPreviewChanged(int index, QImage preview);
    void clipProgressChanged(int index, double progress);
    void clipDeleteChanged(int index, bool enabled);
    void clipFramesChanged(int index, QString frameInfo);
    void audioNameChanged(int index, QString name);
    void audioValidChanged(int index, bool valid);
    void audioPreviewChanged(int index, QImage preview);
    void audioProgressChanged(int index, double progress);
    void audioDeleteChanged(int index, bool enabled);
    // Why the last upload dropped on the slot did not complete, naming what was dropped; empty
    // once another upload starts there. Kept over a rebinding (a switcher lost mid-upload) and
    // said again once the pool is bound.
    void stillMessageChanged(int index, QString message);
    void clipMessageChanged(int index, QString message);
    void audioMessageChanged(int index, QString message);
    void sourceChanged(int mediaPlayerIndex, VynSwitcherMediaPlayerSourceType sourceType, int sourceIndex);
    void tallyChanged(int mediaPlayerIndex, bool programTallied, bool previewTallied);

public slots:
    void deleteStillPressed(uint index);
    void deleteClipPressed(uint index);
    void deleteClipAudioPressed(uint index);
    void stillUrlsDropped(uint index, QList<QUrl> url);
    void clipUrlsDropped(uint index, QList<QUrl> url);
    void audioUrlsDropped(uint index, QList<QUrl> url);

private slots:
    void clipFrameMaxCountsChanged(QList<uint32_t> maxFrameCount);
    void stillXferQueued(QSharedPointer<StillTransfer> transfer);
    void stillXferComplete(QSharedPointer<StillTransfer> transfer, TransferResult result,
                           COMPtr<IVynSwitcherFrame> frame, VynSwitcherHash hash);
    void stillXferProgress(double progress);
    void clipXferQueued(QSharedPointer<ClipTransfer> transfer);
    void clipXferComplete(QSharedPointer<ClipTransfer> transfer, TransferResult result);
    void clipFrameXferComplete(QSharedPointer<ClipTransfer> transfer, COMPtr<IVynSwitcherFrame> frame,
                               int frameIndex, VynSwitcherHash hash);
    void clipXferProgress(double progress);
    void onStillValidChanged(int index, bool valid);
    void onStillHashChanged(int index, VynSwitcherHash hash);
    void onStillsLockChanged();
    void onClipValidChanged(int index, bool valid);
    void onAudioValidChanged(int index, bool valid);
    void onClipLockChanged(int index);
    void onSourceChanged(int mediaPlayerIndex, VynSwitcherMediaPlayerSourceType sourceType, int sourceIndex);
    void onTallyChanged(int mediaPlayerIndex, bool programTallied, bool previewTallied);
    void updateStillPreview(int stillIndex);
    void updateStillPreviewFinished(int stillIndex);
    void updateClipPreview(int clipIndex, int frameIndex = -1);
    void updateClipPreviewFinished(int clipIndex);

private:
    static WatcherResult updatePreviewBlocking(COMPtr<IVynSwitcher> switcher, int index,
                                               COMPtr<IVynSwitcherFrame> frame);
    void startPreview(QMap<int, QSharedPointer<QFutureWatcher<WatcherResult>>>& map, QSignalMapper* mapper,
                      int index, std::function<COMPtr<IVynSwitcherFrame>()> read);
    void dropPreview(QMap<int, QSharedPointer<QFutureWatcher<WatcherResult>>>& map, QSignalMapper* mapper,
                     int index);
    void teardown();
    // Queues an upload the user dropped; its refusal is then said on the slot.
    template <class T>
    void queueDropped(const QSharedPointer<T>& transfer);
    // True once for a dropped transfer (the end of it).
    bool takeDropped(const Transfer* transfer) { return m_dropped.remove(transfer); }
    enum SlotKind { StillSlot, ClipSlot, AudioSlot };
    // Stores a slot's message (empty removes it) and says it.
    void setMessage(SlotKind kind, int index, const QString& message);
    // The reason a dropped upload ended, naming the item unless the reason begins with it.
    static QString namedReason(const QString& reason, const QVector<QUrl>& urls);

    COMPtr<IVynSwitcher> m_switcher;
    QSet<const Transfer*> m_dropped; // queued from drops, not ended yet
    QMap<QPair<int, int>, QString> m_messages; // (SlotKind, index) -> what the slot says
    QMap<int, QSharedPointer<QFutureWatcher<WatcherResult>>> m_stillPreviews;
    QSignalMapper* m_stillMapper;
    QMap<int, QSharedPointer<QFutureWatcher<WatcherResult>>> m_clipPreviews;
    QSignalMapper* m_clipMapper;
    APIMediaPoolCallback m_poolCallback;
    MediaPoolStillsModel* m_stillsModel = nullptr;
    QList<MediaPoolClipModel*> m_clipModels;
    QList<MediaPlayerStatusModel*> m_playerModels;
    QMetaObject::Connection m_stillUploading;
    QMetaObject::Connection m_clipUploading;
};
