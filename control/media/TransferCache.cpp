/*
 * Keeps stills, clip frames and clip audio as files in a run folder of this program, so that they
 * can be read, compared with a file or saved without another transfer. A write call puts an item
 * into a map at once and queues its writing; the item serves from memory until the worker thread
 * has written it, then from its file, and the end of the item queues the file's removal. Lookups
 * compare the item's hash with the one the switcher reports now. Locks nest in one order,
 * m_cacheMutex (maps, requests) before the worker's m_mutex (task list).
 */
#include "TransferCache.h"

#include "APIFrame.h"
#include "AudioLoadSave.h"
#include "Image.h"
#include "PlatformFiles.h"
#include "PlatformPaths.h"
#include "VynSwitcherInterfaceIds.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QSharedPointer<TransferCacheTask> makeTask(int kind)
{
    auto task = QSharedPointer<TransferCacheTask>::create();
    task->kind = kind;
    return task;
}

// Creates the missing folders of a path, each with mode 0700; folders that stand are left as they are.
bool makeUserFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString path;
    // Each prefix is tried in turn: for /a/b first /a, then /a/b. EEXIST also comes back when a
    // plain file stands there, which is why the whole path is checked to be a folder at the end.
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(clean).isDir();
}

// The prefix is shared by makeRunFolder(), which adds six characters through mkdtemp, and the
// pattern in removeAbandonedRuns(). Both must change together, or folders left by ended programs
// are no longer recognised.
const char kRunPrefix[] = "run-";
const char kLockName[] = "owner.lock";
// What the lock file holds: the mark of a run folder the cache made.
const char kLockMark[] = "IXOR transfer cache run folder\n";

// A name the cache gives its files: a decimal number and ".cache".
bool isItemName(const QString& name)
{
    static const QRegularExpression item(QStringLiteral("^[0-9]+\\.cache$"));
    return item.match(name).hasMatch();
}

// Removes the item files of a run folder (entries, links not followed); false when one stays.
bool removeItemFiles(const QString& folder)
{
    bool ok = true;
    const QByteArray base = QFile::encodeName(folder) + '/';
    // QDir::System brings in links whose target is gone, which a listing of plain files would
    // leave out.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (!isItemName(name))
            continue;
        const QByteArray path = base + QFile::encodeName(name);
        struct stat st {};
        // A file that vanished between the listing and the unlink (ENOENT) counts as removed.
        // unlink takes away a link itself and leaves its target alone.
        if (::lstat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.constData()) != 0 &&
            errno != ENOENT)
            ok = false;
    }
    return ok;
}

// A run folder whose lock is held here loses its item files, then its lock and itself when
// nothing else is left in it.
void removeRunFolder(const QString& folder)
{
    // The listing must be exactly the lock file; any other entry keeps both the folder and its
    // lock. The lock goes before the folder because rmdir only takes an empty one.
    if (removeItemFiles(folder) &&
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) ==
            QStringList{QLatin1String(kLockName)}) {
        ::unlink((QFile::encodeName(folder) + '/' + kLockName).constData());
        ::rmdir(QFile::encodeName(folder).constData());
    }
}

// Locks `lock` for good when no one holds it, it is the file of that name now and it carries the
// cache's mark: a run folder whose owner has gone. The descriptor, or -1.
int lockAbandoned(const QByteArray& lock)
{
    struct stat held {};
    const int fd = Platform::lockUnheldFile(lock.constData(), O_RDWR, &held);
    if (fd < 0)
        return -1;
    char mark[sizeof kLockMark] = {};
    // The mark is 31 bytes and the read asks for 32, so a file with anything after the mark gives
    // a different count and is refused. Without the mark a folder that merely has a fitting name
    // would be emptied.
    if (held.st_size == qint64(sizeof kLockMark - 1) && ::pread(fd, mark, sizeof mark, 0) == ssize_t(sizeof kLockMark - 1) &&
        std::memcmp(mark, kLockMark, sizeof kLockMark - 1) == 0)
        return fd;
    ::close(fd);
    return -1;
}

// Each run folder in `root` of the user's whose program has ended (its lock is free) loses its
// item files, and then its lock and itself when nothing else is left in it. A folder of a live
// program, of another user, a link and anything that is no run folder stay.
void removeAbandonedRuns(const QString& root, const QString& own)
{
    // The six characters are those mkdtemp puts in place of XXXXXX. The prefix is escaped so that
    // it is matched literally.
    static const QRegularExpression run(
        QStringLiteral("^%1[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(QLatin1String(kRunPrefix))));
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString folder = QDir(root).filePath(name);
        if (!run.match(name).hasMatch() || folder == own)
            continue;
        struct stat st {};
        // lstat looks at the entry itself, so a link to a folder fails the S_ISDIR test and what
        // it points to is not touched.
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        const QByteArray lock = QFile::encodeName(folder) + '/' + kLockName;
        const int fd = lockAbandoned(lock);
        if (fd < 0)
            continue;
        // The descriptor is closed only after the removal, so the lock is held for as long as
        // files are being deleted.
        removeRunFolder(folder);
        ::close(fd);
    }
}

// Makes this program's own run folder in `root` (mode 0700) and takes its lock for the run:
// the folder, or empty when it cannot be made. The lock is renamed into place only once held, so
// a folder whose lock is free has no live owner.
QString makeRunFolder(const QString& root, int& lockFd)
{
    lockFd = -1;
    if (!makeUserFolder(root))
        return QString();
    // The template must be a writable buffer: mkdtemp puts the final characters into it, and the
    // lock paths below are built from the result.
    QByteArray folder = QFile::encodeName(QDir::cleanPath(QDir(root).absolutePath())) + '/' + kRunPrefix + "XXXXXX";
    if (!::mkdtemp(folder.data()))
        return QString();
    const QByteArray fresh = folder + "/.lock";
    const QByteArray lock = folder + '/' + kLockName;
    // O_CLOEXEC keeps the descriptor out of programs started from this one. A child that inherited
    // it would keep the lock after this program has ended, and the folder would never count as
    // abandoned.
    const int fd = ::open(fresh.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const ssize_t markSize = ssize_t(sizeof kLockMark - 1);
    // The order matters: lock, write the mark, then rename. Until the rename another program finds
    // no owner.lock here and passes the folder by; after it, the file is already locked and
    // marked. A failure at any step stops the chain, and the half-made folder is taken down.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::write(fd, kLockMark, size_t(markSize)) != markSize ||
        ::rename(fresh.constData(), lock.constData()) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(fresh.constData());
        ::rmdir(folder.constData());
        return QString();
    }
    // The lock lasts as long as this descriptor stays open; the worker's destructor closes it.
    lockFd = fd;
    return QFile::decodeName(folder);
}

// Written on the thread that makes or ends the singleton, read on any.
std::atomic<TransferCache*> s_instance{nullptr};
// Serialises making, ending and stopping the singleton. getInstance() takes it only when no
// instance is seen.
std::mutex s_instanceMutex;

} // namespace

// ---- Items ----------------------------------------------------------------------------------

namespace {

QString canonicalFile(const QString& file)
{
    // canonicalFilePath() resolves links and is empty for a file that does not exist, so a missing
    // source is treated like no source at all.
    return file.isEmpty() ? QString() : QFileInfo(file).canonicalFilePath();
}

} // namespace

ItemCache::ItemCache(TransferCacheWorker* worker, const QString& path, const SwitcherHash& hash, const QString& source)
    : m_worker(worker), m_path(path), m_hash(hash), m_source(canonicalFile(source))
{
    if (!m_source.isEmpty()) {
        // Size and modification time are noted when the item is made, before the worker writes it.
        // If the file is edited later they differ, and heldBy() falls back to comparing contents.
        const QFileInfo info(m_source);
        m_sourceSize = info.size();
        m_sourceModified = info.lastModified().toMSecsSinceEpoch();
    }
}

bool ItemCache::write()
{
    bool fromSource = false;
    // Called without m_mutex, because writeFile() locks it itself and a std::mutex cannot be
    // locked twice by one thread.
    const bool written = writeFile(fromSource);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set after a failed write too, so that a thread waiting in heldBy() goes on at once instead
    // of sitting out its time limit.
    m_written = true;
    m_sourceHolds = written && fromSource;
    m_writtenChanged.notify_all();
    return written;
}

// Tells whether the item still equals the given file, cheapest test first. It waits a limited time
// for the write, then accepts the same canonical path with unchanged size and time, and only then
// compares contents. A copy of the source in another folder therefore fails the quick test but
// still matches by content.
bool ItemCache::heldBy(const QString& file) const
{
    if (m_source.isEmpty())
        return false;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_writtenChanged.wait_for(lock, std::chrono::milliseconds(kWriteWaitMs), [this] { return m_written; });
        // Content is compared only when the cached file is known to stand for its source; an item
        // that came from a download has no source and was turned down above.
        if (!m_sourceHolds)
            return false;
    }
    const QString canonical = canonicalFile(file);
    if (canonical.isEmpty())
        return false;
    const QFileInfo info(canonical);
    if (canonical == m_source && info.size() == m_sourceSize &&
        info.lastModified().toMSecsSinceEpoch() == m_sourceModified)
        return true;
    return sameContent(canonical);
}

// The removal is queued, so the file goes on the worker thread. Because queueTask() locks the
// worker's m_mutex, the last reference to an item must not be dropped while that mutex is held.
// When the task is refused, the clearing on a switcher change or the removal of the run folder
// takes the file instead.
ItemCache::~ItemCache()
{
    auto task = makeTask(TransferCacheTask::RemoveFile);
    task->path = m_path;
    m_worker->queueTask(task);
}

QString ItemCache::fullPath() const { return QStringLiteral("%1/%2").arg(m_worker->cacheFolder(), m_path); }

FrameCache::FrameCache(TransferCacheWorker* worker, const QString& path, const SwitcherHash& hash,
                       const COMPtr<IVynSwitcherFrame>& frame, const QString& source)
    : ItemCache(worker, path, hash, source), m_frame(frame)
{
}

bool FrameCache::writeFile(bool& fromSource)
{
    COMPtr<IVynSwitcherFrame> frame;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        frame = m_frame;
    }
    // With no name from getUniquePath() nothing can be written; the item then keeps its frame in
    // memory and read() goes on serving it.
    if (!frame || path().isEmpty())
        return false;
    // A still made from a file is kept as that file's pixels, which give the same still again;
    // one converted back from the switcher's format would not.
    const COMPtr<IVynSwitcher> switcher = m_worker->switcher();
    // When the source cannot be kept this way, fromSource stays false and the frame itself is
    // written instead. heldBy() then answers false for this item.
    fromSource = !source().isEmpty() &&
                 APIFrame::saveSourceToFile(switcher.get(), source(), frame, fullPath(), hash());
    const APIFrame file(switcher.get(), frame.get(), hash().hash());
    if (!fromSource && !file.toFile(fullPath()))
        return false;
    COMPtr<IVynSwitcherFrame> written;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The frame is given up only now that the file is complete, so read() finds one or the other
    // at any moment. After a failed write this point is not reached and the frame stays.
    std::swap(written, m_frame);
    lock.unlock();
    return true;
}

bool FrameCache::sameContent(const QString& file) const
{
    Image cached, other;
    // Format, size and stride are compared before memcmp, so both buffers have the same length by
    // then. The length is worked out in 64 bits: a stride of 7680 and 1080 rows compare 8294400
    // bytes. Padding within the stride counts as content too.
    return cached.load(fullPath()) && other.load(file) && cached.format() == other.format() &&
           cached.width() == other.width() && cached.height() == other.height() &&
           cached.stride() == other.stride() &&
           std::memcmp(cached.data(), other.data(), size_t(uint64_t(cached.stride()) * cached.height())) == 0;
}

COMPtr<IVynSwitcherFrame> FrameCache::read() const
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Once m_frame is empty the file has been written in full, so reading it without the lock
        // cannot meet a half-written one.
        if (m_frame)
            return m_frame;
    }
    APIFrame file(m_worker->switcher().get());
    if (path().isEmpty() || !file.fromFile(fullPath()))
        return {};
    return file.frame();
}

AudioCache::AudioCache(TransferCacheWorker* worker, const QString& path, const SwitcherHash& hash,
                       const COMPtr<IVynSwitcherAudio>& audio, const QString& source)
    : ItemCache(worker, path, hash, source), m_audio(audio)
{
}

bool AudioCache::writeFile(bool& fromSource)
{
    COMPtr<IVynSwitcherAudio> audio;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        audio = m_audio;
    }
    // Unlike a frame, audio is always saved from the object itself; the source is only checked
    // afterwards.
    if (!audio || path().isEmpty() || !AudioLoadSave::save(fullPath(), audio.get(), hash()))
        return false;
    // True when the source file gives the same audio as the object just saved. Only then may
    // heldBy() compare other files with this item.
    fromSource = !source().isEmpty() && AudioLoadSave::sameAudio(source(), m_worker->mediaPool().get(), audio.get());
    COMPtr<IVynSwitcherAudio> written;
    std::unique_lock<std::mutex> lock(m_mutex);
    std::swap(written, m_audio);
    lock.unlock();
    return true;
}

bool AudioCache::sameContent(const QString& file) const
{
    const COMPtr<IVynSwitcherMediaPool> pool = m_worker->mediaPool();
    COMPtr<IVynSwitcherAudio> cached;
    // The cached file has to be loaded back through the media pool first, so without a connected
    // switcher the answer is false.
    return pool && AudioLoadSave::load(fullPath(), pool.get(), 0, cached) &&
           AudioLoadSave::sameAudio(file, pool.get(), cached.get());
}

bool AudioCache::isHeld() const
{
    // The object is given up once its file is written, so this turns false after a successful
    // write and stays true after a failed one.
    std::unique_lock<std::mutex> lock(m_mutex);
    return bool(m_audio);
}

// ---- Worker ---------------------------------------------------------------------------------

TransferCacheWorker::TransferCacheWorker(const QString& root)
    : m_root(root), m_cacheFolder(makeRunFolder(root, m_lockFd))
{
    // The worker runs without a folder too: execute() turns down each task and getUniquePath()
    // gives no names, so items are served from memory alone.
    if (m_cacheFolder.isEmpty())
        qWarning("ixor-control: no transfer cache folder can be made in %s; media moved to and from the switcher "
                 "are not cached",
                 qPrintable(QDir::toNativeSeparators(root)));
}

TransferCacheWorker::~TransferCacheWorker()
{
    stopWorker();
    // Dropping a task can queue another (an item's removal), which a stopped worker refuses.
    QList<QSharedPointer<TransferCacheTask>> left;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The tasks are moved out before they are dropped: a task may hold the last reference to
        // an item, whose destructor calls queueTask() and would lock this mutex a second time.
        left.swap(m_tasks);
    }
    left.clear();
    // The run folder goes with its item files; anything else put into it keeps it.
    if (m_cacheFolder.isEmpty())
        return;
    // Runs while the lock is still held, so no other program can take the folder for an abandoned
    // one halfway through.
    removeRunFolder(m_cacheFolder);
    ::close(m_lockFd);
}

void TransferCacheWorker::startWorker() { start(); }

void TransferCacheWorker::stopWorker()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Set under the mutex so that run() cannot check the flag, miss the wake-up and then sleep
        // for good. Nothing sets it back, so a stopped worker stays stopped and a second call does
        // no harm.
        m_stop = true;
        m_wake.notify_all();
    }
    // A thread cannot wait for its own end, so a call from the worker itself only sets the flag.
    if (QThread::currentThread() != this) {
        wait();
        // The worker's last unlock happens before what follows its end.
        std::lock_guard<std::mutex> lock(m_mutex);
    }
}

void TransferCacheWorker::queueTask(const QSharedPointer<TransferCacheTask>& task)
{
    if (!task)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Without a switcher there is nothing to cache, so only a clearing is accepted. A refused task
    // is dropped without a word to its result object.
    if (m_stop || (!m_switcher && task->kind != TransferCacheTask::ClearCache))
        return;
    m_tasks.append(task);
    m_wake.notify_all();
}

void TransferCacheWorker::cancelTask(const QSharedPointer<TransferCacheTask>& task)
{
    QList<QSharedPointer<TransferCacheTask>> removed;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Runs from the end because takeAt() shifts the entries behind it. A task that is already
    // running has left the list and is not found here; the flag set by TransferCache::cancel()
    // deals with it.
    for (int i = m_tasks.size() - 1; i >= 0; --i)
        if (m_tasks.at(i) == task)
            removed.append(m_tasks.takeAt(i));
    // The removed tasks are released after this, since dropping one may queue the removal of its
    // item.
    lock.unlock();
}

int TransferCacheWorker::taskCount() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_tasks.size();
}

COMPtr<IVynSwitcher> TransferCacheWorker::switcher() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_switcher;
}

COMPtr<IVynSwitcherMediaPool> TransferCacheWorker::mediaPool() const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_pool;
}

void TransferCacheWorker::setSwitcher(IVynSwitcher* switcher)
{
    COMPtr<IVynSwitcher> next(switcher);
    COMPtr<IVynSwitcherMediaPool> nextPool;
    if (next)
        nextPool.queryFrom(next.get(), IID_IVynSwitcherMediaPool);
    QList<QSharedPointer<TransferCacheTask>> discarded;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::swap(m_switcher, next);
        std::swap(m_pool, nextPool);
        // The old switcher's tasks leave first and the clearing then goes into an empty list, so
        // it runs before anything queued for the new switcher and cannot delete a new item's file.
        discarded.swap(m_tasks);
        if (!m_stop)
            m_tasks.append(makeTask(TransferCacheTask::ClearCache));
        m_wake.notify_all();
    }
    // The discarded tasks (never told) and the old references go outside the lock.
    discarded.clear();
}

bool TransferCacheWorker::removePath(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // A file that is not there counts as removed. That is needed when a clearing has taken an
    // item's file before the item's own removal task runs.
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT;
    return !S_ISDIR(st.st_mode) && ::unlink(name.constData()) == 0;
}

bool TransferCacheWorker::copyFile(const QString& source, const QString& destination)
{
    if (!QDir().mkpath(QFileInfo(source).absolutePath()) || !QDir().mkpath(QFileInfo(destination).absolutePath()))
        return false;
    // QFile::copy() does not overwrite: when the destination exists it returns false, and the save
    // is reported as failed.
    return QFile::copy(source, destination);
}

bool TransferCacheWorker::execute(TransferCacheTask& task)
{
    // Without a run folder nothing is written, read or removed.
    if (m_cacheFolder.isEmpty())
        return false;
    // With an empty task path this would name the run folder itself, hence the tests for an empty
    // path below.
    const QString full = QStringLiteral("%1/%2").arg(m_cacheFolder, task.path);
    switch (task.kind) {
    case TransferCacheTask::WriteStill:
    case TransferCacheTask::WriteClipFrame:
    case TransferCacheTask::WriteAudio:
        return task.item && task.item->write();
    case TransferCacheTask::SaveFrame:
        // The hash was read from the switcher when the save was asked for. A cached file that
        // holds an earlier picture of the slot fails the check and is not copied.
        return !task.path.isEmpty() && APIFrame::validateFile(full, task.hash.hash()) && copyFile(full, task.destination);
    case TransferCacheTask::SaveAudio: {
        // Like a frame: the cached file must hold the audio of the clip's current hash.
        const COMPtr<IVynSwitcherMediaPool> pool = mediaPool();
        return !task.path.isEmpty() && pool && AudioLoadSave::verify(full, pool.get(), task.hash) &&
               copyFile(full, task.destination);
    }
    case TransferCacheTask::RemoveFile:
        return !task.path.isEmpty() && removePath(full);
    case TransferCacheTask::ClearCache:
        // Only item files go; the lock file and the folder stay in use until the program ends.
        return removeItemFiles(m_cacheFolder);
    default:
        return false;
    }
}

void TransferCacheWorker::run()
{
    // What runs of the program that have ended left in the folder goes first.
    removeAbandonedRuns(m_root, m_cacheFolder);
    for (;;) {
        QSharedPointer<TransferCacheTask> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Checked in a loop because a condition variable may wake without a reason, and
            // because a wake-up may mean a stop rather than a task.
            while (!m_stop && m_tasks.isEmpty())
                m_wake.wait(lock);
            // A stop wins over waiting tasks: they stay in the list unexecuted until the
            // destructor drops them.
            if (m_stop)
                break;
            task = m_tasks.takeFirst();
        }
        // Runs without m_mutex, so other threads can queue and cancel tasks during a slow write.
        const bool result = execute(*task);
        bool told = false;
        {
            // Held across the report, so cancel() either sets the flag first and no report
            // follows, or waits until the report is over. The mutex is recursive, so the receiver
            // may cancel this same task from within its callback.
            std::lock_guard<std::recursive_mutex> lock(task->mutex);
            if (!task->cancelled) {
                taskComplete(task, result);
                told = true;
            }
        }
        // Called after the task's mutex is free, since it may let a waiting request in and run
        // that request's code.
        if (told)
            taskEnded();
        task.reset(); // may queue the removal of the task's item, so outside the lock
    }
}

// ---- Cache ----------------------------------------------------------------------------------

TransferCache* TransferCache::getInstance()
{
    // The acquire pairs with the release store below: a thread that sees the pointer also sees the
    // finished object. The second look under the mutex keeps two threads from both making one.
    if (TransferCache* cache = s_instance.load(std::memory_order_acquire))
        return cache;
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (!s_instance.load(std::memory_order_relaxed)) {
        s_instance.store(new TransferCache, std::memory_order_release);
        // Qt calls the routine when the application object is destroyed, so the worker thread ends
        // before the program does.
        qAddPostRoutine(&TransferCache::endInstance);
    }
    return s_instance.load(std::memory_order_relaxed);
}

void TransferCache::endInstance()
{
    TransferCache* cache = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_instanceMutex);
        // The pointer is taken out under the mutex but the cache is deleted outside it, because
        // the destructor waits for other threads, and those might want this mutex in
        // getInstance().
        cache = s_instance.exchange(nullptr);
    }
    delete cache;
}

// Ends the threads but leaves the instance in place, so getInstance() still answers without the
// mutex held here. Tasks queued after this are refused.
void TransferCache::stopInstance()
{
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (TransferCache* cache = s_instance.load(std::memory_order_relaxed)) {
        cache->m_readers.waitForDone();
        cache->stopWorker();
    }
}

TransferCache::TransferCache()
    : TransferCacheWorker(QString::fromStdString(Vyn::Platform::path(Vyn::Platform::Location::TransferCache)))
{
    // A start below 2^30 leaves about a billion further numbers before a 32-bit count would turn
    // negative; a name with a minus sign would not match isItemName() and would never be cleaned
    // up.
    m_counter.storeRelaxed(int(QRandomGenerator::global()->bounded(1 << 30)));
    // Before startWorker(), so that a clearing is already the first task when the thread begins.
    setSwitcher(nullptr);
    startWorker();
}

TransferCache::~TransferCache()
{
    // Readers still queued or running use this cache: they end first.
    m_readers.waitForDone();
    // Stopped here and not left to the base destructor: run() calls taskComplete() and
    // taskEnded(), whose versions in this class must still exist while the thread runs.
    stopWorker();
    // The items move into locals and end with this body, while the worker they point to still
    // stands. Their removal tasks are refused by the stopped worker; the base destructor then
    // deletes the files with the folder.
    QMap<int, QSharedPointer<FrameCache>> stills;
    QMap<QPair<int, int>, QSharedPointer<FrameCache>> frames;
    QMap<int, QSharedPointer<AudioCache>> audio;
    {
        std::unique_lock<std::mutex> lock(m_cacheMutex);
        stills.swap(m_stillItems);
        frames.swap(m_clipFrameItems);
        audio.swap(m_audioItems);
    }
    TransferCache* self = this;
    // Clears the pointer only if it still names this cache; endInstance() has usually taken it out
    // already.
    s_instance.compare_exchange_strong(self, nullptr);
}

void TransferCache::setSwitcher(IVynSwitcher* switcher)
{
    // The worker changes over first, which discards the old tasks and queues the clearing. The old
    // items dropped at the end of this method can then only queue removals behind it.
    TransferCacheWorker::setSwitcher(switcher);
    COMPtr<IVynSwitcher> next(switcher);
    COMPtr<IVynSwitcherMediaPool> pool;
    COMPtr<IVynSwitcherStills> stills;
    // Without the stills interface m_stills is left empty, and the still lookups and saves then
    // answer that there is nothing.
    if (next && pool.queryFrom(next.get(), IID_IVynSwitcherMediaPool) && pool->GetStills(stills.out()) != S_OK)
        stills.reset();
    QMap<int, QSharedPointer<FrameCache>> oldStills;
    QMap<QPair<int, int>, QSharedPointer<FrameCache>> oldFrames;
    QMap<int, QSharedPointer<AudioCache>> oldAudio;
    {
        std::unique_lock<std::mutex> lock(m_cacheMutex);
        std::swap(m_cacheSwitcher, next);
        std::swap(m_cachePool, pool);
        std::swap(m_stills, stills);
        // Swapped into locals declared before the lock, so the old items are released after
        // m_cacheMutex is free.
        oldStills.swap(m_stillItems);
        oldFrames.swap(m_clipFrameItems);
        oldAudio.swap(m_audioItems);
    }
}

void TransferCache::requestAccess(TransferCacheRequest* request)
{
    if (!request)
        return;
    {
        std::unique_lock<std::mutex> lock(m_cacheMutex);
        // A request waits in the list once, however often it asks. The list holds a plain pointer,
        // so a requester that goes away has to withdraw first.
        if (!m_requests.contains(request))
            m_requests.append(request);
    }
    tryGrantAccess();
}

void TransferCache::withdrawAccess(TransferCacheRequest* request)
{
    std::unique_lock<std::mutex> lock(m_cacheMutex);
    m_requests.removeAll(request);
}

// Holds writers back while the worker is behind. Each call lets in at most one request, the
// oldest, and each reported task calls again, so the waiting requests enter one by one as the list
// shrinks.
void TransferCache::tryGrantAccess()
{
    TransferCacheRequest* request = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_cacheMutex);
        // taskCount() locks the worker's m_mutex inside m_cacheMutex; taking the two the other way
        // round elsewhere could deadlock.
        if (!m_requests.isEmpty() && taskCount() <= kMaxPendingTasks)
            request = m_requests.takeFirst();
    }
    if (request)
        request->granted(this);
}

QString TransferCache::getUniquePath()
{
    if (cacheFolder().isEmpty())
        return QString();
    for (int attempt = 0; attempt < 999; ++attempt) {
        // The add is atomic and returns the old value, so callers on different threads get
        // different names: a counter at 41 gives 41.cache, the next call 42.cache. Names already
        // on disk are skipped, up to 999 tries.
        const QString name = QString::number(m_counter.fetchAndAddOrdered(1)) + QStringLiteral(".cache");
        if (!QFileInfo::exists(QStringLiteral("%1/%2").arg(cacheFolder(), name)))
            return name;
    }
    return QString();
}

void TransferCache::writeStill(unsigned int stillIndex, const COMPtr<IVynSwitcherFrame>& frame,
                               const VynSwitcherHash& hash, const QString& source)
{
    auto item = QSharedPointer<FrameCache>::create(this, getUniquePath(), SwitcherHash(hash), frame, source);
    QSharedPointer<FrameCache> old;
    {
        std::unique_lock<std::mutex> lock(m_cacheMutex);
        if (!m_cacheSwitcher)
            return;
        // The old item is kept in a local so that it ends after the lock is released, which queues
        // the removal of its file. If its write is still queued, that task keeps it alive and the
        // removal follows later. The new item has its own file name, so the two never collide.
        old = m_stillItems.value(int(stillIndex));
        m_stillItems.insert(int(stillIndex), item);
    }
    // The item is already in the map here, so getStill() can serve it from memory before the
    // worker gets to the write.
    auto task = makeTask(TransferCacheTask::WriteStill);
    task->item = item;
    task->path = item->path();
    task->hash = SwitcherHash(hash);
    task->index = int(stillIndex);
    queueTask(task);
}

void TransferCache::writeClipFrame(unsigned int clipIndex, unsigned int frameIndex,
                                   const COMPtr<IVynSwitcherFrame>& frame, const VynSwitcherHash& hash,
                                   const QString& source)
{
    auto item = QSharedPointer<FrameCache>::create(this, getUniquePath(), SwitcherHash(hash), frame, source);
    QSharedPointer<FrameCache> old;
    {
        std::unique_lock<std::mutex> lock(m_cacheMutex);
        if (!m_cacheSwitcher)
            return;
        // Frames are keyed by clip and frame together, so frame 20 of clip 1 is (1, 20) and
        // replacing it leaves the other frames of the clip alone.
        const QPair<int, int> key = qMakePair(int(clipIndex), int(frameIndex));
        old = m_clipFrameItems.value(key);
        m_clipFrameItems.insert(key, item);
    }
    auto task = makeTask(TransferCacheTask::WriteClipFrame);
    task->item = item;
    task->path = item->path();
    task->hash = SwitcherHash(hash);
    task->index = int(clipIndex);
    task->secondIndex = int(frameIndex);
    queueTask(task);
}

void TransferCache::writeAudio(unsigned int clipIndex, const COMPtr<IVynSwitcherAudio>& audio,
                               const VynSwitcherHash& hash, const QString& source)
{
    auto item = QSharedPointer<AudioCache>::create(this, getUniquePath(), SwitcherHash(hash), audio, source);
    QSharedPointer<AudioCache> old;
    {
        std::unique_lock<std::mutex> lock(m_cacheMutex);
        if (!m_cacheSwitcher)
            return;
        // A clip has one audio item, so the clip index alone is the key, and new audio replaces
        // the old.
        old = m_audioItems.value(int(clipIndex));
        m_audioItems.insert(int(clipIndex), item);
    }
    auto task = makeTask(TransferCacheTask::WriteAudio);
    task->item = item;
    task->path = item->path();
    task->hash = SwitcherHash(hash);
    task->index = int(clipIndex);
    queueTask(task);
}

// The caller must hold m_cacheMutex, which guards m_cachePool against a change of switcher. Null
// without a pool or when the clip cannot be had.
COMPtr<IVynSwitcherClip> TransferCache::clipLocked(unsigned int clipIndex) const
{
    COMPtr<IVynSwitcherClip> clip;
    if (!m_cachePool || m_cachePool->GetClip(clipIndex, clip.out()) != S_OK)
        clip.reset();
    return clip;
}

// Queues a copy of the cached still to `path`; null means there is nothing to save and `result`
// will not be called. The item's own hash is not compared here: the task carries the switcher's
// current hash, and the worker checks the file against it before copying.
QSharedPointer<TransferCacheTask> TransferCache::saveStill(unsigned int stillIndex, const QString& path,
                                                           TransferCacheResult* result)
{
    std::unique_lock<std::mutex> lock(m_cacheMutex);
    bool valid = false;
    VynSwitcherHash hash;
    if (!m_stills || m_stills->IsValid(stillIndex, &valid) != S_OK || !valid ||
        m_stills->GetHash(stillIndex, &hash) != S_OK)
        return {};
    const QSharedPointer<FrameCache> item = m_stillItems.value(int(stillIndex));
    if (!item)
        return {};
    auto task = makeTask(TransferCacheTask::SaveFrame);
    // Only the path is copied and the item is not held. If the still is replaced before the task
    // runs, its file may be gone, and the save then fails.
    task->path = item->path();
    task->destination = path;
    task->hash = SwitcherHash(hash);
    task->index = int(stillIndex);
    task->result = result;
    // The task must be complete before this line, because the worker may start it at once.
    queueTask(task);
    return task;
}

QSharedPointer<TransferCacheTask> TransferCache::saveClipFrame(unsigned int clipIndex, unsigned int frameIndex,
                                                               const QString& path, TransferCacheResult* result)
{
    std::unique_lock<std::mutex> lock(m_cacheMutex);
    const COMPtr<IVynSwitcherClip> clip = clipLocked(clipIndex);
    bool valid = false;
    VynSwitcherHash hash;
    // A save asks whether the clip as a whole is valid, while currentClipFrameLocked() asks about
    // the single frame. Frames of an unfinished clip can therefore be read from the cache but not
    // saved.
    if (!clip || clip->IsValid(&valid) != S_OK || !valid || clip->GetFrameHash(frameIndex, &hash) != S_OK)
        return {};
    const QSharedPointer<FrameCache> item = m_clipFrameItems.value(qMakePair(int(clipIndex), int(frameIndex)));
    if (!item)
        return {};
    auto task = makeTask(TransferCacheTask::SaveFrame);
    task->path = item->path();
    task->destination = path;
    task->hash = SwitcherHash(hash);
    task->index = int(clipIndex);
    task->secondIndex = int(frameIndex);
    task->result = result;
    queueTask(task);
    return task;
}

QSharedPointer<TransferCacheTask> TransferCache::saveAudio(unsigned int clipIndex, const QString& path,
                                                           TransferCacheResult* result)
{
    std::unique_lock<std::mutex> lock(m_cacheMutex);
    const COMPtr<IVynSwitcherClip> clip = clipLocked(clipIndex);
    bool valid = false;
    VynSwitcherHash hash;
    // Audio has its own validity in a clip, so it can be saved whatever the state of the clip's
    // frames.
    if (!clip || clip->IsAudioValid(&valid) != S_OK || !valid || clip->GetAudioHash(&hash) != S_OK)
        return {};
    const QSharedPointer<AudioCache> item = m_audioItems.value(int(clipIndex));
    if (!item)
        return {};
    auto task = makeTask(TransferCacheTask::SaveAudio);
    task->path = item->path();
    task->destination = path;
    task->hash = SwitcherHash(hash);
    task->index = int(clipIndex);
    task->result = result;
    queueTask(task);
    return task;
}

QSharedPointer<FrameCache> TransferCache::currentStillLocked(unsigned int stillIndex) const
{
    bool valid = false;
    VynSwitcherHash hash;
    if (!m_stills || m_stills->IsValid(stillIndex, &valid) != S_OK || !valid ||
        m_stills->GetHash(stillIndex, &hash) != S_OK)
        return {};
    QSharedPointer<FrameCache> item = m_stillItems.value(int(stillIndex));
    // If the slot was changed by someone else, the switcher's hash no longer equals the item's and
    // the lookup misses, so a stale picture is not handed out. The item stays in the map until a
    // new write or a change of switcher.
    return item && item->hash() == hash ? item : QSharedPointer<FrameCache>();
}

QSharedPointer<FrameCache> TransferCache::currentClipFrameLocked(unsigned int clipIndex, unsigned int frameIndex) const
{
    const COMPtr<IVynSwitcherClip> clip = clipLocked(clipIndex);
    bool valid = false;
    VynSwitcherHash hash;
    // A frame counts as soon as it is valid itself, even while the rest of its clip is still being
    // filled.
    if (!clip || clip->IsFrameValid(frameIndex, &valid) != S_OK || !valid ||
        clip->GetFrameHash(frameIndex, &hash) != S_OK)
        return {};
    QSharedPointer<FrameCache> item = m_clipFrameItems.value(qMakePair(int(clipIndex), int(frameIndex)));
    return item && item->hash() == hash ? item : QSharedPointer<FrameCache>();
}

QSharedPointer<AudioCache> TransferCache::currentAudioLocked(unsigned int clipIndex) const
{
    const COMPtr<IVynSwitcherClip> clip = clipLocked(clipIndex);
    bool valid = false;
    VynSwitcherHash hash;
    if (!clip || clip->IsAudioValid(&valid) != S_OK || !valid || clip->GetAudioHash(&hash) != S_OK)
        return {};
    QSharedPointer<AudioCache> item = m_audioItems.value(int(clipIndex));
    // The same comparison as for frames, against the hash of the clip's audio.
    return item && item->hash() == hash ? item : QSharedPointer<AudioCache>();
}

bool TransferCache::stillHeldBy(unsigned int stillIndex, const QString& file)
{
    QSharedPointer<FrameCache> item;
    {
        std::unique_lock<std::mutex> lock(m_cacheMutex);
        item = currentStillLocked(stillIndex);
    }
    // Outside the lock, since heldBy() may wait for the write and load two images. The reference
    // taken above keeps the item, and so its file, in being meanwhile.
    return item && item->heldBy(file);
}

bool TransferCache::clipFrameHeldBy(unsigned int clipIndex, unsigned int frameIndex, const QString& file)
{
    QSharedPointer<FrameCache> item;
    {
        std::unique_lock<std::mutex> lock(m_cacheMutex);
        item = currentClipFrameLocked(clipIndex, frameIndex);
    }
    return item && item->heldBy(file);
}

bool TransferCache::audioHeldBy(unsigned int clipIndex, const QString& file)
{
    QSharedPointer<AudioCache> item;
    {
        std::unique_lock<std::mutex> lock(m_cacheMutex);
        item = currentAudioLocked(clipIndex);
    }
    return item && item->heldBy(file);
}

// A task still in the list is taken out and never runs. One already running finishes its work, but
// the flag keeps its result from being told. Once this returns, the result object is no longer
// called and may go.
void TransferCache::cancel(QSharedPointer<TransferCacheTask>& task)
{
    if (!task)
        return;
    cancelTask(task);
    {
        std::lock_guard<std::recursive_mutex> lock(task->mutex);
        task->cancelled = true;
    }
    task.reset();
}

COMPtr<IVynSwitcherFrame> TransferCache::getStill(unsigned int stillIndex)
{
    QSharedPointer<FrameCache> item;
    {
        std::unique_lock<std::mutex> lock(m_cacheMutex);
        item = currentStillLocked(stillIndex);
    }
    // Read after the lock is released, because it may load the file on the calling thread. The
    // result is null on a miss or when the file cannot be read.
    return item ? item->read() : COMPtr<IVynSwitcherFrame>();
}

COMPtr<IVynSwitcherFrame> TransferCache::getClipFrame(unsigned int clipIndex, unsigned int frameIndex)
{
    QSharedPointer<FrameCache> item;
    {
        std::unique_lock<std::mutex> lock(m_cacheMutex);
        item = currentClipFrameLocked(clipIndex, frameIndex);
    }
    return item ? item->read() : COMPtr<IVynSwitcherFrame>();
}

bool TransferCache::hasClipAudio(unsigned int clipIndex)
{
    std::unique_lock<std::mutex> lock(m_cacheMutex);
    // Answers from the map and the hashes alone; the cached file is not opened.
    return !currentAudioLocked(clipIndex).isNull();
}

void TransferCache::taskComplete(const QSharedPointer<TransferCacheTask>& task, bool result)
{
    // run() calls this with the task's mutex held and the task not cancelled, which is what keeps
    // the plain result pointer usable here.
    if (task->result)
        task->result->cacheResult(result);
}

// A finished task has made room in the list, so the next waiting request may come in.
void TransferCache::taskEnded() { tryGrantAccess(); }
