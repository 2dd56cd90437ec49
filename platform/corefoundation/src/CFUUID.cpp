/*
 * Holds 16-byte UUIDs as CF objects, made at random, from given bytes, or as shared constants.
 * Constants are kept in a process-wide table under a mutex, so the same bytes give the same
 * reference each time; the other two ways return a new object that the caller releases.
 */
#include "CFObject.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <sys/random.h>

namespace {

struct UUID final : cfimpl::Object {
    UUID(const CFUUIDBytes& b, bool immortal) : Object(cfimpl::kTypeUUID, immortal), bytes(b) {}
    bool equals(const Object& o) const override
    {
        return std::memcmp(&bytes, &static_cast<const UUID&>(o).bytes, sizeof bytes) == 0;
    }
    CFHashCode hash() const override
    {
        CFHashCode h = 0;
        // Uses just the leading bytes that fit the hash; equal UUIDs therefore hash alike, and
        // those that differ only later collide, which equality then settles.
        std::memcpy(&h, &bytes, sizeof h);
        return h;
    }
    CFUUIDBytes bytes;
};

CFUUIDRef ref(const cfimpl::Object* o) { return reinterpret_cast<CFUUIDRef>(o); }
const UUID* uuid(CFUUIDRef u) { return static_cast<const UUID*>(reinterpret_cast<const cfimpl::Object*>(u)); }

} // namespace

extern "C" {

CFTypeID CFUUIDGetTypeID(void) { return cfimpl::kTypeUUID; }

CFUUIDRef CFUUIDCreate(CFAllocatorRef)
{
    CFUUIDBytes b;
    // A short read counts as failure too, and then every byte is drawn again from random_device.
    if (getrandom(&b, sizeof b, 0) != static_cast<ssize_t>(sizeof b)) {
        std::random_device rd;
        for (size_t i = 0; i < sizeof b; ++i)
            reinterpret_cast<UInt8*>(&b)[i] = static_cast<UInt8>(rd());
    }
    // Marks a random (version 4) UUID: the high half of byte6 becomes 4, so AB turns into 4B, and
    // the top two bits of byte8 become 10, so FF turns into BF.
    b.byte6 = static_cast<UInt8>((b.byte6 & 0x0F) | 0x40);
    b.byte8 = static_cast<UInt8>((b.byte8 & 0x3F) | 0x80);
    return ref(new UUID(b, false));
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef, CFUUIDBytes bytes) { return ref(new UUID(bytes, false)); }

CFUUIDRef CFUUIDGetConstantUUIDWithBytes(CFAllocatorRef, UInt8 b0, UInt8 b1, UInt8 b2, UInt8 b3, UInt8 b4, UInt8 b5,
                                         UInt8 b6, UInt8 b7, UInt8 b8, UInt8 b9, UInt8 b10, UInt8 b11, UInt8 b12,
                                         UInt8 b13, UInt8 b14, UInt8 b15)
{
    CFUUIDBytes b = {b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15};
    static std::mutex m;
    static auto* table = new std::map<std::string, const UUID*>();
    // Built with an explicit length because the bytes may contain zeros, which would end a C
    // string early.
    std::string key(reinterpret_cast<const char*>(&b), sizeof b);
    std::lock_guard<std::mutex> lock(m);
    auto it = table->find(key);
    if (it == table->end())
        it = table->emplace(key, new UUID(b, true)).first;
    return ref(it->second);
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef u)
{
    if (!u) {
        CFUUIDBytes zero;
        std::memset(&zero, 0, sizeof zero);
        return zero;
    }
    return uuid(u)->bytes;
}

CFStringRef CFUUIDCreateString(CFAllocatorRef, CFUUIDRef u)
{
    if (!u)
        return nullptr;
    const UInt8* p = reinterpret_cast<const UInt8*>(&uuid(u)->bytes);
    // The text is 32 hex digits and 4 hyphens, 36 characters, so it fits with its terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", p[0], p[1],
                  p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11], p[12], p[13], p[14], p[15]);
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingASCII);
}

} // extern "C"
