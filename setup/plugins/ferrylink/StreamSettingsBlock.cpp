#include "StreamSettingsBlock.h"

#include "CommonBlockSupport.h"
#include "Help.h"
#include "TagCodec.h"

using BlockProtocol::Help::ComposeHelpString;
using BlockProtocol::Help::Parameter;

namespace Protocols {
namespace StreamSettingsBlock {

namespace {

const char kBlockName[] = "STREAM SETTINGS";

const char* keyOf(Tags tag)
{
    switch (tag) {
    case Tags::ServiceName:
        return "Service Name";
    case Tags::StreamKey:
        return "Stream Key";
    case Tags::GenerateStreamKey:
        return "Generate Stream Key";
    case Tags::AvailableQualityLevels:
        return "Available Quality Levels";
    case Tags::PreferredQualityLevel:
        return "Preferred Quality Level";
    case Tags::StreamMode:
        return "Stream Mode";
    case Tags::LocalAddress:
        return "Local Address";
    case Tags::InternetAddress:
        return "Internet Address";
    case Tags::DetectInternetAddress:
        return "Detect Internet Address";
    case Tags::InternetPort:
        return "Internet Port";
    case Tags::TalkbackChannels:
        return "Talkback Channels";
    }
    return nullptr;
}

bool isText(Tags t)
{
    return t == Tags::ServiceName || t == Tags::StreamKey || t == Tags::PreferredQualityLevel
        || t == Tags::LocalAddress || t == Tags::InternetAddress;
}

bool isBool(Tags t)
{
    return t == Tags::GenerateStreamKey || t == Tags::DetectInternetAddress;
}

const auto expect = FerryLinkDetail::expectTag<Tags>;

const char kTextTag[] = "Got unexpected string tag: ";
const char kBoolTag[] = "Got unexpected bool tag: ";
const char kListTag[] = "Got unexpected string vector tag: ";
const char kModeTag[] = "Got unexpected StreamMode tag: ";
const char kPortTag[] = "Got unexpected uint16_t tag: ";
const char kTalkbackTag[] = "Got unexpected TalkbackChannels tag: ";

const std::vector<StreamMode>& streamModes()
{
    static const std::vector<StreamMode> kStreamModes{StreamMode::LocalWithoutKey, StreamMode::LocalWithKey,
                                                      StreamMode::Internet};
    return kStreamModes;
}

const std::vector<TalkbackChannels>& talkbackChannels()
{
    static const std::vector<TalkbackChannels> kTalkbackChannels = [] {
        std::vector<TalkbackChannels> v;
        for (uint32_t i = 0; i <= 8; ++i)
            v.push_back(static_cast<TalkbackChannels>(i));
        return v;
    }();
    return kTalkbackChannels;
}

std::string copyText(const std::string& s)
{
    return s;
}

} // namespace

FerryLinkDetail::WordMap<StreamMode> getStreamModeMap()
{
    static const FerryLinkDetail::WordMap<StreamMode> kStreamModeMap{{"Local without Key", StreamMode::LocalWithoutKey},
                                                                     {"Local with Key", StreamMode::LocalWithKey},
                                                                     {"Internet", StreamMode::Internet}};
    return kStreamModeMap;
}

FerryLinkDetail::WordMap<TalkbackChannels> getTalkbackChannelsMap()
{
    static const FerryLinkDetail::WordMap<TalkbackChannels> kTalkbackChannelsMap{
        {"Off", TalkbackChannels::Off},
        {"1 & 2", TalkbackChannels::Channels1And2},
        {"3 & 4", TalkbackChannels::Channels3And4},
        {"5 & 6", TalkbackChannels::Channels5And6},
        {"7 & 8", TalkbackChannels::Channels7And8},
        {"9 & 10", TalkbackChannels::Channels9And10},
        {"11 & 12", TalkbackChannels::Channels11And12},
        {"13 & 14", TalkbackChannels::Channels13And14},
        {"15 & 16", TalkbackChannels::Channels15And16}};
    return kTalkbackChannelsMap;
}

BlockProtocol::Block block()
{
    return BlockProtocol::Block(kBlockName);
}

BlockProtocol::BlockDescription getDescription(DecodeFunction decode)
{
    return FerryLinkDetail::describe<Tags>(kBlockName, kTags, keyOf, std::move(decode));
}

bool decode(const BlockProtocol::Tag<Tags>& tag, std::string& out)
{
    expect(isText(tag.tag), kTextTag, tag.tag);
    out = tag.value;
    return true;
}

bool decode(const BlockProtocol::Tag<Tags>& tag, bool& out)
{
    expect(isBool(tag.tag), kBoolTag, tag.tag);
    return BlockProtocol::TagDecoder::decode(tag.value, out);
}

bool decode(const BlockProtocol::Tag<Tags>& tag, std::vector<std::string>& out)
{
    expect(tag.tag == Tags::AvailableQualityLevels, kListTag, tag.tag);
    return BlockProtocol::TagDecoder::decode<std::string>(tag.value, out, [](const std::string& item, std::string& v) {
        v = item;
        return true;
    });
}

bool decode(const BlockProtocol::Tag<Tags>& tag, StreamMode& out)
{
    expect(tag.tag == Tags::StreamMode, kModeTag, tag.tag);
    return FerryLinkDetail::readWord(getStreamModeMap(), tag.value, out);
}

bool decode(const BlockProtocol::Tag<Tags>& tag, unsigned short& out)
{
    expect(tag.tag == Tags::InternetPort, kPortTag, tag.tag);
    uint16_t v = 0;
    if (!BlockProtocol::TagDecoder::decode(tag.value, v))
        return false;
    out = v;
    return true;
}

bool decode(const BlockProtocol::Tag<Tags>& tag, TalkbackChannels& out)
{
    expect(tag.tag == Tags::TalkbackChannels, kTalkbackTag, tag.tag);
    return FerryLinkDetail::readWord(getTalkbackChannelsMap(), tag.value, out);
}

BlockProtocol::KeyValuePair encode(Tags tag, const std::string& value)
{
    expect(isText(tag), kTextTag, tag);
    return {keyOf(tag), value};
}

BlockProtocol::KeyValuePair encode(Tags tag, bool value)
{
    expect(isBool(tag), kBoolTag, tag);
    return {keyOf(tag), BlockProtocol::TagEncoder::encode(value, BlockProtocol::TagEncoder::TrueFalse)};
}

BlockProtocol::KeyValuePair encode(Tags tag, const std::vector<std::string>& value)
{
    expect(tag == Tags::AvailableQualityLevels, kListTag, tag);
    return {keyOf(tag), BlockProtocol::TagEncoder::encode<std::string>(value, copyText)};
}

BlockProtocol::KeyValuePair encode(Tags tag, StreamMode value)
{
    expect(tag == Tags::StreamMode, kModeTag, tag);
    return {keyOf(tag), FerryLinkDetail::writeWord(getStreamModeMap(), value)};
}

BlockProtocol::KeyValuePair encode(Tags tag, unsigned short value)
{
    expect(tag == Tags::InternetPort, kPortTag, tag);
    return {keyOf(tag), std::to_string(value)};
}

BlockProtocol::KeyValuePair encode(Tags tag, TalkbackChannels value)
{
    expect(tag == Tags::TalkbackChannels, kTalkbackTag, tag);
    return {keyOf(tag), FerryLinkDetail::writeWord(getTalkbackChannelsMap(), value)};
}

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags)
{
    std::vector<std::pair<std::string, std::string>> help;
    for (Tags t : tags) {
        if (static_cast<uint32_t>(t) > static_cast<uint32_t>(Tags::TalkbackChannels))
            continue;
        std::string text;
        if (isText(t) || t == Tags::AvailableQualityLevels) {
            const bool readOnly = t == Tags::AvailableQualityLevels || t == Tags::LocalAddress;
            text = ComposeHelpString({Parameter("label", "", readOnly)});
        } else if (isBool(t)) {
            text = ComposeHelpString({BlockProtocol::Help::BooleanParameter(0, BlockProtocol::TagEncoder::TrueFalse)});
        } else if (t == Tags::InternetPort) {
            text = ComposeHelpString({BlockProtocol::Help::IntegerParameter(1, 65535, 0)});
        } else if (t == Tags::StreamMode) {
            text = ComposeHelpString({BlockProtocol::Help::EnumParameter<StreamMode>(getStreamModeMap(), streamModes(), 0)});
        } else {
            text = ComposeHelpString(
                {BlockProtocol::Help::EnumParameter<TalkbackChannels>(getTalkbackChannelsMap(), talkbackChannels(), 0)});
        }
        help.emplace_back(keyOf(t), text);
    }
    return help;
}

} // namespace StreamSettingsBlock
} // namespace Protocols
