#pragma once

// Shared pieces of the common block namespaces: keyed descriptions from a key list, and the
// texts of the errors raised for a tag of the wrong kind.
#include "BlockDescription.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Protocols {
namespace Detail {

template <typename T>
using DecodeFunction
    = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<T>>&&, const std::string&)>;

template <typename T>
BlockProtocol::BlockDescription keyedDescription(const std::string& name,
                                                 const std::vector<std::pair<std::string, T>>& keys,
                                                 DecodeFunction<T>&& decode)
{
    BlockProtocol::KeyTable<T> table;
    for (const auto& k : keys)
        table.insert(BlockProtocol::TagDescription<T>{k.first, k.second});
    return BlockProtocol::BlockDescription(
        name, std::move(table),
        BlockProtocol::BlockDescription::TagFunction<T>(
            BlockProtocol::BlockDescription::wrapDecodeFunction<T, std::string>(std::move(decode))));
}

template <typename T>
[[noreturn]] void throwUnexpected(const char* message, T tag)
{
    throw std::runtime_error(std::string(message) + std::to_string(static_cast<uint64_t>(tag)));
}

} // namespace Detail
} // namespace Protocols
