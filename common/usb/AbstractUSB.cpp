#include "AbstractUSB.h"

#include <stdexcept>

namespace Vyn {
namespace AbstractUSB {

USBResult ToUSBResult(USB::VynUsbReturn r)
{
    if (r == USB::kVynUsbSuccess)
        return USBResult::Success;
    if (r == USB::kVynUsbAborted)
        return USBResult::Aborted;
    return USBResult::Failure;
}

namespace VynUSB {

VynUSBDevice::VynUSBDevice(USB::IUSBDevice* device)
    : device_(device)
{
    if (device)
        device->AddRef();
}

uint16_t VynUSBDevice::getVendor()
{
    uint16_t vendor = 0;
    if (!device_ || device_->GetDeviceVendor(&vendor) != USB::kVynUsbSuccess)
        throw std::runtime_error("Failed to get device vendor");
    return vendor;
}

std::vector<std::unique_ptr<AbstractUSBInterface>> VynUSBDevice::find(uint16_t usbClass, uint16_t usbSubClass,
                                                                      bool firstOnly)
{
    USB::VynUsb_FindInterfaceRequest request{usbClass, usbSubClass, USB::kVynUsbDontCare, USB::kVynUsbDontCare};
    USB::IUSBInterfaceIterator* raw = nullptr;
    if (!device_ || device_->CreateInterfaceIterator(&request, &raw) != USB::kVynUsbSuccess || !raw)
        throw std::runtime_error("Unable to create iterator");
    RefWrapper<USB::IUSBInterfaceIterator> iterator(raw);
    std::vector<std::unique_ptr<AbstractUSBInterface>> out;
    USB::IUSBInterface* itf = nullptr;
    while (iterator->Next(&itf) && itf) {
        RefWrapper<USB::IUSBInterface> owned(itf);
        out.emplace_back(new VynUSBInterface(std::move(owned), device_));
        if (firstOnly)
            break;
    }
    return out;
}

std::vector<std::unique_ptr<AbstractUSBInterface>> VynUSBDevice::getInterfaces()
{
    return find(USB::kVynUsbDontCare, USB::kVynUsbDontCare, false);
}

std::vector<std::unique_ptr<AbstractUSBInterface>> VynUSBDevice::getInterfaces(uint8_t usbClass, uint8_t usbSubClass)
{
    return find(usbClass, usbSubClass, false);
}

std::unique_ptr<AbstractUSBInterface> VynUSBDevice::getFirstInterface(uint8_t usbClass, uint8_t usbSubClass)
{
    auto all = find(usbClass, usbSubClass, true);
    if (all.empty())
        return nullptr;
    return std::move(all.front());
}

VynUSBInterface::VynUSBInterface(RefWrapper<USB::IUSBInterface> interface, RefWrapper<USB::IUSBDevice> device)
    : interface_(std::move(interface))
    , device_(std::move(device))
{
    if (!interface_ || interface_->GetInterfaceNumber(&number_) != USB::kVynUsbSuccess)
        throw std::runtime_error("Couldn't get interface number");
}

bool VynUSBInterface::takeExclusive()
{
    return interface_->USBInterfaceOpen() == USB::kVynUsbSuccess;
}

bool VynUSBInterface::releaseExclusive()
{
    return interface_->USBInterfaceClose() == USB::kVynUsbSuccess;
}

uint8_t VynUSBInterface::getUSBClass()
{
    uint8_t v = 0;
    if (interface_->GetInterfaceClass(&v) != USB::kVynUsbSuccess)
        throw std::runtime_error("Failed to get USB interface class");
    return v;
}

uint8_t VynUSBInterface::getUSBSubClass()
{
    uint8_t v = 0;
    if (interface_->GetInterfaceSubClass(&v) != USB::kVynUsbSuccess)
        throw std::runtime_error("Failed to get USB interface subclass");
    return v;
}

std::vector<USBEndpoint> VynUSBInterface::getEndpoints()
{
    uint8_t count = 0;
    if (interface_->GetNumEndpoints(&count) != USB::kVynUsbSuccess)
        throw std::runtime_error("Failed to get endpoints (GetNumEndpoints)");
    std::vector<USBEndpoint> out;
    for (unsigned pipe = 1; pipe <= count; ++pipe) {
        uint8_t direction = 0, type = 0, interval = 0;
        uint16_t maxPacket = 0;
        if (interface_->GetPipeProperties(uint8_t(pipe), &direction, &type, &maxPacket, &interval) !=
            USB::kVynUsbSuccess)
            throw std::runtime_error("Failed to get endpoints (GetPipeProperties)");
        if (direction > 1)
            throw std::runtime_error("Failed to get USB direction");
        if (maxPacket >= 0x4000)
            maxPacket = uint16_t(maxPacket >> 4);
        out.push_back({uint8_t(pipe), direction ? USBDirection::In : USBDirection::Out, maxPacket, type == 2});
    }
    return out;
}

USBResult VynUSBInterface::clearPipeStall(uint8_t pipe)
{
    return ToUSBResult(interface_->ClearPipeStallBothEnds(pipe));
}

namespace {
struct ReadContext {
    AbstractUSBInterface::ReadCompletion completion;
};
struct WriteContext {
    AbstractUSBInterface::WriteCompletion completion;
};
void ReadDone(USB::VynUsbReturn r, uint32_t bytes, void* context)
{
    std::unique_ptr<ReadContext> c(static_cast<ReadContext*>(context));
    if (c)
        c->completion(ToUSBResult(r), bytes);
}
void WriteDone(USB::VynUsbReturn r, uint32_t, void* context)
{
    std::unique_ptr<WriteContext> c(static_cast<WriteContext*>(context));
    if (c)
        c->completion(ToUSBResult(r));
}
} // namespace

USBResult VynUSBInterface::readAsync(uint8_t pipe, void* buffer, size_t length, ReadCompletion completion)
{
    if (length > 0xFFFFFFFFu)
        return USBResult::Failure;
    std::unique_ptr<ReadContext> c(completion ? new ReadContext{std::move(completion)} : nullptr);
    const USB::VynUsbReturn r = interface_->ReadPipeAsync(pipe, buffer, uint32_t(length), &ReadDone, c.get());
    if (r == USB::kVynUsbSuccess)
        c.release();
    return ToUSBResult(r);
}

USBResult VynUSBInterface::writeAsync(uint8_t pipe, const void* buffer, size_t length, WriteCompletion completion)
{
    if (length > 0xFFFFFFFFu)
        return USBResult::Failure;
    std::unique_ptr<WriteContext> c(completion ? new WriteContext{std::move(completion)} : nullptr);
    const USB::VynUsbReturn r = interface_->WritePipeAsync(pipe, buffer, uint32_t(length), &WriteDone, c.get());
    if (r == USB::kVynUsbSuccess)
        c.release();
    return ToUSBResult(r);
}

std::pair<USBResult, size_t> VynUSBInterface::read(uint8_t pipe, void* buffer, size_t length)
{
    if (length > 0xFFFFFFFFu)
        return {USBResult::Failure, 0};
    uint32_t size = uint32_t(length);
    const USB::VynUsbReturn r = interface_->ReadPipe(pipe, buffer, &size, 0xFFFFFFFFu, 0xFFFFFFFFu);
    return {ToUSBResult(r), r == USB::kVynUsbSuccess ? size : 0};
}

USBResult VynUSBInterface::write(uint8_t pipe, const void* buffer, size_t length)
{
    return write(pipe, buffer, length, 0xFFFFFFFFu);
}

USBResult VynUSBInterface::write(uint8_t pipe, const void* buffer, size_t length, uint32_t timeoutMs)
{
    if (length > 0xFFFFFFFFu)
        return USBResult::Failure;
    return ToUSBResult(interface_->WritePipe(pipe, buffer, uint32_t(length), timeoutMs, timeoutMs));
}

USBResult VynUSBInterface::controlRequest(USBDirection direction, uint8_t request, void* data, size_t length)
{
    USB::VynUsb_DevRequest r{};
    r.bmRequestType = direction != USBDirection::Out ? 0xA1 : 0x21;
    r.bRequest = request;
    r.wValue = 0;
    r.wIndex = number_;
    r.wLength = uint16_t(length);
    r.pData = data;
    r.noDataTimeout = 1000;
    r.completionTimeout = 1000;
    return ToUSBResult(device_->DeviceRequest(&r));
}

} // namespace VynUSB
} // namespace AbstractUSB
} // namespace Vyn
