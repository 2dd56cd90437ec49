/*
 * Converts text between UTF-8, wide strings and CFString, and opens files by wide path. The two
 * wide converters build their result in one scratch buffer per thread and return a copy, so a
 * result stays valid when the next conversion reuses the buffer. They are strict: one malformed
 * sequence or invalid code point makes the whole result empty, which callers can't tell from empty
 * input.
 */
#include "VynText.h"

#include "PlatformFiles.h"

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <cstring>
#include <pthread.h>

namespace Vyn {
namespace Util {
namespace Text {

namespace {

// size is the allocated size of buffer and is 0 whenever buffer is null.
struct Scratch {
    char* buffer = nullptr;
    size_t size = 0;
};

pthread_key_t key;
pthread_once_t key_once = PTHREAD_ONCE_INIT;
// The thread's record and buffer go with the thread.
void free_scratch(void* p)
{
    auto* s = static_cast<Scratch*>(p);
    std::free(s->buffer);
    delete s;
}
void make_key() { pthread_key_create(&key, &free_scratch); }

} // namespace

// Returns the thread's scratch buffer, enlarged if needed; it never shrinks. The pointer holds
// until a larger request on the same thread, and a reused buffer still contains old bytes, since
// only a new allocation is zeroed. The caller must not free it.
char* StringStorage::get_ptr(int size)
{
    if (size <= 0)
        return nullptr;
    pthread_once(&key_once, &make_key);
    auto* s = static_cast<Scratch*>(pthread_getspecific(key));
    if (!s) {
        s = new (std::nothrow) Scratch;
        if (!s || pthread_setspecific(key, s) != 0) {
            delete s;
            return nullptr;
        }
    }
    // Old contents are not carried over. If the allocation fails, size becomes 0, so the record
    // stays consistent and the next call tries again.
    if (s->size < size_t(size)) {
        std::free(s->buffer);
        s->buffer = static_cast<char*>(std::calloc(size_t(size), 1));
        s->size = s->buffer ? size_t(size) : 0;
    }
    return s->buffer;
}

// Decodes one code point per wchar_t, which takes four bytes per unit here. No sequence yields
// more units than it has bytes, so four bytes per input byte are enough.
std::wstring utf8_to_wide(const char* text)
{
    if (!text)
        return std::wstring();
    size_t len = std::strlen(text);
    // Keeps 4 * len + 4 within the int that get_ptr takes.
    if (len > (0x7FFFFFFF - 4) / 4)
        return std::wstring();
    auto* out = reinterpret_cast<wchar_t*>(StringStorage::get_ptr(int(4 * len + 4)));
    if (!out)
        return std::wstring();
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    size_t n = 0;
    for (size_t i = 0; i < len;) {
        unsigned c = s[i];
        unsigned cp;
        size_t extra;
        unsigned lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            extra = 2;
            if (c == 0xE0)
                lo = 0xA0; // no overlong forms
            if (c == 0xED)
                hi = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            extra = 3;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F; // nothing above U+10FFFF
        } else {
            // Reached by stray continuation bytes, by C0 and C1, which could only start overlong
            // forms, and by F5 and above.
            return std::wstring();
        }
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= len)
                return std::wstring();
            unsigned b = s[i + k];
            // Only the second byte has the narrowed range; later ones accept 80 to BF. E2 82 AC
            // runs through cp 0x2, 0x82 and 0x20AC.
            unsigned low = k == 1 ? lo : 0x80, high = k == 1 ? hi : 0xBF;
            if (b < low || b > high)
                return std::wstring();
            cp = (cp << 6) | (b & 0x3F);
        }
        out[n++] = wchar_t(cp);
        i += extra + 1;
    }
    return std::wstring(out, n);
}

// Converts exactly count units, so a NUL among them is converted too and does not end the text.
// U+00E9 becomes C3 A9 and U+1F600 becomes F0 9F 98 80.
std::string wide_to_utf8(const wchar_t* text, unsigned long count)
{
    if (!text || count == 0)
        return std::string();
    if (count > (0x7FFFFFFFul - 4) / 4)
        return std::string();
    char* out = StringStorage::get_ptr(int(4 * count + 4));
    if (!out)
        return std::string();
    size_t n = 0;
    for (unsigned long i = 0; i < count; ++i) {
        uint32_t c = uint32_t(text[i]);
        // Seen as unsigned, a negative wchar_t is above 0x10FFFF and is refused here as well.
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return std::string();
        if (c < 0x80) {
            out[n++] = char(c);
        } else if (c < 0x800) {
            out[n++] = char(0xC0 | (c >> 6));
            out[n++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out[n++] = char(0xE0 | (c >> 12));
            out[n++] = char(0x80 | ((c >> 6) & 0x3F));
            out[n++] = char(0x80 | (c & 0x3F));
        } else {
            out[n++] = char(0xF0 | (c >> 18));
            out[n++] = char(0x80 | ((c >> 12) & 0x3F));
            out[n++] = char(0x80 | ((c >> 6) & 0x3F));
            out[n++] = char(0x80 | (c & 0x3F));
        }
    }
    return std::string(out, n);
}

std::string cf2u(CFStringRef text)
{
    if (!text)
        return std::string();
    CFIndex length = CFStringGetLength(text);
    if (length <= 0)
        return std::string();
    CFIndex max = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8);
    if (max <= 0)
        return std::string();
    // The maximum size leaves out the terminating NUL, hence the extra byte. It is a worst case,
    // so the string is cut to its real length afterwards.
    std::string buffer(size_t(max) + 1, '\0');
    if (!CFStringGetCString(text, &buffer[0], CFIndex(buffer.size()), kCFStringEncodingUTF8))
        return std::string();
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// The caller owns the result and must release it with CFRelease. It is null when the bytes are not
// valid UTF-8.
CFStringRef u2cf(const std::string& text)
{
    return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                   CFIndex(text.size()), kCFStringEncodingUTF8, false);
}

FILE* ufopen(const wchar_t* path, const wchar_t* mode)
{
    if (!path || !mode)
        return nullptr;
    std::string p = wide_to_utf8(path, std::wcslen(path));
    std::string m = wide_to_utf8(mode, std::wcslen(mode));
    // An empty result means an empty or unconvertible argument; both give null without trying to
    // open anything.
    if (p.empty() || m.empty())
        return nullptr;
    // Only regular files: a FIFO or device named like a media file must not block or stream.
    return Platform::fopenRegular(p.c_str(), m.c_str());
}

} // namespace Text
} // namespace Util
} // namespace Vyn
