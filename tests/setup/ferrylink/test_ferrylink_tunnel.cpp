// The version-1 bulk-pipe interface over a scripted device: only version 1 is asked for, every
// device message is read in a 23-byte transfer of its own, payload reads go straight into the
// receive ring in whole packets (or the contiguous space, or one packet through the bounce
// buffer), data writes carry no tokens, the zero-length-packet rule and the heartbeat, and bad
// input ending reception once without storing anything.
#include "ScriptedTunnelPipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>

using namespace ferrytest;
using Vyn::USBTunnel::USBTunnelConnection;
using Pipe = Vyn::USBTunnel::V1::USBBulkPipeInterface;

namespace {

// Capacity of one connection's receive ring. The fresh-ring case stores 70000 bytes without
// consuming any, so the tests need this to be at least that large.
constexpr uint64_t kRing = USBTunnelConnection::kBufferSize;

// Each test plays the device: deliver() answers the read the pipe has outstanding, and the pipe's
// callbacks record what came of it in the vectors below. Only the end-of-reception callback wakes
// a waiting test, so for the other records a test calls drain() first and then looks.
class TunnelV1 : public testing::Test {
protected:
    void make()
    {
        pipe = std::make_unique<Pipe>(
            std::make_unique<ScriptedDevice>(script), connections,
            [this](uint16_t id, uint16_t n) { tokenGrants.push_back({id, n}), ++events; },
            [this](uint16_t id) { dataFor.push_back(id), ++events; },
            [this](uint16_t id) { openedIds.push_back(id), ++events; },
            [this](uint16_t id, uint16_t e) { closedIds.push_back({id, e}), ++events; },
            [this] { ++finished, poke(); }, [this](uint16_t id) { exceeded.push_back(id), ++events; });
        // Returns with the first header read already outstanding, so a test can check its length
        // or answer it at once.
        ASSERT_TRUE(script.awaitRead());
    }
    // Wakes the waits on the script.
    void poke()
    {
        // The counter is changed before this lock is taken. A waiter that has just tested its
        // condition under the mutex is therefore asleep by the time of the notify and cannot miss
        // it. Calling this with script.mutex already held would deadlock.
        std::lock_guard<std::mutex> lock(script.mutex);
        script.changed.notify_all();
    }
    void TearDown() override
    {
        // Members are destroyed in reverse order, so the counters and vectors declared after pipe
        // go before it does. Stopping here makes the final end-of-reception callback run while
        // they still exist.
        if (pipe)
            pipe->stop();
    }
    // Runs a no-op through the work thread, so everything queued before it has run.
    void drain()
    {
        // This local is captured by reference, so the wait below must see the no-op finish before
        // the function returns.
        std::atomic<bool> ran{false};
        ASSERT_TRUE(pipe->queueOnWorkThread([&] {
            std::lock_guard<std::mutex> lock(script.mutex);
            ran = true;
            script.changed.notify_all();
        }));
        ASSERT_TRUE(script.waitFor([&] { return ran.load(); }));
    }
    size_t reads()
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        return script.readLengths.size();
    }
    size_t lastRead()
    {
        std::lock_guard<std::mutex> lock(script.mutex);
        return script.readLengths.back();
    }
    // The ring of c left with `free` contiguous bytes before its end and nothing held.
    static void leaveBeforeEnd(USBTunnelConnection& c, uint64_t free)
    {
        // Marks kRing - free bytes as received without writing any, then consumes the same number,
        // which moves both ends of the ring to that offset. With free = 300, the next payload has
        // 300 bytes before it must wrap. The bytes copied to sink have no meaning.
        std::vector<char> sink(kRing);
        c.updateRecvPoint(kRing - free);
        c.consumeRecvBytes(sink.data(), kRing - free);
        c.takeRecvTokens();
    }

    // Declared before pipe, as is connections, because the pipe uses both and they have to outlive
    // it.
    PipeScript script;
    Connections connections;
    std::unique_ptr<Pipe> pipe;
    std::vector<std::pair<uint16_t, uint16_t>> tokenGrants, closedIds;
    std::vector<uint16_t> dataFor, openedIds, exceeded;
    // Atomic because the tests compare it while the pipe's callback may be incrementing it.
    std::atomic<int> finished{0};
    std::atomic<int> events{0};
};

} // namespace

TEST_F(TunnelV1, AsksForVersionOneOnly)
{
    make();
    std::lock_guard<std::mutex> lock(script.mutex);
    // Fatal on a wrong count, since the lines below index both entries.
    ASSERT_EQ(script.controls.size(), 2u);
    EXPECT_EQ(script.controls[0].request, 1);
    EXPECT_EQ(script.controls[1].request, 3);
    // The version goes out as two bytes, low byte first: {1, 0} is 1.
    EXPECT_EQ(script.controls[1].data, (std::vector<uint8_t>{1, 0}));
    EXPECT_FALSE(pipe->version2());
}

TEST_F(TunnelV1, ADeviceRefusingVersionOneCannotBeUsed)
{
    script.refuseVersion1 = true;
    try {
        // Construction itself has to throw, so no callback is needed and null ones are passed.
        Pipe p(std::make_unique<ScriptedDevice>(script), connections, nullptr, nullptr, nullptr, nullptr, nullptr);
        FAIL() << "constructed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Didn't get the version we wanted");
    }
    for (const auto& c : script.controls)
        if (c.request == 3) {
            EXPECT_EQ(c.data, (std::vector<uint8_t>{1, 0})) << "version 2 is never asked for";
        }
}

TEST_F(TunnelV1, EveryMessageIsReadInAHeaderSizedTransferOfItsOwn)
{
    make();
    EXPECT_EQ(script.outstandingLength(), 23u);
    ASSERT_TRUE(script.deliver({})); // a zero-length transfer is ignored
    ASSERT_TRUE(script.deliver(opened(7)));
    ASSERT_TRUE(script.deliver(tokens(7, 300)));
    ASSERT_TRUE(script.deliver(closed(7, 2)));
    // The new read shows that the closed message has been taken in. Only then is the no-op of
    // drain() queued, behind the callbacks that message caused.
    ASSERT_TRUE(script.awaitRead());
    drain();
    EXPECT_EQ(openedIds, std::vector<uint16_t>{7});
    EXPECT_EQ(tokenGrants, (std::vector<std::pair<uint16_t, uint16_t>>{{7, 300}}));
    EXPECT_EQ(closedIds, (std::vector<std::pair<uint16_t, uint16_t>>{{7, 2}}));
    std::lock_guard<std::mutex> lock(script.mutex);
    for (size_t n : script.readLengths)
        EXPECT_EQ(n, 23u);
    EXPECT_EQ(finished, 0);
}

TEST_F(TunnelV1, BadTransfersEndReceptionOnce)
{
    auto joined = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Each entry breaks one rule: too short for a header, two messages that are valid alone but
    // share a transfer, a closed without its error code, a transfer without its 64-bit length, or
    // a type the device may not send.
    const struct {
        const char* what;
        std::vector<uint8_t> transfer;
    } cases[] = {
        {"one byte", {2}},
        {"three bytes", {2, 0, 1}},
        {"opened and tokens in one transfer", joined(opened(1), tokens(1, 1))},
        {"four-byte closed", message(6, 1)},
        {"short transfer message", message(4, 1)},
        {"type 7 from the device", joined(message(7, 1), std::vector<uint8_t>(12, 0))},
        {"type 1 from the device", message(1, 1)},
        {"type 5 from the device", message(5, 1)},
        {"unknown type", message(0x4242, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The stop() of the previous round leaves this at 1, so it is cleared before a new pipe
        // can report.
        finished = 0;
        make();
        ASSERT_TRUE(script.deliver(c.transfer));
        ASSERT_TRUE(script.waitFor([this] { return finished == 1; }, 3000));
        drain();
        EXPECT_FALSE(script.awaitRead(0)) << "no read after the end";
        // Stopping reports the end too when nothing else has, as the next test shows, so the count
        // must still be 1 after it.
        pipe->stop();
        EXPECT_EQ(finished, 1) << "once, stop included";
        // The old pipe has to go before make() runs again, because the assignment there builds the
        // new one on the same script before it releases the old.
        pipe.reset();
    }
}

TEST_F(TunnelV1, StopAloneEndsReceptionOnce)
{
    make();
    pipe->stop();
    pipe->stop();
    EXPECT_EQ(finished, 1);
}

TEST_F(TunnelV1, PayloadGoesStraightIntoTheRingInThePacketSizes)
{
    struct Case {
        const char* what;
        uint64_t announced;
        uint64_t freeBeforeEnd; // 0: a fresh ring
        // The sizes of the device's transfers, one per read; they add up to announced.
        std::vector<size_t> sends;
        // Lengths of the first reads only; sends beyond this list go into reads whose length is
        // not checked.
        std::vector<size_t> expectedReads;
    };
    // A read takes all the contiguous space when the rest of the payload fits there, so 1000 bytes
    // are read with a length of 4096. Otherwise it takes whole 512-byte packets: of 3000 free
    // bytes, 5 packets make 2560. That leaves 440 bytes, less than a packet, so the next 512 go
    // through the bounce buffer and are split across the wrap, and the last 1928 follow at the
    // ring's start.
    const Case cases[] = {
        {"fits the contiguous space", 1000, 4096, {1000}, {4096}},
        {"whole packets of the space, then the bounce buffer", 5000, 3000, {2560, 512, 1928}, {2560, 512}},
        {"bounce read across the wrap", 1000, 300, {512, 488}, {512}},
        {"fresh ring", 70000, 0, {70000}, {size_t(kRing)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dataFor.clear();
        make();
        USBTunnelConnection& conn = connections.add(3);
        if (c.freeBeforeEnd)
            leaveBeforeEnd(conn, c.freeBeforeEnd);
        std::vector<uint8_t> payload(c.announced);
        // The values count up from 1 and go from 255 to 0, so a byte lost or shifted at the wrap
        // shows in the comparison.
        std::iota(payload.begin(), payload.end(), uint8_t(1));
        ASSERT_TRUE(script.deliver(transfer(3, c.announced)));
        size_t at = 0;
        for (size_t i = 0; i < c.sends.size(); ++i) {
            ASSERT_TRUE(script.awaitRead());
            if (i < c.expectedReads.size()) {
                EXPECT_EQ(script.outstandingLength(), c.expectedReads[i]) << "read " << i;
            }
            ASSERT_TRUE(script.deliver(std::vector<uint8_t>(payload.begin() + at, payload.begin() + at + c.sends[i])));
            at += c.sends[i];
        }
        ASSERT_TRUE(script.awaitRead());
        EXPECT_EQ(script.outstandingLength(), 23u) << "the next header read";
        drain();
        // One report for the whole payload, even where it came in three transfers.
        EXPECT_EQ(dataFor, std::vector<uint16_t>{3});
        ASSERT_EQ(conn.bufferValidSize(), c.announced);
        std::vector<char> back(c.announced);
        conn.consumeRecvBytes(back.data(), c.announced);
        EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()), payload) << "in order across the wrap";
        // The pipe is stopped and gone before its connection is dropped; the next case then adds
        // id 3 again with a fresh ring.
        pipe->stop();
        pipe.reset();
        connections.drop(3);
    }
}

TEST_F(TunnelV1, PayloadThatCannotBeStoredIsConsumedAndDropped)
{
    make();
    // Above the allowance: the connection is reported and nothing is stored.
    USBTunnelConnection& small = connections.add(4);
    std::vector<char> sink(kRing);
    // Nothing is consumed here, so the allowance stays at 1024. The announced 1500 exceed it, and
    // the payload is refused whole at its header: even the first 1024 bytes, which would have
    // fitted, are not stored.
    small.updateRecvPoint(kRing - 1024); // granted 1024 left
    ASSERT_TRUE(script.deliver(transfer(4, 1500)));
    ASSERT_TRUE(script.awaitRead());
    EXPECT_EQ(script.outstandingLength(), 512u) << "read into the bounce buffer";
    ASSERT_TRUE(script.deliver(std::vector<uint8_t>(512, 0xaa)));
    ASSERT_TRUE(script.deliver(std::vector<uint8_t>(512, 0xbb)));
    // 512 + 512 + 476 = 1500. All of it has to be read off the pipe, or the rest would be taken
    // for the next header.
    ASSERT_TRUE(script.deliver(std::vector<uint8_t>(476, 0xcc)));
    ASSERT_TRUE(script.awaitRead());
    EXPECT_EQ(script.outstandingLength(), 23u);
    drain();
    EXPECT_EQ(exceeded, std::vector<uint16_t>{4});
    EXPECT_EQ(small.bufferValidSize(), kRing - 1024) << "nothing stored beyond the allowance";

    // An unknown connection: consumed, not stored, no data report.
    ASSERT_TRUE(script.deliver(transfer(9, 600)));
    ASSERT_TRUE(script.deliver(std::vector<uint8_t>(512, 1)));
    ASSERT_TRUE(script.deliver(std::vector<uint8_t>(88, 1)));
    ASSERT_TRUE(script.awaitRead());
    EXPECT_EQ(script.outstandingLength(), 23u);

    // Dropped while a read into its ring is outstanding, and another connection opened under the
    // same id: the read still lands in the old ring (kept alive, ASan sees no use after free), the
    // rest is consumed and discarded, and nothing reaches the new connection.
    connections.add(5);
    ASSERT_TRUE(script.deliver(transfer(5, 3000)));
    ASSERT_TRUE(script.awaitRead());
    EXPECT_EQ(script.outstandingLength(), kRing) << "straight into the ring";
    connections.drop(5);
    USBTunnelConnection& again = connections.add(5);
    // 1000 of the 3000 bytes arrive in the read already under way; the 2000 left come as three
    // packets of 512 and one of 464.
    ASSERT_TRUE(script.deliver(std::vector<uint8_t>(1000, 2)));
    ASSERT_TRUE(script.awaitRead());
    EXPECT_EQ(script.outstandingLength(), 512u);
    ASSERT_TRUE(script.deliver(std::vector<uint8_t>(512, 2)));
    ASSERT_TRUE(script.deliver(std::vector<uint8_t>(512, 2)));
    ASSERT_TRUE(script.deliver(std::vector<uint8_t>(512, 2)));
    ASSERT_TRUE(script.deliver(std::vector<uint8_t>(464, 2)));
    ASSERT_TRUE(script.awaitRead());
    EXPECT_EQ(script.outstandingLength(), 23u);
    drain();
    // Covers all three payloads so far: the one over the allowance, the unknown connection's and
    // the dropped connection's.
    EXPECT_TRUE(dataFor.empty());
    EXPECT_EQ(again.bufferValidSize(), 0u);
    EXPECT_EQ(finished, 0);

    // More than announced in one read: reception ends, nothing stored.
    USBTunnelConnection& six = connections.add(6);
    ASSERT_TRUE(script.deliver(transfer(6, 10)));
    // The read is longer than the 10 bytes announced, so the device is able to send 20 and the
    // pipe must compare the count itself.
    ASSERT_TRUE(script.deliver(std::vector<uint8_t>(20, 3)));
    ASSERT_TRUE(script.waitFor([this] { return finished == 1; }));
    EXPECT_EQ(six.bufferValidSize(), 0u);
}

TEST_F(TunnelV1, DataWritesCarryNoTokensAndEndWholePacketsWithAZeroLengthPacket)
{
    make();
    std::vector<char> data(1024, 'x');
    // 1024 is exactly two 512-byte packets, so an empty packet has to mark its end; 1000 ends in a
    // short packet and needs none.
    for (uint32_t length : {1024u, 1000u}) {
        SCOPED_TRACE(length);
        {
            std::lock_guard<std::mutex> lock(script.mutex);
            script.writes.clear();
        }
        std::atomic<int> dones{0};
        uint16_t tokensToGrant = 5;
        std::atomic<bool> started{false};
        ASSERT_TRUE(pipe->queueOnWorkThread([&] {
            // The write finishes later and is handed a bare pointer, so data and the counters must
            // live until the completion has run. A failed write adds 0, and the wait below then
            // fails.
            started = pipe->writeDataAsync(2, data.data(), length, tokensToGrant, [&](bool ok) { dones += ok, poke(); });
        }));
        ASSERT_TRUE(script.waitFor([&] { return dones == 1; }));
        EXPECT_TRUE(started);
        EXPECT_EQ(tokensToGrant, 5) << "tokens stay with the caller";
        std::lock_guard<std::mutex> lock(script.mutex);
        std::vector<PipeScript::Write> data_writes;
        for (const auto& w : script.writes)
            if (!w.heartbeat)
                data_writes.push_back(w);
        ASSERT_EQ(data_writes.size(), length % 512 == 0 ? 3u : 2u);
        // The header, big-endian to the device: type 4, connection 2, the length as 64 bits.
        const std::vector<uint8_t> header{0, 4, 0, 2, 0, 0, 0, 0, 0, 0, uint8_t(length >> 8), uint8_t(length)};
        EXPECT_EQ(data_writes[0].bytes, header);
        EXPECT_EQ(data_writes[1].bytes.size(), length);
        if (length % 512 == 0) {
            EXPECT_TRUE(data_writes[2].bytes.empty());
        }
        for (const auto& w : data_writes)
            EXPECT_EQ(w.pipe, 1);
    }
}

TEST_F(TunnelV1, AHeartbeatGoesOutAfterHalfASecondWithoutASend)
{
    make();
    // The test sends nothing itself, so the pipe has to produce this empty write on its own.
    ASSERT_TRUE(script.waitFor(
        [this] {
            for (const auto& w : script.writes)
                if (w.heartbeat && w.bytes.empty() && w.pipe == 1)
                    return true;
            return false;
        },
        3000));
}
