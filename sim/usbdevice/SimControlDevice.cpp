/*
 * Serves USB control requests and bulk transfers from memory, with a subclass supplying the normal
 * answers. A host call enters through DeviceRequest, or through an iterator and an interface
 * object into writePipe or readPipe. There the device lock is taken, removal and scripted faults
 * are checked, control, bulkOut or bulkIn runs, and the outcome is logged. Deferred tasks run once
 * that lock is released. The device must be open for control requests, and the interface object
 * for its pipes. The bus guards its lists with a separate lock and calls notifiers after releasing
 * it.
 */
#include "SimControlDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace Vyn::USB;

namespace sim {

namespace {

// One host-side handle to an interface, found by its slot in interfaces() and not by its interface
// number. Open state belongs to this object, so two handles to one slot open and close separately.
// It holds a device reference until destroyed.
class SimInterface final : public IUSBInterface {
public:
    SimInterface(SimControlDevice* device, uint8_t slot)
        : device_(device)
        , slot_(slot)
    {
        device_->AddRef();
    }
    int32_t AddRef() override { return ++refs_; }
    int32_t Release() override
    {
        const int32_t n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }
    const SimControlDevice::Interface& info() const { return device_->interfaces()[slot_]; }
    VynUsbReturn GetInterfaceClass(uint8_t* v) override { return *v = info().cls, kVynUsbSuccess; }
    VynUsbReturn GetInterfaceNumber(uint8_t* v) override { return *v = info().number, kVynUsbSuccess; }
    VynUsbReturn GetInterfaceProtocol(uint8_t* v) override { return *v = info().protocol, kVynUsbSuccess; }
    VynUsbReturn GetInterfaceSubClass(uint8_t* v) override { return *v = info().subClass, kVynUsbSuccess; }
    VynUsbReturn GetNumEndpoints(uint8_t* v) override { return *v = uint8_t(info().pipes.size()), kVynUsbSuccess; }
    VynUsbReturn GetPipeProperties(uint8_t pipe, uint8_t* direction, uint8_t* transferType, uint16_t* maxPacketSize,
                                   uint8_t* interval) override
    {
        // Pipe numbers start at 1, since 0 is the control pipe in USB. With two pipes, pipe 2
        // reads pipes[1], while 0 and 3 are bad arguments.
        if (pipe == 0 || pipe > info().pipes.size())
            return kVynUsbBadArgument;
        const auto& p = info().pipes[pipe - 1];
        *direction = p.direction;
        *transferType = p.transferType;
        *maxPacketSize = p.maxPacketSize;
        *interval = 0;
        return kVynUsbSuccess;
    }
    VynUsbReturn ClearPipeStallBothEnds(uint8_t pipe) override
    {
        return pipe == 0 || pipe > info().pipes.size() ? kVynUsbBadArgument : kVynUsbSuccess;
    }
    VynUsbReturn ReadPipe(uint8_t pipe, void* buffer, uint32_t* size, uint32_t, uint32_t) override
    {
        // Checked here because the device's readPipe doesn't look at interface state. A refused
        // transfer leaves no record and uses up no scripted fault.
        if (!open_)
            return kVynUsbNotOpen;
        return device_->readPipe(slot_, pipe, buffer, size);
    }
    VynUsbReturn WritePipe(uint8_t pipe, const void* buffer, uint32_t size, uint32_t, uint32_t) override
    {
        if (!open_)
            return kVynUsbNotOpen;
        return device_->writePipe(slot_, pipe, buffer, size);
    }
    VynUsbReturn ReadPipeAsync(uint8_t, void*, uint32_t, VynUsbAsyncCallback, void*) override { return kVynUsbError; }
    VynUsbReturn WritePipeAsync(uint8_t, const void*, uint32_t, VynUsbAsyncCallback, void*) override { return kVynUsbError; }
    VynUsbReturn GetAlternateSetting(uint8_t* v) override { return *v = 0, kVynUsbSuccess; }
    VynUsbReturn SetAlternateInterface(uint8_t) override { return kVynUsbSuccess; }
    const void* FindNextAssociatedDescriptor(const void*, uint8_t) override { return nullptr; }
    VynUsbReturn USBInterfaceOpen() override
    {
        open_ = true;
        return kVynUsbSuccess;
    }
    VynUsbReturn USBInterfaceClose() override
    {
        open_ = false;
        return kVynUsbSuccess;
    }

private:
    ~SimInterface() override { device_->Release(); }
    std::atomic<int32_t> refs_{1};
    SimControlDevice* device_;
    uint8_t slot_;
    bool open_ = false;
};

class SimIterator final : public IUSBInterfaceIterator {
public:
    SimIterator(SimControlDevice* device, std::vector<uint8_t> slots)
        : device_(device)
        , slots_(std::move(slots))
    {
        device_->AddRef();
    }
    int32_t AddRef() override { return ++refs_; }
    int32_t Release() override
    {
        const int32_t n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }
    bool Next(IUSBInterface** out) override
    {
        // At the end *out is left untouched, so callers must go by the return value. Otherwise the
        // new handle's first reference belongs to the caller.
        if (next_ >= slots_.size())
            return false;
        *out = new SimInterface(device_, slots_[next_++]);
        return true;
    }

private:
    ~SimIterator() override { device_->Release(); }
    std::atomic<int32_t> refs_{1};
    SimControlDevice* device_;
    std::vector<uint8_t> slots_;
    size_t next_ = 0;
};

// The request field is 16 bits wide: apart from the wildcard, a value above 255 matches nothing.
bool matches(uint16_t want, uint8_t have) { return want == kVynUsbDontCare || want == have; }

} // namespace

SimControlDevice::SimControlDevice(uint16_t vendor, uint16_t product, uint16_t release)
    : vendor_(vendor)
    , product_(product)
    , release_(release)
{
}

SimControlDevice::~SimControlDevice() = default;

int32_t SimControlDevice::AddRef() { return ++refs_; }

int32_t SimControlDevice::Release()
{
    const int32_t n = --refs_;
    if (n == 0)
        delete this;
    return n;
}

// Finds the first scripted fault that fits and uses up one of its plays. Control faults match on
// request number and bulk faults on pipe; both sit in the request field, told apart by bulk. The
// caller must hold mutex_.
bool SimControlDevice::takeFault(bool bulk, int request, SimFault& fault)
{
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->bulk != bulk || (it->request != -1 && it->request != request))
            continue;
        fault = it->fault;
        // A count of 2 drops to 1 on the first match, then reaches 0 and the entry is removed. A
        // count of -1 fails the first test, so the entry stays until clearFaults.
        if (it->count > 0 && --it->count == 0)
            faults_.erase(it);
        return true;
    }
    return false;
}

// Tasks are moved out under the lock and run without it, because they may call into the bus, whose
// notifiers can send requests to devices. A task queued meanwhile waits for the next runAfter.
void SimControlDevice::runAfter()
{
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        tasks.swap(after_);
    }
    for (auto& t : tasks)
        t();
}

// A null request is rejected unlogged; every other call leaves one record, even when it fails.
// Gone is tested before closed, and closed before faults, so a request to a removed or closed
// device doesn't use up a fault.
VynUsbReturn SimControlDevice::DeviceRequest(VynUsb_DevRequest* request)
{
    if (!request)
        return kVynUsbBadArgument;
    VynUsbReturn r = kVynUsbError;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        SimRequest rec;
        rec.type = request->bmRequestType;
        rec.request = request->bRequest;
        rec.value = request->wValue;
        rec.index = request->wIndex;
        rec.length = request->wLength;
        // Bit 7 of bmRequestType is the USB direction: 0xC0 is device to host, 0x40 host to
        // device. OUT data is copied before control runs, IN data after it.
        const bool in = request->bmRequestType & 0x80;
        if (!in && request->pData && request->wLength)
            rec.data.assign(static_cast<uint8_t*>(request->pData), static_cast<uint8_t*>(request->pData) + request->wLength);
        request->wLenDone = 0;
        SimFault fault;
        if (gone_)
            r = kVynUsbNoDevice;
        else if (!open_)
            r = kVynUsbNotOpen;
        else if (takeFault(false, request->bRequest, fault)) {
            switch (fault) {
            case SimFault::Stall: r = kVynUsbPipeStalled; break;
            case SimFault::Timeout: r = kVynUsbTimeout; break;
            case SimFault::Fail: r = kVynUsbError; break;
            case SimFault::NoDevice: r = kVynUsbNoDevice; break;
            // The state machine runs in full and only the reported length shrinks: 64 bytes
            // answered become 32. An OUT request goes through as if there were no fault.
            case SimFault::Short:
                r = control(*request);
                if (in)
                    request->wLenDone /= 2;
                break;
            }
        } else
            r = control(*request);
        if (in && r == kVynUsbSuccess && request->pData)
            rec.data.assign(static_cast<uint8_t*>(request->pData), static_cast<uint8_t*>(request->pData) + request->wLenDone);
        rec.result = r;
        records_.push_back(std::move(rec));
    }
    runAfter();
    return r;
}

VynUsbReturn SimControlDevice::writePipe(uint8_t interface, uint8_t pipe, const void* data, uint32_t size)
{
    VynUsbReturn r;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        SimRequest rec;
        rec.bulk = true;
        rec.pipe = pipe;
        if (size && data)
            rec.data.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        SimFault fault;
        // Faults for this exact pipe are tried before those scripted for pipe 0, which match any
        // pipe. Stall and Timeout have their own results; the other kinds come back as
        // kVynUsbError.
        if (gone_)
            r = kVynUsbNoDevice;
        else if (takeFault(true, pipe, fault) || takeFault(true, 0, fault))
            r = fault == SimFault::Stall ? kVynUsbPipeStalled : fault == SimFault::Timeout ? kVynUsbTimeout : kVynUsbError;
        else
            r = bulkOut(interface, pipe, static_cast<const uint8_t*>(data), size);
        rec.result = r;
        records_.push_back(std::move(rec));
    }
    runAfter();
    return r;
}

// On entry *size is the room in data; on return it is the number of bytes delivered, which is 0
// after a failure.
VynUsbReturn SimControlDevice::readPipe(uint8_t interface, uint8_t pipe, void* data, uint32_t* size)
{
    VynUsbReturn r;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        SimRequest rec;
        rec.bulk = true;
        rec.pipe = pipe;
        SimFault fault;
        const uint32_t asked = *size;
        if (gone_)
            r = kVynUsbNoDevice;
        else if (takeFault(true, pipe, fault) || takeFault(true, 0, fault)) {
            // bulkIn does its normal work, then half its count is reported, rounded down: 512
            // becomes 256 and 5 becomes 2.
            if (fault == SimFault::Short) {
                r = bulkIn(interface, pipe, static_cast<uint8_t*>(data), size);
                *size /= 2;
            } else
                r = fault == SimFault::Stall ? kVynUsbPipeStalled : fault == SimFault::Timeout ? kVynUsbTimeout : kVynUsbError;
        } else
            r = bulkIn(interface, pipe, static_cast<uint8_t*>(data), size);
        if (r != kVynUsbSuccess)
            *size = 0;
        // The logged length has 16 bits, so larger reads are capped instead of wrapping: 65536 is
        // logged as 65535, not 0.
        rec.length = uint16_t(std::min<uint32_t>(asked, 0xFFFF));
        rec.data.assign(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + *size);
        rec.result = r;
        records_.push_back(std::move(rec));
    }
    runAfter();
    return r;
}

VynUsbReturn SimControlDevice::bulkOut(uint8_t, uint8_t, const uint8_t*, uint32_t) { return kVynUsbPipeStalled; }

VynUsbReturn SimControlDevice::bulkIn(uint8_t, uint8_t, uint8_t*, uint32_t* size)
{
    *size = 0;
    return kVynUsbPipeStalled;
}

// configIndex_ is -1 until SetConfigurationByIndex succeeds, so a fresh device answers as
// unconfigured.
VynUsbReturn SimControlDevice::GetConfigurationIndex(uint8_t* index)
{
    if (configIndex_ < 0)
        return kVynUsbConfigNotFound;
    *index = uint8_t(configIndex_);
    return kVynUsbSuccess;
}
VynUsbReturn SimControlDevice::GetDeviceClass(uint8_t* v) { return *v = 0, kVynUsbSuccess; }
VynUsbReturn SimControlDevice::GetDeviceProduct(uint16_t* v)
{
    if (gone_)
        return kVynUsbNoDevice;
    *v = product_;
    return kVynUsbSuccess;
}
VynUsbReturn SimControlDevice::GetDeviceProtocol(uint8_t* v) { return *v = 0, kVynUsbSuccess; }
VynUsbReturn SimControlDevice::GetDeviceReleaseNumber(uint16_t* v)
{
    if (gone_)
        return kVynUsbNoDevice;
    *v = release_;
    return kVynUsbSuccess;
}
VynUsbReturn SimControlDevice::GetDeviceSpeed(uint8_t* v) { return *v = 2, kVynUsbSuccess; }
VynUsbReturn SimControlDevice::GetDeviceSubClass(uint8_t* v) { return *v = 0, kVynUsbSuccess; }
VynUsbReturn SimControlDevice::GetDeviceVendor(uint16_t* v)
{
    if (gone_)
        return kVynUsbNoDevice;
    *v = vendor_;
    return kVynUsbSuccess;
}
VynUsbReturn SimControlDevice::GetLocationID(uint32_t* v)
{
    *v = uint32_t(reinterpret_cast<uintptr_t>(this));
    return kVynUsbSuccess;
}
VynUsbReturn SimControlDevice::GetNumberOfConfigurations(uint8_t* v)
{
    *v = configurations_;
    return kVynUsbSuccess;
}
VynUsbReturn SimControlDevice::SetConfigurationByIndex(uint8_t index)
{
    if (index >= configurations_)
        return kVynUsbConfigNotFound;
    configIndex_ = index;
    return kVynUsbSuccess;
}
VynUsbReturn SimControlDevice::USBDeviceOpen()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Counts attempts, so openCount includes the refused ones.
    ++opens_;
    if (gone_)
        return kVynUsbNoDevice;
    // With two refusals set, the first two calls answer exclusive access and the third can open. A
    // removed device returns earlier and uses none up.
    if (openRefusals_ > 0) {
        --openRefusals_;
        return kVynUsbExclusiveAccess;
    }
    if (open_)
        return kVynUsbExclusiveAccess;
    open_ = true;
    return kVynUsbSuccess;
}
VynUsbReturn SimControlDevice::USBDeviceClose()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!open_)
        return kVynUsbNotOpen;
    open_ = false;
    return kVynUsbSuccess;
}
VynUsbReturn SimControlDevice::USBDeviceReset()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A reset is only counted: open state, configuration, records and faults survive it.
    ++resets_;
    return gone_ ? kVynUsbNoDevice : kVynUsbSuccess;
}
VynUsbReturn SimControlDevice::USBGetSerialNumberStringIndex(uint8_t* index) { return *index = 0, kVynUsbSuccess; }

// Finding no match is still a success: the iterator is then empty and its first Next returns
// false. The caller owns the iterator's first reference.
VynUsbReturn SimControlDevice::CreateInterfaceIterator(VynUsb_FindInterfaceRequest* request, IUSBInterfaceIterator** iterator)
{
    if (!request || !iterator)
        return kVynUsbBadArgument;
    std::vector<uint8_t> slots;
    for (size_t i = 0; i < interfaces_.size(); ++i) {
        const Interface& f = interfaces_[i];
        if (matches(request->bInterfaceClass, f.cls) && matches(request->bInterfaceSubClass, f.subClass)
            && matches(request->bInterfaceProtocol, f.protocol) && matches(request->bAlternateSetting, 0))
            slots.push_back(uint8_t(i));
    }
    *iterator = new SimIterator(this, std::move(slots));
    return kVynUsbSuccess;
}

std::vector<SimRequest> SimControlDevice::requests() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return records_;
}

std::vector<SimRequest> SimControlDevice::controlRequests() const
{
    std::vector<SimRequest> out;
    for (auto& r : requests())
        if (!r.bulk)
            out.push_back(r);
    return out;
}

std::vector<SimRequest> SimControlDevice::bulkTransfers() const
{
    std::vector<SimRequest> out;
    for (auto& r : requests())
        if (r.bulk)
            out.push_back(r);
    return out;
}

void SimControlDevice::clearRecords()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    records_.clear();
}

// Entries are appended, so faults for the same request play in the order they were scripted. One
// with count -1 hides later entries for the requests it matches.
void SimControlDevice::scriptFault(int request, SimFault fault, int count)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    faults_.push_back({request, fault, count, false});
}

void SimControlDevice::scriptBulkFault(uint8_t pipe, SimFault fault, int count)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    faults_.push_back({pipe, fault, count, true});
}

void SimControlDevice::clearFaults()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    faults_.clear();
}

// ---- SimControlBus ----

SimControlBus::~SimControlBus()
{
    // attach puts a device in devices_ and detach moves it to retired_, so the two lists together
    // cover the bus's references. successors_ adds none and is skipped.
    for (SimControlDevice* d : devices_)
        d->Release();
    for (SimControlDevice* d : retired_)
        d->Release();
}

// Registers the watch and reports the devices already present. The watch is added and the devices
// are copied under one lock, so a device attached at the same moment is reported once: from this
// snapshot or by attach.
bool SimControlBus::addNotifier(_VynUsb_Notifier* notifier)
{
    std::vector<SimControlDevice*> present;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        notifiers_.push_back(notifier);
        present = devices_;
        for (SimControlDevice* d : present)
            d->AddRef();
    }
    // Reported without the lock: an arrival may make its device leave and come back at once.
    for (SimControlDevice* d : present) {
        VynUsb_ReportAdded(notifier, d, true);
        d->Release();
    }
    return true;
}

void SimControlBus::removeNotifier(_VynUsb_Notifier* notifier)
{
    std::lock_guard<std::mutex> lock(mutex_);
    notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), notifier), notifiers_.end());
}

void SimControlBus::attach(SimControlDevice* device)
{
    // The bus takes its own reference, so the caller keeps the one it had and must still release
    // it.
    device->AddRef();
    std::vector<_VynUsb_Notifier*> watches;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        device->setBus(this);
        devices_.push_back(device);
        watches = notifiers_;
    }
    // Reported after unlocking, because a watch may call back into the bus and mutex_ isn't
    // recursive.
    for (_VynUsb_Notifier* n : watches)
        VynUsb_ReportAdded(n, device, false);
}

void SimControlBus::detach(SimControlDevice* device)
{
    std::vector<_VynUsb_Notifier*> watches;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find(devices_.begin(), devices_.end(), device);
        if (it == devices_.end())
            return;
        devices_.erase(it);
        // Set before the watches are told, so a request sent from a removal report already fails
        // with kVynUsbNoDevice.
        device->setGone(true);
        // Kept until the bus goes, so records stay readable after removal.
        retired_.push_back(device);
        watches = notifiers_;
    }
    for (_VynUsb_Notifier* n : watches)
        VynUsb_ReportRemoved(n, device);
}

// A new successor has 1 reference from its creator, 2 after attach and 1 after the Release here,
// so the caller must not release it again. If device isn't attached, detach does nothing and the
// successor still arrives.
void SimControlBus::replace(SimControlDevice* device, SimControlDevice* successor)
{
    detach(device);
    attach(successor);
    std::lock_guard<std::mutex> lock(mutex_);
    successors_.push_back(successor);
    successor->Release(); // the bus's attach reference replaces the one handed over
}

// The pointers carry no extra reference. They stay valid while the bus lives, since detach keeps
// devices in retired_.
std::vector<SimControlDevice*> SimControlBus::devices() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return devices_;
}

SimControlDevice* SimControlBus::latestSuccessor() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return successors_.empty() ? nullptr : successors_.back();
}

bool WriteDump(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may fail to reach the file only then.
    return std::fclose(f) == 0 && ok;
}

} // namespace sim
