#pragma once

// "UI SETTINGS": the languages and audio meter scales a device's own user interface offers, and
// the ones in use.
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
namespace UISettingsBlock {

enum class Tags : uint32_t { AvailableLocales = 0, CurrentLocale = 1, AvailableAudioMeters = 2, CurrentAudioMeter = 3 };
constexpr std::array<Tags, 4> kTags{
    {Tags::AvailableLocales, Tags::CurrentLocale, Tags::AvailableAudioMeters, Tags::CurrentAudioMeter}};

enum class AudioMeterType : uint32_t { PpmMinus20dB = 0, PpmMinus18dB = 1, VuMinus20dB = 2, VuMinus18dB = 3 };

using AudioMeterTypeMap = std::map<std::string, AudioMeterType, BlockProtocol::case_independent_less>;
using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<Tags>>&&,
                                                                       const std::string&)>;

BlockProtocol::Block block();
BlockProtocol::BlockDescription getDescription(DecodeFunction decode);
AudioMeterTypeMap getAudioMeterTypeMap();

// A tag of another key returns false (nothing thrown); unreadable text returns false. out is
// changed only on success.
bool decode(const BlockProtocol::Tag<Tags>& tag, std::string& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, AudioMeterType& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, std::vector<std::string>& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, std::vector<AudioMeterType>& out);

// A tag of another key throws std::runtime_error.
BlockProtocol::KeyValuePair encode(Tags tag, const std::string& value);
BlockProtocol::KeyValuePair encode(Tags tag, const AudioMeterType& value);
BlockProtocol::KeyValuePair encode(Tags tag, const std::vector<std::string>& value);
BlockProtocol::KeyValuePair encode(Tags tag, const std::vector<AudioMeterType>& value);

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags);

} // namespace UISettingsBlock
} // namespace Protocols
