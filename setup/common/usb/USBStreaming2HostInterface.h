// The streaming host interface (class 0xFF, subclass 2) that carries the device RPC: a request is
// written to the bulk OUT pipe after a start request, the reply read from the bulk IN pipe once
// the streaming state (a one-byte class request) says it is ready. Keeps the interface open from
// construction to destruction, so a second object on the same device fails.
//
// Every call blocks. Failures raise VeskoOSRPC::Exception or RequestTimedOutException. A reply
// is at most 1 MiB; a device that keeps sending full reads past that fails the read.
#pragma once

#include "StreamingInterface.h"
#include "VynUSB.h"

#include <cstdint>

class USBStreaming2HostInterface : public VeskoOSRPC::StreamingInterface {
public:
    static constexpr uint32_t kDefaultReadTimeout = 30000;
    static constexpr size_t kMaxReply = VeskoOSRPC::kMaxReplyMessage;

    explicit USBStreaming2HostInterface(Vyn::USB::IUSBDevice* device);
    ~USBStreaming2HostInterface() override;
    USBStreaming2HostInterface(const USBStreaming2HostInterface&) = delete;
    USBStreaming2HostInterface& operator=(const USBStreaming2HostInterface&) = delete;

    uint8_t getStreamingState();
    bool waitForCPUReady(uint32_t ms) override;
    bool powerOnDevice() override;
    bool powerOffDevice() override;
    bool writeStreamData(const std::vector<uint8_t>& data) override;
    bool readStreamData(std::vector<uint8_t>& reply) override;
    void withTimeout(uint32_t ms) override { m_readTimeout = ms; }
    uint32_t readTimeout() const { return m_readTimeout; }
    uint16_t getProductId() override;
    uint16_t getVendorId() override;

private:
    Vyn::USB::IUSBDevice* m_device = nullptr;
    Vyn::USB::IUSBInterface* m_interface = nullptr;
    uint8_t m_interfaceNumber = 0;
    uint32_t m_readTimeout = kDefaultReadTimeout;
    bool m_opened = false;
    uint8_t m_outPipe = 0;
    uint64_t m_outMaxPacketSize = 0;
    uint64_t m_outChunk = 0;
    uint8_t m_inPipe = 0;
    uint64_t m_inChunk = 0;
};
