// The exported byte-stream decoder over arbitrary bytes with a capacity the input chooses, and
// the encoder's output of the same bytes, which must decode back to them.
#include "RLCodec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
struct Sink : RLEncodeDelegate {
    std::vector<uint8_t> bytes;
    void OutputByte(uint8_t b) override { bytes.push_back(b); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint32_t capacity = uint32_t(data[0]) * 64;
    std::vector<uint8_t> out(capacity + 8, 0x55);
    RLDecode d(out.data(), capacity);
    d.ProcessBytes(data + 1, uint32_t(size - 1));
    if (d.BytesWritten() > capacity)
        abort();
    for (uint32_t i = capacity; i < capacity + 8; ++i)
        if (out[i] != 0x55)
            abort();

    Sink sink;
    RLEncode(&sink).EncodeData(data, uint32_t(size));
    std::vector<uint8_t> back(size);
    RLDecode r(back.data(), uint32_t(size));
    if (!r.ProcessBytes(sink.bytes.data(), uint32_t(sink.bytes.size())) || r.BytesWritten() != size ||
        !r.AtBlockBoundary() || std::memcmp(back.data(), data, size) != 0)
        abort();
    return 0;
}
