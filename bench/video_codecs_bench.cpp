// Frames per second of 1080p25 ProRes 422 HQ and H.264 through the compression and decompression
// contexts, beside the ffmpeg command with the same codec and settings on the same frames in the
// same run: encoding reads raw 2vuy frames (`ffmpeg -f rawvideo -pix_fmt uyvy422 ... -c:v prores_ks
// -profile:v 3` or `-c:v libx264 -tune zerolatency -bf 0`, slice threads, `-f null -`); decoding
// turns the encoded frames into 2vuy (`ffmpeg -i ... -pix_fmt uyvy422 -f null -`). Ours works
// from memory; ffmpeg's figure includes reading its input file. Counters: fps of each and the
// ratio (ours / ffmpeg). CODEC_BENCH_FRAMES sets the frame count (50).
#include "CodecBenchSupport.h"
#include "VideoToolboxCodecs.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace MediaLib;

namespace {

using codecbench::finish;
using codecbench::packets;
using codecbench::run;

constexpr unsigned kWidth = 1920, kHeight = 1080;

int frameCount() { return codecbench::frameCount("CODEC_BENCH_FRAMES", 50); }

// The rate is written as a duration: 1/25 s per frame.
ClipFormat format(ImageFormat::Formats type, uint32_t fourCC)
{
    ClipFormat f;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = type;
    f.image.fourCC = fourCC;
    f.image.width = kWidth;
    f.image.height = kHeight;
    f.image.fieldOrder = 1;
    return f;
}

// Index 0 of both arrays belongs to ProRes and index 1 to H.264; decode() picks its input by the
// same numbers.
struct Material {
    std::string folder;
    std::string rawPath;
    std::vector<std::vector<uint8_t>> raw; // 2vuy frames
    std::string encodedPath[2]; // ProRes movie, H.264 stream
    std::vector<std::vector<uint8_t>> encoded[2];
};

// Makes the test pictures and both encoded files on the first call and hands the same object to
// later ones. Returns null if an ffmpeg step fails; nothing is cached then, so the next call tries
// again.
Material* material()
{
    // Static, so the folder outlives the single benchmark: encode() and decode() give ffmpeg paths
    // inside it long after this function has returned.
    static QTemporaryDir dir;
    static std::unique_ptr<Material> m;
    if (m)
        return m.get();
    auto made = std::make_unique<Material>();
    made->folder = dir.path().toStdString();
    made->rawPath = made->folder + "/src.yuv";
    const QString size = QString("%1x%2").arg(kWidth).arg(kHeight);
    const QString frames = QString::number(frameCount());
    if (!run({"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25", "-frames:v", frames,
              "-pix_fmt", "uyvy422", "-f", "rawvideo", QString::fromStdString(made->rawPath)}))
        return nullptr;
    std::ifstream in(made->rawPath, std::ios::binary);
    // 2vuy takes two bytes per pixel: 1920 x 1080 x 2 = 4147200 bytes a frame.
    const size_t frameBytes = size_t(kWidth) * kHeight * 2;
    for (;;) {
        std::vector<uint8_t> f(frameBytes);
        // A read that comes up short fails as a whole, so the end of the file, or a cut-off last
        // frame, ends the loop without adding anything.
        if (!in.read(reinterpret_cast<char*>(f.data()), long(frameBytes)))
            break;
        made->raw.push_back(std::move(f));
    }
    made->encodedPath[0] = made->folder + "/prores.mov";
    made->encodedPath[1] = made->folder + "/h264.h264";
    const QStringList rawIn = {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-s", size, "-r", "25",
                               "-i", QString::fromStdString(made->rawPath)};
    // operator<< appends to the list it is called on, so each command starts from a copy and rawIn
    // stays as it is for the next.
    if (!run(QStringList(rawIn) << "-c:v" << "prores_ks" << "-profile:v" << "3"
                                << QString::fromStdString(made->encodedPath[0]))
        || !run(QStringList(rawIn) << "-c:v" << "libx264" << "-tune" << "zerolatency" << "-bf" << "0" << "-pix_fmt"
                                   << "yuv420p" << QString::fromStdString(made->encodedPath[1])))
        return nullptr;
    made->encoded[0] = packets(made->encodedPath[0]);
    made->encoded[1] = packets(made->encodedPath[1]);
    // Reached only after both encodes succeeded, so a half-made set is never kept.
    m = std::move(made);
    return m.get();
}

// Each pass times our encoder from t0 to t1 and ffmpeg from t1 to t2, over the same raw frames.
// The sums go to finish() after the last pass.
void encode(benchmark::State& state, bool prores)
{
    Material* m = material();
    if (!m || m->raw.empty()) {
        state.SkipWithError("the source could not be made");
        return;
    }
    const ClipFormat target = prores ? format(ImageFormat::PRORES422HQ, 0) : format(ImageFormat::H264, 0);
    const ClipFormat source = format(ImageFormat::YUV8Bit, 0);
    double ours = 0, theirs = 0;
    int frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // A new compressor per pass puts its set-up into our time, just as ffmpeg's process start
        // is in its own.
        VideoToolboxCompressor compressor;
        for (const auto& f : m->raw) {
            int rowBytes = 0;
            // prepare() runs before each frame with an unchanged target, so its repeated cost is
            // part of the figure. encode() is skipped if it fails.
            if (!compressor.prepare(target, false, nullptr) || !compressor.encode(source, f.data(), rowBytes)) {
                state.SkipWithError("a frame did not encode");
                // Leaves without calling finish(), so no rates are reported from a partial run.
                return;
            }
        }
        auto t1 = std::chrono::steady_clock::now();
        QStringList args = {"-v", "error", "-f", "rawvideo", "-pix_fmt", "uyvy422", "-s",
                            QString("%1x%2").arg(kWidth).arg(kHeight), "-r", "25", "-i",
                            QString::fromStdString(m->rawPath), "-thread_type", "slice"};
        // These options must stay equal to those material() used for the encoded files, or the
        // encode and decode figures would describe different streams.
        if (prores)
            args << "-c:v" << "prores_ks" << "-profile:v" << "3";
        else
            args << "-c:v" << "libx264" << "-tune" << "zerolatency" << "-bf" << "0" << "-pix_fmt" << "yuv420p";
        // The null muxer discards the result, which keeps file writing out of ffmpeg's time.
        run(args << "-f" << "null" << "-");
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
        // Frames add up over the passes as the times do: two passes of 50 give 100.
        frames += int(m->raw.size());
    }
    finish(state, frames, ours, theirs);
}

// Mirrors encode(): the packets that material() loaded go through a new decompressor in each pass,
// then ffmpeg decodes the file they came from.
void decode(benchmark::State& state, bool prores)
{
    Material* m = material();
    const int which = prores ? 0 : 1;
    if (!m || m->encoded[which].empty()) {
        state.SkipWithError("the source could not be made");
        return;
    }
    const ClipFormat source = prores ? format(ImageFormat::PRORES422HQ, 0) : format(ImageFormat::H264, 0);
    const ClipFormat target = format(ImageFormat::YUV8Bit, 0);
    double ours = 0, theirs = 0;
    int frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        VideoToolboxDecompressor decompressor;
        // Packets go in as stored. The H.264 stream was made with -bf 0, so without B-frames its
        // decoding order is also its display order.
        for (const auto& f : m->encoded[which]) {
            int rowBytes = 0;
            if (!decompressor.prepare(source, target, nullptr)
                || !decompressor.encode(f.data(), int64_t(f.size()), rowBytes)) {
                state.SkipWithError("a frame did not decode");
                return;
            }
        }
        auto t1 = std::chrono::steady_clock::now();
        run({"-v", "error", "-thread_type", "slice", "-i", QString::fromStdString(m->encodedPath[which]), "-pix_fmt",
             "uyvy422", "-f", "null", "-"});
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
        frames += int(m->encoded[which].size());
    }
    finish(state, frames, ours, theirs);
}

void BM_EncodeProResHQ1080(benchmark::State& state) { encode(state, true); }
void BM_EncodeH264_1080(benchmark::State& state) { encode(state, false); }
void BM_DecodeProResHQ1080(benchmark::State& state) { decode(state, true); }
void BM_DecodeH264_1080(benchmark::State& state) { decode(state, false); }

// One iteration already works through the whole set of frames, so two are enough for an average.
// The library's own time covers both halves; use the counters to compare them.
BENCHMARK(BM_EncodeProResHQ1080)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeH264_1080)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeProResHQ1080)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeH264_1080)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
