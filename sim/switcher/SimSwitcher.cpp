/*
 * Runs a simulated switcher over UDP. The socket thread polls, takes datagrams through Inbound,
 * Handle and HandleSequenced, and Deliver and Apply turn their payload into recorded atoms. It
 * then flushes each session's queue within a send window, and repeats what is not acknowledged.
 * Handlers run on a second thread without mMutex, so they can call the public methods, while
 * nearly all other state is shared under mMutex. Start must come before any traffic; Stop joins
 * both threads, and sessions and recordings outlive it.
 */
#include "SimSwitcher.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "InitialState.h"

namespace sim {

namespace {

// Sequence numbers have 15 bits and wrap from 0x7FFF to 0, so every sum or difference of them is
// masked before use. Assigned session ids are cut to the same width.
constexpr uint16_t kSeqMask = 0x7FFF;
constexpr auto kNackRepeat = Millis(20);
constexpr auto kDisconnectRepeat = Millis(200);
// With no answer, a disconnect goes out at 0 ms and again at 200, 400, 600, 800 and 1000 ms; the
// session is ended at about 1200 ms.
constexpr int kDisconnectRepeats = 5;
// Packets that arrive ahead of a gap are held up to this number per session. Further ones are not
// kept, so the client has to send them again.
constexpr size_t kOutOfOrderLimit = 1024;
// The largest payload whose datagram length still fits the length bits of the first word, which it
// shares with the flags.
constexpr size_t kMaxRawPayload = kLengthMask - kHeaderSize;

// Builds a zero-filled datagram of `length` bytes with the first word, session and sequence number
// set. The acknowledgement fields stay zero until FillAckFields writes them.
Bytes Header(uint16_t flags, size_t length, uint16_t session, uint16_t seq)
{
    Bytes d(length, 0);
    ByteWriter(d).u16(0, uint16_t(flags | (length & kLengthMask))).u16(2, session).u16(10, seq);
    return d;
}

// Index of a direction in the arrays mSeqCount, mFaults and mRandom.
int Dir(Direction d)
{
    return d == Direction::ToClient ? 0 : 1;
}

} // namespace

const char* StateName(SessionState s)
{
    switch (s) {
    case SessionState::Idle:
        return "idle";
    case SessionState::Accepted:
        return "accepted";
    case SessionState::Connected:
        return "connected";
    case SessionState::DisconnectingBySim:
        return "disconnecting";
    case SessionState::Closed:
        return "closed";
    }
    return "?";
}

SimSwitcher::SimSwitcher(Topology topology, SimOptions options)
    : mTopology(std::move(topology)), mOptions(options), mSwitcherState(mTopology),
      mFrameClock(options.frameRatePacing, mTopology.videoMode), mIdRng(std::random_device{}())
{
    // A window of 0 would keep Flush from ever sending, so the window is held within 1 to 128
    // packets.
    if (mOptions.window == 0)
        mOptions.window = 1;
    if (mOptions.window > 128)
        mOptions.window = 128;
    // The environment counts only where the options leave the delay at zero or below. Text that is
    // not a number gives 0, and negative values are raised to 0.
    if (mOptions.readDelayMs <= 0)
        if (const char* delay = std::getenv("IXOR_SIM_READ_DELAY_MS"))
            mOptions.readDelayMs = std::max(0, std::atoi(delay));
    if (mOptions.readSpacingMs <= 0)
        if (const char* spacing = std::getenv("IXOR_SIM_READ_SPACING_MS"))
            mOptions.readSpacingMs = std::max(0, std::atoi(spacing));
}

SimSwitcher::~SimSwitcher()
{
    Stop();
    if (mHeldFd >= 0)
        ::close(mHeldFd);
}

std::string SimSwitcher::error() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mError;
}

// Opens the sockets and starts both threads. A joinable mThread is the sign of a running
// simulator, and then the call succeeds without looking at the port or address it was given.
bool SimSwitcher::Start(uint16_t port, const std::string& bindAddress)
{
    std::lock_guard<std::mutex> lk(mMutex);
    if (mThread.joinable())
        return true;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, bindAddress.c_str(), &a.sin_addr) != 1) {
        mError = "not an IPv4 address: " + bindAddress;
        return false;
    }
    // Builds the message first, because closing the descriptors could change errno. Every
    // descriptor is set back to -1, so a later Start begins afresh.
    auto fail = [&](const char* what) {
        mError = std::string(what) + ": " + std::strerror(errno);
        for (int* f : {&mFd, &mFd2, &mWakeFd})
            if (*f >= 0) {
                ::close(*f);
                *f = -1;
            }
        return false;
    };
    // A socket kept by StopHoldingPort is reused only when the same address and a definite port
    // are asked for. Port 0 asks for any free port, so the held one is closed then.
    if (mHeldFd >= 0) {
        sockaddr_in held{};
        socklen_t heldLen = sizeof held;
        if (port != 0 && ::getsockname(mHeldFd, reinterpret_cast<sockaddr*>(&held), &heldLen) == 0 &&
            held.sin_port == a.sin_port && held.sin_addr.s_addr == a.sin_addr.s_addr) {
            // Back on the held port: what came while the switcher was away never reached it.
            mFd = mHeldFd;
            char drop[2048];
            // The duplicate shares the non-blocking mode of the socket it was made from, so this
            // loop ends with an error as soon as the receive queue is empty.
            while (::recv(mFd, drop, sizeof drop, 0) >= 0) {
            }
        } else {
            ::close(mHeldFd);
        }
        mHeldFd = -1;
    }
    if (mFd < 0) {
        mFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (mFd < 0)
            return fail("socket");
        int rcv = 1 << 20;
        ::setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
        if (::bind(mFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            return fail("bind");
    }
    socklen_t len = sizeof a;
    // Reads the address back because port 0 lets the system choose; mPort then holds the real
    // number.
    if (::getsockname(mFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return fail("getsockname");
    mPort = ntohs(a.sin_port);
    mFd2 = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (mFd2 < 0)
        return fail("socket");
    // The second socket has the same address but a port of its own, so that a client can be sent
    // datagrams from a port it is not talking to.
    a.sin_port = 0;
    if (::bind(mFd2, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return fail("bind");
    mWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mWakeFd < 0)
        return fail("eventfd");
    // Both stop flags are cleared before the threads exist; a thread that found one still set from
    // an earlier Stop would return at once.
    mStop = false;
    {
        std::lock_guard<std::mutex> tasks(mTaskMutex);
        mTaskStop = false;
    }
    mHandlerThread = std::thread(&SimSwitcher::RunHandlers, this);
    mThread = std::thread(&SimSwitcher::Run, this);
    return true;
}

// Stops the simulator but keeps its port bound, so that no other program gets it and datagrams
// from clients queue up unread. The next Start on that port throws them away.
void SimSwitcher::StopHoldingPort()
{
    int kept = -1;
    {
        std::lock_guard<std::mutex> lk(mMutex);
        // When nothing runs there is no socket to keep, and a port already held stays held.
        if (!mThread.joinable())
            return;
        // Taken out before Stop() closes the sockets.
        kept = ::fcntl(mFd, F_DUPFD_CLOEXEC, 0);
    }
    // Called without mMutex, because Stop takes it itself and the threads it joins need it to
    // finish.
    Stop();
    std::lock_guard<std::mutex> lk(mMutex);
    if (mHeldFd >= 0)
        ::close(mHeldFd);
    mHeldFd = kept;
}

// Ends the socket thread first, so that no new tasks can come, and then the handler thread.
// Neither is joined under a lock, since both take mMutex. A handler must not call this, as it
// would wait for its own thread. Sessions are kept as they are.
void SimSwitcher::Stop()
{
    {
        std::lock_guard<std::mutex> lk(mMutex);
        if (!mThread.joinable())
            return;
        mStop = true;
        // Waiters look at mStop again, so WaitForHandlers returns now and does not sit out its
        // timeout.
        Touch();
    }
    Wake();
    mThread.join();
    {
        // Handlers not yet begun are dropped, as the socket thread's own loop drops what it has
        // not delivered.
        std::lock_guard<std::mutex> tasks(mTaskMutex);
        mTaskStop = true;
        mTasks.clear();
    }
    mTaskCondition.notify_all();
    mHandlerThread.join();
    std::lock_guard<std::mutex> lk(mMutex);
    // Closed only after both joins, so that the socket thread cannot poll or read a descriptor
    // number the system has given to something else.
    for (int* f : {&mFd, &mFd2, &mWakeFd})
        if (*f >= 0) {
            ::close(*f);
            *f = -1;
        }
}

// Tells all waiters that something changed; mMutex must be held. The generation lets WaitUntil
// notice changes made while it runs its condition unlocked.
void SimSwitcher::Touch()
{
    ++mGeneration;
    mCondition.notify_all();
}

// Ends the socket thread's poll early, so that newly queued work goes out without waiting for the
// timeout. The eventfd adds up writes, so several wakes before one read cost a single pass.
void SimSwitcher::Wake()
{
    if (mWakeFd >= 0) {
        uint64_t one = 1;
        ssize_t r = ::write(mWakeFd, &one, sizeof one);
        (void)r;
    }
}

// Poll timeout with mMutex held: 5 ms at most, which is how often resends, silence and read holds
// are looked at. A delayed datagram due in 2 ms shortens it to 2, and one overdue makes it 0.
int SimSwitcher::NextTimeoutMs() const
{
    int ms = 5;
    auto now = Clock::now();
    for (const auto& d : mDelayed) {
        auto left = std::chrono::duration_cast<Millis>(d.due - now).count();
        if (left < ms)
            ms = left < 0 ? 0 : int(left);
    }
    return ms;
}

void SimSwitcher::Run()
{
    for (;;) {
        int timeout;
        {
            std::lock_guard<std::mutex> lk(mMutex);
            if (mStop)
                return;
            timeout = NextTimeoutMs();
        }
        // The wait is done without mMutex, so that other threads can queue atoms and change
        // settings meanwhile.
        pollfd fds[3] = {{mFd, POLLIN, 0}, {mFd2, POLLIN, 0}, {mWakeFd, POLLIN, 0}};
        ::poll(fds, 3, timeout);
        std::vector<std::pair<Handler, RecordedAtom>> calls;
        std::vector<std::pair<SessionHandler, uint32_t>> ends;
        bool delivered = false; // atoms came: a marker after their handlers tells WaitForHandlers
        uint64_t through = 0;
        {
            std::lock_guard<std::mutex> lk(mMutex);
            if (mStop)
                return;
            if (fds[2].revents & POLLIN) {
                // Reading sets the eventfd's counter back to zero. Left unread it would stay
                // readable, and every later poll would return at once.
                uint64_t v;
                ssize_t r = ::read(mWakeFd, &v, sizeof v);
                (void)r;
            }
            // The order matters: received acknowledgements make room in the window, timers resend
            // or release, and then Flush fills the room. The pure acknowledgement comes last
            // because any data packet just sent has already carried it.
            ReceiveAll(mFd, false);
            ReceiveAll(mFd2, true);
            Timers();
            for (auto& s : mSessions) {
                Flush(*s);
                SendPureAckIfNeeded(*s, false);
            }
            delivered = !mPendingHandlers.empty();
            through = mAtomsDelivered;
            // The handlers are copied out here, under the lock, and called later without it. The
            // observer is queued ahead of the code's own handler, so it sees an atom first and
            // gets its own copy.
            for (auto& a : mPendingHandlers) {
                if (mObserver)
                    calls.emplace_back(mObserver, a);
                auto it = mHandlers.find(a.code);
                if (it != mHandlers.end() && it->second)
                    calls.emplace_back(it->second, std::move(a));
            }
            mPendingHandlers.clear();
            for (uint32_t serial : mEndedSessions)
                for (const auto& h : mSessionEndHandlers)
                    ends.emplace_back(h.second, serial);
            mEndedSessions.clear();
            // Runs on every pass, even an idle one, so a condition given to WaitUntil is tried
            // again every few milliseconds while the simulator runs.
            Touch();
        }
        if (calls.empty() && ends.empty() && !delivered)
            continue;
        {
            std::lock_guard<std::mutex> tasks(mTaskMutex);
            for (auto& c : calls)
                mTasks.emplace_back([this, h = std::move(c.first), a = std::move(c.second)] { h(*this, a); });
            for (auto& e : ends)
                mTasks.emplace_back([this, h = std::move(e.first), serial = e.second] { h(*this, serial); });
            // The marker goes in behind the handlers of this pass. When it runs, all atoms up to
            // `through` have been handled, including those that had no handler.
            if (delivered)
                mTasks.emplace_back([this, through] {
                    std::lock_guard<std::mutex> lk(mMutex);
                    mAtomsHandled = std::max(mAtomsHandled, through);
                    Touch();
                });
        }
        mTaskCondition.notify_one();
    }
}

// Runs the queued tasks one after another in the order they were added. The whole queue is swapped
// out and run without mTaskMutex, so the socket thread can add more while a handler is slow.
void SimSwitcher::RunHandlers()
{
    std::unique_lock<std::mutex> tasks(mTaskMutex);
    for (;;) {
        mTaskCondition.wait(tasks, [this] { return mTaskStop || !mTasks.empty(); });
        if (mTaskStop)
            return;
        std::deque<std::function<void()>> batch;
        batch.swap(mTasks);
        tasks.unlock();
        for (auto& task : batch) {
            task();
            // A stop while a handler works drops the rest of the batch too.
            std::lock_guard<std::mutex> stopCheck(mTaskMutex);
            if (mTaskStop)
                break;
        }
        {
            // What the handlers changed is seen by WaitUntil's conditions.
            std::lock_guard<std::mutex> lk(mMutex);
            Touch();
        }
        tasks.lock();
    }
}

// Finds a session by the client's address and port. A live one wins; otherwise an ended one is
// returned, so that a disconnect repeated after the end can still be answered.
SimSwitcher::Session* SimSwitcher::FindSession(const sockaddr_in& a)
{
    Session* ended = nullptr;
    for (auto& s : mSessions) {
        if (s->client.sin_addr.s_addr != a.sin_addr.s_addr || s->client.sin_port != a.sin_port)
            continue;
        if (s->live())
            return s.get();
        ended = s.get();
    }
    return ended;
}

size_t SimSwitcher::LiveSessions() const
{
    return size_t(std::count_if(mSessions.begin(), mSessions.end(), [](const auto& s) { return s->live(); }));
}

// Reads until the non-blocking socket has nothing left. An empty datagram gives 0 and does not end
// the loop; only an error does, which includes "nothing to read".
void SimSwitcher::ReceiveAll(int fd, bool second)
{
    static thread_local uint8_t buf[65536];
    for (;;) {
        sockaddr_in from{};
        socklen_t flen = sizeof from;
        ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
        if (n < 0)
            return;
        if (second)
            continue; // nothing is expected on the second socket
        Inbound(Bytes(buf, buf + n), from, false);
    }
}

// --- Inbound -------------------------------------------------------------------------------

void SimSwitcher::Inbound(Bytes bytes, const sockaddr_in& from, bool afterDelay, bool read)
{
    // Both flags are tested on the raw first byte, since the datagram's length has not been
    // checked yet. An empty datagram counts as neither control nor sequenced.
    const uint8_t b0 = bytes.empty() ? 0 : bytes[0];
    const bool control = b0 & 0x10;
    const bool sequenced = (b0 & 0x08) && !control;
    int copies = 1;
    // Looked up before handling, so the very first client is not marked. A connect from a second
    // address is, while any session is kept.
    const bool otherAddress = !mSessions.empty() && !FindSession(from);
    auto record = [&](bool dropped) {
        RecordedDatagram r;
        r.bytes = bytes;
        r.time = Clock::now();
        r.fromOtherAddress = otherAddress;
        r.droppedByFault = dropped;
        // Handle marks the entry by index, so one is added even when recording is off and taken
        // away again right after use.
        mDatagrams.push_back(std::move(r));
        if (dropped && !mOptions.record)
            mDatagrams.pop_back();
    };
    if (!afterDelay && bytes.size() >= kHeaderSize) {
        const int d = Dir(Direction::FromClient);
        if (sequenced) {
            // Counts from 1 over all sequenced datagrams of this direction, whichever session they
            // belong to. A fault for number 3 hits the third one received.
            uint64_t n = ++mSeqCount[d];
            for (const auto& f : mFaults[d]) {
                if (f.nth != n)
                    continue;
                if (f.action == PacketAction::Drop)
                    return record(true);
                if (f.action == PacketAction::Duplicate)
                    copies = 2;
                if (f.action == PacketAction::Delay) {
                    // A delay wins over a duplicate found earlier for the same packet: one copy is
                    // put aside and the method returns.
                    mDelayed.push_back({Clock::now() + Millis(f.delayMs), bytes, true, from, false});
                    return;
                }
            }
        }
        // Random faults spare the handshake: only packets of an established session (0x8000|S).
        auto& rf = mRandom[d];
        if (!control && (Get16(bytes, 2) & 0x8000) && (rf.drop > 0 || rf.duplicate > 0 || rf.reorder > 0)) {
            std::uniform_real_distribution<double> u(0.0, 1.0);
            // At most one of the random faults takes effect. Drop is drawn first, then reorder,
            // then duplicate, and a rate of 0.0 never hits while 1.0 always does.
            if (u(rf.rng) < rf.drop)
                return record(true);
            if (u(rf.rng) < rf.reorder) {
                // Reordering is a short delay of 1 to 20 ms, which lets packets that come later
                // overtake this one.
                int ms = std::uniform_int_distribution<int>(1, 20)(rf.rng);
                mDelayed.push_back({Clock::now() + Millis(ms), bytes, true, from, false});
                return;
            }
            if (u(rf.rng) < rf.duplicate)
                copies = 2;
        }
    }
    // Each copy is put aside once with `read` set, so on its return it skips this block and is
    // handled. Nothing is acknowledged before that, as to the sessions it has not arrived.
    if (mOptions.readDelayMs > 0 && !read) {
        for (int i = 0; i < copies; ++i)
            mDelayed.push_back({Clock::now() + Millis(mOptions.readDelayMs), bytes, true, from, false, true});
        return;
    }
    for (int i = 0; i < copies; ++i) {
        record(false);
        Handle(bytes, from, mDatagrams.size() - 1);
        if (!mOptions.record)
            mDatagrams.pop_back();
    }
}

// Checks a datagram and passes it to the right session. `idx` is its entry in mDatagrams, where
// anything odd is marked.
void SimSwitcher::Handle(const Bytes& d, const sockaddr_in& from, size_t idx)
{
    // The length in the header must equal the size received, so truncated and padded datagrams are
    // both refused.
    if (d.size() < kHeaderSize || (Get16(d, 0) & kLengthMask) != d.size()) {
        mDatagrams[idx].malformed = true;
        ++mStats.malformedDatagrams;
        return;
    }
    const uint16_t flags = Get16(d, 0) & 0xF800;
    const uint16_t sid = Get16(d, 2);
    if (flags & kFlagControl) {
        // Control packets are exactly 20 bytes and carry no sequence number of their own.
        if (d.size() != 20 || (flags & kFlagSequenced)) {
            mDatagrams[idx].malformed = true;
            ++mStats.malformedDatagrams;
            return;
        }
        HandleControl(d, from);
        return;
    }
    Session* found = FindSession(from);
    if (!found) {
        mDatagrams[idx].fromOtherAddress = true;
        ++mStats.foreignDatagrams;
        return;
    }
    Session& s = *found;
    // Until the client is known to be connected, its packets may carry the id it chose itself or
    // the one assigned to it. Any other id is counted as foreign.
    if (s.state == SessionState::Accepted) {
        if (sid == s.clientId) {
            // The client's acknowledgement of connect accepted (ACK, number 0, its own id).
            s.lastHeard = Clock::now();
            if ((flags & kFlagAck) && Get16(d, 4) == 0)
                BecomeConnected(s);
            return;
        }
        if (sid != s.mine()) {
            ++mStats.foreignDatagrams;
            return;
        }
        BecomeConnected(s); // the acknowledgement was lost, but the client is evidently connected
    } else if (s.state == SessionState::Connected) {
        if (sid == s.clientId) {
            s.lastHeard = Clock::now();
            return; // acknowledgement of a repeated connect accepted
        }
        if (sid != s.mine()) {
            ++mStats.foreignDatagrams;
            return;
        }
    } else {
        return;
    }
    s.lastHeard = Clock::now();
    if (flags & kFlagAck)
        HandleAck(s, Get16(d, 4));
    // HandleNack can end the session through Resend, so the state is looked at again after each
    // step that may change it. An ended session must not take in data.
    if (s.state != SessionState::Connected)
        return;
    if ((flags & kFlagNack) && d[8] > 0)
        HandleNack(s, Get16(d, 6), d[8]);
    if (s.state != SessionState::Connected)
        return;
    if (flags & kFlagSequenced)
        HandleSequenced(s, d, idx);
}

// Answers connect, disconnect and disconnect acknowledgement. Unknown types are ignored.
void SimSwitcher::HandleControl(const Bytes& d, const sockaddr_in& from)
{
    const uint8_t type = d[12];
    const uint16_t sid = Get16(d, 2);
    Session* s = FindSession(from);
    auto reject = [&] {
        ++mStats.rejectsSent;
        Bytes r = Header(kFlagControl, 20, sid, 0);
        ByteWriter(r).u8(12, kCtlRejected);
        Transmit(r, from);
    };
    switch (type) {
    case kCtlConnect: {
        ++mStats.connectRequests;
        // Ids with the top bit set are the form used once a session is established, so a connect
        // carrying one gets no answer at all.
        if (sid & 0x8000)
            return;
        if (mRejectConnect)
            return reject();
        // A repeated connect with the same id means our accept may have been lost. It is answered
        // with the id already assigned, and the session and its queue are kept.
        const bool same = s && sid == s->clientId &&
                          (s->state == SessionState::Accepted || s->state == SessionState::Connected);
        if (!same) {
            // A new session from this address ends the one it had.
            if (s && s->live())
                EndSession(*s);
            // Checked after the old session has ended, so with a limit of 1 a client can still
            // reconnect from its own address.
            if (LiveSessions() >= mOptions.maxSessions)
                return reject();
            // NewSession erases ended sessions, so `s` may point to a destroyed one during the
            // call and is replaced by its result.
            s = &NewSession(sid, from);
        }
        s->lastHeard = Clock::now();
        ++mStats.acceptsSent;
        SendControl(*s, kCtlAccepted, s->clientId, s->assignedId, false);
        return;
    }
    case kCtlDisconnect:
        if (!s || sid != s->mine()) {
            ++mStats.foreignDatagrams;
            return;
        }
        // Answered again when the client repeats it (our answer was lost).
        ++mStats.clientDisconnects;
        // For a session already closed the answer still goes out, and EndSession then does
        // nothing.
        SendControl(*s, kCtlDisconnectAck, s->mine(), 0, false);
        EndSession(*s);
        return;
    case kCtlDisconnectAck:
        if (!s || sid != s->mine()) {
            ++mStats.foreignDatagrams;
            return;
        }
        ++mStats.disconnectAcksReceived;
        if (s->state == SessionState::DisconnectingBySim)
            EndSession(*s);
        return;
    default:
        return;
    }
}

// Makes an accepted session with its own serial, id and sequence counters. Serials start at 1 and
// are not reused, so 0 can stand for no session.
SimSwitcher::Session& SimSwitcher::NewSession(uint16_t clientId, const sockaddr_in& from)
{
    const bool first = mLastSerial == 0;
    // Ended sessions are kept only as the latest.
    mSessions.erase(std::remove_if(mSessions.begin(), mSessions.end(), [](const auto& s) { return !s->live(); }),
                    mSessions.end());
    auto taken = [&](uint16_t id) {
        return std::any_of(mSessions.begin(), mSessions.end(), [&](const auto& s) { return s->assignedId == id; });
    };
    // A configured id is used while it is free. If another kept session has it, the loop below
    // draws random ones until one is unused.
    uint16_t id = mOptions.assignedSessionId ? uint16_t(mOptions.assignedSessionId & kSeqMask)
                                             : uint16_t(mIdRng() & kSeqMask);
    while (taken(id))
        id = uint16_t(mIdRng() & kSeqMask);
    auto s = std::make_unique<Session>();
    s->serial = ++mLastSerial;
    s->client = from;
    s->clientId = clientId;
    s->assignedId = id;
    // Holds the number before the first one expected: expecting 1 stores 0, and expecting 0 stores
    // 0x7FFF.
    s->lastInOrder = uint16_t((mOptions.testOnlyFirstExpectedClientSequence - 1) & kSeqMask);
    s->nextSeq = uint16_t(mOptions.testOnlyFirstSendSequence & kSeqMask);
    s->lastHeard = Clock::now();
    if (first)
        s->queue = std::move(mFirstQueue); // what was sent before any client came
    mFirstQueue.clear();
    mLatest = s.get();
    mSessions.push_back(std::move(s));
    return *mLatest;
}

// The handshake is complete, and the dump is put in front of what was queued while the client
// connected. With x queued and a dump of a and b, the client gets a, b, x, so a newer change is
// not overwritten by the dump.
void SimSwitcher::BecomeConnected(Session& s)
{
    s.state = SessionState::Connected;
    ++mStats.sessionsConnected;
    if (!mOptions.sendInitialState)
        return;
    std::vector<Bytes> dump = mSwitcherState.Dump();
    auto pos = s.queue.begin();
    for (auto& a : dump) {
        if (!ApplyAtomFaults(a))
            continue;
        pos = s.queue.insert(pos, OutItem{std::move(a), false});
        ++pos;
    }
}

// Closes a session once; a second call changes nothing. The session stays in mSessions until
// NewSession erases it, so loops and references to it remain valid, but references into its
// inFlight do not.
void SimSwitcher::EndSession(Session& s)
{
    if (!s.live())
        return;
    s.state = SessionState::Closed;
    s.inFlight.clear();
    s.queue.clear();
    s.outOfOrder.clear();
    ++mStats.sessionsEnded;
    mEndedSessions.push_back(s.serial);
}

// Sorts a sequenced packet into next, old or early, and delivers strictly in order. With 4 as the
// last in order, 5 is delivered, 4 is a duplicate and 7 is held until 5 and 6 have come.
void SimSwitcher::HandleSequenced(Session& s, const Bytes& d, size_t idx)
{
    const uint16_t seq = Get16(d, 10) & kSeqMask;
    const uint16_t e = uint16_t((s.lastInOrder + 1) & kSeqMask);
    // Set for duplicates too. A repeat suggests that our acknowledgement was lost, and without a
    // new one the client would go on repeating.
    s.ackPending = true;
    if (seq == e) {
        s.lastInOrder = seq;
        Deliver(s, d);
        // The new packet may have closed a gap, so the held packets that now follow directly are
        // delivered as well, up to the next gap.
        for (;;) {
            auto it = s.outOfOrder.find(uint16_t((s.lastInOrder + 1) & kSeqMask));
            if (it == s.outOfOrder.end())
                break;
            s.lastInOrder = it->first;
            Bytes held = std::move(it->second);
            s.outOfOrder.erase(it);
            Deliver(s, held);
        }
    } else if (((seq - e) & kSeqMask) > 16382 || s.outOfOrder.count(seq)) {
        mDatagrams[idx].duplicate = true;
        ++mStats.duplicatesReceived;
    } else {
        mDatagrams[idx].outOfOrder = true;
        if (s.outOfOrder.size() < kOutOfOrderLimit)
            s.outOfOrder.emplace(seq, d);
    }
}

// Splits an in-order packet into atoms and applies them or puts them behind a read hold. The
// packet's number has already been taken, so it is acknowledged even while its atoms wait.
void SimSwitcher::Deliver(Session& s, const Bytes& d)
{
    const uint16_t seq = Get16(d, 10) & kSeqMask;
    // A sequenced packet with nothing after its header uses up a number but brings no atoms.
    if (d.size() == kHeaderSize) {
        ++mStats.keepAlivesReceived;
        return;
    }
    std::vector<Bytes> parts;
    // A payload that does not split cleanly is counted, and whatever parts came out of it are
    // still applied.
    if (!SplitAtoms(d.data() + kHeaderSize, d.size() - kHeaderSize, parts))
        ++mStats.badPayloads;
    auto now = Clock::now();
    for (auto& p : parts) {
        RecordedAtom a;
        a.code = AtomCode(p);
        a.bytes = std::move(p);
        a.sequence = seq;
        a.time = now;
        a.session = s.serial;
        const Millis spacing(mOptions.readSpacingMs);
        // With a spacing of 50 ms, an atom applied at 0 and two more arriving at 10 and 20 start a
        // hold. Timers then applies the second at about 50 and the third at about 100.
        if (!mReadHold.holding && spacing.count() > 0 && now - mLastApplied < spacing) {
            mReadHold.holding = mReadHold.spaced = true;
            mReadHold.until = mLastApplied + spacing;
        }
        // Once a hold is on, every atom joins its end, whichever session it came from, so the
        // order of arrival is kept.
        if (mReadHold.holding) {
            mReadHold.atoms.push_back(std::move(a));
            continue;
        }
        Apply(std::move(a));
    }
}

// Records an atom and hands it on for its handlers, which Run queues. mMutex is held, so the
// `after` condition must not call methods that lock it.
void SimSwitcher::Apply(RecordedAtom a)
{
    mLastApplied = Clock::now();
    const bool holdNext = mReadHold.after && mReadHold.after(a);
    if (mOptions.record)
        mAtoms.push_back(a);
    mPendingHandlers.push_back(std::move(a));
    ++mAtomsDelivered;
    // The atom that met the condition is itself applied; the hold begins with the one after it.
    // The condition is dropped, so it starts one hold only, which lasts until it is released or
    // atMost has passed.
    if (holdNext) {
        mReadHold.after = nullptr;
        mReadHold.holding = mReadHold.began = true;
        mReadHold.spaced = false;
        mReadHold.until = mLastApplied + mReadHold.atMost;
    }
}

// Applies all held atoms in order, with mMutex held. They are swapped out first, because Apply may
// begin a new hold; the atoms not yet applied then go back behind it.
void SimSwitcher::ReleaseHeldLocked()
{
    if (!mReadHold.holding)
        return;
    mReadHold.holding = mReadHold.spaced = false;
    std::vector<RecordedAtom> held;
    held.swap(mReadHold.atoms);
    const auto now = Clock::now();
    for (size_t i = 0; i < held.size(); ++i) {
        if (mReadHold.holding) { // one of them begins a hold of its own
            mReadHold.atoms.assign(std::make_move_iterator(held.begin() + long(i)), std::make_move_iterator(held.end()));
            break;
        }
        held[i].time = now;
        Apply(std::move(held[i]));
    }
    Touch();
    Wake(); // the simulator's thread hands them to the handlers
}

// An acknowledgement covers its own packet and all before it. With 10, 11 and 12 in flight, 11
// gives a distance of 1 and removes two packets, while 9 gives 32767 and is ignored.
void SimSwitcher::HandleAck(Session& s, uint16_t ack)
{
    if (s.inFlight.empty())
        return;
    size_t dist = size_t((ack - s.inFlight.front().seq) & kSeqMask);
    if (dist >= s.inFlight.size())
        return; // old or not yet sent
    s.inFlight.erase(s.inFlight.begin(), s.inFlight.begin() + long(dist + 1));
}

// Resends the `count` packets from `first` on, as far as they are still in flight. First 20 and
// count 3 ask for 20, 21 and 22; numbers already acknowledged or not yet sent are skipped.
void SimSwitcher::HandleNack(Session& s, uint16_t first, uint8_t count)
{
    ++mStats.nacksReceived;
    for (int i = 0; i < count && !s.inFlight.empty(); ++i) {
        uint16_t seq = uint16_t((first + i) & kSeqMask);
        size_t idx = size_t((seq - s.inFlight.front().seq) & kSeqMask);
        if (idx >= s.inFlight.size())
            continue;
        Resend(s, s.inFlight[idx]);
        // Resend may have ended the session and emptied inFlight, so the loop must not go on.
        if (s.state != SessionState::Connected)
            return;
    }
}

// --- Outbound ------------------------------------------------------------------------------

void SimSwitcher::SendControl(Session& s, uint8_t type, uint16_t sessionField, uint16_t value, bool retransmission)
{
    Bytes d =
        Header(uint16_t(kFlagControl | (retransmission ? kFlagRetransmission : 0)), 20, sessionField, 0);
    ByteWriter(d).u8(12, type).u16(14, value);
    Transmit(d, s.client);
}

// Writes the current acknowledgement, and a NACK when packets are missing, into any outgoing
// datagram. Old flags and fields are cleared first, because a resent packet still carries those of
// its first sending.
void SimSwitcher::FillAckFields(Session& s, Bytes& d)
{
    uint16_t w0 = Get16(d, 0) & uint16_t(~(kFlagAck | kFlagNack));
    ByteWriter(d).u16(4, 0).u16(6, 0).u8(8, 0);
    // With acknowledging off, ackPending stays set, so the overdue acknowledgement goes out once
    // it is turned on again.
    if (mAcknowledging && s.state == SessionState::Connected) {
        w0 |= kFlagAck;
        ByteWriter(d).u16(4, s.lastInOrder);
        s.ackPending = false;
        if (!s.outOfOrder.empty()) {
            uint16_t first = uint16_t((s.lastInOrder + 1) & kSeqMask);
            uint16_t count = 255;
            // The gap reaches from the first missing number to the nearest held one. With 4 last
            // in order and 8 and 10 held, first is 5, the distances are 3 and 5, and the NACK asks
            // for 3 packets: 5, 6 and 7. One NACK asks for at most 255.
            for (const auto& kv : s.outOfOrder)
                count = std::min<uint16_t>(count, uint16_t((kv.first - first) & kSeqMask));
            auto now = Clock::now();
            // The same gap is not reported again within 20 ms, which gives the client time to fill
            // it. A gap that has changed is reported at once.
            if (count > 0 && !(first == s.lastNackFirst && count == s.lastNackCount &&
                               now - s.lastNackTime < kNackRepeat)) {
                w0 |= kFlagNack;
                ByteWriter(d).u16(6, first).u8(8, uint8_t(count));
                s.lastNackFirst = first;
                s.lastNackCount = count;
                s.lastNackTime = now;
            }
        }
    }
    ByteWriter(d).u16(0, w0);
}

// Sends a packet with a header only, when no data packet has carried the acknowledgement.
void SimSwitcher::SendPureAckIfNeeded(Session& s, bool force)
{
    if (s.state != SessionState::Connected || !mAcknowledging)
        return;
    if (!force && !s.ackPending && s.outOfOrder.empty())
        return;
    // Remembered now, because FillAckFields clears ackPending.
    const bool wantedAck = s.ackPending || force;
    Bytes d = Header(0, kHeaderSize, s.mine(), 0);
    FillAckFields(s, d);
    const uint16_t flags = Get16(d, 0);
    // Without a pending ACK, only a (non-repeated) NACK is worth a packet.
    if (!wantedAck && !(flags & kFlagNack))
        return;
    Transmit(d, s.client);
}

// Applies the hook and a pending corruption to an atom about to be queued. False means that the
// hook withheld it.
bool SimSwitcher::ApplyAtomFaults(Bytes& atom)
{
    if (mAtomHook && !mAtomHook(atom))
        return false;
    auto it = mCorruptNext.find(AtomCode(atom));
    if (it != mCorruptNext.end()) {
        // Cuts the atom or pads it with zeros, and writes the new size into its length field so
        // that the two agree. Each request is used up by the first atom with its code.
        atom.resize(it->second, 0);
        ByteWriter(atom).u16(0, it->second);
        mCorruptNext.erase(it);
    }
    return true;
}

// Before the first session, items gather in mFirstQueue, which NewSession gives to that session
// alone. Later items are copied to each live session.
void SimSwitcher::EnqueueForAll(OutItem item)
{
    if (mLastSerial == 0) {
        mFirstQueue.push_back(std::move(item));
        return;
    }
    // An ended session gets nothing; one being disconnected keeps it, unsent.
    for (auto& s : mSessions)
        if (s->live())
            s->queue.push_back(item);
}

// Moves queued items into numbered packets while the window has room. Several atoms share a
// datagram as long as they fit kMaxPayload, and a raw item always travels alone.
void SimSwitcher::Flush(Session& s)
{
    if (s.state != SessionState::Connected)
        return;
    while (!s.queue.empty() && s.inFlight.size() < mOptions.window) {
        Bytes payload;
        if (s.queue.front().raw) {
            payload = std::move(s.queue.front().data);
            s.queue.pop_front();
        } else {
            while (!s.queue.empty() && !s.queue.front().raw &&
                   payload.size() + s.queue.front().data.size() <= kMaxPayload) {
                payload.insert(payload.end(), s.queue.front().data.begin(), s.queue.front().data.end());
                s.queue.pop_front();
            }
            // An atom larger than kMaxPayload never enters the loop above. It has to be removed
            // here, or the outer loop would turn forever on the same item.
            if (payload.empty()) {
                std::fprintf(stderr, "sim switcher: atom of %zu bytes does not fit a datagram, dropped\n",
                             s.queue.front().data.size());
                s.queue.pop_front();
                continue;
            }
        }
        Bytes d = Header(kFlagSequenced, kHeaderSize + payload.size(), s.mine(), s.nextSeq);
        std::copy(payload.begin(), payload.end(), d.begin() + kHeaderSize);
        FillAckFields(s, d);
        // Put in flight before Transmit, so a packet that a fault drops is still resent by the
        // timer like any lost one.
        s.inFlight.push_back(TxPacket{s.nextSeq, d, Clock::now(), 0});
        s.nextSeq = uint16_t((s.nextSeq + 1) & kSeqMask);
        Transmit(d, s.client);
    }
}

// Sends a packet again with the retransmission flag and fresh acknowledgement fields. Resends by
// timer and by NACK share one count, and when it is used up the session ends and `p` is no longer
// valid, so callers must check the state.
void SimSwitcher::Resend(Session& s, TxPacket& p)
{
    if (p.resends >= mOptions.maxResends) {
        // The client stopped acknowledging: give the session up.
        EndSession(s);
        return;
    }
    ++p.resends;
    ++mStats.resendsSent;
    p.lastSent = Clock::now();
    Bytes d = p.datagram;
    ByteWriter(d).u16(0, uint16_t(Get16(d, 0) | kFlagRetransmission));
    FillAckFields(s, d);
    Transmit(d, s.client);
}

// Does the work that depends on time: read holds, delayed datagrams, silent clients, resends and
// repeated disconnects. Called by Run on each pass, with mMutex held.
void SimSwitcher::Timers()
{
    auto now = Clock::now();
    if (mReadHold.holding && now >= mReadHold.until) {
        // A spaced hold lets one atom through per interval. The last one goes through
        // ReleaseHeldLocked, which also ends the hold.
        if (mReadHold.spaced && mReadHold.atoms.size() > 1) {
            RecordedAtom first = std::move(mReadHold.atoms.front());
            mReadHold.atoms.erase(mReadHold.atoms.begin());
            first.time = now;
            Apply(std::move(first));
            // If the atom just applied began a hold of its own, spaced is now false and that
            // hold's end must not be overwritten.
            if (mReadHold.spaced)
                mReadHold.until = now + Millis(mOptions.readSpacingMs);
            Touch();
        } else {
            ReleaseHeldLocked();
        }
    }
    if (!mDelayed.empty()) {
        std::stable_sort(mDelayed.begin(), mDelayed.end(),
                         [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
        size_t n = 0;
        while (n < mDelayed.size() && mDelayed[n].due <= now)
            ++n;
        // The due ones are taken out before any is handled, because Inbound may add to mDelayed
        // again for the read delay. The stable sort keeps datagrams due at the same time in their
        // order.
        std::vector<Delayed> due(mDelayed.begin(), mDelayed.begin() + long(n));
        mDelayed.erase(mDelayed.begin(), mDelayed.begin() + long(n));
        for (auto& d : due) {
            if (d.inbound)
                Inbound(std::move(d.bytes), d.addr, true, d.read); // one a fault delayed is read late too
            else
                TransmitNow(d.bytes, d.addr, d.second);
        }
    }
    for (auto& owned : mSessions) {
        Session& s = *owned;
        if (s.live() && now - s.lastHeard >= Millis(mOptions.clientSilenceMs)) {
            EndSession(s); // the client went away without a word
            continue;
        }
        if (s.state == SessionState::Connected) {
            for (size_t i = 0; i < s.inFlight.size(); ++i) {
                if (now - s.inFlight[i].lastSent >= Millis(mOptions.resendAfterMs)) {
                    Resend(s, s.inFlight[i]);
                    if (s.state != SessionState::Connected)
                        break;
                }
            }
        }
        if (s.state == SessionState::DisconnectingBySim && now - s.disconnectSent >= kDisconnectRepeat) {
            if (s.disconnectRepeats < kDisconnectRepeats) {
                ++s.disconnectRepeats;
                s.disconnectSent = now;
                SendControl(s, kCtlDisconnect, s.mine(), 0, true);
            } else {
                EndSession(s);
            }
        }
    }
}

// Sends a datagram through silence and the outgoing faults. What is held back is still recorded,
// marked as suppressed, and its session treats it as sent.
void SimSwitcher::Transmit(const Bytes& d, const sockaddr_in& to, bool second)
{
    auto suppressed = [&] {
        SentDatagram s;
        s.bytes = d;
        s.time = Clock::now();
        s.suppressed = true;
        s.fromSecondSocket = second;
        if (mOptions.record)
            mSent.push_back(std::move(s));
    };
    if (mSilent)
        return suppressed();
    const uint8_t b0 = d.empty() ? 0 : d[0];
    const bool control = b0 & 0x10;
    const bool sequenced = (b0 & 0x08) && !control;
    const int dir = Dir(Direction::ToClient);
    int copies = 1;
    if (sequenced) {
        // Resent packets are counted too, so the nth packet of this direction need not be the nth
        // new one.
        uint64_t n = ++mSeqCount[dir];
        for (const auto& f : mFaults[dir]) {
            if (f.nth != n)
                continue;
            if (f.action == PacketAction::Drop)
                return suppressed();
            if (f.action == PacketAction::Duplicate)
                copies = 2;
            if (f.action == PacketAction::Delay) {
                // Timers later sends it with TransmitNow, so it meets no second fault and goes out
                // even if the simulator has been silenced meanwhile.
                mDelayed.push_back({Clock::now() + Millis(f.delayMs), d, false, to, second});
                return;
            }
        }
    }
    auto& rf = mRandom[dir];
    if (!control && (rf.drop > 0 || rf.duplicate > 0 || rf.reorder > 0)) {
        std::uniform_real_distribution<double> u(0.0, 1.0);
        if (u(rf.rng) < rf.drop)
            return suppressed();
        if (u(rf.rng) < rf.reorder) {
            int ms = std::uniform_int_distribution<int>(1, 20)(rf.rng);
            mDelayed.push_back({Clock::now() + Millis(ms), d, false, to, second});
            return;
        }
        if (u(rf.rng) < rf.duplicate)
            copies = 2;
    }
    for (int i = 0; i < copies; ++i)
        TransmitNow(d, to, second);
}

// Writes straight to the socket, past silence and faults. While stopped the descriptors are -1, so
// nothing is sent, but the datagram is still recorded.
void SimSwitcher::TransmitNow(const Bytes& d, const sockaddr_in& to, bool second)
{
    SentDatagram s;
    s.bytes = d;
    s.time = Clock::now();
    s.fromSecondSocket = second;
    int fd = second ? mFd2 : mFd;
    if (fd >= 0)
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (mOptions.record)
        mSent.push_back(std::move(s));
}

// --- Public operations -----------------------------------------------------------------------

SessionState SimSwitcher::state() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    // The state is that of the newest session, even when it has ended and an older one is still
    // connected. Idle is reported only until the first session is made.
    return mLatest ? mLatest->state : SessionState::Idle;
}
uint16_t SimSwitcher::clientSessionId() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mLatest ? mLatest->clientId : 0;
}
uint16_t SimSwitcher::assignedSessionId() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mLatest ? mLatest->assignedId : 0;
}
std::vector<SessionInfo> SimSwitcher::sessions() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    std::vector<SessionInfo> out;
    for (const auto& s : mSessions)
        out.push_back(SessionInfo{s->serial, s->clientId, s->assignedId, ntohs(s->client.sin_port), s->state});
    return out;
}
size_t SimSwitcher::connectedSessions() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return size_t(std::count_if(mSessions.begin(), mSessions.end(),
                                [](const auto& s) { return s->state == SessionState::Connected; }));
}
SimStats SimSwitcher::stats() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mStats;
}
// Drops every value recorded so far and starts from the new topology's initial state. Connected
// clients are sent nothing; the new state reaches those that connect afterwards.
void SimSwitcher::SetTopology(const Topology& t)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mTopology = t;
    mSwitcherState.Reset(mTopology);
}
Topology SimSwitcher::topology() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mTopology;
}

// Starts a disconnect for each accepted or connected session and returns without waiting. The
// client's answer, or the lack of one, ends it later on the socket thread.
void SimSwitcher::Disconnect()
{
    std::lock_guard<std::mutex> lk(mMutex);
    for (auto& s : mSessions) {
        if (s->state != SessionState::Accepted && s->state != SessionState::Connected)
            continue;
        SendControl(*s, kCtlDisconnect, s->mine(), 0, false);
        s->state = SessionState::DisconnectingBySim;
        s->disconnectSent = Clock::now();
        s->disconnectRepeats = 0;
    }
    Touch();
}

void SimSwitcher::SendAtom(const Bytes& atom)
{
    SendAtoms({atom});
}

void SimSwitcher::SendAtoms(const std::vector<Bytes>& atoms)
{
    {
        // Under the lock, so that every session is sent the values in the order the state took
        // them and a session beginning now finds each either in its dump or in its queue.
        std::lock_guard<std::mutex> lk(mMutex);
        for (const auto& a : atoms)
            mSwitcherState.Record(a);
        // Works on copies made after recording, so hooks and corruption change what is sent but
        // not the kept state. An atom is faulted once, and all sessions get the same result.
        for (Bytes a : atoms)
            if (ApplyAtomFaults(a))
                EnqueueForAll(OutItem{std::move(a), false});
        Touch();
    }
    Wake();
}

// Sends to a single session, named by its serial; 0 means all. Unlike SendAtoms it does not record
// the values in the state, and a session that has ended is passed over in silence.
void SimSwitcher::SendAtomsTo(uint32_t session, const std::vector<Bytes>& atoms)
{
    if (session == 0)
        return SendAtoms(atoms);
    {
        std::lock_guard<std::mutex> lk(mMutex);
        auto it = std::find_if(mSessions.begin(), mSessions.end(),
                               [&](const auto& s) { return s->serial == session && s->live(); });
        if (it == mSessions.end())
            return;
        for (Bytes a : atoms)
            if (ApplyAtomFaults(a))
                (*it)->queue.push_back(OutItem{std::move(a), false});
        Touch();
    }
    Wake();
}

// Queues bytes as the whole payload of one sequenced packet. They skip the state, the hook and the
// corruption, but are numbered, acknowledged and resent like any packet.
void SimSwitcher::SendRawPayload(const Bytes& payload)
{
    {
        std::lock_guard<std::mutex> lk(mMutex);
        if (payload.size() > kMaxRawPayload) {
            std::fprintf(stderr, "sim switcher: raw payload of %zu bytes exceeds the length field\n",
                         payload.size());
            return;
        }
        EnqueueForAll(OutItem{payload, true});
        Touch();
    }
    Wake();
}

// Sends the bytes as they are to the newest session's client, even if that session has ended. It
// takes no sequence number and is not resent; false means that no client has come yet.
bool SimSwitcher::SendRawDatagram(const Bytes& datagram)
{
    std::lock_guard<std::mutex> lk(mMutex);
    if (!mLatest)
        return false;
    TransmitNow(datagram, mLatest->client, false);
    Touch();
    return true;
}

bool SimSwitcher::SendRawDatagramFromOtherPort(const Bytes& datagram)
{
    std::lock_guard<std::mutex> lk(mMutex);
    if (!mLatest)
        return false;
    TransmitNow(datagram, mLatest->client, true);
    Touch();
    return true;
}

// With mMutex held. Ended sessions have empty queues and so count as done, while one being
// disconnected with items left does not until it ends.
bool SimSwitcher::AllSentLocked() const
{
    return mFirstQueue.empty() && std::all_of(mSessions.begin(), mSessions.end(), [](const auto& s) {
               return s->queue.empty() && s->inFlight.empty();
           });
}

bool SimSwitcher::AllAcknowledged() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return AllSentLocked();
}

void SimSwitcher::SetHandler(uint32_t code, Handler h)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mHandlers[code] = std::move(h);
}
// Run copies handlers when it queues their calls, so a handler removed here can still run for
// atoms queued before.
void SimSwitcher::RemoveHandler(uint32_t code)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mHandlers.erase(code);
}

void SimSwitcher::SetIncomingObserver(Handler h)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mObserver = std::move(h);
}

// Runs the handler of an atom's code directly, on the caller's thread and without the lock. The
// atom is neither recorded nor shown to the observer, and WaitForHandlers does not count it. False
// means that it is shorter than 8 bytes or has no handler.
bool SimSwitcher::RunCommand(const Bytes& atom)
{
    Handler h;
    RecordedAtom a;
    {
        std::lock_guard<std::mutex> lk(mMutex);
        if (atom.size() < 8)
            return false;
        a.code = AtomCode(atom);
        a.bytes = atom;
        a.time = Clock::now();
        auto it = mHandlers.find(a.code);
        if (it == mHandlers.end() || !it->second)
            return false;
        h = it->second;
    }
    h(*this, a);
    return true;
}

int SimSwitcher::AddSessionEndHandler(SessionHandler h)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mSessionEndHandlers[++mLastSessionHandlerToken] = std::move(h);
    return mLastSessionHandlerToken;
}

// As with atom handlers, a call already queued for an ended session still happens after the
// removal.
void SimSwitcher::RemoveSessionEndHandler(int token)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mSessionEndHandlers.erase(token);
}

// Notes the frame each atom belongs to when recording is on, and then sends them as usual. The
// note is made even if a fault later withholds the atom.
void SimSwitcher::SendFrameAtoms(const std::vector<Bytes>& atoms, uint64_t frame)
{
    if (mOptions.record) {
        std::lock_guard<std::mutex> lk(mMutex);
        const auto now = Clock::now();
        for (const Bytes& a : atoms)
            mFramed.push_back(FramedAtom{a, frame, now});
    }
    SendAtoms(atoms);
}

std::vector<FramedAtom> SimSwitcher::framedAtoms(uint32_t code) const
{
    std::lock_guard<std::mutex> lk(mMutex);
    std::vector<FramedAtom> out;
    for (const FramedAtom& a : mFramed)
        if (code == 0 || AtomCode(a.bytes) == code)
            out.push_back(a);
    return out;
}

// `nth` counts all sequenced packets of that direction since the object was made, not since this
// call. When sequencedCount gives 7, the next packet is number 8.
void SimSwitcher::AddPacketFault(Direction dir, PacketAction action, uint64_t nth, int delayMs)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mFaults[Dir(dir)].push_back(PacketFault{action, nth, delayMs});
}

// The rates are probabilities from 0 to 1. Seeding makes the draws repeat for the same run of
// packets.
void SimSwitcher::SetRandomFaults(Direction dir, double drop, double duplicate, double reorder, uint32_t seed)
{
    std::lock_guard<std::mutex> lk(mMutex);
    auto& r = mRandom[Dir(dir)];
    r.drop = drop;
    r.duplicate = duplicate;
    r.reorder = reorder;
    r.rng.seed(seed);
}

uint64_t SimSwitcher::sequencedCount(Direction dir) const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mSeqCount[Dir(dir)];
}

void SimSwitcher::SetAcknowledging(bool on)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mAcknowledging = on;
}
void SimSwitcher::SetSilent(bool on)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mSilent = on;
}
void SimSwitcher::SetRejectConnect(bool on)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mRejectConnect = on;
}
void SimSwitcher::CorruptNextAtom(uint32_t code, uint16_t newSize)
{
    std::lock_guard<std::mutex> lk(mMutex);
    // Sizes below 8 are raised to 8, so 3 becomes 8 and the length and code at the start of the
    // atom survive.
    mCorruptNext[code] = newSize < 8 ? 8 : newSize;
}
void SimSwitcher::SetOutgoingAtomHook(std::function<bool(Bytes&)> hook)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mAtomHook = std::move(hook);
}
void SimSwitcher::HoldReadsAfter(std::function<bool(const RecordedAtom&)> after, Millis atMost)
{
    std::lock_guard<std::mutex> lk(mMutex);
    ReleaseHeldLocked();
    mReadHold.after = std::move(after);
    mReadHold.atMost = atMost;
    mReadHold.began = false;
}
void SimSwitcher::ReleaseHeldReads()
{
    std::lock_guard<std::mutex> lk(mMutex);
    // Cleared before the release, so that none of the released atoms can begin a new hold and all
    // of them go through.
    mReadHold.after = nullptr;
    ReleaseHeldLocked();
}
size_t SimSwitcher::heldReads() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mReadHold.atoms.size();
}
bool SimSwitcher::readsWereHeld() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mReadHold.began;
}
// Like SetTopology, this puts the whole state back to its initial values, not just the version.
void SimSwitcher::SetProtocolVersion(uint32_t version)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mTopology.protocolVersion = version;
    mSwitcherState.Reset(mTopology);
}

std::vector<RecordedDatagram> SimSwitcher::datagrams() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mDatagrams;
}
std::vector<SentDatagram> SimSwitcher::sentDatagrams() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mSent;
}
std::vector<RecordedAtom> SimSwitcher::atoms() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mAtoms;
}
std::vector<RecordedAtom> SimSwitcher::atoms(uint32_t code) const
{
    std::lock_guard<std::mutex> lk(mMutex);
    std::vector<RecordedAtom> out;
    for (const auto& a : mAtoms)
        if (a.code == code)
            out.push_back(a);
    return out;
}
size_t SimSwitcher::atomCount(uint32_t code) const
{
    std::lock_guard<std::mutex> lk(mMutex);
    if (code == 0)
        return mAtoms.size();
    return size_t(
        std::count_if(mAtoms.begin(), mAtoms.end(), [&](const RecordedAtom& a) { return a.code == code; }));
}
void SimSwitcher::ClearRecording()
{
    std::lock_guard<std::mutex> lk(mMutex);
    mDatagrams.clear();
    mSent.clear();
    mAtoms.clear();
    mFramed.clear();
    Touch();
    ReleaseHeldLocked(); // what was held arrives after the clear
}

// Waits for the first recorded atom with this code; one that came before the call counts too. It
// needs recording to be on, as mAtoms stays empty otherwise.
bool SimSwitcher::WaitForAtom(uint32_t code, Millis timeout, RecordedAtom* out)
{
    std::unique_lock<std::mutex> lk(mMutex);
    const RecordedAtom* found = nullptr;
    bool ok = mCondition.wait_for(lk, timeout, [&] {
        for (const auto& a : mAtoms)
            if (a.code == code) {
                found = &a;
                return true;
            }
        return false;
    });
    // `found` points into mAtoms and is still valid, because the lock has been held since the
    // condition was met.
    if (ok && out)
        *out = *found;
    return ok;
}

// Waits for the handlers of all atoms applied up to this call; later ones do not extend the wait.
// Atoms in a read hold are not yet counted. Returns false on timeout or when the simulator stops.
bool SimSwitcher::WaitForHandlers(Millis timeout)
{
    std::unique_lock<std::mutex> lk(mMutex);
    const uint64_t target = mAtomsDelivered;
    return mCondition.wait_for(lk, timeout, [&] { return mAtomsHandled >= target || mStop; }) && !mStop;
}

bool SimSwitcher::WaitForAtomCount(size_t n, Millis timeout, uint32_t code)
{
    std::unique_lock<std::mutex> lk(mMutex);
    return mCondition.wait_for(lk, timeout, [&] {
        if (code == 0)
            return mAtoms.size() >= n;
        size_t c = 0;
        for (const auto& a : mAtoms)
            c += a.code == code;
        return c >= n;
    });
}

bool SimSwitcher::WaitForState(SessionState s, Millis timeout)
{
    std::unique_lock<std::mutex> lk(mMutex);
    return mCondition.wait_for(lk, timeout, [&] { return (mLatest ? mLatest->state : SessionState::Idle) == s; });
}

bool SimSwitcher::WaitForAllAcknowledged(Millis timeout)
{
    std::unique_lock<std::mutex> lk(mMutex);
    return mCondition.wait_for(lk, timeout, [&] { return AllSentLocked(); });
}

bool SimSwitcher::WaitForDatagramCount(size_t n, Millis timeout)
{
    std::unique_lock<std::mutex> lk(mMutex);
    return mCondition.wait_for(lk, timeout, [&] { return mDatagrams.size() >= n; });
}

// Waits for any condition. It is called without the lock, so it may use the getters, which lock
// mMutex themselves.
bool SimSwitcher::WaitUntil(const std::function<bool()>& pred, Millis timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::unique_lock<std::mutex> lk(mMutex);
    for (;;) {
        // Taken before the condition runs: a change made while it runs raises mGeneration, so the
        // wait below returns at once and the condition is tried again.
        const uint64_t gen = mGeneration;
        lk.unlock();
        if (pred())
            return true;
        lk.lock();
        // At the deadline the condition gets a last try, so one that has become true without a
        // Touch still succeeds.
        if (!mCondition.wait_until(lk, deadline, [&] { return mGeneration != gen; })) {
            lk.unlock();
            return pred();
        }
    }
}

} // namespace sim
