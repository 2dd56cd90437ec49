// The driver frame over a media packet's video stream: sizes, row bytes by layout, pixel format,
// flags, line shift, the metadata items for SDR and PQ streams, and an unaligned buffer presented
// aligned without moving the packet's bytes.
#include "MediaBuffer.h"
#include "MediaPacket.h"
#include "PlexaVideoFrameWrapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace MediaLib;

namespace {

// The track is stored under the id given, so a test that changes the format afterwards must ask
// for data(1), the default. Without a buffer the packet still describes a picture, which is enough
// for sizes and metadata but not for GetBytes.
std::shared_ptr<MediaPacket> packetWith(ImageFormat::Formats type, uint32_t width, uint32_t height,
                                        std::shared_ptr<IBuffer> buffer = nullptr, int id = 1)
{
    auto packet = MediaPacket::create(0, 0, 0, MediaPacket::MetaData());
    MediaData& d = packet->data(id);
    d.streamId = id;
    d.format.image.type = type;
    d.format.image.width = width;
    d.format.image.height = height;
    d.format.frameDuration = 1001;
    d.format.frameDurationScale = 30000;
    d.setProperty(MediaData::video);
    if (buffer)
        d.setData(buffer);
    return packet;
}

} // namespace

TEST(PlexaVideoFrameWrapper, RowBytesByLayout)
{
    // The sizes follow from the packing. Ten-bit YUV takes 128 bytes for 48 pixels, so 720 pixels
    // make 15 groups and 1920 bytes. Ten-bit RGB takes 4 bytes a pixel, rounded up to 256: 1000
    // pixels need 4000 bytes and get 4096, one pixel gets 256. The 8-bit layouts are not padded.
    // Pixel format 0 marks a layout the driver has no code for, and row bytes 0 one without fixed
    // rows.
    struct Row {
        ImageFormat::Formats type;
        uint32_t width;
        long rowBytes;
        uint32_t pixelFormat;
    } rows[] = {
        {ImageFormat::YUV10Bit, 1920, 5120, plexaPixelFormat10BitYUV},
        {ImageFormat::YUV10Bit, 720, 1920, plexaPixelFormat10BitYUV},
        {ImageFormat::RGB10Bit, 1280, 5120, plexaPixelFormat10BitRGB},
        {ImageFormat::RGB10Bit, 1000, 4096, plexaPixelFormat10BitRGB},
        {ImageFormat::R10b, 1, 256, plexaPixelFormat10BitRGBX},
        {ImageFormat::BGRA8Bit, 100, 400, plexaPixelFormat8BitBGRA},
        {ImageFormat::RGB8Bit, 100, 300, 0},
        {ImageFormat::YUV8Bit, 100, 200, plexaPixelFormat8BitYUV},
        {ImageFormat::NV12, 100, 200, 0},
        {ImageFormat::HEVC, 1920, 0, plexaPixelFormatH265},
        {ImageFormat::Anything, 1920, 0, 0},
    };
    for (const Row& r : rows) {
        // The frame is reference counted and starts with one reference, so it is created with new
        // and ended with Release, not delete.
        auto* w = new PlexaVideoFrameWrapper(packetWith(r.type, r.width, 4), false);
        EXPECT_EQ(w->GetRowBytes(), r.rowBytes) << r.type << " " << r.width;
        EXPECT_EQ(w->GetPixelFormat(), r.pixelFormat) << r.type;
        w->Release();
    }
    // An explicit row size wins.
    auto packet = packetWith(ImageFormat::YUV10Bit, 1920, 4);
    // 6000 differs from the 5120 that the width alone would give, so the result shows which source
    // was used.
    packet->data(1).format.image.rowSize = 6000;
    auto* w = new PlexaVideoFrameWrapper(packet, false);
    EXPECT_EQ(w->GetRowBytes(), 6000);
    w->Release();
}

TEST(PlexaVideoFrameWrapper, SizesFlagsLineShiftAndAlignment)
{
    auto buffer = MallocBuffer::alloc(5120 * 1080);
    // The second argument asks for the line shift: the frame starts one row of 5120 bytes into the
    // buffer and loses that row from its height, 1080 becoming 1079.
    auto* w = new PlexaVideoFrameWrapper(packetWith(ImageFormat::YUV10Bit, 1920, 1080, buffer), true);
    EXPECT_EQ(w->GetWidth(), 1920);
    EXPECT_EQ(w->GetHeight(), 1079);
    EXPECT_EQ(w->GetFlags(), 2u);
    void* bytes = nullptr;
    ASSERT_EQ(w->GetBytes(&bytes), S_OK);
    // Pointing into the packet's own buffer proves that no copy was made. 5120 is a multiple of
    // 16, so the shift keeps the alignment the block had.
    EXPECT_EQ(static_cast<uint8_t*>(bytes), buffer->data + 5120);
    EXPECT_EQ(w->GetBytes(static_cast<void**>(nullptr)), E_POINTER);
    int64_t duration = 0, scale = 0;
    EXPECT_EQ(w->GetFrameRate(duration, scale), S_OK);
    EXPECT_EQ(duration, 1001);
    EXPECT_EQ(scale, 30000);
    EXPECT_EQ(w->Get3DPackingFormat(), plexaVideo3DPackingLeftOnly);
    // Starts as a valid pointer, so that the null found afterwards must have been written by the
    // call.
    IPlexaVideoFrame* right = w;
    EXPECT_EQ(w->GetFrameForRightEye(&right), S_FALSE) << "no clip";
    EXPECT_EQ(right, nullptr);
    w->Release();

    // Bottom-up rows set flag bit 0; no buffer answers 0x80000008.
    auto flipped = packetWith(ImageFormat::BGRA8Bit, 16, 16);
    flipped->data(1).format.image.orientation = 1;
    w = new PlexaVideoFrameWrapper(flipped, false);
    EXPECT_EQ(w->GetFlags(), 3u);
    EXPECT_EQ(w->GetBytes(&bytes), E_FAIL);
    w->Release();

    // Unaligned data: presented from an aligned copy, the packet's bytes unchanged and in place.
    auto unaligned = MallocBuffer::alloc(64 * 4 + 1);
    unaligned->data += 1;
    unaligned->size -= 1;
    for (uint32_t i = 0; i < unaligned->size; ++i)
        unaligned->data[i] = uint8_t(i * 7);
    const std::vector<uint8_t> before(unaligned->data, unaligned->data + unaligned->size);
    uint8_t* const where = unaligned->data;
    w = new PlexaVideoFrameWrapper(packetWith(ImageFormat::BGRA8Bit, 16, 4, unaligned), false);
    ASSERT_EQ(w->GetBytes(&bytes), S_OK);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % 16, 0u);
    EXPECT_EQ(std::memcmp(bytes, before.data(), before.size()), 0);
    // The second call must return the same pointer, because the driver may still be reading from
    // the first one.
    void* again = nullptr;
    w->GetBytes(&again);
    EXPECT_EQ(again, bytes) << "copied once";
    EXPECT_EQ(unaligned->data, where);
    EXPECT_EQ(std::vector<uint8_t>(unaligned->data, unaligned->data + unaligned->size), before);
    w->Release();
    unaligned->data -= 1; // the block is freed through its own pointer
}

TEST(PlexaVideoFrameWrapper, MetadataForSdrAndPq)
{
    // With 486 lines the colour space is Rec. 601, with the 1080 below it is Rec. 709. No transfer
    // function is set, so the HDR items are refused.
    auto packet = packetWith(ImageFormat::YUV10Bit, 720, 486);
    auto* w = new PlexaVideoFrameWrapper(packet, false);
    int64_t v = 0;
    ASSERT_EQ(w->GetInt(plexaFrameMetadataColorspace, &v), S_OK);
    EXPECT_EQ(v, plexaColorspaceRec601);
    double f = 0;
    for (uint32_t item : {plexaFrameMetadataMaxCLL, plexaFrameMetadataMaxFALL, plexaFrameMetadataHDRWhitePointX})
        EXPECT_EQ(w->GetFloat(item, &f), E_NOTIMPL);
    EXPECT_EQ(w->GetInt(fourCC("what"), &v), E_NOTIMPL);
    bool flag = false;
    // The colour space is an integer item: asking for it as a flag is refused although the item
    // itself exists.
    EXPECT_EQ(w->GetFlag(plexaFrameMetadataColorspace, &flag), E_NOTIMPL);
    w->Release();

    auto pq = packetWith(ImageFormat::YUV10Bit, 1920, 1080);
    // This one field turns the HDR items on. The test sets no light levels or primaries, so the
    // numbers expected below are defaults. The colour space stays Rec. 709, since the curve is
    // reported by an item of its own.
    pq->data(1).format.image.eotf = 2;
    w = new PlexaVideoFrameWrapper(pq, false);
    ASSERT_EQ(w->GetInt(plexaFrameMetadataColorspace, &v), S_OK);
    EXPECT_EQ(v, plexaColorspaceRec709);
    ASSERT_EQ(w->GetInt(plexaFrameMetadataEOTF, &v), S_OK);
    EXPECT_EQ(v, 2);
    ASSERT_EQ(w->GetFloat(plexaFrameMetadataMaxCLL, &f), S_OK);
    EXPECT_EQ(f, 1000);
    ASSERT_EQ(w->GetFloat(plexaFrameMetadataMaxFALL, &f), S_OK);
    EXPECT_EQ(f, 50);
    ASSERT_EQ(w->GetFloat(plexaFrameMetadataHDRDisplayPrimariesRedX, &f), S_OK);
    // 0.708 and 0.0001 have no exact binary form, hence the comparison as float; 1000 and 50 are
    // exact.
    EXPECT_FLOAT_EQ(float(f), 0.708f);
    ASSERT_EQ(w->GetFloat(plexaFrameMetadataHDRMinDisplayMasteringLuminance, &f), S_OK);
    EXPECT_FLOAT_EQ(float(f), 0.0001f);
    EXPECT_EQ(w->GetFloat(plexaFrameMetadataMaxCLL, nullptr), E_POINTER);
    void* p = nullptr;
    ASSERT_EQ(w->QueryInterface(IID_IPlexaVideoFrameMetadataExtensions, &p), S_OK);
    // The frame has several interface bases, so the pointer must be that of the matching base, not
    // just the object's address.
    EXPECT_EQ(p, static_cast<IPlexaVideoFrameMetadataExtensions*>(w));
    // Gives back the reference QueryInterface added. The frame lives on for the next call, and the
    // second Release ends it.
    w->Release();
    EXPECT_EQ(w->QueryInterface(IID_IPlexaDeckControl, &p), E_NOINTERFACE);
    w->Release();
}
