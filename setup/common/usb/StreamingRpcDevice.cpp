#include "StreamingRpcDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace VeskoOSRPC {

std::shared_ptr<std::mutex> StreamingRpcDevice::s_rpcDeviceMutex = std::make_shared<std::mutex>();

namespace Messages {

namespace {
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void PatchLength(std::vector<uint8_t>& m)
{
    const uint32_t n = uint32_t(m.size());
    for (int i = 0; i < 4; ++i)
        m[size_t(i)] = uint8_t(n >> (8 * i));
}
} // namespace

std::vector<uint8_t> OpenService(const std::string& name)
{
    if (name.size() > 255)
        throw RpcException("Service name too long");
    std::vector<uint8_t> m;
    Put32(m, 0);
    Put32(m, kOpenService);
    m.push_back(uint8_t(name.size()));
    m.insert(m.end(), name.begin(), name.end());
    PatchLength(m);
    return m;
}

uint32_t DescriptorWord(const RpcDevice::MemoryDescriptor& d)
{
    uint32_t word = uint32_t(d.length) & kMaxDescriptorLength;
    if (d.toDevice)
        word |= 0x80000000u;
    if (d.fromDevice)
        word |= 0x40000000u;
    return word;
}

std::vector<uint8_t> ServiceRequest(int handle, uint32_t request, const void* input, size_t inputLength,
                                    size_t outputLength, const RpcDevice::MemoryDescriptor* descriptors,
                                    uint32_t count)
{
    uint64_t total = 28 + 4ull * count + inputLength;
    for (uint32_t i = 0; i < count; ++i) {
        if (descriptors[i].length > kMaxDescriptorLength)
            throw RpcException("Memory descriptor too long");
        if (descriptors[i].toDevice)
            total += descriptors[i].length;
    }
    if (inputLength > 0xFFFFFFFFu || outputLength > 0xFFFFFFFFu || total > 0xFFFFFFFFu)
        throw RpcException("Service request too long");
    std::vector<uint8_t> m;
    m.reserve(size_t(total));
    Put32(m, uint32_t(total));
    Put32(m, kServiceRequest);
    Put32(m, uint32_t(handle));
    Put32(m, request);
    Put32(m, uint32_t(inputLength));
    Put32(m, uint32_t(outputLength));
    Put32(m, count);
    for (uint32_t i = 0; i < count; ++i)
        Put32(m, DescriptorWord(descriptors[i]));
    if (inputLength)
        m.insert(m.end(), static_cast<const uint8_t*>(input), static_cast<const uint8_t*>(input) + inputLength);
    for (uint32_t i = 0; i < count; ++i)
        if (descriptors[i].toDevice && descriptors[i].length)
            m.insert(m.end(), static_cast<const uint8_t*>(descriptors[i].data),
                     static_cast<const uint8_t*>(descriptors[i].data) + descriptors[i].length);
    return m;
}

std::vector<uint8_t> HandleMessage(uint32_t type, int handle)
{
    std::vector<uint8_t> m;
    Put32(m, 12);
    Put32(m, type);
    Put32(m, uint32_t(handle));
    return m;
}

bool ParseReply(const std::vector<uint8_t>& reply, uint32_t& result, std::vector<uint8_t>& payload)
{
    if (reply.size() < 8)
        return false;
    result = Get32(reply.data() + 4);
    payload.assign(reply.begin() + 8, reply.end());
    return true;
}

bool DistributePayload(const std::vector<uint8_t>& payload, void* output, size_t outputLength,
                       RpcDevice::MemoryDescriptor* descriptors, uint32_t count)
{
    uint64_t needed = outputLength;
    for (uint32_t i = 0; i < count; ++i)
        if (descriptors[i].fromDevice)
            needed += descriptors[i].length;
    if (payload.size() < needed)
        return false;
    size_t at = 0;
    if (output && outputLength)
        std::memcpy(output, payload.data(), outputLength);
    at += outputLength;
    for (uint32_t i = 0; i < count; ++i) {
        if (!descriptors[i].fromDevice)
            continue;
        if (descriptors[i].data && descriptors[i].length)
            std::memcpy(descriptors[i].data, payload.data() + at, descriptors[i].length);
        at += descriptors[i].length;
    }
    return true;
}

} // namespace Messages

StreamingRpcDevice::StreamingRpcDevice(std::shared_ptr<StreamingInterface> transport)
    : m_transport(std::move(transport))
    , m_lock(s_rpcDeviceMutex)
{
    if (!m_transport)
        throw RpcException("No transport");
}

uint32_t StreamingRpcDevice::sendRecvStreamingData(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply)
{
    // The transport goes back to its default after every read; so does the choice.
    struct ChoiceReset {
        std::atomic<bool>& chosen;
        ~ChoiceReset() { chosen = false; }
    } choiceReset{m_timeoutChosen};
    std::vector<uint8_t> buffer;
    buffer.reserve(reply.capacity());
    try {
        if (!m_transport->writeStreamData(request))
            throw RpcException("Failed to write to device");
        if (!m_transport->readStreamData(buffer))
            throw RpcException("Failed to read from device");
    } catch (const RequestTimedOutException&) {
        throw RpcRequestTimedOutException();
    } catch (const IncompatiableProtocolException&) {
        throw RpcRequestIncompatibleException();
    } catch (const Exception& e) {
        throw RpcException(e.what());
    }
    uint32_t result = 0;
    if (!Messages::ParseReply(buffer, result, reply))
        throw RpcException("Reply shorter than its header");
    return result;
}

int StreamingRpcDevice::openService(const std::string& name, uint32_t timeoutMs)
{
    std::lock_guard<std::mutex> lock(*m_lock);
    const std::vector<uint8_t> message = Messages::OpenService(name);
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> reply;
    for (;;) {
        bool ok = false;
        try {
            withTimeout(100);
            reply.clear();
            ok = sendRecvStreamingData(message, reply) == 0;
        } catch (const RpcRequestTimedOutException&) {
            if (timeoutMs == 0)
                return -1;
        }
        if (ok)
            break;
        if (timeoutMs == 0)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (timeoutMs != 0xFFFFFFFFu &&
            std::chrono::steady_clock::now() - start > std::chrono::milliseconds(timeoutMs))
            throw RpcRequestTimedOutException();
    }
    if (reply.size() != 4)
        return -1;
    return int(Messages::Get32(reply.data()));
}

bool StreamingRpcDevice::closeHandle(int handle)
{
    std::lock_guard<std::mutex> lock(*m_lock);
    try {
        withTimeout(100);
        std::vector<uint8_t> reply;
        return sendRecvStreamingData(Messages::HandleMessage(Messages::kCloseHandle, handle), reply) == 0;
    } catch (const RpcException&) {
        return false;
    }
}

int StreamingRpcDevice::registerHandle(int handle)
{
    std::lock_guard<std::mutex> lock(*m_lock);
    try {
        withTimeout(100);
        std::vector<uint8_t> reply;
        if (sendRecvStreamingData(Messages::HandleMessage(Messages::kRegisterHandle, handle), reply) != 0 ||
            reply.size() != 4)
            return -1;
        return int(Messages::Get32(reply.data()));
    } catch (const RpcRequestTimedOutException&) {
        return -1;
    }
}

uint32_t StreamingRpcDevice::sendServiceRequest(int handle, uint32_t request, const void* input, size_t inputLength,
                                                void* output, size_t outputLength, MemoryDescriptor* descriptors,
                                                uint32_t descriptorCount)
{
    std::lock_guard<std::mutex> lock(*m_lock);
    uint64_t fromDevice = 0;
    for (uint32_t i = 0; i < descriptorCount; ++i)
        if (descriptors[i].fromDevice)
            fromDevice += descriptors[i].length;
    const std::vector<uint8_t> message =
        Messages::ServiceRequest(handle, request, input, inputLength, outputLength, descriptors, descriptorCount);
    std::vector<uint8_t> reply;
    reply.reserve(size_t(std::min<uint64_t>(fromDevice, 1024 * 1024)));
    const uint32_t limit = m_requestTimeout;
    if (limit != 0 && !m_timeoutChosen)
        m_transport->withTimeout(limit);
    const uint32_t result = sendRecvStreamingData(message, reply);
    if (result != 0)
        return result;
    if (!Messages::DistributePayload(reply, output, outputLength, descriptors, descriptorCount))
        return Messages::kResultShortReply;
    return 0;
}

bool StreamingRpcDevice::isReady()
{
    return waitForCPUReady(0);
}

bool StreamingRpcDevice::waitForCPUReady(int ms)
{
    try {
        return m_transport->waitForCPUReady(uint32_t(ms));
    } catch (const IncompatiableProtocolException&) {
        throw RpcRequestIncompatibleException();
    }
}

void StreamingRpcDevice::withTimeout(uint32_t ms)
{
    m_timeoutChosen = true;
    try {
        m_transport->withTimeout(ms);
    } catch (const IncompatiableProtocolException&) {
        throw RpcRequestIncompatibleException();
    }
}

bool StreamingRpcDevice::powerOnDevice()
{
    try {
        return m_transport->powerOnDevice();
    } catch (const IncompatiableProtocolException&) {
        throw RpcRequestIncompatibleException();
    }
}

bool StreamingRpcDevice::powerOffDevice()
{
    try {
        return m_transport->powerOffDevice();
    } catch (const IncompatiableProtocolException&) {
        throw RpcRequestIncompatibleException();
    }
}

} // namespace VeskoOSRPC
