// Simulated switcher: the switcher's end of the reliable datagram session on a loopback UDP
// socket, its state (SimState.h), from which each session's initial dump is generated, recording
// of everything the clients send, and fault hooks.
//
// It serves several clients at once, one session per client address and port: each has its own
// assigned id, sequence numbers, window, acknowledgements and resends, and its own initial dump.
// Atoms sent with SendAtom(s) go to every session; a session that closes, stops acknowledging or
// goes silent ends alone. The accessors of a single session (state(), the ids, SendRawDatagram)
// speak of the latest one to begin.
//
// One thread owns the socket and runs the sessions; a second runs the handlers installed with
// SetHandler, in the order their atoms came, without any lock held. Every public operation is
// thread-safe.
#pragma once

#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "AtomBytes.h"
#include "FrameClock.h"
#include "SimState.h"
#include "Topology.h"

namespace sim {

using Clock = std::chrono::steady_clock;
using Millis = std::chrono::milliseconds;

// Header flags (bits of byte 0 / of the first u16).
enum : uint16_t {
    kFlagAck = 0x8000,
    kFlagNack = 0x4000,
    kFlagRetransmission = 0x2000,
    kFlagControl = 0x1000,
    kFlagSequenced = 0x0800,
    kLengthMask = 0x07FF,
};
enum : uint8_t {
    kCtlConnect = 1,
    kCtlAccepted = 2,
    kCtlRejected = 3,
    kCtlDisconnect = 4,
    kCtlDisconnectAck = 5,
};
constexpr size_t kHeaderSize = 12;
constexpr size_t kMaxPayload = 1410;
constexpr size_t kMaxDatagram = kHeaderSize + kMaxPayload;

enum class SessionState {
    Idle,               // no client yet
    Accepted,           // connect accepted sent, waiting for the client's acknowledgement
    Connected,          // sequenced traffic flows
    DisconnectingBySim, // we sent a disconnect request and wait for type 5
    Closed,             // ended (by either side, or the client stopped acknowledging or went silent)
};
const char* StateName(SessionState s);

enum class Direction { ToClient, FromClient };
enum class PacketAction { Drop, Duplicate, Delay };

struct SimOptions {
    bool sendInitialState = true;   // dump the topology's state after the handshake
    uint16_t assignedSessionId = 0; // 15 bits; 0 = pick one
    size_t window = 64;             // unacknowledged packets in flight
    int resendAfterMs = 100;        // resend unacknowledged packets this long after sending
    int maxResends = 60;            // then the session counts as lost (state Closed)
    size_t maxSessions = 8;         // clients served at once; a further connect request is rejected
    int clientSilenceMs = 8000;     // a session whose client sends nothing this long ends (its
                                    // client's keep-alives come every 500 ms)
    bool record = true;             // keep datagrams and atoms (off for long-running use)
    // Test only: sequence numbers for quick tests of the 15-bit wrap. The client must be set up
    // to match (a standard client sends and expects 1 first): with both set to F, the client's
    // SetSequenceStartForTesting(F - 1, F - 1) before Connect.
    uint16_t testOnlyFirstSendSequence = 1;
    uint16_t testOnlyFirstExpectedClientSequence = 1;
    // Transitions, fades and macro pauses advance one step per frame of the video mode (a mix of
    // 25 frames in 1080i50 takes a second); off, they run on a fast test tick.
    bool frameRatePacing = false;
    // Audio levels follow a generated programme-like signal per source, moved by its fader, mute
    // and dynamics; off, every level is a constant.
    bool generatedAudio = false;
    // A new configuration of a Veltrix input ("CFIP") re-forms its sources as the mixer does (they
    // retire and those of the configuration appear); off, only the input's report changes.
    bool configurationsReformSources = false;
    // Test only: every datagram from a client is read this long after it came, in order, so a
    // test that clears the record or judges it before what it sent has arrived shows it. 0: the
    // environment's IXOR_SIM_READ_DELAY_MS, if set (to try a whole test program that way).
    int readDelayMs = 0;
    // Test only: the atoms of clients are applied (recorded and answered) at least this long apart,
    // in order, so what a step sends after its first message arrives late. 0: the environment's
    // IXOR_SIM_READ_SPACING_MS, if set.
    int readSpacingMs = 0;
};

// A datagram that reached the simulator's socket.
struct RecordedDatagram {
    Bytes bytes;
    Clock::time_point time;
    bool fromOtherAddress = false; // from no session's client address/port
    bool malformed = false;        // short, or length field differs from its size
    bool droppedByFault = false;   // a fault hook discarded it before handling
    bool duplicate = false;        // sequenced packet already received (acknowledged, not re-applied)
    bool outOfOrder = false;       // arrived ahead of the expected number (held until the gap fills)
    uint16_t flags() const { return bytes.size() >= 2 ? uint16_t(Get16(bytes, 0) & 0xF800) : 0; }
    uint16_t sequence() const { return Get16(bytes, 10); }
};

// A datagram the simulator sent (or would have sent, when a fault suppressed it).
struct SentDatagram {
    Bytes bytes;
    Clock::time_point time;
    bool suppressed = false; // dropped by a fault hook or silence
    bool fromSecondSocket = false;
    uint16_t flags() const { return bytes.size() >= 2 ? uint16_t(Get16(bytes, 0) & 0xF800) : 0; }
    uint16_t sequence() const { return Get16(bytes, 10); }
};

// Atoms sent for a frame of the frame clock (a step of a transition or a fade).
struct FramedAtom {
    Bytes bytes;
    uint64_t frame = 0;    // the frame the step belongs to
    Clock::time_point sent; // when it was queued (never before the frame's start)
};

// An atom of a sequenced client packet, applied once, in sequence order.
struct RecordedAtom {
    uint32_t code = 0;
    Bytes bytes; // whole atom, wire order
    uint16_t sequence = 0;
    Clock::time_point time;
    uint32_t session = 0; // the session that sent it (SessionInfo::serial); 0 for RunCommand
    std::string codeText() const { return CodeText(code); }
};

// A client's session as the simulator keeps it.
struct SessionInfo {
    uint32_t serial = 0; // 1, 2, ... in the order the sessions began
    uint16_t clientId = 0;
    uint16_t assignedId = 0; // S (15 bits)
    uint16_t clientPort = 0;
    SessionState state = SessionState::Idle;
};

struct SimStats {
    int connectRequests = 0;
    int acceptsSent = 0;
    int rejectsSent = 0;
    int clientDisconnects = 0;      // type 4 from the client (answered with type 5)
    int disconnectAcksReceived = 0; // type 5 from the client
    int resendsSent = 0;
    int nacksReceived = 0;
    int malformedDatagrams = 0;
    int badPayloads = 0; // sequenced payloads that were not whole atoms
    int duplicatesReceived = 0;
    int foreignDatagrams = 0; // wrong address or session id
    int keepAlivesReceived = 0;
    int sessionsConnected = 0; // sessions that reached Connected
    int sessionsEnded = 0;     // sessions closed for any reason
};

class SimSwitcher {
public:
    using Handler = std::function<void(SimSwitcher&, const RecordedAtom&)>;
    using SessionHandler = std::function<void(SimSwitcher&, uint32_t session)>;

    explicit SimSwitcher(Topology topology = Topology::T0(), SimOptions options = SimOptions());
    ~SimSwitcher();
    SimSwitcher(const SimSwitcher&) = delete;
    SimSwitcher& operator=(const SimSwitcher&) = delete;

    // Binds a UDP socket (port 0 = ephemeral) and starts the threads. False with error() on failure.
    bool Start(uint16_t port = 0, const std::string& bindAddress = "127.0.0.1");
    // Stops the threads (a handler at work ends first; those not begun are dropped) and closes the
    // sockets (no packets are sent).
    void Stop();
    // Stops as Stop() does but keeps the port bound, reading nothing, so that no other program
    // takes it before Start() with the same port brings the switcher back there.
    void StopHoldingPort();
    uint16_t port() const { return mPort; }
    std::string error() const;

    // --- Sessions ------------------------------------------------------------------------
    // The latest session (Idle before the first connect request).
    SessionState state() const;
    uint16_t clientSessionId() const;   // C of the latest session
    uint16_t assignedSessionId() const; // S of the latest session (15 bits)
    // The sessions kept: those still served and those that ended since the latest began.
    std::vector<SessionInfo> sessions() const;
    size_t connectedSessions() const; // sessions in state Connected
    SimStats stats() const;
    // Replaces the topology; the switcher's state starts again from its initial state.
    void SetTopology(const Topology& t);
    Topology topology() const;
    // The switcher's state: every session's dump is generated from it, the answers work on it, and
    // every state message sent becomes its current value.
    SimState& switcherState() { return mSwitcherState; }
    const SimOptions& options() const { return mOptions; }
    // The switcher's frame clock (paced with SimOptions::frameRatePacing).
    SimFrameClock& frameClock() { return mFrameClock; }
    // Sends a disconnect request (type 4, 0x8000|S) to every session; each client should answer
    // with type 5.
    void Disconnect();

    // --- Sending to the clients -----------------------------------------------------------
    // Queues atoms (wire order, size field correct) for every session; they become the switcher's
    // state and leave packed whole into sequenced datagrams of at most 1410 payload bytes once a
    // session is connected. Atoms sent before the first connect request wait for that session.
    void SendAtom(const Bytes& atom);
    void SendAtoms(const std::vector<Bytes>& atoms); // queued together, packed greedily
    // Queues atoms for one session only (RecordedAtom::session): answers that belong to the client
    // that asked, such as transfer grants and data or a lock granted. They are no state. Nothing
    // is sent when that session has ended; session 0 means every session, as SendAtoms.
    void SendAtomsTo(uint32_t session, const std::vector<Bytes>& atoms);
    // Queues a sequenced packet with exactly this payload for every session (no atom checks;
    // empty = keep-alive).
    void SendRawPayload(const Bytes& payload);
    // Queues the atoms of one frame's step, recorded with the frame (framedAtoms()).
    void SendFrameAtoms(const std::vector<Bytes>& atoms, uint64_t frame);
    void SendKeepAlive() { SendRawPayload({}); }
    // Sends bytes as one datagram from the session socket / from a second socket (another port)
    // to the latest session's client address. False when no client is known yet.
    bool SendRawDatagram(const Bytes& datagram);
    bool SendRawDatagramFromOtherPort(const Bytes& datagram);
    // True when every queued atom has been sent and acknowledged by every session.
    bool AllAcknowledged() const;

    // --- Answers to commands --------------------------------------------------------------
    // Calls `h` for every atom with this code that the client sends (after it is recorded).
    void SetHandler(uint32_t code, Handler h);
    void RemoveHandler(uint32_t code);
    // Calls `h` for every atom the client sends, before its handler (one observer; null removes it).
    void SetIncomingObserver(Handler h);
    // Runs the handler of this command on the caller's thread as if a client had sent it (not
    // recorded, not observed, session 0); false when no handler takes its code.
    bool RunCommand(const Bytes& atom);
    // Calls `h` on the handler thread, without any lock held, each time a session ends (the
    // client closed it, stopped acknowledging or went silent, or began another from its address),
    // after the handlers of its last atoms. Returns a token for RemoveSessionEndHandler.
    int AddSessionEndHandler(SessionHandler h);
    void RemoveSessionEndHandler(int token);

    // --- Fault hooks ----------------------------------------------------------------------
    // Drops, duplicates or delays the n-th (1-based) sequenced datagram in one direction, counted
    // from the start of the simulator over every transmission (resends and keep-alives included).
    void AddPacketFault(Direction dir, PacketAction action, uint64_t nth, int delayMs = 50);
    // Seeded random faults on every non-control datagram of an established session (the
    // handshake is spared) in one direction; a reordered datagram is held back 1-20 ms.
    // Fractions 0..1. All zero switches them off.
    void SetRandomFaults(Direction dir, double drop, double duplicate, double reorder, uint32_t seed);
    // Sequenced datagrams counted so far in that direction (for picking `nth`).
    uint64_t sequencedCount(Direction dir) const;
    // These apply to every session.
    void SetAcknowledging(bool on); // off: no ACK fields at all, pure or piggybacked
    void SetSilent(bool on);        // on: nothing at all is sent
    void SetRejectConnect(bool on); // on: connect requests get type 3
    // The next outgoing atom with this code is resized to `newSize` (zero-filled or cut) and its
    // size field set to `newSize`: a corrupt atom that still frames correctly.
    void CorruptNextAtom(uint32_t code, uint16_t newSize);
    // Called for every outgoing atom before it is queued; return false to drop the atom.
    void SetOutgoingAtomHook(std::function<bool(Bytes&)> hook);
    // "_ver" of later dumps (a wrong version for the incompatibility tests); the state starts again.
    void SetProtocolVersion(uint32_t version);
    // Late reads on purpose: once an atom for which `after` holds has been applied, the atoms that
    // follow it (the rest of its datagram and every later one, of every session) are acknowledged
    // but held, neither recorded nor answered, until `atMost` has passed, ReleaseHeldReads() is
    // called or the recording is cleared; then they are applied in order. A clear thus lands
    // between what a client sent and its arrival, as on a loaded machine. `after` runs on the
    // simulator's thread with its lock held: it looks at the atom only. One hold at a time.
    void HoldReadsAfter(std::function<bool(const RecordedAtom&)> after, Millis atMost);
    void ReleaseHeldReads();
    // Atoms held now, and whether a hold has begun since HoldReadsAfter.
    size_t heldReads() const;
    bool readsWereHeld() const;

    // --- Recording ------------------------------------------------------------------------
    std::vector<RecordedDatagram> datagrams() const;
    std::vector<SentDatagram> sentDatagrams() const;
    std::vector<RecordedAtom> atoms() const;
    std::vector<RecordedAtom> atoms(uint32_t code) const;
    size_t atomCount(uint32_t code = 0) const; // 0 = all codes
    // The atoms sent for frames (of `code`, or all when 0), in order.
    std::vector<FramedAtom> framedAtoms(uint32_t code = 0) const;
    void ClearRecording();
    // Waits (condition variable with deadline) until an atom with `code` has been recorded;
    // the first such atom goes to `out`.
    bool WaitForAtom(uint32_t code, Millis timeout, RecordedAtom* out = nullptr);
    // Until at least `n` atoms (of `code`, or of any code when 0) have been recorded.
    bool WaitForAtomCount(size_t n, Millis timeout, uint32_t code = 0);
    bool WaitForState(SessionState s, Millis timeout);
    bool WaitForAllAcknowledged(Millis timeout);
    // Until at least `n` datagrams have been received.
    bool WaitForDatagramCount(size_t n, Millis timeout);
    // Until the handlers of every atom recorded so far have run (what they answer is queued to
    // send, ahead of anything sent after this returns).
    bool WaitForHandlers(Millis timeout);
    // Until `pred` (evaluated on the caller's thread, without the lock; it may call the
    // accessors above) is true. Re-evaluated whenever the simulator records or changes anything.
    bool WaitUntil(const std::function<bool()>& pred, Millis timeout);

private:
    struct OutItem {
        Bytes data;
        bool raw = false; // own packet, payload as is
    };
    struct TxPacket {
        uint16_t seq;
        Bytes datagram;
        Clock::time_point lastSent;
        int resends = 0;
    };
    // One client's session.
    struct Session {
        uint32_t serial = 0;
        SessionState state = SessionState::Accepted;
        sockaddr_in client{};
        uint16_t clientId = 0;
        uint16_t assignedId = 0;
        uint16_t lastInOrder = 0;
        bool ackPending = false;
        std::map<uint16_t, Bytes> outOfOrder;
        uint16_t lastNackFirst = 0, lastNackCount = 0;
        Clock::time_point lastNackTime{};
        uint16_t nextSeq = 1;
        std::deque<TxPacket> inFlight;
        std::deque<OutItem> queue;
        Clock::time_point disconnectSent{};
        int disconnectRepeats = 0;
        Clock::time_point lastHeard{}; // the last datagram of its client
        bool live() const { return state != SessionState::Closed; }
        uint16_t mine() const { return uint16_t(0x8000 | assignedId); }
    };
    struct Delayed {
        Clock::time_point due;
        Bytes bytes;
        bool inbound;
        sockaddr_in addr;
        bool second;
        bool read = false; // held by SimOptions::readDelayMs: handled as it comes back
    };
    struct PacketFault {
        PacketAction action;
        uint64_t nth;
        int delayMs;
    };
    struct RandomFaults {
        double drop = 0, duplicate = 0, reorder = 0;
        std::mt19937 rng;
    };

    void Run();
    // Runs the atom and session-end handlers in order, on a thread of their own: a handler that
    // works for seconds (an 8K still stored, hashed or encoded) leaves the socket thread free to
    // acknowledge within its 20 ms, as a switcher does while it stores media.
    void RunHandlers();
    void Touch(); // bump the generation and wake waiters (lock held)
    void Wake();
    // All below run with mMutex held (most on the simulator thread).
    void ReceiveAll(int fd, bool second);
    void Inbound(Bytes bytes, const sockaddr_in& from, bool afterDelay, bool read = false);
    void Handle(const Bytes& d, const sockaddr_in& from, size_t recordIndex);
    void HandleControl(const Bytes& d, const sockaddr_in& from);
    void HandleSequenced(Session& s, const Bytes& d, size_t recordIndex);
    void Deliver(Session& s, const Bytes& d);
    void Apply(RecordedAtom a); // records an atom and queues it for its handler
    void ReleaseHeldLocked();
    void HandleAck(Session& s, uint16_t ack);
    void HandleNack(Session& s, uint16_t first, uint8_t count);
    Session& NewSession(uint16_t clientId, const sockaddr_in& from);
    void BecomeConnected(Session& s);
    void EndSession(Session& s);
    // The session of a client address: the one still served, else the last that ended, else null.
    Session* FindSession(const sockaddr_in& from);
    size_t LiveSessions() const;
    void SendControl(Session& s, uint8_t type, uint16_t sessionField, uint16_t value, bool retransmission);
    void SendPureAckIfNeeded(Session& s, bool force);
    void FillAckFields(Session& s, Bytes& d);
    void Flush(Session& s);
    void Resend(Session& s, TxPacket& p);
    void Timers();
    void Transmit(const Bytes& d, const sockaddr_in& to, bool second = false);
    void TransmitNow(const Bytes& d, const sockaddr_in& to, bool second);
    bool ApplyAtomFaults(Bytes& atom);
    // Queues an item for every served session (before the first session, for the first).
    void EnqueueForAll(OutItem item);
    bool AllSentLocked() const; // every queue sent and acknowledged
    int NextTimeoutMs() const;

    // Configuration
    Topology mTopology;
    SimOptions mOptions;
    SimState mSwitcherState;
    SimFrameClock mFrameClock;

    mutable std::mutex mMutex;
    std::condition_variable mCondition;
    uint64_t mGeneration = 0;
    std::thread mThread;
    bool mStop = false;
    int mFd = -1, mFd2 = -1, mWakeFd = -1;
    int mHeldFd = -1; // the port kept by StopHoldingPort()
    uint16_t mPort = 0;
    std::string mError;

    // Sessions
    std::vector<std::unique_ptr<Session>> mSessions;
    Session* mLatest = nullptr;
    uint32_t mLastSerial = 0;
    std::deque<OutItem> mFirstQueue; // sent before the first session began
    std::mt19937 mIdRng;
    std::vector<uint32_t> mEndedSessions; // for the session end handlers

    // Faults
    bool mAcknowledging = true, mSilent = false, mRejectConnect = false;
    std::vector<PacketFault> mFaults[2];
    RandomFaults mRandom[2];
    uint64_t mSeqCount[2] = {0, 0}; // since start, for nth faults
    std::map<uint32_t, uint16_t> mCorruptNext;
    std::function<bool(Bytes&)> mAtomHook;
    std::vector<Delayed> mDelayed;
    struct ReadHold {
        std::function<bool(const RecordedAtom&)> after; // set until the hold begins
        Millis atMost{0};
        bool holding = false, began = false;
        bool spaced = false; // held by SimOptions::readSpacingMs: let go one at a time
        Clock::time_point until{};
        std::vector<RecordedAtom> atoms;
    } mReadHold;
    Clock::time_point mLastApplied{};

    // Handlers
    std::map<uint32_t, Handler> mHandlers;
    Handler mObserver;
    std::thread mHandlerThread;
    std::mutex mTaskMutex;
    std::condition_variable mTaskCondition;
    std::deque<std::function<void()>> mTasks;
    bool mTaskStop = false;
    std::vector<RecordedAtom> mPendingHandlers;
    uint64_t mAtomsDelivered = 0; // atoms given to the handler queue, under mMutex
    uint64_t mAtomsHandled = 0;   // of those, the ones whose handlers have run, under mMutex
    std::map<int, SessionHandler> mSessionEndHandlers;
    int mLastSessionHandlerToken = 0;

    // Recording
    std::vector<RecordedDatagram> mDatagrams;
    std::vector<SentDatagram> mSent;
    std::vector<RecordedAtom> mAtoms;
    std::vector<FramedAtom> mFramed;
    SimStats mStats;
};

} // namespace sim
