// Product data of the older USB devices: the product ids of each kind and role, and the 8051 boot
// images of the product tables. The images are stand-ins in the controller's record format (no
// device firmware ships here); the two built-in images of the role-A switchers have the length
// their EEPROM expects.
#pragma once

#include <cstdint>
#include <vector>

namespace Vyn {
namespace LegacyProducts {

// The bridge-controller switchers by role.
constexpr uint16_t kSwitcherA1 = 0x6001;
constexpr uint16_t kSwitcherA2 = 0x6002;
constexpr uint16_t kSwitcherB = 0x6003;
constexpr uint16_t kSwitcherC = 0x6004;
constexpr uint16_t kSwitcherD = 0x6005;
constexpr uint16_t kPanel1 = 0x6101;
constexpr uint16_t kPanel2 = 0x6102;
constexpr uint16_t kButtonPanel = 0x6201;

// The newer controllers.
constexpr uint16_t kXmegaPanels[3] = {0x6301, 0x6302, 0x6303};
constexpr uint16_t kStreamingSwitchers[4] = {0x6311, 0x6312, 0x6313, 0x6314};
constexpr uint16_t kXmegaSwitchers[9] = {0x6321, 0x6322, 0x6323, 0x6324, 0x6325, 0x6326, 0x6327, 0x6328, 0x6329};
constexpr uint16_t kUnprogrammedXmega = 0x63FF;

constexpr uint32_t kBuiltInImageLength = 7454;

// A stand-in image: data records of 16 bytes (and a shorter last one) up to `length` bytes in all,
// the end record included. `seed` makes each model's bytes its own.
std::vector<uint8_t> StandInBootImage(uint32_t seed, uint32_t length);
// The built-in boot EEPROM image of a role-A switcher (index 0 or 1).
const std::vector<uint8_t>& BuiltInBootImage(int model);

} // namespace LegacyProducts
} // namespace Vyn
