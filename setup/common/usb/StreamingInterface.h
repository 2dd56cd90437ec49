// The byte-stream transport under the device RPC: one request written, one reply read, with the
// device's processor state and a read time-out for the next read. Failures raise the exceptions
// below; USBStreaming2HostInterface is the USB implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace VeskoOSRPC {

// The largest reply message a transport takes; a longer one raises Exception("Reply too long").
constexpr size_t kMaxReplyMessage = 1024 * 1024;

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& text)
        : std::runtime_error(text)
    {
    }
};

class RequestTimedOutException : public Exception {
public:
    RequestTimedOutException()
        : Exception("Request timed out")
    {
    }
};

// The device speaks a protocol version the host does not.
class IncompatiableProtocolException : public Exception {
public:
    explicit IncompatiableProtocolException(const std::string& text = "Protocol version incompatible")
        : Exception(text)
    {
    }
};

class StreamingInterface {
public:
    virtual ~StreamingInterface() = default;
    virtual bool waitForCPUReady(uint32_t ms) = 0;
    virtual bool powerOnDevice() = 0;
    virtual bool powerOffDevice() = 0;
    virtual bool writeStreamData(const std::vector<uint8_t>& data) = 0;
    // The reply replaces the vector's contents; its capacity hints at the expected size.
    virtual bool readStreamData(std::vector<uint8_t>& reply) = 0;
    // The time-out of the next read only (0: no limit).
    virtual void withTimeout(uint32_t ms) = 0;
    virtual uint16_t getProductId() = 0;
    virtual uint16_t getVendorId() = 0;
};

} // namespace VeskoOSRPC
