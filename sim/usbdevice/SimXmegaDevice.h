// The simulated newer controller (Xmega) of the legacy family and its streaming form, as
// SimControlDevices: the vendor requests on interface 0 (identity, boot loader, application flash,
// EEPROM sessions and serial flash over the bulk pipes, register pages), a reboot shown as
// removal and re-arrival with the same UUID, and the streaming controller's packets, transaction
// ids, acknowledgements and stalls.
#pragma once

#include "SimControlDevice.h"
#include "SimSwitcherRegisters.h"

#include <functional>

namespace sim {

struct SimXmegaState {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t release = 0x0100;
    uint8_t uuid[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 1, 2, 3, 4, 5, 6, 7, 8};
    bool inBootloader = false;
    // Where a reboot to the application lands (true: the boot loader again, as a broken image).
    bool rebootLandsInBootloader = false;
    bool hasInPipe = true, hasOutPipe = true;
    bool secondInPipe = false; // a further bulk IN pipe of 512 bytes after the first
    uint16_t inPacketSize = 64, outPacketSize = 64;
    uint16_t flashPageSize = 128;
    Bytes appFlash = Bytes(65536, 0xFF);
    uint64_t eepromSize = 1 << 20;
    uint32_t eepromSectorSize = 4096;
    uint32_t eepromPageSize = 256;
    Bytes eeprom = Bytes(1 << 20, 0xFF);
    bool eepromSessionOpen = false;
    bool eepromSessionStuck = false; // an open session never closes
    uint16_t selectedEeprom = 0;
    uint16_t eepromCount = 1;
    Bytes registers = Bytes(3 * 65536, 0);
    uint32_t checksumA = 0x11223344, checksumB = 0x11223344;
    // A reboot leaves the bus and nothing comes back.
    bool rebootVanishes = false;
    // Request 0 is answered in the boot loader, and outside it only in this mode.
    bool zynqFsblMode = false;
    // Erase and write busy states: polls that answer busy after each erase or write (-1: for ever).
    int eraseBusyPolls = 0;
    int writeBusyPolls = 0;
    // Registers of page 0 hold the switcher register map (commands on 44 and 104 are served).
    bool switcherMap = false;
    SimSwitcherMemory switcherMemory;
};

// A switcher with the newer controller running the firmware the product table expects (the
// register map, the ready pattern at 60-63 and the controller checksums).
SimXmegaState CurrentXmegaSwitcher(uint16_t productId, const SimSwitcherFirmware& firmware = {});

class SimXmegaDevice : public SimControlDevice {
public:
    static SimXmegaDevice* Create(const SimXmegaState& state);

    SimXmegaState state() const;
    void setState(const SimXmegaState& state);
    int registerPage() const { return page_; }

protected:
    explicit SimXmegaDevice(const SimXmegaState& state);
    Vyn::USB::VynUsbReturn control(Vyn::USB::VynUsb_DevRequest& request) override;
    Vyn::USB::VynUsbReturn bulkOut(uint8_t interface, uint8_t pipe, const uint8_t* data, uint32_t size) override;
    Vyn::USB::VynUsbReturn bulkIn(uint8_t interface, uint8_t pipe, uint8_t* data, uint32_t* size) override;
    // The device that arrives after a reboot.
    virtual SimXmegaDevice* successor(const SimXmegaState& state) const;

    SimXmegaState s_;

private:
    int page_ = -1;
    uint64_t writeAt_ = 0, readAt_ = 0;
    bool writing_ = false, reading_ = false;
    int eraseBusy_ = 0, writeBusy_ = 0;
};

// The streaming controller: requests 32, 96 and 112 to 118 on top of the ordinary ones.
struct SimStreamState {
    int protocolVersion = 0x0101; // -1: request 32 stalls
    uint8_t transactionId = 1;
    uint32_t packetPayload = 4096; // reply bytes per packet
    int cpuReadyAfter = 0;          // polls of request 115 before it answers ready
    bool writeNeverReady = false;
    bool readNeverReady = false;
    int64_t statusLengthOverride = -1; // a length in the status other than the packet's
};

class SimStreamingXmegaDevice final : public SimXmegaDevice {
public:
    using Responder = std::function<Bytes(const Bytes& request)>;
    static SimStreamingXmegaDevice* Create(const SimXmegaState& state, const SimStreamState& stream = {});

    // Computes the reply of each request message (default: the request itself).
    void setResponder(Responder responder);
    // Packets to hand out as they stand (headers included), each once: an acknowledgement or a
    // negative one moves to the next. Request messages then get no computed reply.
    void scriptReplyPackets(std::vector<Bytes> packets);
    void setStream(const SimStreamState& stream);
    SimStreamState stream() const;
    // Request messages received in full, and the transaction ids written.
    std::vector<Bytes> messages() const;
    std::vector<uint8_t> transactionIds() const;
    bool powered() const;
    // Ends the message being written (one whose last packet was a full 65532 bytes).
    void finishMessage();

private:
    SimStreamingXmegaDevice(const SimXmegaState& state, const SimStreamState& stream);
    Vyn::USB::VynUsbReturn control(Vyn::USB::VynUsb_DevRequest& request) override;
    SimXmegaDevice* successor(const SimXmegaState& state) const override;
    void completeLocked();

    SimStreamState st_;
    Responder responder_;
    Bytes incoming_;
    std::vector<Bytes> messages_;
    std::vector<uint8_t> tids_;
    std::vector<Bytes> packets_;
    size_t packet_ = 0;
    bool scripted_ = false;
    int cpuPolls_ = 0;
    bool powered_ = false;
};

} // namespace sim
