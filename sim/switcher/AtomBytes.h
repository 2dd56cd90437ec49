// Byte-level helpers of the simulated switcher: big-endian fields, text fields and
// atom framing, written against the message tables with explicit offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

using Bytes = std::vector<uint8_t>;

// Four-character code as the big-endian u32 of its bytes ("DCut" -> 0x44437574).
constexpr uint32_t FourCC(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
           (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}
std::string CodeText(uint32_t code);
uint32_t CodeFromText(const std::string& text); // first four bytes, NUL-padded

// Writes fields into a byte buffer at absolute offsets. Writes outside the buffer are ignored.
class ByteWriter {
public:
    explicit ByteWriter(Bytes& b) : mBytes(b) {}
    ByteWriter& u8(size_t off, uint8_t v);
    ByteWriter& u16(size_t off, uint16_t v);
    ByteWriter& u32(size_t off, uint32_t v);
    ByteWriter& u64(size_t off, uint64_t v);
    // Text field of `width` bytes: NUL-terminated when shorter, cut without terminator when not.
    ByteWriter& text(size_t off, size_t width, const std::string& s);
    ByteWriter& bytes(size_t off, const void* data, size_t n);

private:
    Bytes& mBytes;
};

// Reads big-endian fields; out-of-range reads give 0.
uint8_t Get8(const Bytes& b, size_t off);
uint16_t Get16(const Bytes& b, size_t off);
uint32_t Get32(const Bytes& b, size_t off);
uint64_t Get64(const Bytes& b, size_t off);
std::string GetText(const Bytes& b, size_t off, size_t width);

// A zeroed atom of `size` bytes whose header holds that size and the code.
Bytes MakeAtom(const char (&code)[5], size_t size);
Bytes MakeAtom(uint32_t code, size_t size);
// Size field of an atom (bytes 0-1) and its code (bytes 4-7).
inline uint16_t AtomSize(const Bytes& a)
{
    return Get16(a, 0);
}
inline uint32_t AtomCode(const Bytes& a)
{
    return Get32(a, 4);
}

// Splits a payload into atoms by their size fields. Returns false (with the atoms before the
// fault in `out`) when a size field is below 8 or runs past the end of the payload.
bool SplitAtoms(const uint8_t* data, size_t len, std::vector<Bytes>& out);

} // namespace sim
