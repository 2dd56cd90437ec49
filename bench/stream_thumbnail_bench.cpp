// A stream's thumbnail (320x180 BGRA) of ffmpeg-made 1080p movies, ProRes 422 and H.264 with
// B-frames, beside
// `ffmpeg -ss <the frame's time> -i <file> -frames:v 1 -vf scale=320:180:flags=lanczos` on the
// same file in the same run ("ratio" = thumbnail time / ffmpeg time; ffmpeg's time includes its
// start-up, as a caller of the tool would pay it).
#include "FileFormats.h"
#include "MediaClip.h"
#include "MediaStream.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

using namespace MediaLib;

namespace {

constexpr int kW = 320, kH = 180;

bool run(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void thumbnail(benchmark::State& state, const QStringList& encode, double seconds)
{
    registerFileFormats();
    QTemporaryDir dir;
    const QString movie = dir.filePath("movie.mov");
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-frames:v", "75"};
    args << encode << movie;
    if (!run(args)) {
        state.SkipWithError("ffmpeg cannot make the movie");
        return;
    }
    std::shared_ptr<Clip> clip;
    if (Clip::create(movie.toStdString(), nullptr, clip) != Errors::NoError) {
        state.SkipWithError("no clip");
        return;
    }
    clip->openFiles();
    std::shared_ptr<MediaStream> stream = clip->getStream(0);
    std::vector<uint8_t> picture(size_t(kW) * kH * 4);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!stream || stream->getThumbnail(kW, kH, picture.data()) != Errors::NoError) {
            state.SkipWithError("no thumbnail");
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        if (!run({"-v", "error", "-ss", QString::number(seconds), "-i", movie, "-frames:v", "1", "-vf",
                  QString("scale=%1:%2:flags=lanczos").arg(kW).arg(kH), "-pix_fmt", "bgra", "-f", "rawvideo", "-y",
                  dir.filePath("frame.raw")})) {
            state.SkipWithError("ffmpeg failed");
            break;
        }
        const auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations());
    state.counters["thumbnail_ms"] = n > 0 ? ours / n * 1000 : 0;
    state.counters["ffmpeg_ms"] = n > 0 ? theirs / n * 1000 : 0;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

// 75 frames at 25/s: frame 50 (2 s).
void BM_ThumbnailProRes422(benchmark::State& state)
{
    thumbnail(state, {"-c:v", "prores_ks", "-profile:v", "2", "-pix_fmt", "yuv422p10le"}, 2.0);
}
// Frame 50 lies in the GOP from frame 40 (1.6 s), which the thumbnail decodes from its key frame.
void BM_ThumbnailH264(benchmark::State& state)
{
    thumbnail(state,
              {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "2", "-x264-params", "keyint=20:min-keyint=20:scenecut=0"},
              1.6);
}
BENCHMARK(BM_ThumbnailProRes422)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThumbnailH264)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
