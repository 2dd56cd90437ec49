// General and macro-control operations: layouts, parameter names and texts, and the round
// trip record -> texts -> record through both factories, driven by one table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TavOpWrapper.h"
#include "test_support.h"

namespace {

// Built from a count and a character, because a std::string made from the literal "\0" would stop
// at the NUL and be empty. Label and note texts end with it: their length field counts the
// terminator and the text read back keeps it, so "Intro" is expected as six characters.
const std::string kNul(1, '\0');

// A function-local static, built on the first call and shared by later ones. The calls come from
// test bodies, which run after kNul is initialised, so rows can use it. Names and texts in a row
// follow the parameter order, so texts[i] belongs to parameter i.
const std::vector<OpCase> &OpCases()
{
    // A record opens with two little-endian 16-bit words, its whole size in bytes and its id;
    // dashes mark unused bytes. In "08000200 01--E803" the size is 8, the id 2, the block 1 and
    // the input 0x03E8, or 1000, named ColorBars. Row 10 has size 0x18: 4 header bytes, 2 for the
    // index, 4 for the two text lengths, 6 for the label, 5 for the note and 3 unused, which bring
    // it to a multiple of four.
    static const std::vector<OpCase> cases = {
        // General: mix-effect sources and transitions.
        {2, "ProgramInput", "08000200 01--E803", {"mixEffectBlockIndex", "input"}, {"1", "ColorBars"}},
        {3, "PreviewInput", "08000300 03--411F", {"mixEffectBlockIndex", "input"}, {"3", "Auxiliary1"}},
        {4, "CutTransition", "08000400 02------", {"mixEffectBlockIndex"}, {"2"}},
        {5, "AutoTransition", "08000500 FF------", {"mixEffectBlockIndex"}, {"255"}},
        {456, "PreviewFollowsProgramOnNextAutoTransition", "0800C801 03------",
         {"mixEffectBlockIndex"}, {"3"}},
        // Macro flow.
        {6, "MacroUserWait", "04000600", {}, {}},
        {7, "MacroSleep", "08000700 00000180", {"frames"}, {"2147549184"}},
        // Video standard, inputs and outputs.
        {12, "VideoMode", "08000C00 1D00----", {"videoMode"}, {"1080i60"}},
        {26, "DownConvertMode", "08001A00 0200----", {"downConvertMode"}, {"Anamorphic"}},
        {27, "InputVideoPort", "08001B00 05000400", {"input", "videoPort"}, {"Camera5", "SVideo"}},
        {31, "AuxiliaryInput", "08001F00 05001A27", {"auxiliaryIndex", "input"}, {"5", "ME1Program"}},
        {87, "DownConvertedHDVideoMode", "08005700 0C000600",
         {"coreVideoMode", "downConvertedHDVideoMode"}, {"1080p50", "1080i50"}},
        {101, "SDI3GOutputLevel", "08006500 01------", {"level"}, {"B"}},
        {297, "TallyForceSelectionOnSDI", "08002901 010005--", {"input", "forceSelection"},
         {"Camera1", "ForceProgram, ForcePreview"}},
        {443, "AutoVideoMode", "0800BB01 01------", {"enabled"}, {"True"}},
        // Multi-view monitors.
        {32, "MultiViewWindowInput", "08002000 01092923", {"multiViewIndex", "windowIndex", "input"},
         {"1", "9", "MultiView1"}},
        {33, "MultiViewLayout", "08002100 0008----", {"multiViewIndex", "layout"}, {"0", "Quadrant"}},
        {76, "MultiViewVideoMode", "08004C00 1B001C00", {"coreVideoMode", "multiviewVideoMode"},
         {"1080p60", "720p60"}},
        {287, "MultiViewVuMeterEnable", "08001F01 010201--", {"multiviewIndex", "windowIndex", "enable"},
         {"1", "2", "True"}},
        {288, "MultiViewVuMeterOpacity", "08002001 0096----", {"multiviewIndex", "opacityPercent"},
         {"0", "150"}},
        {289, "MultiViewSafeAreaEnable", "08002101 0300----", {"multiviewIndex", "enable"}, {"3", "False"}},
        {290, "MultiViewPgmPvwSwap", "08002201 0101----", {"multiviewIndex", "swapped"}, {"1", "True"}},
        {436, "MultiViewWindowSafeAreaEnable", "0800B401 000F01--",
         {"multiviewIndex", "windowIndex", "enable"}, {"0", "15", "True"}},
        {441, "MultiViewQuadrantLayout", "0800B901 010302--", {"multiViewIndex", "quadrant", "layout"},
         {"1", "BottomRight", "FourWindows"}},
        // Time code.
        {434, "Timecode", "0C00B201 173B3B1D 0101----",
         {"hours", "minutes", "seconds", "frames", "field", "dropFrame"},
         {"23", "59", "59", "29", "1", "True"}},
        {455, "TimecodeMode", "0800C701 01------", {"mode"}, {"TimeOfDay"}},
        // Macro control.
        {1, "LoopMacro", "08000100 01------", {"loop"}, {"True"}},
        {8, "RunMacro", "08000800 6300----", {"macroIndex"}, {"99"}},
        {9, "UserResumeMacro", "04000900", {}, {}},
        {10, "StartRecordMacro", "18000A00 0501 0600 0500 496E74726F00 4F70656E00 ------",
         {"macroIndex", "label", "note"}, {"261", "Intro" + kNul, "Open" + kNul}},
        {11, "StopRecordMacro", "04000B00", {}, {}},
        {19, "StopMacro", "04001300", {}, {}},
        {34, "DeleteMacro", "08002200 1000----", {"macroIndex"}, {"16"}},
        {35, "MacroLabel", "14002300 0200 0B00 43616D20312077696465 00 --", {"macroIndex", "label"},
         {"2", "Cam 1 wide" + kNul}},
        {36, "MacroNote", "10002400 FFFF 0600 436166C3A900 ----", {"macroIndex", "note"},
         {"65535", "Caf\xC3\xA9" + kNul}},
    };
    return cases;
}

TEST(GeneralAndMacroControlOps, TableCoversBothAreas)
{
    std::set<unsigned> ids;
    for (const OpCase &c : OpCases())
        ids.insert(c.id);
    // The sum is 26 general rows and 9 macro control rows. A set drops repeated ids, so copying a
    // row without changing its id leaves the count short. A new operation needs its row and the
    // matching addend raised together.
    EXPECT_EQ(ids.size(), 26u + 9u);
}

TEST(GeneralAndMacroControlOps, RegistryRowsMatchTheLayouts)
{
    CheckRegistryRowsName(OpCases(), [](const OpCase &c, unsigned i) -> uint16_t {
        // The expected flags come from the table itself: a text holding a NUL marks a label or
        // note, which must have bits 0 and 8 set, and other parameters must have neither. Dropping
        // kNul from a row would therefore change the expected flags as well as the expected text.
        return c.texts[i].find('\0') != std::string::npos ? 0x101 : 0;
    });
}

// Received record -> texts: the getters give the table's texts and nothing past the last
// parameter.
TEST(GeneralAndMacroControlOps, ReceivedRecordsReadAsTheirTexts)
{
    CheckReceivedRecordsReadAsTheirTexts(OpCases());
}

// Texts -> new record: created from the profile's texts, byte for byte the received record with
// its unused bytes zero.
TEST(GeneralAndMacroControlOps, TextsCreateTheSameRecord)
{
    // Creation starts from the texts here because a record's size can depend on them. A text
    // setter does not enlarge its field: a label whose length field is 0 refuses even the empty
    // text, as the step table below shows, so the lengths have to be right before anything is set.
    CheckTextsCreateTheSameRecord(OpCases(), OpTexts::FromProfile);
}

// The setters write their own fields only: over a record whose fields hold other values they
// restore the received record and leave its unused bytes and length fields alone.
TEST(GeneralAndMacroControlOps, SettersTouchOnlyTheirFields)
{
    for (const OpCase &c : OpCases()) {
        std::vector<bool> pad;
        const Bytes record = MarkedHex(c.record, 0xAA, &pad);
        const TavOpInfo &info = *TavOpGetInfo(c.id);
        // Length fields keep their received values, since the text setters take the room for a
        // text from them. Overwritten with the fill value, a length would read 0x5555, or 21845
        // bytes, far more than these records hold.
        const std::set<size_t> lengthBytes = LengthFieldBytes(info);
        Bytes scrambled = record;
        // Starting at byte 4 keeps the size and id words, which tell the parser what the record
        // is. The fill 0x55 differs from the 0xAA used for unused bytes, so a mismatch shows
        // whether a field was left unwritten or an unused byte was hit.
        for (size_t b = 4; b < scrambled.size(); ++b) {
            if (!pad[b] && !lengthBytes.count(b))
                scrambled[b] = 0x55;
        }
        std::unique_ptr<TavOpWrapper> w(TavOpWrapperParse(
            static_cast<unsigned>(scrambled.size()), MallocBytes(scrambled), true));
        // A failed ASSERT leaves the whole test, so the rows after a record that does not parse
        // are not tried; the lines below dereference the wrapper and could not run without it.
        ASSERT_NE(w, nullptr) << c.name;
        for (unsigned i = 0; i < c.texts.size(); ++i)
            EXPECT_TRUE(w->setParameterValue(i, ProfileText(c.texts[i]))) << c.name << " #" << i;
        // One comparison after the last setter covers the whole record. A field byte that was
        // skipped still holds 0x55, and a write that spills into unused bytes replaces their 0xAA.
        EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(record)) << c.name;
    }
}

// Behaviour particular to single operations.
struct StepCase {
    // The complete record in hex, header included. Bytes that a step should not touch are mostly
    // given as AA, so a stray write is visible in the comparison.
    const char *record;
    enum { Get, Set } kind;
    unsigned index;
    std::string text; // Set: the input; Get: the expected output
    // The value the getter or setter must return. A refused Get row also expects an empty text.
    bool ok;
    // Get rows give nullptr, as the loop does not read it for them. The refused Set rows in this
    // table repeat the starting record, because a refusal must leave it as it was.
    const char *after; // Set: the record afterwards
};

// Numbers are cut to the width of their field: "300" is 0x012C and stores 2C in a byte, "65537"
// stores 1 in 16 bits, and "70000" is 0x11170 and stores 0x1170. The 32-bit frame count takes
// "4294967295" but refuses "4294967296" instead of wrapping.
TEST(GeneralAndMacroControlOps, OperationSpecificCases)
{
    // Names match by exact spelling, so "pal" is refused where "PAL" reads back. Switches differ:
    // "True" stores 1, while "true" is accepted and stores 0. A text needs room for its NUL: a
    // label length of 6 takes "ABCDE" but refuses "ABCDEF", which needs 7 bytes. A text field of
    // length 0 reads as empty with success, yet cannot be set.
    const StepCase cases[] = {
        {"08000C00 00000000", StepCase::Get, 0, "NTSC", true, nullptr},
        {"08000C00 01000000", StepCase::Get, 0, "PAL", true, nullptr},
        {"08000C00 1E000000", StepCase::Get, 0, "", false, nullptr},
        {"08000C00 AAAAAAAA", StepCase::Set, 0, "pal", false, "08000C00 AAAAAAAA"},
        {"08000200 AAAAAAAA", StepCase::Set, 0, "300", true, "08000200 2CAAAAAA"},
        {"08000200 AAAAAAAA", StepCase::Set, 1, "Camera41", false, "08000200 AAAAAAAA"},
        {"08000200 00007217", StepCase::Get, 1, "", false, nullptr},
        {"08001F00 AAAAAAAA", StepCase::Set, 0, "65537", true, "08001F00 0100AAAA"},
        {"08001B00 AAAAAAAA", StepCase::Set, 1, "SDI", true, "08001B00 AAAA0000"},
        {"08001B00 AAAAAAAA", StepCase::Set, 1, "SVideo", true, "08001B00 AAAA0400"},
        {"08001B00 01000500", StepCase::Get, 1, "", false, nullptr},
        {"08006500 AAAAAAAA", StepCase::Set, 0, "A", true, "08006500 00AAAAAA"},
        {"08006500 AAAAAAAA", StepCase::Set, 0, "C", false, "08006500 AAAAAAAA"},
        {"08006500 AAAAAAAA", StepCase::Set, 0, "a", false, "08006500 AAAAAAAA"},
        {"08006500 02000000", StepCase::Get, 0, "", false, nullptr},
        {"08002100 AAAAAAAA", StepCase::Set, 1, "Quadrant", true, "08002100 AA08AAAA"},
        {"08002100 00090000", StepCase::Get, 1, "", false, nullptr},
        {"0800B901 AAAAAAAA", StepCase::Set, 2, "OneWindow", true, "0800B901 AAAA01AA"},
        {"0800B901 00000000", StepCase::Get, 2, "", false, nullptr},
        {"0800B901 00040100", StepCase::Get, 1, "", false, nullptr},
        {"08002901 0100FF00", StepCase::Get, 1, "ForceProgram, ProgramOn, ForcePreview, PreviewOn", true,
         nullptr},
        {"08002901 01001000", StepCase::Get, 1, "", true, nullptr},
        {"08002901 AAAAAAAA", StepCase::Set, 1, "PreviewOn ,ForceProgram", true, "08002901 AAAA09AA"},
        {"0C00B201 00000000 00000000", StepCase::Get, 6, "", false, nullptr},
        {"0C00B201 AAAAAAAA AAAAAAAA", StepCase::Set, 6, "1", false, "0C00B201 AAAAAAAA AAAAAAAA"},
        {"0C00B201 AAAAAAAA AAAAAAAA", StepCase::Set, 3, "25", true, "0C00B201 AAAAAA19 AAAAAAAA"},
        {"0C00B201 AAAAAAAA AAAAAAAA", StepCase::Set, 0, "256", true, "0C00B201 00AAAAAA AAAAAAAA"},
        {"0800C701 02000000", StepCase::Get, 0, "", false, nullptr},
        {"08000700 AAAAAAAA", StepCase::Set, 0, "4294967295", true, "08000700 FFFFFFFF"},
        {"08000700 AAAAAAAA", StepCase::Set, 0, "4294967296", false, "08000700 AAAAAAAA"},
        {"04000600", StepCase::Get, 0, "", false, nullptr},
        {"04000600", StepCase::Set, 0, "", false, "04000600"},
        {"08001F01 AAAAAAAA", StepCase::Set, 2, "True", true, "08001F01 AAAA01AA"},
        {"08001F01 AAAAAAAA", StepCase::Set, 2, "true", true, "08001F01 AAAA00AA"},
        {"08002001 AAAAAAAA", StepCase::Set, 1, "-1", true, "08002001 AAFFAAAA"},
        // Macro control.
        {"08000100 02000000", StepCase::Get, 0, "True", true, nullptr},
        {"08000100 02AAAAAA", StepCase::Set, 0, "true", true, "08000100 00AAAAAA"},
        {"08000800 AAAAAAAA", StepCase::Set, 0, "70000", true, "08000800 7011AAAA"},
        {"08000800 AAAAAAAA", StepCase::Set, 0, "-1", true, "08000800 FFFFAAAA"},
        {"08000800 0500AAAA", StepCase::Set, 0, "abc", false, "08000800 0500AAAA"},
        {"08000800 0500AAAA", StepCase::Get, 1, "", false, nullptr},
        {"08002200 0500AAAA", StepCase::Set, 0, "65536", true, "08002200 0000AAAA"},
        {"04001300", StepCase::Get, 0, "", false, nullptr},
        {"04000B00", StepCase::Set, 0, "x", false, "04000B00"},
        {"04000900", StepCase::Get, 0, "", false, nullptr},
        {"14000A00 00000600 0100AAAA AAAAAAAA AAAAAAAA", StepCase::Set, 1, "ABCDE", true,
         "14000A00 00000600 01004142 43444500 AAAAAAAA"},
        {"14000A00 00000600 0100AAAA AAAAAAAA AAAAAAAA", StepCase::Set, 1, "ABCDEF", false,
         "14000A00 00000600 0100AAAA AAAAAAAA AAAAAAAA"},
        {"14000A00 00000600 0100AAAA AAAAAAAA AAAAAAAA", StepCase::Set, 2, "", true,
         "14000A00 00000600 0100AAAA AAAAAAAA 00AAAAAA"},
        {"14000A00 00000600 0100AAAA AAAAAAAA AAAAAAAA", StepCase::Set, 2, "x", false,
         "14000A00 00000600 0100AAAA AAAAAAAA AAAAAAAA"},
        {"14000A00 00000600 01004142 43444500 AAAAAAAA", StepCase::Get, 1, "ABCDE" + kNul, true, nullptr},
        {"08002300 00000000", StepCase::Get, 1, "", true, nullptr},
        {"08002300 00000000", StepCase::Set, 1, "", false, "08002300 00000000"},
        // A shorter label over a longer one keeps the old bytes after its NUL, and reads them.
        {"0C002400 00000400 41424300", StepCase::Set, 1, "Z", true, "0C002400 00000400 5A004300"},
        {"0C002400 00000400 5A004300", StepCase::Get, 1, "Z" + kNul + "C" + kNul, true, nullptr},
    };
    for (const StepCase &c : cases) {
        const Bytes record = Hex(c.record);
        std::unique_ptr<TavOpWrapper> w(
            TavOpWrapperParse(static_cast<unsigned>(record.size()), MallocBytes(record), true));
        ASSERT_NE(w, nullptr) << c.record;
        if (c.kind == StepCase::Get) {
            // The output starts with a value no row expects. A refused getter has to clear it,
            // since those rows compare with the empty text; one that returned false and left the
            // string alone would fail on "stale".
            std::string out = "stale";
            EXPECT_EQ(w->getParameterValue(c.index, out), c.ok) << c.record << " #" << c.index;
            EXPECT_EQ(out, c.text) << c.record << " #" << c.index;
            EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(record));
        } else {
            EXPECT_EQ(w->setParameterValue(c.index, c.text), c.ok) << c.record << " \"" << c.text << "\"";
            // Compared after refused sets too, so a setter that returns false after writing part
            // of its field is caught.
            EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(Hex(c.after))) << c.record << " \"" << c.text << "\"";
        }
    }
}

} // namespace
