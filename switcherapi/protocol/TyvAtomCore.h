// Machinery shared by every message class: the 8-byte header, byte-order helpers, and the field
// descriptors from which sizing, initialisation, byte swapping and the parsers' size checks are
// derived. The message classes themselves are generated from the area files (TyvAtom.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// ---------------------------------------------------------------------------------------------
// Codes and byte order

// The host number of a four-character code: its characters read as one big-endian number.
constexpr uint32_t TyvCode(const char (&s)[5])
{
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

// Writes the four characters of a host code (plus a NUL) into out[5].
inline void TyvCodeToChars(uint32_t code, char out[5])
{
    out[0] = char(code >> 24);
    out[1] = char(code >> 16);
    out[2] = char(code >> 8);
    out[3] = char(code);
    out[4] = 0;
}

// Unaligned host-order load and store: atoms may sit at any 2-byte boundary.
template <class T>
inline T TyvLoad(const uint8_t* p)
{
    static_assert(std::is_integral<T>::value, "integer fields only");
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
inline void TyvStore(uint8_t* p, T v)
{
    static_assert(std::is_integral<T>::value, "integer fields only");
    std::memcpy(p, &v, sizeof v);
}

// Hides where a pointer came from, so the compiler does not hold accesses to the declared size
// of an atom class: the counted arrays of a variable atom lie beyond its fixed part.
template <class T>
inline T* TyvLaunder(T* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+r"(p));
#endif
    return p;
}

// Swaps one integer of `width` bytes in place between host and network (big-endian) order.
inline void TyvSwapInPlace(uint8_t* p, unsigned width)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    (void)p;
    (void)width;
#else
    for (unsigned i = 0, j = width - 1; i < j; ++i, --j) {
        uint8_t t = p[i];
        p[i] = p[j];
        p[j] = t;
    }
#endif
}

// Reads a big-endian unsigned integer of `width` bytes (1, 2, 4 or 8).
inline uint64_t TyvLoadBigEndian(const uint8_t* p, unsigned width)
{
    uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Reads a host-order unsigned integer of `width` bytes (1, 2, 4 or 8).
inline uint64_t TyvLoadHostUnsigned(const uint8_t* p, unsigned width)
{
    switch (width) {
    case 1: return p[0];
    case 2: return TyvLoad<uint16_t>(p);
    case 4: return TyvLoad<uint32_t>(p);
    case 8: return TyvLoad<uint64_t>(p);
    default: return 0;
    }
}

inline void TyvStoreHostUnsigned(uint8_t* p, unsigned width, uint64_t v)
{
    switch (width) {
    case 1: p[0] = uint8_t(v); break;
    case 2: TyvStore<uint16_t>(p, uint16_t(v)); break;
    case 4: TyvStore<uint32_t>(p, uint32_t(v)); break;
    case 8: TyvStore<uint64_t>(p, v); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------------------------
// The header

// The first 8 bytes of every atom: size (u16), reserved (u16), code (4 characters). Held in host
// order between Initialise and PrepareForNetwork and after the parser has converted an atom.
class TyvAtomHeader {
public:
    static constexpr uint16_t kSize = 8;

    uint16_t GetSize() const { return TyvLoad<uint16_t>(m_bytes); }
    void SetSize(uint16_t size) { TyvStore<uint16_t>(m_bytes, size); }
    uint32_t GetCode() const { return TyvLoad<uint32_t>(m_bytes + 4); }
    void SetCode(uint32_t code) { TyvStore<uint32_t>(m_bytes + 4, code); }

    // The same fields read from an atom still in network order.
    static uint16_t NetworkSize(const void* atom)
    {
        return uint16_t(TyvLoadBigEndian(static_cast<const uint8_t*>(atom), 2));
    }
    static uint32_t NetworkCode(const void* atom)
    {
        return uint32_t(TyvLoadBigEndian(static_cast<const uint8_t*>(atom) + 4, 4));
    }

    uint8_t m_bytes[8];
};
static_assert(sizeof(TyvAtomHeader) == 8, "header is 8 bytes");

// ---------------------------------------------------------------------------------------------
// Descriptors

enum TyvDirection : uint8_t {
    kTyvFromSwitcher = 1, // parsed by the client parser
    kTyvToSwitcher = 2,   // built by the library, parsed by the server parser
    kTyvBoth = 3,
};

enum TyvFieldKind : uint8_t {
    kTyvFieldEnd = 0,    // terminates a field list
    kTyvFieldInteger,    // width 1, 2, 4 or 8; swapped when wider than 1
    kTyvFieldMask,       // a change mask: an integer that Initialise writes
    kTyvFieldText,       // fixed-width text, never swapped
    kTyvFieldBytes,      // opaque bytes (hashes and the like), never swapped
    kTyvFieldReserved,   // written as zero, ignored
    kTyvFieldArray,      // a count field in the fixed part, and a counted array after it
};

struct TyvFieldDesc {
    uint16_t offset; // from the start of the atom (or of the struct)
    uint16_t width;  // bytes of the field; for arrays the width of the count field
    uint8_t kind;    // TyvFieldKind
    bool isSigned;
    const char* name;
    // Arrays only: element size and alignment, and for struct elements their own field list
    // (null for integer elements, which are swapped whole when wider than 1 byte).
    uint16_t elementSize;
    uint16_t elementAlign;
    const TyvFieldDesc* elementFields;
};

struct TyvStructDesc {
    const char* name;
    uint16_t size;
    const TyvFieldDesc* fields;
};

struct TyvAtomDesc {
    uint32_t code;
    const char* name;   // class name without the TyvAtom prefix
    uint8_t direction;  // TyvDirection
    bool variable;      // variable messages: size at least fixedSize, and the counts must fit
    uint16_t fixedSize; // the constant size, or the fixed part before the arrays
    uint8_t roundTo;    // total size of a variable message rounded up to this (1 = none)
    uint8_t arrayCount;
    bool hasMask;
    const TyvFieldDesc* fields;
};

// Longest field list any message may have: counts are kept on the stack during layout.
constexpr unsigned kTyvMaxArrays = 8;

// Compile-time checks of a field list: fields in offset order, tiling [begin, end) without gaps
// or overlaps, at most kTyvMaxArrays arrays, at most one mask.
constexpr bool TyvFieldsTile(const TyvFieldDesc* f, unsigned begin, unsigned end)
{
    unsigned at = begin;
    unsigned masks = 0;
    unsigned arrays = 0;
    for (; f->kind != kTyvFieldEnd; ++f) {
        if (f->offset != at || f->width == 0)
            return false;
        if ((f->kind == kTyvFieldInteger || f->kind == kTyvFieldMask || f->kind == kTyvFieldArray) &&
            !(f->width == 1 || f->width == 2 || f->width == 4 || f->width == 8))
            return false;
        if (f->kind == kTyvFieldMask)
            ++masks;
        if (f->kind == kTyvFieldArray) {
            ++arrays;
            if (f->elementSize == 0 || f->elementAlign == 0 || f->width > 4)
                return false;
        }
        at += f->width;
    }
    return at == end && masks <= 1 && arrays <= kTyvMaxArrays;
}

constexpr unsigned TyvCountArrays(const TyvFieldDesc* f)
{
    unsigned n = 0;
    for (; f->kind != kTyvFieldEnd; ++f)
        if (f->kind == kTyvFieldArray)
            ++n;
    return n;
}

constexpr bool TyvHasMask(const TyvFieldDesc* f)
{
    for (; f->kind != kTyvFieldEnd; ++f)
        if (f->kind == kTyvFieldMask)
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Operations on described atoms (TyvAtom.cpp)

// Position of each array and the end of the last one, for the given counts. Arrays start at the
// next multiple of their element alignment; an empty array takes no room.
struct TyvLayout {
    uint64_t start[kTyvMaxArrays];
    uint64_t end;     // end of the last element, before rounding
    uint64_t rounded; // the create size: end rounded up to the message's multiple
};
TyvLayout TyvComputeLayout(const TyvAtomDesc& desc, const uint64_t* counts);

// The counts of a variable atom as stored in its count fields (host or network order).
void TyvReadCounts(const TyvAtomDesc& desc, const uint8_t* atom, bool networkOrder, uint64_t* counts);

// Create size for the counts (one per array, in array order); the constant for fixed messages.
uint64_t TyvCreateSize(const TyvAtomDesc& desc, const uint64_t* counts);

// True when each count fits its count field and the create size fits the u16 size field.
bool TyvCountsFit(const TyvAtomDesc& desc, const uint64_t* counts);

// Writes size, code, mask (when the class has one) and counts in host order.
void TyvInitialiseAtom(const TyvAtomDesc& desc, uint8_t* atom, uint64_t mask, const uint64_t* counts);

// The receiver's size rule: exact for fixed messages; at least the fixed part, with every array
// ending within `size`, for variable ones. `atom` is in network order and holds `size` bytes.
bool TyvSizeRuleHolds(const TyvAtomDesc& desc, const uint8_t* atom, uint16_t size);

// In-place conversion. Elements are converted only as far as they lie within the atom's size
// field, so a bad count never reaches past the atom.
void TyvAtomToNetwork(const TyvAtomDesc& desc, uint8_t* atom);
void TyvAtomToHost(const TyvAtomDesc& desc, uint8_t* atom);

// Swaps the integer fields of one fixed record (a struct element, or a fixed part).
void TyvSwapFields(const TyvFieldDesc* fields, uint8_t* base);

// Offset of the array whose count field is at countOffset, from the atom's host-order counts.
uint64_t TyvArrayOffset(const TyvAtomDesc& desc, const uint8_t* atom, uint16_t countOffset);

// The bytes that whoever hands an atom to a delegate on this thread vouches for at that atom:
// the parser's length, or what the dispatch walk has left of its block. A size field may claim
// more; nothing past these bytes belongs to the atom. 0 when the atom is not the one in hand.
size_t TyvAtomBytesInHand(const void* atom);

// Makes `length` bytes at `atom` the atom in hand on this thread for its lifetime.
class TyvAtomInHand {
public:
    TyvAtomInHand(const void* atom, size_t length);
    ~TyvAtomInHand();
    TyvAtomInHand(const TyvAtomInHand&) = delete;
    TyvAtomInHand& operator=(const TyvAtomInHand&) = delete;

private:
    const void* m_previousAtom;
    size_t m_previousLength;
};

// Text fields (fixed width).
void TyvSetString(uint8_t* field, size_t width, const char* text);
void TyvGetString(const uint8_t* field, size_t width, char* out, size_t capacity);

// Every message class the catalogue defines, in catalogue order.
const TyvAtomDesc* const* TyvAllAtomDescs(size_t* count);
const TyvAtomDesc* TyvFindAtomDesc(uint32_t code);
