// The disk copy of every still, clip frame and clip audio moved between the program and the
// connected switcher's media pool during the current connection.
//
// A process-wide singleton that is its own worker thread: file tasks (writes, saves, removals,
// clearing) run there first in, first out. The still and clip queues ask for access before each
// transfer and are granted it only while at most kMaxPendingTasks tasks wait, which paces them to
// the disk; they hand every moved item over through TransferCacheAccess. Items are PNG stills
// (APIFrame) and audio clip files (AudioLoadSave), named "%1.cache" in the cache folder; an item's
// file is removed when nothing holds the item any more. Reads return an item only while the pool
// still reports its hash; saves copy a cached file to a user path after checking its hash and
// tell a TransferCacheResult.
//
// The folder comes from the platform path map (per user, IXOR_TRANSFER_CACHE_DIR overrides it);
// each program makes its own run folder in it ("run-XXXXXX", mode 0700) and holds a lock file in
// it for its whole run, so programs of one user never touch each other's items. The cache removes
// only its own item files ("%1.cache") in its own run folder: every setSwitcher empties it of
// them, its end removes them and then the folder when nothing else is in it. Before its first
// task the worker does the same for run folders of the user's whose lock is free (programs that
// ended without it). The given folder itself is never emptied or changed (a user's folder in
// IXOR_TRANSFER_CACHE_DIR keeps its files and mode), and the legacy parent is no longer
// removed. Removal never follows symbolic links.
//
// Reads that decode a file (the pages' thumbnails) run on the cache's own reader pool, never on
// Qt's global one: the cache waits for every reader before it goes, so a reader always finds it.
//
// Locks: the cache's mutex is taken before the worker's, never the other way round; granted() and
// cacheResult() run without either (and granted() without the task's), on the thread that
// triggered them. Tasks and items are released only outside the worker's mutex, because an
// item's destructor queues its own removal.
#pragma once

#include "COMPtr.h"
#include "SwitcherHash.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherAudioAPI.h"
#include "VynSwitcherMediaAPI.h"

#include <QAtomicInt>
#include <QList>
#include <QMap>
#include <QPair>
#include <QSharedPointer>
#include <QString>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

class TransferCacheAccess;
class TransferCacheWorker;

class TransferCacheRequest {
public:
    virtual ~TransferCacheRequest() = default;
    virtual void granted(TransferCacheAccess* access) = 0;
};

class TransferCacheAccess {
public:
    virtual ~TransferCacheAccess() = default;
    // `source`: the file an upload made the item from (empty for a download).
    virtual void writeStill(unsigned int stillIndex, const COMPtr<IVynSwitcherFrame>& frame,
                            const VynSwitcherHash& hash, const QString& source = QString()) = 0;
    virtual void writeClipFrame(unsigned int clipIndex, unsigned int frameIndex, const COMPtr<IVynSwitcherFrame>& frame,
                                const VynSwitcherHash& hash, const QString& source = QString()) = 0;
    virtual void writeAudio(unsigned int clipIndex, const COMPtr<IVynSwitcherAudio>& audio,
                            const VynSwitcherHash& hash, const QString& source = QString()) = 0;
};

class TransferCacheResult {
public:
    virtual ~TransferCacheResult() = default;
    virtual void cacheResult(bool success) = 0;
};

// One cached item; its destructor queues the removal of its file.
//
// An item uploaded from a file remembers that file as it was (size and time of change). When its
// write finds that the file gives exactly the item's content, the cached copy is made from the
// file's own pixels or samples, and a file holds the item when it is that file unchanged or has
// the same pixels or samples as the cached copy: uploading it gives the item again.
class ItemCache {
public:
    ItemCache(TransferCacheWorker* worker, const QString& path, const SwitcherHash& hash,
              const QString& source = QString());
    virtual ~ItemCache();
    ItemCache(const ItemCache&) = delete;
    ItemCache& operator=(const ItemCache&) = delete;

    const QString& path() const { return m_path; }
    const SwitcherHash& hash() const { return m_hash; }
    QString fullPath() const;
    // Writes the cached file, then marks the item written.
    bool write();
    // Whether `file` holds the item as said above; waits (at most kWriteWaitMs) for the item's
    // write, which decides whether its upload's file gives it exactly.
    bool heldBy(const QString& file) const;

    static constexpr int kWriteWaitMs = 10000;

protected:
    // Writes the cached file; `fromSource` tells whether it was made from the upload's file and
    // that file gives exactly the held content.
    virtual bool writeFile(bool& fromSource) = 0;
    // Whether the file has the same pixels or samples as the cached one.
    virtual bool sameContent(const QString& file) const = 0;
    const QString& source() const { return m_source; }

    TransferCacheWorker* const m_worker;
    mutable std::mutex m_mutex; // guards the held frame or audio and the write's outcome

private:
    const QString m_path;
    const SwitcherHash m_hash;
    const QString m_source; // canonical; empty for a download
    qint64 m_sourceSize = -1;
    qint64 m_sourceModified = -1; // ms since the epoch
    mutable std::condition_variable m_writtenChanged;
    bool m_written = false;
    bool m_sourceHolds = false;
};

// A still or clip frame, held in memory until written.
class FrameCache : public ItemCache {
public:
    FrameCache(TransferCacheWorker* worker, const QString& path, const SwitcherHash& hash,
               const COMPtr<IVynSwitcherFrame>& frame, const QString& source = QString());
    // The held frame, else one made from the file (null when it cannot be read).
    COMPtr<IVynSwitcherFrame> read() const;

protected:
    bool writeFile(bool& fromSource) override;
    bool sameContent(const QString& file) const override;

private:
    COMPtr<IVynSwitcherFrame> m_frame;
};

// A clip's audio, held in memory until written.
class AudioCache : public ItemCache {
public:
    AudioCache(TransferCacheWorker* worker, const QString& path, const SwitcherHash& hash,
               const COMPtr<IVynSwitcherAudio>& audio, const QString& source = QString());
    bool isHeld() const;

protected:
    bool writeFile(bool& fromSource) override;
    bool sameContent(const QString& file) const override;

private:
    COMPtr<IVynSwitcherAudio> m_audio;
};

struct TransferCacheTask {
    enum Kind { WriteStill = 0, WriteClipFrame = 1, WriteAudio = 2, SaveFrame = 3, SaveAudio = 4, RemoveFile = 5,
                ClearCache = 6 };

    int kind = -1;
    QString path;        // file name inside the cache folder
    QString destination; // user path of a save
    QSharedPointer<ItemCache> item;
    SwitcherHash hash;
    int index = -1;
    int secondIndex = -1;
    TransferCacheResult* result = nullptr; // not owned
    // Orders a cancellation against the report; recursive, so a result may cancel its own task.
    // (Standard locks throughout, which the thread sanitizer sees, unlike Qt's.)
    std::recursive_mutex mutex;
    bool cancelled = false;
};

class TransferCacheWorker : public QThread {
    Q_OBJECT
public:
    ~TransferCacheWorker() override;

    // Dropped while no switcher is set, except ClearCache; otherwise appended and the thread woken.
    void queueTask(const QSharedPointer<TransferCacheTask>& task);
    void cancelTask(const QSharedPointer<TransferCacheTask>& task);
    // Waiting tasks, not counting the one being executed.
    int taskCount() const;

    const QString& cacheFolder() const { return m_cacheFolder; }
    COMPtr<IVynSwitcher> switcher() const;
    COMPtr<IVynSwitcherMediaPool> mediaPool() const;

    // The folder the cache was given (its parent of run folders).
    const QString& rootFolder() const { return m_root; }

    // A file or a link (itself, never followed) is deleted; a folder is not. A missing path counts
    // as removed.
    static bool removePath(const QString& path);
    // Creates the folders of both paths, then copies; fails when the destination exists.
    static bool copyFile(const QString& source, const QString& destination);

protected:
    // root: the folder whose run folder of this program is made now, before the thread starts.
    explicit TransferCacheWorker(const QString& root);
    // Starts the thread; the most derived constructor calls it once it is complete.
    void startWorker();
    void stopWorker();

    void run() override;
    virtual void setSwitcher(IVynSwitcher* switcher);
    // Called on the worker thread under the task's mutex for a task that was not cancelled.
    virtual void taskComplete(const QSharedPointer<TransferCacheTask>& task, bool result) = 0;
    // Called on the worker thread after such a task, outside every lock.
    virtual void taskEnded() {}

private:
    bool execute(TransferCacheTask& task);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherMediaPool> m_pool;
    bool m_stop = false;
    QList<QSharedPointer<TransferCacheTask>> m_tasks;
    int m_lockFd = -1; // held for the run: the run folder has a live owner
    const QString m_root;
    const QString m_cacheFolder;
};

class TransferCache : public TransferCacheWorker, public TransferCacheAccess {
    Q_OBJECT
public:
    static constexpr int kMaxPendingTasks = 2;

    // The singleton, made on first use; it stops and goes when the application object goes, so a
    // restart of the application makes a new one.
    static TransferCache* getInstance();
    // Ends the singleton now if there is one, as the application object's end does: its worker
    // stops and its readers finish. A later getInstance() makes a new one.
    static void endInstance();
    // Stops the singleton's worker and readers if there is one and keeps it: for a process that
    // ends without its application object's end, so nothing of the cache runs while exit destroys
    // the globals. It takes no more work.
    static void stopInstance();

    // A cache on the platform path map's folders (tests make their own).
    TransferCache();
    ~TransferCache() override;

    void setSwitcher(IVynSwitcher* switcher) override;
    // A request that already waits keeps its place.
    void requestAccess(TransferCacheRequest* request);
    // Takes a request that waits off the list, so no grant goes to a requester that stopped
    // waiting while another waits; a grant already on its way is not called back.
    void withdrawAccess(TransferCacheRequest* request);

    void writeStill(unsigned int stillIndex, const COMPtr<IVynSwitcherFrame>& frame, const VynSwitcherHash& hash,
                    const QString& source = QString()) override;
    void writeClipFrame(unsigned int clipIndex, unsigned int frameIndex, const COMPtr<IVynSwitcherFrame>& frame,
                        const VynSwitcherHash& hash, const QString& source = QString()) override;
    void writeAudio(unsigned int clipIndex, const COMPtr<IVynSwitcherAudio>& audio, const VynSwitcherHash& hash,
                    const QString& source = QString()) override;

    // Whether `file` holds what the slot, frame or audio holds now, as a file uploaded during this
    // connection or one of the same content (ItemCache::heldBy). Runs on the calling thread and
    // may wait for the item's write.
    bool stillHeldBy(unsigned int stillIndex, const QString& file);
    bool clipFrameHeldBy(unsigned int clipIndex, unsigned int frameIndex, const QString& file);
    bool audioHeldBy(unsigned int clipIndex, const QString& file);

    // Null, and nothing reported, without a switcher, for an invalid slot or clip, an unreadable
    // hash or nothing cached.
    QSharedPointer<TransferCacheTask> saveStill(unsigned int stillIndex, const QString& path,
                                                TransferCacheResult* result);
    QSharedPointer<TransferCacheTask> saveClipFrame(unsigned int clipIndex, unsigned int frameIndex,
                                                    const QString& path, TransferCacheResult* result);
    QSharedPointer<TransferCacheTask> saveAudio(unsigned int clipIndex, const QString& path,
                                                TransferCacheResult* result);
    // After it returns the task's result is never told; one that is being told is waited for.
    void cancel(QSharedPointer<TransferCacheTask>& task);

    // Where the reads below run off the main thread; drained before the cache goes.
    QThreadPool* readerPool() { return &m_readers; }

    // Reads may load the file on the calling thread.
    COMPtr<IVynSwitcherFrame> getStill(unsigned int stillIndex);
    COMPtr<IVynSwitcherFrame> getClipFrame(unsigned int clipIndex, unsigned int frameIndex);
    bool hasClipAudio(unsigned int clipIndex);

protected:
    void taskComplete(const QSharedPointer<TransferCacheTask>& task, bool result) override;
    void taskEnded() override;

private:
    void tryGrantAccess();
    QString getUniquePath();
    COMPtr<IVynSwitcherClip> clipLocked(unsigned int clipIndex) const;
    // The cached item of a still, clip frame or clip audio while it holds what the switcher holds
    // (same hash), else null. Callers hold m_cacheMutex.
    QSharedPointer<FrameCache> currentStillLocked(unsigned int stillIndex) const;
    QSharedPointer<FrameCache> currentClipFrameLocked(unsigned int clipIndex, unsigned int frameIndex) const;
    QSharedPointer<AudioCache> currentAudioLocked(unsigned int clipIndex) const;

    std::mutex m_cacheMutex;
    COMPtr<IVynSwitcher> m_cacheSwitcher;
    COMPtr<IVynSwitcherMediaPool> m_cachePool;
    COMPtr<IVynSwitcherStills> m_stills;
    QAtomicInt m_counter;
    QMap<int, QSharedPointer<FrameCache>> m_stillItems;
    QMap<QPair<int, int>, QSharedPointer<FrameCache>> m_clipFrameItems;
    QMap<int, QSharedPointer<AudioCache>> m_audioItems;
    QList<TransferCacheRequest*> m_requests;
    QThreadPool m_readers;
};
