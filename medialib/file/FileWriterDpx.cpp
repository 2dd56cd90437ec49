/*
 * Fills the 2048-byte header at the front of a frame's buffer, either as DPX or as Cineon, with
 * each number stored big-endian at a fixed offset. fillHeader checks the buffer, picks the layout
 * by the clip's container and turns exceptions into an error code. Both layouts take size and type
 * from the frame itself, the reel name from the stream's metadata and the time from the system
 * clock in UTC. They share rowBytes, so the file size and the line padding in a header agree.
 */
#include "FileWriterDpx.h"

#include "MediaMetaData.h"
#include "MediaStream.h"
#include "VynText.h"

#include <cstring>
#include <ctime>
#include <stdexcept>

namespace MediaLib {

namespace {

// Shifting makes the byte order independent of the machine: 2048 is stored as 00 00 08 00.
void be32(uint8_t* h, unsigned at, uint32_t v)
{
    h[at] = uint8_t(v >> 24);
    h[at + 1] = uint8_t(v >> 16);
    h[at + 2] = uint8_t(v >> 8);
    h[at + 3] = uint8_t(v);
}
void be16(uint8_t* h, unsigned at, uint16_t v)
{
    h[at] = uint8_t(v >> 8);
    h[at + 1] = uint8_t(v);
}
// The bits are copied with memcpy, which avoids reading a float through an integer pointer.
void beFloat(uint8_t* h, unsigned at, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    be32(h, at, v);
}
// Cuts s to the field and adds no terminator; the rest of the field keeps the fill written before,
// so the fill has to come first.
void text(uint8_t* h, unsigned at, unsigned field, const std::string& s)
{
    std::memcpy(h + at, s.data(), std::min<size_t>(s.size(), field));
}

struct Now {
    char dateTime[32];
    char date[16];
    char time[16];
};

// The lengths suit the header fields: dateTime is 23 characters for 24 bytes, date 10 for 12, and
// time exactly 12. The throw is caught in fillHeader.
Now utcNow()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm;
    if (!gmtime_r(&t, &tm))
        throw std::runtime_error("could not convert calendar time to UTC time");
    Now n;
    std::strftime(n.dateTime, sizeof n.dateTime, "%Y:%m:%d:%H:%M:%S:+00", &tm);
    std::strftime(n.date, sizeof n.date, "%Y:%m:%d", &tm);
    std::strftime(n.time, sizeof n.time, "%H:%M:%S:+00", &tm);
    return n;
}

// Four bytes a pixel, rounded up to 256 unless the format sets a size: width 1920 gives 7680 with
// no padding, width 720 gives 2880 rounded to 3072.
uint32_t rowBytes(const ImageFormat& img)
{
    return img.rowSize ? img.rowSize : (4 * img.width + 255) / 256 * 256;
}

} // namespace

Errors::Error FileWriterDpx::create(const ClipFormat& format, std::shared_ptr<FileWriter>& out)
{
    // The protected constructor rules out std::make_shared; init follows once w owns the object.
    std::shared_ptr<FileWriter> w(new FileWriterDpx(format));
    w->init(w);
    out = w;
    return Errors::NoError;
}

std::vector<ImageFormat> FileWriterDpx::getImageFormats()
{
    ImageFormat big, small;
    big.type = ImageFormat::R10B;
    small.type = ImageFormat::R10b;
    return {big, small};
}

Errors::Error FileWriterDpx::fillHeader(MediaData& frame, const std::wstring& name, unsigned tc)
{
    std::shared_ptr<IBuffer> b = frame.getData(0);
    if (!b || !b->data || b->size < kHeaderSize)
        return Errors::GeneralFailure;
    try {
        // Any container other than DPX gets the Cineon layout.
        return mFormat.container == ClipFormat::DPX ? fillHeaderDPX(frame, name, tc) : fillHeaderCIN(frame, name, tc);
    } catch (const std::exception&) {
        return Errors::GeneralFailure;
    }
}

Errors::Error FileWriterDpx::fillHeaderDPX(MediaData& frame, const std::wstring& name, unsigned)
{
    // Checked again because this method is public and can be called without fillHeader. The
    // minimum size matters: the fill below writes all 2048 bytes.
    std::shared_ptr<IBuffer> b = frame.getData(0);
    if (!b || !b->data || b->size < kHeaderSize)
        return Errors::GeneralFailure;
    uint8_t* h = b->data;
    const ImageFormat& img = frame.format.image;
    const Now now = utcNow();
    const uint32_t row = rowBytes(img);
    // All bits set marks a DPX field as undefined, so whatever is not written below reads as not
    // given. The fill has to precede every other write.
    std::memset(h, 0xFF, kHeaderSize);
    std::memcpy(h, "SDPX", 4);
    be32(h, 4, kHeaderSize);
    std::memcpy(h + 8, "V2.0", 4);
    // The sum is made in 64 bits and stored in 32: 1920 x 1080 gives 2048 + 7680 * 1080 = 8296448.
    be32(h, 16, uint32_t(uint64_t(kHeaderSize) + uint64_t(row) * img.height));
    be32(h, 20, 0);
    // The generic part and the industry part after it, 1664 + 384, make up the 2048 bytes.
    be32(h, 24, 1664);
    be32(h, 28, 384);
    be32(h, 32, 0);
    text(h, 36, 100, Vyn::Util::Text::wide_to_utf8(name));
    text(h, 136, 24, now.dateTime);
    text(h, 160, 100, "Corvane Design - Tarnell");
    std::memset(h + 260, 0, 400);
    be16(h, 768, img.orientation);
    be16(h, 770, 1);
    be32(h, 772, img.width);
    be32(h, 776, img.height);
    be32(h, 780, 0);
    be32(h, 784, 0);
    beFloat(h, 788, 0.0f);
    be32(h, 792, 1023);
    be32(h, 796, 0x4002F1AA);
    h[800] = 50;
    h[801] = 4;
    h[802] = 4;
    if (img.type != ImageFormat::R10B && img.type != ImageFormat::R10b)
        return Errors::Unsupported;
    // Selects the reference levels at the end of the header: 64 and 940 for R10b, 0 and 1023 for
    // R10B.
    const bool video = img.type == ImageFormat::R10b;
    h[803] = 10;
    be16(h, 804, 1);
    be16(h, 806, 0);
    be32(h, 808, kHeaderSize);
    // Padding at the end of each line, 192 bytes for width 720. The subtraction is unsigned, so a
    // row size set in the format must be at least 4 * width.
    be32(h, 812, row - 4 * img.width);
    be32(h, 816, 0);
    std::memset(h + 820, 0, 32);

    be32(h, 1408, 0);
    be32(h, 1412, 0);
    beFloat(h, 1416, 0.0f);
    beFloat(h, 1420, 0.0f);
    be32(h, 1424, img.width);
    be32(h, 1428, img.height);
    std::memset(h + 1432, 0, 100);
    text(h, 1532, 24, now.dateTime);
    std::string reel;
    if (mStream && mStream->getMetaData())
        reel = Vyn::Util::Text::wide_to_utf8(mStream->getMetaData()->getReelName());
    text(h, 1556, 32, reel);
    std::memset(h + 1588, 0, 40);
    // An aspect set in the format wins; otherwise only the 720-wide standard definition sizes get
    // non-square pixels, and everything else is 1:1.
    uint32_t aspectH = 1, aspectV = 1;
    if (img.hasPixelAspect) {
        aspectH = img.pixelAspectH;
        aspectV = img.pixelAspectV;
    } else if (img.width == 720 && (img.height == 480 || img.height == 486)) {
        aspectH = 10;
        aspectV = 11;
    } else if (img.width == 720 && img.height == 576) {
        aspectH = 59;
        aspectV = 54;
    }
    be32(h, 1628, aspectH);
    be32(h, 1632, aspectV);

    std::memset(h + 1664, 0, 48);
    be32(h, 1720, 1);
    // Frames per second: 30000 / 1001 gives about 29.97. A zero duration gives 0 instead of a
    // division by zero.
    const float rate = mFormat.frameDuration ? float(mFormat.frameDurationScale) / float(mFormat.frameDuration) : 0.0f;
    beFloat(h, 1724, rate);
    std::memset(h + 1732, 0, 132);
    uint32_t bcd = 0;
    if (mStream && mStream->getMetaData())
        bcd = mStream->getMetaData()->getInTimeCodeAsTc().ToBCD();
    be32(h, 1920, bcd);
    be32(h, 1924, 0);
    h[1928] = (img.fieldOrder == 2 || img.fieldOrder == 3) ? 1 : 0;
    h[1930] = 0;
    beFloat(h, 1940, rate);
    be32(h, 1948, 0x400E38E4);
    beFloat(h, 1952, video ? 64.0f : 0.0f);
    beFloat(h, 1956, 4.5f);
    be32(h, 1960, 0x3C9374BC);
    beFloat(h, 1964, video ? 940.0f : 1023.0f);
    return Errors::NoError;
}

Errors::Error FileWriterDpx::fillHeaderCIN(MediaData& frame, const std::wstring& name, unsigned)
{
    std::shared_ptr<IBuffer> b = frame.getData(0);
    if (!b || !b->data || b->size < kHeaderSize)
        return Errors::GeneralFailure;
    uint8_t* h = b->data;
    const ImageFormat& img = frame.format.image;
    const Now now = utcNow();
    const uint32_t row = rowBytes(img);
    // Zero fill here, unlike DPX, so shorter texts end in zero bytes.
    std::memset(h, 0, kHeaderSize);
    // The Cineon magic number; its byte order tells a reader that the header is big-endian.
    be32(h, 0, 0x802A5FD7);
    be32(h, 4, kHeaderSize);
    be32(h, 8, 1024);
    be32(h, 12, 1024);
    be32(h, 16, 0);
    be32(h, 20, uint32_t(uint64_t(kHeaderSize) + uint64_t(row) * img.height));
    std::memcpy(h + 24, "V4.5", 4);
    text(h, 32, 100, Vyn::Util::Text::wide_to_utf8(name));
    text(h, 132, 12, now.date);
    text(h, 144, 12, now.time);
    h[192] = img.orientation;
    if (img.type != ImageFormat::R10B && img.type != ImageFormat::R10b)
        return Errors::Unsupported;
    h[193] = 3;
    // One 28-byte block for each colour, at 196, 224 and 252, numbered 1 to 3 and each with 10
    // bits and the full picture size.
    for (unsigned c = 0; c < 3; ++c) {
        const unsigned at = 196 + 28 * c;
        h[at] = 0;
        h[at + 1] = uint8_t(c + 1);
        h[at + 2] = 10;
        be32(h, at + 4, img.width);
        be32(h, at + 8, img.height);
    }
    h[680] = 0;
    h[681] = 5;
    h[682] = 0;
    h[683] = 0;
    // The same line padding as in the DPX header, with the same need for a row of at least 4 *
    // width.
    be32(h, 684, row - 4 * img.width);
    be32(h, 688, 0);
    std::string reel;
    if (mStream && mStream->getMetaData())
        reel = Vyn::Util::Text::wide_to_utf8(mStream->getMetaData()->getReelName());
    text(h, 844, 64, reel);
    return Errors::NoError;
}

} // namespace MediaLib
