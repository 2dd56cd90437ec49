// libusb's real Linux backend against the tunnel device model in umockdev's emulated sysfs and
// usbfs: arrival and removal, filters, descriptors, transfers, and a tunnel to the simulated
// switcher's USB face. Runs under umockdev-wrapper.
#include "AbstractUSB.h"
#include "LibusbUSB.h"
#include "SimUSBSwitcher.h"
#include "UmockdevUSB.h"
#include "USBTunnel.h"
#include "VynProducts.h"
#include "VynUSB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;
using namespace Vyn::USB;

namespace {

class Recorder : public BasicUSBDelegate {
public:
    void onDeviceAdded(IUSBDevice* d) override { add(true, d); }
    void onDeviceRemoved(IUSBDevice* d) override { add(false, d); }
    struct Entry {
        bool added;
        IUSBDevice* device;
        std::thread::id thread;
    };
    std::vector<Entry> entries()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    bool waitFor(size_t n, std::chrono::milliseconds t = 5s)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, t, [&] { return entries_.size() >= n; });
    }

private:
    void add(bool added, IUSBDevice* d)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back({added, d, std::this_thread::get_id()});
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Entry> entries_;
};

class LoopThread {
public:
    LoopThread()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        thread_ = std::thread([this] {
            {
                std::lock_guard<std::mutex> l(mutex_);
                loop_ = CFRunLoopGetCurrent();
                changed_.notify_all();
            }
            CFRunLoopRun();
        });
        changed_.wait(lock, [&] { return loop_ != nullptr; });
    }
    ~LoopThread()
    {
        CFRunLoopPerformFunction(loop_, [](void*) { CFRunLoopStop(CFRunLoopGetCurrent()); }, nullptr);
        thread_.join();
    }
    CFRunLoopRef loop() const { return loop_; }
    std::thread::id id() const { return thread_.get_id(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    CFRunLoopRef loop_ = nullptr;
    std::thread thread_;
};

// Watches the maker's devices, reporting on the loop's thread; those present are reported at once.
void StartMakersWatch(Vyn::BasicUSBNotifier& watch, const LoopThread& loop)
{
    watch.addFilterVendorId(VynProducts::kUSBVendorId);
    watch.setCFRunLoopRef(loop.loop());
    ASSERT_NE(watch.startNotifications(), nullptr);
}

class UmockdevTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(umock::PreloadMissing().empty()) << umock::PreloadMissing();
        Vyn::SetUSBDeviceSource(nullptr);
        testbed = umockdev_testbed_new();
    }
    void TearDown() override
    {
        devices.clear();
        if (testbed)
            g_object_unref(testbed);
    }
    umock::UsbDevice& Add(uint16_t vendor, uint16_t product, int devnum)
    {
        devices.emplace_back(new umock::UsbDevice(testbed, vendor, product, devnum,
                                                  [this](uint16_t port) -> Vyn::Loopback::TunnelPeer* {
                                                      return port == 4242 ? &sw : nullptr;
                                                  }));
        EXPECT_TRUE(devices.back()->attached());
        return *devices.back();
    }

    UMockdevTestbed* testbed = nullptr;
    sim::SimUSBSwitcher sw;
    std::vector<std::unique_ptr<umock::UsbDevice>> devices;
};

TEST_F(UmockdevTest, ArrivalRemovalFiltersDescriptorsAndTransfers)
{
    const uint16_t maker = VynProducts::kUSBVendorId;
    Add(maker, 0x5101, 2);
    Add(0x1234, 0x5101, 3); // a foreign device with one of our product ids
    LoopThread loop;
    Recorder rec;
    auto watch = std::make_unique<Vyn::BasicUSBNotifier>(&rec);
    watch->addFilterVendorId(maker);
    watch->addFilterProductId(0x5101);
    watch->addFilterProductId(0x5102);
    watch->setCFRunLoopRef(loop.loop());
    ASSERT_NE(watch->startNotifications(), nullptr);
    auto e = rec.entries();
    ASSERT_EQ(e.size(), 1u) << "the maker's device, reported inside startNotifications";
    EXPECT_EQ(e[0].thread, std::this_thread::get_id());
    EXPECT_EQ(devices[1]->requests(), 0) << "the foreign device was opened";
    IUSBDevice* d = e[0].device;
    uint16_t v = 0, p = 0;
    EXPECT_EQ(d->GetDeviceVendor(&v), 0u);
    EXPECT_EQ(d->GetDeviceProduct(&p), 0u);
    EXPECT_EQ(v, maker);
    EXPECT_EQ(p, 0x5101);
    uint8_t configs = 0, index = 9;
    EXPECT_EQ(d->GetNumberOfConfigurations(&configs), 0u);
    EXPECT_EQ(configs, 1);
    EXPECT_EQ(d->GetConfigurationIndex(&index), 1u);
    EXPECT_EQ(d->SetConfigurationByIndex(1), 14u);
    uint32_t location = 0;
    EXPECT_EQ(d->GetLocationID(&location), 0u);
    EXPECT_EQ(location >> 24, 1u);
    EXPECT_EQ(GetSerialNumber(*d), u"umock-serial");

    // The interface, its pipes, a control request and bulk transfers both ways.
    Vyn::AbstractUSB::VynUSB::VynUSBDevice dev(d);
    EXPECT_EQ(dev.getInterfaces().size(), 1u);
    auto itf = dev.getFirstInterface(255, 5);
    ASSERT_NE(itf, nullptr);
    auto eps = itf->getEndpoints();
    ASSERT_EQ(eps.size(), 2u);
    EXPECT_EQ(eps[1].direction, Vyn::AbstractUSB::USBDirection::In);
    EXPECT_EQ(eps[1].maxPacketSize, 512);
    ASSERT_TRUE(itf->takeExclusive());
    EXPECT_EQ(itf->controlRequest(Vyn::AbstractUSB::USBDirection::Out, 1, nullptr, 0),
              Vyn::AbstractUSB::USBResult::Success);
    uint8_t version[2] = {2, 0};
    EXPECT_EQ(itf->controlRequest(Vyn::AbstractUSB::USBDirection::Out, 3, version, 2),
              Vyn::AbstractUSB::USBResult::Success);
    EXPECT_EQ(devices[0]->tunnel().version(), 2);
    const uint8_t open[] = {0, 1, 0, 1, 0, 1, 0x10, 0x92}; // stream 1 to port 4242
    EXPECT_EQ(itf->write(1, open, sizeof open), Vyn::AbstractUSB::USBResult::Success);
    // The answer (opened, then the device's grant) comes back on a synchronous read...
    uint8_t in[64];
    auto r = itf->read(2, in, sizeof in);
    ASSERT_EQ(r.first, Vyn::AbstractUSB::USBResult::Success);
    ASSERT_GE(r.second, 4u);
    EXPECT_EQ(in[0], 2);
    // ...and an asynchronous one completes on the run loop thread; closing cancels one in flight.
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<Vyn::AbstractUSB::USBResult, std::thread::id>> done;
    auto record = [&](Vyn::AbstractUSB::USBResult res, size_t) {
        std::lock_guard<std::mutex> l(m);
        done.emplace_back(res, std::this_thread::get_id());
        cv.notify_all();
    };
    devices[0]->tunnel().injectRaw({3, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(itf->readAsync(2, in, sizeof in, record), Vyn::AbstractUSB::USBResult::Success);
    {
        std::unique_lock<std::mutex> l(m);
        ASSERT_TRUE(cv.wait_for(l, 5s, [&] { return done.size() == 1; }));
        EXPECT_EQ(done[0].first, Vyn::AbstractUSB::USBResult::Success);
        EXPECT_EQ(done[0].second, loop.id());
    }
    ASSERT_EQ(itf->readAsync(2, in, sizeof in, record), Vyn::AbstractUSB::USBResult::Success);
    EXPECT_TRUE(itf->releaseExclusive());
    {
        std::unique_lock<std::mutex> l(m);
        ASSERT_TRUE(cv.wait_for(l, 5s, [&] { return done.size() == 2; }));
        EXPECT_EQ(done[1].first, Vyn::AbstractUSB::USBResult::Aborted);
    }
    EXPECT_GE(devices[0]->discards(), 1);
    itf.reset();

    // A busy interface gives 5.
    devices[0]->setBusy(true);
    auto busy = dev.getFirstInterface(255, 5);
    EXPECT_FALSE(busy->takeExclusive());
    devices[0]->setBusy(false);
    busy.reset();

    // A later arrival on the run loop's thread; the removal once.
    Add(maker, 0x5102, 4);
    ASSERT_TRUE(rec.waitFor(2));
    e = rec.entries();
    EXPECT_TRUE(e[1].added);
    EXPECT_EQ(e[1].thread, loop.id());
    devices[2]->remove();
    ASSERT_TRUE(rec.waitFor(3));
    e = rec.entries();
    EXPECT_FALSE(e[2].added);
    EXPECT_EQ(e[2].device, e[1].device);
    EXPECT_EQ(e[2].thread, loop.id());
    watch.reset();
    EXPECT_EQ(rec.entries().size(), 3u);
}

// The emulated device can go while a program still holds its node open (its tunnel is let go
// later, on a thread of its own): what the program asks from then on fails as from a device
// that has gone, and never reaches the device object.
TEST_F(UmockdevTest, ANodeStillOpenAfterItsDeviceWentAnswersNoDevice)
{
    Add(VynProducts::kUSBVendorId, 0x5101, 2);
    LoopThread loop;
    Recorder rec;
    Vyn::BasicUSBNotifier watch(&rec);
    StartMakersWatch(watch, loop);
    ASSERT_EQ(rec.entries().size(), 1u);
    Vyn::AbstractUSB::VynUSB::VynUSBDevice dev(rec.entries()[0].device);
    auto itf = dev.getFirstInterface(255, 5);
    ASSERT_NE(itf, nullptr);
    devices.clear();
    EXPECT_FALSE(itf->takeExclusive());
    EXPECT_NE(itf->controlRequest(Vyn::AbstractUSB::USBDirection::Out, 1, nullptr, 0),
              Vyn::AbstractUSB::USBResult::Success);
    uint8_t in[64];
    EXPECT_NE(itf->readAsync(2, in, sizeof in, nullptr), Vyn::AbstractUSB::USBResult::Success);
    itf.reset();
}

TEST_F(UmockdevTest, TunnelOverLibusbReachesTheSwitchersUsbFace)
{
    auto& device = Add(VynProducts::kUSBVendorId, 0x5101, 2);
    LoopThread loop;
    Recorder rec;
    Vyn::BasicUSBNotifier watch(&rec);
    watch.addFilterVendorId(VynProducts::kUSBVendorId);
    watch.setCFRunLoopRef(loop.loop());
    watch.startNotifications();
    ASSERT_EQ(rec.entries().size(), 1u);
    std::mutex m;
    std::condition_variable cv;
    int closed = 0;
    auto tunnel = Vyn::USBTunnel::getTunnel(
        std::unique_ptr<Vyn::AbstractUSB::AbstractUSBDevice>(
            new Vyn::AbstractUSB::VynUSB::VynUSBDevice(rec.entries()[0].device)),
        [&](uint16_t) {
            std::lock_guard<std::mutex> l(m);
            ++closed;
            cv.notify_all();
        },
        nullptr);
    auto opened = tunnel->openTCPConnection(1, 4242);
    ASSERT_EQ(opened.first, Vyn::USBTunnel::OperationResult::Success);
    ASSERT_EQ(opened.second, 0);
    const sim::Bytes dump = sw.InitialStateStream();
    std::vector<char> got;
    std::vector<char> buffer(65536);
    while (got.size() < dump.size()) {
        auto r = tunnel->read(1, buffer.data(), buffer.size());
        ASSERT_EQ(r.first, Vyn::USBTunnel::OperationResult::Success);
        got.insert(got.end(), buffer.begin(), buffer.begin() + long(r.second));
    }
    EXPECT_TRUE(std::equal(dump.begin(), dump.end(), got.begin()));
    EXPECT_EQ(tunnel->write(1, "\x00\x08\x00\x00" "DCut", 8), Vyn::USBTunnel::OperationResult::Success);
    ASSERT_TRUE(sw.WaitUntil([&] { return sw.atomCount(sim::FourCC("DCut")) == 1; }, 5s));
    // Pulling the device ends the stream once.
    device.remove();
    std::unique_lock<std::mutex> l(m);
    ASSERT_TRUE(cv.wait_for(l, 5s, [&] { return closed > 0; }));
    l.unlock();
    tunnel.reset();
    EXPECT_EQ(closed, 1);
}

// The last reference to a device can go on the libusb event thread: a read still in flight when
// the watch, the run loop's thread and every user have gone holds the interface, and its
// completion, dropped with the dead run loop, lets go of it there. The context then ends once
// the event thread is out of libusb, and nothing touches the loop after it has gone.
TEST_F(UmockdevTest, TheLastDeviceReleasedOnTheEventThreadEndsItsContextSafely)
{
    auto& device = Add(VynProducts::kUSBVendorId, 0x5101, 2);
    static uint8_t in[64]; // libusb fills it after every object of the test has let go
    const int loopsBefore = Vyn::USB::LibusbEventLoopsForTesting();
    IUSBInterface* itf = nullptr;
    {
        LoopThread loop;
        Recorder rec;
        Vyn::BasicUSBNotifier watch(&rec);
        StartMakersWatch(watch, loop);
        ASSERT_EQ(rec.entries().size(), 1u);
        EXPECT_EQ(Vyn::USB::LibusbEventLoopsForTesting(), loopsBefore + 1);
        IUSBDevice* d = rec.entries()[0].device;
        VynUsb_FindInterfaceRequest request{255, 5, kVynUsbDontCare, kVynUsbDontCare};
        IUSBInterfaceIterator* it = nullptr;
        ASSERT_EQ(d->CreateInterfaceIterator(&request, &it), kVynUsbSuccess);
        ASSERT_TRUE(it->Next(&itf));
        it->Release();
        ASSERT_EQ(itf->USBInterfaceOpen(), kVynUsbSuccess);
        ASSERT_EQ(itf->ReadPipeAsync(2, in, sizeof in, nullptr, nullptr), kVynUsbSuccess);
    }
    // Watch and run loop gone: the read's reference is the interface's last, and the interface
    // holds the device's last, which holds the event loop's last.
    itf->Release();
    device.remove(); // the read fails, on the event thread
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (Vyn::USB::LibusbEventLoopsForTesting() != loopsBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms); // polled: the context ends on a thread nobody joins
    EXPECT_EQ(Vyn::USB::LibusbEventLoopsForTesting(), loopsBefore);
}

// One asynchronous read and what its completion was given, and on which thread.
struct ReadRecord {
    static void Done(VynUsbReturn result, uint32_t bytes, void* context)
    {
        auto* r = static_cast<ReadRecord*>(context);
        std::lock_guard<std::mutex> lock(r->mutex);
        ++r->calls;
        r->result = result;
        r->bytes = bytes;
        r->thread = std::this_thread::get_id();
        r->changed.notify_all();
    }
    bool waitForCall()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return calls > 0; });
    }
    int count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    VynUsbReturn result = kVynUsbSuccess;
    uint32_t bytes = 0;
    std::thread::id thread;
    uint8_t buffer[64] = {};
};

// A read the platform accepted completes once however it ends: the device answers, the device
// goes, its interface closes, or its pipe's stall is cleared (which ends what is in flight), in
// every order, back to back or with the first let end before the next, and with the run loop
// alive or its thread gone before the read ends. With that thread gone, a close or a clear
// returns only once the read's completion has run.
TEST_F(UmockdevTest, APendingReadCompletesOnceHoweverItEnds)
{
    // Keeps libusb's device monitor open while the cases' contexts come and go: umockdev aborts
    // when a uevent meets a monitor socket that is being closed.
    Vyn::BasicUSBNotifier monitor;
    monitor.addFilterVendorId(0x0001);
    ASSERT_NE(monitor.startNotifications(), nullptr);
    enum End { Answer, Removal, Close, Cancel };
    const char* names[] = {"answer", "removal", "close", "cancel"};
    // The device's removal, the close and the cancel in every order, each also after the answer.
    std::vector<std::vector<End>> orders;
    std::vector<End> ends = {Removal, Close, Cancel};
    do {
        orders.push_back(ends);
        std::vector<End> answered = {Answer};
        answered.insert(answered.end(), ends.begin(), ends.end());
        orders.push_back(answered);
    } while (std::next_permutation(ends.begin(), ends.end()));
    auto expected = [](End e) { return e == Answer ? kVynUsbSuccess : e == Removal ? kVynUsbNoDevice : kVynUsbAborted; };
    std::vector<std::unique_ptr<ReadRecord>> records; // until every read has ended
    int devnum = 2;
    for (const auto& order : orders) {
        for (bool loopGone : {false, true}) {
            for (bool paced : {false, true}) {
                std::string name;
                for (End e : order)
                    name += std::string(name.empty() ? "" : ", ") + names[e];
                SCOPED_TRACE(name + (loopGone ? "; the run loop's thread gone first" : "") +
                             (paced ? "; the first let end" : "; back to back"));
                umock::UsbDevice& device = Add(VynProducts::kUSBVendorId, 0x5101, devnum++);
                auto loop = std::make_unique<LoopThread>();
                const std::thread::id loopThread = loop->id();
                Recorder rec;
                auto watch = std::make_unique<Vyn::BasicUSBNotifier>(&rec);
                StartMakersWatch(*watch, *loop);
                ASSERT_EQ(rec.entries().size(), 1u);
                VynUsb_FindInterfaceRequest request{255, 5, kVynUsbDontCare, kVynUsbDontCare};
                IUSBInterfaceIterator* it = nullptr;
                ASSERT_EQ(rec.entries()[0].device->CreateInterfaceIterator(&request, &it), kVynUsbSuccess);
                IUSBInterface* itf = nullptr;
                const bool found = it->Next(&itf);
                it->Release();
                ASSERT_TRUE(found);
                ASSERT_EQ(itf->USBInterfaceOpen(), kVynUsbSuccess);
                records.emplace_back(new ReadRecord);
                ReadRecord& read = *records.back();
                ASSERT_EQ(itf->ReadPipeAsync(2, read.buffer, sizeof read.buffer, &ReadRecord::Done, &read),
                          kVynUsbSuccess);
                if (loopGone) {
                    // The interface keeps the device, and the device its libusb context.
                    watch.reset();
                    loop.reset();
                }
                for (size_t i = 0; i < order.size(); ++i) {
                    switch (order[i]) {
                    case Answer:
                        device.tunnel().injectRaw({3, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0});
                        break;
                    case Removal:
                        device.remove();
                        break;
                    case Close:
                        itf->USBInterfaceClose();
                        break;
                    case Cancel:
                        itf->ClearPipeStallBothEnds(2);
                        break;
                    }
                    if (loopGone && (order[i] == Close || order[i] == Cancel)) {
                        EXPECT_EQ(read.count(), 1) << names[order[i]] << " returned before the completion ran";
                    }
                    if (paced && i == 0) {
                        ASSERT_TRUE(read.waitForCall()) << names[order[0]] << " did not end the read";
                        EXPECT_EQ(read.result, expected(order[0]));
                        EXPECT_EQ(read.bytes, order[0] == Answer ? 12u : 0u);
                    }
                }
                ASSERT_TRUE(read.waitForCall());
                watch.reset();
                loop.reset(); // a completion still queued there runs or is dropped by now
                itf->Release();
                std::lock_guard<std::mutex> lock(read.mutex);
                EXPECT_EQ(read.calls, 1);
                bool known = false;
                for (End e : order)
                    known = known || read.result == expected(e);
                EXPECT_TRUE(known) << "result " << read.result;
                if (!loopGone) {
                    EXPECT_EQ(read.thread, loopThread);
                }
            }
        }
    }
    // Nothing came late: every interface has gone, and with it every transfer.
    for (auto& r : records)
        EXPECT_EQ(r->count(), 1);
}

// Where libusb reports no hot-plug events the watch enumerates once a second.
TEST_F(UmockdevTest, WithoutHotplugTheWatchEnumeratesEverySecond)
{
    Vyn::USB::SetLibusbHotplugAllowed(false);
    LoopThread loop;
    Recorder rec;
    {
        Vyn::BasicUSBNotifier watch(&rec);
        watch.setCFRunLoopRef(loop.loop());
        ASSERT_NE(watch.startNotifications(), nullptr);
        EXPECT_TRUE(rec.entries().empty());
        auto& device = Add(VynProducts::kUSBVendorId, 0x5101, 5);
        ASSERT_TRUE(rec.waitFor(1, 4s));
        EXPECT_TRUE(rec.entries()[0].added);
        EXPECT_EQ(rec.entries()[0].thread, loop.id());
        device.remove();
        ASSERT_TRUE(rec.waitFor(2, 4s));
        EXPECT_FALSE(rec.entries()[1].added);
    }
    Vyn::USB::SetLibusbHotplugAllowed(true);
    EXPECT_EQ(rec.entries().size(), 2u);
}

} // namespace
