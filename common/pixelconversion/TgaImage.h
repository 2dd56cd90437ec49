// Decoder of uncompressed true-colour TGA files (24 and 32 bits per pixel) held in memory, into
// 32-bit pixels A << 24 | R << 16 | G << 8 | B (bytes B, G, R, A) with the top row first and each
// row's leftmost pixel first, whichever corner the descriptor says the file starts in.
// Run-length-encoded files are recognised and refused.
#pragma once

#include <cstdint>

class TgaImage {
public:
    // Largest width or height decoded.
    static constexpr unsigned kMaxDimension = 16384;

    TgaImage() = default;
    virtual ~TgaImage();
    TgaImage(const TgaImage&) = delete;
    TgaImage& operator=(const TgaImage&) = delete;

    static unsigned headerSize() { return 18; }

    // Checks the header and takes width, height and alpha from it; the pixels are untouched.
    // Run-length-encoded types pass this check.
    bool setImageDataHeaderOnly(const unsigned char* data, unsigned length);
    // Checks the header and decodes the pixels. Refuses run-length encoding, dimensions above
    // kMaxDimension and data shorter than the header, the ID and the pixel rows need; after a
    // refusal past the header check no pixels are held.
    bool setImageData(const unsigned char* data, unsigned length);

    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    bool hasAlpha() const { return hasAlpha_; }
    // The last header checked names a run-length-encoded type.
    bool runLengthEncoded() const { return runLengthEncoded_; }
    // width() * height() pixels, owned by the decoder; null when none are held.
    const uint32_t* pixelDataARGB() const { return pixels_; }

private:
    bool checkHeader(const unsigned char* data, unsigned length);
    void freePixels();

    uint32_t* pixels_ = nullptr;
    unsigned width_ = 0;
    unsigned height_ = 0;
    bool hasAlpha_ = false;
    bool runLengthEncoded_ = false;
};
