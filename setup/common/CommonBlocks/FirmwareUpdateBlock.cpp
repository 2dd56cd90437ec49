#include "FirmwareUpdateBlock.h"

#include "CommonBlockSupport.h"
#include "StringUtils.h"
#include "TagCodec.h"

#include <map>

namespace Protocols {
namespace FirmwareUpdate {

namespace {

const char kBlockName[] = "FIRMWARE UPDATE";
const char kFirmwareUpdateStatusTagString[] = "Status";
const char kSizeKey[] = "Size";
const char kPortKey[] = "Port";

using StatusMap = std::map<std::string, Status, BlockProtocol::case_independent_less>;
const StatusMap kStatusStringMap{
    {"Complete", Status::Complete}, {"Failed", Status::Failed}, {"Update in Progress", Status::UpdateInProgress}};

} // namespace

BlockProtocol::Block block()
{
    return BlockProtocol::Block(kBlockName);
}

BlockProtocol::BlockDescription getServerBlockDescription(DecodeFunction decode)
{
    return Detail::keyedDescription<Tags>(kBlockName, {{kSizeKey, Tags::Size}}, std::move(decode));
}

BlockProtocol::BlockDescription getClientBlockDescription(DecodeFunction decode)
{
    return Detail::keyedDescription<Tags>(
        kBlockName, {{kPortKey, Tags::Port}, {kFirmwareUpdateStatusTagString, Tags::Status}}, std::move(decode));
}

bool decode(const std::string& text, uint32_t& size)
{
    return BlockProtocol::TagDecoder::decode(text, size);
}

bool decode(const std::string& text, Status& status)
{
    const auto it = kStatusStringMap.find(text);
    if (it == kStatusStringMap.end())
        return false;
    status = it->second;
    return true;
}

bool decode(const std::string& text, uint16_t& port)
{
    return BlockProtocol::TagDecoder::decode(text, port);
}

BlockProtocol::KeyValuePair encode(Tags tag, uint32_t size)
{
    BLOCKPROTOCOL_ASSERT(tag == Tags::Size, "*** \nGot unexpected tag: %d", static_cast<int>(tag));
    return {kSizeKey, BlockProtocol::TagEncoder::encode(size)};
}

BlockProtocol::KeyValuePair encode(Tags tag, Status status)
{
    BLOCKPROTOCOL_ASSERT(tag == Tags::Status, "*** \nGot unexpected tag: %d", static_cast<int>(tag));
    std::string name = "Unknown";
    for (const auto& entry : kStatusStringMap) {
        if (entry.second == status) {
            name = entry.first;
            break;
        }
    }
    return {kFirmwareUpdateStatusTagString, name};
}

BlockProtocol::KeyValuePair encode(Tags tag, uint16_t port)
{
    BLOCKPROTOCOL_ASSERT(tag == Tags::Port, "*** \nGot unexpected tag: %d", static_cast<int>(tag));
    return {kPortKey, BlockProtocol::TagEncoder::encode(port)};
}

} // namespace FirmwareUpdate
} // namespace Protocols
