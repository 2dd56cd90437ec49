// The switcher connection end to end against the simulated switcher on loopback.
#include "RecordingClient.h"
#include "SimSwitcher.h"
#include "VynSwitcherConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>

using namespace transport_test;
using namespace std::chrono_literals;
using sim::Bytes;

namespace {

constexpr uint32_t kNumbered = sim::FourCC("Zn01"); // unknown to the parser: reaches HandleUnknownAtom

// The number goes at offset 8, right after the 8-byte atom header, so size must be at least 12. It
// lets a test check order and spot losses or duplicates.
Bytes NumberedAtom(uint32_t code, uint32_t number, size_t size = 12)
{
    Bytes a = sim::MakeAtom(code, size);
    sim::ByteWriter(a).u32(8, number);
    return a;
}

// Reads the number back big-endian, which holds for atoms passed on untouched. The atom needs at
// least 12 bytes, so corrupt ones, recorded as 2 bytes, must not come here.
uint32_t NumberOf(const std::vector<uint8_t>& atom)
{
    return (uint32_t(atom[8]) << 24) | (uint32_t(atom[9]) << 16) | (uint32_t(atom[10]) << 8) | atom[11];
}

HRESULT Send(VynSwitcherConnection& c, const Bytes& atom)
{
    return c.DoQuickSendAtom(reinterpret_cast<const TyvAtomHeader*>(atom.data()));
}

// Without the initial state dump, the atoms a test counts are those it sent itself.
sim::SimOptions Quiet()
{
    sim::SimOptions o;
    o.sendInitialState = false;
    return o;
}

class ConnectionTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves only this helper, not the test that called it. The simulator must be
    // started before Address(), which asks it for its port.
    void StartSim(sim::SimOptions options = Quiet())
    {
        simulator.reset(new sim::SimSwitcher(sim::Topology::T0(), options));
        ASSERT_TRUE(simulator->Start(0)) << simulator->error();
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(simulator->port()); }

    // Waits for both ends, since each reaches the connected state on its own. State 2 means
    // connected; the tests below also see 1 while connecting and 0 once the session has ended. The
    // object can be started again after a Stop, so a test may call this twice.
    void Connect()
    {
        ASSERT_TRUE(connection.Start(Address().c_str()));
        ASSERT_TRUE(Eventually([&] { return connection.GetState() == 2; }, 3s));
        ASSERT_TRUE(simulator->WaitForState(sim::SessionState::Connected, 3s));
        EXPECT_TRUE(connection.GetDidConnect());
    }

    // The connection stops first, while the simulator is still there to talk to. Tests that have
    // already stopped it are fine, as a repeated Stop reports no further disconnect.
    void TearDown() override
    {
        connection.Stop();
        if (simulator)
            simulator->Stop();
    }

    std::unique_ptr<sim::SimSwitcher> simulator;
    RecordingClient client;
    // Declared after client so that it is destroyed first; its threads call into client and must
    // be gone before it is.
    VynSwitcherConnection connection{&client, &client, nullptr};
};

TEST_F(ConnectionTest, HandshakeAndAtomsBothWays)
{
    StartSim();
    Connect();

    // Library -> switcher: whole atoms of several sizes, in order.
    std::vector<Bytes> sent;
    for (uint32_t i = 0; i < 20; ++i) {
        // Sizes run through 12, 16, 20, 24 and 28 bytes, so atom boundaries fall at uneven places
        // in a payload.
        sent.push_back(NumberedAtom(kNumbered, i, 12 + 4 * (i % 5)));
        ASSERT_EQ(Send(connection, sent.back()), S_OK);
    }
    ASSERT_TRUE(simulator->WaitForAtomCount(sent.size(), 3s, kNumbered));
    auto atoms = simulator->atoms(kNumbered);
    ASSERT_EQ(atoms.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(atoms[i].bytes, sent[i]) << i;
    EXPECT_EQ(simulator->stats().badPayloads, 0);

    // Switcher -> library: in order, on one dispatch thread that is not ours.
    std::vector<Bytes> back;
    for (uint32_t i = 0; i < 50; ++i)
        back.push_back(NumberedAtom(kNumbered, 1000 + i));
    // A code the parser knows, sent last: once it arrives, the fifty unknown atoms before it have
    // been handed over too. The fields are written in network order here.
    Bytes prgi = sim::MakeAtom("PrgI", 12);
    sim::ByteWriter(prgi).u8(8, 1).u16(10, 0x0203);
    back.push_back(prgi);
    simulator->SendAtoms(back);
    ASSERT_TRUE(client.WaitForAtoms(back.size(), 3s));
    auto got = client.atoms();
    ASSERT_EQ(got.size(), back.size());
    for (size_t i = 0; i + 1 < back.size(); ++i) {
        EXPECT_EQ(got[i].kind, ReceivedAtom::Unknown);
        EXPECT_EQ(got[i].bytes, back[i]) << "unknown atoms are untouched";
        EXPECT_EQ(got[i].thread, got[0].thread);
    }
    EXPECT_NE(got[0].thread, std::this_thread::get_id());
    const ReceivedAtom& known = got.back();
    EXPECT_EQ(known.kind, ReceivedAtom::Known);
    // The bytes were recorded after the parser had turned them to host order, so the getters can
    // read the copy directly.
    auto* parsed = reinterpret_cast<const TyvAtomProgramInputSelection*>(known.bytes.data());
    EXPECT_EQ(parsed->Get_me_index(), 1);
    EXPECT_EQ(parsed->Get_input_id(), 0x0203);
    EXPECT_EQ(parsed->GetCode(), TyvCode("PrgI"));
}

TEST_F(ConnectionTest, SmallAtomsQueuedWithinTheGatheringTimeShareOneDatagram)
{
    StartSim();
    Connect();
    constexpr uint32_t kLead = sim::FourCC("Zn02");
    // A first atom leaves at once and starts the 15 ms; five 12-byte atoms queued right after it
    // wait it out and leave together: one 72-byte datagram (12-byte header, 5 x 12). A turn in
    // which this thread was kept off the processor for most of the 15 ms proves nothing and is
    // tried again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        simulator->ClearRecording();
        ASSERT_EQ(Send(connection, NumberedAtom(kLead, uint32_t(attempt))), S_OK);
        ASSERT_TRUE(simulator->WaitForAtomCount(1, 3s, kLead));
        // This is the simulator's arrival time, slightly later than the moment the library's 15 ms
        // began.
        const auto lead = simulator->atoms(kLead).at(0).time; // it left just before
        for (uint32_t i = 0; i < 5; ++i)
            ASSERT_EQ(Send(connection, NumberedAtom(kNumbered, i)), S_OK);
        // Taken after the last Send. The 10 ms limit leaves 5 ms for the gap between the lead's
        // departure and its arrival.
        const bool inTime = std::chrono::steady_clock::now() - lead < 10ms;
        ASSERT_TRUE(simulator->WaitForAtomCount(5, 3s, kNumbered));
        if (!inTime)
            continue;
        const auto atoms = simulator->atoms(kNumbered);
        ASSERT_EQ(atoms.size(), 5u);
        for (const auto& a : atoms)
            EXPECT_EQ(a.sequence, atoms[0].sequence);
        // Acks carry no sequenced flag and resends are marked as duplicates, so one entry should
        // remain. Checking the size as well as the shared sequence shows that nothing else
        // travelled along.
        std::vector<size_t> sizes; // of each sequenced datagram that carried the five
        for (const auto& d : simulator->datagrams())
            if ((d.flags() & sim::kFlagSequenced) && !d.duplicate && d.sequence() == atoms[0].sequence)
                sizes.push_back(d.bytes.size());
        EXPECT_EQ(sizes, std::vector<size_t>{72});
        return;
    }
    GTEST_SKIP() << "this thread never queued the five atoms within 10 ms of the first";
}

// A peer that never answers gets a limited number of requests. The lower time bound catches
// requests sent in a burst, the upper one a connection that gives up too late.
TEST_F(ConnectionTest, SilentSwitcherGetsElevenConnectRequests)
{
    StartSim();
    simulator->SetSilent(true);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(connection.Start(Address().c_str()));
    // Start returns before the handshake is settled, so the state is 1 here and failure is
    // reported later through Disconnected().
    EXPECT_EQ(connection.GetState(), 1);
    ASSERT_TRUE(client.WaitForDisconnect(6s));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, 1900ms);
    EXPECT_LE(elapsed, 4000ms);
    EXPECT_EQ(simulator->stats().connectRequests, 11);
    EXPECT_EQ(connection.GetState(), 0);
    EXPECT_FALSE(connection.GetDidConnect());
    // The session has already ended by itself; Stop must not report it a second time.
    connection.Stop();
    EXPECT_EQ(client.disconnects(), 1);
}

// A refusal is an answer, so it ends the attempt through the same Disconnected() call as silence
// does, but GetDidConnect() stays false because no session was ever up.
TEST_F(ConnectionTest, RejectedConnectEndsTheThread)
{
    StartSim();
    simulator->SetRejectConnect(true);
    ASSERT_TRUE(connection.Start(Address().c_str()));
    ASSERT_TRUE(client.WaitForDisconnect(3s));
    EXPECT_FALSE(connection.GetDidConnect());
    EXPECT_EQ(connection.GetState(), 0);
}

TEST_F(ConnectionTest, UnacknowledgedPacketIsResentSixtyTimesThenDisconnects)
{
    StartSim();
    Connect();
    // Switched off only after the handshake, which needs the simulator's answers. Clearing the
    // recording then leaves just the traffic of this one atom and the shutdown.
    simulator->SetAcknowledging(false);
    simulator->ClearRecording();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(Send(connection, NumberedAtom(kNumbered, 7)), S_OK);
    ASSERT_TRUE(client.WaitForDisconnect(10s));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // 60 resends in no less than 2900 ms means an average gap of at least about 48 ms.
    EXPECT_GE(elapsed, 2900ms);

    auto datagrams = simulator->datagrams();
    int transmissions = 0;
    uint16_t sequence = 0;
    bool disconnectRequest = false;
    for (const auto& d : datagrams) {
        // Only a header plus one 12-byte atom matches. The first such packet fixes the sequence
        // number, and only packets repeating it are counted, so a resend must keep its number.
        if ((d.flags() & sim::kFlagSequenced) && d.bytes.size() == 12 + 12) {
            if (transmissions == 0)
                sequence = d.sequence();
            if (d.sequence() == sequence)
                ++transmissions;
        }
        if ((d.flags() & sim::kFlagControl) && d.bytes.size() == 20 && d.bytes[12] == sim::kCtlDisconnect)
            disconnectRequest = true;
    }
    EXPECT_EQ(transmissions, 61); // the first transmission and 60 resends
    EXPECT_TRUE(disconnectRequest);
    // GetDidConnect() still tells that a session once existed, while the state is back at 0 and
    // sending fails.
    EXPECT_TRUE(connection.GetDidConnect());
    EXPECT_EQ(connection.GetState(), 0);
    EXPECT_EQ(Send(connection, NumberedAtom(kNumbered, 8)), E_FAIL);
}

// The simulator ends the session. The library has to acknowledge that, report it once from a
// thread of its own, and stay at one report through two further Stop calls.
TEST_F(ConnectionTest, SwitcherDisconnectCallsDisconnectedOnce)
{
    StartSim();
    Connect();
    simulator->Disconnect();
    ASSERT_TRUE(client.WaitForDisconnect(3s));
    EXPECT_NE(client.disconnectThread(), std::this_thread::get_id());
    EXPECT_TRUE(simulator->WaitUntil([&] { return simulator->stats().disconnectAcksReceived >= 1; }, 3s));
    EXPECT_TRUE(connection.GetDidConnect());
    EXPECT_EQ(connection.GetState(), 0);
    connection.Stop();
    connection.Stop();
    EXPECT_EQ(client.disconnects(), 1);
}

// An owner that may let go of the connection from inside Disconnected() (the root's last release)
// asks IsOwnThread() whether it may destroy it there: it must not, the thread is still running.
TEST_F(ConnectionTest, DisconnectedRunsOnAThreadThatCountsAsTheConnectionsOwn)
{
    StartSim();
    struct Owner : RecordingClient {
        VynSwitcherConnection* connection = nullptr;
        // Written on the connection's thread and read here, hence atomic. The value -1 stands for
        // a handler that never ran, distinct from a false answer.
        std::atomic<int> ownThread{-1};
        void Disconnected() override
        {
            ownThread = connection->IsOwnThread() ? 1 : 0;
            RecordingClient::Disconnected();
        }
    } owner;
    VynSwitcherConnection c(&owner, &owner, nullptr);
    // Set before Start, so the pointer is in place before any thread can call Disconnected().
    owner.connection = &c;
    ASSERT_TRUE(c.Start(Address().c_str()));
    ASSERT_TRUE(simulator->WaitForState(sim::SessionState::Connected, 3s));
    EXPECT_FALSE(c.IsOwnThread());
    simulator->Disconnect();
    ASSERT_TRUE(owner.WaitForDisconnect(3s));
    EXPECT_EQ(owner.ownThread.load(), 1);
    EXPECT_FALSE(c.IsOwnThread());
    c.Stop();
    EXPECT_FALSE(c.IsOwnThread());
}

// Atoms already received must still reach the delegate after the session is gone. Disconnected()
// arrives while the dispatch thread is stuck in a handler, so it has to come from another thread.
TEST_F(ConnectionTest, DispatchGoesOnAfterDisconnected)
{
    StartSim();
    BlockingClient slow;
    VynSwitcherConnection c(&slow, &slow, nullptr);
    ASSERT_TRUE(c.Start(Address().c_str()));
    ASSERT_TRUE(simulator->WaitForState(sim::SessionState::Connected, 3s));
    std::vector<Bytes> atoms;
    for (uint32_t i = 0; i < 5; ++i)
        atoms.push_back(NumberedAtom(kNumbered, i));
    simulator->SendAtoms(atoms);
    // All five atoms must be in the library's hands before the disconnect, or the later ones could
    // be lost with the session.
    ASSERT_TRUE(simulator->WaitForAllAcknowledged(3s));
    ASSERT_TRUE(slow.WaitForAtoms(1, 3s)); // the dispatch thread is held in the first handler
    simulator->Disconnect();
    ASSERT_TRUE(slow.WaitForDisconnect(3s));
    // The release is permanent, so the four atoms still waiting pass through without blocking.
    slow.Release();
    ASSERT_TRUE(slow.WaitForAtoms(5, 3s));
    auto got = slow.atoms();
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(NumberOf(got[i].bytes), i);
}

// One object lives through two sessions. Stop counts as a disconnect, so the count is 1 after the
// first session and must be exactly 2 after the second.
TEST_F(ConnectionTest, StopAndRestart)
{
    StartSim();
    Connect();
    connection.Stop();
    EXPECT_EQ(client.disconnects(), 1);
    EXPECT_EQ(Send(connection, NumberedAtom(kNumbered, 1)), E_FAIL);
    EXPECT_TRUE(simulator->WaitUntil([&] { return simulator->stats().clientDisconnects >= 1; }, 3s));

    Connect();
    ASSERT_EQ(Send(connection, NumberedAtom(kNumbered, 2)), S_OK);
    EXPECT_TRUE(simulator->WaitForAtom(kNumbered, 3s));
    // TriggerStop only asks for the end, so the test waits for the second report. The Stop that
    // follows must not add a third.
    connection.TriggerStop();
    ASSERT_TRUE(client.WaitForDisconnect(3s, 2));
    connection.Stop();
    EXPECT_EQ(client.disconnects(), 2);
}

// Leaving the inner scope destroys the connection right after five sends. The disconnect count is
// read without waiting, so the destructor must have made that call before it returned; the atoms
// may still be on their way into the simulator's record.
TEST_F(ConnectionTest, DestructionSendsWhatIsQueued)
{
    StartSim();
    RecordingClient other;
    {
        VynSwitcherConnection c(&other, &other, nullptr);
        ASSERT_TRUE(c.Start(Address().c_str()));
        ASSERT_TRUE(Eventually([&] { return c.GetState() == 2; }, 3s));
        for (uint32_t i = 0; i < 5; ++i)
            ASSERT_EQ(Send(c, NumberedAtom(kNumbered, i)), S_OK);
    }
    EXPECT_EQ(other.disconnects(), 1);
    ASSERT_TRUE(simulator->WaitForAtomCount(5, 3s, kNumbered));
}

TEST_F(ConnectionTest, BadInputIsDroppedWithoutHarm)
{
    StartSim();
    Connect();
    // On the wire the session id assigned by the simulator carries the top bit, so an id of 5
    // would be sent as 0x8005.
    const uint16_t sid = static_cast<uint16_t>(0x8000 | simulator->assignedSessionId());

    // From another port: dropped by the session.
    Bytes foreign(12 + 12, 0);
    // The header is valid in itself: length 24, the right session id and sequence 1. The sending
    // port is thus the only reason to drop it.
    sim::ByteWriter(foreign).u16(0, uint16_t(sim::kFlagSequenced | foreign.size())).u16(2, sid).u16(10, 1);
    std::copy_n(NumberedAtom(kNumbered, 99).begin(), 12, foreign.begin() + 12);
    ASSERT_TRUE(simulator->SendRawDatagramFromOtherPort(foreign));
    // A datagram whose length field lies.
    Bytes lying = foreign;
    // Claims 28 bytes in a datagram of 24.
    sim::ByteWriter(lying).u16(0, uint16_t(sim::kFlagSequenced | (foreign.size() + 4)));
    ASSERT_TRUE(simulator->SendRawDatagram(lying));

    // Payloads that are not whole atoms: a lying size, a truncated atom, a tiny size.
    Bytes bigSize = NumberedAtom(kNumbered, 98);
    // The atom claims 200 bytes but the payload holds 12. The delegate is told the claimed length,
    // hence the 200 checked below.
    sim::ByteWriter(bigSize).u16(0, 200);
    simulator->SendRawPayload(bigSize);
    Bytes truncated = NumberedAtom(kNumbered, 97, 16);
    // Still says 16 in its header, while only 10 bytes are sent.
    truncated.resize(10);
    simulator->SendRawPayload(truncated);
    // A size of 4 is less than the 8-byte header, so a reader that trusted it would step into the
    // middle of the atom.
    Bytes tiny = {0, 4, 0, 0, 1, 2, 3, 4};
    simulator->SendRawPayload(tiny);
    simulator->SendRawPayload({0x00});             // one byte: ignored
    simulator->SendRawPayload({0, 4, 0, 0, 1, 2}); // less than a header: ignored alike
    Bytes corruptPrgi = sim::MakeAtom("PrgI", 16); // wrong size for its code
    simulator->SendRawPayload(corruptPrgi);
    // The sound atom goes last. Delivery is in order, so when it arrives everything before it has
    // been dealt with: four corrupt atoms and this one make five.
    simulator->SendAtom(NumberedAtom(kNumbered, 1));

    ASSERT_TRUE(client.WaitForAtoms(5, 3s));
    auto got = client.atoms();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].kind, ReceivedAtom::Corrupt);
    EXPECT_EQ(got[0].length, 200);
    EXPECT_EQ(got[1].kind, ReceivedAtom::Corrupt);
    EXPECT_EQ(got[1].length, 16);
    EXPECT_EQ(got[2].kind, ReceivedAtom::Corrupt);
    EXPECT_EQ(got[2].length, 4);
    EXPECT_EQ(got[3].kind, ReceivedAtom::Corrupt);
    EXPECT_EQ(got[3].length, 16);
    EXPECT_EQ(got[4].kind, ReceivedAtom::Unknown);
    EXPECT_EQ(NumberOf(got[4].bytes), 1u) << "the foreign and misframed datagrams never arrived";
    EXPECT_EQ(connection.GetState(), 2);
}

// Forty 1000-byte atoms are queued ahead of a small one. The file data must keep its own order,
// but nothing is checked about where the small atom lands among it, since the two are waited for
// separately.
TEST_F(ConnectionTest, FileTransferDataTakesTheBulkRoad)
{
    StartSim();
    Connect();
    for (uint32_t i = 0; i < 40; ++i) {
        Bytes data = NumberedAtom(sim::FourCC("FTDa"), i, 1000);
        ASSERT_EQ(Send(connection, data), S_OK);
    }
    ASSERT_EQ(Send(connection, NumberedAtom(kNumbered, 5)), S_OK);
    ASSERT_TRUE(simulator->WaitForAtomCount(40, 5s, sim::FourCC("FTDa")));
    ASSERT_TRUE(simulator->WaitForAtom(kNumbered, 3s));
    auto data = simulator->atoms(sim::FourCC("FTDa"));
    for (uint32_t i = 0; i < data.size(); ++i)
        EXPECT_EQ(NumberOf(data[i].bytes), i);
}

// A fifth of the datagrams in each direction dropped, duplicated or reordered, with sequence
// numbers starting just before the 15-bit wrap: every atom arrives once and in order.
TEST_F(ConnectionTest, LossyLinkDeliversExactlyOnceInOrderAcrossTheWrap)
{
    sim::SimOptions options = Quiet();
    // Sequence numbers wrap at 32768. Starting at 32700 leaves 68 before the wrap, so some 200
    // datagrams each way cross it well before the end.
    options.testOnlyFirstSendSequence = 32700;
    options.testOnlyFirstExpectedClientSequence = 32700;
    StartSim(options);
    // The library is given the number before the first one used, 32699, where the simulator is
    // given the first itself, 32700. It has to be set before Connect starts the session.
    connection.SetSequenceStartForTesting(32699, 32699);
    Connect();
    // Faults begin only after the handshake, so they strike the atom traffic alone. Three shares
    // of 0.07 add up to about a fifth.
    simulator->SetRandomFaults(sim::Direction::ToClient, 0.07, 0.07, 0.07, 11);
    simulator->SetRandomFaults(sim::Direction::FromClient, 0.07, 0.07, 0.07, 12);

    constexpr uint32_t kCount = 400; // 700-byte atoms: two per datagram, 200 datagrams each way
    std::vector<Bytes> toClient;
    for (uint32_t i = 0; i < kCount; ++i)
        toClient.push_back(NumberedAtom(kNumbered, i, 700));
    simulator->SendAtoms(toClient);
    for (uint32_t i = 0; i < kCount; ++i)
        ASSERT_EQ(Send(connection, NumberedAtom(kNumbered, i, 700)), S_OK);

    ASSERT_TRUE(client.WaitForAtoms(kCount, 30s)) << client.atoms().size();
    ASSERT_TRUE(simulator->WaitForAtomCount(kCount, 30s, kNumbered)) << simulator->atomCount(kNumbered);
    auto got = client.atoms();
    ASSERT_EQ(got.size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i)
        ASSERT_EQ(NumberOf(got[i].bytes), i);
    auto atSim = simulator->atoms(kNumbered);
    ASSERT_EQ(atSim.size(), kCount);
    bool wrapped = false;
    for (uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(NumberOf(atSim[i].bytes), i);
        // Numbers start at 32700, so one below 100 can only come from after the wrap.
        wrapped = wrapped || atSim[i].sequence < 100;
    }
    EXPECT_TRUE(wrapped);
    // Shows that packets really did arrive more than once, so the exact counts above prove that
    // duplicates were filtered out.
    EXPECT_GT(simulator->stats().duplicatesReceived, 0);
    EXPECT_EQ(connection.GetState(), 2);
}

} // namespace
