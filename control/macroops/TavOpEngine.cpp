// The generic parameter engine: reads and writes one parameter of a record by its descriptor.
#include <cstring>
#include <string_view>
#include <vector>

#include "TavOpEncoding.h"
#include "TavOpInfo.h"

namespace {

unsigned FieldWidth(TavOpField f)
{
    switch (f) {
    case TavOpField::U8:
    case TavOpField::S8:
        return 1;
    case TavOpField::U16:
    case TavOpField::S16:
        return 2;
    case TavOpField::U32:
    case TavOpField::S32:
        return 4;
    case TavOpField::U64:
    case TavOpField::S64:
        return 8;
    }
    return 1;
}

bool FieldSigned(TavOpField f)
{
    return f == TavOpField::S8 || f == TavOpField::S16 || f == TavOpField::S32 || f == TavOpField::S64;
}

uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint64_t ReadBits(const unsigned char* p, unsigned width)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}

void WriteBits(unsigned char* p, unsigned width, uint64_t v)
{
    for (unsigned i = 0; i < width; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

int64_t SignExtend(uint64_t v, unsigned width)
{
    if (width >= 8)
        return static_cast<int64_t>(v);
    const unsigned shift = 64 - 8 * width;
    return static_cast<int64_t>(v << shift) >> shift;
}

// Where a parameter's bytes lie in the record, checked against the record's size field. A
// list's span holds its count elements.
struct Span {
    size_t offset;
    size_t length;
    size_t count;
};

bool IsList(TavOpEncoding e) { return e == TavOpEncoding::List || e == TavOpEncoding::Fixed11List; }

bool Locate(const TavOpParamInfo& p, const unsigned char* record, Span* span)
{
    const size_t recordSize = ReadU16(record);
    span->count = 0;
    if (p.encoding == TavOpEncoding::Text) {
        if (p.lengthOffset + size_t(2) > recordSize ||
            (p.afterLengthOffset && p.afterLengthOffset + size_t(2) > recordSize))
            return false;
        size_t start = p.offset;
        if (p.afterLengthOffset)
            start += ReadU16(record + p.afterLengthOffset);
        span->offset = start;
        span->length = ReadU16(record + p.lengthOffset);
    } else if (IsList(p.encoding)) {
        if (p.lengthOffset + size_t(2) > recordSize)
            return false;
        span->offset = p.offset;
        span->count = ReadU16(record + p.lengthOffset);
        span->length = span->count * FieldWidth(p.field);
    } else {
        span->offset = p.offset;
        span->length = FieldWidth(p.field);
    }
    return span->offset + span->length <= recordSize;
}

// Decimal text of an integer field's raw bits, as the parse kind writes it.
std::string FormatInteger(const TavOpParamInfo& p, uint64_t raw)
{
    const unsigned width = FieldWidth(p.field);
    const int64_t value = FieldSigned(p.field) ? SignExtend(raw, width) : static_cast<int64_t>(raw);
    switch (p.parse) {
    case TavOpIntParse::S32:
        return TavFormatSigned(static_cast<int32_t>(static_cast<uint32_t>(value)));
    case TavOpIntParse::U32:
        return TavFormatUnsigned(static_cast<uint32_t>(value));
    case TavOpIntParse::S64:
        return TavFormatSigned(value);
    case TavOpIntParse::U64:
        return TavFormatUnsigned(static_cast<uint64_t>(value));
    }
    return std::string();
}

std::string FormatList(const TavOpParamInfo& p, const unsigned char* field, size_t count)
{
    const unsigned width = FieldWidth(p.field);
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (i)
            out += ", ";
        const uint64_t raw = ReadBits(field + i * width, width);
        if (p.encoding == TavOpEncoding::Fixed11List)
            out += TavFormatFixed11(static_cast<int16_t>(static_cast<uint16_t>(raw)));
        else
            out += FormatInteger(p, raw);
    }
    return out;
}

// Sets the elements from the items of the text in order. A count that differs from the
// record's changes nothing; an item that does not convert stops with false, the elements
// before it set.
bool ParseList(const TavOpParamInfo& p, unsigned char* field, size_t count, const std::string& in)
{
    const std::vector<std::string_view> items = TavListItems(in);
    if (items.size() != count)
        return false;
    const unsigned width = FieldWidth(p.field);
    for (size_t i = 0; i < count; ++i) {
        uint64_t bits = 0;
        if (p.encoding == TavOpEncoding::Fixed11List) {
            int16_t v = 0;
            if (!TavParseFixed11(items[i], &v))
                return false;
            bits = static_cast<uint16_t>(v);
        } else if (!TavParseInteger(items[i], p.parse, &bits)) {
            return false;
        }
        WriteBits(field + i * width, width, bits);
    }
    return true;
}

} // namespace

bool TavOpGetParameter(const TavOpInfo& info, const unsigned char* record, unsigned index, std::string& out)
{
    out.clear();
    if (index >= info.paramCount || !record)
        return false;
    const TavOpParamInfo& p = info.params[index];
    Span span{};
    if (!Locate(p, record, &span))
        return false;
    const unsigned char* field = record + span.offset;

    if (p.encoding == TavOpEncoding::Text) {
        out.assign(reinterpret_cast<const char*>(field), span.length);
        return true;
    }

    if (IsList(p.encoding)) {
        out = FormatList(p, field, span.count);
        return true;
    }

    const unsigned width = FieldWidth(p.field);
    const uint64_t raw = ReadBits(field, width);
    const int64_t value = FieldSigned(p.field) ? SignExtend(raw, width) : static_cast<int64_t>(raw);

    switch (p.encoding) {
    case TavOpEncoding::Integer:
        out = FormatInteger(p, raw);
        return true;
    case TavOpEncoding::Fixed16:
        out = TavFormatFixed16(static_cast<int32_t>(static_cast<uint32_t>(value)));
        return true;
    case TavOpEncoding::Boolean:
        out = raw != 0 ? "True" : "False";
        return true;
    case TavOpEncoding::ValueName: {
        const char* name = p.table ? TavEnumNameByValue(*p.table, value) : nullptr;
        if (!name)
            return false;
        out = name;
        return true;
    }
    case TavOpEncoding::FlagList:
        if (!p.table)
            return false;
        out = TavEnumFlagsToText(*p.table, raw);
        return true;
    case TavOpEncoding::Text:
    case TavOpEncoding::List:
    case TavOpEncoding::Fixed11List:
        break;
    }
    return false;
}

bool TavOpSetParameter(const TavOpInfo& info, unsigned char* record, unsigned index, const std::string& in)
{
    if (index >= info.paramCount || !record)
        return false;
    const TavOpParamInfo& p = info.params[index];
    Span span{};
    if (!Locate(p, record, &span))
        return false;
    unsigned char* field = record + span.offset;
    const unsigned width = FieldWidth(p.field);

    switch (p.encoding) {
    case TavOpEncoding::Integer: {
        uint64_t bits = 0;
        if (!TavParseInteger(TavTextToNul(in), p.parse, &bits))
            return false;
        WriteBits(field, width, bits);
        return true;
    }
    case TavOpEncoding::Fixed16: {
        int32_t v = 0;
        if (!TavParseFixed16(TavTextToNul(in), &v))
            return false;
        WriteBits(field, width, static_cast<uint32_t>(v));
        return true;
    }
    case TavOpEncoding::Boolean:
        WriteBits(field, width, TavTextToNul(in) == "True" ? 1 : 0);
        return true;
    case TavOpEncoding::ValueName: {
        int32_t v = 0;
        if (!p.table || !TavEnumValueByName(*p.table, TavTextToNul(in), &v))
            return false;
        WriteBits(field, width, static_cast<uint64_t>(static_cast<int64_t>(v)));
        return true;
    }
    case TavOpEncoding::FlagList: {
        if (!p.table)
            return false;
        uint64_t bits = 0;
        const bool ok = TavEnumFlagsFromText(*p.table, in, &bits);
        // A bad piece still leaves the bits of the pieces before it, as the field shows.
        WriteBits(field, width, bits);
        return ok;
    }
    case TavOpEncoding::Text: {
        if (in.size() >= span.length)
            return false;
        const size_t n = std::strlen(in.c_str());
        std::memcpy(field, in.data(), n);
        field[n] = 0;
        return true;
    }
    case TavOpEncoding::List:
    case TavOpEncoding::Fixed11List:
        return ParseList(p, field, span.count, in);
    }
    return false;
}

uint16_t TavOpRecordSize(const TavOpSizeRule& rule, unsigned count, const uint16_t* lengths)
{
    if (rule.base == 0 || count != rule.lengthCount || (count && !lengths))
        return 0;
    uint32_t size = rule.base;
    for (unsigned i = 0; i < count; ++i)
        size += uint32_t(rule.unit) * lengths[i];
    if (rule.round4 && size % 4)
        size += 4 - size % 4;
    return size > 0xFFFF ? 0 : static_cast<uint16_t>(size);
}

uint16_t TavOpReceivedSize(const TavOpSizeRule& rule, const unsigned char* record, uint16_t recordSize)
{
    if (rule.base == 0 || rule.lengthCount > 2)
        return 0;
    uint16_t lengths[2] = {0, 0};
    for (unsigned i = 0; i < rule.lengthCount; ++i) {
        if (rule.lengthOffset[i] + size_t(2) > recordSize)
            return 0;
        lengths[i] = ReadU16(record + rule.lengthOffset[i]);
    }
    return TavOpRecordSize(rule, rule.lengthCount, lengths);
}
