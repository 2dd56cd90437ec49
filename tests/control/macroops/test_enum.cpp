#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "TavEnum.h"

namespace {

TEST(EnumTables, RowsAreSortedUniqueAndInRange)
{
    std::set<const TavEnumLUT *> flagTables = {
        &kEnumTallyForcedSelectionLUT, &kEnumAdvancedChromaResetFlagLUT, &kEnumTransitionSourceLUT,
        &kEnumVeltrixAudioMixerDynamicsResetFlagsLUT, &kEnumVeltrixAudioMixerLevelsResetFlagsLUT};
    std::set<const TavEnumLUT *> seen;
    for (const TavEnumLUT *t : kEnumAllLUTs) {
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(seen.insert(t).second);
        EXPECT_EQ(t->isFlags, flagTables.count(t) == 1);
        std::set<int32_t> values;
        for (uint32_t i = 0; i < t->count; ++i) {
            const TavEnumLUTEntry &row = t->rows[i];
            if (i > 0) {
                EXPECT_LT(std::strcmp(t->rows[i - 1].name, row.name), 0) << row.name;
            }
            EXPECT_TRUE(values.insert(row.value).second) << row.name;
            EXPECT_GE(row.value, 0);
            EXPECT_LE(row.value, 11002);
            if (t->isFlags) {
                EXPECT_EQ(row.value & (row.value - 1), 0) << row.name;
            }
            // Every row is found by its name and named by its value.
            int32_t v = -1;
            EXPECT_TRUE(TavEnumValueByName(*t, row.name, &v));
            EXPECT_EQ(v, row.value);
            EXPECT_STREQ(TavEnumNameByValue(*t, row.value), row.name);
        }
    }
}

TEST(EnumTables, RowCounts)
{
    const std::pair<const TavEnumLUT *, uint32_t> counts[] = {
        {&kEnumVideoModeLUT, 30}, {&kEnumInputLUT, 116}, {&kEnumDownConvertModeLUT, 3},
        {&kEnumSDI3GLevelLUT, 2}, {&kEnumVideoPortLUT, 5}, {&kEnumTallyForcedSelectionLUT, 4},
        {&kEnumMultiViewLayoutLUT, 9}, {&kEnumMultiViewQuadrantLUT, 4},
        {&kEnumMultiViewQuadrantLayoutLUT, 2}, {&kEnumTimecodeModeLUT, 2}, {&kEnumKeyTypeLUT, 4},
        {&kEnumAdvancedChromaResetFlagLUT, 3}, {&kEnumPatternLUT, 18}, {&kEnumBorderBevelLUT, 4},
        {&kEnumFlyKeyInfinityLocationLUT, 10}, {&kEnumTransitionStyleLUT, 5},
        {&kEnumTransitionSourceLUT, 5}, {&kEnumTransitionDVEPatternLUT, 35},
        {&kEnumAudioInputLUT, 83}, {&kEnumAudioMixTypeLUT, 3},
        {&kEnumVeltrixAudioInputConfigurationLUT, 4}, {&kEnumVeltrixAudioAnalogInputLevelLUT, 3},
        {&kEnumVeltrixAudioAnalogInputMicPowerModeLUT, 2}, {&kEnumVeltrixAudioMixTypeLUT, 3},
        {&kEnumVeltrixAudioEqualiserBandShapeLUT, 6}, {&kEnumVeltrixAudioEqualiserBandRangeLUT, 4},
        {&kEnumVeltrixAudioMixerDynamicsResetFlagsLUT, 4},
        {&kEnumVeltrixAudioMixerLevelsResetFlagsLUT, 3}, {&kEnumMixMinusAudioModeLUT, 2},
        {&kEnumCameraControlActionLUT, 2}, {&kEnumSerialPortFunctionLUT, 3},
        {&kEnumDisplayClockModeLUT, 3}};
    for (const auto &c : counts)
        EXPECT_EQ(c.first->count, c.second) << c.first->rows[0].name;
}

TEST(EnumLookups, NamesAreExactAndTablesAreFixedByTheParameter)
{
    struct Case {
        const TavEnumLUT *table;
        const char *name;
        bool found;
        int32_t value;
    } cases[] = {
        {&kEnumTransitionStyleLUT, "Dip", true, 1},
        {&kEnumTransitionStyleLUT, "DVE", true, 4},
        {&kEnumTransitionStyleLUT, "mix", false, 0},
        {&kEnumTransitionStyleLUT, " Mix", false, 0},
        {&kEnumTransitionStyleLUT, "Mix ", false, 0},
        {&kEnumInputLUT, "Camera19", true, 19},
        {&kEnumInputLUT, "Camera1Direct", true, 11001},
        {&kEnumInputLUT, "Camera2", true, 2},
        {&kEnumInputLUT, "Tessara2", true, 6001},
        {&kEnumInputLUT, "ColorBars", true, 1000},
        {&kEnumInputLUT, "Auxiliary1", true, 8001},
        {&kEnumInputLUT, "Tessara3", false, 0},
        {&kEnumInputLUT, "", false, 0},
        {&kEnumAudioInputLUT, "ColorBars", true, 999},
        {&kEnumAudioInputLUT, "ExternalMADIStereo32", true, 1532},
        {&kEnumAudioMixTypeLUT, "AudioFollowVideo", true, 2},
        {&kEnumVeltrixAudioMixTypeLUT, "AudioFollowVideo", true, 4},
        {&kEnumMultiViewLayoutLUT, "Quadrant", true, 8},
    };
    for (const Case &c : cases) {
        int32_t v = -7;
        EXPECT_EQ(TavEnumValueByName(*c.table, c.name, &v), c.found) << c.name;
        EXPECT_EQ(v, c.found ? c.value : -7) << c.name;
    }
    EXPECT_EQ(TavEnumNameByValue(kEnumVideoModeLUT, 30), nullptr);
    EXPECT_EQ(TavEnumNameByValue(kEnumInputLUT, 6002), nullptr);
    EXPECT_EQ(TavEnumNameByValue(kEnumMultiViewLayoutLUT, 9), nullptr);
    EXPECT_EQ(TavEnumNameByValue(kEnumKeyTypeLUT, -1), nullptr);
}

TEST(EnumFlags, TextListsSetBitsInBitOrder)
{
    EXPECT_EQ(TavEnumFlagsToText(kEnumTransitionSourceLUT, 5), "Background, Key2");
    EXPECT_EQ(TavEnumFlagsToText(kEnumTransitionSourceLUT, 0), "");
    EXPECT_EQ(TavEnumFlagsToText(kEnumTransitionSourceLUT, 37), "Background, Key2");
    EXPECT_EQ(TavEnumFlagsToText(kEnumVeltrixAudioMixerDynamicsResetFlagsLUT, 15),
              "All, Expander, Compressor, Limiter");
    EXPECT_EQ(TavEnumFlagsToText(kEnumAdvancedChromaResetFlagLUT, 7),
              "KeyAdjustments, ChromaCorrection, ColourAdjustments");
    EXPECT_EQ(TavEnumFlagsToText(kEnumVeltrixAudioMixerLevelsResetFlagsLUT, 0xFFFFFFFF),
              "DynamicsIn, DynamicsOut, PostFader");
}

TEST(EnumFlags, TextParsesPiecesAndKeepsBitsBeforeABadOne)
{
    struct Case {
        const char *text;
        bool ok;
        uint64_t field;
    } cases[] = {
        {"Key2,Background", true, 5}, {"Key 1 , Key2", true, 6}, {"Key1,", true, 2},
        {"", true, 0},                {"K e y 3\t\r\n", true, 8}, {"Key1,,Key2", false, 2},
        {"key1", false, 0},           {",Key1", false, 0},        {"Key1,Key5", false, 2},
        {",", false, 0},
    };
    for (const Case &c : cases) {
        uint64_t field = 0xFF00;
        EXPECT_EQ(TavEnumFlagsFromText(kEnumTransitionSourceLUT, c.text, &field), c.ok) << c.text;
        EXPECT_EQ(field, c.field) << c.text;
    }
}

} // namespace
