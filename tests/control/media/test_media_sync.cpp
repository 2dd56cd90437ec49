// The media sync against the real library and the simulated switcher whose pool starts with
// stored stills and a clip with frames and audio: one download per item that holds media, the
// cache filled, changed hashes fetched once, uploads not fetched back, refused uploads leaving the
// held media alone, cleared and refilled slots fetched again, failed downloads retried a bounded
// number of times.
#include "InitialState.h"
#include "MediaSync.h"
#include "MediaTestSupport.h"
#include "MediaTransferQueue.h"
#include "PoolPattern.h"
#include "QueueTestSupport.h"
#include "TransferAnswers.h"
#include "TransferCache.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstring>
#include <thread>
#include <QUrl>

using testsupport::waitUntil;

using testsupport::poolPattern;

namespace {

constexpr size_t kFrameBytes = size_t(720) * 576 * 4; // "pall"

sim::Topology syncTopology()
{
    sim::Topology t = mediatest::PoolSession::topology(4, 2);
    t.videoMode = 1;
    t.videoModes = {{1, 0, 0, false}, {6, 0, 0, false}};
    t.poolItems = {
        {0, 0, 0, "Logo", poolPattern(kFrameBytes, 1)},
        {0, 0, 3, "Bars", poolPattern(kFrameBytes, 2)},
        {0, 2, 0, "Intro", poolPattern(kFrameBytes, 3)},
        {0, 2, 1, "Intro", poolPattern(kFrameBytes, 4)},
        {1, 2, 0, "IntroAudio", poolPattern(48000 * 6, 5)},
    };
    return t;
}

class MediaSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        queuetest::app("test_control_media_sync");
        ASSERT_TRUE(files.isValid());
        session = std::make_unique<mediatest::PoolSession>(syncTopology());
        ASSERT_TRUE(session->ok()) << session->error();
        q = TransferQueue::GetInstance();
        TransferCache::getInstance()->setSwitcher(session->root());
        q->setInterface(session->root());
        watcher = std::make_unique<QObject>();
        QObject::connect(q, QOverload<QSharedPointer<StillTransfer>>::of(&TransferQueue::queued), watcher.get(),
                         [this](QSharedPointer<StillTransfer> t) {
                             queued << QString("S%1 %2").arg(t->isDownload() ? "d" : "u").arg(t->index());
                             QObject::connect(t.data(), &StillTransfer::complete, watcher.get(),
                                              [this](QSharedPointer<StillTransfer>, TransferResult) { ++ended; });
                         });
        QObject::connect(q, QOverload<QSharedPointer<ClipTransfer>>::of(&TransferQueue::queued), watcher.get(),
                         [this](QSharedPointer<ClipTransfer> t) {
                             queued << QString("%1%2 %3")
                                           .arg(t->isAudio() ? "A" : "C")
                                           .arg(t->isDownload() ? "d" : "u")
                                           .arg(t->index());
                             QObject::connect(t.data(), &ClipTransfer::complete, watcher.get(),
                                              [this](QSharedPointer<ClipTransfer>, TransferResult) { ++ended; });
                         });
        sync = std::make_unique<MediaSync>();
    }
    void TearDown() override
    {
        if (sync)
            sync->setSwitcher(nullptr);
        sync.reset();
        if (q)
            q->setInterface(nullptr);
        TransferCache::getInstance()->setSwitcher(nullptr);
        watcher.reset();
        session.reset();
    }
    bool idle() const { return ended == queued.size(); }
    // Binds and waits for the first downloads to end.
    void bindAndSettle()
    {
        sync->setSwitcher(session->root());
        ASSERT_TRUE(waitUntil([&] { return queued.size() >= 4 && idle(); }, 30000)) << queued.join(", ").toStdString();
    }
    // Puts new content into a still slot as another client would, and reports it.
    void storeStill(uint16_t slot, uint8_t seed)
    {
        sim::StoredItem item;
        item.bytes = poolPattern(kFrameBytes, seed);
        item.name = "Other";
        sim::SimMd5(item.bytes.data(), item.bytes.size(), item.hash);
        ASSERT_TRUE(sim::StoreSimItem(session->sim(), sim::ItemKey(0, 0, slot), item));
        session->sim().SendAtom(sim::BuildFrameEntry(0, slot, true, item.hash, item.name));
    }
    int count(const QString& entry) const { return queued.count(entry); }

    QTemporaryDir files;
    std::unique_ptr<mediatest::PoolSession> session;
    TransferQueue* q = nullptr;
    std::unique_ptr<QObject> watcher;
    std::unique_ptr<MediaSync> sync;
    QStringList queued;
    int ended = 0;
};

} // namespace

TEST_F(MediaSyncTest, BindingQueuesOneDownloadPerItemWithMediaAndFillsTheCache)
{
    bindAndSettle();
    QStringList sorted = queued;
    sorted.sort();
    EXPECT_EQ(sorted, QStringList({"Ad 1", "Cd 1", "Sd 0", "Sd 3"}));
    TransferCache* cache = TransferCache::getInstance();
    EXPECT_TRUE(cache->getStill(0));
    EXPECT_TRUE(cache->getStill(3));
    EXPECT_FALSE(cache->getStill(1));
    EXPECT_TRUE(cache->getClipFrame(1, 0));
    EXPECT_TRUE(cache->getClipFrame(1, 1));
    EXPECT_TRUE(waitUntil([&] { return cache->hasClipAudio(1); }));
    EXPECT_TRUE(sync->stillStates()[0].synced && sync->stillStates()[3].synced);
    EXPECT_TRUE(sync->clipStates()[1].synced && sync->audioStates()[1].synced);

    // Rebinding forgets the states and fetches everything again.
    sync->setSwitcher(session->root());
    ASSERT_TRUE(waitUntil([&] { return queued.size() >= 8 && idle(); }, 30000));
    EXPECT_EQ(queued.size(), 8);
}

TEST_F(MediaSyncTest, BindingToNoneOrAgainStartsOver)
{
    sync->setSwitcher(nullptr);
    EXPECT_TRUE(sync->stillStates().isEmpty());
    EXPECT_TRUE(queued.isEmpty());
}

TEST_F(MediaSyncTest, AChangedHashIsFetchedOnceEvenWithASecondReportDuringTheDownload)
{
    bindAndSettle();
    const int before = count("Sd 0");
    storeStill(0, 9);
    ASSERT_TRUE(waitUntil([&] { return count("Sd 0") == before + 1; }));
    // Reported again while the download runs.
    sim::StoredItem item;
    ASSERT_TRUE(sim::FindSimStoredItem(session->sim(), sim::ItemKey(0, 0, 0), item));
    session->sim().SendAtom(sim::BuildFrameEntry(0, 0, true, item.hash, item.name));
    ASSERT_TRUE(waitUntil([&] { return idle() && sync->stillStates()[0].synced; }, 20000));
    EXPECT_EQ(count("Sd 0"), before + 1);
    VynSwitcherHash stored;
    std::memcpy(stored.data, item.hash, 16);
    EXPECT_TRUE(sync->stillStates()[0].hash == stored);
    EXPECT_TRUE(TransferCache::getInstance()->getStill(0));
}

TEST_F(MediaSyncTest, ACompletedUploadIsNotFetchedBack)
{
    bindAndSettle();
    const QString png = queuetest::writePng(files.path(), "Up.png", 320, 180, 4);
    ASSERT_TRUE(q->queue(StillTransfer::Upload(1, QUrl::fromLocalFile(png), QString())));
    ASSERT_TRUE(waitUntil([&] { return idle() && sync->stillStates()[1].synced; }, 20000));
    // The pool's report of the upload's hash has come (the upload waits for it); let it through.
    COMPtr<IVynSwitcherStills> stills;
    ASSERT_EQ(session->pool()->GetStills(stills.out()), S_OK);
    VynSwitcherHash hash;
    ASSERT_EQ(stills->GetHash(1, &hash), S_OK);
    EXPECT_TRUE(sync->stillStates()[1].hash == hash);
    session->sim().SendAtom(sim::BuildFrameEntry(0, 1, true, hash.data, "Up"));
    storeStill(2, 3); // a later report, so the one for slot 1 has been handled once this one is
    ASSERT_TRUE(waitUntil([&] { return count("Sd 2") == 1 && idle(); }, 20000));
    EXPECT_EQ(count("Sd 1"), 0);
    EXPECT_EQ(queued.filter("Sd 1").size(), 0);
}

// A file refused before anything reached the switcher leaves the still and the clip's audio as
// the cache holds them: neither the retry timer nor the next media-pool event fetches them again.
TEST_F(MediaSyncTest, ARefusedUploadOverHeldMediaFetchesNothing)
{
    bindAndSettle();
    sync->setRetryBaseInterval(1);
    const QString fake = queuetest::writeBytes(files.path(), "fake.png", "this is no picture");
    const QUrl url = QUrl::fromLocalFile(fake);
    auto still = StillTransfer::Upload(0, url, QString());
    auto audio = ClipTransfer::UploadAudio(1, url, QString());
    QList<TransferResult> results;
    QObject::connect(still.data(), &StillTransfer::complete, watcher.get(),
                     [&](QSharedPointer<StillTransfer>, TransferResult r) { results << r; });
    QObject::connect(audio.data(), &ClipTransfer::complete, watcher.get(),
                     [&](QSharedPointer<ClipTransfer>, TransferResult r) { results << r; });
    ASSERT_TRUE(q->queue(still));
    ASSERT_TRUE(q->queue(audio));
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2 && idle(); }, 20000)) << queued.join(", ").toStdString();
    EXPECT_EQ(results, (QList<TransferResult>{Failed, Failed}));
    EXPECT_TRUE(sync->stillStates()[0].synced);
    EXPECT_TRUE(sync->audioStates()[1].synced);
    EXPECT_FALSE(sync->isRetryPending());

    // A timer of a longer delay than any retry's, then a report of another slot.
    bool timed = false;
    QTimer::singleShot(50, watcher.get(), [&] { timed = true; });
    ASSERT_TRUE(waitUntil([&] { return timed; }));
    storeStill(2, 6);
    ASSERT_TRUE(waitUntil([&] { return count("Sd 2") == 1 && idle(); }, 20000)) << queued.join(", ").toStdString();
    EXPECT_EQ(count("Sd 0"), 1) << queued.join(", ").toStdString();
    EXPECT_EQ(count("Ad 1"), 1) << queued.join(", ").toStdString();
    EXPECT_TRUE(TransferCache::getInstance()->getStill(0));
    EXPECT_TRUE(TransferCache::getInstance()->hasClipAudio(1));

    // The switcher's own report of new content in the slot still fetches it.
    storeStill(0, 8);
    ASSERT_TRUE(waitUntil([&] { return count("Sd 0") == 2 && idle(); }, 20000)) << queued.join(", ").toStdString();
    EXPECT_TRUE(sync->stillStates()[0].synced);
}

TEST_F(MediaSyncTest, ClearedAndRefilledSlotsAreFetchedAgain)
{
    bindAndSettle();
    COMPtr<IVynSwitcherStills> stills;
    ASSERT_EQ(session->pool()->GetStills(stills.out()), S_OK);
    ASSERT_EQ(stills->SetInvalid(3), S_OK);
    ASSERT_TRUE(waitUntil([&] { return !sync->stillStates()[3].synced; }));
    storeStill(3, 7);
    ASSERT_TRUE(waitUntil([&] { return count("Sd 3") == 2 && idle(); }, 20000));
    EXPECT_TRUE(sync->stillStates()[3].synced);
    EXPECT_TRUE(TransferCache::getInstance()->getStill(3));
}

TEST_F(MediaSyncTest, FailedDownloadsAreRetriedAtMostThreeTimes)
{
    sim::TransferAnswerOptions failing;
    failing.errorCode = 2;
    ASSERT_TRUE(sim::SetSimTransferOptions(session->sim(), failing));
    sync->setRetryBaseInterval(20);
    sync->setSwitcher(session->root());
    // The first attempt and three retries of each item, then nothing more.
    ASSERT_TRUE(waitUntil([&] { return count("Sd 0") == 4 && count("Cd 1") == 4 && idle(); }, 30000))
        << queued.join(", ").toStdString();
    EXPECT_FALSE(waitUntil([&] { return count("Sd 0") > 4 || count("Cd 1") > 4; }, 500));
    EXPECT_EQ(count("Sd 3"), 4);
    EXPECT_EQ(count("Ad 1"), 4);
    EXPECT_TRUE(sync->isRetryPending());

    // A report for the slot resets its count; with the switcher answering again it lands.
    ASSERT_TRUE(sim::SetSimTransferOptions(session->sim(), sim::TransferAnswerOptions()));
    storeStill(0, 11);
    ASSERT_TRUE(waitUntil([&] { return sync->stillStates()[0].synced && idle(); }, 20000));
    EXPECT_TRUE(TransferCache::getInstance()->getStill(0));
}

// A transfer queued on another thread that fails inside queue() (the switcher has gone, so the
// lock is refused at once): its slot is not left "transferring".
TEST_F(MediaSyncTest, ATransferThatFailsInsideQueueOnAnotherThreadFreesItsSlot)
{
    bindAndSettle();
    ASSERT_FALSE(sync->stillStates()[1].transferring);
    session->sim().Disconnect();
    ASSERT_TRUE(waitUntil([&] { return session->root()->SetVideoMode(VynFourCC("pall")) == HRESULT(0x80000008); },
                          20000));
    std::atomic<int> result{-1};
    std::thread other([&] {
        auto t = StillTransfer::Download(1);
        QObject::connect(t.data(), &StillTransfer::complete, t.data(),
                         [&](QSharedPointer<StillTransfer>, TransferResult r) { result = int(r); },
                         Qt::DirectConnection);
        q->queue(t);
    });
    other.join();
    ASSERT_EQ(result.load(), int(Failed)) << "ended inside queue()";
    // Everything the queueing thread posted to this thread comes before this marker.
    std::atomic<bool> marker{false};
    QMetaObject::invokeMethod(watcher.get(), [&] { marker = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(waitUntil([&] { return marker.load(); }));
    EXPECT_FALSE(sync->stillStates()[1].transferring);
    EXPECT_FALSE(sync->stillStates()[1].synced);
}
