// Wire bytes of the input, multiview, clock, mix-effect, transition, downstream key, fade,
// media player and Tessara messages built with the message classes, pinned byte for byte.
#include "RecordingDelegates.h"
#include "TyvClientAtomParser.h"
#include "TyvServerAtomParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Wire = std::vector<uint8_t>;

template <class A, class... Args>
Wire Build(const std::function<void(A*)>& fill, Args... args)
{
    TyvOutgoingAtom<A> out(args...);
    EXPECT_TRUE(out.IsValid());
    if (!out.IsValid())
        return {};
    fill(out.Get());
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.PrepareForNetwork());
    return Wire(p, p + out.GetSize());
}

struct WireCase {
    const char* name;
    Wire atom;
    size_t size;
    std::map<size_t, uint8_t> nonZero; // every body byte not listed must be 0
};

void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }

class VideoMessageWire : public ::testing::TestWithParam<WireCase> {};

TEST_P(VideoMessageWire, BodyHoldsExactlyTheChangedFieldAndTheKeys)
{
    const WireCase& c = GetParam();
    ASSERT_EQ(c.atom.size(), c.size);
    EXPECT_EQ(c.atom[0], c.size >> 8);
    EXPECT_EQ(c.atom[1], c.size & 0xFF);
    for (size_t i = 8; i < c.atom.size(); ++i) {
        auto it = c.nonZero.find(i);
        EXPECT_EQ(c.atom[i], it == c.nonZero.end() ? 0 : it->second) << c.name << " offset " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, VideoMessageWire,
    ::testing::Values(
        // Vertical wipe offset 0.5 on block 1.
        WireCase{"CTWp", Build<TyvAtomChangeTransitionWipeProperties>([](auto* a) {
                     a->Set_me_index(1);
                     a->Set_offset_y(5000);
                 }, 0x0080),
                 28, {{9, 0x80}, {10, 1}, {24, 0x13}, {25, 0x88}}},
        WireCase{"CTDv", Build<TyvAtomChangeTransitionDVEProperties>([](auto* a) { a->Set_flip_flop(1); }, 0x0800),
                 28, {{8, 0x08}, {26, 1}}},
        WireCase{"CTSt", Build<TyvAtomChangeTransitionStingerProperties>([](auto* a) { a->Set_mix_rate(300); }, 0x0100),
                 28, {{8, 0x01}, {26, 0x01}, {27, 0x2C}}},
        WireCase{"CTDp", Build<TyvAtomChangeTransitionDipProperties>([](auto* a) {
                     a->Set_me_index(2);
                     a->Set_input_id(0x1234);
                 }, 0x02),
                 16, {{8, 2}, {9, 2}, {12, 0x12}, {13, 0x34}}},
        WireCase{"CTTp", Build<TyvAtomChangeTransitionNext>([](auto* a) { a->Set_next_selection(0x1F); }, 0x02),
                 12, {{8, 2}, {11, 0x1F}}},
        WireCase{"CTPs", Build<TyvAtomChangeTransitionPosition>([](auto* a) { a->Set_position(10000); }),
                 12, {{10, 0x27}, {11, 0x10}}},
        WireCase{"DCPC", Build<TyvAtomChangeDisplayClockProperties>([](auto* a) { a->Set_position_y(-9000); }, 0x0010),
                 36, {{9, 0x10}, {18, 0xDC}, {19, 0xD8}}},
        WireCase{"DCPC frames", Build<TyvAtomChangeDisplayClockProperties>([](auto* a) {
                     a->Set_start_time_frames(0x01020304);
                     a->Set_clock_mode(2);
                 }, 0x0180),
                 36, {{8, 0x01}, {9, 0x80}, {28, 1}, {29, 2}, {30, 3}, {31, 4}, {32, 2}}},
        WireCase{"CClV", Build<TyvAtomChangeColourSourceValue>([](auto* a) {
                     a->Set_colour_index(1);
                     a->Set_hue(100);
                 }, 0x01),
                 16, {{8, 1}, {9, 1}, {11, 100}}},
        WireCase{"CAuS", Build<TyvAtomChangeAuxSource>([](auto* a) {
                     a->Set_aux_index(3);
                     a->Set_input_id(10010);
                 }, 0x01),
                 12, {{8, 1}, {9, 3}, {10, 0x27}, {11, 0x1A}}},
        WireCase{"CMvP", Build<TyvAtomChangeMultiViewProperties>([](auto* a) { a->Set_program_preview_swapped(1); }, 0x02),
                 12, {{8, 2}, {11, 1}}},
        WireCase{"CDsG", Build<TyvAtomChangeDskShapedClipGain>([](auto* a) { a->Set_clip(1000); }, 0x02),
                 20, {{8, 2}, {12, 0x03}, {13, 0xE8}}},
        WireCase{"CDsM", Build<TyvAtomChangeDskMask>([](auto* a) { a->Set_mask_left(-2); }, 0x08),
                 20, {{8, 8}, {16, 0xFF}, {17, 0xFE}}},
        WireCase{"DDsA", Build<TyvAtomDoDskAuto>([](auto* a) { a->Set_dsk_index(1); }, 0x00), 12, {{9, 1}}},
        WireCase{"FtbC", Build<TyvAtomChangeFtbParameters>([](auto* a) { a->Set_rate(25); }, 0x01),
                 12, {{8, 1}, {10, 25}}},
        WireCase{"MPSS clip 2", Build<TyvAtomMediaPlayerSetSource>([](auto* a) {
                     a->Set_source_type(2);
                     a->Set_clip_index(2);
                 }, 0x05),
                 16, {{8, 5}, {10, 2}, {12, 2}}},
        WireCase{"SCPS", Build<TyvAtomSetMediaPlayerClipPlayStatus>([](auto* a) { a->Set_clip_frame(65535); }, 0x08),
                 16, {{8, 8}, {14, 0xFF}, {15, 0xFF}}},
        WireCase{"CSBP", Build<TyvAtomChangeTessaraBoxParameters>([](auto* a) {
                     a->Set_box_index(3);
                     a->Set_position_x(-4800);
                 }, 0x0004),
                 32, {{9, 4}, {11, 3}, {16, 0xED}, {17, 0x40}}},
        WireCase{"CSBP crop reset", Build<TyvAtomChangeTessaraBoxParameters>([](auto*) {}, 0x03C0),
                 32, {{8, 0x03}, {9, 0xC0}}},
        WireCase{"CSBd", Build<TyvAtomChangeTessaraBorderParameters>([](auto* a) { a->Set_light_source_altitude(99); }, 0x1000),
                 32, {{8, 0x10}, {30, 99}}},
        WireCase{"SCTR", Build<TyvAtomStreamingControl>([](auto* a) { a->Set_argument(0x00010203); }),
                 16, {{13, 1}, {14, 2}, {15, 3}}},
        WireCase{"MPfe empty", Build<TyvAtomMediaPlayerImageFrameEntry>([](auto*) {}, 0), 32, {}},
        WireCase{"MPfe 5", Build<TyvAtomMediaPlayerImageFrameEntry>([](auto* a) { std::memcpy(a->GetPtr_name(), "Intro", 5); }, 5),
                 40, {{31, 5}, {32, 'I'}, {33, 'n'}, {34, 't'}, {35, 'r'}, {36, 'o'}}},
        WireCase{"MPfM 3 hashes", Build<TyvAtomMediaPlayerImageFrameMultiEntry>([](auto* a) { a->Set_first_index(7); }, 48),
                 64, {{11, 7}, {13, 48}}}),
    [](const ::testing::TestParamInfo<WireCase>& info) {
        std::string s;
        for (const char* p = info.param.name; *p; ++p)
            s += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return s;
    });

TEST(VideoMessageText, InputNameOfTwentyCharactersHasNoTerminator)
{
    Wire atom = Build<TyvAtomChangeInputProperties>([](auto* a) {
        a->Set_input_id(5);
        a->SetString_label("ABCDEFGHIJKLMNOPQRSTUVWXY");
    }, 0x01);
    ASSERT_EQ(atom.size(), 40u);
    EXPECT_EQ(atom[8], 1);
    EXPECT_EQ(std::string(atom.begin() + 12, atom.begin() + 32), "ABCDEFGHIJKLMNOPQRST");
    for (size_t i = 32; i < 40; ++i)
        EXPECT_EQ(atom[i], 0) << "short name and port type stay zero";
}

Wire Raw(size_t size, const char* code, const Wire& body)
{
    Wire a(size, 0);
    a[0] = uint8_t(size >> 8);
    a[1] = uint8_t(size);
    std::memcpy(a.data() + 4, code, 4);
    for (size_t i = 0; i < body.size() && 8 + i < size; ++i)
        a[8 + i] = body[i];
    return a;
}

std::string ParseClient(Wire atom)
{
    RecordingClientDelegate d;
    TyvClientAtomParser(&d, nullptr, uint16_t(atom.size()), atom.data());
    return d.calls.size() == 1 ? d.calls[0].handler : "none";
}

TEST(VideoMessageParse, SizeRulesOfTheStateMessages)
{
    EXPECT_EQ(ParseClient(Raw(16, "PrvI", {0, 0, 0, 2, 1})), "PreviewInputSelection");
    EXPECT_EQ(ParseClient(Raw(12, "PrvI", {0, 0, 0, 2})), "corrupt");
    EXPECT_EQ(ParseClient(Raw(44, "InPr", {0, 1})), "InputProperties");
    EXPECT_EQ(ParseClient(Raw(40, "InPr", {0, 1})), "corrupt");
    // "MPfe": at least 32, and the name must end within the size.
    EXPECT_EQ(ParseClient(Raw(32, "MPfe", {})), "MediaPlayerImageFrameEntry");
    Wire named = Raw(40, "MPfe", {});
    named[31] = 8;
    EXPECT_EQ(ParseClient(named), "MediaPlayerImageFrameEntry");
    named[31] = 9;
    EXPECT_EQ(ParseClient(named), "corrupt");
    EXPECT_EQ(ParseClient(Raw(28, "MPfe", {})), "corrupt");
    Wire hashes = Raw(30, "MPfM", {1, 1, 0, 0, 0, 16});
    EXPECT_EQ(ParseClient(hashes), "MediaPlayerImageFrameMultiEntry");
    hashes[13] = 17;
    EXPECT_EQ(ParseClient(hashes), "corrupt");
    // Codes of both directions reach the client parser too.
    EXPECT_EQ(ParseClient(Raw(12, "SSCs", {1})), "TessaraCascade");
    EXPECT_EQ(ParseClient(Raw(12, "SaMw", {0, 1, 1})), "MultiViewSafeArea");
}

TEST(VideoMessageParse, ClockTimeBytesAndSignedFieldsInHostOrder)
{
    Wire dstv = Raw(16, "DSTV", {2, 23, 59, 58, 24});
    RecordingClientDelegate d;
    TyvClientAtomParser(&d, nullptr, 16, dstv.data());
    auto* t = reinterpret_cast<TyvAtomDisplayClockTime*>(dstv.data());
    EXPECT_EQ(t->Get_clock_index(), 2);
    EXPECT_EQ(t->Get_hours(), 23);
    EXPECT_EQ(t->Get_frames(), 24);

    Wire dskp = Raw(28, "DskP", {1, 1, 25, 0, 0x03, 0xE8, 0, 0, 0, 1, 0xDC, 0xD8});
    TyvClientAtomParser(&d, nullptr, 28, dskp.data());
    auto* p = reinterpret_cast<TyvAtomDskConfigParameters*>(dskp.data());
    EXPECT_EQ(p->Get_rate(), 25);
    EXPECT_EQ(p->Get_clip(), 1000);
    EXPECT_EQ(p->Get_mask_top(), -9000);
}

TEST(VideoMessageParse, ServerSideKnowsTheCommands)
{
    const char* commands[] = {"CInL", "RInL", "CMvP", "CMvI", "VuMS", "CAuS", "CClV", "DSTR", "DCSC",
                              "CPvI", "CTTp", "CTPr", "CTPs", "CTMx", "CTDp", "CTWp", "STWV", "CTDv",
                              "CTSt", "DCut", "DAut", "DAu2", "CDsF", "CDsC", "CDsT", "CDsR", "CDsG",
                              "CDsM", "CDsL", "DDsA", "FtbC", "FtbA", "FCut", "MPSS", "CMPS", "CMPA",
                              "CMPC", "CSTL", "SMPA", "SMPC", "SMPS", "SCPS", "CSSc", "CSBd", "CSBP",
                              "SSBV", "SCTR", "SSCs", "SaMw", "VuMo"};
    for (const char* code : commands) {
        const TyvAtomDesc* desc = TyvFindAtomDesc(uint32_t(TyvLoadBigEndian(reinterpret_cast<const uint8_t*>(code), 4)));
        ASSERT_NE(desc, nullptr) << code;
        EXPECT_NE(desc->direction & kTyvToSwitcher, 0) << code;
        Wire atom = Raw(desc->fixedSize, code, {});
        RecordingServerDelegate d;
        TyvServerAtomParser(&d, nullptr, uint16_t(atom.size()), atom.data());
        ASSERT_EQ(d.calls.size(), 1u) << code;
        EXPECT_EQ(d.calls[0].handler, desc->name) << code;
    }
}

} // namespace
