// Value-name tables of macro operation parameters and their four lookups.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One row: the name written in a profile and the code the switcher uses.
struct TavEnumLUTEntry {
    const char* name;
    int32_t value;
};

// A constant table. Rows are sorted by name in strcmp order; names and values are unique.
// In a flag table every value is a single bit.
struct TavEnumLUT {
    const TavEnumLUTEntry* rows;
    uint32_t count;
    bool isFlags;
};

// Exact, case-sensitive binary search by name. On success stores the row's value.
bool TavEnumValueByName(const TavEnumLUT& table, std::string_view text, int32_t* value);

// The name of the row holding value, or null when no row holds it.
const char* TavEnumNameByValue(const TavEnumLUT& table, int64_t value);

// Names of the set bits, in ascending bit order, joined by ", ". Unnamed bits are ignored.
std::string TavEnumFlagsToText(const TavEnumLUT& table, uint64_t bits);

// Splits text at commas, strips all white space from each piece and ORs the named bits into
// *field after clearing it. A piece that names no row stops with false; *field then holds the
// bits of the pieces before it.
bool TavEnumFlagsFromText(const TavEnumLUT& table, std::string_view text, uint64_t* field);

extern const TavEnumLUT kEnumVideoModeLUT;
extern const TavEnumLUT kEnumInputLUT;
extern const TavEnumLUT kEnumDownConvertModeLUT;
extern const TavEnumLUT kEnumSDI3GLevelLUT;
extern const TavEnumLUT kEnumVideoPortLUT;
extern const TavEnumLUT kEnumTallyForcedSelectionLUT;
extern const TavEnumLUT kEnumMultiViewLayoutLUT;
extern const TavEnumLUT kEnumMultiViewQuadrantLUT;
extern const TavEnumLUT kEnumMultiViewQuadrantLayoutLUT;
extern const TavEnumLUT kEnumTimecodeModeLUT;
extern const TavEnumLUT kEnumKeyTypeLUT;
extern const TavEnumLUT kEnumAdvancedChromaResetFlagLUT;
extern const TavEnumLUT kEnumPatternLUT;
extern const TavEnumLUT kEnumBorderBevelLUT;
extern const TavEnumLUT kEnumFlyKeyInfinityLocationLUT;
extern const TavEnumLUT kEnumTransitionStyleLUT;
extern const TavEnumLUT kEnumTransitionSourceLUT;
extern const TavEnumLUT kEnumTransitionDVEPatternLUT;
extern const TavEnumLUT kEnumAudioInputLUT;
extern const TavEnumLUT kEnumAudioMixTypeLUT;
extern const TavEnumLUT kEnumVeltrixAudioInputConfigurationLUT;
extern const TavEnumLUT kEnumVeltrixAudioAnalogInputLevelLUT;
extern const TavEnumLUT kEnumVeltrixAudioAnalogInputMicPowerModeLUT;
extern const TavEnumLUT kEnumVeltrixAudioMixTypeLUT;
extern const TavEnumLUT kEnumVeltrixAudioEqualiserBandShapeLUT;
extern const TavEnumLUT kEnumVeltrixAudioEqualiserBandRangeLUT;
extern const TavEnumLUT kEnumVeltrixAudioMixerDynamicsResetFlagsLUT;
extern const TavEnumLUT kEnumVeltrixAudioMixerLevelsResetFlagsLUT;
extern const TavEnumLUT kEnumMixMinusAudioModeLUT;
extern const TavEnumLUT kEnumCameraControlActionLUT;
extern const TavEnumLUT kEnumSerialPortFunctionLUT;
extern const TavEnumLUT kEnumDisplayClockModeLUT;

// All 32 tables, for checks over every table.
extern const TavEnumLUT* const kEnumAllLUTs[32];
