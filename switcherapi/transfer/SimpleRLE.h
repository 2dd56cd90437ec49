// Run-length coding of frame and label payloads over 8-byte units: a marker unit opens a triple
// (marker, big-endian count, value) that stands for the value repeated count times; every other
// unit stands for itself. Units are compared and copied as raw bytes.
#pragma once

#include <cstdint>

namespace Vyn {
namespace SimpleRLE {

constexpr uint64_t sequenceMarker = 0xFEFEFEFEFEFEFEFEull;
constexpr uint32_t kUnit = 8;

// Codes as much of the input as fits into the output (whole units only). consumed and produced
// receive the bytes used; true when every whole input unit was consumed.
bool EncodeData(const uint8_t* in, uint32_t inBytes, uint8_t* out, uint32_t outBytes, uint32_t& consumed,
                uint32_t& produced);
bool EncodeData(const uint64_t* in, uint32_t inBytes, uint64_t* out, uint32_t outBytes, uint32_t& consumed,
                uint32_t& produced);

// The inverse. A marker without two more units stops before it; a count of 0 writes nothing; a
// run that does not fit the output stops before it. True when every whole unit was consumed.
bool DecodeData(const uint8_t* in, uint32_t inBytes, uint8_t* out, uint32_t outBytes, uint32_t& consumed,
                uint32_t& produced);
bool DecodeData(const uint64_t* in, uint32_t inBytes, uint64_t* out, uint32_t outBytes, uint32_t& consumed,
                uint32_t& produced);

// Decodes a coded stream that arrives in pieces into a fixed output buffer. Runs that would pass
// the end of the buffer are cut at it and mark an overflow. Keeps only the bytes of an unfinished
// unit or triple between pieces.
class StreamDecoder {
public:
    void Reset(uint8_t* out, uint64_t capacity);
    // Feeds the next bytes; false once the output has overflowed.
    bool Feed(const uint8_t* data, uint32_t length);
    uint64_t Decoded() const { return mDecoded; }
    bool Overflowed() const { return mOverflow; }
    uint32_t Pending() const { return mPendingBytes; }

private:
    // Decodes whole units of [p, p + n); returns the bytes consumed.
    uint32_t DecodeUnits(const uint8_t* p, uint32_t n);
    void Write(const uint8_t* unit, uint64_t count);

    uint8_t* mOut = nullptr;
    uint64_t mCapacity = 0;
    uint64_t mDecoded = 0;
    bool mOverflow = false;
    uint8_t mPending[24] = {};
    uint32_t mPendingBytes = 0;
};

} // namespace SimpleRLE
} // namespace Vyn
