// Common base of every object behind a CF reference.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <atomic>

namespace cfimpl {

// Defines the base that CF objects derive from: a type tag, an atomic count that starts at the
// creator's one reference, and identity-based equality and hash that types may override.
enum TypeId : CFTypeID { kTypeString = 7, kTypeUUID = 8, kTypeURL = 9, kTypeBundle = 10, kTypeRunLoop = 11 };

struct Object {
    explicit Object(CFTypeID t, bool immortal = false) : type(t), constant(immortal) {}
    virtual ~Object() = default;
    virtual bool equals(const Object& other) const { return this == &other; }
    virtual CFHashCode hash() const { return reinterpret_cast<CFHashCode>(this); }

    std::atomic<CFIndex> refs{1};
    const CFTypeID type;
    const bool constant;
};

// The void pointer must hold an Object address, so references are made from an Object pointer.
inline Object* obj(CFTypeRef cf) { return const_cast<Object*>(static_cast<const Object*>(cf)); }

} // namespace cfimpl
