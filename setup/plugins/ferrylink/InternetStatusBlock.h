#pragma once

// "INTERNET STATUS": whether the device is reachable from the internet and how its port
// forwarding stands. Reported by the device only.
#include "Block.h"
#include "BlockDescription.h"
#include "WordTable.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Protocols {
namespace InternetStatusBlock {

enum class Tags : uint32_t { InternetConnectivityStatus = 0, PortMappingStatus = 1 };
constexpr std::array<Tags, 2> kTags{{Tags::InternetConnectivityStatus, Tags::PortMappingStatus}};

enum class InternetConnectivityStatus : uint32_t { Accessible = 0, Inaccessible = 1, Testing = 2, Offline = 3 };
enum class PortMappingStatus : uint32_t { Mapped = 0, Configuring = 1, NoGateway = 2, Failed = 3, Disabled = 4 };

using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<Tags>>&&,
                                                                       const std::string&)>;

BlockProtocol::Block block();
BlockProtocol::BlockDescription getDescription(DecodeFunction decode);
FerryLinkDetail::WordMap<InternetConnectivityStatus> getInternetConnectivityStatusMap();
FerryLinkDetail::WordMap<PortMappingStatus> getPortMappingStatusMap();

bool decode(const BlockProtocol::Tag<Tags>& tag, InternetConnectivityStatus& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, PortMappingStatus& out);
BlockProtocol::KeyValuePair encode(Tags tag, InternetConnectivityStatus value);
BlockProtocol::KeyValuePair encode(Tags tag, PortMappingStatus value);

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags);

} // namespace InternetStatusBlock
} // namespace Protocols
