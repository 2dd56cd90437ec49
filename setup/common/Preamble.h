#pragma once

#include "Block.h"
#include "BlockDescription.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace BlockProtocol {

namespace Preamble {
extern const std::string kBlockName;     // "PROTOCOL PREAMBLE"
extern const std::string kVersionString; // "Version"

enum class Keys : uint32_t { Version = 0 };

using DecodeFunction = std::function<std::vector<Block>(std::vector<Tag<Keys>>&&, const std::string&)>;

BlockDescription getBlockDescription(DecodeFunction&& decode);

// A whole-number version, read like an unsigned 32-bit tag value.
bool decode(const std::string& text, uint32_t& version);
// A version "major.minor"; each part must lie in 0..65535.
bool decode(const std::string& text, uint16_t& major, uint16_t& minor);

KeyValuePair encode(uint32_t version);
KeyValuePair encode(const std::string& version);
} // namespace Preamble

namespace EndPreamble {
extern const std::string kBlockName; // "END PRELUDE"

using DecodeFunction = std::function<std::vector<Block>(const std::string&)>;
BlockDescription getBlockDescription(DecodeFunction&& decode);
} // namespace EndPreamble

namespace Response {
extern const std::string kAckString; // "ACK"
extern const std::string kNakString; // "NAK"
} // namespace Response

} // namespace BlockProtocol
