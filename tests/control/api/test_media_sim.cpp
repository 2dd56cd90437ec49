// The still road against the simulated switcher, the library loaded at run time: a PNG loaded
// into a still frame, the stills lock taken through the wrapper, the upload, its "cmpt" arriving
// queued on the main thread, and the stored still reported with the MD5 of its bytes.
#include "APIFrame.h"
#include "APIMediaPlayer.h"
#include "APIMediaPool.h"
#include "AllAnswers.h"
#include "InitialState.h"
#include "SavedPicture.h"
#include "SimSession.h"
#include "SimSwitcher.h"
#include "SwitcherHash.h"
#include "TestSupport.h"
#include "TransferAnswers.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <string>

namespace {


// Records that the library has granted the stills or clip lock. The tests create it with new and
// give it up with Release, never with delete, because the library may hold references of its own
// while a lock request is alive.
class LockWaiter : public IUnknownImpl<IVynSwitcherLockCallback> {
public:
    HRESULT STDMETHODCALLTYPE Obtained() override
    {
        obtained = true;
        return S_OK;
    }
    // Lets a test wait until the other holders have let go: a count of 1 means that only the
    // test's own reference is left.
    int refs() const { return refCount.load(); }
    // Atomic because waitUntil polls it while Obtained may be called from a thread of the library.
    std::atomic<bool> obtained{false};
};

// Collects what the wrappers signal so that the tests can poll it. The three tests share it, and
// each connects just the slots it needs. Q_OBJECT inside a .cpp is why the .moc file has to be
// included at the end.
class Receiver : public QObject {
    Q_OBJECT
public slots:
    void onNotify(VynSwitcherMediaPoolEventType code, COMPtr<IVynSwitcherFrame> frame, int32_t index)
    {
        // Other pool events are dropped, so a nonzero outcome means that a transfer has ended,
        // well or badly. The waits poll for that and check afterwards which of the two it was.
        if (code == kVynMediaPoolEventTransferCompleted || code == kVynMediaPoolEventTransferFailed) {
            outcome = code;
            outcomeIndex = index;
            outcomeFrame = frame;
            // Compares the thread the slot runs on with the one that owns the application object,
            // so an application must exist before any notification arrives.
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        }
    }
    void onHash(int index, VynSwitcherHash hash)
    {
        // Slots other than 1 are ignored, and so is a zero hash: once a real hash has been kept, a
        // report of an empty slot cannot wipe it.
        if (index == 1 && !SwitcherHash(hash).isZero())
            hashOfSlot1 = hash;
    }
    void onLock(bool busy) { locks.push_back(busy); }
    // The enum is kept as a plain uint32_t, which is why the expectations cast the source type
    // before comparing.
    void onSource(VynSwitcherMediaPlayerSourceType type, uint32_t index) { sources.push_back({type, index}); }
    void onPlaying(bool playing) { playing_.push_back(playing); }
    void onClipNotify(VynSwitcherMediaPoolEventType code, COMPtr<IVynSwitcherFrame> frame, int32_t frameIndex,
                      COMPtr<IVynSwitcherAudio>, int32_t clipIndex)
    {
        if (code == kVynMediaPoolEventTransferCompleted || code == kVynMediaPoolEventTransferFailed) {
            outcome = code;
            outcomeIndex = frameIndex;
            outcomeClip = clipIndex;
            outcomeFrame = frame;
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        }
    }
    void onFrameHash(uint32_t clip, uint32_t frame, VynSwitcherHash hash)
    {
        // Keeps only the frame the clip test uploads, clip 1 frame 2, in the same field the stills
        // test uses for still 1.
        if (clip == 1 && frame == 2)
            hashOfSlot1 = hash;
    }
    void onClipLock(uint32_t clip, bool busy)
    {
        // Reports about other clips are left out, so the last entry in locks is the state of the
        // clip under test.
        if (clip == 1)
            locks.push_back(busy);
    }
    void onMaxCounts(QList<uint32_t> counts) { maxCounts = counts; }
    void onTotal(uint32_t total) { frameTotal = total; }

public:
    uint32_t outcome = 0;
    // Starts at a value no test expects (they look for 1 or 2), so an index check cannot pass
    // without an event having set it.
    int outcomeIndex = -2;
    // Holds a reference to a library frame, so the tests reset it before they release the root.
    COMPtr<IVynSwitcherFrame> outcomeFrame;
    bool onMainThread = false;
    SwitcherHash hashOfSlot1;
    std::vector<bool> locks;
    std::vector<std::pair<uint32_t, uint32_t>> sources;
    std::vector<bool> playing_;
    int outcomeClip = -2;
    QList<uint32_t> maxCounts;
    uint32_t frameTotal = 0;
};

TEST(MediaOnSimulator, StillFromAPngIsUploadedUnderTheLockAndReportedWithItsHash)
{
    ensureApplication();
    sim::Topology topology = sim::Topology::T0(4);
    topology.stills = 4;
    sim::SimSwitcher s(topology);
    ASSERT_TRUE(s.Start()) << s.error();
    auto answers = std::make_unique<sim::SimAllAnswers>(s, topology);
    std::string error;
    IVynSwitcher* root = testsupport::connectToSimulator(s, error);
    ASSERT_NE(root, nullptr) << error;

    COMPtr<IVynSwitcherMediaPool> pool;
    ASSERT_TRUE(pool.queryFrom(root, IID_IVynSwitcherMediaPool));
    COMPtr<IVynSwitcherStills> stills;
    ASSERT_EQ(pool->GetStills(stills.out()), S_OK);

    QTemporaryDir dir;
    const QString png = dir.filePath("logo.png");
    // Smaller than the raster the pixel check further down reads from, so the picture has to be
    // scaled up on the way. One opaque colour throughout means scaling cannot change the value
    // that is compared.
    QImage picture(640, 360, QImage::Format_ARGB32);
    picture.fill(qRgba(200, 40, 90, 255));
    ASSERT_TRUE(testsupport::savedPicture(picture, png));

    auto* lock = new LockWaiter;
    // Plays the stranger: its lock request and its unlock must both be refused while the first
    // waiter holds the lock.
    auto* other = new LockWaiter;
    {
        // The wrapper and receiver live in an inner block so that they are gone before the
        // reference counts are checked. The receiver is declared later and therefore destroyed
        // first.
        APIStills ws;
        ws.setInterface(stills.get());
        Receiver r;
        // Users connect by signal text: the signatures are interface.
        ASSERT_TRUE(QObject::connect(&ws, SIGNAL(notify(VynSwitcherMediaPoolEventType, COMPtr<IVynSwitcherFrame>, int32_t)),
                                     &r, SLOT(onNotify(VynSwitcherMediaPoolEventType, COMPtr<IVynSwitcherFrame>, int32_t))));
        // Connections made by text are matched at run time, and a misspelt signature merely
        // returns false, hence the assertion around connect.
        ASSERT_TRUE(QObject::connect(&ws, SIGNAL(hashChanged(int, VynSwitcherHash)), &r,
                                     SLOT(onHash(int, VynSwitcherHash))));
        ASSERT_TRUE(QObject::connect(&ws, SIGNAL(lockStatusChanged(bool)), &r, SLOT(onLock(bool))));
        uint32_t count = 0;
        ASSERT_TRUE(ws.getCount(count));
        EXPECT_EQ(count, 4u);

        // The replay ends with the lock state, delivered directly.
        ws.flush();
        ASSERT_FALSE(r.locks.empty());
        EXPECT_FALSE(r.locks.back());

        APIFrame frame(root);
        ASSERT_TRUE(frame.fromFile(png));

        // Without the lock the upload is refused; a second lock request is refused too.
        EXPECT_FALSE(ws.upload(1, "Logo", frame.frame()));
        ASSERT_TRUE(ws.lock(lock));
        EXPECT_FALSE(ws.lock(other));
        // A true result from lock only says the request was accepted. The grant comes later
        // through Obtained, and uploading has to wait for it.
        ASSERT_TRUE(waitUntil([&] { return lock->obtained.load(); })) << "no grant";
        EXPECT_FALSE(other->obtained.load());

        ASSERT_TRUE(ws.upload(1, "Logo", frame.frame()));
        ASSERT_TRUE(waitUntil([&] { return r.outcome != 0; }, 10000)) << "no transfer outcome";
        EXPECT_EQ(r.outcome, uint32_t(kVynMediaPoolEventTransferCompleted));
        EXPECT_EQ(r.outcomeIndex, 1);
        EXPECT_TRUE(r.onMainThread);
        // The completion event hands back the very frame that was passed to upload, not a copy.
        EXPECT_EQ(r.outcomeFrame, frame.frame());

        // The switcher keeps the still and reports it with the MD5 of the stored bytes.
        ASSERT_TRUE(waitUntil([&] { return !r.hashOfSlot1.isZero(); })) << "no hash report";
        sim::StoredItem stored;
        // The last two numbers of the key are store and index: stills are in store 0, and this is
        // still 1.
        ASSERT_TRUE(sim::FindSimStoredItem(s, sim::ItemKey{0, 0, 1}, stored));
        uint8_t md5[16];
        sim::SimMd5(stored.bytes.data(), stored.bytes.size(), md5);
        VynSwitcherHash expected;
        std::memcpy(expected.data, md5, 16);
        EXPECT_EQ(r.hashOfSlot1, expected);
        VynSwitcherHash reported{};
        // The hash is checked twice, once as pushed by the signal and once as read back from the
        // wrapper; both must match the MD5 computed here.
        ASSERT_TRUE(ws.getHash(1, reported));
        EXPECT_EQ(reported, expected);
        QString name;
        ASSERT_TRUE(ws.getName(1, name));
        EXPECT_EQ(name, "Logo");

        // Download it again and save it: the file is a still of that hash only.
        r.outcome = 0;
        // Outcome and frame are both cleared first. Otherwise the next wait would end at once on
        // the upload's result, and the checks would look at the uploaded frame instead of the
        // downloaded one.
        r.outcomeFrame.reset();
        ASSERT_TRUE(ws.download(1));
        ASSERT_TRUE(waitUntil([&] { return r.outcome != 0; }, 10000)) << "no download outcome";
        EXPECT_EQ(r.outcome, uint32_t(kVynMediaPoolEventTransferCompleted));
        ASSERT_TRUE(r.outcomeFrame);
        EXPECT_EQ(r.outcomeFrame->GetPixelFormat(), uint32_t(VynFourCC("yuva")));
        const APIFrame downloaded(root, r.outcomeFrame.get(), reported);
        // Nothing here creates the cache folder, so toFile has to cope with its absence.
        const QString still = dir.filePath("cache/still-1.png");
        ASSERT_TRUE(downloaded.toFile(still));
        EXPECT_TRUE(APIFrame::validateFile(still, reported));
        VynSwitcherHash otherHash = reported;
        // Flipping all bits of one byte gives a different hash whatever the byte was, for example
        // 0x00 becomes 0xFF.
        otherHash.data[0] ^= 0xFF;
        EXPECT_FALSE(APIFrame::validateFile(still, otherHash));
        const QImage shown = downloaded.toImage();
        ASSERT_FALSE(shown.isNull());
        // The middle of a 1920 x 1080 picture, three times the 640 x 360 source in both
        // directions. The tolerance of 3 allows for rounding in the conversion to YUV and back.
        const QRgb centre = shown.pixel(960, 540);
        EXPECT_NEAR(qRed(centre), 200, 3);
        EXPECT_NEAR(qGreen(centre), 40, 3);
        EXPECT_NEAR(qBlue(centre), 90, 3);

        // Must fail without ending the real holder's lock, which the next line still has to
        // release successfully.
        EXPECT_FALSE(ws.unlock(other)) << "a stranger's unlock";
        ASSERT_TRUE(ws.unlock(lock));
        r.outcomeFrame.reset();
        // Let the library's remaining notifications drain before the wrapper goes.
        ASSERT_TRUE(waitUntil([&] { return !r.locks.empty() && !r.locks.back(); }));
    }
    // Waits because the library may drop its references a little after the wrapper has gone. Only
    // then does the test give up its own.
    EXPECT_TRUE(waitUntil([&] { return lock->refs() == 1 && other->refs() == 1; }));
    lock->Release();
    other->Release();
    // The interfaces obtained from the root are let go before the root itself, and the simulator's
    // answers stay until the connection is no longer used.
    stills.reset();
    pool.reset();
    root->Release();
    answers.reset();
}

TEST(MediaOnSimulator, MediaPlayerWrapperFollowsSourceAndPlayChanges)
{
    ensureApplication();
    sim::Topology topology = sim::Topology::T0(4);
    // Four stills make index 3, used below as the new source, the last valid one.
    topology.stills = 4;
    topology.mediaPlayers = 2;
    sim::SimSwitcher s(topology);
    ASSERT_TRUE(s.Start()) << s.error();
    auto answers = std::make_unique<sim::SimAllAnswers>(s, topology);
    std::string error;
    IVynSwitcher* root = testsupport::connectToSimulator(s, error);
    ASSERT_NE(root, nullptr) << error;

    COMPtr<IVynSwitcherMediaPlayerIterator> it;
    ASSERT_EQ(root->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, it.outVoid()), S_OK);
    COMPtr<IVynSwitcherMediaPlayer> player;
    ASSERT_EQ(it->Next(player.out()), S_OK);
    {
        APIMediaPlayerCallback w(player.get());
        Receiver r;
        ASSERT_TRUE(QObject::connect(&w, SIGNAL(sourceChanged(VynSwitcherMediaPlayerSourceType, uint32_t)), &r,
                                     SLOT(onSource(VynSwitcherMediaPlayerSourceType, uint32_t))));
        ASSERT_TRUE(QObject::connect(&w, SIGNAL(playingChanged(bool)), &r, SLOT(onPlaying(bool))));
        w.flush();
        // flush replays the current state directly, so exactly one source is expected here without
        // waiting.
        ASSERT_EQ(r.sources.size(), 1u);
        EXPECT_EQ(r.sources[0].first, uint32_t(kVynMediaPlayerSourceTypeStill));

        // The change goes to the player itself rather than through the wrapper, so the signal
        // shows that the wrapper follows the switcher.
        ASSERT_EQ(player->SetSource(kVynMediaPlayerSourceTypeStill, 3), S_OK);
        ASSERT_TRUE(waitUntil([&] { return r.sources.size() >= 2; })) << "no sourceChanged";
        EXPECT_EQ(r.sources.back(), std::make_pair(uint32_t(kVynMediaPlayerSourceTypeStill), 3u));

        // The replay may already have reported a play state, so the wait asks for a newer entry
        // that is also true. With one entry beforehand, it needs a second.
        const size_t before = r.playing_.size();
        ASSERT_EQ(player->SetPlaying(true), S_OK);
        ASSERT_TRUE(waitUntil([&] { return r.playing_.size() > before && r.playing_.back(); })) << "no playingChanged";
    }
    player.reset();
    it.reset();
    root->Release();
    answers.reset();
}

TEST(MediaOnSimulator, ClipFrameIsUploadedUnderTheClipsLockAndReportedOnItsStore)
{
    ensureApplication();
    sim::Topology topology = sim::Topology::T0(4);
    topology.stills = 2;
    topology.clips = 2;
    topology.mediaPlayers = 2;
    topology.videoMode = 7; // the second mode of the list: another raster than the stills test
    sim::SimSwitcher s(topology);
    ASSERT_TRUE(s.Start()) << s.error();
    auto answers = std::make_unique<sim::SimAllAnswers>(s, topology);
    std::string error;
    IVynSwitcher* root = testsupport::connectToSimulator(s, error);
    ASSERT_NE(root, nullptr) << error;

    COMPtr<IVynSwitcherMediaPool> pool;
    ASSERT_TRUE(pool.queryFrom(root, IID_IVynSwitcherMediaPool));
    COMPtr<IVynSwitcherClip> clip;
    // Clip indexes start at 0, so this is the second of the two clips; the receiver's clip slots
    // filter on the same 1.
    ASSERT_EQ(pool->GetClip(1, clip.out()), S_OK);

    QTemporaryDir dir;
    const QString png = dir.filePath("frame.png");
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(qRgb(20, 200, 60));
    ASSERT_TRUE(testsupport::savedPicture(picture, png));

    auto* lock = new LockWaiter;
    {
        APIMediaPoolCallback wp;
        wp.setInterface(pool.get());
        APIClip wc;
        wc.setInterface(clip.get());
        Receiver r;
        ASSERT_TRUE(QObject::connect(&wp, SIGNAL(clipFrameMaxCountsChanged(QList<uint32_t>)), &r,
                                     SLOT(onMaxCounts(QList<uint32_t>))));
        ASSERT_TRUE(QObject::connect(&wp, SIGNAL(frameTotalForClipChanged(uint32_t)), &r, SLOT(onTotal(uint32_t))));
        ASSERT_TRUE(QObject::connect(
            &wc, SIGNAL(notify(VynSwitcherMediaPoolEventType, COMPtr<IVynSwitcherFrame>, int32_t, COMPtr<IVynSwitcherAudio>, int32_t)),
            &r, SLOT(onClipNotify(VynSwitcherMediaPoolEventType, COMPtr<IVynSwitcherFrame>, int32_t, COMPtr<IVynSwitcherAudio>, int32_t))));
        ASSERT_TRUE(QObject::connect(&wc, SIGNAL(frameHashChanged(uint32_t, uint32_t, VynSwitcherHash)), &r,
                                     SLOT(onFrameHash(uint32_t, uint32_t, VynSwitcherHash))));
        ASSERT_TRUE(QObject::connect(&wc, SIGNAL(lockStatusChanged(uint32_t, bool)), &r, SLOT(onClipLock(uint32_t, bool))));

        wp.flush();
        EXPECT_EQ(r.frameTotal, 480u);
        // The total of 480 frames is split evenly between the two clips: 240 + 240.
        EXPECT_EQ(r.maxCounts, (QList<uint32_t>{240, 240}));
        wc.flush();
        ASSERT_FALSE(r.locks.empty());
        EXPECT_FALSE(r.locks.back());

        APIFrame frame(root);
        ASSERT_TRUE(frame.fromFile(png));
        EXPECT_FALSE(wc.uploadFrame(2, frame.frame())) << "without the clip's lock";
        ASSERT_TRUE(wc.lock(lock));
        ASSERT_TRUE(waitUntil([&] { return lock->obtained.load(); })) << "no grant";
        ASSERT_TRUE(wc.uploadFrame(2, frame.frame()));
        ASSERT_TRUE(waitUntil([&] { return r.outcome != 0; }, 10000)) << "no transfer outcome";
        EXPECT_EQ(r.outcome, uint32_t(kVynMediaPoolEventTransferCompleted));
        EXPECT_EQ(r.outcomeIndex, 2);
        EXPECT_EQ(r.outcomeClip, 1);
        EXPECT_TRUE(r.onMainThread);

        ASSERT_TRUE(waitUntil([&] { return !r.hashOfSlot1.isZero(); })) << "no frame hash report";
        sim::StoredItem stored;
        // Store 0 belongs to the stills, so a clip's store is its index plus one: clip 1 is in
        // store 2, and the final 2 is the frame.
        ASSERT_TRUE(sim::FindSimStoredItem(s, sim::ItemKey{0, 2, 2}, stored)) << "kept on store 2 (clip 1)";
        uint8_t md5[16];
        sim::SimMd5(stored.bytes.data(), stored.bytes.size(), md5);
        VynSwitcherHash expected;
        std::memcpy(expected.data, md5, 16);
        EXPECT_EQ(r.hashOfSlot1, expected);
        bool valid = false;
        // The return value says whether the query worked and the out parameter carries the answer.
        // Starting from false, a call that leaves it untouched cannot pass.
        ASSERT_TRUE(wc.isFrameValid(2, valid));
        EXPECT_TRUE(valid);
        ASSERT_TRUE(wc.unlock(lock));
        // The receiver's frame reference is dropped while the wrappers and the root are still
        // alive.
        r.outcomeFrame.reset();
        ASSERT_TRUE(waitUntil([&] { return !r.locks.empty() && !r.locks.back(); }));
    }
    EXPECT_TRUE(waitUntil([&] { return lock->refs() == 1; }));
    lock->Release();
    clip.reset();
    pool.reset();
    root->Release();
    answers.reset();
}

} // namespace

#include "test_media_sim.moc"
