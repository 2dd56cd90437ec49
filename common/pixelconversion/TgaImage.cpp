/*
 * Decodes an uncompressed TGA image from memory into one heap array of 32-bit pixels. Both public
 * entry points go through checkHeader, which fills in the size, alpha and run-length fields.
 * setImageData then drops the old pixels, checks the data length and copies row by row, mirroring
 * rows and columns as the descriptor bits ask.
 */
#include "TgaImage.h"

#include <new>

namespace {

enum : unsigned {
    kIdLength = 0,
    kColourMapType = 1,
    kImageType = 2,
    kWidth = 12,
    kHeight = 14,
    kPixelDepth = 16,
    kDescriptor = 17,
};
constexpr unsigned char kRightToLeft = 0x10;
constexpr unsigned char kTopDown = 0x20;

unsigned LE16(const unsigned char* p) { return unsigned(p[0]) | unsigned(p[1]) << 8; }

}  // namespace

TgaImage::~TgaImage() { freePixels(); }

void TgaImage::freePixels()
{
    delete[] pixels_;
    pixels_ = nullptr;
}

bool TgaImage::checkHeader(const unsigned char* data, unsigned length)
{
    if (!data || length < headerSize()) return false;
    runLengthEncoded_ = false;
    if (data[kColourMapType] != 0) return false;
    const unsigned type = data[kImageType], depth = data[kPixelDepth];
    bool rle = false;
    if (type == 2 || type == 3) {
        if (depth != 24 && depth != 32) return false;
    } else if (type == 10 || type == 11) {
        rle = true;
    } else {
        return false;
    }
    // Nothing but the run-length flag changes before this point, so a header refused for its type
    // or depth leaves the earlier size and alpha in place.
    runLengthEncoded_ = rle;
    width_ = LE16(data + kWidth);
    height_ = LE16(data + kHeight);
    hasAlpha_ = depth == 32;
    return true;
}

bool TgaImage::setImageDataHeaderOnly(const unsigned char* data, unsigned length)
{
    return checkHeader(data, length);
}

bool TgaImage::setImageData(const unsigned char* data, unsigned length)
{
    if (!checkHeader(data, length)) return false;
    freePixels();
    if (runLengthEncoded_) return false;
    if (width_ > kMaxDimension || height_ > kMaxDimension) return false;
    const uint64_t bytesPerPixel = hasAlpha_ ? 4 : 3;
    const uint64_t rowBytes = uint64_t(width_) * bytesPerPixel;
    // The one-byte ID length moves the pixels: a 10-byte ID puts them at 18 + 10 = 28.
    const uint64_t offset = headerSize() + uint64_t(data[kIdLength]);
    if (offset + rowBytes * height_ > length) return false;
    const uint64_t count = uint64_t(width_) * height_;
    // An empty image succeeds with pixels_ null, so success alone does not promise a pointer.
    if (count == 0) return true;
    pixels_ = new (std::nothrow) uint32_t[count];
    if (!pixels_) return false;
    const bool topDown = (data[kDescriptor] & kTopDown) != 0;
    const bool rightToLeft = (data[kDescriptor] & kRightToLeft) != 0;
    for (unsigned stored = 0; stored < height_; ++stored) {
        const unsigned char* s = data + offset + uint64_t(stored) * rowBytes;
        // Bottom-up files store the last row first: with height 4, stored row 0 lands in output
        // row 3.
        const unsigned outRow = topDown ? stored : height_ - 1 - stored;
        uint32_t* d = pixels_ + uint64_t(outRow) * width_;
        for (unsigned x = 0; x < width_; ++x, s += bytesPerPixel) {
            const uint32_t a = hasAlpha_ ? s[3] : 255u;
            d[rightToLeft ? width_ - 1 - x : x] = a << 24 | uint32_t(s[2]) << 16 | uint32_t(s[1]) << 8 | s[0];
        }
    }
    return true;
}
