/*
 * Flips a flag at each timeout and signals the new value; activate() on a running timer changes
 * only the interval.
 */
#include "TimerFlipFlop.h"

TimerFlipFlop::TimerFlipFlop(QObject* parent) : QTimer(parent)
{
    connect(this, &QTimer::timeout, this, &TimerFlipFlop::onTimeout);
}

void TimerFlipFlop::activate(int interval)
{
    setInterval(interval);
    if (!isActive()) {
        setSingleShot(false);
        start();
    }
}

void TimerFlipFlop::onTimeout()
{
    m_state = !m_state;
    emit timeoutFlipFlop(m_state);
}
