#pragma once

// Word tables of the Ferry Link blocks: maps from word to value, matched without regard to
// letter case (ASCII only).
#include "StringUtils.h"

#include <map>
#include <string>

namespace Protocols {
namespace FerryLinkDetail {

template <typename E>
using WordMap = std::map<std::string, E, BlockProtocol::case_independent_less>;

// Stores the value of the word and returns true; false and out untouched when it is not listed.
template <typename E>
bool readWord(const WordMap<E>& words, const std::string& text, E& out)
{
    const auto it = words.find(text);
    if (it == words.end())
        return false;
    out = it->second;
    return true;
}

// The first word of the value in table order, or "Unknown".
template <typename E>
std::string writeWord(const WordMap<E>& words, E value)
{
    for (const auto& entry : words) {
        if (entry.second == value)
            return entry.first;
    }
    return "Unknown";
}

} // namespace FerryLinkDetail
} // namespace Protocols
