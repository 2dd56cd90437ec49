// ADMINISTRATION, INTERNET STATUS and REFERENCE.
#include "AdministrationBlock.h"
#include "InternetStatusBlock.h"
#include "ReferenceBlock.h"

#include "CommonBlockSupport.h"
#include "Help.h"
#include "TagCodec.h"

using BlockProtocol::Help::ComposeHelpString;
using BlockProtocol::Help::Parameter;

namespace Protocols {

using FerryLinkDetail::describe;
using FerryLinkDetail::expectTag;

// ---- ADMINISTRATION ----------------------------------------------------------------------

namespace AdministrationBlock {

namespace {

const char kBlockName[] = "ADMINISTRATION";

const char* keyOf(Tags tag)
{
    return tag == Tags::NetworkAccessEnabled ? "Network Access Enabled" : nullptr;
}

void expect(Tags tag)
{
    expectTag(tag == Tags::NetworkAccessEnabled, "Got unexpected bool tag: ", tag);
}

} // namespace

BlockProtocol::Block block()
{
    return BlockProtocol::Block(kBlockName);
}

BlockProtocol::BlockDescription getDescription(DecodeFunction decode)
{
    return describe<Tags>(kBlockName, kTags, keyOf, std::move(decode));
}

bool decode(const BlockProtocol::Tag<Tags>& tag, bool& out)
{
    expect(tag.tag);
    return BlockProtocol::TagDecoder::decode(tag.value, out);
}

BlockProtocol::KeyValuePair encode(Tags tag, bool value)
{
    expect(tag);
    return {keyOf(tag), BlockProtocol::TagEncoder::encode(value, BlockProtocol::TagEncoder::TrueFalse)};
}

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags)
{
    std::vector<std::pair<std::string, std::string>> help;
    for (Tags t : tags) {
        if (t == Tags::NetworkAccessEnabled)
            help.emplace_back(keyOf(t), ComposeHelpString({BlockProtocol::Help::BooleanParameter(
                                            0, BlockProtocol::TagEncoder::TrueFalse)}));
    }
    return help;
}

} // namespace AdministrationBlock

// ---- INTERNET STATUS ---------------------------------------------------------------------

namespace InternetStatusBlock {

namespace {

const char kBlockName[] = "INTERNET STATUS";
const char kUnexpected[] = "Got unexpected status tag: ";

const char* keyOf(Tags tag)
{
    switch (tag) {
    case Tags::InternetConnectivityStatus:
        return "Internet Connectivity Status";
    case Tags::PortMappingStatus:
        return "Port Mapping Status";
    }
    return nullptr;
}

void expect(Tags tag, Tags wanted)
{
    expectTag(tag == wanted, kUnexpected, tag);
}

} // namespace

FerryLinkDetail::WordMap<InternetConnectivityStatus> getInternetConnectivityStatusMap()
{
    static const FerryLinkDetail::WordMap<InternetConnectivityStatus> kStatusMap{
        {"Accessible", InternetConnectivityStatus::Accessible},
        {"Inaccessible", InternetConnectivityStatus::Inaccessible},
        {"Testing", InternetConnectivityStatus::Testing},
        {"Offline", InternetConnectivityStatus::Offline}};
    return kStatusMap;
}

FerryLinkDetail::WordMap<PortMappingStatus> getPortMappingStatusMap()
{
    static const FerryLinkDetail::WordMap<PortMappingStatus> kStatusMap{
        {"Mapped", PortMappingStatus::Mapped},       {"Configuring", PortMappingStatus::Configuring},
        {"No Gateway", PortMappingStatus::NoGateway}, {"Failed", PortMappingStatus::Failed},
        {"Disabled", PortMappingStatus::Disabled}};
    return kStatusMap;
}

BlockProtocol::Block block()
{
    return BlockProtocol::Block(kBlockName);
}

BlockProtocol::BlockDescription getDescription(DecodeFunction decode)
{
    return describe<Tags>(kBlockName, kTags, keyOf, std::move(decode));
}

bool decode(const BlockProtocol::Tag<Tags>& tag, InternetConnectivityStatus& out)
{
    expect(tag.tag, Tags::InternetConnectivityStatus);
    return FerryLinkDetail::readWord(getInternetConnectivityStatusMap(), tag.value, out);
}

bool decode(const BlockProtocol::Tag<Tags>& tag, PortMappingStatus& out)
{
    expect(tag.tag, Tags::PortMappingStatus);
    return FerryLinkDetail::readWord(getPortMappingStatusMap(), tag.value, out);
}

BlockProtocol::KeyValuePair encode(Tags tag, InternetConnectivityStatus value)
{
    expect(tag, Tags::InternetConnectivityStatus);
    return {keyOf(tag), FerryLinkDetail::writeWord(getInternetConnectivityStatusMap(), value)};
}

BlockProtocol::KeyValuePair encode(Tags tag, PortMappingStatus value)
{
    expect(tag, Tags::PortMappingStatus);
    return {keyOf(tag), FerryLinkDetail::writeWord(getPortMappingStatusMap(), value)};
}

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags)
{
    std::vector<std::pair<std::string, std::string>> help;
    for (Tags t : tags) {
        if (t == Tags::InternetConnectivityStatus || t == Tags::PortMappingStatus)
            help.emplace_back(keyOf(t), ComposeHelpString({Parameter("label", "", true)}));
    }
    return help;
}

} // namespace InternetStatusBlock

// ---- REFERENCE ---------------------------------------------------------------------------

namespace ReferenceBlock {

namespace {

const char kBlockName[] = "REFERENCE";

const char* keyOf(Tags tag)
{
    switch (tag) {
    case Tags::LineOffset:
        return "Line Offset";
    case Tags::PixelOffset:
        return "Pixel Offset";
    }
    return nullptr;
}

void expect(Tags tag)
{
    expectTag(tag == Tags::LineOffset || tag == Tags::PixelOffset, "Got unexpected int tag: ", tag);
}

} // namespace

BlockProtocol::Block block()
{
    return BlockProtocol::Block(kBlockName);
}

BlockProtocol::BlockDescription getDescription(DecodeFunction decode)
{
    return describe<Tags>(kBlockName, kTags, keyOf, std::move(decode));
}

bool decode(const BlockProtocol::Tag<Tags>& tag, int& out)
{
    expect(tag.tag);
    int32_t v = 0;
    if (!BlockProtocol::TagDecoder::decode(tag.value, v))
        return false;
    out = v;
    return true;
}

BlockProtocol::KeyValuePair encode(Tags tag, int value)
{
    expect(tag);
    return {keyOf(tag), std::to_string(value)};
}

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags)
{
    std::vector<std::pair<std::string, std::string>> help;
    for (Tags t : tags) {
        if (t == Tags::LineOffset || t == Tags::PixelOffset)
            help.emplace_back(keyOf(t), ComposeHelpString({Parameter("integer", "", false)}));
    }
    return help;
}

} // namespace ReferenceBlock

} // namespace Protocols
