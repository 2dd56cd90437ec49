// Runs the transfers of one clip of the switcher's media pool one at a time: frame uploads and
// downloads (one library transfer per frame, the middle frame first when asked) and audio uploads
// and downloads.
//
// Uploads stand before downloads; a frames upload cancels every download and every other frames
// upload, an audio upload every other audio upload and every download (the one running at the
// head too, so the library's events always belong to the head). Each transfer takes the clip's
// lock (uploads the priority lock), waits for the cache and the loaded file; the next frame loads
// while the current one uploads. A frames upload empties the clip before its first frame and marks
// it valid with its name and frame count at the end. Audio is cut to what the clip's frame
// capacity covers at the current video mode. Owned by the transfer queue; every entry point holds
// the shared queue mutex, the event, grant and timer slots run on the main thread.
#pragma once

#include "BaseQueue.h"
#include "Transfer.h"
#include "TransferLock.h"

#include <QList>
#include <QSharedPointer>

class ClipQueue : public BaseQueue {
    Q_OBJECT
public:
    ClipQueue(std::recursive_mutex& mutex, unsigned int clipIndex, QObject* parent = nullptr);
    ~ClipQueue() override;

    unsigned int clipIndex() const { return m_clipIndex; }

    void setInterface(IVynSwitcher* switcher) override;
    void queue(QSharedPointer<ClipTransfer> transfer);
    void place(QSharedPointer<ClipTransfer> transfer);
    void startNext();
    void cancel(QSharedPointer<ClipTransfer> transfer);
    void cancelAll();
    bool isUploadingImagery();
    bool isClipQueued();
    bool isAudioQueued();
    bool cancelClipUploads();
    bool cancelAudioUploads();
    QList<QSharedPointer<ClipTransfer>> transfers();

    // The seconds of audio a clip of maxFrames frames holds in a video mode; false for a mode
    // code outside the frame-rate table.
    static bool audioSecondsFor(uint32_t videoMode, uint32_t maxFrames, double& seconds);
    // Pool thread: the audio file cut to the clip's capacity, or null (`error` then says why).
    static COMPtr<IVynSwitcherAudio> loadAudio(COMPtr<IVynSwitcher> switcher, COMPtr<IVynSwitcherMediaPool> pool,
                                               unsigned int clipIndex, const QUrl& url, QString* error = nullptr);

signals:
    void lockStatus(int clipIndex, bool locked);
    void uploadingStateChanged();
    void transferEnded(QSharedPointer<ClipTransfer> transfer, TransferResult result);

public slots:
    void notify(VynSwitcherMediaPoolEventType eventType, COMPtr<IVynSwitcherFrame> frame, int32_t frameIndex,
                COMPtr<IVynSwitcherAudio> audio);
    void onUpdateProgress() override;

protected:
    void tryBeginTransfer() override;
    void lockGranted() override;

private:
    void complete(QSharedPointer<ClipTransfer> transfer, TransferResult result);
    // Ends the transfer Failed with the reason it carries for whoever waits on it.
    void fail(QSharedPointer<ClipTransfer> transfer, const QString& reason);
    // A moved piece whose hash has been reported: cache, signal, next piece or the end.
    void pieceMoved(QSharedPointer<ClipTransfer> t, COMPtr<IVynSwitcherFrame> frame, int frameIndex,
                    COMPtr<IVynSwitcherAudio> audio);
    VynSwitcherHash pieceHash(bool audio, int frameIndex, bool* readable = nullptr);
    bool lock(bool upload, bool audio);
    void unlock();
    // Starts loading the file of a frame index; false when the transfer has no file for it.
    bool beginLoadFrameIndex(const QSharedPointer<ClipTransfer>& transfer, unsigned int frameIndex);
    void beginLoadAudio(const QUrl& url);
    bool loadAudioEnded() const;
    COMPtr<IVynSwitcherAudio> loadedAudio() const;
    QString loadAudioError() const;
    void abandonLoadAudio();
    static bool isFramesUpload(const QSharedPointer<ClipTransfer>& t) { return !t->isDownload() && !t->isAudio(); }

    // The switcher may report an uploaded piece's new hash just after the transfer's end: the
    // piece waits for it (kHashWait at most) before it counts as moved.
    static constexpr int kHashWait = 2000; // ms
    bool m_awaitingHash = false;
    VynSwitcherHash m_hashBefore{};
    COMPtr<IVynSwitcherFrame> m_awaitFrame;
    COMPtr<IVynSwitcherAudio> m_awaitAudio;
    int m_awaitIndex = -1;
    QElapsedTimer m_hashWait;

    const unsigned int m_clipIndex;
    APIClip m_clip;
    QList<QSharedPointer<ClipTransfer>> m_transfers;
    bool m_inFlight = false;
    QList<unsigned int> m_pendingFrames;
    unsigned int m_framesDone = 0;
    unsigned int m_frameCount = 0;
    QFutureWatcher<void> m_audioLoader;
    std::shared_ptr<QueueLoad<IVynSwitcherAudio>> m_audioLoad; // the current load, or none
    quint64 m_audioGeneration = 0;
};
