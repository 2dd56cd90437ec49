// A loopback USB bus for tests: fake devices whose tunnel streams end in a peer object in the
// same process (the simulated switcher's USB face), and a bus that reports them to watches.
#pragma once

#include "VynUSB.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <string>
#include <thread>

namespace Vyn {
namespace Loopback {

class LoopbackTunnel;

// The device's end of the streams. Called without any tunnel lock held; it may call the
// tunnel's device-side operations (deliver, closeFromDevice) from within.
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

class FakeDevice;

class LoopbackTunnel final : public USBTunnel::USBTunnel {
public:
    LoopbackTunnel(FakeDevice* device, TunnelPeer* peer, Vyn::USBTunnel::ConnectionClosedFn closed);
    ~LoopbackTunnel() override;

    void openTCPConnection(uint16_t streamId, uint16_t port) override;
    int closeConnection(uint16_t streamId) override;
    ReadResult read(uint16_t streamId, char* data, unsigned long length) override;
    int write(uint16_t streamId, const char* data, unsigned long length) override;
    void callOnWorkThread(std::function<void()> fn) override;

    // Device side. Each delivered chunk is handed to one read (or several when the read is
    // shorter), so tests control where the stream is cut.
    void deliver(uint16_t streamId, const std::string& bytes);
    // The device closes the stream: reads fail once its data is read; the callback follows.
    void closeFromDevice(uint16_t streamId);
    // The cable is pulled: every stream fails at once; the callbacks follow.
    void pullCable();

private:
    struct Stream {
        std::deque<std::string> chunks;
        bool open = false;
        bool closed = false; // by either side: reads fail once drained
        bool failed = false; // reads fail at once
    };
    void CheckNotWorkThread() const;
    void PostClosed(uint16_t streamId);
    void WorkLoop();

    FakeDevice* device_;
    TunnelPeer* peer_;
    Vyn::USBTunnel::ConnectionClosedFn closed_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint16_t, Stream> streams_;
    bool unplugged_ = false;

    std::mutex workMutex_;
    std::condition_variable workChanged_;
    std::deque<std::function<void()>> work_;
    bool stopping_ = false;
    std::thread workThread_;
    std::thread::id workThreadId_;
};

// A fake device; created with one reference held by the creator.
class FakeDevice final : public USB::IUSBDevice {
public:
    static FakeDevice* Create(uint16_t productId, bool hasPipeInterface, TunnelPeer* peer);

    void AddRef() override;
    void Release() override;
    uint16_t productId() const override { return productId_; }
    bool hasBulkPipeInterface() const override { return hasPipe_; }
    std::unique_ptr<Vyn::USBTunnel::USBTunnel> openTunnel(Vyn::USBTunnel::ConnectionClosedFn closed,
                                                         Vyn::USBTunnel::TunnelClosedFn tunnelClosed) override;

    // Every tunnel of the device fails (the bus calls it on detach).
    void pullCable();
    int tunnelsOpened() const { return tunnelsOpened_; }

private:
    friend class LoopbackTunnel;
    FakeDevice(uint16_t productId, bool hasPipe, TunnelPeer* peer);
    ~FakeDevice() override = default;
    void Forget(LoopbackTunnel* tunnel);

    std::atomic<int> refs_{1};
    uint16_t productId_;
    bool hasPipe_;
    TunnelPeer* peer_;
    std::mutex mutex_;
    std::vector<LoopbackTunnel*> tunnels_;
    std::atomic<int> tunnelsOpened_{0};
};

// A bus of fake devices; install it with SetUSBDeviceSource before the watch starts.
class FakeBus final : public USBDeviceSource {
public:
    ~FakeBus() override;
    void addNotifier(BasicUSBNotifier* notifier) override;
    void removeNotifier(BasicUSBNotifier* notifier) override;

    // Plugs a device in (the bus takes a reference) and reports it to every watch.
    void attach(FakeDevice* device);
    // Pulls the cable: the device's tunnels fail and every watch hears of the removal.
    void detach(FakeDevice* device);

private:
    std::mutex mutex_;
    std::vector<BasicUSBNotifier*> notifiers_;
    std::vector<FakeDevice*> devices_;
};

} // namespace Loopback
} // namespace Vyn
