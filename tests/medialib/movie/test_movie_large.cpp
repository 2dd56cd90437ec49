// A movie past 4 GiB: sparse filler sound between real video frames moves the media-data header
// to its 64-bit form, and ffprobe and ffmpeg read every frame at its offset.
#include "MovieTestSupport.h"
#include "QTMovieHeader.h"
#include "QTMovieWriter.h"
#include "QTSampleDescriptions.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

using namespace VynQTMovie;
using movietest::runTool;

namespace {

// A ProRes clip of ten frames is demuxed and written again with 72 blocks of silence between
// frames five and six. Two malloc-backed helpers give the writer its header and atom memory, and
// one of them counts released samples. Hooks on File keep the silence off the disk, and they must
// stay set until the writer's scope has ended. Only then is the result checked: first its raw
// header and disk use, then its packets through the tools.
class Delegate : public QTMovieWriterDelegate {
public:
    void* allocateHeaderBuffer(size_t size, size_t* actual) override
    {
        *actual = size;
        return std::malloc(size);
    }
    // The block may move, so the pointer and the capacity both go back through the references.
    void reallocateHeaderBuffer(size_t n, void*& b, size_t& cap) override
    {
        b = std::realloc(b, n);
        cap = n;
    }
    void freeHeaderBuffer(void* b) override { std::free(b); }
    void mediaSampleReleased(unsigned long, TrackRecord*) override { ++released; }
    unsigned released = 0;
};

class Allocator : public QTAtomAllocator {
public:
    // Rounds small requests up to 1 MiB and reports the larger capacity: a request for 4096 bytes
    // yields 1048576.
    void* allocateAtomBuffer(QTAtomRecord*, size_t size, size_t* actual) override
    {
        *actual = std::max<size_t>(size, 1 << 20);
        return std::malloc(*actual);
    }
    void reallocateAtomBuffer(QTAtomRecord*, size_t n, void*& b, size_t& cap) override
    {
        b = std::realloc(b, n);
        cap = n;
    }
    void freeAtomBuffer(QTAtomRecord*, void* b) override { std::free(b); }
};

TEST(MovieLarge, FramesPastFourGigabytesAreReadAtTheirOffsets)
{
    const testsupport::TestFolder dir;
    ASSERT_FALSE(dir.path().isEmpty());
    const std::string folder = dir.path().toStdString();
    const std::string src = folder + "/source.mov";
    ASSERT_EQ(runTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=160x120:rate=25:duration=0.4",
                                 "-c:v", "prores_ks", "-profile:v", "0", QString::fromStdString(src)})
                  .why,
              "");
    movietest::Demuxed d = movietest::demux(src, MediaLib::ClipFormat());
    ASSERT_TRUE(d.ok);
    // 0.4 s at 25 fps gives 10 frames; the loops below index exactly that many.
    ASSERT_EQ(d.video.size(), 10u);

    // Filler bytes are never written and no blocks are taken ahead: the seams leave holes where
    // they go, so the file takes a few megabytes of disk (a volume that cannot reserve).
    File::setReserveSeam([](int, off_t, off_t) { return EOPNOTSUPP; });
    // 64 MiB a block: 72 blocks make 4608 MiB, and at 4 bytes per 16-bit stereo sample frame each
    // holds 16777216 of them.
    const size_t fillerSize = 64u << 20;
    std::vector<uint8_t> filler(fillerSize, 0);
    // The write hook knows filler by its address, so this vector must not be resized while the
    // writer runs.
    const uint8_t* f0 = filler.data();
    // Skipped pieces still count in the returned total, so the writer sees a full write while the
    // file keeps a hole. A short write of real data is reported as a failure.
    File::setWriteSeam([&](int fd, const iovec* v, int n, off_t off) -> ssize_t {
        ssize_t total = 0;
        for (int i = 0; i < n; ++i) {
            const uint8_t* b = static_cast<const uint8_t*>(v[i].iov_base);
            if (!(b >= f0 && b < f0 + fillerSize)) {
                // Adding total keeps real data at its proper offset even when filler was skipped
                // earlier in the same call.
                ssize_t w = ::pwrite(fd, b, v[i].iov_len, off + total);
                if (w != ssize_t(v[i].iov_len))
                    return -1;
            }
            total += ssize_t(v[i].iov_len);
        }
        return total;
    });
    const std::string out = folder + "/large.mov";
    Delegate del;
    Allocator alloc;
    {
        // The inner scope destroys the writer before the hooks are cleared and the file is read;
        // del and alloc are declared outside it and outlive it.
        QTMovieWriter w(&del, 4096, 0);
        w.setPreferredFileIoSize(0x20000);
        w.setFilePreallocationSize(0x2800000);
        w.createFile(out.c_str(), 25, 0);
        MediaDescriptorExtension ext[9];
        VideoDescriptor v;
        SetupProResVideoTrackDescriptor(&v, FCC("apco"), 160, 120, false, 25, ext, 9, true);
        TrackRecord* vt = w.insertTrack(&v, &alloc);
        w.setPreferredChunkSize(vt, 0x200000);
        MediaDescriptorExtension aext[1];
        AudioDescriptor a;
        SetupLPCMAudioTrackDescriptor(&a, FCC("lpcm"), LittleEndian, 16, 2, 48000, aext, 1);
        TrackRecord* at = w.insertTrack(&a, &alloc);
        w.setPreferredChunkSize(at, 4096);
        // The last argument runs from 1 to 10 here and from 1000 to 1071 for the sound, so no two
        // appends share a value.
        auto frame = [&](size_t i) {
            auto b = d.video[i].getData(0);
            w.appendTrackMediaSample(vt, b->data, b->size, unsigned(i), unsigned(i), 1, 1, i + 1);
        };
        for (size_t i = 0; i < 5; ++i)
            frame(i);
        // 4.5 GiB of silent sound.
        for (int k = 0; k < 72; ++k)
            w.appendTrackMediaSamples(at, filler.data(), fillerSize, unsigned(fillerSize / 4), 1, 1000 + k);
        // 72 blocks are 4831838208 bytes, past the limit of 4294967296, so the frames appended
        // next start beyond it.
        ASSERT_GT(w.getDataSize(), 0x100000000ULL);
        for (size_t i = 5; i < 10; ++i)
            frame(i);
    }
    // The write hook refers to locals of this test, so it must not outlive them.
    File::setWriteSeam(nullptr);
    File::setReserveSeam(nullptr);
    // One release per append call, 82 in all: a sound block counts once, however many sample
    // frames it holds.
    EXPECT_EQ(del.released, 10u + 72u + 1u - 1u);

    // The 64-bit media-data header.
    std::ifstream in(out, std::ios::binary);
    char head[40];
    in.read(head, sizeof(head));
    EXPECT_EQ(std::string(head + 28, 4), "mdat");
    // A 32-bit size of 1 means that the real size follows the type as 64 bits, here in bytes 32 to
    // 39.
    EXPECT_EQ(getBE32(reinterpret_cast<const uint8_t*>(head) + 24), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_GT(uint64_t(st.st_size), 0x100000000ULL);
    // st_blocks counts units of 512 bytes, so this measures the space really taken, unlike
    // st_size.
    EXPECT_LT(uint64_t(st.st_blocks) * 512, 256ULL << 20) << "the holes took disk";

    auto pos = runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pos", "-of",
                                   "csv=p=0", QString::fromStdString(out)},
                       300000);
    ASSERT_EQ(pos.exitCode, 0) << pos.why;
    std::vector<unsigned long long> offsets;
    std::istringstream lines(pos.out);
    for (std::string l; std::getline(lines, l);)
        if (!l.empty())
            offsets.push_back(std::strtoull(l.c_str(), nullptr, 10));
    ASSERT_EQ(offsets.size(), 10u);
    EXPECT_LT(offsets[4], 0x100000000ULL);
    // Frame 5 is the first one after the sound; an offset cut to 32 bits would fall below the
    // limit.
    EXPECT_GT(offsets[5], 0x100000000ULL);
    // The bytes at those offsets are the source frames.
    auto ours = movietest::payloads(movietest::framemd5(out, "0:v"));
    auto theirs = movietest::payloads(movietest::framemd5(src, "0:v"));
    // Positions alone could be large yet wrong; matching payloads show that each one leads to its
    // own frame.
    EXPECT_EQ(ours, theirs);
}

} // namespace
