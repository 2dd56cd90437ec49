// The capture card's encoder settings: the encoding-parameter reader, and the narrowing of an
// 'esds' answer (a reported size from the driver over a 2048-byte buffer). The first byte picks
// the reader; for 'esds' the next four bytes are the reported size and the rest the bytes read.
#include "MediaBuffer.h"
#include "PlexaDeviceInput.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1) {
        uint64_t kbits = 0;
        if (MediaLib::parseEncoderBitrate(std::string(reinterpret_cast<const char*>(data + 1), size - 1), kbits)
            && kbits > 999999999999ull)
            __builtin_trap();
        return 0;
    }
    if (size < 5)
        return 0;
    uint32_t reported = 0;
    std::memcpy(&reported, data + 1, 4);
    auto buffer = MediaLib::MallocBuffer::alloc(2048);
    if (!buffer || !buffer->data)
        return 0;
    const size_t n = std::min<size_t>(size - 5, buffer->size);
    std::memcpy(buffer->data, data + 5, n);
    uint32_t payload = 0;
    if (!MediaLib::narrowEsds(reported, buffer->size, payload))
        return 0;
    // Every payload byte must lie inside the buffer.
    volatile uint32_t sum = 0;
    for (uint32_t i = 0; i < payload; ++i)
        sum = sum + buffer->data[8 + i];
    return 0;
}
