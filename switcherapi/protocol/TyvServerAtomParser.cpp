/*
 * Routes one atom sent to a switcher to its delegate handler, using a table that the catalogue
 * fills and the compiler sorts by code.
 */
#include "TyvServerAtomParser.h"

#include "TyvAtomParserCore.h"

namespace {

using Entry = TyvParserEntry<TyvServerDelegate>;

#define TYV_SERVER_ENTRY(N)                                                     \
    Entry{TyvAtom##N::kCode, &TyvAtom##N::Desc(), [](TyvServerDelegate* d, void* c, void* a) { \
              d->HandleAtom##N(c, static_cast<TyvAtom##N*>(a));                 \
          }},
// Expands to nothing: codes that only a switcher sends get no entry, just as TyvServerDelegate
// declares no handler for them.
#define TYV_SERVER_ENTRY_FromSwitcher(N)
#define TYV_SERVER_ENTRY_ToSwitcher(N) TYV_SERVER_ENTRY(N)
#define TYV_SERVER_ENTRY_Both(N) TYV_SERVER_ENTRY(N)
#define TYV_EACH_MESSAGE(N, code, dir, kind, size, round) TYV_SERVER_ENTRY_##dir(N)

constexpr Entry kEntries[] = {
#include "TyvAtomEachMessage.def"
};

constexpr auto kTable = TyvSortedTable(kEntries);
static_assert(TyvCodesUnique(kTable), "two server messages share a code");

} // namespace

void TyvServerAtomParser(TyvServerDelegate* delegate, void* context, uint16_t length, void* atom)
{
    TyvParseAtom(kTable, delegate, context, length, atom);
}
