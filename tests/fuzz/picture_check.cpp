// The picture files' structure walks over arbitrary bytes: every input ends, with or without a
// reason, and the PNG filter hands out no more than the input holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QBuffer>
#include <QByteArray>

#include "PictureCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A deep copy, so a read past the input is caught by the sanitizers.
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    int length = 0;
    for (const char* type : {"png", "bmp", "gif", "tiff", "tga"}) length += PictureDamage(device, type).size();
    length += PictureDecodeFailure(device, "png").size();
    const JpegLayout layout = ReadJpegLayout(device);
    if (layout.scans > JpegLayout::kMaxScans + 1) std::abort();
    device.seek(0);
    PngChunkFilter filter(&device);
    char buffer[4096];
    qint64 total = 0;
    for (qint64 n; (n = filter.read(buffer, sizeof buffer)) > 0;) total += n;
    if (total > qint64(size)) std::abort();
    volatile int sink = length;
    (void)sink;
    return 0;
}
