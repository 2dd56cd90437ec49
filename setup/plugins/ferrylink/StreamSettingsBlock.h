#pragma once

// "STREAM SETTINGS": the service name and stream key a switcher streams with, the quality
// levels, how the device takes a stream (local network with or without key, or internet), its
// addresses and port, and the audio pair that carries talkback.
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
namespace StreamSettingsBlock {

enum class Tags : uint32_t {
    ServiceName = 0,
    StreamKey = 1,
    GenerateStreamKey = 2,
    AvailableQualityLevels = 3,
    PreferredQualityLevel = 4,
    StreamMode = 5,
    LocalAddress = 6,
    InternetAddress = 7,
    DetectInternetAddress = 8,
    InternetPort = 9,
    TalkbackChannels = 10,
};
constexpr std::array<Tags, 11> kTags{{Tags::ServiceName, Tags::StreamKey, Tags::GenerateStreamKey,
                                      Tags::AvailableQualityLevels, Tags::PreferredQualityLevel, Tags::StreamMode,
                                      Tags::LocalAddress, Tags::InternetAddress, Tags::DetectInternetAddress,
                                      Tags::InternetPort, Tags::TalkbackChannels}};

enum class StreamMode : uint32_t { LocalWithoutKey = 0, LocalWithKey = 1, Internet = 2 };
enum class TalkbackChannels : uint32_t {
    Off = 0,
    Channels1And2 = 1,
    Channels3And4 = 2,
    Channels5And6 = 3,
    Channels7And8 = 4,
    Channels9And10 = 5,
    Channels11And12 = 6,
    Channels13And14 = 7,
    Channels15And16 = 8,
};

using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<Tags>>&&,
                                                                       const std::string&)>;

BlockProtocol::Block block();
BlockProtocol::BlockDescription getDescription(DecodeFunction decode);
FerryLinkDetail::WordMap<StreamMode> getStreamModeMap();
FerryLinkDetail::WordMap<TalkbackChannels> getTalkbackChannelsMap();

// Readers change out only on success; readers and writers throw std::runtime_error for a tag
// that is not theirs.
bool decode(const BlockProtocol::Tag<Tags>& tag, std::string& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, bool& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, std::vector<std::string>& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, StreamMode& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, unsigned short& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, TalkbackChannels& out);

BlockProtocol::KeyValuePair encode(Tags tag, const std::string& value);
BlockProtocol::KeyValuePair encode(Tags tag, bool value);
BlockProtocol::KeyValuePair encode(Tags tag, const std::vector<std::string>& value);
BlockProtocol::KeyValuePair encode(Tags tag, StreamMode value);
BlockProtocol::KeyValuePair encode(Tags tag, unsigned short value);
BlockProtocol::KeyValuePair encode(Tags tag, TalkbackChannels value);

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags);

} // namespace StreamSettingsBlock
} // namespace Protocols
