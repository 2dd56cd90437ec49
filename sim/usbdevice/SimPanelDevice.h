// The simulated Atmel microcontroller behind the bridge controller (older panels and the GPI/tally
// box): register requests with a busy byte, the JTAG port (a one-bit delay from TDI to TDO, every
// clock recorded), the id code, and the flash controller on the system bus: command and status
// registers, a page buffer, the flash at 0x80000000 and the user page.
#pragma once

#include "SimBridgeDevice.h"

namespace sim {

struct SimPanelState {
    SimBridgeState bridge;
    uint8_t atmelRegisters[256] = {0x31, 0x02};
    int busyAnswers = 0;         // busy answers before each register request is served
    bool busyForever = false;
    uint32_t idCode = 0xA1EE203F;
    uint8_t flashSizeCode = 2;   // 128 KiB
    bool flashError = false;     // the status shows a programming error
    bool writePageFails = false; // a write-page command leaves the programming error set
    int flashBusyReads = 0;      // status reads without ready after each command
    Bytes flash;                 // filled to the size code's length
    Bytes userPage = Bytes(512, 0xFF);
};

struct SimJtagClock {
    bool tms, tdi;
};

class SimPanelDevice final : public SimBridgeDevice {
public:
    static SimPanelDevice* Create(SimPanelState state);
    SimPanelState panel() const;
    void setPanel(const SimPanelState& state);
    std::vector<SimJtagClock> clocks() const;
    std::vector<uint32_t> commands() const;
    bool jtagActive() const;
    bool halted() const;

private:
    explicit SimPanelDevice(SimPanelState state);
    Vyn::USB::VynUsbReturn control(Vyn::USB::VynUsb_DevRequest& request) override;
    bool busBusy();
    uint32_t readWord(uint32_t address);
    void writeWord(uint32_t address, uint32_t value);

    SimPanelState p_;
    int busyLeft_ = -1;
    int flashBusy_ = 0;
    bool lastTdi_ = false;
    bool jtag_ = false;
    bool halted_ = false;
    Bytes pageBuffer_ = Bytes(512, 0xFF);
    std::vector<SimJtagClock> clocks_;
    std::vector<uint32_t> commands_;
};

} // namespace sim
