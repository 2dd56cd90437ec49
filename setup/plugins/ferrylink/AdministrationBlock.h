#pragma once

// "ADMINISTRATION": whether the device takes configuration over its Ethernet connection.
#include "Block.h"
#include "BlockDescription.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Protocols {
namespace AdministrationBlock {

enum class Tags : uint32_t { NetworkAccessEnabled = 0 };
constexpr std::array<Tags, 1> kTags{{Tags::NetworkAccessEnabled}};

using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<Tags>>&&,
                                                                       const std::string&)>;

BlockProtocol::Block block();
BlockProtocol::BlockDescription getDescription(DecodeFunction decode);

// Readers change out only on success; writers give the (key, value) pair. Both throw
// std::runtime_error for a tag that is not theirs.
bool decode(const BlockProtocol::Tag<Tags>& tag, bool& out);
BlockProtocol::KeyValuePair encode(Tags tag, bool value);

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags);

} // namespace AdministrationBlock
} // namespace Protocols
