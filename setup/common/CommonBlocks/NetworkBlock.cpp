#include "NetworkBlock.h"

#include "CommonBlockSupport.h"
#include "Help.h"
#include "TagCodec.h"

#include <arpa/inet.h>

namespace Protocols {

namespace Network {

bool stringToAddress(const std::string& text, in_addr& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = parsed;
    return true;
}

std::string addressToString(const in_addr& address)
{
    char buffer[16] = {};
    if (!inet_ntop(AF_INET, &address, buffer, sizeof buffer))
        return std::string();
    return buffer;
}

in_addr fromHostOrder(uint32_t address)
{
    in_addr a{};
    a.s_addr = htonl(address);
    return a;
}

uint32_t toHostOrder(const in_addr& address)
{
    return ntohl(address.s_addr);
}

} // namespace Network

namespace NetworkBlock {

namespace {

const char kBlockName[] = "NETWORK";

const char* keyOf(Tags tag)
{
    switch (tag) {
    case Tags::InterfaceCount:
        return "Interface Count";
    case Tags::DefaultInterface:
        return "Default Interface";
    case Tags::StaticDnsServers:
        return "Static DNS Servers";
    case Tags::CurrentDnsServers:
        return "Current DNS Servers";
    }
    return nullptr;
}

bool isIntegerTag(Tags tag)
{
    return tag == Tags::InterfaceCount || tag == Tags::DefaultInterface;
}

bool isListTag(Tags tag)
{
    return tag == Tags::StaticDnsServers || tag == Tags::CurrentDnsServers;
}

const char kUnexpectedInt[] = "Got unexpected int tag: ";
const char kUnexpectedAddress[] = "Got unexpected IPv4 address tag: ";

} // namespace

BlockProtocol::Block block()
{
    return BlockProtocol::Block(kBlockName);
}

BlockProtocol::BlockDescription getDescription(DecodeFunction decode)
{
    std::vector<std::pair<std::string, Tags>> keys;
    for (Tags t : kTags)
        keys.emplace_back(keyOf(t), t);
    return Detail::keyedDescription<Tags>(kBlockName, keys, std::move(decode));
}

BlockProtocol::Tag<Tags> getTag(const BlockProtocol::Block& block, Tags tag)
{
    const char* key = keyOf(tag);
    if (key) {
        for (const auto& kv : block.keyValues()) {
            if (kv.first == key)
                return BlockProtocol::Tag<Tags>{key, kv.second, tag};
        }
    }
    throw std::runtime_error("Tag not found in block");
}

bool decode(const BlockProtocol::Tag<Tags>& tag, int32_t& number)
{
    if (!isIntegerTag(tag.tag))
        Detail::throwUnexpected(kUnexpectedInt, tag.tag);
    return BlockProtocol::TagDecoder::decode(tag.value, number);
}

bool decode(const BlockProtocol::Tag<Tags>& tag, std::vector<in_addr>& addresses)
{
    if (!isListTag(tag.tag))
        Detail::throwUnexpected(kUnexpectedAddress, tag.tag);
    return BlockProtocol::TagDecoder::decode<in_addr>(tag.value, addresses, &Network::stringToAddress);
}

BlockProtocol::KeyValuePair encode(Tags tag, int32_t number)
{
    if (!isIntegerTag(tag))
        Detail::throwUnexpected(kUnexpectedInt, tag);
    return {keyOf(tag), BlockProtocol::TagEncoder::encode(number)};
}

BlockProtocol::KeyValuePair encode(Tags tag, const std::vector<in_addr>& addresses)
{
    if (!isListTag(tag))
        Detail::throwUnexpected(kUnexpectedAddress, tag);
    return {keyOf(tag), BlockProtocol::TagEncoder::encode<in_addr>(addresses, &Network::addressToString)};
}

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags)
{
    std::vector<std::pair<std::string, std::string>> help;
    for (Tags t : tags) {
        const char* key = keyOf(t);
        if (!key)
            continue;
        const char* kind = isIntegerTag(t) ? "integer" : "IP_address";
        help.emplace_back(key, BlockProtocol::Help::ComposeHelpString({BlockProtocol::Help::Parameter(kind, "", true)}));
    }
    return help;
}

} // namespace NetworkBlock
} // namespace Protocols
