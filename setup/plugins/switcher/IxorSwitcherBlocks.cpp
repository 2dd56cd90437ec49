// The four blocks of the switchers and panels.
#include "IxorSwitcherBlocks.h"

#include "CommonBlockSupport.h"
#include "Help.h"
#include "TagCodec.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <unordered_map>

using BlockProtocol::Help::ComposeHelpString;
using BlockProtocol::Help::Parameter;

namespace Protocols {

namespace {

template <typename T>
using KeyMap = std::unordered_map<T, std::string>;

// The key table in tag order, as the description wants it.
template <typename T>
std::vector<std::pair<std::string, T>> keyList(const KeyMap<T>& keys)
{
    std::vector<std::pair<std::string, T>> list;
    for (const auto& k : keys)
        list.emplace_back(k.second, k.first);
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    return list;
}

template <typename T>
BlockProtocol::BlockDescription describe(const std::string& name, const KeyMap<T>& keys,
                                         std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<T>>&&,
                                                                                         const std::string&)>&& decode)
{
    return Detail::keyedDescription<T>(name, keyList(keys), std::move(decode));
}

bool decodeUnsigned(const std::string& text, unsigned& out)
{
    uint32_t value = 0;
    if (!BlockProtocol::TagDecoder::decode(text, value))
        return false;
    out = value;
    return true;
}

std::string number(unsigned value)
{
    return std::to_string(value);
}

std::string integerHelp(long long minimum, long long maximum)
{
    return ComposeHelpString({BlockProtocol::Help::IntegerParameter(minimum, maximum, 0)});
}

std::string booleanHelp()
{
    return ComposeHelpString({BlockProtocol::Help::BooleanParameter(0, BlockProtocol::TagEncoder::Numeric)});
}

std::string textHelp(bool readOnly)
{
    return ComposeHelpString({Parameter("string", std::string(), readOnly)});
}

constexpr long long kUnsignedMax = std::numeric_limits<uint32_t>::max();

} // namespace

// ---- IXOR MINI PANEL SETTINGS ----------------------------------------------------------------

namespace IxorMiniPanelSettings {

namespace {
const KeyMap<Tags>& keys()
{
    static const KeyMap<Tags> kKeys{{Tags::SwitchingMode, "Switching mode"},
                                    {Tags::DropPictureInPictureKey, "Drop picture in picture key"},
                                    {Tags::DropChromaKey, "Drop chroma key"},
                                    {Tags::ButtonLedBacklightLevel, "Button led backlight level"}};
    return kKeys;
}
} // namespace

const std::string& blockName()
{
    static const std::string kName = "IXOR MINI PANEL SETTINGS";
    return kName;
}

BlockProtocol::Block block()
{
    return BlockProtocol::Block(blockName());
}

const std::string& keyText(Tags tag)
{
    return keys().at(tag);
}

BlockProtocol::BlockDescription getBlockDescription(DecodeFunction decode)
{
    return describe<Tags>(blockName(), keys(), std::move(decode));
}

BlockProtocol::KeyValuePair encode(Tags tag, unsigned value)
{
    return {keys().at(tag), number(value)};
}

bool decode(const Tag& tag, unsigned& out)
{
    if (static_cast<uint32_t>(tag.tag) > static_cast<uint32_t>(Tags::ButtonLedBacklightLevel))
        Detail::throwUnexpected("Got unexpected unsigned int tag: ", tag.tag);
    return decodeUnsigned(tag.value, out);
}

HelpKeyValues getHelpKeyValues()
{
    return {{keyText(Tags::SwitchingMode), integerHelp(0, 2)},
            {keyText(Tags::DropPictureInPictureKey), booleanHelp()},
            {keyText(Tags::DropChromaKey), booleanHelp()},
            {keyText(Tags::ButtonLedBacklightLevel), integerHelp(1, 100)}};
}

} // namespace IxorMiniPanelSettings

// ---- IXOR SWITCHER DEVICE --------------------------------------------------------------------

namespace IxorSwitcherDevice {

namespace {
const KeyMap<Tags>& keys()
{
    static const KeyMap<Tags> kKeys{{Tags::ModelName, "Model name"},
                                    {Tags::Label, "Label"},
                                    {Tags::HostName, "Host name"},
                                    {Tags::UniqueID, "Unique ID"}};
    return kKeys;
}

void expect(Tags tag, const char* message)
{
    if (static_cast<uint32_t>(tag) > static_cast<uint32_t>(Tags::UniqueID))
        Detail::throwUnexpected(message, tag);
}
} // namespace

const std::string& blockName()
{
    static const std::string kName = "IXOR SWITCHER DEVICE";
    return kName;
}

BlockProtocol::Block block()
{
    return BlockProtocol::Block(blockName());
}

const std::string& keyText(Tags tag)
{
    return keys().at(tag);
}

BlockProtocol::BlockDescription getBlockDescription(DecodeFunction decode)
{
    return describe<Tags>(blockName(), keys(), std::move(decode));
}

BlockProtocol::KeyValuePair encode(Tags tag, unsigned value)
{
    return {keys().at(tag), number(value)};
}

BlockProtocol::KeyValuePair encode(Tags tag, const std::string& value)
{
    return {keys().at(tag), value};
}

bool decode(const Tag& tag, unsigned& out)
{
    expect(tag.tag, "Got unexpected unsigned int tag: ");
    return decodeUnsigned(tag.value, out);
}

bool decode(const Tag& tag, std::string& out)
{
    expect(tag.tag, "Got unexpected string tag: ");
    out = tag.value;
    return true;
}

HelpKeyValues getHelpKeyValues()
{
    return {{keyText(Tags::ModelName), textHelp(true)},
            {keyText(Tags::Label), textHelp(false)},
            {keyText(Tags::HostName), textHelp(true)},
            {keyText(Tags::UniqueID), textHelp(true)}};
}

} // namespace IxorSwitcherDevice

// ---- LANGUAGE --------------------------------------------------------------------------------

namespace Language {

namespace {
const KeyMap<Tags>& keys()
{
    static const KeyMap<Tags> kKeys{{Tags::SupportedLanguages, "Supported languages"},
                                    {Tags::CurrentLanguageIndex, "Current language index"}};
    return kKeys;
}
} // namespace

const std::string& blockName()
{
    static const std::string kName = "LANGUAGE";
    return kName;
}

BlockProtocol::Block block()
{
    return BlockProtocol::Block(blockName());
}

const std::string& keyText(Tags tag)
{
    return keys().at(tag);
}

BlockProtocol::BlockDescription getBlockDescription(DecodeFunction decode)
{
    return describe<Tags>(blockName(), keys(), std::move(decode));
}

BlockProtocol::KeyValuePair encode(Tags tag, std::string value)
{
    BLOCKPROTOCOL_ASSERT(tag == Tags::SupportedLanguages, "*** \nGot unexpected tag: %d", static_cast<int>(tag));
    return {keys().at(tag), std::move(value)};
}

BlockProtocol::KeyValuePair encode(Tags tag, unsigned value)
{
    BLOCKPROTOCOL_ASSERT(tag == Tags::CurrentLanguageIndex, "*** \nGot unexpected tag: %d", static_cast<int>(tag));
    return {keys().at(tag), number(value)};
}

BlockProtocol::Block createPreamble(const std::string& supportedLanguages, unsigned index)
{
    BlockProtocol::Block b = block();
    b.addKeyValue(encode(Tags::SupportedLanguages, supportedLanguages));
    b.addKeyValue(encode(Tags::CurrentLanguageIndex, index));
    return b;
}

bool decodeSupportedLanguages(const Tag& tag, std::vector<std::string>& out)
{
    BLOCKPROTOCOL_ASSERT(tag.tag == Tags::SupportedLanguages, "*** \nGot unexpected tag: %d",
                         static_cast<int>(tag.tag));
    std::string text = tag.value;
    std::replace(text.begin(), text.end(), ';', ',');
    return BlockProtocol::TagDecoder::decode<std::string>(
        text, out, [](const std::string& item, std::string& id) {
            id = item;
            return true;
        });
}

bool decodeLanguageIndex(const Tag& tag, unsigned& out)
{
    BLOCKPROTOCOL_ASSERT(tag.tag == Tags::CurrentLanguageIndex, "*** \nGot unexpected tag: %d",
                         static_cast<int>(tag.tag));
    return decodeUnsigned(tag.value, out);
}

HelpKeyValues getHelpKeyValues()
{
    return {{keyText(Tags::SupportedLanguages), ComposeHelpString({Parameter("list", std::string(), true)})},
            {keyText(Tags::CurrentLanguageIndex), integerHelp(0, kUnsignedMax)}};
}

} // namespace Language

// ---- RECORD AND STREAM -----------------------------------------------------------------------

namespace RecordAndStream {

namespace {
const KeyMap<Tags>& keys()
{
    static const KeyMap<Tags> kKeys{{Tags::IsRecording, "Is recording"}, {Tags::IsStreaming, "Is streaming"}};
    return kKeys;
}
} // namespace

const std::string& blockName()
{
    static const std::string kName = "RECORD AND STREAM";
    return kName;
}

BlockProtocol::Block block()
{
    return BlockProtocol::Block(blockName());
}

const std::string& keyText(Tags tag)
{
    return keys().at(tag);
}

BlockProtocol::BlockDescription getBlockDescription(DecodeFunction decode)
{
    return describe<Tags>(blockName(), keys(), std::move(decode));
}

BlockProtocol::KeyValuePair encode(Tags tag, unsigned value)
{
    return {keys().at(tag), number(value)};
}

bool decode(const Tag& tag, unsigned& out)
{
    if (static_cast<uint32_t>(tag.tag) > static_cast<uint32_t>(Tags::IsStreaming))
        Detail::throwUnexpected("Got unexpected unsigned int tag: ", tag.tag);
    return decodeUnsigned(tag.value, out);
}

HelpKeyValues getHelpKeyValues()
{
    return {{keyText(Tags::IsRecording), integerHelp(0, kUnsignedMax) + " " + BlockProtocol::Help::kReadOnlyMarker},
            {keyText(Tags::IsStreaming), integerHelp(0, kUnsignedMax) + " " + BlockProtocol::Help::kReadOnlyMarker}};
}

} // namespace RecordAndStream

} // namespace Protocols
