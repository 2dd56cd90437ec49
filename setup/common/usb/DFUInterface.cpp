#include "DFUInterface.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <thread>

using namespace Vyn::USB;

namespace {
constexpr uint8_t kOut = 0x21; // class, interface, host to device
constexpr uint8_t kIn = 0xA1;
constexpr uint8_t kFunctionalDescriptor = 0x21;

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

[[noreturn]] void Fail(const char* text)
{
    throw std::runtime_error(text);
}
} // namespace

namespace DFU {

bool DecodeStatus(const uint8_t* data, size_t length, DFUStatus& status)
{
    if (!data || length < 6)
        return false;
    status.bStatus = data[0];
    status.bwPollTimeout = uint32_t(data[1]) | (uint32_t(data[2]) << 8) | (uint32_t(data[3]) << 16);
    status.bState = data[4];
    status.iString = data[5];
    return true;
}

} // namespace DFU

DFUInterface::DFUInterface(IUSBDevice* device)
{
    if (!device)
        Fail("Unable to create iterator");
    VynUsb_FindInterfaceRequest find{0xFE, 0x01, kVynUsbDontCare, kVynUsbDontCare};
    IUSBInterfaceIterator* iterator = nullptr;
    if (device->CreateInterfaceIterator(&find, &iterator) != kVynUsbSuccess || !iterator)
        Fail("Unable to create iterator");
    IUSBInterface* interface = nullptr;
    const bool found = iterator->Next(&interface) && interface;
    iterator->Release();
    if (!found)
        Fail("Unable to find interface");
    interface->GetInterfaceNumber(&m_interfaceNumber);
    const auto* d = static_cast<const uint8_t*>(interface->FindNextAssociatedDescriptor(nullptr, kFunctionalDescriptor));
    if (!d || d[0] < 9) {
        interface->Release();
        Fail("Unable to find associated functional descriptor");
    }
    const uint8_t attributes = d[2];
    m_willDetach = attributes & 0x08;
    m_manifestationTolerant = attributes & 0x04;
    m_canUpload = attributes & 0x02;
    m_canDownload = attributes & 0x01;
    m_detachTimeout = U16(d + 3);
    m_transferSize = U16(d + 5);
    m_bcdVersion = U16(d + 7);
    m_interface = interface;
    m_device = device;
    m_device->AddRef();
}

DFUInterface::~DFUInterface()
{
    if (m_interface) {
        m_interface->USBInterfaceClose();
        m_interface->Release();
    }
    if (m_device)
        m_device->Release();
}

VynUsbReturn DFUInterface::request(uint8_t type, uint8_t bRequest, uint16_t value, void* data, uint16_t length,
                                   uint32_t timeout, uint32_t* done)
{
    VynUsb_DevRequest r{};
    r.bmRequestType = type;
    r.bRequest = bRequest;
    r.wValue = value;
    r.wIndex = m_interfaceNumber;
    r.wLength = length;
    r.pData = data;
    r.noDataTimeout = timeout;
    r.completionTimeout = timeout;
    const VynUsbReturn result = m_device->DeviceRequest(&r);
    if (done)
        *done = r.wLenDone;
    return result;
}

void DFUInterface::sleepFor(uint32_t pollTimeout) const
{
    if (pollTimeout == 0)
        return;
    const auto asked = std::chrono::milliseconds(pollTimeout);
    std::this_thread::sleep_for(std::min(asked, m_limits.pollSleepCap));
}

void DFUInterface::getStatus(DFU::DFUStatus& status)
{
    uint8_t reply[6] = {};
    uint32_t done = 0;
    if (request(kIn, DFU::GETSTATUS, 0, reply, sizeof reply, 10000, &done) != kVynUsbSuccess ||
        !DFU::DecodeStatus(reply, done, status))
        Fail("Failed to send status request\n");
}

bool DFUInterface::performDetach()
{
    if (!m_opened) {
        if (m_interface->USBInterfaceOpen() != kVynUsbSuccess)
            Fail("Failed to open usb interface\n");
        m_opened = true;
    }
    DFU::DFUStatus status;
    getStatus(status);
    if (status.bState < DFU::dfuIDLE) {
        if (request(kOut, DFU::DETACH, 1000, nullptr, 0, m_detachTimeout) != kVynUsbSuccess)
            Fail("Failed to send detach request\n");
        if (m_willDetach)
            return false;
    } else if (status.bState == DFU::dfuDNLOAD_IDLE || status.bState == DFU::dfuUPLOAD_IDLE) {
        if (request(kOut, DFU::ABORT, 0, nullptr, 0, 0) != kVynUsbSuccess)
            Fail("Failed to send abort request\n");
    } else if (status.bStatus != 0) {
        if (request(kOut, DFU::CLRSTATUS, 0, nullptr, 0, 0) != kVynUsbSuccess)
            Fail("Failed to send 'clear DFU status' request\n");
    }
    getStatus(status);
    if (status.bState != DFU::dfuIDLE)
        Fail("Device not in DFU idle mode!\n");
    return true;
}

void DFUInterface::performDownload(const std::vector<uint8_t>& image, Progress progress)
{
    DFU::DFUStatus status;
    getStatus(status);
    if (status.bState != DFU::dfuIDLE)
        Fail("Device not in DFU idle mode!\n");
    const size_t total = image.size();
    size_t sent = 0;
    uint16_t block = 0;
    const size_t transfer = m_transferSize;
    while (sent < total) {
        if (transfer == 0)
            Fail("Failed to send dnload request\n");
        const size_t length = std::min(total - sent, transfer);
        if (request(kOut, DFU::DNLOAD, block, const_cast<uint8_t*>(image.data() + sent), uint16_t(length), 15000) !=
            kVynUsbSuccess)
            Fail("Failed to send dnload request\n");
        ++block;
        const auto deadline = std::chrono::steady_clock::now() + m_limits.statusWaitLimit;
        for (;;) {
            getStatus(status);
            if (status.bState == DFU::dfuDNLOAD_IDLE)
                break;
            if (status.bState == DFU::dfuERROR)
                Fail("Device returned error from dnload request!\n");
            if (std::chrono::steady_clock::now() >= deadline)
                Fail("Device did not finish the dnload request!\n");
            sleepFor(status.bwPollTimeout);
        }
        if (status.bStatus != 0)
            Fail("Device returned error during download!\n");
        sent += length;
        if (progress)
            progress(sent, total);
    }
    if (request(kOut, DFU::DNLOAD, block, nullptr, 0, 30000) != kVynUsbSuccess)
        throw std::system_error(ETIMEDOUT, std::generic_category());
    if (!m_manifestationTolerant)
        return;
    const auto deadline = std::chrono::steady_clock::now() + m_limits.statusWaitLimit;
    for (;;) {
        getStatus(status);
        if (status.bState == DFU::dfuIDLE)
            return;
        if (status.bState == DFU::dfuERROR)
            Fail("Device returned error from dnload request!\n");
        if (status.bState == DFU::dfuMANIFEST_WAIT_RESET && m_device->USBDeviceReset() != kVynUsbSuccess)
            Fail("Failed to perform USB reset!\n");
        if (std::chrono::steady_clock::now() >= deadline)
            Fail("Device did not finish the manifestation!\n");
    }
}

void DFUInterface::performUpload(std::vector<uint8_t>& image, Progress progress)
{
    DFU::DFUStatus status;
    getStatus(status);
    if (status.bState != DFU::dfuIDLE)
        Fail("Device not in DFU idle mode!\n");
    image.clear();
    const size_t transfer = m_transferSize;
    if (transfer == 0)
        Fail("Failed to send upload request\n");
    uint16_t block = 0;
    for (;;) {
        if (image.size() + transfer > m_limits.maxUpload)
            Fail("Upload larger than allowed!\n");
        const size_t at = image.size();
        image.resize(at + transfer);
        uint32_t done = 0;
        if (request(kIn, DFU::UPLOAD, block, image.data() + at, uint16_t(transfer), 15000, &done) != kVynUsbSuccess)
            Fail("Failed to send upload request\n");
        ++block;
        done = std::min<uint32_t>(done, uint32_t(transfer));
        if (done < transfer) {
            image.resize(at + done);
            if (progress)
                progress(image.size(), image.size());
            return;
        }
        if (progress)
            progress(image.size(), 0);
        getStatus(status);
        if (status.bState == DFU::dfuERROR)
            Fail("Device returned error from upload request!\n");
        if (status.bStatus != 0)
            Fail("Device returned error during upload!\n");
        sleepFor(status.bwPollTimeout);
    }
}
