#pragma once

// The Ferry Link plug-in's one-row product table and the build information of the plug-in.
// Product id 0x5301 and firmware checksum 0x3c4d5e01 belong to the stand-in firmware package
// the build packs (data-5301.bin); a device reporting that build id is up to date.
#include "DeviceModel.h"
#include "KavoFamily.h"

#include <cstdint>

namespace FerryLink {

constexpr uint16_t kProductId = 0x5301;
constexpr uint32_t kFirmwareChecksum = 0x3c4d5e01;

// Built once on first use, never changed.
const ProductMap& GetSupportedProductMap();
KavoFamily::BuildVersionInfo BuildInformation();

} // namespace FerryLink
