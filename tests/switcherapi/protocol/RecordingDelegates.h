// Delegates that record every handler call, generated from the catalogue so every code is seen.
#pragma once

#include "TyvClientDelegate.h"
#include "TyvServerDelegate.h"

#include <cstdint>
#include <string>
#include <vector>

struct RecordedCall {
    std::string handler; // "CoreVideoMode", "unknown" or "corrupt"
    void* context = nullptr;
    uint16_t length = 0;
    std::vector<uint8_t> bytes; // the atom as the handler saw it
};

#define TYV_RECORD_BODY(N)                                                            \
    void HandleAtom##N(void* context, TyvAtom##N* atom) override                      \
    {                                                                                 \
        Record(#N, context, atom->GetSize(), atom);                                   \
    }

template <class Base>
struct RecorderBase : Base {
    std::vector<RecordedCall> calls;
    void Record(const char* name, void* context, uint16_t length, const void* atom)
    {
        RecordedCall c;
        c.handler = name;
        c.context = context;
        c.length = length;
        const uint8_t* p = static_cast<const uint8_t*>(atom);
        c.bytes.assign(p, p + length);
        calls.push_back(std::move(c));
    }
    void HandleUnknownAtom(void* context, uint16_t length, void* atom) override
    {
        Record("unknown", context, length, atom);
    }
    void HandleCorruptAtom(void* context, uint16_t length, void* atom) override
    {
        // The atom may be shorter than its size field: record the pointer's bytes only when
        // a test gives a buffer as long as that field (see the parser tests).
        RecordedCall c;
        c.handler = "corrupt";
        c.context = context;
        c.length = length;
        (void)atom;
        calls.push_back(std::move(c));
    }
};

#define TYV_CLIENT_REC_FromSwitcher(N) TYV_RECORD_BODY(N)
#define TYV_CLIENT_REC_ToSwitcher(N)
#define TYV_CLIENT_REC_Both(N) TYV_RECORD_BODY(N)
#define TYV_EACH_MESSAGE(N, code, dir, kind, size, round) TYV_CLIENT_REC_##dir(N)
struct RecordingClientDelegate : RecorderBase<TyvClientDelegate> {
#include "TyvAtomEachMessage.def"
};
#undef TYV_EACH_MESSAGE

#define TYV_SERVER_REC_FromSwitcher(N)
#define TYV_SERVER_REC_ToSwitcher(N) TYV_RECORD_BODY(N)
#define TYV_SERVER_REC_Both(N) TYV_RECORD_BODY(N)
#define TYV_EACH_MESSAGE(N, code, dir, kind, size, round) TYV_SERVER_REC_##dir(N)
struct RecordingServerDelegate : RecorderBase<TyvServerDelegate> {
#include "TyvAtomEachMessage.def"
};
#undef TYV_EACH_MESSAGE

#undef TYV_RECORD_BODY
