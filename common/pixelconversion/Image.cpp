#include "Image.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "BmpImage.h"
#include "ImageResizer.h"
#include "IxorConversion.h"
#include "JpegDamage.h"
#include "PictureCheck.h"
#include "TgaImage.h"
#include "VynCommonQt.h"

using Vyn::PixelConversion::Colorspace;
using Vyn::PixelConversion::PixelFormat;

namespace {

unsigned char* Allocate(uint64_t bytes)
{
    if (bytes == 0 || bytes > uint64_t(SIZE_MAX)) return nullptr;
    return new (std::nothrow) unsigned char[size_t(bytes)];
}

bool SizeOk(uint64_t width, uint64_t height)
{
    return width > 0 && height > 0 && width <= Image::kMaxDimension && height <= Image::kMaxDimension;
}

// The process's load budget: bytes taken by loads and loaded images.
class LoadBudget {
public:
    static LoadBudget& instance()
    {
        static LoadBudget budget;
        return budget;
    }
    // False when `bytes` does not come free within the wait.
    bool take(uint64_t bytes)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::milliseconds(Image::kLoadWaitMs),
                               [&] { return held_ + bytes <= Image::kLoadBudgetBytes; }))
            return false;
        held_ += bytes;
        return true;
    }
    void give(uint64_t bytes)
    {
        if (!bytes) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ -= std::min(bytes, held_);
        }
        changed_.notify_all();
    }
    uint64_t held()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t held_ = 0;
};

// A share of the load budget for one load; what is not handed to the image goes back at the end.
class LoadShare {
public:
    LoadShare() = default;
    ~LoadShare() { LoadBudget::instance().give(bytes_); }
    LoadShare(const LoadShare&) = delete;
    LoadShare& operator=(const LoadShare&) = delete;
    bool take(uint64_t bytes)
    {
        if (bytes > Image::kLoadBudgetBytes || !LoadBudget::instance().take(bytes)) return false;
        bytes_ = bytes;
        return true;
    }
    // Hands `bytes` of the share over to a holder that gives them back itself.
    uint64_t handOver(uint64_t bytes)
    {
        bytes = std::min(bytes, bytes_);
        bytes_ -= bytes;
        return bytes;
    }

private:
    uint64_t bytes_ = 0;
};

constexpr uint64_t kToolkitBytesPerPixel = 12; // decoded, converted, kept
constexpr uint64_t kTgaBytesPerPixel = 8;      // decoded, kept (the file besides)
static_assert(7680ull * 4320 * 4 + 7680ull * 4320 * kToolkitBytesPerPixel <= Image::kLoadBudgetBytes,
              "an 8K still loads beside a kept one");

QString Tr(const char* text) { return QCoreApplication::translate("Image", text); }

QString TooLarge(uint64_t width, uint64_t height)
{
    if (width > Image::kMaxDimension || height > Image::kMaxDimension)
        return Tr("%1x%2 is larger than %3 pixels a side").arg(width).arg(height).arg(Image::kMaxDimension);
    return Tr("%1x%2 is larger than the %3 million pixels a picture may have")
        .arg(width)
        .arg(height)
        .arg(double(Image::kMaxDecodedPixels) / 1e6, 0, 'f', 1);
}

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

QString Unreadable(const QString& why) { return PictureUnreadable(why); }

// Why a TGA file whose header the decoder refuses is not read: a kind of TGA picture it does not
// read, or no picture at all (no header, no image, a type TGA does not define).
QString TgaRefusal(const unsigned char* head, qint64 size)
{
    if (size < 18) return Tr("the file holds no picture");
    switch (head[2]) {
    case 1: case 2: case 3: case 9: case 10: case 11: case 32: case 33: break;
    default: return Tr("the file holds no picture");
    }
    return Tr("only uncompressed 24- and 32-bit TGA pictures without a colour map are read");
}

// Why no reader took a file: the reader of the type its suffix names is not installed here (Qt
// reads TIFF only through its image-format plug-ins), or the file's content is no picture any
// installed reader knows.
QString NoReader(const QString& suffix)
{
    static const struct {
        const char* suffix;
        const char* type;
    } kTypes[] = {{"png", "PNG"}, {"bmp", "BMP"}, {"jpg", "JPEG"}, {"jpeg", "JPEG"},
                  {"gif", "GIF"}, {"tif", "TIFF"}, {"tiff", "TIFF"}};
    const QByteArray key = suffix.toLower().toLatin1();
    if (key.isEmpty() || QImageReader::supportedImageFormats().contains(key)) return Tr("the file holds no picture");
    for (const auto& t : kTypes)
        if (key == t.suffix) return Tr("%1 pictures cannot be read here").arg(QLatin1String(t.type));
    return Tr("%1 files cannot be read as pictures here").arg(suffix.toUpper());
}

// The JPEG reduction (1, 2, 4 or 8) for a w x h picture: the largest whose picture still covers
// the picture's fit into the box, or the smallest whose decode the budget holds beside the
// decoder's `working` bytes, if larger.
unsigned JpegReduction(uint64_t w, uint64_t h, uint64_t boxWidth, uint64_t boxHeight, uint64_t working)
{
    unsigned d = 1;
    if (boxWidth && boxHeight) {
        const uint64_t coverWidth = std::min(boxWidth, CeilDiv(w * boxHeight, h));
        const uint64_t coverHeight = std::min(boxHeight, CeilDiv(h * boxWidth, w));
        for (unsigned c : {8u, 4u, 2u})
            if (w / c >= coverWidth && h / c >= coverHeight) {
                d = c;
                break;
            }
    }
    while (d < 8 && (CeilDiv(w, d) * CeilDiv(h, d) > Image::kMaxDecodedPixels ||
                     CeilDiv(w, d) * CeilDiv(h, d) * kToolkitBytesPerPixel + working > Image::kLoadBudgetBytes))
        d *= 2;
    return d;
}

}  // namespace

Image::~Image()
{
    delete[] data_;
    LoadBudget::instance().give(reserved_);
}

uint64_t Image::loadBudgetHeld() { return LoadBudget::instance().held(); }

void Image::adopt(unsigned char* bytes, unsigned format, unsigned width, unsigned height, unsigned stride)
{
    delete[] data_;
    LoadBudget::instance().give(reserved_);
    reserved_ = 0;
    data_ = bytes;
    valid_ = true;
    format_ = format;
    width_ = width;
    height_ = height;
    stride_ = stride;
}

uint64_t Image::rowBytes(unsigned switcherFormat, unsigned width)
{
    const uint64_t pairs = (uint64_t(width) + 1) / 2;
    switch (switcherFormat) {
    case kFormatARGB:
    case kFormatXRGB: return 4 * uint64_t(width);
    case kFormat2vuy: return 4 * pairs;
    case kFormatYUVA: return 8 * pairs;
    default: return 0;
    }
}

bool Image::toVynFormat(unsigned switcherFormat, PixelFormat& libraryFormat)
{
    using namespace Vyn::PixelConversion;
    switch (switcherFormat) {
    case kFormat2vuy: libraryFormat = kPixelFormat_2vuy; return true;
    case kFormatARGB: libraryFormat = kPixelFormat_BGRA; return true;
    case kFormatXRGB: libraryFormat = kPixelFormat_BGRX; return true;
    case kFormatYUVA: libraryFormat = kPixelFormat_ay10; return true;
    default: return false;
    }
}

bool Image::load(unsigned format, unsigned width, unsigned height, unsigned stride, const unsigned char* bytes)
{
    if (!bytes || !SizeOk(width, height)) return false;
    const uint64_t row = rowBytes(format, width);
    if (row == 0 || stride < row) return false;
    const uint64_t total = uint64_t(stride) * height;
    unsigned char* copy = Allocate(total);
    if (!copy) return false;
    std::memcpy(copy, bytes, size_t(total));
    adopt(copy, format, width, height, stride);
    return true;
}

bool Image::fail(const QString& why)
{
    error_ = why;
    return false;
}

bool Image::load(const QString& path, unsigned fitWidth, unsigned fitHeight)
{
    error_.clear();
    QFileInfo info(path);
    if (info.suffix().toLower() == QLatin1String("tga")) return loadTga(path);
    QString file = path;
    if (info.isSymLink()) file = info.symLinkTarget();
    QFile device;
    QString error;
    if (!openRegularFile(device, file, error)) return fail(error);
    if (device.size() > kMaxFileBytes) return fail(Tr("the file is larger than %1 MiB").arg(kMaxFileBytes >> 20));

    // The type from the content; a file whose structure does not hold its whole picture is
    // refused before anything is decoded (the toolkit's readers fill what is missing).
    const QByteArray type = QImageReader::imageFormat(&device);
    if (type.isEmpty()) return fail(NoReader(info.suffix()));
    QFile whole;
    if (!openRegularFile(whole, file, error)) return fail(error);
    if (type == "bmp") return loadBmp(whole);
    const QString damage = PictureDamage(whole, type);
    if (!damage.isEmpty()) return fail(Unreadable(damage));
    // Why the toolkit's reader failed: what the file shows, else that its data cannot be decoded.
    auto decodeFailure = [&] {
        const QString why = PictureDecodeFailure(whole, type);
        return fail(Unreadable(why.isEmpty() ? Tr("its data cannot be decoded") : why));
    };

    // A PNG reaches the reader without the chunks the reader would hold whole.
    PngChunkFilter png(&device);
    QImageReader reader;
    reader.setDevice(type == "png" ? static_cast<QIODevice*>(&png) : &device);
    reader.setFormat(type);
    // Only a picture whose size is known up front is decoded: its peak is reserved first. A reader
    // may give a picture stored the other way round (a BMP whose rows run top first) a negative
    // side; it decodes it the right way up at the size of its magnitude.
    QSize announced = reader.size();
    if (announced != QSize() && announced.width() != INT_MIN && announced.height() != INT_MIN)
        announced = QSize(std::abs(announced.width()), std::abs(announced.height()));
    if (!announced.isValid()) {
        if (reader.error() == QImageReader::UnsupportedFormatError) return fail(NoReader(info.suffix()));
        return decodeFailure();
    }
    const uint64_t w = uint64_t(announced.width()), h = uint64_t(announced.height());
    if (!SizeOk(w, h)) return fail(TooLarge(w, h));
    uint64_t pixels = w * h;
    uint64_t working = 0;  // the decoder's own memory, beside the pixels
    const bool jpeg = type == "jpeg";
    if (jpeg) {
        // A progressive (or multi-scan) JPEG's coefficients are held whole at any scaled size.
        const JpegLayout layout = ReadJpegLayout(whole);
        if (layout.scans > JpegLayout::kMaxScans)
            return fail(Tr("the JPEG has more than %1 scans, more than any encoder writes").arg(JpegLayout::kMaxScans));
        working = layout.coefficientBytes;
        const uint64_t least = working + CeilDiv(w, 8) * CeilDiv(h, 8) * kToolkitBytesPerPixel;
        if (least > kLoadBudgetBytes)
            return fail(Tr("decoding the %1x%2 JPEG takes %3 MiB, more than the %4 MiB a picture may take")
                            .arg(w)
                            .arg(h)
                            .arg(CeilDiv(least, 1 << 20))
                            .arg(kLoadBudgetBytes >> 20));
        // The decoder scales by whole DCT fractions; the toolkit then scales to the size asked.
        const unsigned d = JpegReduction(w, h, fitWidth, fitHeight, working);
        if (d > 1) {
            reader.setScaledSize(QSize(int(w / d), int(h / d)));
            pixels = CeilDiv(w, d) * CeilDiv(h, d);
        }
    }
    if (pixels > kMaxDecodedPixels) return fail(TooLarge(w, h));
    LoadShare share;
    if (!share.take(pixels * kToolkitBytesPerPixel + working))
        return fail(Tr("other pictures being loaded held the memory it needs for too long"));
    if (jpeg) {
        // The toolkit's reader greys out what a damaged JPEG lacks and reads it as good.
        if (!whole.seek(0)) return fail(Tr("the file could not be read (%1)").arg(whole.errorString()));
        const QString jpegDamage = JpegDamage(whole, w * h);
        if (!jpegDamage.isEmpty()) return fail(Unreadable(jpegDamage));
    }
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) return decodeFailure();
    if (!SizeOk(uint64_t(picture.width()), uint64_t(picture.height())) ||
        uint64_t(picture.width()) * uint64_t(picture.height()) > pixels)
        return fail(Tr("the picture is larger than its header says"));

    unsigned format;
    if (picture.format() == QImage::Format_RGB32) {
        format = kFormatXRGB;
    } else if (picture.format() == QImage::Format_ARGB32) {
        format = kFormatARGB;
    } else if (picture.hasAlphaChannel()) {
        picture = picture.convertToFormat(QImage::Format_ARGB32);  // straight alpha
        format = kFormatARGB;
    } else {
        picture = picture.convertToFormat(QImage::Format_RGB32);
        format = kFormatXRGB;
    }
    if (picture.isNull()) return fail(Tr("there is no memory for the picture"));
    const unsigned width = unsigned(picture.width()), height = unsigned(picture.height());
    const unsigned stride = unsigned(picture.bytesPerLine());
    unsigned char* bytes = Allocate(uint64_t(stride) * height);
    if (!bytes) return fail(Tr("there is no memory for the picture"));
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(bytes + uint64_t(y) * stride, picture.constScanLine(int(y)), stride);
    adopt(bytes, format, width, height, stride);
    reserved_ = share.handOver(uint64_t(stride) * height);
    return true;
}

bool Image::loadTga(const QString& path)
{
    QFile file;
    QString error;
    if (!openRegularFile(file, path, error)) return fail(error);
    const qint64 size = file.size();
    if (size <= 0) return fail(Tr("the file holds no picture"));
    if (size > kMaxFileBytes) return fail(Tr("the file is larger than %1 MiB").arg(kMaxFileBytes >> 20));
    // The header's size decides the share before the file is read.
    unsigned char head[64];
    const qint64 headSize = file.read(reinterpret_cast<char*>(head), sizeof head);
    TgaImage header;
    if (headSize <= 0 || !header.setImageDataHeaderOnly(head, unsigned(headSize)) || header.runLengthEncoded())
        return fail(TgaRefusal(head, headSize));
    if (!file.seek(0)) return fail(Tr("the file could not be read (%1)").arg(file.errorString()));
    if (!header.width() || !header.height()) return fail(Tr("the file holds no picture"));
    if (!SizeOk(header.width(), header.height())) return fail(TooLarge(header.width(), header.height()));
    const QString damage = PictureDamage(file, "tga");
    if (!damage.isEmpty()) return fail(Unreadable(damage));
    if (!file.seek(0)) return fail(Tr("the file could not be read (%1)").arg(file.errorString()));
    const uint64_t peak = uint64_t(size) + uint64_t(header.width()) * header.height() * kTgaBytesPerPixel;
    if (peak > kLoadBudgetBytes) return fail(TooLarge(header.width(), header.height()));
    LoadShare share;
    if (!share.take(peak)) return fail(Tr("other pictures being loaded held the memory it needs for too long"));
    std::unique_ptr<unsigned char[]> contents(new (std::nothrow) unsigned char[size_t(size)]);
    if (!contents) return fail(Tr("there is no memory for the picture"));
    if (file.read(reinterpret_cast<char*>(contents.get()), size) != size)
        return fail(Tr("the file could not be read (%1)").arg(file.errorString()));

    TgaImage tga;
    if (!tga.setImageData(contents.get(), unsigned(size)) || !SizeOk(tga.width(), tga.height()) ||
        !tga.pixelDataARGB())
        return fail(Unreadable(PictureEndsEarly()));
    const uint64_t total = 4 * uint64_t(tga.width()) * tga.height();
    unsigned char* bytes = Allocate(total);
    if (!bytes) return fail(Tr("there is no memory for the picture"));
    std::memcpy(bytes, tga.pixelDataARGB(), size_t(total));
    adopt(bytes, tga.hasAlpha() ? kFormatARGB : kFormatXRGB, tga.width(), tga.height(), 4 * tga.width());
    reserved_ = share.handOver(total);
    return true;
}

bool Image::loadBmp(QIODevice& file)
{
    BmpImage bmp;
    if (!bmp.readHeader(file)) return fail(bmp.error());
    const QString damage = PictureDamage(file, "bmp");
    if (!damage.isEmpty()) return fail(Unreadable(damage));
    const uint64_t w = bmp.width(), h = bmp.height();
    if (!SizeOk(w, h) || w * h > kMaxDecodedPixels) return fail(TooLarge(w, h));
    // Decoded straight into the copy kept.
    const uint64_t total = 4 * w * h;
    LoadShare share;
    if (!share.take(total)) return fail(Tr("other pictures being loaded held the memory it needs for too long"));
    std::unique_ptr<unsigned char[]> bytes(Allocate(total));
    if (!bytes) return fail(Tr("there is no memory for the picture"));
    if (!bmp.decode(file, reinterpret_cast<uint32_t*>(bytes.get()))) return fail(bmp.error());
    adopt(bytes.release(), bmp.hasAlpha() ? kFormatARGB : kFormatXRGB, unsigned(w), unsigned(h), unsigned(4 * w));
    reserved_ = share.handOver(total);
    return true;
}

bool Image::save(const QString& path) const
{
    if (!valid_ || (format_ != kFormatARGB && format_ != kFormatXRGB)) return false;
    const QImage wrapped(data_, int(width_), int(height_), int(stride_),
                         format_ == kFormatXRGB ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    return wrapped.save(path, nullptr, -1);
}

bool Image::convert(unsigned format, Colorspace colorspace)
{
    if (!valid_) return false;
    if (format == format_) return true;
    PixelFormat from, to;
    if (!toVynFormat(format_, from) || !toVynFormat(format, to)) return false;
    const Vyn::PixelConversion::ConversionFunction f =
        Vyn::PixelConversion::Ixor::GetConversionFunction(from, to, colorspace);
    if (!f) return false;
    const uint64_t stride = rowBytes(format, width_);
    unsigned char* bytes = Allocate(stride * height_);
    if (!bytes) return false;
    f(width_, height_, bytes, unsigned(stride), data_, stride_);
    adopt(bytes, format, width_, height_, unsigned(stride));
    return true;
}

bool Image::resize(unsigned width, unsigned height)
{
    if (!valid_) return false;
    if (width == width_ && height == height_) return true;
    if (format_ != kFormatARGB && format_ != kFormatXRGB) return false;
    if (!SizeOk(width, height)) return false;
    if (stride_ != 4 * width_) return false;
    unsigned char* bytes = Allocate(4 * uint64_t(width) * height);
    if (!bytes) return false;
    if (!ImageResizer::resizeImage(reinterpret_cast<const unsigned*>(data_), int(width_), int(height_),
                                   format_ == kFormatARGB, reinterpret_cast<unsigned*>(bytes), int(width),
                                   int(height))) {
        delete[] bytes;
        return false;
    }
    adopt(bytes, format_, width, height, 4 * width);
    return true;
}
