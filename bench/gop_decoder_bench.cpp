// Frames per second of 1080p25 H.264 (GOP 12, two B-frames) decoded to BGRA through the
// inter-frame decoder codec, driven as the decoder node drives it, beside
// `ffmpeg -threads <n> -i <the same file> -pix_fmt bgra -f null -` in the same run. Two files:
// x264's default of one slice per picture, and four slices per picture as streaming encoders
// write them (the codec decodes on slice threads only; ffmpeg also uses frame threads). Ours
// works from demuxed samples in memory, in a pipeline buffer pool as the file reader delivers
// them (pictures are decoded into buffers of that pool); ffmpeg's figure includes reading its
// file. Counters: fps
// of each and the ratio (ours / ffmpeg). GOP_BENCH_FRAMES sets the frame count (100).
#include "CodecBenchSupport.h"
#include "InterFrameDecoder.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace MediaLib;

namespace {

using codecbench::finish;
using codecbench::run;

constexpr unsigned kWidth = 1920, kHeight = 1080;

int frameCount() { return codecbench::frameCount("GOP_BENCH_FRAMES", 100); }

struct Material {
    std::string path;
    ClipFormat format;
    std::vector<uint8_t> record;
    std::vector<MediaData> samples;
    std::shared_ptr<BufferPool> pool = Buffer::createPool(); // the samples', as the file reader reads them
};

class Parameters : public ICodecParameters {
public:
    explicit Parameters(const Material& m) : mMaterial(m) {}
    ClipFormat getCodecFormat() override { return mMaterial.format; }
    bool getCodecParameters(ImageFormat::Formats, GenericCodecDescriptor& out) override
    {
        out.data = MallocBuffer::alloc(mMaterial.record.size());
        std::memcpy(out.data->data, mMaterial.record.data(), mMaterial.record.size());
        return true;
    }
    bool getCodecParameters(MovDecoderParameters&) override { return false; }
    bool getCodecParameters(Mp4aDecoderParameters&) override { return false; }

private:
    const Material& mMaterial;
};

bool demux(Material& m)
{
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, m.path.c_str(), nullptr, nullptr) < 0)
        return false;
    avformat_find_stream_info(ctx, nullptr);
    AVStream* st = ctx->streams[0];
    m.record.assign(st->codecpar->extradata, st->codecpar->extradata + st->codecpar->extradata_size);
    m.format.image.type = ImageFormat::H264;
    m.format.image.width = kWidth;
    m.format.image.height = kHeight;
    m.format.frameDurationScale = st->time_base.den;
    m.format.frameDuration = st->time_base.den / 25;
    AVPacket* pkt = av_packet_alloc();
    int64_t gopStart = 0;
    while (av_read_frame(ctx, pkt) >= 0) {
        MediaData d;
        d.streamId = 0;
        d.format = m.format;
        d.setProperty(MediaData::video);
        const int64_t i = int64_t(m.samples.size());
        if (pkt->flags & AV_PKT_FLAG_KEY)
            gopStart = i;
        else
            d.setProperty(MediaData::notKeyFrame);
        d.frameNumber = i;
        d.gopInfo.start = gopStart;
        d.gopInfo.size = 12;
        d.gopInfo.times.push_back(MediaTime(pkt->pts, st->time_base.den));
        d.time = MediaTime(pkt->dts, st->time_base.den);
        auto b = m.pool->alloc(unsigned(pkt->size));
        std::memcpy(b->data, pkt->data, size_t(pkt->size));
        d.setData(b);
        m.samples.push_back(d);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return !m.samples.empty() && !m.record.empty();
}

Material* material(int slices)
{
    static QTemporaryDir dir;
    static std::unique_ptr<Material> made[2];
    std::unique_ptr<Material>& m = made[slices > 1 ? 1 : 0];
    if (m)
        return m.get();
    auto x = std::make_unique<Material>();
    x->path = dir.path().toStdString() + "/h264-" + std::to_string(slices) + ".mp4";
    const QString params = QString("keyint=12:min-keyint=12:scenecut=0:b-pyramid=none:slices=%1").arg(slices);
    if (!run({"-v", "error", "-y", "-f", "lavfi", "-i", QString("testsrc2=size=%1x%2:rate=25").arg(kWidth).arg(kHeight),
              "-frames:v", QString::number(frameCount()), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset",
              "veryfast", "-g", "12", "-bf", "2", "-x264-params", params, QString::fromStdString(x->path)})
        || !demux(*x))
        return nullptr;
    m = std::move(x);
    return m.get();
}

std::shared_ptr<IBuffer> heapAlloc(MediaData&, unsigned int size) { return MallocBuffer::alloc(size ? size : 1); }

void decode(benchmark::State& state, int slices)
{
    const int threads = int(state.range(0));
    Material* m = material(slices);
    if (!m) {
        state.SkipWithError("the source could not be made");
        return;
    }
    double ours = 0, theirs = 0;
    int frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        InterFrameDecoder codec(ImageFormat::H264);
        Parameters parameters(*m);
        if (!codec.Init(0, &parameters, unsigned(threads))) {
            state.SkipWithError("the decoder did not open");
            return;
        }
        int pictures = 0;
        auto feed = [&](std::shared_ptr<MediaPacket> in) {
            std::shared_ptr<MediaPacket> out;
            for (Errors::Error r = codec.GetPacket(in, out, &heapAlloc); r == Errors::NoError;
                 r = codec.GetPacket(nullptr, out, &heapAlloc)) {
                if (out->isValidStreamId(0) && out->data(0).format.image.type == ImageFormat::BGRA8Bit)
                    ++pictures;
                out.reset();
            }
        };
        for (const MediaData& d : m->samples) {
            auto p = MediaPacket::create(0, 1, MediaData::video, MediaPacket::MetaData());
            p->dataStore()[0] = d;
            feed(p);
        }
        MediaPacket::MetaData end;
        end.endOfClip = true;
        feed(MediaPacket::create(0, 1, 0, end));
        auto t1 = std::chrono::steady_clock::now();
        if (pictures != int(m->samples.size())) {
            state.SkipWithError("pictures went missing");
            return;
        }
        run({"-v", "error", "-threads", QString::number(threads), "-i", QString::fromStdString(m->path), "-pix_fmt",
             "bgra", "-f", "null", "-"});
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
        frames += pictures;
    }
    finish(state, frames, ours, theirs);
}

void BM_DecodeH264_1080_BGRA(benchmark::State& state) { decode(state, 1); }
void BM_DecodeH264_1080_BGRA_FourSlices(benchmark::State& state) { decode(state, 4); }

// Threads: one, four, and 0 (as many as FFmpeg takes, for both).
BENCHMARK(BM_DecodeH264_1080_BGRA)->Arg(1)->Arg(4)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeH264_1080_BGRA_FourSlices)->Arg(1)->Arg(4)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
