// The MJPEG decoder on an item of arbitrary bytes: the first byte chooses the target (BGRA or
// 2vuy), the YCbCr matrix and the clip's colour space; the rest is the frame, decoded into a
// 320 x 240 item (one JPEG, or two fields after an "AVI1" marker).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "MJPGDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    using namespace MediaLib;
    static MJPGDecoder bgra(ImageFormat::BGRA8Bit);
    static MJPGDecoder yuv(ImageFormat::YUV8Bit);
    MediaData item;
    item.properties = MediaData::video;
    item.format.image.type = ImageFormat::MJPEG;
    item.format.image.width = 320;
    item.format.image.height = 240;
    item.format.image.matrix = (data[0] >> 1) % 4;
    item.format.image.colourspace = ImageFormat::Colourspace((data[0] >> 3) % 4);
    auto buffer = MallocBuffer::alloc(unsigned(size - 1));
    if (!buffer || !buffer->data)
        return 0;
    std::memcpy(buffer->data, data + 1, size - 1);
    item.setData(buffer);
    (data[0] & 1 ? yuv : bgra).Convert(item, [](MediaData&, unsigned n) { return MallocBuffer::alloc(n); });
    return 0;
}
