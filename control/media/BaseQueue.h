// The common part of the still queue and the clip queues.
//
// Holds the switcher and its media pool, loads image files into switcher frames on the global
// thread pool, runs the 15 ms progress timer and asks the transfer cache for access before each
// transfer (each clip frame). A transfer begins only when the media-pool lock is held, cache access
// has been granted and, for an upload, the file has been loaded: each of the three events calls
// tryBeginTransfer(), so whichever arrives last starts it.
//
// Every queue of the transfer engine shares one recursive mutex, handed in by its owner, so the
// lock order is the same on every path (a receiver of `complete` may queue again on any thread).
// The timer, the loaders' watchers and the slots belong to the queue's (the main) thread; loads
// may be started from any thread, and only the newest load's result is ever read.
//
// A lock request the switcher never grants ends the head transfer once lockTimeout() has passed
// (60 s unless set otherwise), so another client holding the lock cannot stall the queue for ever.
#pragma once

#include "APIMediaPool.h"
#include "APISwitcher.h"
#include "COMPtr.h"
#include "TransferCache.h"
#include "TransferLock.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherMediaAPI.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <mutex>

// Tests may see each read of whether a load has ended, with what it found, on the reading thread
// and outside the load's lock (so the observer may let the load end before the reader goes on).
void setLoadEndReadObserverForTesting(std::function<void(bool ended)> observer);
void loadEndRead(bool ended);

// The result of one background load, handed over under its own lock (the future only signals).
template <class T>
struct QueueLoad {
    std::mutex mutex;
    bool done = false;
    COMPtr<T> result;
    QString error; // why there is no result

    void set(const COMPtr<T>& r, const QString& why = QString())
    {
        std::lock_guard<std::mutex> lock(mutex);
        result = r;
        error = why;
        done = true;
    }
    QString why()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return error;
    }
    bool finished()
    {
        bool ended = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ended = done;
        }
        loadEndRead(ended);
        return ended;
    }
    COMPtr<T> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return done ? result : COMPtr<T>();
    }
};

class BaseQueue : public QObject, public TransferCacheRequest {
    Q_OBJECT
public:
    static constexpr int kProgressInterval = 15; // ms
    static constexpr int kDefaultLockTimeout = 60000; // ms

    explicit BaseQueue(std::recursive_mutex& mutex, QObject* parent = nullptr);
    ~BaseQueue() override;

    virtual void setInterface(IVynSwitcher* switcher);

    // Runs on a pool thread: the image file as a frame of the switcher's current video mode, or
    // null on any failure (`error` then says why).
    static COMPtr<IVynSwitcherFrame> loadFrame(COMPtr<IVynSwitcher> switcher, const QUrl& url,
                                               QString* error = nullptr);

    // How long a lock request may wait for the switcher's grant (ms); for every queue.
    static int lockTimeout();
    static void setLockTimeout(int ms);

    void granted(TransferCacheAccess* access) override;

signals:
    void cacheAccessGranted(TransferCacheAccess* access);

public slots:
    virtual void onUpdateProgress() = 0;
    void onLoadEnded();
    void onCacheAccessGranted(TransferCacheAccess* access);

protected:
    virtual void tryBeginTransfer() = 0;

    // Starts loading the file; the load before it is abandoned.
    void beginLoadFrame(const QUrl& url);
    bool loadFrameEnded() const;
    COMPtr<IVynSwitcherFrame> loadedFrame() const;
    // Why the ended load gave no frame, with the file's name.
    QString loadFrameError() const;
    // Forgets the current load, so no finished load is taken for the next transfer.
    void abandonLoadFrame();

    void requestCacheAccess();
    // The head transfer ended: its request, when not granted yet, leaves the cache's list, or its
    // grant would later go to this queue in place of one that waits.
    void withdrawCacheRequest();
    TransferCacheAccess* cacheAccess() const { return m_cacheAccess; }

    // Watches a future from the queue's thread (a queued call from any other), unless the load
    // it belongs to has been replaced meanwhile.
    void watch(QFutureWatcher<void>& watcher, const QFuture<void>& future, const quint64& current,
               quint64 generation);

    // The lock wait of the derived queues: started with a request, checked by the timer.
    void startLockWait() { m_lockWait.start(); }
    bool lockWaitExpired() const { return m_lockWait.isValid() && m_lockWait.elapsed() > lockTimeout(); }
    void stopLockWait() { m_lockWait.invalidate(); }

    // The media-pool lock. ask hands a new lock to the pool; when it refuses, no lock is kept.
    // False also while a lock is asked for or held.
    bool requestLock(const std::function<bool(TransferLock*)>& ask);
    // Gives the lock back through giveBack; false when there was none.
    bool releaseLock(const std::function<void(TransferLock*)>& giveBack);
    // Called once the switcher grants the lock asked for last.
    virtual void lockGranted() = 0;

    std::recursive_mutex& m_mutex;
    APISwitcher m_switcher;
    APIMediaPoolCallback m_mediaPool;
    TransferLock* m_lock = nullptr;
    bool m_lockHeld = false;

private slots:
    void onLockObtained(COMPtr<TransferLock> lock);

private:
    QTimer m_progressTimer;
    QFutureWatcher<void> m_frameLoader;
    std::shared_ptr<QueueLoad<IVynSwitcherFrame>> m_frameLoad; // the current load, or none
    quint64 m_frameGeneration = 0;
    TransferCacheAccess* m_cacheAccess = nullptr;
    QElapsedTimer m_lockWait;
};
