// Behaviour of the simulated switcher, driven by raw UDP clients written here.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "InitialState.h"
#include "SimSwitcher.h"
#include "TransferAnswers.h"

using namespace sim;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kClientId = 0x0321;
constexpr uint16_t kAssigned = 0x1234;

class RawClient {
 public:
  explicit RawClient(uint16_t serverPort) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    server_ = a;
    server_.sin_port = htons(serverPort);
  }
  ~RawClient() { ::close(fd_); }

  void Send(const Bytes& d) {
    ::sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&server_), sizeof server_);
  }
  // Next datagram within the timeout; `from` gets the sender's port.
  std::optional<Bytes> Recv(Millis timeout, uint16_t* fromPort = nullptr) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, int(timeout.count())) <= 0) return std::nullopt;
    uint8_t buf[4096];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return std::nullopt;
    if (fromPort) *fromPort = ntohs(from.sin_port);
    return Bytes(buf, buf + n);
  }
  // Discards whatever has already arrived.
  void Drain() {
    while (Recv(0ms)) {
    }
  }
  // First datagram for which `pred` holds, skipping others.
  template <class P>
  std::optional<Bytes> RecvUntil(P pred, Millis timeout) {
    auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
      auto d = Recv(left < 1ms ? 1ms : left);
      if (d && pred(*d)) return d;
    }
    return std::nullopt;
  }

 private:
  int fd_;
  sockaddr_in server_{};
};

Bytes Packet(uint16_t flags, uint16_t session, uint16_t seq, const Bytes& payload = {}, uint16_t ack = 0) {
  Bytes d(kHeaderSize + payload.size(), 0);
  ByteWriter(d).u16(0, uint16_t(flags | d.size())).u16(2, session).u16(4, ack).u16(10, seq);
  std::copy(payload.begin(), payload.end(), d.begin() + kHeaderSize);
  return d;
}

Bytes Control(uint8_t type, uint16_t session, bool retransmission = false) {
  Bytes d(20, 0);
  ByteWriter(d).u16(0, uint16_t(kFlagControl | (retransmission ? kFlagRetransmission : 0) | 20)).u16(2, session).u8(12, type);
  return d;
}

uint16_t Flags(const Bytes& d) { return Get16(d, 0) & 0xF800; }
bool IsSequenced(const Bytes& d) { return (Flags(d) & kFlagSequenced) && !(Flags(d) & kFlagControl); }
bool IsControlType(const Bytes& d, uint8_t t) { return d.size() == 20 && (Flags(d) & kFlagControl) && d[12] == t; }

SimOptions Quiet() {
  SimOptions o;
  o.sendInitialState = false;
  o.assignedSessionId = kAssigned;
  return o;
}

class SimSession : public ::testing::Test {
 protected:
  void StartSim(Topology t = Topology::T0(), SimOptions o = Quiet()) {
    sim_ = std::make_unique<SimSwitcher>(std::move(t), o);
    ASSERT_TRUE(sim_->Start()) << sim_->error();
    ASSERT_NE(sim_->port(), 0);
    client_ = std::make_unique<RawClient>(sim_->port());
  }
  // Connect request, accepted, pure ACK 0: the session is connected.
  void Handshake() {
    client_->Send(Control(kCtlConnect, kClientId));
    auto acc = client_->RecvUntil([](const Bytes& d) { return IsControlType(d, kCtlAccepted); }, 1s);
    ASSERT_TRUE(acc);
    client_->Send(Packet(kFlagAck, kClientId, 0));
    ASSERT_TRUE(sim_->WaitForState(SessionState::Connected, 1s));
  }
  uint16_t Mine() const { return uint16_t(0x8000 | kAssigned); }

  std::unique_ptr<SimSwitcher> sim_;
  std::unique_ptr<RawClient> client_;
};

TEST_F(SimSession, HandshakeBytesAndRepeatedRequest) {
  StartSim();
  client_->Send(Control(kCtlConnect, kClientId));
  auto acc = client_->Recv(1s);
  ASSERT_TRUE(acc);
  const Bytes expect = {0x10, 0x14, 0x03, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0x12, 0x34, 0, 0, 0, 0};
  EXPECT_EQ(*acc, expect);
  EXPECT_EQ(sim_->state(), SessionState::Accepted);

  // A repeat (0x3014) gets the acceptance again, and the session is unchanged.
  client_->Send(Control(kCtlConnect, kClientId, true));
  auto again = client_->Recv(1s);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, expect);

  client_->Send(Packet(kFlagAck, kClientId, 0));
  ASSERT_TRUE(sim_->WaitForState(SessionState::Connected, 1s));
  EXPECT_EQ(sim_->clientSessionId(), kClientId);
  EXPECT_EQ(sim_->stats().acceptsSent, 2);

  // Even once connected, a repeated request is accepted again.
  client_->Send(Control(kCtlConnect, kClientId, true));
  auto third = client_->RecvUntil([](const Bytes& d) { return IsControlType(d, kCtlAccepted); }, 1s);
  ASSERT_TRUE(third);
  EXPECT_EQ(sim_->state(), SessionState::Connected);
}

TEST_F(SimSession, KeepAliveIsAcknowledgedAndDuplicateIsNotReapplied) {
  StartSim();
  Handshake();
  auto sent = Clock::now();
  client_->Send(Packet(kFlagSequenced, Mine(), 1));
  auto ack = client_->RecvUntil([](const Bytes& d) { return (Flags(d) & kFlagAck) && Get16(d, 4) == 1; }, 1s);
  ASSERT_TRUE(ack);
  EXPECT_LT(Clock::now() - sent, 100ms);
  EXPECT_EQ(ack->size(), kHeaderSize);
  EXPECT_EQ(Get16(*ack, 2), Mine());
  EXPECT_FALSE(IsSequenced(*ack));

  // The same packet again, as a retransmission: acknowledged again, counted as duplicate.
  Bytes atom = MakeAtom("CPgI", 12);
  client_->Send(Packet(kFlagSequenced, Mine(), 2, atom));
  client_->Send(Packet(kFlagSequenced | kFlagRetransmission, Mine(), 2, atom));
  ASSERT_TRUE(sim_->WaitForAtom(FourCC("CPgI"), 1s));
  ASSERT_TRUE(client_->RecvUntil([](const Bytes& d) { return (Flags(d) & kFlagAck) && Get16(d, 4) == 2; }, 1s));
  ASSERT_TRUE(sim_->WaitUntil([&] { return sim_->stats().duplicatesReceived == 1; }, 1s));
  EXPECT_EQ(sim_->atomCount(FourCC("CPgI")), 1u);
  EXPECT_EQ(sim_->stats().keepAlivesReceived, 1);
}

TEST_F(SimSession, OutOfOrderClientPacketsAreNackedThenDeliveredInOrder) {
  StartSim();
  Handshake();
  auto atom = [](uint8_t v) {
    Bytes a = MakeAtom("CPvI", 12);
    ByteWriter(a).u16(10, v);
    return a;
  };
  client_->Send(Packet(kFlagSequenced, Mine(), 1, atom(1)));
  client_->Send(Packet(kFlagSequenced, Mine(), 3, atom(3)));
  auto nack = client_->RecvUntil([](const Bytes& d) { return Flags(d) & kFlagNack; }, 1s);
  ASSERT_TRUE(nack);
  EXPECT_EQ(Get16(*nack, 4), 1);  // ACK 1
  EXPECT_EQ(Get16(*nack, 6), 2);  // first missing 2
  EXPECT_EQ((*nack)[8], 1);       // count 1
  client_->Send(Packet(kFlagSequenced, Mine(), 2, atom(2)));
  ASSERT_TRUE(sim_->WaitForAtomCount(3, 1s));
  auto got = sim_->atoms();
  ASSERT_EQ(got.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get16(got[i].bytes, 10), i + 1);
}

TEST_F(SimSession, HandlerAnswersAndAtomsArePackedWhole) {
  StartSim();
  sim_->SetHandler(FourCC("CPgI"), [](SimSwitcher& s, const RecordedAtom& a) {
    s.SendAtom(BuildProgramInput(Get8(a.bytes, 8), Get16(a.bytes, 10)));
  });
  Handshake();
  Bytes cmd = MakeAtom("CPgI", 12);
  ByteWriter(cmd).u8(8, 0).u16(10, 7);
  client_->Send(Packet(kFlagSequenced, Mine(), 1, cmd));
  auto answer = client_->RecvUntil(IsSequenced, 1s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(Get16(*answer, 10), 1);  // first sequenced packet of the simulator
  EXPECT_EQ(Get16(*answer, 2), Mine());
  Bytes payload(answer->begin() + kHeaderSize, answer->end());
  EXPECT_EQ(payload, BuildProgramInput(0, 7));

  // 200 atoms of 44 bytes: several per datagram, never split, payloads within 1410.
  std::vector<Bytes> many;
  for (int i = 0; i < 200; ++i) {
    SimInput in;
    in.id = uint16_t(i);
    many.push_back(BuildInputProperties(in));
  }
  sim_->SendAtoms(many);
  size_t atoms = 0;
  uint16_t expectSeq = 2;
  while (atoms < many.size()) {
    auto d = client_->RecvUntil(IsSequenced, 1s);
    ASSERT_TRUE(d);
    if (Flags(*d) & kFlagRetransmission) continue;
    EXPECT_EQ(Get16(*d, 10), expectSeq++);
    ASSERT_LE(d->size() - kHeaderSize, kMaxPayload);
    std::vector<Bytes> parts;
    ASSERT_TRUE(SplitAtoms(d->data() + kHeaderSize, d->size() - kHeaderSize, parts));
    EXPECT_GT(parts.size(), 1u);
    for (auto& p : parts) EXPECT_EQ(Get16(p, 8), atoms++);
    client_->Send(Packet(kFlagAck, Mine(), 0, {}, Get16(*d, 10)));
  }
  EXPECT_EQ(atoms, many.size());
  EXPECT_TRUE(sim_->WaitForAllAcknowledged(1s));
}

// A handler that works for long (an 8K still stored) holds back neither the acknowledgement of
// what the client sends meanwhile nor the order of the handlers: the client, which gives up after
// 3 s without one, stays connected.
TEST_F(SimSession, AHandlerAtWorkHoldsBackNoAcknowledgement) {
  StartSim();
  std::mutex m;
  std::condition_variable cv;
  bool released = false;
  std::atomic<bool> working{false};
  std::vector<uint16_t> order;
  sim_->SetHandler(FourCC("CPgI"), [&](SimSwitcher& s, const RecordedAtom& a) {
    std::unique_lock<std::mutex> l(m);
    if (order.empty()) {
      working = true;
      cv.wait_for(l, 60s, [&] { return released; });
    }
    order.push_back(Get16(a.bytes, 10));
    l.unlock();
    s.SendAtom(BuildProgramInput(0, Get16(a.bytes, 10)));
  });
  Handshake();
  auto command = [](uint16_t input) {
    Bytes a = MakeAtom("CPgI", 12);
    ByteWriter(a).u16(10, input);
    return a;
  };
  client_->Send(Packet(kFlagSequenced, Mine(), 1, command(1)));
  ASSERT_TRUE(sim_->WaitUntil([&] { return working.load(); }, 30s));
  client_->Send(Packet(kFlagSequenced, Mine(), 2, command(2)));
  client_->Send(Packet(kFlagSequenced, Mine(), 3));
  const bool acked = client_->RecvUntil([](const Bytes& d) { return (Flags(d) & kFlagAck) && Get16(d, 4) == 3; }, 30s)
                         .has_value();
  // Both atoms are recorded; their handlers have not run while the first is held.
  EXPECT_FALSE(sim_->WaitForHandlers(50ms)) << "the handlers were reported run while one was at work";
  {
    std::lock_guard<std::mutex> l(m);
    EXPECT_TRUE(order.empty()) << "the first handler was still at work";
    released = true;
  }
  cv.notify_all();
  EXPECT_TRUE(acked) << "the packets sent while a handler worked were not acknowledged";
  ASSERT_TRUE(sim_->WaitForHandlers(30s));
  {
    std::lock_guard<std::mutex> l(m);
    EXPECT_EQ(order.size(), 2u) << "the wait for the handlers ended before both had run";
  }
  std::vector<uint16_t> seen;
  {
    std::lock_guard<std::mutex> l(m);
    seen = order;
  }
  sim_->Stop();  // before the handler's captures go
  EXPECT_EQ(seen, (std::vector<uint16_t>{1, 2}));
}

TEST_F(SimSession, UnacknowledgedPacketIsResentAndNackResendsAtOnce) {
  StartSim();
  Handshake();
  sim_->SendAtom(BuildPowerStatus(1));
  auto first = client_->RecvUntil(IsSequenced, 1s);
  ASSERT_TRUE(first);
  auto t0 = Clock::now();
  auto resent = client_->RecvUntil(IsSequenced, 1s);
  ASSERT_TRUE(resent);
  EXPECT_GE(Clock::now() - t0, 80ms);
  EXPECT_TRUE(Flags(*resent) & kFlagRetransmission);
  EXPECT_EQ(Bytes(resent->begin() + kHeaderSize, resent->end()), Bytes(first->begin() + kHeaderSize, first->end()));

  // A NACK for packet 1 resends it well before the resend timer would.
  auto t1 = Clock::now();
  Bytes nack = Packet(kFlagNack, Mine(), 0);
  ByteWriter(nack).u16(6, 1).u8(8, 1);
  client_->Send(nack);
  auto again = client_->RecvUntil(IsSequenced, 1s);
  ASSERT_TRUE(again);
  EXPECT_LT(Clock::now() - t1, 60ms);
  EXPECT_TRUE(Flags(*again) & kFlagRetransmission);
  client_->Send(Packet(kFlagAck, Mine(), 0, {}, 1));
  EXPECT_TRUE(sim_->WaitForAllAcknowledged(1s));
}

TEST_F(SimSession, SequenceNumbersWrapAfter32767) {
  SimOptions o = Quiet();
  o.testOnlyFirstSendSequence = 32766;
  StartSim(Topology::T0(), o);
  Handshake();
  std::vector<uint16_t> seqs;
  for (int i = 0; i < 3; ++i) {
    sim_->SendRawPayload(BuildPowerStatus(uint8_t(i)));
    auto d = client_->RecvUntil([](const Bytes& b) { return IsSequenced(b) && !(Flags(b) & kFlagRetransmission); }, 1s);
    ASSERT_TRUE(d);
    seqs.push_back(Get16(*d, 10));
    client_->Send(Packet(kFlagAck, Mine(), 0, {}, seqs.back()));
  }
  EXPECT_EQ(seqs, (std::vector<uint16_t>{32766, 32767, 0}));
  EXPECT_TRUE(sim_->WaitForAllAcknowledged(1s));
}

TEST_F(SimSession, DisconnectBothWays) {
  StartSim();
  Handshake();
  sim_->Disconnect();
  auto req = client_->RecvUntil([](const Bytes& d) { return IsControlType(d, kCtlDisconnect); }, 1s);
  ASSERT_TRUE(req);
  EXPECT_EQ(Get16(*req, 2), Mine());
  EXPECT_EQ(sim_->state(), SessionState::DisconnectingBySim);
  client_->Send(Control(kCtlDisconnectAck, Mine()));
  ASSERT_TRUE(sim_->WaitForState(SessionState::Closed, 1s));

  // A new session; the client ends it this time.
  client_->Send(Control(kCtlConnect, kClientId + 1));
  ASSERT_TRUE(client_->RecvUntil([](const Bytes& d) { return IsControlType(d, kCtlAccepted); }, 1s));
  client_->Send(Packet(kFlagAck, kClientId + 1, 0));
  ASSERT_TRUE(sim_->WaitForState(SessionState::Connected, 1s));
  client_->Send(Control(kCtlDisconnect, Mine()));
  auto ack = client_->RecvUntil([](const Bytes& d) { return IsControlType(d, kCtlDisconnectAck); }, 1s);
  ASSERT_TRUE(ack);
  EXPECT_EQ(Get16(*ack, 2), Mine());
  EXPECT_TRUE(sim_->WaitForState(SessionState::Closed, 1s));
}

// Away with its port held: no other socket can take the port, and a request sent meanwhile never
// reaches the switcher back on it. A plain stop lets the port go.
TEST_F(SimSession, AStopHoldingThePortKeepsItForTheRestart) {
  StartSim();
  Handshake();
  const uint16_t port = sim_->port();
  auto bindsThere = [port] {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return bound;
  };
  const int accepts = sim_->stats().acceptsSent;
  sim_->StopHoldingPort();
  EXPECT_FALSE(bindsThere());
  client_->Send(Control(kCtlConnect, kClientId + 1));

  ASSERT_TRUE(sim_->Start(port)) << sim_->error();
  EXPECT_EQ(sim_->port(), port);
  client_->Send(Control(kCtlConnect, kClientId + 2));
  auto acc = client_->RecvUntil([](const Bytes& d) { return IsControlType(d, kCtlAccepted); }, 1s);
  ASSERT_TRUE(acc);
  EXPECT_EQ(Get16(*acc, 2), kClientId + 2);
  client_->Send(Packet(kFlagAck, kClientId + 2, 0));
  ASSERT_TRUE(sim_->WaitForState(SessionState::Connected, 1s));
  EXPECT_EQ(sim_->stats().acceptsSent, accepts + 1);

  sim_->Stop();
  EXPECT_TRUE(bindsThere());
}

TEST_F(SimSession, ConnectFaults) {
  StartSim();
  sim_->SetRejectConnect(true);
  client_->Send(Control(kCtlConnect, kClientId));
  auto rej = client_->Recv(1s);
  ASSERT_TRUE(rej);
  EXPECT_TRUE(IsControlType(*rej, kCtlRejected));
  EXPECT_EQ(Get16(*rej, 2), kClientId);

  sim_->SetRejectConnect(false);
  sim_->SetSilent(true);
  client_->Send(Control(kCtlConnect, kClientId, true));
  ASSERT_TRUE(sim_->WaitUntil([&] { return sim_->stats().connectRequests == 2; }, 1s));
  EXPECT_FALSE(client_->Recv(50ms));
}

TEST_F(SimSession, PacketFaultsAndOtherPort) {
  StartSim();
  Handshake();
  // Drop the simulator's first sequenced packet: the client sees it only as a resend.
  sim_->AddPacketFault(Direction::ToClient, PacketAction::Drop, sim_->sequencedCount(Direction::ToClient) + 1);
  // Duplicate the client's next sequenced packet: applied once.
  sim_->AddPacketFault(Direction::FromClient, PacketAction::Duplicate, sim_->sequencedCount(Direction::FromClient) + 1);
  sim_->SendAtom(BuildPowerStatus(3));
  auto d = client_->RecvUntil(IsSequenced, 1s);
  ASSERT_TRUE(d);
  EXPECT_TRUE(Flags(*d) & kFlagRetransmission);
  client_->Send(Packet(kFlagSequenced | kFlagAck, Mine(), 1, MakeAtom("TiRq", 8), 1));
  ASSERT_TRUE(sim_->WaitUntil([&] { return sim_->stats().duplicatesReceived == 1; }, 1s));
  EXPECT_EQ(sim_->atomCount(FourCC("TiRq")), 1u);

  // Stop acknowledging: a sequenced client packet gets no ACK.
  sim_->SetAcknowledging(false);
  client_->Drain();
  client_->Send(Packet(kFlagSequenced, Mine(), 2));
  EXPECT_FALSE(client_->RecvUntil([](const Bytes& b) { return Flags(b) & kFlagAck; }, 60ms));
  sim_->SetAcknowledging(true);

  // A raw datagram from the second socket comes from another port.
  uint16_t from = 0;
  ASSERT_TRUE(sim_->SendRawDatagramFromOtherPort(Packet(kFlagSequenced, Mine(), 2)));
  auto other = client_->RecvUntil([](const Bytes& b) { return IsSequenced(b); }, 1s);
  (void)other;
  ASSERT_TRUE(sim_->SendRawDatagramFromOtherPort(Bytes{1, 2, 3}));
  auto raw = client_->RecvUntil([](const Bytes& b) { return b.size() == 3; }, 1s);
  ASSERT_TRUE(raw);
  ASSERT_TRUE(sim_->SendRawDatagram(Bytes{4, 5}));
  ASSERT_TRUE(client_->Recv(1s, &from));
  EXPECT_EQ(from, sim_->port());
}

// Reads held after an atom: what follows it (in its datagram and later ones) is acknowledged but
// neither recorded nor answered, then lands in order after a clear, or once the hold's time ends.
TEST_F(SimSession, HeldReadsAreAcknowledgedAndLandInOrderAfterAClearOrTheirTime) {
  StartSim();
  Handshake();
  std::atomic<int> answered{0};
  sim_->SetHandler(FourCC("CPvI"), [&](SimSwitcher&, const RecordedAtom&) { ++answered; });
  sim_->HoldReadsAfter([](const RecordedAtom& a) { return a.code == FourCC("CPgI"); }, 60s);
  Bytes both = MakeAtom("CPgI", 12);
  const Bytes preview = MakeAtom("CPvI", 12);
  both.insert(both.end(), preview.begin(), preview.end());
  client_->Send(Packet(kFlagSequenced, Mine(), 1, both));
  client_->Send(Packet(kFlagSequenced, Mine(), 2, MakeAtom("DCut", 12)));
  ASSERT_TRUE(client_->RecvUntil([](const Bytes& d) { return (Flags(d) & kFlagAck) && Get16(d, 4) == 2; }, 1s));
  ASSERT_TRUE(sim_->WaitUntil([&] { return sim_->heldReads() == 2; }, 1s));
  EXPECT_TRUE(sim_->readsWereHeld());
  ASSERT_TRUE(sim_->WaitForHandlers(1s));
  EXPECT_EQ(sim_->atomCount(), 1u);
  EXPECT_EQ(answered.load(), 0);

  sim_->ClearRecording();
  ASSERT_TRUE(sim_->WaitForAtomCount(2, 1s));
  const std::vector<RecordedAtom> after = sim_->atoms();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0].codeText(), "CPvI");
  EXPECT_EQ(after[1].codeText(), "DCut");
  ASSERT_TRUE(sim_->WaitForHandlers(1s));
  EXPECT_EQ(answered.load(), 1);
  EXPECT_EQ(sim_->heldReads(), 0u);

  // A short hold ends by itself.
  sim_->HoldReadsAfter([](const RecordedAtom& a) { return a.code == FourCC("DCut"); }, 50ms);
  EXPECT_FALSE(sim_->readsWereHeld());
  client_->Send(Packet(kFlagSequenced, Mine(), 3, MakeAtom("DCut", 12)));
  client_->Send(Packet(kFlagSequenced, Mine(), 4, MakeAtom("CPvI", 12)));
  ASSERT_TRUE(sim_->WaitForAtomCount(2, 5s, FourCC("CPvI")));
  EXPECT_TRUE(sim_->readsWereHeld());
  EXPECT_EQ(sim_->atomCount(FourCC("DCut")), 2u);
}

// Spaced reads: the atoms of one datagram are applied one after another, apart, in order; a clear
// meanwhile lets the rest land after it.
TEST_F(SimSession, SpacedReadsApplyTheAtomsOfADatagramApartInOrder) {
  SimOptions o = Quiet();
  o.readSpacingMs = 40;
  StartSim(Topology::T0(), o);
  Handshake();
  Bytes three;
  for (const char* code : {"CPgI", "CPvI", "DCut"}) {
    char c[5] = {code[0], code[1], code[2], code[3], 0};
    const Bytes a = MakeAtom(FourCC(c), 12);
    three.insert(three.end(), a.begin(), a.end());
  }
  client_->Send(Packet(kFlagSequenced, Mine(), 1, three));
  ASSERT_TRUE(sim_->WaitForAtomCount(3, 5s));
  const std::vector<RecordedAtom> got = sim_->atoms();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].codeText(), "CPgI");
  EXPECT_EQ(got[1].codeText(), "CPvI");
  EXPECT_EQ(got[2].codeText(), "DCut");
  EXPECT_GE(got[1].time - got[0].time, 35ms);
  EXPECT_GE(got[2].time - got[1].time, 35ms);

  client_->Send(Packet(kFlagSequenced, Mine(), 2, three));
  ASSERT_TRUE(sim_->WaitForAtomCount(4, 5s));
  sim_->ClearRecording();
  ASSERT_TRUE(sim_->WaitForAtomCount(2, 5s));
  EXPECT_EQ(sim_->atoms(FourCC("CPgI")).size(), 0u) << "the first went before the clear";
}

TEST_F(SimSession, RandomFaultsDropAndDuplicateOutgoing) {
  StartSim();
  Handshake();
  sim_->SetRandomFaults(Direction::ToClient, 1.0, 0.0, 0.0, 7);
  sim_->SendAtom(BuildPowerStatus(1));
  EXPECT_FALSE(client_->RecvUntil(IsSequenced, 40ms));
  sim_->SetRandomFaults(Direction::ToClient, 0.0, 1.0, 0.0, 7);
  auto a = client_->RecvUntil(IsSequenced, 1s);
  auto b = client_->RecvUntil(IsSequenced, 1s);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_TRUE(Flags(*a) & kFlagRetransmission);  // the dropped packet's resend
}

TEST_F(SimSession, CorruptNextAtomKeepsFraming) {
  StartSim();
  Handshake();
  sim_->CorruptNextAtom(FourCC("PrgI"), 16);
  sim_->SendAtoms({BuildProgramInput(0, 1), BuildProgramInput(0, 2)});
  auto d = client_->RecvUntil(IsSequenced, 1s);
  ASSERT_TRUE(d);
  std::vector<Bytes> parts;
  ASSERT_TRUE(SplitAtoms(d->data() + kHeaderSize, d->size() - kHeaderSize, parts));
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].size(), 16u);
  EXPECT_EQ(AtomSize(parts[0]), 16);
  EXPECT_EQ(parts[1], BuildProgramInput(0, 2));
}

// --- Initial state -------------------------------------------------------------------------

std::vector<std::string> Codes(const std::vector<Bytes>& atoms) {
  std::vector<std::string> out;
  for (const auto& a : atoms) out.push_back(CodeText(AtomCode(a)));
  return out;
}

TEST(SimInitialState, T0IsTheMinimalSetInOrder) {
  Topology t = Topology::T0(3);
  auto dump = BuildInitialState(t);
  std::vector<std::string> expect = {"_ver", "_pin", "_top", "_MeC", "_mpl", "MPfe", "LKST", "_MAC", "MRPr",
                                     "MRcS", "_VMC", "VidM", "Powr", "InPr", "InPr", "InPr", "InCm"};
  EXPECT_EQ(Codes(dump), expect);
  const std::vector<size_t> sizes = {12, 52, 36, 12, 12, 32, 12, 12, 12, 12, 12 + 13 * 2, 12, 12, 44, 44, 44, 12};
  for (size_t i = 0; i < dump.size(); ++i) {
    EXPECT_EQ(dump[i].size(), sizes[i]) << expect[i];
    EXPECT_EQ(AtomSize(dump[i]), sizes[i]) << expect[i];
  }
  EXPECT_EQ(Get32(dump[0], 8), 0x0002001Eu);
  EXPECT_EQ(Get8(dump[2], 8), 1);   // one block
  EXPECT_EQ(Get8(dump[2], 9), 3);   // three inputs
  for (size_t off = 10; off < 36; ++off) EXPECT_EQ(dump[2][off], 0) << off;
  EXPECT_EQ(Get16(dump[4], 8) >> 8, 1);  // one still
  // The current mode is among the supported modes.
  bool listed = false;
  for (size_t e = 0; e < Get16(dump[10], 8); ++e) listed |= dump[10][12 + 13 * e] == Get8(dump[11], 8);
  EXPECT_TRUE(listed);
  std::set<uint16_t> ids;
  for (size_t i = 13; i < 16; ++i) {
    ids.insert(Get16(dump[i], 8));
    uint8_t port = Get8(dump[i], 40);
    EXPECT_TRUE(port != kPortColourGenerator && port != kPortTessara && port != kPortAuxOutput);
  }
  EXPECT_EQ(ids.size(), 3u);
}

// The multiview and down-converted modes the dump reports for each core mode are modes the
// "_VMC" entry of that core mode offers: a client shows them in lists built from those masks.
TEST(SimInitialState, HeldDependentModesAreOfferedByTheirCoreMode) {
  struct Case {
    SimVideoMode entry;
    uint8_t multiview;
    uint8_t downConverted;
  };
  const Case cases[] = {
      {{12, 0x1040, 0x1010, false}, 12, 12},  // the core mode itself when offered
      {{12, 0x40, 0x50, true}, 6, 4},         // else the lowest mode offered
      {{6, 0, 0, false}, 6, 6},               // nothing offered: the core mode
  };
  for (const Case& c : cases) {
    Topology t = Topology::T0(2);
    t.multiviews = 1;
    t.hdModeSelectable = true;
    t.videoModes = {c.entry};
    t.videoMode = c.entry.mode;
    int multiview = 0, downConverted = 0;
    for (const Bytes& a : BuildInitialState(t)) {
      const std::string code = CodeText(AtomCode(a));
      if (code != "MvVM" && code != "DHVm") continue;
      EXPECT_EQ(Get8(a, 8), c.entry.mode) << code;
      if (code == "MvVM") {
        EXPECT_EQ(Get8(a, 9), c.multiview) << int(c.entry.mode);
        ++multiview;
      } else {
        EXPECT_EQ(Get8(a, 9), c.downConverted) << int(c.entry.mode);
        ++downConverted;
      }
    }
    EXPECT_EQ(multiview, 1);
    EXPECT_EQ(downConverted, 1);
  }
  // The studio set-up's 1080p modes offer only interlaced multiview and down-converted modes.
  for (const Bytes& a : BuildInitialState(Topology::Studio())) {
    const std::string code = CodeText(AtomCode(a));
    if ((code == "MvVM" || code == "DHVm") && Get8(a, 8) == 12) {
      EXPECT_EQ(Get8(a, 9), 6) << code;
    }
  }
}

struct FaultCase {
  InitialStateFault fault;
  bool versionAfterPin;
  uint32_t version;
  const char* missing;  // code absent from the dump, or ""
  const char* extra;    // code present that T0 does not have, or ""
};

class SimInitialStateFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimInitialStateFaults, ShapesTheDump) {
  const FaultCase& c = GetParam();
  Topology t = Topology::T0(4);
  t.fault = c.fault;
  t.versionAfterProductInfo = c.versionAfterPin;
  t.protocolVersion = c.version;
  auto codes = Codes(BuildInitialState(t));
  auto count = [&](const std::string& code) { return std::count(codes.begin(), codes.end(), code); };
  EXPECT_EQ(codes[c.versionAfterPin ? 1 : 0], "_ver");
  EXPECT_EQ(count("InPr"), c.fault == InitialStateFault::MissingInput ? 3 : 4);
  if (*c.missing) {
    EXPECT_EQ(count(c.missing), 0) << c.missing;
  }
  if (*c.extra) {
    EXPECT_EQ(count(c.extra), 1) << c.extra;
  }
  if (c.fault != InitialStateFault::NoInitialStateComplete) {
    EXPECT_EQ(codes.back(), "InCm");
  }
  auto dump = BuildInitialState(t);
  EXPECT_EQ(Get32(dump[c.versionAfterPin ? 1 : 0], 8), c.version);
  if (c.fault == InitialStateFault::CorruptProgramInput) {
    auto it = std::find(codes.begin(), codes.end(), "PrgI");
    ASSERT_NE(it, codes.end());
    EXPECT_EQ(AtomSize(dump[size_t(it - codes.begin())]), 16);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, SimInitialStateFaults,
    ::testing::Values(FaultCase{InitialStateFault::NoInitialStateComplete, false, 0x2001E, "InCm", ""},
                      FaultCase{InitialStateFault::None, false, 0x2001D, "", ""},
                      FaultCase{InitialStateFault::None, true, 0x2001F, "", ""},
                      FaultCase{InitialStateFault::CorruptProgramInput, false, 0x2001E, "", "PrgI"},
                      FaultCase{InitialStateFault::MissingInput, false, 0x2001E, "", ""},
                      FaultCase{InitialStateFault::ExtraMultiViewCaps, false, 0x2001E, "", "_MvC"}));

TEST_F(SimSession, DumpFollowsHandshakeEndsWithInCmInWholeAtoms) {
  SimOptions o = Quiet();
  o.sendInitialState = true;
  StartSim(Topology::T0(40), o);  // 40 inputs: the dump spans several datagrams
  auto t0 = Clock::now();
  Handshake();
  std::vector<std::string> codes;
  int datagrams = 0;
  uint16_t expectSeq = 1;
  while (codes.empty() || codes.back() != "InCm") {
    auto d = client_->RecvUntil(IsSequenced, 1s);
    ASSERT_TRUE(d) << "dump stopped after " << codes.size() << " atoms";
    if (Flags(*d) & kFlagRetransmission) continue;
    EXPECT_EQ(Get16(*d, 10), expectSeq++);
    ASSERT_LE(d->size() - kHeaderSize, kMaxPayload);
    std::vector<Bytes> parts;
    ASSERT_TRUE(SplitAtoms(d->data() + kHeaderSize, d->size() - kHeaderSize, parts));
    for (auto& p : parts) codes.push_back(CodeText(AtomCode(p)));
    ++datagrams;
    client_->Send(Packet(kFlagAck, Mine(), 0, {}, Get16(*d, 10)));
  }
  EXPECT_LT(Clock::now() - t0, 500ms);
  EXPECT_GT(datagrams, 1);
  EXPECT_EQ(codes.size(), 14u + 40u);
  EXPECT_EQ(codes.front(), "_ver");
  EXPECT_TRUE(sim_->WaitForAllAcknowledged(1s));
}


// --- Several clients -----------------------------------------------------------------------

// A client of its own session: it connects, acknowledges every sequenced packet and hands out the
// atoms in order, once each.
class SessionClient {
 public:
  SessionClient(uint16_t serverPort, uint16_t clientId) : raw_(serverPort), clientId_(clientId) {}

  // Connect request, accepted (its S), pure ACK 0. False when rejected or unanswered.
  bool Connect() {
    raw_.Send(Control(kCtlConnect, clientId_));
    auto reply = raw_.RecvUntil([](const Bytes& d) { return IsControlType(d, kCtlAccepted) || IsControlType(d, kCtlRejected); }, 2s);
    if (!reply || !IsControlType(*reply, kCtlAccepted)) return false;
    assigned_ = Get16(*reply, 14);
    raw_.Send(Packet(kFlagAck, clientId_, 0));
    return true;
  }
  // The reply to a connect request: the control type (0 without one).
  uint8_t ConnectReply() {
    raw_.Send(Control(kCtlConnect, clientId_));
    auto reply = raw_.RecvUntil([](const Bytes& d) { return d.size() == 20 && (Flags(d) & kFlagControl); }, 2s);
    return reply ? (*reply)[12] : 0;
  }
  // Begins a new session from the same address, as a client that started over.
  bool Restart(uint16_t clientId) {
    clientId_ = clientId;
    received_ = sent_ = 0;
    pending_.clear();
    return Connect();
  }
  uint16_t assigned() const { return assigned_; }
  uint16_t Mine() const { return uint16_t(0x8000 | assigned_); }

  // The next atom the simulator sent this session, or nothing within the timeout. Every datagram
  // must carry this session's id.
  std::optional<Bytes> NextAtom(Millis timeout = 2s) {
    auto deadline = Clock::now() + timeout;
    while (pending_.empty()) {
      auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
      if (left <= 0ms) return std::nullopt;
      auto d = raw_.Recv(left);
      if (!d) return std::nullopt;
      if (!IsSequenced(*d)) {
        if (d->size() >= kHeaderSize && !(Flags(*d) & kFlagControl)) {
          EXPECT_EQ(Get16(*d, 2), Mine());
        }
        continue;
      }
      EXPECT_EQ(Get16(*d, 2), Mine()) << "a datagram of another session";
      const uint16_t seq = Get16(*d, 10);
      if (seq == uint16_t((received_ + 1) & 0x7FFF)) {
        received_ = seq;
        std::vector<Bytes> parts;
        EXPECT_TRUE(SplitAtoms(d->data() + kHeaderSize, d->size() - kHeaderSize, parts));
        for (auto& p : parts) pending_.push_back(std::move(p));
      }
      raw_.Send(Packet(kFlagAck, Mine(), 0, {}, received_));
    }
    Bytes a = std::move(pending_.front());
    pending_.pop_front();
    return a;
  }
  // The atoms up to the dump's end.
  std::vector<std::string> Dump() {
    std::vector<std::string> codes;
    while (codes.empty() || codes.back() != "InCm") {
      auto a = NextAtom();
      if (!a) break;
      codes.push_back(CodeText(AtomCode(*a)));
    }
    return codes;
  }
  // A sequenced packet of this session; true once the simulator acknowledged it.
  bool Send(const std::vector<Bytes>& atoms) {
    Bytes payload;
    for (const auto& a : atoms) payload.insert(payload.end(), a.begin(), a.end());
    sent_ = uint16_t((sent_ + 1) & 0x7FFF);
    const uint16_t seq = sent_;
    raw_.Send(Packet(kFlagSequenced | kFlagAck, Mine(), seq, payload, received_));
    auto deadline = Clock::now() + 2s;
    for (;;) {
      auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
      if (left <= 0ms) return false;
      auto d = raw_.Recv(left);
      if (!d) return false;
      if (IsSequenced(*d)) {  // keep it for NextAtom
        const uint16_t s = Get16(*d, 10);
        if (s == uint16_t((received_ + 1) & 0x7FFF)) {
          received_ = s;
          std::vector<Bytes> parts;
          SplitAtoms(d->data() + kHeaderSize, d->size() - kHeaderSize, parts);
          for (auto& p : parts) pending_.push_back(std::move(p));
        }
        raw_.Send(Packet(kFlagAck, Mine(), 0, {}, received_));
      }
      if ((Flags(*d) & kFlagAck) && !(Flags(*d) & kFlagControl) && Get16(*d, 4) == seq) return true;
    }
  }
  bool Disconnect() {
    raw_.Send(Control(kCtlDisconnect, Mine()));
    return bool(raw_.RecvUntil([](const Bytes& d) { return IsControlType(d, kCtlDisconnectAck); }, 2s));
  }

 private:
  RawClient raw_;
  uint16_t clientId_;
  uint16_t assigned_ = 0;
  uint16_t received_ = 0;
  uint16_t sent_ = 0;
  std::deque<Bytes> pending_;
};

SimOptions Served() {
  SimOptions o;
  o.sendInitialState = true;
  return o;
}

size_t Live(const SimSwitcher& s) {
  size_t n = 0;
  for (const SessionInfo& i : s.sessions()) n += i.state != SessionState::Closed;
  return n;
}

TEST(SimSessions, EightClientsAreServedAtOnceEachInASessionOfItsOwn) {
  SimSwitcher sim(Topology::T0(4), Served());
  ASSERT_TRUE(sim.Start()) << sim.error();
  std::vector<std::unique_ptr<SessionClient>> clients;
  std::set<uint16_t> ids;
  for (uint16_t i = 0; i < 8; ++i) {
    clients.push_back(std::make_unique<SessionClient>(sim.port(), uint16_t(0x0100 + i)));
    ASSERT_TRUE(clients.back()->Connect()) << "client " << i;
    ids.insert(clients.back()->assigned());
    // Each gets the whole dump from its own first sequence number.
    const auto dump = clients.back()->Dump();
    ASSERT_EQ(dump.size(), 14u + 4u) << "client " << i;
    EXPECT_EQ(dump.front(), "_ver");
  }
  EXPECT_EQ(ids.size(), 8u) << "two sessions share an id";
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.connectedSessions() == 8; }, 2s));

  // A ninth is turned away while eight are served.
  SessionClient ninth(sim.port(), 0x0200);
  EXPECT_EQ(ninth.ConnectReply(), kCtlRejected);

  // A packet of each client is acknowledged in its own session, by its own number.
  for (auto& c : clients) ASSERT_TRUE(c->Send({MakeAtom("TiRq", 8)}));
  ASSERT_TRUE(sim.WaitForAtomCount(8, 2s, FourCC("TiRq")));
  std::set<uint32_t> senders;
  for (const RecordedAtom& a : sim.atoms(FourCC("TiRq"))) senders.insert(a.session);
  EXPECT_EQ(senders.size(), 8u);

  // A change reaches every session.
  sim.SendAtom(BuildPowerStatus(2));
  for (auto& c : clients) {
    auto a = c->NextAtom();
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, BuildPowerStatus(2));
  }

  // One closes; the others go on, and its place is free for the ninth.
  ASSERT_TRUE(clients[3]->Disconnect());
  ASSERT_TRUE(sim.WaitUntil([&] { return Live(sim) == 7; }, 2s));
  sim.SendAtom(BuildPowerStatus(3));
  for (size_t i = 0; i < clients.size(); ++i) {
    if (i == 3) continue;
    auto a = clients[i]->NextAtom();
    ASSERT_TRUE(a) << "client " << i;
    EXPECT_EQ(*a, BuildPowerStatus(3));
  }
  ASSERT_TRUE(ninth.Connect());
  const auto dump = ninth.Dump();
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(dump.back(), "InCm");
  EXPECT_TRUE(sim.WaitForAllAcknowledged(2s));
  EXPECT_EQ(sim.stats().sessionsEnded, 1);
}

TEST(SimSessions, AClientThatGoesSilentEndsAloneAndANewSessionFromItsAddressReplacesItsOld) {
  SimOptions o = Served();
  o.clientSilenceMs = 300;
  SimSwitcher sim(Topology::T0(2), o);
  ASSERT_TRUE(sim.Start()) << sim.error();
  SessionClient talking(sim.port(), 0x0101), silent(sim.port(), 0x0102);
  ASSERT_TRUE(talking.Connect());
  ASSERT_FALSE(talking.Dump().empty());
  ASSERT_TRUE(silent.Connect());
  ASSERT_FALSE(silent.Dump().empty());
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.connectedSessions() == 2; }, 2s));

  // The one keeps its session alive with keep-alives, at most 100 ms apart as a client's are;
  // the other says nothing more.
  const auto deadline = Clock::now() + 10s;
  const auto oneLeft = [&] { return sim.connectedSessions() == 1; };
  while (!sim.WaitUntil(oneLeft, 100ms) && Clock::now() < deadline) ASSERT_TRUE(talking.Send({}));
  ASSERT_TRUE(oneLeft());
  ASSERT_EQ(sim.stats().sessionsEnded, 1);
  const std::vector<SessionInfo> left = sim.sessions();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].assignedId, talking.assigned());
  EXPECT_EQ(left[0].state, SessionState::Connected);
  EXPECT_EQ(left[1].state, SessionState::Closed);
  sim.SendAtom(BuildPowerStatus(4));
  auto a = talking.NextAtom();
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, BuildPowerStatus(4));

  // A connect request with a new client id from the talking client's address is a client that
  // started over: its old session ends and the new one gets a dump of its own.
  ASSERT_TRUE(talking.Restart(0x0103));
  const auto dump = talking.Dump();
  ASSERT_FALSE(dump.empty());
  EXPECT_EQ(dump.back(), "InCm");
  EXPECT_EQ(sim.stats().sessionsEnded, 2);
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.connectedSessions() == 1; }, 2s));
  EXPECT_EQ(sim.clientSessionId(), 0x0103);
}

// The lock of a store across sessions, with the simulator's transfer answers.
Bytes Lock(const char (&code)[5], uint16_t store, bool take) {
  Bytes a = MakeAtom(code, std::string(code) == "PLCK" ? 16 : 12);
  ByteWriter(a).u16(8, store);
  if (std::string(code) == "PLCK")
    ByteWriter(a).u8(13, take ? 1 : 0);
  else
    ByteWriter(a).u8(10, take ? 1 : 0);
  return a;
}

Bytes StillUpload(uint16_t id) {
  Bytes a = MakeAtom("FTSD", 24);
  ByteWriter(a).u16(8, id).u16(10, 0).u32(12, 0).u32(16, 64).u8(20, 0);
  return a;
}

bool IsStatus(const std::optional<Bytes>& a, bool locked) {
  return a && AtomCode(*a) == FourCC("LKST") && Get16(*a, 8) == 0 && (Get8(*a, 10) != 0) == locked;
}

TEST(SimSessions, AStoreLockIsOneSessionsAtATimeAndPassesOnInTurn) {
  SimOptions o = Served();
  o.sendInitialState = false;
  SimSwitcher sim(Topology::T0(2), o);
  SimTransferAnswers transfers(sim);
  ASSERT_TRUE(sim.Start()) << sim.error();
  SessionClient first(sim.port(), 0x0101), second(sim.port(), 0x0102), third(sim.port(), 0x0103);
  for (SessionClient* c : {&first, &second, &third}) ASSERT_TRUE(c->Connect());
  ASSERT_TRUE(sim.WaitUntil([&] { return sim.connectedSessions() == 3; }, 2s));

  // The first takes the lock: it is granted, and every session hears that the store is locked.
  ASSERT_TRUE(first.Send({Lock("LOCK", 0, true)}));
  auto granted = first.NextAtom();
  ASSERT_TRUE(granted);
  EXPECT_EQ(CodeText(AtomCode(*granted)), "LKOB");
  EXPECT_TRUE(IsStatus(first.NextAtom(), true));
  EXPECT_TRUE(IsStatus(second.NextAtom(), true));
  EXPECT_TRUE(IsStatus(third.NextAtom(), true));

  // The second asks and waits, told the store is locked; its upload is refused, the first's is
  // granted, each answer to its own session (transfer id 1 in both).
  ASSERT_TRUE(second.Send({Lock("LOCK", 0, true)}));
  EXPECT_TRUE(IsStatus(second.NextAtom(), true)) << "a grant or another answer to a lock the first holds";
  ASSERT_TRUE(second.Send({StillUpload(1)}));
  auto refused = second.NextAtom();
  ASSERT_TRUE(refused);
  EXPECT_EQ(CodeText(AtomCode(*refused)), "FTDE");
  EXPECT_EQ(Get8(*refused, 10), 2);
  ASSERT_TRUE(first.Send({StillUpload(1)}));
  auto grant = first.NextAtom();
  ASSERT_TRUE(grant);
  EXPECT_EQ(CodeText(AtomCode(*grant)), "FTCD");

  // The third asks with priority: it goes ahead of the second.
  ASSERT_TRUE(third.Send({Lock("PLCK", 0, true)}));
  EXPECT_TRUE(IsStatus(third.NextAtom(), true));
  ASSERT_TRUE(first.Send({Lock("LOCK", 0, false)}));
  auto passed = third.NextAtom();
  ASSERT_TRUE(passed);
  EXPECT_EQ(CodeText(AtomCode(*passed)), "LKOB");
  EXPECT_TRUE(IsStatus(first.NextAtom(), true));
  EXPECT_TRUE(IsStatus(second.NextAtom(), true));  // still locked, and not the second's
  EXPECT_TRUE(IsStatus(third.NextAtom(), true));
  EXPECT_TRUE(transfers.IsLocked(0));

  // The third's session ends without a release: the lock passes to the second.
  ASSERT_TRUE(third.Disconnect());
  auto handedOver = second.NextAtom();
  ASSERT_TRUE(handedOver);
  EXPECT_EQ(CodeText(AtomCode(*handedOver)), "LKOB");
  EXPECT_TRUE(IsStatus(second.NextAtom(), true));
  EXPECT_TRUE(IsStatus(first.NextAtom(), true));

  // The second gives it up with nobody waiting: the store is free for every session.
  ASSERT_TRUE(second.Send({Lock("LOCK", 0, false)}));
  EXPECT_TRUE(IsStatus(second.NextAtom(), false));
  EXPECT_TRUE(IsStatus(first.NextAtom(), false));
  EXPECT_FALSE(transfers.IsLocked(0));
}

}  // namespace
