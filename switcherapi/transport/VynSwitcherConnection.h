// Transport owner of one switcher connection: chooses the session (UDP) or USB, runs the
// connection thread that sends queued atoms and services the session, and queues everything
// received for the dispatch thread.
#pragma once

#include "AtomDispatch.h"
#include "USBConnection.h"
#include "VarlSessionClient.h"

#include <CoreFoundation/CFPlugInCOM.h>
#include <netinet/in.h>
#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IVynSwitcherPrivate;
class TyvAtomHeader;
class TyvClientDelegate;

class VynSwitcherConnectionDelegate {
public:
    virtual ~VynSwitcherConnectionDelegate() = default;
    // Once each time the connection thread ends, on that thread.
    virtual void Disconnected() = 0;
};

// A growable byte FIFO of whole atoms (network order) that is consumed from the front.
class VynAtomBuffer {
public:
    bool empty() const { return head_ == bytes_.size(); }
    size_t size() const { return bytes_.size() - head_; }
    const uint8_t* data() const { return bytes_.data() + head_; }
    void append(const void* data, size_t length);
    void consume(size_t length);

private:
    std::vector<uint8_t> bytes_;
    size_t head_ = 0;
};

class VynSwitcherConnection : public VarlSessionClientDelegate, public USBConnectionClientDelegate {
public:
    static constexpr uint16_t kDefaultPort = 9910;
    static constexpr uint32_t kSessionPayloadLimit = 1410;
    static constexpr uint32_t kUSBPayloadLimit = 0x8000;
    static constexpr int kSendSpacingMs = 15;
    static constexpr uint8_t kWakeQueued = 2;
    static constexpr uint8_t kWakeStop = 8;

    // Throws std::runtime_error when the send lock or the wake-up pipe cannot be made.
    VynSwitcherConnection(TyvClientDelegate* clientDelegate, VynSwitcherConnectionDelegate* delegate,
                          IVynSwitcherPrivate* switcherPrivate);
    ~VynSwitcherConnection() override;

    VynSwitcherConnection(const VynSwitcherConnection&) = delete;
    VynSwitcherConnection& operator=(const VynSwitcherConnection&) = delete;

    void ClientChangedState(VarlSessionClient* client) override;
    void ClientHasData(VarlSessionClient* client, unsigned long length, const void* data) override;
    void usbClientChangedState(USBConnection* connection) override;
    unsigned long usbClientHasData(unsigned long length, const void* data) override;
    void sessionHasData(unsigned long length, const void* data);

    // address: UTF-8 host name or IPv4 address, optionally ":port" (1-65535). True when the
    // connection thread runs.
    bool Start(const char* address);
    // Ends the connection thread and waits for it; the connection can be started again.
    void Stop();
    // Asks the connection thread to end after its current turn, without waiting.
    void TriggerStop();
    // True on one of the connection's own threads (its connection thread, up to the return of
    // Disconnected(), or its dispatch thread), where it must not be destroyed: neither thread can
    // join itself.
    bool IsOwnThread() const;
    // 0 nothing under way, 1 connecting, 2 connected.
    int GetState() const;
    bool GetDidConnect() const { return didConnect_; }
    uint32_t GetMaxPayloadSize() const;
    // Queues one atom already in network order: 0, or 0x80000008 when the connection thread is
    // not running or the atom does not fit the payload limit. The atom is copied.
    HRESULT DoQuickSendAtom(const TyvAtomHeader* atom);
    // 15 minus the milliseconds since the last completed send of the normal buffer.
    int MsUntilNextSendControlPackets() const;

    // Replaces the IPv4 host lookup (null restores getaddrinfo), so tests stay off DNS. Set it
    // before any connection starts.
    using HostLookup = bool (*)(const std::string& host, in_addr& out);
    static void SetHostLookupForTesting(HostLookup lookup);

    // Sequence numbers for the session's connect-accepted reset (tests of the 15-bit wrap).
    void SetSequenceStartForTesting(uint16_t lastSent, uint16_t lastReceived);

private:
    static void* ThreadEntry(void* self);
    void Run();
    void Turn(bool& keepRunning);
    void RequestStop();
    void Wake(uint8_t byte);
    void DrainWakeups();
    void QueueReceived(const void* data, unsigned long length);
    // Send-lock held by the callers below unless noted.
    void SendNormalBuffer();
    void SendBulkBuffer();
    bool BulkMaySend();
    // Packs whole atoms from the front of buffer up to the payload limit and hands them to the
    // transport; false when nothing was handed over.
    bool SendOnePacket(VynAtomBuffer& buffer, bool& handedToUSB);
    void FetchProductId(); // connection thread, without the send lock
    void NewSession();

    TyvClientDelegate* clientDelegate_;
    VynSwitcherConnectionDelegate* delegate_;
    IVynSwitcherPrivate* switcherPrivate_;

    std::unique_ptr<VarlSessionClient> session_;
    std::unique_ptr<USBConnection> usb_;
    std::unique_ptr<AtomDispatch> dispatch_;

    pthread_mutex_t sendLock_;
    VynAtomBuffer normal_;
    VynAtomBuffer bulk_;
    std::atomic<bool> bulkWaiting_{false};
    uint32_t productId_ = 0;

    int wakeRead_ = -1;
    int wakeWrite_ = -1;

    std::mutex lifecycle_;
    pthread_t thread_{};
    bool started_ = false;
    bool joining_ = false;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::atomic<bool> didConnect_{false};
    std::atomic<bool> finalSend_{false};
    std::atomic<int> sessionState_{0};
    std::atomic<int> usbState_{0};

    std::atomic<int64_t> lastNormalSend_{0};
    bool normalDeferred_ = false;

    bool testSequenceStart_ = false;
    uint16_t testLastSent_ = 0;
    uint16_t testLastReceived_ = 0;
};
