#pragma once

// "NETWORK": device-wide network facts (interface count, default interface, DNS servers), and
// the IPv4 text conversions shared with "NETWORK INTERFACE %u".
#include "Block.h"
#include "BlockDescription.h"

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Protocols {

namespace Network {
// Dotted decimal, exactly as inet_pton reads the IPv4 family; address untouched on failure.
bool stringToAddress(const std::string& text, in_addr& address);
std::string addressToString(const in_addr& address);
// Host-order 32-bit number to and from in_addr (network order).
in_addr fromHostOrder(uint32_t address);
uint32_t toHostOrder(const in_addr& address);
} // namespace Network

namespace NetworkBlock {

enum class Tags : uint32_t { InterfaceCount = 0, DefaultInterface = 1, StaticDnsServers = 2, CurrentDnsServers = 3 };
constexpr std::array<Tags, 4> kTags{
    {Tags::InterfaceCount, Tags::DefaultInterface, Tags::StaticDnsServers, Tags::CurrentDnsServers}};

using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<Tags>>&&,
                                                                       const std::string&)>;

BlockProtocol::Block block();
BlockProtocol::BlockDescription getDescription(DecodeFunction decode);
// The first pair whose key is the tag's key text, byte for byte; throws when there is none.
BlockProtocol::Tag<Tags> getTag(const BlockProtocol::Block& block, Tags tag);

// Integer keys (InterfaceCount, DefaultInterface) and address-list keys (the DNS servers); a tag
// of the other kind throws std::runtime_error. Unreadable text returns false, output untouched.
bool decode(const BlockProtocol::Tag<Tags>& tag, int32_t& number);
bool decode(const BlockProtocol::Tag<Tags>& tag, std::vector<in_addr>& addresses);
BlockProtocol::KeyValuePair encode(Tags tag, int32_t number);
BlockProtocol::KeyValuePair encode(Tags tag, const std::vector<in_addr>& addresses);

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags);

} // namespace NetworkBlock
} // namespace Protocols

inline bool operator==(const in_addr& a, const in_addr& b)
{
    return a.s_addr == b.s_addr;
}
inline bool operator!=(const in_addr& a, const in_addr& b)
{
    return a.s_addr != b.s_addr;
}
