// Upstream keyer operations: every record layout, parameter name and text, checked through
// both factories by one table, then the behaviour particular to single operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TavOpWrapper.h"
#include "test_support.h"

namespace {

// One operation: its size, the record after the header in hex where "--" marks a byte that
// belongs to no parameter, the parameter names after the keyer address and the texts of all
// parameters for that record.
struct KeyCase {
    uint16_t id;
    const char *name;
    // Size in bytes of the whole record with its four-byte header, so 8 goes with four body bytes
    // and 12 with eight.
    uint16_t size;
    // Bytes in record order, low byte first within a field; blanks separate groups for the reader
    // and are dropped by CaseRecord.
    const char *body;
    std::vector<std::string> params; // after "mixEffectBlockIndex" and "keyIndex"
    std::vector<std::string> texts;  // all parameters, the address included
};

// Builds the table on the first call and hands out the same object afterwards, so the tests share
// it and must not expect a copy. Each row is self-contained: body and texts describe the same
// values, which lets one row serve for reading, for creating and for setting. An operation added
// to the area needs a row here, its id in KeyerIds and new figures in the count test.
const std::vector<KeyCase> &KeyCases()
{
    // How a row reads: LumaKeyClip has the body 0001 ---- 00800000, that is block 0, key 1, two
    // unused bytes that bring the value to offset 8, and the word 0x00008000. As a 16.16 number
    // this is 32768 / 65536, hence the text "0.5". Negative values are two's complement: 0080FFFF
    // is 0xFFFF8000, or -0.5. Texts have six significant digits, so 0x3333, which is 13107 /
    // 65536, reads "0.199997". Plain integers work the same way: 3412 is 0x1234, or 4660.
    static const std::vector<KeyCase> cases = {
        // Key inputs, type, on-air, masks and luma key.
        {37, "KeyCutInput", 8, "0001 0100", {"input"}, {"0", "1", "Camera1"}},
        {38, "KeyFillInput", 8, "0102 2427", {"input"}, {"1", "2", "ME2Program"}},
        {39, "KeyOnAir", 8, "0203 01--", {"onAir"}, {"2", "3", "True"}},
        {40, "KeyType", 8, "0300 02--", {"type"}, {"3", "0", "Pattern"}},
        {41, "LumaKeyClip", 12, "0001 ---- 00800000", {"clip"}, {"0", "1", "0.5"}},
        {42, "LumaKeyGain", 12, "0102 ---- 00800C00", {"gain"}, {"1", "2", "12.5"}},
        {43, "KeyFlyEnable", 8, "0203 00--", {"enable"}, {"2", "3", "False"}},
        {44, "LumaKeyInvert", 8, "0300 01--", {"invert"}, {"3", "0", "True"}},
        {45, "LumaKeyPreMultiply", 8, "0001 01--", {"preMultiply"}, {"0", "1", "True"}},
        {47, "KeyMaskEnable", 8, "0102 01--", {"enable"}, {"1", "2", "True"}},
        {48, "KeyMaskTop", 12, "0203 ---- 0080FFFF", {"top"}, {"2", "3", "-0.5"}},
        {49, "KeyMaskBottom", 12, "0300 ---- 00C0FDFF", {"bottom"}, {"3", "0", "-2.25"}},
        {50, "KeyMaskLeft", 12, "0001 ---- 01000000", {"left"}, {"0", "1", "1.52588e-05"}},
        {51, "KeyMaskRight", 12, "0102 ---- 33330000", {"right"}, {"1", "2", "0.199997"}},
        {261, "ToggleKeyMaskEnable", 8, "0203 ----", {}, {"2", "3"}},
        {262, "ToggleKeyOnAir", 8, "0300 ----", {}, {"3", "0"}},
        {263, "ToggleLumaKeyInvert", 8, "0001 ----", {}, {"0", "1"}},
        {445, "KeyTypeFillInput", 12, "0102 03-- 4F1F ----", {"keyType", "input"},
         {"1", "2", "DVE", "Auxiliary15"}},
        {468, "DelayKeyOnAir", 8, "0203 3412", {"delayFrameCount"}, {"2", "3", "4660"}},

        // Chroma key.
        {59, "ChromaKeyClip", 12, "0001 ---- 00800000", {"clip"}, {"0", "1", "0.5"}},
        {60, "ChromaKeyGain", 12, "0102 ---- 00000100", {"gain"}, {"1", "2", "1"}},
        {61, "ChromaKeyHue", 12, "0203 ---- 0000A6FF", {"hue"}, {"2", "3", "-90"}},
        {62, "ChromaKeyLift", 12, "0300 ---- 00C0FFFF", {"lift"}, {"3", "0", "-0.25"}},
        {63, "ChromaKeyNarrow", 8, "0001 01--", {"narrow"}, {"0", "1", "True"}},
        // Advanced chroma key.
        {300, "AdvancedChromaKeyForegroundLevel", 12, "0102 ---- 00800C00", {"foregroundLevel"},
         {"1", "2", "12.5"}},
        {301, "AdvancedChromaKeyBackgroundLevel", 12, "0203 ---- 00000080", {"backgroundLevel"},
         {"2", "3", "-32768"}},
        {302, "AdvancedChromaKeyKeyEdge", 12, "0300 ---- 00000C00", {"keyEdge"}, {"3", "0", "12"}},
        {303, "AdvancedChromaKeySpillSuppress", 12, "0001 ---- 33330000", {"spillSuppress"},
         {"0", "1", "0.199997"}},
        {304, "AdvancedChromaKeyFlareSuppress", 12, "0102 ---- 01000000", {"flareSuppress"},
         {"1", "2", "1.52588e-05"}},
        {305, "AdvancedChromaKeyForegroundBrightness", 12, "0203 ---- FFFFFFFF",
         {"foregroundBrightness"}, {"2", "3", "-1.52588e-05"}},
        {306, "AdvancedChromaKeyForegroundContrast", 12, "0300 ---- 00800100",
         {"foregroundContrast"}, {"3", "0", "1.5"}},
        {307, "AdvancedChromaKeyForegroundColour", 12, "0001 ---- 00000A00", {"foregroundColour"},
         {"0", "1", "10"}},
        {308, "AdvancedChromaKeyForegroundRed", 12, "0102 ---- 07000000", {"foregroundRed"},
         {"1", "2", "0.000106812"}},
        {309, "AdvancedChromaKeyForegroundGreen", 12, "0203 ---- 00400000", {"foregroundGreen"},
         {"2", "3", "0.25"}},
        {310, "AdvancedChromaKeyForegroundBlue", 12, "0300 ---- 00E0FFFF", {"foregroundBlue"},
         {"3", "0", "-0.125"}},
        {311, "AdvancedChromaKeySamplingModeEnabled", 8, "0001 01--", {"enabled"},
         {"0", "1", "True"}},
        {312, "AdvancedChromaKeyPreviewEnabled", 8, "0102 00--", {"enabled"}, {"1", "2", "False"}},
        {313, "AdvancedChromaKeyCursorXPosition", 12, "0203 ---- 00800400", {"xPosition"},
         {"2", "3", "4.5"}},
        {314, "AdvancedChromaKeyCursorYPosition", 12, "0300 ---- 0080FBFF", {"yPosition"},
         {"3", "0", "-4.5"}},
        {315, "AdvancedChromaKeyCursorSize", 12, "0001 ---- 00200000", {"size"}, {"0", "1", "0.125"}},
        {316, "AdvancedChromaKeyCursorXPositionOffset", 12, "0102 ---- 00C0FFFF",
         {"xPositionOffset"}, {"1", "2", "-0.25"}},
        {317, "AdvancedChromaKeyCursorYPositionOffset", 12, "0203 ---- 0000FFFF",
         {"yPositionOffset"}, {"2", "3", "-1"}},
        {318, "AdvancedChromaKeyCursorSizeOffset", 12, "0300 ---- 00000200", {"sizeOffset"},
         {"3", "0", "2"}},
        {319, "AdvancedChromaKeySampledColourY", 12, "0001 ---- 9A190000", {"y"},
         {"0", "1", "0.100006"}},
        {320, "AdvancedChromaKeySampledColourCb", 12, "0102 ---- 66E6FFFF", {"cb"},
         {"1", "2", "-0.100006"}},
        {321, "AdvancedChromaKeySampledColourCr", 12, "0203 ---- 00800200", {"cr"},
         {"2", "3", "2.5"}},
        {322, "AdvancedChromaKeyReset", 8, "0300 0500", {"reset"},
         {"3", "0", "KeyAdjustments, ColourAdjustments"}},

        // Pattern key.
        {46, "PatternKeyInvert", 8, "0102 01--", {"invert"}, {"1", "2", "True"}},
        {64, "PatternKeyPattern", 8, "0203 0700", {"pattern"}, {"2", "3", "CircleIris"}},
        {65, "PatternKeySize", 12, "0100 ---- 00800C00", {"size"}, {"1", "0", "12.5"}},
        {66, "PatternKeySoftness", 12, "0001 ---- 00400000", {"softness"}, {"0", "1", "0.25"}},
        {67, "PatternKeyXPosition", 12, "0102 ---- 00C0FDFF", {"xPosition"}, {"1", "2", "-2.25"}},
        {68, "PatternKeyYPosition", 12, "0203 ---- 00800100", {"yPosition"}, {"2", "3", "1.5"}},
        {69, "PatternKeySymmetry", 12, "0300 ---- 00800000", {"symmetry"}, {"3", "0", "0.5"}},
        {226, "PatternKeySizeOffset", 12, "0001 ---- 0080FFFF", {"sizeOffset"}, {"0", "1", "-0.5"}},
        {227, "PatternKeyXPositionOffset", 12, "0102 ---- 00C0FDFF", {"xPositionOffset"},
         {"1", "2", "-2.25"}},
        {228, "PatternKeyYPositionOffset", 12, "0203 ---- 00000300", {"yPositionOffset"},
         {"2", "3", "3"}},

        // DVE key mask.
        {53, "DVEKeyMaskEnable", 8, "0300 01--", {"enable"}, {"3", "0", "True"}},
        {54, "DVEKeyMaskTop", 12, "0001 ---- 00C00000", {"top"}, {"0", "1", "0.75"}},
        {55, "DVEKeyMaskBottom", 12, "0102 ---- 0040FFFF", {"bottom"}, {"1", "2", "-0.75"}},
        {56, "DVEKeyMaskLeft", 12, "0203 ---- 00000900", {"left"}, {"2", "3", "9"}},
        {57, "DVEKeyMaskRight", 12, "0300 ---- 0000F7FF", {"right"}, {"3", "0", "-9"}},
        // DVE and fly key rate, size, position and rotation.
        {70, "DVEAndFlyKeyRate", 8, "0001 1900", {"rate"}, {"0", "1", "25"}},
        {71, "DVEAndFlyKeyXSize", 12, "0102 ---- 00800000", {"xSize"}, {"1", "2", "0.5"}},
        {72, "DVEAndFlyKeyYSize", 12, "0203 ---- 00000100", {"ySize"}, {"2", "3", "1"}},
        {74, "DVEAndFlyKeyXPosition", 12, "0300 ---- 0000F0FF", {"xPosition"}, {"3", "0", "-16"}},
        {75, "DVEAndFlyKeyYPosition", 12, "0001 ---- 00801000", {"yPosition"}, {"0", "1", "16.5"}},
        {79, "DVEAndFlyKeyRotation", 12, "0102 ---- 0000A6FF", {"rotation"}, {"1", "2", "-90"}},
        {229, "DVEAndFlyKeyXSizeOffset", 12, "0203 ---- 00C0FFFF", {"xSizeOffset"},
         {"2", "3", "-0.25"}},
        {230, "DVEAndFlyKeyYSizeOffset", 12, "0300 ---- 00400000", {"ySizeOffset"},
         {"3", "0", "0.25"}},
        {231, "DVEAndFlyKeyXPositionOffset", 12, "0001 ---- 0000FEFF", {"xPositionOffset"},
         {"0", "1", "-2"}},
        {232, "DVEAndFlyKeyYPositionOffset", 12, "0102 ---- 00000500", {"yPositionOffset"},
         {"1", "2", "5"}},

        // DVE key shadow.
        {77, "DVEKeyShadowEnable", 8, "0203 01--", {"enable"}, {"2", "3", "True"}},
        {88, "DVEKeyShadowDirection", 12, "0300 ---- 00800100", {"direction"}, {"3", "0", "1.5"}},
        {89, "DVEKeyShadowAltitude", 8, "0001 2C--", {"altitude"}, {"0", "1", "44"}},
        {265, "ToggleDVEKeyShadowEnable", 8, "0102 ----", {}, {"1", "2"}},
        // DVE key border.
        {78, "DVEKeyBorderEnable", 8, "0203 00--", {"enable"}, {"2", "3", "False"}},
        {90, "DVEKeyBorderHue", 12, "0300 ---- 00006801", {"hue"}, {"3", "0", "360"}},
        {91, "DVEKeyBorderSaturation", 12, "0001 ---- 00800000", {"saturation"}, {"0", "1", "0.5"}},
        {92, "DVEKeyBorderLuminescence", 12, "0102 ---- 00C00000", {"luminescence"},
         {"1", "2", "0.75"}},
        {93, "DVEKeyBorderBevel", 8, "0203 01--", {"bevel"}, {"2", "3", "InOut"}},
        {94, "DVEKeyBorderOuterWidth", 12, "0300 ---- 00200000", {"outerWidth"}, {"3", "0", "0.125"}},
        {95, "DVEKeyBorderInnerWidth", 12, "0001 ---- 00E0FFFF", {"innerWidth"}, {"0", "1", "-0.125"}},
        {96, "DVEKeyBorderOuterSoftness", 8, "0102 64--", {"outerSoftness"}, {"1", "2", "100"}},
        {97, "DVEKeyBorderInnerSoftness", 8, "0203 C8--", {"innerSoftness"}, {"2", "3", "200"}},
        {98, "DVEKeyBorderOpacity", 8, "0300 FF--", {"opacity"}, {"3", "0", "255"}},
        {99, "DVEKeyBorderBevelPosition", 8, "0001 05--", {"bevelPosition"}, {"0", "1", "5"}},
        {100, "DVEKeyBorderBevelSoftness", 8, "0102 0A--", {"bevelSoftness"}, {"1", "2", "10"}},
        {264, "ToggleDVEKeyBorderEnable", 8, "0203 ----", {}, {"2", "3"}},

        // Fly-key key-frame runs: the key frame in 16 bits.
        {80, "FlyKeySetKeyFrame", 8, "0300 0200", {"keyFrameIndex"}, {"3", "0", "2"}},
        {81, "FlyKeyResetKeyFrame", 8, "0001 7011", {"keyFrameIndex"}, {"0", "1", "4464"}},
        {82, "FlyKeyRunToFull", 8, "0102 ----", {}, {"1", "2"}},
        {83, "FlyKeyRunToFullWithRate", 8, "0203 1E01", {"rate"}, {"2", "3", "286"}},
        {84, "FlyKeyRunToKeyFrame", 8, "0300 0100", {"keyFrameIndex"}, {"3", "0", "1"}},
        {85, "FlyKeyRunToKeyFrameWithRate", 12, "0102 0102 1E00 ----", {"keyFrameIndex", "rate"},
         {"1", "2", "513", "30"}},
        {86, "FlyKeyRunToInfinity", 8, "0203 09--", {"location"}, {"2", "3", "BottomRight"}},

        // Fly-key frame values: the key frame in one byte.
        {102, "FlyKeyFrameXSize", 12, "0100 02-- 00800000", {"keyFrameIndex", "xSize"},
         {"1", "0", "2", "0.5"}},
        {103, "FlyKeyFrameYSize", 12, "0001 03-- 00000100", {"keyFrameIndex", "ySize"},
         {"0", "1", "3", "1"}},
        {104, "FlyKeyFrameXPosition", 12, "0102 04-- 0000F0FF", {"keyFrameIndex", "xPosition"},
         {"1", "2", "4", "-16"}},
        {105, "FlyKeyFrameYPosition", 12, "0203 05-- 00801000", {"keyFrameIndex", "yPosition"},
         {"2", "3", "5", "16.5"}},
        {106, "FlyKeyFrameRotation", 12, "0300 06-- 0000A6FF", {"keyFrameIndex", "rotation"},
         {"3", "0", "6", "-90"}},
        {108, "FlyKeyFrameShadowDirection", 12, "0001 07-- 00006801", {"keyFrameIndex", "direction"},
         {"0", "1", "7", "360"}},
        {109, "FlyKeyFrameShadowAltitude", 8, "0102 08 2C", {"keyFrameIndex", "altitude"},
         {"1", "2", "8", "44"}},
        {110, "FlyKeyFrameBorderHue", 12, "0203 09-- 00800100", {"keyFrameIndex", "hue"},
         {"2", "3", "9", "1.5"}},
        {111, "FlyKeyFrameBorderSaturation", 12, "0300 0A-- 00800000", {"keyFrameIndex", "saturation"},
         {"3", "0", "10", "0.5"}},
        {112, "FlyKeyFrameBorderLuminescence", 12, "0001 0B-- 00C00000",
         {"keyFrameIndex", "luminescence"}, {"0", "1", "11", "0.75"}},
        {113, "FlyKeyFrameBorderOuterWidth", 12, "0102 0C-- 00200000", {"keyFrameIndex", "outerWidth"},
         {"1", "2", "12", "0.125"}},
        {114, "FlyKeyFrameBorderInnerWidth", 12, "0203 0D-- 00400000", {"keyFrameIndex", "innerWidth"},
         {"2", "3", "13", "0.25"}},
        {115, "FlyKeyFrameBorderOuterSoftness", 8, "0300 0E 64", {"keyFrameIndex", "outerSoftness"},
         {"3", "0", "14", "100"}},
        {116, "FlyKeyFrameBorderInnerSoftness", 8, "0001 0F C8", {"keyFrameIndex", "innerSoftness"},
         {"0", "1", "15", "200"}},
        {117, "FlyKeyFrameBorderOpacity", 8, "0102 10 FF", {"keyFrameIndex", "opacity"},
         {"1", "2", "16", "255"}},
        {118, "FlyKeyFrameBorderBevelPosition", 8, "0203 11 05", {"keyFrameIndex", "bevelPosition"},
         {"2", "3", "17", "5"}},
        {119, "FlyKeyFrameBorderBevelSoftness", 8, "0300 12 0A", {"keyFrameIndex", "bevelSoftness"},
         {"3", "0", "18", "10"}},
        {120, "FlyKeyFrameMaskTop", 12, "0001 13-- 00C00000", {"keyFrameIndex", "top"},
         {"0", "1", "19", "0.75"}},
        {121, "FlyKeyFrameMaskBottom", 12, "0102 14-- 0040FFFF", {"keyFrameIndex", "bottom"},
         {"1", "2", "20", "-0.75"}},
        {122, "FlyKeyFrameMaskLeft", 12, "0203 FF-- 00000900", {"keyFrameIndex", "left"},
         {"2", "3", "255", "9"}},
        {123, "FlyKeyFrameMaskRight", 12, "0300 00-- 0000F7FF", {"keyFrameIndex", "right"},
         {"3", "0", "0", "-9"}},
    };
    return cases;
}

// The ids of the upstream keyer area, by the registry's runs.
std::set<unsigned> KeyerIds()
{
    std::set<unsigned> ids;
    // Inclusive runs that add up to 117 ids, the operation count expected further down. Ids
    // between the runs, such as 52, 58 and 73, are not part of this area, so a table row for one
    // of them makes the coverage test fail.
    const std::pair<unsigned, unsigned> runs[] = {
        {37, 51},   {53, 57},   {59, 72},   {74, 75},   {77, 86},   {88, 100},  {102, 106},
        {108, 123}, {226, 232}, {261, 265}, {300, 322}, {445, 445}, {468, 468},
    };
    for (const auto &r : runs) {
        for (unsigned id = r.first; id <= r.second; ++id)
            ids.insert(id);
    }
    return ids;
}

// The whole record: header from size and id, then the body; "--" bytes get `fill` and are
// marked in *pad.
Bytes CaseRecord(const KeyCase &c, unsigned char fill, std::vector<bool> *pad = nullptr)
{
    // Size and id are split into low and high byte by hand, so the result does not depend on the
    // host's byte order. Size 12 and id 445, which is 0x01BD, give 0C 00 BD 01.
    Bytes out = {static_cast<unsigned char>(c.size), static_cast<unsigned char>(c.size >> 8),
                 static_cast<unsigned char>(c.id), static_cast<unsigned char>(c.id >> 8)};
    // The four header bytes are entered as not padding, which keeps pad[b] in step with record
    // byte b. Callers start their padding checks at byte 4.
    if (pad)
        pad->assign(4, false);
    std::string digits;
    for (const char *p = c.body; *p; ++p) {
        if (*p != ' ')
            digits += *p;
    }
    // Blanks are gone by now, so each step takes two characters: either two hex digits or a "--"
    // mark. A lone last character would be dropped, and the size check in the coverage test would
    // then report the row.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        const std::string two = digits.substr(i, 2);
        const bool isPad = two == "--";
        out.push_back(isPad ? fill : static_cast<unsigned char>(std::strtoul(two.c_str(), nullptr, 16)));
        if (pad)
            pad->push_back(isPad);
    }
    return out;
}

std::unique_ptr<TavOpWrapper> Received(const Bytes &record) { return Parse(record); }

// Collects the parameter texts in index order so that they can be compared with a row in one step.
// A refused read becomes "<fail>", which keeps it apart from a successful read of an empty text,
// as a flag list with no known bit set gives.
std::vector<std::string> AllTexts(TavOpWrapper &w, unsigned count)
{
    std::vector<std::string> texts;
    for (unsigned i = 0; i < count; ++i) {
        std::string out;
        texts.push_back(w.getParameterValue(i, out) ? out : "<fail>");
    }
    return texts;
}

// Bytes a field takes up in the record. Signed and unsigned fields of one width share a case; a
// field kind not named here counts as 8 bytes, so a new narrow kind needs its own case or the
// coverage test below sees it as too wide.
unsigned Width(TavOpField f)
{
    switch (f) {
    case TavOpField::U8:
    case TavOpField::S8:
        return 1;
    case TavOpField::U16:
    case TavOpField::S16:
        return 2;
    case TavOpField::U32:
    case TavOpField::S32:
        return 4;
    default:
        return 8;
    }
}

// Guards the table itself before the other tests rely on it: no id twice, a body as long as the
// stated size, two more texts than names because the address names are implied, and exactly the
// ids of the area. A forgotten or surplus row fails the last comparison.
TEST(UpstreamKeyerOps, TableCoversEveryKeyerOperation)
{
    std::set<unsigned> ids;
    for (const KeyCase &c : KeyCases()) {
        EXPECT_TRUE(ids.insert(c.id).second) << c.name << " listed twice";
        EXPECT_EQ(CaseRecord(c, 0).size(), c.size) << c.name;
        EXPECT_EQ(c.texts.size(), c.params.size() + 2) << c.name;
    }
    EXPECT_EQ(ids, KeyerIds());
}

// The figures the keyer area is built from, read off the registry in one go.
TEST(UpstreamKeyerOps, RegistryCountsMatchTheArea)
{
    // Each property becomes a text key with a counter that starts at zero on first use. Comparing
    // whole maps therefore also catches a value nobody expected: a record of 16 bytes would add a
    // "size 16" key that the wanted map lacks.
    std::map<std::string, unsigned> counts;
    for (unsigned id : KeyerIds()) {
        const TavOpInfo *info = TavOpGetInfo(static_cast<unsigned short>(id));
        // An id without a row is passed over here and shows up as a total below 117.
        if (!info)
            continue;
        ++counts["operations"];
        ++counts["size " + std::to_string(info->size.base)];
        ++counts["params " + std::to_string(info->paramCount)];
        // Starts false for an operation with fewer than two parameters, and the loop condition
        // stops at the first mismatch, so the first two entries are not touched when they may not
        // exist.
        bool address = info->paramCount >= 2;
        for (unsigned i = 0; address && i < 2; ++i) {
            const TavOpParamInfo &p = info->params[i];
            // The address must be two unsigned bytes at offsets 4 and 5, shown as plain integers
            // but parsed as signed 32-bit numbers. The parse kind matters: it is why the step
            // tests below can set "-1" and "300" and find the low byte stored.
            address = std::string(p.name) == (i ? "keyIndex" : "mixEffectBlockIndex") &&
                      p.offset == 4 + i && p.field == TavOpField::U8 &&
                      p.encoding == TavOpEncoding::Integer && p.parse == TavOpIntParse::S32;
        }
        counts["keyer address first"] += address;
        // Adding a zero still creates the map key, which is why the wanted map lists "flagged
        // params" and "variable parts" with 0.
        for (unsigned i = 0; i < info->paramCount; ++i)
            counts["flagged params"] += info->params[i].flags() != 0;
        counts["variable parts"] += info->size.lengthCount;
    }
    // The figures must agree with each other: 43 + 74 records by size and 6 + 88 + 23 by parameter
    // count both make 117. The six with two parameters carry the address alone. A new operation
    // changes the total, one size and one parameter count together.
    const std::map<std::string, unsigned> want = {
        {"operations", 117},   {"size 8", 43},           {"size 12", 74},
        {"params 2", 6},       {"params 3", 88},         {"params 4", 23},
        {"keyer address first", 117}, {"flagged params", 0}, {"variable parts", 0},
    };
    EXPECT_EQ(counts, want);
}

TEST(UpstreamKeyerOps, RegistryRowsMatchTheLayouts)
{
    // Compares each row with the registry in both directions: id to name, and name back to the
    // same row object. Neither a variable part nor an extra parameter is allowed.
    for (const KeyCase &c : KeyCases()) {
        const TavOpInfo *info = TavOpGetInfo(c.id);
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_STREQ(info->name, c.name);
        EXPECT_EQ(TavOpGetInfo(c.name), info);
        EXPECT_EQ(info->size.base, c.size) << c.name;
        EXPECT_EQ(info->size.lengthCount, 0) << c.name;
        ASSERT_EQ(info->paramCount, c.params.size() + 2) << c.name;
        // Parameters 0 and 1 are the address, which the rows leave out, so registry index 2
        // belongs to the row's first name.
        for (unsigned i = 2; i < info->paramCount; ++i)
            EXPECT_EQ(info->params[i].name, c.params[i - 2]) << c.name;
    }
}

// The parameters' fields cover exactly the bytes after the header that the table does not
// mark as padding, so every field has its offset and width.
TEST(UpstreamKeyerOps, FieldsCoverExactlyTheNonPaddingBytes)
{
    for (const KeyCase &c : KeyCases()) {
        std::vector<bool> pad;
        const Bytes record = CaseRecord(c, 0, &pad);
        const TavOpInfo &info = *TavOpGetInfo(c.id);
        // Holds for each byte the index of the parameter whose field covers it, or -1. For
        // KeyOnAir bytes 4, 5 and 6 get the owners 0, 1 and 2, and byte 7 stays at -1, matching
        // its "--" mark.
        std::vector<int> owner(record.size(), -1);
        for (unsigned i = 0; i < info.paramCount; ++i) {
            const TavOpParamInfo &p = info.params[i];
            for (unsigned b = p.offset; b < p.offset + Width(p.field); ++b) {
                // Has to end the test, not merely report: the next lines use b as an index into a
                // vector of the record's length.
                ASSERT_LT(b, record.size()) << c.name << "." << p.name;
                EXPECT_EQ(owner[b], -1) << c.name << "." << p.name << " overlaps at " << b;
                owner[b] = static_cast<int>(i);
            }
        }
        // Checks both ways at once: a byte without an owner must be marked, and a marked byte must
        // have no owner. A field registered too narrow fails as surely as one that is too wide.
        for (size_t b = 4; b < record.size(); ++b)
            EXPECT_EQ(owner[b] == -1, pad[b]) << c.name << " byte " << b;
    }
}

// Received record -> texts; reading changes nothing, the index after the last fails.
TEST(UpstreamKeyerOps, ReceivedRecordsReadAsTheirTexts)
{
    for (const KeyCase &c : KeyCases()) {
        const Bytes record = CaseRecord(c, 0xAA);
        auto w = Received(record);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_TRUE(IsWrapperOf(*w, c.name)) << c.name;
        EXPECT_EQ(w->opId(), c.id);
        EXPECT_EQ(w->rawSize(), c.size);
        // Called before reading, and the comparison at the end of the loop also covers it: neither
        // this call nor the getters may change a byte.
        w->prepareForHost();
        EXPECT_EQ(AllTexts(*w, static_cast<unsigned>(c.texts.size())), c.texts) << c.name;
        const unsigned past = static_cast<unsigned>(c.texts.size());
        // Preset so that the test can tell a cleared output from an untouched one; a refused read
        // must leave the text empty.
        std::string out = "stale";
        EXPECT_FALSE(w->getParameterValue(past, out)) << c.name;
        EXPECT_EQ(out, "") << c.name;
        EXPECT_FALSE(w->setParameterValue(past, "1")) << c.name;
        EXPECT_FALSE(w->setParameterValue(past + 1, "1")) << c.name;
        EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(record)) << c.name << ": the record changed";
    }
}

// Padding is never read: whatever it holds, the texts stay the same.
TEST(UpstreamKeyerOps, PaddingNeverChangesATextOrAResult)
{
    for (const KeyCase &c : KeyCases()) {
        // Three fills make a field read too wide visible. For DVEKeyShadowAltitude, with the value
        // byte 2C, taking in the next byte would give 0x7F2C, or 32556, in place of 44 when that
        // byte is 7F. Zero alone would hide this mistake.
        for (unsigned char fill : {0x00, 0x7F, 0xFF}) {
            auto w = Received(CaseRecord(c, fill));
            ASSERT_NE(w, nullptr) << c.name;
            EXPECT_EQ(AllTexts(*w, static_cast<unsigned>(c.texts.size())), c.texts)
                << c.name << " padding " << int(fill);
        }
    }
}

// Texts -> new record: the created record, set from the texts, is the received one with its
// padding zero.
TEST(UpstreamKeyerOps, TextsCreateTheSameRecord)
{
    for (const KeyCase &c : KeyCases()) {
        // The operations of this area take no variable lengths, so the factory gets a count of 0
        // and no array.
        std::unique_ptr<TavOpWrapper> w(TavOpWrapperCreate(c.id, 0, nullptr));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_TRUE(IsWrapperOf(*w, c.name)) << c.name;
        // The rounded texts must lead back to the exact bits. For example, "0.199997" times 65536
        // is about 13107.003 and becomes 13107 again, the 0x3333 of the row. A value chosen for a
        // new row has to survive this trip through six digits.
        for (unsigned i = 0; i < c.texts.size(); ++i)
            EXPECT_TRUE(w->setParameterValue(i, c.texts[i])) << c.name << " #" << i;
        w->prepareForNetwork();
        EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(CaseRecord(c, 0x00))) << c.name;
    }
}

// Setters write their own fields only: over a record whose fields hold other bytes they
// restore the received record, padding untouched.
TEST(UpstreamKeyerOps, SettersTouchOnlyTheirFields)
{
    for (const KeyCase &c : KeyCases()) {
        std::vector<bool> pad;
        const Bytes record = CaseRecord(c, 0xAA, &pad);
        // Two values, because a field that already holds the right bytes would hide a setter that
        // does nothing. An opacity of 255 is the byte FF and is invisible over a 0xFF scramble,
        // but shows over 0x55.
        for (unsigned char scramble : {0x55, 0xFF}) {
            Bytes scrambled = record;
            for (size_t b = 4; b < scrambled.size(); ++b) {
                if (!pad[b])
                    scrambled[b] = scramble;
            }
            auto w = Received(scrambled);
            ASSERT_NE(w, nullptr) << c.name;
            // All setters run on one wrapper, one after another, so a setter that spills into a
            // field set before it is found as well. The unused bytes hold 0xAA throughout and must
            // still do so at the end.
            for (unsigned i = 0; i < c.texts.size(); ++i)
                EXPECT_TRUE(w->setParameterValue(i, c.texts[i])) << c.name << " #" << i;
            EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(record)) << c.name;
        }
    }
}

// A failed set changes no byte: integer, fixed 16.16 and value-name parameters all refuse
// these texts. (Booleans never fail; a failing flag list clears its field first.)
TEST(UpstreamKeyerOps, RefusedTextsLeaveTheRecordAlone)
{
    for (const KeyCase &c : KeyCases()) {
        const Bytes record = CaseRecord(c, 0xAA);
        const TavOpInfo &info = *TavOpGetInfo(c.id);
        auto w = Received(record);
        ASSERT_NE(w, nullptr) << c.name;
        for (unsigned i = 0; i < info.paramCount; ++i) {
            const TavOpEncoding e = info.params[i].encoding;
            // Left out because these two kinds behave differently: the step tests show a boolean
            // taking "abc"-like texts as False with success, and a flag list keeping the names it
            // met before the bad one.
            if (e == TavOpEncoding::Boolean || e == TavOpEncoding::FlagList)
                continue;
            // An empty text, letters, a sign without digits, and 2147483648, which is one above
            // the largest signed 32-bit integer and also beyond what a 16.16 field can hold. None
            // of them is a value name either. One wrapper serves for all attempts, since each must
            // leave the record as it was.
            for (const char *bad : {"", "abc", "-", "2147483648"}) {
                EXPECT_FALSE(w->setParameterValue(i, bad)) << c.name << " #" << i << " \"" << bad << "\"";
                EXPECT_EQ(ToHex(RawBytes(*w)), ToHex(record)) << c.name << " #" << i << " \"" << bad << "\"";
            }
        }
    }
}

// Headers as the switcher writes them.
TEST(UpstreamKeyerOps, NewRecordsOpenWithTheirHeader)
{
    // Written out as literals and not through CaseRecord, so that a mistake in that helper cannot
    // confirm itself. The id follows the size with its low byte first: 300 is 0x012C and appears
    // as 2C01.
    const std::pair<uint16_t, const char *> cases[] = {
        {37, "08002500"},  {445, "0C00BD01"}, {59, "0C003B00"},  {63, "08003F00"},
        {300, "0C002C01"}, {322, "08004201"}, {46, "08002E00"},  {226, "0C00E200"},
        {53, "08003500"},  {232, "0C00E800"}, {85, "0C005500"},  {109, "08006D00"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TavOpWrapper> w(TavOpWrapperCreate(c.first, 0, nullptr));
        ASSERT_NE(w, nullptr) << c.first;
        const Bytes raw = RawBytes(*w);
        // The remaining bytes are left out of the comparison; the creation test above covers them.
        EXPECT_EQ(ToHex(Bytes(raw.begin(), raw.begin() + 4)), ToHex(Hex(c.second))) << c.first;
    }
}

// The raw classes: fixed sizes, no variable parts, header-only initialisation.
template <class Raw>
void CheckRawClass(uint16_t size, const char *header)
{
    // A length list of one entry, which does not fit a record without variable parts. It is used
    // twice: the size query must answer 0, and the initialiser must leave the memory alone.
    const uint16_t one[] = {1};
    EXPECT_EQ(Raw::GetCreateSize(), size);
    EXPECT_EQ(Raw::GetCreateSizeByArray(0, nullptr), size);
    EXPECT_EQ(Raw::GetCreateSizeByArray(1, one), 0);
    // The raw class is laid over a block filled with 0xAA, so each byte it writes can be seen. The
    // block is exactly as long as the record.
    Bytes block(size, 0xAA);
    auto *raw = reinterpret_cast<Raw *>(block.data());
    // With a length count that does not fit, nothing may be written, not even the header. The
    // comparison against an untouched block has to come before Initialise, which changes the first
    // four bytes.
    raw->InitialiseByArray(1, one);
    EXPECT_EQ(ToHex(block), ToHex(Bytes(size, 0xAA)));
    raw->Initialise();
    // After Initialise, the header is in place and the rest still holds 0xAA: the call does not
    // zero the parameter bytes. In this it differs from a record made by TavOpWrapperCreate, whose
    // fields and unused bytes start at zero.
    Bytes want(size, 0xAA);
    const Bytes h = Hex(header);
    std::copy(h.begin(), h.end(), want.begin());
    EXPECT_EQ(ToHex(block), ToHex(want));
    // On these records both conversions must leave the bytes as they are, so calling one after the
    // other shows no difference.
    raw->PrepareForNetwork();
    raw->PrepareForHost();
    EXPECT_EQ(ToHex(block), ToHex(want));
}

TEST(UpstreamKeyerOps, RawClassesHaveFixedSizesAndHeaderOnlyInitialisation)
{
    // A sample across the area: both sizes, a toggle with no field of its own, a flag list, a
    // record with two fields after the address, and frame values. The headers carry the ids in
    // hex, such as 0x0142 for 322 in 4201.
    CheckRawClass<TavOpKeyCutInput>(8, "08002500");
    CheckRawClass<TavOpAdvancedChromaKeyReset>(8, "08004201");
    CheckRawClass<TavOpPatternKeySizeOffset>(12, "0C00E200");
    CheckRawClass<TavOpDVEAndFlyKeyYPositionOffset>(12, "0C00E800");
    CheckRawClass<TavOpToggleDVEKeyBorderEnable>(8, "08000801");
    CheckRawClass<TavOpFlyKeyRunToKeyFrameWithRate>(12, "0C005500");
    CheckRawClass<TavOpFlyKeyFrameXSize>(12, "0C006600");
    CheckRawClass<TavOpFlyKeyFrameBorderOpacity>(8, "08007500");
}

// Behaviour particular to single operations.
using StepCase = OpStep;

void RunSteps(const std::vector<StepCase> &cases) { RunOpSteps(cases); }

// Short names for the step kinds. The enumeration in OpStep has no name of its own, so auto is
// what gives these constants their type.
constexpr auto Get = StepCase::Get;
constexpr auto Set = StepCase::Set;

// In a step, the first eight digits are the header, so 08002500 means size 8 and id 37. Bytes of
// AA are filler that shows which bytes a set writes. Integers are parsed as signed 32-bit numbers
// and then cut to the field: 300 is 0x12C and leaves 2C, so it reads back as 44; -1 leaves FF and
// 256 leaves 00. The 16-bit frame count keeps more: 70000 is 0x11170, stored as 7011.
TEST(UpstreamKeyerOps, KeyInputsTypeOnAirMasksAndLumaKey)
{
    // Booleans store 1 for exactly "True"; "true" and "1" store 0 and still succeed, while any
    // non-zero byte, such as 02, reads as "True". Fixed values are scaled by 65536 and rounded to
    // the nearest unit, halves away from zero: 0.00003814697265625 is 2.5 units and becomes 3, its
    // negative becomes -3, stored as FDFFFFFF, and 0.000007 is about 0.46 units and becomes 0.
    // Names must match in case, and an unnamed value makes a read fail for that parameter alone:
    // the address can still be read.
    RunSteps({
        {"08002500 00010100", Get, 2, "Camera1", true, nullptr},
        {"08002500 0001AAAA", Set, 2, "camera1", false, "08002500 0001AAAA"},
        {"08002500 0001AAAA", Set, 2, "Black", true, "08002500 00010000"},
        {"08002500 0001AAAA", Set, 2, "Camera19", true, "08002500 00011300"},
        {"08002500 0001AAAA", Set, 2, "Camera1Direct", true, "08002500 0001F92A"},
        {"08002500 0001AAAA", Set, 2, "Tessara2", true, "08002500 00017117"},
        {"08002500 00017217", Get, 2, "", false, nullptr}, // 6002 names no input
        {"08002500 00017217", Get, 1, "1", true, nullptr},
        // The keyer address: low 8 bits of a signed 32-bit parse.
        {"08002500 AAAAAAAA", Set, 1, "300", true, "08002500 AA2CAAAA"},
        {"08002500 AAAAAAAA", Set, 1, "-1", true, "08002500 AAFFAAAA"},
        {"08002500 AAAAAAAA", Set, 0, "256", true, "08002500 00AAAAAA"},
        {"08002500 AAAAAAAA", Set, 1, "", false, "08002500 AAAAAAAA"},
        {"08002500 AAAAAAAA", Set, 1, "abc", false, "08002500 AAAAAAAA"},
        {"08002500 AA2CAAAA", Get, 1, "44", true, nullptr},
        // Key type: a signed byte; values outside 0-3 have no name, negative ones included.
        {"08002800 00000200", Get, 2, "Pattern", true, nullptr},
        {"08002800 00000400", Get, 2, "", false, nullptr},
        {"08002800 0000FF00", Get, 2, "", false, nullptr},
        {"08002800 0000FF00", Get, 0, "0", true, nullptr},
        {"08002800 0000FF00", Get, 1, "0", true, nullptr},
        {"08002800 AAAAAAAA", Set, 2, "luma", false, "08002800 AAAAAAAA"},
        {"08002800 AAAAAAAA", Set, 2, "Luma", true, "08002800 AAAA00AA"},
        {"0C00BD01 AAAAAAAA AAAAAAAA", Set, 2, "DVE", true, "0C00BD01 AAAA03AA AAAAAAAA"},
        {"0C00BD01 AAAAAAAA AAAAAAAA", Set, 3, "ColorBars", true, "0C00BD01 AAAAAAAA E803AAAA"},
        {"0C00BD01 AAAAAAAA AAAAAAAA", Set, 4, "DVE", false, "0C00BD01 AAAAAAAA AAAAAAAA"},
        {"0C00BD01 0000FFAA 0100AAAA", Get, 2, "", false, nullptr},
        {"0C00BD01 0000FFAA 0100AAAA", Get, 3, "Camera1", true, nullptr},
        {"0C00BD01 00000300 0100AAAA", Get, 4, "", false, nullptr},
        // Booleans.
        {"08002700 AAAAAAAA", Set, 2, "true", true, "08002700 AAAA00AA"},
        {"08002700 AAAAAAAA", Set, 2, "1", true, "08002700 AAAA00AA"},
        {"08002700 AAAAAAAA", Set, 2, "True", true, "08002700 AAAA01AA"},
        {"08002700 00000200", Get, 2, "True", true, nullptr},
        // Fixed 16.16 values.
        {"0C002900 AAAAAAAA AAAAAAAA", Set, 2, "0.5", true, "0C002900 AAAAAAAA 00800000"},
        {"0C002900 AAAAAAAA AAAAAAAA", Set, 2, "-0.5", true, "0C002900 AAAAAAAA 0080FFFF"},
        {"0C002900 AAAAAAAA AAAAAAAA", Set, 2, "0.00003814697265625", true, "0C002900 AAAAAAAA 03000000"},
        {"0C002900 AAAAAAAA AAAAAAAA", Set, 2, "-0.00003814697265625", true, "0C002900 AAAAAAAA FDFFFFFF"},
        {"0C002900 AAAAAAAA AAAAAAAA", Set, 2, "0.000007", true, "0C002900 AAAAAAAA 00000000"},
        {"0C002900 AAAAAAAA AAAAAAAA", Set, 2, "abc", false, "0C002900 AAAAAAAA AAAAAAAA"},
        {"0C002900 00000000 01000000", Get, 2, "1.52588e-05", true, nullptr},
        // Frame count: low 16 bits.
        {"0800D401 AAAAAAAA", Set, 2, "65536", true, "0800D401 AAAA0000"},
        {"0800D401 AAAAAAAA", Set, 2, "70000", true, "0800D401 AAAA7011"},
        {"0800D401 AAAAAAAA", Set, 2, "-1", true, "0800D401 AAAAFFFF"},
        // Toggles carry the address alone.
        {"08000501 00010000", Get, 2, "", false, nullptr},
        {"08000601 AAAAAAAA", Set, 2, "1", false, "08000601 AAAAAAAA"},
        {"08000701 00010000", Get, 1, "1", true, nullptr},
        {"08002500 00010100", Get, 3, "", false, nullptr},
    });
}

// Fixed values here show the rounding in ordinary use: 0.1 is 6553.6 units and becomes 6554, or
// 0x199A, stored as 9A190000. Half a unit, 0.00000762939453125, becomes 1, and its negative
// becomes -1. A blank ends the number, so "12 abc" is stored as 12, whereas "12abc" is refused and
// the record keeps its bytes. For booleans, a leading blank is already enough to turn "True" into
// False.
TEST(UpstreamKeyerOps, ChromaAndAdvancedChromaKey)
{
    // Setting the flag list clears the field and then adds the pieces from left to right, stopping
    // at the first bad one. So "ChromaCorrection,Bogus,KeyAdjustments" fails and leaves 0200: the
    // first name is stored and the last is never reached. An empty piece is bad at the front or in
    // the middle but accepted after a final comma, and an empty text succeeds with no flag set.
    // When reading, bits without a name are skipped: 0xFFFA holds bit 1 but neither bit 0 nor bit
    // 2, so just "ChromaCorrection" comes out.
    RunSteps({
        {"0C003D00 AAAAAAAA AAAAAAAA", Set, 2, "0.5", true, "0C003D00 AAAAAAAA 00800000"},
        {"0C003D00 AAAAAAAA AAAAAAAA", Set, 2, "0.1", true, "0C003D00 AAAAAAAA 9A190000"},
        {"0C003D00 AAAAAAAA AAAAAAAA", Set, 2, "0", true, "0C003D00 AAAAAAAA 00000000"},
        {"0C003D00 AAAAAAAA AAAAAAAA", Set, 2, "0.00000762939453125", true, "0C003D00 AAAAAAAA 01000000"},
        {"0C003D00 AAAAAAAA AAAAAAAA", Set, 2, "-0.00000762939453125", true, "0C003D00 AAAAAAAA FFFFFFFF"},
        // Text after the number: ignored after a blank, part of the number without one.
        {"0C002E01 AAAAAAAA AAAAAAAA", Set, 2, "12 abc", true, "0C002E01 AAAAAAAA 00000C00"},
        {"0C002E01 AAAAAAAA AAAAAAAA", Set, 2, "12abc", false, "0C002E01 AAAAAAAA AAAAAAAA"},
        {"0C002E01 AAAAAAAA AAAAAAAA", Set, 2, "abc", false, "0C002E01 AAAAAAAA AAAAAAAA"},
        {"0C002E01 AAAAAAAA AAAAAAAA", Set, 3, "1", false, "0C002E01 AAAAAAAA AAAAAAAA"},
        {"0C002E01 00000000 00000100", Get, 2, "1", true, nullptr},
        {"0C002E01 00000000 0000FFFF", Get, 2, "-1", true, nullptr},
        {"0C002E01 00000000 0000FFFF", Get, 3, "", false, nullptr},
        {"0C003C01 AAAAAAAA AAAAAAAA", Set, 2, "-0.25", true, "0C003C01 AAAAAAAA 00C0FFFF"},
        {"0C003C01 AAAAAAAA 00C0FFFF", Get, 2, "-0.25", true, nullptr},
        // Switch records.
        {"08003F00 AAAAAAAA", Set, 2, "TRUE", true, "08003F00 AAAA00AA"},
        {"08003701 AAAAAAAA", Set, 2, " True", true, "08003701 AAAA00AA"},
        {"08003801 AAAAAAAA", Set, 2, "1", true, "08003801 AAAA00AA"},
        {"08003801 00000200", Get, 2, "True", true, nullptr},
        // Reset flags: names in bit order, pieces split at commas, white space removed.
        {"08004201 AAAAAAAA", Set, 2, "", true, "08004201 AAAA0000"},
        {"08004201 AAAAAAAA", Set, 2, "KeyAdjustments", true, "08004201 AAAA0100"},
        {"08004201 AAAAAAAA", Set, 2, "ColourAdjustments, KeyAdjustments", true, "08004201 AAAA0500"},
        {"08004201 AAAAAAAA", Set, 2, "Key Adjustments", true, "08004201 AAAA0100"},
        {"08004201 AAAAAAAA", Set, 2, "KeyAdjustments,", true, "08004201 AAAA0100"},
        {"08004201 AAAAAAAA", Set, 2, "KeyAdjustments,,ChromaCorrection", false, "08004201 AAAA0100"},
        {"08004201 AAAAAAAA", Set, 2, "ChromaCorrection,Bogus,KeyAdjustments", false,
         "08004201 AAAA0200"},
        {"08004201 AAAAAAAA", Set, 2, ",KeyAdjustments", false, "08004201 AAAA0000"},
        {"08004201 AAAAAAAA", Set, 2, "keyadjustments", false, "08004201 AAAA0000"},
        {"08004201 00000500", Get, 2, "KeyAdjustments, ColourAdjustments", true, nullptr},
        {"08004201 00000700", Get, 2, "KeyAdjustments, ChromaCorrection, ColourAdjustments", true, nullptr},
        {"08004201 00000800", Get, 2, "", true, nullptr},
        {"08004201 0000FAFF", Get, 2, "ChromaCorrection", true, nullptr},
        {"08004201 00000700", Get, 3, "", false, nullptr},
    });
}

// The pattern is looked up over its full 16 bits. The bytes 0001 are 256 and have no name,
// although the low byte alone would be 0, which is a valid pattern; code that read one byte would
// pass the other steps and fail this one. FFFF is -1 and 1200 is 18, one past the last name, and
// both reads fail with an empty text.
TEST(UpstreamKeyerOps, PatternKey)
{
    // The size value 0.00001 is about 0.66 units and rounds up to 1 instead of being cut to 0. An
    // empty text is refused for a number, unlike for a boolean or a flag list. Index 3 lies beyond
    // the last parameter of these records, so both get and set fail there and no byte changes.
    RunSteps({
        {"0C004100 01000000 00800C00", Get, 0, "1", true, nullptr},
        {"0C004100 01000000 00800C00", Get, 2, "12.5", true, nullptr},
        {"0C004100 AAAAAAAA AAAAAAAA", Set, 2, "-0.5", true, "0C004100 AAAAAAAA 0080FFFF"},
        {"0C004100 AAAAAAAA AAAAAAAA", Set, 2, "1.5", true, "0C004100 AAAAAAAA 00800100"},
        {"0C004100 AAAAAAAA AAAAAAAA", Set, 2, "0.00001", true, "0C004100 AAAAAAAA 01000000"},
        {"0C004100 AAAAAAAA AAAAAAAA", Set, 2, "", false, "0C004100 AAAAAAAA AAAAAAAA"},
        // Pattern: a signed 16-bit field; only 0-17 have names.
        {"08004000 AAAAAAAA", Set, 2, "CircleIris", true, "08004000 AAAA0700"},
        {"08004000 AAAAAAAA", Set, 2, "TopRightDiagonal", true, "08004000 AAAA1100"},
        {"08004000 AAAAAAAA", Set, 2, "circleiris", false, "08004000 AAAAAAAA"},
        {"08004000 00001100", Get, 2, "TopRightDiagonal", true, nullptr},
        {"08004000 00001200", Get, 2, "", false, nullptr},
        {"08004000 0000FFFF", Get, 2, "", false, nullptr},
        {"08004000 00000001", Get, 2, "", false, nullptr}, // 256: the high byte counts
        {"08004000 0102FFFF", Get, 1, "2", true, nullptr},
        {"08002E00 AAAAAAAA", Set, 2, "true", true, "08002E00 AAAA00AA"},
        {"08002E00 AAAAAAAA", Set, 2, "True", true, "08002E00 AAAA01AA"},
        {"08002E00 AAAAAAAA", Set, 1, "256", true, "08002E00 AA00AAAA"},
        {"0C00E300 AAAAAAAA AAAAAAAA", Set, 2, "-2.25", true, "0C00E300 AAAAAAAA 00C0FDFF"},
        {"0C00E300 00000000 00000000", Get, 3, "", false, nullptr},
        {"0C00E300 AAAAAAAA AAAAAAAA", Set, 3, "1", false, "0C00E300 AAAAAAAA AAAAAAAA"},
    });
}

// The rate is a 16-bit field, so 65536 wraps to 0 and -1 is stored as FFFF, both reported as
// success. Callers that need a limit must apply it before setting the text.
TEST(UpstreamKeyerOps, DveMaskSizePositionAndRotation)
{
    // Rotation is stored as given and not reduced to one turn: 720 is 0x02D0 in the upper half of
    // the word and is written as 0000D002. For -90 the word is 0xFFA60000, written low byte first
    // as 0000A6FF. The mask enable switch takes "1" as False, the same rule as for the other
    // booleans, and the address byte takes -1 as FF even though it reads back as an unsigned 255.
    RunSteps({
        {"08004600 00011900", Get, 2, "25", true, nullptr},
        {"08004600 AAAAAAAA", Set, 2, "65536", true, "08004600 AAAA0000"},
        {"08004600 AAAAAAAA", Set, 2, "-1", true, "08004600 AAAAFFFF"},
        {"0C004F00 AAAAAAAA AAAAAAAA", Set, 2, "-90", true, "0C004F00 AAAAAAAA 0000A6FF"},
        {"0C004F00 AAAAAAAA AAAAAAAA", Set, 2, "90", true, "0C004F00 AAAAAAAA 00005A00"},
        {"0C004F00 AAAAAAAA AAAAAAAA", Set, 2, "720", true, "0C004F00 AAAAAAAA 0000D002"},
        {"0C003600 AAAAAAAA AAAAAAAA", Set, 2, "0.75", true, "0C003600 AAAAAAAA 00C00000"},
        {"0C003600 AAAAAAAA AAAAAAAA", Set, 2, "", false, "0C003600 AAAAAAAA AAAAAAAA"},
        {"0C00E500 AAAAAAAA AAAAAAAA", Set, 2, "-0.25", true, "0C00E500 AAAAAAAA 00C0FFFF"},
        {"08003500 AAAAAAAA", Set, 2, "1", true, "08003500 AAAA00AA"},
        {"08003500 00000200", Get, 2, "True", true, nullptr},
        {"08003500 AAAAAAAA", Set, 0, "-1", true, "08003500 FFAAAAAA"},
        {"08003500 00000000", Get, 3, "", false, nullptr},
    });
}

// Opacity is an unsigned byte: 300 keeps its low byte 2C, or 44, and -1 becomes 255; neither is
// refused. Letters are, and then the filler stays. An empty text sets the shadow switch to False
// and succeeds, which must not be confused with the numeric fields, where it fails.
TEST(UpstreamKeyerOps, DveShadowAndBorder)
{
    // Shadow direction is a signed 16.16 value: -1.5 is -98304 units, or 0xFFFE8000, written as
    // 0080FEFF. For the bevel, 04 and FF have no name and cannot be read, yet the address in the
    // same record still can, since each parameter is looked up by itself. The two toggles have no
    // third parameter, so "True" at index 2 is refused, not ignored with success.
    RunSteps({
        {"08004D00 AAAAAAAA", Set, 2, "True", true, "08004D00 AAAA01AA"},
        {"08004D00 AAAAAAAA", Set, 2, "", true, "08004D00 AAAA00AA"},
        {"0C005800 AAAAAAAA AAAAAAAA", Set, 2, "1.5", true, "0C005800 AAAAAAAA 00800100"},
        {"0C005800 AAAAAAAA AAAAAAAA", Set, 2, "-1.5", true, "0C005800 AAAAAAAA 0080FEFF"},
        {"0C005800 AAAAAAAA AAAAAAAA", Set, 2, "0.00001", true, "0C005800 AAAAAAAA 01000000"},
        {"08006200 AAAAAAAA", Set, 2, "300", true, "08006200 AAAA2CAA"},
        {"08006200 AAAAAAAA", Set, 2, "-1", true, "08006200 AAAAFFAA"},
        {"08006200 AAAAAAAA", Set, 2, "abc", false, "08006200 AAAAAAAA"},
        // Bevel: a signed byte naming 0-3.
        {"08005D00 AAAAAAAA", Set, 2, "InOut", true, "08005D00 AAAA01AA"},
        {"08005D00 AAAAAAAA", Set, 2, "inout", false, "08005D00 AAAAAAAA"},
        {"08005D00 00000300", Get, 2, "Out", true, nullptr},
        {"08005D00 00000400", Get, 2, "", false, nullptr},
        {"08005D00 0000FF00", Get, 2, "", false, nullptr},
        {"08005D00 0102FF00", Get, 0, "1", true, nullptr},
        {"08000801 00000000", Get, 2, "", false, nullptr},
        {"08000901 AAAAAAAA", Set, 2, "True", false, "08000901 AAAAAAAA"},
        {"08005D00 00000100", Get, 3, "", false, nullptr},
        {"08006200 AAAAAAAA", Set, 3, "1", false, "08006200 AAAAAAAA"},
    });
}

// The run operations keep the key frame in 16 bits, so 70000 is cut to 0x1170, whereas the frame
// value operations in the next test have a single byte for it. Code shared between the two groups
// must not assume one width.
TEST(UpstreamKeyerOps, FlyKeyKeyFrameRuns)
{
    // In the run with a rate, the key frame lies at offset 6 and the rate at offset 8; setting one
    // leaves the other's filler alone, and the two bytes at the end belong to neither, so index 4
    // fails. A run to full carries just the address. The infinity location is a name from 0,
    // "CentreOfKey", to 9, "BottomRight"; 0A and FF have no name, and names with a different case
    // are refused.
    RunSteps({
        {"08005000 AAAAAAAA", Set, 2, "2", true, "08005000 AAAA0200"},
        {"08005000 AAAAAAAA", Set, 2, "70000", true, "08005000 AAAA7011"},
        {"08005000 AAAAAAAA", Set, 2, "-1", true, "08005000 AAAAFFFF"},
        {"08005000 AAAAAAAA", Set, 2, "x", false, "08005000 AAAAAAAA"},
        {"0C005500 AAAAAAAA AAAAAAAA", Set, 2, "1", true, "0C005500 AAAA0100 AAAAAAAA"},
        {"0C005500 AAAAAAAA AAAAAAAA", Set, 3, "30", true, "0C005500 AAAAAAAA 1E00AAAA"},
        {"0C005500 AAAAAAAA AAAAAAAA", Set, 4, "30", false, "0C005500 AAAAAAAA AAAAAAAA"},
        {"0C005500 00000100 1E000000", Get, 4, "", false, nullptr},
        {"08005200 00000000", Get, 2, "", false, nullptr},
        {"08005200 AAAAAAAA", Set, 2, "1", false, "08005200 AAAAAAAA"},
        // Infinity location: a signed byte naming 0-9.
        {"08005600 AAAAAAAA", Set, 2, "CentreOfKey", true, "08005600 AAAA00AA"},
        {"08005600 AAAAAAAA", Set, 2, "BottomRight", true, "08005600 AAAA09AA"},
        {"08005600 AAAAAAAA", Set, 2, "bottomright", false, "08005600 AAAAAAAA"},
        {"08005600 00000A00", Get, 2, "", false, nullptr},
        {"08005600 0000FF00", Get, 2, "", false, nullptr},
        {"08005600 0302FF00", Get, 0, "3", true, nullptr},
        {"08005600 0302FF00", Get, 1, "2", true, nullptr},
    });
}

// Byte 7 holds 5A in the first steps to show that the key frame is one byte: a 16-bit read would
// give 0x5A02 instead of 2, and a 16-bit write would wipe the 5A. In the altitude record there is
// no gap, and the value sits directly in byte 7. A key frame of 300 is cut to 2C, but 2147483648
// fails because it does not fit the signed 32-bit parse that comes first.
TEST(UpstreamKeyerOps, FlyKeyFrameValues)
{
    // Reading and setting are not exact inverses at the edges. 0x000A0001 is slightly above 10 but
    // reads "10" in six digits, and setting "10" writes 0x000A0000, so the lowest bit is lost. The
    // largest word, 0x7FFFFFFF, reads "32768", a text the setter refuses because 32768 * 65536 is
    // 2^31, one more than the field can hold. The lowest value has no such problem: -32768 is
    // 0x80000000 in both directions.
    RunSteps({
        {"0C006600 0100025A 00800000", Get, 2, "2", true, nullptr},
        {"0C006600 0100025A 00800000", Get, 3, "0.5", true, nullptr},
        {"0C006600 0100025A 00000000", Set, 2, "2", true, "0C006600 0100025A 00000000"},
        {"0C006600 0100025A 00000000", Set, 3, "0.5", true, "0C006600 0100025A 00800000"},
        {"0C006600 00000000 0080FEFF", Get, 3, "-1.5", true, nullptr},
        {"0C006600 00000000 01000A00", Get, 3, "10", true, nullptr},
        {"0C006600 AAAAAAAA AAAAAAAA", Set, 3, "10", true, "0C006600 AAAAAAAA 00000A00"},
        {"0C006600 AAAAAAAA AAAAAAAA", Set, 3, "-32768", true, "0C006600 AAAAAAAA 00000080"},
        {"0C006600 00000000 00000080", Get, 3, "-32768", true, nullptr},
        {"0C006600 00000000 FFFFFF7F", Get, 3, "32768", true, nullptr},
        // Beyond the field's range a value is refused, not wrapped.
        {"0C006600 AAAAAAAA AAAAAAAA", Set, 3, "32768", false, "0C006600 AAAAAAAA AAAAAAAA"},
        {"0C006600 AAAAAAAA AAAAAAAA", Set, 3, "0.000001", true, "0C006600 AAAAAAAA 00000000"},
        // The key frame is one byte here.
        {"0C006600 AAAAAAAA AAAAAAAA", Set, 2, "300", true, "0C006600 AAAA2CAA AAAAAAAA"},
        {"0C006600 AAAAAAAA AAAAAAAA", Set, 2, "-1", true, "0C006600 AAAAFFAA AAAAAAAA"},
        {"0C006600 AAAAAAAA AAAAAAAA", Set, 2, "2147483648", false, "0C006600 AAAAAAAA AAAAAAAA"},
        {"08006D00 AAAAAAAA", Set, 3, "300", true, "08006D00 AAAAAA2C"},
        {"08006D00 AAAAAAAA", Set, 2, "7", true, "08006D00 AAAA07AA"},
        {"08006D00 AAAAAAAA", Set, 4, "7", false, "08006D00 AAAAAAAA"},
        {"08006D00 00000000", Get, 4, "", false, nullptr},
        {"0C007B00 00000000 00000000", Get, 4, "", false, nullptr},
    });
}

// Under a locale whose decimal separator is a comma the texts and the records they make are
// the same as under "C".
TEST(UpstreamKeyerOps, NumberTextsIgnoreTheLocale)
{
    // Switched before the loop and kept for all rows, because number formatting and parsing in the
    // C library follow this process-wide setting. With a decimal comma, 0.5 would be printed as
    // "0,5", and parsing "0.5" would stop at the point. The result is kept and judged at the end,
    // so the rows are checked even if no such locale exists.
    const bool comma = UseCommaLocale();
    for (const KeyCase &c : KeyCases()) {
        auto w = Received(CaseRecord(c, 0xAA));
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(AllTexts(*w, static_cast<unsigned>(c.texts.size())), c.texts) << c.name;
        // A second, empty record is set from the same texts, so parsing is covered as well as
        // formatting.
        std::unique_ptr<TavOpWrapper> n(TavOpWrapperCreate(c.id, 0, nullptr));
        ASSERT_NE(n, nullptr) << c.name;
        for (unsigned i = 0; i < c.texts.size(); ++i)
            EXPECT_TRUE(n->setParameterValue(i, c.texts[i])) << c.name << " #" << i;
        EXPECT_EQ(ToHex(RawBytes(*n)), ToHex(CaseRecord(c, 0x00))) << c.name;
    }
    // The setting belongs to the whole process, so it has to be undone before the failure below
    // ends this test; later tests would otherwise inherit the comma.
    UseCLocale();
    // A missing locale counts as a failure and not as a skip, since the loop has then run under
    // "C" and shown nothing about the comma.
    if (!comma)
        FAIL() << "no locale with a decimal comma available (the build makes one with localedef from the "
                 "locales package, which scripts/install-deps installs): the texts were checked under \"C\" only";
}

} // namespace
