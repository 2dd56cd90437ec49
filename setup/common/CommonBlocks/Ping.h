#pragma once

// "PING": the keep-alive, a block without keys.
#include "Block.h"
#include "BlockDescription.h"

#include <functional>
#include <string>
#include <vector>

namespace Protocols {
namespace Ping {

const std::string kBlockName = "PING";

using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(const std::string&)>;

BlockProtocol::BlockDescription getBlockDescription(DecodeFunction decode);

} // namespace Ping
} // namespace Protocols
