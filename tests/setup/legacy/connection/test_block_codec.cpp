// The older block codec: line cutting, the block and key tables, prefix matching, and the
// encoder's text for every call.
#include "LegacyBlockCodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace IxorSwitcherProtocol;

namespace {

// Writes every sink call as one short text.
class LogSink : public IMessageSink {
public:
    // The log holds the block number and not its name, so an expected "start 11" refers to row 11
    // of kBlockTags.
    void startBlock(CommandBlock b) override { add("start " + std::to_string(b)); }
    // The flag separates blocks without any line from blocks whose lines reported nothing: a block
    // with one ignored key line still ends as "end".
    void endBlock(bool empty) override { add(empty ? "end empty" : "end"); }
    void protocolVersion(unsigned a, unsigned b) override { add("version " + std::to_string(a) + "." + std::to_string(b)); }
    void deviceHostname(const std::string& s) override { add("host " + s); }
    void deviceFriendlyName(const std::string& s) override { add("label " + s); }
    void deviceUniqueID(const std::string& s) override { add("uid " + s); }
    void supportedLanguages(const std::string& s) override { add("languages " + s); }
    void currentLanguageIndex(unsigned n) override { add("index " + std::to_string(n)); }
    void switchingMode(unsigned n) override { add("mode " + std::to_string(n)); }
    void dropDveKey(unsigned n) override { add("dve " + std::to_string(n)); }
    void dropChromaKey(unsigned n) override { add("chroma " + std::to_string(n)); }
    void buttonLedBacklightLevel(unsigned n) override { add("backlight " + std::to_string(n)); }
    void isRecording(bool b) override { add(std::string("recording ") + (b ? "1" : "0")); }
    void isStreaming(bool b) override { add(std::string("streaming ") + (b ? "1" : "0")); }
    void interfaceCount(unsigned n) override { add("interfaces " + std::to_string(n)); }
    // The first number comes from the block name and the second from the line: "NETWORK INTERFACE
    // 1:" with "Priority: 6" is logged as "priority 1 6".
    void interfacePriority(int i, unsigned n) override
    {
        add("priority " + std::to_string(i) + " " + std::to_string(n));
    }

    // Joins the calls with "|" in the order they came, so one string comparison checks both the
    // values and their order.
    std::string text() const
    {
        std::string all;
        for (const auto& c : calls)
            all += (all.empty() ? "" : "|") + c;
        return all;
    }
    std::vector<std::string> calls;

private:
    void add(std::string s) { calls.push_back(std::move(s)); }
};

// Keeps the text of each accept call as a string of its own. This shows where the encoder sent its
// buffer, which the joined text of all() would hide.
struct Pieces : BlockProtocol::TextSink {
    unsigned accept(const char* data, unsigned length) override
    {
        // Copied by length, as the data need not end in a zero; the eight-letter buffer of the
        // advanceBuffer checks has none.
        pieces.emplace_back(data, length);
        return length;
    }
    std::string all() const
    {
        std::string s;
        for (const auto& p : pieces)
            s += p;
        return s;
    }
    std::vector<std::string> pieces;
};

// Runs a complete text through a fresh decoder in one accept call. The count of used bytes is
// dropped, so the text has to end in a line feed: a last line without one would be missing from
// the log.
std::string decode(const std::string& bytes)
{
    LogSink sink;
    Decoder decoder;
    decoder.setMessageSink(&sink);
    decoder.accept(bytes.data(), static_cast<unsigned>(bytes.size()));
    return sink.text();
}

} // namespace

TEST(LegacyBlockCodec, EveryBlockNameOpensItsBlockAndOthersOpenTheUnknownBlock)
{
    // Row 0 is an empty slot, which lets a block's id equal its row; the loop therefore starts at
    // 1.
    ASSERT_EQ(kBlockTags[0].length, 0u);
    for (unsigned id = 1; id < kBlockTagCount; ++id) {
        EXPECT_EQ(kBlockTags[id].id, id);
        // The first line feed ends the block name, the second makes the empty line that closes the
        // block. With no line in between, the block ends empty.
        EXPECT_EQ(decode(std::string(kBlockTags[id].text) + "\n\n"), "start " + std::to_string(id) + "|end empty")
            << kBlockTags[id].text;
    }
    // Case is ignored, but the whole line has to equal the table text: "ack" is block 11, while
    // "ACK:" with an extra colon and "LANGUAGE" without its colon both open block 13.
    EXPECT_EQ(decode("ack\n\n"), "start 11|end empty");
    EXPECT_EQ(decode("ACK:\n\n"), "start 13|end empty");
    EXPECT_EQ(decode("LANGUAGE\n\n"), "start 13|end empty");
    // Keys that are valid in other blocks report nothing inside the unknown block, yet their lines
    // count, so the end is not marked empty.
    EXPECT_EQ(decode("WHATEVER:\nLabel: x\nCurrent language index: 3\n\n"), "start 13|end");
    // Empty lines outside a block are ignored.
    EXPECT_EQ(decode("\n\n  \nNAK\n\n"), "start 12|end empty");
}

TEST(LegacyBlockCodec, KeyTableRowsAreInOrderAndCarryTheirLengths)
{
    // A row's position is its key id, so the order matters as much as the texts. "Model name" is
    // the one entry without a colon. A row added to the table needs its text here at the same
    // position.
    const char* expected[] = {"Version:", "Model name", "Unique ID:", "Label:", "Host name:",
                              "Supported languages:", "Current language index:", "Switching mode:",
                              "Drop picture in picture key:", "Drop chroma key:", "Button led backlight level:",
                              "Is recording:", "Is streaming:", "Interface Count:", "Default Interface:",
                              "Static DNS Servers:", "Current DNS Servers:", "Name:", "Priority:", "MAC Address:",
                              "Dynamic IP:", "Current Addresses:", "Current Gateway:", "Static Addresses:",
                              "Static Gateway:"};
    for (unsigned i = 0; i < kCommandTagCount; ++i) {
        EXPECT_STREQ(kCommandTags[i].text, expected[i]);
        // The stored length leaves out the terminating zero: "Label:" has length 6.
        EXPECT_EQ(kCommandTags[i].length, std::string(expected[i]).size());
        EXPECT_EQ(kCommandTags[i].id, i);
    }
}

TEST(LegacyBlockCodec, KeyLinesOfEachBlockReportTheirValues)
{
    struct Case {
        const char* block;
        const char* line;
        const char* expected; // between start and end
    };
    // Near misses stand beside the hits: "Label :x" fails because of the blank before the colon,
    // "Label:" has no value, and "Version: 1" lacks the second number. A key counts just in its
    // own block, so the language index is ignored in the device block. "Is streaming: 7" becomes
    // 1, and 99999999999 stops at 4294967295, the largest 32-bit unsigned value, instead of
    // wrapping round.
    const Case cases[] = {
        {"PROTOCOL PREAMBLE:", "Version: 1.2", "version 1.2"},
        {"PROTOCOL PREAMBLE:", "Version: 1 . 2", "version 1.2"},
        {"PROTOCOL PREAMBLE:", "Version:3.14", "version 3.14"},
        {"PROTOCOL PREAMBLE:", "Version: 1", ""},
        {"PROTOCOL PREAMBLE:", "Version: x.1", ""},
        {"PROTOCOL PREAMBLE:", "Label: 1.2", ""},
        {"IXOR SWITCHER DEVICE:", "Label: Studio A", "label Studio A"},
        {"IXOR SWITCHER DEVICE:", "label: lower", "label lower"},
        {"IXOR SWITCHER DEVICE:", "LABEL:NoBlank", "label NoBlank"},
        {"IXOR SWITCHER DEVICE:", "Label :x", ""},
        {"IXOR SWITCHER DEVICE:", "Label:", ""},
        {"IXOR SWITCHER DEVICE:", "Unique ID: 00aa11", "uid 00aa11"},
        {"IXOR SWITCHER DEVICE:", "Host name: desk.local", "host desk.local"},
        {"IXOR SWITCHER DEVICE:", "Model name: IXOR", ""},
        {"IXOR SWITCHER DEVICE:", "Current language index: 2", ""},
        {"LANGUAGE:", "Current language index: 2", "index 2"},
        {"LANGUAGE:", "Current language index:", ""},
        {"LANGUAGE:", "Current language index: two", ""},
        {"LANGUAGE:", "Supported languages: en;de;", "languages en;de;"},
        {"LANGUAGE:", "Supported languages:", ""},
        {"LANGUAGE:", "Label: x", ""},
        {"IXOR MINI PANEL SETTINGS:", "Switching mode: 2", "mode 2"},
        {"IXOR MINI PANEL SETTINGS:", "Drop picture in picture key: 1", "dve 1"},
        {"IXOR MINI PANEL SETTINGS:", "Drop chroma key: 0", "chroma 0"},
        {"IXOR MINI PANEL SETTINGS:", "Button led backlight level: 80", "backlight 80"},
        {"IXOR MINI PANEL SETTINGS:", "Is recording: 1", ""},
        {"RECORD AND STREAM:", "Is recording: 1", "recording 1"},
        {"RECORD AND STREAM:", "Is streaming: 0", "streaming 0"},
        {"RECORD AND STREAM:", "Is streaming: 7", "streaming 1"},
        {"NETWORK:", "Interface Count: 2", "interfaces 2"},
        {"NETWORK:", "Default Interface: 0", ""},
        {"NETWORK INTERFACE 0:", "Priority: 5", "priority 0 5"},
        {"NETWORK INTERFACE 1:", "Priority: 6", "priority 1 6"},
        {"NETWORK INTERFACE 1:", "Dynamic IP: 1", ""},
        {"END PRELUDE:", "Label: x", ""},
        {"LANGUAGE:", "Current language index: 99999999999", "index 4294967295"},
    };
    for (const Case& c : cases) {
        // If the name is not in the table, id stays 0 and the case fails, since an unknown name
        // opens block 13 and not block 0.
        unsigned id = 0;
        for (unsigned i = 1; i < kBlockTagCount; ++i)
            if (std::string(kBlockTags[i].text) == c.block)
                id = i;
        // The separator comes along with a value: "start 3|index 2|end" for a line that reports
        // something, "start 3|end" for one that does not.
        const std::string middle = *c.expected ? std::string(c.expected) + "|" : std::string();
        EXPECT_EQ(decode(std::string(c.block) + "\n" + c.line + "\n\n"),
                  "start " + std::to_string(id) + "|" + middle + "end")
            << c.block << " / " << c.line;
    }
}

TEST(LegacyBlockCodec, PartialLinesWaitForTheirLineFeed)
{
    LogSink sink;
    Decoder decoder;
    decoder.setMessageSink(&sink);
    std::string held = "LANGUAGE:\nCurrent lang";
    unsigned used = decoder.accept(held.data(), static_cast<unsigned>(held.size()));
    // "LANGUAGE:" and its line feed make 10 bytes. The 12 bytes of "Current lang" are not used,
    // and the caller has to offer them again.
    EXPECT_EQ(used, 10u);
    EXPECT_EQ(sink.text(), "start 3");
    // The unused tail goes in front of the new bytes. A carriage return before the line feed is
    // not part of the line, so "\r\n" alone is the empty line that closes the block.
    held = held.substr(used) + "uage index: 4\r\n\r\n";
    used = decoder.accept(held.data(), static_cast<unsigned>(held.size()));
    EXPECT_EQ(used, held.size());
    EXPECT_EQ(sink.text(), "start 3|index 4|end");
    // No line feed at all: nothing is used.
    EXPECT_EQ(decoder.accept("PING:", 5), 0u);
    // Bytes fed one at a time parse as a whole.
    LogSink bytewise;
    Decoder slow;
    slow.setMessageSink(&bytewise);
    const std::string text = "IXOR SWITCHER DEVICE:\r\nLabel: Desk\r\n\r\nACK\n\n";
    std::string pending;
    for (char ch : text) {
        pending += ch;
        // accept returns 0 until the line feed arrives, then the length of the whole line. Erasing
        // any other count would lose bytes or parse a line twice.
        pending.erase(0, slow.accept(pending.data(), static_cast<unsigned>(pending.size())));
    }
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(bytewise.text(), "start 2|label Desk|end|start 11|end empty");
}

TEST(LegacyBlockCodec, DecoderWithoutSinkDoesNothingAndScanIntReadsSignedNumbers)
{
    Decoder decoder;
    // Without a sink the bytes still count as used, so a caller that erases what was used does not
    // get stuck.
    EXPECT_EQ(decoder.accept("ACK\n\n", 5), 5u);
    EXPECT_EQ(decoder.currentBlock(), 0u);

    // Reaches scanInt through the normal line cutting: accept finds a line and calls parseLine,
    // and scanInt moves the start of the line past what it read. The rest is taken after the scan
    // to show where it stopped.
    struct Probe : BlockProtocol::DecoderBase {
        void parseLine() override
        {
            int v = 0;
            ok = scanInt(v);
            value = v;
            rest = std::string(line(), lineLength());
        }
        bool ok = false;
        int value = 0;
        std::string rest;
    } probe;
    struct Case {
        const char* line;
        bool ok;
        int value;
        const char* rest;
    };
    // "42 rest" leaves "rest", so the blank after a number is skipped too. A sign without digits
    // fails and leaves the line as it was. 99999999999 is held at 2147483647, the largest 32-bit
    // signed value.
    const Case cases[] = {{"42 rest", true, 42, "rest"}, {"-7", true, -7, ""}, {"+3x", true, 3, "x"},
                          {"-", false, 0, "-"},          {"x1", false, 0, "x1"}, {"99999999999", true, 2147483647, ""}};
    for (const Case& c : cases) {
        const std::string l = std::string(c.line) + "\n";
        probe.accept(l.data(), static_cast<unsigned>(l.size()));
        EXPECT_EQ(probe.ok, c.ok) << c.line;
        // After a failed scan the value is left open; the flag and the untouched line are what is
        // checked.
        if (c.ok) {
            EXPECT_EQ(probe.value, c.value) << c.line;
        }
        EXPECT_EQ(probe.rest, c.rest) << c.line;
    }
}

TEST(LegacyBlockCodec, EncoderWritesEveryCall)
{
    struct Case {
        std::function<void(Encoder&)> call;
        const char* text;
    };
    // Some calls have no text: recording, streaming and the interface count write nothing.
    // interfacePriority drops the interface number, so (1, 4) gives "Priority: 4". The last row
    // uses the table's count as its key, one past the last valid id, and writes nothing.
    const Case cases[] = {
        {[](Encoder& e) { e.protocolVersion(1, 2); }, "Version: 1.2\n"},
        {[](Encoder& e) { e.deviceHostname("desk"); }, "Host name: desk\n"},
        {[](Encoder& e) { e.deviceFriendlyName("Studio"); }, "Label: Studio\n"},
        {[](Encoder& e) { e.deviceUniqueID("0a0b"); }, "Unique ID: 0a0b\n"},
        {[](Encoder& e) { e.supportedLanguages("en;de"); }, "Supported languages: en;de\n"},
        {[](Encoder& e) { e.currentLanguageIndex(3); }, "Current language index: 3\n"},
        {[](Encoder& e) { e.switchingMode(1); }, "Switching mode: 1\n"},
        {[](Encoder& e) { e.dropDveKey(1); }, "Drop picture in picture key: 1\n"},
        {[](Encoder& e) { e.dropChromaKey(0); }, "Drop chroma key: 0\n"},
        {[](Encoder& e) { e.buttonLedBacklightLevel(75); }, "Button led backlight level: 75\n"},
        {[](Encoder& e) { e.interfacePriority(1, 4); }, "Priority: 4\n"},
        {[](Encoder& e) { e.isRecording(true); }, ""},
        {[](Encoder& e) { e.isStreaming(true); }, ""},
        {[](Encoder& e) { e.interfaceCount(2); }, ""},
        {[](Encoder& e) { e.sendCommand(kKeyStaticGateway, std::string("10.0.0.1")); }, "Static Gateway: 10.0.0.1\n"},
        {[](Encoder& e) { e.sendCommand(kKeyName, "eth0"); }, "Name: eth0\n"},
        {[](Encoder& e) { e.sendCommand(kKeyDynamicIp, 1u); }, "Dynamic IP: 1\n"},
        {[](Encoder& e) { e.sendCommand(kCommandTagCount, 1u); }, ""},
    };
    for (const Case& c : cases) {
        Pieces sink;
        // Large enough for the longest case, 22 bytes of block name, 31 of key line and 1 for the
        // empty line, so a block arrives in one piece.
        char buffer[256];
        Encoder encoder;
        encoder.setTextSink(&sink);
        encoder.setBuffer(buffer, sizeof(buffer));
        encoder.startBlock(kBlockSwitcherDevice);
        c.call(encoder);
        encoder.endBlock(false);
        ASSERT_EQ(sink.pieces.size(), 1u);
        EXPECT_EQ(sink.pieces[0], std::string("IXOR SWITCHER DEVICE:\n") + c.text + "\n");
    }

    Pieces sink;
    char buffer[2048];
    Encoder encoder;
    encoder.setTextSink(&sink);
    encoder.setBuffer(buffer, sizeof(buffer));
    // ack, nak and ping write a complete block, name and empty line, and send it without
    // startBlock or endBlock around them.
    encoder.ack();
    encoder.nak();
    encoder.ping();
    encoder.startBlock(kBlockLanguage);
    encoder.currentLanguageIndex(2);
    encoder.endBlock(false);
    EXPECT_EQ(sink.pieces, (std::vector<std::string>{"ACK\n\n", "NAK\n\n", "PING:\n\n",
                                                     "LANGUAGE:\nCurrent language index: 2\n\n"}));
    // Nothing is sent before the block ends; resetBuffer drops what is held.
    encoder.startBlock(kBlockLanguage);
    encoder.resetBuffer();
    // With nothing held, the sink gets no empty piece, so the count stays at 4.
    encoder.sendBuffer();
    EXPECT_EQ(sink.pieces.size(), 4u);
}

TEST(LegacyBlockCodec, SmallBufferSendsEarlyAndCutsWhatCannotFit)
{
    Pieces sink;
    char buffer[40];
    Encoder encoder;
    encoder.setTextSink(&sink);
    encoder.setBuffer(buffer, sizeof(buffer));
    encoder.startBlock(kBlockSwitcherDevice); // 22 bytes
    encoder.deviceFriendlyName("Desk1");      // needs 11 + 8 of 18 free: the name line leaves first
    encoder.endBlock(false);
    // Together the two pieces are 22 + 13 = 35 bytes and would fit into 40. The room asked for
    // before a write is larger than the text finally written, so the name line goes out alone.
    EXPECT_EQ(sink.pieces, (std::vector<std::string>{"IXOR SWITCHER DEVICE:\n", "Label: Desk1\n\n"}));

    sink.pieces.clear();
    encoder.deviceFriendlyName(std::string(100, 'x'));
    encoder.endBlock(false);
    ASSERT_EQ(sink.pieces.size(), 2u);
    // Text may fill 39 of the 40 bytes. "Label: " takes 7, so 32 of the 100 letters are kept and
    // the other 68 are dropped.
    EXPECT_EQ(sink.pieces[0], "Label: " + std::string(39 - 7, 'x'));
    EXPECT_EQ(sink.pieces[1], "\n");

    // advanceBuffer takes a negative or oversize count as the whole free space.
    Pieces raw;
    Encoder other;
    other.setTextSink(&raw);
    // The letters are in place beforehand and advanceBuffer just counts bytes as written, so a
    // piece shows how many were counted.
    char small[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    other.setBuffer(small, sizeof(small));
    other.advanceBuffer(-1);
    other.sendBuffer();
    other.advanceBuffer(100);
    other.sendBuffer();
    other.advanceBuffer(3);
    other.sendBuffer();
    // -1 and 100 both count as 8. The pieces all begin with "a" because sendBuffer puts the write
    // position back to the start.
    EXPECT_EQ(raw.pieces, (std::vector<std::string>{"abcdefgh", "abcdefgh", "abc"}));
}

TEST(LegacyBlockCodec, EncodedBlocksDecodeToTheSameCalls)
{
    // The pieces are joined before decoding, so the round trip does not depend on where the
    // encoder cut them.
    Pieces wire;
    char buffer[2048];
    Encoder encoder;
    encoder.setTextSink(&wire);
    encoder.setBuffer(buffer, sizeof(buffer));
    encoder.startBlock(kBlockPreamble);
    encoder.protocolVersion(1, 0);
    encoder.endBlock(false);
    encoder.startBlock(kBlockSwitcherDevice);
    encoder.deviceFriendlyName("Bühne 1");
    encoder.deviceUniqueID("ab12");
    encoder.endBlock(false);
    encoder.startBlock(kBlockLanguage);
    encoder.supportedLanguages("en;ja;");
    encoder.currentLanguageIndex(1);
    encoder.endBlock(false);
    encoder.startBlock(kBlockEndPrelude);
    // The decoder judges emptiness by the text: no line stands between the name and the empty
    // line, so the log ends in "end empty".
    encoder.endBlock(true);
    EXPECT_EQ(decode(wire.all()), "start 1|version 1.0|end|start 2|label Bühne 1|uid ab12|end|start 3|languages "
                                  "en;ja;|index 1|end|start 9|end empty");
}
