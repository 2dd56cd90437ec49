#include "NetworkInterfaceBlock.h"

#include "CommonBlockSupport.h"
#include "TagCodec.h"

#include <cstdio>

namespace Protocols {
namespace NetworkInterfaceBlock {

namespace {

const char* keyOf(Tags tag)
{
    switch (tag) {
    case Tags::Name:
        return "Name";
    case Tags::Priority:
        return "Priority";
    case Tags::MacAddress:
        return "MAC Address";
    case Tags::DynamicIP:
        return "Dynamic IP";
    case Tags::StaticAddresses:
        return "Static Addresses";
    case Tags::StaticGateway:
        return "Static Gateway";
    case Tags::StaticDnsServers:
        return "Static DNS Servers";
    case Tags::CurrentAddresses:
        return "Current Addresses";
    case Tags::CurrentGateway:
        return "Current Gateway";
    case Tags::CurrentDnsServers:
        return "Current DNS Servers";
    }
    return nullptr;
}

const char kUnexpectedString[] = "Got unexpected string tag: ";
const char kUnexpectedBool[] = "Got unexpected bool tag: ";
const char kUnexpectedUint[] = "Got unexpected uint32_t tag: ";
const char kUnexpectedAddress[] = "Got unexpected IPv4 address tag: ";
const char kUnexpectedSubnet[] = "Got unexpected IPv4 subnet address tag: ";

bool isString(Tags t) { return t == Tags::Name || t == Tags::MacAddress; }
bool isGateway(Tags t) { return t == Tags::StaticGateway || t == Tags::CurrentGateway; }
bool isDnsList(Tags t) { return t == Tags::StaticDnsServers || t == Tags::CurrentDnsServers; }
bool isPairList(Tags t) { return t == Tags::StaticAddresses || t == Tags::CurrentAddresses; }

} // namespace

AddressPairParameter::AddressPairParameter()
    : AddressPairParameter(false)
{
}

AddressPairParameter::AddressPairParameter(bool readOnly)
    : Parameter("IP_address", "", readOnly)
{
    using namespace BlockProtocol::Help;
    m_expansion = name() + kAssignmentDelimiter + kStartNameDelimiter + "address" + kEndNameDelimiter + "/"
        + kStartNameDelimiter + "netmask" + kEndNameDelimiter + kExpandedSyntaxDelimiter;
}

ReadOnlyAddressPairParameter::ReadOnlyAddressPairParameter()
    : AddressPairParameter(true)
{
}

BlockProtocol::Block block(int interfaceIndex)
{
    char name[31];
    std::snprintf(name, sizeof name, "NETWORK INTERFACE %u", static_cast<uint32_t>(interfaceIndex));
    return BlockProtocol::Block(name);
}

BlockProtocol::BlockDescription getDescription(int interfaceIndex, DecodeFunction decode)
{
    std::vector<std::pair<std::string, Tags>> keys;
    for (Tags t : kTags)
        keys.emplace_back(keyOf(t), t);
    return Detail::keyedDescription<Tags>(block(interfaceIndex).name(), keys, std::move(decode));
}

BlockProtocol::Tag<Tags> getTag(const BlockProtocol::Block& block, Tags tag)
{
    const char* key = keyOf(tag);
    if (key) {
        for (const auto& kv : block.keyValues()) {
            if (kv.first == key)
                return BlockProtocol::Tag<Tags>{kv.first, kv.second, tag};
        }
    }
    throw std::runtime_error("Tag not found in block");
}

bool stringToAddressPair(const std::string& text, AddressPair& out)
{
    const size_t slash = text.find('/');
    if (slash == std::string::npos)
        return false;
    AddressPair pair{};
    if (!Network::stringToAddress(text.substr(0, slash), pair.address))
        return false;
    if (!Network::stringToAddress(text.substr(slash + 1), pair.netmask))
        return false;
    out = pair;
    return true;
}

std::string addressPairToString(const AddressPair& pair)
{
    return Network::addressToString(pair.address) + "/" + Network::addressToString(pair.netmask);
}

bool decode(const BlockProtocol::Tag<Tags>& tag, std::string& out)
{
    if (!isString(tag.tag))
        Detail::throwUnexpected(kUnexpectedString, tag.tag);
    out = tag.value;
    return true;
}

bool decode(const BlockProtocol::Tag<Tags>& tag, bool& out)
{
    if (tag.tag != Tags::DynamicIP)
        Detail::throwUnexpected(kUnexpectedBool, tag.tag);
    return BlockProtocol::TagDecoder::decode(tag.value, out);
}

bool decode(const BlockProtocol::Tag<Tags>& tag, unsigned int& out)
{
    if (tag.tag != Tags::Priority)
        Detail::throwUnexpected(kUnexpectedUint, tag.tag);
    uint32_t v = 0;
    if (!BlockProtocol::TagDecoder::decode(tag.value, v))
        return false;
    out = v;
    return true;
}

bool decode(const BlockProtocol::Tag<Tags>& tag, in_addr& out)
{
    if (!isGateway(tag.tag))
        Detail::throwUnexpected(kUnexpectedAddress, tag.tag);
    return Network::stringToAddress(tag.value, out);
}

bool decode(const BlockProtocol::Tag<Tags>& tag, std::vector<in_addr>& out)
{
    if (!isDnsList(tag.tag))
        Detail::throwUnexpected(kUnexpectedAddress, tag.tag);
    return BlockProtocol::TagDecoder::decode<in_addr>(tag.value, out, &Network::stringToAddress);
}

bool decode(const BlockProtocol::Tag<Tags>& tag, std::vector<AddressPair>& out)
{
    if (!isPairList(tag.tag))
        Detail::throwUnexpected(kUnexpectedSubnet, tag.tag);
    return BlockProtocol::TagDecoder::decode<AddressPair>(tag.value, out, &stringToAddressPair);
}

BlockProtocol::KeyValuePair encode(Tags tag, const std::string& value)
{
    if (!isString(tag))
        Detail::throwUnexpected(kUnexpectedString, tag);
    return {keyOf(tag), value};
}

BlockProtocol::KeyValuePair encode(Tags tag, bool value)
{
    if (tag != Tags::DynamicIP)
        Detail::throwUnexpected(kUnexpectedBool, tag);
    return {keyOf(tag), BlockProtocol::TagEncoder::encode(value, BlockProtocol::TagEncoder::TrueFalse)};
}

BlockProtocol::KeyValuePair encode(Tags tag, unsigned int value)
{
    if (tag != Tags::Priority)
        Detail::throwUnexpected(kUnexpectedUint, tag);
    return {keyOf(tag), BlockProtocol::TagEncoder::encode(static_cast<uint32_t>(value))};
}

BlockProtocol::KeyValuePair encode(Tags tag, const in_addr& value)
{
    if (!isGateway(tag))
        Detail::throwUnexpected(kUnexpectedAddress, tag);
    return {keyOf(tag), Network::addressToString(value)};
}

BlockProtocol::KeyValuePair encode(Tags tag, const std::vector<in_addr>& value)
{
    if (!isDnsList(tag))
        Detail::throwUnexpected(kUnexpectedAddress, tag);
    return {keyOf(tag), BlockProtocol::TagEncoder::encode<in_addr>(value, &Network::addressToString)};
}

BlockProtocol::KeyValuePair encode(Tags tag, const std::vector<AddressPair>& value)
{
    if (!isPairList(tag))
        Detail::throwUnexpected(kUnexpectedAddress, tag);
    return {keyOf(tag), BlockProtocol::TagEncoder::encode<AddressPair>(value, &addressPairToString)};
}

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags)
{
    using BlockProtocol::Help::ComposeHelpString;
    using BlockProtocol::Help::Parameter;
    std::vector<std::pair<std::string, std::string>> help;
    for (Tags t : tags) {
        const char* key = keyOf(t);
        if (!key)
            continue;
        std::string text;
        switch (t) {
        case Tags::Name:
        case Tags::MacAddress:
            text = ComposeHelpString({Parameter("label", "", true)});
            break;
        case Tags::Priority:
            text = ComposeHelpString({Parameter("integer", "", false)});
            break;
        case Tags::DynamicIP:
            text = ComposeHelpString({BlockProtocol::Help::BooleanParameter(0, BlockProtocol::TagEncoder::TrueFalse)});
            break;
        case Tags::StaticAddresses:
            text = ComposeHelpString({AddressPairParameter()});
            break;
        case Tags::CurrentAddresses:
            text = ComposeHelpString({ReadOnlyAddressPairParameter()});
            break;
        case Tags::StaticGateway:
        case Tags::StaticDnsServers:
            text = ComposeHelpString({Parameter("IP_address", "", false)});
            break;
        case Tags::CurrentGateway:
        case Tags::CurrentDnsServers:
            text = ComposeHelpString({Parameter("IP_address", "", true)});
            break;
        }
        help.emplace_back(key, text);
    }
    return help;
}

} // namespace NetworkInterfaceBlock
} // namespace Protocols
