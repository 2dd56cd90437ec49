// Corrupt frames of the intra codecs through a decode context: the first byte chooses the codec
// (ProRes, VC-3, DV, Motion JPEG, v210, 2vuy), the rest is the frame, decoded to 2vuy.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "VideoToolboxCodecs.h"

namespace {

// Decodes one damaged frame with the codec chosen by the first byte. The table gives each codec a
// fixed picture size, format builds the source and target descriptions from it, and the decoder
// turns the frame into 8-bit YUV. Each row keeps its own decoder for the whole process, so state
// left by one frame is there for the next.
struct Row {
    MediaLib::ImageFormat::Formats type;
    const char* fourCC;
    unsigned width, height;
};

// The row count must match the decoder array and the modulo in the target, and reordering rows
// changes which codec a corpus input selects.
const Row kRows[] = {
    {MediaLib::ImageFormat::PRORES422HQ, "apch", 64, 32}, {MediaLib::ImageFormat::DNxHD, "AVdh", 256, 120},
    {MediaLib::ImageFormat::DVCPRO, "dv5p", 720, 576},    {MediaLib::ImageFormat::MJPEG, "jpeg", 64, 32},
    {MediaLib::ImageFormat::YUV10Bit, "v210", 64, 32},    {MediaLib::ImageFormat::YUV8Bit, "2vuy", 64, 32},
};

MediaLib::ClipFormat format(MediaLib::ImageFormat::Formats type, uint32_t fourCC, unsigned w, unsigned h)
{
    MediaLib::ClipFormat f;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = type;
    f.image.fourCC = fourCC;
    f.image.width = w;
    f.image.height = h;
    f.image.fieldOrder = 1;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One byte picks the codec and at least one must remain for the frame.
    if (size < 2)
        return 0;
    static std::unique_ptr<MediaLib::VideoToolboxDecompressor> decompressors[6];
    const size_t pick = data[0] % 6;
    const Row& row = kRows[pick];
    if (!decompressors[pick])
        decompressors[pick].reset(new MediaLib::VideoToolboxDecompressor);
    // Packs the four characters big-endian: "apch" becomes 0x61706368. The uint8_t casts prevent
    // sign extension.
    const uint32_t code = (uint32_t(uint8_t(row.fourCC[0])) << 24) | (uint32_t(uint8_t(row.fourCC[1])) << 16)
                          | (uint32_t(uint8_t(row.fourCC[2])) << 8) | uint32_t(uint8_t(row.fourCC[3]));
    const auto source = format(row.type, code, row.width, row.height);
    const auto target = format(MediaLib::ImageFormat::YUV8Bit, 0, row.width, row.height);
    if (!decompressors[pick]->prepare(source, target, nullptr))
        return 0;
    std::vector<uint8_t> frame(data + 1, data + size);
    int rowBytes = 0;
    auto picture = decompressors[pick]->encode(frame.data(), int64_t(frame.size()), rowBytes);
    if (picture && picture->data) {
        uint32_t sum = 0;
        // Touches one byte in 64, so 4096 bytes take 64 reads.
        for (uint32_t i = 0; i < picture->size; i += 64)
            sum += picture->data[i];
        volatile uint32_t sink = sum;
        (void)sink;
    }
    return 0;
}
