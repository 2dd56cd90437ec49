// AAC encoding of 48 kHz 32-bit PCM (stereo and 16 channels, 256 kbit/s per stereo pair) through
// the AAC encoder codec, beside `ffmpeg -f s32le -ar 48000 -ac N -i <the same samples> -c:a aac
// -b:a ... -f adts -` on the same samples in the same run. Ours works from memory; ffmpeg's
// figure includes reading its input file and starting the process. Counters: times real time of
// each and the ratio (ours / ffmpeg). AAC_BENCH_SECONDS sets the length (20).
#include "AudioToolboxCodecs.h"
#include "MediaBuffer.h"
#include "MediaPacket.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace MediaLib;

namespace {

unsigned benchSeconds()
{
    const char* s = std::getenv("AAC_BENCH_SECONDS");
    return s && std::atoi(s) > 0 ? unsigned(std::atoi(s)) : 20;
}

std::vector<uint8_t> samples(unsigned channels, unsigned frames)
{
    std::vector<uint8_t> out(size_t(frames) * channels * 4);
    int32_t* p = reinterpret_cast<int32_t*>(out.data());
    for (unsigned i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            *p++ = int32_t(0.1 * 2147483647.0 * std::sin(2 * M_PI * (300.0 + 100.0 * c) * i / 48000.0));
    return out;
}

double encodeOurs(unsigned channels, unsigned kbits, const std::vector<uint8_t>& pcm, unsigned frames)
{
    AudioFormat src;
    src.type = AudioFormat::pcm32bit;
    src.channels = channels;
    src.sampleRate = 48000;
    AudioFormat dst = src;
    dst.type = AudioFormat::AAC;
    dst.encodingParameters = AudioFormat::createEncodingParameters(kbits);
    CodecPtr enc = AudioToolboxEncoder::Create(src, dst);
    if (!enc)
        return -1;
    const CodecAllocator alloc = [](MediaData&, unsigned n) { return MallocBuffer::alloc(n); };
    const unsigned chunk = 1600; // 30 frames per second of video
    const auto t0 = std::chrono::steady_clock::now();
    auto drain = [&](std::shared_ptr<MediaPacket> in) {
        for (;;) {
            std::shared_ptr<MediaPacket> out;
            if (enc->GetPacket(in, out, alloc))
                return;
            in.reset();
            benchmark::DoNotOptimize(out);
        }
    };
    for (unsigned at = 0; at < frames; at += chunk) {
        auto p = MediaPacket::create(1, 1, MediaData::audio, MediaPacket::MetaData());
        MediaData& d = p->insertDataStream(0, MediaTime(at, 48000));
        d.format.audio = src;
        d.sampleCount = std::min(chunk, frames - at);
        auto b = MallocBuffer::alloc(uint64_t(d.sampleCount) * channels * 4);
        std::memcpy(b->data, pcm.data() + size_t(at) * channels * 4, b->size);
        d.setData(b);
        drain(p);
    }
    MediaPacket::MetaData end;
    end.endOfClip = true;
    drain(MediaPacket::create(1, 1, MediaData::audio, end));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double encodeFfmpeg(unsigned channels, unsigned kbits, const QString& input)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    const auto t0 = std::chrono::steady_clock::now();
    p.start("ffmpeg", {"-v", "error", "-f", "s32le", "-ar", "48000", "-ac", QString::number(channels), "-i", input,
                       "-c:a", "aac", "-b:a", QString("%1k").arg(kbits), "-f", "adts", "-"});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_EncodeAac(benchmark::State& state)
{
    const unsigned channels = unsigned(state.range(0));
    const unsigned kbits = 128 * channels;
    const unsigned seconds = benchSeconds();
    const unsigned frames = 48000 * seconds;
    const std::vector<uint8_t> pcm = samples(channels, frames);
    QTemporaryDir dir;
    const QString input = dir.filePath("pcm.raw");
    FILE* f = std::fopen(input.toLocal8Bit().constData(), "wb");
    if (!f || std::fwrite(pcm.data(), 1, pcm.size(), f) != pcm.size()) {
        state.SkipWithError("cannot write the samples");
        if (f)
            std::fclose(f);
        return;
    }
    std::fclose(f);
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const double a = encodeOurs(channels, kbits, pcm, frames);
        const double b = encodeFfmpeg(channels, kbits, input);
        if (a < 0 || b < 0) {
            state.SkipWithError("an encoder failed");
            return;
        }
        ours += a;
        theirs += b;
    }
    const double audio = double(seconds) * double(state.iterations());
    state.counters["ours_x_realtime"] = audio / ours;
    state.counters["ffmpeg_x_realtime"] = audio / theirs;
    state.counters["ratio"] = theirs / ours;
}

} // namespace

BENCHMARK(BM_EncodeAac)->Arg(2)->Arg(16)->Iterations(2)->Unit(benchmark::kMillisecond);
