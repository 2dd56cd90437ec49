// Veltrix audio mixer operations: inputs, the sources inside them (level, equaliser and
// dynamics), the master and headphone outputs, peak-level resets and monitor solo. An input is
// an audio input id at byte 4; a source adds its 64-bit id at byte 8, and its setting follows
// from byte 16. Gains, thresholds, ratios, times and Q factors are 16.16.
#pragma once

// Included from TavOpDef.h.

#define TAVOP_VELTRIX_INPUT TavParamName("input", 4, TavOpField::U16, kEnumAudioInputLUT)
// Expands to two parameters, so a setting placed after it is the third, at index 2. The input
// fills bytes 4 and 5 and the id bytes 8 to 15; bytes 6 and 7 belong to no parameter.
#define TAVOP_VELTRIX_SOURCE TAVOP_VELTRIX_INPUT, TavParamInt("sourceId", 8, TavOpField::U64, TavOpIntParse::U64)
// A source and one setting at byte 16.
#define TAVOP_VELTRIX_SOURCE_FIXED(Name, param)                                                                        \
    TAVOP_DEFINE(Name, TavSizeFixed(20), TAVOP_VELTRIX_SOURCE, TavParamFixed16(param, 16))
// The flag needs only byte 16, but the record is as long as one with a 16.16 setting; bytes 17 to
// 19 carry no parameter.
#define TAVOP_VELTRIX_SOURCE_BOOL(Name, param)                                                                         \
    TAVOP_DEFINE(Name, TavSizeFixed(20), TAVOP_VELTRIX_SOURCE, TavParamBool(param, 16))
// A source, an equaliser band at byte 16 and the band's setting behind it.
#define TAVOP_VELTRIX_SOURCE_BAND TAVOP_VELTRIX_SOURCE, TavParamInt("band", 16, TavOpField::U8)
// Master output settings at byte 4; a master equaliser band at byte 4.
#define TAVOP_VELTRIX_FIXED(Name, param) TAVOP_DEFINE(Name, TavSizeFixed(8), TavParamFixed16(param, 4))
#define TAVOP_VELTRIX_BOOL(Name, param) TAVOP_DEFINE(Name, TavSizeFixed(8), TavParamBool(param, 4))
// The band takes one byte. That leaves byte 5 for a flag, byte 6 for a 16-bit setting and byte 8
// for a 32-bit one, which makes the record 12 bytes long.
#define TAVOP_VELTRIX_BAND TavParamInt("band", 4, TavOpField::U8)

// Inputs.
TAVOP_DEFINE(VeltrixAudioMixerInputRcaToXlr, TavSizeFixed(8), TAVOP_VELTRIX_INPUT, TavParamBool("enable", 6));
// The 16-bit setting sits directly behind the input and fills the record to its 8 bytes.
TAVOP_DEFINE(VeltrixAudioMixerInputConfiguration, TavSizeFixed(8), TAVOP_VELTRIX_INPUT,
             TavParamName("configuration", 6, TavOpField::U16, kEnumVeltrixAudioInputConfigurationLUT));
TAVOP_DEFINE(VeltrixAudioMixerAnalogInputLevel, TavSizeFixed(8), TAVOP_VELTRIX_INPUT,
             TavParamName("level", 6, TavOpField::U16, kEnumVeltrixAudioAnalogInputLevelLUT));
// Same layout and name table as the operation above; only the id in the header tells the two
// records apart.
TAVOP_DEFINE(VeltrixAudioMixerAnalogInputLevelWithoutPowerChange, TavSizeFixed(8), TAVOP_VELTRIX_INPUT,
             TavParamName("level", 6, TavOpField::U16, kEnumVeltrixAudioAnalogInputLevelLUT));
// A single byte here, unlike the 16-bit level at the same offset, so byte 7 stays unused.
TAVOP_DEFINE(VeltrixAudioMixerAnalogInputMicPowerMode, TavSizeFixed(8), TAVOP_VELTRIX_INPUT,
             TavParamName("powerMode", 6, TavOpField::U8, kEnumVeltrixAudioAnalogInputMicPowerModeLUT));

// Source levels.
TAVOP_DEFINE(VeltrixAudioMixerInputSourceDelayFrames, TavSizeFixed(20), TAVOP_VELTRIX_SOURCE,
             TavParamInt("frames", 16, TavOpField::U8));
// In 16.16 a value is scaled by 65536: 1.5 is held as 98304, in bytes 16 to 19.
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceInputGain, "gain");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceStereoliserIntensity, "intensity");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourcePan, "pan");
// 16 bits wide and with its own name table, whereas the classic mixer's mixType is a signed byte
// at offset 6. The two are not interchangeable.
TAVOP_DEFINE(VeltrixAudioMixerInputSourceMixType, TavSizeFixed(20), TAVOP_VELTRIX_SOURCE,
             TavParamName("mixType", 16, TavOpField::U16, kEnumVeltrixAudioMixTypeLUT));
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceFaderGain, "gain");

// Source equaliser.
TAVOP_VELTRIX_SOURCE_BOOL(VeltrixAudioMixerInputSourceEqualiserEnabled, "enabled");
// Applies to the source's equaliser without naming a band, so the gain is at byte 16; the gain of
// one band is a separate operation with its value at byte 20.
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceEqualiserGain, "gain");
// The flag follows the one-byte band directly, at byte 17. With input, source and band ahead of
// it, it is the fourth parameter, at index 3.
TAVOP_DEFINE(VeltrixAudioMixerInputSourceEqualiserBandEnabled, TavSizeFixed(20), TAVOP_VELTRIX_SOURCE_BAND,
             TavParamBool("enabled", 17));
// A 16-bit setting starts at byte 18, leaving byte 17 unused, and ends exactly at the record's 20
// bytes.
TAVOP_DEFINE(VeltrixAudioMixerInputSourceEqualiserBandShape, TavSizeFixed(20), TAVOP_VELTRIX_SOURCE_BAND,
             TavParamName("shape", 18, TavOpField::U16, kEnumVeltrixAudioEqualiserBandShapeLUT));
// Shares its offset with the shape above but looks names up in a different table.
TAVOP_DEFINE(VeltrixAudioMixerInputSourceEqualiserBandRange, TavSizeFixed(20), TAVOP_VELTRIX_SOURCE_BAND,
             TavParamName("range", 18, TavOpField::U16, kEnumVeltrixAudioEqualiserBandRangeLUT));
// A 32-bit setting starts at byte 20, so the record grows to 24 bytes and bytes 17 to 19 stay
// unused. The frequency is a plain integer, not 16.16.
TAVOP_DEFINE(VeltrixAudioMixerInputSourceEqualiserBandFrequency, TavSizeFixed(24), TAVOP_VELTRIX_SOURCE_BAND,
             TavParamInt("frequency", 20, TavOpField::U32, TavOpIntParse::U32));
TAVOP_DEFINE(VeltrixAudioMixerInputSourceEqualiserBandGain, TavSizeFixed(24), TAVOP_VELTRIX_SOURCE_BAND,
             TavParamFixed16("gain", 20));
TAVOP_DEFINE(VeltrixAudioMixerInputSourceEqualiserBandQFactor, TavSizeFixed(24), TAVOP_VELTRIX_SOURCE_BAND,
             TavParamFixed16("qFactor", 20));
// The band is the last parameter and ends at byte 16, yet the record keeps the 20-byte size of the
// band's flag and name operations.
TAVOP_DEFINE(VeltrixAudioMixerResetInputSourceEqualiserBand, TavSizeFixed(20), TAVOP_VELTRIX_SOURCE_BAND);
// Names no band, so the record ends right after the source id: 8 + 8 = 16 bytes.
TAVOP_DEFINE(VeltrixAudioMixerResetInputSourceEqualiser, TavSizeFixed(16), TAVOP_VELTRIX_SOURCE);

// Source dynamics: make-up gain, expander, compressor, limiter and their reset.
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceDynamicsGain, "gain");
TAVOP_VELTRIX_SOURCE_BOOL(VeltrixAudioMixerInputSourceExpanderEnabled, "enabled");
// The gate mode has its own flag and record, apart from the expander's enabled flag.
TAVOP_VELTRIX_SOURCE_BOOL(VeltrixAudioMixerInputSourceExpanderGateModeEnabled, "enabled");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceExpanderThreshold, "threshold");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceExpanderRange, "range");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceExpanderRatio, "ratio");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceExpanderAttack, "attack");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceExpanderHold, "hold");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceExpanderRelease, "release");
// The compressor's settings match the expander's, except that it has no range and no gate mode.
TAVOP_VELTRIX_SOURCE_BOOL(VeltrixAudioMixerInputSourceCompressorEnabled, "enabled");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceCompressorThreshold, "threshold");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceCompressorRatio, "ratio");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceCompressorAttack, "attack");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceCompressorHold, "hold");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceCompressorRelease, "release");
// The limiter has no ratio, only threshold, attack, hold and release.
TAVOP_VELTRIX_SOURCE_BOOL(VeltrixAudioMixerInputSourceLimiterEnabled, "enabled");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceLimiterThreshold, "threshold");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceLimiterAttack, "attack");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceLimiterHold, "hold");
TAVOP_VELTRIX_SOURCE_FIXED(VeltrixAudioMixerInputSourceLimiterRelease, "release");
// Holds a set of flags in 16 bits rather than one name. The master output's dynamics reset uses
// the same table, so a flag added there shows up in both.
TAVOP_DEFINE(VeltrixAudioMixerResetInputSourceDynamics, TavSizeFixed(20), TAVOP_VELTRIX_SOURCE,
             TavParamFlags("reset", 16, TavOpField::U16, kEnumVeltrixAudioMixerDynamicsResetFlagsLUT));

// Master output: fader and equaliser.
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerMasterOutFaderGain, "gain");
// Master operations carry no input or source id, so the setting comes straight after the 4-byte
// header and is the first parameter, at index 0.
TAVOP_VELTRIX_BOOL(VeltrixAudioMixerMasterOutEqualiserEnabled, "enabled");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerMasterOutEqualiserGain, "gain");
// Master band operations mirror the source ones with offsets and sizes 12 lower: the flag moves
// from byte 17 to 5 and the record from 20 bytes to 8.
TAVOP_DEFINE(VeltrixAudioMixerMasterOutEqualiserBandEnabled, TavSizeFixed(8), TAVOP_VELTRIX_BAND,
             TavParamBool("enabled", 5));
TAVOP_DEFINE(VeltrixAudioMixerMasterOutEqualiserBandShape, TavSizeFixed(8), TAVOP_VELTRIX_BAND,
             TavParamName("shape", 6, TavOpField::U16, kEnumVeltrixAudioEqualiserBandShapeLUT));
TAVOP_DEFINE(VeltrixAudioMixerMasterOutEqualiserBandRange, TavSizeFixed(8), TAVOP_VELTRIX_BAND,
             TavParamName("range", 6, TavOpField::U16, kEnumVeltrixAudioEqualiserBandRangeLUT));
// By the same shift the 32-bit value moves from byte 20 to 8 and the size from 24 to 12; bytes 5
// to 7 stay unused.
TAVOP_DEFINE(VeltrixAudioMixerMasterOutEqualiserBandFrequency, TavSizeFixed(12), TAVOP_VELTRIX_BAND,
             TavParamInt("frequency", 8, TavOpField::U32, TavOpIntParse::U32));
TAVOP_DEFINE(VeltrixAudioMixerMasterOutEqualiserBandGain, TavSizeFixed(12), TAVOP_VELTRIX_BAND,
             TavParamFixed16("gain", 8));
TAVOP_DEFINE(VeltrixAudioMixerMasterOutEqualiserBandQFactor, TavSizeFixed(12), TAVOP_VELTRIX_BAND,
             TavParamFixed16("qFactor", 8));
TAVOP_DEFINE(VeltrixAudioMixerResetMasterOutEqualiserBand, TavSizeFixed(8), TAVOP_VELTRIX_BAND);
// The header alone says everything, so the record is just its 4 bytes and has no parameter to get
// or set.
TAVOP_DEFINE_NOPARAMS(VeltrixAudioMixerResetMasterOutEqualiser, TavSizeFixed(4));

// Master output dynamics.
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerMasterOutDynamicsGain, "gain");
TAVOP_VELTRIX_BOOL(VeltrixAudioMixerMasterOutCompressorEnabled, "enabled");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerMasterOutCompressorThreshold, "threshold");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerMasterOutCompressorRatio, "ratio");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerMasterOutCompressorAttack, "attack");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerMasterOutCompressorHold, "hold");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerMasterOutCompressorRelease, "release");
TAVOP_VELTRIX_BOOL(VeltrixAudioMixerMasterOutLimiterEnabled, "enabled");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerMasterOutLimiterThreshold, "threshold");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerMasterOutLimiterAttack, "attack");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerMasterOutLimiterHold, "hold");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerMasterOutLimiterRelease, "release");
// Same flag table as the source's dynamics reset, but at byte 4 because no source precedes it.
TAVOP_DEFINE(VeltrixAudioMixerResetMasterOutDynamics, TavSizeFixed(8),
             TavParamFlags("reset", 4, TavOpField::U16, kEnumVeltrixAudioMixerDynamicsResetFlagsLUT));
// The mix effect block is fixed by the operation itself; the record holds only the flag.
TAVOP_VELTRIX_BOOL(VeltrixAudioMixerMasterOutFollowFadeToBlackMixEffectBlock1, "follow");

// Headphone output.
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerHeadphoneOutGain, "gain");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerHeadphoneOutMasterGain, "gain");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerHeadphoneOutTalkbackGain, "gain");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerHeadphoneOutSidetoneGain, "gain");
TAVOP_VELTRIX_FIXED(VeltrixAudioMixerHeadphoneOutEngineeringTalkbackGain, "gain");
// The on switches are separate operations from the gains, so a record that changes one says
// nothing about the other.
TAVOP_VELTRIX_BOOL(VeltrixAudioMixerHeadphoneOutMasterOn, "on");
TAVOP_VELTRIX_BOOL(VeltrixAudioMixerHeadphoneOutTalkbackOn, "on");
TAVOP_VELTRIX_BOOL(VeltrixAudioMixerHeadphoneOutEngineeringTalkbackOn, "on");

// Audio follow video.
TAVOP_VELTRIX_BOOL(VeltrixAudioMixerAfvFollowTransition, "enable");

// Peak levels.
TAVOP_DEFINE(VeltrixAudioMixerInputSourceResetLevelPeaks, TavSizeFixed(20), TAVOP_VELTRIX_SOURCE,
             TavParamFlags("reset", 16, TavOpField::U16, kEnumVeltrixAudioMixerLevelsResetFlagsLUT));
// The layout equals that of the dynamics reset, but the flags come from the levels table; swapping
// the tables would still compile and give the bits wrong names.
TAVOP_DEFINE(VeltrixAudioMixerMasterOutResetLevelPeaks, TavSizeFixed(8),
             TavParamFlags("reset", 4, TavOpField::U16, kEnumVeltrixAudioMixerLevelsResetFlagsLUT));
TAVOP_DEFINE_NOPARAMS(VeltrixAudioMixerResetAllLevelPeaks, TavSizeFixed(4));

// Monitor solo.
TAVOP_VELTRIX_BOOL(VeltrixAudioMixerMonitorOutSolo, "solo");
// Carries only the input and source to solo; the solo flag travels in its own operation. The
// classic counterpart names just an input and takes 8 bytes, while the 64-bit source id brings
// this one to 16.
TAVOP_DEFINE(VeltrixAudioMixerMonitorOutSoloInput, TavSizeFixed(16), TAVOP_VELTRIX_SOURCE);

#undef TAVOP_VELTRIX_INPUT
#undef TAVOP_VELTRIX_SOURCE
#undef TAVOP_VELTRIX_SOURCE_FIXED
#undef TAVOP_VELTRIX_SOURCE_BOOL
#undef TAVOP_VELTRIX_SOURCE_BAND
#undef TAVOP_VELTRIX_FIXED
#undef TAVOP_VELTRIX_BOOL
#undef TAVOP_VELTRIX_BAND
