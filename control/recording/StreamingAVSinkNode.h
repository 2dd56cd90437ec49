// The last node of the capture graph for the streaming encoder: it takes the start times of the
// video packets (on the library's thread) and hands them out one per frame period on the main
// thread's ticker, so the timecode and the delayed level meter follow the picture on screen. A new
// time scale or a smaller time empties the queue and restarts the ticker; each tick trims the
// queue to at most kQueueLimit times. frameFromStreaming is emitted with the queue's lock released.
#pragma once

#include "MediaLibState.h"

#include "MediaNode.h"
#include "MediaTime.h"

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QTimer>

Q_DECLARE_METATYPE(MediaLib::MediaTime)

class StreamingAVSinkNode : public QObject, public MediaLib::MediaNode {
    Q_OBJECT
public:
    static constexpr int kQueueLimit = 10;

    StreamingAVSinkNode();

    bool checkStatus(MediaLib::MediaHubElement::Status) override { return true; }
    void newPacket(std::shared_ptr<MediaLib::MediaPacket> packet) override;

    bool isTicking() const { return m_ticker.isActive(); }
    int tickInterval() const { return m_ticker.interval(); }
    int queuedTimes();
    // Main thread: as made (no queued times, the ticker stopped), for the next selection.
    void reset();

signals:
    void frameFromStreaming(MediaLib::MediaTime time);

public slots:
    void onStateChanged(MediaLibState state);
    void onTimerTick();

protected slots:
    void startTicker(int ms);

private:
    QList<MediaLib::MediaTime> m_queue; // oldest first
    QMutex m_lock;                      // guards the queue and the last time
    QTimer m_ticker;
    long long m_lastValue = 0;
    static constexpr long long kFirstScale = 120000;
    long long m_lastScale = kFirstScale;
    bool m_running = false;
};
