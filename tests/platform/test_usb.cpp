// The lowest USB layer: result tables, requests, serial numbers, the watch with its filters on the
// loopback bus, and the libusb source on a machine without USB devices.
#include "AbstractUSB.h"
#include "LoopbackUSB.h"
#include "VynProducts.h"
#include "VynUSB.h"

#include <libusb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using namespace Vyn::USB;
using Vyn::Loopback::FakeBus;
using Vyn::Loopback::FakeDevice;

namespace {

TEST(UsbResults, LibusbErrorsAndStatusesMapOntoTheLayersCodes)
{
    // Several errors share a code, so the mapping cannot be reversed: IO, ACCESS, OVERFLOW,
    // NOT_SUPPORTED and OTHER all give 1.
    const std::pair<int, VynUsbReturn> errors[] = {
        {LIBUSB_SUCCESS, 0},           {LIBUSB_ERROR_IO, 1},        {LIBUSB_ERROR_INVALID_PARAM, 4},
        {LIBUSB_ERROR_ACCESS, 1},      {LIBUSB_ERROR_NO_DEVICE, 3}, {LIBUSB_ERROR_NOT_FOUND, 3},
        {LIBUSB_ERROR_BUSY, 5},        {LIBUSB_ERROR_TIMEOUT, 15},  {LIBUSB_ERROR_OVERFLOW, 1},
        {LIBUSB_ERROR_PIPE, 16},       {LIBUSB_ERROR_INTERRUPTED, 8}, {LIBUSB_ERROR_NO_MEM, 2},
        {LIBUSB_ERROR_NOT_SUPPORTED, 1}, {LIBUSB_ERROR_OTHER, 1},
    };
    for (const auto& e : errors)
        EXPECT_EQ(LibusbErrorToVynUsbReturn(e.first), e.second) << libusb_error_name(e.first);
    // The statuses agree with the errors above where they mean the same: a time-out gives 15 and a
    // stall 16 either way, and a cancelled transfer gives 8 like an interrupted call.
    const std::pair<int, VynUsbReturn> statuses[] = {
        {LIBUSB_TRANSFER_COMPLETED, 0}, {LIBUSB_TRANSFER_ERROR, 1}, {LIBUSB_TRANSFER_TIMED_OUT, 15},
        {LIBUSB_TRANSFER_CANCELLED, 8}, {LIBUSB_TRANSFER_STALL, 16}, {LIBUSB_TRANSFER_NO_DEVICE, 3},
        {LIBUSB_TRANSFER_OVERFLOW, 1},
    };
    for (const auto& s : statuses)
        EXPECT_EQ(LibusbTransferStatusToVynUsbReturn(s.first), s.second) << s.first;
    // Code 8 keeps a result of its own, so callers can tell a cancelled transfer from a broken
    // one; a stall, 16, becomes a plain Failure.
    EXPECT_EQ(Vyn::AbstractUSB::ToUSBResult(8), Vyn::AbstractUSB::USBResult::Aborted);
    EXPECT_EQ(Vyn::AbstractUSB::ToUSBResult(16), Vyn::AbstractUSB::USBResult::Failure);
}

TEST(UsbResults, IOKitTableAndOneLineForAnUnknownCode)
{
    EXPECT_EQ(IOReturnToVynUsbReturn(0xE00002C5), 5u);
    EXPECT_EQ(IOReturnToVynUsbReturn(0xE000404E), 17u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(IOReturnToVynUsbReturn(0xE00002D6), 1u); // the generic time-out: not in the table
    const std::string err = testing::internal::GetCapturedStderr();
    // The whole captured text is compared, so the two known codes' calls come before the capture
    // and the unknown one may write exactly this line.
    EXPECT_EQ(err, "*** IOReturnToVynUsbReturn[446]: Unknown IOReturn value e00002d6\n");
}

TEST(UsbRequests, InitRequestBuildsTheRequestTypeByte)
{
    VynUsb_DevRequest r;
    // Set beforehand to show that InitRequest leaves this field alone: it is still 77 below, while
    // completionTimeout has received its 1000.
    r.wLenDone = 77;
    InitRequest(r, 1, 1, 1, 3); // class, in, interface
    // 0xA1 is 0x80 for the direction in, 0x20 for a class request and 0x01 for an interface as the
    // recipient.
    EXPECT_EQ(r.bmRequestType, 0xA1);
    EXPECT_EQ(r.bRequest, 3);
    EXPECT_EQ(r.completionTimeout, 1000u);
    EXPECT_EQ(r.wLenDone, 77u);
    InitUsbDeviceVendorRequest(r, 0, 9);
    // 0x40 is the vendor type alone: direction out and the device as recipient both add zero.
    EXPECT_EQ(r.bmRequestType, 0x40);
}

TEST(UsbRequests, SerialNumberLengthsAndFailure)
{
    struct Case {
        std::string serial;
        std::u16string expected;
    };
    // An empty serial number is a valid answer, so a failure has to be told apart from it by an
    // exception, as the second half of the loop checks.
    const Case cases[] = {{"", u""}, {"abcde", u"abcde"}};
    for (const Case& c : cases) {
        FakeDevice* d = FakeDevice::Create(0x5101, true, nullptr);
        d->setSerialNumber(c.serial);
        EXPECT_EQ(GetSerialNumber(*d), c.expected);
        d->pullCable();
        try {
            GetSerialNumber(*d);
            ADD_FAILURE() << "no error from a device that has gone";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Unable to get Serial Number");
        }
        d->Release();
    }
}

// Records reports with the thread they came on.
class Recorder : public BasicUSBDelegate {
public:
    void onDeviceAdded(IUSBDevice* d) override { add("added", d); }
    void onDeviceRemoved(IUSBDevice* d) override { add("removed", d); }
    struct Entry {
        std::string what;
        // Stored without AddRef, so an entry does not keep its device alive. The tests compare the
        // pointer with devices they hold themselves.
        IUSBDevice* device;
        std::thread::id thread;
    };
    std::vector<Entry> entries()
    {
        // The list is copied under the lock, so a test can walk its copy while the run loop's
        // thread adds further reports.
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    bool waitFor(size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Counts the reports since the recorder was made, not new ones: waitFor(2) returns at once
        // when two are already there, and gives false if fewer have come after three seconds.
        return changed_.wait_for(lock, 3s, [&] { return entries_.size() >= n; });
    }

private:
    void add(const char* what, IUSBDevice* d)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back({what, d, std::this_thread::get_id()});
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
};

// A thread running a run loop of its own.
class LoopThread {
public:
    LoopThread()
    {
        // Taken before the thread starts and given up only inside the wait, so loop_ is set while
        // the constructor waits for it. Once the constructor returns, loop() is not null.
        std::unique_lock<std::mutex> lock(mutex_);
        thread_ = std::thread([this] {
            {
                // This inner scope frees the lock before CFRunLoopRun, which blocks until the loop
                // is stopped. Held any longer, it would keep the constructor from leaving its
                // wait.
                std::lock_guard<std::mutex> l(mutex_);
                loop_ = CFRunLoopGetCurrent();
                changed_.notify_all();
            }
            CFRunLoopRun();
        });
        changed_.wait(lock, [&] { return loop_ != nullptr; });
    }
    ~LoopThread() { end(); }
    // Stops the run loop and lets the thread end.
    void end()
    {
        // Makes a second call harmless: a test may end the thread early and still leave the
        // destructor to call this again.
        if (!thread_.joinable())
            return;
        // The constructor can return before the thread has entered CFRunLoopRun. Posting the stop
        // as work lets it run inside the loop, on the loop's own thread.
        CFRunLoopPerformFunction(loop_, [](void*) { CFRunLoopStop(CFRunLoopGetCurrent()); }, nullptr);
        thread_.join();
    }
    CFRunLoopRef loop() const { return loop_; }
    // After end() the thread has been joined and this gives the empty id, so it has to be read
    // before that.
    std::thread::id id() const { return thread_.get_id(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    CFRunLoopRef loop_ = nullptr;
    std::thread thread_;
};

TEST(UsbWatch, PresentDevicesDuringStartLaterOnesOnTheRunLoopRemovalOnce)
{
    FakeBus bus;
    // The source is shared by the whole process, and bus is a local object, so the test sets the
    // source back to null before bus goes away.
    Vyn::SetUSBDeviceSource(&bus);
    FakeDevice* present = FakeDevice::Create(0x5101, true, nullptr);
    FakeDevice* later = FakeDevice::Create(0x5102, true, nullptr);
    bus.attach(present);
    {
        // Destruction runs in reverse order: the watch ends first, while its delegate and its run
        // loop still exist.
        LoopThread loop;
        Recorder rec;
        Vyn::BasicUSBNotifier watch(&rec);
        watch.setCFRunLoopRef(loop.loop());
        ASSERT_NE(watch.startNotifications(), nullptr);
        auto e = rec.entries();
        ASSERT_EQ(e.size(), 1u) << "reported inside startNotifications";
        EXPECT_EQ(e[0].device, present);
        // The device already present is reported on the calling thread before startNotifications
        // returns, so no wait is needed here.
        EXPECT_EQ(e[0].thread, std::this_thread::get_id());

        bus.attach(later);
        ASSERT_TRUE(rec.waitFor(2));
        // The attach was made on the test's thread, yet the report arrives on the thread of the
        // run loop given to the watch.
        EXPECT_EQ(rec.entries()[1].thread, loop.id());
        bus.detach(later);
        bus.detach(later); // a second pull reports nothing
        ASSERT_TRUE(rec.waitFor(3));
        e = rec.entries();
        EXPECT_EQ(e[2].what, "removed");
        EXPECT_EQ(e[2].device, later);
        EXPECT_EQ(e[2].thread, loop.id());
    }
    // The watch went with a device still present: no removal was reported for it.
    Vyn::SetUSBDeviceSource(nullptr);
    present->Release();
    later->Release();
}

TEST(UsbWatch, ReportsForARunLoopWhoseThreadEndedAreDroppedWithTheirReferences)
{
    // The watch outlives its run loop's thread (uninstalled last): what the bus reports then goes
    // nowhere, and each posted report gives its device reference back.
    FakeBus bus;
    Vyn::SetUSBDeviceSource(&bus);
    FakeDevice* device = FakeDevice::Create(0x5101, true, nullptr);
    // Lives outside the rounds, so the final check covers the reports of all three.
    Recorder rec;
    for (int round = 0; round < 3; ++round) {
        LoopThread loop;
        Vyn::BasicUSBNotifier watch(&rec);
        watch.setCFRunLoopRef(loop.loop());
        ASSERT_NE(watch.startNotifications(), nullptr);
        // The thread has to be gone before the attach; otherwise the loop could still deliver the
        // reports to the recorder.
        loop.end();
        bus.attach(device);
        bus.detach(device);
    }
    EXPECT_TRUE(rec.entries().empty());
    // AddRef returns the new count: 1 from Create plus this one makes 2. Three rounds with an
    // arrival and a removal each would make it 8 if every report kept a reference.
    EXPECT_EQ(device->AddRef(), 2) << "only the test's reference is left";
    device->Release();
    Vyn::SetUSBDeviceSource(nullptr);
    device->Release();
}

TEST(UsbWatch, VendorAndProductFiltersAreIndependentLists)
{
    struct Case {
        std::vector<uint16_t> vendors, products;
        std::vector<int> reported; // indexes into the devices below
    };
    const uint16_t maker = VynProducts::kUSBVendorId;
    // An empty list lets everything pass, the entries of one list are alternatives, and a device
    // must pass both lists. In the last case the maker's id admits devices 0 and 1, and of these
    // only 0 has product 0x5101; device 2 matches product 0x7777 but fails on its vendor.
    const Case cases[] = {
        {{}, {}, {0, 1, 2}},
        {{maker}, {}, {0, 1}},
        {{}, {0x5102, 0x7777}, {1, 2}},
        {{maker}, {0x5102}, {1}},
        {{0x1111, maker}, {0x5101, 0x7777}, {0}},
    };
    FakeBus bus;
    Vyn::SetUSBDeviceSource(&bus);
    FakeDevice* devices[] = {
        FakeDevice::Create(maker, 0x5101, true, nullptr),
        FakeDevice::Create(maker, 0x5102, true, nullptr),
        FakeDevice::Create(0x2222, 0x7777, true, nullptr),
    };
    for (FakeDevice* d : devices)
        bus.attach(d);
    for (const Case& c : cases) {
        Recorder rec;
        Vyn::BasicUSBNotifier watch(&rec);
        for (uint16_t v : c.vendors)
            watch.addFilterVendorId(v);
        for (uint16_t p : c.products)
            watch.addFilterProductId(p);
        // The devices were attached beforehand, so their reports come inside this call and the
        // entries can be read without a wait or a run loop.
        watch.startNotifications();
        // Keeps the order of the reports, so the comparison below also requires the order in which
        // the devices were attached.
        std::vector<int> got;
        for (const auto& e : rec.entries())
            for (int i = 0; i < 3; ++i)
                if (e.device == devices[i])
                    got.push_back(i);
        EXPECT_EQ(got, c.reported);
    }
    Vyn::SetUSBDeviceSource(nullptr);
    for (FakeDevice* d : devices)
        d->Release();
}

TEST(UsbLibusb, WatchOnAMachineWithoutDevicesReportsNothingAndFailsNothing)
{
    Vyn::SetUSBDeviceSource(nullptr); // the libusb source
    libusb_context* ctx = nullptr;
    // Counts the machine's devices through a context of the test's own. If libusb cannot start,
    // the count stays 0 and the watch is still expected to start.
    const int init = libusb_init(&ctx);
    size_t present = 0;
    if (init == LIBUSB_SUCCESS) {
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(ctx, &list);
        // A negative value is an error code, which would become a huge count if it were converted
        // to size_t directly.
        present = n > 0 ? size_t(n) : 0;
        if (list)
            libusb_free_device_list(list, 1);
        libusb_exit(ctx);
    }
    LoopThread loop;
    Recorder rec;
    {
        Vyn::BasicUSBNotifier watch(&rec);
        watch.addFilterVendorId(VynProducts::kUSBVendorId);
        watch.setCFRunLoopRef(loop.loop());
        EXPECT_NE(watch.startNotifications(), nullptr);
        if (present == 0)
            EXPECT_TRUE(rec.entries().empty());
    }
    // Checked again after the watch has ended, so a report made during its destruction counts too.
    // Reports are allowed only if the machine has devices.
    EXPECT_TRUE(rec.entries().empty() || present > 0);
}

TEST(UsbAbstraction, LookupsAndEndpointsOverTheHandles)
{
    FakeDevice* withPipe = FakeDevice::Create(0x5101, true, nullptr);
    FakeDevice* without = FakeDevice::Create(0x5101, false, nullptr);
    Vyn::AbstractUSB::VynUSB::VynUSBDevice a(withPipe), b(without);
    EXPECT_EQ(a.getVendor(), VynProducts::kUSBVendorId);
    // The device made without the pipe still has one interface, but none of class 255 and subclass
    // 5. The lookup then gives null and does not throw.
    EXPECT_EQ(b.getFirstInterface(255, 5), nullptr);
    EXPECT_EQ(b.getInterfaces().size(), 1u);
    auto itf = a.getFirstInterface(255, 5);
    ASSERT_NE(itf, nullptr);
    EXPECT_EQ(itf->getUSBClass(), 255);
    EXPECT_EQ(itf->getUSBSubClass(), 5);
    auto eps = itf->getEndpoints();
    ASSERT_EQ(eps.size(), 2u);
    // Pipe numbers start at 1 while the list starts at 0; the asynchronous read further down uses
    // pipe 2.
    EXPECT_EQ(eps[0].pipe, 1);
    EXPECT_EQ(eps[0].direction, Vyn::AbstractUSB::USBDirection::Out);
    EXPECT_EQ(eps[1].direction, Vyn::AbstractUSB::USBDirection::In);
    EXPECT_TRUE(eps[1].isBulk);
    EXPECT_EQ(eps[1].maxPacketSize, 512);
    // Interfaces outlive the device object that produced them; exclusive use is one at a time.
    auto second = a.getFirstInterface(255, 5);
    EXPECT_TRUE(itf->takeExclusive());
    // Both objects stand for the same interface of one device, so the second is refused until the
    // first lets go.
    EXPECT_FALSE(second->takeExclusive());
    EXPECT_TRUE(itf->releaseExclusive());
    EXPECT_TRUE(second->takeExclusive());
    EXPECT_TRUE(second->releaseExclusive());
    // A read with an empty completion still starts; closing ends it.
    char buffer[16];
    EXPECT_EQ(itf->takeExclusive(), true);
    EXPECT_EQ(itf->readAsync(2, buffer, sizeof buffer, nullptr), Vyn::AbstractUSB::USBResult::Success);
    // The release comes while buffer is still in scope, so the pending read does not outlast the
    // memory it was given.
    EXPECT_TRUE(itf->releaseExclusive());
    withPipe->Release();
    without->Release();
}

// A write the fake's blocked OUT pipe holds completes once however it ends: the pipe's stall is
// cleared, the interface closes or the cable goes, in every order, with the first let end
// before the next; as on the platform, a clear or a close returns once the completion has run.
TEST(UsbFakeDevice, AHeldWriteCompletesOnceHoweverItEnds)
{
    enum End { Clear, Close, Cable };
    const char* names[] = {"clear", "close", "cable"};
    // Must start in ascending order: next_permutation returns false after the last arrangement, so
    // only a sorted start visits all 3! = 6 orders.
    std::vector<End> order = {Clear, Close, Cable};
    do {
        SCOPED_TRACE(std::string(names[order[0]]) + ", " + names[order[1]] + ", " + names[order[2]]);
        FakeDevice* device = FakeDevice::Create(0x5101, true, nullptr);
        VynUsb_FindInterfaceRequest request{255, 5, kVynUsbDontCare, kVynUsbDontCare};
        IUSBInterfaceIterator* it = nullptr;
        ASSERT_EQ(device->CreateInterfaceIterator(&request, &it), kVynUsbSuccess);
        IUSBInterface* itf = nullptr;
        const bool found = it->Next(&itf);
        // Released before the assertion on found, because a failing ASSERT leaves the test at once
        // and would skip it.
        it->Release();
        ASSERT_TRUE(found);
        ASSERT_EQ(itf->USBInterfaceOpen(), kVynUsbSuccess);
        // Has to come before the write: with the pipe blocked the write stays pending, and the
        // steps below are what end it.
        device->tunnel().setOutBlocked(true);
        struct Record {
            std::mutex m;
            std::condition_variable cv;
            std::vector<VynUsbReturn> results;
        } record;
        // Without captures the lambda converts to the plain function pointer the call takes. Its
        // state travels through the context pointer, so record has to outlive the write.
        const auto done = [](VynUsbReturn r, uint32_t, void* context) {
            auto* rec = static_cast<Record*>(context);
            std::lock_guard<std::mutex> lock(rec->m);
            rec->results.push_back(r);
            rec->cv.notify_all();
        };
        const char zero[4] = {};
        ASSERT_EQ(itf->WritePipeAsync(1, zero, sizeof zero, done, &record), kVynUsbSuccess);
        for (size_t i = 0; i < order.size(); ++i) {
            const End e = order[i];
            if (e == Clear)
                itf->ClearPipeStallBothEnds(1);
            else if (e == Close)
                itf->USBInterfaceClose();
            else
                device->pullCable();
            std::unique_lock<std::mutex> lock(record.m);
            // Pulling the cable does not wait for the completion, so a wait is needed when it is
            // the first step. In the other cases the step itself returns after the completion, or
            // an earlier step has already ended the write.
            if (e == Cable && i == 0) {
                EXPECT_TRUE(record.cv.wait_for(lock, 5s, [&] { return !record.results.empty(); }));
            } else {
                // For the second and third steps the same count shows that ending a finished write
                // again does not complete it twice.
                EXPECT_EQ(record.results.size(), 1u) << names[e] << " returned before the completion ran";
            }
        }
        itf->Release();
        device->Release();
        ASSERT_EQ(record.results.size(), 1u);
        // The first step alone decides the result: cable, clear, close gives kVynUsbNoDevice,
        // while clear, cable, close gives kVynUsbAborted.
        EXPECT_EQ(record.results[0], order[0] == Cable ? kVynUsbNoDevice : kVynUsbAborted);
    } while (std::next_permutation(order.begin(), order.end()));
}

// Handles with fixed answers, for the abstraction's edge cases.
class StubInterface final : public IUSBInterface {
public:
    int32_t AddRef() override { return ++refs; }
    int32_t Release() override
    {
        // The count is copied first, because refs no longer exists after delete this. Objects of
        // this class must therefore come from new.
        const int32_t n = --refs;
        if (n == 0)
            delete this;
        return n;
    }
    // The comma expression stores the answer and then returns 0, the code for success.
    VynUsbReturn GetInterfaceClass(uint8_t* v) override { return *v = 255, 0; }
    VynUsbReturn GetInterfaceNumber(uint8_t* v) override { return *v = 4, 0; }
    VynUsbReturn GetInterfaceProtocol(uint8_t* v) override { return *v = 0, 0; }
    VynUsbReturn GetInterfaceSubClass(uint8_t* v) override { return *v = 5, 0; }
    // The count follows packetSizes, so directions needs at least as many entries. Pipes are
    // numbered from 1 and GetPipeProperties subtracts 1 without a range check.
    VynUsbReturn GetNumEndpoints(uint8_t* v) override { return *v = uint8_t(packetSizes.size()), 0; }
    VynUsbReturn GetPipeProperties(uint8_t pipe, uint8_t* direction, uint8_t* type, uint16_t* maxPacket,
                                   uint8_t* interval) override
    {
        *direction = directions[pipe - 1];
        *type = 2;
        *maxPacket = packetSizes[pipe - 1];
        *interval = 0;
        return 0;
    }
    VynUsbReturn ClearPipeStallBothEnds(uint8_t) override { return 0; }
    // 16 is the code of a stalled pipe, so synchronous transfers start and fail, while the
    // asynchronous ones below are refused at the start with 3, no device.
    VynUsbReturn ReadPipe(uint8_t, void*, uint32_t*, uint32_t, uint32_t) override { return 16; }
    VynUsbReturn WritePipe(uint8_t, const void*, uint32_t, uint32_t, uint32_t) override { return 16; }
    VynUsbReturn ReadPipeAsync(uint8_t, void*, uint32_t, VynUsbAsyncCallback, void*) override { return 3; }
    VynUsbReturn WritePipeAsync(uint8_t, const void*, uint32_t, VynUsbAsyncCallback, void*) override { return 3; }
    VynUsbReturn GetAlternateSetting(uint8_t* v) override { return *v = 0, 0; }
    VynUsbReturn SetAlternateInterface(uint8_t) override { return 0; }
    const void* FindNextAssociatedDescriptor(const void*, uint8_t) override { return nullptr; }
    VynUsbReturn USBInterfaceOpen() override { return 0; }
    VynUsbReturn USBInterfaceClose() override { return 0; }
    std::atomic<int32_t> refs{1};
    std::vector<uint16_t> packetSizes{16384, 512};
    // 0 stands for out and 1 for in, one entry per pipe. The test changes an entry to try a value
    // that is neither.
    std::vector<uint8_t> directions{0, 1};
};

// Release only counts and does not delete, so the object can live on the test's stack. Apart from
// DeviceRequest, which records the request and succeeds, the calls on the device fail and leave
// their output values untouched.
class StubDevice final : public IUSBDevice {
public:
    int32_t AddRef() override { return ++refs; }
    int32_t Release() override { return --refs; }
    VynUsbReturn DeviceRequest(VynUsb_DevRequest* r) override
    {
        requests.push_back(*r);
        return 0;
    }
    VynUsbReturn GetConfigurationIndex(uint8_t*) override { return 1; }
    VynUsbReturn GetDeviceClass(uint8_t*) override { return 1; }
    VynUsbReturn GetDeviceProduct(uint16_t*) override { return 1; }
    VynUsbReturn GetDeviceProtocol(uint8_t*) override { return 1; }
    VynUsbReturn GetDeviceReleaseNumber(uint16_t*) override { return 1; }
    VynUsbReturn GetDeviceSpeed(uint8_t*) override { return 1; }
    VynUsbReturn GetDeviceSubClass(uint8_t*) override { return 1; }
    VynUsbReturn GetDeviceVendor(uint16_t*) override { return 3; }
    VynUsbReturn GetLocationID(uint32_t*) override { return 1; }
    VynUsbReturn GetNumberOfConfigurations(uint8_t*) override { return 1; }
    VynUsbReturn SetConfigurationByIndex(uint8_t) override { return 1; }
    VynUsbReturn USBDeviceOpen() override { return 1; }
    VynUsbReturn USBDeviceClose() override { return 1; }
    VynUsbReturn USBDeviceReset() override { return 1; }
    VynUsbReturn USBGetSerialNumberStringIndex(uint8_t*) override { return 1; }
    VynUsbReturn CreateInterfaceIterator(VynUsb_FindInterfaceRequest*, IUSBInterfaceIterator**) override { return 1; }
    std::atomic<int32_t> refs{1};
    std::vector<VynUsb_DevRequest> requests;
};

TEST(UsbAbstraction, EdgeCasesOfTheWrappers)
{
    StubDevice device;
    Vyn::AbstractUSB::VynUSB::VynUSBDevice wrapped(&device);
    // Lookups raise their texts.
    auto raises = [](const std::function<void()>& f) {
        // Gives the text of a runtime_error, or "nothing" if the call returns normally. An
        // exception of another type passes through and fails the test.
        try {
            f();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("nothing");
    };
    EXPECT_EQ(raises([&] { wrapped.getVendor(); }), "Failed to get device vendor");
    EXPECT_EQ(raises([&] { wrapped.getFirstInterface(255, 5); }), "Unable to create iterator");

    auto* raw = new StubInterface;
    // Adds a reference for the wrapper built next; the stub interface starts with a count of 1
    // from its creation.
    device.AddRef();
    Vyn::AbstractUSB::VynUSB::VynUSBInterface itf{Vyn::AbstractUSB::RefWrapper<IUSBInterface>(raw),
                                                  Vyn::AbstractUSB::RefWrapper<IUSBDevice>(&device)};
    auto eps = itf.getEndpoints();
    ASSERT_EQ(eps.size(), 2u);
    EXPECT_EQ(eps[0].maxPacketSize, 1024) << "16384 is listed divided by 16";
    EXPECT_EQ(eps[1].maxPacketSize, 512);
    // Changed after the wrapper was built, so this also shows that getEndpoints asks the interface
    // again on a later call. The value 2 is no direction and raises an error.
    raw->directions[1] = 2;
    EXPECT_EQ(raises([&] { itf.getEndpoints(); }), "Failed to get USB direction");
    // A class request to this interface.
    uint8_t data[2] = {0, 0};
    EXPECT_EQ(itf.controlRequest(Vyn::AbstractUSB::USBDirection::In, 3, data, 2), Vyn::AbstractUSB::USBResult::Success);
    ASSERT_EQ(device.requests.size(), 1u);
    EXPECT_EQ(device.requests[0].bmRequestType, 0xA1);
    EXPECT_EQ(device.requests[0].bRequest, 3);
    // The index names the interface the request is for: 4 is what StubInterface gives as its
    // interface number.
    EXPECT_EQ(device.requests[0].wIndex, 4);
    EXPECT_EQ(device.requests[0].wLength, 2);
    EXPECT_EQ(device.requests[0].completionTimeout, 1000u);
    // A refused start leaves no completion behind; a stalled pipe is a failure.
    bool ran = false;
    // ReadPipeAsync refuses with 3, so the caller learns of the failure from the return value
    // alone and must not wait for the completion.
    EXPECT_EQ(itf.readAsync(2, data, 2, [&](Vyn::AbstractUSB::USBResult, size_t) { ran = true; }),
              Vyn::AbstractUSB::USBResult::Failure);
    EXPECT_FALSE(ran);
    EXPECT_EQ(itf.write(1, data, 2), Vyn::AbstractUSB::USBResult::Failure);
}

} // namespace
