// STREAM STATE and STREAM XML.
#include "StreamStatusBlock.h"
#include "StreamXMLBlock.h"

#include "CommonBlockSupport.h"
#include "Help.h"
#include "TagCodec.h"

#include <sstream>

using BlockProtocol::Help::ComposeHelpString;
using BlockProtocol::Help::Parameter;

namespace Protocols {

// ---- STREAM STATE ------------------------------------------------------------------------

namespace StreamStatusBlock {

namespace {

const char kBlockName[] = "STREAM STATE";

const char* keyOf(Tags tag)
{
    switch (tag) {
    case Tags::Status:
        return "Status";
    case Tags::VideoMode:
        return "Video Mode";
    case Tags::VideoBitrate:
        return "Video Bitrate";
    case Tags::AudioBitrate:
        return "Audio Bitrate";
    }
    return nullptr;
}

const auto expect = FerryLinkDetail::expectTag<Tags>;

bool isBitrate(Tags t)
{
    return t == Tags::VideoBitrate || t == Tags::AudioBitrate;
}

const char kIntTag[] = "Got unexpected int tag: ";
const char kStatusTag[] = "Got unexpected status tag: ";
const char kModeTag[] = "Got unexpected video mode tag: ";

} // namespace

FerryLinkDetail::WordMap<Status> getStatusMap()
{
    static const FerryLinkDetail::WordMap<Status> kStatusMap{{"Idle", Status::Idle},
                                                             {"Connected", Status::Connected},
                                                             {"Streaming", Status::Streaming},
                                                             {"Flushing", Status::Flushing}};
    return kStatusMap;
}

FerryLinkDetail::WordMap<VideoMode> getVideoModeMap()
{
    static const FerryLinkDetail::WordMap<VideoMode> kVideoModeMap{
        {"Unknown", VideoMode::Unknown},       {"1080p23.98", VideoMode::Mode1080p23_98},
        {"1080p24", VideoMode::Mode1080p24},   {"1080p25", VideoMode::Mode1080p25},
        {"1080p29.97", VideoMode::Mode1080p29_97}, {"1080p30", VideoMode::Mode1080p30},
        {"1080p50", VideoMode::Mode1080p50},   {"1080p59.94", VideoMode::Mode1080p59_94},
        {"1080p60", VideoMode::Mode1080p60}};
    return kVideoModeMap;
}

BlockProtocol::Block block()
{
    return BlockProtocol::Block(kBlockName);
}

BlockProtocol::BlockDescription getDescription(DecodeFunction decode)
{
    return FerryLinkDetail::describe<Tags>(kBlockName, kTags, keyOf, std::move(decode));
}

bool decode(const BlockProtocol::Tag<Tags>& tag, int& out)
{
    expect(isBitrate(tag.tag), kIntTag, tag.tag);
    int32_t v = 0;
    if (!BlockProtocol::TagDecoder::decode(tag.value, v))
        return false;
    out = v;
    return true;
}

bool decode(const BlockProtocol::Tag<Tags>& tag, Status& out)
{
    expect(tag.tag == Tags::Status, kStatusTag, tag.tag);
    return FerryLinkDetail::readWord(getStatusMap(), tag.value, out);
}

bool decode(const BlockProtocol::Tag<Tags>& tag, VideoMode& out)
{
    expect(tag.tag == Tags::VideoMode, kModeTag, tag.tag);
    return FerryLinkDetail::readWord(getVideoModeMap(), tag.value, out);
}

BlockProtocol::KeyValuePair encode(Tags tag, int value)
{
    expect(isBitrate(tag), kIntTag, tag);
    return {keyOf(tag), std::to_string(value)};
}

BlockProtocol::KeyValuePair encode(Tags tag, Status value)
{
    expect(tag == Tags::Status, kStatusTag, tag);
    return {keyOf(tag), FerryLinkDetail::writeWord(getStatusMap(), value)};
}

BlockProtocol::KeyValuePair encode(Tags tag, VideoMode value)
{
    expect(tag == Tags::VideoMode, kModeTag, tag);
    return {keyOf(tag), FerryLinkDetail::writeWord(getVideoModeMap(), value)};
}

std::vector<std::pair<std::string, std::string>> getHelpKeyValues(const std::vector<Tags>& tags)
{
    std::vector<std::pair<std::string, std::string>> help;
    for (Tags t : tags) {
        if (t == Tags::Status || t == Tags::VideoMode)
            help.emplace_back(keyOf(t), ComposeHelpString({Parameter("label", "", true)}));
        else if (isBitrate(t))
            help.emplace_back(keyOf(t), ComposeHelpString({Parameter("integer", "", true)}));
    }
    return help;
}

} // namespace StreamStatusBlock

// ---- STREAM XML --------------------------------------------------------------------------

namespace StreamXMLBlock {

namespace {

const char kBlockName[] = "STREAM XML";

// +1 per opening tag, -1 per closing tag; processing instructions and self-closing tags count
// nothing. A "<" without a later ">" ends the scan.
int depthChange(const std::string& line)
{
    int change = 0;
    size_t pos = 0;
    for (;;) {
        const size_t open = line.find('<', pos);
        if (open == std::string::npos)
            break;
        const size_t close = line.find('>', open + 1);
        if (close == std::string::npos)
            break;
        const char first = open + 1 < line.size() ? line[open + 1] : '\0';
        if (first == '/')
            --change;
        else if (first != '?' && line[close - 1] != '/')
            ++change;
        pos = close + 1;
    }
    return change;
}

bool blankOnly(const std::string& line)
{
    return line.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

BlockProtocol::Block block()
{
    BlockProtocol::Block b(kBlockName);
    b.setFormat(BlockProtocol::Block::Keyless);
    return b;
}

BlockProtocol::BlockDescription getDescription(DecodeFunction decode)
{
    return BlockProtocol::BlockDescription::createKeyless(
        kBlockName, BlockProtocol::BlockDescription::TagFunctionNoInfo<BlockProtocol::NullTag>(std::move(decode)));
}

void decode(std::string& text, const std::vector<LineTag>& lines)
{
    std::ostringstream out;
    int depth = 0;
    for (const LineTag& line : lines) {
        const int change = depthChange(line.value);
        const int indent = change < 0 ? depth + change : depth;
        if (indent > 0)
            out << std::string(static_cast<size_t>(indent), '\t');
        out << line.value << '\n';
        depth += change;
    }
    text = out.str();
}

void encode(BlockProtocol::Block& block, const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back(); // CR LF line ends
        if (line.empty() || blankOnly(line))
            continue;
        block.addKeyValue(std::string(), line);
    }
}

} // namespace StreamXMLBlock

} // namespace Protocols
