// The Mackie Control map: decode and encode as tables of the surface protocol's bytes, the key
// table against the note layout of the strips, the two-character display and its characters.
#include "MidiMap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Turns a queue into one string so that a whole result compares in a single EXPECT_EQ and a
// failure prints readable bytes. Bytes are parted by a space and messages by " | ", so two
// messages read "B0 4B 30 | B0 4A 31"; an empty queue gives "".
std::string hex(const MidiMessageQueue& q)
{
    std::string out;
    for (const MidiMessage& m : q) {
        if (!out.empty())
            out += " | ";
        for (size_t i = 0; i < m.size(); ++i) {
            // Two hex digits and the terminator need three of the four characters; a byte never
            // prints more than two digits.
            char b[4];
            std::snprintf(b, sizeof b, "%02X", m[i]);
            out += (i ? " " : "") + std::string(b);
        }
    }
    return out;
}

// One decode row. Where decodes is false, fn, channel and value only fill the row: the test
// compares them for decoded messages alone.
struct DecodeCase {
    const char* name;
    MidiMessage message;
    bool decodes;
    MidiControlSurfaceFn fn;
    int channel;
    int value;
};
// GoogleTest finds this overload by argument lookup and prints the row's name in failures instead
// of a dump of the struct's raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, Message)
{
    const DecodeCase& c = GetParam();
    MidiMapMackieControl map;
    // These three starting values occur in no row's expected result, so a decode that writes to
    // its out-parameters and then refuses the message shows up below.
    MidiControlSurfaceFn fn = MidiControlSurfaceFn(99);
    uint8_t channel = 77;
    int16_t value = 1234;
    EXPECT_EQ(map.decode(c.message, fn, channel, value), c.decodes);
    if (c.decodes) {
        EXPECT_EQ(fn, c.fn);
        EXPECT_EQ(channel, c.channel);
        EXPECT_EQ(value, c.value);
    } else {
        // Out-parameters are untouched.
        EXPECT_EQ(int(fn), 99);
        EXPECT_EQ(channel, 77);
        EXPECT_EQ(value, 1234);
    }
}

// For notes the channel is the distance from the start of the row: 0x1B - 0x18 = 3 for select. A
// V-Pot byte above 0x40 is a turn left of 0x40 minus the byte (0x41 gives -1, 0x7F gives -63),
// while 0x40 itself stays +64. A fader is (second data byte * 128 + first) - 8192, so 00 40 is 0
// and 01 40 is 1; a fourth byte is ignored. Releases decode too, with value 0, but only as note-on
// with velocity 0.
INSTANTIATE_TEST_SUITE_P(
    Mackie, Decode,
    ::testing::Values(
        DecodeCase{"empty", {}, false, MidiFnRecArm, 0, 0},
        DecodeCase{"realTime", {0xF8}, false, MidiFnRecArm, 0, 0},
        DecodeCase{"programChange", {0xC0, 0x05}, false, MidiFnRecArm, 0, 0},
        DecodeCase{"truncatedNote", {0x90, 0x08}, false, MidiFnRecArm, 0, 0},
        DecodeCase{"soloPressed", {0x90, 0x08, 0x7F}, true, MidiFnSolo, 0, 1},
        DecodeCase{"soloReleased", {0x90, 0x08, 0x00}, true, MidiFnSolo, 0, 0},
        DecodeCase{"noteOffIsNothing", {0x80, 0x08, 0x00}, false, MidiFnRecArm, 0, 0},
        DecodeCase{"noteOnChannel2IsNothing", {0x91, 0x08, 0x7F}, false, MidiFnRecArm, 0, 0},
        DecodeCase{"recArm0", {0x90, 0x00, 0x7F}, true, MidiFnRecArm, 0, 1},
        DecodeCase{"recArm7", {0x90, 0x07, 0x01}, true, MidiFnRecArm, 7, 1},
        DecodeCase{"solo7", {0x90, 0x0F, 0x7F}, true, MidiFnSolo, 7, 1},
        DecodeCase{"mute0", {0x90, 0x10, 0x7F}, true, MidiFnMute, 0, 1},
        DecodeCase{"mute7", {0x90, 0x17, 0x00}, true, MidiFnMute, 7, 0},
        DecodeCase{"select3", {0x90, 0x1B, 0x7F}, true, MidiFnSelect, 3, 1},
        DecodeCase{"vpotPush5", {0x90, 0x25, 0x7F}, true, MidiFnVPotPush, 5, 1},
        DecodeCase{"vpotPushBeyond", {0x90, 0x28, 0x7F}, false, MidiFnRecArm, 0, 0},
        DecodeCase{"bankLeft", {0x90, 0x2E, 0x7F}, true, MidiFnBank, 0, 1},
        DecodeCase{"bankRightReleased", {0x90, 0x2F, 0x00}, true, MidiFnBank, 1, 0},
        DecodeCase{"vpotLeftOneTick", {0xB0, 0x12, 0x41}, true, MidiFnVPot, 2, -1},
        DecodeCase{"vpot64", {0xB0, 0x12, 0x40}, true, MidiFnVPot, 2, 64},
        DecodeCase{"vpotZero", {0xB0, 0x12, 0x00}, true, MidiFnVPot, 2, 0},
        DecodeCase{"vpotRightOneTick", {0xB0, 0x10, 0x01}, true, MidiFnVPot, 0, 1},
        DecodeCase{"vpotLeft63", {0xB0, 0x17, 0x7F}, true, MidiFnVPot, 7, -63},
        DecodeCase{"vpotControllerBeyond", {0xB0, 0x18, 0x01}, false, MidiFnRecArm, 0, 0},
        DecodeCase{"faderMaster", {0xE8, 0x00, 0x40}, true, MidiFnFader, 8, 0},
        DecodeCase{"faderChannel9", {0xE9, 0x00, 0x40}, false, MidiFnRecArm, 0, 0},
        DecodeCase{"faderBottom", {0xE0, 0x00, 0x00}, true, MidiFnFader, 0, -8192},
        DecodeCase{"faderTop", {0xE0, 0x7F, 0x7F}, true, MidiFnFader, 0, 8191},
        DecodeCase{"faderDataTopBitSet", {0xE0, 0x00, 0x80}, false, MidiFnRecArm, 0, 0},
        DecodeCase{"faderLongMessage", {0xE3, 0x01, 0x40, 0x99}, true, MidiFnFader, 3, 1},
        DecodeCase{"sysex", {0xF0, 0x00, 0x00, 0x66, 0xF7}, false, MidiFnRecArm, 0, 0}),
    [](const ::testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.name); });

// One encode row. appended is the expected return value; refused rows pair false with "", which
// also demands that nothing was left in the queue.
struct EncodeCase {
    const char* name;
    MidiControlSurfaceFn fn;
    int channel;
    int value;
    bool appended;
    const char* bytes;
};
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class Encode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Encode, Update)
{
    const EncodeCase& c = GetParam();
    MidiMapMackieControl map;
    MidiMessageQueue q;
    EXPECT_EQ(map.encode(c.fn, uint8_t(c.channel), int16_t(c.value), q), c.appended);
    EXPECT_EQ(hex(q), c.bytes);
}

// Faders are clamped to 8191 and sent low seven bits first: 8191 + 8192 = 16383 gives 7F 7F. A
// ring shows value + 6, so -5..5 become 01..0B, and values outside that range switch it off with
// 00. A bank number is sent as two ASCII digits, tens to 4B and ones to 4A: 42 gives 34 and 32,
// while 100 and -1 show "00". For LEDs any non-zero value is 7F.
INSTANTIATE_TEST_SUITE_P(
    Mackie, Encode,
    ::testing::Values(
        EncodeCase{"faderTop", MidiFnFader, 3, 8191, true, "E3 7F 7F"},
        EncodeCase{"faderAboveTop", MidiFnFader, 3, 9000, true, "E3 7F 7F"},
        EncodeCase{"faderBottom", MidiFnFader, 3, -8192, true, "E3 00 00"},
        EncodeCase{"faderCentre", MidiFnFader, 8, 0, true, "E8 00 40"},
        EncodeCase{"ringCentre", MidiFnVPot, 1, 0, true, "B0 31 06"},
        EncodeCase{"ringOff", MidiFnVPot, 1, 255, true, "B0 31 00"},
        EncodeCase{"ringLeft", MidiFnVPot, 0, -5, true, "B0 30 01"},
        EncodeCase{"ringRight", MidiFnVPot, 7, 5, true, "B0 37 0B"},
        EncodeCase{"ringBeyondLeft", MidiFnVPot, 7, -6, true, "B0 37 00"},
        EncodeCase{"bank1", MidiFnBank, 0, 1, true, "B0 4B 30 | B0 4A 31"},
        EncodeCase{"bank42", MidiFnBank, 0, 42, true, "B0 4B 34 | B0 4A 32"},
        EncodeCase{"bank99", MidiFnBank, 0, 99, true, "B0 4B 39 | B0 4A 39"},
        EncodeCase{"bank100", MidiFnBank, 0, 100, true, "B0 4B 30 | B0 4A 30"},
        EncodeCase{"bankMinus1", MidiFnBank, 0, -1, true, "B0 4B 30 | B0 4A 30"},
        EncodeCase{"soloOn", MidiFnSolo, 0, 1, true, "90 08 7F"},
        EncodeCase{"soloOffStrip7", MidiFnSolo, 7, 0, true, "90 0F 00"},
        EncodeCase{"muteAnyNonZero", MidiFnMute, 2, -3, true, "90 12 7F"},
        EncodeCase{"select4", MidiFnSelect, 4, 1, true, "90 1C 7F"},
        EncodeCase{"recArm0", MidiFnRecArm, 0, 0, true, "90 00 00"},
        EncodeCase{"vpotPushLed", MidiFnVPotPush, 6, 1, true, "90 26 7F"},
        EncodeCase{"soloChannel8", MidiFnSolo, 8, 1, false, ""},
        EncodeCase{"selectChannel8", MidiFnSelect, 8, 1, false, ""},
        EncodeCase{"function4", MidiControlSurfaceFn(4), 0, 1, false, ""},
        EncodeCase{"unknownFunction", MidiControlSurfaceFn(42), 0, 1, false, ""}),
    [](const ::testing::TestParamInfo<EncodeCase>& i) { return std::string(i.param.name); });

// The key table written out from the strip layout: bank buttons, then five rows of eight notes
// and one row of eight controllers.
TEST(MackieMap, KeyTableIsTheSurfaceLayout)
{
    MidiMapMackieControl map;
    // A key packs the status byte above the first data byte: 0x902E is the message start 90 2E.
    std::map<uint16_t, std::pair<MidiControlSurfaceFn, uint8_t>> expected;
    expected[0x902E] = {MidiFnBank, 0};
    expected[0x902F] = {MidiFnBank, 1};
    const std::pair<uint16_t, MidiControlSurfaceFn> rows[] = {{0x9000, MidiFnRecArm}, {0x9008, MidiFnSolo},
                                                              {0x9010, MidiFnMute},   {0x9018, MidiFnSelect},
                                                              {0x9020, MidiFnVPotPush}, {0xB010, MidiFnVPot}};
    for (const auto& r : rows)
        for (uint8_t i = 0; i < 8; ++i)
            expected[uint16_t(r.first + i)] = {r.second, i};
    // Comparing the whole map catches surplus keys as well as missing or wrong ones.
    EXPECT_EQ(map.keys(), expected);
    // Two bank buttons plus six rows of eight make 50. Faders have no entry here although decode
    // accepts them, on channels 0 to 8: eight inputs and one output.
    EXPECT_EQ(map.keys().size(), 50u);
    EXPECT_EQ(map.mixerInputCount(), 8);
    EXPECT_EQ(map.mixerOutputCount(), 1);
    // Every entry decodes to itself and encodes back to its own key.
    for (const auto& e : map.keys()) {
        MidiControlSurfaceFn fn;
        uint8_t channel;
        int16_t value;
        // The last byte 0x01 suits both kinds of key: a pressed button and a V-Pot tick to the
        // right. The assertion must stop the test on failure, because the three variables start
        // uninitialised and a refused decode leaves them so.
        ASSERT_TRUE(map.decode({uint8_t(e.first >> 8), uint8_t(e.first), 0x01}, fn, channel, value));
        EXPECT_EQ(fn, e.second.first);
        EXPECT_EQ(channel, e.second.second);
        // These two do not come back under their own key: a V-Pot turns in on controllers from
        // 0x10 but its ring is lit from 0x30, and a bank button comes in as a note while the bank
        // goes out as display digits.
        if (fn != MidiFnVPot && fn != MidiFnBank) {
            MidiMessageQueue q;
            ASSERT_TRUE(map.encode(fn, channel, 1, q));
            // The value encoded was 1, yet 0x7F is expected, since a lit LED has just one byte
            // value.
            EXPECT_EQ(q.front(), (MidiMessage{uint8_t(e.first >> 8), uint8_t(e.first), 0x7F}));
        }
    }
}

TEST(MackieMap, NotesAndTheDisplay)
{
    // A note's value is (octave + 1) * 12 + key, with C as 0: As in octave 2 is 3 * 12 + 10 = 46 =
    // 0x2E. The reverse divides by 12: 0x2F = 47 gives 3 remainder 11, so octave 2 and key B.
    EXPECT_EQ(MidiNote(MidiNote::As, 2).value(), 0x2E);
    EXPECT_EQ(MidiNote(MidiNote::C, -1).value(), 0);
    EXPECT_EQ(MidiNote(MidiNote::Gs, 1).value(), 0x20);
    EXPECT_EQ(MidiNote(0x2F).key(), MidiNote::B);
    EXPECT_EQ(MidiNote(0x2F).octave(), 2);
    EXPECT_EQ(MidiNote(5).octave(), -1);
    EXPECT_TRUE(MidiNote(MidiNote::E, 0) == MidiNote(0x10));

    MidiMapMackieControl map;
    // The first character goes to 4B and the second to 4A. A dot takes no place of its own but
    // adds 0x40 to the character before it: "1.2" sends 31 + 40 = 71, then 32. A missing second
    // character is sent as 00, a third is dropped, and an empty text sends nothing.
    const struct {
        const char* text;
        const char* bytes;
    } lcd[] = {
        {"ab", "B0 4B 01 | B0 4A 02"}, {"1.2", "B0 4B 71 | B0 4A 32"}, {"9.", "B0 4B 79 | B0 4A 00"},
        {"12.", "B0 4B 31 | B0 4A 72"}, {" x", "B0 4B 00 | B0 4A 18"}, {"", ""},
        {"Z", "B0 4B 1A | B0 4A 00"},   {"@`", "B0 4B 00 | B0 4A 20"}, {"abc", "B0 4B 01 | B0 4A 02"},
    };
    for (const auto& c : lcd) {
        MidiMessageQueue q;
        map.setLCD(c.text, q);
        EXPECT_EQ(hex(q), c.bytes) << c.text;
    }
    // Letters lose their case and count from 1, punctuation and digits from '!' to '?' keep their
    // ASCII code, and characters the display lacks become 00.
    EXPECT_EQ(map.toMackieChar('a'), 0x01);
    EXPECT_EQ(map.toMackieChar('_'), 0x1F);
    EXPECT_EQ(map.toMackieChar('!'), 0x21);
    EXPECT_EQ(map.toMackieChar('?'), 0x3F);
    EXPECT_EQ(map.toMackieChar('~'), 0x00);
    // Where char is signed this byte is negative, so the conversion has to handle values below
    // zero as well as above the ASCII range.
    EXPECT_EQ(map.toMackieChar(char(0xC3)), 0x00);
}

} // namespace
