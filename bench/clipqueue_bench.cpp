// Frames per second of an eight-frame clip upload from 1920x1080 PNG files to the simulated
// switcher (625-line mode), through the transfer queue and with the library directly (each frame
// loaded, then uploaded, one after the other). The queue loads the next frame while the current
// one uploads, so its time per frame should approach the larger of load and upload rather than
// their sum; main() prints both rates, their ratio and the separate load and upload times.
#include "APIFrame.h"
#include "IUnknownImpl.h"
#include "MediaTransferQueue.h"
#include "SimSession.h"
#include "TransferCache.h"
#include "VynCommonQt.h"
#include "VynSwitcherInterfaceIds.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <cstdio>
#include <memory>
#include <random>

namespace {

// Sizes the file list, the upload loop, the count given to SetValid and both rates, so they change
// together; three iterations make 24 frames per benchmark.
constexpr int kFrames = 8;

// Shared by both benchmarks, so they upload the same files to the same simulated switcher. Since
// files is declared first it is destroyed last, after everything that may still read from the
// directory.
struct Bench {
    QTemporaryDir files;
    QVector<QUrl> urls;
    std::unique_ptr<testsupport::SimSession> session;
    COMPtr<IVynSwitcherMediaPool> pool;

    Bench()
    {
        // Set before the application and the cache singleton are first asked for below, as a
        // setting made later could go unread. Keeping the cache in the temporary directory starts
        // each run with an empty one and removes it at the end.
        qputenv("IXOR_TRANSFER_CACHE_DIR", (files.path() + "/cache").toUtf8());
        // Qt reads this when the application is constructed; a platform chosen by the caller is
        // kept, otherwise no display is needed.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        testsupport::sharedApp("bench_clipqueue");
        // A fixed seed gives the same noise on every run, so rates from different runs load
        // comparable files.
        std::mt19937 rng(5);
        for (int i = 0; i < kFrames; ++i) {
            QImage image(1920, 1080, QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
                // The smooth upper half compresses well and the noisy lower half hardly at all,
                // which gives the loader real work. Blue tells the frames' upper halves apart:
                // qRgba keeps the low eight bits, so frame 6 has 240 and frame 7 has 280 - 256 =
                // 24.
                for (int x = 0; x < image.width(); ++x)
                    row[x] = y < 540 ? qRgba(x / 8, y / 5, 40 * i, 255) : qRgba(rng() & 255, rng() & 255, 90, 255);
            }
            const QString path = files.path() + QString("/f%1.png").arg(i);
            image.save(path, "PNG");
            urls << QUrl::fromLocalFile(path);
        }
        sim::Topology t = sim::Topology::T0(4);
        t.stills = 4;
        t.clips = 2;
        t.mediaPlayers = 2;
        t.videoMode = 1;
        t.videoModes = {{1, 0, 0, false}, {6, 0, 0, false}};
        session = std::make_unique<testsupport::SimSession>(t);
        if (!session->ok()) {
            std::fprintf(stderr, "simulator session failed: %s\n", session->error().c_str());
            std::exit(1);
        }
        pool.queryFrom(session->root(), IID_IVynSwitcherMediaPool);
        TransferCache::getInstance()->setSwitcher(session->root());
        TransferQueue::GetInstance()->setInterface(session->root());
    }
    // Undoes the constructor in reverse: the queue, then the cache, are detached from the switcher
    // before the pool reference and finally the session go.
    ~Bench()
    {
        TransferQueue::GetInstance()->setInterface(nullptr);
        TransferCache::getInstance()->setSwitcher(nullptr);
        pool.reset();
        session.reset();
    }
};

Bench& bench()
{
    // Built on first use and held by a plain pointer, so that main() decides when teardown happens
    // instead of leaving it to static destruction. After main() deletes it, bench() must not be
    // called again.
    static Bench* b = new Bench;
    return *b;
}

// Zero means not measured. Summary fills the two rates, BM_LibraryClipUpload the two times, and
// main() reads them after the run.
double gQueueFps = 0, gDirectFps = 0, gLoadMs = 0, gUploadMs = 0;

class Lock : public IUnknownImpl<IVynSwitcherLockCallback> {
public:
    HRESULT STDMETHODCALLTYPE Obtained() override
    {
        obtained = true;
        return S_OK;
    }
    // Atomic because the callback may come on another thread than the one polling it in
    // directUpload().
    std::atomic<bool> obtained{false};
};

// Counts frame transfers that ended, whether completed, failed or cancelled, so a waiter is
// released in each case; it does not record which. Events with a negative frame index are ignored.
class Events : public IUnknownImpl<IVynSwitcherClipCallback> {
public:
    HRESULT STDMETHODCALLTYPE Notify(uint32_t e, IVynSwitcherFrame*, int frame, IVynSwitcherAudio*, int) override
    {
        if (frame >= 0 && (e == VynFourCC("cmpt") || e == VynFourCC("fail") || e == VynFourCC("cncl")))
            ended++;
        return S_OK;
    }
    std::atomic<int> ended{0};
};

void BM_QueueClipUpload(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state) {
        auto t = ClipTransfer::Upload(0, b.urls, "Bench", true);
        // -1 stands for "no result yet"; the wait below ends on a value of 0 or more, and after a
        // timeout the -1 is reported as an error.
        std::atomic<int> result{-1};
        // A direct connection runs the lambda in the emitting thread, without needing an event
        // loop here; hence the atomic.
        QObject::connect(t.data(), &ClipTransfer::complete, t.data(),
                         [&](QSharedPointer<ClipTransfer>, TransferResult r) { result = r; }, Qt::DirectConnection);
        TransferQueue::GetInstance()->queue(t);
        testsupport::waitUntil([&] { return result.load() >= 0; }, 120000);
        if (result.load() != Complete)
            state.SkipWithError("the queue did not complete the clip");
    }
    // kIsRate divides by the elapsed time, which is wall time under UseRealTime: 24 frames in 3 s
    // give 8 fps.
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// One lock, the clip emptied, each frame loaded and then uploaded, the clip marked valid.
bool directUpload(Bench& b, double* loadMs, double* uploadMs)
{
    COMPtr<IVynSwitcherClip> clip;
    if (b.pool->GetClip(0, clip.out()) != S_OK)
        return false;
    COMPtr<IVynSwitcherClipPrivate> priv;
    priv.queryFrom(clip.get(), IID_IVynSwitcherClipPrivate);
    auto* lock = new Lock;
    auto* events = new Events;
    // Registered before the first upload, so no end of a frame can be missed.
    clip->AddCallback(events);
    // From here each step runs only if the previous ones succeeded, while the unlock and the
    // releases at the end are reached either way.
    bool ok = priv && priv->PriorityLock(lock, false) == S_OK &&
              testsupport::waitUntil([&] { return lock->obtained.load(); }, 10000);
    ok = ok && clip->SetInvalid() == S_OK;
    QElapsedTimer clock;
    for (int k = 0; ok && k < kFrames; ++k) {
        clock.start();
        APIFrame frame(b.session->root());
        ok = frame.fromFile(b.urls[k].toLocalFile());
        if (loadMs)
            *loadMs += clock.nsecsElapsed() / 1e6;
        clock.start();
        // Read before the upload starts, so an event arriving before the wait begins still counts:
        // with 3 ended before, the wait finishes at 4.
        const int before = events->ended.load();
        ok = ok && clip->UploadFrame(uint32_t(k), frame.frame().get()) == S_OK &&
             testsupport::waitUntil([&] { return events->ended.load() > before; }, 30000);
        if (uploadMs)
            *uploadMs += clock.nsecsElapsed() / 1e6;
    }
    AdaptableString name(QStringLiteral("Bench"));
    ok = ok && clip->SetValid(name, kFrames) == S_OK;
    priv->Unlock(lock);
    clip->RemoveCallback(events);
    // Drops the references held since new, only after the clip and the lock have been told to let
    // go of the callbacks.
    events->Release();
    lock->Release();
    return ok;
}

void BM_LibraryClipUpload(benchmark::State& state)
{
    Bench& b = bench();
    double load = 0, upload = 0;
    for (auto _ : state)
        if (!directUpload(b, &load, &upload))
            state.SkipWithError("the library did not upload the clip");
    // The sums cover all iterations, so they are divided by iterations times frames: 1200 ms over
    // 3 x 8 frames is 50 ms each.
    gLoadMs = load / (double(state.iterations()) * kFrames);
    gUploadMs = upload / (double(state.iterations()) * kFrames);
    state.counters["fps"] = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["load_ms"] = gLoadMs;
    state.counters["upload_ms"] = gUploadMs;
}

// Wall time is needed because the work happens largely while this thread waits, which its CPU time
// would not show.
BENCHMARK(BM_QueueClipUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_LibraryClipUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Keeps the rates of each run for the summary.
class Summary : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            auto fps = r.counters.find("fps");
            if (fps == r.counters.end())
                continue;
            // Matches on the benchmark's name, so a queue benchmark must keep "Queue" in it and
            // others must not contain it. The counter is already a finished per-second rate here.
            if (r.benchmark_name().find("Queue") != std::string::npos)
                gQueueFps = fps->second.value;
            else
                gDirectFps = fps->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Summary reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A filter that runs only one benchmark leaves the other rate at 0; the summary is then
    // skipped, which also avoids dividing by zero.
    if (gQueueFps > 0 && gDirectFps > 0) {
        std::printf("queue %.2f fps, library directly %.2f fps, ratio %.2f\n", gQueueFps, gDirectFps,
                    gQueueFps / gDirectFps);
        std::printf("per frame: queue %.1f ms; load %.1f ms + upload %.1f ms = %.1f ms without overlap\n",
                    1000.0 / gQueueFps, gLoadMs, gUploadMs, gLoadMs + gUploadMs);
    }
    // Explicit teardown of the shared set-up; if a filter kept both benchmarks from running, this
    // call first builds it.
    delete &bench();
    benchmark::Shutdown();
    return 0;
}
