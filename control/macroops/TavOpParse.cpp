// Wrapping of records received from the switcher: one allocate function per operation,
// reached through a table indexed by operation id.
#include "TavOpFactory.h"

namespace {

using AllocateFn = TavOpWrapper* (*)(unsigned short, void*, bool);

// Defines one function per entry of the id list, with a common signature so that their addresses
// fit one table.
#define TAVOP(id, Name)                                                                                                \
    TavOpWrapper* TavOp##Name##Allocate(unsigned short recordSize, void* record, bool flag)                            \
    {                                                                                                                  \
        return TavOpAllocateAs<TavOp##Name, TavOpWrapper##Name>(recordSize, record, flag);                             \
    }
#include "TavOpIds.def"
#undef TAVOP

constexpr std::array<AllocateFn, kTavOpMaxId + 1> BuildJumpTable()
{
    // Value-initialised, so an id that the list leaves out keeps a null pointer, which the parser
    // tests for.
    std::array<AllocateFn, kTavOpMaxId + 1> t{};
#define TAVOP(id, Name) t[id] = &TavOp##Name##Allocate;
#include "TavOpIds.def"
#undef TAVOP
    return t;
}

constexpr std::array<AllocateFn, kTavOpMaxId + 1> kJumpTable = BuildJumpTable();

uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

} // namespace

TavOpWrapper* TavOpWrapperParse(unsigned int size, void* record, bool flag)
{
    // The two 16-bit header fields need four readable bytes before either is read.
    if (!record || size < 4)
        return nullptr;
    const auto* p = static_cast<const unsigned char*>(record);
    const uint16_t recordSize = ReadU16(p);
    // With size 12, a size field of 8 passes and 8 is handed on; a field of 16 would reach past
    // the block.
    if (recordSize > size)
        return nullptr;
    const uint16_t id = ReadU16(p + 2);
    // The range test comes first because it guards the table access behind it.
    if (id > kTavOpMaxId || !kJumpTable[id])
        return nullptr;
    return kJumpTable[id](recordSize, record, flag);
}
