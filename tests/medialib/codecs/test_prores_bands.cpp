// Progressive ProRes frames are coded in bands of macroblock rows on every core and joined into
// one picture: the joined frame must be byte for byte what one prores_ks encoder makes of the
// whole frame, for heights that split evenly and ones that leave a short last band, with and
// without the session's allocator.
#include "VideoCodecSession.h"
#include "VideoCodecTable.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/cpu.h>
#include <libavutil/opt.h>
}

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace Vyn::VideoCodec;

namespace {

size_t v210Row(unsigned w) { return (size_t(w) + 47) / 48 * 128; }

// Noise over ramps: every quantiser and the bit budget of each row come into play.
std::vector<uint8_t> v210Frame(unsigned w, unsigned h, uint32_t seed)
{
    std::vector<uint8_t> v(v210Row(w) * h);
    uint32_t x = seed * 2654435761u + 7;
    for (size_t i = 0; i < v.size(); i += 4) {
        x = x * 1103515245u + 12345u;
        const size_t row = i / v210Row(w);
        const uint32_t a = 64 + uint32_t(row * 3 % 800) + ((x >> 8) & 0x3F);
        const uint32_t b = 300 + ((x >> 16) & 0xFF), c = 200 + uint32_t(i / 4 % 600);
        const uint32_t word = a | (b << 10) | (c << 20);
        std::memcpy(&v[i], &word, 4);
    }
    return v;
}

struct Collected {
    std::map<int64_t, std::vector<uint8_t>> frames;
    int32_t status = 0;
};

void collect(void* outputRef, void*, int32_t status, const EncodedSample* sample)
{
    auto* c = static_cast<Collected*>(outputRef);
    if (status != 0)
        c->status = status;
    if (sample && sample->data)
        c->frames[sample->pts].assign(sample->data, sample->data + sample->size);
}

class HeapAllocator final : public Allocator {
public:
    void* Allocate(size_t size) override { return std::malloc(size); }
    // The callback copies the bytes; the memory can go at once.
    void Deallocate(void* p) override { std::free(p); }
};

// The frame through one prores_ks encoder of the whole picture, unpacked by FFmpeg's v210 decoder.
std::vector<uint8_t> wholeFrameEncode(const std::vector<uint8_t>& v210, unsigned w, unsigned h, int64_t pts)
{
    std::vector<uint8_t> out;
    const AVCodec* dec = avcodec_find_decoder_by_name("v210");
    const AVCodec* enc = avcodec_find_encoder_by_name("prores_ks");
    AVCodecContext* d = avcodec_alloc_context3(dec);
    AVCodecContext* e = avcodec_alloc_context3(enc);
    AVFrame* f = av_frame_alloc();
    AVPacket* p = av_packet_alloc();
    d->width = int(w);
    d->height = int(h);
    p->data = const_cast<uint8_t*>(v210.data());
    p->size = int(v210.size());
    const bool decoded = avcodec_open2(d, dec, nullptr) >= 0 && avcodec_send_packet(d, p) >= 0 &&
                         avcodec_receive_frame(d, f) >= 0;
    p->data = nullptr;
    p->size = 0;
    e->width = int(w);
    e->height = int(h);
    e->pix_fmt = AV_PIX_FMT_YUV422P10LE;
    e->time_base = AVRational{1001, 30000};
    e->framerate = AVRational{30000, 1001};
    e->codec_tag = MKTAG('a', 'p', 'c', 'n');
    e->thread_count = 1;
    e->field_order = AV_FIELD_PROGRESSIVE;
    e->color_primaries = AVCOL_PRI_BT709;
    e->color_trc = AVCOL_TRC_BT709;
    e->colorspace = AVCOL_SPC_BT709;
    e->color_range = AVCOL_RANGE_MPEG;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "profile", "standard", 0);
    if (decoded && avcodec_open2(e, enc, &options) >= 0) {
        f->pts = pts;
        f->color_primaries = e->color_primaries;
        f->color_trc = e->color_trc;
        f->colorspace = e->colorspace;
        f->color_range = e->color_range;
        if (avcodec_send_frame(e, f) >= 0 && avcodec_receive_packet(e, p) >= 0)
            out.assign(p->data, p->data + p->size);
    }
    av_dict_free(&options);
    av_packet_free(&p);
    av_frame_free(&f);
    avcodec_free_context(&e);
    avcodec_free_context(&d);
    return out;
}

struct Shape {
    unsigned w, h;
};

// A picture shape, the cores the bands are cut for and whether the session has an allocator: each
// combination a case of its own, so that no case runs long (a large frame's encodes take seconds).
using Case = std::tuple<Shape, int, bool>;

class ProResBands : public ::testing::TestWithParam<Case> {};

TEST_P(ProResBands, JoinedFramesEqualOneEncoderOfTheWholeFrame)
{
    const Shape s = std::get<0>(GetParam());
    const int cores = std::get<1>(GetParam());
    const bool withAllocator = std::get<2>(GetParam());
    av_cpu_force_count(cores);
    HeapAllocator allocator;
    Collected got;
    std::unique_ptr<CompressionSession> session;
    ASSERT_EQ(0, CompressionSession::Create(s.w, s.h, FourCC("apcn"), 1001, 30000, withAllocator ? &allocator : nullptr,
                                            collect, &got, session));
    ASSERT_EQ(0, session->SetProperty(Property::FieldCount, 1));
    ASSERT_EQ(0, session->SetProperty(Property::ColorPrimaries, kPrimariesITU_R_709_2));
    ASSERT_EQ(0, session->SetProperty(Property::TransferFunction, kTransferITU_R_709_2));
    ASSERT_EQ(0, session->SetProperty(Property::YCbCrMatrix, kMatrixITU_R_709_2));
    for (int64_t i = 0; i < 2; ++i) {
        const std::vector<uint8_t> frame = v210Frame(s.w, s.h, uint32_t(i + s.h));
        bool async = true;
        ASSERT_EQ(0, session->EncodeFrame(frame.data(), FourCC("v210"), s.w, s.h, v210Row(s.w), i * 1001, 1001, nullptr,
                                          &async));
        EXPECT_FALSE(async);
        ASSERT_EQ(1u, got.frames.count(i * 1001)) << "frame " << i << " not delivered";
        const std::vector<uint8_t> expected = wholeFrameEncode(frame, s.w, s.h, i * 1001);
        ASSERT_FALSE(expected.empty());
        const std::vector<uint8_t>& joined = got.frames[i * 1001];
        ASSERT_EQ(expected.size(), joined.size()) << "frame " << i;
        EXPECT_TRUE(expected == joined) << "frame " << i << " differs from the whole-frame encoder's";
    }
    EXPECT_EQ(0, session->CompleteFrames());
    EXPECT_EQ(0, got.status);
    av_cpu_force_count(0);
}

// 1080 rows leave half a macroblock row at the bottom; 720 and 1088 split into whole rows;
// 486 rows of SD, 32 (two rows), 16 (one row: no bands) and an odd width.
// Bands of several rows and of few (8 and 3 cores), whatever cores the machine has.
INSTANTIATE_TEST_SUITE_P(Heights, ProResBands,
                         ::testing::Combine(::testing::Values(Shape{1920, 1080}, Shape{1280, 720}, Shape{1920, 1088},
                                                              Shape{720, 486}, Shape{320, 32}, Shape{320, 16},
                                                              Shape{366, 250}),
                                            ::testing::Values(8, 3), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             const Shape& s = std::get<0>(i.param);
                             return std::to_string(s.w) + "x" + std::to_string(s.h) + "_" +
                                    std::to_string(std::get<1>(i.param)) + "cores" +
                                    (std::get<2>(i.param) ? "_allocator" : "_noallocator");
                         });

} // namespace
