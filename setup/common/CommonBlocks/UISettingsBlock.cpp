#include "UISettingsBlock.h"

#include "CommonBlockSupport.h"
#include "Help.h"
#include "TagCodec.h"

namespace Protocols {
namespace UISettingsBlock {

namespace {

const char kBlockName[] = "UI SETTINGS";
const char kUnexpectedTag[] = "Got unexpected tag: ";

const char* keyOf(Tags tag)
{
    switch (tag) {
    case Tags::AvailableLocales:
        return "Available Locales";
    case Tags::CurrentLocale:
        return "Current Locale";
    case Tags::AvailableAudioMeters:
        return "Available Audio Meters";
    case Tags::CurrentAudioMeter:
        return "Current Audio Meter";
    }
    return nullptr;
}

void expect(Tags tag, Tags wanted)
{
    if (tag != wanted)
        Detail::throwUnexpected(kUnexpectedTag, tag);
}

} // namespace

AudioMeterTypeMap getAudioMeterTypeMap()
{
    static const AudioMeterTypeMap kAudioMeterTypeMap{{"PPM -20dB", AudioMeterType::PpmMinus20dB},
                                                      {"PPM -18dB", AudioMeterType::PpmMinus18dB},
                                                      {"VU -20dB", AudioMeterType::VuMinus20dB},
                                                      {"VU -18dB", AudioMeterType::VuMinus18dB}};
    return kAudioMeterTypeMap;
}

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

bool decode(const BlockProtocol::Tag<Tags>& tag, std::string& out)
{
    if (tag.tag != Tags::CurrentLocale)
        return false;
    out = tag.value;
    return true;
}

bool decode(const BlockProtocol::Tag<Tags>& tag, AudioMeterType& out)
{
    if (tag.tag != Tags::CurrentAudioMeter)
        return false;
    const AudioMeterTypeMap map = getAudioMeterTypeMap();
    const auto it = map.find(tag.value);
    if (it == map.end())
        return false;
    out = it->second;
    return true;
}

bool decode(const BlockProtocol::Tag<Tags>& tag, std::vector<std::string>& out)
{
    if (tag.tag != Tags::AvailableLocales)
        return false;
    return BlockProtocol::TagDecoder::decode<std::string>(tag.value, out,
                                                          [](const std::string& item, std::string& v) {
                                                              v = item;
                                                              return true;
                                                          });
}

bool decode(const BlockProtocol::Tag<Tags>& tag, std::vector<AudioMeterType>& out)
{
    if (tag.tag != Tags::AvailableAudioMeters)
        return false;
    const AudioMeterTypeMap map = getAudioMeterTypeMap();
    return BlockProtocol::TagDecoder::decode<AudioMeterType>(tag.value, out,
                                                             [&map](const std::string& item, AudioMeterType& v) {
                                                                 const auto it = map.find(item);
                                                                 if (it == map.end())
                                                                     return false;
                                                                 v = it->second;
                                                                 return true;
                                                             });
}

BlockProtocol::KeyValuePair encode(Tags tag, const std::string& value)
{
    expect(tag, Tags::CurrentLocale);
    return {keyOf(tag), value};
}

BlockProtocol::KeyValuePair encode(Tags tag, const AudioMeterType& value)
{
    expect(tag, Tags::CurrentAudioMeter);
    std::string name = "Unknown";
    for (const auto& entry : getAudioMeterTypeMap()) {
        if (entry.second == value) {
            name = entry.first;
            break;
        }
    }
    return {keyOf(tag), name};
}

BlockProtocol::KeyValuePair encode(Tags tag, const std::vector<std::string>& value)
{
    expect(tag, Tags::AvailableLocales);
    return {keyOf(tag),
            BlockProtocol::TagEncoder::encode<std::string>(value, [](const std::string& item) { return item; })};
}

BlockProtocol::KeyValuePair encode(Tags tag, const std::vector<AudioMeterType>& value)
{
    expect(tag, Tags::AvailableAudioMeters);
    return {keyOf(tag), BlockProtocol::TagEncoder::encode<AudioMeterType>(value, getAudioMeterTypeMap())};
}

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags)
{
    std::vector<std::pair<std::string, std::string>> help;
    for (Tags t : tags) {
        if (t != Tags::CurrentLocale && t != Tags::CurrentAudioMeter)
            continue;
        help.emplace_back(keyOf(t), BlockProtocol::Help::ComposeHelpString({BlockProtocol::Help::Parameter("label", "", false)}));
    }
    return help;
}

} // namespace UISettingsBlock
} // namespace Protocols
