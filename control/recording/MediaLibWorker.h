// Steps the capture graph towards the state the controller asks for, one step per tick: a 100 ms
// timer, the record-started and record-finished notifications of the pipeline state node. Main
// thread only. The four waiting states end after a bounded time (waitLimit, 10 s by default):
// the worker then reports waitTimedOut and falls back to Capturing (record waits) or Idle. A
// record-finished notification while RecordStarting (the recording never started) falls back to
// Capturing at once.
#pragma once

#include "MediaLibState.h"

#include "MediaFormats.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

namespace MediaLib {
class Clip;
class DeviceHandler;
class MediaNode;
class MetaDataStore;
} // namespace MediaLib

class MediaLibWorker : public QObject {
    Q_OBJECT
public:
    MediaLibWorker(std::shared_ptr<MediaLib::MediaNode> captureNode, QObject* parent);
    ~MediaLibWorker() override;

    // Only in Idle: keeps a copy of the format and asks for Capturing.
    void startCapture(const MediaLib::ClipFormat& format);
    // In any state: asks for Idle.
    void stopCapture();
    // Only when state and request are both Capturing, with a handler and a capture node.
    void startRecord(std::shared_ptr<MediaLib::DeviceHandler> handler, std::shared_ptr<MediaLib::MetaDataStore> metadata);
    // Only when state and request are both Recording.
    void stopRecord();

    MediaLibState state() const { return m_state; }
    MediaLibState requestedState() const { return m_requested; }
    void setState(MediaLibState state);
    bool isTicking() const { return m_timer.isActive(); }

    void setWaitLimit(int ms) { m_waitLimitMs = ms; }
    int waitLimit() const { return m_waitLimitMs; }

signals:
    void stateChanged(MediaLibState state);
    // A waiting state took longer than the wait limit; the worker fell back from it.
    void waitTimedOut(MediaLibState state);

public slots:
    void onMediaLibRecordStarted();
    void onMediaLibRecordFinished();

private slots:
    void tick();

private:
    bool step();
    bool waitExpired() const;

    MediaLibState m_state = Idle;
    MediaLibState m_requested = Idle;
    QTimer m_timer;
    std::shared_ptr<MediaLib::MediaNode> m_captureNode;
    std::shared_ptr<MediaLib::DeviceHandler> m_recordHandler;
    MediaLib::ClipFormat m_format;
    std::shared_ptr<MediaLib::MetaDataStore> m_metadata;
    std::shared_ptr<MediaLib::Clip> m_clip;
    bool m_recordStarted = false;
    bool m_finishedBeforeStart = false; // record-finished came while RecordStarting
    QElapsedTimer m_inState; // since the last state change
    int m_waitLimitMs = 10000;
};
