#pragma once

// "VERSION": product identifier, hardware revision and software version texts of a device.
#include "Block.h"
#include "BlockDescription.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Protocols {
namespace VersionBlock {

enum class Tags : uint32_t { ProductId = 0, HardwareVersion = 1, SoftwareVersion = 2, SoftwareRelease = 3 };
constexpr std::array<Tags, 4> kTags{{Tags::ProductId, Tags::HardwareVersion, Tags::SoftwareVersion, Tags::SoftwareRelease}};

using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<Tags>>&&,
                                                                       const std::string&)>;

BlockProtocol::Block block();
BlockProtocol::BlockDescription getDescription(DecodeFunction decode);
bool decode(const BlockProtocol::Tag<Tags>& tag, std::string& out);
BlockProtocol::KeyValuePair encode(Tags tag, const std::string& value);
std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags);

} // namespace VersionBlock
} // namespace Protocols
