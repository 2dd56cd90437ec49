// The switcher on USB: watches for attached switchers (the maker's vendor id and the switcher
// product ids) and carries the protocol's byte stream over the USB tunnel (stream 1 to the
// switcher's control port 4242), with a receive thread that hands the bytes to the client and a
// send thread that writes what was queued. The tunnel's results are adapted here: opening throws
// std::runtime_error, closing returns once the close is queued, reads and writes wait until done
// or until the stream is cancelled.
//
// Threads: the caller of start (devices already attached), the event thread (later arrivals
// and removals), the callers of connect and disconnect, the receive and send threads, and the
// tunnel's work thread (the stream-closed reaction). The device lock guards the device list,
// the tunnel, the stream handle and the connected transitions; usbClientChangedState is called
// with it held.
#pragma once

#include "USBTunnel.h"
#include "VynUSB.h"

#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class USBConnection;

class USBConnectionClientDelegate {
public:
    virtual ~USBConnectionClientDelegate() = default;
    // The connected state changed (connected or lost); called with the device lock held.
    virtual void usbClientChangedState(USBConnection* connection) = 0;
    // Received stream bytes; gives back how many were consumed (the rest is offered again,
    // with more bytes behind it, on the next call).
    virtual unsigned long usbClientHasData(unsigned long length, const void* data) = 0;
};

// The handle of the one stream (id 1) of a tunnel.
class USBTunnelConnection {
public:
    explicit USBTunnelConnection(Vyn::USBTunnel::USBTunnel& tunnel)
        : tunnel_(tunnel)
    {
    }
    // Opens the stream and waits for the device's answer; throws std::runtime_error.
    void open(uint16_t port);
    // 0 when the close was queued; the confirmation comes through the connection-closed callback.
    int close();
    // Waits until data arrived (success, 1..length bytes) or the stream failed or was cancelled.
    bool read(void* data, unsigned long length, unsigned long& count);
    // Waits until the bytes are handed to the device.
    bool write(const void* data, unsigned long length);
    // Waiting reads and writes return false at once, and so do later ones.
    void cancel();

private:
    struct Wait;
    bool waitFor(const std::shared_ptr<Wait>& w);

    Vyn::USBTunnel::USBTunnel& tunnel_;
    std::mutex mutex_;
    bool cancelled_ = false;
    std::vector<std::weak_ptr<Wait>> waiting_;
};

// The thread on which USB arrivals and removals are delivered (a run loop of its own).
class USBCFRunLoop {
public:
    USBCFRunLoop() = default;
    ~USBCFRunLoop();
    USBCFRunLoop(const USBCFRunLoop&) = delete;
    USBCFRunLoop& operator=(const USBCFRunLoop&) = delete;

    // Starts the thread; returns once it has published its run loop.
    void startThread();
    CFRunLoopRef getCFRunLoopRef();
    // Lets the thread enter its run loop.
    void doCFRunLoopRun();
    void stop();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
    CFRunLoopRef runLoop_ = nullptr;
    bool run_ = false;
    bool started_ = false;
};

class USBConnection : public BasicUSBDelegate {
public:
    static constexpr uint16_t kStreamId = 1;
    static constexpr uint16_t kControlPort = 4242;
    static constexpr size_t kReceiveBufferSize = 0x100000;

    explicit USBConnection(USBConnectionClientDelegate& delegate);
    ~USBConnection() override;

    USBConnection(const USBConnection&) = delete;
    USBConnection& operator=(const USBConnection&) = delete;

    // Starts the device watch for the given USB product ids; always true (without USB access
    // the watch simply reports nothing).
    bool start(const std::vector<uint16_t>& productIds);
    bool hasUSBDevice();
    bool connected() const { return connected_; }
    // Opens the stream to the first known device; true when connected (also when it was).
    bool connect();
    void disconnect();
    // Queues one packet; nothing is written until flush.
    bool send(unsigned long length, const void* data);
    void flush();
    bool writeSendbuffer(unsigned long length, const void* data);
    // The stream-closed reaction.
    void connectionClosed();

    void onDeviceAdded(Vyn::USB::IUSBDevice* device) override;
    void onDeviceRemoved(Vyn::USB::IUSBDevice* device) override;

private:
    void StreamClosed(uint64_t generation);
    void EndThreads(); // device lock held, or during destruction
    void ReceiveLoop(Vyn::USBTunnel::USBTunnel* tunnel, USBTunnelConnection* stream, uint64_t generation);
    void SendLoop(USBTunnelConnection* stream);
    void ClearSendQueue();

    USBConnectionClientDelegate& delegate_;

    std::recursive_mutex deviceLock_;
    std::vector<Vyn::USB::IUSBDevice*> devices_;
    std::unique_ptr<Vyn::USBTunnel::USBTunnel> tunnel_;
    std::unique_ptr<USBTunnelConnection> stream_;
    uint64_t generation_ = 0; // of the tunnel: callbacks of an older tunnel do nothing

    std::unique_ptr<Vyn::BasicUSBNotifier> watch_;
    USBCFRunLoop eventThread_;
    bool started_ = false;

    std::atomic<bool> connected_{false};
    std::atomic<bool> stopping_{false};
    std::thread receiveThread_;
    std::thread sendThread_;

    std::mutex sendLock_;
    std::condition_variable sendReady_;
    std::deque<std::vector<uint8_t>> sendQueue_;

    std::unique_ptr<uint8_t[]> receiveBuffer_;
};
