// The registry tables, laid out at compile time from the id list and the area definitions.
#include <cstring>

#include "TavOpDef.h"

namespace {

// Usable in constant evaluation, where std::strcmp is not. Comparing as unsigned char gives the
// same order as strcmp, which the binary search at run time depends on.
constexpr int CompareNames(const char* a, const char* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return static_cast<int>(static_cast<unsigned char>(*a)) - static_cast<int>(static_cast<unsigned char>(*b));
}

constexpr std::array<TavOpInfo, kTavOpMaxId + 1> BuildOpInfo()
{
    // An id missing from the list keeps an empty row, whose null name marks it as unused.
    std::array<TavOpInfo, kTavOpMaxId + 1> rows{};
#define TAVOP(id, Name)                                                                                                \
    rows[id] = TavOpInfo{kTavOpName##Name, id, TavOpDef<id>::kParamCount, TavOpDef<id>::kParams, TavOpDef<id>::kSize};
#include "TavOpIds.def"
#undef TAVOP
    return rows;
}

constexpr std::array<TavOpNameIdEntry, kTavOpCount> BuildNameIndex()
{
    std::array<TavOpNameIdEntry, kTavOpCount> a{};
    std::array<TavOpNameIdEntry, kTavOpCount> b{};
    unsigned n = 0;
#define TAVOP(id, Name) a[n++] = TavOpNameIdEntry{kTavOpName##Name, id};
#include "TavOpIds.def"
#undef TAVOP
    // Bottom-up merge sort: few enough steps for any compiler's constant evaluation.
    for (unsigned width = 1; width < kTavOpCount; width *= 2) {
        for (unsigned lo = 0; lo < kTavOpCount; lo += 2 * width) {
            // Both ends are clamped for a short last run: with 5 entries and width 2, lo 4 gives
            // mid 5 and hi 5, so the last entry is copied across unmerged.
            const unsigned mid = lo + width < kTavOpCount ? lo + width : kTavOpCount;
            const unsigned hi = lo + 2 * width < kTavOpCount ? lo + 2 * width : kTavOpCount;
            unsigned i = lo, j = mid, k = lo;
            // The right run wins only when strictly smaller. Equal names end up side by side,
            // where StrictlySorted finds them.
            while (i < mid && j < hi)
                b[k++] = CompareNames(a[j].name, a[i].name) < 0 ? a[j++] : a[i++];
            while (i < mid)
                b[k++] = a[i++];
            while (j < hi)
                b[k++] = a[j++];
        }
        for (unsigned k = 0; k < kTavOpCount; ++k)
            a[k] = b[k];
    }
    return a;
}

constexpr bool StrictlySorted(const std::array<TavOpNameIdEntry, kTavOpCount>& lut)
{
    for (unsigned i = 1; i < kTavOpCount; ++i) {
        // Equality fails too, so duplicates are caught as well as wrong order.
        if (CompareNames(lut[i - 1].name, lut[i].name) >= 0)
            return false;
    }
    return true;
}

constexpr unsigned CountNames()
{
    unsigned n = 0;
#define TAVOP(id, Name) ++n;
#include "TavOpIds.def"
#undef TAVOP
    return n;
}

} // namespace

// Too few entries would leave null names in the index, which the sort would then read.
static_assert(CountNames() == kTavOpCount, "the id list must name every operation once");

constexpr std::array<TavOpInfo, kTavOpMaxId + 1> kOpInfo = BuildOpInfo();
constexpr std::array<TavOpNameIdEntry, kTavOpCount> kOpNameIdLUT = BuildNameIndex();

static_assert(StrictlySorted(kOpNameIdLUT), "operation names must be unique");

const TavOpInfo* TavOpGetInfo(unsigned short id)
{
    if (id > kTavOpMaxId)
        return nullptr;
    const TavOpInfo& row = kOpInfo[id];
    return row.name ? &row : nullptr;
}

const TavOpInfo* TavOpGetInfo(const char* name)
{
    // Signed, because high drops to -1 when the name sorts before the first entry.
    int low = 0;
    int high = static_cast<int>(kTavOpCount) - 1;
    while (low <= high) {
        const int mid = low + (high - low) / 2;
        // name must point to a NUL-terminated string, since strcmp reads it directly.
        const int c = std::strcmp(name, kOpNameIdLUT[mid].name);
        if (c < 0)
            high = mid - 1;
        else if (c > 0)
            low = mid + 1;
        else
            return TavOpGetInfo(kOpNameIdLUT[mid].id);
    }
    return nullptr;
}
