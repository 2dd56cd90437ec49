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
#define TYV_E_ATOM(N, code, dir, kind, size, round, ...) TYV_CLIENT_ENTRY_##dir(N)
#define TYV_E_STRUCT(N, size, ...)
#define TYV_F_INT(o, t, n)
#define TYV_F_MASK(o, t, n)
#define TYV_F_TEXT(o, w, n)
#define TYV_F_BYTES(o, w, n)
#define TYV_F_RESERVED(o, w)
#define TYV_F_ARRAY(co, ct, n, et, al)
#define TYV_F_SARRAY(co, ct, n, s, al)

constexpr Entry kEntries[] = {
#include "TyvAtomAreas.def"
};

constexpr auto kTable = TyvSortedTable(kEntries);
static_assert(TyvCodesUnique(kTable), "two client messages share a code");

} // namespace

void TyvClientAtomParser(TyvClientDelegate* delegate, void* context, uint16_t length, void* atom)
{
    TyvParseAtom(kTable, delegate, context, length, atom);
}
