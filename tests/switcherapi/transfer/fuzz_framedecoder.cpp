// The frame download's decoder over arbitrary coded bytes, cut into pieces at points the input
// chooses: it never writes past its buffer, and a stream that fits decodes as one piece does.
#include "SimpleRLE.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t capacity = size_t(data[0]) * 8 + 8;
    const uint8_t step = data[1];
    data += 2;
    size -= 2;
    std::vector<uint8_t> a(capacity + 8, 0xAA), b(capacity + 8, 0xAA);
    Vyn::SimpleRLE::StreamDecoder whole, pieces;
    whole.Reset(a.data(), capacity);
    pieces.Reset(b.data(), capacity);
    const bool okWhole = whole.Feed(data, uint32_t(size));
    bool okPieces = true;
    size_t at = 0, n = 1 + step % 29;
    while (at < size) {
        size_t len = n < size - at ? n : size - at;
        okPieces = pieces.Feed(data + at, uint32_t(len)) && okPieces;
        at += len;
        n = n * 7 % 31 + 1;
    }
    if (whole.Decoded() > capacity || pieces.Decoded() > capacity)
        abort();
    for (size_t i = capacity; i < capacity + 8; ++i)
        if (a[i] != 0xAA || b[i] != 0xAA)
            abort();
    if (okWhole != okPieces || whole.Decoded() != pieces.Decoded() ||
        std::memcmp(a.data(), b.data(), capacity) != 0)
        abort();
    return 0;
}
