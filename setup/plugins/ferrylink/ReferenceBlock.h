#pragma once

// "REFERENCE": how far the output timing is shifted against the reference, in lines and pixels.
#include "Block.h"
#include "BlockDescription.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Protocols {
namespace ReferenceBlock {

enum class Tags : uint32_t { LineOffset = 0, PixelOffset = 1 };
constexpr std::array<Tags, 2> kTags{{Tags::LineOffset, Tags::PixelOffset}};

using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<Tags>>&&,
                                                                       const std::string&)>;

BlockProtocol::Block block();
BlockProtocol::BlockDescription getDescription(DecodeFunction decode);

bool decode(const BlockProtocol::Tag<Tags>& tag, int& out);
BlockProtocol::KeyValuePair encode(Tags tag, int value);

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags);

} // namespace ReferenceBlock
} // namespace Protocols
