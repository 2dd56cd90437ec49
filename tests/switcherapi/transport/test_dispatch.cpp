// Dispatch of queued blocks, the USB stream walk, and connection start-up refusals.
#include "AtomDispatch.h"
#include "RecordingClient.h"
#include "SessionTestPeer.h"
#include "VynSwitcherConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace transport_test;
using namespace std::chrono_literals;

namespace {

// Builds an atom as it looks on the wire: size in bytes 0 and 1, high byte first, two zero bytes,
// the four-letter code at 4 to 7, then the fill. A size of 1411 is 0x0583, so the atom starts 05
// 83. The size must be at least 8, since the header is written without a check. The array
// parameter takes only literals of exactly four characters plus the terminator.
std::vector<uint8_t> Atom(const char (&code)[5], uint16_t size, uint8_t fill = 0)
{
    std::vector<uint8_t> a(size, fill);
    a[0] = static_cast<uint8_t>(size >> 8);
    a[1] = static_cast<uint8_t>(size);
    a[2] = a[3] = 0;
    std::copy(code, code + 4, a.begin() + 4);
    return a;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The length goes over as 16 bits, so a block must stay below 65536 bytes or its length would be
// cut.
bool Queue(AtomDispatch& d, const std::vector<uint8_t>& block)
{
    return d.queueAtomData(block.data(), static_cast<unsigned short>(block.size()));
}

TEST(AtomDispatch, WalksEveryAtomOfABlockInOrder)
{
    RecordingClient client;
    AtomDispatch dispatch(&client);
    auto block = Concat({Atom("Zz01", 12, 1), Atom("Zz02", 16, 2), Atom("Zz03", 12, 3)});
    ASSERT_TRUE(Queue(dispatch, block));
    ASSERT_TRUE(client.WaitForAtoms(3, 3s));
    auto got = client.atoms();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].length, 12);
    EXPECT_EQ(got[1].length, 16);
    EXPECT_EQ(got[2].length, 12);
    // Byte 8 is the first one behind the header, so it shows the fill of the second atom and not
    // that of a neighbour.
    EXPECT_EQ(got[1].bytes[8], 2);
    // Handlers run on a thread other than the queueing one, which is why the recorded atoms are
    // waited for before they are read.
    EXPECT_NE(got[0].thread, std::this_thread::get_id());
}

// Each case: one block; what the delegate sees.
struct BlockCase {
    const char* name;
    std::vector<uint8_t> block;
    // Kind and claimed size of each atom reported before the marker. A corrupt atom is listed with
    // the size from its own header, even when the block holds fewer bytes.
    std::vector<std::pair<ReceivedAtom::Kind, uint16_t>> expected;
};

TEST(AtomDispatch, BadAtomsEndTheBlock)
{
    // The walk stops at the first atom it cannot trust, because the next one is found only through
    // the size of the current one. In the second case the block has 22 bytes but claims 40. In the
    // fourth the leading size 3 is below the 8-byte header, so the whole Zz01 behind it is never
    // seen. The last case has a proper length for the walk, but not the one that belongs to its
    // code.
    const std::vector<BlockCase> cases = {
        {"size below header", Concat({Atom("Zz01", 12), {0, 5, 0, 0, 0, 0, 0, 0}}),
         {{ReceivedAtom::Unknown, 12}, {ReceivedAtom::Corrupt, 5}}},
        {"runs past the block", Concat({{0, 40}, std::vector<uint8_t>(20, 0)}), {{ReceivedAtom::Corrupt, 40}}},
        {"data message header cut off", Concat({Atom("Zz01", 12), {0xFF, 0xFF, 0, 0, 'F', 'T', 'D', 'a'}}),
         {{ReceivedAtom::Unknown, 12}, {ReceivedAtom::Corrupt, 0xFFFF}}},
        {"rest dropped after corrupt", Concat({{0, 3, 0}, Atom("Zz01", 12)}), {{ReceivedAtom::Corrupt, 3}}},
        {"trailing two bytes ignored", Concat({Atom("Zz01", 12), {0, 0}}), {{ReceivedAtom::Unknown, 12}}},
        {"two bytes only", {0, 12}, {}},
        {"known code, wrong size", Atom("PrgI", 16), {{ReceivedAtom::Corrupt, 16}}},
    };
    for (const auto& c : cases) {
        RecordingClient client;
        {
            // The dispatch lives in an inner scope so that it is gone before the atoms are
            // counted; nothing can be added to the list after that.
            AtomDispatch dispatch(&client);
            ASSERT_TRUE(Queue(dispatch, c.block)) << c.name;
            // Blocks are handled in order, so once the marker arrives the block under test is
            // finished and the exact count below is meaningful. It also shows that a corrupt block
            // does not stop the queue.
            ASSERT_TRUE(Queue(dispatch, Atom("Zend", 8))) << c.name; // a marker behind it
            ASSERT_TRUE(client.WaitForAtoms(c.expected.size() + 1, 3s)) << c.name;
        }
        auto got = client.atoms();
        ASSERT_EQ(got.size(), c.expected.size() + 1) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.expected[i].first) << c.name << " #" << i;
            EXPECT_EQ(got[i].length, c.expected[i].second) << c.name << " #" << i;
        }
        EXPECT_EQ(got.back().length, 8) << c.name;
    }
}

// Fewer bytes than a header after the last atom, or as the whole block, hold no atom: every
// length from 1 to 7 is dropped alike, whatever its first bytes claim, and nothing is corrupt.
TEST(AtomDispatch, TailsShorterThanAHeaderAreDropped)
{
    for (size_t tail = 1; tail < 8; ++tail) {
        // With two or more bytes the claim fills both size bytes: 4 reads as 0x0404 and 12 as
        // 0x0C0C, both larger than the tail. None of these may turn into a corrupt report.
        for (uint8_t claim : {uint8_t(0), uint8_t(4), uint8_t(12), uint8_t(0xFF)}) {
            std::vector<uint8_t> bytes(tail, 0);
            bytes[0] = claim;
            if (tail > 1)
                bytes[1] = claim;
            for (bool alone : {false, true}) {
                SCOPED_TRACE(std::to_string(tail) + " bytes claiming " + std::to_string(claim) +
                             (alone ? ", alone" : ", after an atom"));
                RecordingClient client;
                {
                    AtomDispatch dispatch(&client);
                    ASSERT_TRUE(Queue(dispatch, alone ? bytes : Concat({Atom("Zz01", 12), bytes})));
                    ASSERT_TRUE(Queue(dispatch, Atom("Zend", 8)));
                    ASSERT_TRUE(client.WaitForAtoms(alone ? 1 : 2, 3s));
                }
                auto got = client.atoms();
                ASSERT_EQ(got.size(), alone ? 1u : 2u);
                for (const ReceivedAtom& a : got)
                    EXPECT_EQ(a.kind, ReceivedAtom::Unknown);
                EXPECT_EQ(got.back().length, 8);
            }
        }
    }
}

TEST(AtomDispatch, DestructionFinishesTheBlockInHandAndDropsTheRest)
{
    BlockingClient client;
    // Held by pointer because the destructor blocks while a handler runs; it has to be called on a
    // second thread so that this one can release the handler.
    auto* dispatch = new AtomDispatch(&client);
    ASSERT_TRUE(Queue(*dispatch, Atom("Zz01", 8)));
    // The first block must already be in its handler before the others are queued, otherwise the
    // stop could come first and the count at the end would be 0.
    ASSERT_TRUE(client.WaitForAtoms(1, 3s));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(Queue(*dispatch, Atom("Zz02", 8)));
    std::thread deleter([&] { delete dispatch; });
    // The destructor waits for the handler in hand; release it once the stop is requested.
    ASSERT_TRUE(Eventually([&] { return dispatch->IsStopping(); }, 3s));
    client.Release();
    deleter.join();
    // The five Zz02 blocks were accepted but still waiting when the stop came, so they are
    // discarded.
    EXPECT_EQ(client.atoms().size(), 1u);
}

TEST(AtomDispatch, FullQueueRefusesBlocks)
{
    BlockingClient client;
    AtomDispatch dispatch(&client, 64);
    ASSERT_TRUE(Queue(dispatch, Atom("Zz01", 8)));
    ASSERT_TRUE(client.WaitForAtoms(1, 3s));
    // With the handler blocked nothing drains, so the limit of 64 must be reached after a few
    // 12-byte blocks. The bound of 10 leaves the exact accounting open, and the cap of 100 ends
    // the loop should no block be refused.
    int accepted = 0;
    while (Queue(dispatch, Atom("Zz02", 12)) && accepted < 100)
        ++accepted;
    EXPECT_LT(accepted, 10);
    client.Release();
    // A refusal must not cost blocks accepted earlier: the one in hand and each accepted one still
    // reach the client.
    EXPECT_TRUE(client.WaitForAtoms(1 + static_cast<size_t>(accepted), 3s));
}

class UsbStreamTest : public ::testing::Test {
protected:
    // Plays the part of the USB transport, with no device involved. The result is the number of
    // bytes consumed; the caller has to offer the remainder again together with what follows.
    unsigned long Feed(const std::vector<uint8_t>& bytes)
    {
        return connection.usbClientHasData(bytes.size(), bytes.data());
    }
    // Declared before the connection, which holds pointers to it, and therefore destroyed after
    // it.
    RecordingClient client;
    VynSwitcherConnection connection{&client, &client, nullptr};
};

TEST_F(UsbStreamTest, CutsTheStreamIntoWholeAtoms)
{
    auto a = Atom("Zz01", 12, 1);
    auto b = Atom("Zz02", 20, 2);
    auto c = Atom("Zz03", 16, 3);
    auto stream = Concat({a, b, c});
    // The first call ends inside c: only a and b are consumed.
    std::vector<uint8_t> first(stream.begin(), stream.begin() + 12 + 20 + 5);
    // Of the 37 bytes, 12 + 20 are consumed. The 5 left over from c are less than a header, so
    // they stay with the caller.
    EXPECT_EQ(Feed(first), 32u);
    // The transport offers c again, whole.
    EXPECT_EQ(Feed(c), 16u);
    // Fewer than 8 bytes: nothing consumed.
    EXPECT_EQ(Feed({0, 12, 0}), 0u);
    ASSERT_TRUE(client.WaitForAtoms(3, 3s));
    auto got = client.atoms();
    EXPECT_EQ(got[0].bytes, a);
    EXPECT_EQ(got[1].bytes, b);
    EXPECT_EQ(got[2].bytes, c);
}

TEST_F(UsbStreamTest, SizeBelowHeaderIsACorruptStream)
{
    auto a = Atom("Zz01", 12);
    auto stream = Concat({a, {0, 4, 0, 0, 0, 0, 0, 0}, Atom("Zz02", 12)});
    // All 32 bytes count as consumed although only the first atom was queued. A smaller result
    // would make the transport offer the same unusable bytes again and again.
    EXPECT_EQ(Feed(stream), stream.size()) << "the walk always makes progress";
    // The stop was requested: nothing more is queued.
    EXPECT_EQ(Feed(Atom("Zz03", 12)), 12u);
    ASSERT_TRUE(client.WaitForAtoms(1, 3s));
    // A marker through the queue itself shows that nothing else was queued before it.
    auto got = client.atoms();
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, a);
}

TEST(ConnectionStart, RefusedAddressesAndSends)
{
    RecordingClient client;
    VynSwitcherConnection connection(&client, &client, nullptr);
    std::vector<uint8_t> atom = Atom("Zz01", 12);
    EXPECT_EQ(connection.DoQuickSendAtom(reinterpret_cast<const TyvAtomHeader*>(atom.data())), E_FAIL)
        << "not started";
    // What follows the colon must be a plain decimal port from 1 to 65535. The list tries a
    // missing number, both neighbours of the range, a value with too many digits, and signs,
    // blanks and trailing characters that a lenient number parser would let through.
    for (const char* address : {"127.0.0.1:", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:99999999",
                                "127.0.0.1:80x", "127.0.0.1:+80", "127.0.0.1: 80", "127.0.0.1:-1",
                                "127.0.0.1:80:81"}) {
        EXPECT_FALSE(connection.Start(address)) << address;
        EXPECT_EQ(connection.GetState(), 0) << address;
    }
    // A refused Start never began a connection, so it must not report the end of one.
    EXPECT_EQ(client.disconnects(), 0);
    EXPECT_EQ(connection.GetMaxPayloadSize(), 1410u);
}

TEST(ConnectionStart, UnresolvedHostMeansUsbAndEndsWithoutDevice)
{
    RecordingClient client;
    VynSwitcherConnection connection(&client, &client, nullptr);
    // Start succeeds here because the missing device shows only later, as a Disconnected call.
    ASSERT_TRUE(connection.Start(""));
    ASSERT_TRUE(client.WaitForDisconnect(3s));
    EXPECT_EQ(connection.GetState(), 1) << "stays connecting until the owner gives up";
    EXPECT_FALSE(connection.GetDidConnect());
    connection.Stop();
    // Stop after that report must not add a second one.
    EXPECT_EQ(client.disconnects(), 1);
}

TEST(ConnectionStart, OversizedAtomIsRefusedOverTheSession)
{
    // A UDP peer that never answers keeps the connection in its connecting state.
    UdpPeer peer;
    RecordingClient client;
    VynSwitcherConnection connection(&client, &client, nullptr);
    ASSERT_TRUE(connection.Start(("127.0.0.1:" + std::to_string(peer.port())).c_str()));
    EXPECT_EQ(connection.GetState(), 1);
    // The limit of 1410 covers the whole atom with its header. Only a pointer is passed, so the
    // size is taken from the header: 1411 is one too many, and the third atom claims 4 bytes, less
    // than its own header.
    std::vector<uint8_t> big = Atom("Zz01", 1411);
    std::vector<uint8_t> limit = Atom("Zz01", 1410);
    std::vector<uint8_t> tiny = {0, 4, 0, 0, 'Z', 'z', '0', '1'};
    EXPECT_EQ(connection.DoQuickSendAtom(reinterpret_cast<const TyvAtomHeader*>(big.data())), E_FAIL);
    EXPECT_EQ(connection.DoQuickSendAtom(reinterpret_cast<const TyvAtomHeader*>(tiny.data())), E_FAIL);
    // Sending is already accepted while the connection is still being set up.
    EXPECT_EQ(connection.DoQuickSendAtom(reinterpret_cast<const TyvAtomHeader*>(limit.data())), S_OK);
    EXPECT_TRUE(peer.Receive()) << "the connect request";
    connection.Stop();
    EXPECT_EQ(client.disconnects(), 1);
}

} // namespace
