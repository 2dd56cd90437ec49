// A loopback USB bus for tests: fake devices (the handles of VynUSB.h) whose tunnel interface is
// served by a model of the device's side of the tunnel wire protocol, and a bus that reports them
// to watches.
//
// The model (LoopbackTunnel) reads the host's messages most significant byte first, answers least
// significant byte first, grants and checks tokens, speaks version 2 with the fallback to 1, checks
// the zero-length-packet rules and records every OUT transfer. Connections to a TCP port end in a
// TunnelPeer (the simulated switcher's USB face, a TCP forwarder); a test connection of kind 1
// echoes. Fault switches: IN reads cut at chosen stream offsets, raw bytes injected into the IN
// stream, payload sent beyond the host's grants, version 2 refused, a stalled or a blocked OUT
// pipe, the device disappearing.
//
// Version-1 mode (the Ferry Link's side): version 2 is refused, each device message goes in a USB
// transfer of its own and its payload in the transfers that follow (split into smaller ones on
// request), each ended by a short packet or a zero-length packet after whole packets. An IN read
// smaller than what the transfer still holds and not a whole number of packets fails, as the
// bus's overflow does, and is counted. Raw injected bytes form one transfer.
//
// Threads: each device has one thread that processes OUT transfers in order and delivers every
// asynchronous completion; peers are called on it (and on the caller's thread of pullCable),
// never with the model's lock held.
#pragma once

#include "VynUSB.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Vyn {
namespace Loopback {

class LoopbackTunnel;

// The device's end of the streams. Called without any model lock held; it may call the model's
// device-side operations (deliver, closeFromDevice) from within.
class TunnelPeer {
public:
    virtual ~TunnelPeer() = default;
    // A stream to `port` is being opened; false refuses it.
    virtual bool onOpen(LoopbackTunnel* tunnel, uint16_t streamId, uint16_t port) = 0;
    // Bytes the host wrote to the stream.
    virtual void onData(LoopbackTunnel* tunnel, uint16_t streamId, const char* data, size_t length) = 0;
    // The host closed the stream, or the tunnel went away.
    virtual void onClosed(LoopbackTunnel* tunnel, uint16_t streamId) = 0;
};

using Bytes = std::vector<uint8_t>;

class FakeDevice;

// A further interface of a fake device (DFU, product host, streaming), numbered from 1 in the
// order added. Its calls come on the caller's thread; the face does its own locking.
class InterfaceFace {
public:
    struct Pipe {
        uint8_t direction = 0; // 0 OUT, 1 IN
        uint8_t transferType = 2; // bulk
        uint16_t maxPacketSize = 512;
    };
    virtual ~InterfaceFace() = default;
    virtual uint8_t interfaceClass() const = 0;
    virtual uint8_t interfaceSubClass() const = 0;
    virtual uint8_t interfaceProtocol() const = 0;
    // The class descriptors that follow the interface descriptor, back to back.
    virtual Bytes classDescriptors() const { return {}; }
    virtual std::vector<Pipe> pipes() const { return {}; }
    // A control request whose recipient is this interface: the VynUsbReturn; sets wLenDone.
    virtual uint32_t control(USB::VynUsb_DevRequest& request) = 0;
    // Pipe numbers count from 1 over pipes().
    virtual uint32_t writePipe(uint8_t pipe, const uint8_t* data, uint32_t size);
    virtual uint32_t readPipe(uint8_t pipe, uint8_t* data, uint32_t* size, uint32_t timeoutMs);
    // The device was reset from the host.
    virtual void reset() {}
};

// The device side of the tunnel protocol for one fake device.
class LoopbackTunnel {
public:
    static constexpr uint16_t kMaxPacketSize = 512;
    static constexpr uint16_t kRefusedError = 1;

    // One host message as the model decoded it.
    struct HostMessage {
        uint16_t type = 0;
        uint16_t connection = 0;
        uint16_t connectionType = 0;
        uint16_t port = 0;
        uint64_t length = 0; // payload length
        uint64_t tokens = 0;
        uint8_t testKind = 0;
        uint64_t testValue1 = 0, testValue2 = 0;
    };

    explicit LoopbackTunnel(FakeDevice& device);
    ~LoopbackTunnel();

    // ---- device side, for peers and tests ----
    // Bytes from the device on the stream; sent as the host's grants allow.
    void deliver(uint16_t streamId, const std::string& bytes);
    // The device closes the stream (after sending what it still holds).
    void closeFromDevice(uint16_t streamId, uint16_t error = 0);
    // The device disappears: pending reads fail with "no device", every later call too.
    void pullCable();
    // Raw bytes at the end of the IN stream (bad messages, stray payload).
    void injectRaw(const Bytes& bytes);
    void sendTokens(uint16_t streamId, uint64_t tokens);
    void sendTransfer(uint16_t streamId, const Bytes& payload, bool v2 = false, uint64_t tokens = 0);

    // ---- fault switches ----
    // IN reads end at these absolute offsets of the IN stream.
    void setInCuts(std::set<uint64_t> offsets);
    void setRefuseVersion2(bool refuse);
    void setRefuseVersion1(bool refuse);
    void setIgnoreHostGrants(bool ignore);
    void setOutStalled(bool stalled); // OUT transfers fail with "pipe stalled"
    void setOutBlocked(bool blocked); // OUT transfers do not complete
    void setInitialHostTokens(uint64_t tokens);
    void setDeviceUsesV2(bool v2); // grants to the host ride on TransferV2 data
    void setAutoGrant(bool grant);  // grants back host payload it has taken (default on)
    void setVersion1Mode(bool on);
    void setSplitPayload(uint64_t bytes); // version-1 mode: payload transfers of at most this size

    // ---- records ----
    std::vector<Bytes> outTransfers() const;
    std::vector<HostMessage> hostMessages() const;
    std::vector<std::chrono::steady_clock::time_point> heartbeats() const;
    int zlpViolations() const;
    int grantViolations() const;  // host payload beyond the device's grants
    int badHostMessages() const;
    int resets() const;
    std::vector<uint16_t> versionRequests() const; // the versions the host asked for, in order
    std::vector<uint32_t> readSizes() const;       // every IN read the host started
    int packetViolations() const;                  // version-1 mode: reads that would overflow
    // Synchronous OUT transfers that met a blocked pipe (and ended at their time-out).
    int blockedWrites() const { return blockedWrites_; }
    void noteBlockedWrite()
    {
        ++blockedWrites_;
        std::lock_guard<std::mutex> lock(mutex_);
        ++generation_;
        changed_.notify_all();
    }
    uint16_t version() const;
    uint64_t hostGranted(uint16_t streamId) const; // bytes the host allowed the device, in all
    uint64_t inBytesSent() const;
    bool streamOpen(uint16_t streamId) const;
    bool waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) const;

    // ---- the USB side, for FakeDevice and FakeInterface ----
    uint32_t control(uint8_t request, const uint8_t* data, size_t length);
    // Processes one OUT transfer (on the device thread); the VynUsbReturn.
    uint32_t hostTransfer(const Bytes& bytes);
    bool outBlocked() const;
    using ReadDone = std::function<void(uint32_t result, uint32_t bytes)>;
    // Queues a read of the IN stream; false when one is already pending.
    uint32_t startRead(void* buffer, uint32_t size, ReadDone done);
    void abortRead(uint32_t result);
    bool gone() const;

private:
    struct Conn {
        TunnelPeer* peer = nullptr; // null: an echo test connection
        uint16_t port = 0;
        bool opened = false;
        uint64_t allowance = 0; // bytes the host lets the device send
        uint64_t hostGranted = 0;
        uint64_t hostMay = 0;   // bytes the device lets the host send
        uint64_t consumed = 0;  // host payload not yet granted back
        std::string pending;    // to the host
        bool closeAfter = false;
        uint16_t closeError = 0;
    };
    struct Event {
        HostMessage m;
        std::string payload;
    };

    void emitLocked(const Bytes& bytes);
    // A message, and in version-1 mode its payload in transfers of their own.
    void emitMessageLocked(const Bytes& header, const uint8_t* payload, size_t length);
    void flushLocked(uint16_t id);
    void serveReadLocked();
    void parseLocked(std::vector<Event>& events);
    void handle(const Event& e);
    TunnelPeer* routeFor(uint16_t port);
    void clearLocked(std::vector<std::pair<TunnelPeer*, uint16_t>>& closed);

    FakeDevice& device_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    uint16_t version_ = 0;
    bool refuseV2_ = false, refuseV1_ = false, ignoreGrants_ = false, outStalled_ = false, outBlocked_ = false;
    bool deviceV2_ = false;
    bool autoGrant_ = true;
    bool v1Mode_ = false;
    uint64_t splitPayload_ = 0;
    struct Transfer {
        uint64_t left = 0; // bytes not yet read
        bool zlp = false;  // whole packets: a zero-length packet ends it
    };
    std::deque<Transfer> transfers_; // version-1 mode: the IN stream's transfers
    std::vector<uint16_t> versionRequests_;
    std::vector<uint32_t> readSizes_;
    int packetViolations_ = 0;
    uint64_t initialHostTokens_ = 16;
    bool gone_ = false;
    int resets_ = 0, zlpViolations_ = 0, grantViolations_ = 0, badHostMessages_ = 0;
    bool expectZlp_ = false;
    std::vector<Bytes> outTransfers_;
    std::vector<HostMessage> hostMessages_;
    std::vector<std::chrono::steady_clock::time_point> heartbeats_;
    std::string outStream_;
    uint64_t outPayloadLeft_ = 0;
    uint16_t outPayloadConn_ = 0;
    HostMessage outPayloadMessage_;
    std::map<uint16_t, Conn> conns_;
    std::deque<uint8_t> in_;
    uint64_t inOffset_ = 0; // IN bytes handed to the host so far
    uint64_t inProduced_ = 0;
    std::set<uint64_t> cuts_;
    struct PendingRead {
        void* buffer = nullptr;
        uint32_t size = 0;
        ReadDone done;
    } read_;
    uint64_t generation_ = 0;
    std::atomic<int> blockedWrites_{0};
};

// A fake device; created with one reference held by the creator.
class FakeDevice final : public USB::IUSBDevice {
public:
    // A switcher-like device: the maker's vendor id; with the pipe interface every TCP stream
    // goes to `peer`.
    static FakeDevice* Create(uint16_t productId, bool hasPipeInterface, TunnelPeer* peer);
    // Any vendor; `route` picks the peer for a port (null refuses).
    static FakeDevice* Create(uint16_t vendorId, uint16_t productId, bool hasPipeInterface,
                              std::function<TunnelPeer*(uint16_t port)> route);

    int32_t AddRef() override;
    int32_t Release() override;
    USB::VynUsbReturn DeviceRequest(USB::VynUsb_DevRequest* request) override;
    USB::VynUsbReturn GetConfigurationIndex(uint8_t* index) override;
    USB::VynUsbReturn GetDeviceClass(uint8_t* v) override;
    USB::VynUsbReturn GetDeviceProduct(uint16_t* v) override;
    USB::VynUsbReturn GetDeviceProtocol(uint8_t* v) override;
    USB::VynUsbReturn GetDeviceReleaseNumber(uint16_t* v) override;
    USB::VynUsbReturn GetDeviceSpeed(uint8_t* v) override;
    USB::VynUsbReturn GetDeviceSubClass(uint8_t* v) override;
    USB::VynUsbReturn GetDeviceVendor(uint16_t* v) override;
    USB::VynUsbReturn GetLocationID(uint32_t* v) override;
    USB::VynUsbReturn GetNumberOfConfigurations(uint8_t* v) override;
    USB::VynUsbReturn SetConfigurationByIndex(uint8_t index) override;
    USB::VynUsbReturn USBDeviceOpen() override;
    USB::VynUsbReturn USBDeviceClose() override;
    USB::VynUsbReturn USBDeviceReset() override;
    USB::VynUsbReturn USBGetSerialNumberStringIndex(uint8_t* index) override;
    USB::VynUsbReturn CreateInterfaceIterator(USB::VynUsb_FindInterfaceRequest* request,
                                              USB::IUSBInterfaceIterator** iterator) override;

    LoopbackTunnel& tunnel() { return tunnel_; }
    // Pulls the cable (the bus calls it on detach).
    void pullCable() { tunnel_.pullCable(); }
    // Tunnels brought up on the device (reset requests).
    int tunnelsOpened() const { return tunnel_.resets(); }
    void setSerialNumber(const std::string& serial) { serial_ = serial; }
    void setInterfaceBusy(bool busy) { busy_ = busy; }
    void setReleaseNumber(uint16_t release) { release_ = release; }
    // Faces are added before the device is plugged in.
    void addFace(std::shared_ptr<InterfaceFace> face) { faces_.push_back(std::move(face)); }
    const std::vector<std::shared_ptr<InterfaceFace>>& faces() const { return faces_; }
    // Runs on every USBDeviceReset (after the faces heard of it).
    void setResetHandler(std::function<void()> handler) { resetHandler_ = std::move(handler); }
    bool claimFace(uint8_t number);
    void unclaimFace(uint8_t number);

    // For the model and the interface.
    void post(std::function<void()> task);
    // On the device thread: a write the blocked OUT pipe holds, and the end of every one held
    // (each runs once with the result).
    void parkWrite(std::function<void(uint32_t result)> end);
    void endParkedWrites(uint32_t result);
    bool onDeviceThread() const { return std::this_thread::get_id() == thread_.get_id(); }
    TunnelPeer* route(uint16_t port) { return route_ ? route_(port) : nullptr; }
    bool hasPipe() const { return hasPipe_; }
    bool claim();
    void unclaim();

private:
    FakeDevice(uint16_t vendorId, uint16_t productId, bool hasPipe, std::function<TunnelPeer*(uint16_t)> route);
    ~FakeDevice() override;
    void run();

    std::atomic<int32_t> refs_{1};
    uint16_t vendor_;
    uint16_t product_;
    bool hasPipe_;
    std::function<TunnelPeer*(uint16_t)> route_;
    std::string serial_;
    uint32_t location_;
    int configIndex_ = -1;
    std::atomic<bool> busy_{false};
    std::atomic<bool> claimed_{false};
    uint16_t release_ = 0x0100;
    std::vector<std::shared_ptr<InterfaceFace>> faces_;
    std::function<void()> resetHandler_;
    std::mutex faceClaimsMutex_;
    std::set<uint8_t> faceClaims_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    bool selfDelete_ = false; // device thread only
    std::vector<std::function<void(uint32_t)>> parked_; // device thread only
    std::thread thread_;
    LoopbackTunnel tunnel_;
};

// A bus of fake devices; install it with SetUSBDeviceSource before the watch starts.
class FakeBus final : public USBDeviceSource {
public:
    ~FakeBus() override;
    bool addNotifier(USB::_VynUsb_Notifier* notifier) override;
    void removeNotifier(USB::_VynUsb_Notifier* notifier) override;

    // Plugs a device in (the bus takes a reference) and reports it to every watch.
    void attach(FakeDevice* device);
    // Pulls the cable: the device's tunnel fails and every watch hears of the removal.
    void detach(FakeDevice* device);

private:
    std::mutex mutex_;
    std::vector<USB::_VynUsb_Notifier*> notifiers_;
    std::vector<FakeDevice*> devices_;
};

} // namespace Loopback
} // namespace Vyn
