// A program started anew against a switcher whose pool changed while it was away: after a Restore,
// after another client uploaded a clip and after the image editor's plug-in exported a still, the
// new session's media sync fetches every still, clip frame and clip audio into its cache under the
// hashes the switcher reports (the MD5 of what it keeps), and the first autosave of that program
// holds both clips with their frames. An idle switcher whose autosave has to leave a clip out is
// saved once, not once a minute.
#include "CameraControlModel.h"
#include "IUnknownImpl.h"
#include "LockObtained.h"
#include "LoopbackSwitcher.h"
#include "MediaSync.h"
#include "MediaTransferQueue.h"
#include "PoolPattern.h"
#include "ProfileAutosave.h"
#include "ProfileClock.h"
#include "ProfileMediaPool.h"
#include "ProfileSimSupport.h"
#include "SimSession.h"
#include "TransferAnswers.h"
#include "TransferCache.h"
#include "VynSwitcherInterfaceIds.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

using namespace profilesim;

namespace {

constexpr int kWidth = 1920, kHeight = 1080; // the studio's 1080i50

// One start of the program against the switcher: a session of the library of its own, the
// transfer cache (emptied) and queue bound to it, and the media sync that fetches the pool on
// connect. Ending it is quitting the program.
class ProgramStart {
public:
    explicit ProgramStart(const std::string& address)
    {
        error = testsupport::connectToAddress(address + ":9910", root.out());
        if (!root)
            return;
        bindTransfers(root.get());
        // The cameras take the switcher as the main window hands it on.
        CameraControlModel::getInstance()->setSwitcher(root.get());
        sync.setSwitcher(root.get());
    }
    ~ProgramStart()
    {
        sync.setSwitcher(nullptr);
        CameraControlModel::getInstance()->setSwitcher(nullptr);
        bindTransfers(nullptr);
    }
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    // Every item the switcher reports valid has been fetched (or failed for good).
    bool synced() const
    {
        COMPtr<IVynSwitcherMediaPool> pool;
        COMPtr<IVynSwitcherStills> stills;
        if (!pool.queryFrom(root.get(), IID_IVynSwitcherMediaPool) || pool->GetStills(stills.out()) != S_OK)
            return false;
        for (int i = 0; i < sync.stillStates().size(); ++i) {
            bool valid = false;
            if (stills->IsValid(uint32_t(i), &valid) == S_OK && valid && !sync.stillStates()[i].synced)
                return false;
        }
        for (int c = 0; c < sync.clipStates().size(); ++c) {
            COMPtr<IVynSwitcherClip> clip;
            bool valid = false, audio = false;
            if (pool->GetClip(uint32_t(c), clip.out()) != S_OK)
                return false;
            if (clip->IsValid(&valid) == S_OK && valid && !sync.clipStates()[c].synced)
                return false;
            if (clip->IsAudioValid(&audio) == S_OK && audio && !sync.audioStates()[c].synced)
                return false;
        }
        return true;
    }

    COMPtr<IVynSwitcher> root;
    MediaSync sync;
    std::string error;
};

bool sameHash(const sim::StoredItem& item, const VynSwitcherHash& reported)
{
    return std::memcmp(item.hash, reported.data, 16) == 0;
}

// What of the switcher's pool the program's session does not show as the switcher keeps it (valid,
// under the MD5 of the stored bytes) or its cache does not hold under that hash: empty when every
// still, clip frame and clip audio the switcher keeps has reached the cache.
QStringList notCached(IVynSwitcher* root, sim::SimSwitcher& sw)
{
    COMPtr<IVynSwitcherMediaPool> pool;
    COMPtr<IVynSwitcherStills> stills;
    uint32_t stillCount = 0, clipCount = 0;
    if (!pool.queryFrom(root, IID_IVynSwitcherMediaPool) || pool->GetStills(stills.out()) != S_OK ||
        stills->GetCount(&stillCount) != S_OK || pool->GetClipCount(&clipCount) != S_OK)
        return {QStringLiteral("the media pool")};
    TransferCache* cache = TransferCache::getInstance();
    QStringList missing;
    for (uint32_t i = 0; i < stillCount; ++i) {
        sim::StoredItem item;
        if (!sim::FindSimStoredItem(sw, sim::ItemKey(0, 0, i), item))
            continue;
        bool valid = false;
        VynSwitcherHash hash{};
        if (stills->IsValid(i, &valid) != S_OK || !valid || stills->GetHash(i, &hash) != S_OK || !sameHash(item, hash))
            missing << QStringLiteral("still %1 as the switcher keeps it").arg(i + 1);
        else if (!cache->getStill(i))
            missing << QStringLiteral("still %1 in the cache").arg(i + 1);
    }
    for (uint32_t c = 0; c < clipCount; ++c) {
        COMPtr<IVynSwitcherClip> clip;
        uint32_t frameSlots = 0;
        if (pool->GetClip(c, clip.out()) != S_OK || clip->GetMaxFrameCount(&frameSlots) != S_OK)
            return {QStringLiteral("clip %1").arg(c + 1)};
        const uint16_t store = uint16_t(c + 1);
        for (uint32_t f = 0; f < frameSlots; ++f) {
            sim::StoredItem item;
            if (!sim::FindSimStoredItem(sw, sim::ItemKey(0, store, f), item))
                continue;
            bool valid = false;
            VynSwitcherHash hash{};
            if (clip->IsFrameValid(f, &valid) != S_OK || !valid || clip->GetFrameHash(f, &hash) != S_OK ||
                !sameHash(item, hash))
                missing << QStringLiteral("clip %1 frame %2 as the switcher keeps it").arg(c + 1).arg(f + 1);
            else if (!cache->getClipFrame(c, f))
                missing << QStringLiteral("clip %1 frame %2 in the cache").arg(c + 1).arg(f + 1);
        }
        sim::StoredItem audio;
        if (!sim::FindSimStoredItem(sw, sim::ItemKey(1, store, 0), audio))
            continue;
        bool valid = false;
        VynSwitcherHash hash{};
        if (clip->IsAudioValid(&valid) != S_OK || !valid || clip->GetAudioHash(&hash) != S_OK || !sameHash(audio, hash))
            missing << QStringLiteral("clip %1 audio as the switcher keeps it").arg(c + 1);
        else if (!cache->hasClipAudio(c))
            missing << QStringLiteral("clip %1 audio in the cache").arg(c + 1);
    }
    return missing;
}

// Another client of the switcher (a second program, a panel's computer): a library session of its
// own that fills a clip with frames and audio of its own under the clip's lock.
class OtherClient {
public:
    explicit OtherClient(const std::string& address)
    {
        error = testsupport::connectToAddress(address + ":9910", root.out());
    }

    bool uploadClip(uint32_t index, const QString& name, uint32_t frames, uint8_t seed)
    {
        COMPtr<IVynSwitcherMediaPool> pool;
        COMPtr<IVynSwitcherClip> clip;
        if (!pool.queryFrom(root.get(), IID_IVynSwitcherMediaPool) || pool->GetClip(index, clip.out()) != S_OK)
            return false;
        auto* events = new Events;
        auto* lock = new testsupport::LockObtained;
        bool ok = clip->AddCallback(events) == S_OK && clip->Lock(lock) == S_OK &&
                  testsupport::waitOffTheLoop([&] { return lock->obtained.load(); }, 20000) &&
                  clip->SetInvalid() == S_OK;
        for (uint32_t f = 0; ok && f < frames; ++f) {
            COMPtr<IVynSwitcherFrame> frame;
            void* bytes = nullptr;
            ok = pool->CreateFrame(VynFourCC("yuva"), kWidth, kHeight, frame.out()) == S_OK &&
                 frame->GetBytes(&bytes) == S_OK;
            if (!ok)
                break;
            const std::vector<uint8_t> content = testsupport::poolPattern(size_t(kWidth) * kHeight * 4, uint8_t(seed + f));
            std::memcpy(bytes, content.data(), content.size());
            const int before = events->ended.load();
            ok = clip->UploadFrame(f, frame.get()) == S_OK &&
                 testsupport::waitOffTheLoop([&] { return events->ended.load() > before; }, 60000) &&
                 events->completed.load() == events->ended.load();
        }
        COMPtr<IVynSwitcherAudio> audio;
        void* bytes = nullptr;
        if (ok && pool->CreateAudio(48000 * 6, audio.out()) == S_OK && audio->GetBytes(&bytes) == S_OK) {
            const std::vector<uint8_t> content = testsupport::poolPattern(48000 * 6, uint8_t(seed + 100));
            std::memcpy(bytes, content.data(), content.size());
            const int before = events->ended.load();
            AdaptableString audioName(name + QStringLiteral(" Audio"));
            ok = clip->UploadAudio(audioName, audio.get()) == S_OK &&
                 testsupport::waitOffTheLoop([&] { return events->ended.load() > before; }, 60000) &&
                 events->completed.load() == events->ended.load();
        } else {
            ok = false;
        }
        AdaptableString clipName(name);
        ok = ok && clip->SetValid(clipName, frames) == S_OK && testsupport::waitOffTheLoop([&] {
                 bool valid = false;
                 uint32_t count = 0;
                 return clip->IsValid(&valid) == S_OK && valid && clip->GetFrameCount(&count) == S_OK &&
                        count == frames;
             }, 20000);
        clip->Unlock(lock);
        clip->RemoveCallback(events);
        lock->Release();
        events->Release();
        return ok;
    }

    COMPtr<IVynSwitcher> root;
    std::string error;

private:
    class Events : public IUnknownImpl<IVynSwitcherClipCallback> {
    public:
        HRESULT STDMETHODCALLTYPE Notify(uint32_t event, IVynSwitcherFrame*, int, IVynSwitcherAudio*, int) override
        {
            if (event == kVynMediaPoolEventTransferCompleted)
                ++completed;
            if (event == kVynMediaPoolEventTransferCompleted || event == kVynMediaPoolEventTransferFailed ||
                event == kVynMediaPoolEventTransferCancelled)
                ++ended;
            return S_OK;
        }
        std::atomic<int> completed{0}, ended{0};
    };
};

class FreshStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = beginAutosaveFolder(&now);
        ASSERT_FALSE(base.isEmpty()) << ProfileAutosaveTask::basePath().toStdString();
        ASSERT_TRUE(sw.ok());
    }
    void TearDown() override
    {
        endAutosaveFolder(base);
    }

    // The new program's media reach its cache as the switcher keeps them.
    void expectPoolCached(ProgramStart& program, const char* when)
    {
        ASSERT_TRUE(program.root) << program.error;
        EXPECT_TRUE(testsupport::waitUntil([&] { return program.synced(); }, 60000)) << when;
        const QStringList missing = notCached(program.root.get(), sw.sim());
        EXPECT_TRUE(missing.isEmpty()) << when << ": " << missing.join(", ").toStdString();
    }

    // The first autosave of the program: one file, nothing left out, holding every clip frame and
    // clip audio the switcher keeps and `stills` stills.
    void expectFirstAutosaveWhole(ProgramStart& program, int stills, const QList<int>& clipFrames, int audios)
    {
        QStringList incomplete, failed;
        {
            TestAutosave autosave;
            QObject::connect(&autosave, &ProfileAutosave::saveIncomplete, [&](const QString& t) { incomplete << t; });
            QObject::connect(&autosave, &ProfileAutosave::saveFailed, [&](const QString& t) { failed << t; });
            autosave.setEnabled(true);
            autosave.setSwitcher(program.root.get());
            ASSERT_TRUE(autosavePassEnded(autosave, 120000));
        }
        EXPECT_TRUE(incomplete.isEmpty()) << incomplete.join('\n').toStdString();
        EXPECT_TRUE(failed.isEmpty()) << failed.join('\n').toStdString();
        const QString day = base + QStringLiteral("/2026-05-14");
        const QStringList saves = QDir(day).entryList({QStringLiteral("*.xml")}, QDir::Files);
        ASSERT_EQ(saves.size(), 1);
        const QString saved = day + QLatin1Char('/') + saves.first();
        EXPECT_EQ(xsel(saved, QStringLiteral("count(/Profile/MediaPool/Stills/Still[@path])")), QString::number(stills));
        for (int c = 0; c < clipFrames.size(); ++c)
            EXPECT_EQ(xsel(saved, QStringLiteral("count(/Profile/MediaPool/Clips/Clip[@index='%1']/Frame[@path])").arg(c)),
                      QString::number(clipFrames[c]))
                << "clip " << c + 1;
        EXPECT_EQ(xsel(saved, QStringLiteral("count(/Profile/MediaPool/Clips/Clip/Audio[@path])")),
                  QString::number(audios));
        // Each file named is there.
        const outsidetool::Result named = outsidetool::run(
            QStringLiteral("xmlstarlet"), {QStringLiteral("sel"), QStringLiteral("-t"), QStringLiteral("-m"),
                                           QStringLiteral("//*[@path]"), QStringLiteral("-v"), QStringLiteral("@path"),
                                           QStringLiteral("-n"), saved},
            outsidetool::printing(outsidetool::within(10000)));
        ASSERT_TRUE(named) << named.why;
        for (const QString& path : QString::fromUtf8(named.out).split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(QFileInfo(day + QLatin1Char('/') + path).isFile()) << path.toStdString();
    }

    testsupport::LoopbackSwitcher sw{sim::Topology::Studio()};
    QString base;
    QDateTime now = QDateTime(QDate(2026, 5, 14), QTime(10, 5, 0));
};

TEST_F(FreshStart, AfterARestoreTheNextStartFetchesEveryStillClipFrameAndClipAudio)
{
    QTemporaryDir show;
    const QString path = show.filePath(QStringLiteral("Show.xml"));
    {
        ProgramStart first(sw.address());
        expectPoolCached(first, "before the restore");
        ASSERT_TRUE(saveFrom(first.root.get(), path, 60000));
        QStringList failures;
        bool success = false;
        QString error;
        ASSERT_TRUE(restoreTo(first.root.get(), path, failures, success, nullptr, 120000, nullptr, &error));
        ASSERT_TRUE(success) << error.toStdString() << '\n' << failures.join('\n').toStdString();
    }
    // Quit and start again; a second program beside a running one is the same new session.
    ProgramStart again(sw.address());
    expectPoolCached(again, "after the restore");
    expectFirstAutosaveWhole(again, 3, {3, 2}, 1);
}

TEST_F(FreshStart, AClipAnotherClientUploadedReachesTheRunningProgramAndTheNextStart)
{
    {
        ProgramStart running(sw.address());
        expectPoolCached(running, "at the start");
        OtherClient other(sw.address());
        ASSERT_TRUE(other.root) << other.error;
        ASSERT_TRUE(other.uploadClip(1, QStringLiteral("Wipe"), 3, 40));
        expectPoolCached(running, "the running program");
    }
    ProgramStart again(sw.address());
    expectPoolCached(again, "the next start");
    expectFirstAutosaveWhole(again, 3, {3, 3}, 2);
}

TEST_F(FreshStart, AStillTheExportPluginUploadedReachesTheNextStart)
{
    constexpr int kSlot = 7;
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("IXOR_API_BUNDLE"), QStringLiteral(IXOR_API_MODULE));
    QTemporaryDir config;
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(IXOR_EXPORT_HOST_PROGRAM),
               {QStringLiteral("--address"), QString::fromStdString(sw.address()), QStringLiteral("--export"),
                QStringLiteral("--slot"), QString::number(kSlot), QStringLiteral("--name"), QStringLiteral("Title")});
    ASSERT_TRUE(host.waitForFinished(120000));
    ASSERT_EQ(host.exitCode(), 0) << host.readAllStandardOutput().toStdString()
                                  << host.readAllStandardError().toStdString();
    sim::StoredItem item;
    ASSERT_TRUE(sim::FindSimStoredItem(sw.sim(), sim::ItemKey(0, 0, kSlot), item));

    ProgramStart again(sw.address());
    expectPoolCached(again, "after the export");
    expectFirstAutosaveWhole(again, 4, {3, 2}, 1);
}

} // namespace
