// Device RPC over a streaming transport: open a service by name, send service requests (code,
// input, output and memory descriptors), close and register handles. One request message is
// written and one reply read per exchange; every exchange of the process, on every device, is
// serialised by one mutex (s_rpcDeviceMutex), held for the whole of each operation. A request
// time-out (setRequestTimeout) bounds the reply read of every service request whose caller chose
// no time-out of its own, so one unit that stops answering holds that mutex only so long.
//
// Host messages are 32-bit little-endian words: total length, type (1 open, 2 request, 3 close,
// 4 register), then the body. A reply is a word the host ignores, the result code (0 success) and
// the payload. Failures raise the RpcException family; a reply shorter than its 8-byte header is
// an RpcException too.
#pragma once

#include "StreamingInterface.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace VeskoOSRPC {

class RpcException : public std::runtime_error {
public:
    explicit RpcException(const std::string& text)
        : std::runtime_error(text)
    {
    }
};

class RpcRequestTimedOutException : public RpcException {
public:
    RpcRequestTimedOutException()
        : RpcException("Request timed out")
    {
    }
};

class RpcRequestIncompatibleException : public RpcException {
public:
    RpcRequestIncompatibleException()
        : RpcException("Protocol version incompatible")
    {
    }
};

class RpcDevice {
public:
    struct MemoryDescriptor {
        bool toDevice = false;
        bool fromDevice = false;
        void* data = nullptr;
        size_t length = 0; // at most 0x0FFFFFFF
    };

    virtual ~RpcDevice() = default;
    virtual bool powerOnDevice() = 0;
    virtual bool powerOffDevice() = 0;
    virtual bool isReady() = 0;
    // The handle, or -1.
    virtual int openService(const std::string& name, uint32_t timeoutMs) = 0;
    virtual bool closeHandle(int handle) = 0;
    // The device's result code; 12 for a reply too short for the outputs.
    virtual uint32_t sendServiceRequest(int handle, uint32_t request, const void* input, size_t inputLength,
                                        void* output, size_t outputLength, MemoryDescriptor* descriptors,
                                        uint32_t descriptorCount) = 0;
    virtual int registerHandle(int handle) = 0;
    virtual void withTimeout(uint32_t ms) = 0;
    virtual uint16_t getProductId() = 0;
    virtual uint16_t getVendorId() = 0;
};

// The wire forms, for the device and for tests.
namespace Messages {
constexpr uint32_t kOpenService = 1;
constexpr uint32_t kServiceRequest = 2;
constexpr uint32_t kCloseHandle = 3;
constexpr uint32_t kRegisterHandle = 4;
constexpr uint32_t kMaxDescriptorLength = 0x0FFFFFFF;
constexpr uint32_t kResultShortReply = 12;

std::vector<uint8_t> OpenService(const std::string& name);
std::vector<uint8_t> ServiceRequest(int handle, uint32_t request, const void* input, size_t inputLength,
                                    size_t outputLength, const RpcDevice::MemoryDescriptor* descriptors,
                                    uint32_t count);
std::vector<uint8_t> HandleMessage(uint32_t type, int handle);
uint32_t DescriptorWord(const RpcDevice::MemoryDescriptor& descriptor);
// Splits a reply into its result and payload; false when it is shorter than its header.
bool ParseReply(const std::vector<uint8_t>& reply, uint32_t& result, std::vector<uint8_t>& payload);
// Hands a service request's payload out to output and the fromDevice descriptors; false (and
// nothing written) when the payload is too short.
bool DistributePayload(const std::vector<uint8_t>& payload, void* output, size_t outputLength,
                       RpcDevice::MemoryDescriptor* descriptors, uint32_t count);
} // namespace Messages

class StreamingRpcDevice : public RpcDevice {
public:
    explicit StreamingRpcDevice(std::shared_ptr<StreamingInterface> transport);

    bool powerOnDevice() override;
    bool powerOffDevice() override;
    bool isReady() override;
    int openService(const std::string& name, uint32_t timeoutMs) override;
    bool closeHandle(int handle) override;
    uint32_t sendServiceRequest(int handle, uint32_t request, const void* input, size_t inputLength, void* output,
                                size_t outputLength, MemoryDescriptor* descriptors, uint32_t descriptorCount) override;
    int registerHandle(int handle) override;
    void withTimeout(uint32_t ms) override;
    uint16_t getProductId() override { return m_transport->getProductId(); }
    uint16_t getVendorId() override { return m_transport->getVendorId(); }

    // The reply read time-out of a service request with no withTimeout before it; 0: the
    // transport's default.
    void setRequestTimeout(uint32_t ms) { m_requestTimeout = ms; }
    uint32_t requestTimeout() const { return m_requestTimeout; }

    bool waitForCPUReady(int ms);
    // One exchange: the result code; `reply` gets the payload (its capacity is the read hint).
    uint32_t sendRecvStreamingData(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply);

private:
    static std::shared_ptr<std::mutex> s_rpcDeviceMutex;

    std::shared_ptr<StreamingInterface> m_transport;
    std::shared_ptr<std::mutex> m_lock;
    std::atomic<uint32_t> m_requestTimeout{0};
    // A caller's withTimeout is waiting for the next exchange.
    std::atomic<bool> m_timeoutChosen{false};
};

} // namespace VeskoOSRPC
