// The shared part of the profile tests against the simulated switcher: running a task to its end,
// saving what a switcher holds, loading and restoring a file, reading a written file with
// xmlstarlet, and writing a profile file of some area elements.
#pragma once

#include "ProfileTask.h"
#include "ProfileTaskSupport.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace profilesim {

// Starts the task, waits for its end (at most `ms`) and deletes it; the failures and skipped
// areas it reported when asked for.
template <class Task>
bool run(Task* task, TaskEnd& end, QStringList* failures = nullptr, QStringList* skipped = nullptr, int ms = 20000)
{
    watch(task, end);
    const bool ended = waitForEnd(task, end, ms);
    if (failures)
        *failures = task->failures();
    if (skipped)
        *skipped = task->skipped();
    delete task;
    return ended;
}

// Reads what the switcher holds and saves it into `path`.
inline bool saveFrom(IVynSwitcher* root, const QString& path, int ms = 20000)
{
    TaskEnd read, saved;
    if (!run(new ProfileTaskLoadFromApi(QString(), root), read, nullptr, nullptr, ms) || !read.success)
        return false;
    return run(new ProfileTaskSaveToFile(read.tree, path, root), saved, nullptr, nullptr, ms) && saved.success;
}

// Loads `path` and restores it; false when either task did not end (or the load failed).
inline bool restoreTo(IVynSwitcher* root, const QString& path, QStringList& failures, bool& success,
                      QStringList* skipped = nullptr, int ms = 20000, QList<float>* progress = nullptr)
{
    TaskEnd loaded, restored;
    if (!run(new ProfileTaskLoadFromFile(path, root), loaded, nullptr, nullptr, ms) || !loaded.success)
        return false;
    if (!run(new ProfileTaskRestoreToApi(loaded.tree, path, root), restored, &failures, skipped, ms))
        return false;
    success = restored.success;
    if (progress)
        *progress = restored.progress;
    return true;
}

inline QString xsel(const QString& path, const QString& expr)
{
    QProcess p;
    p.start(QStringLiteral("xmlstarlet"), {QStringLiteral("sel"), QStringLiteral("-t"), QStringLiteral("-v"), expr, path});
    if (!p.waitForFinished(10000))
        return QStringLiteral("<xmlstarlet did not finish>");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A profile of these area elements.
inline QByteArray profile(const QByteArray& areas)
{
    return "<?xml version=\"1.0\"?>\n<Profile majorVersion=\"2\" minorVersion=\"0\">\n" + areas + "\n</Profile>\n";
}

} // namespace profilesim
