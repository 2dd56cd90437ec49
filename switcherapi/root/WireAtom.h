// Small helpers for atoms: building an outgoing atom directly in wire order, and reading fields
// of a received atom that the parser has converted to host order.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace vyn_wire {

inline uint8_t U8(const void* atom, size_t offset) { return static_cast<const uint8_t*>(atom)[offset]; }
inline uint16_t HostU16(const void* atom, size_t offset)
{
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(atom) + offset, 2);
    return v;
}
inline uint32_t HostU32(const void* atom, size_t offset)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(atom) + offset, 4);
    return v;
}
inline uint16_t NetworkSize(const void* atom)
{
    const uint8_t* p = static_cast<const uint8_t*>(atom);
    return uint16_t((p[0] << 8) | p[1]);
}

// A fixed-size outgoing atom of at most Capacity bytes, cleared, header written, fields big-endian.
template <size_t Capacity> class BasicWireAtom {
public:
    BasicWireAtom(uint16_t size, uint32_t code) : mSize(size)
    {
        std::memset(mBytes, 0, sizeof mBytes);
        U16(0, size);
        U32(4, code);
    }
    BasicWireAtom& U8(size_t offset, uint8_t v)
    {
        mBytes[offset] = v;
        return *this;
    }
    BasicWireAtom& U16(size_t offset, uint16_t v)
    {
        mBytes[offset] = uint8_t(v >> 8);
        mBytes[offset + 1] = uint8_t(v);
        return *this;
    }
    BasicWireAtom& U32(size_t offset, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            mBytes[offset + i] = uint8_t(v >> (24 - 8 * i));
        return *this;
    }
    // The bytes as they are, at offset (the caller keeps them within the atom).
    BasicWireAtom& Raw(size_t offset, const std::string& bytes)
    {
        std::memcpy(mBytes + offset, bytes.data(), bytes.size());
        return *this;
    }
    const uint8_t* Bytes() const { return mBytes; }
    uint16_t Size() const { return mSize; }

private:
    uint8_t mBytes[Capacity];
    uint16_t mSize;
};

using WireAtom = BasicWireAtom<64>;

} // namespace vyn_wire
