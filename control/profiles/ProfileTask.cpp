#include "ProfileTask.h"

#include "APISwitcher.h"
#include "PlatformFiles.h"
#include "ProfileMediaPool.h"
#include "ProfileNode.h"
#include "ProfileTreeGUI.h"
#include "VynSwitcherAPI.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QWaitCondition>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex s_runningLock;
QWaitCondition s_runningChanged;
int s_running = 0;
std::atomic<qint64> s_writeLimit{-1};
std::atomic<bool> s_unnamedWrites{true};

// Counts a task's run for the program's exit.
class RunningScope {
public:
    RunningScope()
    {
        QMutexLocker lock(&s_runningLock);
        ++s_running;
    }
    ~RunningScope()
    {
        QMutexLocker lock(&s_runningLock);
        --s_running;
        s_runningChanged.wakeAll();
    }
};

// The infix of the name a save writes under where it cannot write an unnamed file.
constexpr char kSavingInfix[] = ".saving-";

void removeLeftSaves(const QString& folder);

bool isSetUpReport(const QString& text) { return text.startsWith(QLatin1String("Error(s) occurred when setting up")); }

// Writes a file beside its own name and puts it there only when every byte, the sync and the
// close went through. A name without a time stamp replaces only the file that had it when the
// save began, while that file is unchanged; a time-stamped name (the program's own, for Save As
// and autosave) and a name that was free are taken only while still free, so nothing that had the
// name, or was made under it meanwhile, is ever renamed over. A new file is
// written unnamed where the file system can (a killed save leaves nothing behind) and linked into
// place; elsewhere, and over a file, it is written under "<name>.saving-XXXXXX", locked while it
// is written, and a later save in the folder removes such a file that no writer holds any more
// (removeLeftSaves). A taken time-stamped name gives way to the next one (nextStamp); a name
// without a stamp, or sixty more of them taken, fails the commit with EEXIST. Writes go straight to the system,
// unbuffered, so each failure is seen where it happens and keeps the system's reason. The test
// limit fails writes past that many bytes as a full disk would.
class CommittedFile : public QIODevice {
public:
    CommittedFile(const QString& path, qint64 limit) : m_path(finalPath(path)), m_limit(limit) {}
    ~CommittedFile() override { discard(); }
    bool isSequential() const override { return true; }

    bool create()
    {
        removeLeftSaves(QFileInfo(m_path).absolutePath());
        const QByteArray folder = QFile::encodeName(QFileInfo(m_path).absolutePath());
        // A time-stamped name is one the program made up: whatever has it is no file to write over.
        m_stood = ::lstat(QFile::encodeName(m_path).constData(), &m_before) == 0;
        m_replaces = nextStamp(m_path).isEmpty() && m_stood;
        // An unnamed file is put in place through its /proc link.
        if (!m_replaces && s_unnamedWrites.load() && ::access("/proc/self/fd", X_OK) == 0)
            m_fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            m_temp = QFile::encodeName(m_path) + kSavingInfix + "XXXXXX";
            m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
            if (m_fd < 0) {
                m_temp.clear();
                return fail(errno);
            }
            ::flock(m_fd, LOCK_EX | LOCK_NB);
        }
        return QIODevice::open(QIODevice::WriteOnly);
    }

    bool commit()
    {
        if (m_fd < 0 || m_failed) {
            discard();
            return false;
        }
        if (::fsync(m_fd) != 0 && errno != EINVAL) {
            fail(errno);
            discard();
            return false;
        }
        if (!m_temp.isEmpty()) {
            const int fd = m_fd;
            m_fd = -1;
            if (::close(fd) != 0 && errno != EINTR) {
                fail(errno);
                discard();
                return false;
            }
        }
        QString name = m_path;
        for (int tries = 0;; ++tries) {
            const QByteArray to = QFile::encodeName(name);
            int e = 0;
            struct stat now {};
            if (tries == 0 && m_replaces && ::lstat(to.constData(), &now) == 0 && sameFile(now, m_before)) {
                if (::rename(m_temp.constData(), to.constData()) != 0)
                    e = errno;
            } else if (m_temp.isEmpty()) {
                const QByteArray self = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(m_fd);
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) != 0)
                    e = errno;
            } else {
                e = Platform::renameNoReplace(m_temp.constData(), to.constData());
            }
            if (e == 0)
                break;
            const QString next = tries < 60 ? nextStamp(name) : QString();
            if (e != EEXIST || next.isEmpty()) {
                m_taken = e == EEXIST;
                fail(e);
                discard();
                return false;
            }
            name = next;
        }
        m_placed = name;
        if (m_temp.isEmpty()) {
            const int fd = m_fd;
            m_fd = -1;
            if (::close(fd) != 0 && errno != EINTR) {
                // Just made by this save and not whole: it goes again.
                fail(errno);
                ::unlink(QFile::encodeName(name).constData());
                m_placed.clear();
                discard();
                return false;
            }
        }
        m_temp.clear();
        QIODevice::close();
        return true;
    }

    void discard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_temp.isEmpty())
            ::unlink(m_temp.constData());
        m_temp.clear();
        if (isOpen())
            QIODevice::close();
    }

    // The name the file was put under by commit().
    const QString& placed() const { return m_placed; }
    // The commit failed because every name it could take was taken.
    bool nameTaken() const { return m_taken; }
    // A time-stamped name that was already taken when the save began: the save was never to
    // write over it.
    bool stampTakenBefore() const { return m_stood && !m_replaces; }

    // The same entry, unchanged since `before` was taken.
    static bool sameFile(const struct stat& now, const struct stat& before)
    {
        return now.st_dev == before.st_dev && now.st_ino == before.st_ino && now.st_size == before.st_size &&
               now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec &&
               now.st_mode == before.st_mode;
    }

    // The next name of a time-stamped one: its duplicate number one on ("Show 2024-05-01
    // 14-03-09 3.xml" after "... 2.xml", as the profile menu numbers a repeated name), else its
    // stamp one second on, the same day; empty for a name without a stamp.
    static QString nextStamp(const QString& path)
    {
        static const QRegularExpression stamp(QStringLiteral(
            "^(.*)(20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9]{2}-[0-9]{2}-[0-9]{2})(?: ([0-9]{1,6}))?(\\.[^/]*)$"));
        const QRegularExpressionMatch m = stamp.match(path);
        if (!m.hasMatch())
            return QString();
        if (!m.captured(3).isEmpty())
            return QStringLiteral("%1%2 %3%4").arg(m.captured(1), m.captured(2), QString::number(m.captured(3).toInt() + 1),
                                                   m.captured(4));
        const QString format = QStringLiteral("yyyy-MM-dd hh-mm-ss");
        const QDateTime at = QDateTime::fromString(m.captured(2), format);
        const QDateTime next = at.addSecs(1);
        if (!at.isValid() || next.date() != at.date())
            return QString();
        return m.captured(1) + next.toString(format) + m.captured(4);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        if (m_failed || m_fd < 0)
            return -1;
        qint64 done = 0;
        while (done < size) {
            qint64 chunk = size - done;
            if (m_limit >= 0 && m_written + chunk > m_limit)
                chunk = m_limit - m_written;
            if (chunk <= 0) {
                fail(ENOSPC);
                return -1;
            }
            const ssize_t n = ::write(m_fd, data + done, static_cast<size_t>(chunk));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                fail(n < 0 ? errno : ENOSPC);
                return -1;
            }
            done += n;
            m_written += n;
        }
        return size;
    }

private:
    // The file a link at `path` leads to, as a link is written through and kept.
    static QString finalPath(const QString& path)
    {
        QFileInfo info(path);
        for (int depth = 0; info.isSymLink() && depth < 32; ++depth)
            info.setFile(info.symLinkTarget());
        return info.isSymLink() ? path : info.filePath();
    }

    bool fail(int error)
    {
        if (!m_failed)
            setErrorString(qt_error_string(error));
        m_failed = true;
        return false;
    }

    QString m_path;
    QString m_placed;
    QByteArray m_temp; // empty while the file is unnamed
    struct stat m_before {}; // the entry that had the name when the save began
    bool m_stood = false; // an entry had the name when the save began
    bool m_replaces = false;
    int m_fd = -1;
    qint64 m_limit;
    qint64 m_written = 0;
    bool m_failed = false;
    bool m_taken = false;
};

// Removes from `folder` each "*.xml.saving-XXXXXX" file of the user's that no save writes any
// more (its writer's lock is free): what a save that was killed left behind.
void removeLeftSaves(const QString& folder)
{
    static const QRegularExpression left(
        QStringLiteral("^.+\\.xml%1[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(QLatin1String(kSavingInfix))),
        QRegularExpression::CaseInsensitiveOption);
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!left.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        struct stat held {};
        const int fd = Platform::lockUnheldFile(path.constData(), O_RDONLY, &held);
        if (fd < 0)
            continue;
        if (held.st_uid == ::getuid())
            ::unlink(path.constData());
        ::close(fd);
    }
}

// Creates the folder and its missing parents, each readable by the user only; `made` gets the
// folders created, outermost first.
bool makePrivatePath(const QString& folder, QStringList& made)
{
    QDir dir(folder);
    if (dir.exists())
        return true;
    QStringList missing;
    QString path = QDir::cleanPath(dir.absolutePath());
    while (!QFileInfo::exists(path)) {
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    if (!QFileInfo(path).isDir())
        return false;
    for (const QString& p : qAsConst(missing)) {
        if (!QDir().mkdir(p))
            return false;
        made.append(p);
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return true;
}

// The folder and every folder below it that stands now.
QSet<QString> foldersIn(const QString& folder)
{
    QSet<QString> found;
    if (!QFileInfo(folder).isDir())
        return found;
    found.insert(folder);
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(it.next());
    return found;
}

// Removes what a failed save made: the media folders that were not there before it (with the
// files it wrote into them), then the folders it created for the profile, when empty.
void removeMadeFolders(const QString& media, const QSet<QString>& before, const QStringList& made)
{
    const QSet<QString> now = foldersIn(media);
    for (const QString& f : now)
        if (!before.contains(f) && (f == media || before.contains(QFileInfo(f).path())))
            QDir(f).removeRecursively();
    for (int i = made.size() - 1; i >= 0; --i)
        QDir().rmdir(made.at(i));
}

} // namespace

ProfileTask::ProfileTask(const QString& path, QSharedPointer<ProfileTree> tree) : m_path(path), m_tree(std::move(tree))
{
    ProfileMetaTypes::registerAll();
    connect(this, &QThread::finished, this, &ProfileTask::onThreadFinished);
}

ProfileTask::~ProfileTask()
{
    cancel();
    wait();
}

void ProfileTask::cancel()
{
    QMutexLocker lock(&m_mutex);
    if (m_tree)
        m_tree->cancel();
    m_cancel = true;
}

bool ProfileTask::isCancelling() const
{
    QMutexLocker lock(&m_mutex);
    return m_cancel;
}

QSharedPointer<ProfileTree> ProfileTask::createTree(IVynSwitcher* switcher)
{
    if (!switcher)
        return {};
    QSharedPointer<ProfileTree> tree(new ProfileTreeGUI(switcher));
    tree->setUp();
    return tree;
}

void ProfileTask::releaseTask(ProfileTask* task)
{
    if (!task)
        return;
    task->cancel();
    bool deleteNow;
    {
        QMutexLocker lock(&task->m_mutex);
        task->m_released = true;
        deleteNow = task->m_done || !task->isRunning();
    }
    if (deleteNow)
        task->deleteLater();
}

void ProfileTask::onThreadFinished()
{
    bool release;
    {
        QMutexLocker lock(&m_mutex);
        m_done = true;
        release = m_released;
    }
    if (release)
        deleteLater();
}

bool ProfileTask::waitForAll(int ms)
{
    QMutexLocker lock(&s_runningLock);
    QDeadlineTimer deadline(ms);
    while (s_running > 0)
        if (!s_runningChanged.wait(&s_runningLock, deadline))
            return s_running == 0;
    return true;
}

QString ProfileTask::errorText() const
{
    QMutexLocker lock(&m_mutex);
    return m_errorText;
}

QStringList ProfileTask::failures() const
{
    QMutexLocker lock(&m_mutex);
    return m_failures;
}

int ProfileTask::failureCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_failureCount;
}

QStringList ProfileTask::failureLines() const
{
    QMutexLocker lock(&m_mutex);
    QStringList lines = m_failures;
    if (m_failureCount > m_failures.size())
        lines << tr("and %n more", nullptr, m_failureCount - m_failures.size());
    return lines;
}

QStringList ProfileTask::omitted() const
{
    QMutexLocker lock(&m_mutex);
    return m_omitted;
}

QStringList ProfileTask::skipped() const
{
    QMutexLocker lock(&m_mutex);
    return m_skipped;
}

QSharedPointer<ProfileTree> ProfileTask::currentTree() const
{
    QMutexLocker lock(&m_mutex);
    return m_tree;
}

void ProfileTask::setTree(QSharedPointer<ProfileTree> tree)
{
    QMutexLocker lock(&m_mutex);
    m_tree = std::move(tree);
    if (m_cancel && m_tree)
        m_tree->cancel();
}

void ProfileTask::dropTree()
{
    QMutexLocker lock(&m_mutex);
    m_tree.reset();
}

void ProfileTask::setErrorText(const QString& text)
{
    QMutexLocker lock(&m_mutex);
    m_errorText = text;
}

QString ProfileTask::savedPath() const
{
    QMutexLocker lock(&m_mutex);
    return m_savedPath;
}

void ProfileTask::setSavedPath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_savedPath = path;
}

void ProfileTask::markFailureBase(ProfileTree* tree)
{
    const int base = tree ? tree->reports().size() : 0;
    const int omissionBase = tree ? tree->omissions().size() : 0;
    QMutexLocker lock(&m_mutex);
    m_failureBase = base;
    m_omissionBase = omissionBase;
}

bool ProfileTask::collectFailures(ProfileTree* tree)
{
    if (!tree)
        return true;
    const QStringList reports = tree->reports();
    const QStringList skipped = tree->skipped();
    const QStringList omissions = tree->omissions();
    QMutexLocker lock(&m_mutex);
    m_skipped = skipped;
    m_omitted = omissions.mid(m_omissionBase);
    m_failures.clear();
    m_failureCount = 0;
    for (int i = m_failureBase; i < reports.size(); ++i) {
        if (isSetUpReport(reports.at(i)))
            continue;
        if (m_failures.size() < kMaxListed)
            m_failures.append(reports.at(i));
        ++m_failureCount;
    }
    if (reports.size() >= ProfileTree::kMaxReports && m_failureCount > 0)
        m_failureCount = qMax(m_failureCount, ProfileTree::kMaxReports - m_failureBase);
    return m_failureCount == 0;
}

ProfileTaskGUI::ProfileTaskGUI(IVynSwitcher* switcher, const QString& path, QSharedPointer<ProfileTree> tree)
    : ProfileTask(path, std::move(tree)), m_api(new APISwitcher(this))
{
    m_api->setInterface(switcher);
    connect(m_api, &APISwitcher::videoModeChanged, this, &ProfileTaskGUI::onVideoModeChanged, Qt::DirectConnection);
}

void ProfileTaskGUI::onVideoModeChanged()
{
    const QSharedPointer<ProfileTree> held = currentTree();
    auto* tree = dynamic_cast<ProfileTreeGUI*>(held.data());
    unsigned int mode = 0;
    if (!m_api->getVideoMode(mode))
        return;
    if (!tree || tree->targetVideoMode() != mode)
        cancel();
}

ProfileTaskLoadFromFile::ProfileTaskLoadFromFile(const QString& path, IVynSwitcher* switcher)
    : ProfileTaskGUI(switcher, path, {})
{
}

ProfileTaskLoadFromFile::~ProfileTaskLoadFromFile()
{
    cancel();
    wait();
}

void ProfileTaskLoadFromFile::run()
{
    RunningScope running;
    IVynSwitcher* switcher = m_api->getInterface();
    if (switcher)
        switcher->AddRef();
    bool success = false;
    QSharedPointer<ProfileTree> tree;
    QFile file;
    QString openError;
    if (!switcher) {
        setErrorText(tr("No switcher is connected."));
    } else if (!ProfileTree::openFile(file, m_path, openError)) {
        setErrorText(tr("%1 cannot be read: %2").arg(QDir::toNativeSeparators(m_path), openError));
    } else if (file.size() > ProfileTree::kMaxFileBytes) {
        setErrorText(tr("%1 is larger than %2 bytes.").arg(QDir::toNativeSeparators(m_path)).arg(ProfileTree::kMaxFileBytes));
    } else {
        tree = createTree(switcher);
        setTree(tree);
        if (tree) {
            markFailureBase(tree.data());
            tree->fromXmlDevice(m_path, &file);
            collectFailures(tree.data());
            const ProfileTree::ReadError& error = tree->readError();
            if (error.failed)
                setErrorText(tr("%1 is broken at line %2, column %3: %4")
                                 .arg(QDir::toNativeSeparators(m_path))
                                 .arg(error.line)
                                 .arg(error.column)
                                 .arg(error.message));
            success = !isCancelling() && !error.failed;
        }
    }
    file.close();
    // Let go of the tree before handing it on: the receiver may delete this task, and the cancel
    // that comes with it must not reach a tree someone else now uses.
    dropTree();
    emit ended(success, tree);
    tree.reset();
    if (switcher)
        switcher->Release();
}

ProfileTaskLoadFromApi::ProfileTaskLoadFromApi(const QString& path, IVynSwitcher* switcher)
    : ProfileTaskGUI(switcher, path, {})
{
}

ProfileTaskLoadFromApi::~ProfileTaskLoadFromApi()
{
    cancel();
    wait();
}

void ProfileTaskLoadFromApi::run()
{
    RunningScope running;
    IVynSwitcher* switcher = m_api->getInterface();
    bool success = false;
    QSharedPointer<ProfileTree> tree;
    if (switcher) {
        switcher->AddRef();
        tree = createTree(switcher);
        setTree(tree);
        markFailureBase(tree.data());
        tree->fromApi(m_path);
        const bool clean = collectFailures(tree.data());
        success = !isCancelling() && clean;
        if (!clean)
            setErrorText(tr("The switcher could not be read completely."));
    } else {
        setErrorText(tr("No switcher is connected."));
    }
    // Let go of the tree before handing it on: the receiver may delete this task, and the cancel
    // that comes with it must not reach a tree someone else now uses.
    dropTree();
    emit ended(success, tree);
    tree.reset();
    if (switcher)
        switcher->Release();
}

ProfileTaskSaveToFile::ProfileTaskSaveToFile(QSharedPointer<ProfileTree> tree, const QString& path,
                                             IVynSwitcher* switcher)
    : ProfileTaskGUI(switcher, path, std::move(tree))
{
}

ProfileTaskSaveToFile::~ProfileTaskSaveToFile()
{
    cancel();
    wait();
}

void ProfileTaskSaveToFile::profileProgress(float value) { emit progress(value); }

void ProfileTaskSaveToFile::setWriteLimitForTesting(qint64 bytes) { s_writeLimit.store(bytes); }

void ProfileTaskSaveToFile::setUnnamedWritesForTesting(bool unnamed) { s_unnamedWrites.store(unnamed); }

void ProfileTaskSaveToFile::run()
{
    RunningScope running;
    QSharedPointer<ProfileTree> tree = currentTree();
    bool success = false;
    const QString folder = QFileInfo(m_path).path();
    const QString shown = QDir::toNativeSeparators(m_path);
    CommittedFile file(m_path, s_writeLimit.load());
    QStringList madeFolders;
    const QString media = QDir(folder).absoluteFilePath(QLatin1String(kMediaDirName));
    const QSet<QString> mediaBefore = foldersIn(media);
    if (!tree) {
        setErrorText(tr("Nothing to save."));
    } else if (!makePrivatePath(folder, madeFolders)) {
        setErrorText(tr("The folder of %1 cannot be created.").arg(shown));
    } else if (!file.create()) {
        setErrorText(tr("%1 cannot be written: %2").arg(shown, file.errorString()));
    } else {
        markFailureBase(tree.data());
        tree->calcCost();
        QXmlStreamWriter writer(&file);
        writer.setAutoFormatting(true);
        writer.writeStartDocument();
        tree->toXml(folder, writer, this);
        writer.writeEndDocument();
        // A walk stopped by a cancel of the tree itself is no save either.
        const bool stopped = tree->cancelRequested();
        const bool clean = collectFailures(tree.data());
        if (writer.hasError()) {
            setErrorText(tr("%1 cannot be written: %2").arg(shown, file.errorString()));
        } else if (!clean) {
            setErrorText(tr("%1 was not written completely.").arg(shown));
        }
        if (!isCancelling() && !stopped && !writer.hasError() && clean) {
            success = file.commit();
            if (success) {
                setSavedPath(file.placed());
                // Media the switcher could not hand over are left out of a file written whole.
                if (!omitted().isEmpty())
                    setErrorText(tr("%1 was written without these:")
                                     .arg(QDir::toNativeSeparators(file.placed())));
            } else if (file.nameTaken() && file.stampTakenBefore()) {
                setErrorText(tr("%1 and the time-stamped names after it that a save tries are all taken by other "
                                "files; they are left as they are and the profile was not saved.")
                                 .arg(shown));
            } else if (file.nameTaken()) {
                setErrorText(tr("%1 was made by something else while the profile was written; it is left as it "
                                "is and the profile was not saved.")
                                 .arg(shown));
            } else {
                setErrorText(tr("%1 cannot be written: %2").arg(shown, file.errorString()));
            }
        } else {
            file.discard();
        }
    }
    if (!success && tree)
        removeMadeFolders(media, mediaBefore, madeFolders);
    // Let go of the tree before handing it on: the receiver may delete this task, and the cancel
    // that comes with it must not reach a tree someone else now uses.
    dropTree();
    emit ended(success, tree);
    tree.reset();
}

ProfileTaskRestoreToApi::ProfileTaskRestoreToApi(QSharedPointer<ProfileTree> tree, const QString& path,
                                                 IVynSwitcher* switcher)
    : ProfileTaskGUI(switcher, path, std::move(tree))
{
}

ProfileTaskRestoreToApi::~ProfileTaskRestoreToApi()
{
    cancel();
    wait();
}

void ProfileTaskRestoreToApi::profileProgress(float value) { emit progress(value); }

void ProfileTaskRestoreToApi::run()
{
    RunningScope running;
    QSharedPointer<ProfileTree> tree = currentTree();
    bool success = false;
    bool resume = false;
    if (tree) {
        markFailureBase(tree.data());
        tree->calcCost();
        tree->toApi(m_path, this);
        const bool clean = collectFailures(tree.data());
        if (!clean)
            setErrorText(tr("The profile was not restored completely."));
        success = !isCancelling() && clean;
        // A restore stopped by a cancel says so: it may have left the switcher half restored.
        if (!success && clean)
            setErrorText(tr("The restore was cancelled before the profile was restored completely."));
    } else {
        setErrorText(tr("Nothing to restore."));
    }
    if (auto* gui = dynamic_cast<ProfileTreeGUI*>(tree.data()))
        resume = gui->getDidSuspendStreaming();
    dropTree();
    emit ended(success, tree);
    tree.reset();
    if (resume && m_api)
        m_api->allowStreamingToResume();
}
