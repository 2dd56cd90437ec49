// The receiver of atoms sent to a switcher: one handler per library-to-switcher code of the
// catalogue (generated from the area files, in catalogue order), then the unknown-code and
// corrupt-atom handlers. Every handler does nothing by default.
#pragma once

#include "TyvAtom.h"

#include <cstdint>

class TyvServerDelegate {
public:
    virtual ~TyvServerDelegate() = default;

#define TYV_SERVER_HANDLER_FromSwitcher(N)
#define TYV_SERVER_HANDLER_ToSwitcher(N) virtual void HandleAtom##N(void*, TyvAtom##N*) {}
#define TYV_SERVER_HANDLER_Both(N) virtual void HandleAtom##N(void*, TyvAtom##N*) {}
#define TYV_E_ATOM(N, code, dir, kind, size, round, ...) TYV_SERVER_HANDLER_##dir(N)
#define TYV_E_STRUCT(N, size, ...)
#define TYV_F_INT(o, t, n)
#define TYV_F_MASK(o, t, n)
#define TYV_F_TEXT(o, w, n)
#define TYV_F_BYTES(o, w, n)
#define TYV_F_RESERVED(o, w)
#define TYV_F_ARRAY(co, ct, n, et, al)
#define TYV_F_SARRAY(co, ct, n, s, al)
#include "TyvAtomAreas.def"
#undef TYV_E_ATOM
#undef TYV_E_STRUCT
#undef TYV_F_INT
#undef TYV_F_MASK
#undef TYV_F_TEXT
#undef TYV_F_BYTES
#undef TYV_F_RESERVED
#undef TYV_F_ARRAY
#undef TYV_F_SARRAY

    // A code that is not in the table; the atom is untouched (network order).
    virtual void HandleUnknownAtom(void*, uint16_t, void*) {}
    // An atom whose size does not fit; length is its size field; the atom is untouched.
    virtual void HandleCorruptAtom(void*, uint16_t, void*) {}
};
