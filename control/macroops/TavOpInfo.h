// The macro operation registry: one row per operation id, with its parameters and the
// record layout that the parameter engine and the factories work from.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "TavEnum.h"

// Width and signedness of a record field (little-endian).
enum class TavOpField : uint8_t { U8, S8, U16, S16, U32, S32, U64, S64 };

// Text form of a parameter.
enum class TavOpEncoding : uint8_t {
    Integer,     // decimal; the parse kind gives the range that the setter accepts
    Fixed16,     // s32 holding value x 65536
    Boolean,     // "True" / "False"
    ValueName,   // one row of a value-name table
    FlagList,    // bits of a flag table, ", "-separated
    Text,        // a variable-length text area
    List,        // a counted array of integers of `field`, read with `parse`, ", "-separated
    Fixed11List, // a counted array of s16 holding value x 2048, ", "-separated
};

// Range of the integer setter, and whether the getter writes the field as unsigned.
enum class TavOpIntParse : uint8_t { S32, U32, S64, U64 };

// One parameter. The first three fields are the registry's; the rest is the record layout.
struct TavOpParamInfo {
    const char* name;         // as profiles store it
    uint8_t isText;           // 1: a variable-length text
    uint8_t isVariableLength; // 1: its length is carried in the record
    TavOpEncoding encoding;
    TavOpField field;
    uint16_t offset; // byte offset of the field; of the first variable area for a text;
                     // of the first element for a list
    TavOpIntParse parse;
    uint16_t lengthOffset;      // text: offset of the u16 length of this area; list: of its count
    uint16_t afterLengthOffset; // text: offset of the u16 length of the area before it, 0 if none
    const TavEnumLUT* table;    // value name and flag list

    // The one-word flag form: text flag in the low byte, variable-length flag in the high byte.
    constexpr uint16_t flags() const { return static_cast<uint16_t>(isText | (isVariableLength << 8)); }
};

// How big a record of the operation is: base + unit x (sum of the lengths), raised to a
// multiple of 4 when round4 is set. lengthCount 0 is a fixed-size operation.
struct TavOpSizeRule {
    uint16_t base; // 0: the operation's layout is not described yet
    uint8_t unit;
    uint8_t lengthCount;
    uint8_t round4;
    uint16_t lengthOffset[2]; // where each length stands in the record
};

struct TavOpInfo {
    const char* name; // null in an empty row
    uint16_t id;      // equal to the row's index; 0 in an empty row
    uint32_t paramCount;
    const TavOpParamInfo* params; // null when paramCount is 0
    TavOpSizeRule size;
};

struct TavOpNameIdEntry {
    const char* name;
    uint16_t id;
};

constexpr uint16_t kTavOpMaxId = 481;
constexpr unsigned kTavOpCount = 479;

extern const std::array<TavOpInfo, kTavOpMaxId + 1> kOpInfo;
extern const std::array<TavOpNameIdEntry, kTavOpCount> kOpNameIdLUT;

// The row of an id, or null for 0, 457, 469 and ids above 481.
const TavOpInfo* TavOpGetInfo(unsigned short id);
// The row of an exact registry name, or null.
const TavOpInfo* TavOpGetInfo(const char* name);

// Record size for the given variable-part lengths, computed in 32 bits. 0 when count differs
// from the operation's number of variable parts, when the layout is not described, or when
// the size would not fit the 16-bit size field.
uint16_t TavOpRecordSize(const TavOpSizeRule& rule, unsigned count, const uint16_t* lengths);

// Expected size of a received record from its own length fields. 0 when the layout is not
// described, when recordSize does not reach past the last length field (which is then not
// read), or when the lengths call for more than 65535 bytes. record holds recordSize bytes.
uint16_t TavOpReceivedSize(const TavOpSizeRule& rule, const unsigned char* record, uint16_t recordSize);

// The parameter engine: text get and set of parameter index over a record laid out as info
// says. The record's size field bounds every access; a field reaching past it fails.
bool TavOpGetParameter(const TavOpInfo& info, const unsigned char* record, unsigned index, std::string& out);
bool TavOpSetParameter(const TavOpInfo& info, unsigned char* record, unsigned index, const std::string& in);

// Descriptor builders for the operation tables.
constexpr TavOpParamInfo TavParamInt(const char* name, uint16_t offset, TavOpField field,
                                     TavOpIntParse parse = TavOpIntParse::S32)
{
    return {name, 0, 0, TavOpEncoding::Integer, field, offset, parse, 0, 0, nullptr};
}
constexpr TavOpParamInfo TavParamFixed16(const char* name, uint16_t offset)
{
    return {name, 0, 0, TavOpEncoding::Fixed16, TavOpField::S32, offset, TavOpIntParse::S32, 0, 0, nullptr};
}
constexpr TavOpParamInfo TavParamBool(const char* name, uint16_t offset)
{
    return {name, 0, 0, TavOpEncoding::Boolean, TavOpField::U8, offset, TavOpIntParse::S32, 0, 0, nullptr};
}
constexpr TavOpParamInfo TavParamName(const char* name, uint16_t offset, TavOpField field, const TavEnumLUT& table)
{
    return {name, 0, 0, TavOpEncoding::ValueName, field, offset, TavOpIntParse::S32, 0, 0, &table};
}
constexpr TavOpParamInfo TavParamFlags(const char* name, uint16_t offset, TavOpField field, const TavEnumLUT& table)
{
    return {name, 0, 0, TavOpEncoding::FlagList, field, offset, TavOpIntParse::S32, 0, 0, &table};
}
// A text area starting at offset (plus the length at afterLengthOffset when non-zero), whose
// byte count stands in the u16 at lengthOffset.
constexpr TavOpParamInfo TavParamText(const char* name, uint16_t offset, uint16_t lengthOffset,
                                      uint16_t afterLengthOffset = 0)
{
    return {
        name,   1, 1, TavOpEncoding::Text, TavOpField::U8, offset, TavOpIntParse::S32, lengthOffset, afterLengthOffset,
        nullptr};
}

// A list of count elements (the u16 at lengthOffset) of the given field type from offset,
// read as integers with the given parse kind.
constexpr TavOpParamInfo TavParamList(const char* name, uint16_t offset, uint16_t lengthOffset, TavOpField field,
                                      TavOpIntParse parse = TavOpIntParse::S32)
{
    return {name, 0, 1, TavOpEncoding::List, field, offset, parse, lengthOffset, 0, nullptr};
}
// A list of s16 fixed-point elements with 11 fraction bits.
constexpr TavOpParamInfo TavParamFixed11List(const char* name, uint16_t offset, uint16_t lengthOffset)
{
    return {name,         0, 1,      TavOpEncoding::Fixed11List, TavOpField::S16, offset, TavOpIntParse::S32,
            lengthOffset, 0, nullptr};
}

constexpr TavOpSizeRule TavSizeFixed(uint16_t size) { return {size, 0, 0, 0, {0, 0}}; }
constexpr TavOpSizeRule TavSizeVariable(uint16_t base, uint8_t unit, bool round4, uint16_t lengthOffset0)
{
    return {base, unit, 1, static_cast<uint8_t>(round4), {lengthOffset0, 0}};
}
constexpr TavOpSizeRule TavSizeVariable2(uint16_t base, uint8_t unit, bool round4, uint16_t lengthOffset0,
                                         uint16_t lengthOffset1)
{
    return {base, unit, 2, static_cast<uint8_t>(round4), {lengthOffset0, lengthOffset1}};
}
