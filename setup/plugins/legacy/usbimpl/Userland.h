// The adapters that give a bridge-controller USB instance the programming and register
// primitives of IDevice: Userland writes FPGA and EEPROM images through the instance's FPGA-update
// requests; AtmelUserland also programs the Atmel controller's flash over JTAG. Each holds one
// reference to its instance. Progress starts with -1 and then reports the fraction written.
#pragma once

#include "AtmelInstance.h"
#include "IxorUSBImplDevices.h"

namespace Vyn {
namespace IxorUSBImpl {

class Userland {
public:
    explicit Userland(USB::AbstractUSBDevice* instance);
    virtual ~Userland();
    Userland(const Userland&) = delete;
    Userland& operator=(const Userland&) = delete;

    virtual bool getProductId(uint16_t& id);
    // Types 0, 1, 4, 5 and 6; the update is always ended, also after a failure.
    virtual bool program(Vovuvazar::ProgramType type, uint8_t target, uint32_t address, const uint8_t* data,
                         uint32_t length, ProgressFunction progress, void* user);
    virtual bool readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback);
    virtual bool writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache);
    bool prepareForProgram(bool& mustReconnect);

    USB::AbstractUSBDevice* instance() const { return mInstance; }

    // The largest segment of one FPGA-update write.
    static constexpr uint32_t kSegmentSize = 65536;

protected:
    USB::AbstractUSBDevice* mInstance;
};

class AtmelUserland : public Userland {
public:
    explicit AtmelUserland(Atmel::AtmelInstance* instance);

    // CPU flash from address 0 only; halts, erases and programs page by page, then releases the
    // controller. A failed page write fails the whole programming.
    bool programJTAG(uint32_t address, const uint8_t* data, uint32_t length, ProgressFunction progress, void* user);

private:
    Atmel::AtmelInstance* mAtmel;
};

} // namespace IxorUSBImpl
} // namespace Vyn
