// The timers of the time displays, behind a replaceable source: the program uses Qt timers, tests
// install a hand-driven clock so that nothing waits on the wall clock.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>

// A repeating (or single-shot) timer on the main thread.
class SidebarTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;

signals:
    void timeout();
};

class SidebarTimeSource {
public:
    virtual ~SidebarTimeSource() = default;
    virtual SidebarTimer* createTimer(QObject* parent) = 0;

    // The installed source, or the Qt one when none is installed.
    static SidebarTimeSource* instance();
    // Installs a source for timers created from now on (null restores the Qt one). Not owned.
    static void setInstance(SidebarTimeSource* source);
};

// A clock that moves only when told: advance() fires every due timer in time order.
class SidebarManualClock : public SidebarTimeSource {
public:
    SidebarTimer* createTimer(QObject* parent) override;

    int64_t now() const { return m_now; }
    // Moves the clock forward by ms, firing the timers that fall due on the way.
    void advance(int64_t ms);
    // Active timers created by this clock.
    int activeTimers() const;

    class Timer;

private:
    friend class Timer;
    int64_t m_now = 0;
    QList<QPointer<Timer>> m_timers;
};

class SidebarManualClock::Timer : public SidebarTimer {
    Q_OBJECT
public:
    Timer(SidebarManualClock* clock, QObject* parent) : SidebarTimer(parent), m_clock(clock) {}

    void start(int intervalMs) override;
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }
    int64_t due() const { return m_due; }
    // The number of start() calls (a restart counts).
    int starts() const { return m_starts; }

private:
    friend class SidebarManualClock;
    SidebarManualClock* m_clock;
    int m_interval = 0;
    int64_t m_due = 0;
    bool m_active = false;
    bool m_singleShot = false;
    int m_starts = 0;
};
