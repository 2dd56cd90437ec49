// Shared by the media model tests: the application object with a private transfer cache folder,
// and the simulated switcher with two media players (fill and cut inputs), four stills and two
// clips, still 0, still 2 and clip 1 (three frames and audio) stored at the start.
#pragma once

#include "APIFrame.h"
#include "InitialState.h"
#include "MediaTestSupport.h"
#include "MediaTransferQueue.h"
#include "TestFolder.h"
#include "TransferAnswers.h"
#include "CacheEndsWithTheTests.h"
#include "TransferCache.h"

#include <QApplication>
#include <QRunnable>
#include <QThreadPool>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace modeltest {

inline QApplication& app()
{
    static const testsupport::ProgramFolder cache("cache");
    qputenv("IXOR_TRANSFER_CACHE_DIR", (cache.path() + "/cache").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return testsupport::sharedApp("test_control_media_models");
}

inline std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t((i / 4096 + seed) * 37 + (i % 7) + (i % 720) / 3);
    return b;
}

constexpr size_t kFrameBytes = size_t(720) * 576 * 4; // "pall"
constexpr uint16_t kFill0 = 3010, kCut0 = 3011, kFill1 = 3020, kCut1 = 3021;

inline sim::Topology topology()
{
    sim::Topology t = mediatest::PoolSession::topology(4, 2);
    t.videoMode = 1;
    t.videoModes = {{1, 0, 0, false}, {6, 0, 0, false}};
    for (int p = 0; p < 2; ++p) {
        sim::SimInput fill, cut;
        fill.id = uint16_t(3010 + 10 * p);
        fill.longName = "Media Player " + std::to_string(p + 1);
        fill.shortName = "MP" + std::to_string(p + 1);
        fill.portType = sim::kPortMediaPlayerFill;
        cut = fill;
        cut.id = uint16_t(fill.id + 1);
        cut.longName += " Key";
        cut.shortName += "K";
        cut.portType = sim::kPortMediaPlayerKey;
        t.inputs.push_back(fill);
        t.inputs.push_back(cut);
    }
    t.poolItems = {
        {0, 0, 0, "Logo", pattern(kFrameBytes, 1)},
        {0, 0, 2, "Bars", pattern(kFrameBytes, 2)},
        {0, 2, 0, "Intro", pattern(kFrameBytes, 3)},
        {0, 2, 1, "Intro", pattern(kFrameBytes, 4)},
        {0, 2, 2, "Intro", pattern(kFrameBytes, 5)},
        {1, 2, 0, "IntroAudio", pattern(48000 * 6, 6)},
    };
    return t;
}

// Holds every thread of Qt's global pool until it goes, so work queued there meanwhile waits.
class GlobalPoolHeld {
public:
    GlobalPoolHeld()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        m_threads = pool->maxThreadCount();
        for (int i = 0; i < m_threads; ++i)
            pool->start(QRunnable::create([this] {
                std::unique_lock<std::mutex> lock(m_mutex);
                ++m_started;
                m_cv.notify_all();
                m_cv.wait(lock, [this] { return m_released; });
            }));
        // Bounded only against a hang: work already running ends on its own.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = m_cv.wait_for(lock, std::chrono::seconds(30), [this] { return m_started == m_threads; });
    }
    ~GlobalPoolHeld()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_cv.notify_all();
        QThreadPool::globalInstance()->waitForDone();
    }
    GlobalPoolHeld(const GlobalPoolHeld&) = delete;
    GlobalPoolHeld& operator=(const GlobalPoolHeld&) = delete;
    bool held() const { return m_held; }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    int m_threads = 0;
    int m_started = 0;
    bool m_released = false;
    bool m_held = false;
};

// A cached frame's thumbnail shows the frame as it came until the cache has written it to its
// file, and the file's picture after: the switcher's 4:2:2 frames change a little on their way
// through RGB, and a thumbnail may be read on either side of the write.
struct ThumbnailPictures {
    QImage downloaded, fromFile;

    static ThumbnailPictures of(IVynSwitcher* root, const COMPtr<IVynSwitcherFrame>& frame)
    {
        ThumbnailPictures p;
        const APIFrame source(root, frame.get());
        p.downloaded = source.toImage();
        QTemporaryDir folder;
        const QString path = folder.filePath("frame.png");
        APIFrame back(root);
        if (folder.isValid() && source.toFile(path) && back.fromFile(path))
            p.fromFile = back.toImage();
        return p;
    }
    bool valid() const { return !downloaded.isNull() && !fromFile.isNull(); }
    bool shownBy(const QImage& image) const { return !image.isNull() && (image == downloaded || image == fromFile); }
};

// The session, the cache and the queue bound to it; unbound in reverse order.
class Bound {
public:
    explicit Bound(const sim::Topology& t = topology()) : session(t)
    {
        if (!session.ok())
            return;
        TransferCache::getInstance()->setSwitcher(session.root());
        TransferQueue::GetInstance()->setInterface(session.root());
    }
    ~Bound()
    {
        TransferQueue::GetInstance()->setInterface(nullptr);
        TransferCache::getInstance()->setSwitcher(nullptr);
    }
    IVynSwitcher* root() const { return session.root(); }
    COMPtr<IVynSwitcherMediaPlayer> player(int n) const
    {
        COMPtr<IVynSwitcherMediaPlayerIterator> it;
        COMPtr<IVynSwitcherMediaPlayer> p;
        if (root()->CreateIterator(IID_IVynSwitcherMediaPlayerIterator, it.outVoid()) < 0)
            return p;
        for (int i = 0; i <= n; ++i)
            if (it->Next(p.out()) != S_OK)
                return COMPtr<IVynSwitcherMediaPlayer>();
        return p;
    }
    COMPtr<IVynSwitcherMixEffectBlock> block() const
    {
        COMPtr<IVynSwitcherMixEffectBlockIterator> it;
        COMPtr<IVynSwitcherMixEffectBlock> b;
        if (root()->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, it.outVoid()) >= 0)
            it->Next(b.out());
        return b;
    }
    COMPtr<IVynSwitcherStills> stills() const
    {
        COMPtr<IVynSwitcherStills> s;
        session.pool()->GetStills(s.out());
        return s;
    }
    // Renames a stored still as another client would.
    void renameStill(uint16_t slot, const std::string& name)
    {
        sim::StoredItem item;
        if (sim::FindSimStoredItem(session.sim(), sim::ItemKey(0, 0, slot), item))
            session.sim().SendAtom(sim::BuildFrameEntry(0, slot, true, item.hash, name));
    }
    // The pictures a thumbnail of a stored frame may show (clip N's frames are in store N + 1).
    ThumbnailPictures storedPictures(uint16_t store, uint32_t slot)
    {
        sim::StoredItem item;
        COMPtr<IVynSwitcherFrame> frame;
        void* bytes = nullptr;
        if (!sim::FindSimStoredItem(session.sim(), sim::ItemKey(0, store, slot), item) ||
            session.pool()->CreateFrame(VynFourCC("yuva"), 720, 576, frame.out()) != 0 || !frame ||
            frame->GetBytes(&bytes) < 0 || !bytes || item.bytes.size() != size_t(frame->GetRowBytes()) * 576)
            return {};
        std::memcpy(bytes, item.bytes.data(), item.bytes.size());
        return ThumbnailPictures::of(root(), frame);
    }
    // Downloads a still or a clip's frames into the cache and waits for the end.
    bool fetchStill(unsigned index)
    {
        auto t = StillTransfer::Download(index);
        bool done = false;
        QObject ctx;
        QObject::connect(t.data(), &StillTransfer::complete, &ctx, [&] { done = true; });
        return TransferQueue::GetInstance()->queue(t) && testsupport::waitUntil([&] { return done; }, 20000);
    }

    mediatest::PoolSession session;
};

} // namespace modeltest
