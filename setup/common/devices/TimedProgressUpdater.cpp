/*
 * Interpolates between two percentages by the wall-clock time since startTime; the timer only
 * decides how often the value is worked out.
 */
#include "TimedProgressUpdater.h"

TimedProgressUpdater::TimedProgressUpdater(QObject* parent) : QObject(parent), m_timer(new QTimer(this))
{
    // Queued signals between threads can carry this type only once it is registered.
    qRegisterMetaType<std::chrono::milliseconds>("std::chrono::milliseconds");
    connect(m_timer, &QTimer::timeout, this, &TimedProgressUpdater::tick);
    // With m_timer as context the lambda runs in the timer's thread, where a QTimer has to be
    // started and stopped.
    connect(this, &TimedProgressUpdater::startProgressTimer, m_timer,
            [this](std::chrono::milliseconds interval) { m_timer->start(static_cast<int>(interval.count())); });
    connect(this, &TimedProgressUpdater::stopProgressTimer, m_timer, [this] { m_timer->stop(); });
}

TimedProgressUpdater::~TimedProgressUpdater() = default;

void TimedProgressUpdater::setRange(float start, float end, std::chrono::milliseconds duration)
{
    startPercentage = start;
    endPercentage = end;
    startTime = std::chrono::system_clock::now();
    durationMs = duration.count();
}

void TimedProgressUpdater::tick()
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - startTime).count();
    // Also skips a clock set back and a zero duration, which would divide by zero. From 20 to 60
    // over 10000 ms, 2500 ms gives 30.
    if (elapsed < 0 || elapsed >= durationMs)
        return;
    const float value = (endPercentage - startPercentage) * static_cast<float>(elapsed) / static_cast<float>(durationMs) +
                        startPercentage;
    emit updateProgress(static_cast<int>(value));
}
