// Client end of the reliable datagram session over UDP that carries protocol messages between
// the library and a switcher. Never blocks and never starts a thread: its owner calls
// HandleSocketReadReady when the socket is readable and HandleTimeout when GetTimeout has run out.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class VarlSessionClient;

class VarlSessionClientDelegate {
public:
    virtual ~VarlSessionClientDelegate() = default;
    // After every change of the session state, from inside the operation that changed it.
    virtual void ClientChangedState(VarlSessionClient* client) = 0;
    // One payload of a sequenced packet, exactly once and in sequence order; data is valid only
    // during the call.
    virtual void ClientHasData(VarlSessionClient* client, unsigned long length, const void* data) = 0;
};

// Wire constants of the session.
namespace Varl {
constexpr unsigned kHeaderSize = 12;
constexpr unsigned kControlPacketSize = 20;
constexpr unsigned kMaxDatagramSize = 1422;
constexpr unsigned kMaxPayloadSize = kMaxDatagramSize - kHeaderSize; // 1410
constexpr unsigned kTxSlots = 128;
constexpr unsigned kOutOfOrderSlots = 1024;
constexpr uint16_t kSequenceMask = 0x7FFF;

constexpr uint16_t kFlagAck = 0x8000;
constexpr uint16_t kFlagNack = 0x4000;
constexpr uint16_t kFlagRetransmission = 0x2000;
constexpr uint16_t kFlagControl = 0x1000;
constexpr uint16_t kFlagSequenced = 0x0800;
constexpr uint16_t kLengthMask = 0x07FF;
constexpr uint16_t kSessionIdAssigned = 0x8000;

enum ControlType : uint8_t {
    kControlConnectRequest = 1,
    kControlConnectAccepted = 2,
    kControlConnectRejected = 3,
    kControlDisconnectRequest = 4,
    kControlDisconnectAcknowledged = 5,
};

constexpr int kConnectRetries = 10;
constexpr int kConnectIntervalMs = 200;
constexpr int kDisconnectWaitMs = 200;
constexpr int kAckDelayMs = 16;
constexpr int kNackRepeatMs = 20;
constexpr int kResendIntervalMs = 50;
constexpr int kResendRetries = 60;
constexpr int kKeepAliveMs = 500;
constexpr uint16_t kImmediateAckAfter = 65;
} // namespace Varl

class VarlSessionClient {
public:
    enum State { kStateClosed = 0, kStateConnecting = 1, kStateConnected = 2, kStateDisconnecting = 3 };

    // Milliseconds on a monotonic clock; replaceable so tests can drive time.
    using Clock = int64_t (*)(void* context);

    explicit VarlSessionClient(VarlSessionClientDelegate* delegate);
    virtual ~VarlSessionClient();

    VarlSessionClient(const VarlSessionClient&) = delete;
    VarlSessionClient& operator=(const VarlSessionClient&) = delete;

    // Only from closed and without socket; false otherwise, when no own id can be drawn from the
    // system's random source, or when no UDP socket can be made.
    virtual bool Connect(in_addr address, uint16_t port);
    // Starts the closing handshake; nothing when closed or already disconnecting.
    virtual void Disconnect();

    // Sends length bytes (0 to 1410) as the payload of the next sequenced packet; false when too
    // long, 128 packets are unacknowledged, or there is no socket.
    bool Send(unsigned long length, const void* data);
    // Reads and handles one datagram.
    void HandleSocketReadReady();
    // Does whatever the clock asks for in the current state.
    void HandleTimeout();
    // Milliseconds until HandleTimeout has work, 0 when overdue, -1 when no timer runs.
    int GetTimeout();
    int GetSocket() const { return socket_; }
    void GetHealth(int& sendFree, int& receiveHealth) const;
    State GetState() const { return state_; }

    // Handles one datagram as if it had been received from the switcher's address and port.
    void HandleDatagram(const void* data, size_t length);

    uint16_t GetOwnSessionId() const { return ownId_; }
    uint16_t GetAssignedSessionId() const { return assignedId_; }
    void SetClock(Clock clock, void* context);
    // Sequence numbers that the next connect-accepted reset starts from (normally 0 and 0, so
    // the first packet of each side is 1). Lets tests reach the 15-bit wrap quickly.
    void SetSequenceStartForTesting(uint16_t lastSent, uint16_t lastReceived);

protected:
    void SendConnectPacket(bool retransmission);
    void SendDisconnectPacket(bool retransmission, bool acknowledgement);
    void ForceSendAckNack();
    void FinaliseDisconnect();
    bool CreateSocket();
    int GetEmptyTxPacketBuffer();
    void RawSendToPeer(const void* data, size_t length);
    void ChangeState(State state);

private:
    struct TxSlot {
        uint8_t data[Varl::kMaxDatagramSize];
        uint16_t length;
        int64_t lastTransmission;
        int retriesLeft;
    };
    struct StoredPacket {
        uint16_t sequence;
        uint16_t length;
        uint8_t data[Varl::kMaxDatagramSize];
    };

    int64_t Now() const { return clock_(clockContext_); }
    void MakeAckPending(int64_t now);
    // Fills bytes 4-8 and the ACK/NACK flags; gives the flags that were set.
    uint16_t BuildAckFields(uint8_t* packet);
    void SendPureAck(bool ownId);
    void ResetSequenceState();
    void HandleAck(uint16_t acknowledged);
    void HandleNack(uint16_t firstMissing, uint8_t count);
    void HandleControl(const uint8_t* packet, size_t length);
    void HandleSequenced(const uint8_t* packet, size_t length);
    bool IsUnacknowledged(uint16_t sequence) const;
    unsigned SlotOf(uint16_t sequence) const;
    // The resend rule for one transmit slot; false when the session gave up.
    bool ResendSlot(unsigned slot);
    int FindStored(uint16_t sequence) const;

    VarlSessionClientDelegate* delegate_;
    Clock clock_;
    void* clockContext_ = nullptr;

    State state_ = kStateClosed;
    int socket_ = -1;
    sockaddr_in peer_{};

    uint16_t ownId_ = Varl::kSequenceMask;
    uint16_t assignedId_ = Varl::kSequenceMask;

    int connectRetriesLeft_ = 0;
    int64_t lastConnectRequest_ = 0;

    // Receive side.
    uint16_t lastReceivedInOrder_ = 0;
    uint16_t numberAtLastAck_ = 0;
    bool ackPending_ = false;
    int64_t ackDeadline_ = 0;
    bool nackPending_ = false;
    bool nackSent_ = false;
    uint16_t lastNackFirst_ = 0;
    uint8_t lastNackCount_ = 0;
    int64_t lastNackTime_ = 0;
    int64_t lastValidReceive_ = 0;
    std::unique_ptr<StoredPacket[]> stored_;
    unsigned storedCount_ = 0;

    // Send side.
    std::unique_ptr<TxSlot[]> tx_;
    uint16_t lastSent_ = 0;
    bool hasUnacknowledged_ = false;
    uint16_t oldestUnacknowledged_ = 0;
    unsigned oldestSlot_ = 0;

    int64_t disconnectStarted_ = 0;
    uint16_t resetLastSent_ = 0;
    uint16_t resetLastReceived_ = 0;

    uint8_t receiveBuffer_[Varl::kMaxDatagramSize];
};
