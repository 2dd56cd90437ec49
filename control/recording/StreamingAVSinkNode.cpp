/*
 * Turns video packet times that arrive unevenly into signals paced by a timer. newPacket queues a
 * time under m_lock and starts the ticker through a meta-call, because a QTimer has to be started
 * in its own thread; onTimerTick then takes times out and signals them. m_running notes under the
 * lock that the ticker was started, so newPacket needs no look at the timer itself.
 */
#include "StreamingAVSinkNode.h"

#include "MediaPacket.h"

#include <QVector>

StreamingAVSinkNode::StreamingAVSinkNode() : QObject(nullptr), MediaLib::MediaNode(2), m_ticker(this)
{
    qRegisterMetaType<MediaLib::MediaTime>("MediaTime");
    qRegisterMetaType<MediaLibState>("MediaLibState");
    for (uint32_t type : {MediaLib::AudioFormat::pcm8bit, MediaLib::AudioFormat::pcm16bit,
                          MediaLib::AudioFormat::pcm24bit, MediaLib::AudioFormat::pcm32bit}) {
        MediaLib::AudioFormat f;
        f.type = type;
        f.channels = 16;
        f.sampleRate = 48000;
        mAudioFormatsIn.push_back(f);
    }
    m_ticker.setSingleShot(false);
    connect(&m_ticker, &QTimer::timeout, this, &StreamingAVSinkNode::onTimerTick);
}

void StreamingAVSinkNode::newPacket(std::shared_ptr<MediaLib::MediaPacket> packet)
{
    if (!packet || !(packet->flags & MediaLib::MediaData::video) || packet->dataStore().empty())
        return;
    MediaLib::MediaData& data = packet->dataStore().begin()->second;
    const MediaLib::MediaTime time = data.time;
    bool restart = false;
    bool running;
    {
        QMutexLocker g(&m_lock);
        // Values compare only within one scale, and a step back breaks the oldest-first order, so
        // the waiting times are dropped.
        if (time.timescale != m_lastScale || time.value < m_lastValue) {
            m_queue.clear();
            restart = true;
        }
        m_lastValue = time.value;
        m_lastScale = time.timescale;
        m_queue.append(time);
        running = m_running;
    }
    if (restart || !running) {
        const long long ms = data.getSampleLength(1000);
        // AutoConnection runs the slot at once in this object's thread and posts it from another.
        // 1 ms is the floor, because a zero interval would fire the timer on every pass of the
        // event loop.
        QMetaObject::invokeMethod(this, "startTicker", Qt::AutoConnection, Q_ARG(int, int(ms > 0 ? ms : 1)));
    }
}

int StreamingAVSinkNode::queuedTimes()
{
    QMutexLocker g(&m_lock);
    return m_queue.size();
}

void StreamingAVSinkNode::reset()
{
    {
        QMutexLocker g(&m_lock);
        m_queue.clear();
        m_lastValue = 0;
        m_lastScale = kFirstScale;
        m_running = false;
    }
    m_ticker.stop();
}

void StreamingAVSinkNode::startTicker(int ms)
{
    {
        QMutexLocker g(&m_lock);
        m_running = true;
    }
    m_ticker.setInterval(ms);
    m_ticker.start();
}

void StreamingAVSinkNode::onTimerTick()
{
    QVector<MediaLib::MediaTime> out;
    {
        QMutexLocker g(&m_lock);
        if (m_queue.isEmpty())
            return;
        // One time leaves per tick, plus the surplus: with 14 queued, 4 are emitted and 10 stay.
        out.append(m_queue.takeFirst());
        while (m_queue.size() > kQueueLimit)
            out.append(m_queue.takeFirst());
    }
    for (const MediaLib::MediaTime& t : out)
        emit frameFromStreaming(t);
}

void StreamingAVSinkNode::onStateChanged(MediaLibState state)
{
    if (state != Idle || !m_ticker.isActive())
        return;
    {
        QMutexLocker g(&m_lock);
        m_running = false;
    }
    m_ticker.stop();
}
