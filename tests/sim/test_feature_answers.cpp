// The simulated switcher's answers to the media player, clock and manufacturing-test commands,
// checked on the raw session: each command gets the whole state message back, an index out of
// range gets nothing.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

#include "FeatureAnswers.h"
#include "InitialState.h"
#include "SimSwitcher.h"

using namespace sim;
using namespace std::chrono_literals;

namespace {

// The client opens with this session id of its own; once connected, Ask sends under 0x8000 |
// kAssigned, which is 0x8777, so the two ids must differ for a mix-up to show.
constexpr uint16_t kClientId = 0x0456;
constexpr uint16_t kAssigned = 0x0777;

// A bare UDP endpoint on loopback that owns its socket and closes it when destroyed. It neither
// acknowledges nor resends by itself, so the tests decide each packet.
class Client {
 public:
  explicit Client(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // The port stays zero, so the kernel picks a free one and parallel test runs do not collide.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    server_ = a;
    server_.sin_port = htons(port);
  }
  ~Client() { ::close(fd_); }
  void Send(const Bytes& d) { ::sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&server_), sizeof server_); }
  // Gives one datagram, or nullopt on a timeout or a socket error. A datagram longer than the
  // buffer is cut to 4096 bytes.
  std::optional<Bytes> Recv(Millis timeout) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, int(timeout.count())) <= 0) return std::nullopt;
    uint8_t buf[4096];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0) return std::nullopt;
    return Bytes(buf, buf + n);
  }

 private:
  int fd_;
  sockaddr_in server_{};
};

// Flags and total length share the first 16-bit word, so the length must stay below the lowest
// flag bit. The acknowledged number goes to offset 4, the packet's own number to offset 10.
Bytes Packet(uint16_t flags, uint16_t session, uint16_t seq, const Bytes& payload = {}, uint16_t ack = 0) {
  Bytes d(kHeaderSize + payload.size(), 0);
  ByteWriter(d).u16(0, uint16_t(flags | d.size())).u16(2, session).u16(4, ack).u16(10, seq);
  std::copy(payload.begin(), payload.end(), d.begin() + kHeaderSize);
  return d;
}

// Each test gets a fresh simulator with the handshake already done, and then talks to it through
// Ask alone.
class FeatureAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    Topology t = Topology::T0(4);
    t.mediaPlayers = 2;
    t.clips = 1;
    t.model = 9;  // a display-clock model
    SimInput aux;
    aux.id = 8001;
    aux.portType = kPortAuxOutput;
    t.inputs.push_back(aux);
    t.auxOutputs = 1;
    SimOptions o;
    // Without the initial dump, the first sequenced packet with a payload is the answer to a
    // command, which Ask relies on.
    o.sendInitialState = false;
    o.assignedSessionId = kAssigned;
    sim_ = std::make_unique<SimSwitcher>(t, o);
    answers_ = std::make_unique<SimFeatureAnswers>(*sim_, t);
    ASSERT_TRUE(sim_->Start());
    client_ = std::make_unique<Client>(sim_->port());
    Bytes connect(20, 0);
    ByteWriter(connect).u16(0, uint16_t(kFlagControl | 20)).u16(2, kClientId).u8(12, kCtlConnect);
    client_->Send(connect);
    ASSERT_TRUE(client_->Recv(1000ms));
    // This acknowledgement completes the handshake and still carries the client's own id. The wait
    // after it keeps a test from sending commands before the session is connected.
    client_->Send(Packet(kFlagAck, kClientId, 0));
    ASSERT_TRUE(sim_->WaitForState(SessionState::Connected, 1s));
  }
  void TearDown() override {
    // The answers were built on a reference to the simulator, so they go first, while it still
    // exists.
    answers_.reset();
    sim_->Stop();
  }
  // Sends one command and gives the atoms of the next sequenced packet (empty after 150 ms).
  std::vector<Bytes> Ask(const Bytes& command) {
    // The number is raised before use, so the first command carries 1 and later calls in the same
    // test go on from there.
    client_->Send(Packet(kFlagSequenced, uint16_t(0x8000 | kAssigned), ++seq_, command));
    // A refused command costs this whole wait, since silence is the only sign of refusal.
    auto deadline = Clock::now() + 150ms;
    while (Clock::now() < deadline) {
      auto d = client_->Recv(20ms);
      // Passes over timeouts, bare acknowledgements and sequenced packets without a payload. The
      // test for an empty result comes first because the others read the packet.
      if (!d || !(Get16(*d, 0) & kFlagSequenced) || d->size() <= kHeaderSize) continue;
      client_->Send(Packet(kFlagAck, uint16_t(0x8000 | kAssigned), 0, {}, Get16(*d, 10)));
      std::vector<Bytes> atoms;
      EXPECT_TRUE(SplitAtoms(d->data() + kHeaderSize, d->size() - kHeaderSize, atoms));
      return atoms;
    }
    return {};
  }

  std::unique_ptr<SimSwitcher> sim_;
  std::unique_ptr<SimFeatureAnswers> answers_;
  std::unique_ptr<Client> client_;
  uint16_t seq_ = 0;
};

TEST_F(FeatureAnswers, MediaPlayersReportSourceAndPlayState) {
  Bytes source = MakeAtom("MPSS", 16);
  // Mask 5 is bits 0 and 2, so the 9 in byte 11 is not taken and the answer keeps still index 1
  // for player 1.
  ByteWriter(source).u8(8, 5).u8(9, 1).u8(10, 2).u8(11, 9).u8(12, 0);
  auto answer = Ask(source);
  ASSERT_EQ(answer.size(), 1u);
  Bytes expected = MakeAtom("MPCE", 12);
  ByteWriter(expected).u8(8, 1).u8(9, 2).u8(10, 1).u8(11, 0);  // the still index kept (mask 5)
  EXPECT_EQ(answer[0], expected);

  Bytes play = MakeAtom("SCPS", 16);
  // Mask 9 selects the play flag and the frame 321; the loop byte is sent as 1 yet must not show
  // in the answer.
  ByteWriter(play).u8(8, 1 | 8).u8(9, 0).u8(10, 1).u8(11, 1).u16(14, 321);
  answer = Ask(play);
  ASSERT_EQ(answer.size(), 1u);
  Bytes status = MakeAtom("RCPS", 16);
  ByteWriter(status).u8(8, 0).u8(9, 1).u16(12, 321);  // loop not in the mask
  EXPECT_EQ(answer[0], status);

  // Two players have indexes 0 and 1. The rest of the atom is the one just accepted, so only the
  // index can cause the silence.
  ByteWriter(play).u8(9, 2);  // no third player
  EXPECT_TRUE(Ask(play).empty());
}

TEST_F(FeatureAnswers, ClockAndManufacturingTests) {
  Bytes change = MakeAtom("DCPC", 36);
  // At 25 frames a second an hour is 90000 frames, a minute 1500 and a second 25, so the sum is
  // 01:01:01:01, read back below as one byte per field.
  ByteWriter(change).u16(8, 0x80 | 0x100).u8(10, 0).u32(28, 90000 + 1500 + 25 + 1).u8(32, 1);
  auto answer = Ask(change);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(AtomCode(answer[0]), FourCC("DCPV"));
  EXPECT_EQ(Get32(answer[0], 19), 0x01010101u);
  EXPECT_EQ(Get8(answer[0], 23), 1);
  EXPECT_EQ(Get16(answer[0], 10), 50);  // the dump's size, untouched

  ByteWriter(change).u8(10, 1);  // no second clock
  EXPECT_TRUE(Ask(change).empty());

  Bytes test = MakeAtom("MfgT", 16);
  ByteWriter(test).u8(8, 12).u32(12, 0x0102);
  answer = Ask(test);
  ASSERT_EQ(answer.size(), 1u);
  Bytes result = MakeAtom("MfgR", 12);
  ByteWriter(result).u8(8, 12).u8(9, 2);
  EXPECT_EQ(answer[0], result);
}

}  // namespace
