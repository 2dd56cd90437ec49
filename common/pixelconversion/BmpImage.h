// Decoder of BMP files read from a random-access device, into 32-bit pixels
// A << 24 | R << 16 | G << 8 | B (bytes B, G, R, A) with the top row first.
// Headers: the 12-byte core (OS/2 1.x) header, OS/2 2.x's 16- and 64-byte ones, the 40-byte one
// (with 3 colour masks after it for bit fields, 4 for alpha bit fields), the 52- and 56-byte ones
// (colour masks; alpha mask) and the V4 (108) and V5 (124) headers; rows bottom-up or, under a
// negative height, top-down.
// Pixels: 1, 2, 4 and 8 bits through the palette (indices past it are black), 8-bit and 4-bit
// run-length coding (pixels the runs skip take palette entry 0), 24 bits, and 16 and 32 bits
// through colour masks: 5-5-5 and 8-8-8 without bit fields (a 32-bit pixel's fourth byte is
// unused), else any contiguous masks, an alpha mask included. Each masked channel is widened to
// 0..255 (up to 8 bits by repeating its bits, wider ones rounded), so a full channel is 255.
// Not read, refused with a reason that names it: other header sizes, other bit depths, JPEG, PNG
// or CMYK content and OS/2's Huffman and 24-bit run codings. Every length is checked against the
// device before it is read. Any thread, one decoder per thread.
#pragma once

#include <QIODevice>
#include <QString>

#include <cstdint>

class BmpImage {
public:
    // Reads the headers from the start of `file`; false with error() when the file is no BMP
    // read here (the error names what is not read) or its header is damaged.
    bool readHeader(QIODevice& file);
    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    bool hasAlpha() const { return alphaMask_ != 0; }
    // After readHeader: decodes the pixels into `out`, width() * height() of them; false with
    // error() when the file ends before its picture does.
    bool decode(QIODevice& file, uint32_t* out);
    QString error() const { return error_; }

private:
    bool fail(const QString& why);

    unsigned width_ = 0;
    unsigned height_ = 0;
    unsigned bits_ = 0;
    unsigned compression_ = 0;  // 0 none, 1 8-bit runs, 2 4-bit runs, 3 colour masks
    bool topDown_ = false;
    uint64_t dataStart_ = 0;
    uint32_t masks_[3] = {};  // red, green, blue
    uint32_t alphaMask_ = 0;
    uint32_t palette_[256] = {};
    unsigned paletteSize_ = 0;
    QString error_;
};
