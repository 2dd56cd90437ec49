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
#define TYV_EACH_MESSAGE(N, code, dir, kind, size, round) TYV_SERVER_HANDLER_##dir(N)
#include "TyvAtomEachMessage.def"
#undef TYV_EACH_MESSAGE

    // A code that is not in the table; the atom is untouched (network order).
    virtual void HandleUnknownAtom(void*, uint16_t, void*) {}
    // An atom whose size does not fit; length is its size field; the atom is untouched.
    virtual void HandleCorruptAtom(void*, uint16_t, void*) {}
};
