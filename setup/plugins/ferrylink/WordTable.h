#pragma once

// Shared pieces of the Ferry Link block units: word tables (maps from word to value, matched
// without regard to letter case, ASCII only), the misuse check and keyed descriptions.
#include "CommonBlockSupport.h"
#include "StringUtils.h"

#include <array>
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

// A reader or writer handed a tag that is not its own: std::runtime_error with the message and
// the tag's number.
template <typename T>
void expectTag(bool ok, const char* message, T tag)
{
    if (!ok)
        Detail::throwUnexpected(message, tag);
}

// The keyed description of a block from its tags in key-table order.
template <typename T, size_t N>
BlockProtocol::BlockDescription describe(const char* name, const std::array<T, N>& tags, const char* (*keyOf)(T),
                                         Detail::DecodeFunction<T>&& decode)
{
    std::vector<std::pair<std::string, T>> keys;
    for (T t : tags)
        keys.emplace_back(keyOf(t), t);
    return Detail::keyedDescription<T>(name, keys, std::move(decode));
}

} // namespace FerryLinkDetail
} // namespace Protocols
