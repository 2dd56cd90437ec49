// A simulated bus with one Qt Xmega notifier watching the plain newer-controller switchers, a
// delegate that records what it hears, and a helper that runs work on a worker thread while the
// test thread serves arrivals, removals and timers (blocking reboots wait on that thread).
#pragma once

#include "LegacyQtLoop.h"
#include "LegacyUSBTestClock.h"
#include "QtXmegaUSBNotifier.h"
#include "SimXmegaDevice.h"
#include "VynProducts.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

struct RecordingDelegate : QtXmegaUSBNotifier<XmegaUSBDevice>::Delegate {
    void onDeviceAdded(const QtXmegaUSBDevice<XmegaUSBDevice>& h) override { added.push_back(h.uuid()); }
    void onDeviceRebooted(const QtXmegaUSBDevice<XmegaUSBDevice>& h) override { rebooted.push_back(h.uuid()); }
    void onDeviceRemoved(const QtXmegaUSBDevice<XmegaUSBDevice>& h) override { removed.push_back(h.uuid()); }
    std::vector<XmegaUSBDevice::UUID> added, rebooted, removed;
};

// Watches the plain switcher list and any further product given, made as plain devices.
class WatchedProducts : public XmegaUSBNotifierTemplate<XmegaUSBDevice> {
public:
    explicit WatchedProducts(uint16_t extra)
    {
        const XmegaDeviceSpec* rows = nullptr;
        int count = 0;
        IxorSwitcherXmegaUSBNotifier::GetIxorSwitcherSpecs(rows, count);
        addSpecs(rows, count);
        if (extra)
            addSpec({VynProducts::kUSBVendorId, extra, &XmegaUSBDevice::createInstance});
    }
};

struct XmegaRig {
    XmegaRig()
    {
        LegacyApp();
        Vyn::SetUSBDeviceSource(&bus);
        notifier->setDelegate(&delegate);
    }
    ~XmegaRig()
    {
        notifier->setDelegate(nullptr);
        notifier->release();
        PumpUntil([] { return false; }, 20); // deferred deletions
        Vyn::SetUSBDeviceSource(nullptr);
    }
    bool start(uint16_t extraProduct = 0) { return notifier->startWatching(new WatchedProducts(extraProduct)); }
    // Plugs a device in and waits until it is reported.
    sim::SimXmegaDevice* plug(const sim::SimXmegaState& state)
    {
        auto* d = sim::SimXmegaDevice::Create(state);
        const size_t before = delegate.added.size();
        bus.attach(d);
        d->Release();
        PumpUntil([&] { return delegate.added.size() > before; });
        return d;
    }
    static XmegaUSBDevice::UUID uuidOf(const sim::SimXmegaState& s)
    {
        XmegaUSBDevice::UUID u;
        std::memcpy(u.bytes, s.uuid, 16);
        return u;
    }
    // The device now on the bus for this rig (the latest successor after reboots).
    sim::SimXmegaDevice* current(sim::SimXmegaDevice* first) const
    {
        auto* s = bus.latestSuccessor();
        return s ? static_cast<sim::SimXmegaDevice*>(s) : first;
    }
    // Runs `work` on a worker thread while this thread serves its loops; false on a time-out.
    bool onWorker(const std::function<void()>& work, int ms = 20000)
    {
        std::atomic<bool> done{false};
        std::thread t([&] {
            work();
            done = true;
        });
        const bool finished = PumpUntil([&] { return done.load(); }, ms);
        t.join();
        return finished;
    }

    LegacyUSBTestClock clock;
    sim::SimControlBus bus;
    RecordingDelegate delegate;
    QtXmegaUSBNotifier<XmegaUSBDevice>* notifier = new QtXmegaUSBNotifier<XmegaUSBDevice>;
};
