// A simulated streaming controller whose messages the simulated "DeviceAccess" service answers,
// and the RPC device over it, for the device-access tests.
#pragma once

#include "LegacyUSBTestClock.h"
#include "SimDeviceAccessService.h"
#include "SimXmegaDevice.h"
#include "StreamingRpcDevice.h"
#include "StreamingXmegaUSBDevice.h"
#include "VynProducts.h"

#include <memory>

// The responder captures the shared pointer by value, so the service lives at least as long as the
// responder that calls it.
inline void ServeDeviceAccess(sim::SimStreamingXmegaDevice* device, std::shared_ptr<sim::SimDeviceAccessService> service)
{
    device->setResponder([service](const sim::Bytes& m) { return service->serve(m); });
}

struct RpcDeviceRig {
    explicit RpcDeviceRig(sim::SimDeviceAccessState::Kind kind = sim::SimDeviceAccessState::Kind::Switcher)
    {
        sim::SimXmegaState s;
        s.vendorId = VynProducts::kUSBVendorId;
        s.productId = 0x6311;
        simDevice = sim::SimStreamingXmegaDevice::Create(s);
        sim::SimDeviceAccessState st;
        st.kind = kind;
        service = std::make_shared<sim::SimDeviceAccessService>(st);
        ServeDeviceAccess(simDevice, service);
        usb = StreamingXmegaUSBDevice::createInstance(simDevice);
        rpc = std::make_shared<VeskoOSRPC::StreamingRpcDevice>(usb);
    }
    // Tears down in the reverse order of construction. The explicit resets matter because members
    // are destroyed after this body, which would otherwise drop the simulator's reference while
    // the rig still held both objects built on it.
    ~RpcDeviceRig()
    {
        rpc.reset();
        usb.reset();
        simDevice->Release();
    }
    sim::SimDeviceAccessState state() const { return service->state(); }
    // Changes a copy of the service state and writes it back whole, so f must take its argument by
    // reference or its change is lost. Anything the service changes between the two calls is
    // overwritten.
    template <typename F>
    void edit(F&& f)
    {
        auto s = service->state();
        f(s);
        service->setState(s);
    }

    LegacyUSBTestClock clock;
    sim::SimStreamingXmegaDevice* simDevice = nullptr;
    std::shared_ptr<sim::SimDeviceAccessService> service;
    std::shared_ptr<StreamingXmegaUSBDevice> usb;
    std::shared_ptr<VeskoOSRPC::StreamingRpcDevice> rpc;
};
