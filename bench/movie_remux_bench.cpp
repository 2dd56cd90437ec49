// Remux throughput: a 1080p ProRes 422 HQ and a 1080p H.264 source, packets read into memory by
// libavformat first, recorded through the MOV/MP4 writer beside `ffmpeg -i in -c copy -f mov out`
// on the same input and file system; both include a final fdatasync of their output. Counters:
// MB/s of each and their ratio (ours / ffmpeg). MOVIE_BENCH_SECONDS sets the source length (20).
#include "FileWriterMov.h"
#include "MediaMetaData.h"
#include "MediaStream.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

using namespace MediaLib;

namespace {

// Compares recording packets through a FileWriter with a stream copy by the ffmpeg program. load()
// has ffmpeg make a test clip, then reads its packets into memory as MediaData items, along with
// the codec's extradata. remux() keeps one such source per codec, hands the extradata to the
// stream before the writer opens it, writes the items in the order they were read and syncs the
// file. It then times ffmpeg on the same clip, and the counters set the payload bytes against each
// side's own time.
struct Source {
    std::string path;
    ClipFormat format;
    std::vector<MediaData> items;
    std::vector<uint8_t> config;
    uint64_t bytes = 0;
};

bool run(const QStringList& args)
{
    QProcess p;
    p.start("ffmpeg", args);
    // False when ffmpeg cannot be started, crashes or returns a code other than 0. The wait has no
    // time limit.
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void syncFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
}

// The caller owns the result. Null means that ffmpeg failed or its clip could not be opened.
Source* load(const std::string& folder, bool prores)
{
    auto* s = new Source();
    const char* seconds = std::getenv("MOVIE_BENCH_SECONDS") ? std::getenv("MOVIE_BENCH_SECONDS") : "20";
    s->path = folder + (prores ? "/prores.mov" : "/h264.mp4");
    QStringList args = {"-v", "error", "-y", "-f", "lavfi", "-i",
                        QString("testsrc2=size=1920x1080:rate=25:duration=%1").arg(seconds)};
    if (prores)
        args << "-c:v" << "prores_ks" << "-profile:v" << "3";
    else
        args << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-b:v" << "20M" << "-pix_fmt" << "yuv420p";
    args << QString::fromStdString(s->path);
    if (!run(args))
        return nullptr;
    ClipFormat& f = s->format;
    f.container = prores ? ClipFormat::MOV : ClipFormat::MP4;
    f.image.type = prores ? ImageFormat::PRORES422HQ : ImageFormat::H264;
    f.image.width = 1920;
    f.image.height = 1080;
    f.image.fieldOrder = 1;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, s->path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    avformat_find_stream_info(ctx, nullptr);
    // The clip is made from a single video input, so stream 0 is the video.
    AVStream* st = ctx->streams[0];
    // For H.264 in MP4 this holds the parameter sets needed for decoding, so the writer must get
    // it separately from the packets.
    if (st->codecpar->extradata_size > 0)
        s->config.assign(st->codecpar->extradata, st->codecpar->extradata + st->codecpar->extradata_size);
    AVPacket* pkt = av_packet_alloc();
    // Packets come in decoding order, and items keeps that order for the writer.
    while (av_read_frame(ctx, pkt) >= 0) {
        MediaData m;
        m.format = f;
        // The packet's memory is given up by av_packet_unref below, so the bytes are copied into a
        // buffer of our own.
        auto b = MallocBuffer::alloc(unsigned(pkt->size));
        std::memcpy(b->data, pkt->data, size_t(pkt->size));
        m.setData(b);
        m.setProperty(MediaData::video);
        if (!(pkt->flags & AV_PKT_FLAG_KEY))
            m.setProperty(MediaData::notKeyFrame);
        // Decoding time goes into time, presentation time into gopInfo. Multiplying by num leaves
        // den as the scale: with a time base of 1/12800, a dts of 512 becomes 512/12800 = 0.04 s,
        // one frame at 25 fps.
        m.time = MediaTime(pkt->dts * st->time_base.num, st->time_base.den);
        m.gopInfo.times.push_back(MediaTime(pkt->pts * st->time_base.num, st->time_base.den));
        m.sampleLength = pkt->duration * st->time_base.num;
        s->bytes += uint64_t(pkt->size);
        s->items.push_back(m);
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return s;
}

void remux(benchmark::State& state, bool prores)
{
    static QTemporaryDir dir;
    // Static, so each clip is made once and reused by later calls. After a failed load the slot
    // stays empty and the next call tries again.
    static std::unique_ptr<Source> sources[2];
    std::unique_ptr<Source>& s = sources[prores ? 1 : 0];
    if (!s)
        s.reset(load(dir.path().toStdString(), prores));
    if (!s) {
        state.SkipWithError("the source could not be made");
        return;
    }
    FileWriterMov::registerWriters();
    const std::string folder = dir.path().toStdString();
    double ours = 0, theirs = 0;
    int runs = 0;
    for (auto _ : state) {
        auto store = std::make_shared<MetaDataStore>();
        store->setValue<std::wstring>(L"MediaLib:clipPath", pathWide(folder));
        store->setValue<std::wstring>(L"MediaLib:clipName", L"ours");
        store->setValue<unsigned>(L"MediaLib:videoContainer", s->format.container);
        auto stream = std::make_shared<MediaStream>(store);
        if (!s->config.empty()) {
            GenericCodecDescriptor d;
            d.data = MallocBuffer::alloc(s->config.size());
            std::memcpy(d.data->data, s->config.data(), s->config.size());
            stream->setCodecParameters(s->format.image.type, d);
        }
        const std::string ourPath = folder + (prores ? "/ours.mov" : "/ours.mp4");
        const std::string theirPath = folder + "/theirs.mov";
        ::unlink(ourPath.c_str());
        ::unlink(theirPath.c_str());
        // The old outputs are already unlinked, so their removal counts for neither side.
        auto t0 = std::chrono::steady_clock::now();
        std::shared_ptr<FileWriter> w;
        FileWriter::create(s->format, w, nullptr);
        w->open(stream);
        for (MediaData& m : s->items)
            w->writePacket(m);
        // Must precede the sync, so that what the writer adds on closing is flushed as well.
        w->close();
        syncFile(ourPath);
        auto t1 = std::chrono::steady_clock::now();
        // This share includes starting the process and reading the source file, whereas our side
        // starts from packets in memory.
        run({"-v", "error", "-y", "-i", QString::fromStdString(s->path), "-c", "copy", "-f", "mov",
             QString::fromStdString(theirPath)});
        syncFile(theirPath);
        auto t2 = std::chrono::steady_clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        theirs += std::chrono::duration<double>(t2 - t1).count();
        ++runs;
    }
    const double mb = double(s->bytes) / 1e6;
    state.counters["ours_MBps"] = mb * runs / ours;
    state.counters["ffmpeg_MBps"] = mb * runs / theirs;
    // Both sides handle the same bytes, so the ratio of speeds is the inverse ratio of times: 2 s
    // for ours and 3 s for ffmpeg give 1.5, and above 1 ours is faster.
    state.counters["ratio"] = theirs / ours;
}

void BM_RemuxProResHQ1080(benchmark::State& state) { remux(state, true); }
void BM_RemuxH264_1080(benchmark::State& state) { remux(state, false); }

// Each of the three passes runs both sides, so the benchmark's own time is their sum; only the
// counters tell them apart.
BENCHMARK(BM_RemuxProResHQ1080)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemuxH264_1080)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
