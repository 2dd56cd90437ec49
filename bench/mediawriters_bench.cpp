// Sustained write rate of uncompressed 1080p UYVY and v210 frames: our AVI writer and DPX
// sequence writer against ffmpeg's avi muxer (rawvideo, stream copy) and its image2 muxer on the
// same frames and file system, each ending with an fdatasync of what was written. The folder is
// BENCH_DIR or the system temporary folder.
#include "FileFormats.h"
#include "FileWriter.h"
#include "MediaMetaData.h"
#include "MediaStream.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

using MediaLib::ClipFormat;
using MediaLib::ImageFormat;

namespace {

// Times the writing of 30 identical 1080p frames, once through a FileWriter and once by running
// ffmpeg on a raw file prepared beforehand. In both cases a pass writes to an empty folder and
// ends in syncTree, so the time includes getting the data to the disk and not just into the page
// cache. The rate is computed from the size of one frame times the number of frames and passes.
// The registrations at the end choose the container and pixel layout.
constexpr int kFrames = 30;

class PageBuffer : public MediaLib::IBuffer {
public:
    explicit PageBuffer(unsigned n)
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so n is rounded up:
        // 4147200 bytes are 1012.5 pages and become 1013, or 4149248 bytes.
        block = std::aligned_alloc(4096, (n + 4095) / 4096 * 4096);
        data = static_cast<uint8_t*>(block);
        size = capacity = n;
        // Also touches every page, so the first page faults do not fall into the writer's time.
        std::memset(data, 0x5A, n);
    }
    ~PageBuffer() override { std::free(block); }
    std::shared_ptr<IBuffer> create(unsigned n) override { return std::make_shared<PageBuffer>(n); }
    // Gives nothing back, because the block is freed by the destructor.
    void release() override {}
};

QString benchFolder()
{
    const char* d = std::getenv("BENCH_DIR");
    return d ? QString::fromUtf8(d) : QDir::tempPath();
}

void syncTree(const QString& path)
{
    QFileInfo fi(path);
    QStringList files;
    if (fi.isDir())
        for (const QString& n : QDir(path).entryList(QDir::Files))
            files << path + "/" + n;
    else
        files << path;
    for (const QString& f : files) {
        // fdatasync works on the file, not on the descriptor that wrote it, so a fresh read-only
        // one will do. A file that cannot be opened is passed over.
        int fd = ::open(f.toUtf8().constData(), O_RDONLY);
        if (fd >= 0) {
            ::fdatasync(fd);
            ::close(fd);
        }
    }
}

void ours(benchmark::State& state, uint32_t container, ImageFormat::Formats type)
{
    MediaLib::registerFileFormats();
    ClipFormat f;
    f.container = container;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = type;
    f.image.width = 1920;
    f.image.height = 1080;
    const uint32_t size = ImageFormat::naturalRowSize(type, 1920) * 1080;
    // One buffer serves every frame, so no time goes into producing pictures.
    auto buffer = std::make_shared<PageBuffer>(size);
    for (auto _ : state) {
        // Made anew in each pass and deleted with its contents at the end of it, so both steps are
        // part of the measured time.
        QTemporaryDir dir(benchFolder() + "/bench-XXXXXX");
        auto store = std::make_shared<MediaLib::MetaDataStore>();
        store->setValue<std::wstring>(L"MediaLib:clipPath", dir.path().toStdWString());
        store->setValue<std::wstring>(L"MediaLib:clipName", L"bench");
        store->setValue<std::wstring>(L"MediaLib:sequencePrefix", L"bench.");
        store->setValue<unsigned>(L"MediaLib:videoContainer", container);
        std::shared_ptr<MediaLib::FileWriter> w;
        MediaLib::FileWriter::create(f, w, nullptr);
        if (!w || w->open(std::make_shared<MediaLib::MediaStream>(store)) != 0) {
            state.SkipWithError("writer did not open");
            return;
        }
        for (int i = 0; i < kFrames; ++i) {
            MediaLib::MediaData d;
            d.setProperty(MediaLib::MediaData::video);
            d.format = f;
            // Frame i starts at i/25 s, so the last one, 29, starts at 1.16 s.
            d.time = MediaLib::MediaTime(i, 25);
            d.setData(buffer);
            w->writePacket(d);
        }
        // Has to come before the sync, which can only flush what has already reached the file.
        w->close();
        syncTree(container == ClipFormat::AVI ? dir.path() + "/bench.avi" : dir.path() + "/bench");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * size);
}

void ffmpeg(benchmark::State& state, bool avi, const char* demuxer, const char* pixFmt, const char* codec, uint32_t size)
{
    QTemporaryDir dir(benchFolder() + "/bench-XXXXXX");
    const QString raw = dir.path() + "/frames.raw";
    {
        QFile f(raw);
        f.open(QIODevice::WriteOnly);
        // The same byte that PageBuffer is filled with, so both sides write equal content.
        QByteArray frame(int(size), 0x5A);
        for (int i = 0; i < kFrames; ++i)
            f.write(frame);
    }
    for (auto _ : state) {
        // Needed in every pass, since the folder is removed at the end of the previous one.
        QDir(dir.path()).mkpath("out");
        const QString out = avi ? dir.path() + "/out/bench.avi" : dir.path() + "/out/bench.%08d.dpx";
        QStringList args{"-v", "error", "-y", "-f", demuxer};
        // Empty for the v210 demuxer, whose name already fixes the pixel layout.
        if (*pixFmt)
            args << "-pix_fmt" << pixFmt;
        args << "-s" << "1920x1080" << "-r" << "25" << "-i" << raw;
        if (avi)
            args << "-c" << "copy" << "-f" << "avi" << out;
        else
            args << "-c:v" << codec << "-f" << "image2" << out;
        QProcess p;
        p.start("ffmpeg", args);
        p.waitForFinished(-1);
        syncTree(dir.path() + "/out");
        QDir(dir.path() + "/out").removeRecursively();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * size);
}

} // namespace

BENCHMARK_CAPTURE(ours, avi_uyvy, ClipFormat::AVI, ImageFormat::YUV8Bit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours, avi_v210, ClipFormat::AVI, ImageFormat::YUV10Bit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ours, dpx_r10b, ClipFormat::DPX, ImageFormat::R10B)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(ffmpeg, avi_uyvy, true, "rawvideo", "uyvy422", "", 1920 * 1080 * 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// v210 packs 6 pixels into 16 bytes, so a row of 1920 takes 320 * 16 = 5120 bytes.
BENCHMARK_CAPTURE(ffmpeg, avi_v210, true, "v210", "", "", 5120 * 1080)->Unit(benchmark::kMillisecond)->UseRealTime();
// gbrp10le stores each 10-bit sample in two bytes over three planes, hence 6 bytes a pixel.
BENCHMARK_CAPTURE(ffmpeg, image2_dpx, false, "rawvideo", "gbrp10le", "dpx", 1920 * 1080 * 6)->Unit(benchmark::kMillisecond)->UseRealTime();
