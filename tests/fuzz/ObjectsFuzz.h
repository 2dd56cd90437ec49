// Shared parts of the fuzz targets that feed received messages through the client parser into
// one library part's objects: the root they feed, and the message an input stands for.
#pragma once

#include "CVynSwitcher.h"
#include "InitialState.h"
#include "TyvClientAtomParser.h"

#include <cstring>
#include <functional>
#include <vector>

namespace fuzzobjects {

// The parser converts the message in place: it gets a copy.
inline void Feed(CVynSwitcher* root, std::vector<uint8_t> atom)
{
    TyvClientAtomParser(root, nullptr, uint16_t(atom.size()), atom.data());
}

// A root with the part's objects installed, its sends dropped, fed the initial state of this
// switcher (less the messages `skip` holds back).
inline CVynSwitcher* MakeRoot(void (*install)(), const sim::Topology& t,
                              const std::function<bool(const sim::Bytes&)>& skip = nullptr)
{
    install();
    CVynSwitcher* r = CVynSwitcher::CreateInstance();
    r->SetSendHookForTesting([](const uint8_t*, uint16_t) { return HRESULT(0); });
    for (sim::Bytes& a : sim::BuildInitialState(t))
        if (!skip || !skip(a))
            Feed(r, a);
    return r;
}

// The message in wire order: the input's first byte picks the code, the rest is the body.
// Inputs of 1..2000 bytes only (the callers return early on others).
template <size_t N>
std::vector<uint8_t> WireAtom(const uint8_t* data, size_t size, const char* const (&codes)[N], const char** code)
{
    *code = codes[data[0] % N];
    const size_t total = 8 + (size - 1);
    std::vector<uint8_t> atom(total);
    atom[0] = uint8_t(total >> 8);
    atom[1] = uint8_t(total);
    std::memcpy(atom.data() + 4, *code, 4);
    if (size > 1)
        std::memcpy(atom.data() + 8, data + 1, size - 1);
    return atom;
}

// One input: the message it stands for goes to the part's root (through `feed`, the client
// parser when none is given), then `read` runs every getter. Inputs outside 1..2000 bytes are
// skipped.
template <size_t N>
int FeedAndRead(const uint8_t* data, size_t size, const char* const (&codes)[N], CVynSwitcher* (*root)(),
                void (*read)(CVynSwitcher*),
                void (*feed)(CVynSwitcher*, const uint8_t* data, const char* code, std::vector<uint8_t>& atom) = nullptr)
{
    if (size < 1 || size > 2000)
        return 0;
    CVynSwitcher* r = root();
    const char* code = nullptr;
    std::vector<uint8_t> atom = WireAtom(data, size, codes, &code);
    if (feed)
        feed(r, data, code, atom);
    else
        Feed(r, atom);
    read(r);
    return 0;
}

} // namespace fuzzobjects
