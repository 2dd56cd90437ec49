// What the codec benchmarks share: running the ffmpeg command they race, the frame count from
// the environment, a movie's packets read with libavformat, and the counters they report.
#pragma once

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace codecbench {

// Runs ffmpeg with `args` to its end; true when it exited normally with 0.
inline bool run(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The positive whole number in the environment variable `name`, else `fallback`.
inline int frameCount(const char* name, int fallback)
{
    const char* n = std::getenv(name);
    return n && std::atoi(n) > 0 ? std::atoi(n) : fallback;
}

// Every packet of the file in order; none when it cannot be opened.
inline std::vector<std::vector<uint8_t>> packets(const std::string& path)
{
    std::vector<std::vector<uint8_t>> out;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return out;
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(ctx, pkt) >= 0) {
        out.emplace_back(pkt->data, pkt->data + pkt->size);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return out;
}

// The fps of ours and of ffmpeg over `frames` frames, and the ratio ours / ffmpeg.
inline void finish(benchmark::State& state, int frames, double ours, double theirs)
{
    state.counters["ours_fps"] = frames / ours;
    state.counters["ffmpeg_fps"] = frames / theirs;
    state.counters["ratio"] = theirs / ours;
}

} // namespace codecbench
