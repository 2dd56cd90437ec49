/*
 * Lets a timeout stand in for the camera's echo.
 */
#include "SynchronisedVariable.h"

BaseSynchronisedVariable::BaseSynchronisedVariable(int holdOffMs, QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(holdOffMs);
    connect(&m_timer, &QTimer::timeout, this, &BaseSynchronisedVariable::timerDone);
}

void BaseSynchronisedVariable::timerDone()
{
    QMutexLocker lock(&m_mutex);
    // Cleared first, or sendLockHeld would only mark the value pending again.
    blocked = false;
    sendLockHeld();
}
