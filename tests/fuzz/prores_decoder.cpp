// The ProRes decoder on an item of arbitrary bytes: the first byte chooses the ProRes type and the
// target ('2vuy', 'v210', 'R10B'); the rest is the frame of a 64 x 32 item.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "IntraFrameCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    using namespace MediaLib;
    static const ImageFormat::Formats kTypes[] = {ImageFormat::PRORES422PROXY, ImageFormat::PRORES422LT,
                                                  ImageFormat::PRORES422,      ImageFormat::PRORES422HQ,
                                                  ImageFormat::PRORES4444,     ImageFormat::PRORES4444XQ};
    static const ImageFormat::Formats kTargets[] = {ImageFormat::YUV8Bit, ImageFormat::YUV10Bit, ImageFormat::R10B};
    static std::unique_ptr<VideoToolboxDecoder> decoders[18];
    const size_t pick = data[0] % 18;
    if (!decoders[pick])
        decoders[pick].reset(new VideoToolboxDecoder(kTypes[pick / 3], kTargets[pick % 3]));
    MediaData item;
    item.properties = MediaData::video;
    item.format.frameDuration = 1;
    item.format.frameDurationScale = 25;
    item.format.image.type = kTypes[pick / 3];
    item.format.image.width = 64;
    item.format.image.height = 32;
    item.format.image.fieldOrder = 1;
    auto buffer = MallocBuffer::alloc(unsigned(size - 1));
    if (!buffer || !buffer->data)
        return 0;
    std::memcpy(buffer->data, data + 1, size - 1);
    item.setData(buffer);
    decoders[pick]->Convert(item, [](MediaData&, unsigned n) { return MallocBuffer::alloc(n); });
    return 0;
}
