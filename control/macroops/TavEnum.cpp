/*
 * Translates between names and codes using whichever table the caller passes, for single values
 * and for comma-separated sets of bits. Lookups by name run a binary search through CompareName
 * and so depend on row order; lookups by value scan the rows. The flag functions are loops over
 * the two single-value lookups. None of them reads isFlags, so the caller must choose the
 * functions that suit the table.
 */
#include "TavEnum.h"

#include <cstring>

namespace {

// strcmp order (bytes as unsigned) for texts that may be cut at any length.
int CompareName(std::string_view text, const char* name)
{
    const size_t nameLen = std::strlen(name);
    const size_t n = text.size() < nameLen ? text.size() : nameLen;
    const int c = n ? std::memcmp(text.data(), name, n) : 0;
    if (c != 0)
        return c;
    // All compared bytes match, so the shorter text sorts first: "In" against "InOut" gives -1.
    if (text.size() == nameLen)
        return 0;
    return text.size() < nameLen ? -1 : 1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

} // namespace

bool TavEnumValueByName(const TavEnumLUT& table, std::string_view text, int32_t* value)
{
    // Signed, because hi becomes -1 for an empty table or a text that sorts before row 0.
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(table.count) - 1;
    while (lo <= hi) {
        const int64_t mid = lo + (hi - lo) / 2;
        const int c = CompareName(text, table.rows[mid].name);
        if (c < 0) {
            hi = mid - 1;
        } else if (c > 0) {
            lo = mid + 1;
        } else {
            *value = table.rows[mid].value;
            return true;
        }
    }
    return false;
}

const char* TavEnumNameByValue(const TavEnumLUT& table, int64_t value)
{
    for (uint32_t i = 0; i < table.count; ++i) {
        if (table.rows[i].value == value)
            return table.rows[i].name;
    }
    return nullptr;
}

std::string TavEnumFlagsToText(const TavEnumLUT& table, uint64_t bits)
{
    std::string out;
    for (unsigned bit = 0; bit < 32; ++bit) {
        const uint64_t mask = uint64_t(1) << bit;
        if (!(bits & mask))
            continue;
        const char* name = TavEnumNameByValue(table, static_cast<int64_t>(mask));
        if (!name)
            continue;
        if (!out.empty())
            out += ", ";
        out += name;
    }
    return out;
}

bool TavEnumFlagsFromText(const TavEnumLUT& table, std::string_view text, uint64_t* field)
{
    *field = 0;
    size_t start = 0;
    std::string piece;
    // Empty text, or a comma at the very end, leaves nothing to read and succeeds. An empty piece
    // elsewhere, as in "Key1,,Key2", matches no row and fails.
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        const size_t end = comma == std::string_view::npos ? text.size() : comma;
        piece.clear();
        for (size_t i = start; i < end; ++i) {
            if (!IsSpace(text[i]))
                piece += text[i];
        }
        int32_t value = 0;
        if (!TavEnumValueByName(table, piece, &value))
            return false;
        *field |= static_cast<uint32_t>(value);
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return true;
}
