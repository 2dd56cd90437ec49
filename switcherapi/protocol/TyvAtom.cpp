/*
 * Interprets the descriptor tables at run time: it sizes messages, places their arrays, converts
 * byte order and finds a descriptor by its code. Counts drive everything for variable messages,
 * since they are read from the fixed part and turned into a layout that the size, swap and offset
 * functions share. That layout only makes sense with counts in host order, which dictates the
 * order of steps in both conversions. Separately, a per-thread record remembers the atom being
 * handled and its length.
 */
#include "TyvAtom.h"

namespace {

// An alignment of 0 or 1 means none, and this also avoids dividing by zero. Otherwise 13 rounded
// to 4 gives (13 + 3) / 4 * 4 = 16.
uint64_t RoundUp(uint64_t v, uint64_t to)
{
    return to <= 1 ? v : (v + to - 1) / to * to;
}

// For an array field the width is that of its count, so only the count is swapped here;
// SwapElements handles the elements.
bool IsSwapped(const TyvFieldDesc& f)
{
    return (f.kind == kTyvFieldInteger || f.kind == kTyvFieldMask || f.kind == kTyvFieldArray) && f.width > 1;
}

// Converts the elements of every array that lie wholly within `size` bytes.
void SwapElements(const TyvAtomDesc& desc, uint8_t* atom, const uint64_t* counts, uint64_t size)
{
    const TyvLayout layout = TyvComputeLayout(desc, counts);
    unsigned a = 0;
    for (const TyvFieldDesc* f = desc.fields; f->kind != kTyvFieldEnd; ++f) {
        if (f->kind != kTyvFieldArray)
            continue;
        const uint64_t es = f->elementSize;
        for (uint64_t i = 0; i < counts[a]; ++i) {
            const uint64_t at = layout.start[a] + i * es;
            // Elements lie at ascending offsets, so once one crosses the end, the rest of this
            // array does too.
            if (at + es > size)
                break;
            if (f->elementFields)
                TyvSwapFields(f->elementFields, atom + at);
            else if (es > 1)
                TyvSwapInPlace(atom + at, unsigned(es));
        }
        ++a;
    }
}

// Covers the 16-bit size at offset 0 and the 32-bit code at offset 4; the field tables begin at
// offset 8, so TyvSwapFields never reaches them.
void SwapHeader(uint8_t* atom)
{
    TyvSwapInPlace(atom, 2);
    TyvSwapInPlace(atom + 4, 4);
}

} // namespace

TyvLayout TyvComputeLayout(const TyvAtomDesc& desc, const uint64_t* counts)
{
    TyvLayout layout{};
    uint64_t at = desc.fixedSize;
    unsigned a = 0;
    for (const TyvFieldDesc* f = desc.fields; f->kind != kTyvFieldEnd; ++f) {
        if (f->kind != kTyvFieldArray)
            continue;
        const uint64_t start = RoundUp(at, f->elementAlign);
        layout.start[a] = start;
        // An empty array gets a start but adds neither bytes nor padding. With a fixed size of 12,
        // three 2-byte elements start at 12 and end at 18; two 4-byte elements aligned to 4 then
        // start at 20 and end at 28.
        if (counts[a] != 0)
            at = start + counts[a] * f->elementSize;
        ++a;
    }
    layout.end = at;
    layout.rounded = desc.variable ? RoundUp(at, desc.roundTo) : desc.fixedSize;
    return layout;
}

void TyvReadCounts(const TyvAtomDesc& desc, const uint8_t* atom, bool networkOrder, uint64_t* counts)
{
    unsigned a = 0;
    for (const TyvFieldDesc* f = desc.fields; f->kind != kTyvFieldEnd; ++f) {
        if (f->kind != kTyvFieldArray)
            continue;
        counts[a++] = networkOrder ? TyvLoadBigEndian(atom + f->offset, f->width)
                                   : TyvLoadHostUnsigned(atom + f->offset, f->width);
    }
}

uint64_t TyvCreateSize(const TyvAtomDesc& desc, const uint64_t* counts)
{
    if (!desc.variable)
        return desc.fixedSize;
    return TyvComputeLayout(desc, counts).rounded;
}

bool TyvCountsFit(const TyvAtomDesc& desc, const uint64_t* counts)
{
    if (!desc.variable)
        return true;
    unsigned a = 0;
    for (const TyvFieldDesc* f = desc.fields; f->kind != kTyvFieldEnd; ++f) {
        if (f->kind != kTyvFieldArray)
            continue;
        // A one-byte count gives (1 << 8) - 1 = 255 as its largest value.
        const uint64_t max = (uint64_t(1) << (8 * f->width)) - 1;
        if (counts[a++] > max)
            return false;
    }
    return TyvCreateSize(desc, counts) <= 0xFFFF;
}

// The size is narrowed to 16 bits unchecked, so counts must pass TyvCountsFit first. Fields other
// than mask and counts keep their bytes, hence the caller clears the buffer beforehand.
void TyvInitialiseAtom(const TyvAtomDesc& desc, uint8_t* atom, uint64_t mask, const uint64_t* counts)
{
    TyvAtomHeader* header = reinterpret_cast<TyvAtomHeader*>(atom);
    header->SetSize(uint16_t(TyvCreateSize(desc, counts)));
    header->SetCode(desc.code);
    unsigned a = 0;
    for (const TyvFieldDesc* f = desc.fields; f->kind != kTyvFieldEnd; ++f) {
        if (f->kind == kTyvFieldMask)
            TyvStoreHostUnsigned(atom + f->offset, f->width, mask);
        else if (f->kind == kTyvFieldArray)
            TyvStoreHostUnsigned(atom + f->offset, f->width, counts[a++]);
    }
}

bool TyvSizeRuleHolds(const TyvAtomDesc& desc, const uint8_t* atom, uint16_t size)
{
    if (!desc.variable)
        return size == desc.fixedSize;
    // The counts lie in the fixed part, so its presence must be established before they are read.
    if (size < desc.fixedSize)
        return false;
    uint64_t counts[kTyvMaxArrays] = {};
    TyvReadCounts(desc, atom, true, counts);
    // Compares with the unrounded end, so a message lacking its trailing padding still passes.
    return TyvComputeLayout(desc, counts).end <= size;
}

void TyvSwapFields(const TyvFieldDesc* fields, uint8_t* base)
{
    for (const TyvFieldDesc* f = fields; f->kind != kTyvFieldEnd; ++f)
        if (IsSwapped(*f))
            TyvSwapInPlace(base + f->offset, f->width);
}

void TyvAtomToNetwork(const TyvAtomDesc& desc, uint8_t* atom)
{
    // Read while still in host order, because SwapHeader reverses these bytes last.
    const uint16_t size = reinterpret_cast<const TyvAtomHeader*>(atom)->GetSize();
    if (desc.variable) {
        uint64_t counts[kTyvMaxArrays] = {};
        TyvReadCounts(desc, atom, false, counts); // host order: read before converting
        SwapElements(desc, atom, counts, size);
    }
    TyvSwapFields(desc.fields, atom);
    SwapHeader(atom);
}

// Mirrors TyvAtomToNetwork in reverse: header and counts must become host order before the
// elements can be located.
void TyvAtomToHost(const TyvAtomDesc& desc, uint8_t* atom)
{
    SwapHeader(atom);
    TyvSwapFields(desc.fields, atom);
    if (desc.variable) {
        const uint16_t size = reinterpret_cast<const TyvAtomHeader*>(atom)->GetSize();
        uint64_t counts[kTyvMaxArrays] = {};
        TyvReadCounts(desc, atom, false, counts); // converted first
        SwapElements(desc, atom, counts, size);
    }
}

// Needs the atom in host order. The array is identified by the offset of its count field, and an
// offset matching none yields the fixed size.
uint64_t TyvArrayOffset(const TyvAtomDesc& desc, const uint8_t* atom, uint16_t countOffset)
{
    uint64_t counts[kTyvMaxArrays] = {};
    TyvReadCounts(desc, atom, false, counts);
    const TyvLayout layout = TyvComputeLayout(desc, counts);
    unsigned a = 0;
    for (const TyvFieldDesc* f = desc.fields; f->kind != kTyvFieldEnd; ++f) {
        if (f->kind != kTyvFieldArray)
            continue;
        if (f->offset == countOffset)
            return layout.start[a];
        ++a;
    }
    return desc.fixedSize;
}

// Text that fills the field is stored without a terminator: "ABCD" in a width of 4 leaves no zero.
// Shorter text stops after its zero, leaving later bytes as they were.
void TyvSetString(uint8_t* field, size_t width, const char* text)
{
    if (!text)
        text = "";
    for (size_t i = 0; i < width; ++i) {
        field[i] = uint8_t(text[i]);
        if (text[i] == 0)
            break;
    }
}

void TyvGetString(const uint8_t* field, size_t width, char* out, size_t capacity)
{
    if (!out || capacity == 0)
        return;
    const size_t n = capacity < width ? capacity : width;
    size_t textBytes = 0;
    while (textBytes < n) {
        out[textBytes] = char(field[textBytes]);
        if (field[textBytes] == 0)
            break;
        ++textBytes;
    }
    // Terminates even when the field has no zero, giving up the last copied character if needed:
    // "ABCD" read with capacity 3 becomes "AB", with capacity 10 it stays whole.
    out[textBytes < capacity - 1 ? textBytes : capacity - 1] = 0;
}

namespace {

#define TYV_EACH_MESSAGE(N, code, dir, kind, size, round) &tyv_desc::kAtom_##N,

const TyvAtomDesc* const kAllDescs[] = {
#include "TyvAtomEachMessage.def"
};

} // namespace

const TyvAtomDesc* const* TyvAllAtomDescs(size_t* count)
{
    if (count)
        *count = sizeof(kAllDescs) / sizeof(kAllDescs[0]);
    return kAllDescs;
}

const TyvAtomDesc* TyvFindAtomDesc(uint32_t code)
{
    for (const TyvAtomDesc* d : kAllDescs)
        if (d->code == code)
            return d;
    return nullptr;
}

namespace {
// Static TLS (initial-exec): the library is loaded at run time, and dynamic TLS blocks of a loaded
// library are where the leak checker of the sanitizer tree stumbles on this glibc.
__attribute__((tls_model("initial-exec"))) thread_local const void* tAtomInHand = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local size_t tAtomInHandLength = 0;
} // namespace

// Matches only the exact start address on the same thread; any other pointer, including null,
// gives 0.
size_t TyvAtomBytesInHand(const void* atom)
{
    return atom && atom == tAtomInHand ? tAtomInHandLength : 0;
}

// Saving the previous pair lets scopes nest: after an inner scope ends, the outer atom is in hand
// again. Scopes must therefore end in reverse order on the thread that opened them.
TyvAtomInHand::TyvAtomInHand(const void* atom, size_t length)
    : m_previousAtom(tAtomInHand), m_previousLength(tAtomInHandLength)
{
    tAtomInHand = atom;
    tAtomInHandLength = length;
}

TyvAtomInHand::~TyvAtomInHand()
{
    tAtomInHand = m_previousAtom;
    tAtomInHandLength = m_previousLength;
}
