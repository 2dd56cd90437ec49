#pragma once

// "STREAM XML": the device's streaming settings document for a switcher, one text line per
// block line in the keyless format. An empty block asks for it.
#include "Block.h"
#include "BlockDescription.h"

#include <functional>
#include <string>
#include <vector>

namespace Protocols {
namespace StreamXMLBlock {

using LineTag = BlockProtocol::Tag<decltype(nullptr)>;
using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<LineTag>&&, const std::string&)>;

BlockProtocol::Block block();
BlockProtocol::BlockDescription getDescription(DecodeFunction decode);

// text becomes the document rebuilt from the lines, indented with tabs by element depth, every
// line ending in a line feed. Never fails; unbalanced tags only shift the indentation.
void decode(std::string& text, const std::vector<LineTag>& lines);
// Appends the document's lines to the block as keyless entries. Lines that are empty or hold
// only blanks and tabs are left out: the receiver would take them for the end of the block.
void encode(BlockProtocol::Block& block, const std::string& text);

} // namespace StreamXMLBlock
} // namespace Protocols
