// Turns a known waiting time into evenly advancing progress for the update tasks: users set the
// start and end percentages, the start time and the duration, then emit startProgressTimer; each
// tick emits updateProgress with the share of the time gone by, and never the end value itself
// (tasks emit 100 themselves). The start and stop signals may come from another thread; the tick
// timer runs in the updater's own thread.
#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>

Q_DECLARE_METATYPE(std::chrono::milliseconds)

class TimedProgressUpdater : public QObject {
    Q_OBJECT
public:
    explicit TimedProgressUpdater(QObject* parent = nullptr);
    ~TimedProgressUpdater() override;

    // Sets the four fields at once (now as the start time).
    void setRange(float start, float end, std::chrono::milliseconds duration);

    float startPercentage = 0;
    float endPercentage = 100;
    std::chrono::system_clock::time_point startTime;
    int64_t durationMs = 0;

    bool isTicking() const { return m_timer->isActive(); }

signals:
    void updateProgress(int percent);
    void startProgressTimer(std::chrono::milliseconds interval);
    void stopProgressTimer();

private:
    void tick();

    QTimer* m_timer;
};
