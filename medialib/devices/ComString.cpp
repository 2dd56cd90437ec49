/*
 * Turns the held CoreFoundation text into UTF-8, reading the string's own buffer when it offers
 * one and copying otherwise.
 */
#include "ComString.h"

#include <vector>

namespace MediaLib {
namespace Com {

std::string String::toUtf8() const
{
    if (!mText)
        return {};
    if (const char* p = CFStringGetCStringPtr(mText, kCFStringEncodingUTF8))
        return p;
    // The maximum size leaves out the terminating zero, hence the added one.
    const CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(mText), kCFStringEncodingUTF8) + 1;
    if (size <= 1)
        return {};
    std::vector<char> buffer(size_t(size), '\0');
    if (!CFStringGetCString(mText, buffer.data(), size, kCFStringEncodingUTF8))
        return {};
    return buffer.data();
}

} // namespace Com
} // namespace MediaLib
