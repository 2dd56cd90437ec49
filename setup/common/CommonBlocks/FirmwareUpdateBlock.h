#pragma once

// "FIRMWARE UPDATE": the host announces an image size, the device answers with the upload port
// and the state of the update.
#include "Block.h"
#include "BlockDescription.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Protocols {
namespace FirmwareUpdate {

enum class Tags : uint8_t { Size = 0, Status = 1, Port = 2 };
enum class Status : uint8_t { Complete = 0, Failed = 1, UpdateInProgress = 2 };

using DecodeFunction = std::function<std::vector<BlockProtocol::Block>(std::vector<BlockProtocol::Tag<Tags>>&&,
                                                                       const std::string&)>;

BlockProtocol::Block block();
// What a device receives: "Size".
BlockProtocol::BlockDescription getServerBlockDescription(DecodeFunction decode);
// What a host receives: "Port" and "Status".
BlockProtocol::BlockDescription getClientBlockDescription(DecodeFunction decode);

bool decode(const std::string& text, uint32_t& size);
bool decode(const std::string& text, Status& status);
bool decode(const std::string& text, uint16_t& port);

// Each overload takes only its own tag (Size, Status, Port); any other stops the process.
BlockProtocol::KeyValuePair encode(Tags tag, uint32_t size);
BlockProtocol::KeyValuePair encode(Tags tag, Status status);
BlockProtocol::KeyValuePair encode(Tags tag, uint16_t port);

} // namespace FirmwareUpdate
} // namespace Protocols
