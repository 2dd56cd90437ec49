// Vector dispatch level and the band pool (see Acceleration.h).
#include "Acceleration.h"

#include <hwy/targets.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace Vyn {
namespace PixelConversion {

namespace {

bool CpuHas(SimdLevel level)
{
    const int64_t t = hwy::SupportedTargets();
    switch (level) {
    case SimdLevel::kScalar: return true;
    case SimdLevel::kSSE4: return (t & HWY_SSE4) != 0;
    case SimdLevel::kAVX2: return (t & HWY_AVX2) != 0;
    }
    return false;
}

SimdLevel InitialLevel()
{
    SimdLevel best = CpuHas(SimdLevel::kAVX2) ? SimdLevel::kAVX2
                     : CpuHas(SimdLevel::kSSE4) ? SimdLevel::kSSE4
                                                 : SimdLevel::kScalar;
    if (const char* e = std::getenv("IXOR_PIXELCONVERSION_SIMD")) {
        for (SimdLevel l : {SimdLevel::kScalar, SimdLevel::kSSE4, SimdLevel::kAVX2})
            if (std::strcmp(e, SimdLevelName(l)) == 0 && CpuHas(l) && l <= best) best = l;
    }
    return best;
}

std::atomic<int>& LevelSlot()
{
    static std::atomic<int> level{int(InitialLevel())};
    return level;
}

unsigned DefaultThreads()
{
    unsigned n = std::thread::hardware_concurrency();
    if (n == 0) n = 1;
    n = std::min(n, 8u);
    if (const char* e = std::getenv("IXOR_PIXELCONVERSION_THREADS")) {
        const long v = std::strtol(e, nullptr, 10);
        if (v >= 1) n = std::min(n, unsigned(v));
    }
    return n;
}

std::atomic<unsigned> gThreads{0};  // 0: default

// One frame's bands. Lives on the caller's stack until every band has finished. Bands are
// finer than the threads, so a thread the system holds back delays only a small part.
struct Job {
    BandFunction band;
    void* context;
    uint32_t height;
    uint32_t count;
    uint32_t maxHelpers;  // pool threads that may join the caller
    uint32_t helpers = 0;
    uint32_t next = 0;
    uint32_t done = 0;
    void range(uint32_t i, uint32_t& r0, uint32_t& r1) const
    {
        r0 = uint32_t(uint64_t(height) * i / count);
        r1 = uint32_t(uint64_t(height) * (i + 1) / count);
    }
};

thread_local bool tInBand = false;

class Pool {
public:
    explicit Pool(unsigned workers)
    {
        // Named for themselves: a worker started from a Qt pool thread would otherwise carry that
        // pool's name for the life of the process.
        for (unsigned i = 0; i < workers; ++i)
            std::thread([this] {
                pthread_setname_np(pthread_self(), "PixelBands");
                work();
            }).detach();
        mWorkers = workers;
    }
    unsigned workers() const { return mWorkers; }

    void run(Job& job)
    {
        uint32_t i;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mQueue.push_back(&job);
            i = claim(job);
        }
        mWake.notify_all();
        bands(job, i);
        std::unique_lock<std::mutex> lock(mMutex);
        mDone.wait(lock, [&] { return job.done == job.count; });
    }

private:
    // Takes the next band (under the lock); the job leaves the queue once all bands are taken.
    uint32_t claim(Job& job)
    {
        const uint32_t i = job.next++;
        if (job.next == job.count) mQueue.erase(std::find(mQueue.begin(), mQueue.end(), &job));
        return i;
    }
    // Runs band i, already claimed, then claims further bands while any is left. The job is not
    // touched after its last band is reported done: the caller may return at once.
    void bands(Job& job, uint32_t i)
    {
        for (;;) {
            uint32_t r0, r1;
            job.range(i, r0, r1);
            tInBand = true;
            job.band(job.context, r0, r1);
            tInBand = false;
            bool last, more;
            {
                std::lock_guard<std::mutex> lock(mMutex);
                last = ++job.done == job.count;
                more = job.next < job.count;
                if (more) i = claim(job);
            }
            if (last) mDone.notify_all();
            if (!more) return;
        }
    }
    Job* joinable()
    {
        for (Job* j : mQueue)
            if (j->helpers < j->maxHelpers) return j;
        return nullptr;
    }
    void work()
    {
        for (;;) {
            Job* job;
            uint32_t i;
            {
                std::unique_lock<std::mutex> lock(mMutex);
                mWake.wait(lock, [&] { return joinable() != nullptr; });
                job = joinable();
                ++job->helpers;
                i = claim(*job);
            }
            bands(*job, i);
        }
    }

    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mDone;
    std::deque<Job*> mQueue;
    unsigned mWorkers = 0;
};

// Created on first use with one worker per core beyond the caller (at most 7); it lives until
// the process ends, its threads waiting.
Pool& SharedPool()
{
    static Pool* pool = new Pool(std::min(std::max(std::thread::hardware_concurrency(), 1u), 8u) - 1);
    return *pool;
}

}  // namespace

SimdLevel ActiveSimdLevel() { return SimdLevel(LevelSlot().load(std::memory_order_relaxed)); }

bool SimdLevelSupported(SimdLevel level) { return CpuHas(level); }

bool SetSimdLevel(SimdLevel level)
{
    if (!CpuHas(level)) return false;
    LevelSlot().store(int(level), std::memory_order_relaxed);
    return true;
}

const char* SimdLevelName(SimdLevel level)
{
    switch (level) {
    case SimdLevel::kScalar: return "scalar";
    case SimdLevel::kSSE4: return "sse4";
    case SimdLevel::kAVX2: return "avx2";
    }
    return "?";
}

unsigned ConversionThreads()
{
    const unsigned n = gThreads.load(std::memory_order_relaxed);
    static const unsigned kDefault = DefaultThreads();
    return n ? n : kDefault;
}

void SetConversionThreads(unsigned threads) { gThreads.store(std::min(threads, 8u), std::memory_order_relaxed); }

void RunInBands(uint32_t height, uint64_t bytesPerRow, BandFunction band, void* context)
{
    if (height == 0) return;
    constexpr uint32_t kMinRows = 16;
    constexpr uint64_t kMinBytes = 128 * 1024;
    const unsigned threads = ConversionThreads();
    if (threads <= 1 || tInBand || height < kMinRows || bytesPerRow * height < kMinBytes) {
        band(context, 0, height);
        return;
    }
    Pool& pool = SharedPool();
    const uint32_t helpers = std::min(threads - 1, pool.workers());
    const uint32_t count = std::min<uint32_t>(4 * (helpers + 1), height / (kMinRows / 2));
    if (helpers == 0 || count <= 1) {
        band(context, 0, height);
        return;
    }
    Job job{band, context, height, count, helpers};
    pool.run(job);
}

}  // namespace PixelConversion
}  // namespace Vyn
