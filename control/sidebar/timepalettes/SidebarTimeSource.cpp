/*
 * Provides timers in two forms: a thin wrapper around QTimer, and a manual clock whose timers fire
 * inside advance(). Models and widgets get theirs through SidebarTimeSource::instance(), so a
 * replacement source must be installed before they are built.
 */
#include "SidebarTimeSource.h"

#include <QTimer>

#include <algorithm>

namespace {

class QtSidebarTimer : public SidebarTimer {
public:
    explicit QtSidebarTimer(QObject* parent) : SidebarTimer(parent), m_timer(this)
    {
        // Qt's coarse timers may be off by about 5 percent, which is 2 ms on a 40 ms frame.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &SidebarTimer::timeout);
    }
    void start(int intervalMs) override { m_timer.start(std::max(0, intervalMs)); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }
    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }

private:
    QTimer m_timer;
};

class QtTimeSource : public SidebarTimeSource {
public:
    SidebarTimer* createTimer(QObject* parent) override { return new QtSidebarTimer(parent); }
};

SidebarTimeSource* s_installed = nullptr;

} // namespace

SidebarTimeSource* SidebarTimeSource::instance()
{
    static QtTimeSource qt;
    return s_installed ? s_installed : &qt;
}

void SidebarTimeSource::setInstance(SidebarTimeSource* source) { s_installed = source; }

SidebarTimer* SidebarManualClock::createTimer(QObject* parent)
{
    auto* t = new Timer(this, parent);
    // Held through QPointer because the parent may delete the timer; the entry then reads as null.
    m_timers.append(t);
    return t;
}

void SidebarManualClock::Timer::start(int intervalMs)
{
    m_interval = std::max(0, intervalMs);
    m_due = m_clock->m_now + m_interval;
    m_active = true;
    ++m_starts;
}

int SidebarManualClock::activeTimers() const
{
    int n = 0;
    for (const QPointer<Timer>& t : m_timers)
        if (t && t->isActive())
            ++n;
    return n;
}

void SidebarManualClock::advance(int64_t ms)
{
    const int64_t end = m_now + std::max<int64_t>(0, ms);
    for (;;) {
        Timer* next = nullptr;
        // Picks the earliest due timer; on a tie the one created first wins, because the
        // comparison is strict.
        for (const QPointer<Timer>& t : m_timers)
            if (t && t->m_active && t->m_due <= end && (!next || t->m_due < next->m_due))
                next = t;
        if (!next)
            break;
        // The clock stands at the due time during the signal, so a start() in a slot counts from
        // there.
        m_now = next->m_due;
        // Rearmed before the signal, so a stop() or start() in the slot has the last word. The 1
        // ms minimum lets the loop end with a zero interval. A 40 ms timer advanced by 100 fires
        // at 40 and 80 and is next due at 120.
        if (next->m_singleShot)
            next->m_active = false;
        else
            next->m_due = m_now + std::max(1, next->m_interval);
        emit next->timeout();
    }
    m_now = end;
    // Deleted timers are removed after the loop, when no slot can be changing the list during the
    // walk.
    m_timers.erase(std::remove_if(m_timers.begin(), m_timers.end(), [](const QPointer<Timer>& t) { return !t; }),
                   m_timers.end());
}
