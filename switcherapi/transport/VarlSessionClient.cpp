/*
 * Runs the client end of a sequenced, acknowledged session over a non-blocking UDP socket. The
 * owner waits for readability or for GetTimeout to elapse, then calls HandleSocketReadReady or
 * HandleTimeout. A received datagram is checked for sender, length and session id, its ACK and
 * NACK fields update the send window, and its payload reaches the delegate in sequence order. Sent
 * packets stay in a ring of slots until acknowledged, and are repeated on a NACK or a timer. No
 * lock is taken, so the owner has to serialise calls; delegate callbacks run inside them and may
 * call back in.
 */
#include "VarlSessionClient.h"

#include "VynRandom.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

using namespace Varl;

namespace {

inline uint16_t Get16(const uint8_t* p)
{
    // Header fields are big-endian, whatever the host's byte order.
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

inline uint16_t SeqDiff(uint16_t a, uint16_t b)
{
    // Forward distance from b to a around the sequence circle: a = 5, b = 3 gives 2, while a = 3,
    // b = 5 gives kSequenceMask - 1. A huge distance therefore means "behind", which the window
    // tests below rely on.
    return static_cast<uint16_t>((a - b) & kSequenceMask);
}

inline uint16_t SeqNext(uint16_t a)
{
    return static_cast<uint16_t>((a + 1) & kSequenceMask);
}

// Monotonic, so a change of the wall clock neither fires nor stalls the timers.
int64_t SteadyMs(void*)
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

VarlSessionClient::VarlSessionClient(VarlSessionClientDelegate* delegate)
    : delegate_(delegate)
    , clock_(SteadyMs)
    , stored_(new StoredPacket[kOutOfOrderSlots])
    , tx_(new TxSlot[kTxSlots])
{
    std::memset(receiveBuffer_, 0, sizeof receiveBuffer_);
}

// Says goodbye once without waiting for the answer. The delegate is still called from here through
// ChangeState, so it has to outlive this object.
VarlSessionClient::~VarlSessionClient()
{
    if (state_ == kStateConnecting || state_ == kStateConnected) {
        disconnectStarted_ = Now();
        SendDisconnectPacket(false, false);
        ChangeState(kStateDisconnecting);
    }
    if (socket_ >= 0 || state_ != kStateClosed)
        FinaliseDisconnect();
}

void VarlSessionClient::SetClock(Clock clock, void* context)
{
    // Null restores the steady clock. Stored timestamps are compared with later readings, so
    // switch clocks only while no session is running.
    clock_ = clock ? clock : SteadyMs;
    clockContext_ = context;
}

bool VarlSessionClient::CreateSocket()
{
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return socket_ >= 0;
}

bool VarlSessionClient::Connect(in_addr address, uint16_t port)
{
    // A session can start only from the fully closed state; one that is still disconnecting holds
    // its socket and is refused.
    if (state_ != kStateClosed || socket_ >= 0)
        return false;
    // No id, no session: a predictable id would let others guess it.
    uint32_t random = 0;
    if (!VynRandom(random))
        return false;
    std::memset(&peer_, 0, sizeof peer_);
    peer_.sin_family = AF_INET;
    peer_.sin_addr = address;
    peer_.sin_port = htons(port);
    if (!CreateSocket())
        return false;

    ownId_ = static_cast<uint16_t>(random & kSequenceMask);
    // A placeholder until the accepted reply brings the real id; a disconnect sent before that
    // carries this value.
    assignedId_ = kSequenceMask;
    ResetSequenceState();
    const int64_t now = Now();
    lastValidReceive_ = now;
    connectRetriesLeft_ = kConnectRetries;
    lastConnectRequest_ = now;
    SendConnectPacket(false);
    // Comes last, with timers and ids set and the request sent, because the delegate may act on
    // the session inside this call.
    ChangeState(kStateConnecting);
    return true;
}

// Only starts the closing handshake. The socket stays open until the peer answers or HandleTimeout
// finds kDisconnectWaitMs elapsed.
void VarlSessionClient::Disconnect()
{
    if (state_ != kStateConnecting && state_ != kStateConnected)
        return;
    disconnectStarted_ = Now();
    SendDisconnectPacket(false, false);
    ChangeState(kStateDisconnecting);
}

void VarlSessionClient::SetSequenceStartForTesting(uint16_t lastSent, uint16_t lastReceived)
{
    // Takes effect at the next ResetSequenceState. The first packet then sent carries lastSent +
    // 1, and the first one expected is lastReceived + 1.
    resetLastSent_ = lastSent & kSequenceMask;
    resetLastReceived_ = lastReceived & kSequenceMask;
}

// Empties both windows. Slot contents stay in memory, but with hasUnacknowledged_ false and
// storedCount_ 0 nothing reaches them.
void VarlSessionClient::ResetSequenceState()
{
    lastReceivedInOrder_ = resetLastReceived_;
    numberAtLastAck_ = resetLastReceived_;
    ackPending_ = false;
    nackPending_ = false;
    nackSent_ = false;
    lastSent_ = resetLastSent_;
    hasUnacknowledged_ = false;
    oldestUnacknowledged_ = resetLastSent_;
    oldestSlot_ = 0;
    storedCount_ = 0;
}

void VarlSessionClient::ChangeState(State state)
{
    if (state == state_)
        return;
    // Set before the callback so the delegate sees the new state. It may change the state again,
    // so code that goes on after this call has to check state_ afresh.
    state_ = state;
    if (delegate_)
        delegate_->ClientChangedState(this);
}

void VarlSessionClient::FinaliseDisconnect()
{
    // The socket goes before the notification, so Connect's preconditions already hold when the
    // delegate hears of the closed state.
    if (socket_ >= 0) {
        ::close(socket_);
        socket_ = -1;
    }
    ChangeState(kStateClosed);
}

void VarlSessionClient::RawSendToPeer(const void* data, size_t length)
{
    if (socket_ < 0)
        return;
    // A packet that cannot be sent counts as sent; the resend rule repeats it.
    (void)::sendto(socket_, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
}

void VarlSessionClient::SendConnectPacket(bool retransmission)
{
    uint8_t p[kControlPacketSize] = {};
    // The first word shares its bits between the flags and the total packet size; HandleDatagram
    // splits them with kLengthMask.
    Put16(p, static_cast<uint16_t>(kFlagControl | (retransmission ? kFlagRetransmission : 0) | kControlPacketSize));
    Put16(p + 2, ownId_);
    p[12] = kControlConnectRequest;
    RawSendToPeer(p, sizeof p);
}

void VarlSessionClient::SendDisconnectPacket(bool retransmission, bool acknowledgement)
{
    uint8_t p[kControlPacketSize] = {};
    Put16(p, static_cast<uint16_t>(kFlagControl | (retransmission ? kFlagRetransmission : 0) | kControlPacketSize));
    Put16(p + 2, static_cast<uint16_t>(assignedId_ | kSessionIdAssigned));
    p[12] = acknowledgement ? kControlDisconnectAcknowledged : kControlDisconnectRequest;
    RawSendToPeer(p, sizeof p);
}

void VarlSessionClient::MakeAckPending(int64_t now)
{
    // The deadline is set by the first unacknowledged packet only. If later ones moved it, a
    // steady stream could postpone the ACK without end.
    if (!ackPending_) {
        ackPending_ = true;
        ackDeadline_ = now + kAckDelayMs;
    }
}

// Fills the ACK and NACK fields and adds their flags to the first word, which has to be written
// beforehand. It also clears the pending marks, so a packet given to it must then be sent or the
// acknowledgement is lost.
uint16_t VarlSessionClient::BuildAckFields(uint8_t* packet)
{
    uint16_t flags = 0;
    uint16_t acknowledged = 0;
    uint16_t firstMissing = 0;
    uint8_t count = 0;
    if (ackPending_) {
        // Cumulative: one number confirms everything up to and including it.
        acknowledged = lastReceivedInOrder_;
        numberAtLastAck_ = acknowledged;
        ackPending_ = false;
        flags |= kFlagAck;
    }
    if (nackPending_) {
        // The NACK names the gap before the nearest stored packet. With 10 received last and 14
        // and 16 stored, the distances from 11 are 3 and 5, so it asks for 3 packets from 11. The
        // count is one byte, hence the limit of 255.
        const uint16_t first = SeqNext(lastReceivedInOrder_);
        unsigned smallest = 255;
        for (unsigned i = 0; i < storedCount_; ++i)
            smallest = std::min<unsigned>(smallest, SeqDiff(stored_[i].sequence, first));
        const uint8_t n = static_cast<uint8_t>(std::max(1u, smallest));
        const int64_t now = Now();
        if (nackSent_ && first == lastNackFirst_ && n == lastNackCount_ && now - lastNackTime_ < kNackRepeatMs) {
            // An unchanged NACK is repeated at most every 20 ms; it stays pending.
        } else {
            lastNackFirst_ = first;
            lastNackCount_ = n;
            lastNackTime_ = now;
            nackSent_ = true;
            nackPending_ = false;
            flags |= kFlagNack;
            firstMissing = first;
            count = n;
        }
    }
    Put16(packet + 4, acknowledged);
    Put16(packet + 6, firstMissing);
    packet[8] = count;
    Put16(packet, static_cast<uint16_t>(Get16(packet) | flags));
    return flags;
}

// A bare header without the sequenced flag: it uses no sequence number and is not resent. Nothing
// goes out when the only thing pending is a NACK still held back by the repeat interval.
void VarlSessionClient::SendPureAck(bool ownId)
{
    uint8_t p[kHeaderSize] = {};
    Put16(p, kHeaderSize);
    Put16(p + 2, ownId ? ownId_ : static_cast<uint16_t>(assignedId_ | kSessionIdAssigned));
    if (BuildAckFields(p) != 0)
        RawSendToPeer(p, sizeof p);
}

void VarlSessionClient::ForceSendAckNack()
{
    if (ackPending_ || nackPending_)
        SendPureAck(false);
}

// Gives the slot for the next packet, or -1 when all kTxSlots are in flight. With one slot in use
// the distance is 0, so a full ring shows as kTxSlots - 1.
int VarlSessionClient::GetEmptyTxPacketBuffer()
{
    if (!hasUnacknowledged_)
        return 0;
    if (SeqDiff(lastSent_, oldestUnacknowledged_) >= kTxSlots - 1)
        return -1;
    return static_cast<int>((SlotOf(lastSent_) + 1) % kTxSlots);
}

unsigned VarlSessionClient::SlotOf(uint16_t sequence) const
{
    // Consecutive numbers occupy consecutive slots. If the oldest is 20 in the last slot, 21 is in
    // slot 0.
    return (oldestSlot_ + SeqDiff(sequence, oldestUnacknowledged_)) % kTxSlots;
}

bool VarlSessionClient::IsUnacknowledged(uint16_t sequence) const
{
    if (!hasUnacknowledged_)
        return false;
    // With 20 to 23 in flight, 22 gives 2 <= 3 and passes; 19 lies behind, gives kSequenceMask and
    // fails.
    return SeqDiff(sequence, oldestUnacknowledged_) <= SeqDiff(lastSent_, oldestUnacknowledged_);
}

// False means nothing was queued, and a caller with a full window has to retry later. An empty
// payload is allowed and still uses a sequence number, so the peer must acknowledge it. Packets
// sent while connecting are forgotten when acceptance resets the sequence state.
bool VarlSessionClient::Send(unsigned long length, const void* data)
{
    if (socket_ < 0 || length > kMaxPayloadSize || (length > 0 && !data))
        return false;
    const int slotIndex = GetEmptyTxPacketBuffer();
    if (slotIndex < 0)
        return false;
    const uint16_t sequence = SeqNext(lastSent_);
    // An empty window restarts at slot 0, matching the index GetEmptyTxPacketBuffer just gave.
    if (!hasUnacknowledged_) {
        oldestUnacknowledged_ = sequence;
        oldestSlot_ = 0;
    }
    TxSlot& slot = tx_[static_cast<unsigned>(slotIndex)];
    const uint16_t total = static_cast<uint16_t>(kHeaderSize + length);
    std::memset(slot.data, 0, kHeaderSize);
    Put16(slot.data, static_cast<uint16_t>(kFlagSequenced | total));
    Put16(slot.data + 2, static_cast<uint16_t>(assignedId_ | kSessionIdAssigned));
    Put16(slot.data + 10, sequence);
    // Any pending ACK or NACK rides along, which saves a separate packet.
    BuildAckFields(slot.data);
    if (length)
        std::memcpy(slot.data + kHeaderSize, data, length);
    slot.length = total;
    slot.retriesLeft = kResendRetries;
    slot.lastTransmission = Now();
    RawSendToPeer(slot.data, slot.length);
    lastSent_ = sequence;
    hasUnacknowledged_ = true;
    return true;
}

// False means the retries ran out and Disconnect was called, so callers must stop walking the
// window. A packet sent less than kResendIntervalMs ago is left alone, so repeated NACKs do not
// use up its retries.
bool VarlSessionClient::ResendSlot(unsigned index)
{
    TxSlot& slot = tx_[index];
    const int64_t now = Now();
    if (now - slot.lastTransmission < kResendIntervalMs)
        return true;
    if (slot.retriesLeft <= 0) {
        Disconnect();
        return false;
    }
    --slot.retriesLeft;
    slot.lastTransmission = now;
    uint16_t word = Get16(slot.data);
    // The old ACK and NACK bits have to go first: BuildAckFields only adds flags, and a stale bit
    // would give meaning to fields it leaves at zero.
    word = static_cast<uint16_t>((word & ~(kFlagAck | kFlagNack)) | kFlagRetransmission);
    Put16(slot.data, word);
    std::memset(slot.data + 4, 0, 5);
    BuildAckFields(slot.data);
    RawSendToPeer(slot.data, slot.length);
    return true;
}

// Reads one datagram per call; with none waiting, recvfrom fails and the call does nothing.
void VarlSessionClient::HandleSocketReadReady()
{
    if (socket_ < 0)
        return;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    // MSG_TRUNC gives the real size, so an oversized datagram is dropped instead of being cut.
    const ssize_t n = ::recvfrom(socket_, receiveBuffer_, sizeof receiveBuffer_, MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0 || static_cast<size_t>(n) > sizeof receiveBuffer_)
        return;
    // The socket is not connected to the peer, so datagrams from other addresses or ports arrive
    // too and are dropped here.
    if (fromLength < sizeof from || from.sin_family != AF_INET
        || from.sin_addr.s_addr != peer_.sin_addr.s_addr || from.sin_port != peer_.sin_port)
        return;
    HandleDatagram(receiveBuffer_, static_cast<size_t>(n));
}

void VarlSessionClient::HandleDatagram(const void* data, size_t length)
{
    if (!data || length < kHeaderSize || length > kMaxDatagramSize)
        return;
    const auto* p = static_cast<const uint8_t*>(data);
    const uint16_t word = Get16(p);
    if ((word & kLengthMask) != length)
        return;
    const uint16_t flags = word & ~kLengthMask;
    if (state_ == kStateClosed)
        return;
    if (state_ == kStateDisconnecting && !(flags & kFlagControl))
        return;

    const uint16_t sessionId = Get16(p + 2);
    // Two id forms are accepted: the assigned id with its flag bit, or our own id without it, as
    // used in the handshake before an id is assigned.
    if (sessionId & kSessionIdAssigned) {
        if ((sessionId & kSequenceMask) != assignedId_)
            return;
    } else if (sessionId != ownId_) {
        return;
    }

    // Set only after the id check, so stray datagrams do not postpone the keep-alive.
    lastValidReceive_ = Now();

    // The ACK comes before the NACK, so packets it confirms have left the window and are not
    // resent.
    if (flags & kFlagAck)
        HandleAck(Get16(p + 4) & kSequenceMask);
    if ((flags & kFlagNack) && p[8] >= 1)
        HandleNack(Get16(p + 6) & kSequenceMask, p[8]);

    // A resend that gave up may have started the closing handshake.
    if (state_ == kStateClosed || (state_ == kStateDisconnecting && !(flags & kFlagControl)))
        return;

    if (flags & kFlagControl) {
        if (length == kControlPacketSize && !(flags & kFlagSequenced))
            HandleControl(p, length);
        return;
    }
    if (flags & kFlagSequenced)
        HandleSequenced(p, length);
}

void VarlSessionClient::HandleAck(uint16_t acknowledged)
{
    // With 20 to 25 in flight, an ACK of 22 gives d = 2: the oldest becomes 23 and the slot moves
    // on by 3. An old ACK of 19 makes d huge, and one of 26, not yet sent, makes the second
    // distance huge; both are ignored.
    const uint16_t d = SeqDiff(acknowledged, oldestUnacknowledged_);
    if (d > kTxSlots - 1 || SeqDiff(lastSent_, acknowledged) >= kTxSlots)
        return;
    if (acknowledged == lastSent_) {
        hasUnacknowledged_ = false;
        oldestUnacknowledged_ = acknowledged;
        oldestSlot_ = 0;
    } else {
        oldestUnacknowledged_ = SeqNext(acknowledged);
        oldestSlot_ = (oldestSlot_ + d + 1) % kTxSlots;
    }
}

void VarlSessionClient::HandleNack(uint16_t firstMissing, uint8_t count)
{
    for (unsigned i = 0; i < count; ++i) {
        const uint16_t sequence = static_cast<uint16_t>((firstMissing + i) & kSequenceMask);
        // Numbers already acknowledged or not yet sent are skipped.
        if (IsUnacknowledged(sequence) && !ResendSlot(SlotOf(sequence)))
            return;
    }
}

void VarlSessionClient::HandleControl(const uint8_t* p, size_t)
{
    const uint16_t sessionId = Get16(p + 2);
    switch (p[12]) {
    case kControlConnectAccepted: {
        if ((sessionId & kSessionIdAssigned) || Get16(p + 10) != 0)
            return;
        // Built by hand because it confirms number 0, the sequence field just checked, and not the
        // data stream's position. It is sent for repeats too, since a repeat may mean the earlier
        // ACK was lost.
        uint8_t ack[kHeaderSize] = {};
        Put16(ack, static_cast<uint16_t>(kFlagAck | kHeaderSize));
        Put16(ack + 2, ownId_);
        RawSendToPeer(ack, sizeof ack);
        if (state_ == kStateConnecting)
            ResetSequenceState();
        // A repeat while connected is acknowledged again but cannot move the session to another id.
        if (state_ != kStateConnected)
            assignedId_ = Get16(p + 14) & kSequenceMask;
        ChangeState(kStateConnected);
        break;
    }
    case kControlConnectRejected:
        // Ignored once connected, so a late rejection cannot end a running session.
        if (state_ == kStateConnecting)
            FinaliseDisconnect();
        break;
    case kControlDisconnectRequest:
        // The peer's request is answered and the session closed at once, without the waiting
        // period.
        disconnectStarted_ = Now();
        SendDisconnectPacket(false, true);
        FinaliseDisconnect();
        break;
    case kControlDisconnectAcknowledged:
        if (state_ == kStateDisconnecting)
            FinaliseDisconnect();
        break;
    default:
        break;
    }
}

int VarlSessionClient::FindStored(uint16_t sequence) const
{
    for (unsigned i = 0; i < storedCount_; ++i) {
        if (stored_[i].sequence == sequence)
            return static_cast<int>(i);
    }
    return -1;
}

// Sorts a packet by its distance from the expected number: equal is delivered, behind is
// acknowledged again, ahead is stored until the gap closes.
void VarlSessionClient::HandleSequenced(const uint8_t* p, size_t length)
{
    const uint16_t s = Get16(p + 10) & kSequenceMask;
    const uint16_t expected = SeqNext(lastReceivedInOrder_);
    const uint16_t ahead = SeqDiff(s, expected);
    const int64_t now = Now();

    if (ahead == 0) {
        // The position and pending ACK are updated before the callback, so a reply the delegate
        // sends from it already carries this acknowledgement. For the same reason sinceAck is
        // taken first: such a reply moves numberAtLastAck_.
        lastReceivedInOrder_ = s;
        MakeAckPending(now);
        const uint16_t sinceAck = SeqDiff(s, numberAtLastAck_);
        if (length > kHeaderSize && delegate_)
            delegate_->ClientHasData(this, length - kHeaderSize, p + kHeaderSize);
        bool drained = false;
        for (;;) {
            // The delegate may have disconnected during the callback; stored packets are then no
            // longer delivered.
            if (state_ != kStateConnected && state_ != kStateConnecting)
                return;
            // Delivers what the arrival released: with 12 and 13 stored, 11 is followed by both.
            const int index = FindStored(SeqNext(lastReceivedInOrder_));
            if (index < 0)
                break;
            StoredPacket& packet = stored_[static_cast<unsigned>(index)];
            lastReceivedInOrder_ = packet.sequence;
            if (packet.length > kHeaderSize && delegate_)
                delegate_->ClientHasData(this, packet.length - kHeaderSize, packet.data + kHeaderSize);
            // Removed only after delivery, since the callback reads from the slot. The last entry
            // fills the hole, so the array has no order and FindStored has to scan it.
            --storedCount_;
            if (static_cast<unsigned>(index) != storedCount_) {
                StoredPacket& last = stored_[storedCount_];
                packet.sequence = last.sequence;
                packet.length = last.length;
                std::memcpy(packet.data, last.data, last.length);
            }
            drained = true;
        }
        if (drained)
            nackPending_ = storedCount_ > 0;
        // Enough packets since the last ACK send it now instead of at its deadline, unless a reply
        // has already carried it.
        if (sinceAck >= kImmediateAckAfter && (ackPending_ || nackPending_))
            ForceSendAckNack();
    } else if (ahead > 16382) {
        // A distance this large means the packet is behind, so already delivered. Its payload is
        // ignored, but the ACK is repeated at once so the peer stops resending.
        MakeAckPending(now);
        ForceSendAckNack();
    } else {
        // A duplicate, or a packet that finds no free place, is not stored; it remains
        // unacknowledged until the sequence reaches it.
        if (storedCount_ < kOutOfOrderSlots && FindStored(s) < 0) {
            StoredPacket& packet = stored_[storedCount_++];
            packet.sequence = s;
            packet.length = static_cast<uint16_t>(length);
            std::memcpy(packet.data, p, length);
        }
        nackPending_ = true;
        ForceSendAckNack();
    }
}

// Every branch checks its own time, so an early call does no harm.
void VarlSessionClient::HandleTimeout()
{
    const int64_t now = Now();
    switch (state_) {
    case kStateConnecting:
        // kConnectRetries repeats follow the first request; one interval after the last of them
        // the attempt is given up.
        if (now - lastConnectRequest_ >= kConnectIntervalMs) {
            if (connectRetriesLeft_ > 0) {
                --connectRetriesLeft_;
                lastConnectRequest_ = now;
                SendConnectPacket(true);
            } else {
                FinaliseDisconnect();
            }
        }
        break;
    case kStateConnected: {
        if (ackPending_ && now >= ackDeadline_)
            ForceSendAckNack();
        if (now - lastValidReceive_ >= kKeepAliveMs) {
            // Restarts the interval, although nothing was received. The empty packet needs an ACK,
            // so a silent peer is noticed when its resends run out in ResendSlot.
            lastValidReceive_ = now;
            MakeAckPending(now);
            Send(0, nullptr);
        }
        if (hasUnacknowledged_) {
            const unsigned inFlight = SeqDiff(lastSent_, oldestUnacknowledged_) + 1u;
            const unsigned first = oldestSlot_;
            // The state is checked on each turn because ResendSlot may start the disconnect.
            for (unsigned i = 0; i < inFlight && state_ == kStateConnected; ++i) {
                if (!ResendSlot((first + i) % kTxSlots))
                    break;
            }
        }
        break;
    }
    case kStateDisconnecting:
        if (now - disconnectStarted_ >= kDisconnectWaitMs) {
            // No answer came: the request is repeated once and the socket closed without further
            // waiting.
            disconnectStarted_ = now;
            SendDisconnectPacket(true, false);
            FinaliseDisconnect();
        }
        break;
    case kStateClosed:
        break;
    }
}

// Milliseconds until HandleTimeout has work: 0 when something is already due, -1 when closed and
// no timer runs.
int VarlSessionClient::GetTimeout()
{
    const int64_t now = Now();
    auto left = [now](int64_t since, int64_t interval) {
        // An interval of 100 begun at 1000 leaves 70 at 1030, and 0 rather than a negative number
        // at 1200.
        return static_cast<int>(std::max<int64_t>(0, interval - (now - since)));
    };
    switch (state_) {
    case kStateClosed:
        return -1;
    case kStateConnecting:
        return left(lastConnectRequest_, kConnectIntervalMs);
    case kStateDisconnecting:
        return left(disconnectStarted_, kDisconnectWaitMs);
    case kStateConnected:
        break;
    }
    int timeout = left(lastValidReceive_, kKeepAliveMs);
    if (ackPending_)
        timeout = std::min(timeout, static_cast<int>(std::max<int64_t>(0, ackDeadline_ - now)));
    if (hasUnacknowledged_) {
        const unsigned inFlight = SeqDiff(lastSent_, oldestUnacknowledged_) + 1u;
        for (unsigned i = 0; i < inFlight && timeout > 0; ++i)
            timeout = std::min(timeout, left(tx_[(oldestSlot_ + i) % kTxSlots].lastTransmission, kResendIntervalMs));
    }
    return timeout;
}

// sendFree is the percentage of free send slots. receiveHealth halves with each packet stored out
// of order, 100, 50, 25, 12 and so on, and is 0 from seven upwards.
void VarlSessionClient::GetHealth(int& sendFree, int& receiveHealth) const
{
    if (!hasUnacknowledged_) {
        sendFree = 100;
    } else {
        const int inFlight = (SeqDiff(lastSent_, oldestUnacknowledged_) + 1) & kSequenceMask;
        sendFree = 100 - (inFlight * 100) / static_cast<int>(kTxSlots);
    }
    receiveHealth = storedCount_ >= 7 ? 0 : (100 >> storedCount_);
}
