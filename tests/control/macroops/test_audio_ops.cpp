// Audio mixer operations (classic mixer and mix-minus, Veltrix inputs, sources, equaliser,
// dynamics, master, headphone, solo and level resets): layouts, registry rows and the round trip
// record -> texts -> record through both factories, driven by one table of every operation of
// the area, then the behaviour particular to single operations.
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

// Source ids used below: 0x0102030405060708 = 72623859790382856, all ones, the top bit alone
// (no sign on output), 42 and 0x0123456789ABCDEF.
const std::vector<OpCase> &OpCases()
{
    // Rows run: operation id, registry name, record as hex, parameter names, parameter texts in
    // the same order. Hex is in stored byte order, low byte first, and dashes mark unused bytes.
    // Row 200: 0C00 is the size 12, C800 the id 200, D107 is 0x07D1, read as MediaPlayer1, then
    // two unused bytes, and 0080FFFF is 0xFFFF8000, which is -32768 / 65536 = -0.5. A new row
    // needs its size field equal to the bytes written out, dashes included.
    static const std::vector<OpCase> cases = {
        // Classic mixer and mix-minus.
        {198, "AudioMixerInputMixType", "0800C600 E903 02--",
         {"input", "mixType"}, {"ExternalXLR", "AudioFollowVideo"}},
        {199, "AudioMixerInputGain", "0800C700 0100 FFFF",
         {"input", "gain"}, {"Camera1", "65535"}},
        {200, "AudioMixerInputBalance", "0C00C800 D107 ---- 0080FFFF",
         {"input", "balance"}, {"MediaPlayer1", "-0.5"}},
        {201, "AudioMixerMasterOutGain", "0800C900 3412 ----",
         {"gain"}, {"4660"}},
        {202, "AudioMixerMasterOutBalance", "0800CA00 00400000",
         {"balance"}, {"0.25"}},
        {203, "AudioMixerMasterOutFollowFadeToBlackMixEffectBlock1", "0800CB00 01------",
         {"follow"}, {"True"}},
        {204, "AudioMixerMonitorOut", "0800CC00 00------",
         {"enable"}, {"False"}},
        {205, "AudioMixerMonitorOutGain", "0800CD00 E803----",
         {"gain"}, {"1000"}},
        {206, "AudioMixerMonitorOutMute", "0800CE00 01------",
         {"mute"}, {"True"}},
        {207, "AudioMixerMonitorOutSolo", "0800CF00 01------",
         {"solo"}, {"True"}},
        {208, "AudioMixerMonitorOutSoloInput", "0800D000 2800----",
         {"input"}, {"Camera40"}},
        {209, "AudioMixerMonitorOutDim", "0800D100 01------",
         {"dim"}, {"True"}},
        {210, "AudioMixerMonitorOutDimLevel", "0800D200 00C0FFFF",
         {"level"}, {"-0.25"}},
        {211, "AudioMixerInputResetPeaks", "0800D300 FC05----",
         {"input"}, {"ExternalMADIStereo32"}},
        {212, "AudioMixerInputResetAllPeaks", "0400D400",
         {}, {}},
        {213, "AudioMixerMasterOutResetPeaks", "0400D500",
         {}, {}},
        {214, "AudioMixerMonitorOutResetPeaks", "0400D600",
         {}, {}},
        {271, "AudioMixerTalkbackMuteSDI", "08000F01 01------",
         {"muteSDI"}, {"True"}},
        {291, "AudioMixerHeadphoneOutGain", "08002301 0100----",
         {"gain"}, {"1"}},
        {292, "AudioMixerHeadphoneOutMasterGain", "08002401 FEFF----",
         {"gain"}, {"65534"}},
        {293, "AudioMixerHeadphoneOutTalkbackGain", "08002501 0080----",
         {"gain"}, {"32768"}},
        {294, "AudioMixerHeadphoneOutSidetoneGain", "08002601 7B00----",
         {"gain"}, {"123"}},
        {295, "AudioMixerInputTalkbackMuteSDI", "08002701 1505 01--",
         {"input", "muteSDI"}, {"ExternalMic", "True"}},
        {296, "MixMinusSetAudioMode", "08002801 0300 01--",
         {"outputIndex", "mode"}, {"3", "MixMinus"}},
        {298, "MixMinusTalkbackEnable", "08002A01 0A01 01--",
         {"outputIndex", "enable"}, {"266", "True"}},
        {299, "AudioMixerAfvFollowTransition", "08002B01 01------",
         {"enable"}, {"True"}},
        {323, "AudioMixerRcaToXlr", "08004301 B104 01--",
         {"input", "enable"}, {"ExternalRCA", "True"}},
        {429, "AudioMixerInputEngineeringTalkbackMuteSDI", "0800AD01 1605 01--",
         {"input", "muteSDI"}, {"ExternalMic2", "True"}},
        {430, "AudioMixerEngineeringTalkbackMuteSDI", "0800AE01 01------",
         {"muteSDI"}, {"True"}},
        {432, "AudioMixerTalkbackMicEnable", "0800B001 01------",
         {"enable"}, {"True"}},
        {433, "AudioMixerEngineeringTalkbackMicEnable", "0800B101 00------",
         {"enable"}, {"False"}},
        // Veltrix inputs, source levels and equaliser.
        {324, "VeltrixAudioMixerInputRcaToXlr", "08004401 4D04 01--",
         {"input", "enable"}, {"ExternalAESEBU", "True"}},
        {325, "VeltrixAudioMixerInputConfiguration", "08004501 7905 0800",
         {"input", "configuration"}, {"ExternalTRS", "MADI"}},
        {326, "VeltrixAudioMixerInputSourceDelayFrames",
         "14004601 DD05 ---- 0807060504030201 FF------",
         {"input", "sourceId", "frames"}, {"ExternalMADIStereo1", "72623859790382856", "255"}},
        {327, "VeltrixAudioMixerInputSourceInputGain",
         "14004701 0100 ---- FFFFFFFFFFFFFFFF 0080FCFF",
         {"input", "sourceId", "gain"}, {"Camera1", "18446744073709551615", "-3.5"}},
        {328, "VeltrixAudioMixerInputSourceStereoliserIntensity",
         "14004801 0200 ---- 0000000000000080 00800000",
         {"input", "sourceId", "intensity"}, {"Camera2", "9223372036854775808", "0.5"}},
        {329, "VeltrixAudioMixerInputSourcePan", "14004901 E903 ---- 2A00000000000000 00C0FFFF",
         {"input", "sourceId", "pan"}, {"ExternalXLR", "42", "-0.25"}},
        {330, "VeltrixAudioMixerInputSourceMixType", "14004A01 D207 ---- EFCDAB8967452301 0400----",
         {"input", "sourceId", "mixType"},
         {"MediaPlayer2", "81985529216486895", "AudioFollowVideo"}},
        {331, "VeltrixAudioMixerInputSourceFaderGain",
         "14004B01 E703 ---- 0807060504030201 00000600",
         {"input", "sourceId", "gain"}, {"ColorBars", "72623859790382856", "6"}},
        {332, "VeltrixAudioMixerInputSourceEqualiserEnabled",
         "14004C01 1505 ---- 2A00000000000000 01------",
         {"input", "sourceId", "enabled"}, {"ExternalMic", "42", "True"}},
        {333, "VeltrixAudioMixerInputSourceEqualiserGain",
         "14004D01 1605 ---- 0000000000000080 00800C00",
         {"input", "sourceId", "gain"}, {"ExternalMic2", "9223372036854775808", "12.5"}},
        {334, "VeltrixAudioMixerInputSourceEqualiserBandEnabled",
         "14004E01 0300 ---- EFCDAB8967452301 03 01 ----",
         {"input", "sourceId", "band", "enabled"}, {"Camera3", "81985529216486895", "3", "True"}},
        {335, "VeltrixAudioMixerInputSourceEqualiserBandShape",
         "14004F01 0400 ---- 0807060504030201 05 -- 0800",
         {"input", "sourceId", "band", "shape"}, {"Camera4", "72623859790382856", "5", "Notch"}},
        {336, "VeltrixAudioMixerInputSourceEqualiserBandRange",
         "14005001 0500 ---- FFFFFFFFFFFFFFFF 02 -- 0400",
         {"input", "sourceId", "band", "range"},
         {"Camera5", "18446744073709551615", "2", "MidHigh"}},
        {337, "VeltrixAudioMixerInputSourceEqualiserBandFrequency",
         "18005101 0600 ---- 0000000000000080 01 ------ FFFFFFFF",
         {"input", "sourceId", "band", "frequency"},
         {"Camera6", "9223372036854775808", "1", "4294967295"}},
        {338, "VeltrixAudioMixerInputSourceEqualiserBandGain",
         "18005201 0700 ---- 2A00000000000000 04 ------ 0000FDFF",
         {"input", "sourceId", "band", "gain"}, {"Camera7", "42", "4", "-3"}},
        {339, "VeltrixAudioMixerInputSourceEqualiserBandQFactor",
         "18005301 0800 ---- EFCDAB8967452301 06 ------ 00C00000",
         {"input", "sourceId", "band", "qFactor"}, {"Camera8", "81985529216486895", "6", "0.75"}},
        {340, "VeltrixAudioMixerResetInputSourceEqualiserBand",
         "14005401 0900 ---- 0807060504030201 02------",
         {"input", "sourceId", "band"}, {"Camera9", "72623859790382856", "2"}},
        {341, "VeltrixAudioMixerResetInputSourceEqualiser", "10005501 0A00 ---- FFFFFFFFFFFFFFFF",
         {"input", "sourceId"}, {"Camera10", "18446744073709551615"}},
        {444, "VeltrixAudioMixerAnalogInputLevel", "0800BC01 E903 0400",
         {"input", "level"}, {"ExternalXLR", "ProLine"}},
        {466, "VeltrixAudioMixerAnalogInputLevelWithoutPowerChange", "0800D201 0200 0200",
         {"input", "level"}, {"Camera2", "ConsumerLine"}},
        {467, "VeltrixAudioMixerAnalogInputMicPowerMode", "0800D301 1505 02--",
         {"input", "powerMode"}, {"ExternalMic", "PlugInPower"}},
        // Veltrix source dynamics.
        {342, "VeltrixAudioMixerInputSourceDynamicsGain",
         "14005601 0100 ---- 0000000000000080 00800100",
         {"input", "sourceId", "gain"}, {"Camera1", "9223372036854775808", "1.5"}},
        {343, "VeltrixAudioMixerInputSourceExpanderEnabled",
         "14005701 E903 ---- 2A00000000000000 01------",
         {"input", "sourceId", "enabled"}, {"ExternalXLR", "42", "True"}},
        {344, "VeltrixAudioMixerInputSourceExpanderGateModeEnabled",
         "14005801 D407 ---- EFCDAB8967452301 00------",
         {"input", "sourceId", "enabled"}, {"MediaPlayer4", "81985529216486895", "False"}},
        {345, "VeltrixAudioMixerInputSourceExpanderThreshold",
         "14005901 FC05 ---- 0807060504030201 0000E2FF",
         {"input", "sourceId", "threshold"}, {"ExternalMADIStereo32", "72623859790382856", "-30"}},
        {346, "VeltrixAudioMixerInputSourceExpanderRange",
         "14005A01 E703 ---- FFFFFFFFFFFFFFFF 00001400",
         {"input", "sourceId", "range"}, {"ColorBars", "18446744073709551615", "20"}},
        {347, "VeltrixAudioMixerInputSourceExpanderRatio",
         "14005B01 0100 ---- 0000000000000080 00000400",
         {"input", "sourceId", "ratio"}, {"Camera1", "9223372036854775808", "4"}},
        {348, "VeltrixAudioMixerInputSourceExpanderAttack",
         "14005C01 E903 ---- 2A00000000000000 00800000",
         {"input", "sourceId", "attack"}, {"ExternalXLR", "42", "0.5"}},
        {349, "VeltrixAudioMixerInputSourceExpanderHold",
         "14005D01 D407 ---- EFCDAB8967452301 00006400",
         {"input", "sourceId", "hold"}, {"MediaPlayer4", "81985529216486895", "100"}},
        {350, "VeltrixAudioMixerInputSourceExpanderRelease",
         "14005E01 FC05 ---- 0807060504030201 0080FA00",
         {"input", "sourceId", "release"}, {"ExternalMADIStereo32", "72623859790382856", "250.5"}},
        {351, "VeltrixAudioMixerInputSourceCompressorEnabled",
         "14005F01 E703 ---- FFFFFFFFFFFFFFFF 01------",
         {"input", "sourceId", "enabled"}, {"ColorBars", "18446744073709551615", "True"}},
        {352, "VeltrixAudioMixerInputSourceCompressorThreshold",
         "14006001 0100 ---- 0000000000000080 0000ECFF",
         {"input", "sourceId", "threshold"}, {"Camera1", "9223372036854775808", "-20"}},
        {353, "VeltrixAudioMixerInputSourceCompressorRatio",
         "14006101 E903 ---- 2A00000000000000 00800200",
         {"input", "sourceId", "ratio"}, {"ExternalXLR", "42", "2.5"}},
        {354, "VeltrixAudioMixerInputSourceCompressorAttack",
         "14006201 D407 ---- EFCDAB8967452301 00400100",
         {"input", "sourceId", "attack"}, {"MediaPlayer4", "81985529216486895", "1.25"}},
        {355, "VeltrixAudioMixerInputSourceCompressorHold",
         "14006301 FC05 ---- 0807060504030201 00000000",
         {"input", "sourceId", "hold"}, {"ExternalMADIStereo32", "72623859790382856", "0"}},
        {356, "VeltrixAudioMixerInputSourceCompressorRelease",
         "14006401 E703 ---- FFFFFFFFFFFFFFFF 0000E803",
         {"input", "sourceId", "release"}, {"ColorBars", "18446744073709551615", "1000"}},
        {357, "VeltrixAudioMixerInputSourceLimiterEnabled",
         "14006501 0100 ---- 0000000000000080 01------",
         {"input", "sourceId", "enabled"}, {"Camera1", "9223372036854775808", "True"}},
        {358, "VeltrixAudioMixerInputSourceLimiterThreshold",
         "14006601 E903 ---- 2A00000000000000 00E0FFFF",
         {"input", "sourceId", "threshold"}, {"ExternalXLR", "42", "-0.125"}},
        {359, "VeltrixAudioMixerInputSourceLimiterAttack",
         "14006701 D407 ---- EFCDAB8967452301 00100000",
         {"input", "sourceId", "attack"}, {"MediaPlayer4", "81985529216486895", "0.0625"}},
        {360, "VeltrixAudioMixerInputSourceLimiterHold",
         "14006801 FC05 ---- 0807060504030201 00000300",
         {"input", "sourceId", "hold"}, {"ExternalMADIStereo32", "72623859790382856", "3"}},
        {361, "VeltrixAudioMixerInputSourceLimiterRelease",
         "14006901 E703 ---- FFFFFFFFFFFFFFFF 0000FF7F",
         {"input", "sourceId", "release"}, {"ColorBars", "18446744073709551615", "32767"}},
        {362, "VeltrixAudioMixerResetInputSourceDynamics",
         "14006A01 4D04 ---- EFCDAB8967452301 0F00----",
         {"input", "sourceId", "reset"},
         {"ExternalAESEBU", "81985529216486895", "All, Expander, Compressor, Limiter"}},
        // Veltrix master and headphone outputs, peak levels and monitor solo.
        {363, "VeltrixAudioMixerMasterOutFaderGain", "08006B01 0080FCFF",
         {"gain"}, {"-3.5"}},
        {364, "VeltrixAudioMixerMasterOutEqualiserEnabled", "08006C01 01------",
         {"enabled"}, {"True"}},
        {365, "VeltrixAudioMixerMasterOutEqualiserGain", "08006D01 00000200",
         {"gain"}, {"2"}},
        {366, "VeltrixAudioMixerMasterOutEqualiserBandEnabled", "08006E01 02 01 ----",
         {"band", "enabled"}, {"2", "True"}},
        {367, "VeltrixAudioMixerMasterOutEqualiserBandShape", "08006F01 01 -- 2000",
         {"band", "shape"}, {"1", "HighShelf"}},
        {368, "VeltrixAudioMixerMasterOutEqualiserBandRange", "08007001 03 -- 0800",
         {"band", "range"}, {"3", "High"}},
        {369, "VeltrixAudioMixerMasterOutEqualiserBandFrequency", "0C007101 04 ------ 00000080",
         {"band", "frequency"}, {"4", "2147483648"}},
        {370, "VeltrixAudioMixerMasterOutEqualiserBandGain", "0C007201 05 ------ 0080FFFF",
         {"band", "gain"}, {"5", "-0.5"}},
        {371, "VeltrixAudioMixerMasterOutEqualiserBandQFactor", "0C007301 06 ------ 00C00200",
         {"band", "qFactor"}, {"6", "2.75"}},
        {372, "VeltrixAudioMixerResetMasterOutEqualiserBand", "08007401 07------",
         {"band"}, {"7"}},
        {373, "VeltrixAudioMixerResetMasterOutEqualiser", "04007501",
         {}, {}},
        {374, "VeltrixAudioMixerMasterOutDynamicsGain", "08007601 00800100",
         {"gain"}, {"1.5"}},
        {375, "VeltrixAudioMixerMasterOutCompressorEnabled", "08007701 01------",
         {"enabled"}, {"True"}},
        {376, "VeltrixAudioMixerMasterOutCompressorThreshold", "08007801 0000F6FF",
         {"threshold"}, {"-10"}},
        {377, "VeltrixAudioMixerMasterOutCompressorRatio", "08007901 00000400",
         {"ratio"}, {"4"}},
        {378, "VeltrixAudioMixerMasterOutCompressorAttack", "08007A01 00400000",
         {"attack"}, {"0.25"}},
        {379, "VeltrixAudioMixerMasterOutCompressorHold", "08007B01 00000A00",
         {"hold"}, {"10"}},
        {380, "VeltrixAudioMixerMasterOutCompressorRelease", "08007C01 00003200",
         {"release"}, {"50"}},
        {381, "VeltrixAudioMixerMasterOutLimiterEnabled", "08007D01 00------",
         {"enabled"}, {"False"}},
        {382, "VeltrixAudioMixerMasterOutLimiterThreshold", "08007E01 0000FFFF",
         {"threshold"}, {"-1"}},
        {383, "VeltrixAudioMixerMasterOutLimiterAttack", "08007F01 00200000",
         {"attack"}, {"0.125"}},
        {384, "VeltrixAudioMixerMasterOutLimiterHold", "08008001 00000100",
         {"hold"}, {"1"}},
        {385, "VeltrixAudioMixerMasterOutLimiterRelease", "08008101 00C80000",
         {"release"}, {"0.78125"}},
        {386, "VeltrixAudioMixerResetMasterOutDynamics", "08008201 0900----",
         {"reset"}, {"All, Limiter"}},
        {387, "VeltrixAudioMixerMasterOutFollowFadeToBlackMixEffectBlock1", "08008301 01------",
         {"follow"}, {"True"}},
        {388, "VeltrixAudioMixerHeadphoneOutGain", "08008401 0000F4FF",
         {"gain"}, {"-12"}},
        {389, "VeltrixAudioMixerHeadphoneOutMasterGain", "08008501 00000000",
         {"gain"}, {"0"}},
        {390, "VeltrixAudioMixerHeadphoneOutTalkbackGain", "08008601 00800000",
         {"gain"}, {"0.5"}},
        {391, "VeltrixAudioMixerHeadphoneOutSidetoneGain", "08008701 0040FFFF",
         {"gain"}, {"-0.75"}},
        {392, "VeltrixAudioMixerAfvFollowTransition", "08008801 01------",
         {"enable"}, {"True"}},
        {393, "VeltrixAudioMixerInputSourceResetLevelPeaks",
         "14008901 D407 ---- 0807060504030201 0600----",
         {"input", "sourceId", "reset"},
         {"MediaPlayer4", "72623859790382856", "DynamicsOut, PostFader"}},
        {394, "VeltrixAudioMixerMasterOutResetLevelPeaks", "08008A01 0500----",
         {"reset"}, {"DynamicsIn, PostFader"}},
        {395, "VeltrixAudioMixerResetAllLevelPeaks", "04008B01",
         {}, {}},
        {431, "VeltrixAudioMixerHeadphoneOutEngineeringTalkbackGain", "0800AF01 00000600",
         {"gain"}, {"6"}},
        {437, "VeltrixAudioMixerHeadphoneOutMasterOn", "0800B501 01------",
         {"on"}, {"True"}},
        {438, "VeltrixAudioMixerHeadphoneOutTalkbackOn", "0800B601 00------",
         {"on"}, {"False"}},
        {439, "VeltrixAudioMixerHeadphoneOutEngineeringTalkbackOn", "0800B701 01------",
         {"on"}, {"True"}},
        {464, "VeltrixAudioMixerMonitorOutSolo", "0800D001 01------",
         {"solo"}, {"True"}},
        {465, "VeltrixAudioMixerMonitorOutSoloInput", "1000D101 E703 ---- FFFFFFFFFFFFFFFF",
         {"input", "sourceId"}, {"ColorBars", "18446744073709551615"}},
    };
    // The table is a function-local static, built on the first call and shared by the tests
    // through this const reference, so rows must not depend on which test runs first.
    return cases;
}

// The id runs of the audio operations in the operation list.
std::set<unsigned> AreaIds()
{
    // Pairs are first and last id, both included, so {271, 271} is one operation. The gaps are
    // deliberate parts of the set: 297, for example, lies between two runs and is not expected in
    // the table.
    return IdRuns({{198, 214}, {271, 271}, {291, 296}, {298, 299}, {323, 395},
                  {429, 433}, {437, 439}, {444, 444}, {464, 467}});
}

// Guards the table itself: the other table-driven tests loop over its rows, so an operation
// without a row would go unchecked there without any failure.
TEST(AudioOps, TableCoversEveryOperationOfTheArea)
{
    // The count is written out apart from the table and the runs: 17 + 1 + 6 + 2 + 73 + 5 + 3 + 1
    // + 4 = 112. A new audio operation therefore means a new row, a wider or added id run and a
    // higher count, all in one change.
    CheckTableCoversArea(OpCases(), 112u, AreaIds());
}

// Id and name agree with the registry both ways; parameters carry the layouts' names in order
// with both flags clear; the size rule is the record's fixed size.
TEST(AudioOps, RegistryRowsMatchTheLayouts)
{
    // The lambda supplies the expected flag word for a parameter. It ignores both arguments and
    // returns 0, so one expectation covers the whole table; an operation with a flagged parameter
    // would need a branch here.
    CheckRegistryRowsName(OpCases(), [](const OpCase &, unsigned) -> uint16_t { return 0; });
    // No operation in this table has a variable-length part, so the expected size can be taken
    // from the row's own record: from 4 bytes for a bare header up to 24 for the band settings
    // with a 32-bit value behind the band.
    CheckFixedSizeRules(OpCases());
}

// A record made from the id holds the header word size | id << 16 and nothing else; the
// record classes give the same size and header.
TEST(AudioOps, CreatedRecordsCarryTheHeaderAlone)
{
    CheckCreatedRecordsCarryTheHeaderAlone(OpCases());
    // Header words as the switcher stores them.
    const struct {
        // The id is the upper half of the expected word and the size the lower half. For 200 that
        // is 0xC8 << 16 | 0x0C = 0xC8000C, for 362 it is 0x16A << 16 | 0x14 = 0x16A0014.
        uint16_t id;
        // The words are literals rather than sums computed from the id, so a mistake shared by the
        // table's hex and the helper that checks it would still show up here.
        uint32_t word;
    } words[] = {{200, 0xC8000C},   {212, 0xD40004},   {324, 0x1440008},  {337, 0x1510018},
                 {363, 0x16b0008},  {373, 0x1750004},  {393, 0x1890014},  {465, 0x1d10010},
                 {362, 0x16a0014},  {341, 0x1550010}};
    for (const auto &w : words) {
        // Count 0 and a null length list are the right arguments for fixed-size operations. The
        // unique_ptr deletes the wrapper at the end of the pass, so the pointer taken from raw()
        // below must not be kept beyond it.
        std::unique_ptr<TavOpWrapper> op(TavOpWrapperCreate(w.id, 0, nullptr));
        // This has to be an ASSERT: a null wrapper would be dereferenced two lines down. It leaves
        // the whole test, so later words and the record class checks do not run either.
        ASSERT_NE(op, nullptr) << w.id;
        const unsigned char *p = op->raw();
        // The word is put together byte by byte, low byte first, so the result does not depend on
        // the host's byte order. The cast on p[3] makes the shift by 24 unsigned, as an unsigned
        // char would otherwise be promoted to int. For 465 the bytes 10 00 D1 01 give 0x1D10010.
        EXPECT_EQ(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24, w.word) << w.id;
    }
    // The record classes themselves, for a few of the rows.
    EXPECT_EQ(TavOpAudioMixerInputBalance::GetCreateSize(), 12);
    // An operation without parameters is its header and nothing more: two bytes of size and two of
    // id.
    EXPECT_EQ(TavOpAudioMixerInputResetAllPeaks::GetCreateSize(), 4);
    using BandFrequency = TavOpVeltrixAudioMixerInputSourceEqualiserBandFrequency;
    // The 24 bytes are header 4, input 2, unused 2, source id 8, band 1, unused 3 and frequency 4.
    // The three unused bytes put the 32-bit frequency at offset 20, a multiple of four.
    EXPECT_EQ(BandFrequency::GetCreateSizeByArray(0, nullptr), 24);
    // Header 4, input 2, unused 2 and source id 8 make 16; the unused pair puts the 64-bit id at
    // offset 8.
    EXPECT_EQ(TavOpVeltrixAudioMixerMonitorOutSoloInput::GetCreateSize(), 16);
    const uint16_t one = 1;
    // A fixed-size class answers a non-zero array count with size 0, which stands for a refusal,
    // since even the smallest record takes 4 bytes. With count 0 the same kind of call gives the
    // normal size, as in the check of 24 above.
    EXPECT_EQ(TavOpVeltrixAudioMixerResetInputSourceDynamics::GetCreateSizeByArray(1, &one), 0);
    // The buffer is four bytes longer than the 20-byte record built in it first, so a write past
    // the end of that record would change bytes that are compared below.
    unsigned char rec[24];
    // The 0xAA fill makes untouched bytes recognisable; with a zero fill, a write of zeros could
    // not be told from no write at all.
    std::memset(rec, 0xAA, sizeof rec);
    reinterpret_cast<TavOpVeltrixAudioMixerResetInputSourceDynamics *>(rec)->Initialise();
    // Initialise writes just the header: 14 00 is the size 20 and 6A 01 the id 362. The sixteen
    // parameter bytes keep their fill, so the zeros expected in a record from the factory have to
    // come from the factory's own clearing, not from this call.
    EXPECT_EQ(ToHex(Bytes(rec, rec + 24)),
              "14 00 6A 01 AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA AA");
    // The fill is renewed because the previous class left its header in the first four bytes,
    // which would hide whether the next call writes there.
    std::memset(rec, 0xAA, sizeof rec);
    auto *eq = reinterpret_cast<TavOpVeltrixAudioMixerResetMasterOutEqualiser *>(rec);
    // With an array count of 1 this class must write nothing, not even the header. That agrees
    // with the size 0 given for such a count: there is no valid record to initialise.
    eq->InitialiseByArray(1, &one);
    EXPECT_EQ(ToHex(Bytes(rec, rec + 8)), "AA AA AA AA AA AA AA AA");
    // The same call with count 0 is the accepted form. It writes size 4 and id 0x175 = 373 and
    // stops there, leaving bytes 4 to 7 alone.
    eq->InitialiseByArray(0, nullptr);
    EXPECT_EQ(ToHex(Bytes(rec, rec + 8)), "04 00 75 01 AA AA AA AA");
    // The string starts with text in it so that the check after the call can tell an emptied
    // string from one that was never touched.
    std::string out = "stale";
    // Index 0 is already past the end of the list for an operation without parameters. The getter
    // reports false and empties the output, so a caller that ignores the result does not go on
    // with the previous parameter's text.
    EXPECT_FALSE(eq->GetParameterValue(0, out));
    EXPECT_EQ(out, "");
    // The setter also refuses index 0, although "1" would be a valid number elsewhere, and the
    // bytes compared next show that a refused set leaves both the header and the memory behind the
    // record as they were.
    EXPECT_FALSE(eq->SetParameterValue(0, "1"));
    EXPECT_EQ(ToHex(Bytes(rec, rec + 8)), "04 00 75 01 AA AA AA AA");
}

// Received record -> texts: the getters give the table's texts, nothing past the last
// parameter, and reading changes nothing.
TEST(AudioOps, ReceivedRecordsReadAsTheirTexts)
{
    // The table's texts have to be in the form the getters write, not merely one the setters
    // accept. "Limiter, All" sets the same 0x0009 as "All, Limiter", but only the second is read
    // back, because flag names come out from the lowest bit up.
    CheckReceivedRecordsReadAsTheirTexts(OpCases());
}

// A record of another size than the operation's is not wrapped.
TEST(AudioOps, RecordsOfTheWrongSizeAreRefused)
{
    for (const OpCase &c : OpCases()) {
        // The marked bytes become zeros here, which yields a complete record of the correct size
        // to start from.
        Bytes record = MarkedHex(c.record, 0);
        // One step of four bytes either way: an 8-byte record is tried as 4 and as 12 bytes.
        for (int delta : {-4, 4}) {
            // A header-only record cannot shrink, since 4 - 4 = 0 leaves no room for the size and
            // id. The sum is computed as size_t, where adding -4 wraps round to the right result;
            // as the table's records have at least 4 bytes, it does not fall below zero.
            if (record.size() + delta < 4)
                continue;
            Bytes other = record;
            other.resize(record.size() + delta, 0);
            // The size field is rewritten to agree with the new block length. Without this the
            // parser could refuse the record for a mismatch between header and block, and the
            // operation's own size rule would not be tested. One byte is enough for the value, as
            // the longest block here is 24 + 4 = 28 bytes.
            other[0] = static_cast<unsigned char>(other.size());
            other[1] = 0;
            // The block comes from malloc because a successful parse hands it over to the wrapper,
            // which then releases it. A vector's own storage could not be passed on in that way.
            unsigned char *block = MallocBytes(other);
            std::unique_ptr<TavOpWrapper> w(
                TavOpWrapperParse(static_cast<unsigned>(other.size()), block, true));
            // EXPECT rather than ASSERT, so that after a failure the block is still dealt with
            // below and the remaining rows are still tried.
            EXPECT_EQ(w, nullptr) << c.name << " of " << other.size() << " bytes";
            // Ownership depends on the outcome. A refused block stays with the caller and would
            // leak without the free; an accepted one belongs to the wrapper that the unique_ptr
            // deletes, and freeing it here as well would release it twice.
            if (!w)
                std::free(block); // still ours when refused
        }
    }
}

// Texts -> new record: created from its id and set from the texts, byte for byte the received
// record with its unused bytes zero; the texts read back unchanged.
TEST(AudioOps, TextsCreateTheSameRecord)
{
    // This depends on the factory starting from zeros, because setters do not write unused bytes.
    // In row 198 the mix type fills byte 6 alone, so the zero expected in byte 7 can only come
    // from creation.
    CheckTextsCreateTheSameRecord(OpCases(), OpTexts::FromId);
}

// Each setter writes its own field and nothing else: over a record whose parameter bytes all
// hold a fill value, setting one parameter changes a set of bytes to the table's record; the
// sets of the parameters are disjoint, cover every parameter byte, and leave the header and the
// unused bytes alone.
TEST(AudioOps, EachSetterTouchesOnlyItsOwnField)
{
    // The check matters most where fields touch. In row 334 the band is byte 16 and the enabled
    // switch byte 17, so a band setter that wrote 16 bits would wipe the switch, while a round
    // trip that sets the parameters in order would hide it by writing the switch afterwards.
    CheckEachSetterTouchesOnlyItsOwnField(OpCases(), OpTexts::FromId);
}

// Behaviour particular to single operations.
using StepCase = OpStep;

// A step holds the record before, Get or Set, the parameter index, a text, the expected return
// value and the record after. For Set the text is the input and the last field the expected bytes;
// for Get the text is the expected output and the last field is left empty. Spaces just group the
// hex digits.
void RunSteps(const std::vector<StepCase> &cases) { RunOpSteps(cases); }

constexpr auto Get = StepCase::Get;
constexpr auto Set = StepCase::Set;

// Four bytes of 0xAA as hex digits. Used as the starting content of a record, they show in the
// expected result which bytes a setter left alone.
const std::string kA4 = "AAAAAAAA";
// Eight fill bytes. This must stay below kA4: constants of one source file are initialised from
// top to bottom, and kA8 is built from the finished kA4.
const std::string kA8 = kA4 + kA4;

// Pins down what the setters do with odd input. Texts that cannot be read leave the record
// unchanged, while integers that fit an int but not the field are cut down and still reported as
// set.
TEST(AudioOps, ClassicMixerCases)
{
    // 70000 is 0x11170, so its low 16 bits 0x1170 are stored as 70 11; -1 becomes FFFF and reads
    // back as 65535. 2147483648 no longer fits an int and is refused. In 16.16, 0.00001 * 65536 =
    // 0.655 is stored as 1 and reads back as 1.52588e-05, while 32768 lies just above the signed
    // range. Switches differ: "true" is accepted but stores 0, since only the exact "True" stores
    // 1, and any non-zero byte such as 02 reads as True.
    RunSteps({
        // Gains and output indices: int read, low 16 bits kept, written zero-extended.
        {"0800C700 " + kA4, Set, 1, "65535", true, "0800C700 AAAAFFFF"},
        {"0800C700 " + kA4, Set, 1, "65536", true, "0800C700 AAAA0000"},
        {"0800C700 " + kA4, Set, 1, "70000", true, "0800C700 AAAA7011"},
        {"0800C700 " + kA4, Set, 1, "-1", true, "0800C700 AAAAFFFF"},
        {"0800C700 0100FFFF", Get, 1, "65535", true, ""},
        {"0800C700 " + kA4, Set, 1, "  12", true, "0800C700 AAAA0C00"},
        {"0800C700 " + kA4, Set, 1, "12dB", true, "0800C700 AAAA0C00"},
        {"0800C700 AAAA3412", Set, 1, "abc", false, "0800C700 AAAA3412"},
        {"0800C700 AAAA3412", Set, 1, "", false, "0800C700 AAAA3412"},
        {"0800C700 AAAA3412", Set, 1, "2147483648", false, "0800C700 AAAA3412"},
        {"0800C700 AAAA3412", Set, 1, "-2147483649", false, "0800C700 AAAA3412"},
        {"0800C900 " + kA4, Set, 0, "70000", true, "0800C900 7011AAAA"},
        {"08002801 " + kA4, Set, 0, "70000", true, "08002801 7011AAAA"},
        {"08002801 FFFF0000", Get, 0, "65535", true, ""},
        // Balance and dim level in 16.16.
        {"0800CA00 " + kA4, Set, 0, "-0.5", true, "0800CA00 0080FFFF"},
        {"0800CA00 0080FFFF", Get, 0, "-0.5", true, ""},
        {"0800CA00 " + kA4, Set, 0, "0.00001", true, "0800CA00 01000000"},
        {"0800CA00 01000000", Get, 0, "1.52588e-05", true, ""},
        {"0800CA00 " + kA4, Set, 0, "0", true, "0800CA00 00000000"},
        {"0800CA00 12345678", Set, 0, "left", false, "0800CA00 12345678"},
        {"0800CA00 12345678", Set, 0, "32768", false, "0800CA00 12345678"},
        {"0C00C800 " + kA8, Set, 1, "0.25", true, "0C00C800 AAAAAAAA 00400000"},
        {"0800D200 " + kA4, Set, 0, "-0.25", true, "0800D200 00C0FFFF"},
        // Mix type: a signed byte with three names.
        {"0800C600 " + kA4, Set, 1, "AudioFollowVideo", true, "0800C600 AAAA02AA"},
        {"0800C600 " + kA4, Set, 1, "Off", true, "0800C600 AAAA00AA"},
        {"0800C600 " + kA4, Set, 1, "On", true, "0800C600 AAAA01AA"},
        {"0800C600 " + kA4, Set, 1, "on", false, "0800C600 " + kA4},
        {"0800C600 " + kA4, Set, 1, "OFF", false, "0800C600 " + kA4},
        {"0800C600 E9030300", Get, 1, "", false, ""},
        {"0800C600 E9030300", Get, 0, "ExternalXLR", true, ""},
        {"0800C600 E9038000", Get, 1, "", false, ""},
        {"0800C600 E903FF00", Get, 1, "", false, ""},
        {"0800C600 E9030100", Get, 1, "On", true, ""},
        // Inputs.
        {"0800D000 " + kA4, Set, 0, "Camera40", true, "0800D000 2800AAAA"},
        {"0800D000 " + kA4, Set, 0, "Camera41", false, "0800D000 " + kA4},
        {"0800D000 " + kA4, Set, 0, "camera40", false, "0800D000 " + kA4},
        {"0800D000 " + kA4, Set, 0, "MediaPlayer1", true, "0800D000 D107AAAA"},
        {"0800D000 00000000", Get, 0, "", false, ""},
        {"0800D000 29000000", Get, 0, "", false, ""},
        {"0800D000 E9030000", Get, 0, "ExternalXLR", true, ""},
        {"0800D000 E7030000", Get, 0, "ColorBars", true, ""},
        // Mix-minus mode.
        {"08002801 " + kA4, Set, 1, "MixMinus", true, "08002801 AAAA01AA"},
        {"08002801 " + kA4, Set, 1, "Master", true, "08002801 AAAA00AA"},
        {"08002801 " + kA4, Set, 1, "master", false, "08002801 " + kA4},
        {"08002801 03000200", Get, 1, "", false, ""},
        {"08002801 03000200", Get, 0, "3", true, ""},
        // True/False bytes.
        {"0800CE00 01AAAAAA", Set, 0, "true", true, "0800CE00 00AAAAAA"},
        {"0800CE00 00AAAAAA", Get, 0, "False", true, ""},
        {"0800CE00 " + kA4, Set, 0, "True", true, "0800CE00 01AAAAAA"},
        {"0800CE00 02000000", Get, 0, "True", true, ""},
        {"08002A01 " + kA4, Set, 1, "True", true, "08002A01 AAAA01AA"},
        // The peak resets without parameters.
        {"0400D400", Get, 0, "", false, ""},
        {"0400D400", Set, 0, "1", false, "0400D400"},
        {"0400D500", Get, 0, "", false, ""},
        {"0400D600", Set, 0, "True", false, "0400D600"},
        // Past the list.
        {"0800C700 01000100", Get, 2, "", false, ""},
        {"0800C900 01000000", Set, 1, "1", false, "0800C900 01000000"},
    });
}

// A source record: input at 4, two unused bytes, the source id at 8 and the rest from 16.
std::string Source(const char *header, const char *input, const char *sourceId,
                   const std::string &rest)
{
    // The arguments are hex digits in stored byte order: 8 for the header, 4 for the input, 16 for
    // the source id. Nothing here checks that the header's size fits the rest: "14..." needs 4
    // more bytes, "18..." needs 8 and "10..." none. The fixed AAAA stands in the records before
    // and after a step alike, so a setter that wrote to the unused pair would fail the comparison.
    return std::string(header) + input + "AAAA" + sourceId + rest;
}

// Covers fields that lie behind a source id and the wider number types. The parameters are
// independent of one another: a shape value without a name makes its own getter fail, yet the band
// in the same record still reads.
TEST(AudioOps, VeltrixInputAndEqualiserCases)
{
    // All 64 bits set, 18446744073709551615 as text. It shows that source ids are handled as
    // unsigned, where a signed reading would give -1.
    const char *ones = "FFFFFFFFFFFFFFFF";
    // The fill pattern over the eight source id bytes, for steps that set another parameter and
    // must leave the id alone.
    const char *fill = "AAAAAAAAAAAAAAAA";
    // 300 is 0x12C, so a frame count or band keeps 2C and reads back as 44. For the 64-bit id and
    // the 32-bit frequency the number is not cut: 18446744073709551616 and 4294967296 are one past
    // the top and are refused. " 440Hz" stores 440 = 0x1B8 as B8 01, as leading space and trailing
    // text are tolerated. AudioFollowVideo is 4 in this mixer but 2 in the classic one, so the two
    // name tables cannot be swapped. Shape takes one name, not a list, and 0x0003, having two bits
    // set, has no name.
    RunSteps({
        // Inputs by their audio input name.
        {"08004401 " + kA4, Set, 0, "ExternalXLR", true, "08004401 E903AAAA"},
        {"08004401 " + kA4, Set, 0, "externalXLR", false, "08004401 " + kA4},
        {"08004401 00000100", Get, 0, "", false, ""},
        {"08004401 E8030100", Get, 0, "", false, ""},
        {"08004401 E8030100", Get, 1, "True", true, ""},
        {"08004501 " + kA4, Set, 1, "MADI", true, "08004501 AAAA0800"},
        {"08004501 E9030300", Get, 1, "", false, ""},
        {"0800BC01 " + kA4, Set, 1, "ProLine", true, "0800BC01 AAAA0400"},
        {"0800D201 " + kA4, Set, 1, "ProLine", true, "0800D201 AAAA0400"},
        {"0800BC01 E9030200", Get, 1, "ConsumerLine", true, ""},
        {"0800D201 E9030200", Get, 1, "ConsumerLine", true, ""},
        {"0800D301 " + kA4, Set, 1, "PlugInPower", true, "0800D301 AAAA02AA"},
        {"0800D301 " + kA4, Set, 1, "NoPower", true, "0800D301 AAAA01AA"},
        {"0800D301 15050300", Get, 1, "", false, ""},
        // Source ids: the whole unsigned 64 bits.
        {Source("14004601", "0100", fill, kA4), Set, 1, "18446744073709551615", true,
         Source("14004601", "0100", ones, kA4)},
        {Source("14004601", "0100", ones, "00000000"), Get, 1, "18446744073709551615", true, ""},
        {Source("14004601", "0100", "0100000000000000", kA4), Set, 1, "18446744073709551616",
         false, Source("14004601", "0100", "0100000000000000", kA4)},
        {Source("14004601", "0100", "0100000000000000", kA4), Set, 1, "source", false,
         Source("14004601", "0100", "0100000000000000", kA4)},
        {Source("14004601", "0100", "0100000000000000", kA4), Set, 1, "", false,
         Source("14004601", "0100", "0100000000000000", kA4)},
        {Source("14004601", "0100", fill, kA4), Set, 1, " 42 x", true,
         Source("14004601", "0100", "2A00000000000000", kA4)},
        {Source("14004601", "0100", fill, kA4), Set, 1, "9223372036854775808", true,
         Source("14004601", "0100", "0000000000000080", kA4)},
        {Source("14004601", "0100", "0000000000000080", "00000000"), Get, 1,
         "9223372036854775808", true, ""},
        {Source("10005501", "0100", fill, ""), Set, 1, "72623859790382856", true,
         Source("10005501", "0100", "0807060504030201", "")},
        // Frames and band: int read, low byte kept.
        {Source("14004601", "0100", fill, kA4), Set, 2, "300", true,
         Source("14004601", "0100", fill, "2CAAAAAA")},
        {Source("14004601", "0100", fill, "2C000000"), Get, 2, "44", true, ""},
        {Source("14004601", "0100", fill, "FF000000"), Get, 2, "255", true, ""},
        {Source("14004601", "0100", fill, kA4), Set, 2, "7 frames", true,
         Source("14004601", "0100", fill, "07AAAAAA")},
        {Source("14004601", "0100", fill, kA4), Set, 2, "x", false,
         Source("14004601", "0100", fill, kA4)},
        {Source("14004F01", "0100", fill, kA4), Set, 2, "300", true,
         Source("14004F01", "0100", fill, "2CAAAAAA")},
        // 16.16 settings.
        {Source("14004901", "0100", fill, kA4), Set, 2, "0.5", true,
         Source("14004901", "0100", fill, "00800000")},
        {Source("14004901", "0100", fill, kA4), Set, 2, "-0.25", true,
         Source("14004901", "0100", fill, "00C0FFFF")},
        {Source("14004901", "0100", fill, kA4), Set, 2, "1.000001", true,
         Source("14004901", "0100", fill, "00000100")},
        {Source("14004901", "0100", fill, "00000100"), Get, 2, "1", true, ""},
        {Source("14004901", "0100", fill, "12345678"), Set, 2, "centre", false,
         Source("14004901", "0100", fill, "12345678")},
        {Source("18005301", "0100", fill, kA8), Set, 3, "0.5", true,
         Source("18005301", "0100", fill, "AAAAAAAA 00800000")},
        // Shape and range: one name of their single-bit tables.
        {Source("14004F01", "0100", fill, kA4), Set, 3, "Notch", true,
         Source("14004F01", "0100", fill, "AAAA0800")},
        {Source("14004F01", "0100", fill, kA4), Set, 3, "notch", false,
         Source("14004F01", "0100", fill, kA4)},
        {Source("14004F01", "0100", fill, kA4), Set, 3, "Notch, LowPass", false,
         Source("14004F01", "0100", fill, kA4)},
        {Source("14004F01", "0100", fill, "05000300"), Get, 3, "", false, ""},
        {Source("14004F01", "0100", fill, "05000000"), Get, 3, "", false, ""},
        {Source("14004F01", "0100", fill, "05000300"), Get, 2, "5", true, ""},
        {Source("14004F01", "0100", fill, "05002000"), Get, 3, "HighShelf", true, ""},
        {Source("14005001", "0100", fill, kA4), Set, 3, "MidHigh", true,
         Source("14005001", "0100", fill, "AAAA0400")},
        {Source("14004A01", "0100", fill, kA4), Set, 2, "AudioFollowVideo", true,
         Source("14004A01", "0100", fill, "0400AAAA")},
        {Source("14004A01", "0100", fill, "00000000"), Get, 2, "", false, ""},
        // Frequency: the whole unsigned 32 bits.
        {Source("18005101", "0100", fill, kA8), Set, 3, "4294967295", true,
         Source("18005101", "0100", fill, "AAAAAAAA FFFFFFFF")},
        {Source("18005101", "0100", fill, "01000000 FFFFFFFF"), Get, 3, "4294967295", true, ""},
        {Source("18005101", "0100", fill, "01000000 00000080"), Get, 3, "2147483648", true, ""},
        {Source("18005101", "0100", fill, "AAAAAAAA 12345678"), Set, 3, "4294967296", false,
         Source("18005101", "0100", fill, "AAAAAAAA 12345678")},
        {Source("18005101", "0100", fill, "AAAAAAAA 12345678"), Set, 3, "Hz", false,
         Source("18005101", "0100", fill, "AAAAAAAA 12345678")},
        {Source("18005101", "0100", fill, kA8), Set, 3, " 440Hz", true,
         Source("18005101", "0100", fill, "AAAAAAAA B8010000")},
        // Enabled switches never fail.
        {Source("14004C01", "0100", fill, "01AAAAAA"), Set, 2, "true", true,
         Source("14004C01", "0100", fill, "00AAAAAA")},
        {Source("14004C01", "0100", fill, kA4), Set, 2, "True", true,
         Source("14004C01", "0100", fill, "01AAAAAA")},
        {Source("14004C01", "0100", fill, "02000000"), Get, 2, "True", true, ""},
        // Past the list.
        {"08004401 01000100", Get, 2, "", false, ""},
        {Source("14004601", "0100", fill, "01000000"), Get, 3, "", false, ""},
        {Source("14004F01", "0100", fill, "01000800"), Get, 4, "", false, ""},
        {Source("10005501", "0100", fill, ""), Get, 2, "", false, ""},
        {Source("10005501", "0100", fill, ""), Set, 2, "1", false,
         Source("10005501", "0100", fill, "")},
    });
}

// The value follows the source id at offset 16 in these records, so the steps mainly check the
// 16.16 conversion there, along with the shared input names and the end of the parameter list.
TEST(AudioOps, VeltrixDynamicsCases)
{
    // Keeps the source id recognisable while the value behind it changes; no step in this test
    // sets the id.
    const char *fill = "AAAAAAAAAAAAAAAA";
    // 1.4 * 65536 = 91750.4 is stored as 91750 = 0x16666, bytes 66 66 01 00. Reading divides back
    // to 1.399994, and six significant digits give "1.39999", so a text need not survive a round
    // trip unless 16.16 can hold it exactly. -30 and -3.5 can be held exactly and come back as
    // they went in.
    RunSteps({
        {Source("14005C01", "0100", fill, kA4), Set, 2, "1.4", true,
         Source("14005C01", "0100", fill, "66660100")},
        {Source("14005C01", "0100", fill, "66660100"), Get, 2, "1.39999", true, ""},
        {Source("14005901", "0100", fill, kA4), Set, 2, "-30", true,
         Source("14005901", "0100", fill, "0000E2FF")},
        {Source("14005901", "0100", fill, "0000E2FF"), Get, 2, "-30", true, ""},
        {Source("14005B01", "0100", fill, kA4), Set, 2, "4", true,
         Source("14005B01", "0100", fill, "00000400")},
        {Source("14005601", "0100", fill, kA4), Set, 2, "-3.5", true,
         Source("14005601", "0100", fill, "0080FCFF")},
        {Source("14005601", "0100", fill, "0080FCFF"), Get, 2, "-3.5", true, ""},
        {Source("14005601", "E903", fill, "00000000"), Get, 0, "ExternalXLR", true, ""},
        {Source("14005601", "0000", fill, "00000000"), Get, 0, "", false, ""},
        {Source("14005601", "AAAA", fill, kA4), Set, 0, "MediaPlayer4", true,
         Source("14005601", "D407", fill, kA4)},
        {Source("14005601", "AAAA", fill, kA4), Set, 0, "mediaplayer4", false,
         Source("14005601", "AAAA", fill, kA4)},
        {Source("14005701", "0100", fill, "01AAAAAA"), Set, 2, "true", true,
         Source("14005701", "0100", fill, "00AAAAAA")},
        {Source("14005601", "0100", fill, "00000000"), Get, 3, "", false, ""},
        {Source("14005601", "0100", fill, "00000000"), Set, 3, "1", false,
         Source("14005601", "0100", fill, "00000000")},
    });
}

// Master and headphone records have no input or source id, so their fields begin right behind the
// header at offset 4. That also shifts the parameter numbers: the gain that is index 2 for a
// source is index 0 here.
TEST(AudioOps, VeltrixMasterHeadphoneAndSoloCases)
{
    // The band is byte 4, the switch byte 5, shape and range the 16 bits at 6, and 32-bit values
    // start at 8. That is why "True" gives AA01AAAA and "Notch" AAAA0800. "2nd" is read as 2,
    // since the number ends at the first character that is not a digit. The monitor solo record
    // does carry a source id, at offset 8, and refuses 18446744073709551616 without disturbing the
    // id 1 it holds.
    RunSteps({
        // Master equaliser bands: the band at 4, its value behind it.
        {"08007401 " + kA4, Set, 0, "300", true, "08007401 2CAAAAAA"},
        {"08007401 2C000000", Get, 0, "44", true, ""},
        {"08007401 " + kA4, Set, 0, "2nd", true, "08007401 02AAAAAA"},
        {"08006E01 " + kA4, Set, 1, "True", true, "08006E01 AA01AAAA"},
        {"08006F01 " + kA4, Set, 1, "Notch", true, "08006F01 AAAA0800"},
        {"08006F01 " + kA4, Set, 1, "notch", false, "08006F01 " + kA4},
        {"08006F01 01000300", Get, 1, "", false, ""},
        {"08006F01 01000300", Get, 0, "1", true, ""},
        {"08007001 " + kA4, Set, 1, "MidHigh", true, "08007001 AAAA0400"},
        {"08007001 01000000", Get, 1, "", false, ""},
        {"0C007101 " + kA8, Set, 1, "4294967295", true, "0C007101 AAAAAAAA FFFFFFFF"},
        {"0C007101 01000000 FFFFFFFF", Get, 1, "4294967295", true, ""},
        {"0C007101 AAAAAAAA 12345678", Set, 1, "4294967296", false, "0C007101 AAAAAAAA 12345678"},
        {"0C007101 AAAAAAAA 12345678", Set, 1, "", false, "0C007101 AAAAAAAA 12345678"},
        {"0C007201 " + kA8, Set, 1, "-3.5", true, "0C007201 AAAAAAAA 0080FCFF"},
        // Fader, dynamics and headphone gains.
        {"08006B01 " + kA4, Set, 0, "-3.5", true, "08006B01 0080FCFF"},
        {"08006B01 0080FCFF", Get, 0, "-3.5", true, ""},
        {"08008401 " + kA4, Set, 0, "-3.5", true, "08008401 0080FCFF"},
        {"08007901 " + kA4, Set, 0, "4", true, "08007901 00000400"},
        {"08007A01 " + kA4, Set, 0, "1.4", true, "08007A01 66660100"},
        {"08007A01 66660100", Get, 0, "1.39999", true, ""},
        {"08007A01 12345678", Set, 0, "fast", false, "08007A01 12345678"},
        // Switches.
        {"0800B501 01AAAAAA", Set, 0, "true", true, "0800B501 00AAAAAA"},
        {"0800B501 02000000", Get, 0, "True", true, ""},
        {"0800D001 " + kA4, Set, 0, "True", true, "0800D001 01AAAAAA"},
        {"08008801 " + kA4, Set, 0, "False", true, "08008801 00AAAAAA"},
        // Solo source.
        {"1000D101 " + kA8 + kA4, Set, 0, "MediaPlayer1", true, "1000D101 D107AAAA" + kA8},
        {"1000D101 " + kA8 + kA4, Set, 1, "18446744073709551615", true,
         "1000D101 AAAAAAAA FFFFFFFF FFFFFFFF"},
        {"1000D101 D1070000 FFFFFFFF FFFFFFFF", Get, 1, "18446744073709551615", true, ""},
        {"1000D101 AAAAAAAA 01000000 00000000", Set, 1, "18446744073709551616", false,
         "1000D101 AAAAAAAA 01000000 00000000"},
        {"1000D101 00000000 01000000 00000000", Get, 0, "", false, ""},
        {"1000D101 E9030000 01000000 00000000", Get, 0, "ExternalXLR", true, ""},
        // Header-only records and the ends of the lists.
        {"04007501", Get, 0, "", false, ""},
        {"04007501", Set, 0, "1", false, "04007501"},
        {"04008B01", Get, 0, "", false, ""},
        {"04008B01", Set, 0, "DynamicsIn", false, "04008B01"},
        {"08006E01 01010000", Get, 2, "", false, ""},
        {"0C007101 01000000 01000000", Set, 2, "1", false, "0C007101 01000000 01000000"},
        {"1000D101 E9030000 01000000 00000000", Get, 2, "", false, ""},
        {"14008901 01000000 01000000 00000000 01000000", Get, 3, "", false, ""},
        {"08006B01 00000100", Get, 1, "", false, ""},
    });
}

// The dynamics reset flags (source dynamics: u16 at 16; master dynamics: u16 at 4).
TEST(AudioOps, DynamicsResetFlagLists)
{
    // The same flag field occurs in two layouts, so the lists below are written once and run
    // against both. Only the bytes around the field and the parameter index differ.
    const struct {
        // Joined as before + field + after. The 16 bytes before the field in the source record
        // include its unused pair, and the AAAA after it are the two unused bytes behind the
        // 16-bit flags, which a setter must not change.
        std::string before, after; // around the flag field
        // The flags are the third parameter for a source, after input and source id, and the first
        // for the master.
        unsigned index;
    } records[] = {
        {"14006A01 E903AAAA EFCDAB8967452301 ", "AAAA", 2},
        {"08008201 ", "AAAA", 0},
    };
    for (const auto &r : records) {
        // Names appear from the lowest bit up: All is 1, Expander 2, Compressor 4 and Limiter 8.
        // The field 0A00 is 0x000A = 2 + 8 and gives "Expander, Limiter". All is a bit like the
        // others and is not expanded. Bits without a name are passed over, so 1F00 reads the same
        // as 0F00.
        const struct {
            const char *field;
            const char *text;
        } gets[] = {
            {"0000", ""},
            {"1000", ""},
            {"0F00", "All, Expander, Compressor, Limiter"},
            {"1F00", "All, Expander, Compressor, Limiter"},
            {"FFFF", "All, Expander, Compressor, Limiter"},
            {"0900", "All, Limiter"},
            {"0A00", "Expander, Limiter"},
            {"0400", "Compressor"},
        };
        for (const auto &g : gets) {
            // Every row goes through the same RunSteps call, so without this trace a failure would
            // not tell which record and field it came from.
            SCOPED_TRACE(r.before + g.field);
            // The getter is expected to succeed in every row, even when no known bit is set and
            // the text is empty. This differs from single-name fields such as the shape, where a
            // value without a name returns false.
            RunSteps({{r.before + g.field + r.after, Get, r.index, g.text, true, ""}});
        }
        // The list replaces the old field and is not merged into it: "Limiter" over 0F00 leaves
        // 0800. A failed list still writes what was read up to the bad piece: "All,,Limiter"
        // returns false with 0100 stored, and ",All" fails at once with 0000. A comma at the very
        // end is accepted, but a comma followed by a space is not. Spaces inside a name are
        // skipped, so "Exp ander" counts as Expander.
        const struct {
            // The field's content beforehand. AAAA has bits 2 and 8 set, which are Expander and
            // Limiter, so a setter that merged its flags into the old value would be caught.
            const char *before;
            const char *text;
            // The expected return value. False does not mean an unchanged field here, so the bytes
            // are compared for failing rows too.
            bool ok;
            const char *after;
        } sets[] = {
            {"AAAA", "", true, "0000"},
            {"AAAA", "All,", true, "0100"},
            {"AAAA", ",All", false, "0000"},
            {"AAAA", "All,,Limiter", false, "0100"},
            {"AAAA", "All, ", false, "0100"},
            {"AAAA", "   ", false, "0000"},
            {"AAAA", "Exp ander", true, "0200"},
            {"AAAA", "expander", false, "0000"},
            {"AAAA", "Expander;Limiter", false, "0000"},
            {"AAAA", "Compressor, Compressor", true, "0400"},
            {"0F00", "Limiter", true, "0800"},
            {"AAAA", "Limiter, All", true, "0900"},
            {"AAAA", "Limiter,Expander,Compressor,All", true, "0F00"},
            {"FFFF", "Compressor, Lim", false, "0400"},
        };
        for (const auto &s : sets) {
            // The text is put in quotes because several rows differ only in blanks, such as "All,"
            // and "All, ", and could not be told apart in a failure message otherwise.
            SCOPED_TRACE(r.before + " \"" + s.text + "\"");
            // Both sides are built from the same before and after parts, so the step also proves
            // that nothing outside the two flag bytes moved.
            RunSteps({{r.before + s.before + r.after, Set, r.index, s.text, s.ok,
                       r.before + s.after + r.after}});
        }
    }
}

// The level-peak reset flags (a source's: u16 at 16; the master's: u16 at 4).
TEST(AudioOps, LevelResetFlagLists)
{
    // Works like the dynamics reset lists, with a three-name table: DynamicsIn is 1, DynamicsOut 2
    // and PostFader 4. The source form holds its flags at index 2, behind the input and the source
    // id, and the master form at index 0.
    const struct {
        std::string before, after;
        unsigned index;
    } records[] = {
        {"14008901 D407AAAA 0807060504030201 ", "AAAA", 2},
        {"08008A01 ", "AAAA", 0},
    };
    for (const auto &r : records) {
        // With three names the highest known value is 0x0007, and FFFF reads the same as 0700.
        // 0500 is 1 + 4 and skips the middle name. 1000 is 0x0010, a bit without a name, so it
        // gives an empty text.
        const struct {
            const char *field;
            const char *text;
        } gets[] = {
            {"0000", ""},
            {"1000", ""},
            {"0500", "DynamicsIn, PostFader"},
            {"0600", "DynamicsOut, PostFader"},
            {"0700", "DynamicsIn, DynamicsOut, PostFader"},
            {"FFFF", "DynamicsIn, DynamicsOut, PostFader"},
            {"0200", "DynamicsOut"},
        };
        for (const auto &g : gets) {
            SCOPED_TRACE(r.before + g.field);
            // An empty text with a true result means that no known flag is set; a false result is
            // left for an index past the list, as the check of index 3 on this record in the
            // master, headphone and solo cases shows.
            RunSteps({{r.before + g.field + r.after, Get, r.index, g.text, true, ""}});
        }
        // Names must match whole and in case: "Dynamics" begins two of the names but matches
        // neither and leaves 0000. The order in the text does not matter, as "PostFader,
        // DynamicsIn" gives 4 + 1 = 0500. An empty text is a valid way to clear the flags, whereas
        // a text of nothing but blanks clears them too but returns false.
        const struct {
            const char *before;
            const char *text;
            bool ok;
            const char *after;
        } sets[] = {
            {"AAAA", "", true, "0000"},
            {"AAAA", "PostFader,", true, "0400"},
            {"AAAA", ",PostFader", false, "0000"},
            {"AAAA", "DynamicsIn,,PostFader", false, "0100"},
            {"AAAA", "PostFader, ", false, "0400"},
            {"AAAA", " \t ", false, "0000"},
            {"AAAA", "Post Fader", true, "0400"},
            {"AAAA", "postfader", false, "0000"},
            {"AAAA", "Dynamics", false, "0000"},
            {"AAAA", "DynamicsIn, , PostFader", false, "0100"},
            {"AAAA", "PostFader, DynamicsIn", true, "0500"},
            {"0700", "DynamicsOut", true, "0200"},
        };
        for (const auto &s : sets) {
            SCOPED_TRACE(r.before + " \"" + s.text + "\"");
            // Each row is run from a freshly written record, so a failed list that leaves part of
            // its flags behind, such as 0100 after "DynamicsIn,,PostFader", has no effect on the
            // next row.
            RunSteps({{r.before + s.before + r.after, Set, r.index, s.text, s.ok,
                       r.before + s.after + r.after}});
        }
    }
}

} // namespace
