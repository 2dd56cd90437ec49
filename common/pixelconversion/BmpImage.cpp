/*
 * Reads BMP pictures in two steps. readHeader checks the headers, colour masks and palette and
 * keeps the size, row order, coding and pixel start in the object; decode relies on these, so it
 * may run only after readHeader has succeeded. It writes width times height 32-bit pixels, alpha
 * in the top byte, then red, green and blue. A failure returns false with its reason in error_,
 * and a decode that fails part way may leave some pixels written.
 */
#include "BmpImage.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

#include "ByteWindow.h"
#include "PictureCheck.h"

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("Image", text); }
QString DamagedHeader() { return PictureUnreadable(Tr("its header is damaged")); }
QString EndsEarly() { return PictureUnreadable(PictureEndsEarly()); }

uint32_t LE16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t LE32(const unsigned char* p) { return LE16(p) | LE16(p + 2) << 16; }

bool Contiguous(uint32_t mask)
{
    // Shifted down, a gapless mask is all ones and shares no bit with itself plus one: 0x7C00
    // becomes 0x1F, and 0x1F & 0x20 is 0, while 5 & 6 is 4. An empty mask counts as gapless.
    if (!mask) return true;
    mask >>= __builtin_ctz(mask);
    return (mask & (mask + 1)) == 0;
}

// An n-bit channel value on 0..255: up to 8 bits by repeating its bits below it (31 of 5 bits is
// 255, 16 is 132, as other readers give), wider ones by rounding.
uint8_t Widen(uint32_t v, unsigned n)
{
    if (n >= 8) {
        // A 32-bit value times 255 needs more than 32 bits. Of 10 bits, 512 gives (130560 + 511) /
        // 1023 = 128.
        const uint64_t max = (uint64_t(1) << n) - 1;
        return uint8_t((uint64_t(v) * 255 + max / 2) / max);
    }
    unsigned out = 0;
    // For 16 of 5 bits, s is 3 and then -2: 128 | 4 = 132. n must be at least 1, or s would never
    // move; Channel does not call this for an empty mask.
    for (int s = 8 - int(n); s > -int(n); s -= int(n)) out |= s >= 0 ? v << s : v >> -s;
    return uint8_t(out);
}

// One channel of a masked pixel, widened through a table where it has up to 16 bits.
class Channel {
public:
    // The mask must be gapless, which readHeader has checked, so that its bit count is its width.
    // The table has at most 65536 entries; an empty mask keeps zero bits and yields 0 for every
    // pixel.
    explicit Channel(uint32_t mask) : mask_(mask)
    {
        if (!mask) return;
        shift_ = unsigned(__builtin_ctz(mask));
        bits_ = unsigned(__builtin_popcount(mask));
        if (bits_ > 16) return;
        table_.resize(size_t(1) << bits_);
        for (uint32_t v = 0; v < table_.size(); ++v) table_[v] = Widen(v, bits_);
    }
    uint32_t operator()(uint32_t pixel) const
    {
        const uint32_t v = (pixel & mask_) >> shift_;
        return bits_ <= 16 ? (bits_ ? table_[v] : 0) : Widen(v, bits_);
    }

private:
    uint32_t mask_;
    unsigned shift_ = 0, bits_ = 0;
    std::vector<uint8_t> table_;
};

}  // namespace

bool BmpImage::fail(const QString& why)
{
    error_ = why;
    return false;
}

bool BmpImage::readHeader(QIODevice& file)
{
    error_.clear();
    ByteWindow s(file);
    unsigned char h[14 + 124 + 16] = {};
    // The first 18 bytes end with the info header's own size, which must be accepted before the
    // rest is read, as it sets how much goes into h.
    if (!s.read(h, 18)) return fail(EndsEarly());
    if (h[0] != 'B' || h[1] != 'M') return fail(Tr("the file holds no picture"));
    const uint32_t dataOffset = LE32(h + 10), infoSize = LE32(h + 14);
    switch (infoSize) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124: break;
    default: return fail(Tr("BMP pictures with a header of %1 bytes are not read").arg(infoSize));
    }
    if (!s.read(h + 18, infoSize - 4)) return fail(EndsEarly());
    int64_t w, rows;
    unsigned planes, compression = 0, colours = 0;
    if (infoSize == 12) {
        w = LE16(h + 18);
        rows = LE16(h + 20);
        planes = LE16(h + 22);
        bits_ = LE16(h + 24);
    } else {
        w = int32_t(LE32(h + 18));
        rows = int32_t(LE32(h + 22));
        planes = LE16(h + 26);
        bits_ = LE16(h + 28);
        if (infoSize >= 40) {
            compression = LE32(h + 30);
            colours = LE32(h + 46);
        }
    }
    if (planes != 1 || w < 0 || rows == INT32_MIN) return fail(DamagedHeader());
    if (w == 0 || rows == 0) return fail(Tr("the file holds no picture"));
    // A negative row count means the top row is stored first: -480 gives 480 rows, top down.
    topDown_ = rows < 0;
    width_ = unsigned(w);
    height_ = unsigned(topDown_ ? -rows : rows);

    // OS/2's codes 3 and 4 are its own codings.
    const bool os2 = infoSize == 16 || infoSize == 64;
    if (os2 && compression == 3) return fail(Tr("OS/2 BMP pictures compressed with Huffman coding are not read"));
    if (os2 && compression == 4) return fail(Tr("OS/2 BMP pictures compressed as 24-bit runs are not read"));
    switch (compression) {
    case 0: case 1: case 2: case 3: case 6: break;
    case 4: return fail(Tr("BMP pictures holding a JPEG are not read"));
    case 5: return fail(Tr("BMP pictures holding a PNG are not read"));
    case 11: case 12: case 13: return fail(Tr("CMYK BMP pictures are not read"));
    default: return fail(Tr("BMP pictures compressed by method %1 are not read").arg(compression));
    }
    switch (bits_) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: break;
    default: return fail(Tr("BMP pictures of %1 bits a pixel are not read").arg(bits_));
    }
    const bool masked = compression == 3 || compression == 6;
    if ((compression == 1 && bits_ != 8) || (compression == 2 && bits_ != 4) || (masked && bits_ != 16 && bits_ != 32))
        return fail(DamagedHeader());

    uint64_t headerEnd = 14 + uint64_t(infoSize);
    alphaMask_ = 0;
    if (masked) {
        // After a 40-byte header (three, or four with alpha), else within the header (the alpha
        // mask from 56 bytes on).
        const unsigned count = compression == 6 ? 4 : 3;
        // 14 + 40 is 54, so masks that follow a 40-byte header land at the same place in h as
        // those inside a longer one.
        if (infoSize == 40) {
            if (!s.read(h + 54, 4 * count)) return fail(EndsEarly());
            headerEnd += 4 * count;
        }
        for (unsigned i = 0; i < 3; ++i) masks_[i] = LE32(h + 54 + 4 * i);
        if ((infoSize == 40 && count == 4) || infoSize >= 56) alphaMask_ = LE32(h + 66);
    } else if (bits_ == 16) {
        masks_[0] = 0x7C00, masks_[1] = 0x03E0, masks_[2] = 0x001F;
    } else {
        masks_[0] = 0xFF0000, masks_[1] = 0xFF00, masks_[2] = 0xFF;
    }
    // A 16-bit pixel has no higher bits, so they are cut off before the masks are checked:
    // 0x8000F800 becomes the gapless 0xF800.
    if (bits_ == 16) {
        for (uint32_t& m : masks_) m &= 0xFFFF;
        alphaMask_ &= 0xFFFF;
    }
    if (bits_ >= 16 && (!(masks_[0] | masks_[1] | masks_[2]) || !Contiguous(masks_[0]) || !Contiguous(masks_[1]) ||
                        !Contiguous(masks_[2]) || !Contiguous(alphaMask_)))
        return fail(PictureUnreadable(Tr("its colour masks are damaged")));

    paletteSize_ = 0;
    if (bits_ <= 8) {
        const unsigned entry = infoSize == 12 ? 3 : 4;
        // A colour count of zero stands for the full palette, 16 entries at 4 bits; for the
        // 12-byte header no count is read. The limit of 256 keeps the read within p.
        const uint64_t entries = infoSize != 12 && colours ? colours : 1u << bits_;
        if (entries > 256) return fail(DamagedHeader());
        unsigned char p[256 * 4];
        if (!s.read(p, size_t(entries * entry))) return fail(EndsEarly());
        for (unsigned i = 0; i < entries; ++i) {
            const unsigned char* e = p + i * entry;
            palette_[i] = 0xFF000000u | uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
        }
        paletteSize_ = unsigned(entries);
        headerEnd += entries * entry;
    }
    // Pixels follow the headers, or start further on where the file header says so.
    dataStart_ = std::max<uint64_t>(dataOffset, headerEnd);
    // Codes 3 and 6 are decoded alike from here on; whether there is alpha is held in alphaMask_.
    compression_ = masked ? 3 : compression;
    return true;
}

bool BmpImage::decode(QIODevice& file, uint32_t* out)
{
    ByteWindow s(file);
    const uint64_t w = width_, h = height_;
    // Rows are stored bottom first unless topDown_ is set: of 4 rows, stored row 0 goes to output
    // row 3.
    auto outRow = [&](uint64_t stored) { return out + (topDown_ ? stored : h - 1 - stored) * w; };
    auto colour = [&](unsigned index) { return index < paletteSize_ ? palette_[index] : 0xFF000000u; };

    if (compression_ == 1 || compression_ == 2) {
        // Runs, row ends, moves and literal groups, to the picture's end code or its last row.
        const bool four = compression_ == 2;
        // Moves and early row ends skip pixels, which then keep colour 0.
        std::fill(out, out + w * h, colour(0));
        s.seek(dataStart_);
        // A run may pass the right edge; its extra pixels are dropped while x still advances.
        auto put = [&](uint64_t x, uint64_t y, unsigned index) {
            if (x < w && y < h) outRow(y)[x] = colour(index);
        };
        uint64_t x = 0, y = 0;
        while (y < h) {
            const int count = s.byte(), value = s.byte();
            if (value < 0) return fail(EndsEarly());
            if (count > 0) {
                // At 4 bits the two halves of the byte take turns, high first: 5 times 0x3A gives
                // 3, 10, 3, 10, 3.
                for (int i = 0; i < count; ++i, ++x) put(x, y, four ? (i & 1 ? value & 15 : value >> 4) : unsigned(value));
                continue;
            }
            switch (value) {
            case 0:
                x = 0;
                ++y;
                break;
            case 1: return true;
            case 2: {
                const int dx = s.byte(), dy = s.byte();
                if (dy < 0) return fail(EndsEarly());
                x += unsigned(dx);
                y += unsigned(dy);
                break;
            }
            default: {
                // Literals are padded to an even number of bytes: 5 pixels of 4 bits take 3 bytes,
                // and 4 are read. The longest group, 255 pixels of 8 bits, just fills the 256
                // bytes of literal.
                const unsigned n = unsigned(value), bytes = four ? (n + 1) / 2 : n;
                unsigned char literal[256];
                if (!s.read(literal, (bytes + 1) & ~1u)) return fail(EndsEarly());
                for (unsigned i = 0; i < n; ++i, ++x)
                    put(x, y, four ? (i & 1 ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
            }
            }
        }
        return true;
    }

    // Each row is padded to 32 bits: 5 pixels of 24 bits are 120 bits, so 16 bytes.
    const uint64_t rowBytes = (w * bits_ + 31) / 32 * 4;
    // A file too short for all rows is refused before any pixel is written. Dividing avoids a
    // product that could overflow, the first test keeps the subtraction from wrapping, and h is
    // not 0 since readHeader refuses that.
    if (dataStart_ > s.size() || rowBytes > (s.size() - dataStart_) / h) return fail(EndsEarly());
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
    const Channel red(masks_[0]), green(masks_[1]), blue(masks_[2]), alpha(alphaMask_);
    s.seek(dataStart_);
    for (uint64_t y = 0; y < h; ++y) {
        if (!s.read(row.data(), size_t(rowBytes))) return fail(EndsEarly());
        uint32_t* d = outRow(y);
        const unsigned char* p = row.data();
        if (bits_ <= 8) {
            // The leftmost pixel sits in the highest bits: at 1 bit, x = 9 is in byte 1, shifted
            // down by 6.
            const unsigned perByte = 8 / bits_, mask = (1u << bits_) - 1;
            for (uint64_t x = 0; x < w; ++x)
                d[x] = colour((p[x / perByte] >> (8 - bits_ * (x % perByte + 1))) & mask);
        } else if (bits_ == 24) {
            for (uint64_t x = 0; x < w; ++x, p += 3)
                d[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        } else {
            const bool wide = bits_ == 32;
            for (uint64_t x = 0; x < w; ++x, p += bits_ / 8) {
                const uint32_t v = wide ? LE32(p) : LE16(p);
                // Without an alpha mask the pixel is opaque; with one, the stored alpha is used
                // even where it is 0.
                d[x] = (alphaMask_ ? alpha(v) : 0xFFu) << 24 | red(v) << 16 | green(v) << 8 | blue(v);
            }
        }
    }
    return true;
}
