/*
 * Moves still pictures between image files, switcher frames and QImage. Loading scales a picture
 * to the switcher's video mode and converts it to a YUVA frame taken from the media pool; saving
 * goes the other way, through an ARGB frame, into a PNG. That PNG carries a private chunk with a
 * hash and the save second, and the same second in its tIME chunk; the validation functions read
 * both back to recognise the file. The switcher's video mode supplies the size and colour space,
 * so loading and conversion fail while it is unknown.
 */
#include "APIFrame.h"

#include "Image.h"
#include "IxorConversion.h"
#include "VideoModes.h"
#include "VynCommonQt.h"
#include "VynSwitcherInterfaceIds.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace PC = Vyn::PixelConversion;

namespace {

constexpr uint32_t kFrameYUVA = Image::kFormatYUVA;
constexpr uint32_t kFrame2vuy = Image::kFormat2vuy;
constexpr uint32_t kFrameXRGB = Image::kFormatXRGB;
constexpr uint32_t kFrameARGB = Image::kFormatARGB;

// The letter case is part of the PNG format: a small first letter marks the chunk as one that
// decoders may ignore, and the capital last letter tells editors not to copy it into a changed
// file. The fifth byte ends the string for libpng.
constexpr png_byte kChunkName[5] = {'i', 'x', 'O', 'R', 0};
// 4 bytes of version at offset 0, 16 of hash at 4, 8 of save time at 20 and 4 reserved at 28. The
// writer and ReadUserChunkCB use these offsets separately, so change them together.
constexpr size_t kChunkSize = 32;
constexpr uint32_t kChunkVersion = 1;

// Replaces the system clock for save times when set. It returns milliseconds since the epoch and
// applies to the whole process; null goes back to the system clock.
int64_t (*g_saveClock)() = nullptr;

int64_t nowMs() { return g_saveClock ? g_saveClock() : QDateTime::currentMSecsSinceEpoch(); }

void putBE32(png_byte* p, uint32_t v)
{
    // Most significant byte first whatever the host's byte order: 1 is written as 0, 0, 0, 1.
    for (int i = 0; i < 4; ++i)
        p[i] = png_byte(v >> (24 - 8 * i));
}
void putBE64(png_byte* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = png_byte(v >> (56 - 8 * i));
}
uint32_t getBE32(const png_byte* p)
{
    // Each byte is widened before the shift; as a plain int, a first byte of 128 or more would
    // overflow when shifted by 24.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
uint64_t getBE64(const png_byte* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = v << 8 | p[i];
    return v;
}

bool utcOf(int64_t seconds, std::tm& out)
{
    const time_t t = time_t(seconds);
    // Where time_t is narrower than 64 bits, a large value from a file would be cut to a
    // different, plausible time; the round trip detects that.
    if (int64_t(t) != seconds)
        return false;
    return gmtime_r(&t, &out) != nullptr;
}

// Conversion source format and bytes per pixel of a frame's pixel format.
bool sourceFormatOf(uint32_t frameFormat, PC::PixelFormat& format, uint32_t& bytesPerPixel)
{
    switch (frameFormat) {
    case kFrameYUVA: format = PC::kPixelFormat_ay10; bytesPerPixel = 4; return true;
    case kFrame2vuy: format = PC::kPixelFormat_2vuy; bytesPerPixel = 2; return true;
    case kFrameXRGB: format = PC::kPixelFormat_BGRA; bytesPerPixel = 4; return true;
    // ARGB ends here too, but frameToARGB hands such a frame back before it asks.
    default: return false;
    }
}

COMPtr<IVynSwitcherMediaPool> mediaPoolOf(IVynSwitcher* switcher)
{
    COMPtr<IVynSwitcherMediaPool> pool;
    pool.queryFrom(switcher, IID_IVynSwitcherMediaPool);
    return pool;
}

// "xrgb" rows with their unused fourth byte made opaque.
void copyOpaque(uint32_t width, uint32_t height, uint8_t* destination, const uint8_t* source, uint32_t sourceRowBytes)
{
    for (uint32_t y = 0; y < height; ++y) {
        // Source rows may be padded, while destination rows are packed at width * 4 bytes, so the
        // callers check the destination's row length first. The offsets are computed in 64 bits to
        // keep large pictures from wrapping.
        const uint8_t* s = source + uint64_t(y) * sourceRowBytes;
        uint8_t* d = destination + uint64_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x) {
            d[4 * x] = s[4 * x];
            d[4 * x + 1] = s[4 * x + 1];
            d[4 * x + 2] = s[4 * x + 2];
            d[4 * x + 3] = 255;
        }
    }
}

// Matches the malloc in toImage(); QImage calls it when the last copy sharing the buffer goes
// away.
void CleanUpImage(void* buffer) { std::free(buffer); }

} // namespace

// ---- libpng I/O on a QFile ------------------------------------------------------------------

static void UserReadDataLibPNG(png_structp png, png_bytep buffer, png_size_t length)
{
    QFile* file = static_cast<QFile*>(png_get_io_ptr(png));
    // A short read counts as an error. png_error does not return: it jumps to the setjmp of the
    // function that started the read.
    if (!file || file->read(reinterpret_cast<char*>(buffer), qint64(length)) != qint64(length))
        png_error(png, "user read error");
}

static void UserWriteDataLibPNG(png_structp png, png_bytep buffer, png_size_t length)
{
    QFile* file = static_cast<QFile*>(png_get_io_ptr(png));
    if (!file || file->write(reinterpret_cast<const char*>(buffer), qint64(length)) != qint64(length))
        png_error(png, "user write error");
}

static void UserFlushDataLibPNG(png_structp png)
{
    QFile* file = static_cast<QFile*>(png_get_io_ptr(png));
    if (!file || !file->flush())
        png_error(png, "user flush error");
}

static int ReadUserChunkCB(png_structp png, png_unknown_chunkp chunk)
{
    APIFrameChunkRecord* record = static_cast<APIFrameChunkRecord*>(png_get_user_chunk_ptr(png));
    // The size is checked before the fixed offsets are read. Returning 0 tells libpng the chunk
    // was not handled and leaves the record as it was.
    if (!record || !chunk || std::memcmp(chunk->name, kChunkName, 4) != 0 || chunk->size != kChunkSize || !chunk->data)
        return 0;
    const png_byte* d = chunk->data;
    record->version = getBE32(d);
    std::memcpy(record->hash, d + 4, 16);
    record->saveTime = int64_t(getBE64(d + 20));
    record->reserved = getBE32(d + 28);
    return 1;
}

// ---- APIFrame -------------------------------------------------------------------------------

APIFrame::APIFrame(IVynSwitcher* switcher) : m_switcher(switcher) {}

APIFrame::APIFrame(IVynSwitcher* switcher, IVynSwitcherFrame* frame) : m_switcher(switcher), m_frame(frame) {}

APIFrame::APIFrame(IVynSwitcher* switcher, IVynSwitcherFrame* frame, VynSwitcherHash hash)
    : m_switcher(switcher), m_frame(frame), m_hash(hash)
{
}

void APIFrame::setSaveClock(int64_t (*clock)()) { g_saveClock = clock; }

bool APIFrame::fromFile(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    const VideoModeRow* mode = nullptr;
    if (!m_switcher || !VideoMode(m_switcher.get(), mode))
        return fail(QCoreApplication::translate("APIFrame", "the switcher's video mode is not known"));
    Image image;
    if (!image.load(path, mode->width, mode->height))
        return fail(image.error());
    if (!image.resize(mode->width, mode->height))
        return fail(QCoreApplication::translate("APIFrame", "the picture could not be scaled to %1x%2")
                        .arg(mode->width)
                        .arg(mode->height));
    // Failures before this point keep the old frame and hash. From here the old frame is gone, so
    // a failed conversion leaves the object without a frame.
    m_frame = imageToYUVFrame(&image, m_switcher.get());
    // The hash named the old pixels.
    m_hash.zero();
    if (!m_frame)
        return fail(QCoreApplication::translate("APIFrame", "the picture could not be converted for the switcher"));
    return true;
}

COMPtr<IVynSwitcherFrame> APIFrame::imageToYUVFrame(Image* image, IVynSwitcher* switcher)
{
    const VideoModeRow* mode = nullptr;
    if (!image || !switcher || !VideoMode(switcher, mode))
        return {};
    COMPtr<IVynSwitcherMediaPool> pool = mediaPoolOf(switcher);
    if (!pool)
        return {};
    // Converts in place: the caller's image holds YUVA pixels afterwards.
    if (!image->convert(Image::kFormatYUVA, mode->colourSpace))
        return {};
    COMPtr<IVynSwitcherFrame> frame;
    if (pool->CreateFrame(kFrameYUVA, image->width(), image->height(), frame.out()) != 0 || !frame)
        return {};
    void* bytes = nullptr;
    // The single copy below is right only when both sides have the same row length and height. At
    // a row length of 7680 bytes and 1080 rows it moves 8,294,400 bytes.
    if (frame->GetRowBytes() != image->stride() || frame->GetHeight() != image->height() ||
        frame->GetBytes(&bytes) < 0 || !bytes)
        return {};
    std::memcpy(bytes, image->data(), size_t(uint64_t(image->height()) * image->stride()));
    return frame;
}

bool APIFrame::frameToARGB(COMPtr<IVynSwitcher> switcher, COMPtr<IVynSwitcherFrame> source,
                           COMPtr<IVynSwitcherFrame>& out)
{
    if (!source)
        return false;
    COMPtr<IVynSwitcherMediaPool> pool = mediaPoolOf(switcher.get());
    if (!pool)
        return false;
    const uint32_t format = source->GetPixelFormat();
    if (format == kFrameARGB) {
        // No copy is made: the result is the source frame itself, so writing to one changes the
        // other.
        out = source;
        return true;
    }
    PC::PixelFormat from = 0;
    uint32_t bytesPerPixel = 0;
    if (!sourceFormatOf(format, from, bytesPerPixel))
        return false;
    const VideoModeRow* mode = nullptr;
    if (!VideoMode(switcher.get(), mode))
        return false;
    const uint32_t width = source->GetWidth();
    const uint32_t height = source->GetHeight();
    // The only row length accepted, since the source must be packed. For a width of 1920 that is
    // 3840 bytes for "2vuy" and 7680 for the other two formats.
    const uint64_t sourceRow = uint64_t(width) * bytesPerPixel;
    // "xrgb" shares its memory layout with "BGRA" but has no converter that keeps the colour
    // space: its rows are copied with the alpha made opaque.
    PC::ConversionFunction convert = nullptr;
    if (format != kFrameXRGB) {
        convert = PC::Ixor::GetConversionFunction(from, PC::kPixelFormat_BGRA, mode->colourSpace);
        if (!convert)
            return false;
    }
    void* sourceBytes = nullptr;
    if (source->GetBytes(&sourceBytes) < 0 || !sourceBytes || source->GetRowBytes() != sourceRow)
        return false;
    // Earlier failures leave the caller's pointer untouched; from here on a failure leaves it
    // null.
    out.reset();
    if (pool->CreateFrame(kFrameARGB, width, height, out.out()) != 0 || !out)
        return false;
    void* destinationBytes = nullptr;
    if (out->GetBytes(&destinationBytes) < 0 || !destinationBytes || out->GetRowBytes() != uint64_t(width) * 4 ||
        out->GetHeight() != height) {
        out.reset();
        return false;
    }
    if (convert)
        convert(width, height, destinationBytes, width * 4, sourceBytes, uint32_t(sourceRow));
    else
        copyOpaque(width, height, static_cast<uint8_t*>(destinationBytes), static_cast<const uint8_t*>(sourceBytes),
                   uint32_t(sourceRow));
    return true;
}

bool APIFrame::toFile(const QString& path) const
{
    COMPtr<IVynSwitcherFrame> argb;
    if (!frameToARGB(m_switcher, m_frame, argb))
        return false;
    return saveARGBFrameToFile(argb, path, m_hash);
}

bool APIFrame::saveARGBFrameToFile(COMPtr<IVynSwitcherFrame> frame, const QString& path, SwitcherHash hash)
{
    if (!frame || frame->GetPixelFormat() != kFrameARGB)
        return false;
    const uint32_t width = frame->GetWidth();
    const uint32_t height = frame->GetHeight();
    const uint32_t rowBytes = frame->GetRowBytes();
    // Padded rows are accepted, because each row gets its own pointer below. All these checks come
    // before the file is opened, which truncates it, so a rejected frame does not cost an existing
    // file its content.
    if (width == 0 || height == 0 || uint64_t(rowBytes) < uint64_t(width) * 4 || width > PNG_UINT_31_MAX ||
        height > PNG_UINT_31_MAX)
        return false;
    void* bytes = nullptr;
    if (frame->GetBytes(&bytes) < 0 || !bytes)
        return false;

    // Every C++ object lives outside the error jump's scope: a libpng error longjmps past
    // everything set up after setjmp.
    std::vector<png_bytep> rows(height);
    // The pointers lead straight into the frame's memory, so the frame must stay alive until
    // png_write_png has returned.
    for (uint32_t i = 0; i < height; ++i)
        rows[i] = static_cast<png_bytep>(bytes) + uint64_t(i) * rowBytes;
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file;
    QString error;
    if (!openRegularFile(file, path, error, QIODevice::WriteOnly | QIODevice::Truncate))
        return false;

    // Read once and used for both the tIME chunk and the private record: readOwnRecord accepts a
    // file only when the two agree to the second. Milliseconds are dropped, so 5999 becomes 5.
    const int64_t saveTime = nowMs() / 1000;
    std::tm utc{};
    if (!utcOf(saveTime, utc))
        return false;
    png_time time{};
    // std::tm counts years from 1900 and months from 0, PNG from 0 and 1: tm_year 124 with tm_mon
    // 0 is stored as 2024 and 1.
    time.year = png_uint_16(utc.tm_year + 1900);
    time.month = png_byte(utc.tm_mon + 1);
    time.day = png_byte(utc.tm_mday);
    time.hour = png_byte(utc.tm_hour);
    time.minute = png_byte(utc.tm_min);
    time.second = png_byte(utc.tm_sec);

    // Zero-filled, so the reserved last four bytes are written as 0.
    png_byte chunkData[kChunkSize] = {};
    putBE32(chunkData, kChunkVersion);
    std::memcpy(chunkData + 4, hash.hash().data, 16);
    putBE64(chunkData + 20, uint64_t(saveTime));
    png_unknown_chunk chunk{};
    std::memcpy(chunk.name, kChunkName, sizeof chunk.name);
    chunk.data = chunkData;
    chunk.size = kChunkSize;
    // Puts the chunk ahead of the image data, where png_read_info finds it without decoding any
    // pixels.
    chunk.location = PNG_HAVE_IHDR;

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Any libpng error below, a failed file write included, comes back here with a non-zero value.
    // Only the libpng structures need freeing by hand; the vector and the file are released by the
    // ordinary return.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, UserWriteDataLibPNG, UserFlushDataLibPNG);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_tIME(png, info, &time);
    // Unsafe-to-copy chunks are written only when kept always.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kChunkName, 1);
    png_set_unknown_chunks(png, info, &chunk, 1);
    png_set_unknown_chunk_location(png, info, 0, PNG_HAVE_IHDR);
    // Light compression and unfiltered rows affect only file size and speed; the pixels read back
    // are the same.
    png_set_compression_level(png, 3);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
    png_set_rows(png, info, rows.data());
    // The frame's bytes lie in the order blue, green, red, alpha, while PNG stores red first;
    // without this transform red and blue would be swapped.
    png_write_png(png, info, PNG_TRANSFORM_BGR, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool APIFrame::saveSourceToFile(IVynSwitcher* switcher, const QString& source, const COMPtr<IVynSwitcherFrame>& frame,
                                const QString& path, SwitcherHash hash)
{
    // Saves the pixels of the source picture instead of converting the YUVA frame back, then
    // proves that the file gives the same frame when loaded. False can therefore also come after
    // the file has been written, when that comparison fails.
    const VideoModeRow* mode = nullptr;
    if (!switcher || !frame || frame->GetPixelFormat() != kFrameYUVA || !VideoMode(switcher, mode))
        return false;
    const uint32_t width = frame->GetWidth();
    const uint32_t height = frame->GetHeight();
    void* words = nullptr;
    // The check at the end loads at the video mode's size, so a frame of another size could never
    // match.
    if (width != mode->width || height != mode->height || frame->GetBytes(&words) < 0 || !words)
        return false;
    COMPtr<IVynSwitcherMediaPool> pool = mediaPoolOf(switcher);
    COMPtr<IVynSwitcherFrame> argb;
    {
        // Loaded as an upload loads it, and let go before the check loads again.
        Image image;
        // Only the two 8-bit RGB layouts can go into the ARGB frame without a colour conversion.
        if (!image.load(source, width, height) || !image.resize(width, height) ||
            (image.format() != Image::kFormatARGB && image.format() != Image::kFormatXRGB))
            return false;
        void* pixels = nullptr;
        if (!pool || pool->CreateFrame(kFrameARGB, width, height, argb.out()) != 0 || !argb ||
            argb->GetBytes(&pixels) < 0 || !pixels || argb->GetRowBytes() != uint64_t(width) * 4 ||
            image.width() != width || image.height() != height)
            return false;
        if (image.format() == Image::kFormatXRGB) {
            copyOpaque(width, height, static_cast<uint8_t*>(pixels), image.data(), image.stride());
        } else {
            // Copied row by row because the image's stride may be longer than the frame's packed
            // rows.
            for (uint32_t y = 0; y < height; ++y)
                std::memcpy(static_cast<uint8_t*>(pixels) + uint64_t(y) * width * 4,
                            image.data() + uint64_t(y) * image.stride(), size_t(width) * 4);
        }
    }
    if (!saveARGBFrameToFile(argb, path, hash))
        return false;
    // The written file, loaded as an upload would load it, must give the frame's words.
    APIFrame check(switcher);
    if (!check.fromFile(path) || !check.frame())
        return false;
    void* checked = nullptr;
    const uint64_t size = uint64_t(frame->GetRowBytes()) * height;
    // Row length and height are compared first, so memcmp stays inside both buffers.
    return check.frame()->GetRowBytes() == frame->GetRowBytes() && check.frame()->GetHeight() == height &&
           check.frame()->GetBytes(&checked) >= 0 && checked && std::memcmp(checked, words, size_t(size)) == 0;
}

namespace {

// The file's "ixOR" record when the file is a still image file of this program: the record's
// version known and its save second the same as the tIME chunk's.
bool readOwnRecord(const QString& path, APIFrameChunkRecord& record)
{
    QFile file;
    QString error;
    if (!openRegularFile(file, path, error))
        return false;

    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // A file that is not a PNG, or ends too early, makes libpng jump here and counts as not
    // recognised.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &file, UserReadDataLibPNG);
    png_set_read_user_chunk_fn(png, &record, ReadUserChunkCB);
    // Reads the chunks up to the start of the image data; the callback fills the record during
    // this call.
    png_read_info(png, info);
    png_timep time = nullptr;
    const bool hasTime = png_get_tIME(png, info, &time) != 0 && time;
    png_time stamp{};
    // The pointer leads into the info structure, which is destroyed next, so the value is copied.
    if (hasTime)
        stamp = *time;
    png_destroy_read_struct(&png, &info, nullptr);

    if (!hasTime || record.version != kChunkVersion)
        return false;
    std::tm utc{};
    if (!utcOf(record.saveTime, utc))
        return false;
    // A program that saves the picture again with a new tIME breaks this match, even if it kept
    // the private chunk.
    return utc.tm_sec == stamp.second && utc.tm_min == stamp.minute && utc.tm_hour == stamp.hour &&
           utc.tm_mday == stamp.day && utc.tm_mon + 1 == stamp.month && utc.tm_year + 1900 == int(stamp.year);
}

} // namespace

bool APIFrame::validateFile(const QString& path, VynSwitcherHash hash)
{
    APIFrameChunkRecord record;
    // Compares the recorded hash only after the record is accepted; the picture data is not
    // decoded or hashed.
    return readOwnRecord(path, record) && std::memcmp(record.hash, hash.data, 16) == 0;
}

bool APIFrame::isStillFile(const QString& path)
{
    APIFrameChunkRecord record;
    return readOwnRecord(path, record);
}

QImage APIFrame::toImage() const
{
    const VideoModeRow* mode = nullptr;
    if (!m_frame || !m_switcher || !VideoMode(m_switcher.get(), mode))
        return QImage();
    void* sourceBytes = nullptr;
    if (m_frame->GetBytes(&sourceBytes) < 0 || !sourceBytes)
        return QImage();
    const uint32_t width = m_frame->GetWidth();
    const uint32_t height = m_frame->GetHeight();
    const uint32_t rowBytes = m_frame->GetRowBytes();
    PC::PixelFormat from = 0;
    QImage::Format qtFormat = QImage::Format_Invalid;
    // Only YUVA and "2vuy" frames can be shown; other formats give a null image. "2vuy" has no
    // alpha, so it maps to RGB32, where Qt ignores the fourth byte.
    switch (m_frame->GetPixelFormat()) {
    case kFrameYUVA:
        if (uint64_t(rowBytes) != uint64_t(width) * 4)
            return QImage();
        from = PC::kPixelFormat_ay10;
        qtFormat = QImage::Format_ARGB32;
        break;
    case kFrame2vuy:
        if (uint64_t(rowBytes) != uint64_t(width) * 2)
            return QImage();
        from = PC::kPixelFormat_2vuy;
        qtFormat = QImage::Format_RGB32;
        break;
    default:
        return QImage();
    }
    const uint64_t destinationRow = uint64_t(width) * 4;
    // QImage takes its sizes as int, so larger values are refused before the casts below.
    if (width == 0 || height == 0 || destinationRow > uint64_t(INT32_MAX) || height > uint32_t(INT32_MAX))
        return QImage();
    const PC::ConversionFunction convert = PC::Ixor::GetConversionFunction(from, PC::kPixelFormat_BGRA, mode->colourSpace);
    if (!convert)
        return QImage();
    void* buffer = std::malloc(size_t(destinationRow * height));
    if (!buffer)
        return QImage();
    convert(width, height, buffer, uint32_t(destinationRow), sourceBytes, rowBytes);
    // From here the image owns the buffer and frees it through CleanUpImage. A null image has not
    // taken it, so that branch frees it by hand.
    QImage image(static_cast<uchar*>(buffer), int(width), int(height), int(destinationRow), qtFormat, CleanUpImage,
                 buffer);
    if (image.isNull()) {
        std::free(buffer);
        return QImage();
    }
    return image;
}
