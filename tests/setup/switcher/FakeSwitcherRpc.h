// An in-process RPC device answering the switcher's services from the simulated unit's service
// table (sim::ServeSwitcherRpc), with transport faults the test scripts: time-outs, a processor
// that is not ready, refused services. Replies are handed out as the real transport does
// (VeskoOSRPC::Messages::DistributePayload): a payload too short for the outputs is status 12.
#pragma once

#include "StreamingRpcDevice.h"
#include "SwitcherRpcServices.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

// Records every request before deciding its fate, so tests can also inspect the ones that time out
// or are refused. Answers depend on the public state, which a test may change between calls.
class FakeSwitcherRpc : public VeskoOSRPC::RpcDevice {
public:
    bool powerOnDevice() override { return true; }
    bool powerOffDevice() override { return true; }
    bool isReady() override
    {
        // Counted before the throw, so polls that end in an exception show up too.
        ++readyChecks;
        if (readyThrows)
            throw VeskoOSRPC::RpcRequestIncompatibleException();
        return ready;
    }
    int openService(const std::string& name, uint32_t wait) override
    {
        // Name and wait are noted even for a service that is then refused with -1.
        opens.push_back(name);
        lastOpenWait = wait;
        if (!sim::IsSwitcherRpcService(name)
            || std::count(state.refusedServices.begin(), state.refusedServices.end(), name))
            return -1;
        // The handle is the position in kServices plus 7, so USBDeviceAccess gets 8.
        // sendServiceRequest reverses this, which is why the list must not change while handles
        // are in use.
        const int handle = kFirstHandle + int(std::distance(kServices.begin(), std::find(kServices.begin(), kServices.end(), name)));
        return handle;
    }
    bool closeHandle(int handle) override
    {
        closed.push_back(handle);
        return true;
    }
    uint32_t sendServiceRequest(int handle, uint32_t request, const void* input, size_t inputLength, void* output,
                                size_t outputLength, MemoryDescriptor* descriptors, uint32_t count) override
    {
        sim::RpcRequestRecord r;
        const int index = handle - kFirstHandle;
        // A handle outside the table is recorded as "?" instead of reading past the list.
        r.service = index >= 0 && index < int(kServices.size()) ? kServices[size_t(index)] : std::string("?");
        r.code = request;
        const auto* in = static_cast<const uint8_t*>(input);
        // Input and sent descriptors are copied, because the caller's buffers need not outlive the
        // call.
        r.input.assign(in, in + inputLength);
        r.outputLength = outputLength;
        for (uint32_t i = 0; i < count; ++i) {
            if (descriptors[i].toDevice) {
                const auto* d = static_cast<const uint8_t*>(descriptors[i].data);
                r.sentDescriptors.emplace_back(d, d + descriptors[i].length);
            }
            if (descriptors[i].fromDevice)
                r.receiveDescriptorLengths.push_back(descriptors[i].length);
        }
        requests.push_back(r);
        // The key joins name and code, as in "PanelSettings:3"; "*" times out every request. This
        // comes before the service table is asked, so a timed-out request gets no answer from it.
        if (timeouts.count(r.service + ":" + std::to_string(request)) || timeouts.count("*"))
            throw VeskoOSRPC::RpcRequestTimedOutException();
        const sim::RpcAnswer a = sim::ServeSwitcherRpc(state, r);
        if (a.status)
            return a.status;
        if (!VeskoOSRPC::Messages::DistributePayload(a.payload, output, outputLength, descriptors, count))
            return VeskoOSRPC::Messages::kResultShortReply;
        return 0;
    }
    int registerHandle(int handle) override { return handle; }
    void withTimeout(uint32_t ms) override { timeoutMs = ms; }
    uint16_t getProductId() override { return 0x5105; }
    uint16_t getVendorId() override { return 0x3A7C; }

    // The requests of one service, and only their codes.
    std::vector<uint32_t> codes(const std::string& service) const
    {
        std::vector<uint32_t> out;
        for (const auto& r : requests)
            if (r.service == service)
                out.push_back(r.code);
        return out;
    }

    static constexpr int kFirstHandle = 7;
    // The order defines the handles. A name that passes the service check but is missing here
    // would get handle 10 and be recorded as "?".
    const std::vector<std::string> kServices{"SystemProperties", "USBDeviceAccess", "PanelSettings"};

    sim::SwitcherRpcState state;
    std::vector<sim::RpcRequestRecord> requests;
    std::vector<std::string> opens;
    std::vector<int> closed;
    std::set<std::string> timeouts; // "service:code", or "*"
    bool ready = true;
    bool readyThrows = false;
    int readyChecks = 0;
    uint32_t lastOpenWait = 0;
    uint32_t timeoutMs = 0;
};
