// JPEG to BGRA from arbitrary bytes: the first byte chooses the YCbCr matrix, the rest is decoded
// into a 320 x 240 picture (one or two fields).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "JpegBGRA.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    std::vector<uint8_t> jpeg(data + 1, data + size);
    static std::vector<uint8_t> picture(320 * 240 * 4);
    MediaLib::JpegBGRA::Result result;
    MediaLib::JpegBGRA::DecodeFrame(jpeg.data(), jpeg.size(), picture.data(), 320 * 4, 320, 240, data[0] % 4, &result);
    return 0;
}
