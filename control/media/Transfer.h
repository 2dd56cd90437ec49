// Records of one movement of media between files and one slot of the switcher's media pool: a
// still into or out of a still slot, a clip's frames, or a clip's audio.
//
// Made through the static factories and shared through QSharedPointer (with QObject tracking, so
// weak references to the QObject work) between the asker, the transfer queue and the queue that
// runs it. A transfer does no work itself: the queues set its frame or audio and emit its
// signals. Frame and audio are guarded by the transfer's own mutex; everything else is fixed at
// construction, except a frames download's frame count, written once when it starts, and the
// reason a transfer did not complete, set by its queue before the end is signalled.
//
// `complete` is the one signal every transfer emits exactly once, whichever way it ends (done,
// failed, cancelled, the switcher gone); the piece signals (`frameComplete`, `audioComplete`)
// only report progress. Whoever waits for a transfer waits for `complete`.
#pragma once

#include "COMPtr.h"
#include "SwitcherHash.h"
#include "VynSwitcherMediaAPI.h"

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QVector>

// The end of a transfer. The queues map the pool's "cmpt", "fail" and "cncl" events to it.
enum TransferResult { Complete = 0, Failed = 1, Cancelled = 2 };

// Complete for "cmpt", Failed for "fail", Cancelled for "cncl"; false for any other event code.
bool transferResultFromEvent(uint32_t eventType, TransferResult& result);

class Transfer : public QObject {
    Q_OBJECT
public:
    ~Transfer() override;

    unsigned index() const { return m_index; }
    bool isDownload() const { return m_download; }
    virtual QString name() const = 0;

    // Why the transfer failed or was cancelled, in words an operator reads after "was not
    // uploaded: " ("the file holds no picture"); empty when it completed or was cancelled by a
    // person or a newer transfer. Set by the queue before `complete`.
    QString error() const;
    void setError(const QString& error);

    // The name an upload takes when none is given: the local file name without its folder and
    // without everything from the first dot on (Intro.final.png gives Intro).
    static QString baseName(const QUrl& url);

signals:
    void progress(double fraction);

protected:
    Transfer(unsigned index, bool download);

    mutable QMutex m_mutex; // guards the error and the frame and audio of the subclasses

private:
    QString m_error;
    const unsigned m_index;
    const bool m_download;
};

class StillTransfer : public Transfer {
    Q_OBJECT
public:
    static QSharedPointer<StillTransfer> Upload(unsigned index, const QUrl& url, const QString& name);
    static QSharedPointer<StillTransfer> Download(unsigned index);

    QUrl fileUrl() const { return m_fileUrl; }
    QString name() const override { return m_name; }

    COMPtr<IVynSwitcherFrame> frame() const;
    void setFrame(COMPtr<IVynSwitcherFrame> frame);

signals:
    void complete(QSharedPointer<StillTransfer> transfer, TransferResult result, COMPtr<IVynSwitcherFrame> frame,
                  VynSwitcherHash hash);

private:
    StillTransfer(unsigned index, bool download, const QUrl& url, const QString& name);

    const QUrl m_fileUrl;
    const QString m_name;
    COMPtr<IVynSwitcherFrame> m_frame;
};

class ClipTransfer : public Transfer {
    Q_OBJECT
public:
    // Null when urls is empty.
    static QSharedPointer<ClipTransfer> Upload(unsigned index, const QVector<QUrl>& urls, const QString& name,
                                               bool middleFirst);
    static QSharedPointer<ClipTransfer> Download(unsigned index, bool middleFirst);
    // The file is not read here; a missing file fails only when the queue loads it.
    static QSharedPointer<ClipTransfer> UploadAudio(unsigned index, const QUrl& url, const QString& name);
    static QSharedPointer<ClipTransfer> DownloadAudio(unsigned index);

    QVector<QUrl> fileUrls() const { return m_fileUrls; }
    QString name() const override { return m_name; }
    bool isAudio() const { return m_audio; }
    bool middleFirst() const { return m_middleFirst; }

    // Frames upload: the number of files; frames download: -1 until it starts, then the clip's
    // frame count; audio: 0. Written once by the clip queue under its mutex.
    int frameCount = 0;
    // The frame moved first when middleFirst is set: frameCount / 2 (0 for a download not yet
    // started).
    int middleIndex() const { return frameCount / 2; }
    void init(bool audio, int count, bool middleFirst);

    COMPtr<IVynSwitcherFrame> frame() const;
    void setFrame(COMPtr<IVynSwitcherFrame> frame);
    COMPtr<IVynSwitcherAudio> audio() const;
    void setAudio(COMPtr<IVynSwitcherAudio> audio);

signals:
    void frameComplete(QSharedPointer<ClipTransfer> transfer, COMPtr<IVynSwitcherFrame> frame, int frameIndex,
                       VynSwitcherHash hash);
    void audioComplete(QSharedPointer<ClipTransfer> transfer, COMPtr<IVynSwitcherAudio> audio, VynSwitcherHash hash);
    void complete(QSharedPointer<ClipTransfer> transfer, TransferResult result);

private:
    ClipTransfer(unsigned index, bool download, const QVector<QUrl>& urls, const QString& name);

    const QVector<QUrl> m_fileUrls;
    const QString m_name;
    bool m_audio = false;
    bool m_middleFirst = false;
    COMPtr<IVynSwitcherFrame> m_frame;
    COMPtr<IVynSwitcherAudio> m_audioObject;
};

Q_DECLARE_METATYPE(TransferResult)
Q_DECLARE_METATYPE(QSharedPointer<StillTransfer>)
Q_DECLARE_METATYPE(QSharedPointer<ClipTransfer>)

namespace TransferMetaTypes {
// Registers "TransferResult", "QSharedPointer<StillTransfer>", "QSharedPointer<ClipTransfer>" and
// "COMPtr<TransferLock>" by name.
void registerAll();
} // namespace TransferMetaTypes
