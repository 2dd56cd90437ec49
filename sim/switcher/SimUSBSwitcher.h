// The simulated switcher's USB face: the device end of the loopback tunnel. On stream 1 to port
// 4242 it speaks the protocol as a plain byte stream (no datagram headers): the same initial
// state dump as over UDP, cut wherever a test asks, and it records the client's atoms.
//
// Handlers run on the thread that wrote to the stream (the client's send thread), without the
// simulator's lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "AtomBytes.h"
#include "LoopbackUSB.h"
#include "SimState.h"
#include "Topology.h"

namespace sim {

class SimUSBSwitcher final : public Vyn::Loopback::TunnelPeer {
public:
    static constexpr uint16_t kStreamId = 1;
    static constexpr uint16_t kControlPort = 4242;
    using Handler = std::function<void(SimUSBSwitcher&, const Bytes& atom)>;

    explicit SimUSBSwitcher(Topology topology = Topology::T0(), bool sendInitialState = true);
    ~SimUSBSwitcher() override;

    // The dump as the stream carries it: the atoms of the switcher's state back to back (at first
    // those of BuildInitialState). Atoms sent with SendAtom become the state of later dumps.
    Bytes InitialStateStream() const;
    // Offsets (ascending) at which the stream's outgoing bytes are cut into separate reads.
    void SetSplitPoints(std::vector<size_t> offsets);
    void SetRefuseOpen(bool refuse);

    // Sends atoms (wire order) on the open stream; false when no stream is open.
    bool SendAtom(const Bytes& atom);
    bool SendBytes(const Bytes& bytes); // raw stream bytes, cut by the split points too
    // The switcher closes the stream.
    void CloseStream();
    void SetHandler(uint32_t code, Handler h);

    std::vector<Bytes> atoms() const;
    size_t atomCount(uint32_t code = 0) const;
    int opens() const;
    int closes() const;
    bool streamOpen() const;
    bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

    // TunnelPeer
    bool onOpen(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId, uint16_t port) override;
    void onData(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId, const char* data,
                size_t length) override;
    void onClosed(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId) override;

private:
    void DeliverLocked(const Bytes& bytes);

    Topology mTopology;
    bool mSendInitialState;
    SimState mSwitcherState;
    mutable std::mutex mMutex;
    std::condition_variable mCondition;
    Vyn::Loopback::LoopbackTunnel* mTunnel = nullptr;
    std::vector<size_t> mSplits;
    size_t mSentOffset = 0; // stream bytes sent on the current stream
    bool mRefuseOpen = false;
    Bytes mRx;
    std::vector<Bytes> mAtoms;
    std::map<uint32_t, Handler> mHandlers;
    int mOpens = 0;
    int mCloses = 0;
    uint64_t mGeneration = 0;
};

} // namespace sim
