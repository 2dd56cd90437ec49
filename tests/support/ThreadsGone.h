// Waits until the process runs no thread of the given names. Qt 5 detaches its threads: after
// QThread::wait() or a pool's waitForDone() a thread may still be in its thread-local clean-up,
// which lets Qt's data for the thread go, and a test process that exits meanwhile has the leak
// check find that data held by nobody. Qt names each thread it starts: a pool's "Thread (pooled)",
// any other the class name of its QThread (the kernel keeps 15 bytes of it). Header-only; Qt Core
// only; Linux.
#pragma once

#include "Waits.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// The names of the process's threads other than the calling one.
inline QStringList otherThreadNames()
{
    QStringList names;
    const QString self = QString::number(long(::syscall(SYS_gettid)));
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        if (task == self)
            continue;
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly)) // a thread gone meanwhile has no file
            names << QString::fromLocal8Bit(comm.readAll()).trimmed();
    }
    return names;
}

// Bounded only against a hang: a thread that was told to end ends on its own.
inline bool awaitThreadsGone(const QStringList& names, int ms = 10000)
{
    return waitOffTheLoop(
        [&] {
            const QStringList running = otherThreadNames();
            for (const QString& name : names)
                if (running.contains(name.left(15)))
                    return false;
            return true;
        },
        ms);
}

} // namespace testsupport
