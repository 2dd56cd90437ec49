/*
 * Implements immutable strings that hold the same text twice, as UTF-8 and as UTF-16. Creation
 * functions check their input and convert it to UTF-8, and the String constructor derives the
 * UTF-16 form from that. Equality, hashing and C-string access read the UTF-8 form, while lengths,
 * indexes and comparison use UTF-16 units. Constant strings come from a process-wide table guarded
 * by a mutex and are never freed.
 */
#include "CFObject.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Neither form changes after construction, so readers need no lock and pointers into utf8 hold as
// long as the object does.
struct String final : cfimpl::Object {
    String(std::string u8, bool immortal = false) : Object(cfimpl::kTypeString, immortal), utf8(std::move(u8))
    {
        decode();
    }
    bool equals(const Object& o) const override { return utf8 == static_cast<const String&>(o).utf8; }
    CFHashCode hash() const override { return std::hash<std::string>()(utf8); }

    void decode()
    {
        // utf8 is known valid here.
        size_t i = 0;
        // The lead byte gives the sequence length and each further byte adds six bits: E2 82 AC
        // starts as 2, becomes 0x82, then 0x20AC. Nothing here checks bounds or continuation
        // bytes, so unchecked input could read past the end.
        while (i < utf8.size()) {
            unsigned char c = utf8[i];
            uint32_t cp;
            int n;
            if (c < 0x80) {
                cp = c;
                n = 1;
            } else if ((c & 0xE0) == 0xC0) {
                cp = c & 0x1F;
                n = 2;
            } else if ((c & 0xF0) == 0xE0) {
                cp = c & 0x0F;
                n = 3;
            } else {
                cp = c & 0x07;
                n = 4;
            }
            for (int k = 1; k < n; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            i += n;
            // Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // whose top bits 0x3D give 0xD83D and low ten bits 0x200 give 0xDE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                utf16.push_back(static_cast<UniChar>(0xD800 + (cp >> 10)));
                utf16.push_back(static_cast<UniChar>(0xDC00 + (cp & 0x3FF)));
            } else {
                utf16.push_back(static_cast<UniChar>(cp));
            }
        }
    }

    std::string utf8;
    std::u16string utf16;
};

const String* str(CFStringRef s) { return static_cast<const String*>(static_cast<const cfimpl::Object*>(
                                       static_cast<const void*>(s))); }

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(const unsigned char* p, size_t n)
{
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        uint32_t cp, min;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
            // The smallest code point that needs this length; a lower result is an overlong form.
            // C1 BF decodes to 0x7F, below 0x80, and is refused.
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
            min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // Tested before the continuation bytes are read, so a sequence cut off at the end fails
        // without reading beyond n.
        if (i + len > n)
            return false;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // The surrogate range has to be tested by value, since its bytes are well formed: ED A0 80
        // decodes to 0xD800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// Checks n bytes in the given encoding and rewrites them as UTF-8. On failure out is left as it
// was. Encodings without a case, UTF-16 among them, are refused.
bool toUtf8(const unsigned char* p, size_t n, CFStringEncoding enc, std::string& out)
{
    switch (enc) {
    case kCFStringEncodingUTF8:
        if (!validUtf8(p, n))
            return false;
        out.assign(reinterpret_cast<const char*>(p), n);
        return true;
    case kCFStringEncodingASCII:
        for (size_t i = 0; i < n; ++i)
            if (p[i] >= 0x80)
                return false;
        out.assign(reinterpret_cast<const char*>(p), n);
        return true;
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingMacRoman: // treated as Latin-1 for the ASCII range and above
        out.clear();
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = p[i];
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
            } else {
                // Each Latin-1 byte is its own code point, so two UTF-8 bytes are enough: E9 gives
                // C3 (C0 with the top bits 3) and A9 (80 with the low bits 29).
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return true;
    default:
        return false;
    }
}

// Writes the shortest UTF-8 form, as validUtf8 demands: 0x20AC becomes E2 82 AC. It does not look
// for surrogates; the caller has to pair or refuse them first.
bool appendCodePoint(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp <= 0x10FFFF) {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        return false;
    }
    return true;
}

// The caller must pass valid UTF-8, because the constructor decodes it unchecked. The new string
// carries one reference, which the receiver has to release.
CFStringRef make(std::string u8) { return reinterpret_cast<CFStringRef>(static_cast<cfimpl::Object*>(new String(std::move(u8)))); }

} // namespace

extern "C" {

CFTypeID CFStringGetTypeID(void) { return cfimpl::kTypeString; }

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding)
{
    if (!cStr)
        return nullptr;
    std::string u8;
    if (!toUtf8(reinterpret_cast<const unsigned char*>(cStr), std::strlen(cStr), encoding, u8))
        return nullptr;
    return make(std::move(u8));
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes, CFStringEncoding encoding,
                                    Boolean)
{
    // A null pointer is accepted only together with a count of zero.
    if (numBytes < 0 || (!bytes && numBytes > 0))
        return nullptr;
    std::string u8;
    if (!toUtf8(bytes, static_cast<size_t>(numBytes), encoding, u8))
        return nullptr;
    return make(std::move(u8));
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars)
{
    if (numChars < 0 || (!chars && numChars > 0))
        return nullptr;
    std::string u8;
    for (CFIndex i = 0; i < numChars; ++i) {
        uint32_t c = chars[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // A high surrogate must be followed by a low one. D83D DE00 gives 0x10000 + 0xF400 +
            // 0x200 = 0x1F600, and the extra increment skips the second unit.
            if (i + 1 >= numChars || chars[i + 1] < 0xDC00 || chars[i + 1] > 0xDFFF)
                return nullptr;
            c = 0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A low surrogate reached here has no high one before it, so the whole creation fails.
            return nullptr;
        }
        appendCodePoint(u8, c);
    }
    return make(std::move(u8));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef s)
{
    if (!s)
        return nullptr;
    // Since strings never change, a copy is the same object with one more reference; the caller
    // releases it like a new one.
    return static_cast<CFStringRef>(CFRetain(s));
}

CFIndex CFStringGetLength(CFStringRef s) { return s ? static_cast<CFIndex>(str(s)->utf16.size()) : 0; }

void CFStringGetCharacters(CFStringRef s, CFRange range, UniChar* buffer)
{
    if (!s || !buffer || range.location < 0 || range.length < 0)
        return;
    const auto& u = str(s)->utf16;
    // The range is clipped to the string, and buffer places beyond its end stay unwritten. With
    // five units, location 3 and length 4 copy two.
    for (CFIndex i = 0; i < range.length && static_cast<size_t>(range.location + i) < u.size(); ++i)
        buffer[i] = u[static_cast<size_t>(range.location + i)];
}

UniChar CFStringGetCharacterAtIndex(CFStringRef s, CFIndex idx)
{
    if (!s || idx < 0 || static_cast<size_t>(idx) >= str(s)->utf16.size())
        return 0;
    return str(s)->utf16[static_cast<size_t>(idx)];
}

Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize, CFStringEncoding encoding)
{
    if (!buffer || bufferSize <= 0)
        return false;
    // Written before the other checks, so that a failed call still leaves an empty C string.
    buffer[0] = 0;
    if (!s)
        return false;
    const std::string& u8 = str(s)->utf8;
    if (encoding == kCFStringEncodingASCII) {
        for (unsigned char c : u8)
            if (c >= 0x80)
                return false;
    } else if (encoding != kCFStringEncodingUTF8) {
        return false;
    }
    // The terminator needs a place too: abc fits a buffer of 4 but not one of 3. Text is never cut
    // short.
    if (static_cast<CFIndex>(u8.size()) + 1 > bufferSize)
        return false;
    std::memcpy(buffer, u8.data(), u8.size());
    buffer[u8.size()] = 0;
    return true;
}

const char* CFStringGetCStringPtr(CFStringRef s, CFStringEncoding encoding)
{
    if (!s)
        return nullptr;
    const std::string& u8 = str(s)->utf8;
    if (encoding == kCFStringEncodingASCII) {
        for (unsigned char c : u8)
            if (c >= 0x80)
                return nullptr;
    } else if (encoding != kCFStringEncodingUTF8) {
        return nullptr;
    }
    return u8.c_str();
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding)
{
    if (length < 0)
        return kCFNotFound;
    // A UTF-16 unit takes at most three UTF-8 bytes; a surrogate pair takes four for its two
    // units, within the six allowed. The terminator is not counted.
    return encoding == kCFStringEncodingUTF8 ? length * 3 : length;
}

// Orders by UTF-16 unit, not by locale, with null treated as the empty string. Ignoring case folds
// only A to Z. When one string is a prefix of the other, the shorter comes first.
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options)
{
    const std::u16string empty;
    const std::u16string& x = a ? str(a)->utf16 : empty;
    const std::u16string& y = b ? str(b)->utf16 : empty;
    size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i) {
        UniChar c = x[i], d = y[i];
        if (options & kCFCompareCaseInsensitive) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<UniChar>(c + 32);
            if (d >= 'A' && d <= 'Z')
                d = static_cast<UniChar>(d + 32);
        }
        if (c != d)
            return c < d ? kCFCompareLessThan : kCFCompareGreaterThan;
    }
    if (x.size() == y.size())
        return kCFCompareEqualTo;
    return x.size() < y.size() ? kCFCompareLessThan : kCFCompareGreaterThan;
}

CFStringRef __CFStringMakeConstantString(const char* cStr)
{
    static std::mutex m;
    // Allocated once and never destroyed, so constants remain usable while static destructors run
    // at exit.
    static std::unordered_map<std::string, const String*>* table = new std::unordered_map<std::string, const String*>();
    std::lock_guard<std::mutex> lock(m);
    std::string key(cStr ? cStr : "");
    auto it = table->find(key);
    if (it == table->end()) {
        std::string u8;
        // Invalid UTF-8 must not reach the decoder, so the text becomes a question mark, still
        // filed under the original bytes.
        if (!toUtf8(reinterpret_cast<const unsigned char*>(key.data()), key.size(), kCFStringEncodingUTF8, u8))
            u8 = "?";
        // Created immortal: retain and release ignore it, and equal texts share one pointer.
        it = table->emplace(key, new String(u8, true)).first;
    }
    return reinterpret_cast<CFStringRef>(static_cast<const cfimpl::Object*>(it->second));
}

} // extern "C"
