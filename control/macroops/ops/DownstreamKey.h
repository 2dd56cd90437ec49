// Downstream keyer and fade-to-black operations. A keyer record opens with the keyer's index
// (byte 4), a fade-to-black record with its mix-effect block (byte 4), both parameter 0.
#pragma once

// Included from TavOpDef.h.

#define TAVOP_DSK_INDEX TavParamInt("keyIndex", 4, TavOpField::U8)
// Same byte and width as the keyer index, but a different parameter name: a fade to black belongs
// to a mix-effect block, not to a keyer.
#define TAVOP_FTB_INDEX TavParamInt("mixEffectBlockIndex", 4, TavOpField::U8)

// Sources, rate and transitions.
TAVOP_DEFINE(DownstreamKeyFillInput, TavSizeFixed(8), TAVOP_DSK_INDEX,
             TavParamName("input", 6, TavOpField::U16, kEnumInputLUT));
// Fill and cut are set by separate records of the same layout, so one can change without the
// other.
TAVOP_DEFINE(DownstreamKeyCutInput, TavSizeFixed(8), TAVOP_DSK_INDEX,
             TavParamName("input", 6, TavOpField::U16, kEnumInputLUT));
// Shares bytes 6-7 with the input of the two records above; byte 5 is unused.
TAVOP_DEFINE(DownstreamKeyRate, TavSizeFixed(8), TAVOP_DSK_INDEX, TavParamInt("rate", 6, TavOpField::U16));
// Carries no rate: that is set by DownstreamKeyRate.
TAVOP_DEFINE(DownstreamKeyAuto, TavSizeFixed(8), TAVOP_DSK_INDEX);
// The flag gives the direction, which DownstreamKeyAuto cannot state.
TAVOP_DEFINE(DownstreamKeyAutoInDirection, TavSizeFixed(8), TAVOP_DSK_INDEX, TavParamBool("towardsOnAir", 5));
TAVOP_DEFINE(DownstreamKeyOnAir, TavSizeFixed(8), TAVOP_DSK_INDEX, TavParamBool("onAir", 5));
TAVOP_DEFINE(DownstreamKeyTie, TavSizeFixed(8), TAVOP_DSK_INDEX, TavParamBool("tie", 5));

// Key settings: levels behind three unused bytes.
TAVOP_DEFINE(DownstreamKeyClip, TavSizeFixed(12), TAVOP_DSK_INDEX, TavParamFixed16("clip", 8));
// A 16.16 number, so a raw 32768 is 0.5.
TAVOP_DEFINE(DownstreamKeyGain, TavSizeFixed(12), TAVOP_DSK_INDEX, TavParamFixed16("gain", 8));
// Flags sit at byte 5 directly behind the index, so these records need only 8 bytes.
TAVOP_DEFINE(DownstreamKeyInvert, TavSizeFixed(8), TAVOP_DSK_INDEX, TavParamBool("invert", 5));
TAVOP_DEFINE(DownstreamKeyPreMultiply, TavSizeFixed(8), TAVOP_DSK_INDEX, TavParamBool("preMultiply", 5));

// Mask.
TAVOP_DEFINE(DownstreamKeyMaskEnable, TavSizeFixed(8), TAVOP_DSK_INDEX, TavParamBool("enable", 5));
// Each edge of the mask is an operation of its own with the same 12-byte layout, so moving all
// four edges takes four records.
TAVOP_DEFINE(DownstreamKeyMaskTop, TavSizeFixed(12), TAVOP_DSK_INDEX, TavParamFixed16("top", 8));
TAVOP_DEFINE(DownstreamKeyMaskBottom, TavSizeFixed(12), TAVOP_DSK_INDEX, TavParamFixed16("bottom", 8));
TAVOP_DEFINE(DownstreamKeyMaskLeft, TavSizeFixed(12), TAVOP_DSK_INDEX, TavParamFixed16("left", 8));
TAVOP_DEFINE(DownstreamKeyMaskRight, TavSizeFixed(12), TAVOP_DSK_INDEX, TavParamFixed16("right", 8));

// Toggles carry the keyer alone.
TAVOP_DEFINE(ToggleDownstreamKeyOnAir, TavSizeFixed(8), TAVOP_DSK_INDEX);
// The wanted state is not in the record; DownstreamKeyTie is the form that names it.
TAVOP_DEFINE(ToggleDownstreamKeyTie, TavSizeFixed(8), TAVOP_DSK_INDEX);
TAVOP_DEFINE(ToggleDownstreamKeyInvert, TavSizeFixed(8), TAVOP_DSK_INDEX);
TAVOP_DEFINE(ToggleDownstreamKeyMaskEnable, TavSizeFixed(8), TAVOP_DSK_INDEX);

// Fade to black.
TAVOP_DEFINE(FadeToBlackRate, TavSizeFixed(8), TAVOP_FTB_INDEX, TavParamInt("rate", 6, TavOpField::U16));
// The flag names the end state, so this is not a toggle.
TAVOP_DEFINE(FadeToBlackCut, TavSizeFixed(8), TAVOP_FTB_INDEX, TavParamBool("fullyBlack", 5));
// Has no rate and no end state, only the block; the rate comes from FadeToBlackRate.
TAVOP_DEFINE(FadeToBlackAuto, TavSizeFixed(8), TAVOP_FTB_INDEX);

#undef TAVOP_DSK_INDEX
#undef TAVOP_FTB_INDEX
