// Reliable datagram session against a raw UDP peer; time is driven by a fake clock.
#include "ScriptedRandom.h"
#include "SessionTestPeer.h"
#include "VarlSessionClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace transport_test;

namespace {

// The id the fake switcher hands out. Bit 15 is clear here and set in packets after the handshake,
// where the id field reads 0x8000 | 0x1234 = 0x9234.
constexpr uint16_t kAssigned = 0x1234;

struct Recorder : VarlSessionClientDelegate {
    std::vector<int> states;
    std::vector<Bytes> payloads;
    // The state is read inside the callback, so the session must have switched to the new state
    // before it reports the change.
    void ClientChangedState(VarlSessionClient* c) override { states.push_back(c->GetState()); }
    void ClientHasData(VarlSessionClient*, unsigned long n, const void* d) override
    {
        // The bytes are copied because the tests look at them after the callback has returned.
        const auto* p = static_cast<const uint8_t*>(d);
        payloads.emplace_back(p, p + n);
    }
};

class SessionTest : public ::testing::Test {
protected:
    // The context is the address of the now field, so a test moves time simply by adding
    // milliseconds to it. Nothing happens by itself: a due timer runs when HandleTimeout is
    // called.
    static int64_t FakeNow(void* ctx) { return *static_cast<int64_t*>(ctx); }

    void SetUp() override { session.SetClock(FakeNow, &now); }

    in_addr Loopback()
    {
        in_addr a{};
        a.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    // Takes the first connect request off the peer's socket, so that what the peer receives later
    // belongs to the test. A failing ASSERT leaves only this helper, not the test that called it.
    void StartConnect()
    {
        ASSERT_TRUE(session.Connect(Loopback(), peer.port()));
        auto req = peer.Receive();
        ASSERT_TRUE(req);
        ASSERT_EQ(req->size(), 20u);
    }

    // Peer -> session over the socket, then let the session read it.
    void Deliver(const Bytes& datagram)
    {
        peer.Send(datagram);
        // The datagram travels through a real socket, so its arrival is waited for in real time
        // even though the session runs on the fake clock.
        ASSERT_TRUE(Readable(session.GetSocket()));
        session.HandleSocketReadReady();
    }

    // Runs the whole exchange: connect request, connect accepted (control kind 2) addressed to the
    // session's own id and offering kAssigned, then the acknowledgement. That reply is read here,
    // so a test starts with nothing waiting at the peer and no sequence number used in either
    // direction.
    void Handshake()
    {
        StartConnect();
        Deliver(Control(2, session.GetOwnSessionId(), kAssigned));
        auto ack = peer.Receive();
        ASSERT_TRUE(ack);
        ASSERT_EQ(session.GetState(), VarlSessionClient::kStateConnected);
    }

    // A sequenced packet from the switcher.
    Bytes FromSwitcher(uint16_t seq, const Bytes& payload = {1, 2, 3, 4})
    {
        // Bit 0x0800 marks a packet that takes a sequence number. The header has 12 bytes, so the
        // default payload makes a datagram of 16; an empty payload makes a keep-alive.
        return Packet(0x0800, 0x8000 | kAssigned, seq, payload);
    }

    // Acknowledgement without payload. It lacks 0x0800 and so uses up no sequence number. It
    // serves both as input from the switcher and as the expected output of a connected session,
    // since both directions then carry the same id field.
    Bytes PureAck(uint16_t ack)
    {
        return Packet(0x8000, 0x8000 | kAssigned, 0, {}, ack);
    }

    int64_t now = 1000000;
    // Declared before the session that reports to it, and so destroyed after it.
    Recorder recorder;
    VarlSessionClient session{&recorder};
    UdpPeer peer;
};

TEST_F(SessionTest, ConnectRequestsRepeatElevenTimesThenClose)
{
    StartConnect();
    EXPECT_EQ(recorder.states, std::vector<int>({VarlSessionClient::kStateConnecting}));
    const uint16_t own = session.GetOwnSessionId();
    EXPECT_EQ(own & 0x8000, 0);
    EXPECT_EQ(session.GetTimeout(), 200);

    int repeats = 0;
    // Each round advances 200 ms, in two steps that pin the moment of the repeat. Ten rounds bring
    // a repeat, and the eleventh, 2200 ms after the first request, closes the session instead. The
    // bound of 30 ends the loop if it never closes.
    for (int step = 0; step < 30 && session.GetState() == VarlSessionClient::kStateConnecting; ++step) {
        now += 199;
        session.HandleTimeout();
        EXPECT_TRUE(peer.Quiet(0)) << "repeat before 200 ms";
        now += 1;
        EXPECT_EQ(session.GetTimeout(), 0);
        session.HandleTimeout();
        if (session.GetState() != VarlSessionClient::kStateConnecting)
            break;
        auto r = peer.Receive();
        ASSERT_TRUE(r);
        const Bytes expected = [&] {
            Bytes b(20, 0);
            // 0x3014 combines 0x1000 for a control packet, 0x2000 for a repeat and the length 20.
            // The first request is the same without the repeat bit, 0x1014.
            b[0] = 0x30;
            b[1] = 0x14;
            Put16(b, 2, own);
            b[12] = 1;
            return b;
        }();
        EXPECT_EQ(*r, expected);
        ++repeats;
    }
    EXPECT_EQ(repeats, 10); // 11 requests in all
    EXPECT_EQ(session.GetState(), VarlSessionClient::kStateClosed);
    EXPECT_EQ(session.GetSocket(), -1);
    // With no socket and no timer left, -1 tells the caller that there is nothing to wait for.
    EXPECT_EQ(session.GetTimeout(), -1);
    EXPECT_EQ(recorder.states.back(), VarlSessionClient::kStateClosed);
}

TEST_F(SessionTest, FirstConnectRequestLayout)
{
    // Connects directly instead of through StartConnect, which would take away the very request
    // that is examined here.
    ASSERT_TRUE(session.Connect(Loopback(), peer.port()));
    auto r = peer.Receive();
    ASSERT_TRUE(r);
    Bytes expected(20, 0);
    expected[0] = 0x10;
    expected[1] = 0x14;
    Put16(expected, 2, session.GetOwnSessionId());
    expected[12] = 1;
    EXPECT_EQ(*r, expected);
    EXPECT_FALSE(session.Connect(Loopback(), peer.port())) << "connect only from closed";
}

TEST_F(SessionTest, HandshakeAcknowledgesWithOwnId)
{
    StartConnect();
    Deliver(Control(2, session.GetOwnSessionId(), kAssigned));
    auto ack = peer.Receive();
    ASSERT_TRUE(ack);
    // The reply to the handshake still carries the session's own id; the assigned id is used from
    // the first sequenced packet on.
    EXPECT_EQ(*ack, Packet(0x8000, session.GetOwnSessionId(), 0));
    EXPECT_EQ(session.GetState(), VarlSessionClient::kStateConnected);
    EXPECT_EQ(session.GetAssignedSessionId(), kAssigned);

    // The first sequenced packet is numbered 1 and carries the assigned id with bit 15.
    ASSERT_TRUE(session.Send(3, "abc"));
    auto p = peer.Receive();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 15u);
    // The low bits hold the length of the whole datagram: 12 header bytes plus the 3 of "abc" give
    // 15.
    EXPECT_EQ(Get16(*p, 0), 0x0800 | 15);
    EXPECT_EQ(Get16(*p, 2), 0x8000 | kAssigned);
    EXPECT_EQ(Get16(*p, 10), 1);
    EXPECT_EQ(std::string(p->begin() + 12, p->end()), "abc");
}

TEST_F(SessionTest, BadConnectAcceptedIsIgnored)
{
    StartConnect();
    // Each of the four breaks one rule and keeps the others, so that it is refused for that reason
    // alone: bit 15 set in the id, a sequence number in a control packet, another id, a wrong
    // length.
    Bytes withBit15 = Control(2, 0x8000 | kAssigned, kAssigned);
    Bytes withSeq = Control(2, session.GetOwnSessionId(), kAssigned, 7);
    // The mask keeps bit 15 clear when the own id is 0x7FFF, so the packet differs in its id and
    // not in the kind of id as well.
    Bytes otherId = Control(2, static_cast<uint16_t>((session.GetOwnSessionId() + 1) & 0x7FFF), kAssigned);
    Bytes wrongLength = Control(2, session.GetOwnSessionId(), kAssigned);
    wrongLength.push_back(0);
    // The length field is raised to 21 along with the datagram. The two agree, and what is wrong
    // is the size of a connect accepted, which has to be 20.
    Put16(wrongLength, 0, 0x1000 | 21);
    for (const Bytes& b : {withBit15, withSeq, otherId, wrongLength}) {
        Deliver(b);
        EXPECT_TRUE(peer.Quiet());
        EXPECT_EQ(session.GetState(), VarlSessionClient::kStateConnecting);
    }
}

// A connect accepted that arrives again once connected (a repeat, or a switcher that offers
// another id) is acknowledged again, but the session keeps its id, its numbering and its state.
TEST_F(SessionTest, ConnectAcceptedWhileConnectedKeepsTheSession)
{
    Handshake();
    Deliver(FromSwitcher(1, {7}));
    // Clears the peer's socket, so that the next datagram read is the answer to the repeated
    // connect accepted.
    peer.Drain();
    // Counted before the repeats, since even a report of the unchanged state would be one callback
    // too many.
    const size_t states = recorder.states.size();
    for (uint16_t offered : {kAssigned, uint16_t(0x0777)}) {
        Deliver(Control(2, session.GetOwnSessionId(), offered));
        auto ack = peer.Receive();
        ASSERT_TRUE(ack);
        EXPECT_EQ(*ack, Packet(0x8000, session.GetOwnSessionId(), 0));
        EXPECT_EQ(session.GetAssignedSessionId(), kAssigned);
        EXPECT_EQ(session.GetState(), VarlSessionClient::kStateConnected);
    }
    EXPECT_EQ(recorder.states.size(), states);

    // Packets under the first id still arrive in sequence, and what goes out still carries it.
    Deliver(FromSwitcher(2, {8}));
    ASSERT_EQ(recorder.payloads.size(), 2u);
    EXPECT_EQ(recorder.payloads[1], Bytes{8});
    ASSERT_TRUE(session.Send(1, "x"));
    auto p = peer.Receive();
    ASSERT_TRUE(p);
    EXPECT_EQ(Get16(*p, 2), 0x8000 | kAssigned);
    // Still number 1: the repeated acknowledgements used up no sequence number, and numbering
    // neither advanced nor restarted.
    EXPECT_EQ(Get16(*p, 10), 1);
}

TEST_F(SessionTest, ConnectRejectedCloses)
{
    StartConnect();
    Deliver(Control(3, session.GetOwnSessionId()));
    EXPECT_EQ(session.GetState(), VarlSessionClient::kStateClosed);
    EXPECT_EQ(session.GetSocket(), -1);
    // A closed session can connect again with a fresh socket.
    EXPECT_TRUE(session.Connect(Loopback(), peer.port()));
}

TEST_F(SessionTest, PayloadsSentWhileConnectingAreForgotten)
{
    StartConnect();
    // Send succeeds before the handshake is complete, but such a packet is neither kept for
    // resending nor counted once the session is connected.
    ASSERT_TRUE(session.Send(2, "xy"));
    peer.Drain();
    Deliver(Control(2, session.GetOwnSessionId(), kAssigned));
    peer.Drain();
    int sendFree = 0, receiveHealth = 0;
    session.GetHealth(sendFree, receiveHealth);
    // 100 means that the send window is empty, so "xy" no longer counts as waiting for an
    // acknowledgement.
    EXPECT_EQ(sendFree, 100);
    ASSERT_TRUE(session.Send(1, "z"));
    auto p = peer.Receive();
    ASSERT_TRUE(p);
    EXPECT_EQ(Get16(*p, 10), 1);
    // One second is beyond both the 50 ms resend time and the 500 ms keep-alive time. A sequenced
    // packet seen below may therefore be "z" again, with number 1, or a bare 12-byte keep-alive.
    now += 1000;
    session.HandleTimeout();
    // Only the packet sent after the handshake is ever repeated.
    while (auto r = peer.Receive(30)) {
        if (Get16(*r, 0) & 0x0800) {
            EXPECT_TRUE(Get16(*r, 10) == 1 || r->size() == 12);
        }
    }
}

TEST_F(SessionTest, OutOfOrderPacketsAreHeldAndNacked)
{
    Handshake();
    Deliver(FromSwitcher(1, {0x11}));
    ASSERT_EQ(recorder.payloads.size(), 1u);
    EXPECT_TRUE(peer.Quiet()) << "the ACK of an in-order packet is delayed";

    Deliver(FromSwitcher(3, {0x33}));
    auto a = peer.Receive();
    ASSERT_TRUE(a);
    // Bits 0x8000 and 0x4000 carry an acknowledgement and a NACK together. The last three values
    // read: received up to 1, missing from 2 on, one packet. Packet 3 itself is held and not
    // acknowledged, because the acknowledgement covers an unbroken run.
    EXPECT_EQ(*a, Packet(0x8000 | 0x4000, 0x8000 | kAssigned, 0, {}, 1, 2, 1));

    now += 5; // within 20 ms: the unchanged NACK is left out; no ACK pending, so nothing leaves
    Deliver(FromSwitcher(4, {0x44}));
    EXPECT_TRUE(peer.Quiet());
    EXPECT_EQ(recorder.payloads.size(), 1u);
    int sendFree = 0, receiveHealth = 0;
    session.GetHealth(sendFree, receiveHealth);
    EXPECT_EQ(receiveHealth, 25);

    // The clock now stands 25 ms after the first NACK. Packet 4 is already held, so its second
    // arrival serves only to trigger the NACK again.
    now += 20; // the same NACK may go again after 20 ms
    Deliver(FromSwitcher(4, {0x44}));
    auto again = peer.Receive();
    ASSERT_TRUE(again);
    EXPECT_EQ(Get16(*again, 0) & 0x4000, 0x4000);
    // Offset 6 holds the first missing number.
    EXPECT_EQ(Get16(*again, 6), 2);

    Deliver(FromSwitcher(2, {0x22}));
    // Packet 2 closes the gap, and the held 3 and 4 follow it within the same call. Packet 4
    // arrived twice while it was held, yet it is delivered once.
    ASSERT_EQ(recorder.payloads.size(), 4u);
    EXPECT_EQ(recorder.payloads[1], Bytes{0x22});
    EXPECT_EQ(recorder.payloads[2], Bytes{0x33});
    EXPECT_EQ(recorder.payloads[3], Bytes{0x44});
    session.GetHealth(sendFree, receiveHealth);
    EXPECT_EQ(receiveHealth, 100);

    // The delayed ACK of 4 leaves 16 ms later.
    EXPECT_LE(session.GetTimeout(), 16);
    now += 16;
    session.HandleTimeout();
    auto late = peer.Receive();
    ASSERT_TRUE(late);
    // One acknowledgement with the highest number in sequence covers 2, 3 and 4.
    EXPECT_EQ(*late, PureAck(4));
}

TEST_F(SessionTest, DuplicateIsNotDeliveredAgainButAcknowledged)
{
    Handshake();
    Deliver(FromSwitcher(1));
    Deliver(FromSwitcher(2));
    peer.Drain();
    // A duplicate suggests that the earlier acknowledgement did not get through, so it is answered
    // at once. The fake clock stands still, so this cannot be the delayed one.
    Deliver(FromSwitcher(2));
    EXPECT_EQ(recorder.payloads.size(), 2u);
    auto a = peer.Receive();
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, PureAck(2));
}

TEST_F(SessionTest, KeepAlivesAreNotDelivered)
{
    Handshake();
    // An empty sequenced packet is swallowed but still takes its number; otherwise 2 would look
    // like a packet behind a gap and be held.
    Deliver(FromSwitcher(1, {}));
    EXPECT_TRUE(recorder.payloads.empty());
    Deliver(FromSwitcher(2, {9}));
    ASSERT_EQ(recorder.payloads.size(), 1u);
}

TEST_F(SessionTest, AckRidesOnOutgoingPacket)
{
    Handshake();
    Deliver(FromSwitcher(1));
    ASSERT_TRUE(session.Send(1, "a"));
    auto p = peer.Receive();
    ASSERT_TRUE(p);
    // 0x8800 is the payload bit 0x0800 plus the acknowledgement bit 0x8000. The pending
    // acknowledgement travels along at offset 4.
    EXPECT_EQ(Get16(*p, 0) & 0x8800, 0x8800);
    EXPECT_EQ(Get16(*p, 4), 1);
    // 16 ms is when the delayed acknowledgement would have been due; having gone out with the
    // payload, it must not be sent again.
    now += 16;
    session.HandleTimeout();
    EXPECT_TRUE(peer.Quiet()) << "nothing left to acknowledge";
}

TEST_F(SessionTest, SixtyFiveUnacknowledgedPacketsForceAnAck)
{
    Handshake();
    // The clock is never advanced, so the delay of 16 ms cannot expire and the count alone causes
    // the acknowledgement: 64 packets leave it pending, the 65th sends it.
    for (uint16_t s = 1; s <= 64; ++s)
        Deliver(FromSwitcher(s));
    EXPECT_TRUE(peer.Quiet());
    Deliver(FromSwitcher(65));
    auto a = peer.Receive();
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, PureAck(65));
}

TEST_F(SessionTest, OldPacketTriggersImmediateAck)
{
    Handshake();
    Deliver(FromSwitcher(1));
    Deliver(FromSwitcher(2));
    peer.Drain();
    // Numbers are compared on a circle of 32768. From 32000 it is 770 steps forward to 2, while
    // from 2 it would be 31998, so the packet counts as old and is not stored as a future one.
    Deliver(FromSwitcher(32000)); // far behind: an old packet
    auto a = peer.Receive();
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, PureAck(2));
    EXPECT_EQ(recorder.payloads.size(), 2u);
}

TEST_F(SessionTest, WindowOf128Packets)
{
    Handshake();
    for (int i = 0; i < 128; ++i) {
        ASSERT_TRUE(session.Send(1, "x")) << i;
        if (i == 63) {
            int sendFree = 0, receiveHealth = 0;
            session.GetHealth(sendFree, receiveHealth);
            // After the send with index 63, 64 of the 128 places are taken and 50 percent are
            // free.
            EXPECT_EQ(sendFree, 50);
        }
    }
    EXPECT_FALSE(session.Send(1, "x"));
    // Starts at 1 so that the 0 expected below must have been written by GetHealth.
    int sendFree = 1, receiveHealth = 0;
    session.GetHealth(sendFree, receiveHealth);
    EXPECT_EQ(sendFree, 0);
    // Acknowledging packet 1 frees a single place. Packet 129 takes it, and the next send is
    // refused again.
    Deliver(PureAck(1));
    EXPECT_TRUE(session.Send(1, "x"));
    EXPECT_FALSE(session.Send(1, "x"));
    // An acknowledgement outside the window changes nothing.
    Deliver(PureAck(500));
    EXPECT_FALSE(session.Send(1, "x"));
    // An acknowledgement covers everything up to its number, so 129 empties the whole window.
    Deliver(PureAck(129));
    session.GetHealth(sendFree, receiveHealth);
    EXPECT_EQ(sendFree, 100);
    // The window is empty here, so size is the only ground for a refusal: 1410 payload bytes pass
    // and 1411 do not.
    EXPECT_FALSE(session.Send(1411, std::string(1411, 'a').data()));
    EXPECT_TRUE(session.Send(1410, std::string(1410, 'a').data()));
}

TEST_F(SessionTest, ResendsEvery50MsThenGivesUp)
{
    Handshake();
    ASSERT_TRUE(session.Send(2, "hi"));
    auto first = peer.Receive();
    ASSERT_TRUE(first);
    int resends = 0;
    int disconnects = 0;
    // Sorts what has arrived by length: 14 is the 12-byte header plus "hi", so a resend, and 20 is
    // a control packet. Datagrams of another length are left uncounted.
    auto count = [&](int waitMs) {
        while (auto r = peer.Receive(waitMs)) {
            if (r->size() == 14) {
                // 0x2800 is the sequenced bit plus the repeat bit. The number stays 1, since a
                // resend keeps the number of the first transmission.
                EXPECT_EQ(Get16(*r, 0) & 0x2800, 0x2800);
                EXPECT_EQ(Get16(*r, 10), 1);
                ++resends;
            } else if (r->size() == 20) {
                EXPECT_EQ((*r)[12], 4);
                EXPECT_EQ(Get16(*r, 2), 0x8000 | kAssigned);
                ++disconnects;
            }
        }
    };
    // Each round moves 50 ms, in steps of 49 and 1, so that a resend is due exactly at its end.
    // Sixty resends span 3000 ms, after which the session gives up and sends a disconnect.
    for (int step = 0; step < 100 && session.GetState() == VarlSessionClient::kStateConnected; ++step) {
        now += 49;
        session.HandleTimeout();
        now += 1;
        EXPECT_EQ(session.GetTimeout(), 0);
        session.HandleTimeout();
        count(0);
    }
    count(100);
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(resends, 60);
    EXPECT_EQ(session.GetState(), VarlSessionClient::kStateDisconnecting);
    // The disconnect is repeated once after 200 ms, and the session closes in that same call
    // without an answer. Connect requests, in contrast, are repeated ten times.
    now += 200;
    session.HandleTimeout();
    auto repeat = peer.Receive();
    ASSERT_TRUE(repeat);
    EXPECT_EQ((*repeat)[0], 0x30);
    EXPECT_EQ(session.GetState(), VarlSessionClient::kStateClosed);
}

TEST_F(SessionTest, NackResendsOnlyAfter50Ms)
{
    Handshake();
    ASSERT_TRUE(session.Send(1, "a"));
    ASSERT_TRUE(session.Send(1, "b"));
    peer.Drain();
    // Asks for two packets starting at 1 and carries no acknowledgement.
    Bytes nack = Packet(0x4000, 0x8000 | kAssigned, 0, {}, 0, 1, 2);
    // Both packets have only just been sent, so the request is passed over. Otherwise a peer
    // repeating its NACK would draw a copy each time.
    Deliver(nack);
    EXPECT_TRUE(peer.Quiet());
    now += 50;
    // HandleTimeout is not called here, so the two resends come from the NACK and not from the 50
    // ms timer.
    Deliver(nack);
    auto a = peer.Receive();
    auto b = peer.Receive();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Get16(*a, 10), 1);
    EXPECT_EQ(Get16(*b, 10), 2);
    EXPECT_EQ((*a)[0] & 0x20, 0x20);
}

TEST_F(SessionTest, KeepAliveAfter500MsOfSilence)
{
    Handshake();
    now += 499;
    session.HandleTimeout();
    EXPECT_TRUE(peer.Quiet());
    // The timeout counts down to the keep-alive: 499 of 500 ms have passed, which leaves 1.
    EXPECT_EQ(session.GetTimeout(), 1);
    now += 1;
    session.HandleTimeout();
    auto k = peer.Receive();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->size(), 12u);
    EXPECT_EQ(Get16(*k, 0) & 0x0800, 0x0800);
    // A keep-alive takes the next sequence number just as a payload does.
    EXPECT_EQ(Get16(*k, 10), 1);
}

TEST_F(SessionTest, SwitcherDisconnectIsAcknowledged)
{
    Handshake();
    Deliver(Control(4, 0x8000 | kAssigned));
    auto a = peer.Receive();
    ASSERT_TRUE(a);
    Bytes expected = Control(5, 0x8000 | kAssigned);
    // Control kind 5 answers kind 4. The session closes as soon as it has replied, without waiting
    // for anything further.
    EXPECT_EQ(*a, expected);
    EXPECT_EQ(session.GetState(), VarlSessionClient::kStateClosed);
}

TEST_F(SessionTest, OwnDisconnectWaitsForAcknowledgement)
{
    Handshake();
    session.Disconnect();
    auto d = peer.Receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(*d, Control(4, 0x8000 | kAssigned));
    EXPECT_EQ(session.GetState(), VarlSessionClient::kStateDisconnecting);
    Deliver(FromSwitcher(1)); // only control packets count now
    EXPECT_TRUE(recorder.payloads.empty());
    // Until this answer arrives the session stays in its disconnecting state and keeps its socket,
    // or it could not receive the answer at all.
    Deliver(Control(5, 0x8000 | kAssigned));
    EXPECT_EQ(session.GetState(), VarlSessionClient::kStateClosed);
}

TEST_F(SessionTest, SequenceNumbersWrapAt15Bits)
{
    // Both values are the last number used, so 32767 comes next in each direction. They are set
    // before the connect, while no packet has been numbered yet.
    session.SetSequenceStartForTesting(32766, 32766);
    Handshake();
    ASSERT_TRUE(session.Send(1, "a"));
    ASSERT_TRUE(session.Send(1, "b"));
    ASSERT_TRUE(session.Send(1, "c"));
    std::vector<uint16_t> seqs;
    while (auto p = peer.Receive(30))
        seqs.push_back(Get16(*p, 10));
    EXPECT_EQ(seqs, std::vector<uint16_t>({32767, 0, 1}));
    Deliver(PureAck(32767));
    int sendFree = 0, receiveHealth = 0;
    session.GetHealth(sendFree, receiveHealth);
    // 126 of 128 places are free, which is 98.4 percent. The session reports 99, so the fraction
    // is not simply cut off.
    EXPECT_EQ(sendFree, 99); // 0 and 1 in flight
    Deliver(PureAck(1));
    session.GetHealth(sendFree, receiveHealth);
    EXPECT_EQ(sendFree, 100);

    // 32767 is expected next and 0 follows it on the circle, so this is a gap of one packet. A
    // plain comparison would take 0 for an old packet and drop it.
    Deliver(FromSwitcher(0, {0})); // ahead of 32767: stored
    Deliver(FromSwitcher(32767, {0xFF}));
    ASSERT_EQ(recorder.payloads.size(), 2u);
    EXPECT_EQ(recorder.payloads[0], Bytes{0xFF});
    EXPECT_EQ(recorder.payloads[1], Bytes{0});
}

TEST_F(SessionTest, ForeignAndMalformedDatagramsAreDropped)
{
    Handshake();
    UdpPeer other;
    // Same address, another port.
    other.SendTo(FromSwitcher(1), peer.client());
    ASSERT_TRUE(Readable(session.GetSocket()));
    session.HandleSocketReadReady();
    EXPECT_TRUE(recorder.payloads.empty());

    Bytes lying = FromSwitcher(1);
    // The field says 17 for a datagram of 16 bytes.
    Put16(lying, 0, static_cast<uint16_t>(0x0800 | (lying.size() + 1)));
    // One byte short of the 12-byte header.
    Bytes shortOne(11, 0);
    Bytes wrongSession = Packet(0x0800, 0x8000 | (kAssigned + 1), 1, {1});
    Bytes clientIdOnSequenced =
        Packet(0x0800, static_cast<uint16_t>((session.GetOwnSessionId() + 1) & 0x7FFF), 1, {1});
    Bytes oversized(1500, 0);
    // 1500 fits into the 11 length bits, so field, id and number all agree. What rules the packet
    // out is its size, above the 12 + 1410 bytes a packet may have.
    Put16(oversized, 0, 0x0800 | (1500 & 0x7FF));
    Put16(oversized, 2, 0x8000 | kAssigned);
    Put16(oversized, 10, 1);
    for (const Bytes& b : {lying, shortOne, wrongSession, clientIdOnSequenced, oversized})
        Deliver(b);
    EXPECT_TRUE(recorder.payloads.empty());
    EXPECT_EQ(session.GetState(), VarlSessionClient::kStateConnected);
    // The dropped sequenced packets used number 1 as well. That a proper packet 1 is still
    // delivered shows that they did not move the receive position.
    Deliver(FromSwitcher(1));
    EXPECT_EQ(recorder.payloads.size(), 1u);
}

TEST_F(SessionTest, DestructionSendsDisconnect)
{
    {
        Recorder r;
        // A session of its own, so that the end of the scope destroys it while it is still
        // connecting. Even then the peer is told, with control kind 4.
        VarlSessionClient s(&r);
        in_addr a{};
        a.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_TRUE(s.Connect(a, peer.port()));
        ASSERT_TRUE(peer.Receive());
    }
    auto d = peer.Receive();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->size(), 20u);
    EXPECT_EQ((*d)[12], 4);
}

} // namespace

namespace {

using switchertest::RandomStep;
using switchertest::ScriptedRandom;

// The own id of each connect is a fresh draw from the system's random source, its top bit
// cleared; partial answers and interrupted calls are read on until four bytes are in.
TEST_F(SessionTest, OwnIdIsDrawnFromTheRandomSourceOnEveryConnect)
{
    ScriptedRandom random;
    // The low 16 bits are used with the top bit cleared: 0x4321F234 gives 0xF234 and then 0x7234,
    // and 0xFFFFFFFF below gives 0x7FFF.
    random.PushValue(0x4321F234u);
    // An interrupted call is tried again and must not count as a failure.
    random.Push({EINTR, 0, 0, false});
    random.Push({0, 0x78u, 1, false}); // 0x5678 in two pieces (memory order)
    random.Push({0, 0x56u, 3, false});
    random.PushValue(0xFFFFFFFFu);

    const uint16_t expected[] = {0x7234, 0x5678, 0x7FFF};
    for (uint16_t id : expected) {
        ASSERT_TRUE(session.Connect(Loopback(), peer.port()));
        auto request = peer.Receive();
        ASSERT_TRUE(request);
        EXPECT_EQ(Get16(*request, 2), id);
        EXPECT_EQ(session.GetOwnSessionId(), id);
        Deliver(Control(3, id)); // rejected: closed again, ready for the next connect
        ASSERT_EQ(session.GetState(), VarlSessionClient::kStateClosed);
    }
    // Nothing is left over, so each connect took exactly its four bytes.
    EXPECT_EQ(random.Left(), 0u);
}

// When the source cannot deliver an id the session does not start: no socket, no packet, no
// state change, and no id from anywhere else.
TEST_F(SessionTest, NoSessionWithoutARandomId)
{
    // Unlike EINTR, these errors are not tried again: the connect fails at the first of them.
    const RandomStep failures[] = {
        {EIO, 0, 0, false},
        {ENOSYS, 0, 0, false},
        {EAGAIN, 0, 0, false},
        {0, 0, 0, true},
    };
    for (const RandomStep& failure : failures) {
        SCOPED_TRACE(failure.error);
        ScriptedRandom random;
        // The two bytes already read would be enough for a 16-bit id, but an incomplete answer
        // must not be used.
        random.Push({0, 0x1111u, 2, false}); // half an id, then the failure
        random.Push(failure);
        EXPECT_FALSE(session.Connect(Loopback(), peer.port()));
        EXPECT_EQ(session.GetState(), VarlSessionClient::kStateClosed);
        EXPECT_EQ(session.GetSocket(), -1);
        EXPECT_EQ(session.GetTimeout(), -1);
        // The recorder is shared by the rounds, so it also proves that none of the earlier
        // failures reported a state.
        EXPECT_TRUE(recorder.states.empty());
        EXPECT_TRUE(peer.Quiet(0));
    }
    // With the system's source back, the session starts.
    EXPECT_TRUE(session.Connect(Loopback(), peer.port()));
    EXPECT_TRUE(peer.Receive());
}

} // namespace
