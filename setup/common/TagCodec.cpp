/*
 * Turns tag text into bool, integer, real and list values, and turns bools and list items back
 * into text. Integer decoders go through parseDecimalSigned() or parseDecimalUnsigned(), which
 * collect a 64-bit magnitude; decodeSigned() and decodeUnsigned() then check the range of the
 * narrower type. Lists take two stages: splitList() cuts at bare commas and leaves escapes in
 * place, and unescapeListItem() cleans one piece. No state is kept between calls.
 */
#include "TagCodec.h"

#include <cerrno>
#include <charconv>
#include <limits>

namespace BlockProtocol {

namespace {

// Skips ASCII white space and reads an optional sign; returns the index of the first digit.
size_t skipToDigits(const std::string& text, bool& negative, bool& hadSign)
{
    size_t i = 0;
    while (i < text.size() && isAsciiSpace(static_cast<unsigned char>(text[i])))
        ++i;
    negative = false;
    hadSign = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        hadSign = true;
        ++i;
    }
    return i;
}

// Stops at the first character that is not a digit, so "12abc" gives 12. On failure magnitude may
// already have changed, which is why the callers pass a local.
bool readMagnitude(const std::string& text, size_t i, unsigned long long& magnitude)
{
    magnitude = 0;
    size_t digits = 0;
    bool overflow = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        const unsigned d = static_cast<unsigned>(text[i] - '0');
        // Tested before multiplying, as the product itself could wrap. With 64 bits, after
        // 1844674407370955161 a 5 still fits and a 6 does not. The flag stays set while the
        // remaining digits are consumed.
        if (magnitude > (std::numeric_limits<unsigned long long>::max() - d) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + d;
    }
    return digits > 0 && !overflow;
}

// Parses at full width and narrows only after the range check, so "128" for an int8_t is refused
// instead of becoming -128.
template <typename T>
bool decodeSigned(const std::string& value, T& out, long long lo, long long hi)
{
    long long v = 0;
    if (!parseDecimalSigned(value, v) || v < lo || v > hi)
        return false;
    out = static_cast<T>(v);
    return true;
}

template <typename T>
bool decodeUnsigned(const std::string& value, T& out, unsigned long long hi)
{
    unsigned long long v = 0;
    if (!parseDecimalUnsigned(value, v, false) || v > hi)
        return false;
    out = static_cast<T>(v);
    return true;
}

template <typename F>
bool decodeReal(const std::string& value, F& out)
{
    // from_chars ignores the locale (Qt sets the user's, which may use a decimal comma).
    size_t i = 0;
    while (i < value.size() && isAsciiSpace(static_cast<unsigned char>(value[i])))
        ++i;
    // from_chars takes no leading plus, so one is skipped here; "+-5" keeps its plus and is
    // therefore refused.
    if (i < value.size() && value[i] == '+' && !(i + 1 < value.size() && value[i + 1] == '-'))
        ++i;
    F v{};
    const char* first = value.data() + i;
    const char* last = value.data() + value.size();
    const auto res = std::from_chars(first, last, v, std::chars_format::general);
    // Numbers out of range are refused through res.ec. Text after the number is ignored: "1.5mm"
    // gives 1.5.
    if (res.ec != std::errc() || res.ptr == first)
        return false;
    out = v;
    return true;
}

} // namespace

bool parseDecimalSigned(const std::string& text, long long& out)
{
    bool negative = false;
    bool hadSign = false;
    const size_t i = skipToDigits(text, negative, hadSign);
    unsigned long long magnitude = 0;
    if (!readMagnitude(text, i, magnitude))
        return false;
    // The negative side reaches one further: 9223372036854775808 is accepted only with a minus.
    const unsigned long long limit = negative ? static_cast<unsigned long long>(std::numeric_limits<long long>::max()) + 1
                                              : static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (magnitude > limit)
        return false;
    // Negating in unsigned arithmetic avoids overflow for the lowest value, whose magnitude has no
    // positive long long.
    out = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}

// With allowMinus a negative number wraps around, so "-1" gives the largest value. Without it a
// minus is refused, even in "-0".
bool parseDecimalUnsigned(const std::string& text, unsigned long long& out, bool allowMinus)
{
    bool negative = false;
    bool hadSign = false;
    const size_t i = skipToDigits(text, negative, hadSign);
    if (negative && !allowMinus)
        return false;
    unsigned long long magnitude = 0;
    if (!readMagnitude(text, i, magnitude))
        return false;
    out = negative ? 0 - magnitude : magnitude;
    return true;
}

// ---- TagDecoder --------------------------------------------------------------------------

bool TagDecoder::decode(const std::string& value, bool& out)
{
    // Text that is not recognised decodes to false and still counts as taken, so this decoder
    // never fails. The first letter may have either case, but the rest must be all lower or all
    // upper: "tRUE" is true, "TrUe" is false. White space is not trimmed.
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    bool result = false;
    if (value.size() == 1) {
        const char c = up(value[0]);
        result = c == '1' || c == 'T' || c == 'Y';
    } else if (value.size() == 3) {
        result = (value[0] == 'y' || value[0] == 'Y') && (value.compare(1, 2, "es") == 0 || value.compare(1, 2, "ES") == 0);
    } else if (value.size() == 4) {
        result = (value[0] == 't' || value[0] == 'T') && (value.compare(1, 3, "rue") == 0 || value.compare(1, 3, "RUE") == 0);
    }
    out = result;
    return true;
}

bool TagDecoder::decode(const std::string& value, uint8_t& out) { return decodeUnsigned(value, out, 0xFF); }
bool TagDecoder::decode(const std::string& value, uint16_t& out) { return decodeUnsigned(value, out, 0xFFFF); }
bool TagDecoder::decode(const std::string& value, uint32_t& out) { return decodeUnsigned(value, out, 0xFFFFFFFFull); }
bool TagDecoder::decode(const std::string& value, uint64_t& out)
{
    return decodeUnsigned(value, out, std::numeric_limits<uint64_t>::max());
}
bool TagDecoder::decode(const std::string& value, int8_t& out) { return decodeSigned(value, out, -128, 127); }
bool TagDecoder::decode(const std::string& value, int16_t& out) { return decodeSigned(value, out, -32768, 32767); }
bool TagDecoder::decode(const std::string& value, int32_t& out)
{
    return decodeSigned(value, out, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}
bool TagDecoder::decode(const std::string& value, int64_t& out)
{
    return decodeSigned(value, out, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}
bool TagDecoder::decode(const std::string& value, float& out) { return decodeReal(value, out); }
bool TagDecoder::decode(const std::string& value, double& out) { return decodeReal(value, out); }

std::vector<std::string> TagDecoder::splitList(const std::string& value)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    size_t i = 0;
    while (i < value.size()) {
        if (value[i] == '\\') {
            // Steps over the escaped character too, so "a\,b,c" splits into "a\,b" and "c". A
            // backslash at the very end moves i past the size, which ends the loop.
            i += 2;
            continue;
        }
        if (value[i] == ',') {
            pieces.emplace_back(value, start, i - start);
            start = i + 1;
        }
        ++i;
    }
    // The tail is added even when empty, so empty text gives one empty piece and "a," gives "a"
    // and an empty one.
    pieces.emplace_back(start < value.size() ? value.substr(start) : std::string());
    return pieces;
}

std::string TagDecoder::unescapeListItem(const std::string& item)
{
    std::string out;
    out.reserve(item.size());
    size_t i = 0;
    while (i < item.size() && isAsciiSpace(static_cast<unsigned char>(item[i])))
        ++i;
    size_t kept = 0; // bytes that came from an escape are never trimmed
    while (i < item.size()) {
        const char c = item[i];
        if (c == '\\') {
            if (i + 1 < item.size()) {
                const char next = item[i + 1];
                // Only an escaped backslash or comma is kept; another escaped character is dropped
                // together with its backslash.
                if (next == '\\' || next == ',') {
                    out.push_back(next);
                    kept = out.size();
                }
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        out.push_back(c);
        ++i;
    }
    // For "  a\, " the leading blanks were skipped and kept is 2 after the comma, so only the
    // final blank goes and "a," remains.
    while (out.size() > kept && isAsciiSpace(static_cast<unsigned char>(out.back())))
        out.pop_back();
    return out;
}

// ---- TagEncoder --------------------------------------------------------------------------

std::string TagEncoder::encode(bool value, BoolFormat format)
{
    switch (format) {
    case Numeric:
        return value ? "1" : "0";
    case YesNo:
        return value ? "Yes" : "No";
    case TrueFalse:
    default:
        return value ? "true" : "false";
    }
}

// Escapes exactly the two characters that unescapeListItem() restores.
std::string TagEncoder::escapeListItem(const std::string& item)
{
    std::string out;
    out.reserve(item.size());
    for (char c : item) {
        if (c == '\\' || c == ',')
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

} // namespace BlockProtocol
