#include "Image.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "ImageResizer.h"
#include "IxorConversion.h"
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

bool Image::load(const QString& path)
{
    QFileInfo info(path);
    if (info.suffix().toLower() == QLatin1String("tga")) return loadTga(path);
    QString file = path;
    if (info.isSymLink()) file = info.symLinkTarget();
    QFile device;
    QString error;
    if (!openRegularFile(device, file, error) || device.size() > kMaxFileBytes) return false;

    QImageReader reader(&device);
    // Only a picture whose size is known up front is decoded: its peak is reserved first.
    const QSize announced = reader.size();
    if (!announced.isValid() || !SizeOk(uint64_t(announced.width()), uint64_t(announced.height()))) return false;
    const uint64_t pixels = uint64_t(announced.width()) * uint64_t(announced.height());
    LoadShare share;
    if (!share.take(pixels * kToolkitBytesPerPixel)) return false;
    QImage picture;
    if (!reader.read(&picture) || picture.isNull()) return false;
    if (!SizeOk(uint64_t(picture.width()), uint64_t(picture.height())) ||
        uint64_t(picture.width()) * uint64_t(picture.height()) > pixels)
        return false;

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
    if (picture.isNull()) return false;
    const unsigned width = unsigned(picture.width()), height = unsigned(picture.height());
    const unsigned stride = unsigned(picture.bytesPerLine());
    unsigned char* bytes = Allocate(uint64_t(stride) * height);
    if (!bytes) return false;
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
    if (!openRegularFile(file, path, error)) return false;
    const qint64 size = file.size();
    if (size <= 0 || size > kMaxFileBytes) return false;
    // The header's size decides the share before the file is read.
    unsigned char head[64];
    const qint64 headSize = file.read(reinterpret_cast<char*>(head), sizeof head);
    TgaImage header;
    if (headSize <= 0 || !header.setImageDataHeaderOnly(head, unsigned(headSize)) || !file.seek(0)) return false;
    LoadShare share;
    if (!share.take(uint64_t(size) + uint64_t(header.width()) * header.height() * kTgaBytesPerPixel)) return false;
    std::unique_ptr<unsigned char[]> contents(new (std::nothrow) unsigned char[size_t(size)]);
    if (!contents) return false;
    if (file.read(reinterpret_cast<char*>(contents.get()), size) != size) return false;

    TgaImage tga;
    if (!tga.setImageData(contents.get(), unsigned(size))) return false;
    if (!SizeOk(tga.width(), tga.height()) || !tga.pixelDataARGB()) return false;
    const uint64_t total = 4 * uint64_t(tga.width()) * tga.height();
    unsigned char* bytes = Allocate(total);
    if (!bytes) return false;
    std::memcpy(bytes, tga.pixelDataARGB(), size_t(total));
    adopt(bytes, tga.hasAlpha() ? kFormatARGB : kFormatXRGB, tga.width(), tga.height(), 4 * tga.width());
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
