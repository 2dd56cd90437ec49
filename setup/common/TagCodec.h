/*
 * Declares the conversions between typed tag values and their text, and defines the list
 * templates. A list is decoded by splitting it, unescaping each piece and passing that to the
 * caller's item parser; encoding formats, escapes and joins. Both directions share one convention
 * for a trailing comma, so they have to be changed together. The members of both classes are
 * static and hold no state.
 */
#pragma once

#include "StringUtils.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace BlockProtocol {

// Parses tag values. Every decoder returns true when the value was taken and leaves the output
// untouched otherwise.
class TagDecoder {
public:
    // Unlike the numeric overloads, this one returns true for any text; what it does not recognise
    // becomes false.
    static bool decode(const std::string& value, bool& out);
    static bool decode(const std::string& value, uint8_t& out);
    static bool decode(const std::string& value, uint16_t& out);
    static bool decode(const std::string& value, uint32_t& out);
    static bool decode(const std::string& value, uint64_t& out);
    static bool decode(const std::string& value, int8_t& out);
    static bool decode(const std::string& value, int16_t& out);
    static bool decode(const std::string& value, int32_t& out);
    static bool decode(const std::string& value, int64_t& out);
    static bool decode(const std::string& value, float& out);
    static bool decode(const std::string& value, double& out);

    template <typename T>
    static bool decode(const std::string& value, std::vector<T>& out,
                       const std::function<bool(const std::string&, T&)>& parseItem);

    static std::string unescapeListItem(const std::string& item);

    // The list split on unescaped commas, pieces still escaped: n separators give n + 1 pieces.
    static std::vector<std::string> splitList(const std::string& value);
};

class TagEncoder {
public:
    // encode() writes a value outside this list as TrueFalse.
    enum BoolFormat { Numeric = 0, TrueFalse = 1, YesNo = 2 };

    static std::string encode(bool value, BoolFormat format = TrueFalse);
    // std::to_string promotes the 8-bit types to int, so they are written as numbers and not as
    // characters.
    static std::string encode(uint8_t value) { return std::to_string(value); }
    static std::string encode(uint16_t value) { return std::to_string(value); }
    static std::string encode(uint32_t value) { return std::to_string(value); }
    static std::string encode(uint64_t value) { return std::to_string(value); }
    static std::string encode(int8_t value) { return std::to_string(value); }
    static std::string encode(int16_t value) { return std::to_string(value); }
    static std::string encode(int32_t value) { return std::to_string(value); }
    static std::string encode(int64_t value) { return std::to_string(value); }

    template <typename T>
    static std::string encode(const std::vector<T>& items, const std::function<std::string(const T&)>& formatItem);

    template <typename E>
    static std::string encode(const std::vector<E>& items, const std::map<std::string, E, case_independent_less>& names);

    static std::string escapeListItem(const std::string& item);
};

// Standard decimal conversions with ASCII-only white space: leading white space, an optional
// sign, digits up to the first non-digit. False when there are no digits or on overflow.
bool parseDecimalSigned(const std::string& text, long long& out);
bool parseDecimalUnsigned(const std::string& text, unsigned long long& out, bool allowMinus);

// ---- templates ---------------------------------------------------------------------------

template <typename T>
bool TagDecoder::decode(const std::string& value, std::vector<T>& out,
                        const std::function<bool(const std::string&, T&)>& parseItem)
{
    // Items are gathered aside so that out keeps its old content when an item is refused halfway.
    std::vector<T> items;
    const std::vector<std::string> raw = splitList(value);
    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string text = unescapeListItem(raw[i]);
        // An empty last piece means a trailing comma or an empty list, not an item: "a," gives one
        // item, while "a,,b" gives three with an empty one in the middle.
        if (i + 1 == raw.size() && text.empty())
            continue;
        T item{};
        if (!parseItem(text, item))
            return false;
        items.push_back(std::move(item));
    }
    out = std::move(items);
    return true;
}

template <typename T>
std::string TagEncoder::encode(const std::vector<T>& items, const std::function<std::string(const T&)>& formatItem)
{
    std::string out;
    std::string last;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ", ";
        last = escapeListItem(formatItem(items[i]));
        out += last;
    }
    // The decoder drops an empty last piece, so an empty last item needs one more comma: the items
    // "a" and "" are written as "a, ,", which reads back as two items.
    if (!items.empty() && last.empty())
        out += ",";
    return out;
}

template <typename E>
std::string TagEncoder::encode(const std::vector<E>& items, const std::map<std::string, E, case_independent_less>& names)
{
    // Capturing names by reference is enough, because the function object is used only during this
    // call. The search goes by value: if several names share one, the first in case-independent
    // order wins, and a value without a name is written as "Unknown".
    return encode<E>(items, std::function<std::string(const E&)>([&names](const E& item) -> std::string {
                         for (const auto& entry : names) {
                             if (entry.second == item)
                                 return entry.first;
                         }
                         return "Unknown";
                     }));
}

} // namespace BlockProtocol
