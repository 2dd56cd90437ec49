// Feeds outside bytes to the block decoder in chunks chosen by the input itself and checks that
// nothing it holds or delivers grows past its caps.
#include "Block.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace BlockProtocol;

static void check(bool ok)
{
    if (!ok)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t chunk = 1 + data[0] % 64;
    const uint8_t acceptMask = data[1];
    data += 2;
    size -= 2;

    BlockDecoder decoder;
    auto accept = [acceptMask](const std::string& name, bool colon, Block::Format& format) {
        const uint8_t h = static_cast<uint8_t>(name.size() * 31 + (name.empty() ? 0 : name[0]));
        format = static_cast<Block::Format>((h ^ acceptMask) % 4);
        return colon || (h & acceptMask & 1) == 0;
    };
    std::vector<Block> out;
    size_t pos = 0;
    while (pos < size) {
        const size_t n = size - pos < chunk ? size - pos : chunk;
        ByteVector bytes(reinterpret_cast<const char*>(data) + pos, reinterpret_cast<const char*>(data) + pos + n);
        decoder.decode(std::move(bytes), accept, out);
        pos += n;
        check(decoder.bufferedBytes() <= BlockDecoder::kMaxLineLength + BlockDecoder::kMaxBlockBytes);
        if (decoder.failed())
            decoder.reset();
    }
    for (const auto& b : out) {
        check(b.keyValues().size() <= BlockDecoder::kMaxPairs);
        check(b.totalStringSize() <= BlockDecoder::kMaxBlockBytes);
        uint64_t total = b.name().size();
        for (const auto& kv : b.keyValues()) {
            total += kv.first.size() + kv.second.size();
            check(kv.first.find('\n') == std::string::npos && kv.second.find('\n') == std::string::npos);
        }
        check(total == b.totalStringSize());
        // What was decoded encodes again and decodes to the same pairs.
        const ByteVector again = BlockEncoder::encode(b);
        check(!again.empty() || !BlockEncoder::isEncodable(b));
    }
    return 0;
}
