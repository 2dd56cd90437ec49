// Byte ring of blocks: placement, wrap markers and refusals.
#include "BlockQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

// Copies the front block out, so the text stays valid after a pop. A refused peek shows as
// "<empty>", which keeps the comparisons readable in failure output.
std::string PeekString(BlockQueue& q)
{
    unsigned char* data = nullptr;
    unsigned short length = 0;
    if (!q.peek(data, length))
        return "<empty>";
    return std::string(reinterpret_cast<char*>(data), length);
}

// The length is narrowed to 16 bits, so s must not exceed 65535 bytes.
bool Push(BlockQueue& q, const std::string& s)
{
    return q.push(reinterpret_cast<const unsigned char*>(s.data()), static_cast<unsigned short>(s.size()));
}

// A record is a 2-byte length plus the data. In a ring of 16, "abcdef" takes 8 bytes and "ghij"
// takes 6, which leaves the write offset at 14 with 2 bytes before the end.
TEST(BlockQueue, WrapsBehindMarker)
{
    BlockQueue q(16);
    ASSERT_TRUE(Push(q, "abcdef"));
    EXPECT_EQ(q.writeOffset(), 8u);
    ASSERT_TRUE(Push(q, "ghij"));
    EXPECT_EQ(q.writeOffset(), 14u);
    EXPECT_FALSE(Push(q, "k")) << "record of 3 does not fit before the end nor before read";
    EXPECT_EQ(PeekString(q), "abcdef");
    ASSERT_TRUE(q.pop());
    EXPECT_EQ(q.readOffset(), 8u);
    // The pop freed bytes 0 to 7. The 6-byte record does not fit in the 2 bytes at 14, so it goes
    // to the start and the write offset becomes 6, still short of the read offset 8.
    ASSERT_TRUE(Push(q, "klmn"));
    EXPECT_EQ(q.writeOffset(), 6u);
    // peekInfo takes the offset by reference and moves it to where the record really begins. The
    // stored length counts the 2-byte prefix, so "ghij" reports 6.
    unsigned offset = 14;
    unsigned short stored = 0;
    ASSERT_TRUE(q.peekInfo(offset, stored));
    EXPECT_EQ(offset, 0u) << "a wrap marker sits at 14";
    EXPECT_EQ(stored, 6);
    EXPECT_EQ(PeekString(q), "ghij");
    ASSERT_TRUE(q.pop());
    EXPECT_EQ(PeekString(q), "klmn");
    ASSERT_TRUE(q.pop());
    EXPECT_TRUE(q.empty());
    EXPECT_FALSE(q.pop());
    EXPECT_EQ(PeekString(q), "<empty>");
}

// Emptying the ring does not move the offsets back to zero. With both at 8, there are 8 bytes on
// either side; a 7-byte block needs 9 in one piece and is refused, while a 5-byte block needs 7
// and fits.
TEST(BlockQueue, EmptyRingWithOffsetsInTheMiddleRefusesLargeBlock)
{
    BlockQueue q(16);
    ASSERT_TRUE(Push(q, "abcdef"));
    ASSERT_TRUE(q.pop());
    ASSERT_TRUE(q.empty());
    EXPECT_EQ(q.readOffset(), 8u);
    EXPECT_FALSE(Push(q, "1234567"));
    EXPECT_TRUE(Push(q, "12345"));
}

TEST(BlockQueue, RefusesEmptyAndOversizedBlocks)
{
    // The ring is far larger than any block here, so a refusal can only come from the block's own
    // length. 65533 + 2 = 65535 is the largest record a 16-bit length can hold; 65534 + 2 would
    // overflow it.
    BlockQueue q(200000);
    EXPECT_FALSE(q.push(reinterpret_cast<const unsigned char*>("x"), 0));
    std::vector<unsigned char> big(65534, 1);
    EXPECT_FALSE(q.push(big.data(), 65534));
    EXPECT_TRUE(q.push(big.data(), 65533));
    unsigned char* data = nullptr;
    unsigned short length = 0;
    ASSERT_TRUE(q.peek(data, length));
    EXPECT_EQ(length, 65533);
}

// After a 10-byte record in a ring of 11, the one byte left cannot hold a 2-byte wrap marker. The
// reader has to take that gap as a wrap by itself and find "xy" at the start.
TEST(BlockQueue, SingleByteBeforeEndIsAWrap)
{
    BlockQueue q(11);
    ASSERT_TRUE(Push(q, "abcdefgh")); // record 10, one byte left
    ASSERT_TRUE(q.pop());
    EXPECT_EQ(q.readOffset(), 10u);
    ASSERT_TRUE(Push(q, "xy"));
    EXPECT_EQ(PeekString(q), "xy");
    ASSERT_TRUE(q.pop());
    EXPECT_TRUE(q.empty());
}

// Random pushes and pops against a model: every accepted block comes back intact and in order.
TEST(BlockQueue, MatchesFifoModelUnderRandomTraffic)
{
    for (unsigned capacity : {17u, 64u, 1000u}) {
        BlockQueue q(capacity);
        std::deque<std::string> model;
        // Seeded with the capacity, so a failing run repeats exactly.
        std::mt19937 rng(capacity);
        for (int i = 0; i < 20000; ++i) {
            if (rng() % 2) {
                std::string s(1 + rng() % (capacity / 2), static_cast<char>('a' + i % 26));
                // The fill letter repeats every 26 steps; the first byte follows i, so blocks of
                // equal length and letter can still be told apart.
                s[0] = static_cast<char>(i);
                // The queue may refuse only when it holds something or the block is large. With
                // capacity 17, an empty queue must take any block with size + 2 < 8, that is up to
                // 5 bytes, wherever its offsets stand.
                if (Push(q, s))
                    model.push_back(s);
                else
                    ASSERT_FALSE(model.empty() && s.size() + 2 < capacity / 2) << "refused while empty";
            } else {
                if (model.empty()) {
                    ASSERT_TRUE(q.empty());
                    ASSERT_FALSE(q.pop());
                } else {
                    ASSERT_EQ(PeekString(q), model.front());
                    ASSERT_TRUE(q.pop());
                    model.pop_front();
                }
            }
            ASSERT_EQ(q.empty(), model.empty());
        }
    }
}

// A reader of a block that writes past it (into the next record's length) never sends the queue
// astray: every block handed out lies within the ring, and the queue runs empty in a bounded
// number of pops, whatever the scribbled length says.
TEST(BlockQueue, ScribbledRecordLengthNeverLeadsTheReaderAstray)
{
    for (unsigned capacity : {32u, 64u, 1000u}) {
        std::mt19937 rng(capacity);
        for (int round = 0; round < 2000; ++round) {
            // Each round damages its queue, so each gets a new one.
            BlockQueue q(capacity);
            // Move the offsets somewhere first, so that some rounds wrap.
            const unsigned skip = rng() % (capacity / 2);
            if (skip >= 1 && Push(q, std::string(skip, 's'))) {
                ASSERT_TRUE(q.pop());
            }
            std::vector<std::string> pushed;
            while (pushed.size() < 6) {
                std::string s(1 + rng() % (capacity / 4), static_cast<char>('a' + pushed.size()));
                if (!Push(q, s))
                    break;
                pushed.push_back(s);
            }
            // The scribble needs a second record to land on.
            if (pushed.size() < 2)
                continue;
            unsigned char* data = nullptr;
            unsigned short length = 0;
            ASSERT_TRUE(q.peek(data, length));
            // peekInfo may move first past a wrap marker. The data starts 2 bytes after that
            // offset, so stepping back by both gives the base of the ring, against which later
            // blocks are checked.
            unsigned first = q.readOffset();
            unsigned short record = 0;
            ASSERT_TRUE(q.peekInfo(first, record));
            const unsigned char* ring = data - 2 - first;
            // The next length field would lie beyond the ring, and the scribble would write
            // outside its memory. With capacity 32, a record of 11 at 20 gives 33 and is skipped.
            if (first + record + 2 > capacity)
                continue;
            // The first block's reader writes two bytes past it: the next record's length.
            const unsigned short scribble = static_cast<unsigned short>(rng());
            std::memcpy(data + length, &scribble, 2);
            for (int pops = 0; !q.empty(); ++pops) {
                ASSERT_LT(pops, 1000) << "the reader went round the ring";
                // A peek may refuse a damaged record; the pop below must still succeed and bring
                // the queue closer to empty.
                if (q.peek(data, length)) {
                    const unsigned at = static_cast<unsigned>(data - ring);
                    ASSERT_GE(at, 2u);
                    ASSERT_LE(at + length, capacity);
                    ASSERT_GE(length, 1u);
                }
                ASSERT_TRUE(q.pop());
            }
            // Fit for use again.
            ASSERT_TRUE(Push(q, "next"));
            EXPECT_EQ(PeekString(q), "next");
        }
    }
}

} // namespace
