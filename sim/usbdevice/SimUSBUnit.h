// A simulated unit of the switcher family on the loopback bus, with the class faces of the setup
// side besides the tunnel: the DFU class (runtime and bootloader), the product host interface
// (boot mode, "DeviceName", "BuildId", "ReleaseVersion", capability bits) and the streaming
// interface that parses RPC messages and serves "SystemProperties" (and, for a switcher,
// "USBDeviceAccess" and "PanelSettings" from the switcher service table).
//
// One state object (SimUnitState) holds the unit; every answer comes from it. A DETACH makes the
// running device leave the bus and come back, same serial number, as its bootloader (boot mode
// 10) in dfuIDLE; after the final download and manifestation it leaves again and comes back
// running its system (boot mode 1) with the downloaded image. Re-enumeration runs on the unit's
// own thread, never inside a request.
//
// Fault switches: a DFU error state after a chosen block, a state that never changes, huge poll
// times; RPC replies shorter than their header, payloads shorter than asked, endless full reads,
// a busy state that never ends, a refused service.
#pragma once

#include "LoopbackUSB.h"
#include "SwitcherRpcServices.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

class TcpForwardPeer;

// One control request as the device saw it (data: what the host sent, or what was answered).
struct ControlRecord {
    uint8_t type = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
    std::vector<uint8_t> data;
    std::thread::id thread;
};

struct SimUnitState {
    // Identity and what the host interface tells.
    std::string serial = "simunit1";
    uint16_t productId = 0;
    uint16_t releaseNumber = 0x0100;
    uint32_t capabilities = 1;
    std::map<std::string, std::string> properties{
        {"DeviceName", "Sim Unit"}, {"BuildId", "ABC123"}, {"ReleaseVersion", "2.1"}};
    uint8_t bootMode = 1; // 1 running, 10 bootloader
    bool hostFace = true;
    bool dfuFace = true;
    bool streamingFace = true;

    // DFU functional descriptor.
    uint8_t dfuAttributes = 0x0F; // willDetach, manifestation tolerant, upload, download
    uint16_t detachTimeout = 1000;
    uint16_t transferSize = 1024;
    uint16_t bcdDFU = 0x0110;
    // DFU behaviour.
    uint8_t dfuState = 0;
    uint8_t dfuStatus = 0;
    uint32_t pollTimeout = 0;  // bwPollTimeout answered while busy
    int busyPolls = 1;         // dnBUSY answers after each block
    int errorAfterBlock = -1;  // dfuERROR after this block
    int stuckState = -1;       // every GETSTATUS answers this state
    std::vector<uint8_t> received;   // blocks downloaded so far
    std::vector<uint8_t> firmware;   // the image installed (what UPLOAD reads)
    bool endlessUpload = false;
    bool refuseFinalDownload = false;
    int manifestations = 0;
    int reenumerations = 0;
    std::string releaseAfterUpdate = "2.2";
    std::string buildAfterUpdate; // the "BuildId" after an update; empty: unchanged
    std::chrono::milliseconds systemRestart{20}; // away from the bus after the manifestation

    // Streaming / RPC.
    uint8_t streamingIdleState = 2;
    int busyStateReads = 1;       // reads of state 5 before the reply
    bool busyForever = false;
    bool shortReply = false;      // replies of 4 bytes
    bool shortPayload = false;    // result 0 with a payload too short
    bool endlessReads = false;    // every IN read is full
    uint32_t openResult = 0;      // non-zero refuses "SystemProperties"
    int serviceHandle = 7;
    std::vector<std::vector<uint8_t>> rpcRequests;
    std::vector<uint32_t> streamWrites; // sizes of the OUT transfers, zero-length packets too
    std::vector<int> closedHandles;
    // With switcherServices, "USBDeviceAccess" (handle serviceHandle + 1) and "PanelSettings"
    // (serviceHandle + 2) are served from switcherRpc, and "SystemProperties" writes too.
    bool switcherServices = false;
    SwitcherRpcState switcherRpc;
    std::vector<RpcRequestRecord> switcherRequests;

    std::vector<ControlRecord> dfuRequests;
    std::vector<ControlRecord> hostRequests;
};

class SimUSBUnit {
public:
    // setupTcpPort non-zero: the running device also carries the tunnel, port 9977 bridged there.
    SimUSBUnit(Vyn::Loopback::FakeBus& bus, SimUnitState initial, uint16_t setupTcpPort = 0);
    ~SimUSBUnit();

    // Plugs the device in as the state says; unplug pulls it.
    void plug();
    void unplug();
    // The device now on the bus (null while away); the unit keeps the reference.
    Vyn::Loopback::FakeDevice* device() const;
    // A copy of the state, or a change under the unit's lock.
    SimUnitState state() const;
    void change(const std::function<void(SimUnitState&)>& edit);
    bool waitUntil(const std::function<bool(const SimUnitState&)>& pred, std::chrono::milliseconds timeout) const;

    // For the faces.
    template <class F>
    auto locked(F&& f) -> decltype(f(std::declval<SimUnitState&>()))
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return f(state_);
    }
    void notify();
    // Leaves the bus and comes back in the given boot mode, on the unit's thread.
    void reenumerate(uint8_t bootMode, std::chrono::milliseconds away = std::chrono::milliseconds(20));

    // A fresh device in the state's current mode with the unit's faces, not on any bus (one
    // reference for the caller): for buses of other kinds.
    Vyn::Loopback::FakeDevice* makeDevice();

private:
    void run();

    Vyn::Loopback::FakeBus& bus_;
    std::unique_ptr<TcpForwardPeer> setup_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    SimUnitState state_;
    Vyn::Loopback::FakeDevice* device_ = nullptr;
    std::mutex workMutex_;
    std::condition_variable workChanged_;
    std::vector<std::function<void()>> work_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace sim
