// Upstream keyer operations. Every record opens with the keyer address: the mix-effect block
// (byte 4) and the key within it (byte 5), parameters 0 and 1.
#pragma once

// Included from TavOpDef.h.

#define TAVOP_KEY_ADDRESS                                                                         \
    TavParamInt("mixEffectBlockIndex", 4, TavOpField::U8), TavParamInt("keyIndex", 5, TavOpField::U8)

// Key inputs, type, on-air, masks and luma key.
TAVOP_DEFINE(KeyCutInput, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamName("input", 6, TavOpField::U16, kEnumInputLUT));
TAVOP_DEFINE(KeyFillInput, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamName("input", 6, TavOpField::U16, kEnumInputLUT));
TAVOP_DEFINE(KeyOnAir, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("onAir", 6));
TAVOP_DEFINE(KeyType, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamName("type", 6, TavOpField::S8, kEnumKeyTypeLUT));
TAVOP_DEFINE(LumaKeyClip, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("clip", 8));
TAVOP_DEFINE(LumaKeyGain, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("gain", 8));
TAVOP_DEFINE(KeyFlyEnable, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("enable", 6));
TAVOP_DEFINE(LumaKeyInvert, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("invert", 6));
TAVOP_DEFINE(LumaKeyPreMultiply, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamBool("preMultiply", 6));
TAVOP_DEFINE(KeyMaskEnable, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("enable", 6));
TAVOP_DEFINE(KeyMaskTop, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("top", 8));
TAVOP_DEFINE(KeyMaskBottom, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("bottom", 8));
TAVOP_DEFINE(KeyMaskLeft, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("left", 8));
TAVOP_DEFINE(KeyMaskRight, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("right", 8));
TAVOP_DEFINE(ToggleKeyMaskEnable, TavSizeFixed(8), TAVOP_KEY_ADDRESS);
TAVOP_DEFINE(ToggleKeyOnAir, TavSizeFixed(8), TAVOP_KEY_ADDRESS);
TAVOP_DEFINE(ToggleLumaKeyInvert, TavSizeFixed(8), TAVOP_KEY_ADDRESS);
TAVOP_DEFINE(KeyTypeFillInput, TavSizeFixed(12), TAVOP_KEY_ADDRESS,
             TavParamName("keyType", 6, TavOpField::S8, kEnumKeyTypeLUT),
             TavParamName("input", 8, TavOpField::U16, kEnumInputLUT));
TAVOP_DEFINE(DelayKeyOnAir, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamInt("delayFrameCount", 6, TavOpField::U16));

// The remaining keyer groups (chroma, pattern, DVE, fly key) follow here.

#undef TAVOP_KEY_ADDRESS
