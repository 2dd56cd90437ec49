// The USB Device Firmware Upgrade class (DFU 1.1) on one device: detach into the bootloader,
// status, block-wise download with status polling and progress, upload. Talks to the first
// interface of class 0xFE, subclass 1, with class requests through the device's DeviceRequest.
//
// Holds one reference on the device and one on the interface; the interface stays open once
// performDetach opened it. Every call blocks and every failure raises std::runtime_error with a
// fixed text (the final zero-length download raises std::system_error ETIMEDOUT instead).
//
// Limits on what the device asks for: each poll sleep it requests is cut to 5 s, a status wait
// (one block, or the manifestation) ends after statusWaitLimit, an upload stops at 1 MiB.
#pragma once

#include "VynUSB.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace DFU {

enum State : uint8_t {
    appIDLE = 0,
    appDETACH = 1,
    dfuIDLE = 2,
    dfuDNLOAD_SYNC = 3,
    dfuDNBUSY = 4,
    dfuDNLOAD_IDLE = 5,
    dfuMANIFEST_SYNC = 6,
    dfuMANIFEST = 7,
    dfuMANIFEST_WAIT_RESET = 8,
    dfuUPLOAD_IDLE = 9,
    dfuERROR = 10,
};

// The 6-byte GETSTATUS reply.
struct DFUStatus {
    uint8_t bStatus = 0;
    uint32_t bwPollTimeout = 0; // ms, 24 bits on the wire
    uint8_t bState = 0;
    uint8_t iString = 0;
};

// False when fewer than 6 bytes are given.
bool DecodeStatus(const uint8_t* data, size_t length, DFUStatus& status);

enum Request : uint8_t { DETACH = 0, DNLOAD = 1, UPLOAD = 2, GETSTATUS = 3, CLRSTATUS = 4, GETSTATE = 5, ABORT = 6 };

} // namespace DFU

class DFUInterface {
public:
    using Progress = std::function<void(size_t done, size_t total)>;

    struct Limits {
        std::chrono::milliseconds pollSleepCap{5000};
        std::chrono::milliseconds statusWaitLimit{60000};
        size_t maxUpload = 1024 * 1024;
    };

    explicit DFUInterface(Vyn::USB::IUSBDevice* device);
    ~DFUInterface();
    DFUInterface(const DFUInterface&) = delete;
    DFUInterface& operator=(const DFUInterface&) = delete;

    // True when the device is now in dfuIDLE; false when it was told to detach and leaves the
    // bus by itself.
    bool performDetach();
    void getStatus(DFU::DFUStatus& status);
    void performDownload(const std::vector<uint8_t>& image, Progress progress);
    void performUpload(std::vector<uint8_t>& image, Progress progress);
    uint16_t getBcdVersion() const { return m_bcdVersion; }

    bool willDetach() const { return m_willDetach; }
    bool manifestationTolerant() const { return m_manifestationTolerant; }
    bool canUpload() const { return m_canUpload; }
    bool canDownload() const { return m_canDownload; }
    uint16_t detachTimeout() const { return m_detachTimeout; }
    uint16_t transferSize() const { return m_transferSize; }
    void setLimits(const Limits& limits) { m_limits = limits; }

private:
    Vyn::USB::VynUsbReturn request(uint8_t type, uint8_t request, uint16_t value, void* data, uint16_t length,
                                   uint32_t timeout, uint32_t* done = nullptr);
    void sleepFor(uint32_t pollTimeout) const;

    Vyn::USB::IUSBDevice* m_device = nullptr;
    Vyn::USB::IUSBInterface* m_interface = nullptr;
    uint8_t m_interfaceNumber = 0;
    bool m_willDetach = false;
    bool m_manifestationTolerant = false;
    bool m_canUpload = false;
    bool m_canDownload = false;
    uint16_t m_detachTimeout = 0;
    uint16_t m_transferSize = 0;
    uint16_t m_bcdVersion = 0;
    bool m_opened = false;
    Limits m_limits;
};
