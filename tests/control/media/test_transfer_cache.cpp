// The transfer cache against the simulated switcher: stills, clip frames and clip audio that the
// real library moved become "%1.cache" files in a private folder; reads, saves, replacement and
// clearing; the worker's task order, cancellation and the grant rule with the worker held busy.
#include "APIFrame.h"
#include "AudioLoadSave.h"
#include "IUnknownImpl.h"
#include "LockObtained.h"
#include "MediaTestSupport.h"
#include "TransferCache.h"
#include "VynCommonQt.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include "TestFolder.h"

using mediatest::run;
using mediatest::runText;
using testsupport::waitUntil;

namespace {

using LockWaiter = testsupport::LockObtained;

// The last transfer outcome of a stills or clip callback.
struct Outcome {
    // Guards the three fields below. The library's callback writes them, possibly on a thread of
    // its own, while the test polls.
    std::mutex mutex;
    // Zero stands for "no outcome since clear()", which is what Mover::transfer waits on.
    uint32_t event = 0;
    COMPtr<IVynSwitcherFrame> frame;
    COMPtr<IVynSwitcherAudio> audio;

    // Other notifications are dropped, so progress or state events cannot end a wait. The media
    // and the event change under one lock: whoever sees a non-zero event also finds the frame or
    // audio that came with it.
    void set(uint32_t e, IVynSwitcherFrame* f, IVynSwitcherAudio* a)
    {
        if (e != kVynMediaPoolEventTransferCompleted && e != kVynMediaPoolEventTransferFailed &&
            e != kVynMediaPoolEventTransferCancelled)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        frame = COMPtr<IVynSwitcherFrame>(f);
        audio = COMPtr<IVynSwitcherAudio>(a);
        event = e;
    }
    // Despite its name it leaves the event in place. Mover::transfer reads it twice, once to see
    // that something arrived and once to see what.
    uint32_t take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return event;
    }
    // Has to run before a transfer starts. A leftover event would end the next wait at once and
    // hand out the previous frame.
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        event = 0;
        frame.reset();
        audio.reset();
    }
};

// Reference counted, so it is made with new and given up with Release, not delete. Mover keeps one
// reference for its whole life.
class StillsSink : public IUnknownImpl<IVynSwitcherStillsCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e, IVynSwitcherFrame* f, int) override
    {
        outcome.set(e, f, nullptr);
        return S_OK;
    }
    Outcome outcome;
};

// Frame and audio transfers of a clip report into the same Outcome, so a clip can have just one
// transfer under way at a time.
class ClipSink : public IUnknownImpl<IVynSwitcherClipCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e, IVynSwitcherFrame* f, int, IVynSwitcherAudio* a, int) override
    {
        outcome.set(e, f, a);
        return S_OK;
    }
    Outcome outcome;
};

// Moves media through the library under the store's lock, as the queues do.
class Mover {
public:
    // Expects a pool with at least two clips, as each one is used right after GetClip without a
    // check.
    explicit Mover(IVynSwitcherMediaPool* pool) : m_pool(pool)
    {
        pool->GetStills(m_stills.out());
        m_stillsSink = new StillsSink;
        m_stills->AddCallback(m_stillsSink);
        for (uint32_t i = 0; i < 2; ++i) {
            pool->GetClip(i, m_clips[i].out());
            m_clipSinks[i] = new ClipSink;
            m_clips[i]->AddCallback(m_clipSinks[i]);
        }
    }
    // The callbacks are removed before their references are released, so that the pool stops
    // calling them first. The pool must still be alive here, and the fixture's TearDown sees to
    // that.
    ~Mover()
    {
        m_stills->RemoveCallback(m_stillsSink);
        m_stillsSink->Release();
        for (int i = 0; i < 2; ++i) {
            m_clips[i]->RemoveCallback(m_clipSinks[i]);
            m_clipSinks[i]->Release();
        }
    }
    IVynSwitcherStills* stills() const { return m_stills.get(); }
    IVynSwitcherClip* clip(int i) const { return m_clips[i].get(); }

    // The hash starts as zeros, so when the pool writes nothing the caller gets a zero hash, the
    // same value that stands for an empty slot.
    VynSwitcherHash stillHash(uint32_t index)
    {
        VynSwitcherHash h{};
        m_stills->GetHash(index, &h);
        return h;
    }
    VynSwitcherHash audioHash(int clip)
    {
        VynSwitcherHash h{};
        m_clips[clip]->GetAudioHash(&h);
        return h;
    }
    VynSwitcherHash frameHash(int clip, uint32_t frame)
    {
        VynSwitcherHash h{};
        m_clips[clip]->GetFrameHash(frame, &h);
        return h;
    }

    // Each returns the hash the pool reports afterwards (zero on failure).
    VynSwitcherHash uploadStill(uint32_t index, const COMPtr<IVynSwitcherFrame>& frame)
    {
        // Read before the upload so that the wait below can tell the new content from the old when
        // a slot is replaced.
        const VynSwitcherHash before = stillHash(index);
        AdaptableString name(QStringLiteral("Still"));
        if (!transfer(m_stills.get(), m_stillsSink->outcome, [&] { return m_stills->Upload(index, name, frame.get()); }))
            return {};
        // The pool's hash can lag behind the completion event, so this waits until it is both
        // changed and non-zero. Uploading the content the slot already holds changes nothing; the
        // wait then runs its full 5 seconds and the old hash is returned.
        waitUntil([&] { return stillHash(index) != before && !SwitcherHash(stillHash(index)).isZero(); }, 5000);
        return stillHash(index);
    }
    COMPtr<IVynSwitcherFrame> downloadStill(uint32_t index)
    {
        if (!transfer(m_stills.get(), m_stillsSink->outcome, [&] { return m_stills->Download(index); }))
            return {};
        // The frame is copied out under the outcome's lock, after transfer() has reported
        // completion. A failed download gives a null pointer instead.
        std::lock_guard<std::mutex> lock(m_stillsSink->outcome.mutex);
        return m_stillsSink->outcome.frame;
    }
    VynSwitcherHash uploadClipFrame(int clip, uint32_t frameIndex, const COMPtr<IVynSwitcherFrame>& frame)
    {
        IVynSwitcherClip* c = m_clips[clip].get();
        AdaptableString name(QStringLiteral("Clip"));
        if (!transfer(c, m_clipSinks[clip]->outcome, [&] {
                const HRESULT r = c->UploadFrame(frameIndex, frame.get());
                return r;
            }))
            return {};
        // transfer() has already released its lock, and marking the clip valid needs one of its
        // own.
        auto* lock = new LockWaiter;
        c->Lock(lock);
        waitUntil([&] { return lock->obtained.load(); });
        // The clip is declared to hold everything up to this frame: index 0 gives a count of 1,
        // index 4 a count of 5. Frames therefore have to be uploaded in rising order.
        c->SetValid(name, frameIndex + 1);
        c->Unlock(lock);
        lock->Release();
        waitUntil([&] {
            bool valid = false;
            return c->IsValid(&valid) == S_OK && valid && !SwitcherHash(frameHash(clip, frameIndex)).isZero();
        });
        return frameHash(clip, frameIndex);
    }
    VynSwitcherHash uploadAudio(int clip, const COMPtr<IVynSwitcherAudio>& audio)
    {
        IVynSwitcherClip* c = m_clips[clip].get();
        const VynSwitcherHash before = audioHash(clip);
        AdaptableString name(QStringLiteral("Audio"));
        if (!transfer(c, m_clipSinks[clip]->outcome, [&] { return c->UploadAudio(name, audio.get()); }))
            return {};
        // Validity alone is not enough when audio is replaced, because the clip is valid already
        // and would still report the old hash.
        waitUntil([&] {
            bool valid = false;
            return c->IsAudioValid(&valid) == S_OK && valid && audioHash(clip) != before;
        });
        return audioHash(clip);
    }
    COMPtr<IVynSwitcherAudio> downloadAudio(int clip)
    {
        IVynSwitcherClip* c = m_clips[clip].get();
        if (!transfer(c, m_clipSinks[clip]->outcome, [&] { return c->DownloadAudio(); }))
            return {};
        std::lock_guard<std::mutex> lock(m_clipSinks[clip]->outcome.mutex);
        return m_clipSinks[clip]->outcome.audio;
    }

private:
    // Takes the lock, clears the old outcome, starts the move and waits up to 15 seconds for its
    // end. It works for stills and clips alike, since both have Lock and Unlock. The result is
    // true for a completed transfer alone; failed, cancelled and timed out all give false.
    template <class Store, class Start>
    bool transfer(Store* store, Outcome& outcome, Start start)
    {
        auto* lock = new LockWaiter;
        bool ok = store->Lock(lock) == S_OK && waitUntil([&] { return lock->obtained.load(); });
        outcome.clear();
        ok = ok && start() == S_OK && waitUntil([&] { return outcome.take() != 0; }, 15000) &&
             outcome.take() == kVynMediaPoolEventTransferCompleted;
        // Reached on each path, so a failed or late transfer does not keep the store locked for
        // the next one.
        store->Unlock(lock);
        lock->Release();
        return ok;
    }

    IVynSwitcherMediaPool* m_pool;
    COMPtr<IVynSwitcherStills> m_stills;
    COMPtr<IVynSwitcherClip> m_clips[2];
    StillsSink* m_stillsSink = nullptr;
    ClipSink* m_clipSinks[2] = {};
};

// A save's result: counts and keeps the last value.
class Recorder : public TransferCacheResult {
public:
    void cacheResult(bool success) override
    {
        // The value is stored before the count goes up. A test that sees told == 1 then reads the
        // value belonging to that report.
        value = success;
        ++told;
    }
    std::atomic<int> told{0};
    std::atomic<bool> value{false};
};

// A result that holds the worker inside its report until released.
class Gate : public TransferCacheResult {
public:
    void cacheResult(bool) override
    {
        // Set before the wait, so a test that sees it knows the worker is inside this report and
        // will start no other task until release().
        entered = true;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_open; });
        // The number drawn from the shared counter fixes when the report ended in relation to
        // other threads. The pointer must be set before the task is queued, as it is used without
        // a check.
        reportEnd = ++*sequence;
        ++told;
    }
    // May be called before the worker arrives: the wait tests m_open first, so an early release is
    // not lost. A gate does not close again and serves one task.
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }
    std::atomic<bool> entered{false};
    std::atomic<int> told{0};
    std::atomic<int> reportEnd{0};
    std::atomic<int>* sequence = nullptr;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// Counts its grants atomically, as they come on the asking thread when the cache is idle and from
// the worker otherwise. A follow-up in then has to be set before the request is made.
class Request : public TransferCacheRequest {
public:
    void granted(TransferCacheAccess* access) override
    {
        ++grants;
        if (then)
            then(access);
    }
    std::atomic<int> grants{0};
    std::function<void(TransferCacheAccess*)> then;
};

// Gives each case a private folder but leaves connect() and the creation of the cache to the case,
// because some have to prepare folders first.
class TransferCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::sharedApp("test_control_media_cache");
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath("cache");
        // Set before a case creates its cache, so the cache works below the temporary folder and
        // not in the user's own.
        qputenv("IXOR_TRANSFER_CACHE_DIR", m_folder.toUtf8());
    }
    void TearDown() override
    {
        // The order matters: the cache uses the session's switcher and the mover has callbacks
        // registered in its pool, so both go before the session does.
        m_cache.reset();
        m_mover.reset();
        m_session.reset();
        qunsetenv("IXOR_TRANSFER_CACHE_DIR");
    }
    void connect()
    {
        m_session = std::make_unique<mediatest::PoolSession>();
        ASSERT_TRUE(m_session->ok()) << m_session->error();
        m_mover = std::make_unique<Mover>(m_session->pool());
    }
    // The cache's own run folder, and the item files in it.
    QString own() const { return m_cache->cacheFolder(); }
    QStringList cacheFiles() const
    {
        // Hidden and system entries are listed too, so a leftover temporary file would spoil a
        // count. Sorting by name lets two listings be compared directly, and the run folder's own
        // lock file does not count as an item.
        QStringList files =
            QDir(own()).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        files.removeAll(QStringLiteral("owner.lock"));
        return files;
    }
    // The name of the one cache file that exists once the worker is idle.
    bool idle() const { return m_cache->taskCount() == 0; }
    // Runs a marker task through the worker and waits for its report: every earlier task is done.
    bool drain()
    {
        // The marker lives on this stack frame while the task points to it, so the function must
        // not return with the task still queued.
        Recorder marker;
        auto task = QSharedPointer<TransferCacheTask>::create();
        // Removing a file that does not exist costs nothing and still ends in a report, which
        // makes it a marker that leaves the cache as it was.
        task->kind = TransferCacheTask::RemoveFile;
        task->path = QStringLiteral("marker");
        task->result = &marker;
        m_cache->queueTask(task);
        const bool done = waitUntil([&] { return marker.told.load() == 1; }, 15000);
        if (!done) {
            // After a timeout the cancel takes the marker away from the worker; it also waits for
            // a report that is already running.
            m_cache->cancel(task);
        }
        return done;
    }
    // The file is named after the colour in hex, so qRgba(220, 30, 30, 255) becomes pffdc1e1e.png.
    // It lies outside the cache folder and does not count as an item.
    COMPtr<IVynSwitcherFrame> pictureFrame(QRgb colour)
    {
        const QString png = m_dir.filePath(QStringLiteral("p%1.png").arg(colour, 0, 16));
        QImage picture(320, 180, QImage::Format_ARGB32);
        picture.fill(colour);
        picture.save(png);
        APIFrame frame(m_session->root());
        EXPECT_TRUE(frame.fromFile(png));
        return frame.frame();
    }
    // A quarter of a second at 48 kHz is 12,000 sample frames. Different frequencies give
    // different samples and so different hashes.
    COMPtr<IVynSwitcherAudio> toneAudio(int frequency)
    {
        const QString wav = m_dir.filePath(QStringLiteral("t%1.wav").arg(frequency));
        EXPECT_TRUE(run("sox", {"-r", "48000", "-c", "2", "-n", wav, "synth", "0.25", "sine", QString::number(frequency)}));
        COMPtr<IVynSwitcherAudio> audio;
        EXPECT_TRUE(AudioLoadSave::load(wav, m_session->pool(), 0, audio));
        return audio;
    }

    QTemporaryDir m_dir;
    QString m_folder;
    std::unique_ptr<mediatest::PoolSession> m_session;
    std::unique_ptr<Mover> m_mover;
    std::unique_ptr<TransferCache> m_cache;
};

// Uses lstat, so a link is described itself and not its target. The mask removes the file type,
// and a missing path gives 0, which matches none of the expected modes.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A run folder as a program of the user's leaves it: its marked lock file and item files.
QString runFolder(const QString& root, const char* name, const QStringList& files)
{
    const QString folder = root + QLatin1Char('/') + QLatin1String(name);
    // mkpath also creates a missing root, which the folder outside the cache relies on.
    QDir().mkpath(folder);
    // This text marks the folder as a cache's own. In the test below run-zzzzzz has an owner.lock
    // with other content and must be kept for that reason.
    mediatest::writeAll(folder + "/owner.lock", "IXOR transfer cache run folder\n");
    for (const QString& f : files)
        mediatest::writeAll(folder + QLatin1Char('/') + f, "item");
    return folder;
}

// IXOR_TRANSFER_CACHE_DIR names a folder of the user's: nothing in it is removed and its mode
// stays, at the start and at the end (a folder of the run folders' form without their mark too). The cache works in a run folder of its own (mode 0700) and
// takes that away at its end. What programs that ended left (run folders whose lock is free) goes
// before the first task, a user's file put into one keeps it; the run folder of a program that
// still runs (its lock held) and a link are left alone.
TEST_F(TransferCacheTest, AUsersFolderKeepsItsFilesAndOnlyEndedRunsAreCleared)
{
    // Each entry tempts the clearing in its own way: an item-like name directly in the root, a
    // hidden file, a subfolder, and a folder named like a run folder but without the mark.
    const QStringList users = {"notes.txt", "sub/grade.png", "1234.cache", ".hidden", "run-zzzzzz/owner.lock"};
    ASSERT_TRUE(testsupport::madeFolder(m_folder + "/sub"));
    ASSERT_TRUE(testsupport::madeFolder(m_folder + "/run-zzzzzz"));
    for (const QString& f : users)
        ASSERT_TRUE(mediatest::writeAll(m_folder + QLatin1Char('/') + f, "mine"));
    // Set explicitly because the umask would otherwise decide the mode that is compared later.
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder).constData(), 0755), 0);
    const QString ended = runFolder(m_folder, "run-Ab12Cd", {"1.cache", "2.cache"});
    const QString endedWithUsers = runFolder(m_folder, "run-Cd34Ef", {"3.cache", "keep.txt"});
    const QString live = runFolder(m_folder, "run-Ef56Gh", {"4.cache"});
    const int held = ::open(QFile::encodeName(live + "/owner.lock").constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // flock belongs to the open file description. The cache opens the file by itself, so it meets
    // this lock as it would one held by another program, although both are in one process.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // The link's target is a perfectly valid ended run. If the clearing followed links, 5.cache
    // would be lost.
    const QString outside = runFolder(m_dir.filePath("outside"), "run-Gh78Ij", {"5.cache"});
    ASSERT_TRUE(QFile::link(outside, m_folder + "/run-Gh78Ij"));

    connect();
    // Created after all folders are in place, since what ended runs left is cleared at the start.
    m_cache = std::make_unique<TransferCache>();
    const QString mine = own();
    ASSERT_FALSE(mine.isEmpty());
    EXPECT_EQ(QFileInfo(mine).absolutePath(), m_folder);
    EXPECT_EQ(modeOf(mine), mode_t(0700));
    m_cache->setSwitcher(m_session->root());
    // The clearing comes before the first task, so once the marker has reported, the checks on the
    // old folders can no longer be too early.
    ASSERT_TRUE(drain());
    m_cache->writeStill(1, pictureFrame(qRgba(220, 30, 30, 255)), m_mover->uploadStill(1, pictureFrame(qRgba(220, 30, 30, 255))));
    ASSERT_TRUE(drain());
    EXPECT_EQ(cacheFiles().size(), 1);

    EXPECT_FALSE(QFileInfo::exists(ended)) << "an ended run's folder goes";
    // The item goes but keep.txt holds its folder in place, unlike the first ended run, which
    // disappears entirely.
    EXPECT_FALSE(QFileInfo::exists(endedWithUsers + "/3.cache"));
    EXPECT_TRUE(QFileInfo::exists(endedWithUsers + "/keep.txt"));
    EXPECT_TRUE(QFileInfo::exists(live + "/4.cache")) << "a live program's item stays";
    EXPECT_TRUE(QFileInfo::exists(outside + "/5.cache"));
    EXPECT_TRUE(QFileInfo(m_folder + "/run-Gh78Ij").isSymLink());
    for (const QString& f : users)
        EXPECT_TRUE(QFileInfo(m_folder + QLatin1Char('/') + f).isFile()) << f.toStdString();
    EXPECT_EQ(modeOf(m_folder), mode_t(0755)) << "the user's folder keeps its mode";

    m_cache.reset();
    EXPECT_FALSE(QFileInfo::exists(mine)) << "the run folder goes at the end";
    for (const QString& f : users)
        EXPECT_TRUE(QFileInfo(m_folder + QLatin1Char('/') + f).isFile()) << f.toStdString();
    EXPECT_TRUE(QFileInfo::exists(live + "/4.cache"));
    EXPECT_EQ(modeOf(m_folder), mode_t(0755));
    ::close(held);
}

// Two programs of one user on the default folder (each its own TMPDIR): the second one's start,
// its connection (which empties its cache) and its end leave the first one's items, which it
// still reads, and a user's file beside the cache folder stays.
TEST_F(TransferCacheTest, TwoProgramsOfOneUserKeepEachOthersCache)
{
    qunsetenv("IXOR_TRANSFER_CACHE_DIR");
    QTemporaryDir xdg;
    qputenv("XDG_CACHE_HOME", xdg.path().toUtf8());
    // The file lies one level above the Cache folder, in the place the path map calls
    // LegacyTransferCache, so clearing up there must spare it too.
    const QString beside = xdg.path() + "/ixor/Vovuvazar/notes.txt";
    ASSERT_TRUE(testsupport::madeFolder(QFileInfo(beside).path()));
    ASSERT_TRUE(mediatest::writeAll(beside, "mine"));

    connect();
    m_cache = std::make_unique<TransferCache>();
    m_cache->setSwitcher(m_session->root());
    const COMPtr<IVynSwitcherFrame> red = pictureFrame(qRgba(220, 30, 30, 255));
    m_cache->writeStill(1, red, m_mover->uploadStill(1, red));
    ASSERT_TRUE(drain());
    const QStringList firstFiles = cacheFiles();
    ASSERT_EQ(firstFiles.size(), 1);

    {
        // A second cache in this process plays the other program. It shares the root folder but
        // has to work in a run folder of its own.
        auto second = std::make_unique<TransferCache>();
        EXPECT_NE(second->cacheFolder(), own());
        EXPECT_EQ(second->rootFolder(), m_cache->rootFolder());
        second->setSwitcher(m_session->root());
        // Taking the switcher away empties a cache just as handing one over does, so the first
        // cache's items are put to the test twice.
        second->setSwitcher(nullptr);
        TransferCache* other = second.get();
        ASSERT_TRUE(waitUntil([&] { return other->taskCount() == 0; }, 15000));
        ASSERT_TRUE(drain());
        EXPECT_EQ(cacheFiles(), firstFiles) << "the second program's start and connection";
    }
    ASSERT_TRUE(drain());
    EXPECT_EQ(cacheFiles(), firstFiles) << "the second program's end";
    // Reading the still shows that the file is intact, where the listing shows merely that it is
    // there.
    EXPECT_TRUE(m_cache->getStill(1));
    EXPECT_TRUE(QFileInfo(beside).isFile());
    m_cache.reset();
    EXPECT_TRUE(QFileInfo(beside).isFile());
    qunsetenv("XDG_CACHE_HOME");
}

TEST_F(TransferCacheTest, MovedItemsBecomeCacheFilesReadWhileThePoolKeepsTheirHash)
{
    connect();
    m_cache = std::make_unique<TransferCache>();
    m_cache->setSwitcher(m_session->root());

    // A still uploaded, then downloaded again: the second write replaces the first item.
    const COMPtr<IVynSwitcherFrame> red = pictureFrame(qRgba(220, 30, 30, 255));
    const VynSwitcherHash stillHash = m_mover->uploadStill(1, red);
    ASSERT_FALSE(SwitcherHash(stillHash).isZero());
    m_cache->writeStill(1, red, stillHash);
    // Writes are carried out by the worker, so the folder can be listed after the queue has been
    // drained.
    ASSERT_TRUE(drain());
    const QStringList first = cacheFiles();
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(first[0].endsWith(".cache"));
    EXPECT_TRUE(APIFrame::validateFile(own() + "/" + first[0], stillHash));
    QByteArray check;
    EXPECT_TRUE(run("pngcheck", {"-v", own() + "/" + first[0]}, &check)) << check.constData();
    // pngcheck -v lists a file's chunks by name. The lower-case first letter makes ixOR an
    // ancillary chunk, so other PNG readers can skip it.
    EXPECT_TRUE(check.contains("ixOR")) << check.constData();
    EXPECT_TRUE(m_cache->getStill(1)) << "read back from the file";

    const COMPtr<IVynSwitcherFrame> downloaded = m_mover->downloadStill(1);
    ASSERT_TRUE(downloaded);
    m_cache->writeStill(1, downloaded, m_mover->stillHash(1));
    ASSERT_TRUE(drain());
    const QStringList second = cacheFiles();
    ASSERT_EQ(second.size(), 1) << second.join(' ').toStdString();
    // Each write gets a file name of its own, even for the same slot. The new file does not
    // overwrite the old one, which has to be removed separately.
    EXPECT_NE(second[0], first[0]) << "the replaced item's file went";
    EXPECT_TRUE(m_cache->getStill(1));
    EXPECT_FALSE(m_cache->getStill(0)) << "nothing cached";
    EXPECT_FALSE(m_cache->getStill(99)) << "no such slot";

    // A clip frame.
    const COMPtr<IVynSwitcherFrame> green = pictureFrame(qRgba(20, 200, 60, 255));
    const VynSwitcherHash frameHash = m_mover->uploadClipFrame(0, 0, green);
    ASSERT_FALSE(SwitcherHash(frameHash).isZero());
    m_cache->writeClipFrame(0, 0, green, frameHash);
    ASSERT_TRUE(drain());
    EXPECT_EQ(cacheFiles().size(), 2);
    EXPECT_TRUE(m_cache->getClipFrame(0, 0));
    EXPECT_FALSE(m_cache->getClipFrame(0, 1));
    EXPECT_FALSE(m_cache->getClipFrame(1, 0));

    // Clip audio, uploaded and downloaded.
    const COMPtr<IVynSwitcherAudio> tone = toneAudio(440);
    const VynSwitcherHash audioHash = m_mover->uploadAudio(1, tone);
    ASSERT_FALSE(SwitcherHash(audioHash).isZero());
    m_cache->writeAudio(1, tone, audioHash);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(m_cache->hasClipAudio(1));
    EXPECT_FALSE(m_cache->hasClipAudio(0));
    const COMPtr<IVynSwitcherAudio> back = m_mover->downloadAudio(1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetSize(), tone->GetSize());
    m_cache->writeAudio(1, back, m_mover->audioHash(1));
    ASSERT_TRUE(drain());
    const QStringList files = cacheFiles();
    // One still, one clip frame and one audio item: the second writeAudio replaced the first and
    // did not add a fourth file.
    ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString();
    QString audioFile;
    // The audio file is found by elimination: it is the one of the three that matches neither the
    // still's hash nor the frame's.
    for (const QString& f : files)
        if (!APIFrame::validateFile(own() + "/" + f, m_mover->stillHash(1)) &&
            !APIFrame::validateFile(own() + "/" + f, frameHash))
            audioFile = own() + "/" + f;
    ASSERT_FALSE(audioFile.isEmpty());
    EXPECT_EQ(runText("soxi", {"-t", audioFile}), QStringLiteral("wav"));
    EXPECT_EQ(runText("soxi", {"-b", audioFile}), QStringLiteral("24"));
    EXPECT_TRUE(AudioLoadSave::verify(audioFile, m_session->pool(), m_mover->audioHash(1)));
    EXPECT_TRUE(m_cache->hasClipAudio(1));

    // Once the pool reports another hash, nothing is read.
    ASSERT_EQ(m_mover->stills()->SetInvalid(1), S_OK);
    ASSERT_TRUE(waitUntil([&] { return !m_cache->getStill(1); }));

    // Handing over the switcher again (or none) empties the folder.
    m_cache->setSwitcher(m_session->root());
    ASSERT_TRUE(drain());
    EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(' ').toStdString();
    EXPECT_FALSE(m_cache->getClipFrame(0, 0));
    EXPECT_FALSE(m_cache->hasClipAudio(1));
    // The write may be waiting, running or done when the switcher is taken away. In none of these
    // cases may a file remain.
    m_cache->writeStill(2, red, stillHash);
    m_cache->setSwitcher(nullptr);
    ASSERT_TRUE(waitUntil([&] { return m_cache->taskCount() == 0 && cacheFiles().isEmpty(); }));
    EXPECT_FALSE(m_cache->getStill(2));
}

TEST_F(TransferCacheTest, SavesCopyOnlyWhatThePoolStillHolds)
{
    connect();
    m_cache = std::make_unique<TransferCache>();
    m_cache->setSwitcher(m_session->root());
    const COMPtr<IVynSwitcherFrame> blue = pictureFrame(qRgba(30, 30, 220, 255));
    const VynSwitcherHash stillHash = m_mover->uploadStill(2, blue);
    // There is no drain between the writes and the saves: tasks run in the order they were queued,
    // so each save finds its file written.
    m_cache->writeStill(2, blue, stillHash);
    const VynSwitcherHash frameHash = m_mover->uploadClipFrame(1, 0, blue);
    m_cache->writeClipFrame(1, 0, blue, frameHash);
    const COMPtr<IVynSwitcherAudio> tone = toneAudio(660);
    const VynSwitcherHash audioHash = m_mover->uploadAudio(0, tone);
    m_cache->writeAudio(0, tone, audioHash);

    // The cache outlives these locals, so their reports must all have come in before the case
    // ends; drain() sees to that.
    Recorder still, frame, audio, again;
    // None of these folders exist yet, so the saves have to create the whole path.
    const QString out = m_dir.filePath("profile/new/tree");
    ASSERT_TRUE(m_cache->saveStill(2, out + "/still.png", &still));
    ASSERT_TRUE(m_cache->saveClipFrame(1, 0, out + "/clip/frame0.png", &frame));
    ASSERT_TRUE(m_cache->saveAudio(0, out + "/clip/audio.wav", &audio));
    ASSERT_TRUE(m_cache->saveStill(2, out + "/still.png", &again)) << "queued; the copy finds the file there";
    ASSERT_TRUE(drain());
    EXPECT_EQ(still.told.load(), 1);
    EXPECT_TRUE(still.value.load());
    EXPECT_TRUE(APIFrame::validateFile(out + "/still.png", stillHash));
    EXPECT_TRUE(frame.value.load());
    EXPECT_TRUE(APIFrame::validateFile(out + "/clip/frame0.png", frameHash));
    EXPECT_TRUE(audio.value.load());
    EXPECT_TRUE(AudioLoadSave::verify(out + "/clip/audio.wav", m_session->pool(), audioHash));
    EXPECT_EQ(again.told.load(), 1);
    EXPECT_FALSE(again.value.load()) << "the destination existed";

    // Nothing cached, no slot, no clip: no task and nothing told.
    Recorder none;
    // Slot 0 was not written, and slot 99 and clip 7 do not exist. Clip 0 has audio but no frame
    // and clip 1 a frame but no audio, which shows that the two are kept apart.
    EXPECT_FALSE(m_cache->saveStill(0, out + "/none.png", &none));
    EXPECT_FALSE(m_cache->saveStill(99, out + "/none.png", &none));
    EXPECT_FALSE(m_cache->saveClipFrame(0, 0, out + "/none.png", &none));
    EXPECT_FALSE(m_cache->saveClipFrame(7, 0, out + "/none.png", &none));
    EXPECT_FALSE(m_cache->saveAudio(1, out + "/none.wav", &none));

    // Replaced on the switcher behind the cache's back: saves report false.
    const COMPtr<IVynSwitcherFrame> other = pictureFrame(qRgba(250, 250, 10, 255));
    // The mover talks to the pool alone, so the cache still holds the old picture while the pool
    // already reports the new hash.
    const VynSwitcherHash newStill = m_mover->uploadStill(2, other);
    ASSERT_NE(newStill, stillHash);
    const COMPtr<IVynSwitcherAudio> otherTone = toneAudio(880);
    const VynSwitcherHash newAudio = m_mover->uploadAudio(0, otherTone);
    ASSERT_NE(newAudio, audioHash);
    Recorder staleStill, staleAudio;
    // The cache still has an item, so the save is accepted and queued. The hashes are compared
    // when the worker runs it, and the refusal arrives as a false report.
    ASSERT_TRUE(m_cache->saveStill(2, out + "/stale.png", &staleStill));
    ASSERT_TRUE(m_cache->saveAudio(0, out + "/stale.wav", &staleAudio));
    ASSERT_TRUE(drain());
    EXPECT_EQ(staleStill.told.load(), 1);
    EXPECT_FALSE(staleStill.value.load());
    EXPECT_EQ(staleAudio.told.load(), 1);
    EXPECT_FALSE(staleAudio.value.load());
    EXPECT_FALSE(QFile::exists(out + "/stale.png"));
    EXPECT_FALSE(QFile::exists(out + "/stale.wav"));
    EXPECT_FALSE(m_cache->getStill(2));
    EXPECT_FALSE(m_cache->hasClipAudio(0));
}

// Queues a removal of nothing whose report is the gate.
QSharedPointer<TransferCacheTask> gateTask(TransferCache& cache, Gate& gate)
{
    auto task = QSharedPointer<TransferCacheTask>::create();
    task->kind = TransferCacheTask::RemoveFile;
    task->path = QStringLiteral("absent.cache");
    task->result = &gate;
    cache.queueTask(task);
    return task;
}

TEST_F(TransferCacheTest, CancellationAndSwitchingDropResultsUntold)
{
    connect();
    m_cache = std::make_unique<TransferCache>();
    m_cache->setSwitcher(m_session->root());
    const COMPtr<IVynSwitcherFrame> frame = pictureFrame(qRgba(10, 120, 240, 255));
    m_cache->writeStill(0, frame, m_mover->uploadStill(0, frame));
    ASSERT_TRUE(drain());

    std::atomic<int> sequence{0};
    Gate busy;
    busy.sequence = &sequence;
    QSharedPointer<TransferCacheTask> busyTask = gateTask(*m_cache, busy);
    // The wait matters for the count below: a running task is no longer counted, so the pending
    // save alone makes taskCount() 1.
    ASSERT_TRUE(waitUntil([&] { return busy.entered.load(); }));

    // A pending save cancelled, and one dropped by a new switcher: neither is told.
    Recorder cancelled, dropped;
    QSharedPointer<TransferCacheTask> pending = m_cache->saveStill(0, m_dir.filePath("c.png"), &cancelled);
    ASSERT_TRUE(pending);
    EXPECT_EQ(m_cache->taskCount(), 1);
    // cancel() also clears the pointer it was given, so the caller is not left with a handle to a
    // cancelled task.
    m_cache->cancel(pending);
    EXPECT_FALSE(pending);
    EXPECT_EQ(m_cache->taskCount(), 0);
    ASSERT_TRUE(m_cache->saveStill(0, m_dir.filePath("d.png"), &dropped));

    // A cancel that meets the report waits until it has returned.
    std::atomic<bool> cancelling{false};
    std::atomic<int> cancelReturned{0};
    // Cancelling a task whose report is running blocks, so it needs a thread of its own; this one
    // has to stay free to open the gate.
    std::thread canceller([&] {
        cancelling = true;
        m_cache->cancel(busyTask);
        cancelReturned = ++sequence;
    });
    ASSERT_TRUE(waitUntil([&] { return cancelling.load(); }));
    // Must return while the worker is still held in the gate, since the release comes after it. It
    // also drops the save to d.png.
    m_cache->setSwitcher(nullptr);
    busy.release();
    canceller.join();
    EXPECT_EQ(busy.told.load(), 1);
    // Both numbers come from one counter. With the report ending at 1 and the cancel returning at
    // 2 the order is right; the reverse would mean that cancel() came back while the result was
    // still in use.
    EXPECT_GT(cancelReturned.load(), busy.reportEnd.load());

    m_cache->setSwitcher(m_session->root());
    // A result that had survived the switching would have been told by the end of this drain, so
    // the zeros below are final.
    ASSERT_TRUE(drain());
    EXPECT_EQ(cancelled.told.load(), 0);
    EXPECT_EQ(dropped.told.load(), 0);
    EXPECT_FALSE(QFile::exists(m_dir.filePath("c.png")));
    EXPECT_FALSE(QFile::exists(m_dir.filePath("d.png")));

    // A cancel while a save runs: the copy is made, the result is not told. The task's mutex,
    // held here, keeps the worker between the copy and the report.
    m_cache->writeStill(0, frame, m_mover->stillHash(0));
    // The setSwitcher calls emptied the cache, so the still had to be written again before it can
    // be saved.
    ASSERT_TRUE(drain());
    Recorder running;
    Gate hold;
    hold.sequence = &sequence;
    // Holds the worker once more, so that the save's mutex can be locked before the worker gets to
    // the save.
    QSharedPointer<TransferCacheTask> holdTask = gateTask(*m_cache, hold);
    ASSERT_TRUE(waitUntil([&] { return hold.entered.load(); }));
    QSharedPointer<TransferCacheTask> save = m_cache->saveStill(0, m_dir.filePath("running.png"), &running);
    ASSERT_TRUE(save);
    // cancel() clears the pointer passed to it. This second reference keeps the task, and with it
    // the locked mutex, alive until the unlock.
    QSharedPointer<TransferCacheTask> keep = save;
    keep->mutex.lock();
    hold.release();
    // Both conditions together show that the copy is there and the task has left the queue; what
    // remains is the report, which needs the mutex.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(m_dir.filePath("running.png")) && m_cache->taskCount() == 0; }));
    // Called by the thread that already holds the task's mutex, so cancel() must not block on it.
    m_cache->cancel(save);
    keep->mutex.unlock();
    ASSERT_TRUE(drain());
    EXPECT_EQ(running.told.load(), 0);
    EXPECT_TRUE(APIFrame::validateFile(m_dir.filePath("running.png"), m_mover->stillHash(0)));
}

TEST_F(TransferCacheTest, RequestsAreGrantedOnePerEndedTaskWhileFewTasksWait)
{
    connect();
    m_cache = std::make_unique<TransferCache>();
    m_cache->setSwitcher(m_session->root());
    ASSERT_TRUE(drain());

    // Idle: a request is granted at once, on the asking thread.
    Request immediate;
    m_cache->requestAccess(&immediate);
    // Checked without a wait, because the grant happens inside requestAccess().
    EXPECT_EQ(immediate.grants.load(), 1);
    m_cache->requestAccess(nullptr);

    std::atomic<int> sequence{0};
    Gate gates[4];
    QSharedPointer<TransferCacheTask> tasks[4];
    for (int i = 0; i < 4; ++i) {
        gates[i].sequence = &sequence;
        tasks[i] = gateTask(*m_cache, gates[i]);
    }
    ASSERT_TRUE(waitUntil([&] { return gates[0].entered.load(); }));
    // Four gates were queued and the worker is inside the first. A running task does not count,
    // which leaves three.
    EXPECT_EQ(m_cache->taskCount(), 3);

    Request requests[4];
    // A grantee that calls back into the cache does not deadlock.
    requests[1].then = [&](TransferCacheAccess* access) {
        EXPECT_EQ(access, static_cast<TransferCacheAccess*>(m_cache.get()));
        m_cache->requestAccess(nullptr);
        (void)m_cache->taskCount();
        (void)m_cache->getStill(0);
    };
    for (auto& r : requests)
        m_cache->requestAccess(&r);
    auto granted = [&] {
        int n = 0;
        for (auto& r : requests)
            n += r.grants.load();
        return n;
    };
    EXPECT_EQ(granted(), 0) << "three tasks wait";

    gates[0].release(); // three still wait when it ends
    // The worker entering gates[1] shows that the end of gates[0] has been dealt with, grants
    // included, so the zero below is not just an early look.
    ASSERT_TRUE(waitUntil([&] { return gates[1].entered.load(); }));
    EXPECT_EQ(granted(), 0);
    gates[1].release(); // two wait: one grant
    // A task's end grants one request when at most two tasks wait. The four ends leave 3, 2, 1 and
    // 0 waiting, which gives 0, 1, 1 and 1 grants.
    ASSERT_TRUE(waitUntil([&] { return gates[2].entered.load(); }));
    EXPECT_EQ(granted(), 1);
    EXPECT_EQ(requests[0].grants.load(), 1) << "first in, first out";
    gates[2].release();
    ASSERT_TRUE(waitUntil([&] { return gates[3].entered.load(); }));
    EXPECT_EQ(granted(), 2);
    EXPECT_EQ(requests[1].grants.load(), 1);
    gates[3].release();
    // No further gate follows to show that the last end was dealt with, so the count itself is
    // polled.
    ASSERT_TRUE(waitUntil([&] { return granted() == 3; }));
    EXPECT_EQ(requests[2].grants.load(), 1);
    EXPECT_EQ(requests[3].grants.load(), 0) << "one grant per ended task";
    Request late;
    // The cache is idle, so a grant is made at once, but it goes to the head of the line. That is
    // requests[3], and late stays behind.
    m_cache->requestAccess(&late);
    EXPECT_EQ(requests[3].grants.load(), 1) << "the earlier request goes first";
    EXPECT_EQ(late.grants.load(), 0);
    m_cache->requestAccess(nullptr);
    ASSERT_TRUE(drain());
    EXPECT_EQ(late.grants.load(), 1);
}

TEST_F(TransferCacheTest, AWithdrawnRequestIsNeverGrantedAndOneThatWaitsKeepsItsOnePlace)
{
    connect();
    m_cache = std::make_unique<TransferCache>();
    m_cache->setSwitcher(m_session->root());
    ASSERT_TRUE(drain());

    std::atomic<int> sequence{0};
    Gate gates[4];
    for (auto& g : gates) {
        g.sequence = &sequence;
        // The returned handle is dropped, as nothing is cancelled here; the queue keeps the task
        // alive by itself.
        gateTask(*m_cache, g);
    }
    ASSERT_TRUE(waitUntil([&] { return gates[0].entered.load(); }));
    ASSERT_EQ(m_cache->taskCount(), 3);

    Request a, b, c;
    m_cache->requestAccess(&a);
    m_cache->requestAccess(&b);
    m_cache->requestAccess(&a); // asks again while it waits
    m_cache->requestAccess(&c);
    // The line was a, b, c, because the second request of a added no place. It is now a, c.
    m_cache->withdrawAccess(&b);
    m_cache->withdrawAccess(&b); // no longer waiting: nothing happens
    m_cache->withdrawAccess(nullptr);
    EXPECT_EQ(a.grants.load() + b.grants.load() + c.grants.load(), 0);

    // All gates open at once, and the worker passes the later ones without stopping. The end of
    // the second task grants a and the end of the third grants c.
    for (auto& g : gates)
        g.release();
    ASSERT_TRUE(waitUntil([&] { return c.grants.load() == 1; }));
    ASSERT_TRUE(drain());
    // Each drain ends one more task and so offers one more grant. A second place for a or a
    // leftover one for b would show in the counts below.
    ASSERT_TRUE(drain());
    EXPECT_EQ(a.grants.load(), 1) << "one place, one grant";
    EXPECT_EQ(b.grants.load(), 0);
    EXPECT_EQ(c.grants.load(), 1);
}

TEST(TransferCachePaths, TheFolderComesFromThePathMap)
{
    qunsetenv("IXOR_TRANSFER_CACHE_DIR");
    QTemporaryDir home;
    // With the override removed, the default paths follow XDG_CACHE_HOME, so the expected results
    // can be spelt out from a temporary folder.
    qputenv("XDG_CACHE_HOME", home.path().toUtf8());
    EXPECT_EQ(QString::fromStdString(Vyn::Platform::path(Vyn::Platform::Location::TransferCache)),
              home.path() + "/ixor/Vovuvazar/Cache");
    EXPECT_EQ(QString::fromStdString(Vyn::Platform::path(Vyn::Platform::Location::LegacyTransferCache)),
              home.path() + "/ixor/Vovuvazar");
    // The macOS cache folder is replaced by the one on this platform, and the rest of the path,
    // here 1.cache, is kept.
    EXPECT_EQ(QString::fromStdString(Vyn::Platform::mapMacPath("/Library/Caches/Corvane Design/Vovuvazar/Cache/1.cache")),
              home.path() + "/ixor/Vovuvazar/Cache/1.cache");
    qputenv("IXOR_TRANSFER_CACHE_DIR", "/somewhere/else");
    // The override is taken as it stands, with nothing appended. It applies although path() was
    // called before, so the variable is read on each call and not remembered.
    EXPECT_EQ(Vyn::Platform::path(Vyn::Platform::Location::TransferCache), "/somewhere/else");
    EXPECT_EQ(Vyn::Platform::path(Vyn::Platform::Location::LegacyTransferCache), "") << "no legacy folder";
    qunsetenv("IXOR_TRANSFER_CACHE_DIR");
    qunsetenv("XDG_CACHE_HOME");
}

} // namespace
