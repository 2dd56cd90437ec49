#include "LibusbUSB.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Vyn {
namespace USB {

VynUsbReturn LibusbErrorToVynUsbReturn(int error)
{
    switch (error) {
    case LIBUSB_SUCCESS:
        return kVynUsbSuccess;
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_ACCESS:
    case LIBUSB_ERROR_OVERFLOW:
    case LIBUSB_ERROR_NOT_SUPPORTED:
    case LIBUSB_ERROR_OTHER:
        return kVynUsbError;
    case LIBUSB_ERROR_INVALID_PARAM:
        return kVynUsbBadArgument;
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_NOT_FOUND:
        return kVynUsbNoDevice;
    case LIBUSB_ERROR_BUSY:
        return kVynUsbExclusiveAccess;
    case LIBUSB_ERROR_TIMEOUT:
        return kVynUsbTimeout;
    case LIBUSB_ERROR_PIPE:
        return kVynUsbPipeStalled;
    case LIBUSB_ERROR_INTERRUPTED:
        return kVynUsbAborted;
    case LIBUSB_ERROR_NO_MEM:
        return kVynUsbNoResources;
    default:
        VynUsbLog("LibusbErrorToVynUsbReturn", 446, "Unknown libusb value %d", error);
        return kVynUsbError;
    }
}

VynUsbReturn LibusbTransferStatusToVynUsbReturn(int status)
{
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED:
        return kVynUsbSuccess;
    case LIBUSB_TRANSFER_ERROR:
    case LIBUSB_TRANSFER_OVERFLOW:
        return kVynUsbError;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return kVynUsbTimeout;
    case LIBUSB_TRANSFER_CANCELLED:
        return kVynUsbAborted;
    case LIBUSB_TRANSFER_STALL:
        return kVynUsbPipeStalled;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return kVynUsbNoDevice;
    default:
        VynUsbLog("LibusbTransferStatusToVynUsbReturn", 446, "Unknown libusb value %d", status);
        return kVynUsbError;
    }
}

namespace {

std::atomic<bool> gHotplugAllowed{true};
std::atomic<int> gEventLoops{0};

unsigned int TimeoutMs(uint32_t completionTimeout)
{
    return completionTimeout == 0xFFFFFFFFu ? 0u : completionTimeout; // libusb: 0 is no limit
}

class CUSBDevice;

// One libusb context and the thread that runs its events. Devices hold it, so transfers of a
// device outlive the watch that found it. The context and what the thread reads belong to a state
// the thread shares: when the last device goes on the event thread itself, the loop object goes at
// once and the thread ends by itself, the context with it, once it is out of libusb.
class UsbEventLoop {
public:
    UsbEventLoop()
        : state_(std::make_shared<State>())
    {
    }
    ~UsbEventLoop() { stop(); }
    bool init()
    {
        const int r = libusb_init(&state_->context);
        if (r != LIBUSB_SUCCESS) {
            state_->context = nullptr;
            VynUsbLog("UsbEventLoop", 101, "libusb_init failed %d: no USB devices will be reported", r);
            return false;
        }
        ++gEventLoops;
        context = state_->context;
        return true;
    }
    void start(std::function<void()> afterEvents)
    {
        state_->after = std::move(afterEvents);
        thread_ = std::thread([state = state_] {
            state->eventThread = std::this_thread::get_id();
            Run(*state);
        });
    }
    // After this returns the hook does not run again.
    void clearHook()
    {
        std::lock_guard<std::mutex> lock(state_->hookMutex);
        state_->after = nullptr;
    }
    void stop()
    {
        if (!thread_.joinable())
            return;
        state_->stopping = true;
        libusb_interrupt_event_handler(context); // wakes the thread inside libusb
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach(); // the last device went on this thread, outside libusb
        else
            thread_.join();
    }
    // Asked from any thread, also while start() is still storing the thread: the devices
    // present at the start are reported before it.
    bool onEventThread() const { return state_->eventThread.load() == std::this_thread::get_id(); }
    // From inside libusb's event handling (a transfer's completion, on whatever thread libusb
    // handles events): runs task on the event thread once libusb has returned there, as nothing
    // may close a device or end the context in there.
    void afterHandling(std::function<void()> task)
    {
        std::lock_guard<std::mutex> lock(state_->deferredMutex);
        state_->deferred.push_back(std::move(task));
    }

    // Kept until the context has ended: what libusb may still call back into meanwhile.
    void keepUntilContextEnds(std::shared_ptr<void> kept) { state_->kept.push_back(std::move(kept)); }

    libusb_context* context = nullptr;

private:
    struct State {
        ~State()
        {
            if (context) {
                libusb_exit(context);
                --gEventLoops;
            }
        }
        std::vector<std::shared_ptr<void>> kept; // goes after libusb_exit
        libusb_context* context = nullptr;
        std::atomic<std::thread::id> eventThread{};
        std::atomic<bool> stopping{false};
        std::mutex hookMutex;
        std::function<void()> after;
        std::mutex deferredMutex;
        std::vector<std::function<void()>> deferred;
    };

    // A deferred task may drop the last device and with it the loop object: from then on only
    // the state, which this thread holds, is touched.
    static void Run(State& s)
    {
        while (!s.stopping) {
            timeval tv{0, 100000};
            libusb_handle_events_timeout_completed(s.context, &tv, nullptr);
            RunDeferred(s);
            std::lock_guard<std::mutex> lock(s.hookMutex);
            if (s.after && !s.stopping)
                s.after();
        }
        RunDeferred(s);
    }
    static void RunDeferred(State& s)
    {
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard<std::mutex> lock(s.deferredMutex);
            tasks.swap(s.deferred);
        }
        for (auto& task : tasks)
            task();
    }

    std::shared_ptr<State> state_;
    std::thread thread_;
};

class CUSBInterface;

class CUSBDevice final : public IUSBDevice {
public:
    CUSBDevice(std::shared_ptr<UsbEventLoop> loop, libusb_device* device, CFRunLoopRef runLoop)
        : loop_(std::move(loop))
        , device_(libusb_ref_device(device))
        , runLoop_(runLoop)
    {
        if (runLoop_)
            CFRetain(runLoop_); // completions of a device that outlives its watch still post to it
        libusb_get_device_descriptor(device_, &descriptor_);
    }

    // Opens the handle; the libusb error on failure.
    int open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (handle_)
            return LIBUSB_SUCCESS;
        const int r = libusb_open(device_, &handle_);
        if (r != LIBUSB_SUCCESS)
            handle_ = nullptr;
        else
            libusb_set_auto_detach_kernel_driver(handle_, 1);
        return r;
    }

    int32_t AddRef() override { return ++refs_; }
    int32_t Release() override
    {
        const int32_t n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }

    VynUsbReturn DeviceRequest(VynUsb_DevRequest* request) override
    {
        if (!request)
            return kVynUsbBadArgument;
        libusb_device_handle* h = handle();
        if (!h)
            return kVynUsbNotOpen;
        const int r = libusb_control_transfer(h, request->bmRequestType, request->bRequest, request->wValue,
                                              request->wIndex, static_cast<unsigned char*>(request->pData),
                                              request->wLength, TimeoutMs(request->completionTimeout));
        if (r < 0)
            return LibusbErrorToVynUsbReturn(r);
        request->wLenDone = uint32_t(r);
        return kVynUsbSuccess;
    }
    VynUsbReturn GetConfigurationIndex(uint8_t* index) override
    {
        if (!index)
            return kVynUsbBadArgument;
        if (configIndex_ < 0)
            return kVynUsbError;
        *index = uint8_t(configIndex_);
        return kVynUsbSuccess;
    }
    VynUsbReturn GetDeviceClass(uint8_t* v) override { return Put(v, descriptor_.bDeviceClass); }
    VynUsbReturn GetDeviceProduct(uint16_t* v) override { return Put(v, descriptor_.idProduct); }
    VynUsbReturn GetDeviceProtocol(uint8_t* v) override { return Put(v, descriptor_.bDeviceProtocol); }
    VynUsbReturn GetDeviceReleaseNumber(uint16_t* v) override { return Put(v, descriptor_.bcdDevice); }
    VynUsbReturn GetDeviceSpeed(uint8_t* v) override
    {
        const int s = libusb_get_device_speed(device_);
        uint8_t speed = 0;
        switch (s) {
        case LIBUSB_SPEED_LOW: speed = 0; break;
        case LIBUSB_SPEED_FULL: speed = 1; break;
        case LIBUSB_SPEED_HIGH: speed = 2; break;
        case LIBUSB_SPEED_SUPER: speed = 3; break;
        case LIBUSB_SPEED_SUPER_PLUS: speed = 4; break;
        default: speed = 1; break;
        }
        return Put(v, speed);
    }
    VynUsbReturn GetDeviceSubClass(uint8_t* v) override { return Put(v, descriptor_.bDeviceSubClass); }
    VynUsbReturn GetDeviceVendor(uint16_t* v) override { return Put(v, descriptor_.idVendor); }
    VynUsbReturn GetLocationID(uint32_t* v) override
    {
        // The bus in the top byte, then one nibble per port from the root down.
        uint8_t ports[7];
        const int n = libusb_get_port_numbers(device_, ports, sizeof ports);
        uint32_t id = uint32_t(libusb_get_bus_number(device_)) << 24;
        for (int i = 0; i < n && i < 6; ++i)
            id |= uint32_t(ports[i] & 0x0F) << (20 - 4 * i);
        return Put(v, id);
    }
    VynUsbReturn GetNumberOfConfigurations(uint8_t* v) override { return Put(v, descriptor_.bNumConfigurations); }
    VynUsbReturn SetConfigurationByIndex(uint8_t index) override
    {
        if (index >= descriptor_.bNumConfigurations)
            return kVynUsbConfigNotFound;
        libusb_config_descriptor* cfg = nullptr;
        int r = libusb_get_config_descriptor(device_, index, &cfg);
        if (r != LIBUSB_SUCCESS)
            return LibusbErrorToVynUsbReturn(r);
        const int value = cfg->bConfigurationValue;
        libusb_free_config_descriptor(cfg);
        libusb_device_handle* h = handle();
        if (!h)
            return kVynUsbNotOpen;
        int current = -1;
        if (libusb_get_configuration(h, &current) != LIBUSB_SUCCESS || current != value) {
            r = libusb_set_configuration(h, value);
            if (r != LIBUSB_SUCCESS)
                return LibusbErrorToVynUsbReturn(r);
        }
        configIndex_ = index;
        return kVynUsbSuccess;
    }
    VynUsbReturn USBDeviceOpen() override { return handle() ? kVynUsbSuccess : LibusbErrorToVynUsbReturn(open()); }
    VynUsbReturn USBDeviceClose() override { return handle() ? kVynUsbSuccess : kVynUsbNotOpen; }
    VynUsbReturn USBDeviceReset() override
    {
        libusb_device_handle* h = handle();
        if (!h)
            return kVynUsbNotOpen;
        return LibusbErrorToVynUsbReturn(libusb_reset_device(h));
    }
    VynUsbReturn USBGetSerialNumberStringIndex(uint8_t* v) override { return Put(v, descriptor_.iSerialNumber); }
    VynUsbReturn CreateInterfaceIterator(VynUsb_FindInterfaceRequest* request,
                                         IUSBInterfaceIterator** iterator) override;

    libusb_device_handle* handle()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return handle_;
    }
    libusb_device* device() const { return device_; }
    CFRunLoopRef runLoop() const { return runLoop_; }
    UsbEventLoop& loop() { return *loop_; }

private:
    ~CUSBDevice() override
    {
        if (handle_)
            libusb_close(handle_);
        libusb_unref_device(device_);
        if (runLoop_)
            CFRelease(runLoop_);
        // loop_ goes last: with the last device of a removed watch the context ends here.
    }
    template <class T>
    static VynUsbReturn Put(T* out, T value)
    {
        if (!out)
            return kVynUsbBadArgument;
        *out = value;
        return kVynUsbSuccess;
    }

    std::atomic<int32_t> refs_{1};
    std::shared_ptr<UsbEventLoop> loop_;
    libusb_device* device_;
    libusb_device_handle* handle_ = nullptr;
    libusb_device_descriptor descriptor_{};
    int configIndex_ = -1;
    CFRunLoopRef runLoop_;
    std::mutex mutex_;
};

using ConfigPtr = std::shared_ptr<libusb_config_descriptor>;

class CUSBInterface final : public IUSBInterface {
public:
    CUSBInterface(CUSBDevice* device, ConfigPtr config, int interfaceIndex, int altIndex)
        : device_(device)
        , config_(std::move(config))
        , interfaceIndex_(interfaceIndex)
        , altIndex_(altIndex)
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

    VynUsbReturn GetInterfaceClass(uint8_t* v) override { return Put(v, alt().bInterfaceClass); }
    VynUsbReturn GetInterfaceNumber(uint8_t* v) override { return Put(v, alt().bInterfaceNumber); }
    VynUsbReturn GetInterfaceProtocol(uint8_t* v) override { return Put(v, alt().bInterfaceProtocol); }
    VynUsbReturn GetInterfaceSubClass(uint8_t* v) override { return Put(v, alt().bInterfaceSubClass); }
    VynUsbReturn GetNumEndpoints(uint8_t* v) override { return Put(v, alt().bNumEndpoints); }
    VynUsbReturn GetPipeProperties(uint8_t pipe, uint8_t* direction, uint8_t* transferType, uint16_t* maxPacketSize,
                                   uint8_t* interval) override
    {
        const libusb_endpoint_descriptor* ep = endpoint(pipe);
        if (!ep)
            return kVynUsbUnknownPipe;
        if (direction)
            *direction = (ep->bEndpointAddress & 0x80) ? 1 : 0;
        if (transferType)
            *transferType = ep->bmAttributes & 0x03;
        if (maxPacketSize)
            *maxPacketSize = ep->wMaxPacketSize;
        if (interval)
            *interval = ep->bInterval;
        return kVynUsbSuccess;
    }
    VynUsbReturn ClearPipeStallBothEnds(uint8_t pipe) override
    {
        const libusb_endpoint_descriptor* ep = endpoint(pipe);
        libusb_device_handle* h = device_->handle();
        if (!ep)
            return kVynUsbUnknownPipe;
        if (!h)
            return kVynUsbNotOpen;
        // As the system does, the pipe's transfers in flight end first, aborted.
        CancelOutstanding(ep->bEndpointAddress);
        return LibusbErrorToVynUsbReturn(libusb_clear_halt(h, ep->bEndpointAddress));
    }
    VynUsbReturn ReadPipe(uint8_t pipe, void* buffer, uint32_t* size, uint32_t, uint32_t completionTimeout) override
    {
        if (!size)
            return kVynUsbBadArgument;
        int done = 0;
        const VynUsbReturn r = Sync(pipe, buffer, int(*size), &done, completionTimeout);
        *size = uint32_t(done);
        return r;
    }
    VynUsbReturn WritePipe(uint8_t pipe, const void* buffer, uint32_t size, uint32_t,
                           uint32_t completionTimeout) override
    {
        int done = 0;
        return Sync(pipe, const_cast<void*>(buffer), int(size), &done, completionTimeout);
    }
    VynUsbReturn ReadPipeAsync(uint8_t pipe, void* buffer, uint32_t size, VynUsbAsyncCallback callback,
                               void* context) override
    {
        return Async(pipe, buffer, size, callback, context);
    }
    VynUsbReturn WritePipeAsync(uint8_t pipe, const void* buffer, uint32_t size, VynUsbAsyncCallback callback,
                                void* context) override
    {
        return Async(pipe, const_cast<void*>(buffer), size, callback, context);
    }
    VynUsbReturn GetAlternateSetting(uint8_t* v) override { return Put(v, alt().bAlternateSetting); }
    VynUsbReturn SetAlternateInterface(uint8_t setting) override
    {
        const libusb_interface& itf = config_->interface[interfaceIndex_];
        for (int i = 0; i < itf.num_altsetting; ++i) {
            if (itf.altsetting[i].bAlternateSetting != setting)
                continue;
            libusb_device_handle* h = device_->handle();
            if (!h)
                return kVynUsbNotOpen;
            const int r = libusb_set_interface_alt_setting(h, alt().bInterfaceNumber, setting);
            if (r == LIBUSB_SUCCESS)
                altIndex_ = i;
            return LibusbErrorToVynUsbReturn(r);
        }
        return kVynUsbBadArgument;
    }
    const void* FindNextAssociatedDescriptor(const void* current, uint8_t descriptorType) override
    {
        const auto* begin = alt().extra;
        const int length = alt().extra_length;
        if (!begin || length <= 0)
            return nullptr;
        const auto* end = begin + length;
        const auto* p = begin;
        if (current) {
            const auto* c = static_cast<const unsigned char*>(current);
            if (c < begin || c + 2 > end || c[0] < 2)
                return nullptr;
            p = c + c[0];
        }
        while (p + 2 <= end && p[0] >= 2 && p + p[0] <= end) {
            if (descriptorType == 0 || p[1] == descriptorType)
                return p;
            p += p[0];
        }
        return nullptr;
    }
    VynUsbReturn USBInterfaceOpen() override
    {
        libusb_device_handle* h = device_->handle();
        if (!h)
            return kVynUsbNotOpen;
        const int r = libusb_claim_interface(h, alt().bInterfaceNumber);
        if (r != LIBUSB_SUCCESS)
            return LibusbErrorToVynUsbReturn(r);
        std::lock_guard<std::mutex> lock(mutex_);
        claimed_ = true;
        return kVynUsbSuccess;
    }
    VynUsbReturn USBInterfaceClose() override
    {
        CancelOutstanding();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!claimed_)
                return kVynUsbNotOpen;
            claimed_ = false;
        }
        libusb_device_handle* h = device_->handle();
        const int r = h ? libusb_release_interface(h, alt().bInterfaceNumber) : LIBUSB_ERROR_NO_DEVICE;
        // A device that has gone counts as closed.
        return r == LIBUSB_ERROR_NO_DEVICE ? kVynUsbSuccess : LibusbErrorToVynUsbReturn(r);
    }

private:
    // One accepted transfer, from its start until its completion has run or been dropped. It
    // holds a reference on the interface throughout.
    struct Pending {
        CUSBInterface* self;
        uint64_t serial;
        VynUsbAsyncCallback callback;
        void* context;
        VynUsbReturn result;
        uint32_t bytes;
        bool delivered;
    };

    ~CUSBInterface() override
    {
        bool claimed;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            claimed = claimed_;
        }
        if (claimed)
            USBInterfaceClose();
        else
            CancelOutstanding();
        device_->Release();
    }

    const libusb_interface_descriptor& alt() const
    {
        return config_->interface[interfaceIndex_].altsetting[altIndex_];
    }
    const libusb_endpoint_descriptor* endpoint(uint8_t pipe) const
    {
        if (pipe == 0 || pipe > alt().bNumEndpoints)
            return nullptr;
        return &alt().endpoint[pipe - 1];
    }
    template <class T>
    static VynUsbReturn Put(T* out, T value)
    {
        if (!out)
            return kVynUsbBadArgument;
        *out = value;
        return kVynUsbSuccess;
    }

    VynUsbReturn Sync(uint8_t pipe, void* buffer, int length, int* done, uint32_t completionTimeout)
    {
        const libusb_endpoint_descriptor* ep = endpoint(pipe);
        if (!ep)
            return kVynUsbUnknownPipe;
        libusb_device_handle* h = device_->handle();
        if (!h)
            return kVynUsbNotOpen;
        auto* data = static_cast<unsigned char*>(buffer);
        const int r = (ep->bmAttributes & 0x03) == LIBUSB_TRANSFER_TYPE_INTERRUPT
            ? libusb_interrupt_transfer(h, ep->bEndpointAddress, data, length, done, TimeoutMs(completionTimeout))
            : libusb_bulk_transfer(h, ep->bEndpointAddress, data, length, done, TimeoutMs(completionTimeout));
        return LibusbErrorToVynUsbReturn(r);
    }

    VynUsbReturn Async(uint8_t pipe, void* buffer, uint32_t size, VynUsbAsyncCallback callback, void* context)
    {
        const libusb_endpoint_descriptor* ep = endpoint(pipe);
        if (!ep)
            return kVynUsbUnknownPipe;
        libusb_device_handle* h = device_->handle();
        if (!h)
            return kVynUsbNotOpen;
        if (size > 0x7FFFFFFFu)
            return kVynUsbBadArgument;
        libusb_transfer* t = libusb_alloc_transfer(0);
        if (!t)
            return kVynUsbNoResources;
        auto* p = new Pending{this, 0, callback, context, 0, 0, false};
        const unsigned char type = (ep->bmAttributes & 0x03) == LIBUSB_TRANSFER_TYPE_INTERRUPT
            ? LIBUSB_TRANSFER_TYPE_INTERRUPT
            : LIBUSB_TRANSFER_TYPE_BULK;
        libusb_fill_bulk_transfer(t, h, ep->bEndpointAddress, static_cast<unsigned char*>(buffer), int(size),
                                  &CUSBInterface::TransferDone, p, 0);
        t->type = type;
        AddRef(); // released once the completion has run or been dropped
        {
            std::lock_guard<std::mutex> lock(mutex_);
            p->serial = ++lastSerial_;
            outstanding_[p->serial] = {t, ep->bEndpointAddress, false};
        }
        const uint64_t serial = p->serial;
        const int r = libusb_submit_transfer(t);
        if (r != LIBUSB_SUCCESS) {
            handedOver(serial); // a close may be waiting for it
            libusb_free_transfer(t);
            delete p;
            Release();
            return LibusbErrorToVynUsbReturn(r);
        }
        // A close or a clear that came while it was being submitted ends it now.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = outstanding_.find(serial);
        if (it != outstanding_.end() && it->second.cancelled && it->second.transfer)
            libusb_cancel_transfer(it->second.transfer);
        return kVynUsbSuccess;
    }

    // Set on the thread that hands a completion to the run loop from inside libusb, for as long
    // as that takes: a run loop whose thread has ended drops the completion there and then.
    static thread_local bool* tDroppedInsideLibusb;

    // Inside libusb's event handling. The transfer stays listed until its completion is queued on
    // the device's run loop (a close that waits for it then finds the completion ahead of
    // anything it posts there later) or, when that loop's thread has ended, until the completion
    // has run on the event thread.
    static void LIBUSB_CALL TransferDone(libusb_transfer* t)
    {
        auto* p = static_cast<Pending*>(t->user_data);
        CUSBInterface* self = p->self;
        const uint64_t serial = p->serial;
        p->result = LibusbTransferStatusToVynUsbReturn(t->status);
        p->bytes = uint32_t(std::max(0, t->actual_length));
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            auto it = self->outstanding_.find(serial);
            if (it != self->outstanding_.end())
                it->second.transfer = nullptr; // given back: no longer cancelled
        }
        libusb_free_transfer(t);
        self->AddRef(); // the run loop may let go of the completion's reference at once
        bool dropped = false;
        tDroppedInsideLibusb = &dropped;
        CFRunLoopPerformFunctionWithRelease(self->device_->runLoop(), &CUSBInterface::Deliver, p,
                                            &CUSBInterface::Finish);
        tDroppedInsideLibusb = nullptr;
        if (!dropped)
            self->handedOver(serial);
        self->releaseInsideLibusb();
    }

    // On the run loop's thread.
    static void Deliver(void* info)
    {
        auto* p = static_cast<Pending*>(info);
        p->delivered = true;
        if (p->callback)
            p->callback(p->result, p->bytes, p->context);
    }

    // After Deliver, or instead of it when the run loop's thread has ended: the completion then
    // runs where it is dropped (on the run loop's thread as it ends), or, dropped inside libusb,
    // on the event thread once libusb has returned. Either way it runs once.
    static void Finish(void* info)
    {
        auto* p = static_cast<Pending*>(info);
        if (p->delivered) {
            std::unique_ptr<Pending> held(p);
            held->self->Release();
            return;
        }
        auto late = [p] {
            std::unique_ptr<Pending> held(p);
            if (held->callback)
                held->callback(held->result, held->bytes, held->context);
            held->self->handedOver(held->serial);
            held->self->Release();
        };
        if (tDroppedInsideLibusb) {
            *tDroppedInsideLibusb = true;
            p->self->device_->loop().afterHandling(late);
            return;
        }
        late();
    }

    void handedOver(uint64_t serial)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outstanding_.erase(serial);
        changed_.notify_all();
    }

    // Inside libusb: the last reference goes once libusb has returned.
    void releaseInsideLibusb()
    {
        int32_t n = refs_.load();
        while (n > 1 && !refs_.compare_exchange_weak(n, n - 1)) {
        }
        if (n > 1)
            return;
        device_->loop().afterHandling([this] { Release(); });
    }

    // Cancels the transfers in flight (all, or those of one endpoint) and waits until libusb has
    // given each back and its completion is queued on the run loop or has run. On the event
    // thread it does not wait: what it waits for runs there after it returns.
    void CancelOutstanding(int endpointAddress = -1)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        auto ours = [endpointAddress](const Outstanding& o) {
            return endpointAddress < 0 || o.endpoint == endpointAddress;
        };
        uint64_t last = 0;
        for (auto& e : outstanding_) {
            if (!ours(e.second))
                continue;
            last = e.first;
            e.second.cancelled = true;
            if (e.second.transfer)
                libusb_cancel_transfer(e.second.transfer);
        }
        if (last == 0 || device_->loop().onEventThread())
            return;
        auto pending = [&] {
            for (auto& e : outstanding_) {
                if (e.first > last)
                    break;
                if (ours(e.second))
                    return true;
            }
            return false;
        };
        while (!changed_.wait_for(lock, std::chrono::seconds(5), [&] { return !pending(); }))
            VynUsbLog("CancelOutstanding", 1, "transfers cancelled 5 s ago not yet given back; waiting on");
    }

    struct Outstanding {
        libusb_transfer* transfer; // null once libusb has given it back
        uint8_t endpoint;
        bool cancelled; // also when that came before its submission ended
    };

    std::atomic<int32_t> refs_{1};
    CUSBDevice* device_;
    ConfigPtr config_;
    int interfaceIndex_;
    int altIndex_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint64_t, Outstanding> outstanding_; // by serial, in the order started
    uint64_t lastSerial_ = 0;
    bool claimed_ = false;
};

thread_local bool* CUSBInterface::tDroppedInsideLibusb = nullptr;

class CUSBInterfaceIterator final : public IUSBInterfaceIterator {
public:
    struct Entry {
        int interfaceIndex;
        int altIndex;
    };
    CUSBInterfaceIterator(CUSBDevice* device, ConfigPtr config, std::vector<Entry> entries)
        : device_(device)
        , config_(std::move(config))
        , entries_(std::move(entries))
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
        if (!out)
            return false;
        if (next_ >= entries_.size()) {
            // An exhausted iterator answers after its retries, as a slow bus would.
            for (int i = 0; i < 20; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            *out = nullptr;
            return false;
        }
        const Entry& e = entries_[next_++];
        *out = new CUSBInterface(device_, config_, e.interfaceIndex, e.altIndex);
        return true;
    }

private:
    ~CUSBInterfaceIterator() override { device_->Release(); }
    std::atomic<int32_t> refs_{1};
    CUSBDevice* device_;
    ConfigPtr config_;
    std::vector<Entry> entries_;
    size_t next_ = 0;
};

bool FieldMatches(uint16_t wanted, uint8_t value)
{
    return wanted == kVynUsbDontCare || wanted == value;
}

VynUsbReturn CUSBDevice::CreateInterfaceIterator(VynUsb_FindInterfaceRequest* request, IUSBInterfaceIterator** out)
{
    if (!out)
        return kVynUsbBadArgument;
    *out = nullptr;
    if (!request)
        return kVynUsbBadArgument;
    libusb_config_descriptor* raw = nullptr;
    const int r = configIndex_ >= 0 ? libusb_get_config_descriptor(device_, uint8_t(configIndex_), &raw)
                                    : libusb_get_active_config_descriptor(device_, &raw);
    if (r != LIBUSB_SUCCESS)
        return LibusbErrorToVynUsbReturn(r);
    ConfigPtr config(raw, libusb_free_config_descriptor);
    std::vector<CUSBInterfaceIterator::Entry> entries;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& itf = config->interface[i];
        for (int a = 0; a < itf.num_altsetting; ++a) {
            const libusb_interface_descriptor& d = itf.altsetting[a];
            if (FieldMatches(request->bInterfaceClass, d.bInterfaceClass) &&
                FieldMatches(request->bInterfaceSubClass, d.bInterfaceSubClass) &&
                FieldMatches(request->bInterfaceProtocol, d.bInterfaceProtocol) &&
                FieldMatches(request->bAlternateSetting, d.bAlternateSetting))
                entries.push_back({i, a});
        }
    }
    auto* it = new (std::nothrow) CUSBInterfaceIterator(this, std::move(config), std::move(entries));
    if (!it)
        return kVynUsbError;
    *out = it;
    return kVynUsbSuccess;
}

// One watch: its libusb context, the hot-plug registration and the devices it reported.
class LibusbWatch {
public:
    explicit LibusbWatch(_VynUsb_Notifier* notifier)
        : notifier_(notifier)
        , runLoop_(VynUsb_NotifierRunLoop(notifier))
    {
    }

    bool start()
    {
        loop_ = std::make_shared<UsbEventLoop>();
        if (!loop_->init()) {
            loop_.reset();
            return true; // no USB access: nothing is reported, nothing fails
        }
        hotplug_ = gHotplugAllowed && libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0;
        std::vector<libusb_device*> initial;
        if (hotplug_) {
            collecting_ = &initial;
            const int r = libusb_hotplug_register_callback(
                loop_->context, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT,
                LIBUSB_HOTPLUG_ENUMERATE, LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                LIBUSB_HOTPLUG_MATCH_ANY, &LibusbWatch::HotplugCb, this, &handle_);
            collecting_ = nullptr;
            if (r != LIBUSB_SUCCESS) {
                VynUsbLog("VynUsb_InstallDeviceNotification", 239, "Add AddedNotification failed %d", r);
                for (libusb_device* d : initial)
                    libusb_unref_device(d);
                hotplug_ = false;
                initial.clear();
            }
        }
        if (!hotplug_)
            initial = Enumerate();
        // Devices present now are reported before the watch starts its thread.
        for (libusb_device* d : initial) {
            Arrived(d, true);
            libusb_unref_device(d);
        }
        loop_->start([this] { AfterEvents(); });
        return true;
    }

    // Ends the watch. A hot-plug callback libusb has already begun may still run after its
    // deregistration: the watch then stays with the context until libusb has ended.
    static void Stop(std::unique_ptr<LibusbWatch> watch)
    {
        std::shared_ptr<UsbEventLoop> loop = watch->stop();
        if (loop && watch->hotplug_)
            loop->keepUntilContextEnds(std::shared_ptr<LibusbWatch>(std::move(watch)));
        // The loop goes here unless devices still held by their users keep it.
    }

private:
    // Gives back the loop it held (null when it had none).
    std::shared_ptr<UsbEventLoop> stop()
    {
        if (!loop_)
            return nullptr;
        loop_->clearHook();
        if (hotplug_)
            libusb_hotplug_deregister_callback(loop_->context, handle_);
        std::map<libusb_device*, CUSBDevice*> devices;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
            devices.swap(devices_);
            for (auto& e : events_)
                libusb_unref_device(e.device);
            events_.clear();
        }
        // The loop keeps running for devices still held by their users.
        for (auto& d : devices)
            d.second->Release();
        return std::move(loop_);
    }

    struct Event {
        libusb_device* device;
        bool arrived;
    };

    static int LIBUSB_CALL HotplugCb(libusb_context*, libusb_device* device, libusb_hotplug_event event,
                                     void* user)
    {
        auto* self = static_cast<LibusbWatch*>(user);
        // Only noted here; the device is opened and reported outside the callback.
        libusb_ref_device(device);
        std::lock_guard<std::mutex> lock(self->mutex_);
        if (self->collecting_ && event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
            self->collecting_->push_back(device);
            return 0;
        }
        if (self->stopped_) {
            libusb_unref_device(device);
            return 0;
        }
        self->events_.push_back({device, event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED});
        return 0;
    }

    std::vector<libusb_device*> Enumerate()
    {
        std::vector<libusb_device*> out;
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(loop_->context, &list);
        for (ssize_t i = 0; i < n; ++i)
            out.push_back(libusb_ref_device(list[i]));
        if (list)
            libusb_free_device_list(list, 1);
        return out;
    }

    // On the event thread, after each round of events.
    void AfterEvents()
    {
        if (!hotplug_) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastScan_ >= std::chrono::seconds(1)) {
                lastScan_ = now;
                std::vector<libusb_device*> present = Enumerate();
                std::lock_guard<std::mutex> lock(mutex_);
                for (auto& known : devices_)
                    if (std::find(present.begin(), present.end(), known.first) == present.end())
                        events_.push_back({libusb_ref_device(known.first), false});
                for (libusb_device* d : present) {
                    if (!devices_.count(d))
                        events_.push_back({libusb_ref_device(d), true});
                    libusb_unref_device(d);
                }
            }
        }
        std::vector<Event> events;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events.swap(events_);
        }
        for (const Event& e : events) {
            if (e.arrived)
                Arrived(e.device, false);
            else
                Left(e.device);
            libusb_unref_device(e.device);
        }
    }

    void Arrived(libusb_device* d, bool initial)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopped_ || devices_.count(d))
                return;
        }
        // A device the filters do not let through is never opened.
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(d, &descriptor) != LIBUSB_SUCCESS ||
            !VynUsb_NotifierWants(notifier_, descriptor.idVendor, descriptor.idProduct))
            return;
        auto* device = new CUSBDevice(loop_, d, runLoop_);
        const int r = device->open();
        if (r != LIBUSB_SUCCESS) {
            VynUsbLog("deviceAdded", 323, "usbInterface invalid");
            if (r == LIBUSB_ERROR_ACCESS)
                VynUsbLog("deviceAdded", 324,
                          "no permission to open USB device %03u/%03u; install the udev rule for the device "
                          "or add your user to its group",
                          unsigned(libusb_get_bus_number(d)), unsigned(libusb_get_device_address(d)));
            device->Release();
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) {
            device->Release();
            return;
        }
        devices_[d] = device; // the map owns the initial reference
        VynUsb_ReportAdded(notifier_, device, initial);
    }

    void Left(libusb_device* d)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = devices_.find(d);
        if (stopped_ || it == devices_.end())
            return;
        CUSBDevice* device = it->second;
        devices_.erase(it);
        VynUsb_ReportRemoved(notifier_, device);
        device->Release();
    }

    _VynUsb_Notifier* notifier_;
    CFRunLoopRef runLoop_;
    std::shared_ptr<UsbEventLoop> loop_;
    bool hotplug_ = false;
    libusb_hotplug_callback_handle handle_ = 0;
    std::vector<libusb_device*>* collecting_ = nullptr;
    std::chrono::steady_clock::time_point lastScan_ = std::chrono::steady_clock::now();

    std::mutex mutex_;
    bool stopped_ = false;
    std::vector<Event> events_;
    std::map<libusb_device*, CUSBDevice*> devices_;
};

class LibusbSource final : public USBDeviceSource {
public:
    bool addNotifier(_VynUsb_Notifier* notifier) override
    {
        auto watch = std::make_unique<LibusbWatch>(notifier);
        if (!watch->start())
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        watches_[notifier] = std::move(watch);
        return true;
    }
    void removeNotifier(_VynUsb_Notifier* notifier) override
    {
        std::unique_ptr<LibusbWatch> watch;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = watches_.find(notifier);
            if (it == watches_.end())
                return;
            watch = std::move(it->second);
            watches_.erase(it);
        }
        LibusbWatch::Stop(std::move(watch));
    }

private:
    std::mutex mutex_;
    std::map<_VynUsb_Notifier*, std::unique_ptr<LibusbWatch>> watches_;
};

} // namespace

void SetLibusbHotplugAllowed(bool allowed)
{
    gHotplugAllowed = allowed;
}

int LibusbEventLoopsForTesting()
{
    return gEventLoops;
}

USBDeviceSource* LibusbDeviceSource()
{
    // Never destroyed: the program and the library it loads both reach it, and at exit one of
    // them may already be gone while the other's watch still runs.
    static LibusbSource* source = new LibusbSource;
    return source;
}

} // namespace USB
} // namespace Vyn
