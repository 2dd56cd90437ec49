// The transfer queue with the real library against the simulated switcher: still and clip
// uploads from PNG and TIFF files through the priority lock, the clip emptied first and marked
// valid last, the switcher's stored bytes hashing to the uploaded frames, downloads of the pool's
// stored content into the transfer cache, audio cut to the clip's capacity, and a lock that never
// comes.
#include "MediaTestSupport.h"
#include "MediaTransferQueue.h"
#include "OutsideTool.h"
#include "PoolPattern.h"
#include "QueueTestSupport.h"
#include "TransferAnswers.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

using queuetest::Journal;
using testsupport::waitUntil;

// GoogleTest finds this by argument-dependent lookup, so it sits in the global namespace beside
// QStringList, ahead of the anonymous one. A failed order check then prints as [PLCK, LOCK].
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << "[" << l.join(", ").toStdString() << "]";
}

using testsupport::poolPattern;

namespace {

// At four bytes per pixel a frame is 720 * 576 * 4 = 1,658,880 bytes. The still cases upload 320 x
// 180 pictures and still expect this many stored bytes.
constexpr uint32_t kWidth = 720, kHeight = 576; // "pall"

// fromRawData wraps the caller's bytes without copying, which is enough because the digest is
// finished before the return. The length is narrowed to int, so a buffer has to stay below 2 GiB.
QByteArray md5(const void* data, size_t n)
{
    return QCryptographicHash::hash(QByteArray::fromRawData(static_cast<const char*>(data), int(n)),
                                    QCryptographicHash::Md5);
}

// Gives an empty array for a null frame or a failed GetBytes. What it is compared with is a
// 16-byte digest, so a missing frame shows up as a mismatch.
QByteArray md5Of(const COMPtr<IVynSwitcherFrame>& f)
{
    void* bytes = nullptr;
    if (!f || f->GetBytes(&bytes) < 0)
        return {};
    // Whole rows are hashed, any padding included. The result can equal the hash of the stored
    // bytes as long as a row is exactly 720 * 4 = 2,880 bytes.
    return md5(bytes, size_t(f->GetRowBytes()) * f->GetHeight());
}

// Taking the array by reference pins its length to 16 at compile time. The QByteArray copies the
// bytes, so it stays valid after the item is gone.
QByteArray hashBytes(const uint8_t (&h)[16]) { return QByteArray(reinterpret_cast<const char*>(h), 16); }

// What the pool holds when a case starts: a still in slot 2 and clip 1 with two frames and audio,
// while clip 0 is free for uploads. The download case calls this again for its expected hashes, so
// the content must come out the same on each call.
sim::Topology poolTopology()
{
    sim::Topology t = mediatest::PoolSession::topology(4, 2);
    t.videoMode = 1;
    t.videoModes = {{1, 0, 0, false}, {6, 0, 0, false}};
    // The first three numbers are kind (0 frame, 1 audio), store (0 the stills, otherwise the
    // clip's index plus one) and slot. Clip 1 is therefore store 2, with its frames in slots 0 and
    // 1.
    sim::SimPoolItem still{0, 0, 2, "Logo", poolPattern(size_t(kWidth) * kHeight * 4, 1)};
    sim::SimPoolItem f0{0, 2, 0, "Intro", poolPattern(size_t(kWidth) * kHeight * 4, 2)};
    sim::SimPoolItem f1{0, 2, 1, "Intro", poolPattern(size_t(kWidth) * kHeight * 4, 3)};
    // 48000 * 6 = 288,000 bytes, one second at 48 kHz with six bytes per sample frame.
    sim::SimPoolItem audio{1, 2, 0, "IntroAudio", poolPattern(48000 * 6, 4)};
    // The download case picks its expected bytes from this list by index (0 the still, 1 and 2 the
    // frames), so the order matters.
    t.poolItems = {still, f0, f1, audio};
    return t;
}

// Declared after the locals that a case's receivers write: a case that returns early (a failed
// wait) cancels what it left running and waits for its end, so no receiver writes them after.
class EndBeforeLeaving {
public:
    // Neither the queue nor the journal is owned here, and both must outlive the guard. The names
    // are the tags given to journal->watch.
    EndBeforeLeaving(TransferQueue* q, Journal& journal, QStringList names)
        : m_q(q), m_journal(journal), m_names(std::move(names))
    {
    }
    ~EndBeforeLeaving()
    {
        if (allEnded())
            return;
        m_q->cancelAllTransfers();
        // A destructor cannot use the ASSERT macros, which return from the function, so a transfer
        // that hangs is reported with ADD_FAILURE after 10 seconds.
        if (!waitUntil([this] { return allEnded(); }, 10000))
            ADD_FAILURE() << "a transfer did not end on cancelAllTransfers (or was never queued)";
    }

private:
    bool allEnded()
    {
        for (const QString& n : m_names)
            if (!m_journal.ended(n))
                return false;
        return true;
    }
    TransferQueue* m_q;
    Journal& m_journal;
    QStringList m_names;
};

// Joins the process-wide queue and cache to a simulated switcher made anew for each case. Whatever
// a case sets on those two outlives the fixture object, so TearDown has to undo it.
class QueueWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        queuetest::app("test_control_media_queues_sim");
        ASSERT_TRUE(files.isValid());
        session = std::make_unique<mediatest::PoolSession>(poolTopology());
        ASSERT_TRUE(session->ok()) << session->error();
        q = TransferQueue::GetInstance();
        TransferCache::getInstance()->setSwitcher(session->root());
        q->setInterface(session->root());
        journal = std::make_unique<Journal>(q);
        journal->watchQueued(q);
        // Drops what was recorded while connecting. Counts such as "exactly one PLCK" then cover
        // the case's own traffic.
        session->sim().ClearRecording();
    }
    void TearDown() override
    {
        // The timeout is static and one case lowers it to 400 ms; without this the next case would
        // inherit the short wait.
        BaseQueue::setLockTimeout(BaseQueue::kDefaultLockTimeout);
        // TearDown also runs when an assertion in SetUp failed, and then q may still be null. The
        // queue and the cache let go of the switcher before the session that owns it is destroyed.
        if (q)
            q->setInterface(nullptr);
        TransferCache::getInstance()->setSwitcher(nullptr);
        journal.reset();
        session.reset();
    }
    // The codes the simulator received, in order, of the given set.
    QStringList received(const QStringList& codes)
    {
        QStringList out;
        for (const sim::RecordedAtom& a : session->sim().atoms()) {
            const QString c = QString::fromStdString(a.codeText());
            // Neighbouring FTDa codes count as one, since their number depends on how the data is
            // split: FTSD, FTDa, FTDa, FTFD gives FTSD, FTDa, FTFD. Other codes keep their
            // repeats, so two LOCKs in a row stay two.
            if (codes.contains(c) && (out.isEmpty() || out.last() != c || c != "FTDa"))
                out << c;
        }
        return out;
    }
    // Waits until the received codes of the set are `expected`.
    void expectReceived(const QStringList& codes, const QStringList& expected)
    {
        // The outcome of the wait is ignored on purpose. The comparison after it fails by itself
        // and prints the list that did arrive.
        waitUntil([&] { return received(codes) == expected; }, 5000);
        EXPECT_EQ(received(codes), expected);
    }
    // False means that nothing is stored under that key, which the lock case uses to show that an
    // upload left no trace. For a clip, store is its index plus one and slot is the frame or, for
    // audio, 0.
    bool stored(uint8_t kind, uint16_t store, uint32_t slot, sim::StoredItem& item)
    {
        return sim::FindSimStoredItem(session->sim(), sim::ItemKey(kind, store, slot), item);
    }

    QTemporaryDir files;
    std::unique_ptr<mediatest::PoolSession> session;
    TransferQueue* q = nullptr;
    std::unique_ptr<Journal> journal;
};

TEST_F(QueueWire, StillUploadFromPngTakesThePriorityLockAndStoresTheFrame)
{
    const QString png = queuetest::writePng(files.path(), "Logo.final.png", 320, 180, 3);
    // No name is given, so the transfer takes one from the file, up to the first dot:
    // "Logo.final.png" is stored as "Logo".
    auto t = StillTransfer::Upload(1, QUrl::fromLocalFile(png), QString());
    journal->watch(t, "S");
    QByteArray frameMd5, reported;
    EndBeforeLeaving ends(q, *journal, {"S"});
    // The direct connection runs the lambda on whichever thread emits, while the frame is at hand.
    // The test reads both arrays after the journal has the end of the transfer.
    QObject::connect(t.data(), &StillTransfer::complete, journal.get(),
                     [&](QSharedPointer<StillTransfer>, TransferResult, COMPtr<IVynSwitcherFrame> f, VynSwitcherHash h) {
                         frameMd5 = md5Of(f);
                         reported = QByteArray(reinterpret_cast<const char*>(h.data), 16);
                     },
                     Qt::DirectConnection);
    ASSERT_TRUE(q->queue(t));
    ASSERT_TRUE(waitUntil([&] { return journal->ended("S"); }, 20000));
    EXPECT_EQ(journal->result("S"), "Complete");
    // One lock spans the whole transfer: PLCK asks for it and the closing LOCK gives it back. FTDa
    // is left out of the set and checked for mere presence below.
    expectReceived({"PLCK", "LOCK", "FTSD", "FTFD"}, {"PLCK", "FTSD", "FTFD", "LOCK"});
    EXPECT_FALSE(session->sim().atoms(sim::FourCC("FTDa")).empty());
    const auto plck = session->sim().atoms(sim::FourCC("PLCK"));
    ASSERT_EQ(plck.size(), 1u);
    EXPECT_EQ(sim::Get16(plck[0].bytes, 8), 0);  // the stills store
    EXPECT_EQ(sim::Get16(plck[0].bytes, 10), 1); // the slot
    EXPECT_EQ(sim::Get8(plck[0].bytes, 13), 1);
    sim::StoredItem item;
    ASSERT_TRUE(stored(0, 0, 1, item));
    EXPECT_EQ(item.name, "Logo");
    EXPECT_EQ(item.bytes.size(), size_t(kWidth) * kHeight * 4);
    // Three values must agree: the hash the switcher stored, the MD5 of the frame that the signal
    // carried and the hash that it reported.
    EXPECT_EQ(hashBytes(item.hash), frameMd5);
    EXPECT_EQ(hashBytes(item.hash), reported);
    EXPECT_TRUE(TransferCache::getInstance()->getStill(1));
}

// A TIFF that ImageMagick writes from a PNG takes the PNG's road: the switcher stores the very
// frame the PNG gives.
TEST_F(QueueWire, AStillFromTiffStoresTheFrameOfThePngOfItsPixels)
{
    // A missing tool counts as a failure and not as a skip, so the TIFF road cannot silently go
    // untested.
    if (QStandardPaths::findExecutable("convert").isEmpty())
        FAIL() << "ImageMagick's convert is not on PATH (scripts/install-deps installs it)";
    const QString png = queuetest::writePng(files.path(), "Card.png", 320, 180, 5);
    const QString tiff = files.filePath("Card.tiff");
    // It keeps the alpha: the bars stay clear.
    const outsidetool::Result convert =
        outsidetool::run("convert", {png, "-compress", "LZW", tiff}, outsidetool::within(30000));
    ASSERT_TRUE(convert) << convert.why;
    // Slots 0 and 3 leave the pool's own still in slot 2 alone. Each upload ends before the next
    // is queued, and the tags S0 and S3 keep their results apart in the journal.
    for (const auto& [slot, file] : {std::pair<unsigned, QString>{0, png}, {3, tiff}}) {
        auto t = StillTransfer::Upload(slot, QUrl::fromLocalFile(file), QString());
        const QString tag = QStringLiteral("S%1").arg(slot);
        journal->watch(t, tag);
        ASSERT_TRUE(q->queue(t));
        ASSERT_TRUE(waitUntil([&] { return journal->ended(tag); }, 20000));
        EXPECT_EQ(journal->result(tag), "Complete") << t->error().toStdString();
    }
    sim::StoredItem fromPng, fromTiff;
    ASSERT_TRUE(stored(0, 0, 0, fromPng));
    ASSERT_TRUE(stored(0, 0, 3, fromTiff));
    EXPECT_EQ(fromTiff.name, "Card");
    // Together with the comparison below, the size check keeps two empty items from passing as
    // equal.
    EXPECT_EQ(fromTiff.bytes.size(), size_t(kWidth) * kHeight * 4);
    EXPECT_TRUE(fromTiff.bytes == fromPng.bytes);
    EXPECT_TRUE(TransferCache::getInstance()->getStill(3));
}

TEST_F(QueueWire, ClipUploadEmptiesTheClipMovesEveryFrameAndMarksItValid)
{
    QVector<QUrl> urls;
    for (int i = 0; i < 3; ++i)
        urls << QUrl::fromLocalFile(queuetest::writePng(files.path(), QString("c%1.png").arg(i), 160, 90, i + 5));
    auto t = ClipTransfer::Upload(0, urls, "Opener", true);
    journal->watch(t, "C");
    // Frames may complete on another thread, so the lock covers both maps while they are filled.
    // They are read without it once the journal has the clip's end.
    std::mutex m;
    std::map<int, QByteArray> frameMd5, reported;
    EndBeforeLeaving ends(q, *journal, {"C"});
    QObject::connect(t.data(), &ClipTransfer::frameComplete, journal.get(),
                     [&](QSharedPointer<ClipTransfer>, COMPtr<IVynSwitcherFrame> f, int k, VynSwitcherHash h) {
                         std::lock_guard<std::mutex> l(m);
                         frameMd5[k] = md5Of(f);
                         reported[k] = QByteArray(reinterpret_cast<const char*>(h.data), 16);
                     },
                     Qt::DirectConnection);
    ASSERT_TRUE(q->queue(t));
    ASSERT_TRUE(waitUntil([&] { return journal->ended("C"); }, 30000));
    EXPECT_EQ(journal->result("C"), "Complete");
    // Frames do not complete in index order: three of them come as 1, 0, 2. Results therefore have
    // to be filed under k and not by arrival.
    EXPECT_EQ(journal->of("C frame"), QStringList({"C frame 1", "C frame 0", "C frame 2"}));
    // A single lock holds for the clip. The clip is emptied once, then comes one FTSD and FTFD
    // pair per frame, and SMPC follows the last frame so that a half-filled clip is not shown as
    // valid.
    expectReceived({"PLCK", "CMPC", "SMPC", "FTSD", "FTFD", "LOCK"},
                   {"PLCK", "CMPC", "FTSD", "FTFD", "FTSD", "FTFD", "FTSD", "FTFD", "SMPC", "LOCK"});
    const auto plck = session->sim().atoms(sim::FourCC("PLCK"));
    ASSERT_EQ(plck.size(), 1u);
    EXPECT_EQ(sim::Get16(plck[0].bytes, 8), 1); // clip 0's store
    const auto smpc = session->sim().atoms(sim::FourCC("SMPC"));
    ASSERT_EQ(smpc.size(), 1u);
    EXPECT_EQ(sim::GetText(smpc[0].bytes, 10, 64), "Opener");
    // The frame count follows the name field, which starts at 10 and is 64 bytes long: 10 + 64 =
    // 74.
    EXPECT_EQ(sim::Get16(smpc[0].bytes, 74), 3);
    for (int k = 0; k < 3; ++k) {
        sim::StoredItem item;
        ASSERT_TRUE(stored(0, 1, uint32_t(k), item)) << k;
        EXPECT_EQ(hashBytes(item.hash), frameMd5[k]) << k;
        EXPECT_EQ(hashBytes(item.hash), reported[k]) << k;
        EXPECT_TRUE(TransferCache::getInstance()->getClipFrame(0, uint32_t(k))) << k;
    }
    // The library sees the clip valid with its name and frame count.
    COMPtr<IVynSwitcherClip> clip;
    ASSERT_EQ(session->pool()->GetClip(0, clip.out()), S_OK);
    // Polled, because the library learns of the new state from the switcher's answer. The
    // short-circuit order reads each value after its call gave S_OK.
    ASSERT_TRUE(waitUntil([&] {
        bool valid = false;
        uint32_t n = 0;
        return clip->IsValid(&valid) == S_OK && valid && clip->GetFrameCount(&n) == S_OK && n == 3;
    }));
}

TEST_F(QueueWire, DownloadsOfStoredContentLandInTheCache)
{
    // The expected bytes come from a fresh topology and not from the simulator, so a change to the
    // stored items could not hide itself.
    const sim::Topology t = poolTopology();
    auto still = StillTransfer::Download(2);
    auto frames = ClipTransfer::Download(1, true);
    auto audio = ClipTransfer::DownloadAudio(1);
    journal->watch(still, "S");
    journal->watch(frames, "F");
    journal->watch(audio, "A");
    QByteArray stillMd5;
    std::map<int, QByteArray> frameMd5;
    EndBeforeLeaving ends(q, *journal, {"S", "F", "A"});
    QObject::connect(still.data(), &StillTransfer::complete, journal.get(),
                     [&](QSharedPointer<StillTransfer>, TransferResult, COMPtr<IVynSwitcherFrame> f, VynSwitcherHash) {
                         stillMd5 = md5Of(f);
                     },
                     Qt::DirectConnection);
    QObject::connect(frames.data(), &ClipTransfer::frameComplete, journal.get(),
                     [&](QSharedPointer<ClipTransfer>, COMPtr<IVynSwitcherFrame> f, int k, VynSwitcherHash) {
                         frameMd5[k] = md5Of(f);
                     },
                     Qt::DirectConnection);
    ASSERT_TRUE(q->queue(still));
    ASSERT_TRUE(q->queue(frames));
    ASSERT_TRUE(q->queue(audio));
    ASSERT_TRUE(waitUntil([&] { return journal->ended("S") && journal->ended("F") && journal->ended("A"); }, 30000));
    EXPECT_EQ(journal->result("S"), "Complete");
    EXPECT_EQ(journal->result("F"), "Complete");
    EXPECT_EQ(journal->result("A"), "Complete");
    EXPECT_EQ(frames->frameCount, 2);
    EXPECT_EQ(stillMd5, md5(t.poolItems[0].bytes.data(), t.poolItems[0].bytes.size()));
    EXPECT_EQ(frameMd5[0], md5(t.poolItems[1].bytes.data(), t.poolItems[1].bytes.size()));
    EXPECT_EQ(frameMd5[1], md5(t.poolItems[2].bytes.data(), t.poolItems[2].bytes.size()));
    // Three transfers each take and release an ordinary lock, which makes 3 * 2 = 6 LOCKs. PLCK is
    // in the set to show that downloads do not ask for the priority lock.
    expectReceived({"LOCK", "PLCK"}, {"LOCK", "LOCK", "LOCK", "LOCK", "LOCK", "LOCK"});
    TransferCache* cache = TransferCache::getInstance();
    EXPECT_TRUE(cache->getStill(2));
    EXPECT_TRUE(cache->getClipFrame(1, 0));
    EXPECT_TRUE(cache->getClipFrame(1, 1));
    // The audio may reach the cache a little after the transfer has ended, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return cache->hasClipAudio(1); }));
    // Nothing on the switcher was touched.
    sim::StoredItem item;
    EXPECT_TRUE(stored(0, 0, 2, item));
    EXPECT_TRUE(stored(0, 2, 1, item));
    EXPECT_TRUE(stored(1, 2, 0, item));
}

TEST_F(QueueWire, AudioUploadIsCutToTheClipsCapacity)
{
    // 240 frames at 25 fps hold 9.6 s; the file is 12 s long.
    const QString wav = queuetest::writeBytes(files.path(), "long.wav", queuetest::wavBytes(12.0));
    auto a = ClipTransfer::UploadAudio(0, QUrl::fromLocalFile(wav), "Music");
    journal->watch(a, "A");
    ASSERT_TRUE(q->queue(a));
    ASSERT_TRUE(waitUntil([&] { return journal->ended("A"); }, 30000));
    EXPECT_EQ(journal->result("A"), "Complete");
    expectReceived({"PLCK", "CMPA", "FTFD", "LOCK"}, {"PLCK", "CMPA", "FTFD", "LOCK"});
    const auto plck = session->sim().atoms(sim::FourCC("PLCK"));
    ASSERT_EQ(plck.size(), 1u);
    EXPECT_EQ(sim::Get8(plck[0].bytes, 12), 1); // the audio lock
    sim::StoredItem item;
    ASSERT_TRUE(stored(1, 1, 0, item));
    // 9.6 * 48000 = 460,800 sample frames of six bytes make 2,764,800 bytes. The uncut 12 seconds
    // would be 3,456,000.
    EXPECT_EQ(item.bytes.size(), size_t(9.6 * 48000) * 6);
    EXPECT_TRUE(waitUntil([&] { return TransferCache::getInstance()->hasClipAudio(0); }));
}

TEST_F(QueueWire, ALockThatNeverComesFailsTheTransferReleasesAndTheNextRuns)
{
    sim::TransferAnswerOptions never;
    never.grantLocks = false;
    ASSERT_TRUE(sim::SetSimTransferOptions(session->sim(), never));
    // Shortens the wait for the lock so that the transfer gives up well inside the 10 seconds
    // allowed below.
    BaseQueue::setLockTimeout(400);
    const QString png = queuetest::writePng(files.path(), "x.png");
    auto a = StillTransfer::Upload(0, QUrl::fromLocalFile(png), "X");
    journal->watch(a, "A");
    ASSERT_TRUE(q->queue(a));
    ASSERT_TRUE(waitUntil([&] { return journal->ended("A"); }, 10000));
    EXPECT_EQ(journal->result("A"), "Failed");
    // The release is sent although the lock was not granted; otherwise the request would stay open
    // at the switcher.
    ASSERT_TRUE(session->sim().WaitForAtom(sim::FourCC("LOCK"), std::chrono::milliseconds(3000)));
    // FTSD is in the set but not expected: without the lock no transfer may start.
    expectReceived({"PLCK", "LOCK", "FTSD"}, {"PLCK", "LOCK"});
    sim::StoredItem item;
    EXPECT_FALSE(stored(0, 0, 0, item));
    EXPECT_TRUE(stored(0, 0, 2, item)) << "the stored still is kept";

    // Default options grant locks again. The same file and slot now succeed, so the failed
    // transfer did not block the queue.
    ASSERT_TRUE(sim::SetSimTransferOptions(session->sim(), sim::TransferAnswerOptions()));
    auto b = StillTransfer::Upload(0, QUrl::fromLocalFile(png), "X");
    journal->watch(b, "B");
    ASSERT_TRUE(q->queue(b));
    ASSERT_TRUE(waitUntil([&] { return journal->ended("B"); }, 20000));
    EXPECT_EQ(journal->result("B"), "Complete");
    EXPECT_TRUE(stored(0, 0, 0, item));
}

TEST_F(QueueWire, ABrokenFrameFailsTheClipAndLeavesTheSwitchersStillsAlone)
{
    // The second file is 100 bytes of the letter x, which no image reader accepts, so the clip
    // fails on its content and not on a missing file.
    QVector<QUrl> urls{QUrl::fromLocalFile(queuetest::writePng(files.path(), "ok.png")),
                       QUrl::fromLocalFile(queuetest::writeBytes(files.path(), "bad.png", QByteArray(100, 'x')))};
    auto t = ClipTransfer::Upload(0, urls, "Broken", false);
    journal->watch(t, "C");
    ASSERT_TRUE(q->queue(t));
    ASSERT_TRUE(waitUntil([&] { return journal->ended("C"); }, 20000));
    EXPECT_EQ(journal->result("C"), "Failed");
    // Without SMPC the clip is not marked valid, whatever was moved before the failure.
    EXPECT_TRUE(session->sim().atoms(sim::FourCC("SMPC")).empty());
    sim::StoredItem item;
    EXPECT_TRUE(stored(0, 0, 2, item));
    EXPECT_TRUE(stored(0, 2, 0, item));
}

} // namespace
