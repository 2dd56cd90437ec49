// The type byte of an older firmware package's resource, as the update code routes it.
#pragma once

#include <cstdint>

namespace Vyn {
namespace Vovuvazar {

enum ProgramType : uint8_t {
    kProgramFpgaConfig = 0,
    kProgramEeprom = 1,    // framed by FirmwareUpdateUtil::prepareEEPROMData
    kProgramCpuFlash = 2,  // over USB only (JTAG on the Atmel products)
    kProgramXmega = 3,     // the newer controller's own application
    kProgramUix = 4,       // user-interface image
    kProgramFonts = 5,
    kProgramTranslations = 6,
    kProgramFpga = 7,      // several per package, told apart by their version
};

// The chip id of the first-stage boot loader (and the EEPROM target that selects it).
constexpr uint8_t kFsblChipId = 255;

} // namespace Vovuvazar
} // namespace Vyn
