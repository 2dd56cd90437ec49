#include "AtomBytes.h"

#include <cstring>

namespace sim {

std::string CodeText(uint32_t code)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = char((code >> (24 - 8 * i)) & 0xFF);
    return s;
}

uint32_t CodeFromText(const std::string& text)
{
    uint32_t c = 0;
    for (size_t i = 0; i < 4; ++i)
        c = (c << 8) | (i < text.size() ? uint8_t(text[i]) : 0u);
    return c;
}

ByteWriter& ByteWriter::u8(size_t off, uint8_t v)
{
    if (off < mBytes.size())
        mBytes[off] = v;
    return *this;
}
ByteWriter& ByteWriter::u16(size_t off, uint16_t v)
{
    u8(off, uint8_t(v >> 8));
    return u8(off + 1, uint8_t(v));
}
ByteWriter& ByteWriter::u32(size_t off, uint32_t v)
{
    u16(off, uint16_t(v >> 16));
    return u16(off + 2, uint16_t(v));
}
ByteWriter& ByteWriter::u64(size_t off, uint64_t v)
{
    u32(off, uint32_t(v >> 32));
    return u32(off + 4, uint32_t(v));
}
ByteWriter& ByteWriter::text(size_t off, size_t width, const std::string& s)
{
    for (size_t i = 0; i < width; ++i)
        u8(off + i, i < s.size() ? uint8_t(s[i]) : 0);
    return *this;
}
ByteWriter& ByteWriter::bytes(size_t off, const void* data, size_t n)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i)
        u8(off + i, p[i]);
    return *this;
}

uint8_t Get8(const Bytes& b, size_t off)
{
    return off < b.size() ? b[off] : 0;
}
uint16_t Get16(const Bytes& b, size_t off)
{
    return uint16_t((uint16_t(Get8(b, off)) << 8) | Get8(b, off + 1));
}
uint32_t Get32(const Bytes& b, size_t off)
{
    return (uint32_t(Get16(b, off)) << 16) | Get16(b, off + 2);
}
uint64_t Get64(const Bytes& b, size_t off)
{
    return (uint64_t(Get32(b, off)) << 32) | Get32(b, off + 4);
}
std::string GetText(const Bytes& b, size_t off, size_t width)
{
    std::string s;
    for (size_t i = 0; i < width && off + i < b.size(); ++i) {
        if (b[off + i] == 0)
            break;
        s.push_back(char(b[off + i]));
    }
    return s;
}

Bytes MakeAtom(uint32_t code, size_t size)
{
    Bytes a(size < 8 ? 8 : size, 0);
    ByteWriter(a).u16(0, uint16_t(size)).u32(4, code);
    return a;
}
Bytes MakeAtom(const char (&code)[5], size_t size)
{
    return MakeAtom(FourCC(code), size);
}

bool SplitAtoms(const uint8_t* data, size_t len, std::vector<Bytes>& out)
{
    size_t off = 0;
    while (off < len) {
        if (len - off < 8)
            return false;
        size_t size = (size_t(data[off]) << 8) | data[off + 1];
        if (size < 8 || size > len - off)
            return false;
        out.emplace_back(data + off, data + off + size);
        off += size;
    }
    return true;
}

} // namespace sim
