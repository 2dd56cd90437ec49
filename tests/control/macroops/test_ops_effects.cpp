// Downstream keyer, fade-to-black, media player, colour generator, transition and Tessara
// operations: layouts, registry rows and the round trip record -> texts -> record through both
// factories, driven by one table of every operation of these areas.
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

// Rows hold the id, the operation name, the record in hex, the parameter names and the parameter
// texts; name i, text i and parameter index i belong together. The table is built once, on the
// first call, and the tests in this file that walk the operations share it. An entry added here
// also needs its id in AreaIds and the count in the coverage test raised.
const std::vector<OpCase> &OpCases()
{
    // Fields sit at offsets that are multiples of their own size, which explains the dashes for
    // unused bytes. After a one-byte index, a 16-bit rate starts at byte 6 and a 32-bit level at
    // byte 8, so "0C009C00 01------ 00800000" is 12 bytes long with the clip last. Without an
    // index the level starts right behind the header, as in "0800AC00 00800000". Levels are signed
    // 16.16 numbers in little-endian order: 00800000 is 0x00008000, or 0.5, and 00C0EFFF is
    // 0xFFEFC000, or -16.25.
    static const std::vector<OpCase> cases = {
        // Downstream keyers and fade to black.
        {150, "DownstreamKeyFillInput", "08009600 01--0200",
         {"keyIndex", "input"}, {"1", "Camera2"}},
        {151, "DownstreamKeyCutInput", "08009700 03--B013",
         {"keyIndex", "input"}, {"3", "DownstreamKey4Mask"}},
        {152, "DownstreamKeyRate", "08009800 02--FFFF", {"keyIndex", "rate"}, {"2", "65535"}},
        {153, "DownstreamKeyAuto", "08009900 FF------", {"keyIndex"}, {"255"}},
        {154, "DownstreamKeyOnAir", "08009A00 0101----", {"keyIndex", "onAir"}, {"1", "True"}},
        {155, "DownstreamKeyTie", "08009B00 0001----", {"keyIndex", "tie"}, {"0", "True"}},
        {156, "DownstreamKeyClip", "0C009C00 01------ 00800000",
         {"keyIndex", "clip"}, {"1", "0.5"}},
        {157, "DownstreamKeyGain", "0C009D00 02------ 0040FFFF",
         {"keyIndex", "gain"}, {"2", "-0.75"}},
        {158, "DownstreamKeyMaskEnable", "08009E00 0301----",
         {"keyIndex", "enable"}, {"3", "True"}},
        {159, "DownstreamKeyMaskTop", "0C009F00 01------ 00000900",
         {"keyIndex", "top"}, {"1", "9"}},
        {160, "DownstreamKeyMaskBottom", "0C00A000 01------ 0000F7FF",
         {"keyIndex", "bottom"}, {"1", "-9"}},
        {161, "DownstreamKeyMaskLeft", "0C00A100 00------ 00C0EFFF",
         {"keyIndex", "left"}, {"0", "-16.25"}},
        {162, "DownstreamKeyMaskRight", "0C00A200 00------ 00001000",
         {"keyIndex", "right"}, {"0", "16"}},
        {163, "DownstreamKeyInvert", "0800A300 0101----", {"keyIndex", "invert"}, {"1", "True"}},
        {164, "DownstreamKeyPreMultiply", "0800A400 0200----",
         {"keyIndex", "preMultiply"}, {"2", "False"}},
        {165, "FadeToBlackRate", "0800A500 01--2C01",
         {"mixEffectBlockIndex", "rate"}, {"1", "300"}},
        {166, "FadeToBlackCut", "0800A600 0301----",
         {"mixEffectBlockIndex", "fullyBlack"}, {"3", "True"}},
        {167, "FadeToBlackAuto", "0800A700 02------", {"mixEffectBlockIndex"}, {"2"}},
        {266, "ToggleDownstreamKeyOnAir", "08000A01 01------", {"keyIndex"}, {"1"}},
        {267, "ToggleDownstreamKeyTie", "08000B01 02------", {"keyIndex"}, {"2"}},
        {268, "ToggleDownstreamKeyInvert", "08000C01 03------", {"keyIndex"}, {"3"}},
        {269, "ToggleDownstreamKeyMaskEnable", "08000D01 04------", {"keyIndex"}, {"4"}},
        {442, "DownstreamKeyAutoInDirection", "0800BA01 0101----",
         {"keyIndex", "towardsOnAir"}, {"1", "True"}},
        // Colour generators, media players and still capture.
        {28, "ColorGeneratorHue", "0C001C00 0100---- 00006400",
         {"colorGeneratorIndex", "hue"}, {"1", "100"}},
        {29, "ColorGeneratorSaturation", "0C001D00 0201---- 00400000",
         {"colorGeneratorIndex", "saturation"}, {"258", "0.25"}},
        {30, "ColorGeneratorLuminescence", "0C001E00 FFFF---- 0080FFFF",
         {"colorGeneratorIndex", "luminescence"}, {"65535", "-0.5"}},
        {73, "MediaPlayerSourceClip", "08004900 0102----", {"mediaPlayer"}, {"513"}},
        {218, "MediaPlayerSourceStillIndex", "0800DA00 01001300",
         {"mediaPlayer", "index"}, {"1", "19"}},
        {219, "MediaPlayerSourceClipIndex", "0800DB00 02000110",
         {"mediaPlayer", "index"}, {"2", "4097"}},
        {220, "MediaPlayerGoToBeginning", "0800DC00 0300----", {"mediaPlayer"}, {"3"}},
        {221, "MediaPlayerGoToFrame", "0800DD00 0100FFFF",
         {"mediaPlayer", "frame"}, {"1", "65535"}},
        {222, "MediaPlayerPlay", "0800DE00 0400----", {"mediaPlayer"}, {"4"}},
        {223, "MediaPlayerPause", "0800DF00 0203----", {"mediaPlayer"}, {"770"}},
        {224, "MediaPlayerLoop", "0800E000 010001--", {"mediaPlayer", "loop"}, {"1", "True"}},
        {225, "MediaPlayerSourceStill", "0800E100 0200----", {"mediaPlayer"}, {"2"}},
        {236, "MediaPlayerPlayFromBeginning", "0800EC00 0304----", {"mediaPlayer"}, {"1027"}},
        {440, "CaptureStill", "0400B801", {}, {}},
        // Transition style, mix, dip and wipe.
        {20, "TransitionWipeSymmetry", "0C001400 01------ 00003200",
         {"mixEffectBlockIndex", "symmetry"}, {"1", "50"}},
        {21, "TransitionWipeXPosition", "0C001500 02------ 00C0FFFF",
         {"mixEffectBlockIndex", "xPosition"}, {"2", "-0.25"}},
        {22, "TransitionWipeYPosition", "0C001600 03------ 00C00000",
         {"mixEffectBlockIndex", "yPosition"}, {"3", "0.75"}},
        {23, "TransitionWipeSymmetryOffset", "0C001700 01------ 0000FBFF",
         {"mixEffectBlockIndex", "symmetryOffset"}, {"1", "-5"}},
        {24, "TransitionWipeXPositionOffset", "0C001800 00------ 00200000",
         {"mixEffectBlockIndex", "xPositionOffset"}, {"0", "0.125"}},
        {25, "TransitionWipeYPositionOffset", "0C001900 00------ 00E0FFFF",
         {"mixEffectBlockIndex", "yPositionOffset"}, {"0", "-0.125"}},
        {124, "TransitionWipeRate", "08007C00 01--FA00",
         {"mixEffectBlockIndex", "rate"}, {"1", "250"}},
        {125, "TransitionWipePattern", "08007D00 02--1000",
         {"mixEffectBlockIndex", "pattern"}, {"2", "TopLeftDiagonal"}},
        {126, "TransitionWipeBorderWidth", "0C007E00 01------ 00800200",
         {"mixEffectBlockIndex", "width"}, {"1", "2.5"}},
        {127, "TransitionWipeBorderSoftness", "0C007F00 01------ 00004B00",
         {"mixEffectBlockIndex", "softness"}, {"1", "75"}},
        {128, "TransitionWipeBorderFillInput", "08008000 01--D107",
         {"mixEffectBlockIndex", "input"}, {"1", "Color1"}},
        {129, "TransitionWipeAndDVEReverse", "08008100 0201----",
         {"mixEffectBlockIndex", "reverse"}, {"2", "True"}},
        {130, "TransitionWipeAndDVEFlipFlop", "08008200 0301----",
         {"mixEffectBlockIndex", "flipFlop"}, {"3", "True"}},
        {131, "TransitionStyle", "08008300 0103----",
         {"mixEffectBlockIndex", "style"}, {"1", "Stinger"}},
        {132, "TransitionSource", "08008400 01--1500",
         {"mixEffectBlockIndex", "source"}, {"1", "Background, Key2, Key4"}},
        {133, "TransitionPosition", "0C008500 01------ 00800000",
         {"mixEffectBlockIndex", "position"}, {"1", "0.5"}},
        {134, "TransitionPreview", "08008600 0201----",
         {"mixEffectBlockIndex", "preview"}, {"2", "True"}},
        {135, "TransitionMixRate", "08008700 01--1900",
         {"mixEffectBlockIndex", "rate"}, {"1", "25"}},
        {136, "TransitionDipRate", "08008800 01--7011",
         {"mixEffectBlockIndex", "rate"}, {"1", "4464"}},
        {137, "TransitionDipInput", "08008900 02--E803",
         {"mixEffectBlockIndex", "input"}, {"2", "ColorBars"}},
        {260, "ToggleTransitionWipeAndDVEReverse", "08000401 03------",
         {"mixEffectBlockIndex"}, {"3"}},
        {270, "ToggleTransitionSource", "08000E01 01--0A00",
         {"mixEffectBlockIndex", "source"}, {"1", "Key1, Key3"}},
        // Stinger and DVE transitions.
        {52, "TransitionDVEPattern", "08003400 0122----",
         {"mixEffectBlockIndex", "pattern"}, {"1", "GraphicLogoWipe"}},
        {58, "TransitionDVERate", "08003A00 02--3C00",
         {"mixEffectBlockIndex", "rate"}, {"2", "60"}},
        {138, "TransitionStingerRate", "08008A00 01--1E00",
         {"mixEffectBlockIndex", "rate"}, {"1", "30"}},
        {139, "TransitionStingerSourceNone", "08008B00 02------", {"mixEffectBlockIndex"}, {"2"}},
        {140, "TransitionStingerSourceMediaPlayer", "08008C00 01--0200",
         {"mixEffectBlockIndex", "mediaPlayer"}, {"1", "2"}},
        {141, "TransitionStingerClipDuration", "08008D00 01--DC05",
         {"mixEffectBlockIndex", "clipDuration"}, {"1", "1500"}},
        {142, "TransitionStingerTriggerPoint", "08008E00 01--0C00",
         {"mixEffectBlockIndex", "triggerPoint"}, {"1", "12"}},
        {143, "TransitionStingerMixRate", "08008F00 01--0800",
         {"mixEffectBlockIndex", "mixRate"}, {"1", "8"}},
        {144, "TransitionStingerPreRoll", "08009000 03--FEFF",
         {"mixEffectBlockIndex", "preRoll"}, {"3", "65534"}},
        {145, "TransitionStingerResetDurations", "08009100 01------",
         {"mixEffectBlockIndex"}, {"1"}},
        {146, "TransitionStingerDVEClip", "0C009200 01------ 00000100",
         {"mixEffectBlockIndex", "clip"}, {"1", "1"}},
        {147, "TransitionStingerDVEGain", "0C009300 02------ 0000FFFF",
         {"mixEffectBlockIndex", "gain"}, {"2", "-1"}},
        {148, "TransitionStingerDVEInvert", "08009400 0101----",
         {"mixEffectBlockIndex", "invert"}, {"1", "True"}},
        {149, "TransitionStingerDVEPreMultiply", "08009500 0101----",
         {"mixEffectBlockIndex", "preMultiply"}, {"1", "True"}},
        {215, "TransitionDVEFillInput", "0800D700 01--C30B",
         {"mixEffectBlockIndex", "input"}, {"1", "MediaPlayer1Key"}},
        {216, "TransitionDVECutInput", "0800D800 02--F92A",
         {"mixEffectBlockIndex", "input"}, {"2", "Camera1Direct"}},
        {217, "TransitionDVECutInputEnable", "0800D900 0101----",
         {"mixEffectBlockIndex", "enable"}, {"1", "True"}},
        // Tessara compositor.
        {168, "TessaraArtCutInput", "0800A800 E803----", {"input"}, {"ColorBars"}},
        {169, "TessaraArtFillInput", "0800A900 581F----", {"input"}, {"Auxiliary24"}},
        {170, "TessaraArtAbove", "0800AA00 01------", {"artAbove"}, {"True"}},
        {171, "TessaraArtPreMultiply", "0800AB00 01------", {"preMultiply"}, {"True"}},
        {172, "TessaraArtClip", "0800AC00 00800000", {"clip"}, {"0.5"}},
        {173, "TessaraArtGain", "0800AD00 00C0FFFF", {"gain"}, {"-0.25"}},
        {174, "TessaraArtInvert", "0800AE00 01------", {"invert"}, {"True"}},
        {175, "TessaraBorderEnable", "0800AF00 01------", {"enable"}, {"True"}},
        {176, "TessaraBorderHue", "0800B000 00006701", {"hue"}, {"359"}},
        {177, "TessaraBorderSaturation", "0800B100 00006400", {"saturation"}, {"100"}},
        {178, "TessaraBorderLuminescence", "0800B200 00800C00", {"luminescence"}, {"12.5"}},
        {179, "TessaraBorderBevel", "0800B300 03------", {"bevel"}, {"Out"}},
        {180, "TessaraBorderOuterWidth", "0800B400 00C00000", {"outerWidth"}, {"0.75"}},
        {181, "TessaraBorderInnerWidth", "0800B500 00800100", {"innerWidth"}, {"1.5"}},
        {182, "TessaraBorderOuterSoftness", "0800B600 28------", {"outerSoftness"}, {"40"}},
        {183, "TessaraBorderInnerSoftness", "0800B700 3C------", {"innerSoftness"}, {"60"}},
        {184, "TessaraBorderBevelPosition", "0800B800 FF------", {"bevelPosition"}, {"255"}},
        {185, "TessaraBorderBevelSoftness", "0800B900 07------", {"bevelSoftness"}, {"7"}},
        {186, "TessaraShadowDirection", "0800BA00 00002D00", {"direction"}, {"45"}},
        {187, "TessaraShadowAltitude", "0800BB00 2D------", {"altitude"}, {"45"}},
        {188, "TessaraBoxEnable", "0800BC00 0101----", {"boxIndex", "enable"}, {"1", "True"}},
        {189, "TessaraBoxInput", "0800BD00 02--7017", {"boxIndex", "input"}, {"2", "Tessara"}},
        {190, "TessaraBoxXPosition", "0C00BE00 03------ 0080F7FF",
         {"boxIndex", "xPosition"}, {"3", "-8.5"}},
        {191, "TessaraBoxYPosition", "0C00BF00 00------ 00400400",
         {"boxIndex", "yPosition"}, {"0", "4.25"}},
        {192, "TessaraBoxSize", "0C00C000 01------ 00800000", {"boxIndex", "size"}, {"1", "0.5"}},
        {193, "TessaraBoxMaskEnable", "0800C100 0201----", {"boxIndex", "enable"}, {"2", "True"}},
        {194, "TessaraBoxMaskTop", "0C00C200 01------ 00000900", {"boxIndex", "top"}, {"1", "9"}},
        {195, "TessaraBoxMaskBottom", "0C00C300 01------ 0000F7FF",
         {"boxIndex", "bottom"}, {"1", "-9"}},
        {196, "TessaraBoxMaskLeft", "0C00C400 01------ 0000F0FF",
         {"boxIndex", "left"}, {"1", "-16"}},
        {197, "TessaraBoxMaskRight", "0C00C500 01------ 00001000",
         {"boxIndex", "right"}, {"1", "16"}},
        {233, "TessaraBoxXPositionOffset", "0C00E900 02------ 00400000",
         {"boxIndex", "xPositionOffset"}, {"2", "0.25"}},
        {234, "TessaraBoxYPositionOffset", "0C00EA00 03------ 0080FFFF",
         {"boxIndex", "yPositionOffset"}, {"3", "-0.5"}},
        {235, "TessaraBoxSizeOffset", "0C00EB00 00------ 00100000",
         {"boxIndex", "sizeOffset"}, {"0", "0.0625"}},
        // Tessara compositor by compositor.
        {396, "TessaraV2ArtCutInput", "08008C01 01007117", {"tessara", "input"}, {"1", "Tessara2"}},
        {397, "TessaraV2ArtFillInput", "08008D01 02002527",
         {"tessara", "input"}, {"2", "ME2Preview"}},
        {398, "TessaraV2ArtAbove", "08008E01 030001--", {"tessara", "artAbove"}, {"3", "True"}},
        {399, "TessaraV2ArtPreMultiply", "08008F01 010001--",
         {"tessara", "preMultiply"}, {"1", "True"}},
        {400, "TessaraV2ArtClip", "0C009001 0200---- 00800000", {"tessara", "clip"}, {"2", "0.5"}},
        {401, "TessaraV2ArtGain", "0C009101 0300---- 00C0FFFF",
         {"tessara", "gain"}, {"3", "-0.25"}},
        {402, "TessaraV2ArtInvert", "08009201 010001--", {"tessara", "invert"}, {"1", "True"}},
        {403, "TessaraV2BorderEnable", "08009301 020001--", {"tessara", "enable"}, {"2", "True"}},
        {404, "TessaraV2BorderHue", "0C009401 0300---- 0000B400", {"tessara", "hue"}, {"3", "180"}},
        {405, "TessaraV2BorderSaturation", "0C009501 0100---- 00003200",
         {"tessara", "saturation"}, {"1", "50"}},
        {406, "TessaraV2BorderLuminescence", "0C009601 0200---- 0040FDFF",
         {"tessara", "luminescence"}, {"2", "-2.75"}},
        {407, "TessaraV2BorderBevel", "08009701 030001--", {"tessara", "bevel"}, {"3", "InOut"}},
        {408, "TessaraV2BorderOuterWidth", "0C009801 0100---- 00400100",
         {"tessara", "outerWidth"}, {"1", "1.25"}},
        {409, "TessaraV2BorderInnerWidth", "0C009901 0200---- 00600000",
         {"tessara", "innerWidth"}, {"2", "0.375"}},
        {410, "TessaraV2BorderOuterSoftness", "08009A01 03002C--",
         {"tessara", "outerSoftness"}, {"3", "44"}},
        {411, "TessaraV2BorderInnerSoftness", "08009B01 0100FF--",
         {"tessara", "innerSoftness"}, {"1", "255"}},
        {412, "TessaraV2BorderBevelPosition", "08009C01 02000C--",
         {"tessara", "bevelPosition"}, {"2", "12"}},
        {413, "TessaraV2BorderBevelSoftness", "08009D01 03005A--",
         {"tessara", "bevelSoftness"}, {"3", "90"}},
        {414, "TessaraV2ShadowDirection", "0C009E01 0100---- 00002D00",
         {"tessara", "direction"}, {"1", "45"}},
        {415, "TessaraV2ShadowAltitude", "08009F01 02002D--", {"tessara", "altitude"}, {"2", "45"}},
        {416, "TessaraV2BoxEnable", "0C00A001 00000002 01------",
         {"tessara", "boxIndex", "enable"}, {"0", "512", "True"}},
        {417, "TessaraV2BoxInput", "0C00A101 01000100 5B1B----",
         {"tessara", "boxIndex", "input"}, {"1", "1", "CleanFeed3"}},
        {418, "TessaraV2BoxXPosition", "0C00A201 00000201 0080F7FF",
         {"tessara", "boxIndex", "xPosition"}, {"0", "258", "-8.5"}},
        {419, "TessaraV2BoxYPosition", "0C00A301 01000302 00800000",
         {"tessara", "boxIndex", "yPosition"}, {"1", "515", "0.5"}},
        {420, "TessaraV2BoxSize", "0C00A401 00000000 00400000",
         {"tessara", "boxIndex", "size"}, {"0", "0", "0.25"}},
        {421, "TessaraV2BoxMaskEnable", "0C00A501 01000101 01------",
         {"tessara", "boxIndex", "enable"}, {"1", "257", "True"}},
        {422, "TessaraV2BoxMaskTop", "0C00A601 00000202 00000900",
         {"tessara", "boxIndex", "top"}, {"0", "514", "9"}},
        {423, "TessaraV2BoxMaskBottom", "0C00A701 01000300 0000F7FF",
         {"tessara", "boxIndex", "bottom"}, {"1", "3", "-9"}},
        {424, "TessaraV2BoxMaskLeft", "0C00A801 00000001 0000F0FF",
         {"tessara", "boxIndex", "left"}, {"0", "256", "-16"}},
        {425, "TessaraV2BoxMaskRight", "0C00A901 01000102 00001000",
         {"tessara", "boxIndex", "right"}, {"1", "513", "16"}},
        {426, "TessaraV2BoxXPositionOffset", "0C00AA01 00000200 00200000",
         {"tessara", "boxIndex", "xPositionOffset"}, {"0", "2", "0.125"}},
        {427, "TessaraV2BoxYPositionOffset", "0C00AB01 01000301 00E0FFFF",
         {"tessara", "boxIndex", "yPositionOffset"}, {"1", "259", "-0.125"}},
        {428, "TessaraV2BoxSizeOffset", "0C00AC01 00000002 00800100",
         {"tessara", "boxIndex", "sizeOffset"}, {"0", "512", "1.5"}},
        {435, "TessaraV2Cascade", "0800B301 01------", {"cascade"}, {"True"}},
    };
    return cases;
}

// The id runs of these areas in the operation list.
std::set<unsigned> AreaIds()
{
    // The pairs are inclusive runs, with a single id written as a run of one such as {52, 52}.
    // Their lengths add up to 143: 12 ids up to 73, 74 in 124 to 197, 11 in 215 to 225, 4 in 233
    // to 236, 6 in 260 and 266 to 270, 33 in 396 to 428, and the three single ids at the end.
    return IdRuns({{20, 25},   {28, 30},   {52, 52},   {58, 58},   {73, 73},
                  {124, 197}, {215, 225}, {233, 236}, {260, 260}, {266, 270},
                  {396, 428}, {435, 435}, {440, 440}, {442, 442}});
}

TEST(EffectsOps, TableCoversEveryOperationOfTheAreas)
{
    // The expected count is stated apart from the runs and the table, so the three have to agree:
    // 143 rows, 143 ids in the runs, and the number here. Adding an operation to one of them alone
    // is meant to show up as a failure.
    CheckTableCoversArea(OpCases(), 143u, AreaIds());
}

// Id and name agree with the registry both ways; parameters carry the layouts' names in order
// with both flags clear; the size rule is the record's fixed size.
TEST(EffectsOps, RegistryRowsMatchTheLayouts)
{
    // The expected flags are a constant 0 because these rows have no label or note text; their
    // parameters are numbers, switches, names and flag lists. An operation with a variable-length
    // text would need a callback that tells its parameters apart.
    CheckRegistryRowsName(OpCases(), [](const OpCase &, unsigned) -> uint16_t { return 0; });
    // A fixed size rule fits here because no field in the table grows with its text. The size in
    // the first word of a row is the size for any parameter values, for example 12 for a record
    // with a 16.16 level behind an index.
    CheckFixedSizeRules(OpCases());
}

// A record made from the id holds the header word size | id << 16 and nothing else; the
// record class gives the same size and header.
TEST(EffectsOps, CreatedRecordsCarryTheHeaderAlone)
{
    // The header is one little-endian 32-bit word with the size in the low half and the id in the
    // high half. For id 150 and size 8 that is 0x00960008, stored as 08 00 96 00, the same four
    // bytes that open the id's table row.
    CheckCreatedRecordsCarryTheHeaderAlone(OpCases());
    // The record classes themselves, for a few of the rows.
    EXPECT_EQ(TavOpDownstreamKeyFillInput::GetCreateSize(), 8);
    // The array form takes a count and a pointer to that many 16-bit values. For a fixed layout
    // the right call has a count of 0, and then a null pointer is accepted and the plain size, 12
    // here, comes back.
    EXPECT_EQ(TavOpDownstreamKeyClip::GetCreateSizeByArray(0, nullptr), 12);
    const uint16_t one = 1;
    // A count other than 0 does not fit an operation without variable parts, and the answer is a
    // size of 0, not the 4 bytes the operation has in the table. A caller can therefore take 0 to
    // mean that the array does not match the layout.
    EXPECT_EQ(TavOpCaptureStill::GetCreateSizeByArray(1, &one), 0);
    // Twelve bytes are enough for both layouts placed over the buffer below: the box input record
    // takes 12 and the cascade record 8. A larger layout added to these checks would need a larger
    // buffer.
    unsigned char rec[12];
    std::memset(rec, 0xAA, sizeof rec);
    // The record type is laid over raw bytes that hold 0xAA, which shows how much Initialise
    // writes. Id 417 is 0x01A1 and the size is 12, giving 0C 00 A1 01; the eight bytes after the
    // header must still be AA, so initialising does not zero the parameters.
    reinterpret_cast<TavOpTessaraV2BoxInput *>(rec)->Initialise();
    EXPECT_EQ(ToHex(Bytes(rec, rec + 12)), "0C 00 A1 01 AA AA AA AA AA AA AA AA");
    // The fill is repeated because the previous call left a valid header in the buffer. Without it
    // the next comparison could not tell an untouched buffer from one that still holds the old
    // header.
    std::memset(rec, 0xAA, sizeof rec);
    // The array does not suit this fixed layout, so the call must write nothing at all, not even
    // the header. That is the counterpart of the size 0 returned above for the same kind of
    // mismatch.
    reinterpret_cast<TavOpTessaraV2Cascade *>(rec)->InitialiseByArray(1, &one);
    EXPECT_EQ(ToHex(Bytes(rec, rec + 12)), "AA AA AA AA AA AA AA AA AA AA AA AA");
    // The same object and the same bytes, now with a count of 0: this time the header is written.
    // Id 435 is 0x01B3 and the size 8, so the word is 08 00 B3 01, and the comparison stops after
    // those four bytes.
    reinterpret_cast<TavOpTessaraV2Cascade *>(rec)->InitialiseByArray(0, nullptr);
    EXPECT_EQ(ToHex(Bytes(rec, rec + 4)), "08 00 B3 01");
}

// Received record -> texts: the getters give the table's texts, nothing past the last
// parameter, and reading changes nothing.
TEST(EffectsOps, ReceivedRecordsReadAsTheirTexts)
{
    // Several rows use values whose bytes differ, so that a wrong width or byte order cannot give
    // the right text. The index field 0201 must read as 0x0102, or 258; a one-byte read would give
    // 2 and a swapped one 513.
    CheckReceivedRecordsReadAsTheirTexts(OpCases());
}

// Texts -> new record: created from its id and set from the texts, byte for byte the received
// record with its unused bytes zero; the texts read back unchanged.
TEST(EffectsOps, TextsCreateTheSameRecord)
{
    // Creating from the id alone is enough here because the sizes are fixed: the new record
    // already has room for its fields, and the setters then fill them in. The macro label and note
    // operations cannot go this way, as their size depends on the texts.
    CheckTextsCreateTheSameRecord(OpCases(), OpTexts::FromId);
}

// Each setter writes its own field and nothing else: over a record whose parameter bytes all
// hold a fill value, setting one parameter changes a set of bytes to the table's record; the
// sets of the parameters are disjoint, cover every parameter byte, and leave the header and the
// unused bytes alone.
TEST(EffectsOps, EachSetterTouchesOnlyItsOwnField)
{
    // Setting parameters one at a time matters. If they were set in sequence, a setter that wrote
    // too wide could spill into the next field and the next setter would repair the damage unseen.
    // Tracking the bytes changed by a single parameter exposes the overlap.
    CheckEachSetterTouchesOnlyItsOwnField(OpCases(), OpTexts::FromId);
}

// Behaviour particular to single operations.
using StepCase = OpStep;

// Taking the vector by const reference lets the tests pass a braced list of steps directly. The
// fields of a step are the record, Get or Set, the parameter index, the text, the expected return
// value and the record afterwards, which Get steps give as nullptr.
void RunSteps(const std::vector<StepCase> &cases) { RunOpSteps(cases); }

// Short names for the two step kinds, so that a table row reads as one line.
constexpr auto Get = StepCase::Get;
constexpr auto Set = StepCase::Set;

// Index and rate texts are read as a signed 32-bit integer and then cut to the field. " 2abc"
// gives 2, since leading blanks are skipped and the rest after the digits is ignored, while "" and
// "key" have no digits and are refused. "300" is 0x012C and keeps 2C in the index byte; "65536"
// keeps 0 in a 16-bit rate. "2147483648" and "-2147483649" lie just outside the integer range and
// leave the old rate in place.
TEST(EffectsOps, DownstreamKeyAndFadeToBlackCases)
{
    // Source names must match in case and spacing. The number 0x0029, or 41, has no name, so that
    // parameter cannot be read, yet the key index in the same record still can. Levels are
    // multiplied by 65536 and rounded to the nearest integer: 0.1 gives 6553.6, stored as 6554, or
    // 0x199A, which reads back as 0.100006 because six significant digits are printed. A value as
    // small as -0.000001 rounds to 0 and reads as "0", without a sign.
    RunSteps({
        // Keyer and block indices: int read, low byte kept.
        {"08009600 AAAAAAAA", Set, 0, "300", true, "08009600 2CAAAAAA"},
        {"08009600 AAAAAAAA", Set, 0, "-1", true, "08009600 FFAAAAAA"},
        {"08009600 FFAAAAAA", Get, 0, "255", true, nullptr},
        {"08009600 AAAAAAAA", Set, 0, " 2abc", true, "08009600 02AAAAAA"},
        {"08009600 AAAAAAAA", Set, 0, "", false, "08009600 AAAAAAAA"},
        {"08009600 AAAAAAAA", Set, 0, "key", false, "08009600 AAAAAAAA"},
        {"0800A500 AAAAAAAA", Set, 0, "257", true, "0800A500 01AAAAAA"},
        // Rates.
        {"08009800 AAAAAAAA", Set, 1, "65535", true, "08009800 AAAAFFFF"},
        {"08009800 AAAAAAAA", Set, 1, "65536", true, "08009800 AAAA0000"},
        {"08009800 AAAAAAAA", Set, 1, "70000", true, "08009800 AAAA7011"},
        {"08009800 AAAAAAAA", Set, 1, "-1", true, "08009800 AAAAFFFF"},
        {"08009800 AAAA1900", Set, 1, "2147483648", false, "08009800 AAAA1900"},
        {"0800A500 AAAA1900", Set, 1, "-2147483649", false, "0800A500 AAAA1900"},
        // Sources.
        {"08009600 AAAAAAAA", Set, 1, "Camera2", true, "08009600 AAAA0200"},
        {"08009600 AAAAAAAA", Set, 1, "Tessara", true, "08009600 AAAA7017"},
        {"08009700 AAAAAAAA", Set, 1, "MultiViewAudioStatus", true, "08009700 AAAA8F23"},
        {"08009600 AAAAAAAA", Set, 1, "camera2", false, "08009600 AAAAAAAA"},
        {"08009600 AAAAAAAA", Set, 1, "Camera 2", false, "08009600 AAAAAAAA"},
        {"08009600 01002900", Get, 1, "", false, nullptr},
        {"08009600 01002900", Get, 0, "1", true, nullptr},
        // Levels and mask edges in 16.16.
        {"0C009C00 AAAAAAAA AAAAAAAA", Set, 1, "0.5", true, "0C009C00 AAAAAAAA 00800000"},
        {"0C009C00 AAAAAAAA AAAAAAAA", Set, 1, "-0.75", true, "0C009C00 AAAAAAAA 0040FFFF"},
        {"0C009C00 00000000 0040FFFF", Get, 1, "-0.75", true, nullptr},
        {"0C009D00 AAAAAAAA AAAAAAAA", Set, 1, "0.1", true, "0C009D00 AAAAAAAA 9A190000"},
        {"0C009D00 00000000 9A190000", Get, 1, "0.100006", true, nullptr},
        {"0C00A100 AAAAAAAA AAAAAAAA", Set, 1, "0.00001", true, "0C00A100 AAAAAAAA 01000000"},
        {"0C00A100 00000000 01000000", Get, 1, "1.52588e-05", true, nullptr},
        {"0C00A100 AAAAAAAA AAAAAAAA", Set, 1, "-0.000001", true, "0C00A100 AAAAAAAA 00000000"},
        {"0C00A100 AAAAAAAA 00000000", Get, 1, "0", true, nullptr},
        {"0C009F00 AAAAAAAA 12345678", Set, 1, "x", false, "0C009F00 AAAAAAAA 12345678"},
        {"0C009F00 AAAAAAAA 12345678", Set, 1, "", false, "0C009F00 AAAAAAAA 12345678"},
        // True/False bytes.
        {"08009A00 AAAAAAAA", Set, 1, "True", true, "08009A00 AA01AAAA"},
        {"08009A00 AA01AAAA", Set, 1, "true", true, "08009A00 AA00AAAA"},
        {"08009A00 AA00AAAA", Get, 1, "False", true, nullptr},
        {"08009A00 AA02AAAA", Get, 1, "True", true, nullptr},
        {"0800BA01 AAAAAAAA", Set, 1, "False", true, "0800BA01 AA00AAAA"},
        // Past the list.
        {"08000B01 01000000", Get, 1, "", false, nullptr},
        {"0800A600 01010000", Get, 2, "", false, nullptr},
        {"0800A700 01000000", Set, 1, "1", false, "0800A700 01000000"},
    });
}

// Unlike the keyer index, the media player and colour generator indices are 16 bits wide, so
// "70000" keeps 0x1170, or 4464, instead of a single byte. "-1" is stored as FFFF and reads back
// as 65535, since the getter treats the field as unsigned. In the AA-filled records the bytes
// behind the index must stay AA.
TEST(EffectsOps, MediaPlayerStillAndColourCases)
{
    // The loop switch follows the 16-bit index at byte 6, and byte 7 is unused. Reading takes the
    // nonzero value 2 as "True", but writing stores 1 for the exact word "True" and 0 for "true".
    // Saturation 0.3 becomes 19660.8 in 16.16 and is rounded to 19661, or 0x4CCD, stored as
    // CD4C0000 and read as 0.300003; cutting off the fraction would have stored CC4C0000.
    RunSteps({
        {"0800DE00 AAAAAAAA", Set, 0, "70000", true, "0800DE00 7011AAAA"},
        {"0800DE00 AAAAAAAA", Set, 0, "-1", true, "0800DE00 FFFFAAAA"},
        {"0800DE00 FFFFAAAA", Get, 0, "65535", true, nullptr},
        {"0800DE00 AAAAAAAA", Set, 0, "65536", true, "0800DE00 0000AAAA"},
        {"0800DE00 AAAAAAAA", Set, 0, " 3abc", true, "0800DE00 0300AAAA"},
        {"0C001E00 AAAAAAAA AAAAAAAA", Set, 0, "70000", true, "0C001E00 7011AAAA AAAAAAAA"},
        {"0800DA00 AAAAAAAA", Set, 1, "-1", true, "0800DA00 AAAAFFFF"},
        {"0800DD00 AAAA0500", Set, 1, "2147483648", false, "0800DD00 AAAA0500"},
        {"0800DD00 AAAAAAAA", Set, 1, "65535", true, "0800DD00 AAAAFFFF"},
        {"0800E000 AAAAAAAA", Set, 1, "True", true, "0800E000 AAAA01AA"},
        {"0800E000 AAAA01AA", Set, 1, "true", true, "0800E000 AAAA00AA"},
        {"0800E000 AAAA00AA", Get, 1, "False", true, nullptr},
        {"0800E000 AAAA02AA", Get, 1, "True", true, nullptr},
        {"0C001C00 AAAAAAAA AAAAAAAA", Set, 1, "100", true, "0C001C00 AAAAAAAA 00006400"},
        {"0C001D00 AAAAAAAA AAAAAAAA", Set, 1, "0.3", true, "0C001D00 AAAAAAAA CD4C0000"},
        {"0C001D00 AAAAAAAA CD4C0000", Get, 1, "0.300003", true, nullptr},
        {"0C001D00 AAAAAAAA AAAAAAAA", Set, 1, "-0.5", true, "0C001D00 AAAAAAAA 0080FFFF"},
        {"0C001D00 AAAAAAAA AAAAAAAA", Set, 1, "0.00001", true, "0C001D00 AAAAAAAA 01000000"},
        {"0C001D00 AAAAAAAA 01000000", Get, 1, "1.52588e-05", true, nullptr},
        // Still capture has no parameter.
        {"0400B801", Get, 0, "", false, nullptr},
        {"0400B801", Set, 0, "1", false, "0400B801"},
        {"0800DE00 01000000", Get, 1, "", false, nullptr},
        {"0800E000 01000100", Get, 2, "", false, nullptr},
    });
}

// Style and pattern are signed numbers that select a name, and the steps probe both ends of the
// range. Style 4 is "DVE", and 5 is refused; the bytes 80 and FF are -128 and -1, so a check of
// the upper limit alone would let them through to the name lookup. The same goes for the pattern
// FFFF.
TEST(EffectsOps, TransitionCases)
{
    // The pattern needs its full 16 bits: in "08007D00 01000001" the field is 0x0100, or 256,
    // which has no name, but a getter that looked at the low byte alone would report pattern 0,
    // "LeftToRightBar". Input numbers have gaps as well: 1000 is "ColorBars" while 0x03E7, or 999,
    // is refused. Number 0 is a real input, "Black", and not a missing one, so setting that name
    // has to write two zero bytes.
    RunSteps({
        {"08008700 AAAAAAAA", Set, 0, "300", true, "08008700 2CAAAAAA"},
        {"08008700 2CAAAAAA", Get, 0, "44", true, nullptr},
        {"08008700 AAAAAAAA", Set, 0, "-1", true, "08008700 FFAAAAAA"},
        {"08008700 AAAAAAAA", Set, 1, "70000", true, "08008700 AAAA7011"},
        {"08008700 AAAAAAAA", Set, 1, "-1", true, "08008700 AAAAFFFF"},
        {"08008700 AAAAFFFF", Get, 1, "65535", true, nullptr},
        {"08008700 AAAA1234", Set, 1, "rate", false, "08008700 AAAA1234"},
        {"08008700 AAAAAAAA", Set, 1, " 25 x", true, "08008700 AAAA1900"},
        // Position.
        {"0C008500 AAAAAAAA AAAAAAAA", Set, 1, "0.5", true, "0C008500 AAAAAAAA 00800000"},
        {"0C008500 AAAAAAAA AAAAAAAA", Set, 1, "-0.25", true, "0C008500 AAAAAAAA 00C0FFFF"},
        {"0C008500 AAAAAAAA AAAAAAAA", Set, 1, "0", true, "0C008500 AAAAAAAA 00000000"},
        {"0C008500 AAAAAAAA AAAAAAAA", Set, 1, "0.00001", true, "0C008500 AAAAAAAA 01000000"},
        // Preview.
        {"08008600 AA01AAAA", Set, 1, "true", true, "08008600 AA00AAAA"},
        {"08008600 AA00AAAA", Get, 1, "False", true, nullptr},
        {"08008600 AA02AAAA", Get, 1, "True", true, nullptr},
        // Style: a signed byte.
        {"08008300 AAAAAAAA", Set, 1, "Wipe", true, "08008300 AA02AAAA"},
        {"08008300 AAAAAAAA", Set, 1, "DVE", true, "08008300 AA04AAAA"},
        {"08008300 AAAAAAAA", Set, 1, "wipe", false, "08008300 AAAAAAAA"},
        {"08008300 01050000", Get, 1, "", false, nullptr},
        {"08008300 01800000", Get, 1, "", false, nullptr},
        {"08008300 01FF0000", Get, 1, "", false, nullptr},
        {"08008300 01030000", Get, 1, "Stinger", true, nullptr},
        // Wipe pattern: a signed 16-bit field.
        {"08007D00 AAAAAAAA", Set, 1, "TopLeftDiagonal", true, "08007D00 AAAA1000"},
        {"08007D00 AAAAAAAA", Set, 1, "LeftToRightBar", true, "08007D00 AAAA0000"},
        {"08007D00 01001200", Get, 1, "", false, nullptr},
        {"08007D00 0100FFFF", Get, 1, "", false, nullptr},
        {"08007D00 01000001", Get, 1, "", false, nullptr},
        {"08007D00 01000700", Get, 1, "CircleIris", true, nullptr},
        // Inputs.
        {"08008900 AAAAAAAA", Set, 1, "ColorBars", true, "08008900 AAAAE803"},
        {"08008900 0100E703", Get, 1, "", false, nullptr},
        {"08008000 AAAAAAAA", Set, 1, "Black", true, "08008000 AAAA0000"},
        // Toggle of the reverse switch carries the block alone.
        {"08000401 01000000", Get, 1, "", false, nullptr},
        {"08000401 AAAAAAAA", Set, 0, "2", true, "08000401 02AAAAAA"},
    });
}

// The transition source is a flag list over five named bits; both operations behave alike.
TEST(EffectsOps, TransitionSourceFlagLists)
{
    // Ids 132 and 270 share one layout, a block byte, an unused byte and a 16-bit flag field, so
    // the same steps run for both with just the header exchanged. Inside the loops "01AA" supplies
    // bytes 4 and 5: block 1 and a filler that must survive.
    for (const char *header : {"08008400", "08000E01"}) {
        const std::string h = header;
        const struct {
            const char *field; // bytes 6-7
            // The bits in order from the lowest are Background, Key1, Key2, Key3 and Key4, and the
            // text lists them in that order. 1400 is 0x0014, bits 2 and 4, so "Key2, Key4". Bits
            // without a name are skipped: 6000 reads as an empty list with success, and FFFF gives
            // the same text as 1F00.
            const char *text;
        } gets[] = {
            {"0000", ""},
            {"0300", "Background, Key1"},
            {"1F00", "Background, Key1, Key2, Key3, Key4"},
            {"6000", ""},
            {"2100", "Background"},
            {"FFFF", "Background, Key1, Key2, Key3, Key4"},
            {"1400", "Key2, Key4"},
        };
        for (const auto &g : gets) {
            // The trace adds the header and field value to a failure reported inside RunSteps,
            // where the step itself would not say which pass of the two loops it came from.
            SCOPED_TRACE(h + " " + g.field);
            // The joined string is a temporary that lives until the end of this full expression,
            // so the pointer from c_str() stays valid while RunSteps works. Keeping the step in a
            // variable for a later statement would leave that pointer without its string.
            RunSteps({{(h + "01AA" + g.field).c_str(), Get, 1, g.text, true, nullptr}});
        }
        const struct {
            const char *before;
            // Blanks, tabs and line ends are dropped even inside a name, so "Key 1" sets Key1 and
            // "\tBack ground\n,\rKey1 " sets 0x0003. Case still matters. A comma at the very end
            // is accepted, but "Background, " has a blank behind it, which counts as an empty name
            // and is refused, as are ",Key1" and "Key1,,Key2". Naming a flag twice has no further
            // effect: "Key4,Key4 , Key3" gives 0x0018.
            const char *text;
            bool ok;
            // Expected even when the set is refused, because this setter differs from the others:
            // it clears the field and adds the flags name by name until one fails. "Key1,,Key2"
            // returns false with Key1 already stored as 0200, and "key1" over 1F00 returns false
            // and leaves 0000. A caller that needs the old flags after a refusal has to keep them
            // itself.
            const char *after;
        } sets[] = {
            {"AAAA", "Key2, Background", true, "0500"},
            {"AAAA", "Key 1", true, "0200"},
            {"AAAA", "", true, "0000"},
            {"AAAA", "Background,", true, "0100"},
            {"AAAA", "Background, ", false, "0100"},
            {"AAAA", "Key1,,Key2", false, "0200"},
            {"1F00", "key1", false, "0000"},
            {"AAAA", "Key1;Key2", false, "0000"},
            {"FFFF", "Key4,Key4 , Key3", true, "1800"},
            {"AAAA", ",Key1", false, "0000"},
            {"AAAA", "\tBack ground\n,\rKey1 ", true, "0300"},
        };
        for (const auto &s : sets) {
            SCOPED_TRACE(h + " \"" + s.text + "\"");
            // Both records are joined from the header, the fixed bytes 01AA and the flag field, so
            // a change to the block or to the unused byte fails the comparison along with a wrong
            // flag. The two temporaries last until the call returns.
            RunSteps({{(h + "01AA" + s.before).c_str(), Set, 1, s.text, s.ok,
                       (h + "01AA" + s.after).c_str()}});
        }
    }
}

// The DVE pattern is a signed byte with names up to 0x22, or 34. 0x23 is one past the end, and
// 0xA2 is -94, whose low seven bits equal 0x22; it must be refused and not taken for
// "GraphicLogoWipe". A name in the wrong case leaves the byte unchanged.
TEST(EffectsOps, StingerAndDveCases)
{
    // Durations follow the integer rules of the rates: "12frames" gives 12, and "65536" wraps to
    // 0. Rounding works the same way below zero: -0.00001 is -0.65536 in 16.16 units and becomes
    // -1, stored as FFFFFFFF and read as -1.52588e-05. For the switch, "TRUE" is accepted but
    // stores 0, while a received 7F reads as "True". Operations that carry a block alone refuse
    // index 1, even though the record has three more bytes behind the block.
    RunSteps({
        // DVE pattern: a signed byte.
        {"08003400 AAAAAAAA", Set, 1, "GraphicLogoWipe", true, "08003400 AA22AAAA"},
        {"08003400 AAAAAAAA", Set, 1, "SwooshTopLeft", true, "08003400 AA00AAAA"},
        {"08003400 AAAAAAAA", Set, 1, "graphicLogoWipe", false, "08003400 AAAAAAAA"},
        {"08003400 01230000", Get, 1, "", false, nullptr},
        {"08003400 01A20000", Get, 1, "", false, nullptr},
        {"08003400 010D0000", Get, 1, "SpinCCWTopRight", true, nullptr},
        // Durations.
        {"08008D00 AAAAAAAA", Set, 1, "65536", true, "08008D00 AAAA0000"},
        {"08008D00 AAAAAAAA", Set, 1, "-1", true, "08008D00 AAAAFFFF"},
        {"08008D00 AAAAAAAA", Set, 1, "12frames", true, "08008D00 AAAA0C00"},
        {"08008C00 AAAAAAAA", Set, 1, "3", true, "08008C00 AAAA0300"},
        // Clip and gain.
        {"0C009200 AAAAAAAA AAAAAAAA", Set, 1, "1", true, "0C009200 AAAAAAAA 00000100"},
        {"0C009200 AAAAAAAA 00000100", Get, 1, "1", true, nullptr},
        {"0C009200 AAAAAAAA AAAAAAAA", Set, 1, "-0.00001", true, "0C009200 AAAAAAAA FFFFFFFF"},
        {"0C009200 AAAAAAAA FFFFFFFF", Get, 1, "-1.52588e-05", true, nullptr},
        // Invert.
        {"08009400 AAAAAAAA", Set, 1, "True", true, "08009400 AA01AAAA"},
        {"08009400 AA01AAAA", Set, 1, "TRUE", true, "08009400 AA00AAAA"},
        {"08009400 AA7FAAAA", Get, 1, "True", true, nullptr},
        // Inputs.
        {"0800D800 AAAAAAAA", Set, 1, "MediaPlayer1Key", true, "0800D800 AAAAC30B"},
        {"0800D800 AAAAAAAA", Set, 1, "Camera1Direct", true, "0800D800 AAAAF92A"},
        {"0800D800 01000000", Get, 1, "Black", true, nullptr},
        // Block only.
        {"08008B00 01000000", Get, 1, "", false, nullptr},
        {"08008B00 01000000", Set, 1, "1", false, "08008B00 01000000"},
        {"08009100 01000000", Get, 1, "", false, nullptr},
        {"08009100 01000000", Get, 0, "1", true, nullptr},
    });
}

// Operations on the compositor as a whole keep their value at byte 4, and the box operations put a
// one-byte box index there first. This is why "45" looks different in neighbouring operations: the
// shadow direction is a 16.16 number and stores 00002D00, while the altitude is a single byte and
// stores 2D, leaving the three bytes after it alone.
TEST(EffectsOps, TessaraCases)
{
    // Softness is a byte, so "256" wraps to 0 without a refusal. Bevel names cover 0 to 3; 4 and
    // FF have none and cannot be read, and "inout" does not match "InOut". -8.5 times 65536 is
    // -557056, or 0xFFF78000, stored as 0080F7FF. Input 0x1772, or 6002, is refused although 6000
    // and 6001 are the names "Tessara" and "Tessara2". The last steps ask for an index equal to
    // the number of parameters, the first one past the list.
    RunSteps({
        {"0800AA00 AAAAAAAA", Set, 0, "true", true, "0800AA00 00AAAAAA"},
        {"0800AA00 00AAAAAA", Get, 0, "False", true, nullptr},
        {"0800AA00 02AAAAAA", Get, 0, "True", true, nullptr},
        {"0800BC00 AAAAAAAA", Set, 0, "300", true, "0800BC00 2CAAAAAA"},
        {"0800BC00 AAAAAAAA", Set, 0, "-1", true, "0800BC00 FFAAAAAA"},
        {"0800BC00 FFAAAAAA", Get, 0, "255", true, nullptr},
        {"0800BC00 AAAAAAAA", Set, 0, " 7 boxes", true, "0800BC00 07AAAAAA"},
        {"0800B600 AAAAAAAA", Set, 0, "256", true, "0800B600 00AAAAAA"},
        {"0800B600 00AAAAAA", Get, 0, "0", true, nullptr},
        {"0C00BE00 AAAAAAAA AAAAAAAA", Set, 1, "-8.5", true, "0C00BE00 AAAAAAAA 0080F7FF"},
        {"0C00BE00 AAAAAAAA 0080F7FF", Get, 1, "-8.5", true, nullptr},
        {"0C00BE00 AAAAAAAA AAAAAAAA", Set, 1, "0.3", true, "0C00BE00 AAAAAAAA CD4C0000"},
        {"0C00BE00 AAAAAAAA CD4C0000", Get, 1, "0.300003", true, nullptr},
        {"0C00BE00 AAAAAAAA AAAAAAAA", Set, 1, "0.00001", true, "0C00BE00 AAAAAAAA 01000000"},
        {"0800BA00 AAAAAAAA", Set, 0, "45", true, "0800BA00 00002D00"},
        {"0800BB00 AAAAAAAA", Set, 0, "45", true, "0800BB00 2DAAAAAA"},
        {"0800A800 AAAAAAAA", Set, 0, "ColorBars", true, "0800A800 E803AAAA"},
        {"0800A800 AAAAAAAA", Set, 0, "colorbars", false, "0800A800 AAAAAAAA"},
        {"0800A800 72170000", Get, 0, "", false, nullptr},
        {"0800BD00 AAAAAAAA", Set, 1, "Tessara", true, "0800BD00 AAAA7017"},
        {"0800B300 AAAAAAAA", Set, 0, "InOut", true, "0800B300 01AAAAAA"},
        {"0800B300 04000000", Get, 0, "", false, nullptr},
        {"0800B300 FF000000", Get, 0, "", false, nullptr},
        {"0800B300 AAAAAAAA", Set, 0, "inout", false, "0800B300 AAAAAAAA"},
        {"0C00C000 01000000 00800000", Get, 2, "", false, nullptr},
        {"0C00C000 01000000 00800000", Set, 2, "1", false, "0C00C000 01000000 00800000"},
        {"0800AC00 00000000", Get, 1, "", false, nullptr},
    });
}

// These operations name the compositor first, as a 16-bit index, and their box index is 16 bits
// wide too, unlike the one-byte box index of the operations above. "70000" therefore stores 0x1170
// and reads as 4464. Byte settings move to byte 6, right behind the compositor, and byte 7 must
// keep its AA. The cascade switch is the exception and sits at byte 4.
TEST(EffectsOps, TessaraByCompositorCases)
{
    // A 16.16 field spans -32768 to just under 32768. "32768" would need 2147483648, one more than
    // a signed 32-bit number holds, and is refused along with "-32769", "nan" and "inf", leaving
    // the old bytes; "-32768" fits exactly as 0x80000000. The largest value, 0x7FFFFFFF, is
    // printed with six digits as "32768", so this one text cannot be set back. In the middle,
    // 0.333333 rounds to 21845, or 0x5555, and reads as 0.333328.
    RunSteps({
        // Compositor and box indices: 16 bits.
        {"0C00A101 AAAAAAAA AAAAAAAA", Set, 0, "70000", true, "0C00A101 7011AAAA AAAAAAAA"},
        {"0C00A101 70110000 00000000", Get, 0, "4464", true, nullptr},
        {"0C00A101 AAAAAAAA AAAAAAAA", Set, 1, "-1", true, "0C00A101 AAAAFFFF AAAAAAAA"},
        {"0C00A101 AAAAAAAA AAAAAAAA", Set, 1, "65536", true, "0C00A101 AAAA0000 AAAAAAAA"},
        {"0C00A101 AAAAAAAA AAAAAAAA", Set, 1, "x", false, "0C00A101 AAAAAAAA AAAAAAAA"},
        // Byte settings behind the compositor.
        {"08009A01 AAAAAAAA", Set, 1, "300", true, "08009A01 AAAA2CAA"},
        {"08009A01 AAAAAAAA", Set, 1, "-1", true, "08009A01 AAAAFFAA"},
        {"08009D01 AAAAAAAA", Set, 1, "12abc", true, "08009D01 AAAA0CAA"},
        {"08009F01 AAAAAAAA", Set, 1, " 5", true, "08009F01 AAAA05AA"},
        // Bevel.
        {"08009701 AAAAAAAA", Set, 1, "InOut", true, "08009701 AAAA01AA"},
        {"08009701 AAAAAAAA", Set, 1, "None", true, "08009701 AAAA00AA"},
        {"08009701 01000400", Get, 1, "", false, nullptr},
        {"08009701 0100FF00", Get, 1, "", false, nullptr},
        {"08009701 01000200", Get, 1, "In", true, nullptr},
        // Inputs.
        {"08008C01 AAAAAAAA", Set, 1, "Tessara2", true, "08008C01 AAAA7117"},
        {"08008C01 AAAA7117", Get, 1, "Tessara2", true, nullptr},
        {"08008C01 AAAAAAAA", Set, 1, "camera1", false, "08008C01 AAAAAAAA"},
        {"08008C01 0000E703", Get, 1, "", false, nullptr},
        // True/False.
        {"08008E01 0000AAAA", Set, 1, "true", true, "08008E01 000000AA"},
        {"08008E01 00000200", Get, 1, "True", true, nullptr},
        // 16.16.
        {"0C00A201 AAAAAAAA AAAAAAAA", Set, 2, "0.5", true, "0C00A201 AAAAAAAA 00800000"},
        {"0C00A201 AAAAAAAA AAAAAAAA", Set, 2, "-0.25", true, "0C00A201 AAAAAAAA 00C0FFFF"},
        {"0C00A201 AAAAAAAA AAAAAAAA", Set, 2, "0.333333", true, "0C00A201 AAAAAAAA 55550000"},
        {"0C00A201 AAAAAAAA 55550000", Get, 2, "0.333328", true, nullptr},
        {"0C00A201 AAAAAAAA AAAAAAAA", Set, 2, "0.000001", true, "0C00A201 AAAAAAAA 00000000"},
        {"0C00A201 00000000 FFFFFF7F", Get, 2, "32768", true, nullptr},
        {"0C00A201 00000000 00000080", Get, 2, "-32768", true, nullptr},
        {"0C009001 AAAAAAAA AAAAAAAA", Set, 1, "-0.5", true, "0C009001 AAAAAAAA 0080FFFF"},
        // Values whose 16.16 form does not fit the field, and non-numbers, are refused.
        {"0C00A201 AAAAAAAA 12345678", Set, 2, "32768", false, "0C00A201 AAAAAAAA 12345678"},
        {"0C00A201 AAAAAAAA 12345678", Set, 2, "-32769", false, "0C00A201 AAAAAAAA 12345678"},
        {"0C00A201 AAAAAAAA 12345678", Set, 2, "nan", false, "0C00A201 AAAAAAAA 12345678"},
        {"0C00A201 AAAAAAAA 12345678", Set, 2, "inf", false, "0C00A201 AAAAAAAA 12345678"},
        {"0C00A201 AAAAAAAA 12345678", Set, 2, "-32768", true, "0C00A201 AAAAAAAA 00000080"},
        // Past the list.
        {"0C00A001 01000100 01000000", Get, 3, "", false, nullptr},
        {"08009201 01000100", Get, 2, "", false, nullptr},
        // Cascade: no compositor, and bytes 5 to 7 are never touched.
        {"0800B301 AAAAAAAA", Set, 0, "True", true, "0800B301 01AAAAAA"},
        {"0800B301 01AAAAAA", Get, 1, "", false, nullptr},
        {"0800B301 01AAAAAA", Set, 1, "True", false, "0800B301 01AAAAAA"},
    });
}

} // namespace
