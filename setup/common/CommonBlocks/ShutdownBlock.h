#pragma once

// "SHUTDOWN": power off, reboot or factory reset.
#include "Block.h"
#include "BlockDescription.h"
#include "StringUtils.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Protocols {
namespace ShutdownBlock {

enum class Tags : uint32_t { Action = 0 };
constexpr std::array<Tags, 1> kTags{{Tags::Action}};

enum class Action : uint32_t { PowerOff = 0, Reboot = 1, FactoryReset = 2 };

using ActionMap = std::map<std::string, Action, BlockProtocol::case_independent_less>;
using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<Tags>>&&,
                                                                       const std::string&)>;

BlockProtocol::Block block();
BlockProtocol::BlockDescription getDescription(DecodeFunction decode);
// The action named by the value, in any letter case; false (action untouched) otherwise.
bool decode(const BlockProtocol::Tag<Tags>& tag, Action& action);
// ("Action", name); "Unknown" for a value outside the three. Throws for a tag other than Action.
BlockProtocol::KeyValuePair encode(Tags tag, Action action);
std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags);
ActionMap getActionMap();

} // namespace ShutdownBlock
} // namespace Protocols
