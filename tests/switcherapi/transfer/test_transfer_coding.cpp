// Run-length coding of the wire units and of the exported byte codec, and MD5.
#include "Md5.h"
#include "RLCodec.h"
#include "SimpleRLE.h"
#include "TransferAnswers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using Units = std::vector<uint64_t>;
// A unit with this value opens a triple of marker, big-endian count and the unit to repeat.
const uint64_t M = Vyn::SimpleRLE::sequenceMarker;
// All bytes within each value are equal, so these units look the same in either byte order.
const uint64_t A = 0x1111111111111111ull, B = 0x2222222222222222ull;

// Returns the value whose bytes in memory are n with the highest byte first, whatever the host's
// order. For BE(4) the bytes are seven zeros and a 4, which a little-endian host reads as
// 0x0400000000000000.
uint64_t BE(uint64_t n)
{
    uint64_t v;
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = uint8_t(n >> (56 - 8 * i));
    std::memcpy(&v, b, 8);
    return v;
}

struct EncodeCase {
    const char* name;
    Units in;
    // Capacity offered to the encoder, in bytes; consumed below counts input bytes, and complete
    // is the expected return value.
    uint32_t outBytes;
    Units out;
    uint32_t consumed;
    bool complete;
};

// A triple costs 24 bytes, the same as three plain units, so runs pay off from four. A marker in
// the data has to become a triple even alone, or a decoder would take it for the start of one.
// Plain units may be cut to fit, but a triple is written whole or not at all: 100 units into 16
// bytes consume nothing.
TEST(SimpleRLE, EncodeRules)
{
    const std::vector<EncodeCase> cases = {
        {"three equal units stay", {A, A, A}, 64, {A, A, A}, 24, true},
        {"four make a triple", {A, A, A, A}, 64, {M, BE(4), A}, 32, true},
        {"a lone marker is a triple", {M}, 64, {M, BE(1), M}, 8, true},
        {"short run cut to fit", {A, A, A, B}, 16, {A, A}, 16, false},
        {"long run that does not fit", Units(100, A), 16, {}, 0, false},
        {"single unit that does not fit", {A, B}, 8, {A}, 8, false},
    };
    for (const auto& c : cases) {
        Units out(c.outBytes / 8 + 1, 0);
        uint32_t consumed = 0, produced = 0;
        bool done = Vyn::SimpleRLE::EncodeData(c.in.data(), uint32_t(c.in.size() * 8), out.data(), c.outBytes,
                                               consumed, produced);
        // Shrinks the buffer to what was produced, so the comparison checks the length as well as
        // the units.
        out.resize(produced / 8);
        EXPECT_EQ(out, c.out) << c.name;
        EXPECT_EQ(consumed, c.consumed) << c.name;
        EXPECT_EQ(done, c.complete) << c.name;
    }
    // 12 bytes: one whole unit consumed, four left.
    uint8_t twelve[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    uint8_t out[32];
    uint32_t consumed = 0, produced = 0;
    // Success covers whole units alone, so a caller has to look at consumed to find the trailing
    // bytes.
    EXPECT_TRUE(Vyn::SimpleRLE::EncodeData(twelve, 12, out, 32, consumed, produced));
    EXPECT_EQ(consumed, 8u);
    EXPECT_EQ(produced, 8u);
}

TEST(SimpleRLE, PiecewiseEncodingDecodesToTheInput)
{
    std::mt19937 rng(5);
    Units in;
    for (int i = 0; i < 5000; ++i) {
        // One draw in four is the marker itself and the rest are 0, 1 or 2. Runs of 1 to 9 fall on
        // both sides of the four-unit threshold, and the fixed seed repeats the same input on each
        // run.
        uint64_t v = rng() % 4 == 0 ? M : rng() % 3;
        int n = 1 + rng() % 9;
        for (int k = 0; k < n; ++k)
            in.push_back(v);
    }
    // Cut into 1392-byte messages as the work queue does; each decodes by itself.
    std::vector<uint8_t> coded, msg(1392);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(in.data());
    uint32_t left = uint32_t(in.size() * 8), messages = 0;
    std::vector<uint8_t> decoded;
    while (left) {
        uint32_t consumed = 0, produced = 0;
        // The result is ignored because false is normal until the last message; consumed drives
        // the loop. The 1392 bytes hold 174 whole units.
        Vyn::SimpleRLE::EncodeData(p, left, msg.data(), 1392, consumed, produced);
        // Without progress the loop would not end.
        ASSERT_GT(consumed, 0u);
        std::vector<uint8_t> part(size_t(consumed) + 8);
        uint32_t c2 = 0, p2 = 0;
        // The capacity is exactly what the encoder consumed, so decoding even one unit too many
        // would fail.
        ASSERT_TRUE(Vyn::SimpleRLE::DecodeData(msg.data(), produced, part.data(), consumed, c2, p2));
        ASSERT_EQ(p2, consumed);
        decoded.insert(decoded.end(), part.begin(), part.begin() + p2);
        p += consumed;
        left -= consumed;
        ++messages;
    }
    // Makes sure the input really was cut, or the test would prove nothing about pieces.
    EXPECT_GT(messages, 1u);
    ASSERT_EQ(decoded.size(), in.size() * 8);
    EXPECT_EQ(std::memcmp(decoded.data(), in.data(), decoded.size()), 0);
}

TEST(SimpleRLE, DecodeEdges)
{
    // A count of zero uses up its triple and writes nothing, so B lands in the first unit.
    Units zero = {M, BE(0), A, B};
    Units out(4, 0);
    uint32_t c = 0, p = 0;
    EXPECT_TRUE(Vyn::SimpleRLE::DecodeData(zero.data(), 32, out.data(), 32, c, p));
    EXPECT_EQ(p, 8u);
    EXPECT_EQ(out[0], B);
    // The triple lacks its third unit. Decoding stops in front of the marker, with 8 bytes
    // consumed for A, so the rest can be offered again once it is complete.
    Units partial = {A, M, BE(3)};
    EXPECT_FALSE(Vyn::SimpleRLE::DecodeData(partial.data(), 24, out.data(), 32, c, p));
    EXPECT_EQ(c, 8u);
    // 100 units need 800 bytes and 32 are offered: the run is refused whole, whereas the stream
    // decoder below fills up to its end.
    Units big = {M, BE(100), A};
    EXPECT_FALSE(Vyn::SimpleRLE::DecodeData(big.data(), 24, out.data(), 32, c, p));
    EXPECT_EQ(p, 0u);
}

TEST(SimpleRLE, StreamDecoderAcrossMessagesAndAtTheCeiling)
{
    // 40 coded bytes that expand to 1 + 5 + 1 = 7 units, or 56 bytes.
    Units coded = {A, M, BE(5), B, A};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(coded.data());
    std::vector<uint8_t> out(7 * 8, 0);
    Vyn::SimpleRLE::StreamDecoder d;
    // Every split point, including inside the triple.
    for (uint32_t cut = 0; cut <= 40; ++cut) {
        // Cleared so that output from the previous split cannot pass for this one's.
        std::fill(out.begin(), out.end(), 0);
        d.Reset(out.data(), out.size());
        // Ending inside a unit or a triple is no failure: the decoder keeps the unfinished part
        // until the next Feed. Cuts 0 and 40 also feed it an empty piece.
        EXPECT_TRUE(d.Feed(bytes, cut));
        EXPECT_TRUE(d.Feed(bytes + cut, 40 - cut));
        EXPECT_EQ(d.Decoded(), 56u) << cut;
        EXPECT_EQ(d.Pending(), 0u);
        Units want = {A, B, B, B, B, B, A};
        EXPECT_EQ(std::memcmp(out.data(), want.data(), 56), 0) << cut;
    }
    // A run past the end is cut at it and fails the stream.
    std::vector<uint8_t> small(3 * 8);
    // Room for three units: A and two of the five B fit, which makes the 24 bytes below.
    d.Reset(small.data(), small.size());
    EXPECT_FALSE(d.Feed(bytes, 40));
    EXPECT_TRUE(d.Overflowed());
    EXPECT_EQ(d.Decoded(), 24u);
}

// Collects the encoder's output.
struct Sink : RLEncodeDelegate {
    std::vector<uint8_t> bytes;
    void OutputByte(uint8_t b) override { bytes.push_back(b); }
};

TEST(RLCodec, DecoderExamplesAndRefusals)
{
    uint8_t buf[16] = {};
    RLDecode d(buf, sizeof buf);
    // The low two bits of a header give the kind, 0 for a literal, and the bits above them the
    // length: 0x0C >> 2 is 3 bytes.
    const uint8_t literal[] = {0x0C, 0x61, 0x62, 0x63};
    ASSERT_TRUE(d.ProcessBytes(literal, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
    d.Reset(buf, sizeof buf);
    // Kind 1 repeats a unit. Bits 2 and 3 hold the power of two of its size, here 0 for one byte,
    // and the count starts at bit 4: 0x21 means 2 times.
    const uint8_t repeat[] = {0x21, 0x41};
    ASSERT_TRUE(d.ProcessBytes(repeat, 2));
    EXPECT_EQ(d.BytesWritten(), 2u);
    EXPECT_EQ(buf[0], 0x41);
    EXPECT_EQ(buf[1], 0x41);

    d.Reset(buf, sizeof buf);
    EXPECT_FALSE(d.ProcessByte(0x02)); // kind 2
    EXPECT_FALSE(d.ProcessByte(0x00)); // stays refused
    d.Reset(buf, sizeof buf);
    EXPECT_FALSE(d.ProcessByte(0x00)); // literal of 0 bytes
    d.Reset(buf, 4);
    // The top bit continues the header, so the second byte adds 1 << 3 = 8 to the count. The
    // refusal comes from the header alone, before a byte of the unit arrives.
    const uint8_t tooMany[] = {0x81 | 0x0C, 0x01}; // 8-byte unit x 8 = 64 bytes
    EXPECT_FALSE(d.ProcessBytes(tooMany, 2));
    EXPECT_EQ(d.BytesWritten(), 0u);
}

TEST(RLCodec, LiteralHeaderOf4096Bytes)
{
    std::vector<uint8_t> in(4096);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint8_t(i * 37 + (i >> 8));
    // No repeats of any unit size in this input: one literal block.
    Sink sink;
    RLEncode(&sink).EncodeData(in.data(), uint32_t(in.size()));
    ASSERT_GE(sink.bytes.size(), 3u);
    // The length is spread over three bytes: five bits in the first, seven in each further one.
    // The 1 in the third byte sits at bit 12, which is 4096.
    EXPECT_EQ(sink.bytes[0], 0x80);
    EXPECT_EQ(sink.bytes[1], 0x80);
    EXPECT_EQ(sink.bytes[2], 0x01);
    EXPECT_EQ(sink.bytes.size(), 4096u + 3);
}

TEST(RLCodec, RoundTripsMixedInputs)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> in;
        while (in.size() < 20000) {
            int kind = rng() % 5;
            // Mostly short pieces, with one kind in five reaching 300000 bytes so that long counts
            // are needed.
            int n = 1 + rng() % (kind == 4 ? 300000 : 40);
            if (kind == 0)
                for (int i = 0; i < n; ++i)
                    in.push_back(uint8_t(rng()));
            else {
                uint8_t pat[8];
                for (auto& b : pat)
                    b = uint8_t(rng() % 3);
                // Pattern lengths of 1, 2, 4 or 8 bytes match the unit sizes a header can express.
                // n counts bytes, so a run may stop partway through its pattern.
                size_t len = size_t(1) << (rng() % 4);
                for (int i = 0; i < n; ++i)
                    in.push_back(pat[i % len]);
            }
        }
        // Drops up to 6 bytes, so the input can also end inside a unit.
        in.resize(in.size() - rng() % 7);
        Sink sink;
        RLEncode(&sink).EncodeData(in.data(), uint32_t(in.size()));
        std::vector<uint8_t> out(in.size());
        RLDecode d(out.data(), uint32_t(out.size()));
        ASSERT_TRUE(d.ProcessBytes(sink.bytes.data(), uint32_t(sink.bytes.size()))) << round;
        // The stream must not end with a block still open.
        ASSERT_TRUE(d.AtBlockBoundary());
        ASSERT_EQ(d.BytesWritten(), in.size());
        ASSERT_EQ(out, in) << round;
    }
}

TEST(Md5, KnownDigestsAndTheSimulatorsAgree)
{
    VynSwitcherHash h;
    Hash_GenerateMD5(h, "abc", 3);
    const uint8_t abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                             0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
    EXPECT_EQ(std::memcmp(h.data, abc, 16), 0);
    // A null pointer is accepted with length zero and gives the digest of empty input.
    Hash_GenerateMD5(h, nullptr, 0);
    const uint8_t empty[16] = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                               0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    EXPECT_EQ(std::memcmp(h.data, empty, 16), 0);
    // Incremental updates give the one-shot digest.
    std::vector<uint8_t> data(100000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * i);
    Md5 md5;
    // 777 is 12 blocks of 64 bytes plus 9, so the second update has to continue a partly filled
    // block.
    md5.update(data.data(), 777);
    md5.update(data.data() + 777, uint32_t(data.size() - 777));
    uint8_t digest[16];
    md5.final(digest);
    uint8_t simDigest[16];
    sim::SimMd5(data.data(), data.size(), simDigest);
    EXPECT_EQ(std::memcmp(digest, simDigest, 16), 0);
}

} // namespace
