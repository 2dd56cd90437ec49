// The media players' models. MediaPlayerStatusModel follows one media player's source (the still
// or clip it plays) and its tally (the OR of its fill, "mpfl", and cut, "mpct", inputs'
// programme and preview tallies); the pool model keeps one per player. MediaPlayerModel adds what
// the player column shows: the number, the source's name and description, an icon, a thumbnail
// made on Qt's global thread pool from the transfer cache (only the newest request counts), the
// drag payload, fonts and spacing by the player count, and setting the source on a drop.
//
// Main thread only; the wrappers' signals arrive queued, the transfers' automatically.
#pragma once

#include "APIInput.h"
#include "APIMediaPlayer.h"
#include "APIMediaPool.h"
#include "COMPtr.h"
#include "MediaDragInfo.h"
#include "SwitcherPixmap.h"
#include "Transfer.h"

class TransferCache;

#include <QFont>
#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QSharedPointer>

#include <memory>

class IVynSwitcher;
class IVynSwitcherInput;
class IVynSwitcherMediaPlayer;

class MediaPlayerStatusModel : public QObject {
    Q_OBJECT
public:
    explicit MediaPlayerStatusModel(QObject* parent = nullptr);
    ~MediaPlayerStatusModel() override;

    void setInterface(IVynSwitcher* switcher, IVynSwitcherMediaPlayer* player, int mediaPlayerIndex);
    // The n-th input of port type "mpfl" and the n-th of "mpct", in the switcher's input order.
    void getInputs(IVynSwitcher* switcher, int mediaPlayerIndex, COMPtr<IVynSwitcherInput>& fill,
                   COMPtr<IVynSwitcherInput>& cut) const;
    void flush();
    bool getSource(uint32_t& type, uint32_t& index);
    bool getTallied(bool& programTallied, bool& previewTallied);
    int mediaPlayerIndex() const { return m_mediaPlayerIndex; }

    void onSourceChanged();
    void onTallyChanged();
    void cutProgramTallyChanged(bool) { onTallyChanged(); }
    void cutPreviewTallyChanged(bool) { onTallyChanged(); }
    void fillProgramTallyChanged(bool) { onTallyChanged(); }
    void fillPreviewTallyChanged(bool) { onTallyChanged(); }

signals:
    void sourceChanged(int mediaPlayerIndex, VynSwitcherMediaPlayerSourceType sourceType, uint32_t sourceIndex);
    void tallyChanged(int mediaPlayerIndex, bool programTallied, bool previewTallied);

protected:
    COMPtr<IVynSwitcherMediaPlayer> m_player;

private:
    int m_mediaPlayerIndex = -1;
    std::unique_ptr<APIMediaPlayerCallback> m_playerCallback;
    COMPtr<IVynSwitcherInput> m_fill;
    std::unique_ptr<APIInputCallback> m_fillCallback;
    COMPtr<IVynSwitcherInput> m_cut;
    std::unique_ptr<APIInputCallback> m_cutCallback;
};

class MediaPlayerModel : public MediaPlayerStatusModel {
    Q_OBJECT
public:
    explicit MediaPlayerModel(QObject* parent = nullptr);
    ~MediaPlayerModel() override;

    void setInterface(IVynSwitcher* switcher, IVynSwitcherMediaPlayer* player, int mediaPlayerIndex,
                      int mediaPlayerCount);
    void updateValidName(uint32_t type, int index);
    void updatePreviewAsync(uint32_t type, int index);

    // Run on the cache's reader pool, which the cache drains before it goes.
    static QImage updateStillPreviewBlocking(TransferCache* cache, COMPtr<IVynSwitcher> switcher, int stillIndex);
    static QImage updateClipPreviewBlocking(TransferCache* cache, COMPtr<IVynSwitcher> switcher, int clipIndex,
                                            int frameIndex);

public slots:
    void drop(MediaDragInfo& dropInfo);

signals:
    void mediaPlayerChanged(int mediaPlayer);
    void tallyChanged(bool programTallied, bool previewTallied);
    void nameChanged(QString name);
    void descriptionChanged(QString description);
    void iconChanged(SwitcherPixmap icon);
    void dragInfoChanged(MediaDragInfo dragInfo);
    void previewChanged(QImage preview);
    void spacingChanged(QPointF spacing);
    void nameFontSizeChanged(QFont nameFont);

private slots:
    void sourceChanged(int mediaPlayerIndex, VynSwitcherMediaPlayerSourceType type, uint32_t index);
    void stillNameChanged(int index, QString name);
    void stillValidChanged(int index, bool valid);
    void stillHashChanged(int index, VynSwitcherHash hash);
    void clipNameChanged(int index, QString name);
    void clipValidChanged(int index, bool valid);
    void stillXferQueued(QSharedPointer<StillTransfer> transfer);
    void stillXferComplete(QSharedPointer<StillTransfer> transfer, TransferResult result,
                           COMPtr<IVynSwitcherFrame> frame, VynSwitcherHash hash);
    void clipXferQueued(QSharedPointer<ClipTransfer> transfer);
    void clipFrameXferComplete(QSharedPointer<ClipTransfer> transfer, COMPtr<IVynSwitcherFrame> frame,
                               int frameIndex, VynSwitcherHash hash);
    void updatePreviewFinished();
    void updateTally(int mediaPlayerIndex, bool programTallied, bool previewTallied);

private:
    // True when the player's source is exactly (type, index).
    bool showing(uint32_t type, uint32_t index);

    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherStills> m_stills;
    QList<COMPtr<IVynSwitcherClip>> m_clips;
    QList<APIClipCallback*> m_clipCallbacks;
    APIStillsCallback m_stillsCallback;
    QFutureWatcher<QImage> m_previewWatcher;
    QMetaObject::Connection m_sourceConnection;
    QMetaObject::Connection m_tallyConnection;
};

Q_DECLARE_METATYPE(SwitcherPixmap)
