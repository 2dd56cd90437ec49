// TGA decoding of arbitrary bytes: header-only and full decodes, and every pixel of an accepted
// file is read back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TgaImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size heap copy, so a read past the input is caught by the sanitizers.
    std::vector<unsigned char> copy(data, data + size);
    const unsigned length = unsigned(size);
    TgaImage header;
    header.setImageDataHeaderOnly(copy.data(), length);
    TgaImage t;
    if (t.setImageData(copy.data(), length) && t.pixelDataARGB()) {
        uint32_t sum = 0;
        const uint64_t n = uint64_t(t.width()) * t.height();
        for (uint64_t i = 0; i < n; ++i) sum += t.pixelDataARGB()[i];
        volatile uint32_t sink = sum;
        (void)sink;
    }
    return 0;
}
