#include "Preamble.h"

#include "TagCodec.h"

namespace BlockProtocol {

namespace Preamble {
const std::string kBlockName = "PROTOCOL PREAMBLE";
const std::string kVersionString = "Version";

BlockDescription getBlockDescription(DecodeFunction&& decode)
{
    KeyTable<Keys> keys{{kVersionString, Keys::Version}};
    return BlockDescription(kBlockName, std::move(keys),
                            BlockDescription::TagFunction<Keys>(
                                BlockDescription::wrapDecodeFunction<Keys, std::string>(std::move(decode))));
}

bool decode(const std::string& text, uint32_t& version)
{
    return TagDecoder::decode(text, version);
}

namespace {
bool decodePart(const std::string& text, uint16_t& out)
{
    long long v = 0;
    if (!parseDecimalSigned(text, v) || v < 0 || v > 0xFFFF)
        return false;
    out = static_cast<uint16_t>(v);
    return true;
}
} // namespace

bool decode(const std::string& text, uint16_t& major, uint16_t& minor)
{
    const size_t dot = text.find('.');
    if (dot == std::string::npos) {
        BlockProtocol::dprintf("Invalid version value\n");
        return false;
    }
    if (!decodePart(text.substr(0, dot), major))
        return false;
    return decodePart(text.substr(dot + 1), minor);
}

KeyValuePair encode(uint32_t version)
{
    return {kVersionString, std::to_string(version)};
}

KeyValuePair encode(const std::string& version)
{
    return {kVersionString, version};
}
} // namespace Preamble

namespace EndPreamble {
const std::string kBlockName = "END PRELUDE";

BlockDescription getBlockDescription(DecodeFunction&& decode)
{
    return BlockDescription::createEmpty(kBlockName, BlockDescription::EmptyFunctionNoInfo(std::move(decode)));
}
} // namespace EndPreamble

namespace Response {
const std::string kAckString = "ACK";
const std::string kNakString = "NAK";
} // namespace Response

} // namespace BlockProtocol
