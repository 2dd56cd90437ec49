/*
 * Trims, splits and compares byte strings by ASCII-only rules, and prints diagnostics ahead of a
 * deliberate abort. The string helpers keep no state, and the trimming ones edit their argument in
 * place. Equality and ordering both fold through asciiToLower(), so they agree on which strings
 * are the same.
 */
#include "StringUtils.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace BlockProtocol {
namespace StringUtils {

void ltrim(std::string& s)
{
    size_t i = 0;
    while (i < s.size() && isAsciiSpace(static_cast<unsigned char>(s[i])))
        ++i;
    s.erase(0, i);
}

void rtrim(std::string& s)
{
    size_t n = s.size();
    while (n > 0 && isAsciiSpace(static_cast<unsigned char>(s[n - 1])))
        --n;
    s.resize(n);
}

void trim(std::string& s)
{
    ltrim(s);
    rtrim(s);
}

std::vector<std::string> split(const std::string& text, const std::string& delimiters, bool skipEmpty)
{
    std::vector<std::string> pieces;
    if (delimiters.empty()) {
        if (!(skipEmpty && text.empty()))
            pieces.push_back(text);
        return pieces;
    }
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        // The end of the text counts as a delimiter, so the last piece is stored too: "a,,b" gives
        // "a", "", "b", or "a", "b" with skipEmpty.
        if (i == text.size() || delimiters.find(text[i]) != std::string::npos) {
            if (!(skipEmpty && i == start))
                pieces.emplace_back(text, start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

bool stringCompareCaseInsensitive(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiToLower(static_cast<unsigned char>(a[i])) != asciiToLower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool containsLineBreak(const std::string& s)
{
    return s.find_first_of("\r\n") != std::string::npos;
}

} // namespace StringUtils

// Folded bytes are compared unsigned, and a prefix sorts first: "AB" comes before "abc". In a map,
// keys that differ only in ASCII case are one key.
bool case_independent_less::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = asciiToLower(static_cast<unsigned char>(a[i]));
        const unsigned char cb = asciiToLower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

int dprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vprintf(format, args);
    va_end(args);
    // std::abort() need not flush stdio buffers, so text printed just before dabort() could be
    // lost without this.
    std::fflush(stdout);
    return n;
}

void dabort()
{
    std::abort();
}

} // namespace BlockProtocol
