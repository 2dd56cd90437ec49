// The control program's still-image buffer: loads a picture file (TGA and BMP by our own decoders,
// other formats through the toolkit after a walk over the file's structure, a JPEG also read
// through by libjpeg for damage) as 32-bit pixels, scales it with the aspect ratio kept and
// converts it into the switcher's pixel formats.
// Every operation that fails leaves the image as it was.
#pragma once

#include <QIODevice>
#include <QString>

#include "PixelConversion.h"

class Image {
public:
    // Switcher pixel format codes.
    static constexpr unsigned kFormatARGB = Vyn::PixelConversion::FourCC("argb");
    static constexpr unsigned kFormatXRGB = Vyn::PixelConversion::FourCC("xrgb");
    static constexpr unsigned kFormat2vuy = Vyn::PixelConversion::FourCC("2vuy");
    static constexpr unsigned kFormatYUVA = Vyn::PixelConversion::FourCC("yuva");
    // Limits on what is loaded: pixels per side and bytes of a file.
    static constexpr unsigned kMaxDimension = 16384;
    static constexpr qint64 kMaxFileBytes = qint64(512) << 20;
    // Memory that picture files being loaded may take at once, in this process: a load reserves
    // its peak (the decoded picture, its conversion and the copy kept, 12 bytes a pixel; for TGA
    // the file and 8 bytes a pixel; for BMP, decoded into the copy kept, 4 bytes a pixel; for a
    // progressive or multi-scan JPEG also its coefficients, 2 bytes a sample at full size) from
    // the header's size before it decodes, and waits while other loads hold the rest. It holds a
    // 7680 x 4320 picture with a kept copy of another beside it; a picture whose peak alone is
    // over it (more than about 55.9 million pixels) is refused unread, except a JPEG, which is
    // decoded at a reduced size (1/2, 1/4, 1/8) when its full size is more than the fit box asks
    // for or than the budget holds. The copy a loaded image keeps stays reserved until it is
    // replaced (resize, convert) or the image goes.
    static constexpr uint64_t kLoadBudgetBytes = uint64_t(640) << 20;
    // Pixels at most in a picture decoded at its full size (all formats but JPEG).
    static constexpr uint64_t kMaxDecodedPixels = kLoadBudgetBytes / 12;
    // The longest a load waits for its share before it is refused.
    static constexpr int kLoadWaitMs = 60000;

    Image() = default;
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    bool valid() const { return valid_; }
    unsigned format() const { return format_; }
    unsigned width() const { return width_; }
    unsigned height() const { return height_; }
    unsigned stride() const { return stride_; }
    const unsigned char* data() const { return data_; }

    // Copies height x stride bytes of raw pixels. Refuses zero or oversized dimensions, a stride
    // smaller than a row of the format and a null buffer.
    bool load(unsigned format, unsigned width, unsigned height, unsigned stride, const unsigned char* bytes);
    // Reads a picture file: "tga" files (any case of the suffix) by the TGA decoder, BMP content by
    // the BMP decoder, every other file by the toolkit's reader. A TGA or BMP of a kind the
    // decoders do not read is refused with a reason that names it ("only uncompressed 24- and
    // 32-bit TGA pictures without a colour map are read"). Opaque pictures load as "xrgb", others as "argb". Only a
    // regular file is opened, and only a picture within the load budget is decoded. With a fit
    // box, a JPEG larger than the box is decoded at the smallest reduced size that still covers
    // the picture's fit into the box (the caller scales the rest). A file of any type that ends
    // before its picture does, or whose header claims more pixels than its data holds, is refused
    // before it is decoded (the toolkit's GIF reader would fill the gap with black), and
    // so is a JPEG whose data is corrupt or which has more scans than any encoder writes. A PNG's
    // text chunks and large ancillary chunks are skipped unread. On failure error() says why.
    bool load(const QString& path, unsigned fitWidth = 0, unsigned fitHeight = 0);
    // Why the last load failed, in the user's words ("the file holds no picture", "TIFF pictures
    // cannot be read here" where the toolkit has no reader of the file's type); empty after a load
    // that succeeded.
    QString error() const { return error_; }
    // Bytes of the load budget held now by loads and loaded images (tests).
    static uint64_t loadBudgetHeld();
    // Writes an "argb" or "xrgb" image; the file format follows the path's suffix.
    bool save(const QString& path) const;
    // Converts to another switcher format in the given colour space.
    bool convert(unsigned format, Vyn::PixelConversion::Colorspace colorspace);
    // Scales an "argb" or "xrgb" image, keeping the aspect ratio (letterbox or pillarbox).
    bool resize(unsigned width, unsigned height);

    // The library format with the memory layout of a switcher format.
    static bool toVynFormat(unsigned switcherFormat, Vyn::PixelConversion::PixelFormat& libraryFormat);
    // Row bytes of `width` pixels of a switcher format (whole pixel pairs for "2vuy" and
    // "yuva"); 0 for formats outside the table.
    static uint64_t rowBytes(unsigned switcherFormat, unsigned width);

private:
    void adopt(unsigned char* bytes, unsigned format, unsigned width, unsigned height, unsigned stride);
    bool loadTga(const QString& path);
    bool loadBmp(QIODevice& file);
    bool fail(const QString& why);

    bool valid_ = false;
    unsigned format_ = 0;
    unsigned width_ = 0;
    unsigned height_ = 0;
    unsigned stride_ = 0;
    unsigned char* data_ = nullptr;
    uint64_t reserved_ = 0; // of the load budget, held for data_
    QString error_;
};
