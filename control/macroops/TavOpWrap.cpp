// Dispatch from an operation id to its typed wrapper.
#include "TavOpWrapper.h"

namespace {

using WrapFn = TavOpWrapper* (*)(void*);

// Gives the typed constructors one void* signature, so that a single table can hold them; the new
// wrapper takes over the record.
template <class Wrapper, class Raw> TavOpWrapper* Wrap(void* record) { return new Wrapper(static_cast<Raw*>(record)); }

constexpr std::array<WrapFn, kTavOpMaxId + 1> BuildWrapTable()
{
    std::array<WrapFn, kTavOpMaxId + 1> t{};
#define TAVOP(id, Name) t[id] = &Wrap<TavOpWrapper##Name, TavOp##Name>;
#include "TavOpIds.def"
#undef TAVOP
    return t;
}

constexpr std::array<WrapFn, kTavOpMaxId + 1> kWrapTable = BuildWrapTable();

} // namespace

TavOpWrapper* TavOpWrapRecord(uint16_t id, void* record)
{
    // The range test must precede the table access. On null the record stays with the caller.
    if (id > kTavOpMaxId || !kWrapTable[id] || !record)
        return nullptr;
    return kWrapTable[id](record);
}
