// Text conversions: strict UTF-8 to wide (32-bit) strings and back, UTF-8 to and from system
// strings, and opening a file by wide path. Malformed input (overlong forms, surrogates, values
// above U+10FFFF, cut sequences) gives an empty result. Each thread reuses one scratch buffer.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdio>
#include <string>

namespace Vyn {
namespace Util {
namespace Text {

struct StringStorage {
    // The calling thread's scratch buffer with at least size bytes, or null.
    static char* get_ptr(int size);
};

std::wstring utf8_to_wide(const char* text);
std::string wide_to_utf8(const wchar_t* text, unsigned long count);
inline std::string wide_to_utf8(const std::wstring& text) { return wide_to_utf8(text.c_str(), text.size()); }
std::string cf2u(CFStringRef text);
// A new system string (the caller releases it), null for bytes that are not UTF-8.
CFStringRef u2cf(const std::string& text);
FILE* ufopen(const wchar_t* path, const wchar_t* mode);

} // namespace Text
} // namespace Util
} // namespace Vyn
