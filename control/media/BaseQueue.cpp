/*
 * Carries what the transfer queues share: the media-pool lock, the frame load on a pool thread,
 * the cache grant and the progress timer. Lock grant, end of load and cache grant each arrive as a
 * Qt signal and lead to tryBeginTransfer(), which the derived queue implements and which checks
 * what is still absent. All of that state is guarded by the shared recursive mutex, so these
 * functions may call one another while holding it. A generation counter, raised with each new or
 * abandoned load, keeps a late queued call from watching an outdated future.
 */
#include "BaseQueue.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "APIFrame.h"
#include "VynSwitcherInterfaceIds.h"

#include <QThread>
#include "PoolRun.h"
#include "QueuedCall.h"

#include <atomic>

namespace {
std::atomic<int> gLockTimeout{BaseQueue::kDefaultLockTimeout};
std::mutex gLoadEndObserverMutex;
std::function<void(bool)> gLoadEndObserver;
} // namespace

void setLoadEndReadObserverForTesting(std::function<void(bool ended)> observer)
{
    std::lock_guard<std::mutex> lock(gLoadEndObserverMutex);
    gLoadEndObserver = std::move(observer);
}

void loadEndRead(bool ended)
{
    // The observer is copied out and called without the mutex, so it may block or install another
    // observer without a deadlock.
    std::function<void(bool)> observer;
    {
        std::lock_guard<std::mutex> lock(gLoadEndObserverMutex);
        observer = gLoadEndObserver;
    }
    if (observer)
        observer(ended);
}

BaseQueue::BaseQueue(std::recursive_mutex& mutex, QObject* parent) : QObject(parent), m_mutex(mutex)
{
    // These connections pick direct or queued delivery by the emitting thread, so a grant or an
    // end reported from another thread still runs its slot on the queue's thread.
    connect(&m_progressTimer, &QTimer::timeout, this, &BaseQueue::onUpdateProgress);
    connect(&m_frameLoader, &QFutureWatcher<void>::finished, this, &BaseQueue::onLoadEnded);
    connect(this, &BaseQueue::cacheAccessGranted, this, &BaseQueue::onCacheAccessGranted);
    m_progressTimer.setInterval(kProgressInterval);
}

BaseQueue::~BaseQueue()
{
    m_frameLoader.disconnect(this);
    m_progressTimer.stop();
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_lock) {
        m_lock->disconnect(this);
        m_lock->Release();
        m_lock = nullptr;
    }
}

namespace {
// A lock made on another thread lives on the application's thread, which deletes it.
TransferLock* makeLock()
{
    auto* lock = new TransferLock;
    if (QCoreApplication::instance() && lock->thread() != QCoreApplication::instance()->thread())
        lock->moveToThread(QCoreApplication::instance()->thread());
    return lock;
}
} // namespace

// m_lock is set and the wait started before ask runs, because the grant may come from within ask:
// onLockObtained() accepts only the lock stored in m_lock, and a wait started afterwards would run
// on beside a granted lock.
bool BaseQueue::requestLock(const std::function<bool(TransferLock*)>& ask)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (m_lock || m_lockHeld)
        return false;
    m_lock = makeLock();
    connect(m_lock, &TransferLock::obtained, this, &BaseQueue::onLockObtained);
    startLockWait();
    const bool ok = ask(m_lock);
    if (!ok) {
        m_lock->disconnect(this);
        m_lock->Release();
        m_lock = nullptr;
        stopLockWait();
    }
    return ok;
}

// The members are cleared before giveBack runs, so anything it triggers already finds the queue
// without a lock. The local pointer keeps the lock usable until Release().
bool BaseQueue::releaseLock(const std::function<void(TransferLock*)>& giveBack)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    stopLockWait();
    if (!m_lock)
        return false;
    TransferLock* lock = m_lock;
    m_lock = nullptr;
    m_lockHeld = false;
    lock->disconnect(this);
    giveBack(lock);
    lock->Release();
    return true;
}

void BaseQueue::onLockObtained(COMPtr<TransferLock> lock)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // A grant may be delivered after its request was given up or replaced. Comparing with m_lock
    // drops such a grant, and m_lockHeld drops a second one for the same lock.
    if (!lock || lock.get() != m_lock || m_lockHeld)
        return;
    m_lockHeld = true;
    stopLockWait();
    lockGranted();
}

int BaseQueue::lockTimeout() { return gLockTimeout.load(); }

// Zero and negative values select the default: setLockTimeout(0) gives 60000 ms, not an endless
// wait.
void BaseQueue::setLockTimeout(int ms) { gLockTimeout.store(ms > 0 ? ms : kDefaultLockTimeout); }

void BaseQueue::setInterface(IVynSwitcher* switcher)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Restarted on every binding: a new application object has a new event dispatcher.
    if (QThread::currentThread() == m_progressTimer.thread())
        m_progressTimer.start();
    else
        QMetaObject::invokeMethod(&m_progressTimer, QOverload<>::of(&QTimer::start), Qt::QueuedConnection);
    // A null switcher leaves the pool null too, so both wrappers are cleared together on a
    // disconnect.
    COMPtr<IVynSwitcherMediaPool> pool;
    if (switcher)
        pool.queryFrom(switcher, IID_IVynSwitcherMediaPool);
    m_switcher.setInterface(switcher);
    m_switcher.flush();
    m_mediaPool.setInterface(pool.get());
    abandonLoadFrame();
    m_cacheAccess = nullptr;
    stopLockWait();
}

COMPtr<IVynSwitcherFrame> BaseQueue::loadFrame(COMPtr<IVynSwitcher> switcher, const QUrl& url, QString* error)
{
    if (!switcher || !url.isLocalFile()) {
        if (error)
            *error = !switcher ? tr("no switcher is connected") : tr("%1 is no local file").arg(url.toString());
        return {};
    }
    APIFrame frame(switcher.get());
    QString why;
    if (!frame.fromFile(url.toLocalFile(), &why)) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QFileInfo(url.toLocalFile()).fileName(), why);
        return {};
    }
    return frame.frame();
}

// `current` is a reference read when the call runs, `generation` a copy from when the load began.
// If load 4 is queued for watching and load 5 begins first, the call finds 5 against 4 and leaves
// the watcher alone. Both referenced objects must live as long as the queue.
void BaseQueue::watch(QFutureWatcher<void>& watcher, const QFuture<void>& future, const quint64& current,
                      quint64 generation)
{
    auto set = [this, &watcher, future, &current, generation] {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (current == generation)
            watcher.setFuture(future);
    };
    if (QThread::currentThread() == thread())
        set();
    else
        ixor::invokeQueued(this, set);
}

void BaseQueue::beginLoadFrame(const QUrl& url)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    COMPtr<IVynSwitcher> switcher(m_switcher.getInterface());
    auto load = std::make_shared<QueueLoad<IVynSwitcherFrame>>();
    m_frameLoad = load;
    // The task holds its own references to the switcher and the result object. A replaced load
    // therefore finishes into an object the queue no longer reads.
    const QFuture<void> future =
        ixor::runInPool([switcher, url, load] {
            QString error;
            const COMPtr<IVynSwitcherFrame> frame = BaseQueue::loadFrame(switcher, url, &error);
            load->set(frame, error);
        });
    const quint64 generation = ++m_frameGeneration;
    watch(m_frameLoader, future, m_frameGeneration, generation);
}

bool BaseQueue::loadFrameEnded() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_frameLoad && m_frameLoad->finished();
}

COMPtr<IVynSwitcherFrame> BaseQueue::loadedFrame() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_frameLoad ? m_frameLoad->take() : COMPtr<IVynSwitcherFrame>();
}

QString BaseQueue::loadFrameError() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_frameLoad ? m_frameLoad->why() : QString();
}

void BaseQueue::abandonLoadFrame()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Raising the generation also cancels a watch() call still waiting in the event queue. The
    // watcher itself is touched only on its own thread; elsewhere it may still report the old
    // future, and loadFrameEnded() then finds no load.
    ++m_frameGeneration;
    m_frameLoad.reset();
    if (QThread::currentThread() == thread())
        m_frameLoader.setFuture(QFuture<void>());
}

void BaseQueue::requestCacheAccess()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // The old grant is cleared before the request, since clearing it afterwards could erase a
        // grant given during the call.
        m_cacheAccess = nullptr;
    }
    // The cache may grant at once, on this thread.
    TransferCache::getInstance()->requestAccess(this);
}

void BaseQueue::withdrawCacheRequest() { TransferCache::getInstance()->withdrawAccess(this); }

void BaseQueue::granted(TransferCacheAccess* access) { emit cacheAccessGranted(access); }

void BaseQueue::onCacheAccessGranted(TransferCacheAccess* access)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_cacheAccess = access;
    tryBeginTransfer();
}

void BaseQueue::onLoadEnded() { tryBeginTransfer(); }
