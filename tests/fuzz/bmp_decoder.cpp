// BMP decoding of arbitrary bytes: the header read and, for a picture of at most a few million
// pixels, the decode, with every pixel read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QBuffer>
#include <QByteArray>

#include "BmpImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A deep copy, so a read past the input is caught by the sanitizers.
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    BmpImage bmp;
    if (!bmp.readHeader(device)) return 0;
    const uint64_t pixels = uint64_t(bmp.width()) * bmp.height();
    if (pixels > (uint64_t(1) << 22)) return 0;
    std::vector<uint32_t> out(static_cast<size_t>(pixels));
    if (bmp.decode(device, out.data())) {
        uint32_t sum = 0;
        for (uint32_t p : out) sum += p;
        volatile uint32_t sink = sum;
        (void)sink;
    }
    return 0;
}
