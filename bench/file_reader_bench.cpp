// Read throughput of a long 1080p ProRes 422 HQ movie (QTREAD_BENCH_SECONDS, 20 by default, made
// once by ffmpeg): every frame read through read requests on the file reader's ordered pool, at
// most 16 requests in flight, beside `ffmpeg -i file -map 0:v -c copy -f null -`. Before each run
// the file's pages are dropped from the cache (posix_fadvise DONTNEED). Counters: MB/s of each
// and the ratio ours / ffmpeg.
#include "FileFormats.h"
#include "FileReader.h"
#include "MediaClip.h"
#include "MediaStream.h"
#include "ReadRequest.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

using namespace MediaLib;

namespace {

// The directory object owns the movie and removes it at exit; ok tells whether ffmpeg finished
// cleanly.
struct Movie {
    QTemporaryDir dir;
    std::string path;
    bool ok = false;
};

Movie& movie()
{
    static Movie m;
    // The path is set before ffmpeg starts, so a failed attempt is not repeated: later callers get
    // the same object with ok false.
    if (m.path.empty()) {
        const char* seconds = std::getenv("QTREAD_BENCH_SECONDS") ? std::getenv("QTREAD_BENCH_SECONDS") : "20";
        m.path = m.dir.filePath("prores_hq.mov").toStdString();
        QProcess p;
        p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                           QString("testsrc2=size=1920x1080:rate=25:duration=%1").arg(seconds), "-c:v", "prores_ks",
                           "-profile:v", "3", QString::fromStdString(m.path)});
        // Waits without a time limit; a missing ffmpeg, a crash and a non-zero exit code all leave
        // ok false.
        m.ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    return m;
}

// Syncs first because DONTNEED leaves dirty pages in the cache, which matters just after ffmpeg
// has written the movie. If the file cannot be opened, nothing is dropped.
void dropCache(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Handed from BM_FileReaderOrdered to BM_FfmpegStreamCopy for the ratio; 0 while the former has
// not run.
double gOurs = 0;

void BM_FileReaderOrdered(benchmark::State& state)
{
    Movie& m = movie();
    if (!m.ok) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    registerFileFormats();
    std::shared_ptr<Clip> clip;
    Clip::create(boost::filesystem::path(m.path), nullptr, clip);
    clip->openFiles();
    const long long frames = clip->getFrameCount();
    auto pool = BufferPoolImp::create();
    std::mutex lock;
    std::condition_variable signal;
    long long done = 0;
    unsigned long long bytes = 0;
    // Declared after the lock, signal and counters its callback refers to, so it is destroyed
    // before them. A packet without a buffer adds no bytes but still counts as done, otherwise the
    // waits below would never end.
    FileReader reader([&](std::shared_ptr<MediaPacket> p) {
        std::lock_guard<std::mutex> g(lock);
        auto b = p->data(-1).getData(0);
        bytes += b ? b->size : 0;
        ++done;
        signal.notify_all();
    });
    reader.setAllocator(pool);
    double seconds = 0;
    for (auto _ : state) {
        // Dropping the cache and resetting the counters stay outside the measured time.
        state.PauseTiming();
        dropCache(m.path);
        {
            std::lock_guard<std::mutex> g(lock);
            done = 0;
            bytes = 0;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (long long i = 0; i < frames; ++i) {
            {
                std::unique_lock<std::mutex> g(lock);
                // Request 16 waits until one packet is back, which keeps at most 16 in flight. The
                // inner scope releases the lock before the request is made, as the callback needs
                // it too.
                signal.wait(g, [&] { return i - done < 16; });
            }
            MediaPacket::MetaData meta;
            meta.clip = clip;
            // The time base of 25 matches the rate the movie was generated with.
            auto r = ReadRequest::create(1, unsigned(i), MediaData::video, MediaTime(i, 25), meta);
            clip->getVideoOffsets(i, r->clipOffsets, false);
            reader.request(r, true);
        }
        std::unique_lock<std::mutex> g(lock);
        // The loop ends with up to 16 requests outstanding; the pass is over only when they have
        // arrived too.
        signal.wait(g, [&] { return done == frames; });
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // bytes is reset for each pass and so holds one pass, while seconds adds up all of them: 500
    // MB read three times in 5 s is 300 MB/s, with 1 MB = 1e6 bytes.
    gOurs = double(bytes) * double(state.iterations()) / seconds / 1e6;
    state.counters["MB/s"] = gOurs;
    state.counters["frames"] = double(frames);
}

void BM_FfmpegStreamCopy(benchmark::State& state)
{
    Movie& m = movie();
    if (!m.ok) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    // The whole file's size stands for what ffmpeg reads, container included, whereas the other
    // benchmark adds up the buffers delivered.
    struct stat st {};
    ::stat(m.path.c_str(), &st);
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dropCache(m.path);
        state.ResumeTiming();
        // Started before the process is launched, so ffmpeg's start-up and exit are part of its
        // time.
        const auto start = std::chrono::steady_clock::now();
        QProcess p;
        p.start("ffmpeg", {"-v", "error", "-i", QString::fromStdString(m.path), "-map", "0:v", "-c", "copy", "-f", "null", "-"});
        p.waitForFinished(-1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double theirs = double(st.st_size) * double(state.iterations()) / seconds / 1e6;
    state.counters["MB/s"] = theirs;
    // Above 1 the file reader is faster: 300 against 250 MB/s gives 1.2. Without a figure from the
    // first benchmark no ratio is shown.
    if (theirs > 0 && gOurs > 0)
        state.counters["ours/ffmpeg"] = gOurs / theirs;
}

// Registered first because benchmarks run in registration order and the next one needs its result.
BENCHMARK(BM_FileReaderOrdered)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FfmpegStreamCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
