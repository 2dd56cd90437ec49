#pragma once

// "STREAM STATE": the state of the incoming stream, its video format and its bitrates. Reported
// by the device; an empty block asks for it.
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
namespace StreamStatusBlock {

enum class Tags : uint32_t { Status = 0, VideoMode = 1, VideoBitrate = 2, AudioBitrate = 3 };
// The key set is built in this order, which is not the order of the tag numbers.
constexpr std::array<Tags, 4> kTags{{Tags::Status, Tags::VideoBitrate, Tags::VideoMode, Tags::AudioBitrate}};

enum class Status : uint32_t { Idle = 0, Connected = 1, Streaming = 2, Flushing = 3 };
enum class VideoMode : uint32_t {
    Unknown = 0,
    Mode1080p23_98 = 1,
    Mode1080p24 = 2,
    Mode1080p25 = 3,
    Mode1080p29_97 = 4,
    Mode1080p30 = 5,
    Mode1080p50 = 6,
    Mode1080p59_94 = 7,
    Mode1080p60 = 8,
};

using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<Tags>>&&,
                                                                       const std::string&)>;

BlockProtocol::Block block();
BlockProtocol::BlockDescription getDescription(DecodeFunction decode);
FerryLinkDetail::WordMap<Status> getStatusMap();
FerryLinkDetail::WordMap<VideoMode> getVideoModeMap();

bool decode(const BlockProtocol::Tag<Tags>& tag, int& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, Status& out);
bool decode(const BlockProtocol::Tag<Tags>& tag, VideoMode& out);
BlockProtocol::KeyValuePair encode(Tags tag, int value);
BlockProtocol::KeyValuePair encode(Tags tag, Status value);
BlockProtocol::KeyValuePair encode(Tags tag, VideoMode value);

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags);

} // namespace StreamStatusBlock
} // namespace Protocols
