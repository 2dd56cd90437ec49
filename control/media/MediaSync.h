// MediaSync: keeps the transfer cache in step with the connected switcher's media pool. Whenever a
// still, a clip's frames or a clip's audio holds media that the program has not yet got, it queues
// a download through the transfer queue, whose downloads fill the cache.
//
// Follows every transfer (anyone's, uploads too) through the queue's queued signals. A download
// that ends without success is retried at the next media-pool event; a failed one also on a timer,
// at most kMaxRetries times per item at growing delays (retryBaseInterval, doubled each time), the
// count reset by the next media-pool report for the item. An upload that does not complete leaves
// the item's state alone (a refused file never reached the switcher): the switcher's own reports
// of the item decide whether it is fetched again. Main thread only; the main window binds
// it last, after the cache, the queue and the pages.
#pragma once

#include "APIMediaPool.h"
#include "COMPtr.h"
#include "SwitcherHash.h"
#include "Transfer.h"

#include <QList>
#include <QObject>
#include <QSharedPointer>
#include <QVector>

class IVynSwitcher;

class MediaSync : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRetries = 3;

    struct StillInfo {
        bool transferring = false;
        bool synced = false; // the last transfer completed, so the cache holds `hash`
        SwitcherHash hash;
        int retries = 0; // timed retries since the last report for the slot
    };
    struct ClipInfo {
        bool transferring = false;
        bool synced = false;
        int retries = 0;
    };

    explicit MediaSync(QObject* parent = nullptr);
    ~MediaSync() override;

    void setSwitcher(IVynSwitcher* switcher);

    // The first timed retry's delay in milliseconds (1000); tests shorten it.
    void setRetryBaseInterval(int ms) { m_retryBaseInterval = ms; }
    // For tests.
    const QVector<StillInfo>& stillStates() const { return m_stillStates; }
    const QVector<ClipInfo>& clipStates() const { return m_clipStates; }
    const QVector<ClipInfo>& audioStates() const { return m_audioStates; }
    bool isRetryPending() const { return m_retryPending; }

private slots:
    void updateStill(int index);
    void clipValidChanged(int index, bool isValid);
    void audioValidChanged(int index, bool isValid);
    void stillXferQueued(QSharedPointer<StillTransfer> transfer);
    void stillXferComplete(QSharedPointer<StillTransfer> transfer, TransferResult result,
                           COMPtr<IVynSwitcherFrame> frame, VynSwitcherHash hash);
    void clipXferQueued(QSharedPointer<ClipTransfer> transfer);
    void clipXferComplete(QSharedPointer<ClipTransfer> transfer, TransferResult result);
    void retryDownloads();

private:
    enum class Item { Still, Clip, Audio };
    // A timed retry of one item after a failure, while the count allows and the binding lasts.
    void scheduleRetry(Item item, int index, int& retries);
    void retryItem(Item item, int index);

    COMPtr<IVynSwitcherStills> m_stills;
    QList<APIClip*> m_clips;
    APIStillsCallback m_stillsCallback;
    QVector<StillInfo> m_stillStates;
    QVector<ClipInfo> m_clipStates;
    QVector<ClipInfo> m_audioStates;
    bool m_retryPending = false;
    int m_retryBaseInterval = 1000;
    quint64 m_binding = 0; // counts bindings, so a timer of an older one does nothing
};
