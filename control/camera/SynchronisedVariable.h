// Paced value holders between a control that produces a stream of values and the camera: at most
// one value is outstanding per variable and the newest value always wins.
//
// sendLockHeld() (mutex held) clamps the value, emits valueChanged, and either hands the value
// out with readyToSend (nothing outstanding: it becomes blocked) or marks it pending and arms the
// single-shot hold-off timer (a running timer is not restarted). The camera's echo or the end of
// the hold-off unblocks; a pending value is then sent at once. The hold-off is given at
// construction (the program uses kCameraHoldOffMs).
//
// The mutex is not recursive. timerDone and echoLockHeld call sendLockHeld with it held and the
// owner's readyToSend slot runs synchronously under it: that slot must not take it again, nor any
// other variable's mutex. Main thread only. Values with a NaN component are refused.
#pragma once

#include "ColourRGBY.h"

#include <QMutex>
#include <QPair>
#include <QTimer>
#include <QObject>

#include <cmath>

constexpr int kCameraHoldOffMs = 250;

class BaseSynchronisedVariable : public QObject {
    Q_OBJECT
public:
    explicit BaseSynchronisedVariable(int holdOffMs, QObject* parent = nullptr);
    BaseSynchronisedVariable(const BaseSynchronisedVariable&) = delete;
    BaseSynchronisedVariable& operator=(const BaseSynchronisedVariable&) = delete;

    QMutex& mutex() { return m_mutex; }
    bool isBlocked() const { return blocked; }
    bool isTimerActive() const { return m_timer.isActive(); }

    virtual void sendLockHeld() = 0;

signals:
    void readyToSend(double value);
    void readyToSend(QPair<qreal, qreal> value);
    void readyToSend(ColourRGBY value);
    void valueChanged(double value);
    void valueChanged(QPair<qreal, qreal> value);
    void valueChanged(ColourRGBY value);

protected slots:
    void timerDone();

protected:
    bool blocked = false;
    QTimer m_timer;
    QMutex m_mutex;
};

namespace SyncValue {

inline double clamp(double v, double lo, double hi) { return v > hi ? hi : v < lo ? lo : v; }
inline QPair<qreal, qreal> clamp(const QPair<qreal, qreal>& v, const QPair<qreal, qreal>& lo,
                                 const QPair<qreal, qreal>& hi)
{
    return {clamp(v.first, lo.first, hi.first), clamp(v.second, lo.second, hi.second)};
}
inline ColourRGBY clamp(const ColourRGBY& v, const ColourRGBY& lo, const ColourRGBY& hi)
{
    return ColourRGBY(clamp(v.r, lo.r, hi.r), clamp(v.g, lo.g, hi.g), clamp(v.b, lo.b, hi.b), clamp(v.y, lo.y, hi.y));
}
inline bool hasNaN(double v) { return std::isnan(v); }
inline bool hasNaN(const QPair<qreal, qreal>& v) { return std::isnan(v.first) || std::isnan(v.second); }
inline bool hasNaN(const ColourRGBY& v) { return std::isnan(v.r) || std::isnan(v.g) || std::isnan(v.b) || std::isnan(v.y); }
inline QPair<qreal, qreal> add(const QPair<qreal, qreal>& a, const QPair<qreal, qreal>& b)
{
    return {a.first + b.first, a.second + b.second};
}
inline double add(double a, double b) { return a + b; }
inline ColourRGBY add(ColourRGBY a, const ColourRGBY& b) { return a += b; }

} // namespace SyncValue

template <class T>
class SynchronisedVariable : public BaseSynchronisedVariable {
public:
    SynchronisedVariable(int holdOffMs, T initial, T lowerBound, T upperBound, QObject* parent = nullptr)
        : BaseSynchronisedVariable(holdOffMs, parent), value(initial), lower(lowerBound), upper(upperBound)
    {
    }

    // With the mutex held.
    const T& valueLockHeld() const { return value; }
    bool isPending() const { return pending; }

    void sendLockHeld() override
    {
        value = SyncValue::clamp(value, lower, upper);
        emit valueChanged(value);
        if (!blocked) {
            m_timer.stop();
            pending = false;
            blocked = true;
            emit readyToSend(value);
        } else {
            pending = true;
            if (!m_timer.isActive())
                m_timer.start();
        }
    }
    // Stores `v` and sends it (mutex held); false for NaN, nothing changed then.
    bool setLockHeld(const T& v)
    {
        if (SyncValue::hasNaN(v))
            return false;
        value = v;
        sendLockHeld();
        return true;
    }
    bool set(const T& v)
    {
        QMutexLocker lock(&m_mutex);
        return setLockHeld(v);
    }
    bool incrementAndSendValue(const T& delta)
    {
        QMutexLocker lock(&m_mutex);
        return setLockHeld(SyncValue::add(value, delta));
    }
    // The camera's report, in the variable's units (mutex held): unblocks; a pending value goes
    // out at once, otherwise the report is shown and nothing is sent.
    void echoLockHeld(const T& reported)
    {
        blocked = false;
        if (pending) {
            sendLockHeld();
            return;
        }
        if (SyncValue::hasNaN(reported))
            return;
        value = SyncValue::clamp(reported, lower, upper);
        emit valueChanged(value);
    }
    void echo(const T& reported)
    {
        QMutexLocker lock(&m_mutex);
        echoLockHeld(reported);
    }

private:
    T value;
    T lower;
    T upper;
    bool pending = false;
};
