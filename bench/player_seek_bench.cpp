// Seek latency on a 1080p H.264 movie (PLAYER_BENCH_SECONDS, 8 by default, GOPs of 50 frames with
// B-frames, made once by ffmpeg): the player gets a frame step whose target is the 48th frame of
// a GOP (the last GOPs alternate, so the GOP cache never serves), and the time runs until the seek
// frame reaches the output node, decoded to BGRA. Beside it `ffmpeg -ss <time> -i file -frames:v 1
// -f null -` on the same file and frame. Counters: milliseconds a seek and the ratio ours / ffmpeg.
#include "CodecChains.h"
#include "FileFormats.h"
#include "MediaClip.h"
#include "MediaStream.h"
#include "MediaTimeLine.h"
#include "Player.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

using namespace MediaLib;
using namespace MediaLib::Messaging;

namespace {

// Times frame steps through a player graph and, in a second benchmark, a fresh ffmpeg process
// seeking to the same targets. Both take the file from movie() and the target from targetOf(), so
// iteration n asks for the same frame in either one. The player run posts a message, then sleeps
// on the condition variable of SeekOutput until newPacket() has counted a new seek frame. Its mean
// goes into gOurs, which the ffmpeg run reads for the ratio, so the player benchmark has to run
// first.
constexpr long long kGop = 50;
constexpr long long kLateInGop = 48;

struct Movie {
    QTemporaryDir dir;
    std::string path;
    long long frames = 0;
    bool ok = false;
};

// The static keeps the temporary directory, and with it the file, alive for the whole process. The
// path is set before ffmpeg starts, so a failed encode is not tried again: later calls return the
// same entry with ok still false.
Movie& movie()
{
    static Movie m;
    if (m.path.empty()) {
        const char* seconds = std::getenv("PLAYER_BENCH_SECONDS") ? std::getenv("PLAYER_BENCH_SECONDS") : "8";
        m.path = m.dir.filePath("h264_1080.mov").toStdString();
        // 25 repeats the rate given to testsrc2 below. The default of 8 seconds gives 200 frames,
        // which is four GOPs; text that is not a number gives 0, which both benchmarks refuse.
        m.frames = std::atoll(seconds) * 25;
        QProcess p;
        p.start("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                           QString("testsrc2=size=1920x1080:rate=25:duration=%1").arg(seconds), "-c:v", "libx264",
                           "-preset", "veryfast", "-bf", "2", "-g", QString::number(kGop), "-pix_fmt", "yuv420p",
                           QString::fromStdString(m.path)});
        // The wait has no time limit. It also returns false when the process could not start, so a
        // missing ffmpeg ends as ok = false like a failed encode.
        m.ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    return m;
}

// The player's output: takes BGRA and wakes the bench when a seek frame arrives.
class SeekOutput : public MediaNode {
public:
    SeekOutput() : MediaNode(2)
    {
        ImageFormat i;
        i.type = ImageFormat::BGRA8Bit;
        mImageFormatsIn = {i};
    }
    bool checkStatus(Status) override { return true; }
    void newPacket(std::shared_ptr<MediaPacket> packet) override
    {
        if (!packet->metaData.seekFrame)
            return;
        // One lock covers all three fields, so a waiter that sees the new count also sees the time
        // and format of that same frame.
        std::lock_guard<std::mutex> g(lock);
        shown = packet->data(-1).time.value;
        decoded = packet->data(-1).format.image.type == ImageFormat::BGRA8Bit;
        ++seekFrames;
        signal.notify_all();
    }
    std::mutex lock;
    std::condition_variable signal;
    long long seekFrames = 0;
    long long shown = -1;
    bool decoded = false;
};

// With 200 frames there are four GOPs: i = 0 gives (4 - 1 - 0) * 50 + 48 = 198, i = 1 gives 148, i
// = 2 gives 198 again. Fewer than two GOPs would make odd i negative, hence the 2 * kGop check in
// the callers.
long long targetOf(long long i, long long frames)
{
    const long long gops = frames / kGop;
    return ((gops - 1 - i % 2) * kGop) + kLateInGop;
}

double gOurs = 0;

void BM_PlayerSeekLateInGop(benchmark::State& state)
{
    Movie& m = movie();
    if (!m.ok || m.frames < 2 * kGop) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    registerFileFormats();
    Transcoding::installCodecChains();
    auto meta = std::make_shared<MetaDataStore>();
    ClipFormat progressive;
    progressive.image.fieldOrder = 1;
    meta->setFormat(progressive);
    std::shared_ptr<Clip> clip;
    if (Clip::create(boost::filesystem::path(m.path), meta, clip) != Errors::NoError) {
        state.SkipWithError("the movie does not open as a clip");
        return;
    }
    auto timeline = TimeLine::create(clip->getFormat());
    timeline->appendClip(clip);
    const ClipFormat f = timeline->getFormat();
    auto player = createPlayer();
    auto output = MediaNode::create<SeekOutput>();
    player->setOutputNode(output);
    player->postMessage(SetTimeLineMessage::create(timeline));
    double seconds = 0;
    long long i = 0;
    bool allDecoded = true;
    for (auto _ : state) {
        const long long target = targetOf(i++, m.frames);
        long long before;
        {
            std::lock_guard<std::mutex> g(output->lock);
            // Read before the message is posted. Read afterwards, the count could already include
            // the awaited frame, and the wait would then hang.
            before = output->seekFrames;
        }
        const auto start = std::chrono::steady_clock::now();
        // A step forward lands one frame past the time it is given, so the message names the frame
        // before the target: 197 for target 198.
        player->postMessage(MessageWithTime::create(MessageType::FrameNext, MediaTime((target - 1) * f.frameDuration,
                                                                                       f.frameDurationScale)));
        {
            std::unique_lock<std::mutex> g(output->lock);
            // Comparing the counter covers both a spurious wake-up and a frame that arrived before
            // the wait began.
            output->signal.wait(g, [&] { return output->seekFrames > before; });
            // One wrong or undecoded frame keeps this false for the rest of the run, and the error
            // is raised after the loop.
            allDecoded = allDecoded && output->decoded && output->shown == target * f.frameDuration;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        player->postMessage(Message::create(MessageType::SeekFrameShown));
    }
    player->destroyHub();
    if (!allDecoded)
        state.SkipWithError("a seek frame came out undecoded or for another frame");
    gOurs = seconds * 1000.0 / double(state.iterations());
    state.counters["ms/seek"] = gOurs;
}

void BM_FfmpegSeekLateInGop(benchmark::State& state)
{
    Movie& m = movie();
    if (!m.ok || m.frames < 2 * kGop) {
        state.SkipWithError("ffmpeg could not make the movie");
        return;
    }
    double seconds = 0;
    long long i = 0;
    for (auto _ : state) {
        // Frame 198 becomes 7.920 s. Frames are 0.04 s apart, so three decimals name each one
        // exactly.
        const double at = double(targetOf(i++, m.frames)) / 25.0;
        // The clock starts before the process does, so ffmpeg's start-up is part of its figure.
        const auto start = std::chrono::steady_clock::now();
        QProcess p;
        p.start("ffmpeg", {"-v", "error", "-ss", QString::number(at, 'f', 3), "-i", QString::fromStdString(m.path),
                           "-frames:v", "1", "-f", "null", "-"});
        p.waitForFinished(-1);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double theirs = seconds * 1000.0 / double(state.iterations());
    state.counters["ms/seek"] = theirs;
    // gOurs is still 0 when the player benchmark was filtered out or failed early, and then no
    // ratio is reported.
    if (theirs > 0 && gOurs > 0)
        state.counters["ours/ffmpeg"] = gOurs / theirs;
}

// The seeks run outside the benchmark thread, so wall time is used and not CPU time.
BENCHMARK(BM_PlayerSeekLateInGop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_FfmpegSeekLateInGop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
