// Product data of the older USB devices: the product ids (VynLegacyProducts.h) and the 8051 boot
// images of the product tables. The images are stand-ins in the controller's record format (no
// device firmware ships here); the two built-in images of the role-A switchers have the length
// their EEPROM expects.
#pragma once

#include "VynLegacyProducts.h"

#include <cstdint>
#include <vector>

namespace Vyn {
namespace LegacyProducts {

constexpr uint32_t kBuiltInImageLength = 7454;

// A stand-in image: data records of 16 bytes (and a shorter last one) up to `length` bytes in all,
// the end record included. `seed` makes each model's bytes its own.
std::vector<uint8_t> StandInBootImage(uint32_t seed, uint32_t length);
// The built-in boot EEPROM image of a role-A switcher (index 0 or 1).
const std::vector<uint8_t>& BuiltInBootImage(int model);

} // namespace LegacyProducts
} // namespace Vyn
