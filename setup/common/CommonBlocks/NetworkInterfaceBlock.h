#pragma once

// "NETWORK INTERFACE %u": the settings and current state of one network interface.
#include "Block.h"
#include "BlockDescription.h"
#include "Help.h"
#include "NetworkBlock.h"

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Protocols {
namespace NetworkInterfaceBlock {

enum class Tags : uint32_t {
    Name = 0,
    Priority = 1,
    MacAddress = 2,
    DynamicIP = 3,
    StaticAddresses = 4,
    StaticGateway = 5,
    StaticDnsServers = 6,
    CurrentAddresses = 7,
    CurrentGateway = 8,
    CurrentDnsServers = 9,
};
constexpr std::array<Tags, 10> kTags{{Tags::Name, Tags::Priority, Tags::MacAddress, Tags::DynamicIP,
                                      Tags::StaticAddresses, Tags::StaticGateway, Tags::StaticDnsServers,
                                      Tags::CurrentAddresses, Tags::CurrentGateway, Tags::CurrentDnsServers}};

// An address and its netmask, both in network byte order; text "a.b.c.d/m.m.m.m".
struct AddressPair {
    in_addr address;
    in_addr netmask;
};

inline bool operator==(const AddressPair& a, const AddressPair& b)
{
    return a.address.s_addr == b.address.s_addr && a.netmask.s_addr == b.netmask.s_addr;
}
inline bool operator!=(const AddressPair& a, const AddressPair& b)
{
    return !(a == b);
}

class AddressPairParameter : public BlockProtocol::Help::Parameter {
public:
    AddressPairParameter();

protected:
    explicit AddressPairParameter(bool readOnly);
};

class ReadOnlyAddressPairParameter : public AddressPairParameter {
public:
    ReadOnlyAddressPairParameter();
};

using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<Tags>>&&,
                                                                       const std::string&)>;

// Named "NETWORK INTERFACE " and the index read as an unsigned 32-bit number.
BlockProtocol::Block block(int interfaceIndex);
BlockProtocol::BlockDescription getDescription(int interfaceIndex, DecodeFunction decode);
// The first pair whose key is the tag's key text, byte for byte; throws when there is none.
BlockProtocol::Tag<Tags> getTag(const BlockProtocol::Block& block, Tags tag);

// Each overload takes only the tags of its type and throws std::runtime_error for any other.
// Unreadable text returns false and leaves out as it was.
bool decode(const BlockProtocol::Tag<Tags>& tag, std::string& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, bool& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, unsigned int& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, in_addr& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, std::vector<in_addr>& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, std::vector<AddressPair>& out);

BlockProtocol::KeyValuePair encode(Tags tag, const std::string& value);
// A literal text must not fall through to the bool overload.
inline BlockProtocol::KeyValuePair encode(Tags tag, const char* value)
{
    return encode(tag, std::string(value));
}
BlockProtocol::KeyValuePair encode(Tags tag, bool value);
BlockProtocol::KeyValuePair encode(Tags tag, unsigned int value);
BlockProtocol::KeyValuePair encode(Tags tag, const in_addr& value);
BlockProtocol::KeyValuePair encode(Tags tag, const std::vector<in_addr>& value);
BlockProtocol::KeyValuePair encode(Tags tag, const std::vector<AddressPair>& value);

// One address pair item, strict: no blanks around "/", never a prefix length.
bool stringToAddressPair(const std::string& text, AddressPair& out);
std::string addressPairToString(const AddressPair& pair);

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags);

} // namespace NetworkInterfaceBlock
} // namespace Protocols
