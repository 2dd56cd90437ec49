// The pixel conversion codec (row sizes, the colour space chosen by width, the r210 studio clamp
// and its refusals) and the placeholder codec (zero pictures, generators, message 45), on items.
#include "CodecNodes.h"
#include "ConversionLookup.h"
#include "IntraFrameCodecs.h"
#include "MediaNode.h"
#include "MediaThreads.h"
#include "NodeTestSupport.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>

using namespace MediaLib;
namespace PC = Vyn::PixelConversion;

namespace {

// The allocator passed to Convert where memory is plentiful: one new heap buffer for each request.
// The item itself is ignored.
std::shared_ptr<IBuffer> heap(MediaData&, unsigned n) { return MallocBuffer::alloc(n); }
// Asks for zero bytes whatever size is wanted. The tests that pass it expect the item to end with
// OutOfMemory.
std::shared_ptr<IBuffer> noMemory(MediaData&, unsigned) { return MallocBuffer::alloc(0); }

// Builds a video item around a copy of the bytes. The row size is not filled in, so the codec has
// to work it out from the type and width, and callers must lay out their bytes in natural rows.
// The buffer is exactly as long as the vector, which is how a frame that is too short is made
// further down.
MediaData frame(ImageFormat::Formats type, unsigned w, unsigned h, const std::vector<uint8_t>& bytes,
                ImageFormat::Colourspace cs = ImageFormat::ColourspaceUnset)
{
    MediaData d;
    d.properties = MediaData::video;
    d.format.image.type = type;
    d.format.image.width = w;
    d.format.image.height = h;
    d.format.image.colourspace = cs;
    auto b = MallocBuffer::alloc(unsigned(bytes.size()));
    std::memcpy(b->data, bytes.data(), bytes.size());
    d.setData(b);
    return d;
}

// The sequence of mt19937 is fixed by the C++ standard, so a seed gives the same picture on every
// platform and a failure can be repeated.
std::vector<uint8_t> noise(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(rng());
    return v;
}

// An r210 pixel is one big-endian word with red in bits 29 to 20, green in 19 to 10 and blue in 9
// to 0. Putting the bytes together by hand makes the result independent of the host's byte order.
uint32_t be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

uint32_t clampedWord(uint32_t w)
{
    auto c = [](uint32_t v) { return v < 64 ? 64 : (v > 940 ? 940 : v); };
    return (c((w >> 20) & 0x3ff) << 20) | (c((w >> 10) & 0x3ff) << 10) | c(w & 0x3ff);
}

} // namespace

TEST(PixelConversionCodec, OutputRowsFollowTheTargetLayout)
{
    struct Case {
        ImageFormat::Formats source, target;
        unsigned width;
        uint32_t row;
    };
    // The expected rows by layout: v210 packs 48 pixels in 128 bytes, so 1920 gives 40 * 128 =
    // 5120. RGB10Bit rounds four bytes a pixel up to 256, so 1280 gives 5120 exactly while 720
    // goes from 2880 to 3072. YUV8Bit takes two bytes a pixel, so 1280 gives 2560.
    const Case cases[] = {
        {ImageFormat::YUV8Bit, ImageFormat::YUV10Bit, 1920, 5120}, {ImageFormat::YUV8Bit, ImageFormat::RGB10Bit, 1280, 5120},
        {ImageFormat::YUV8Bit, ImageFormat::RGB10Bit, 720, 3072},  {ImageFormat::YUV10Bit, ImageFormat::BGRA8Bit, 720, 2880},
        {ImageFormat::BGRA8Bit, ImageFormat::YUV8Bit, 1280, 2560}, {ImageFormat::BGRA8Bit, ImageFormat::R10B, 1920, 7680},
    };
    for (const Case& c : cases) {
        const unsigned h = 4;
        const uint32_t inRow = ImageFormat::naturalRowSize(c.source, c.width);
        VynPixelConversionCodec codec(c.source, c.target, false);
        MediaData d = frame(c.source, c.width, h, noise(size_t(inRow) * h, c.width));
        // The return value says little, since refused items get NoError as well. Whether the
        // conversion worked has to be read from the item.
        EXPECT_EQ(codec.Convert(d, heap), Errors::NoError);
        ASSERT_FALSE(d.isFailed()) << c.width << " " << c.target;
        EXPECT_EQ(d.format.image.type, c.target);
        EXPECT_EQ(d.format.image.rowSize, c.row);
        EXPECT_EQ(d.front()->size, uint64_t(c.row) * h);
    }
}

TEST(PixelConversionCodec, UnknownColourSpaceIsChosenByWidth)
{
    struct Case {
        unsigned width;
        ImageFormat::Colourspace cs;
        PC::Colorspace expected;
    };
    // An unset colour space follows the width, 720 to Rec601 and 1920 to Rec709. A known tag wins
    // over the width, as the two middle rows show, and the cast value 7 gives Rec601 even at 1920.
    const Case cases[] = {{720, ImageFormat::ColourspaceUnset, PC::kColorspace_Rec601},
                          {1920, ImageFormat::ColourspaceUnset, PC::kColorspace_Rec709},
                          {1920, ImageFormat::Rec601, PC::kColorspace_Rec601},
                          {720, ImageFormat::Rec2020, PC::kColorspace_Rec2020},
                          {1920, ImageFormat::Colourspace(7), PC::kColorspace_Rec601}};
    for (const Case& c : cases) {
        const unsigned h = 2;
        const auto pixels = noise(size_t(c.width) * 4 * h, c.width + c.cs);
        VynPixelConversionCodec codec(ImageFormat::BGRA8Bit, ImageFormat::YUV10Bit, false);
        MediaData d = frame(ImageFormat::BGRA8Bit, c.width, h, pixels, c.cs);
        codec.Convert(d, heap);
        ASSERT_FALSE(d.isFailed());
        // Whole v210 blocks of 48 pixels: 720 gives 15 * 128 = 1920 bytes and 1920 gives 5120.
        const uint32_t row = (c.width + 47) / 48 * 128;
        std::vector<uint8_t> expected(size_t(row) * h);
        // The reference calls the conversion function for the expected colour space directly, so a
        // codec that picked another matrix would give different bytes for the same noise.
        PC::GetConversionFunction(PC::kPixelFormat_BGRA, PC::kPixelFormat_v210, c.expected, PC::kColorspace_Unspecified)(
            c.width, h, expected.data(), row, pixels.data(), c.width * 4);
        const size_t used = size_t(PC::RowBytesFor(PC::kPixelFormat_v210, c.width));
        for (unsigned y = 0; y < h; ++y)
            EXPECT_EQ(std::memcmp(d.front()->data + y * row, expected.data() + y * row, used), 0) << c.width << " " << c.cs;
    }
}

TEST(PixelConversionCodec, ClampLimitsEveryComponentToTheStudioRange)
{
    // Red 1023, green 0, blue 500 becomes 940, 64, 500; both paths agree with a per-pixel reference.
    uint8_t word[4];
    const uint32_t w0 = (1023u << 20) | (0u << 10) | 500u;
    // Stored most significant byte first, the order be32 and r210 use.
    word[0] = uint8_t(w0 >> 24), word[1] = uint8_t(w0 >> 16), word[2] = uint8_t(w0 >> 8), word[3] = uint8_t(w0);
    uint8_t out[4] = {};
    Clamp_r210(1, 1, out, 4, word, 4);
    const uint32_t got = be32(out);
    EXPECT_EQ((got >> 20) & 0x3ff, 940u);
    EXPECT_EQ((got >> 10) & 0x3ff, 64u);
    EXPECT_EQ(got & 0x3ff, 500u);
    // The two bits above red carry no component and must come out as zero.
    EXPECT_EQ(got >> 30, 0u);
    // 8, 16 and 1920 are multiples of eight pixels. 13 and 1925 each leave five over, so the end
    // of a row is tested as well as its bulk.
    for (unsigned width : {8u, 13u, 16u, 1920u, 1925u}) {
        const unsigned h = 3;
        // Rows rounded up to 256 bytes: 8 pixels use 32 of 256 and 1925 use 7700 of 7936, while
        // 1920 fills its 7680 bytes and has no padding to check.
        const uint32_t row = (width * 4 + 255) / 256 * 256;
        const auto src = noise(size_t(row) * h, width);
        // The fill value marks bytes that were never written. The source padding is noise, so
        // copying or clamping whole rows would show up in the padding check below.
        std::vector<uint8_t> dst(size_t(row) * h, 0xEE);
        Clamp_r210(width, h, dst.data(), row, src.data(), row);
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < width; ++x)
                ASSERT_EQ(be32(dst.data() + y * row + 4 * x), clampedWord(be32(src.data() + y * row + 4 * x)))
                    << width << " " << x;
            for (unsigned x = width * 4; x < row; ++x)
                ASSERT_EQ(dst[y * row + x], 0xEE) << "padding written at width " << width;
        }
    }
}

TEST(PixelConversionCodec, ClampOfAnOddWidthTouchesNothingPastTheRow)
{
    // 13 pixels end exactly at a page that may not be touched, in source and destination.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    // Maps two pages, bars access to the second and returns the address 52 bytes before the
    // border, so the thirteenth pixel ends right on it. The start of the mapping goes out through
    // base because munmap needs that address, not the pixel pointer.
    auto guarded = [&](void*& base) {
        base = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(base, MAP_FAILED);
        mprotect(static_cast<uint8_t*>(base) + page, page, PROT_NONE);
        return static_cast<uint8_t*>(base) + page - 13 * 4;
    };
    void* srcBase = nullptr;
    void* dstBase = nullptr;
    uint8_t* src = guarded(srcBase);
    uint8_t* dst = guarded(dstBase);
    const auto values = noise(13 * 4, 13);
    std::memcpy(src, values.data(), values.size());
    // Handling the last five pixels as a full group of eight would reach byte 64, 12 past the
    // border, and the process would die with a memory fault.
    Clamp_r210(13, 1, dst, 13 * 4, src, 13 * 4);
    for (unsigned x = 0; x < 13; ++x)
        EXPECT_EQ(be32(dst + 4 * x), clampedWord(be32(src + 4 * x)));
    munmap(srcBase, 2 * page);
    munmap(dstBase, 2 * page);
}

TEST(PixelConversionCodec, ClampedConversionRefusalsAndPassThrough)
{
    const unsigned w = 40, h = 2;
    // 40 pixels take 160 bytes, rounded up to 256, so each row ends in 96 bytes of padding.
    const uint32_t row = (w * 4 + 255) / 256 * 256;
    const auto r210 = noise(size_t(row) * h, 5);
    // RGB10Bit to YUV10Bit with the clamp equals converting the clamped picture.
    VynPixelConversionCodec clamped(ImageFormat::RGB10Bit, ImageFormat::YUV10Bit, true);
    MediaData d = frame(ImageFormat::RGB10Bit, w, h, r210);
    clamped.Convert(d, heap);
    ASSERT_FALSE(d.isFailed());
    std::vector<uint8_t> studio(r210.size());
    // The reference clamps first and converts second. The noise holds codes outside 64..940, so
    // leaving the clamp out would change the result.
    Clamp_r210(w, h, studio.data(), row, r210.data(), row);
    const uint32_t outRow = (w + 47) / 48 * 128;
    std::vector<uint8_t> expected(size_t(outRow) * h);
    // The item has no colour space set, and at width 40 Rec709 is expected, unlike the 720-wide
    // BGRA picture above.
    PC::GetConversionFunction(PC::kPixelFormat_r210, PC::kPixelFormat_v210, PC::kColorspace_Rec709,
                              PC::kColorspace_Unspecified)(w, h, expected.data(), outRow, studio.data(), row);
    // 40 pixels do not fill the 48-pixel block, so only the bytes in use are compared and the rest
    // of the 128-byte row is left out.
    const size_t used = size_t(PC::RowBytesFor(PC::kPixelFormat_v210, w));
    for (unsigned y = 0; y < h; ++y)
        EXPECT_EQ(std::memcmp(d.front()->data + y * outRow, expected.data() + y * outRow, used), 0) << y;

    // The clamp flag on a YUV source, an unknown target or source: 13, code kept.
    struct Refusal {
        ImageFormat::Formats source, target;
        bool clamp;
    };
    // The first pair converts without the clamp in the row size test, so here the flag alone
    // causes the refusal.
    const Refusal refusals[] = {{ImageFormat::YUV8Bit, ImageFormat::YUV10Bit, true},
                                {ImageFormat::YUV8Bit, ImageFormat::ABGR8Bit, false},
                                {ImageFormat::ABGR8Bit, ImageFormat::YUV8Bit, false},
                                {ImageFormat::YUV8Bit, ImageFormat::MJPEG, false}};
    for (const Refusal& r : refusals) {
        VynPixelConversionCodec codec(r.source, r.target, r.clamp);
        // Four bytes a pixel is enough for each source type in the table, so a short buffer cannot
        // be the reason for the error.
        MediaData item = frame(r.source, w, h, noise(size_t(w) * 4 * h, 1));
        EXPECT_EQ(codec.Convert(item, heap), Errors::NoError);
        EXPECT_EQ(item.getError(), Errors::CodecFailed) << r.source << " " << r.target;
        EXPECT_EQ(item.format.image.type, r.source);
        // The refused item keeps its type but loses its picture data.
        EXPECT_EQ(item.getDataCount(), 0u);
    }
    // No memory: 8. Another code, a failed item: untouched.
    VynPixelConversionCodec codec(ImageFormat::YUV8Bit, ImageFormat::BGRA8Bit, false);
    MediaData starved = frame(ImageFormat::YUV8Bit, w, h, noise(size_t(w) * 2 * h, 2));
    codec.Convert(starved, noMemory);
    EXPECT_EQ(starved.getError(), Errors::OutOfMemory);
    const auto bgra = noise(size_t(w) * 4 * h, 3);
    MediaData other = frame(ImageFormat::BGRA8Bit, w, h, bgra);
    codec.Convert(other, heap);
    EXPECT_FALSE(other.isFailed());
    EXPECT_EQ(other.format.image.type, ImageFormat::BGRA8Bit);
    EXPECT_EQ(std::memcmp(other.front()->data, bgra.data(), bgra.size()), 0);
    // A frame shorter than its rows is refused rather than read past its end.
    MediaData shortFrame = frame(ImageFormat::YUV8Bit, w, h, noise(10, 4));
    // 40 by 2 pixels of YUV8Bit need 160 bytes and the item holds 10.
    codec.Convert(shortFrame, heap);
    EXPECT_EQ(shortFrame.getError(), Errors::CodecFailed);
}

TEST(PlaceholderCodec, ZeroPicturesGeneratorsAndTheirReplacement)
{
    PlaceholderImageCodec h264(PlaceholderH264);
    EXPECT_EQ(h264.FromImage(), uint32_t(ImageFormat::H264));
    EXPECT_EQ(h264.ToImage(), uint32_t(ImageFormat::BGRA8Bit));
    EXPECT_EQ(PlaceholderImageCodec(PlaceholderHEVC).FromImage(), uint32_t(ImageFormat::HEVC));
    // MissingMedia stands for no compressed format, so there is no source code to report.
    EXPECT_EQ(PlaceholderImageCodec(MissingMedia).FromImage(), 0u);

    // No generator: a zero picture of the frame's size; the compressed data is not needed.
    MediaData d;
    d.properties = MediaData::video;
    d.format.image.type = ImageFormat::H264;
    d.format.image.width = 1920;
    d.format.image.height = 1080;
    EXPECT_EQ(h264.Convert(d, heap), Errors::NoError);
    ASSERT_FALSE(d.isFailed());
    EXPECT_EQ(d.format.image.type, ImageFormat::BGRA8Bit);
    // Four bytes a pixel without padding: 1920 * 4 = 7680, and 1080 such rows make 8294400 bytes.
    EXPECT_EQ(d.format.image.rowSize, 7680u);
    ASSERT_EQ(d.front()->size, 1920u * 1080 * 4);
    const uint8_t* p = d.front()->data;
    EXPECT_TRUE(std::all_of(p, p + d.front()->size, [](uint8_t b) { return b == 0; }));

    // A generator drawing grey, then one that refuses: error 1, the code kept.
    int calls = 0;
    // The codec keeps the generator and calls it from later Convert calls, so whatever the lambda
    // captures by reference must live as long as those calls.
    h264.processMessage(Messaging::SetPlaceholderGeneratorMessage::create(
        [&](PlaceholderImageType kind, void* pixels, unsigned w, unsigned h, const std::wstring& text) {
            ++calls;
            EXPECT_EQ(kind, PlaceholderH264);
            EXPECT_TRUE(text.empty());
            // The generator draws into tightly packed BGRA rows, here 64 * 4 * 8 = 2048 bytes.
            std::memset(pixels, 0x80, size_t(w) * 4 * h);
            return true;
        }));
    MediaData grey;
    grey.format.image.type = ImageFormat::H264;
    grey.format.image.width = 64;
    grey.format.image.height = 8;
    h264.Convert(grey, heap);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(grey.front()->data[100], 0x80);
    // The new generator takes effect although processMessage returns false, so the result does not
    // tell whether the message was used.
    EXPECT_FALSE(h264.processMessage(Messaging::SetPlaceholderGeneratorMessage::create(
        [](PlaceholderImageType, void*, unsigned, unsigned, const std::wstring&) { return false; })));
    MediaData refused;
    refused.format.image.type = ImageFormat::H264;
    refused.format.image.width = 64;
    refused.format.image.height = 8;
    h264.Convert(refused, heap);
    EXPECT_EQ(refused.getError(), Errors::GeneralFailure);
    EXPECT_EQ(refused.format.image.type, ImageFormat::H264);
    // Still one call: the second generator replaced the first instead of being added to it.
    EXPECT_EQ(calls, 1);

    // An HEVC codec leaves H.264 frames alone; no memory gives 8.
    PlaceholderImageCodec hevc(PlaceholderHEVC);
    MediaData other;
    other.format.image.type = ImageFormat::H264;
    other.format.image.width = 64;
    other.format.image.height = 8;
    hevc.Convert(other, heap);
    EXPECT_FALSE(other.isFailed());
    EXPECT_EQ(other.format.image.type, ImageFormat::H264);
    // The HEVC codec left this item unfailed and still H.264, so a copy serves as input for the
    // next codec.
    MediaData starved = other;
    // A new codec without a generator, so the error comes from getting memory for the zero picture
    // and not from a drawing function.
    PlaceholderImageCodec fresh(PlaceholderH264);
    fresh.Convert(starved, noMemory);
    EXPECT_EQ(starved.getError(), Errors::OutOfMemory);
}

TEST(PlaceholderCodec, DecoderNodeHandsMessage45ToTheCodec)
{
    // Counted before any node exists, as the baseline the thread count must fall back to at the
    // end.
    const int threadsBefore = Vyn::Core::liveMediaThreads();
    auto codec = std::make_shared<PlaceholderImageCodec>(PlaceholderHEVC);
    auto node = MediaNode::create<DecoderBase>(codec, std::shared_ptr<Clip>(), 1u);
    auto sink = MediaNode::create<mediatest::SinkNode>();
    node->setOutputNode(sink);
    // The generator is given to the node, not the codec, so the picture can only carry its bytes
    // if the node passed it on. The fill value depends on the kind, so 0x11 also proves that the
    // HEVC kind arrived.
    node->setPlaceholderImageGenerator([](PlaceholderImageType kind, void* pixels, unsigned w, unsigned h, const std::wstring&) {
        std::memset(pixels, kind == PlaceholderHEVC ? 0x11 : 0x22, size_t(w) * 4 * h);
        return true;
    });
    ClipFormat f;
    f.image.type = ImageFormat::HEVC;
    f.image.width = 32;
    f.image.height = 4;
    node->newPacket(mediatest::makePacket(1, 2, f));
    // The picture is made on a node thread, so arrivals must not be read before this wait
    // succeeds. A failed assertion leaves the test before the first element is touched.
    ASSERT_TRUE(sink->waitForPackets(1));
    MediaData& d = sink->arrivals()[0].packet->data(0);
    EXPECT_EQ(d.format.image.type, ImageFormat::BGRA8Bit);
    EXPECT_EQ(d.front()->data[0], 0x11);
    // The node threads run until the hub is destroyed, so this must come before the wait for the
    // thread count.
    node->destroyHub();
    // Every node thread has ended (and been joined).
    EXPECT_TRUE(Vyn::Core::waitForMediaThreads(threadsBefore, mediatest::kDeadline));
}
