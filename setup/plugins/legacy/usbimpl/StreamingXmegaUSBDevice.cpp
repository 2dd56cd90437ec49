#include "StreamingXmegaUSBDevice.h"

#include "LegacyUSBClock.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace Vyn::USB;

namespace {

enum : uint8_t {
    kReqProtocolVersion = 32,
    kReqPower = 96,
    kReqWriteStream = 112,
    kReqBufferStatus = 113,
    kReqReadStream = 114,
    kReqCPUReady = 115,
    kReqWriteTid = 116,
    kReqAck = 117,
    kReqNack = 118,
};

constexpr int kReadyPolls = 10;
constexpr uint32_t kReadyPollMs = 10;
constexpr int kLearnTries = 21;
constexpr uint32_t kLearnPauseMs = 200;
constexpr int kWriteAttempts = 20;
constexpr uint32_t kWritePauseMs = 200;
constexpr uint32_t kCPUPollMs = 50;

uint32_t getLE32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Restores the read time-out however the read ends.
struct TimeoutReset {
    uint32_t& timeout;
    ~TimeoutReset() { timeout = StreamingXmegaUSBDevice::kDefaultReadTimeoutMs; }
};

} // namespace

std::string vynUsbErrorCodeToString(VynUsbReturn code)
{
    static const char* const names[] = {
        "kVynUsbSuccess", "kVynUsbError", "kVynUsbNoResources", "kVynUsbNoDevice", "kVynUsbBadArgument",
        "kVynUsbExclusiveAccess", "kVynUsbNotOpen", "kVynUsbNotAttached", "kVynUsbAborted",
        "kVynUsbNotResponding", "kVynUsbNotHandled", "kVynUsbUnknownPipeErr", "kVynUsbNotEnoughPowerErr",
        "kVynUsbEndpointNotFound", "kVynUsbConfigNotFound", "kVynUsbTransactionTimeout", "kVynUsbPipeStalled",
        "kVynUsbInterfaceNotFound",
    };
    if (code < sizeof names / sizeof names[0])
        return names[code];
    return "UNKNOWN (" + std::to_string(code) + ")";
}

std::shared_ptr<StreamingXmegaUSBDevice> StreamingXmegaUSBDevice::createInstance(IUSBDevice* device)
{
    if (!device)
        return nullptr;
    try {
        return std::shared_ptr<StreamingXmegaUSBDevice>(new StreamingXmegaUSBDevice(device));
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

StreamingXmegaUSBDevice::StreamingXmegaUSBDevice(IUSBDevice* device)
    : XmegaUSBDevice(device)
{
    if (!setup())
        throw std::runtime_error("Error opening USB device");
    uint8_t version[2];
    MakeDevRequest request = in(kReqProtocolVersion);
    request.data(2, static_cast<void*>(version));
    if (request.doRequest(usbDevice()) == kVynUsbSuccess && request.request().wLenDone == 2)
        mProtocolVersion = uint16_t(version[0] | version[1] << 8);
}

StreamingXmegaUSBDevice::~StreamingXmegaUSBDevice() = default;

uint16_t StreamingXmegaUSBDevice::checkProtocolVersion() const
{
    if (mProtocolVersion != kProtocolVersion)
        throw VeskoOSRPC::IncompatiableProtocolException("Device protocol incompatible");
    return mProtocolVersion;
}

bool StreamingXmegaUSBDevice::streamRequest(MakeDevRequest& request, const char* name)
{
    const VynUsbReturn r = request.doRequest(usbDevice());
    if (r == kVynUsbSuccess)
        return true;
    if (r == kVynUsbPipeStalled)
        return false;
    throw VeskoOSRPC::Exception(std::string("USB Request ") + name + " failed with " + vynUsbErrorCodeToString(r));
}

bool StreamingXmegaUSBDevice::waitForCPUReady(uint32_t ms)
{
    checkProtocolVersion();
    const uint32_t polls = std::max<uint32_t>(1, (ms + kCPUPollMs - 1) / kCPUPollMs);
    for (uint32_t i = 0; i < polls; ++i) {
        if (i)
            SleepMSec(kCPUPollMs);
        uint8_t ready = 0;
        MakeDevRequest request = in(kReqCPUReady);
        request.data(1, static_cast<void*>(&ready));
        if (request.doRequest(usbDevice()) != kVynUsbSuccess || request.request().wLenDone != 1)
            return false;
        if (ready)
            return true;
    }
    return false;
}

bool StreamingXmegaUSBDevice::powerOnDevice()
{
    checkProtocolVersion();
    return out(kReqPower).value(1).sendOK(usbDevice());
}

bool StreamingXmegaUSBDevice::powerOffDevice()
{
    checkProtocolVersion();
    return out(kReqPower).value(0).sendOK(usbDevice());
}

void StreamingXmegaUSBDevice::withTimeout(uint32_t ms) { mReadTimeout = ms; }

uint16_t StreamingXmegaUSBDevice::getProductId()
{
    uint16_t id = 0;
    if (!XmegaUSBDevice::getProductId(id))
        throw VeskoOSRPC::Exception("Failed to retrieve Product Id");
    return id;
}

uint16_t StreamingXmegaUSBDevice::getVendorId()
{
    uint16_t id = 0;
    if (!XmegaUSBDevice::getVendorId(id))
        throw VeskoOSRPC::Exception("Failed to retrieve Vendor Id");
    return id;
}

bool StreamingXmegaUSBDevice::writeTransactionId(uint8_t id)
{
    MakeDevRequest request = out(kReqWriteTid).value(id);
    return streamRequest(request, "IFACE_VR_STREAM_WRITE_TID");
}

bool StreamingXmegaUSBDevice::sendReadBufferAck()
{
    MakeDevRequest request = out(kReqAck);
    return streamRequest(request, "IFACE_VR_STREAM_ACK_READ_BUFFER");
}

bool StreamingXmegaUSBDevice::sendReadBufferNack()
{
    MakeDevRequest request = out(kReqNack);
    return streamRequest(request, "IFACE_VR_STREAM_NACK_READ_BUFFER");
}

bool StreamingXmegaUSBDevice::getStreamingInterfaceStatus(bool& writeReady, bool& readReady, uint32_t& readLength,
                                                          uint8_t& transactionId)
{
    uint8_t status[7];
    MakeDevRequest request = in(kReqBufferStatus);
    request.data(7, static_cast<void*>(status));
    if (!streamRequest(request, "IFACE_VR_STREAM_BUFFER_STATUS"))
        return false;
    if (request.request().wLenDone != 7)
        throw VeskoOSRPC::Exception("USB Request IFACE_VR_STREAM_BUFFER_STATUS answered "
                                    + std::to_string(request.request().wLenDone) + " of 7 bytes");
    readLength = getLE32(status);
    readReady = status[4] != 0;
    writeReady = status[5] != 0;
    transactionId = status[6];
    return true;
}

bool StreamingXmegaUSBDevice::learnTransactionId()
{
    for (int i = 0; i < kLearnTries; ++i) {
        if (i)
            SleepMSec(kLearnPauseMs);
        bool writeReady = false, readReady = false;
        uint32_t length = 0;
        uint8_t tid = 0;
        if (getStreamingInterfaceStatus(writeReady, readReady, length, tid) && tid >= 1 && tid <= 14) {
            mTransactionId = tid;
            return true;
        }
    }
    return false;
}

bool StreamingXmegaUSBDevice::updateTransactionId(uint8_t& id)
{
    if (mTransactionId == 1 && !learnTransactionId())
        return false;
    uint8_t next = uint8_t(mTransactionId + 1);
    if (next > 14)
        next = 2;
    mTransactionId = next;
    id = next;
    return true;
}

bool StreamingXmegaUSBDevice::waitForWriteBufferReady(int ms, bool& ready)
{
    ready = false;
    const int polls = std::max(1, (ms + int(kReadyPollMs) - 1) / int(kReadyPollMs));
    for (int i = 0; i < polls; ++i) {
        if (i)
            SleepMSec(kReadyPollMs);
        bool readReady = false;
        uint32_t length = 0;
        uint8_t tid = 0;
        if (!getStreamingInterfaceStatus(ready, readReady, length, tid))
            return false;
        if (ready)
            return true;
    }
    return true;
}

bool StreamingXmegaUSBDevice::waitForReadBufferReady(uint32_t ms, bool& ready, uint32_t& length)
{
    ready = false;
    const uint32_t polls = std::max<uint32_t>(1, (ms + kReadyPollMs - 1) / kReadyPollMs);
    for (uint32_t i = 0; i < polls; ++i) {
        if (i)
            SleepMSec(kReadyPollMs);
        bool writeReady = false;
        uint8_t tid = 0;
        if (!getStreamingInterfaceStatus(writeReady, ready, length, tid))
            return false;
        if (ready)
            return true;
    }
    return true;
}

bool StreamingXmegaUSBDevice::writeStreamData(const std::vector<uint8_t>& message)
{
    checkProtocolVersion();
    if (message.empty())
        return false;
    uint8_t id = 0;
    if (!updateTransactionId(id))
        return false;
    for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
        bool sent = writeTransactionId(id);
        for (size_t at = 0, packet = 0; sent && at < message.size(); at += kMaxPacket, ++packet) {
            bool ready = false;
            if (!waitForWriteBufferReady(int(kReadyPolls * kReadyPollMs), ready) || !ready) {
                sent = false;
                break;
            }
            const uint32_t n = uint32_t(std::min<size_t>(kMaxPacket, message.size() - at));
            MakeDevRequest request = out(kReqWriteStream);
            request.value(uint16_t(packet)).data(uint16_t(n), static_cast<const void*>(message.data() + at));
            sent = streamRequest(request, "IFACE_VR_STREAM_WRITE_STREAM");
        }
        if (sent)
            return true;
        SleepMSec(kWritePauseMs);
    }
    return false;
}

bool StreamingXmegaUSBDevice::readStreamData(std::vector<uint8_t>& message)
{
    checkProtocolVersion();
    const uint32_t timeout = mReadTimeout;
    TimeoutReset reset{mReadTimeout};
    const uint64_t start = NowMSec();
    uint64_t received = 0;
    uint64_t total = 0;
    uint32_t expected = 0;
    std::vector<uint8_t> packet;
    for (;;) {
        if (timeout != 0 && NowMSec() - start > timeout)
            throw VeskoOSRPC::RequestTimedOutException();
        bool ready = false;
        uint32_t length = 0;
        if (!waitForReadBufferReady(kReadyPolls * kReadyPollMs, ready, length))
            return false;
        if (!ready) {
            sendReadBufferNack();
            received = 0;
            continue;
        }
        // The status length becomes a 16-bit request length: one packet and its header at most.
        if (length < kPacketHeader || length > kMaxPacket + kPacketHeader)
            return false;
        packet.assign(length, 0);
        MakeDevRequest request = in(kReqReadStream);
        request.data(uint16_t(length), static_cast<void*>(packet.data()));
        if (!streamRequest(request, "IFACE_VR_STREAM_READ_STREAM")) {
            sendReadBufferNack();
            received = 0;
            continue;
        }
        const uint32_t got = request.request().wLenDone;
        const uint32_t sequence = got >= kPacketHeader ? getLE32(packet.data()) : 0;
        bool good = got >= kPacketHeader;
        if (good && received == 0) {
            total = getLE32(packet.data() + 4);
            good = sequence == 0;
            if (good && total > VeskoOSRPC::kMaxReplyMessage) {
                sendReadBufferNack();
                throw VeskoOSRPC::Exception("Reply too long");
            }
        } else if (good)
            good = sequence == expected;
        if (!good) {
            sendReadBufferNack();
            received = 0;
            continue;
        }
        if (!sendReadBufferAck()) {
            sendReadBufferNack();
            received = 0;
            continue;
        }
        const uint32_t payload = got - kPacketHeader;
        if (received + payload > total)
            return false;
        if (received == 0)
            message.resize(size_t(total));
        if (payload)
            std::memcpy(message.data() + received, packet.data() + kPacketHeader, payload);
        received += payload;
        if (received == total)
            return true;
        expected = sequence + 1;
    }
}
