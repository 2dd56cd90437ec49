// The cache's place in the program's run: the singleton's worker stops and joins before each
// application object goes, its readers end before it does, and the next pass of the restart loop
// gets a new one; the transfer types join the meta types registered at start.
#include "ControlMain.h"
#include "Transfer.h"
#include "TransferCache.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaType>
#include <QPointer>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace {

TEST(TransferCacheStartup, WorkerStopsAndJoinsBeforeEachApplicationObjectGoes)
{
    QTemporaryDir dir;
    qputenv("IXOR_TRANSFER_CACHE_DIR", dir.filePath("cache").toUtf8());
    for (int pass = 1; pass <= 2; ++pass) {
        bool destroyed = false;
        bool appAliveThen = false;
        {
            int argc = 1;
            char name[] = "test_control_media_startup";
            char* argv[] = {name, nullptr};
            QCoreApplication app(argc, argv);
            TransferCache* cache = TransferCache::getInstance();
            ASSERT_NE(cache, nullptr);
            EXPECT_EQ(TransferCache::getInstance(), cache) << "one per run";
            EXPECT_TRUE(cache->isRunning()) << "pass " << pass;
            QObject::connect(cache, &QObject::destroyed, [&] {
                destroyed = true;
                appAliveThen = QCoreApplication::instance() != nullptr;
            });
        }
        EXPECT_TRUE(destroyed) << "pass " << pass;
        EXPECT_TRUE(appAliveThen) << "pass " << pass;
    }
    qunsetenv("IXOR_TRANSFER_CACHE_DIR");
}

// Thumbnail reads run on the cache's own pool: every one queued before the application object
// goes runs to its end while the cache is still there, and none is left when it has gone.
TEST(TransferCacheStartup, ReadersQueuedBeforeTheEndRunWhileTheCacheLives)
{
    QTemporaryDir dir;
    qputenv("IXOR_TRANSFER_CACHE_DIR", dir.filePath("cache").toUtf8());
    constexpr int kReaders = 64;
    for (int pass = 1; pass <= 2; ++pass) {
        std::atomic<int> ended{0};
        int endedWhenGone = -1;
        {
            int argc = 1;
            char name[] = "test_control_media_startup";
            char* argv[] = {name, nullptr};
            QCoreApplication app(argc, argv);
            TransferCache* cache = TransferCache::getInstance();
            QThreadPool* pool = cache->readerPool();
            ASSERT_NE(pool, QThreadPool::globalInstance());
            // The cache's members, its pool among them, are gone by then: only the count is read.
            QObject::connect(cache, &QObject::destroyed, [&] { endedWhenGone = ended.load(); });
            for (int i = 0; i < kReaders; ++i)
                QtConcurrent::run(pool, [cache, i, &ended] {
                    // No switcher: nothing cached, but the read runs through the live cache.
                    EXPECT_FALSE(cache->getStill(unsigned(i)));
                    EXPECT_FALSE(cache->hasClipAudio(unsigned(i)));
                    ++ended;
                });
        }
        EXPECT_EQ(endedWhenGone, kReaders) << "pass " << pass;
    }
    qunsetenv("IXOR_TRANSFER_CACHE_DIR");
}

TEST(TransferCacheStartup, EveryStartupMetaTypeNameResolves)
{
    QByteArray arg0("ixor-control"), arg1("--help");
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(main_internal(2, argv), 0);
    testing::internal::GetCapturedStdout();
    // The start-up list, in its order; "QSharedPointer<ProfileTree>" comes with the profiles.
    for (const char* name :
         {"VynSwitcherMediaPlayerSourceType", "VynSwitcherConnectToFailure", "VynSwitcherInputId", "uint32_t", "int32_t",
          "COMPtr<IVynSwitcher>", "COMPtr<IVynSwitcherFrame>", "COMPtr<IVynSwitcherAudio>",
          "QSharedPointer<ClipTransfer>", "QSharedPointer<StillTransfer>", "VynSwitcherMediaPoolEventType",
          "VynSwitcherHash", "QPersistentModelIndex", "QVector<double>", "VynSwitcherBorderBevelOption",
          "VynSwitcherRecordAVState", "VynSwitcherStreamRTMPState", "VynSwitcherRecordAVError",
          "VynSwitcherStreamRTMPError", "VynSwitcherRecordDiskId", "VynSwitcherRecordDiskStatus"})
        EXPECT_NE(QMetaType::type(name), QMetaType::UnknownType) << name;
    EXPECT_EQ(QMetaType::type("QSharedPointer<StillTransfer>"), qMetaTypeId<QSharedPointer<StillTransfer>>());
    EXPECT_EQ(QMetaType::type("QSharedPointer<ClipTransfer>"), qMetaTypeId<QSharedPointer<ClipTransfer>>());
}

} // namespace
