// The streaming form of the newer controller: a VeskoOSRPC::StreamingInterface that carries one
// request message and one reply message in packets of vendor requests (112 to 118), with a
// transaction id per message, buffer-ready flags in a 7-byte status and acknowledgements per
// reply packet. Only protocol 0x0101 is spoken; every stream operation refuses another.
//
// Stalled requests are a passing condition (retry, or a negative acknowledgement and a fresh
// read); other USB failures raise VeskoOSRPC::Exception naming the request and the result. A
// reply that claims more than VeskoOSRPC::kMaxReplyMessage bytes raises VeskoOSRPC::Exception
// ("Reply too long") before anything is allocated; a packet may not be longer than one packet plus
// its header. Pauses and elapsed time go through the layer's clock. No lock: one thread at a time.
#pragma once

#include "StreamingInterface.h"
#include "XmegaUSBDevice.h"

#include <string>

class StreamingXmegaUSBDevice : public XmegaUSBDevice, public VeskoOSRPC::StreamingInterface {
public:
    static constexpr uint16_t kProtocolVersion = 0x0101;
    static constexpr uint32_t kMaxPacket = 65532;
    static constexpr uint32_t kPacketHeader = 8;
    static constexpr uint32_t kDefaultReadTimeoutMs = 30000;

    static std::shared_ptr<StreamingXmegaUSBDevice> createInstance(Vyn::USB::IUSBDevice* device);
    ~StreamingXmegaUSBDevice() override;

    bool waitForCPUReady(uint32_t ms) override;
    bool powerOnDevice() override;
    bool powerOffDevice() override;
    bool writeStreamData(const std::vector<uint8_t>& message) override;
    bool readStreamData(std::vector<uint8_t>& message) override;
    void withTimeout(uint32_t ms) override;
    uint16_t getProductId() override;
    uint16_t getVendorId() override;

    virtual bool writeTransactionId(uint8_t id);
    virtual bool sendReadBufferAck();
    virtual bool sendReadBufferNack();
    virtual bool getStreamingInterfaceStatus(bool& writeReady, bool& readReady, uint32_t& readLength,
                                             uint8_t& transactionId);

    uint16_t checkProtocolVersion() const;
    bool updateTransactionId(uint8_t& id);
    bool waitForWriteBufferReady(int ms, bool& ready);
    bool waitForReadBufferReady(uint32_t ms, bool& ready, uint32_t& length);

    uint16_t protocolVersion() const { return mProtocolVersion; }
    uint8_t lastTransactionId() const { return mTransactionId; }
    uint32_t readTimeout() const { return mReadTimeout; }

    using XmegaUSBDevice::getProductId;
    using XmegaUSBDevice::getVendorId;

protected:
    explicit StreamingXmegaUSBDevice(Vyn::USB::IUSBDevice* device);

private:
    // One stream request: true on success, false on a stall; raises on anything else.
    bool streamRequest(MakeDevRequest& request, const char* name);
    bool learnTransactionId();

    uint16_t mProtocolVersion = 0xFFFF;
    uint8_t mTransactionId = 1;
    uint32_t mReadTimeout = kDefaultReadTimeoutMs;
};

std::string vynUsbErrorCodeToString(Vyn::USB::VynUsbReturn code);
