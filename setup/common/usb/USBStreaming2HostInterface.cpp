#include "USBStreaming2HostInterface.h"

#include <algorithm>
#include <chrono>
#include <string>

using namespace Vyn::USB;
using VeskoOSRPC::Exception;

namespace {
constexpr uint8_t kBulk = 2;
constexpr uint8_t kDirectionIn = 1;
constexpr uint8_t kStateBusy = 5;

// Sets the read time-out back to its default on every way out of a read.
struct TimeoutReset {
    uint32_t& timeout;
    ~TimeoutReset() { timeout = USBStreaming2HostInterface::kDefaultReadTimeout; }
};
} // namespace

USBStreaming2HostInterface::USBStreaming2HostInterface(IUSBDevice* device)
{
    if (!device)
        throw Exception("Unable to create iterator");
    VynUsb_FindInterfaceRequest find{0xFF, 0x02, kVynUsbDontCare, kVynUsbDontCare};
    IUSBInterfaceIterator* iterator = nullptr;
    if (device->CreateInterfaceIterator(&find, &iterator) != kVynUsbSuccess || !iterator)
        throw Exception("Unable to create iterator");
    IUSBInterface* interface = nullptr;
    const bool found = iterator->Next(&interface) && interface;
    iterator->Release();
    if (!found)
        throw Exception("Unable to find interface");
    uint8_t endpoints = 0;
    interface->GetInterfaceNumber(&m_interfaceNumber);
    interface->GetNumEndpoints(&endpoints);
    const VynUsbReturn opened = interface->USBInterfaceOpen();
    if (opened != kVynUsbSuccess) {
        interface->Release();
        throw Exception(opened == kVynUsbExclusiveAccess ? "Usb interface is already in use"
                                                         : "Failed to open usb interface");
    }
    m_opened = true;
    for (uint8_t pipe = 1; pipe <= endpoints; ++pipe) {
        uint8_t direction = 0, type = 0, interval = 0;
        uint16_t maxPacket = 0;
        if (interface->GetPipeProperties(pipe, &direction, &type, &maxPacket, &interval) != kVynUsbSuccess) {
            interface->USBInterfaceClose();
            interface->Release();
            throw Exception("Failed to get properties of usb pipe with index " + std::to_string(unsigned(pipe)));
        }
        if (type != kBulk)
            continue;
        if (direction == kDirectionIn) {
            m_inPipe = pipe;
            m_inChunk = uint64_t(maxPacket) * 512;
        } else {
            m_outPipe = pipe;
            m_outMaxPacketSize = maxPacket;
            m_outChunk = uint64_t(maxPacket) * 512;
        }
    }
    m_interface = interface;
    m_device = device;
    m_device->AddRef();
}

USBStreaming2HostInterface::~USBStreaming2HostInterface()
{
    if (m_interface) {
        if (m_opened)
            m_interface->USBInterfaceClose();
        m_interface->Release();
    }
    if (m_device)
        m_device->Release();
}

uint8_t USBStreaming2HostInterface::getStreamingState()
{
    uint8_t state = 0;
    VynUsb_DevRequest r{};
    r.bmRequestType = 0xA1;
    r.bRequest = 1;
    r.wIndex = m_interfaceNumber;
    r.wLength = 1;
    r.pData = &state;
    r.noDataTimeout = 1000;
    r.completionTimeout = 1000;
    if (m_device->DeviceRequest(&r) != kVynUsbSuccess || r.wLenDone < 1)
        throw Exception("Failed to get streaming state\n");
    return state;
}

bool USBStreaming2HostInterface::waitForCPUReady(uint32_t ms)
{
    const auto deadline = std::chrono::system_clock::now() + std::chrono::milliseconds(ms);
    do {
        if (getStreamingState() > 1)
            return true;
    } while (std::chrono::system_clock::now() <= deadline);
    return false;
}

bool USBStreaming2HostInterface::powerOnDevice()
{
    return getStreamingState() != 0;
}

bool USBStreaming2HostInterface::powerOffDevice()
{
    getStreamingState();
    return true;
}

bool USBStreaming2HostInterface::writeStreamData(const std::vector<uint8_t>& data)
{
    VynUsb_DevRequest start{};
    start.bmRequestType = 0x21;
    start.bRequest = 0;
    start.wIndex = m_interfaceNumber;
    start.noDataTimeout = 1000;
    start.completionTimeout = 1000;
    if (m_device->DeviceRequest(&start) != kVynUsbSuccess)
        throw Exception("Failed to start request\n");
    if (m_outChunk == 0)
        throw Exception("Failed to write pipe\n");
    size_t at = 0;
    uint64_t last = 0;
    while (at < data.size()) {
        const uint64_t piece = std::min<uint64_t>(data.size() - at, m_outChunk);
        if (m_interface->WritePipe(m_outPipe, data.data() + at, uint32_t(piece), 5000, 5000) != kVynUsbSuccess)
            throw Exception("Failed to write pipe\n");
        at += piece;
        last = piece;
    }
    if (last % m_outMaxPacketSize == 0 &&
        m_interface->WritePipe(m_outPipe, data.data(), 0, 5000, 5000) != kVynUsbSuccess)
        throw Exception("Failed to write pipe\n");
    return true;
}

bool USBStreaming2HostInterface::readStreamData(std::vector<uint8_t>& reply)
{
    TimeoutReset reset{m_readTimeout};
    const auto start = std::chrono::steady_clock::now();
    const uint32_t timeout = m_readTimeout;
    uint8_t state = getStreamingState();
    while (state == kStateBusy) {
        if (timeout != 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeout))
            throw VeskoOSRPC::RequestTimedOutException();
        state = getStreamingState();
    }
    if (state != 2 && state != 6)
        throw Exception("invalid state");
    if (m_inChunk == 0)
        throw Exception("Failed to read data result");
    const uint64_t hint = std::min<uint64_t>(reply.capacity(), kMaxReply);
    const uint64_t readSize = (hint / m_inChunk + 1) * m_inChunk;
    reply.clear();
    for (;;) {
        if (reply.size() > kMaxReply)
            throw Exception("Reply too long");
        const size_t at = reply.size();
        reply.resize(at + readSize);
        uint32_t got = uint32_t(readSize);
        if (m_interface->ReadPipe(m_inPipe, reply.data() + at, &got, 5000, 5000) != kVynUsbSuccess) {
            reply.clear();
            throw Exception("Failed to read data result");
        }
        got = std::min<uint32_t>(got, uint32_t(readSize));
        if (got < readSize) {
            reply.resize(at + got);
            return true;
        }
    }
}

uint16_t USBStreaming2HostInterface::getProductId()
{
    uint16_t id = 0;
    return m_device->GetDeviceProduct(&id) == kVynUsbSuccess ? id : 0;
}

uint16_t USBStreaming2HostInterface::getVendorId()
{
    uint16_t id = 0;
    return m_device->GetDeviceVendor(&id) == kVynUsbSuccess ? id : 0;
}
