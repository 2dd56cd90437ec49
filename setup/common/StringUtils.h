#pragma once

#include <string>
#include <vector>

namespace BlockProtocol {

// White space and case folding are ASCII-only on purpose: Qt applications run with the user's
// locale, and the C classification of bytes above 0x7F would follow it.
inline bool isAsciiSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline unsigned char asciiToLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

namespace StringUtils {

void ltrim(std::string& s);
void rtrim(std::string& s);
void trim(std::string& s);

std::vector<std::string> split(const std::string& text, const std::string& delimiters, bool skipEmpty);
bool stringCompareCaseInsensitive(const std::string& a, const std::string& b);

// True when the text holds a carriage return or a line feed, which would break a line-based protocol.
bool containsLineBreak(const std::string& s);

} // namespace StringUtils

struct case_independent_less {
    bool operator()(const std::string& a, const std::string& b) const;
};

// Diagnostics on standard output. Always call it qualified: POSIX has its own dprintf.
int dprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void dabort();

} // namespace BlockProtocol

#define BLOCKPROTOCOL_ASSERT(cond, ...)                                                         \
    do {                                                                                        \
        if (!(cond)) {                                                                          \
            ::BlockProtocol::dprintf("ASSERTION FAILED: file: \"%s\", line %d\n", __FILE__, __LINE__); \
            ::BlockProtocol::dprintf(__VA_ARGS__);                                              \
            ::BlockProtocol::dabort();                                                          \
        }                                                                                       \
    } while (0)
