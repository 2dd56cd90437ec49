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

Bytes Header(uint16_t flags, size_t length, uint16_t session, uint16_t seq) {
  Bytes d(length, 0);
  ByteWriter(d).u16(0, uint16_t(flags | (length & kLengthMask))).u16(2, session).u16(10, seq);
  return d;
}

int Dir(Direction d) { return d == Direction::ToClient ? 0 : 1; }

}  // namespace

const char* StateName(SessionState s) {
  switch (s) {
    case SessionState::Idle: return "idle";
    case SessionState::Accepted: return "accepted";
    case SessionState::Connected: return "connected";
    case SessionState::DisconnectingBySim: return "disconnecting";
    case SessionState::Closed: return "closed";
  }
  return "?";
}

SimSwitcher::SimSwitcher(Topology topology, SimOptions options)
    : topology_(std::move(topology)), options_(options), switcherState_(topology_), idRng_(std::random_device{}()) {
  if (options_.window == 0) options_.window = 1;
  if (options_.window > 128) options_.window = 128;
}

SimSwitcher::~SimSwitcher() { Stop(); }

std::string SimSwitcher::error() const {
  std::lock_guard<std::mutex> lk(mu_);
  return error_;
}

bool SimSwitcher::Start(uint16_t port, const std::string& bindAddress) {
  std::lock_guard<std::mutex> lk(mu_);
  if (thread_.joinable()) return true;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  if (inet_pton(AF_INET, bindAddress.c_str(), &a.sin_addr) != 1) {
    error_ = "not an IPv4 address: " + bindAddress;
    return false;
  }
  auto fail = [&](const char* what) {
    error_ = std::string(what) + ": " + std::strerror(errno);
    for (int* f : {&fd_, &fd2_, &wakeFd_})
      if (*f >= 0) {
        ::close(*f);
        *f = -1;
      }
    return false;
  };
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return fail("socket");
  int rcv = 1 << 20;
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcv, sizeof rcv);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return fail("bind");
  socklen_t len = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return fail("getsockname");
  port_ = ntohs(a.sin_port);
  fd2_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd2_ < 0) return fail("socket");
  a.sin_port = 0;
  if (::bind(fd2_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return fail("bind");
  wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0) return fail("eventfd");
  stop_ = false;
  thread_ = std::thread(&SimSwitcher::Run, this);
  return true;
}

void SimSwitcher::Stop() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (!thread_.joinable()) return;
    stop_ = true;
    Touch();
  }
  Wake();
  thread_.join();
  std::lock_guard<std::mutex> lk(mu_);
  for (int* f : {&fd_, &fd2_, &wakeFd_})
    if (*f >= 0) {
      ::close(*f);
      *f = -1;
    }
}

void SimSwitcher::Touch() {
  ++generation_;
  cv_.notify_all();
}

void SimSwitcher::Wake() {
  if (wakeFd_ >= 0) {
    uint64_t one = 1;
    ssize_t r = ::write(wakeFd_, &one, sizeof one);
    (void)r;
  }
}

int SimSwitcher::NextTimeoutMs() const {
  int ms = 5;
  auto now = Clock::now();
  for (const auto& d : delayed_) {
    auto left = std::chrono::duration_cast<Millis>(d.due - now).count();
    if (left < ms) ms = left < 0 ? 0 : int(left);
  }
  return ms;
}

void SimSwitcher::Run() {
  for (;;) {
    int timeout;
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (stop_) return;
      timeout = NextTimeoutMs();
    }
    pollfd fds[3] = {{fd_, POLLIN, 0}, {fd2_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    ::poll(fds, 3, timeout);
    std::vector<std::pair<Handler, RecordedAtom>> calls;
    {
      std::lock_guard<std::mutex> lk(mu_);
      if (stop_) return;
      if (fds[2].revents & POLLIN) {
        uint64_t v;
        ssize_t r = ::read(wakeFd_, &v, sizeof v);
        (void)r;
      }
      ReceiveAll(fd_, false);
      ReceiveAll(fd2_, true);
      Timers();
      Flush();
      SendPureAckIfNeeded(false);
      for (auto& a : pendingHandlers_) {
        auto it = handlers_.find(a.code);
        if (it != handlers_.end() && it->second) calls.emplace_back(it->second, std::move(a));
      }
      pendingHandlers_.clear();
      Touch();
    }
    for (auto& c : calls) c.first(*this, c.second);
  }
}

bool SimSwitcher::SameAsClient(const sockaddr_in& a) const {
  return haveClient_ && a.sin_addr.s_addr == client_.sin_addr.s_addr && a.sin_port == client_.sin_port;
}

void SimSwitcher::ReceiveAll(int fd, bool second) {
  static thread_local uint8_t buf[65536];
  for (;;) {
    sockaddr_in from{};
    socklen_t flen = sizeof from;
    ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
    if (n < 0) return;
    if (second) continue;  // nothing is expected on the second socket
    Inbound(Bytes(buf, buf + n), from, false);
  }
}

// --- Inbound -------------------------------------------------------------------------------

void SimSwitcher::Inbound(Bytes bytes, const sockaddr_in& from, bool afterDelay) {
  const uint8_t b0 = bytes.empty() ? 0 : bytes[0];
  const bool control = b0 & 0x10;
  const bool sequenced = (b0 & 0x08) && !control;
  int copies = 1;
  auto record = [&](bool dropped) {
    RecordedDatagram r;
    r.bytes = bytes;
    r.time = Clock::now();
    r.fromOtherAddress = haveClient_ && !SameAsClient(from);
    r.droppedByFault = dropped;
    datagrams_.push_back(std::move(r));
    if (dropped && !options_.record) datagrams_.pop_back();
  };
  if (!afterDelay && bytes.size() >= kHeaderSize) {
    const int d = Dir(Direction::FromClient);
    if (sequenced) {
      uint64_t n = ++seqCount_[d];
      for (const auto& f : faults_[d]) {
        if (f.nth != n) continue;
        if (f.action == PacketAction::Drop) return record(true);
        if (f.action == PacketAction::Duplicate) copies = 2;
        if (f.action == PacketAction::Delay) {
          delayed_.push_back({Clock::now() + Millis(f.delayMs), bytes, true, from, false});
          return;
        }
      }
    }
    // Random faults spare the handshake: only packets of an established session (0x8000|S).
    auto& rf = random_[d];
    if (!control && (Get16(bytes, 2) & 0x8000) && (rf.drop > 0 || rf.duplicate > 0 || rf.reorder > 0)) {
      std::uniform_real_distribution<double> u(0.0, 1.0);
      if (u(rf.rng) < rf.drop) return record(true);
      if (u(rf.rng) < rf.reorder) {
        int ms = std::uniform_int_distribution<int>(1, 20)(rf.rng);
        delayed_.push_back({Clock::now() + Millis(ms), bytes, true, from, false});
        return;
      }
      if (u(rf.rng) < rf.duplicate) copies = 2;
    }
  }
  for (int i = 0; i < copies; ++i) {
    record(false);
    Handle(bytes, from, datagrams_.size() - 1);
    if (!options_.record) datagrams_.pop_back();
  }
}

void SimSwitcher::Handle(const Bytes& d, const sockaddr_in& from, size_t idx) {
  if (d.size() < kHeaderSize || (Get16(d, 0) & kLengthMask) != d.size()) {
    datagrams_[idx].malformed = true;
    ++stats_.malformedDatagrams;
    return;
  }
  const uint16_t flags = Get16(d, 0) & 0xF800;
  const uint16_t sid = Get16(d, 2);
  if (flags & kFlagControl) {
    if (d.size() != 20 || (flags & kFlagSequenced)) {
      datagrams_[idx].malformed = true;
      ++stats_.malformedDatagrams;
      return;
    }
    HandleControl(d, from);
    return;
  }
  if (!SameAsClient(from)) {
    datagrams_[idx].fromOtherAddress = true;
    ++stats_.foreignDatagrams;
    return;
  }
  const uint16_t mine = uint16_t(0x8000 | assignedId_);
  if (state_ == SessionState::Accepted) {
    if (sid == clientId_) {
      // The client's acknowledgement of connect accepted (ACK, number 0, its own id).
      if ((flags & kFlagAck) && Get16(d, 4) == 0) BecomeConnected();
      return;
    }
    if (sid != mine) {
      ++stats_.foreignDatagrams;
      return;
    }
    BecomeConnected();  // the acknowledgement was lost, but the client is evidently connected
  } else if (state_ == SessionState::Connected) {
    if (sid == clientId_) return;  // acknowledgement of a repeated connect accepted
    if (sid != mine) {
      ++stats_.foreignDatagrams;
      return;
    }
  } else {
    return;
  }
  if (flags & kFlagAck) HandleAck(Get16(d, 4));
  if (state_ != SessionState::Connected) return;
  if ((flags & kFlagNack) && d[8] > 0) HandleNack(Get16(d, 6), d[8]);
  if (state_ != SessionState::Connected) return;
  if (flags & kFlagSequenced) HandleSequenced(d, idx);
}

void SimSwitcher::HandleControl(const Bytes& d, const sockaddr_in& from) {
  const uint8_t type = d[12];
  const uint16_t sid = Get16(d, 2);
  const uint16_t mine = uint16_t(0x8000 | assignedId_);
  switch (type) {
    case kCtlConnect: {
      ++stats_.connectRequests;
      if (sid & 0x8000) return;
      if (rejectConnect_) {
        client_ = from;
        haveClient_ = true;
        clientId_ = sid;
        ++stats_.rejectsSent;
        SendControl(kCtlRejected, sid, 0, false);
        return;
      }
      const bool same = SameAsClient(from) && sid == clientId_ &&
                        (state_ == SessionState::Accepted || state_ == SessionState::Connected);
      if (!same) NewSession(sid, from);
      ++stats_.acceptsSent;
      SendControl(kCtlAccepted, clientId_, assignedId_, false);
      return;
    }
    case kCtlDisconnect:
      if (!SameAsClient(from) || sid != mine || state_ == SessionState::Idle) {
        ++stats_.foreignDatagrams;
        return;
      }
      ++stats_.clientDisconnects;
      SendControl(kCtlDisconnectAck, mine, 0, false);
      state_ = SessionState::Closed;
      inFlight_.clear();
      queue_.clear();
      return;
    case kCtlDisconnectAck:
      if (!SameAsClient(from) || sid != mine) {
        ++stats_.foreignDatagrams;
        return;
      }
      ++stats_.disconnectAcksReceived;
      if (state_ == SessionState::DisconnectingBySim) {
        state_ = SessionState::Closed;
        inFlight_.clear();
        queue_.clear();
      }
      return;
    default:
      return;
  }
}

void SimSwitcher::NewSession(uint16_t clientId, const sockaddr_in& from) {
  const bool hadSession = state_ != SessionState::Idle;
  client_ = from;
  haveClient_ = true;
  clientId_ = clientId;
  assignedId_ = options_.assignedSessionId ? uint16_t(options_.assignedSessionId & kSeqMask)
                                           : uint16_t(idRng_() & kSeqMask);
  state_ = SessionState::Accepted;
  lastInOrder_ = uint16_t((options_.testOnlyFirstExpectedClientSequence - 1) & kSeqMask);
  ackPending_ = false;
  outOfOrder_.clear();
  lastNackFirst_ = lastNackCount_ = 0;
  lastNackTime_ = {};
  nextSeq_ = uint16_t(options_.testOnlyFirstSendSequence & kSeqMask);
  inFlight_.clear();
  if (hadSession) queue_.clear();  // leftovers of an earlier session; a first session keeps them
}

void SimSwitcher::BecomeConnected() {
  state_ = SessionState::Connected;
  if (!options_.sendInitialState) return;
  std::vector<Bytes> dump = switcherState_.Dump();
  auto pos = queue_.begin();
  for (auto& a : dump) EnqueueAtom(std::move(a), true, &pos);
}

void SimSwitcher::HandleSequenced(const Bytes& d, size_t idx) {
  const uint16_t s = Get16(d, 10) & kSeqMask;
  const uint16_t e = uint16_t((lastInOrder_ + 1) & kSeqMask);
  ackPending_ = true;
  if (s == e) {
    lastInOrder_ = s;
    Deliver(d);
    for (;;) {
      auto it = outOfOrder_.find(uint16_t((lastInOrder_ + 1) & kSeqMask));
      if (it == outOfOrder_.end()) break;
      lastInOrder_ = it->first;
      Bytes held = std::move(it->second);
      outOfOrder_.erase(it);
      Deliver(held);
    }
  } else if (((s - e) & kSeqMask) > 16382 || outOfOrder_.count(s)) {
    datagrams_[idx].duplicate = true;
    ++stats_.duplicatesReceived;
  } else {
    datagrams_[idx].outOfOrder = true;
    if (outOfOrder_.size() < kOutOfOrderLimit) outOfOrder_.emplace(s, d);
  }
}

void SimSwitcher::Deliver(const Bytes& d) {
  const uint16_t seq = Get16(d, 10) & kSeqMask;
  if (d.size() == kHeaderSize) {
    ++stats_.keepAlivesReceived;
    return;
  }
  std::vector<Bytes> parts;
  if (!SplitAtoms(d.data() + kHeaderSize, d.size() - kHeaderSize, parts)) ++stats_.badPayloads;
  auto now = Clock::now();
  for (auto& p : parts) {
    RecordedAtom a;
    a.code = AtomCode(p);
    a.bytes = std::move(p);
    a.sequence = seq;
    a.time = now;
    if (options_.record) atoms_.push_back(a);
    pendingHandlers_.push_back(std::move(a));
  }
}

void SimSwitcher::HandleAck(uint16_t ack) {
  if (inFlight_.empty()) return;
  size_t dist = size_t((ack - inFlight_.front().seq) & kSeqMask);
  if (dist >= inFlight_.size()) return;  // old or not yet sent
  inFlight_.erase(inFlight_.begin(), inFlight_.begin() + long(dist + 1));
}

void SimSwitcher::HandleNack(uint16_t first, uint8_t count) {
  ++stats_.nacksReceived;
  for (int i = 0; i < count && !inFlight_.empty(); ++i) {
    uint16_t s = uint16_t((first + i) & kSeqMask);
    size_t idx = size_t((s - inFlight_.front().seq) & kSeqMask);
    if (idx >= inFlight_.size()) continue;
    Resend(inFlight_[idx]);
    if (state_ != SessionState::Connected) return;
  }
}

// --- Outbound ------------------------------------------------------------------------------

void SimSwitcher::SendControl(uint8_t type, uint16_t sessionField, uint16_t value, bool retransmission) {
  Bytes d = Header(uint16_t(kFlagControl | (retransmission ? kFlagRetransmission : 0)), 20, sessionField, 0);
  ByteWriter(d).u8(12, type).u16(14, value);
  Transmit(d);
}

void SimSwitcher::FillAckFields(Bytes& d) {
  uint16_t w0 = Get16(d, 0) & uint16_t(~(kFlagAck | kFlagNack));
  ByteWriter(d).u16(4, 0).u16(6, 0).u8(8, 0);
  if (acknowledging_ && state_ == SessionState::Connected) {
    w0 |= kFlagAck;
    ByteWriter(d).u16(4, lastInOrder_);
    ackPending_ = false;
    if (!outOfOrder_.empty()) {
      uint16_t first = uint16_t((lastInOrder_ + 1) & kSeqMask);
      uint16_t count = 255;
      for (const auto& kv : outOfOrder_) count = std::min<uint16_t>(count, uint16_t((kv.first - first) & kSeqMask));
      auto now = Clock::now();
      if (count > 0 && !(first == lastNackFirst_ && count == lastNackCount_ && now - lastNackTime_ < kNackRepeat)) {
        w0 |= kFlagNack;
        ByteWriter(d).u16(6, first).u8(8, uint8_t(count));
        lastNackFirst_ = first;
        lastNackCount_ = count;
        lastNackTime_ = now;
      }
    }
  }
  ByteWriter(d).u16(0, w0);
}

void SimSwitcher::SendPureAckIfNeeded(bool force) {
  if (state_ != SessionState::Connected || !acknowledging_) return;
  if (!force && !ackPending_ && outOfOrder_.empty()) return;
  const bool wantedAck = ackPending_ || force;
  Bytes d = Header(0, kHeaderSize, uint16_t(0x8000 | assignedId_), 0);
  FillAckFields(d);
  const uint16_t flags = Get16(d, 0);
  // Without a pending ACK, only a (non-repeated) NACK is worth a packet.
  if (!wantedAck && !(flags & kFlagNack)) return;
  Transmit(d);
}

bool SimSwitcher::ApplyAtomFaults(Bytes& atom) {
  if (atomHook_ && !atomHook_(atom)) return false;
  auto it = corruptNext_.find(AtomCode(atom));
  if (it != corruptNext_.end()) {
    atom.resize(it->second, 0);
    ByteWriter(atom).u16(0, it->second);
    corruptNext_.erase(it);
  }
  return true;
}

void SimSwitcher::EnqueueAtom(Bytes atom, bool front, std::deque<OutItem>::iterator* pos) {
  if (!ApplyAtomFaults(atom)) return;
  if (front && pos) {
    *pos = queue_.insert(*pos, OutItem{std::move(atom), false});
    ++*pos;
  } else {
    queue_.push_back(OutItem{std::move(atom), false});
  }
}

void SimSwitcher::Flush() {
  if (state_ != SessionState::Connected) return;
  while (!queue_.empty() && inFlight_.size() < options_.window) {
    Bytes payload;
    if (queue_.front().raw) {
      payload = std::move(queue_.front().data);
      queue_.pop_front();
    } else {
      while (!queue_.empty() && !queue_.front().raw &&
             payload.size() + queue_.front().data.size() <= kMaxPayload) {
        payload.insert(payload.end(), queue_.front().data.begin(), queue_.front().data.end());
        queue_.pop_front();
      }
      if (payload.empty()) {
        std::fprintf(stderr, "sim switcher: atom of %zu bytes does not fit a datagram, dropped\n",
                     queue_.front().data.size());
        queue_.pop_front();
        continue;
      }
    }
    Bytes d = Header(kFlagSequenced, kHeaderSize + payload.size(), uint16_t(0x8000 | assignedId_), nextSeq_);
    std::copy(payload.begin(), payload.end(), d.begin() + kHeaderSize);
    FillAckFields(d);
    inFlight_.push_back(TxPacket{nextSeq_, d, Clock::now(), 0});
    nextSeq_ = uint16_t((nextSeq_ + 1) & kSeqMask);
    Transmit(d);
  }
}

void SimSwitcher::Resend(TxPacket& p) {
  if (p.resends >= options_.maxResends) {
    // The client stopped acknowledging: give the session up.
    state_ = SessionState::Closed;
    inFlight_.clear();
    queue_.clear();
    return;
  }
  ++p.resends;
  ++stats_.resendsSent;
  p.lastSent = Clock::now();
  Bytes d = p.datagram;
  ByteWriter(d).u16(0, uint16_t(Get16(d, 0) | kFlagRetransmission));
  FillAckFields(d);
  Transmit(d);
}

void SimSwitcher::Timers() {
  auto now = Clock::now();
  if (!delayed_.empty()) {
    std::stable_sort(delayed_.begin(), delayed_.end(),
                     [](const Delayed& a, const Delayed& b) { return a.due < b.due; });
    size_t n = 0;
    while (n < delayed_.size() && delayed_[n].due <= now) ++n;
    std::vector<Delayed> due(delayed_.begin(), delayed_.begin() + long(n));
    delayed_.erase(delayed_.begin(), delayed_.begin() + long(n));
    for (auto& d : due) {
      if (d.inbound)
        Inbound(std::move(d.bytes), d.addr, true);
      else
        TransmitNow(d.bytes, d.addr, d.second);
    }
  }
  if (state_ == SessionState::Connected) {
    for (size_t i = 0; i < inFlight_.size(); ++i) {
      if (now - inFlight_[i].lastSent >= Millis(options_.resendAfterMs)) {
        Resend(inFlight_[i]);
        if (state_ != SessionState::Connected) break;
      }
    }
  }
  if (state_ == SessionState::DisconnectingBySim && now - disconnectSent_ >= kDisconnectRepeat) {
    if (disconnectRepeats_ < kDisconnectRepeats) {
      ++disconnectRepeats_;
      disconnectSent_ = now;
      SendControl(kCtlDisconnect, uint16_t(0x8000 | assignedId_), 0, true);
    } else {
      state_ = SessionState::Closed;
      inFlight_.clear();
      queue_.clear();
    }
  }
}

void SimSwitcher::Transmit(const Bytes& d, bool second) {
  auto suppressed = [&] {
    SentDatagram s;
    s.bytes = d;
    s.time = Clock::now();
    s.suppressed = true;
    s.fromSecondSocket = second;
    if (options_.record) sent_.push_back(std::move(s));
  };
  if (silent_ || !haveClient_) return suppressed();
  const uint8_t b0 = d.empty() ? 0 : d[0];
  const bool control = b0 & 0x10;
  const bool sequenced = (b0 & 0x08) && !control;
  const int dir = Dir(Direction::ToClient);
  int copies = 1;
  if (sequenced) {
    uint64_t n = ++seqCount_[dir];
    for (const auto& f : faults_[dir]) {
      if (f.nth != n) continue;
      if (f.action == PacketAction::Drop) return suppressed();
      if (f.action == PacketAction::Duplicate) copies = 2;
      if (f.action == PacketAction::Delay) {
        delayed_.push_back({Clock::now() + Millis(f.delayMs), d, false, client_, second});
        return;
      }
    }
  }
  auto& rf = random_[dir];
  if (!control && (rf.drop > 0 || rf.duplicate > 0 || rf.reorder > 0)) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    if (u(rf.rng) < rf.drop) return suppressed();
    if (u(rf.rng) < rf.reorder) {
      int ms = std::uniform_int_distribution<int>(1, 20)(rf.rng);
      delayed_.push_back({Clock::now() + Millis(ms), d, false, client_, second});
      return;
    }
    if (u(rf.rng) < rf.duplicate) copies = 2;
  }
  for (int i = 0; i < copies; ++i) TransmitNow(d, client_, second);
}

void SimSwitcher::TransmitNow(const Bytes& d, const sockaddr_in& to, bool second) {
  SentDatagram s;
  s.bytes = d;
  s.time = Clock::now();
  s.fromSecondSocket = second;
  int fd = second ? fd2_ : fd_;
  if (fd >= 0)
    ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  if (options_.record) sent_.push_back(std::move(s));
}

// --- Public operations -----------------------------------------------------------------------

SessionState SimSwitcher::state() const {
  std::lock_guard<std::mutex> lk(mu_);
  return state_;
}
uint16_t SimSwitcher::clientSessionId() const {
  std::lock_guard<std::mutex> lk(mu_);
  return clientId_;
}
uint16_t SimSwitcher::assignedSessionId() const {
  std::lock_guard<std::mutex> lk(mu_);
  return assignedId_;
}
SimStats SimSwitcher::stats() const {
  std::lock_guard<std::mutex> lk(mu_);
  return stats_;
}
void SimSwitcher::SetTopology(const Topology& t) {
  std::lock_guard<std::mutex> lk(mu_);
  topology_ = t;
  switcherState_.Reset(topology_);
}
Topology SimSwitcher::topology() const {
  std::lock_guard<std::mutex> lk(mu_);
  return topology_;
}

void SimSwitcher::Disconnect() {
  std::lock_guard<std::mutex> lk(mu_);
  if (state_ != SessionState::Accepted && state_ != SessionState::Connected) return;
  SendControl(kCtlDisconnect, uint16_t(0x8000 | assignedId_), 0, false);
  state_ = SessionState::DisconnectingBySim;
  disconnectSent_ = Clock::now();
  disconnectRepeats_ = 0;
  Touch();
}

void SimSwitcher::SendAtom(const Bytes& atom) { SendAtoms({atom}); }

void SimSwitcher::SendAtoms(const std::vector<Bytes>& atoms) {
  for (const auto& a : atoms) switcherState_.Record(a);
  {
    std::lock_guard<std::mutex> lk(mu_);
    for (const auto& a : atoms) EnqueueAtom(a, false, nullptr);
    Touch();
  }
  Wake();
}

void SimSwitcher::SendRawPayload(const Bytes& payload) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    if (payload.size() > kMaxRawPayload) {
      std::fprintf(stderr, "sim switcher: raw payload of %zu bytes exceeds the length field\n", payload.size());
      return;
    }
    queue_.push_back(OutItem{payload, true});
    Touch();
  }
  Wake();
}

bool SimSwitcher::SendRawDatagram(const Bytes& datagram) {
  std::lock_guard<std::mutex> lk(mu_);
  if (!haveClient_) return false;
  TransmitNow(datagram, client_, false);
  Touch();
  return true;
}

bool SimSwitcher::SendRawDatagramFromOtherPort(const Bytes& datagram) {
  std::lock_guard<std::mutex> lk(mu_);
  if (!haveClient_) return false;
  TransmitNow(datagram, client_, true);
  Touch();
  return true;
}

bool SimSwitcher::AllAcknowledged() const {
  std::lock_guard<std::mutex> lk(mu_);
  return queue_.empty() && inFlight_.empty();
}

void SimSwitcher::SetHandler(uint32_t code, Handler h) {
  std::lock_guard<std::mutex> lk(mu_);
  handlers_[code] = std::move(h);
}
void SimSwitcher::RemoveHandler(uint32_t code) {
  std::lock_guard<std::mutex> lk(mu_);
  handlers_.erase(code);
}

void SimSwitcher::AddPacketFault(Direction dir, PacketAction action, uint64_t nth, int delayMs) {
  std::lock_guard<std::mutex> lk(mu_);
  faults_[Dir(dir)].push_back(PacketFault{action, nth, delayMs});
}

void SimSwitcher::SetRandomFaults(Direction dir, double drop, double duplicate, double reorder, uint32_t seed) {
  std::lock_guard<std::mutex> lk(mu_);
  auto& r = random_[Dir(dir)];
  r.drop = drop;
  r.duplicate = duplicate;
  r.reorder = reorder;
  r.rng.seed(seed);
}

uint64_t SimSwitcher::sequencedCount(Direction dir) const {
  std::lock_guard<std::mutex> lk(mu_);
  return seqCount_[Dir(dir)];
}

void SimSwitcher::SetAcknowledging(bool on) {
  std::lock_guard<std::mutex> lk(mu_);
  acknowledging_ = on;
}
void SimSwitcher::SetSilent(bool on) {
  std::lock_guard<std::mutex> lk(mu_);
  silent_ = on;
}
void SimSwitcher::SetRejectConnect(bool on) {
  std::lock_guard<std::mutex> lk(mu_);
  rejectConnect_ = on;
}
void SimSwitcher::CorruptNextAtom(uint32_t code, uint16_t newSize) {
  std::lock_guard<std::mutex> lk(mu_);
  corruptNext_[code] = newSize < 8 ? 8 : newSize;
}
void SimSwitcher::SetOutgoingAtomHook(std::function<bool(Bytes&)> hook) {
  std::lock_guard<std::mutex> lk(mu_);
  atomHook_ = std::move(hook);
}
void SimSwitcher::SetProtocolVersion(uint32_t version) {
  std::lock_guard<std::mutex> lk(mu_);
  topology_.protocolVersion = version;
  switcherState_.Reset(topology_);
}

std::vector<RecordedDatagram> SimSwitcher::datagrams() const {
  std::lock_guard<std::mutex> lk(mu_);
  return datagrams_;
}
std::vector<SentDatagram> SimSwitcher::sentDatagrams() const {
  std::lock_guard<std::mutex> lk(mu_);
  return sent_;
}
std::vector<RecordedAtom> SimSwitcher::atoms() const {
  std::lock_guard<std::mutex> lk(mu_);
  return atoms_;
}
std::vector<RecordedAtom> SimSwitcher::atoms(uint32_t code) const {
  std::lock_guard<std::mutex> lk(mu_);
  std::vector<RecordedAtom> out;
  for (const auto& a : atoms_)
    if (a.code == code) out.push_back(a);
  return out;
}
size_t SimSwitcher::atomCount(uint32_t code) const {
  std::lock_guard<std::mutex> lk(mu_);
  if (code == 0) return atoms_.size();
  return size_t(std::count_if(atoms_.begin(), atoms_.end(), [&](const RecordedAtom& a) { return a.code == code; }));
}
void SimSwitcher::ClearRecording() {
  std::lock_guard<std::mutex> lk(mu_);
  datagrams_.clear();
  sent_.clear();
  atoms_.clear();
  Touch();
}

bool SimSwitcher::WaitForAtom(uint32_t code, Millis timeout, RecordedAtom* out) {
  std::unique_lock<std::mutex> lk(mu_);
  const RecordedAtom* found = nullptr;
  bool ok = cv_.wait_for(lk, timeout, [&] {
    for (const auto& a : atoms_)
      if (a.code == code) {
        found = &a;
        return true;
      }
    return false;
  });
  if (ok && out) *out = *found;
  return ok;
}

bool SimSwitcher::WaitForAtomCount(size_t n, Millis timeout, uint32_t code) {
  std::unique_lock<std::mutex> lk(mu_);
  return cv_.wait_for(lk, timeout, [&] {
    if (code == 0) return atoms_.size() >= n;
    size_t c = 0;
    for (const auto& a : atoms_) c += a.code == code;
    return c >= n;
  });
}

bool SimSwitcher::WaitForState(SessionState s, Millis timeout) {
  std::unique_lock<std::mutex> lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return state_ == s; });
}

bool SimSwitcher::WaitForAllAcknowledged(Millis timeout) {
  std::unique_lock<std::mutex> lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return queue_.empty() && inFlight_.empty(); });
}

bool SimSwitcher::WaitForDatagramCount(size_t n, Millis timeout) {
  std::unique_lock<std::mutex> lk(mu_);
  return cv_.wait_for(lk, timeout, [&] { return datagrams_.size() >= n; });
}

bool SimSwitcher::WaitUntil(const std::function<bool()>& pred, Millis timeout) {
  const auto deadline = Clock::now() + timeout;
  std::unique_lock<std::mutex> lk(mu_);
  for (;;) {
    const uint64_t gen = generation_;
    lk.unlock();
    if (pred()) return true;
    lk.lock();
    if (!cv_.wait_until(lk, deadline, [&] { return generation_ != gen; })) {
      lk.unlock();
      return pred();
    }
  }
}

}  // namespace sim
