// Transfer records: the factories' names, frame counts and middle index, the event codes' mapping,
// the signals crossing threads by their registered names, and the lock callback's counting and
// late grants.
#include "Transfer.h"
#include "TransferLock.h"
#include "VynSwitcherInterfaceIds.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Builds the application object on the first call and returns the same one afterwards. The thread
// that makes the first call becomes the application's main thread, so tests call this before they
// rely on queued signals.
QCoreApplication& app()
{
    // QCoreApplication keeps a reference to argc and the argv pointer for its whole life, so these
    // have to be static rather than locals that die with the call.
    static int argc = 1;
    static char name[] = "test_control_media_transfers";
    static char* argv[] = {name, nullptr};
    // The lambda runs once, as the initialiser of a static. The frame and hash types are
    // registered here beside registerAll(), because a queued connection can copy its arguments
    // only when their types are known by name.
    static QCoreApplication* a = [] {
        auto* created = new QCoreApplication(argc, argv);
        TransferMetaTypes::registerAll();
        qRegisterMetaType<COMPtr<IVynSwitcherFrame>>("COMPtr<IVynSwitcherFrame>");
        qRegisterMetaType<VynSwitcherHash>("VynSwitcherHash");
        return created;
    }();
    return *a;
}

// Pumps this thread's events until done() holds, or returns false once more than ms milliseconds
// have passed. Queued signals for objects of this thread are delivered only while its events are
// processed, so a plain sleep would never see them. done() is tested before the clock, so a
// condition that already holds succeeds without processing anything.
bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// One row: a path, the name passed in (empty means none given) and the name the transfer should
// carry.
struct NameCase {
    const char* path;
    const char* given;
    const char* expected;
};

TEST(TransferFactories, UploadsTakeTheFileBaseNameWhenNoNameIsGiven)
{
    // The base name ends at the first dot of the file part, so "Logo.final.png" gives "Logo" and
    // not "Logo.final". Dots in a directory do not count, a file without an extension keeps its
    // whole name, and a given name wins over the path.
    const NameCase cases[] = {
        {"/tmp/Logo.final.png", "", "Logo"},
        {"/tmp/Intro.png", "", "Intro"},
        {"/media/a folder/Title", "", "Title"},
        {"/tmp/Logo.final.png", "Given", "Given"},
        {"/tmp/dir.with.dots/Clip.wav", "", "Clip"},
    };
    for (const auto& c : cases) {
        const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(c.path));
        const QString given = QString::fromUtf8(c.given);
        auto still = StillTransfer::Upload(2, url, given);
        ASSERT_TRUE(still);
        EXPECT_EQ(still->name(), QString::fromUtf8(c.expected)) << c.path;
        EXPECT_EQ(still->fileUrl(), url);
        EXPECT_FALSE(still->isDownload());
        EXPECT_EQ(still->index(), 2u);

        // The second file has a different base name, so a clip named after any file but the first
        // would show up here.
        auto frames = ClipTransfer::Upload(1, {url, QUrl::fromLocalFile("/x/Other.png")}, given, true);
        ASSERT_TRUE(frames);
        EXPECT_EQ(frames->name(), QString::fromUtf8(c.expected)) << "the first file names the clip";
        auto audio = ClipTransfer::UploadAudio(3, url, given);
        EXPECT_EQ(audio->name(), QString::fromUtf8(c.expected));
    }
}

TEST(TransferFactories, FieldsFollowTheKindOfTransfer)
{
    app();
    EXPECT_FALSE(ClipTransfer::Upload(0, {}, "Empty", true)) << "no files, no transfer";

    QVector<QUrl> seven;
    for (int i = 0; i < 7; ++i)
        seven << QUrl::fromLocalFile(QStringLiteral("/tmp/f%1.png").arg(i));
    auto up = ClipTransfer::Upload(2, seven, QString(), true);
    ASSERT_TRUE(up);
    EXPECT_FALSE(up->isAudio());
    EXPECT_FALSE(up->isDownload());
    EXPECT_TRUE(up->middleFirst());
    EXPECT_EQ(up->frameCount, 7);
    // Integer division: 7 / 2 = 3, which counted from zero is f3.png, with three frames on either
    // side.
    EXPECT_EQ(up->middleIndex(), 3);
    EXPECT_EQ(up->fileUrls(), seven);

    auto down = ClipTransfer::Download(3, true);
    EXPECT_TRUE(down->isDownload());
    EXPECT_FALSE(down->isAudio());
    // A clip download starts at -1 frames, whereas the audio transfers below start at 0.
    EXPECT_EQ(down->frameCount, -1);
    EXPECT_EQ(down->middleIndex(), 0) << "-1 / 2 before it starts";
    EXPECT_TRUE(down->fileUrls().isEmpty());
    EXPECT_TRUE(down->name().isEmpty());

    // An audio file that does not exist still gives a transfer: only the queue reads it.
    auto audio = ClipTransfer::UploadAudio(1, QUrl::fromLocalFile("/nonexistent/Song.wav"), QString());
    ASSERT_TRUE(audio);
    EXPECT_TRUE(audio->isAudio());
    EXPECT_EQ(audio->frameCount, 0);
    EXPECT_FALSE(audio->middleFirst());
    EXPECT_EQ(audio->fileUrls().size(), 1);
    auto audioDown = ClipTransfer::DownloadAudio(0);
    EXPECT_TRUE(audioDown->isAudio());
    EXPECT_TRUE(audioDown->isDownload());
    EXPECT_EQ(audioDown->frameCount, 0);

    auto stillDown = StillTransfer::Download(5);
    EXPECT_TRUE(stillDown->isDownload());
    EXPECT_TRUE(stillDown->fileUrl().isEmpty());
    EXPECT_TRUE(stillDown->name().isEmpty());
    EXPECT_FALSE(stillDown->frame());

    // Made with QObject tracking: a weak reference to the QObject finds the shared record.
    QWeakPointer<QObject> weak = up.toWeakRef().toStrongRef().staticCast<QObject>().toWeakRef();
    EXPECT_FALSE(weak.isNull());
    QPointer<QObject> guarded(up.data());
    // Drops the only strong reference. The temporary made by toStrongRef() is already gone and
    // weak does not own, so the object dies here and guarded turns null.
    up.reset();
    EXPECT_TRUE(guarded.isNull());
}

TEST(TransferResultMapping, EventCodesMapToTheThreeResults)
{
    const struct {
        uint32_t code;
        bool known;
        TransferResult result;
    } cases[] = {
        {kVynMediaPoolEventTransferCompleted, true, Complete},
        {kVynMediaPoolEventTransferFailed, true, Failed},
        {kVynMediaPoolEventTransferCancelled, true, Cancelled},
        {kVynMediaPoolEventHashChanged, false, Complete},
        {0, false, Complete},
    };
    for (const auto& c : cases) {
        // Starts as Complete, so it is the Failed and Cancelled rows that show the result being
        // written. For unknown codes only the false return is checked.
        TransferResult r = Complete;
        EXPECT_EQ(transferResultFromEvent(c.code, r), c.known) << c.code;
        if (c.known) {
            EXPECT_EQ(r, c.result);
        }
    }
    // Pins the numeric values as well as the names, so reordering the enumerators fails here.
    EXPECT_EQ(int(Complete), 0);
    EXPECT_EQ(int(Failed), 1);
    EXPECT_EQ(int(Cancelled), 2);
}

// Receiver that records what arrives and on which thread. Both transfer slots write the same
// result and onMain, so the later delivery overwrites the earlier one. Each entry in locks holds a
// reference to its lock until the vector is cleared.
class Sink : public QObject {
    Q_OBJECT
public slots:
    void onStill(QSharedPointer<StillTransfer> t, TransferResult r, COMPtr<IVynSwitcherFrame>, VynSwitcherHash)
    {
        still = t;
        result = r;
        // thread() is the thread the Sink belongs to, so this is true only when the slot was run
        // there and not on the emitting thread.
        onMain = QThread::currentThread() == thread();
    }
    void onClip(QSharedPointer<ClipTransfer> t, TransferResult r)
    {
        clip = t;
        result = r;
        onMain = QThread::currentThread() == thread();
    }
    void onLock(COMPtr<TransferLock> lock) { locks.push_back(lock); }

public:
    QSharedPointer<StillTransfer> still;
    QSharedPointer<ClipTransfer> clip;
    TransferResult result = Complete;
    bool onMain = false;
    std::vector<COMPtr<TransferLock>> locks;
};

TEST(TransferSignals, CompleteCrossesThreadsByItsRegisteredNames)
{
    app();
    for (const char* name : {"TransferResult", "QSharedPointer<StillTransfer>", "QSharedPointer<ClipTransfer>",
                             "COMPtr<TransferLock>"})
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;

    Sink sink;
    auto still = StillTransfer::Download(1);
    auto clip = ClipTransfer::DownloadAudio(2);
    // Receivers connect by signal text: the signatures are interface.
    ASSERT_TRUE(QObject::connect(
        still.data(), SIGNAL(complete(QSharedPointer<StillTransfer>, TransferResult, COMPtr<IVynSwitcherFrame>, VynSwitcherHash)),
        &sink, SLOT(onStill(QSharedPointer<StillTransfer>, TransferResult, COMPtr<IVynSwitcherFrame>, VynSwitcherHash)),
        Qt::QueuedConnection));
    ASSERT_TRUE(QObject::connect(clip.data(), SIGNAL(complete(QSharedPointer<ClipTransfer>, TransferResult)), &sink,
                                 SLOT(onClip(QSharedPointer<ClipTransfer>, TransferResult)), Qt::QueuedConnection));
    // Both signals are emitted off the main thread and only post events to the sink. Capturing
    // locals by reference works because join() comes before they leave scope.
    std::thread t([&] {
        emit still->complete(still, Failed, COMPtr<IVynSwitcherFrame>(), VynSwitcherHash{});
        emit clip->complete(clip, Cancelled);
    });
    t.join();
    ASSERT_TRUE(waitUntil([&] { return sink.still && sink.clip; }));
    EXPECT_EQ(sink.still, still);
    EXPECT_EQ(sink.clip, clip);
    // Events posted from one thread to one receiver keep their order: Failed for the still arrives
    // first, then Cancelled for the clip overwrites it.
    EXPECT_EQ(sink.result, Cancelled);
    EXPECT_TRUE(sink.onMain);
}

TEST(TransferLockCounting, CountsAtomicallyAndRefusesQueries)
{
    app();
    // The lock starts with one reference, the creator's, and frees itself on the last Release(),
    // so no test deletes it.
    auto* lock = new TransferLock;
    QPointer<TransferLock> alive(lock);
    EXPECT_EQ(lock->refCount(), 1);
    // A non-null start value makes it visible that a refused query clears the out pointer.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(lock->QueryInterface(IID_IVynSwitcherMediaPool, &out), HRESULT(0x80000008));
    EXPECT_EQ(out, nullptr);

    // Each thread does 10000 balanced pairs and then keeps one reference, so the count must end at
    // 1 + 8 = 9. The creator's reference keeps it from reaching zero during the race.
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([lock] {
            for (int k = 0; k < 10000; ++k) {
                lock->AddRef();
                lock->Release();
            }
            lock->AddRef();
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(lock->refCount(), 9);
    for (int i = 0; i < 8; ++i)
        lock->Release();
    // The eight releases above bring 9 down to 1, and this one ends the lock, which must not be
    // touched afterwards.
    EXPECT_EQ(lock->Release(), 0u);
    EXPECT_TRUE(alive.isNull()) << "freed on its own thread at once";
}

TEST(TransferLockCounting, LastReleaseOnALibraryThreadFreesItOnItsOwnThread)
{
    app();
    auto* lock = new TransferLock;
    QPointer<TransferLock> alive(lock);
    lock->AddRef(); // the library's reference
    lock->Release(); // the queue drops its own
    EXPECT_FALSE(alive.isNull()) << "the library still holds it";
    std::thread library([lock] { lock->Release(); });
    library.join();
    // The last release came from another thread, so the object goes away only once its own thread
    // processes events.
    EXPECT_TRUE(waitUntil([&] { return alive.isNull(); }));
}

TEST(TransferLockCounting, AGrantReachesDirectReceiversOnTheLocksOwnThread)
{
    app();
    auto* lock = new TransferLock;
    QObject receiver;
    std::vector<COMPtr<TransferLock>> grants;
    std::vector<QThread*> threads;
    // A direct connection runs the lambda on whichever thread emits, so the recorded thread shows
    // where the signal was raised. It also means the unguarded vectors are touched only by the
    // lock's own thread.
    QObject::connect(lock, &TransferLock::obtained, &receiver, [&](COMPtr<TransferLock> l) {
        grants.push_back(l);
        threads.push_back(QThread::currentThread());
    }, Qt::DirectConnection);

    EXPECT_EQ(lock->Obtained(), 0);
    EXPECT_EQ(grants.size(), 1u) << "a grant on the lock's own thread arrives at once";

    lock->AddRef(); // the library's reference
    std::thread library([lock] {
        EXPECT_EQ(lock->Obtained(), 0);
        // This may run before the grant is delivered, so the grant has to carry its own reference.
        lock->Release(); // the library's Unlock
    });
    library.join();
    ASSERT_TRUE(waitUntil([&] { return grants.size() == 2; }));
    for (QThread* t : threads)
        EXPECT_EQ(t, lock->thread());
    EXPECT_EQ(grants[1].get(), lock);
    grants.clear();
    // The creator's reference is the one left: the library's was released, and the two held in
    // grants went with clear().
    EXPECT_EQ(lock->refCount(), 1);
    lock->Release();
}

TEST(TransferLockCounting, LateGrantDeliversALockTheQueueNoLongerKnows)
{
    app();
    Sink sink;
    auto* current = new TransferLock;
    auto* dropped = new TransferLock;
    QObject::connect(current, &TransferLock::obtained, &sink, &Sink::onLock, Qt::QueuedConnection);
    QObject::connect(dropped, &TransferLock::obtained, &sink, &Sink::onLock, Qt::QueuedConnection);
    QPointer<TransferLock> droppedAlive(dropped);

    // The count goes 1, 2, 1, and what remains belongs to the library thread below.
    dropped->AddRef();  // the library's reference of an earlier request
    dropped->Release(); // the queue let go of it
    std::thread library([&] {
        EXPECT_EQ(dropped->Obtained(), 0);
        dropped->Release(); // the library's Unlock
        EXPECT_EQ(current->Obtained(), 0);
    });
    library.join();
    ASSERT_TRUE(waitUntil([&] { return sink.locks.size() == 2; }));
    // The dropped lock was granted first, so it arrives first. Comparing pointers is enough to
    // tell it from the current one.
    EXPECT_NE(sink.locks[0].get(), current) << "the late grant is recognisably another lock";
    EXPECT_EQ(sink.locks[1].get(), current);
    EXPECT_FALSE(droppedAlive.isNull()) << "the signal's reference keeps it alive";
    // One reference is the creator's and one is in sink.locks. waitUntil() returns after event
    // processing has finished, so the delivered events no longer hold copies.
    EXPECT_EQ(current->refCount(), 2);
    // Takes the last reference to the dropped lock, which is freed at once because this is its own
    // thread. The current lock falls from 2 to 1.
    sink.locks.clear();
    EXPECT_TRUE(droppedAlive.isNull());
    EXPECT_EQ(current->refCount(), 1);
    current->Release();
}

} // namespace

#include "test_transfers.moc"
