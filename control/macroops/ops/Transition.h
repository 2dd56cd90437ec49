// Transition operations of one mix-effect block: style and source, position and preview, and
// the settings of the mix, dip, wipe, stinger and DVE transitions. Every record opens with the
// block (byte 4), parameter 0.
#pragma once

// Included from TavOpDef.h.

#define TAVOP_TRANSITION_ME TavParamInt("mixEffectBlockIndex", 4, TavOpField::U8)
// A 16-bit value at byte 6 behind one unused byte.
#define TAVOP_TRANSITION_U16(Name, param)                                                                              \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_TRANSITION_ME, TavParamInt(param, 6, TavOpField::U16))
// A 16.16 value at byte 8 behind three unused bytes.
#define TAVOP_TRANSITION_FIXED(Name, param)                                                                            \
    TAVOP_DEFINE(Name, TavSizeFixed(12), TAVOP_TRANSITION_ME, TavParamFixed16(param, 8))
// A flag needs no gap and lies at byte 5, directly behind the block.
#define TAVOP_TRANSITION_BOOL(Name, param)                                                                             \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_TRANSITION_ME, TavParamBool(param, 5))
// The parameter name is fixed as "input", so this macro takes none; the field has 16 bits at byte
// 6.
#define TAVOP_TRANSITION_INPUT(Name)                                                                                   \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_TRANSITION_ME, TavParamName("input", 6, TavOpField::U16, kEnumInputLUT))

// Style, source, position and preview.
TAVOP_DEFINE(TransitionStyle, TavSizeFixed(8), TAVOP_TRANSITION_ME,
             TavParamName("style", 5, TavOpField::S8, kEnumTransitionStyleLUT));
// A set of flags in 16 bits, so one record can name several sources at once.
TAVOP_DEFINE(TransitionSource, TavSizeFixed(8), TAVOP_TRANSITION_ME,
             TavParamFlags("source", 6, TavOpField::U16, kEnumTransitionSourceLUT));
// Same layout and flag table as TransitionSource, so the two must stay in step; here the flags
// name the sources to toggle, not the whole selection.
TAVOP_DEFINE(ToggleTransitionSource, TavSizeFixed(8), TAVOP_TRANSITION_ME,
             TavParamFlags("source", 6, TavOpField::U16, kEnumTransitionSourceLUT));
// A 16.16 number, so a raw 32768 is a position of 0.5.
TAVOP_TRANSITION_FIXED(TransitionPosition, "position");
TAVOP_TRANSITION_BOOL(TransitionPreview, "preview");

// Mix and dip.
TAVOP_TRANSITION_U16(TransitionMixRate, "rate");
// Each style has its own rate operation, so a rate set for the mix leaves the dip's alone.
TAVOP_TRANSITION_U16(TransitionDipRate, "rate");
TAVOP_TRANSITION_INPUT(TransitionDipInput);

// Wipe.
TAVOP_TRANSITION_U16(TransitionWipeRate, "rate");
// The pattern is a signed 16-bit field at byte 6, while the DVE pattern is a signed byte at 5 with
// a table of its own. The two are not interchangeable.
TAVOP_DEFINE(TransitionWipePattern, TavSizeFixed(8), TAVOP_TRANSITION_ME,
             TavParamName("pattern", 6, TavOpField::S16, kEnumPatternLUT));
// Width, softness, symmetry and positions are all 16.16 numbers in 12-byte records, but the rate
// above is a whole 16-bit number.
TAVOP_TRANSITION_FIXED(TransitionWipeBorderWidth, "width");
TAVOP_TRANSITION_FIXED(TransitionWipeBorderSoftness, "softness");
TAVOP_TRANSITION_INPUT(TransitionWipeBorderFillInput);
TAVOP_TRANSITION_FIXED(TransitionWipeSymmetry, "symmetry");
TAVOP_TRANSITION_FIXED(TransitionWipeXPosition, "xPosition");
TAVOP_TRANSITION_FIXED(TransitionWipeYPosition, "yPosition");
// The three offsets have the same layout as the settings they are named after and are stored apart
// from them.
TAVOP_TRANSITION_FIXED(TransitionWipeSymmetryOffset, "symmetryOffset");
TAVOP_TRANSITION_FIXED(TransitionWipeXPositionOffset, "xPositionOffset");
TAVOP_TRANSITION_FIXED(TransitionWipeYPositionOffset, "yPositionOffset");

// Shared by wipe and DVE.
TAVOP_TRANSITION_BOOL(TransitionWipeAndDVEReverse, "reverse");
// One record serves both styles, so there is no separate flag for wipe and for DVE.
TAVOP_TRANSITION_BOOL(TransitionWipeAndDVEFlipFlop, "flipFlop");
// Has no flag: the record names the block only, where TransitionWipeAndDVEReverse states the
// direction.
TAVOP_DEFINE(ToggleTransitionWipeAndDVEReverse, TavSizeFixed(8), TAVOP_TRANSITION_ME);

// DVE.
TAVOP_DEFINE(TransitionDVEPattern, TavSizeFixed(8), TAVOP_TRANSITION_ME,
             TavParamName("pattern", 5, TavOpField::S8, kEnumTransitionDVEPatternLUT));
TAVOP_TRANSITION_U16(TransitionDVERate, "rate");
// Fill and cut are set separately, and the cut has its own enable flag two lines down.
TAVOP_TRANSITION_INPUT(TransitionDVEFillInput);
TAVOP_TRANSITION_INPUT(TransitionDVECutInput);
TAVOP_TRANSITION_BOOL(TransitionDVECutInputEnable, "enable");

// Stinger.
TAVOP_TRANSITION_U16(TransitionStingerRate, "rate");
// Choosing no source is an operation of its own, so it needs no reserved media player number.
TAVOP_DEFINE(TransitionStingerSourceNone, TavSizeFixed(8), TAVOP_TRANSITION_ME);
// The player number has 16 bits and lies at byte 6; in the media player operations it lies at byte
// 4.
TAVOP_TRANSITION_U16(TransitionStingerSourceMediaPlayer, "mediaPlayer");
// Clip duration, trigger point, mix rate and pre-roll are four separate 16-bit values, so one
// record changes one of them.
TAVOP_TRANSITION_U16(TransitionStingerClipDuration, "clipDuration");
TAVOP_TRANSITION_U16(TransitionStingerTriggerPoint, "triggerPoint");
TAVOP_TRANSITION_U16(TransitionStingerMixRate, "mixRate");
TAVOP_TRANSITION_U16(TransitionStingerPreRoll, "preRoll");
// Carries the block alone: no durations to return to are in the record.
TAVOP_DEFINE(TransitionStingerResetDurations, TavSizeFixed(8), TAVOP_TRANSITION_ME);
// Clip and gain are 16.16 numbers in 12-byte records; the two flags below fit in 8 bytes.
TAVOP_TRANSITION_FIXED(TransitionStingerDVEClip, "clip");
TAVOP_TRANSITION_FIXED(TransitionStingerDVEGain, "gain");
TAVOP_TRANSITION_BOOL(TransitionStingerDVEInvert, "invert");
TAVOP_TRANSITION_BOOL(TransitionStingerDVEPreMultiply, "preMultiply");

#undef TAVOP_TRANSITION_ME
#undef TAVOP_TRANSITION_U16
#undef TAVOP_TRANSITION_FIXED
#undef TAVOP_TRANSITION_BOOL
#undef TAVOP_TRANSITION_INPUT
