// Fuzzes TyvClientAtomParser: the input as one atom, then as a payload of atoms back to back.
// Every handler reads all the bytes its atom's counts describe, so a count that escaped the size
// rule reads past the exact-size copy and is caught; corrupt and unknown atoms must be untouched.
#include "TyvClientAtomParser.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

volatile uint8_t g_sink;

void Touch(const TyvAtomDesc& desc, const uint8_t* atom, uint16_t expectedSize)
{
    const uint16_t size = TyvLoad<uint16_t>(atom);
    if (size != expectedSize)
        std::abort();
    uint64_t counts[kTyvMaxArrays] = {};
    TyvReadCounts(desc, atom, false, counts);
    const TyvLayout layout = TyvComputeLayout(desc, counts);
    if (layout.end > size)
        std::abort();
    uint8_t sum = 0;
    for (uint64_t i = 0; i < layout.end; ++i)
        sum = uint8_t(sum + atom[i]);
    g_sink = sum;
}

#define TYV_FUZZ_TOUCH(N) \
    void HandleAtom##N(void*, TyvAtom##N* a) override { Touch(a->Desc(), a->Bytes(), length); }
#define TYV_FUZZ_FromSwitcher(N) TYV_FUZZ_TOUCH(N)
#define TYV_FUZZ_ToSwitcher(N)
#define TYV_FUZZ_Both(N) TYV_FUZZ_TOUCH(N)
#define TYV_EACH_MESSAGE(N, code, dir, kind, size, round) TYV_FUZZ_##dir(N)

struct TouchingDelegate : TyvClientDelegate {
    uint16_t length = 0;
    const uint8_t* original = nullptr;

#include "TyvAtomEachMessage.def"

    void HandleUnknownAtom(void*, uint16_t, void* atom) override { CheckUntouched(atom); }
    void HandleCorruptAtom(void*, uint16_t, void* atom) override { CheckUntouched(atom); }
    void CheckUntouched(const void* atom) const
    {
        if (length && std::memcmp(atom, original, length) != 0)
            std::abort();
        // The parser vouches for exactly the bytes it was given, whatever the size field says.
        if (TyvAtomBytesInHand(atom) != length)
            std::abort();
    }
};

void ParseCopy(TouchingDelegate& d, const uint8_t* data, size_t size)
{
    // An exact-size heap copy: the parser needs writable bytes, and nothing past them exists.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(copy.get(), data, size);
    d.length = uint16_t(size);
    d.original = data;
    TyvClientAtomParser(&d, nullptr, uint16_t(size), size ? copy.get() : nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TouchingDelegate d;
    ParseCopy(d, data, size > 0xFFFF ? 0xFFFF : size);
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t atomSize = (size_t(data[at]) << 8) | data[at + 1];
        if (atomSize < 2 || atomSize > size - at)
            break;
        ParseCopy(d, data + at, atomSize);
        at += atomSize;
    }
    return 0;
}
