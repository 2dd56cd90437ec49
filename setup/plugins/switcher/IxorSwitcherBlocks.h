#pragma once

// The switcher's and panel's own blocks: "IXOR MINI PANEL SETTINGS", "IXOR SWITCHER DEVICE",
// "LANGUAGE" and "RECORD AND STREAM" (the keyless "PING" is the common Protocols::Ping). Each unit
// has its key table, the description for a client's block table, single-value encoders (one
// key, ready for a one-key block) and decoders that leave the output untouched on failure.
// A decoder or encoder asked for a tag of another kind is a programming error: "Got unexpected"
// runtime errors, or the assertion of the LANGUAGE unit.
#include "Block.h"
#include "BlockDescription.h"
#include "StringUtils.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Protocols {

// Diagnostics of the switcher units and handlers; always call them qualified.
using ::BlockProtocol::dabort;
using ::BlockProtocol::dprintf;

using HelpKeyValues = std::vector<std::pair<std::string, std::string>>;

namespace IxorMiniPanelSettings {

enum class Tags : uint32_t { SwitchingMode = 0, DropPictureInPictureKey = 1, DropChromaKey = 2, ButtonLedBacklightLevel = 3 };
using Tag = BlockProtocol::Tag<Tags>;
using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<Tag>&&, const std::string&)>;

const std::string& blockName();
BlockProtocol::Block block();
const std::string& keyText(Tags tag);
BlockProtocol::BlockDescription getBlockDescription(DecodeFunction decode);
BlockProtocol::KeyValuePair encode(Tags tag, unsigned value);
bool decode(const Tag& tag, unsigned& out);
HelpKeyValues getHelpKeyValues();

} // namespace IxorMiniPanelSettings

namespace IxorSwitcherDevice {

enum class Tags : uint32_t { ModelName = 0, Label = 1, HostName = 2, UniqueID = 3 };
using Tag = BlockProtocol::Tag<Tags>;
using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<Tag>&&, const std::string&)>;

const std::string& blockName();
BlockProtocol::Block block();
const std::string& keyText(Tags tag);
BlockProtocol::BlockDescription getBlockDescription(DecodeFunction decode);
BlockProtocol::KeyValuePair encode(Tags tag, unsigned value);
BlockProtocol::KeyValuePair encode(Tags tag, const std::string& value);
bool decode(const Tag& tag, unsigned& out);
bool decode(const Tag& tag, std::string& out);
HelpKeyValues getHelpKeyValues();

} // namespace IxorSwitcherDevice

namespace Language {

enum class Tags : uint32_t { SupportedLanguages = 0, CurrentLanguageIndex = 1 };
using Tag = BlockProtocol::Tag<Tags>;
using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<Tag>&&, const std::string&)>;

const std::string& blockName();
BlockProtocol::Block block();
const std::string& keyText(Tags tag);
BlockProtocol::BlockDescription getBlockDescription(DecodeFunction decode);
// Tag 0 only.
BlockProtocol::KeyValuePair encode(Tags tag, std::string value);
// Tag 1 only.
BlockProtocol::KeyValuePair encode(Tags tag, unsigned value);
// The whole block: the list text unchanged, then the index.
BlockProtocol::Block createPreamble(const std::string& supportedLanguages, unsigned index);
// ";" separates like ","; "\," is a literal comma.
bool decodeSupportedLanguages(const Tag& tag, std::vector<std::string>& out);
bool decodeLanguageIndex(const Tag& tag, unsigned& out);
HelpKeyValues getHelpKeyValues();

} // namespace Language

namespace RecordAndStream {

enum class Tags : uint32_t { IsRecording = 0, IsStreaming = 1 };
using Tag = BlockProtocol::Tag<Tags>;
using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<Tag>&&, const std::string&)>;

const std::string& blockName();
BlockProtocol::Block block();
const std::string& keyText(Tags tag);
BlockProtocol::BlockDescription getBlockDescription(DecodeFunction decode);
BlockProtocol::KeyValuePair encode(Tags tag, unsigned value);
bool decode(const Tag& tag, unsigned& out);
HelpKeyValues getHelpKeyValues();

} // namespace RecordAndStream

} // namespace Protocols
