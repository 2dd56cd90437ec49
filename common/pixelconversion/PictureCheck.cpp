/*
 * Looks for pictures that are cut short or damaged by walking their container structure, without
 * building a picture. PictureDamage picks a quick check by type name, and PictureDecodeFailure
 * goes deeper for PNG, with checksums and inflation. Each check reads through a ByteWindow and
 * answers with an empty string when it finds nothing wrong or cannot judge the format, otherwise
 * with a translated reason. PngChunkFilter is a read-only device that passes a PNG on without its
 * text, profile and oversized ancillary chunks. ReadJpegLayout counts scans and estimates the
 * coefficient memory a decode needs.
 */
#include "PictureCheck.h"

#include "ByteWindow.h"

#include <QCoreApplication>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

QString EndsEarly() { return QCoreApplication::translate("Image", "the file ends before its picture does"); }
QString FewerPixels()
{
    return QCoreApplication::translate("Image", "the file holds fewer pixels than its header says");
}
QString Damaged() { return QCoreApplication::translate("Image", "the picture's data is damaged"); }

uint32_t BE32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t LE16(const unsigned char* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t LE32(const unsigned char* p) { return LE16(p) | LE16(p + 2) << 16; }
// An unsigned value of `bytes` bytes in the given order.
uint64_t Value(const unsigned char* p, unsigned bytes, bool littleEndian)
{
    uint64_t v = 0;
    // The bytes 12 34 (hex) give 0x3412 in little-endian order and 0x1234 in big-endian order. At
    // most eight bytes fit the result.
    for (unsigned i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * (littleEndian ? i : bytes - 1 - i));
    return v;
}

// ---- PNG ---------------------------------------------------------------------------------------

const unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsType(const unsigned char* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

bool PngSignature(ByteWindow& s)
{
    unsigned char signature[8];
    return s.read(signature, 8) && std::memcmp(signature, kPngSignature, 8) == 0;
}

// Reads the next chunk's length and type into `head`: empty, else why the chunks end there.
QString PngChunkHead(ByteWindow& s, unsigned char (&head)[8])
{
    if (!s.read(head, 8)) return EndsEarly();
    // PNG limits a chunk length to 31 bits, so a set top bit means the header bytes are not a real
    // chunk header.
    return BE32(head) > 0x7FFFFFFFu ? Damaged() : QString();
}

// Every chunk lies within the file, the first is IHDR and one is IEND.
QString PngDamage(ByteWindow& s)
{
    if (!PngSignature(s)) return {};
    unsigned char head[8];
    for (bool first = true;; first = false) {
        const QString failure = PngChunkHead(s, head);
        if (!failure.isEmpty()) return failure;
        const uint32_t length = BE32(head);
        if (first && (!IsType(head + 4, "IHDR") || length != 13)) return Damaged();
        // The four extra bytes are the chunk's CRC. The skip comes before the IEND test, so a file
        // cut inside its last chunk is still reported.
        if (!s.skip(uint64_t(length) + 4)) return EndsEarly();
        if (IsType(head + 4, "IEND")) return {};
    }
}

// Filtered rows' bytes the image data of a w x h picture of `bitsPerPixel` inflates to.
uint64_t PngDataBytes(uint64_t w, uint64_t h, uint64_t bitsPerPixel, bool interlaced)
{
    // Each row has one filter byte before its packed pixels: 10 pixels of 1 bit take 1 + 2 = 3
    // bytes. A pass without columns or rows has no filter bytes either, hence the zero.
    auto rows = [&](uint64_t pw, uint64_t ph) { return pw && ph ? ph * (1 + (pw * bitsPerPixel + 7) / 8) : 0; };
    if (!interlaced) return rows(w, h);
    // Adam7 passes as first column, first row, column step and row step. In the second pass a
    // picture 5 wide has (5 - 4 + 7) / 8 = 1 column, and one 4 wide has none.
    static const unsigned kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    uint64_t total = 0;
    for (const auto& p : kPasses)
        total += rows(w > p[0] ? (w - p[0] + p[2] - 1) / p[2] : 0, h > p[1] ? (h - p[1] + p[3] - 1) / p[3] : 0);
    return total;
}

// Checks each chunk's CRC and inflates the image data up to the length the header asks for.
QString PngDecodeFailure(ByteWindow& s)
{
    if (!PngSignature(s)) return {};
    z_stream z{};
    // Without a working inflater nothing can be said about the file, so the answer is empty rather
    // than a failure.
    if (inflateInit(&z) != Z_OK) return {};
    // Releases the inflater on each of the returns below.
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&z};
    constexpr size_t kPart = 64 * 1024;  // read, and inflated, at a time
    std::unique_ptr<unsigned char[]> in(new unsigned char[kPart]), out(new unsigned char[kPart]);
    uint64_t expected = 0, produced = 0;
    bool streamEnded = false, header = false;
    unsigned char head[8];
    for (;;) {
        const QString failure = PngChunkHead(s, head);
        if (!failure.isEmpty()) return failure;
        uint64_t length = BE32(head);
        const bool idat = IsType(head + 4, "IDAT"), ihdrChunk = IsType(head + 4, "IHDR");
        if (idat && !header) return Damaged();
        // A PNG checksum covers the type and the data but not the length, so it starts with the
        // four type bytes and grows with each part read.
        uLong crc = crc32(0, head + 4, 4);
        unsigned char ihdr[13];
        size_t ihdrAt = 0;
        while (length) {
            const size_t part = size_t(std::min<uint64_t>(length, kPart));
            if (!s.read(in.get(), part)) return EndsEarly();
            length -= part;
            crc = crc32(crc, in.get(), uInt(part));
            if (ihdrChunk) {
                // Takes only the 13 bytes the header has; if the chunk is longer, further bytes
                // count for the CRC alone.
                const size_t n = std::min(part, sizeof ihdr - ihdrAt);
                std::memcpy(ihdr + ihdrAt, in.get(), n);
                ihdrAt += n;
            }
            // Once enough bytes are produced or the zlib stream has ended, later image data is
            // still read for its CRC but no longer inflated.
            if (!idat || streamEnded || produced >= expected) continue;
            z.next_in = in.get();
            z.avail_in = uInt(part);
            while (z.avail_in && !streamEnded && produced < expected) {
                // The same output buffer is overwritten in each round, because only the number of
                // bytes matters. Z_BUF_ERROR means no progress was possible this time and is not
                // damage.
                z.next_out = out.get();
                z.avail_out = uInt(kPart);
                const int r = inflate(&z, Z_NO_FLUSH);
                produced += kPart - z.avail_out;
                if (r == Z_STREAM_END) streamEnded = true;
                else if (r != Z_OK && r != Z_BUF_ERROR) return Damaged();
            }
        }
        unsigned char stored[4];
        if (!s.read(stored, 4)) return EndsEarly();
        if (BE32(stored) != uint32_t(crc)) return Damaged();
        if (ihdrChunk && ihdrAt == 13) {
            // Samples per pixel by PNG colour type, with zero for the undefined types 1 and 5,
            // which end the check without a verdict. Depth 8 with type 6 gives 32 bits a pixel, so
            // 100 x 10 pixels without interlacing must inflate to 10 x (1 + 400) = 4010 bytes.
            static const unsigned kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
            const unsigned depth = ihdr[8], colour = ihdr[9];
            if (colour > 6 || !kChannels[colour]) return {};
            expected = PngDataBytes(BE32(ihdr), BE32(ihdr + 4), uint64_t(depth) * kChannels[colour], ihdr[12] != 0);
            header = true;
        }
        // The byte count is judged only at IEND, since the image data may be spread over many IDAT
        // chunks.
        if (IsType(head + 4, "IEND")) return header && produced < expected ? FewerPixels() : QString();
    }
}

bool TextOrProfile(const unsigned char* type)
{
    return IsType(type, "tEXt") || IsType(type, "zTXt") || IsType(type, "iTXt") || IsType(type, "iCCP");
}

// ---- BMP ---------------------------------------------------------------------------------------

// Walks run-length coded rows (8 or 4 bits a pixel) to the end-of-picture code or the last row.
QString BmpRunsDamage(ByteWindow& s, uint64_t rows, bool fourBits)
{
    uint64_t y = 0;
    for (;;) {
        const int count = s.byte(), value = s.byte();
        if (value < 0) return EndsEarly();
        // A count above zero repeats the value byte, so the pair is complete. A zero count makes
        // the value an escape: end of row, end of picture, a move, or that many literal pixels.
        if (count > 0) continue;
        switch (value) {
        case 0:
            if (++y >= rows) return {};
            break;
        case 1: return {};
        case 2: {
            // A move has a column step and a row step. The column step is dropped because only
            // rows are tracked here.
            s.byte();
            const int dy = s.byte();
            if (dy < 0) return EndsEarly();
            y += unsigned(dy);
            if (y >= rows) return {};
            break;
        }
        default: {
            // Literal pixels are padded to an even number of bytes. Five pixels of 4 bits take 3
            // bytes and skip 4; five of 8 bits take 5 and skip 6.
            const uint64_t bytes = fourBits ? (unsigned(value) + 1) / 2 : unsigned(value);
            if (!s.skip((bytes + 1) & ~uint64_t(1))) return EndsEarly();
        }
        }
    }
}

QString BmpDamage(ByteWindow& s)
{
    unsigned char head[14 + 40];
    if (!s.read(head, 14) || head[0] != 'B' || head[1] != 'M') return {};
    const uint32_t dataOffset = LE32(head + 10);
    if (!s.read(head + 14, 4)) return EndsEarly();
    const uint32_t infoSize = LE32(head + 14);
    uint64_t width, height;
    unsigned bits, compression = 0, colours = 0, entry = 4;
    // The old 12-byte header has 16-bit sizes and palette entries of three bytes instead of four.
    if (infoSize == 12) {
        if (!s.read(head + 18, 8)) return EndsEarly();
        width = LE16(head + 18);
        height = LE16(head + 20);
        bits = LE16(head + 24);
        entry = 3;
    } else if (infoSize >= 40 && infoSize <= 124) {
        if (!s.read(head + 18, 36)) return EndsEarly();
        const int32_t w = int32_t(LE32(head + 18)), h = int32_t(LE32(head + 22));
        if (w <= 0 || h == 0 || h == INT32_MIN) return {};
        width = uint64_t(w);
        // A negative height marks rows stored top first; only its magnitude matters for the amount
        // of data.
        height = uint64_t(h < 0 ? -int64_t(h) : h);
        bits = LE16(head + 28);
        compression = LE32(head + 30);
        colours = LE32(head + 46);
    } else {
        return {};
    }
    if (!width || !height) return {};
    uint64_t headerEnd = 14 + uint64_t(infoSize);
    if (infoSize == 40 && compression == 3) headerEnd += 12;  // the colour masks
    if (infoSize == 40 && compression == 6) headerEnd += 16;  // and the alpha mask
    if (bits <= 8) {
        // A colour count of zero means the full palette: 8 bits a pixel give 256 entries, or 1024
        // bytes at four bytes each.
        const uint64_t entries = colours ? colours : uint64_t(1) << bits;
        if (entries > 256) return {};
        headerEnd += entries * entry;
    }
    if (headerEnd > s.size()) return EndsEarly();
    // Pixels follow the palette, or start further on where the file header says so.
    const uint64_t start = std::max<uint64_t>(dataOffset, headerEnd);
    if ((compression == 0 || compression == 3) && (bits == 1 || bits == 4 || bits == 8 || bits == 16 ||
                                                   bits == 24 || bits == 32)) {
        // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits and take 16 bytes. With
        // both sides below 2^31 and at most 32 bits a pixel, the sum on the next line stays within
        // 64 bits.
        const uint64_t rowBytes = (width * bits + 31) / 32 * 4;
        return start + rowBytes * height > s.size() ? EndsEarly() : QString();
    }
    if ((compression == 1 && bits == 8) || (compression == 2 && bits == 4)) {
        if (start >= s.size()) return EndsEarly();
        s.seek(start);
        return BmpRunsDamage(s, height, compression == 2);
    }
    return {};
}

// ---- GIF ---------------------------------------------------------------------------------------

// Skips data sub-blocks through their terminator; false when the file ends first.
bool SkipSubBlocks(ByteWindow& s)
{
    for (;;) {
        const int n = s.byte();
        if (n < 0) return false;
        if (n == 0) return true;
        if (!s.skip(unsigned(n))) return false;
    }
}

// Counts the pixels the LZW data of the first picture gives: the string length of each code,
// without the strings themselves.
QString GifPixelsDamage(ByteWindow& s, unsigned minimumCodeSize, uint64_t pixels)
{
    // Codes are at most 12 bits wide and the first ones are one bit wider than this size, which
    // sets the limit of 11.
    if (minimumCodeSize < 1 || minimumCodeSize > 11) return Damaged();
    const unsigned clear = 1u << minimumCodeSize, endCode = clear + 1;
    uint16_t lengths[4096];
    // Codes below the clear code stand for one pixel each; the lengths of the others are filled in
    // as the table grows.
    for (unsigned i = 0; i < 4096; ++i) lengths[i] = i < clear ? 1 : 0;
    unsigned size = minimumCodeSize + 1, next = clear + 2;
    int previous = -1;
    uint64_t count = 0;
    bool done = pixels == 0;
    uint32_t bits = 0;
    unsigned held = 0;
    for (;;) {
        const int n = s.byte();
        // Once all pixels are counted, a missing terminator or a cut tail no longer matters.
        if (n < 0) return done ? QString() : EndsEarly();
        if (n == 0) return done ? QString() : FewerPixels();
        if (done) {
            if (!s.skip(unsigned(n))) return QString();
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const int b = s.byte();
            if (b < 0) return done ? QString() : EndsEarly();
            if (done) continue;
            // At most 11 bits are left over from the loop below, so 32 bits have ample room for
            // the next byte.
            bits |= uint32_t(b) << held;
            held += 8;
            while (held >= size && !done) {
                const unsigned code = bits & ((1u << size) - 1);
                bits >>= size;
                held -= size;
                // The old lengths can stay in the array: a code above `next` is refused, and
                // entries below it have been written again since the clear.
                if (code == clear) {
                    size = minimumCodeSize + 1;
                    next = clear + 2;
                    previous = -1;
                    continue;
                }
                if (code == endCode) {
                    if (count < pixels) return FewerPixels();
                    done = true;
                    break;
                }
                unsigned length;
                // The first code after a clear has no predecessor to extend, so it must be a
                // single pixel and adds no table entry.
                if (previous < 0) {
                    if (code >= clear) return Damaged();
                    length = 1;
                } else {
                    // A code equal to `next` names the entry being made now: the previous string
                    // plus one pixel. With a minimum size of 2 (clear 4, end 5), the codes 1, 6, 7
                    // give lengths 1, 2, 3, six pixels in all.
                    if (code < next) length = lengths[code];
                    else if (code == next) length = lengths[previous] + 1u;
                    else return Damaged();
                    if (next < 4096) {
                        lengths[next] = uint16_t(lengths[previous] + 1u);
                        // The code width grows as soon as the next free code needs another bit,
                        // and stops at 12. A full table of 4096 entries stays as it is until a
                        // clear code.
                        if (++next == (1u << size) && size < 12) ++size;
                    }
                }
                count += length;
                previous = int(code);
                if (count >= pixels) done = true;
            }
        }
    }
}

QString GifDamage(ByteWindow& s)
{
    unsigned char head[13];
    if (!s.read(head, 6) || (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0)) return {};
    if (!s.read(head + 6, 7)) return EndsEarly();
    // The low three bits give the palette size: 7 means 3 << 8 = 768 bytes, that is 256 colours of
    // three bytes.
    if ((head[10] & 0x80) && !s.skip(3u << ((head[10] & 7) + 1))) return EndsEarly();
    for (;;) {
        const int block = s.byte();
        if (block < 0) return EndsEarly();
        if (block == 0x21) {
            // An extension is one label byte followed by sub-blocks; its content has no bearing on
            // the pixels counted.
            if (s.byte() < 0 || !SkipSubBlocks(s)) return EndsEarly();
        } else if (block == 0x2C) {
            unsigned char image[9];
            if (!s.read(image, 9)) return EndsEarly();
            if ((image[8] & 0x80) && !s.skip(3u << ((image[8] & 7) + 1))) return EndsEarly();
            const int codeSize = s.byte();
            if (codeSize < 0) return EndsEarly();
            // The check ends with the first picture, so later frames of an animation are not
            // looked at.
            return GifPixelsDamage(s, unsigned(codeSize), uint64_t(LE16(image + 4)) * LE16(image + 6));
        } else {
            return {};  // the trailer before any picture, or no GIF block: the toolkit's to judge
        }
    }
}

// ---- TIFF --------------------------------------------------------------------------------------

unsigned TiffTypeBytes(unsigned type)
{
    // Bytes of one value by TIFF field type. Zero marks a type with no known size, which callers
    // must test before dividing by it.
    static const unsigned kBytes[19] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
    return type < 19 ? kBytes[type] : 0;
}

struct TiffEntry {
    bool present = false;
    unsigned type = 0;
    uint64_t count = 0;
    unsigned char field[8] = {};  // the value or the offset of the values
};

// The strips' (or tiles') offsets and lengths lie within the file, and so do the data they give;
// uncompressed strips hold every row.
QString TiffDamage(ByteWindow& s)
{
    unsigned char head[16];
    if (!s.read(head, 8)) return {};
    const bool little = head[0] == 'I' && head[1] == 'I';
    if (!little && !(head[0] == 'M' && head[1] == 'M')) return {};
    const unsigned version = unsigned(Value(head + 2, 2, little));
    if (version != 42 && version != 43) return {};
    // Version 43 is BigTIFF, with a 64-bit directory offset, an 8-byte entry count, 20-byte
    // entries and 8-byte value fields.
    const bool big = version == 43;
    uint64_t directory;
    if (big) {
        if (!s.read(head + 8, 8)) return EndsEarly();
        directory = Value(head + 8, 8, little);
    } else {
        directory = Value(head + 4, 4, little);
    }
    const unsigned countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12, fieldBytes = big ? 8 : 4;
    unsigned char countField[8];
    if (directory > s.size()) return EndsEarly();
    s.seek(directory);
    if (!s.read(countField, countBytes)) return EndsEarly();
    const uint64_t entries = Value(countField, countBytes, little);
    // Dividing the bytes left keeps a huge entry count from overflowing a product: 100 bytes left
    // allow 8 classic entries of 12 bytes.
    if (entries > s.left() / entryBytes) return EndsEarly();
    TiffEntry offsets, lengths, tileOffsets, tileLengths;
    uint64_t values[300] = {};  // the first value of the baseline tags read below
    for (uint64_t i = 0; i < entries; ++i) {
        unsigned char e[20];
        if (!s.read(e, entryBytes)) return EndsEarly();
        const unsigned tag = unsigned(Value(e, 2, little));
        TiffEntry entry;
        entry.present = true;
        entry.type = unsigned(Value(e + 2, 2, little));
        entry.count = Value(e + 4, big ? 8 : 4, little);
        std::memcpy(entry.field, e + (big ? 12 : 8), fieldBytes);
        // Tags 273 and 279 are the strip offsets and byte counts, 324 and 325 those of tiles. They
        // are kept as entries because their arrays can be long.
        if (tag == 273) offsets = entry;
        else if (tag == 279) lengths = entry;
        else if (tag == 324) tileOffsets = entry;
        else if (tag == 325) tileLengths = entry;
        else if (tag < 300 && entry.count >= 1 && (entry.type == 3 || entry.type == 4)) {
            // In place where one value fits; BitsPerSample of several is read as the first.
            const unsigned bytes = TiffTypeBytes(entry.type);
            // A classic field has 4 bytes: one 16-bit value sits in it, but three of them take 6
            // bytes, so the field then holds their offset.
            if (entry.count * bytes <= fieldBytes) {
                values[tag] = Value(entry.field, bytes, little);
            } else {
                const uint64_t at = Value(entry.field, fieldBytes, little);
                unsigned char first[4];
                const uint64_t back = s.pos();
                s.seek(at);
                if (!s.read(first, bytes)) return EndsEarly();
                // Entries are read one after another, so the position must return to the next
                // entry after this detour.
                s.seek(back);
                values[tag] = Value(first, bytes, little);
            }
        }
    }
    // When both kinds are present, the tile arrays are used and the strips are ignored.
    const bool tiled = tileOffsets.present;
    const TiffEntry& where = tiled ? tileOffsets : offsets;
    const TiffEntry& howMuch = tiled ? tileLengths : lengths;
    if (!where.present || !howMuch.present || where.count != howMuch.count || !where.count) return {};
    const unsigned whereBytes = TiffTypeBytes(where.type), howMuchBytes = TiffTypeBytes(howMuch.type);
    if (!whereBytes || !howMuchBytes || whereBytes == 1 || howMuchBytes == 1) return {};
    // Each array in place or at its offset, wholly within the file.
    auto arrayAt = [&](const TiffEntry& a, unsigned bytes, uint64_t& at) {
        // This bound comes first so that the products below cannot overflow.
        if (a.count > s.size() / bytes) return false;
        if (a.count * bytes <= fieldBytes) {
            // Marks values held in the entry's own field. A real offset cannot be mistaken for it,
            // as it must not exceed the file size.
            at = UINT64_MAX;
            return true;
        }
        at = Value(a.field, fieldBytes, little);
        return at <= s.size() && a.count * bytes <= s.size() - at;
    };
    uint64_t whereAt, howMuchAt;
    if (!arrayAt(where, whereBytes, whereAt) || !arrayAt(howMuch, howMuchBytes, howMuchAt)) return EndsEarly();
    // Both arrays are read 512 values at a time into fixed buffers of 4096 bytes, so the strip
    // count does not affect memory use.
    constexpr uint64_t kBatch = 512;
    unsigned char a[kBatch * 8], b[kBatch * 8];
    uint64_t total = 0;
    for (uint64_t done = 0; done < where.count; done += kBatch) {
        const uint64_t n = std::min(kBatch, where.count - done);
        auto fetch = [&](const TiffEntry& e, unsigned bytes, uint64_t at, unsigned char* out) {
            if (at == UINT64_MAX) {
                std::memcpy(out, e.field, size_t(n * bytes));
                return true;
            }
            // The two arrays are read in turn through one window, so each batch has to seek to its
            // own place.
            s.seek(at + done * bytes);
            return s.read(out, size_t(n * bytes));
        };
        if (!fetch(where, whereBytes, whereAt, a) || !fetch(howMuch, howMuchBytes, howMuchAt, b)) return EndsEarly();
        for (uint64_t i = 0; i < n; ++i) {
            const uint64_t at = Value(a + i * whereBytes, whereBytes, little);
            const uint64_t length = Value(b + i * howMuchBytes, howMuchBytes, little);
            // Subtracting from the size, after the offset is known to be within it, avoids the
            // overflow that adding offset and length could cause.
            if (at > s.size() || length > s.size() - at) return EndsEarly();
            total += length;
        }
    }
    // Uncompressed strips of interleaved samples (not subsampled): each row's bytes, every row.
    const uint64_t width = values[256], height = values[257];
    // An absent tag reads as zero here and takes the TIFF default of 1.
    const uint64_t bitsPerSample = values[258] ? values[258] : 1, samples = values[277] ? values[277] : 1;
    const uint64_t compression = values[259] ? values[259] : 1;
    // The bounds keep the product below 2^57. For 100 x 50 pixels with three samples of 8 bits,
    // the strips must total at least 300 x 50 = 15000 bytes.
    if (!tiled && compression == 1 && values[284] != 2 && values[262] != 6 && width && height &&
        bitsPerSample <= 64 && samples <= 64 && width <= (uint64_t(1) << 24) && height <= (uint64_t(1) << 24) &&
        total < (width * bitsPerSample * samples + 7) / 8 * height)
        return FewerPixels();
    return {};
}

// ---- TGA ---------------------------------------------------------------------------------------

// Uncompressed true-colour pictures: the header, the ID and every pixel row.
QString TgaDamage(ByteWindow& s)
{
    unsigned char head[18];
    if (!s.read(head, 18)) return {};
    const unsigned type = head[2], depth = head[16];
    if (head[1] != 0 || (type != 2 && type != 3) || (depth != 24 && depth != 32)) return {};
    const uint64_t pixels = uint64_t(LE16(head + 12)) * LE16(head + 14);
    // A 640 x 480 picture of 24 bits without an ID needs 18 + 921600 bytes.
    return 18 + uint64_t(head[0]) + pixels * (depth / 8) > s.size() ? EndsEarly() : QString();
}

// ---- JPEG --------------------------------------------------------------------------------------

bool IsFrameMarker(int m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// The coefficient blocks the decoder keeps per component, each padded to whole MCUs as its
// whole-image buffers are.
uint64_t CoefficientBytes(unsigned width, unsigned height, const unsigned char* components, unsigned count)
{
    // The largest sampling factors over all components set the size of an MCU, so they are found
    // before any component is measured.
    unsigned hMax = 1, vMax = 1;
    for (unsigned c = 0; c < count; ++c) {
        hMax = std::max(hMax, unsigned(components[3 * c + 1] >> 4));
        vMax = std::max(vMax, unsigned(components[3 * c + 1] & 15));
    }
    uint64_t total = 0;
    for (unsigned c = 0; c < count; ++c) {
        // A sampling factor of zero counts as one, since the rounding below divides by it.
        const uint64_t h = std::max(1u, unsigned(components[3 * c + 1] >> 4));
        const uint64_t v = std::max(1u, unsigned(components[3 * c + 1] & 15));
        const uint64_t across = (uint64_t(width) * h + 8 * hMax - 1) / (8 * hMax);
        const uint64_t down = (uint64_t(height) * v + 8 * vMax - 1) / (8 * vMax);
        // A block is 64 coefficients of two bytes. For 100 x 100 pixels with 2 x 2 luma and two 1
        // x 1 chroma components, luma needs 13 blocks across, padded to 14, so 14 x 14 x 128 =
        // 25088 bytes. Each chroma plane takes 7 x 7 x 128 = 6272, for a total of 37632.
        total += (across + h - 1) / h * h * ((down + v - 1) / v * v) * 128;
    }
    return total;
}

}  // namespace

QString PictureUnreadable(const QString& why)
{
    return QCoreApplication::translate("Image", "the picture could not be read (%1)").arg(why);
}

QString PictureEndsEarly() { return EndsEarly(); }

// A type not listed here gets an empty answer, which therefore means "nothing found" and not
// "whole".
QString PictureDamage(QIODevice& file, const QByteArray& type)
{
    ByteWindow s(file);
    if (type == "png") return PngDamage(s);
    if (type == "bmp") return BmpDamage(s);
    if (type == "gif") return GifDamage(s);
    if (type == "tiff") return TiffDamage(s);
    if (type == "tga") return TgaDamage(s);
    return {};
}

QString PictureDecodeFailure(QIODevice& file, const QByteArray& type)
{
    ByteWindow s(file);
    if (type == "png") return PngDecodeFailure(s);
    return {};
}

PngChunkFilter::PngChunkFilter(QIODevice* source) : source_(source) { open(QIODevice::ReadOnly); }

qint64 PngChunkFilter::bytesAvailable() const
{
    // Until the end is reached one byte more than the known rest is reported, because between two
    // chunks both counts are zero and QIODevice would otherwise take the device to be at its end.
    return QIODevice::bytesAvailable() + (ended_ ? 0 : qint64(headLeft_) + qint64(bodyLeft_) + 1);
}

bool PngChunkFilter::nextChunk()
{
    for (;;) {
        const bool signature = !started_;
        started_ = true;
        const qint64 n = source_->read(head_, 8);
        if (n <= 0) return false;
        // The signature, a cut header or a chunk kept: handed out as read.
        std::memmove(head_ + 8 - n, head_, size_t(n));
        // The bytes sit at the end of head_, where readData expects them: a cut header of 3 bytes
        // starts at head_ + 5, which is head_ + 8 - headLeft_.
        headLeft_ = int(n);
        if (signature || n < 8) return true;
        const unsigned char* h = reinterpret_cast<const unsigned char*>(head_);
        const uint64_t length = BE32(h);
        // PNG marks an ancillary chunk by a lower-case first letter, which is bit 0x20 of that
        // byte.
        const bool ancillary = (h[4] & 0x20) != 0;
        // Transparency changes the pixels: it is kept (the reader refuses one of the wrong length).
        if (!ancillary || IsType(h + 4, "tRNS") ||
            !(TextOrProfile(h + 4) || length > kMaxAncillaryBytes || ancillaryKept_ + length > kMaxAncillaryTotal)) {
            // A kept tRNS chunk counts towards the total as well, although the total can never
            // drop it.
            if (ancillary) ancillaryKept_ += length;
            // The CRC follows the body and is passed on unchanged with it.
            bodyLeft_ = length + 4;
            last_ = IsType(h + 4, "IEND");
            return true;
        }
        // Nothing of a dropped chunk is handed out. Its body and CRC are skipped in the source and
        // the loop looks at the next header.
        headLeft_ = 0;
        if (source_->skip(qint64(length) + 4) != qint64(length) + 4) return false;
    }
}

qint64 PngChunkFilter::readData(char* data, qint64 maxSize)
{
    qint64 done = 0;
    // One call may span several chunks. Header bytes go first, then the body straight from the
    // source, and only when both are used up is the next chunk fetched.
    while (done < maxSize && !ended_) {
        if (headLeft_) {
            const int n = int(std::min<qint64>(headLeft_, maxSize - done));
            std::memcpy(data + done, head_ + 8 - headLeft_, size_t(n));
            headLeft_ -= n;
            done += n;
        } else if (bodyLeft_) {
            const qint64 n = source_->read(data + done, qint64(std::min<uint64_t>(bodyLeft_, uint64_t(maxSize - done))));
            if (n <= 0) {
                // A source that ends or fails inside a chunk ends this device too; the bytes
                // gathered so far are still returned.
                ended_ = true;
                break;
            }
            bodyLeft_ -= uint64_t(n);
            done += n;
        } else if (last_ || !nextChunk()) {
            // IEND is tested only after its header and CRC have gone out, so whatever follows it
            // in the source is not passed on.
            ended_ = true;
        }
    }
    return done;
}

// Reports no errors: when the stream ends or stops making sense, the walk stops and what was
// gathered so far is returned.
JpegLayout ReadJpegLayout(QIODevice& file)
{
    ByteWindow s(file);
    JpegLayout layout;
    if (s.byte() != 0xFF || s.byte() != 0xD8) return layout;
    unsigned char frame[6 + 3 * 255];
    unsigned components = 0;
    bool framed = false;  // a frame header was read
    unsigned width = 0, height = 0;
    bool progressive = false;
    for (;;) {
        // The next marker: in a scan's entropy-coded data the first 0xFF not followed by a zero
        // byte or a restart code; between segments, past any stray bytes.
        if (!s.find(0xFF)) break;
        s.skip(1);
        int m;
        // Any number of 0xFF fill bytes may stand before the marker code.
        do m = s.byte();
        while (m == 0xFF);
        if (m < 0) break;
        // These codes have no length field: a stuffed zero, the restart markers, 0x01 and a
        // repeated start of image. Reading a length after them would lose the place.
        if (m == 0x00 || (m >= 0xD0 && m <= 0xD7) || m == 0x01 || m == 0xD8) continue;
        if (m == 0xD9) break;
        unsigned char lengthBytes[2];
        if (!s.read(lengthBytes, 2)) break;
        // The length includes its own two bytes, so less than 2 is impossible and the payload is
        // length - 2.
        const unsigned length = unsigned(lengthBytes[0]) << 8 | lengthBytes[1];
        if (length < 2) break;
        if (IsFrameMarker(m) && !framed) {
            const unsigned n = std::min<unsigned>(length - 2, sizeof frame);
            if (n < 6 || !s.read(frame, n)) break;
            // The component count is limited to what was really read: a length of 17 leaves 15
            // bytes, room for (15 - 6) / 3 = 3 components.
            components = std::min<unsigned>(frame[5], (n - 6) / 3);
            if (!components) break;
            framed = true;
            height = unsigned(frame[1]) << 8 | frame[2];
            width = unsigned(frame[3]) << 8 | frame[4];
            progressive = m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
            s.skip(length - 2 - n);
            continue;
        }
        if (!s.skip(length - 2)) break;
        // Only the scan's header is skipped here; the marker search above passes over its coded
        // data. Stopping beyond the limit bounds the work, and the count is then one above
        // kMaxScans.
        if (m == 0xDA && ++layout.scans > JpegLayout::kMaxScans) break;
    }
    // A sequential picture in a single scan can be decoded row by row, so no whole-picture
    // coefficient store is counted for it.
    if (framed && (progressive || layout.scans > 1))
        layout.coefficientBytes = CoefficientBytes(width, height, frame + 6, components);
    return layout;
}
