// The parsing algorithm shared by the client and server parsers (internal to this folder).
#pragma once

#include "TyvAtom.h"

#include <array>
#include <cstddef>

template <class D>
struct TyvParserEntry {
    uint32_t code;
    const TyvAtomDesc* desc;
    void (*handle)(D* delegate, void* context, void* atom);
};

// The code table sorted by code, built at compile time.
template <class E, size_t N>
constexpr std::array<E, N> TyvSortedTable(const E (&in)[N])
{
    std::array<E, N> out{};
    for (size_t i = 0; i < N; ++i) {
        size_t j = i;
        while (j > 0 && out[j - 1].code > in[i].code) {
            out[j] = out[j - 1];
            --j;
        }
        out[j] = in[i];
    }
    return out;
}

template <class E, size_t N>
constexpr bool TyvCodesUnique(const std::array<E, N>& table)
{
    for (size_t i = 1; i < N; ++i)
        if (table[i - 1].code == table[i].code)
            return false;
    return true;
}

template <class D, size_t N>
void TyvParseAtom(const std::array<TyvParserEntry<D>, N>& table, D* delegate, void* context, uint16_t length,
                  void* atom)
{
    if (!delegate)
        return;
    uint8_t* bytes = static_cast<uint8_t*>(atom);
    const TyvAtomInHand inHand(atom, bytes ? length : 0);
    if (!bytes || length < 2) {
        delegate->HandleCorruptAtom(context, length, atom);
        return;
    }
    const uint16_t size = TyvAtomHeader::NetworkSize(bytes);
    if (size != length || size < TyvAtomHeader::kSize) {
        delegate->HandleCorruptAtom(context, size, atom);
        return;
    }
    const uint32_t code = TyvAtomHeader::NetworkCode(bytes);
    size_t lo = 0, hi = N;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (table[mid].code < code)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == N || table[lo].code != code) {
        delegate->HandleUnknownAtom(context, length, atom);
        return;
    }
    const TyvParserEntry<D>& entry = table[lo];
    if (!TyvSizeRuleHolds(*entry.desc, bytes, size)) {
        delegate->HandleCorruptAtom(context, size, atom);
        return;
    }
    TyvAtomToHost(*entry.desc, bytes);
    entry.handle(delegate, context, atom);
}

