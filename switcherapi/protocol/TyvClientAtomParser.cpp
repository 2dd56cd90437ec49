#include "TyvClientAtomParser.h"

#include "TyvAtomParserCore.h"

namespace {

using Entry = TyvParserEntry<TyvClientDelegate>;

#define TYV_CLIENT_ENTRY(N)                                                     \
    Entry{TyvAtom##N::kCode, &TyvAtom##N::Desc(), [](TyvClientDelegate* d, void* c, void* a) { \
              d->HandleAtom##N(c, static_cast<TyvAtom##N*>(a));                 \
          }},
#define TYV_CLIENT_ENTRY_FromSwitcher(N) TYV_CLIENT_ENTRY(N)
#define TYV_CLIENT_ENTRY_ToSwitcher(N)
#define TYV_CLIENT_ENTRY_Both(N) TYV_CLIENT_ENTRY(N)
#define TYV_EACH_MESSAGE(N, code, dir, kind, size, round) TYV_CLIENT_ENTRY_##dir(N)

constexpr Entry kEntries[] = {
#include "TyvAtomEachMessage.def"
};

constexpr auto kTable = TyvSortedTable(kEntries);
static_assert(TyvCodesUnique(kTable), "two client messages share a code");

} // namespace

void TyvClientAtomParser(TyvClientDelegate* delegate, void* context, uint16_t length, void* atom)
{
    TyvParseAtom(kTable, delegate, context, length, atom);
}
