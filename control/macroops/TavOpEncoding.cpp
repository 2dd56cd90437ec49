#include "TavOpEncoding.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters that may belong to a number as the stream library collects them.
bool IsNumberChar(char c)
{
    if (IsDigit(c) || c == '.')
        return true;
    const char l = static_cast<char>(c | 0x20);
    return (l >= 'a' && l <= 'f') || l == 'i' || l == 'n' || l == 'p' || l == 'x';
}

bool IsExponentLetter(char c) { return c == 'e' || c == 'E' || c == 'p' || c == 'P'; }

} // namespace

std::string_view TavTextToNul(const std::string& text)
{
    return std::string_view(text.data(), std::strlen(text.c_str()));
}

bool TavParseInteger(std::string_view text, TavOpIntParse parse, uint64_t* bits)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || !IsDigit(text[i]))
        return false;

    uint64_t limit = 0; // largest magnitude accepted
    switch (parse) {
    case TavOpIntParse::S32:
        limit = negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
        break;
    case TavOpIntParse::U32:
        limit = 0xFFFFFFFFu;
        break;
    case TavOpIntParse::S64:
        limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
        break;
    case TavOpIntParse::U64:
        limit = std::numeric_limits<uint64_t>::max();
        break;
    }

    uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        const unsigned d = static_cast<unsigned>(text[i] - '0');
        if (overflow || magnitude > (limit - d) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + d;
    }
    if (overflow)
        return false;
    *bits = negative ? uint64_t(0) - magnitude : magnitude;
    if (parse == TavOpIntParse::U32)
        *bits &= 0xFFFFFFFFu;
    return true;
}

std::string TavFormatSigned(int64_t value)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string TavFormatUnsigned(uint64_t value)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

std::string TavFormatFixed16(int32_t value)
{
    const float scaled = static_cast<float>(value) * (1.0f / 65536.0f);
    char buf[64];
    // to_chars with a precision formats as printf does in the C locale.
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(scaled), std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

bool TavScanDecimal(std::string_view text, double* value)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;

    // The run of characters that could belong to a number.
    const size_t start = i;
    size_t end = i;
    if (end < text.size() && (text[end] == '+' || text[end] == '-'))
        ++end;
    while (end < text.size()) {
        const char c = text[end];
        if (IsNumberChar(c)) {
            ++end;
        } else if ((c == '+' || c == '-') && end > start && IsExponentLetter(text[end - 1])) {
            ++end;
        } else {
            break;
        }
    }
    const std::string_view run = text.substr(start, end - start);

    // The whole run must be: [sign] digits [. digits] [(e|E) [sign] digits], with at least
    // one mantissa digit.
    size_t j = 0;
    bool negative = false;
    if (j < run.size() && (run[j] == '+' || run[j] == '-')) {
        negative = run[j] == '-';
        ++j;
    }
    const size_t mantissa = j;
    size_t digits = 0;
    while (j < run.size() && IsDigit(run[j])) {
        ++j;
        ++digits;
    }
    if (j < run.size() && run[j] == '.') {
        ++j;
        while (j < run.size() && IsDigit(run[j])) {
            ++j;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (j < run.size() && (run[j] == 'e' || run[j] == 'E')) {
        ++j;
        if (j < run.size() && (run[j] == '+' || run[j] == '-'))
            ++j;
        size_t expDigits = 0;
        while (j < run.size() && IsDigit(run[j])) {
            ++j;
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    if (j != run.size())
        return false;

    // from_chars takes no leading '+' and ignores the locale.
    double v = 0;
    const char* first = run.data() + mantissa;
    const char* last = run.data() + run.size();
    const auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != last)
        return false;
    *value = negative ? -v : v;
    return true;
}

bool TavParseFixed16(std::string_view text, int32_t* value)
{
    double x = 0;
    if (!TavScanDecimal(text, &x) || !std::isfinite(x))
        return false;
    const double scaled = x > 0 ? x * 65536.0 + 0.5 : x * 65536.0 - 0.5;
    const double t = std::trunc(scaled);
    if (!(t >= -2147483648.0 && t <= 2147483647.0))
        return false;
    *value = static_cast<int32_t>(t);
    return true;
}

std::string TavFormatFixed11(int16_t value)
{
    const float scaled = static_cast<float>(value) * (1.0f / 2048.0f);
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(scaled), std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

bool TavParseFixed11(std::string_view text, int16_t* value)
{
    double x = 0;
    if (!TavScanDecimal(text, &x) || !std::isfinite(x))
        return false;
    const double t = std::trunc(x > 0 ? x * 2048.0 + 0.5 : x * 2048.0 - 0.5);
    if (!std::isfinite(t))
        return false;
    // The low 16 bits of any integral double, exactly, without an out-of-range conversion.
    const double low = std::fmod(t, 65536.0); // in (-65536, 65536), same sign as t
    const auto bits = static_cast<uint16_t>(static_cast<int32_t>(low));
    *value = static_cast<int16_t>(bits);
    return true;
}

std::vector<std::string_view> TavListItems(std::string_view text)
{
    std::vector<std::string_view> items;
    size_t start = 0;
    while (start < text.size()) {
        const size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            items.push_back(text.substr(start));
            break;
        }
        items.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}
