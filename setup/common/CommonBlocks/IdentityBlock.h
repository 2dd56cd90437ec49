#pragma once

// "IDENTITY": model, user label and unique identifier of a device.
#include "Block.h"
#include "BlockDescription.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Protocols {
namespace IdentityBlock {

enum class Tags : uint32_t { Model = 0, Label = 1, UniqueId = 2 };
constexpr std::array<Tags, 3> kTags{{Tags::Model, Tags::Label, Tags::UniqueId}};

using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<Tags>>&&,
                                                                       const std::string&)>;

BlockProtocol::Block block();
BlockProtocol::BlockDescription getDescription(DecodeFunction decode);
// False for a foreign tag or an empty value; out is then left alone.
bool decode(const BlockProtocol::Tag<Tags>& tag, std::string& out);
// Throws std::runtime_error for a value outside Tags.
BlockProtocol::KeyValuePair encode(Tags tag, const std::string& value);
std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags);

} // namespace IdentityBlock
} // namespace Protocols
