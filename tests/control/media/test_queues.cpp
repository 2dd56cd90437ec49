// The still queue, the clip queues and the transfer queue against a fake library whose lock
// grants and transfer events fire on a thread of their own: ordering of uploads and downloads,
// supersession, cancellation, refused and withheld locks, bad files, the pause of still downloads
// while a clip uploads frames, frames moved middle first with their progress, and the audio length
// of every video mode.
#include "QueueFakes.h"
#include "QueueTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

#include <random>

// Lists as their text in failure messages.
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "[" << l.join(", ").toStdString() << "]";
}

using namespace queuefakes;
using queuetest::Journal;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

// Drives the still queue, the clip queues and the transfer queue against a fake library, and
// compares what the library was asked to do with what the transfers reported. A test builds named
// transfers through the fixture's helpers, which register them with the journal before they are
// queued; the fake's scripts log the calls they receive, and the journal records signals and
// results. With autoComplete off, a transfer stops in flight until the test calls finish(), which
// makes supersession, cancellation and stray events repeatable. The parameterised fixtures run the
// same flow over tables of failures, and the soak at the end mixes everything from three threads.
// The queue and the cache are shared by all tests, so SetUp binds them to new fakes and TearDown
// unbinds them before those fakes are put away.
class TransferQueues : public ::testing::Test {
protected:
    void SetUp() override
    {
        queuetest::app("test_control_media_queues");
        ASSERT_TRUE(files.isValid());
        good = queuetest::writePng(files.path(), "good.png");
        for (int i = 0; i < 5; ++i)
            frames << QUrl::fromLocalFile(queuetest::writePng(files.path(), QString("f%1.png").arg(i), 64, 36, i));
        // The timeout is static and some tests shorten it, so it is set back here and again at the
        // end of TearDown; otherwise a short value would reach the next test.
        BaseQueue::setLockTimeout(BaseQueue::kDefaultLockTimeout);
        lib = std::make_unique<FakeLibrary>();
        q = TransferQueue::GetInstance();
        // The cache is bound before the queue and unbound after it, so the queue is not bound to
        // this switcher while the cache has none.
        TransferCache::getInstance()->setSwitcher(&lib->switcher);
        q->setInterface(&lib->switcher);
        journal = std::make_unique<Journal>(q);
        journal->watchQueued(q);
    }
    void TearDown() override
    {
        // A load held by holdFramesAfter() sits on a pool thread, and waitForDone() below would
        // wait for it without end unless it is let go first.
        lib->pool.releaseFrames();
        // Unbinding cancels whatever the test left queued, and the journal must still be there to
        // receive those ends.
        q->setInterface(nullptr);
        TransferCache::getInstance()->setSwitcher(nullptr);
        journal.reset();
        settle(30);
        // Abandoned loads may still read the fake switcher on pool threads.
        QThreadPool::globalInstance()->waitForDone();
        // Comes after the pool is idle: the library thread's remaining events then run while the
        // fakes still exist, and the settle() after it lets this thread handle what they queued.
        lib->thread.drain();
        settle(30);
        lib->quiesce();
        // The cache's worker may still write a frame through the fake pool: the fakes stay.
        keep(std::move(lib));
        BaseQueue::setLockTimeout(BaseQueue::kDefaultLockTimeout);
    }

    QSharedPointer<StillTransfer> still(unsigned index, const QString& name, const QString& path = QString())
    {
        // An empty path stands for the good picture, so tests give a path just when the file
        // itself matters.
        auto t = StillTransfer::Upload(index, QUrl::fromLocalFile(path.isEmpty() ? good : path), name);
        // Watched before it is queued, because a transfer can already end inside queue().
        journal->watch(t, name);
        return t;
    }
    QSharedPointer<StillTransfer> stillDown(unsigned index, const QString& name)
    {
        auto t = StillTransfer::Download(index);
        journal->watch(t, name);
        return t;
    }
    QSharedPointer<ClipTransfer> clipUp(unsigned index, const QString& name, int count = 3)
    {
        // The fixture holds five frame files and mid() stops at the end, so a count above 5 still
        // gives a clip of five.
        auto t = ClipTransfer::Upload(index, frames.mid(0, count), name, true);
        journal->watch(t, name);
        return t;
    }
    QSharedPointer<ClipTransfer> clipDown(unsigned index, const QString& name)
    {
        auto t = ClipTransfer::Download(index, true);
        journal->watch(t, name);
        return t;
    }
    QSharedPointer<ClipTransfer> audioUp(unsigned index, const QString& name, const QString& path)
    {
        auto t = ClipTransfer::UploadAudio(index, QUrl::fromLocalFile(path), name);
        journal->watch(t, name);
        return t;
    }
    QSharedPointer<ClipTransfer> audioDown(unsigned index, const QString& name)
    {
        auto t = ClipTransfer::DownloadAudio(index);
        journal->watch(t, name);
        return t;
    }
    bool waitEnded(const QString& name, int ms = 30000)
    {
        return waitUntil([&] { return journal->ended(name); }, ms);
    }
    // Waits until the store's log holds `entry`.
    bool waitLog(Script& s, const QString& entry, int ms = 30000)
    {
        // The log is written on other threads, so each poll takes the mutex for one look and lets
        // go of it between polls.
        return waitUntil(
            [&] {
                std::lock_guard<std::mutex> l(s.mutex);
                // Matches a whole entry anywhere in the log, including one from an earlier step. A
                // test that waits for the same entry twice has to empty the log with take() in
                // between.
                return s.log.contains(entry);
            },
            ms);
    }
    QStringList log(Script& s)
    {
        // Returns a copy made under the lock, so callers can compare it while the library goes on
        // logging.
        std::lock_guard<std::mutex> l(s.mutex);
        return s.log;
    }
    void expectRulesKept() { EXPECT_TRUE(journal->faults().isEmpty()) << journal->faults().join("\n").toStdString(); }

    QTemporaryDir files;
    QString good;
    QVector<QUrl> frames;
    std::unique_ptr<FakeLibrary> lib;
    TransferQueue* q = nullptr;
    std::unique_ptr<Journal> journal;
};

// ---- Still queue --------------------------------------------------------------------------

TEST_F(TransferQueues, StillUploadTakesThePriorityLockUploadsAndReleases)
{
    auto t = still(3, "A");
    ASSERT_TRUE(q->queue(t));
    // Uploads count as queued for their slot from queue() until their end, which is why the same
    // question is answered with false further down.
    EXPECT_TRUE(q->isStillQueued(3));
    ASSERT_TRUE(waitEnded("A"));
    EXPECT_EQ(journal->result("A"), "Complete");
    EXPECT_EQ(log(lib->stills.script), QStringList({"plock 3", "up 3", "unlock"}));
    EXPECT_TRUE(journal->of("A").contains("A Complete frame=1 hash=a3"));
    EXPECT_EQ(journal->of("A").first(), "A queued");
    EXPECT_FALSE(q->isStillQueued(3));
    // One upload gives two of these reports; the wait allows for the second one arriving after the
    // transfer's end.
    ASSERT_TRUE(waitUntil([&] { return journal->of("stillUploading").size() == 2; }));
    expectRulesKept();
}

// Slot 1 holds a still and slot 2 does not. The first three log entries belong to D; E takes a
// lock of its own, finds nothing to fetch, and cancels before releasing it.
TEST_F(TransferQueues, StillDownloadUsesThePlainLockAndAnEmptySlotIsCancelled)
{
    lib->stills.setValid(1, true);
    auto d = stillDown(1, "D");
    auto e = stillDown(2, "E");
    ASSERT_TRUE(q->queue(d));
    ASSERT_TRUE(q->queue(e));
    EXPECT_FALSE(q->isStillQueued(1)); // downloads do not count
    // Waiting for E is enough, because the downloads run one after the other and D was queued
    // first.
    ASSERT_TRUE(waitEnded("E"));
    EXPECT_EQ(journal->result("D"), "Complete");
    EXPECT_EQ(journal->result("E"), "Cancelled");
    EXPECT_EQ(log(lib->stills.script), QStringList({"lock", "down 1", "unlock", "lock", "cancel", "unlock"}));
    EXPECT_TRUE(journal->of("stillUploading").isEmpty());
    expectRulesKept();
}

TEST_F(TransferQueues, UploadCancelsTheRunningDownloadThenRuns)
{
    // Keeps the download in flight, so that the upload meets a running transfer rather than a
    // finished one.
    lib->stills.script.autoComplete = false;
    lib->stills.setValid(4, true);
    auto d = stillDown(4, "D");
    ASSERT_TRUE(q->queue(d));
    ASSERT_TRUE(waitLog(lib->stills.script, "down 4"));
    auto u = still(6, "U");
    ASSERT_TRUE(q->queue(u));
    EXPECT_EQ(journal->result("D"), "Cancelled"); // before queue() returned
    ASSERT_TRUE(waitLog(lib->stills.script, "up 6"));
    lib->stills.finish("cmpt");
    ASSERT_TRUE(waitEnded("U"));
    EXPECT_EQ(journal->result("U"), "Complete");
    // The download's plain lock is given back before the upload asks for the priority lock of slot
    // 6; the two locks never overlap.
    EXPECT_EQ(log(lib->stills.script), QStringList({"lock", "down 4", "cancel", "unlock", "plock 6", "up 6", "unlock"}));
    expectRulesKept();
}

// A7 runs while B2, C5 and D0 wait. N5 goes to the same slot as C5, so it ends C5 and takes over
// the third place: the order becomes A7, B2, N5, D0 instead of N5 joining the uploads at a new
// position.
TEST_F(TransferQueues, UploadIntoASlotSupersedesTheWaitingOneAndKeepsItsPlace)
{
    lib->stills.script.autoComplete = false;
    auto a = still(7, "A7");
    auto b = still(2, "B2");
    auto c = still(5, "C5");
    auto d = stillDown(0, "D0");
    for (auto& t : {a, b, c, d})
        ASSERT_TRUE(q->queue(t));
    ASSERT_TRUE(waitLog(lib->stills.script, "up 7"));
    auto n = still(5, "N5");
    ASSERT_TRUE(q->queue(n));
    EXPECT_EQ(journal->result("C5"), "Cancelled");
    const QList<QSharedPointer<StillTransfer>> order = q->stillQueue().transfers();
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order[0], a);
    EXPECT_EQ(order[1], b);
    EXPECT_EQ(order[2], n);
    EXPECT_EQ(order[3], d);
    EXPECT_FALSE(journal->ended("A7"));
    // Cancelling a waiting transfer leaves the running one alone.
    q->cancel(b);
    EXPECT_EQ(journal->result("B2"), "Cancelled");
    EXPECT_FALSE(journal->ended("A7"));
    // A waiting transfer is unknown to the library, so cancelling it must not produce a library
    // call, which would hit the running upload.
    EXPECT_FALSE(log(lib->stills.script).contains("cancel"));
    expectRulesKept();
}

TEST_F(TransferQueues, SameSlotUploadEndsTheFirstBeforeTheSecondIsPlaced)
{
    lib->stills.script.autoComplete = false;
    auto a = still(1, "A");
    auto b = still(1, "B");
    ASSERT_TRUE(q->queue(a));
    ASSERT_TRUE(q->queue(b));
    const QStringList lines = journal->lines();
    // The superseded transfer reports its end before its successor is announced, so a listener
    // that tracks slots does not see two live uploads for slot 1.
    EXPECT_LT(lines.indexOf("A Cancelled frame=0 hash=00"), lines.indexOf("B queued"));
    ASSERT_TRUE(waitLog(lib->stills.script, "up 1"));
    lib->stills.finish("cmpt");
    ASSERT_TRUE(waitEnded("B"));
    // Two reports for each of the two uploads, although the first was cancelled by the second.
    ASSERT_TRUE(waitUntil([&] { return journal->of("stillUploading").size() == 4; }));
    expectRulesKept();
}

TEST_F(TransferQueues, StillEventsAreMatchedToTheRunningTransfer)
{
    lib->stills.script.autoComplete = false;
    lib->stills.setValid(2, true);
    auto d = stillDown(2, "D");
    ASSERT_TRUE(q->queue(d));
    ASSERT_TRUE(waitLog(lib->stills.script, "down 2"));
    TestFrame* other = new TestFrame(fcc("yuva"), 4, 4);
    lib->stills.event("fail", other, 2); // carries a frame: not taken for a download
    lib->stills.event("cmpt", other, 3); // another slot
    // Right slot and no frame, but not an event that ends a transfer.
    lib->stills.event("lbsy", nullptr, 2);
    other->Release();
    // The drain delivers the posted events on the library's thread and settle() lets this thread
    // handle what follows from them, so a wrongly accepted event would show before the check.
    lib->thread.drain();
    settle(50);
    EXPECT_FALSE(journal->ended("D"));
    lib->stills.finish("fail", false);
    ASSERT_TRUE(waitEnded("D"));
    EXPECT_EQ(journal->result("D"), "Failed");
    expectRulesKept();
}

TEST_F(TransferQueues, AnUploadTakesOnlyEventsWithItsOwnFrame)
{
    lib->stills.script.autoComplete = false;
    auto u = still(2, "U");
    ASSERT_TRUE(q->queue(u));
    ASSERT_TRUE(waitLog(lib->stills.script, "up 2"));
    TestFrame* other = new TestFrame(fcc("yuva"), 4, 4);
    // An upload is matched by its frame as well as its slot: the slot is right in both events, but
    // one carries a foreign frame and the other carries none. A download is the reverse case,
    // where an event without a frame can be its own.
    lib->stills.event("cncl", other, 2);
    lib->stills.event("cncl", nullptr, 2);
    other->Release();
    lib->thread.drain();
    settle(50);
    EXPECT_FALSE(journal->ended("U"));
    lib->stills.finish("cncl");
    ASSERT_TRUE(waitEnded("U"));
    EXPECT_EQ(journal->result("U"), "Cancelled");
}

TEST_F(TransferQueues, AnUnreadableHashEndsTheStillWithAZeroHashAndFreesTheQueue)
{
    lib->stills.script.hashReadable = false;
    auto a = still(1, "A");
    auto b = still(2, "B");
    ASSERT_TRUE(q->queue(a));
    ASSERT_TRUE(q->queue(b));
    ASSERT_TRUE(waitEnded("B"));
    // The upload itself succeeded, so the result stays Complete and just the hash falls back to
    // zero.
    EXPECT_TRUE(journal->of("A").contains("A Complete frame=1 hash=00"));
    EXPECT_EQ(journal->result("B"), "Complete");
    // One release for each still; without A's release B could not have got its lock.
    EXPECT_EQ(log(lib->stills.script).count("unlock"), 2);
}

// One row of the table: how the fake answers the lock and the transfer, which file is uploaded,
// and the result and exact library log that must follow.
struct BadStill {
    const char* name;
    LockMode lock;
    bool refuseTransfers;
    const char* file; // "" good, "missing", "corrupt", "truncated", "empty"
    const char* result;
    QStringList storeLog;
};

class BadStills : public TransferQueues, public ::testing::WithParamInterface<BadStill> {};

TEST_P(BadStills, EndReportedAndTheNextTransferStarts)
{
    const BadStill& c = GetParam();
    // Shortened so that the row whose lock is never granted ends soon.
    BaseQueue::setLockTimeout(300);
    lib->stills.script.lockMode = c.lock;
    lib->stills.script.refuseTransfers = c.refuseTransfers;
    // The good file's bytes are the raw material: the corrupt variant keeps the first 16 and adds
    // 400 filler bytes, the truncated one keeps the first half, the empty one keeps none.
    QByteArray png;
    {
        QFile f(good);
        f.open(QIODevice::ReadOnly);
        png = f.readAll();
    }
    QString path = good;
    const QString kind = c.file;
    if (kind == "missing")
        path = files.path() + "/missing.png";
    else if (kind == "corrupt")
        path = queuetest::writeBytes(files.path(), "corrupt.png", png.left(16) + QByteArray(400, '\x5a'));
    else if (kind == "truncated")
        path = queuetest::writeBytes(files.path(), "truncated.png", png.left(png.size() / 2));
    else if (kind == "empty")
        path = queuetest::writeBytes(files.path(), "empty.png", QByteArray());
    auto bad = still(4, "Bad", path);
    // queue() accepts the transfer in every row, even where the lock is refused at once. Being
    // accepted says nothing about the result, which comes through the transfer's end.
    ASSERT_TRUE(q->queue(bad));
    ASSERT_TRUE(waitEnded("Bad"));
    EXPECT_EQ(journal->result("Bad"), c.result);
    EXPECT_EQ(log(lib->stills.script), c.storeLog);
    // The queue goes on with the next transfer.
    lib->stills.script.take();
    // The fake behaves normally again before the next upload, so a failure of that one could only
    // come from state the bad transfer left in the queue.
    lib->stills.script.lockMode = LockMode::Grant;
    lib->stills.script.refuseTransfers = false;
    auto next = still(5, "Next");
    ASSERT_TRUE(q->queue(next));
    ASSERT_TRUE(waitEnded("Next"));
    EXPECT_EQ(journal->result("Next"), "Complete");
    expectRulesKept();
}

// The logs show what each failure has to clean up. A refused lock leaves nothing to release, while
// a lock that was asked for and not granted in time is still given back. The four bad files share
// one log: the lock is taken and released, and no upload reaches the library.
INSTANTIATE_TEST_SUITE_P(
    Table, BadStills,
    ::testing::Values(BadStill{"LockRefused", LockMode::Refuse, false, "", "Failed", {"plock 4 refused"}},
                      BadStill{"LockNeverGranted", LockMode::Never, false, "", "Failed", {"plock 4", "unlock"}},
                      BadStill{"UploadRefused", LockMode::Grant, true, "", "Failed", {"plock 4", "up 4 refused", "unlock"}},
                      BadStill{"MissingFile", LockMode::Grant, false, "missing", "Failed", {"plock 4", "unlock"}},
                      BadStill{"CorruptPng", LockMode::Grant, false, "corrupt", "Failed", {"plock 4", "unlock"}},
                      BadStill{"TruncatedPng", LockMode::Grant, false, "truncated", "Failed", {"plock 4", "unlock"}},
                      BadStill{"EmptyFile", LockMode::Grant, false, "empty", "Failed", {"plock 4", "unlock"}}),
    [](const ::testing::TestParamInfo<BadStill>& i) { return std::string(i.param.name); });

TEST_F(TransferQueues, AGrantFromAReleasedLockIsIgnored)
{
    BaseQueue::setLockTimeout(200);
    lib->stills.script.lockMode = LockMode::Never;
    auto a = still(1, "A");
    ASSERT_TRUE(q->queue(a));
    // The callback is taken while A waits for its lock, with a reference of the test's own,
    // because it has to stay usable after the queue has given up on that lock.
    IVynSwitcherLockCallback* old = nullptr;
    {
        std::lock_guard<std::mutex> l(lib->stills.script.mutex);
        old = lib->stills.script.lockCallback;
        ASSERT_NE(old, nullptr);
        old->AddRef();
    }
    ASSERT_TRUE(waitEnded("A"));
    lib->stills.script.lockMode = LockMode::Grant;
    lib->stills.script.autoComplete = false;
    lib->stills.setValid(2, true);
    // Back to the default, so that D's own wait for a lock is not cut short at 200 and D is still
    // waiting when the checks run.
    BaseQueue::setLockTimeout(BaseQueue::kDefaultLockTimeout);
    lib->stills.script.lockMode = LockMode::Never;
    auto d = stillDown(2, "D");
    ASSERT_TRUE(q->queue(d));
    // The old lock's late grant must not start the download.
    lib->thread.post([old] {
        old->Obtained();
        old->Release();
    });
    lib->thread.drain();
    settle(80);
    // D's own lock is never granted, so a "down 2" here could only come from the old callback
    // being taken for the current one.
    EXPECT_FALSE(log(lib->stills.script).contains("down 2"));
    EXPECT_FALSE(journal->ended("D"));
}

TEST_F(TransferQueues, PausedDownloadsWaitAndStartWhenTheClipUploadEnds)
{
    // Just the clip is held in flight. The still store completes on its own, so the pause is the
    // one thing that can keep D back.
    lib->clip(2).script.autoComplete = false;
    auto clip = clipUp(2, "C", 1);
    ASSERT_TRUE(q->queue(clip));
    ASSERT_TRUE(waitLog(lib->clip(2).script, "upf 0"));
    settle(30); // the queued pause reaches the still queue
    lib->stills.setValid(1, true);
    auto d = stillDown(1, "D");
    ASSERT_TRUE(q->queue(d));
    settle(80);
    // Empty means that not even a lock was asked for: a paused download does not hold the stills'
    // lock while it waits.
    EXPECT_TRUE(log(lib->stills.script).isEmpty());
    lib->clip(2).finish("cmpt");
    ASSERT_TRUE(waitEnded("C"));
    ASSERT_TRUE(waitEnded("D"));
    EXPECT_EQ(journal->result("D"), "Complete");
    expectRulesKept();
}

// ---- Clip queues --------------------------------------------------------------------------

TEST_F(TransferQueues, FramesMoveMiddleFirstWithTheClipEmptiedFirstAndMarkedValidLast)
{
    FakeClip& c = lib->clip(1);
    c.script.autoComplete = false;
    int stateChanges = 0;
    // Connected directly, so the change made inside queue() is counted before queue() returns and
    // can be checked at once.
    QObject::connect(q->clipQueue(1), &ClipQueue::uploadingStateChanged, journal.get(), [&] { ++stateChanges; },
            Qt::DirectConnection);
    auto t = clipUp(1, "Five", 5);
    ASSERT_TRUE(q->queue(t));
    EXPECT_EQ(stateChanges, 1);
    EXPECT_TRUE(q->isClipQueued(1));
    EXPECT_FALSE(q->isAudioQueued(1));
    // The frame at count / 2 goes first and the others follow in ascending order. Five frames
    // start with 5 / 2 = 2, then 0, 1, 3, 4; two frames give 1, 0, and a single frame gives 0.
    const int order[] = {2, 0, 1, 3, 4};
    for (int i = 0; i < 5; ++i) {
        // Each frame is completed only after its upload was logged, so the loop also proves that
        // the next frame waits for the one before it.
        ASSERT_TRUE(waitLog(c.script, QString("upf %1").arg(order[i]))) << i;
        if (i == 2) {
            // After the second frame's "cmpt": two fifths plus a fifth of the library's 0.5.
            ASSERT_TRUE(waitUntil([&] { return std::abs(journal->lastProgress("Five") - 0.5) < 1e-9; }));
        }
        c.finish("cmpt");
    }
    ASSERT_TRUE(waitEnded("Five"));
    EXPECT_EQ(journal->result("Five"), "Complete");
    // The clip is emptied before the first frame and marked valid after the last, with its name
    // and frame count, so it is not valid while it holds part of the new frames.
    EXPECT_EQ(log(c.script), QStringList({"plock", "setInvalid", "upf 2", "upf 0", "upf 1", "upf 3", "upf 4",
                                          "setValid Five 5", "unlock"}));
    EXPECT_EQ(journal->of("Five frame"),
              QStringList({"Five frame 2", "Five frame 0", "Five frame 1", "Five frame 3", "Five frame 4"}));
    // One change when the upload is placed and one when it ends.
    EXPECT_EQ(stateChanges, 2);
    EXPECT_FALSE(q->isClipQueued(1));
    expectRulesKept();
}

TEST_F(TransferQueues, RefusedSetValidTurnsTheClipFailed)
{
    lib->clip(0).refuseSetValid = true;
    auto t = clipUp(0, "Three", 3);
    ASSERT_TRUE(q->queue(t));
    ASSERT_TRUE(waitEnded("Three"));
    EXPECT_EQ(journal->result("Three"), "Failed");
    // All three frames arrived and were counted, yet the clip is not usable without the last step,
    // so its refusal decides the result.
    EXPECT_EQ(journal->of("Three frame").size(), 3);
    EXPECT_TRUE(log(lib->clip(0).script).contains("setValid Three 3 refused"));
}

TEST_F(TransferQueues, AFramesUploadCancelsADownloadButWaitsBehindAnAudioUpload)
{
    FakeClip& c = lib->clip(3);
    c.script.autoComplete = false;
    c.valid = true;
    c.frameCount = 4;
    auto d = clipDown(3, "D");
    ASSERT_TRUE(q->queue(d));
    ASSERT_TRUE(waitLog(c.script, "downf 2"));
    auto u = clipUp(3, "U", 2);
    ASSERT_TRUE(q->queue(u));
    // Checked without waiting: the download ends inside the upload's queue() call.
    EXPECT_EQ(journal->result("D"), "Cancelled");
    ASSERT_TRUE(waitLog(c.script, "upf 1"));
    c.finish("cmpt");
    ASSERT_TRUE(waitLog(c.script, "upf 0"));
    c.finish("cmpt");
    ASSERT_TRUE(waitEnded("U"));

    const QString wav = queuetest::writeBytes(files.path(), "a.wav", queuetest::wavBytes(1.0));
    // Empties the log, because the frames upload above already left an "upf 0" that would satisfy
    // the wait for F's frame further down.
    c.script.take();
    auto a = audioUp(3, "A", wav);
    ASSERT_TRUE(q->queue(a));
    ASSERT_TRUE(waitLog(c.script, "upa"));
    auto f = clipUp(3, "F", 1);
    ASSERT_TRUE(q->queue(f));
    EXPECT_FALSE(journal->ended("A"));
    // An audio upload is not superseded by a frames upload to the same clip; it keeps the head of
    // the queue and F waits behind it.
    EXPECT_EQ(q->clipQueue(3)->transfers().first(), a);
    c.finish("cmpt");
    ASSERT_TRUE(waitEnded("A"));
    EXPECT_EQ(journal->result("A"), "Complete");
    EXPECT_TRUE(journal->lines().contains("A audio"));
    ASSERT_TRUE(waitLog(c.script, "upf 0"));
    c.finish("cmpt");
    ASSERT_TRUE(waitEnded("F"));
    // Just the audio upload's first entries are compared; what follows belongs to its release and
    // to F.
    EXPECT_EQ(log(c.script).mid(0, 3), QStringList({"plock audio", "setAudioInvalid", "upa"}));
    expectRulesKept();
}

TEST_F(TransferQueues, AnAudioUploadCancelsAnAudioDownloadInFlight)
{
    FakeClip& c = lib->clip(0);
    c.script.autoComplete = false;
    c.audioValid = true;
    auto d = audioDown(0, "D");
    ASSERT_TRUE(q->queue(d));
    ASSERT_TRUE(waitLog(c.script, "downa"));
    const QString wav = queuetest::writeBytes(files.path(), "a.wav", queuetest::wavBytes(0.5));
    auto a = audioUp(0, "A", wav);
    ASSERT_TRUE(q->queue(a));
    // The audio counterpart of the frames case: an upload ends a running download of the same clip
    // before queue() returns.
    EXPECT_EQ(journal->result("D"), "Cancelled");
    ASSERT_TRUE(waitLog(c.script, "upa"));
    c.finish("cmpt");
    ASSERT_TRUE(waitEnded("A"));
    EXPECT_EQ(journal->result("A"), "Complete");
}

TEST_F(TransferQueues, EventsOfAnotherFrameAreIgnored)
{
    FakeClip& c = lib->clip(0);
    c.script.autoComplete = false;
    auto t = clipUp(0, "T", 2);
    ASSERT_TRUE(q->queue(t));
    ASSERT_TRUE(waitLog(c.script, "upf 1"));
    TestFrame* other = new TestFrame(fcc("yuva"), 4, 4);
    // Three events that miss in different ways: a foreign frame with the other index, a foreign
    // frame with the index now uploading, and no frame at all.
    c.event("cmpt", other, 0, nullptr);
    c.event("fail", other, 1, nullptr);
    c.event("fail", nullptr, -1, nullptr);
    other->Release();
    lib->thread.drain();
    settle(50);
    EXPECT_FALSE(journal->ended("T"));
    // The stray "cmpt" must not count a frame either, as that would move the clip on while its
    // first frame is still under way.
    EXPECT_TRUE(journal->of("T frame").isEmpty());
    c.finish("cmpt");
    ASSERT_TRUE(waitLog(c.script, "upf 0"));
    // Frame 1 succeeded and frame 0 fails. One lost frame fails the whole clip, and it is not
    // marked valid.
    c.finish("fail");
    ASSERT_TRUE(waitEnded("T"));
    EXPECT_EQ(journal->result("T"), "Failed");
    EXPECT_FALSE(log(c.script).contains("setValid T 2"));
}

// The next frame loads while one uploads; events that are not that upload's own do not free the
// library, so the loaded frame waits for the upload's "cmpt" instead of overlapping it.
TEST_F(TransferQueues, StrayEventsDoNotHandOverTheNextFrameWhileOneUploads)
{
    FakeClip& c = lib->clip(0);
    c.script.autoComplete = false;
    // Lets one frame be made and holds the next. A clip of two starts with frame 1, so that one
    // uploads while the load of frame 0 is held.
    lib->pool.holdFramesAfter(1);
    auto t = clipUp(0, "T", 2);
    ASSERT_TRUE(q->queue(t));
    ASSERT_TRUE(waitLog(c.script, "upf 1"));
    ASSERT_TRUE(lib->pool.waitForHeldFrame()) << "frame 0 loads while frame 1 uploads";
    TestFrame* other = new TestFrame(fcc("yuva"), 4, 4);
    c.event("cmpt", other, 0, nullptr);
    c.event("fail", other, 1, nullptr);
    c.event("cncl", nullptr, -1, nullptr);
    other->Release();
    lib->thread.drain();
    settle(50);
    // The held load may finish now, with frame 1 still uploading. Had a stray event marked the
    // library as free, frame 0 would be sent during the waits that follow.
    lib->pool.releaseFrames();
    QThreadPool::globalInstance()->waitForDone();
    settle(50);
    EXPECT_FALSE(log(c.script).contains("upf 0")) << log(c.script).join(", ").toStdString();
    c.finish("cmpt");
    ASSERT_TRUE(waitLog(c.script, "upf 0"));
    c.finish("cmpt");
    ASSERT_TRUE(waitEnded("T"));
    EXPECT_EQ(journal->result("T"), "Complete");
    EXPECT_EQ(log(c.script), QStringList({"plock", "setInvalid", "upf 1", "upf 0", "setValid T 2", "unlock"}));
    expectRulesKept();
}

TEST_F(TransferQueues, AMovedPieceWaitsForItsNewHash)
{
    FakeClip& c = lib->clip(0);
    c.script.autoComplete = false;
    // The fake reports "cmpt" without changing the hash, so completion and the new hash come
    // apart.
    c.script.lateHash = true;
    auto t = clipUp(0, "T", 1);
    ASSERT_TRUE(q->queue(t));
    ASSERT_TRUE(waitLog(c.script, "upf 0"));
    c.finish("cmpt");
    lib->thread.drain();
    settle(60);
    EXPECT_TRUE(journal->of("T frame").isEmpty()) << "counted with the hash from before the upload";
    // The hash changes before the event that announces it, so a reader prompted by the event finds
    // the new value.
    c.changeHash();
    c.event("hash", nullptr, 0, nullptr);
    ASSERT_TRUE(waitEnded("T"));
    EXPECT_EQ(journal->result("T"), "Complete");
    EXPECT_EQ(journal->of("T frame"), QStringList({"T frame 0"}));

    // A still whose new hash never comes ends after the wait with what the pool reports.
    lib->stills.script.lateHash = true;
    auto s = still(2, "S");
    ASSERT_TRUE(q->queue(s));
    ASSERT_TRUE(waitEnded("S"));
    EXPECT_EQ(journal->result("S"), "Complete");
}

// One row: the first fields set up the fake clip, `audio` chooses between an audio and a frames
// download, and the rest is what must come out.
struct ClipEnd {
    const char* name;
    bool valid, audioValid;
    uint32_t frames;
    bool audio;
    const char* result;
    QStringList storeLog;
};

class ClipEnds : public TransferQueues, public ::testing::WithParamInterface<ClipEnd> {};

TEST_P(ClipEnds, DownloadsOfEmptyOrZeroFrameClips)
{
    const ClipEnd& e = GetParam();
    FakeClip& c = lib->clip(1);
    c.valid = e.valid;
    c.audioValid = e.audioValid;
    c.frameCount = e.frames;
    auto t = e.audio ? audioDown(1, "T") : clipDown(1, "T");
    ASSERT_TRUE(q->queue(t));
    ASSERT_TRUE(waitEnded("T"));
    EXPECT_EQ(journal->result("T"), e.result);
    EXPECT_EQ(log(c.script), e.storeLog);
}

// Validity is looked at before the frame count: the invalid clip has three frames and is still
// cancelled, while a valid clip of no frames fails without a "cancel". The audio rows depend on
// audioValid instead, so the last one completes with a frame count of 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ClipEnds,
    ::testing::Values(ClipEnd{"InvalidClip", false, false, 3, false, "Cancelled", {"lock", "cancel", "unlock"}},
                      ClipEnd{"ValidClipOfNoFrames", true, false, 0, false, "Failed", {"lock", "unlock"}},
                      ClipEnd{"TwoFrames", true, false, 2, false, "Complete", {"lock", "downf 1", "downf 0", "unlock"}},
                      ClipEnd{"NoAudio", true, false, 2, true, "Cancelled", {"lock", "cancel", "unlock"}},
                      ClipEnd{"Audio", true, true, 0, true, "Complete", {"lock", "downa", "unlock"}}),
    [](const ::testing::TestParamInfo<ClipEnd>& i) { return std::string(i.param.name); });

// One row: how the fake answers, which file is missing, and the result and error text expected of
// the upload.
struct BadClip {
    const char* name;
    LockMode lock;
    bool refuseTransfers;
    int brokenFrame; // -1 none; otherwise that frame's file is missing
    const char* result;
    const char* reason; // how the failure begins
};

class BadClips : public TransferQueues, public ::testing::WithParamInterface<BadClip> {};

TEST_P(BadClips, EndReportedLockReleasedAndTheNextStarts)
{
    const BadClip& b = GetParam();
    BaseQueue::setLockTimeout(300);
    FakeClip& c = lib->clip(2);
    c.script.lockMode = b.lock;
    c.script.refuseTransfers = b.refuseTransfers;
    QVector<QUrl> urls = frames.mid(0, 3);
    if (b.brokenFrame >= 0)
        urls[b.brokenFrame] = QUrl::fromLocalFile(files.path() + "/gone.png");
    auto t = ClipTransfer::Upload(2, urls, "Bad", true);
    journal->watch(t, "Bad");
    // Queued behind the bad upload on the same clip, so its end shows that the bad one has ended
    // and freed the queue. Its own result is not checked, because the row's lock mode applies to
    // it as well.
    auto next = clipDown(2, "Next");
    ASSERT_TRUE(q->queue(t));
    ASSERT_TRUE(q->queue(next));
    ASSERT_TRUE(waitEnded("Next"));
    EXPECT_EQ(journal->result("Bad"), b.result);
    EXPECT_TRUE(t->error().startsWith(b.reason)) << t->error().toStdString();
    const QStringList l = log(c.script);
    // A refused lock has nothing to release, for either transfer. Otherwise each of the two gives
    // its lock back once, also when the grant never came.
    EXPECT_EQ(l.count("unlock"), b.lock == LockMode::Refuse ? 0 : (b.lock == LockMode::Never ? 2 : 2));
    EXPECT_FALSE(l.contains("setValid Bad 3"));
    expectRulesKept();
}

// The upload order decides which row hits what. Three frames go as 1, 0, 2, so a missing file 1
// fails the first frame and a missing file 2 the last. The refused upload is index 1 too, and its
// message counts from one: "frame 2".
INSTANTIATE_TEST_SUITE_P(
    Table, BadClips,
    ::testing::Values(
        BadClip{"LockRefused", LockMode::Refuse, false, -1, "Failed", "the switcher's clip could not be locked"},
        BadClip{"LockNeverGranted", LockMode::Never, false, -1, "Failed",
                "the switcher did not grant the clip's lock in time"},
        BadClip{"UploadRefused", LockMode::Grant, true, -1, "Failed", "the switcher did not take frame 2"},
        BadClip{"FirstFileMissing", LockMode::Grant, false, 1, "Failed", "gone.png: "},
        BadClip{"LaterFileMissing", LockMode::Grant, false, 2, "Failed", "gone.png: "}),
    [](const ::testing::TestParamInfo<BadClip>& i) { return std::string(i.param.name); });

// A file's load that ends in failure while the queue reads whether it has ended, at the lock's
// grant with the cache's access already there: the failure is met at the load's end, so nothing
// is handed to the switcher in place of the missing frame or audio, the clip keeps what it holds,
// and the failure names the file. The load is held where it makes the switcher's frame or audio,
// and let go, to fail, from inside that read.
struct LateLoad {
    const char* name;
    bool audio;
    const char* file;
    // Neither row's log holds an invalidation or an upload, which shows that the clip keeps what
    // it had.
    QStringList storeLog;
};

class LoadEndsDuringTheRead : public TransferQueues, public ::testing::WithParamInterface<LateLoad> {};

TEST_P(LoadEndsDuringTheRead, TheFailureIsReportedAndNothingIsSent)
{
    const LateLoad& p = GetParam();
    FakeClip& c = lib->clip(1);
    ASSERT_TRUE(waitUntil([] { return TransferCache::getInstance()->taskCount() == 0; }))
        << "the cache's access is granted at once only while its worker is idle";
    // With 0 the very first load is held, and a held load fails when it is let go.
    lib->pool.holdFramesAfter(0, true);
    auto t = p.audio ? audioUp(1, "T", queuetest::writeBytes(files.path(), p.file, queuetest::wavBytes(0.5)))
                     : clipUp(1, "T", 2);
    // `armed` is set when the lock is granted and taken back by the first read that acts on it;
    // `letGo` records whether the load really ended inside that read.
    std::atomic<bool> armed{false}, letGo{false};
    // Removes both hooks on every way out, including an early return from an ASSERT. It is
    // declared after the flags and so destroyed before them, which matters because the hooks refer
    // to them.
    struct Undo {
        QMetaObject::Connection c;
        ~Undo()
        {
            QObject::disconnect(c);
            setLoadEndReadObserverForTesting(nullptr);
        }
    } undo{QObject::connect(q->clipQueue(1), &ClipQueue::lockStatus, [&](int, bool locked) { armed = locked; })};
    // Runs inside the queue's question whether the load has ended. At the first "not yet" after
    // the grant it frees the load and waits for the pool, so the load fails between that answer
    // and whatever the queue does with it.
    setLoadEndReadObserverForTesting([&](bool ended) {
        if (ended || !armed.exchange(false))
            return;
        lib->pool.releaseFrames();
        letGo = QThreadPool::globalInstance()->waitForDone(30000);
    });
    ASSERT_TRUE(q->queue(t));
    ASSERT_TRUE(waitEnded("T"));
    EXPECT_TRUE(letGo) << "the load did not end during the read at the lock's grant";
    EXPECT_EQ(journal->result("T"), "Failed");
    EXPECT_TRUE(t->error().startsWith(QString(p.file) + ": ")) << t->error().toStdString();
    EXPECT_EQ(log(c.script), p.storeLog);
    expectRulesKept();
}

// The frame row's file is the one expected in the error: a clip of two starts with index 1, which
// is f1.png. The audio row writes its file under the given name.
INSTANTIATE_TEST_SUITE_P(Table, LoadEndsDuringTheRead,
                         ::testing::Values(LateLoad{"Frame", false, "f1.png", {"plock", "unlock"}},
                                           LateLoad{"Audio", true, "late.wav", {"plock audio", "unlock"}}),
                         [](const ::testing::TestParamInfo<LateLoad>& i) { return std::string(i.param.name); });

// ---- Audio length -------------------------------------------------------------------------

struct ModeLength {
    const char* mode;
    // Kept as a fraction so that rates such as 30000/1001 stay exact; a numerator of 0 marks a
    // mode without a known rate.
    double numerator, denominator; // frames per second
};

class AudioLength : public TransferQueues, public ::testing::WithParamInterface<ModeLength> {};

TEST_P(AudioLength, CutToTheClipCapacityAtTheModesExactRate)
{
    const ModeLength& m = GetParam();
    lib->setMode(m.mode);
    // At the slowest rate in the table 120 frames last 120 * 1001 / 24000 = 5.005 seconds. The
    // six-second file is longer than that, so the cut applies in every mode.
    lib->pool.maxFrames = 120;
    const QString wav = queuetest::writeBytes(files.path(), "long.wav", queuetest::wavBytes(6.0));
    auto a = audioUp(0, "A", wav);
    ASSERT_TRUE(q->queue(a));
    ASSERT_TRUE(waitEnded("A"));
    // Without a rate there is no length to cut to, so the upload fails before any audio is sent.
    if (m.numerator == 0) {
        EXPECT_EQ(journal->result("A"), "Failed");
        EXPECT_FALSE(log(lib->clip(0).script).contains("upa"));
        return;
    }
    EXPECT_EQ(journal->result("A"), "Complete");
    double seconds = 0;
    ASSERT_TRUE(ClipQueue::audioSecondsFor(fcc(m.mode), 120, seconds));
    EXPECT_DOUBLE_EQ(seconds, 120.0 * m.denominator / m.numerator);
    // For 25 frames per second: 120 / 25 = 4.8 seconds, 4.8 * 48000 = 230400 audio frames, already
    // even, and at 6 bytes each 1382400 bytes are expected.
    uint64_t frames = uint64_t(std::floor(seconds * 48000.0));
    frames += frames & 1; // an odd count gets a silent frame
    EXPECT_EQ(lib->clip(0).lastAudioSize(), uint32_t(frames * 6));
}

// Groups the mode codes by rate and flattens them into one case per code, 30 in all, plus an
// unknown code that must fail. The code doubles as the test's name, so it has to stay unique and
// alphanumeric.
std::vector<ModeLength> modeTable()
{
    const std::pair<std::vector<const char*>, std::pair<double, double>> rows[] = {
        {{"10p3", "4H23", "8H23"}, {24000, 1001}},
        {{"10p4", "4H24", "8H24"}, {24, 1}},
        {{"10i0", "10p5", "palA", "pall", "4H25", "8H25"}, {25, 1}},
        {{"10i9", "10p7", "ntsA", "ntsc", "4H29", "8H29"}, {30000, 1001}},
        {{"10i6", "10pt"}, {30, 1}},
        {{"10p0", "72p0", "4H50", "8H50"}, {50, 1}},
        {{"10p9", "72p9", "4H59", "8H59"}, {60000, 1001}},
        {{"10ps", "72p6"}, {60, 1}},
    };
    std::vector<ModeLength> out;
    for (const auto& r : rows)
        for (const char* code : r.first)
            out.push_back({code, r.second.first, r.second.second});
    out.push_back({"zzzz", 0, 0});
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryMode, AudioLength, ::testing::ValuesIn(modeTable()),
                         [](const ::testing::TestParamInfo<ModeLength>& i) { return std::string(i.param.mode); });

// Checks the calculation alone, without a queue: 300 frames last 300 / 50 = 6 seconds at 50 per
// second and 300 * 1001 / 30000 = 10.01 seconds at the NTSC rate. An unknown mode returns false.
TEST(AudioSeconds, FiftyAndNtscRates)
{
    double s = 0;
    ASSERT_TRUE(ClipQueue::audioSecondsFor(fcc("10p0"), 300, s));
    EXPECT_DOUBLE_EQ(s, 6.0);
    ASSERT_TRUE(ClipQueue::audioSecondsFor(fcc("ntsc"), 300, s));
    EXPECT_DOUBLE_EQ(s, 300 * 1001.0 / 30000.0);
    EXPECT_FALSE(ClipQueue::audioSecondsFor(fcc("abcd"), 300, s));
}

TEST_F(TransferQueues, BadAudioFilesFailTheUpload)
{
    const QByteArray wav = queuetest::wavBytes(1.0);
    // Four ways to be unusable: no file, a file cut after 30 bytes, 2000 equal bytes, and a file
    // of no bytes.
    const QString paths[] = {files.path() + "/none.wav",
                             queuetest::writeBytes(files.path(), "short.wav", wav.left(30)),
                             queuetest::writeBytes(files.path(), "junk.wav", QByteArray(2000, '\x13')),
                             queuetest::writeBytes(files.path(), "empty.wav", QByteArray())};
    int n = 0;
    for (const QString& p : paths) {
        // Each upload gets its own name, because the journal finds results by name.
        const QString name = QString("A%1").arg(n++);
        auto a = audioUp(1, name, p);
        // All four go to clip 1 in turn, so every failure also has to leave the queue ready for
        // the next file.
        ASSERT_TRUE(q->queue(a));
        ASSERT_TRUE(waitEnded(name, 10000)) << name.toStdString();
        EXPECT_EQ(journal->result(name), "Failed") << p.toStdString();
    }
    EXPECT_FALSE(log(lib->clip(1).script).contains("upa"));
    // One release per file: a bad file is a failure under the lock, and the lock must not outlive
    // it.
    EXPECT_EQ(log(lib->clip(1).script).count("unlock"), 4);
}

// ---- Transfer queue -----------------------------------------------------------------------

TEST_F(TransferQueues, RefusedWithoutASwitcherOrForABadClipIndex)
{
    q->setInterface(nullptr);
    auto s = still(1, "S");
    EXPECT_FALSE(q->queue(s));
    EXPECT_FALSE(q->queue(QSharedPointer<StillTransfer>()));
    q->setInterface(&lib->switcher);
    // The library's clips are numbered 0 to 3, so 4 is the first index out of range.
    auto c = clipUp(4, "C4", 1);
    EXPECT_FALSE(q->queue(c));
    EXPECT_FALSE(q->isClipQueued(4));
    EXPECT_FALSE(q->cancelClipUploads(-1));
    settle(50);
    // A refused transfer gives no "queued" and no end, so a caller must go by queue()'s return
    // value and not wait for `complete`.
    EXPECT_TRUE(journal->lines().isEmpty()) << journal->lines().join("\n").toStdString();
}

TEST_F(TransferQueues, AnEndDuringPlacingComesAfterQueuedAndProgressZero)
{
    lib->stills.script.lockMode = LockMode::Refuse;
    auto s = still(1, "S");
    ASSERT_TRUE(q->queue(s));
    // The refused lock ends the transfer while queue() is still placing it, so this is checked
    // without waiting. Listeners still see the usual order: queued, progress 0, then the end.
    EXPECT_EQ(journal->of("S"), QStringList({"S queued", "S progress 0", "S Failed frame=0 hash=00"}));
    lib->clip(0).script.lockMode = LockMode::Refuse;
    auto c = clipUp(0, "C", 1);
    ASSERT_TRUE(q->queue(c));
    EXPECT_EQ(journal->of("C"), QStringList({"C queued", "C progress 0", "C Failed"}));
    expectRulesKept();
}

TEST_F(TransferQueues, RebindingCancelsEverythingBeforeItReturns)
{
    lib->stills.script.autoComplete = false;
    lib->clip(1).script.autoComplete = false;
    auto a = still(1, "A");
    auto b = still(2, "B");
    auto c = clipUp(1, "C", 2);
    for (auto& t : {a, b})
        ASSERT_TRUE(q->queue(t));
    ASSERT_TRUE(q->queue(c));
    ASSERT_TRUE(waitLog(lib->stills.script, "up 1"));
    // All three ends are checked straight after this call; nothing may be left to arrive later
    // from the old binding.
    q->setInterface(nullptr);
    for (const char* n : {"A", "B", "C"})
        EXPECT_EQ(journal->result(n), "Cancelled") << n;
    const QStringList lines = journal->lines();
    // The waiting still ends before the running one, so when A ends there is no B left to be
    // started.
    EXPECT_LT(lines.indexOf("B Cancelled frame=0 hash=00"), lines.indexOf("A Cancelled frame=0 hash=00"));
    expectRulesKept();
}

TEST_F(TransferQueues, AVideoModeChangeCancelsAndThenReports)
{
    lib->clip(0).script.autoComplete = false;
    auto c = clipUp(0, "C", 3);
    ASSERT_TRUE(q->queue(c));
    ASSERT_TRUE(waitLog(lib->clip(0).script, "upf 1"));
    lib->videoModeChanged("pall");
    ASSERT_TRUE(waitUntil([&] { return journal->lines().contains("allTransfersCancelled"); }));
    const QStringList lines = journal->lines();
    // A listener that reacts to the summary signal can rely on each transfer having reported its
    // own end first.
    EXPECT_LT(lines.indexOf("C Cancelled"), lines.indexOf("allTransfersCancelled"));
    EXPECT_TRUE(log(lib->clip(0).script).contains("cancel"));
    expectRulesKept();
}

TEST_F(TransferQueues, ACapacityChangeCancelsOnlyClipTransfers)
{
    lib->stills.script.autoComplete = false;
    lib->clip(2).script.autoComplete = false;
    auto s = still(3, "S");
    auto c = clipUp(2, "C", 2);
    ASSERT_TRUE(q->queue(s));
    ASSERT_TRUE(q->queue(c));
    ASSERT_TRUE(waitLog(lib->clip(2).script, "upf 1"));
    // Posted to the library's thread, so the queue receives the change from a thread other than
    // the one that queues.
    lib->thread.post([&] { lib->pool.capacitiesChanged(); });
    ASSERT_TRUE(waitUntil([&] { return journal->lines().contains("clipTransfersCancelled"); }));
    const QStringList lines = journal->lines();
    EXPECT_LT(lines.indexOf("C Cancelled"), lines.indexOf("clipTransfersCancelled"));
    // The still upload is in flight at that moment and carries on, since clip capacities do not
    // concern it.
    EXPECT_FALSE(journal->ended("S"));
    EXPECT_FALSE(lines.contains("allTransfersCancelled"));
}

TEST_F(TransferQueues, CancelStillUploadsLeavesDownloads)
{
    lib->stills.script.autoComplete = false;
    lib->stills.setValid(6, true);
    auto d = stillDown(6, "D");
    ASSERT_TRUE(q->queue(d));
    // With just a download in the slot there is nothing to cancel, so the call returns false and
    // leaves it running.
    EXPECT_FALSE(q->cancelStillUploads(6));
    EXPECT_FALSE(journal->ended("D"));
    auto u = still(6, "U");
    // Placing this upload already ends D, so the call below finds the upload alone.
    ASSERT_TRUE(q->queue(u));
    EXPECT_TRUE(q->cancelStillUploads(6));
    EXPECT_EQ(journal->result("U"), "Cancelled");
}

TEST_F(TransferQueues, TheProgressTimerRunsAgainAfterANewBinding)
{
    lib->stills.script.autoComplete = false;
    for (int pass = 0; pass < 2; ++pass) {
        // SetUp has bound the queue already, so even the first pass runs on a renewed binding.
        q->setInterface(&lib->switcher);
        // Empties the log, or the second pass would take the first pass's "up 1" for its own.
        lib->stills.script.take();
        const QString name = QString("P%1").arg(pass);
        auto u = still(1, name);
        ASSERT_TRUE(q->queue(u));
        ASSERT_TRUE(waitLog(lib->stills.script, "up 1"));
        ASSERT_TRUE(waitUntil([&] { return journal->lastProgress(name) == 0.5; })) << pass;
        lib->stills.finish("cmpt");
        ASSERT_TRUE(waitEnded(name));
    }
}

} // namespace

// ---- Cache access -------------------------------------------------------------------------

namespace {

// The report of a cache task that keeps the cache's worker until it is opened.
class HeldReport : public TransferCacheResult {
public:
    // Lets a waiting worker go and stays until it has passed its last wait, since the mutex and
    // the condition must not vanish under it. If the worker never came in, there is nothing to
    // wait for. This also covers a test that leaves early through an ASSERT.
    ~HeldReport() override
    {
        open();
        std::unique_lock<std::mutex> l(m_mutex);
        m_cv.wait(l, [this] { return !m_entered || m_told; });
    }
    // Called on the cache's worker. It announces that it has arrived, then blocks until open();
    // waiting gives up the mutex, so entered() and open() can get in meanwhile.
    void cacheResult(bool) override
    {
        std::unique_lock<std::mutex> l(m_mutex);
        m_entered = true;
        m_cv.notify_all();
        m_cv.wait(l, [this] { return m_open; });
        m_told = true;
        m_cv.notify_all();
    }
    bool entered()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        return m_entered;
    }
    void open()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_entered = false, m_open = false, m_told = false;
};

// A task with nothing to remove, used to fill the cache's list. The report is a plain pointer that
// the task does not own, so it has to outlive the task.
QSharedPointer<TransferCacheTask> removalOfAbsentFile(TransferCacheResult* report = nullptr)
{
    auto task = QSharedPointer<TransferCacheTask>::create();
    task->kind = TransferCacheTask::RemoveFile;
    task->path = QStringLiteral("absent.cache");
    task->result = report;
    return task;
}

} // namespace

// Transfers that end while the cache keeps them waiting for access take their requests with
// them: the access the worker frees when it catches up goes to a queue that still waits.
TEST_F(TransferQueues, AccessFreedByTheCacheGoesToTheQueueThatWaits)
{
    TransferCache* cache = TransferCache::getInstance();
    HeldReport held;
    cache->queueTask(removalOfAbsentFile(&held));
    // The worker is now stuck inside the report, so the tasks queued next pile up instead of being
    // worked off.
    ASSERT_TRUE(waitUntil([&] { return held.entered(); }));
    // The `<=` queues one task more than the limit, which puts the cache above it and makes new
    // transfers wait for access.
    for (int i = 0; i <= TransferCache::kMaxPendingTasks; ++i)
        cache->queueTask(removalOfAbsentFile());
    ASSERT_GT(cache->taskCount(), TransferCache::kMaxPendingTasks);

    // More requests than tasks wait, each from a still upload cancelled before its access.
    for (unsigned i = 0; i < 5; ++i) {
        const QString name = QString("S%1").arg(i);
        auto s = still(i, name);
        ASSERT_TRUE(q->queue(s));
        // Cancelled while it still waits for access; its request has to go with it, or the worker
        // would later grant access to a transfer that no longer exists.
        q->cancel(s);
        EXPECT_EQ(journal->result(name), "Cancelled");
    }
    held.open();

    FakeClip& c = lib->clip(1);
    c.valid = true;
    c.frameCount = 2;
    auto d = clipDown(1, "D");
    ASSERT_TRUE(q->queue(d));
    // D can end only if the freed access reaches its queue. Spent on the five cancelled stills'
    // requests, it would leave D waiting.
    ASSERT_TRUE(waitEnded("D"));
    EXPECT_EQ(journal->result("D"), "Complete");
    EXPECT_EQ(log(c.script), QStringList({"lock", "downf 1", "downf 0", "unlock"}));
    EXPECT_FALSE(log(lib->stills.script).join(" ").contains("up ")) << "no cancelled still moved";
    expectRulesKept();
}

// ---- Soak ---------------------------------------------------------------------------------

namespace {

// Waits on a transfer's `complete` from a thread without an event loop, as a profile task does.
class EndWaiter {
public:
    // One constructor for still and clip transfers. The connection is direct because the waiting
    // thread has no event loop to deliver a queued signal. Build the waiter before calling
    // queue(), since the transfer may end in there.
    template <class T>
    explicit EndWaiter(const QSharedPointer<T>& t)
    {
        QObject::connect(t.data(), &T::complete, &m_context, [this] { signal(); }, Qt::DirectConnection);
    }
    bool wait(int ms)
    {
        // The flag is tested before sleeping, so an end that came before wait() is not missed.
        // Returns false when the time runs out.
        std::unique_lock<std::mutex> l(m_mutex);
        return m_cv.wait_for(l, std::chrono::milliseconds(ms), [this] { return m_done; });
    }

private:
    void signal()
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_done = true;
        m_cv.notify_all();
    }
    QObject m_context;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
};

} // namespace

TEST_F(TransferQueues, SoakOfQueueingCancellingRebindingAndModeChangesFromThreeThreads)
{
    const QString wav = queuetest::writeBytes(files.path(), "s.wav", queuetest::wavBytes(0.2));
    lib->stills.setValid(0, true);
    lib->stills.setValid(3, true);
    for (int i = 0; i < 4; ++i) {
        lib->clip(i).valid = true;
        lib->clip(i).frameCount = 2;
        lib->clip(i).audioValid = true;
    }
    // `running` counts the worker threads and ends the main loop at 0; `rebinds` tells a refused
    // worker that the queue was bound again.
    std::atomic<int> accepted{0}, lost{0}, running{2}, rebinds{0};
    std::mutex namesMutex;
    QStringList acceptedNames;

    // Builds a random transfer and hands it back as closures, so callers need not know whether it
    // is a still or a clip. Nothing is queued here; the journal and the waiter are attached first.
    auto make = [&](int thread, int n, std::mt19937& rng, QString& name, std::function<bool()>& queueIt,
                    std::function<void()>& cancelIt, std::shared_ptr<EndWaiter>& waiter) {
        // Thread number plus a counter keeps names unique across the three threads, which the
        // count of ends per name depends on.
        name = QString("t%1-%2").arg(thread).arg(n);
        const int kind = int(rng() % 6);
        // Four slots for three threads, so transfers often meet in a slot and supersede one
        // another.
        const unsigned slot = unsigned(rng() % 4);
        if (kind < 2) {
            auto t = kind == 0 ? StillTransfer::Upload(slot, frames[int(rng() % 5)], name) : StillTransfer::Download(slot);
            journal->watch(t, name);
            waiter = std::make_shared<EndWaiter>(t);
            queueIt = [this, t] { return q->queue(t); };
            cancelIt = [this, t] { q->cancel(t); };
        } else {
            QSharedPointer<ClipTransfer> t;
            if (kind == 2)
                t = ClipTransfer::Upload(slot, frames.mid(0, 1 + int(rng() % 2)), name, true);
            else if (kind == 3)
                t = ClipTransfer::Download(slot, true);
            else if (kind == 4)
                t = ClipTransfer::UploadAudio(slot, QUrl::fromLocalFile(wav), name);
            else
                t = ClipTransfer::DownloadAudio(slot);
            journal->watch(t, name);
            waiter = std::make_shared<EndWaiter>(t);
            queueIt = [this, t] { return q->queue(t); };
            cancelIt = [this, t] { q->cancel(t); };
        }
    };

    auto profile = [&](int thread) {
        // Fixed seeds make each thread's choices repeatable, though not the way the threads
        // interleave.
        std::mt19937 rng(1000 + thread);
        for (int n = 0; n < 150; ++n) {
            QString name;
            std::function<bool()> queueIt;
            std::function<void()> cancelIt;
            std::shared_ptr<EndWaiter> waiter;
            make(thread, n, rng, name, queueIt, cancelIt, waiter);
            if (!queueIt()) {
                // Unbound for a moment: the transfer never ends. Let the main thread bind again.
                const int seen = rebinds.load();
                // Bounded, because the queue may be bound again between the refusal and the
                // reading of the counter; the loop would then wait for a rebinding that is already
                // over.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (rebinds.load() == seen && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                continue;
            }
            ++accepted;
            {
                std::lock_guard<std::mutex> l(namesMutex);
                acceptedNames << name;
            }
            // About one transfer in five is cancelled straight after queueing, which can hit it
            // while waiting, running or already ended.
            if (rng() % 5 == 0)
                cancelIt();
            if (!waiter->wait(20000))
                ++lost;
        }
        --running;
    };
    std::thread a(profile, 1), b(profile, 2);

    std::mt19937 rng(7);
    int n = 0;
    QList<std::shared_ptr<EndWaiter>> mainWaiters;
    while (running.load() > 0) {
        // 0 to 5 disturb the queue by cancelling, rebinding or changing modes and capacities, 6
        // and 7 queue a transfer from this thread, and 8 and 9 just let time pass.
        const int action = int(rng() % 10);
        if (action == 0)
            q->cancelAllTransfers();
        else if (action == 1)
            q->cancelAllClipTransfers();
        else if (action == 2)
            q->setInterface(&lib->switcher);
        else if (action == 3) {
            // Between these two calls the queue has no switcher, which is when the workers see
            // their transfers refused.
            q->setInterface(nullptr);
            q->setInterface(&lib->switcher);
            ++rebinds;
        } else if (action == 4)
            lib->videoModeChanged(rng() % 2 ? "ntsc" : "pall");
        else if (action == 5)
            lib->thread.post([this] { lib->pool.capacitiesChanged(); });
        else if (action < 8) {
            QString name;
            std::function<bool()> queueIt;
            std::function<void()> cancelIt;
            std::shared_ptr<EndWaiter> waiter;
            make(0, n++, rng, name, queueIt, cancelIt, waiter);
            if (queueIt()) {
                ++accepted;
                std::lock_guard<std::mutex> l(namesMutex);
                acceptedNames << name;
            }
        }
        settle(int(rng() % 15));
    }
    // After both joins no thread adds names any more, so the list is read below without its mutex.
    a.join();
    b.join();
    // Whatever the main thread queued last ends too.
    q->cancelAllTransfers();
    settle(50);
    EXPECT_EQ(lost.load(), 0);
    expectRulesKept();
    int ended = 0, completed = 0;
    for (const QString& name : acceptedNames) {
        // Exactly one end for each accepted transfer: none would leave a waiter hanging, and two
        // would report the same transfer twice.
        EXPECT_EQ(journal->ends(name), 1) << name.toStdString();
        ended += journal->ends(name) == 1;
        completed += journal->result(name) == "Complete";
    }
    EXPECT_EQ(ended, accepted.load());
    EXPECT_GT(completed, 0) << "the soak moved media, not only cancellations";
    // Guards against an empty success, in which nearly all transfers were refused and the other
    // checks had nothing to look at.
    EXPECT_GT(accepted.load(), 20);
    EXPECT_TRUE(q->stillQueue().transfers().isEmpty());
}
