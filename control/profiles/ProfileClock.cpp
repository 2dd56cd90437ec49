/*
 * Reads the system clock unless a source is set; the source runs under the mutex, so it must not
 * call now().
 */
#include "ProfileClock.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_lock;
std::function<QDateTime()> s_source;
} // namespace

QDateTime ProfileClock::now()
{
    QMutexLocker lock(&s_lock);
    return s_source ? s_source() : QDateTime::currentDateTime();
}

void ProfileClock::setSourceForTesting(std::function<QDateTime()> source)
{
    QMutexLocker lock(&s_lock);
    s_source = std::move(source);
}
