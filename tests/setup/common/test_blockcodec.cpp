// Block record, wire encoder and incremental decoder.
#include "Block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace BlockProtocol;

namespace {

using Pairs = std::vector<KeyValuePair>;

// Copies by length, not up to a terminator, so a NUL inside the test text reaches the decoder; the
// nulAndHighBytes case relies on this.
ByteVector bytes(const std::string& s)
{
    return ByteVector(s.begin(), s.end());
}

std::string text(const ByteVector& v)
{
    return std::string(v.begin(), v.end());
}

// Accepts everything in the given format and records what the callback saw.
struct Acceptor {
    Block::Format format = Block::KeyValue;
    std::vector<std::pair<std::string, bool>> asked;
    // Names to turn down, compared exactly and without the colon that ends the name line.
    std::vector<std::string> refuse;

    // The returned function holds a pointer to this Acceptor, so the Acceptor must outlive its
    // use. Calling fn() again for a later chunk adds to the same asked list.
    BlockDecoder::AcceptFunction fn()
    {
        return [this](const std::string& name, bool colon, Block::Format& f) {
            // Recorded before the refusal check, so refused names show up in asked too.
            asked.emplace_back(name, colon);
            for (const auto& r : refuse) {
                if (r == name)
                    return false;
            }
            f = format;
            return true;
        };
    }
};

// Uses a new decoder and a single chunk. The error state is not returned, so a block lost to a cap
// shows up here as a missing entry in the result.
std::vector<Block> decodeAll(const std::string& input, Block::Format format = Block::KeyValue)
{
    BlockDecoder decoder;
    Acceptor acceptor;
    acceptor.format = format;
    std::vector<Block> out;
    decoder.decode(bytes(input), acceptor.fn(), out);
    return out;
}

} // namespace

TEST(BlockRecord, TextSizeFollowsEveryChange)
{
    Block b("IDENTITY");
    EXPECT_EQ(b.totalStringSize(), 8u);
    b.addKeyValue("Label", "Studio 1");
    b.addKeyValue(KeyValuePair("Model", "X"));
    b.addKeyValues(std::vector<std::pair<int, std::string>>{{-3, "neg"}, {12, "x"}});
    b.addValues({"abc"});
    // The size counts name, keys and values but no separators: "IDENTITY" is 8, "Label" with
    // "Studio 1" is 5 + 8 = 13, "Model" with "X" is 6, "-3" with "neg" is 5, "12" with "x" is 3,
    // and "abc" with its empty key is 3, which makes 38.
    EXPECT_EQ(b.totalStringSize(), 8u + 13 + 6 + 5 + 3 + 3);
    EXPECT_EQ(b.keyValues()[2].first, "-3");
    EXPECT_EQ(b.keyValues()[4].first, "");
    b.setName("ID");
    // Renaming swaps the old name's 8 bytes for 2 and leaves the pairs' share alone.
    EXPECT_EQ(b.totalStringSize(), 2u + 13 + 6 + 5 + 3 + 3);
    // Starts with a stale entry to show that extraction replaces the target's content: five pairs
    // come back, not six.
    Pairs out{{"stale", "x"}};
    b.extractKeyValues(out);
    EXPECT_EQ(out.size(), 5u);
    EXPECT_TRUE(b.empty());
    // empty() speaks of the pairs; the name stays and still counts.
    EXPECT_EQ(b.totalStringSize(), 2u);
    // A prefix sorts before the longer name, and lower case does not sort before upper case, in
    // line with byte order (0x62 against 0x42).
    EXPECT_TRUE(Block("AB") < Block("ABC"));
    EXPECT_FALSE(Block("b") < Block("B"));
}

// One row of the encoder table. wire is the complete expected output, including the blank line
// that ends the block. label becomes part of the test name, so it must be unique and hold only
// letters, digits or underscores.
struct EncodeCase {
    const char* label;
    Block::Format format;
    std::string name;
    Pairs pairs;
    std::string wire;
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const EncodeCase& c, std::ostream* os)
{
    *os << c.label;
}

class BlockEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(BlockEncoding, WritesExactBytes)
{
    const auto& c = GetParam();
    Block b(c.name);
    b.setFormat(c.format);
    b.addKeyValues(c.pairs);
    const ByteVector out = BlockEncoder::encode(b);
    EXPECT_EQ(text(out), c.wire);
    // Bounds the overhead at three bytes per pair (colon, space, line feed) and three per block
    // (colon, line feed, blank line). The keyvalue case meets it exactly: 27 bytes of text + 6 + 3
    // = 36.
    EXPECT_LE(out.size(), b.totalStringSize() + 3 * b.keyValues().size() + 3);
}

// The name "NET:" and the key "Key:" already end in a colon, and the encoder must not write a
// second one. An empty key in KeyValue format keeps its separator, while Keyless writes the value
// alone and Index puts a space between key and value.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockEncoding,
    ::testing::Values(
        EncodeCase{"keyvalue", Block::KeyValue, "IDENTITY", {{"Label", "Studio 1"}, {"Model", "X"}},
                   "IDENTITY:\nLabel: Studio 1\nModel: X\n\n"},
        EncodeCase{"keyless", Block::Keyless, "IDENTITY", {{"", "a"}, {"", "b"}}, "IDENTITY:\na\nb\n\n"},
        EncodeCase{"index", Block::Index, "LIST", {{"0", "first item"}}, "LIST:\n0 first item\n\n"},
        EncodeCase{"ack", Block::KeyValue, "ACK", {}, "ACK:\n\n"},
        EncodeCase{"nameWithColon", Block::KeyValue, "NET:", {{"Key:", "v"}}, "NET:\nKey: v\n\n"},
        EncodeCase{"emptyKey", Block::KeyValue, "B", {{"", "value"}}, "B:\n: value\n\n"},
        EncodeCase{"emptyName", Block::KeyValue, "", {}, ":\n\n"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BlockEncoding, VectorConcatenatesAndEmptyGivesNothing)
{
    // The explicit vector type selects the overload for several blocks.
    EXPECT_TRUE(BlockEncoder::encode(std::vector<Block>{}).empty());
    EXPECT_EQ(text(BlockEncoder::encode(std::vector<Block>{Block("A"), Block("B")})), "A:\n\nB:\n\n");
}

TEST(BlockEncoding, RefusesLineBreaksAnywhere)
{
    // One typed label must not be able to smuggle a second block onto the wire.
    const Pairs injected{{"Label", "x\n\nSHUTDOWN:\nAction: Factory Reset"}};
    struct {
        std::string name;
        Pairs pairs;
    } cases[] = {{"IDENTITY", injected}, {"ID\nX", {}}, {"ID", {{"Ke\ry", "v"}}}, {"ID", {{"Key", "v\r"}}}};
    // The rows put a line feed in a value and in a name, and a lone carriage return in a key and
    // in a value. The decoder takes CR LF as a line end, so a value ending in CR would not come
    // back intact.
    for (const auto& c : cases) {
        Block b(c.name);
        b.addKeyValues(c.pairs);
        std::string error;
        EXPECT_FALSE(BlockEncoder::isEncodable(b, &error)) << c.name;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(BlockEncoder::encode(b).empty());
        // The buffer starts with one byte so that a refused block can be seen to leave earlier
        // output in place and append nothing, not even its name line.
        ByteVector out{'z'};
        EXPECT_FALSE(BlockEncoder::encodeTo(b, out));
        EXPECT_EQ(out.size(), 1u);
        // One bad block voids the batch: the valid "OK" block before it is not written either.
        EXPECT_TRUE(BlockEncoder::encode(std::vector<Block>{Block("OK"), b}).empty());
    }
}

TEST(BlockDecoding, OneChunkByteByByteAndCrLfGiveTheSameBlock)
{
    const std::string lf = "IDENTITY:\nLabel: A\nModel: B\n\n";
    const std::string crlf = "IDENTITY:\r\nLabel: A\r\nModel: B\r\n\r\n";
    for (const std::string& input : {lf, crlf}) {
        for (bool byteWise : {false, true}) {
            BlockDecoder decoder;
            Acceptor acceptor;
            std::vector<Block> out;
            if (byteWise) {
                for (size_t i = 0; i < input.size(); ++i) {
                    const bool ended = decoder.decode(ByteVector{input[i]}, acceptor.fn(), out);
                    // The result turns true on the last line feed alone. In the CR LF input the
                    // final CR must not end the block early.
                    EXPECT_EQ(ended, i + 1 == input.size()) << i;
                }
            } else {
                EXPECT_TRUE(decoder.decode(bytes(input), acceptor.fn(), out));
            }
            ASSERT_EQ(out.size(), 1u);
            EXPECT_EQ(out[0].name(), "IDENTITY");
            EXPECT_EQ(out[0].keyValues(), (Pairs{{"Label", "A"}, {"Model", "B"}}));
            EXPECT_FALSE(decoder.hasPartialData());
        }
    }
}

TEST(BlockDecoding, CallbackSeesNameAndColonFlag)
{
    BlockDecoder decoder;
    Acceptor acceptor;
    std::vector<Block> out;
    // Just the final colon is taken off the name. "PING" without one is still offered, with the
    // flag false, and "IDENTITY :" keeps its trailing space, so it is a different name from
    // "IDENTITY".
    decoder.decode(bytes("PING\n\nPING:\n\nIDENTITY :\n\n"), acceptor.fn(), out);
    ASSERT_EQ(acceptor.asked.size(), 3u);
    EXPECT_EQ(acceptor.asked[0], std::make_pair(std::string("PING"), false));
    EXPECT_EQ(acceptor.asked[1], std::make_pair(std::string("PING"), true));
    EXPECT_EQ(acceptor.asked[2], std::make_pair(std::string("IDENTITY "), true));
    EXPECT_EQ(out.size(), 3u);
}

TEST(BlockDecoding, RefusedBlockIsSkippedAndCountsAsEnded)
{
    BlockDecoder decoder;
    Acceptor acceptor;
    acceptor.refuse = {"SECRET"};
    std::vector<Block> out;
    // The return value says that a block ended, not that one was delivered, so it is true while
    // out stays empty.
    EXPECT_TRUE(decoder.decode(bytes("SECRET:\nKey: v\n\n"), acceptor.fn(), out));
    EXPECT_TRUE(out.empty());
    std::vector<bool> ended;
    // 30 is the full length of the text. The callback gets null for the refused block, and the
    // blank and white-space lines before NEXT end no block, so it runs twice.
    decoder.decode("SECRET:\nA: b\n\n\n \t\nNEXT:\nK: v\n\n", 30, acceptor.fn(),
                   [&ended](Block* b) { ended.push_back(b != nullptr); });
    EXPECT_EQ(ended, (std::vector<bool>{false, true}));
}

// When yields is false, the line must produce no pair, and key and value are not compared.
struct LineCase {
    const char* label;
    Block::Format format;
    std::string line;
    bool yields;
    std::string key;
    std::string value;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.label;
}

class TagLineSplit : public ::testing::TestWithParam<LineCase> {};

TEST_P(TagLineSplit, SplitsByFormat)
{
    const auto& c = GetParam();
    // The extra "End: x" line shows that a line without a pair does not disturb the one after it.
    const auto blocks = decodeAll("B:\n" + c.line + "\nEnd: x\n\n", c.format);
    ASSERT_EQ(blocks.size(), 1u);
    const auto& kv = blocks[0].keyValues();
    if (!c.yields) {
        // The one pair expected here comes from the "End: x" line; the Empty format drops that as
        // well, which leaves none.
        ASSERT_EQ(kv.size(), c.format == Block::Empty ? 0u : 1u);
        return;
    }
    ASSERT_GE(kv.size(), 1u);
    EXPECT_EQ(kv[0].first, c.key);
    EXPECT_EQ(kv[0].second, c.value);
}

// A key ends at the first colon that is not at position 0, so ":a:b" gives ":a" and "b", while ":
// A" has no usable colon and gives nothing. One colon at the end of a value is dropped: "Label:
// abc:" gives "abc". The NUL case passes explicit lengths because a plain literal would stop at
// the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, TagLineSplit,
    ::testing::Values(LineCase{"tight", Block::KeyValue, "Key:value", true, "Key", "value"},
                      LineCase{"spaced", Block::KeyValue, "Key :  value", true, "Key", "value"},
                      LineCase{"padded", Block::KeyValue, "  Label:   A  ", true, "Label", "A"},
                      LineCase{"innerColon", Block::KeyValue, "Addr: 10:00", true, "Addr", "10:00"},
                      LineCase{"emptyValue", Block::KeyValue, "Key:", true, "Key", ""},
                      LineCase{"trailingColon", Block::KeyValue, "Label: abc:", true, "Label", "abc"},
                      LineCase{"leadingColon", Block::KeyValue, ":a:b", true, ":a", "b"},
                      LineCase{"onlyLeadingColon", Block::KeyValue, ": A", false, "", ""},
                      LineCase{"noColon", Block::KeyValue, "NoColonHere", false, "", ""},
                      LineCase{"index", Block::Index, "3 first item", true, "3", "first item"},
                      LineCase{"indexNoSpace", Block::Index, "3", false, "", ""},
                      LineCase{"keyless", Block::Keyless, "a: b", true, "", "a: b"},
                      LineCase{"empty", Block::Empty, "Key: v", false, "", ""},
                      LineCase{"nulAndHighBytes", Block::KeyValue, std::string("K: a\0\xa0\xff", 7), true, "K",
                               std::string("a\0\xa0\xff", 4)}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BlockDecoding, WhiteSpaceIsAsciiOnly)
{
    // 0xA0 is a space in some 8-bit locales; it must stay part of the value.
    const auto blocks = decodeAll("B:\nK: \xa0v\xa0\n\n");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].keyValues()[0].second, "\xa0v\xa0");
}

TEST(BlockDecoding, PartialDataWaitsAndEmptyChunkChangesNothing)
{
    BlockDecoder decoder;
    Acceptor acceptor;
    std::vector<Block> out;
    // Cuts the input inside a two-byte UTF-8 character (C3 A9), so the decoder has to join raw
    // bytes across chunks.
    EXPECT_FALSE(decoder.decode(bytes("IDENTITY:\nLabel: Stu\xc3"), acceptor.fn(), out));
    EXPECT_TRUE(decoder.hasPartialData());
    EXPECT_FALSE(decoder.decode(ByteVector{}, acceptor.fn(), out));
    // The literal is split because "d" is a hex digit and would otherwise be read as part of the
    // \xa9 escape.
    EXPECT_TRUE(decoder.decode(bytes("\xa9" "dio\n\n"), acceptor.fn(), out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].keyValues()[0].second, "Stu\xc3\xa9" "dio");
}

TEST(BlockDecoding, RoundTripKeepsNamePairsAndOrder)
{
    Block b("NETWORK");
    b.addKeyValue("Address", "192.168.1.2");
    b.addKeyValue("Address", "10.0.0.1");
    b.addKeyValue("Dynamic IP", "true");
    const auto blocks = decodeAll(text(BlockEncoder::encode(b)));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].name(), b.name());
    // Repeated keys are legal: both "Address" pairs must survive, in the order they were added.
    EXPECT_EQ(blocks[0].keyValues(), b.keyValues());
    EXPECT_EQ(blocks[0].totalStringSize(), b.totalStringSize());
}

TEST(BlockDecoderCaps, LongLineFailsWithoutHoldingIt)
{
    BlockDecoder decoder;
    Acceptor acceptor;
    std::vector<Block> out;
    const std::string head = "OK:\nA: b\n\nBIG:\nV: ";
    // Finishes the OK block and leaves BIG open in the middle of a line, with "V: " already held.
    EXPECT_TRUE(decoder.decode(bytes(head), acceptor.fn(), out));
    // Arrives in pieces with no line feed: must stop at the cap, not grow.
    const ByteVector piece(16 * 1024, 'x');
    for (int i = 0; i < 8 && !decoder.failed(); ++i) {
        // Passes a copy, since decode takes its bytes by rvalue and the loop needs piece again.
        decoder.decode(ByteVector(piece), acceptor.fn(), out);
        EXPECT_LE(decoder.bufferedBytes(), BlockDecoder::kMaxLineLength);
    }
    EXPECT_EQ(decoder.error(), BlockDecoder::Error::LineTooLong);
    // Failing drops the held bytes, but the OK block delivered earlier stays in out.
    EXPECT_EQ(decoder.bufferedBytes(), 0u);
    EXPECT_EQ(out.size(), 1u);
    // Ignores input until reset.
    EXPECT_FALSE(decoder.decode(bytes("X:\n\n"), acceptor.fn(), out));
    // After a reset the next line is read as a new block's name, not as the rest of BIG. The
    // caller's vector is untouched, so the count goes from 1 to 2.
    decoder.reset();
    EXPECT_TRUE(decoder.decode(bytes("X:\n\n"), acceptor.fn(), out));
    EXPECT_EQ(out.size(), 2u);
}

TEST(BlockDecoderCaps, LineAtTheCapIsTaken)
{
    // "V: " takes three bytes, so the line is exactly kMaxLineLength long without its line feed.
    // The second input adds one "v" and goes over by one.
    const std::string value(BlockDecoder::kMaxLineLength - 3, 'v');
    const auto blocks = decodeAll("B:\nV: " + value + "\n\n");
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].keyValues()[0].second.size(), value.size());
    BlockDecoder decoder;
    Acceptor acceptor;
    std::vector<Block> out;
    decoder.decode(bytes("B:\nV: " + value + "v\n\n"), acceptor.fn(), out);
    EXPECT_EQ(decoder.error(), BlockDecoder::Error::LineTooLong);
}

TEST(BlockDecoderCaps, BlockBytesAndPairCountAreCapped)
{
    struct {
        std::string line;
        size_t lines;
        BlockDecoder::Error error;
    } cases[] = {
        {"K: v", BlockDecoder::kMaxPairs, BlockDecoder::Error::None},
        {"K: v", BlockDecoder::kMaxPairs + 1, BlockDecoder::Error::TooManyPairs},
        {"K: " + std::string(1000, 'x'), 1100, BlockDecoder::Error::BlockTooLarge},
        // Lines that yield no pair still count towards the byte cap.
        {std::string(1000, 'n'), 1100, BlockDecoder::Error::BlockTooLarge},
    };
    // The first two rows sit on either side of the pair cap. The rows with 1100 long lines, about
    // 1.1 million bytes, must reach the byte cap before the pair cap; changing either constant can
    // alter which error comes first.
    for (const auto& c : cases) {
        std::string input = "B:\n";
        for (size_t i = 0; i < c.lines; ++i)
            input += c.line + "\n";
        input += "\n";
        BlockDecoder decoder;
        Acceptor acceptor;
        std::vector<Block> out;
        decoder.decode(bytes(input), acceptor.fn(), out);
        EXPECT_EQ(decoder.error(), c.error) << c.lines;
        // A block that goes over a cap is dropped whole, not delivered with the pairs read so far.
        EXPECT_EQ(out.size(), c.error == BlockDecoder::Error::None ? 1u : 0u);
    }
}

// Bytes of a skipped block count too, and the count carries over from one decode call to the next.
// Otherwise a refused block without an end could go on for as long as the sender likes.
TEST(BlockDecoderCaps, RefusedBlocksAreCappedToo)
{
    BlockDecoder decoder;
    Acceptor acceptor;
    acceptor.refuse = {"B"};
    std::vector<Block> out;
    const std::string line = std::string(1000, 'x') + "\n";
    decoder.decode(bytes("B:\n"), acceptor.fn(), out);
    for (int i = 0; i < 1100 && !decoder.failed(); ++i)
        decoder.decode(bytes(line), acceptor.fn(), out);
    EXPECT_EQ(decoder.error(), BlockDecoder::Error::BlockTooLarge);
}
