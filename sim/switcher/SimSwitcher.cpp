#include "SimSwitcher.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "InitialState.h"

namespace sim {

namespace {

constexpr uint16_t kSeqMask = 0x7FFF;
constexpr auto kNackRepeat = Millis(20);
constexpr auto kDisconnectRepeat = Millis(200);
constexpr int kDisconnectRepeats = 5;
constexpr size_t kOutOfOrderLimit = 1024;
constexpr size_t kMaxRawPayload = kLengthMask - kHeaderSize;

Bytes Header(uint16_t flags, size_t length, uint16_t session, uint16_t seq)
{
    Bytes d(length, 0);
    ByteWriter(d).u16(0, uint16_t(flags | (length & kLengthMask))).u16(2, session).u16(10, seq);
    return d;
}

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
    if (mOptions.window == 0)
        mOptions.window = 1;
    if (mOptions.window > 128)
        mOptions.window = 128;
}

SimSwitcher::~SimSwitcher()
{
    Stop();
}

std::string SimSwitcher::error() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mError;
}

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
    auto fail = [&](const char* what) {
        mError = std::string(what) + ": " + std::strerror(errno);
        for (int* f : {&mFd, &mFd2, &mWakeFd})
            if (*f >= 0) {
                ::close(*f);
                *f = -1;
            }
        return false;
    };
    mFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (mFd < 0)
        return fail("socket");
    int rcv = 1 << 20;
    ::setsockopt(mFd, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
    if (::bind(mFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return fail("bind");
    socklen_t len = sizeof a;
    if (::getsockname(mFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return fail("getsockname");
    mPort = ntohs(a.sin_port);
    mFd2 = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (mFd2 < 0)
        return fail("socket");
    a.sin_port = 0;
    if (::bind(mFd2, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return fail("bind");
    mWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (mWakeFd < 0)
        return fail("eventfd");
    mStop = false;
    mThread = std::thread(&SimSwitcher::Run, this);
    return true;
}

void SimSwitcher::Stop()
{
    {
        std::lock_guard<std::mutex> lk(mMutex);
        if (!mThread.joinable())
            return;
        mStop = true;
        Touch();
    }
    Wake();
    mThread.join();
    std::lock_guard<std::mutex> lk(mMutex);
    for (int* f : {&mFd, &mFd2, &mWakeFd})
        if (*f >= 0) {
            ::close(*f);
            *f = -1;
        }
}

void SimSwitcher::Touch()
{
    ++mGeneration;
    mCondition.notify_all();
}

void SimSwitcher::Wake()
{
    if (mWakeFd >= 0) {
        uint64_t one = 1;
        ssize_t r = ::write(mWakeFd, &one, sizeof one);
        (void)r;
    }
}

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
        pollfd fds[3] = {{mFd, POLLIN, 0}, {mFd2, POLLIN, 0}, {mWakeFd, POLLIN, 0}};
        ::poll(fds, 3, timeout);
        std::vector<std::pair<Handler, RecordedAtom>> calls;
        {
            std::lock_guard<std::mutex> lk(mMutex);
            if (mStop)
                return;
            if (fds[2].revents & POLLIN) {
                uint64_t v;
                ssize_t r = ::read(mWakeFd, &v, sizeof v);
                (void)r;
            }
            ReceiveAll(mFd, false);
            ReceiveAll(mFd2, true);
            Timers();
            Flush();
            SendPureAckIfNeeded(false);
            for (auto& a : mPendingHandlers) {
                if (mObserver)
                    calls.emplace_back(mObserver, a);
                auto it = mHandlers.find(a.code);
                if (it != mHandlers.end() && it->second)
                    calls.emplace_back(it->second, std::move(a));
            }
            mPendingHandlers.clear();
            Touch();
        }
        for (auto& c : calls)
            c.first(*this, c.second);
    }
}

bool SimSwitcher::SameAsClient(const sockaddr_in& a) const
{
    return mHaveClient && a.sin_addr.s_addr == mClient.sin_addr.s_addr && a.sin_port == mClient.sin_port;
}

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

void SimSwitcher::Inbound(Bytes bytes, const sockaddr_in& from, bool afterDelay)
{
    const uint8_t b0 = bytes.empty() ? 0 : bytes[0];
    const bool control = b0 & 0x10;
    const bool sequenced = (b0 & 0x08) && !control;
    int copies = 1;
    auto record = [&](bool dropped) {
        RecordedDatagram r;
        r.bytes = bytes;
        r.time = Clock::now();
        r.fromOtherAddress = mHaveClient && !SameAsClient(from);
        r.droppedByFault = dropped;
        mDatagrams.push_back(std::move(r));
        if (dropped && !mOptions.record)
            mDatagrams.pop_back();
    };
    if (!afterDelay && bytes.size() >= kHeaderSize) {
        const int d = Dir(Direction::FromClient);
        if (sequenced) {
            uint64_t n = ++mSeqCount[d];
            for (const auto& f : mFaults[d]) {
                if (f.nth != n)
                    continue;
                if (f.action == PacketAction::Drop)
                    return record(true);
                if (f.action == PacketAction::Duplicate)
                    copies = 2;
                if (f.action == PacketAction::Delay) {
                    mDelayed.push_back({Clock::now() + Millis(f.delayMs), bytes, true, from, false});
                    return;
                }
            }
        }
        // Random faults spare the handshake: only packets of an established session (0x8000|S).
        auto& rf = mRandom[d];
        if (!control && (Get16(bytes, 2) & 0x8000) && (rf.drop > 0 || rf.duplicate > 0 || rf.reorder > 0)) {
            std::uniform_real_distribution<double> u(0.0, 1.0);
            if (u(rf.rng) < rf.drop)
                return record(true);
            if (u(rf.rng) < rf.reorder) {
                int ms = std::uniform_int_distribution<int>(1, 20)(rf.rng);
                mDelayed.push_back({Clock::now() + Millis(ms), bytes, true, from, false});
                return;
            }
            if (u(rf.rng) < rf.duplicate)
                copies = 2;
        }
    }
    for (int i = 0; i < copies; ++i) {
        record(false);
        Handle(bytes, from, mDatagrams.size() - 1);
        if (!mOptions.record)
            mDatagrams.pop_back();
    }
}

void SimSwitcher::Handle(const Bytes& d, const sockaddr_in& from, size_t idx)
{
    if (d.size() < kHeaderSize || (Get16(d, 0) & kLengthMask) != d.size()) {
        mDatagrams[idx].malformed = true;
        ++mStats.malformedDatagrams;
        return;
    }
    const uint16_t flags = Get16(d, 0) & 0xF800;
    const uint16_t sid = Get16(d, 2);
    if (flags & kFlagControl) {
        if (d.size() != 20 || (flags & kFlagSequenced)) {
            mDatagrams[idx].malformed = true;
            ++mStats.malformedDatagrams;
            return;
        }
        HandleControl(d, from);
        return;
    }
    if (!SameAsClient(from)) {
        mDatagrams[idx].fromOtherAddress = true;
        ++mStats.foreignDatagrams;
        return;
    }
    const uint16_t mine = uint16_t(0x8000 | mAssignedId);
    if (mState == SessionState::Accepted) {
        if (sid == mClientId) {
            // The client's acknowledgement of connect accepted (ACK, number 0, its own id).
            if ((flags & kFlagAck) && Get16(d, 4) == 0)
                BecomeConnected();
            return;
        }
        if (sid != mine) {
            ++mStats.foreignDatagrams;
            return;
        }
        BecomeConnected(); // the acknowledgement was lost, but the client is evidently connected
    } else if (mState == SessionState::Connected) {
        if (sid == mClientId)
            return; // acknowledgement of a repeated connect accepted
        if (sid != mine) {
            ++mStats.foreignDatagrams;
            return;
        }
    } else {
        return;
    }
    if (flags & kFlagAck)
        HandleAck(Get16(d, 4));
    if (mState != SessionState::Connected)
        return;
    if ((flags & kFlagNack) && d[8] > 0)
        HandleNack(Get16(d, 6), d[8]);
    if (mState != SessionState::Connected)
        return;
    if (flags & kFlagSequenced)
        HandleSequenced(d, idx);
}

void SimSwitcher::HandleControl(const Bytes& d, const sockaddr_in& from)
{
    const uint8_t type = d[12];
    const uint16_t sid = Get16(d, 2);
    const uint16_t mine = uint16_t(0x8000 | mAssignedId);
    switch (type) {
    case kCtlConnect: {
        ++mStats.connectRequests;
        if (sid & 0x8000)
            return;
        if (mRejectConnect) {
            mClient = from;
            mHaveClient = true;
            mClientId = sid;
            ++mStats.rejectsSent;
            SendControl(kCtlRejected, sid, 0, false);
            return;
        }
        const bool same = SameAsClient(from) && sid == mClientId &&
                          (mState == SessionState::Accepted || mState == SessionState::Connected);
        if (!same)
            NewSession(sid, from);
        ++mStats.acceptsSent;
        SendControl(kCtlAccepted, mClientId, mAssignedId, false);
        return;
    }
    case kCtlDisconnect:
        if (!SameAsClient(from) || sid != mine || mState == SessionState::Idle) {
            ++mStats.foreignDatagrams;
            return;
        }
        ++mStats.clientDisconnects;
        SendControl(kCtlDisconnectAck, mine, 0, false);
        mState = SessionState::Closed;
        mInFlight.clear();
        mQueue.clear();
        return;
    case kCtlDisconnectAck:
        if (!SameAsClient(from) || sid != mine) {
            ++mStats.foreignDatagrams;
            return;
        }
        ++mStats.disconnectAcksReceived;
        if (mState == SessionState::DisconnectingBySim) {
            mState = SessionState::Closed;
            mInFlight.clear();
            mQueue.clear();
        }
        return;
    default:
        return;
    }
}

void SimSwitcher::NewSession(uint16_t clientId, const sockaddr_in& from)
{
    const bool hadSession = mState != SessionState::Idle;
    mClient = from;
    mHaveClient = true;
    mClientId = clientId;
    mAssignedId = mOptions.assignedSessionId ? uint16_t(mOptions.assignedSessionId & kSeqMask)
                                             : uint16_t(mIdRng() & kSeqMask);
    mState = SessionState::Accepted;
    mLastInOrder = uint16_t((mOptions.testOnlyFirstExpectedClientSequence - 1) & kSeqMask);
    mAckPending = false;
    mOutOfOrder.clear();
    mLastNackFirst = mLastNackCount = 0;
    mLastNackTime = {};
    mNextSeq = uint16_t(mOptions.testOnlyFirstSendSequence & kSeqMask);
    mInFlight.clear();
    if (hadSession)
        mQueue.clear(); // leftovers of an earlier session; a first session keeps them
}

void SimSwitcher::BecomeConnected()
{
    mState = SessionState::Connected;
    if (!mOptions.sendInitialState)
        return;
    std::vector<Bytes> dump = mSwitcherState.Dump();
    auto pos = mQueue.begin();
    for (auto& a : dump)
        EnqueueAtom(std::move(a), true, &pos);
}

void SimSwitcher::HandleSequenced(const Bytes& d, size_t idx)
{
    const uint16_t s = Get16(d, 10) & kSeqMask;
    const uint16_t e = uint16_t((mLastInOrder + 1) & kSeqMask);
    mAckPending = true;
    if (s == e) {
        mLastInOrder = s;
        Deliver(d);
        for (;;) {
            auto it = mOutOfOrder.find(uint16_t((mLastInOrder + 1) & kSeqMask));
            if (it == mOutOfOrder.end())
                break;
            mLastInOrder = it->first;
            Bytes held = std::move(it->second);
            mOutOfOrder.erase(it);
            Deliver(held);
        }
    } else if (((s - e) & kSeqMask) > 16382 || mOutOfOrder.count(s)) {
        mDatagrams[idx].duplicate = true;
        ++mStats.duplicatesReceived;
    } else {
        mDatagrams[idx].outOfOrder = true;
        if (mOutOfOrder.size() < kOutOfOrderLimit)
            mOutOfOrder.emplace(s, d);
    }
}

void SimSwitcher::Deliver(const Bytes& d)
{
    const uint16_t seq = Get16(d, 10) & kSeqMask;
    if (d.size() == kHeaderSize) {
        ++mStats.keepAlivesReceived;
        return;
    }
    std::vector<Bytes> parts;
    if (!SplitAtoms(d.data() + kHeaderSize, d.size() - kHeaderSize, parts))
        ++mStats.badPayloads;
    auto now = Clock::now();
    for (auto& p : parts) {
        RecordedAtom a;
        a.code = AtomCode(p);
        a.bytes = std::move(p);
        a.sequence = seq;
        a.time = now;
        if (mOptions.record)
            mAtoms.push_back(a);
        mPendingHandlers.push_back(std::move(a));
    }
}

void SimSwitcher::HandleAck(uint16_t ack)
{
    if (mInFlight.empty())
        return;
    size_t dist = size_t((ack - mInFlight.front().seq) & kSeqMask);
    if (dist >= mInFlight.size())
        return; // old or not yet sent
    mInFlight.erase(mInFlight.begin(), mInFlight.begin() + long(dist + 1));
}

void SimSwitcher::HandleNack(uint16_t first, uint8_t count)
{
    ++mStats.nacksReceived;
    for (int i = 0; i < count && !mInFlight.empty(); ++i) {
        uint16_t s = uint16_t((first + i) & kSeqMask);
        size_t idx = size_t((s - mInFlight.front().seq) & kSeqMask);
        if (idx >= mInFlight.size())
            continue;
        Resend(mInFlight[idx]);
        if (mState != SessionState::Connected)
            return;
    }
}

// --- Outbound ------------------------------------------------------------------------------

void SimSwitcher::SendControl(uint8_t type, uint16_t sessionField, uint16_t value, bool retransmission)
{
    Bytes d =
        Header(uint16_t(kFlagControl | (retransmission ? kFlagRetransmission : 0)), 20, sessionField, 0);
    ByteWriter(d).u8(12, type).u16(14, value);
    Transmit(d);
}

void SimSwitcher::FillAckFields(Bytes& d)
{
    uint16_t w0 = Get16(d, 0) & uint16_t(~(kFlagAck | kFlagNack));
    ByteWriter(d).u16(4, 0).u16(6, 0).u8(8, 0);
    if (mAcknowledging && mState == SessionState::Connected) {
        w0 |= kFlagAck;
        ByteWriter(d).u16(4, mLastInOrder);
        mAckPending = false;
        if (!mOutOfOrder.empty()) {
            uint16_t first = uint16_t((mLastInOrder + 1) & kSeqMask);
            uint16_t count = 255;
            for (const auto& kv : mOutOfOrder)
                count = std::min<uint16_t>(count, uint16_t((kv.first - first) & kSeqMask));
            auto now = Clock::now();
            if (count > 0 &&
                !(first == mLastNackFirst && count == mLastNackCount && now - mLastNackTime < kNackRepeat)) {
                w0 |= kFlagNack;
                ByteWriter(d).u16(6, first).u8(8, uint8_t(count));
                mLastNackFirst = first;
                mLastNackCount = count;
                mLastNackTime = now;
            }
        }
    }
    ByteWriter(d).u16(0, w0);
}

void SimSwitcher::SendPureAckIfNeeded(bool force)
{
    if (mState != SessionState::Connected || !mAcknowledging)
        return;
    if (!force && !mAckPending && mOutOfOrder.empty())
        return;
    const bool wantedAck = mAckPending || force;
    Bytes d = Header(0, kHeaderSize, uint16_t(0x8000 | mAssignedId), 0);
    FillAckFields(d);
    const uint16_t flags = Get16(d, 0);
    // Without a pending ACK, only a (non-repeated) NACK is worth a packet.
    if (!wantedAck && !(flags & kFlagNack))
        return;
    Transmit(d);
}

bool SimSwitcher::ApplyAtomFaults(Bytes& atom)
{
    if (mAtomHook && !mAtomHook(atom))
        return false;
    auto it = mCorruptNext.find(AtomCode(atom));
    if (it != mCorruptNext.end()) {
        atom.resize(it->second, 0);
        ByteWriter(atom).u16(0, it->second);
        mCorruptNext.erase(it);
    }
    return true;
}

void SimSwitcher::EnqueueAtom(Bytes atom, bool front, std::deque<OutItem>::iterator* pos)
{
    if (!ApplyAtomFaults(atom))
        return;
    if (front && pos) {
        *pos = mQueue.insert(*pos, OutItem{std::move(atom), false});
        ++*pos;
    } else {
        mQueue.push_back(OutItem{std::move(atom), false});
    }
}

void SimSwitcher::Flush()
{
    if (mState != SessionState::Connected)
        return;
    while (!mQueue.empty() && mInFlight.size() < mOptions.window) {
        Bytes payload;
        if (mQueue.front().raw) {
            payload = std::move(mQueue.front().data);
            mQueue.pop_front();
        } else {
            while (!mQueue.empty() && !mQueue.front().raw &&
                   payload.size() + mQueue.front().data.size() <= kMaxPayload) {
                payload.insert(payload.end(), mQueue.front().data.begin(), mQueue.front().data.end());
                mQueue.pop_front();
            }
            if (payload.empty()) {
                std::fprintf(stderr, "sim switcher: atom of %zu bytes does not fit a datagram, dropped\n",
                             mQueue.front().data.size());
                mQueue.pop_front();
                continue;
            }
        }
        Bytes d =
            Header(kFlagSequenced, kHeaderSize + payload.size(), uint16_t(0x8000 | mAssignedId), mNextSeq);
        std::copy(payload.begin(), payload.end(), d.begin() + kHeaderSize);
        FillAckFields(d);
        mInFlight.push_back(TxPacket{mNextSeq, d, Clock::now(), 0});
        mNextSeq = uint16_t((mNextSeq + 1) & kSeqMask);
        Transmit(d);
    }
}

void SimSwitcher::Resend(TxPacket& p)
{
    if (p.resends >= mOptions.maxResends) {
        // The client stopped acknowledging: give the session up.
        mState = SessionState::Closed;
        mInFlight.clear();
        mQueue.clear();
        return;
    }
    ++p.resends;
    ++mStats.resendsSent;
    p.lastSent = Clock::now();
    Bytes d = p.datagram;
    ByteWriter(d).u16(0, uint16_t(Get16(d, 0) | kFlagRetransmission));
    FillAckFields(d);
    Transmit(d);
}

void SimSwitcher::Timers()
{
    auto now = Clock::now();
    if (!mDelayed.empty()) {
        std::stable_sort(mDelayed.begin(), mDelayed.end(),
                         [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
        size_t n = 0;
        while (n < mDelayed.size() && mDelayed[n].due <= now)
            ++n;
        std::vector<Delayed> due(mDelayed.begin(), mDelayed.begin() + long(n));
        mDelayed.erase(mDelayed.begin(), mDelayed.begin() + long(n));
        for (auto& d : due) {
            if (d.inbound)
                Inbound(std::move(d.bytes), d.addr, true);
            else
                TransmitNow(d.bytes, d.addr, d.second);
        }
    }
    if (mState == SessionState::Connected) {
        for (size_t i = 0; i < mInFlight.size(); ++i) {
            if (now - mInFlight[i].lastSent >= Millis(mOptions.resendAfterMs)) {
                Resend(mInFlight[i]);
                if (mState != SessionState::Connected)
                    break;
            }
        }
    }
    if (mState == SessionState::DisconnectingBySim && now - mDisconnectSent >= kDisconnectRepeat) {
        if (mDisconnectRepeats < kDisconnectRepeats) {
            ++mDisconnectRepeats;
            mDisconnectSent = now;
            SendControl(kCtlDisconnect, uint16_t(0x8000 | mAssignedId), 0, true);
        } else {
            mState = SessionState::Closed;
            mInFlight.clear();
            mQueue.clear();
        }
    }
}

void SimSwitcher::Transmit(const Bytes& d, bool second)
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
    if (mSilent || !mHaveClient)
        return suppressed();
    const uint8_t b0 = d.empty() ? 0 : d[0];
    const bool control = b0 & 0x10;
    const bool sequenced = (b0 & 0x08) && !control;
    const int dir = Dir(Direction::ToClient);
    int copies = 1;
    if (sequenced) {
        uint64_t n = ++mSeqCount[dir];
        for (const auto& f : mFaults[dir]) {
            if (f.nth != n)
                continue;
            if (f.action == PacketAction::Drop)
                return suppressed();
            if (f.action == PacketAction::Duplicate)
                copies = 2;
            if (f.action == PacketAction::Delay) {
                mDelayed.push_back({Clock::now() + Millis(f.delayMs), d, false, mClient, second});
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
            mDelayed.push_back({Clock::now() + Millis(ms), d, false, mClient, second});
            return;
        }
        if (u(rf.rng) < rf.duplicate)
            copies = 2;
    }
    for (int i = 0; i < copies; ++i)
        TransmitNow(d, mClient, second);
}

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
    return mState;
}
uint16_t SimSwitcher::clientSessionId() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mClientId;
}
uint16_t SimSwitcher::assignedSessionId() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mAssignedId;
}
SimStats SimSwitcher::stats() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mStats;
}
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

void SimSwitcher::Disconnect()
{
    std::lock_guard<std::mutex> lk(mMutex);
    if (mState != SessionState::Accepted && mState != SessionState::Connected)
        return;
    SendControl(kCtlDisconnect, uint16_t(0x8000 | mAssignedId), 0, false);
    mState = SessionState::DisconnectingBySim;
    mDisconnectSent = Clock::now();
    mDisconnectRepeats = 0;
    Touch();
}

void SimSwitcher::SendAtom(const Bytes& atom)
{
    SendAtoms({atom});
}

void SimSwitcher::SendAtoms(const std::vector<Bytes>& atoms)
{
    for (const auto& a : atoms)
        mSwitcherState.Record(a);
    {
        std::lock_guard<std::mutex> lk(mMutex);
        for (const auto& a : atoms)
            EnqueueAtom(a, false, nullptr);
        Touch();
    }
    Wake();
}

void SimSwitcher::SendRawPayload(const Bytes& payload)
{
    {
        std::lock_guard<std::mutex> lk(mMutex);
        if (payload.size() > kMaxRawPayload) {
            std::fprintf(stderr, "sim switcher: raw payload of %zu bytes exceeds the length field\n",
                         payload.size());
            return;
        }
        mQueue.push_back(OutItem{payload, true});
        Touch();
    }
    Wake();
}

bool SimSwitcher::SendRawDatagram(const Bytes& datagram)
{
    std::lock_guard<std::mutex> lk(mMutex);
    if (!mHaveClient)
        return false;
    TransmitNow(datagram, mClient, false);
    Touch();
    return true;
}

bool SimSwitcher::SendRawDatagramFromOtherPort(const Bytes& datagram)
{
    std::lock_guard<std::mutex> lk(mMutex);
    if (!mHaveClient)
        return false;
    TransmitNow(datagram, mClient, true);
    Touch();
    return true;
}

bool SimSwitcher::AllAcknowledged() const
{
    std::lock_guard<std::mutex> lk(mMutex);
    return mQueue.empty() && mInFlight.empty();
}

void SimSwitcher::SetHandler(uint32_t code, Handler h)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mHandlers[code] = std::move(h);
}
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

void SimSwitcher::AddPacketFault(Direction dir, PacketAction action, uint64_t nth, int delayMs)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mFaults[Dir(dir)].push_back(PacketFault{action, nth, delayMs});
}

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
    mCorruptNext[code] = newSize < 8 ? 8 : newSize;
}
void SimSwitcher::SetOutgoingAtomHook(std::function<bool(Bytes&)> hook)
{
    std::lock_guard<std::mutex> lk(mMutex);
    mAtomHook = std::move(hook);
}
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
}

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
    if (ok && out)
        *out = *found;
    return ok;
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
    return mCondition.wait_for(lk, timeout, [&] { return mState == s; });
}

bool SimSwitcher::WaitForAllAcknowledged(Millis timeout)
{
    std::unique_lock<std::mutex> lk(mMutex);
    return mCondition.wait_for(lk, timeout, [&] { return mQueue.empty() && mInFlight.empty(); });
}

bool SimSwitcher::WaitForDatagramCount(size_t n, Millis timeout)
{
    std::unique_lock<std::mutex> lk(mMutex);
    return mCondition.wait_for(lk, timeout, [&] { return mDatagrams.size() >= n; });
}

bool SimSwitcher::WaitUntil(const std::function<bool()>& pred, Millis timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::unique_lock<std::mutex> lk(mMutex);
    for (;;) {
        const uint64_t gen = mGeneration;
        lk.unlock();
        if (pred())
            return true;
        lk.lock();
        if (!mCondition.wait_until(lk, deadline, [&] { return mGeneration != gen; })) {
            lk.unlock();
            return pred();
        }
    }
}

} // namespace sim
