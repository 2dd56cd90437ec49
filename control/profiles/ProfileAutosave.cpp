#include "ProfileAutosave.h"
#include "APIFrame.h"
#include "AudioLoadSave.h"
#include "CameraControlModel.h"

#include "ProfileClock.h"
#include "ProfileMediaPool.h"
#include "ProfileTask.h"
#include "ProfileTree.h"
#include "VynCommonQt.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherDevicesAPI.h"
#include "VynSwitcherInterfaceIds.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

#include <sys/stat.h>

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

enum class Kind { Missing, RegularFile, Folder, Other };

// The entry itself, links not followed: a link, FIFO, socket or device is Other.
Kind kindOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Kind::Missing;
    if (S_ISREG(st.st_mode))
        return Kind::RegularFile;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    return Kind::Other;
}

// A save's name: the date and time of the day folder's day, then ".xml" in any letter case.
bool isSaveName(const QString& name, const QDate& day, QDateTime* when = nullptr)
{
    if (!name.contains(QLatin1Char('.')) ||
        name.section(QLatin1Char('.'), -1).compare(QLatin1String("xml"), Qt::CaseInsensitive) != 0)
        return false;
    const QDateTime t = QDateTime::fromString(name.section(QLatin1Char('.'), 0, 0), ProfileAutosaveTask::kDateTimeFormat);
    if (!t.isValid() || t.date() != day)
        return false;
    if (when)
        *when = t;
    return true;
}

// A save's file as a profile write leaves it: its first element is the "Profile" root. With
// `media`, the files below its media folder that its elements name ("path").
bool readSave(const QString& path, QSet<QString>* media = nullptr)
{
    QFile file;
    QString error;
    if (!openRegularFile(file, path, error))
        return false;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("Profile"))
        return false;
    while (media && !xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        QString found;
        const QString relative = xml.attributes().value(QLatin1String("path")).toString();
        if (!relative.isEmpty() && profileMediaFile(path, relative, found))
            media->insert(found);
    }
    return true;
}

// A media file a profile write copied out of the transfer cache: a still image or clip audio
// file that carries this program's own record.
bool isWrittenMedia(const QString& path)
{
    if (kindOf(path) != Kind::RegularFile)
        return false;
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(QLatin1String("png"), Qt::CaseInsensitive) == 0)
        return APIFrame::isStillFile(path);
    if (suffix.compare(QLatin1String("wav"), Qt::CaseInsensitive) == 0)
        return AudioLoadSave::isClipFile(path);
    return false;
}

// A media folder holding nothing but folders and the media files in `written`; `files` gets them.
bool holdsOnlyWrittenMedia(const QString& folder, const QSet<QString>& written, QStringList& files)
{
    for (const QFileInfo& entry : QDir(folder).entryInfoList(kAllEntries)) {
        const QString path = entry.absoluteFilePath();
        const Kind kind = kindOf(path);
        if (kind == Kind::Folder && holdsOnlyWrittenMedia(path, written, files))
            continue;
        if (kind != Kind::RegularFile || !written.contains(QFileInfo(path).canonicalFilePath()) || !isWrittenMedia(path))
            return false;
        files << path;
    }
    return true;
}

// A day folder that autosave alone has filled: saves of its day, and a media folder holding only
// media files those saves name and a profile write copied there; `files` gets them. Anything else
// (a user's note, a picture of their own in the media folder) keeps the whole folder.
bool holdsOnlyAutosaves(const ProfileAutosaveTask::DatePath& day, QStringList& files)
{
    QSet<QString> media;
    bool mediaFolder = false;
    for (const QFileInfo& entry : QDir(day.path).entryInfoList(kAllEntries)) {
        const QString name = entry.fileName();
        const QString path = entry.absoluteFilePath();
        const Kind kind = kindOf(path);
        if (kind == Kind::RegularFile && isSaveName(name, day.dateTime.date()) && readSave(path, &media)) {
            files << path;
            continue;
        }
        if (kind == Kind::Folder && name == QLatin1String(kMediaDirName)) {
            mediaFolder = true;
            continue;
        }
        return false;
    }
    return !mediaFolder ||
           holdsOnlyWrittenMedia(QDir(day.path).absoluteFilePath(QLatin1String(kMediaDirName)), media, files);
}

// Removes the folder and each folder below it that is empty, deepest first; links are not followed.
void removeEmptyFolders(const QString& folder)
{
    if (kindOf(folder) != Kind::Folder)
        return;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(kAllEntries))
        if (kindOf(entry.absoluteFilePath()) == Kind::Folder)
            removeEmptyFolders(entry.absoluteFilePath());
    QDir().rmdir(folder);
}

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
        // Only a real folder whose whole name is a day: user files and links are never days.
        const QString name = info.fileName();
        const QDate date = QDate::fromString(name, kDateFormat);
        if (!date.isValid() || date.toString(kDateFormat) != name || kindOf(info.absoluteFilePath()) != Kind::Folder)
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
    if (kindOf(day.path) != Kind::Folder)
        return;
    QDir folder(day.path);
    for (const QFileInfo& info : folder.entryInfoList(kAllEntries)) {
        // Regular files only: a FIFO or device would block the read, a link leads elsewhere.
        QDateTime when;
        if (!isSaveName(info.fileName(), day.dateTime.date(), &when) ||
            kindOf(info.absoluteFilePath()) != Kind::RegularFile)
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
            if (h != hour)
                hour = h;
            else if (readSave(saves.at(i).path))
                removeRecursively(saves.at(i).path);
        }
    }
    // A day folder that holds anything autosave did not write stays, whole; of one that does not,
    // the files found are removed one by one, then the folders they leave empty.
    for (int i = 0; i < days.size() - 8; ++i) {
        QStringList files;
        if (!holdsOnlyAutosaves(days.at(i), files))
            continue;
        for (const QString& file : qAsConst(files))
            removeRecursively(file);
        removeEmptyFolders(days.at(i).path);
    }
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
        m_lastSavePath = path;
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
    // Read before the state, so that a change while it is read shows at the next pass.
    m_poolBefore = ProfileMediaPool::poolContent(switcher.get());
    if (m_lastSaveTree && !m_leftOut.path.isEmpty() && m_leftOut.path == m_lastSavePath &&
        m_leftOut.pool == m_poolBefore) {
        const QFileInfo file(m_lastSavePath);
        m_lastSaveTree->setLeftOutMediaUnchanged(file.size() == m_leftOut.size &&
                                                 file.lastModified() == m_leftOut.modified);
    }
    auto* task = new ProfileTaskLoadFromApi(QString(), switcher.get());
    connect(task, &ProfileTask::ended, this, &ProfileAutosaveTask::loadFromApiEnded);
    replaceTask(task);
    task->start(QThread::InheritPriority);
}

void ProfileAutosaveTask::loadFromApiEnded(bool, QSharedPointer<ProfileTree> tree)
{
    COMPtr<IVynSwitcher> switcher = takeSwitcher();
    if (switcher && tree &&
        (m_saveEvenUnchanged || !m_lastSaveTree || !tree->sameFileContent(m_lastSaveTree.data()))) {
        const QDateTime now = ProfileClock::now();
        const QString name = QStringLiteral("%1/%2/%3.xml")
                                 .arg(basePath(), now.toString(kDateFormat), now.toString(kDateTimeFormat));
        auto* task = new ProfileTaskSaveToFile(tree, name, switcher.get());
        connect(task, &ProfileTask::ended, this, [this, task](bool success) {
            // A save given up by a cancel is no failure to report.
            if (takeSwitcher()) {
                if (!success)
                    emit saveFailed((QStringList{task->errorText()} << task->failureLines()).join(QLatin1Char('\n')));
                else if (!task->omitted().isEmpty())
                    emit saveIncomplete((QStringList{task->errorText()} << task->omitted()).join(QLatin1Char('\n')));
                else
                    emit saved(task->savedPath());
                if (success) {
                    m_leftOut = ProfileAutosaveLeftOut();
                    if (!task->omitted().isEmpty()) {
                        const QFileInfo file(task->savedPath());
                        m_leftOut = {task->savedPath(), file.size(), file.lastModified(), m_poolBefore};
                    }
                    m_leftOutChanged = true;
                }
            }
            end();
        });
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
    m_settleCheck.setSingleShot(true);
    m_settleCheck.setInterval(kSettleCheckMs);
    connect(&m_settleCheck, &QTimer::timeout, this, &ProfileAutosave::tryBegin);
}

bool ProfileAutosave::switcherStateReadWhole(IVynSwitcher* switcher)
{
    COMPtr<IVynSwitcherCameraControl> cameras;
    CameraControlModel* model = CameraControlModel::existingInstance();
    if (!model || !switcher || !cameras.queryFrom(switcher, IID_IVynSwitcherCameraControl))
        return true;
    return model->camerasReported(switcher);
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
    m_settleCheck.stop();
    if (switcher)
        m_settling.start();
    else
        m_settling.invalidate();
    tryBegin();
}

void ProfileAutosave::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    tryBegin();
}

void ProfileAutosave::holdDuring(QThread* task)
{
    if (!task || task->isFinished())
        return;
    ++m_holds;
    auto held = std::make_shared<bool>(true);
    auto release = [this, held] {
        if (!*held)
            return;
        *held = false;
        if (--m_holds == 0 && m_passDue) {
            m_passDue = false;
            tryBegin();
        }
    };
    connect(task, &QThread::finished, this, release);
    connect(task, &QObject::destroyed, this, release);
}

bool ProfileAutosave::cancelPass()
{
    if (!m_pass)
        return false;
    m_pass->cancel();
    return true;
}

void ProfileAutosave::tryBegin()
{
    if (!m_enabled || !m_switcher) {
        if (m_pass)
            m_pass->cancel();
        m_timer.stop();
        m_settleCheck.stop();
        m_passDue = false;
        return;
    }
    if (m_holds > 0) {
        // The pass waits for the end of the restore or save.
        m_passDue = true;
        m_settleCheck.stop();
        return;
    }
    if (m_settling.isValid()) {
        if (!switcherStateReadWhole(m_switcher.get()) && m_settling.elapsed() < kSettleMs) {
            m_timer.stop();
            m_settleCheck.start();
            return;
        }
        m_settling.invalidate();
        m_settleCheck.stop();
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
    pass->setLeftOut(m_leftOut);
    pass->setSaveEvenUnchanged(m_failureSaid);
    m_pass = pass;
    m_passThread = thread;
    m_passAge.start();
    ++m_livePasses;
    connect(thread, &QThread::started, pass, &ProfileAutosaveTask::begin);
    connect(pass, &ProfileAutosaveTask::ended, thread, &QThread::quit, Qt::DirectConnection);
    // A failure is said when it begins and its end when a save is written whole again, not at
    // each pass.
    connect(pass, &ProfileAutosaveTask::saveFailed, this, [this](const QString& error) {
        if (!m_failureSaid) {
            m_failureSaid = true;
            qWarning("Autosave: %s", qUtf8Printable(error));
            emit saveFailed(error);
        }
    });
    connect(pass, &ProfileAutosaveTask::saveIncomplete, this, [this](const QString& text) {
        if (!m_omissionSaid) {
            m_omissionSaid = true;
            qWarning("Autosave: %s", qUtf8Printable(text));
            emit saveIncomplete(text);
        }
    });
    connect(pass, &ProfileAutosaveTask::saved, this, [this](const QString& file) {
        if (!m_failureSaid && !m_omissionSaid)
            return;
        m_failureSaid = m_omissionSaid = false;
        qInfo("Autosave: saved whole again as %s", qUtf8Printable(QDir::toNativeSeparators(file)));
        emit savedAgain(QDir::toNativeSeparators(file));
    });
    // The pass is deleted here, on the main thread, once its own thread has stopped.
    connect(thread, &QThread::finished, this, [this, thread, pass] {
        if (m_pass == pass) {
            m_pass = nullptr;
            m_passThread = nullptr;
        }
        thread->wait();
        if (pass->leftOutChanged())
            m_leftOut = pass->leftOut();
        delete pass;
        --m_livePasses;
        thread->deleteLater();
        emit passEnded();
    });
    pass->moveToThread(thread);
    thread->start(QThread::InheritPriority);
}
