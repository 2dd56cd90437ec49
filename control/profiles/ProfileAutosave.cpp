#include "ProfileAutosave.h"

#include "ProfileClock.h"
#include "ProfileTask.h"
#include "ProfileTree.h"
#include "VynSwitcherAPI.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>

#include <algorithm>

const QString ProfileAutosaveTask::kBaseName = QStringLiteral("IXOR Autosave");
const QString ProfileAutosaveTask::kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString ProfileAutosaveTask::kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh-mm-ss");

namespace {

// Waits for the task's thread: releases happen on the pass's own thread, never the GUI's.
void deleteTaskNow(ProfileTask* task)
{
    task->cancel();
    task->wait();
    delete task;
}

const QDir::Filters kAllEntries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

} // namespace

ProfileAutosaveTask::ProfileAutosaveTask(IVynSwitcher* switcher) : m_switcher(switcher) {}

ProfileAutosaveTask::~ProfileAutosaveTask()
{
    QSharedPointer<ProfileTask> task;
    {
        QMutexLocker lock(&m_lock);
        task.swap(m_currentTask);
        m_switcher.reset();
    }
}

void ProfileAutosaveTask::cancel()
{
    QMutexLocker lock(&m_lock);
    m_switcher.reset();
    if (m_currentTask)
        m_currentTask->cancel();
}

COMPtr<IVynSwitcher> ProfileAutosaveTask::takeSwitcher() const
{
    QMutexLocker lock(&m_lock);
    return m_switcher;
}

void ProfileAutosaveTask::replaceTask(ProfileTask* task)
{
    QSharedPointer<ProfileTask> old;
    {
        QMutexLocker lock(&m_lock);
        old.swap(m_currentTask);
        if (task)
            m_currentTask = QSharedPointer<ProfileTask>(task, deleteTaskNow);
    }
}

QString ProfileAutosaveTask::basePath()
{
    return QStringLiteral("%1/%2").arg(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), kBaseName);
}

void ProfileAutosaveTask::getSavedDays(QList<DatePath>& list)
{
    list.clear();
    const QDateTime now = ProfileClock::now();
    QDir base(basePath());
    for (const QFileInfo& info : base.entryInfoList(kAllEntries)) {
        const QString head = info.fileName().section(QLatin1Char('.'), 0, 0);
        const QDate date = QDate::fromString(head, kDateFormat);
        if (!date.isValid())
            continue;
        const QDateTime start(date, QTime(0, 0));
        if (!start.isValid() || start > now)
            continue;
        list.append({start, info.absoluteFilePath()});
    }
    std::stable_sort(list.begin(), list.end());
}

void ProfileAutosaveTask::getSaves(const DatePath& day, QList<DatePath>& list)
{
    list.clear();
    QFileInfo dayInfo(day.path);
    if (!dayInfo.isDir() || dayInfo.isSymLink())
        return;
    QDir folder(day.path);
    for (const QFileInfo& info : folder.entryInfoList(kAllEntries)) {
        const QString name = info.fileName();
        if (name.section(QLatin1Char('.'), -1).compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0 ||
            !name.contains(QLatin1Char('.')))
            continue;
        const QDateTime when = QDateTime::fromString(name.section(QLatin1Char('.'), 0, 0), kDateTimeFormat);
        if (!when.isValid() || when.date() != day.dateTime.date())
            continue;
        list.append({when, info.absoluteFilePath()});
    }
    std::stable_sort(list.begin(), list.end());
}

bool ProfileAutosaveTask::getLastSave(QString& path)
{
    QList<DatePath> days;
    getSavedDays(days);
    if (days.isEmpty())
        return false;
    QList<DatePath> saves;
    getSaves(days.last(), saves);
    if (saves.isEmpty())
        return false;
    path = saves.last().path;
    return true;
}

void ProfileAutosaveTask::doMaintenance()
{
    QList<DatePath> days;
    getSavedDays(days);
    const QDate today = ProfileClock::now().date();
    for (const DatePath& day : qAsConst(days)) {
        if (day.dateTime.date().daysTo(today) != 0)
            continue;
        QList<DatePath> saves;
        getSaves(day, saves);
        const int older = saves.size() - 60;
        int hour = -1;
        for (int i = 0; i < older; ++i) {
            const int h = saves.at(i).dateTime.time().hour();
            if (h == hour)
                removeRecursively(saves.at(i).path);
            else
                hour = h;
        }
    }
    for (int i = 0; i < days.size() - 8; ++i)
        removeRecursively(days.at(i).path);
}

void ProfileAutosaveTask::removeRecursively(const QString& path)
{
    const QString base = QDir::cleanPath(QFileInfo(basePath()).absoluteFilePath()) + QLatin1Char('/');
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (!target.startsWith(base))
        return;
    const QFileInfo info(target);
    if (info.isSymLink() || !info.isDir()) {
        QFile::remove(target);
        return;
    }
    QDir folder(target);
    for (const QFileInfo& entry : folder.entryInfoList(kAllEntries))
        removeRecursively(entry.absoluteFilePath());
    QDir().rmdir(target);
}

void ProfileAutosaveTask::begin()
{
    COMPtr<IVynSwitcher> switcher = takeSwitcher();
    bool busy;
    {
        QMutexLocker lock(&m_lock);
        busy = !m_currentTask.isNull();
    }
    if (busy || !switcher) {
        finish();
        return;
    }
    QString path;
    if (getLastSave(path)) {
        auto* task = new ProfileTaskLoadFromFile(path, switcher.get());
        connect(task, &ProfileTask::ended, this, &ProfileAutosaveTask::loadLastSaveEnded);
        replaceTask(task);
        task->start(QThread::InheritPriority);
    } else {
        loadLastSaveEnded(false, {});
    }
}

void ProfileAutosaveTask::loadLastSaveEnded(bool success, QSharedPointer<ProfileTree> tree)
{
    COMPtr<IVynSwitcher> switcher = takeSwitcher();
    if (!switcher) {
        finish();
        return;
    }
    // A newest save that cannot be read is no comparison base.
    m_lastSaveTree = success ? tree : QSharedPointer<ProfileTree>();
    auto* task = new ProfileTaskLoadFromApi(QString(), switcher.get());
    connect(task, &ProfileTask::ended, this, &ProfileAutosaveTask::loadFromApiEnded);
    replaceTask(task);
    task->start(QThread::InheritPriority);
}

void ProfileAutosaveTask::loadFromApiEnded(bool, QSharedPointer<ProfileTree> tree)
{
    COMPtr<IVynSwitcher> switcher = takeSwitcher();
    if (switcher && tree && (!m_lastSaveTree || !tree->sameFileContent(m_lastSaveTree.data()))) {
        const QDateTime now = ProfileClock::now();
        const QString name = QStringLiteral("%1/%2/%3.xml")
                                 .arg(basePath(), now.toString(kDateFormat), now.toString(kDateTimeFormat));
        auto* task = new ProfileTaskSaveToFile(tree, name, switcher.get());
        connect(task, &ProfileTask::ended, this, &ProfileAutosaveTask::end);
        replaceTask(task);
        task->start(QThread::InheritPriority);
        return;
    }
    finish();
}

void ProfileAutosaveTask::end() { finish(); }

void ProfileAutosaveTask::finish()
{
    replaceTask(nullptr);
    doMaintenance();
    emit ended();
}

ProfileAutosave::ProfileAutosave()
{
    connect(&m_timer, &QTimer::timeout, this, &ProfileAutosave::tryBegin);
}

ProfileAutosave::~ProfileAutosave()
{
    if (m_switcher) {
        m_switcher.reset();
        tryBegin();
    }
    QDeadlineTimer deadline(10000);
    while (m_livePasses > 0 && thread() == QThread::currentThread() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

void ProfileAutosave::setSwitcher(IVynSwitcher* switcher)
{
    if (switcher == m_switcher.get())
        return;
    m_switcher = COMPtr<IVynSwitcher>(switcher);
    tryBegin();
}

void ProfileAutosave::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    tryBegin();
}

void ProfileAutosave::tryBegin()
{
    if (!m_enabled || !m_switcher) {
        if (m_pass)
            m_pass->cancel();
        m_timer.stop();
        return;
    }
    m_timer.start(m_periodMs);
    if (m_pass && m_passAge.isValid() && m_passAge.elapsed() > m_passLimitMs) {
        qWarning("Autosave: a pass ran for more than %d ms and is given up", m_passLimitMs);
        m_pass->cancel();
        m_pass = nullptr;
        m_passThread = nullptr;
    }
    if (m_pass)
        return;

    auto* thread = new QThread;
    auto* pass = new ProfileAutosaveTask(m_switcher.get());
    m_pass = pass;
    m_passThread = thread;
    m_passAge.start();
    ++m_livePasses;
    connect(thread, &QThread::started, pass, &ProfileAutosaveTask::begin);
    connect(pass, &ProfileAutosaveTask::ended, thread, &QThread::quit, Qt::DirectConnection);
    // The pass is deleted here, on the main thread, once its own thread has stopped.
    connect(thread, &QThread::finished, this, [this, thread, pass] {
        if (m_pass == pass) {
            m_pass = nullptr;
            m_passThread = nullptr;
        }
        thread->wait();
        delete pass;
        --m_livePasses;
        thread->deleteLater();
    });
    pass->moveToThread(thread);
    thread->start(QThread::InheritPriority);
}
