// Upstream keyer operations. Every record opens with the keyer address: the mix-effect block
// (byte 4) and the key within it (byte 5), parameters 0 and 1.
#pragma once

// Included from TavOpDef.h.

#define TAVOP_KEY_ADDRESS                                                                                              \
    TavParamInt("mixEffectBlockIndex", 4, TavOpField::U8), TavParamInt("keyIndex", 5, TavOpField::U8)

// Key inputs, type, on-air, masks and luma key.
TAVOP_DEFINE(KeyCutInput, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamName("input", 6, TavOpField::U16, kEnumInputLUT));
// The fill source has the same layout and input table as the cut source above. A u16 at bytes 6-7
// fills the 8-byte record to its end, so this size has no room for a second value.
TAVOP_DEFINE(KeyFillInput, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamName("input", 6, TavOpField::U16, kEnumInputLUT));
// The flag takes the first byte after the key address. This operation sets a stated on-air state,
// while ToggleKeyOnAir below carries no state at all.
TAVOP_DEFINE(KeyOnAir, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("onAir", 6));
// The type is one signed byte named through kEnumKeyTypeLUT. KeyTypeFillInput uses the same table,
// so a change to the table's entries reaches both operations.
TAVOP_DEFINE(KeyType, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamName("type", 6, TavOpField::S8, kEnumKeyTypeLUT));
// A fractional value starts at byte 8 and takes four bytes, which gives 8 + 4 = 12 for the record.
// Bytes 6-7 carry no parameter. The other single-value TavParamFixed16 records in this header
// repeat this layout.
TAVOP_DEFINE(LumaKeyClip, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("clip", 8));
TAVOP_DEFINE(LumaKeyGain, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("gain", 8));
// The parameter is called "enable" here and in KeyMaskEnable, at the same byte and size. Only the
// operation tells the two records apart.
TAVOP_DEFINE(KeyFlyEnable, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("enable", 6));
TAVOP_DEFINE(LumaKeyInvert, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("invert", 6));
TAVOP_DEFINE(LumaKeyPreMultiply, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("preMultiply", 6));
TAVOP_DEFINE(KeyMaskEnable, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("enable", 6));
// Each mask edge is its own operation with its own record, so changing one edge states nothing
// about the other three. A full mask takes four records, plus KeyMaskEnable to switch it on.
TAVOP_DEFINE(KeyMaskTop, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("top", 8));
TAVOP_DEFINE(KeyMaskBottom, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("bottom", 8));
TAVOP_DEFINE(KeyMaskLeft, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("left", 8));
TAVOP_DEFINE(KeyMaskRight, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("right", 8));
// A toggle has the key address as its only parameters. The address ends at byte 5, yet the size
// stays 8, so bytes 6-7 are part of the record without a parameter describing them.
TAVOP_DEFINE(ToggleKeyMaskEnable, TavSizeFixed(8), TAVOP_KEY_ADDRESS);
TAVOP_DEFINE(ToggleKeyOnAir, TavSizeFixed(8), TAVOP_KEY_ADDRESS);
TAVOP_DEFINE(ToggleLumaKeyInvert, TavSizeFixed(8), TAVOP_KEY_ADDRESS);
// Two values in one record: the type is parameter 2 at byte 6 and the input is parameter 3 at
// bytes 8-9. Byte 7 is skipped so that the u16 starts on an even offset, and the record therefore
// grows to 12 bytes rather than 8.
TAVOP_DEFINE(KeyTypeFillInput, TavSizeFixed(12), TAVOP_KEY_ADDRESS,
             TavParamName("keyType", 6, TavOpField::S8, kEnumKeyTypeLUT),
             TavParamName("input", 8, TavOpField::U16, kEnumInputLUT));
// The delay is a whole number of frames in a u16 at bytes 6-7, so the field can hold 0 to 65535.
TAVOP_DEFINE(DelayKeyOnAir, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamInt("delayFrameCount", 6, TavOpField::U16));

// Chroma key: values at bytes 8-11 after two padding bytes, the narrow switch at byte 6.
TAVOP_DEFINE(ChromaKeyClip, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("clip", 8));
// Clip and gain share their parameter names, offsets and sizes with the luma key pair above. The
// operation name alone says which keyer type a record addresses.
TAVOP_DEFINE(ChromaKeyGain, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("gain", 8));
TAVOP_DEFINE(ChromaKeyHue, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("hue", 8));
TAVOP_DEFINE(ChromaKeyLift, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("lift", 8));
TAVOP_DEFINE(ChromaKeyNarrow, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("narrow", 6));

// Advanced chroma key.
TAVOP_DEFINE(AdvancedChromaKeyForegroundLevel, TavSizeFixed(12), TAVOP_KEY_ADDRESS,
             TavParamFixed16("foregroundLevel", 8));
// The foreground and background levels differ only in operation and parameter name. When copying
// an entry here, change both names together, because the layout cannot reveal a mismatch.
TAVOP_DEFINE(AdvancedChromaKeyBackgroundLevel, TavSizeFixed(12), TAVOP_KEY_ADDRESS,
             TavParamFixed16("backgroundLevel", 8));
TAVOP_DEFINE(AdvancedChromaKeyKeyEdge, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("keyEdge", 8));
TAVOP_DEFINE(AdvancedChromaKeySpillSuppress, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("spillSuppress", 8));
TAVOP_DEFINE(AdvancedChromaKeyFlareSuppress, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("flareSuppress", 8));
TAVOP_DEFINE(AdvancedChromaKeyForegroundBrightness, TavSizeFixed(12), TAVOP_KEY_ADDRESS,
             TavParamFixed16("foregroundBrightness", 8));
TAVOP_DEFINE(AdvancedChromaKeyForegroundContrast, TavSizeFixed(12), TAVOP_KEY_ADDRESS,
             TavParamFixed16("foregroundContrast", 8));
// The colour adjustment is a single fractional value like its neighbours, not a packed colour. The
// red, green and blue adjustments are separate operations below.
TAVOP_DEFINE(AdvancedChromaKeyForegroundColour, TavSizeFixed(12), TAVOP_KEY_ADDRESS,
             TavParamFixed16("foregroundColour", 8));
TAVOP_DEFINE(AdvancedChromaKeyForegroundRed, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("foregroundRed", 8));
TAVOP_DEFINE(AdvancedChromaKeyForegroundGreen, TavSizeFixed(12), TAVOP_KEY_ADDRESS,
             TavParamFixed16("foregroundGreen", 8));
TAVOP_DEFINE(AdvancedChromaKeyForegroundBlue, TavSizeFixed(12), TAVOP_KEY_ADDRESS,
             TavParamFixed16("foregroundBlue", 8));
// The parameter is spelled "enabled" in this operation and the next, but "enable" in the mask,
// shadow and border operations. Code that refers to a parameter by name has to use the spelling of
// its own operation.
TAVOP_DEFINE(AdvancedChromaKeySamplingModeEnabled, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("enabled", 6));
TAVOP_DEFINE(AdvancedChromaKeyPreviewEnabled, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("enabled", 6));
// The cursor position is split into one operation per axis, and its size is a third. Moving the
// cursor on both axes therefore takes two records.
TAVOP_DEFINE(AdvancedChromaKeyCursorXPosition, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("xPosition", 8));
TAVOP_DEFINE(AdvancedChromaKeyCursorYPosition, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("yPosition", 8));
TAVOP_DEFINE(AdvancedChromaKeyCursorSize, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("size", 8));
// The offset operations repeat the layout of the plain cursor operations byte for byte. Only the
// operation and the "Offset" in the parameter name separate an adjustment from a position.
TAVOP_DEFINE(AdvancedChromaKeyCursorXPositionOffset, TavSizeFixed(12), TAVOP_KEY_ADDRESS,
             TavParamFixed16("xPositionOffset", 8));
TAVOP_DEFINE(AdvancedChromaKeyCursorYPositionOffset, TavSizeFixed(12), TAVOP_KEY_ADDRESS,
             TavParamFixed16("yPositionOffset", 8));
TAVOP_DEFINE(AdvancedChromaKeyCursorSizeOffset, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("sizeOffset", 8));
// The sampled colour is spread over three records, one each for Y, Cb and Cr. Setting a whole
// colour takes all three.
TAVOP_DEFINE(AdvancedChromaKeySampledColourY, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("y", 8));
TAVOP_DEFINE(AdvancedChromaKeySampledColourCb, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("cb", 8));
TAVOP_DEFINE(AdvancedChromaKeySampledColourCr, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("cr", 8));
// This is the only flags parameter in the header. Its u16 at bytes 6-7 is a set of bits named by
// the table, so one record can carry several reset choices at once, unlike the single choice of a
// TavParamName field.
TAVOP_DEFINE(AdvancedChromaKeyReset, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamFlags("reset", 6, TavOpField::U16, kEnumAdvancedChromaResetFlagLUT));

// Pattern key.
TAVOP_DEFINE(PatternKeyInvert, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("invert", 6));
// The pattern is a signed 16-bit value over bytes 6-7, whereas the key type and bevel choices are
// one signed byte at byte 6. The field width has to stay with the table it belongs to.
TAVOP_DEFINE(PatternKeyPattern, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamName("pattern", 6, TavOpField::S16, kEnumPatternLUT));
TAVOP_DEFINE(PatternKeySize, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("size", 8));
TAVOP_DEFINE(PatternKeySoftness, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("softness", 8));
TAVOP_DEFINE(PatternKeyXPosition, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("xPosition", 8));
TAVOP_DEFINE(PatternKeyYPosition, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("yPosition", 8));
TAVOP_DEFINE(PatternKeySymmetry, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("symmetry", 8));
// Size and the two positions have an offset form; softness and symmetry have none here.
TAVOP_DEFINE(PatternKeySizeOffset, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("sizeOffset", 8));
TAVOP_DEFINE(PatternKeyXPositionOffset, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("xPositionOffset", 8));
TAVOP_DEFINE(PatternKeyYPositionOffset, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("yPositionOffset", 8));

// DVE key mask.
TAVOP_DEFINE(DVEKeyMaskEnable, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("enable", 6));
// These edges use the same parameter names and layout as KeyMaskTop and its siblings, but they are
// separate operations, so the DVE mask and the general key mask are addressed independently.
TAVOP_DEFINE(DVEKeyMaskTop, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("top", 8));
TAVOP_DEFINE(DVEKeyMaskBottom, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("bottom", 8));
TAVOP_DEFINE(DVEKeyMaskLeft, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("left", 8));
TAVOP_DEFINE(DVEKeyMaskRight, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("right", 8));

// DVE and fly key rate, size, position and rotation.
TAVOP_DEFINE(DVEAndFlyKeyRate, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamInt("rate", 6, TavOpField::U16));
// Horizontal and vertical size are separate records. Scaling a key evenly takes one of each with
// matching values.
TAVOP_DEFINE(DVEAndFlyKeyXSize, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("xSize", 8));
TAVOP_DEFINE(DVEAndFlyKeyYSize, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("ySize", 8));
TAVOP_DEFINE(DVEAndFlyKeyXPosition, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("xPosition", 8));
TAVOP_DEFINE(DVEAndFlyKeyYPosition, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("yPosition", 8));
TAVOP_DEFINE(DVEAndFlyKeyRotation, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("rotation", 8));
// Size and position have offset forms on both axes, while rotation has only the plain form above.
TAVOP_DEFINE(DVEAndFlyKeyXSizeOffset, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("xSizeOffset", 8));
TAVOP_DEFINE(DVEAndFlyKeyYSizeOffset, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("ySizeOffset", 8));
TAVOP_DEFINE(DVEAndFlyKeyXPositionOffset, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("xPositionOffset", 8));
TAVOP_DEFINE(DVEAndFlyKeyYPositionOffset, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("yPositionOffset", 8));

// DVE key shadow.
TAVOP_DEFINE(DVEKeyShadowEnable, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("enable", 6));
TAVOP_DEFINE(DVEKeyShadowDirection, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("direction", 8));
// Altitude is a whole number in one byte, so its record is 8 bytes, while the fractional shadow
// direction above needs 12.
TAVOP_DEFINE(DVEKeyShadowAltitude, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamInt("altitude", 6, TavOpField::U8));
TAVOP_DEFINE(ToggleDVEKeyShadowEnable, TavSizeFixed(8), TAVOP_KEY_ADDRESS);

// DVE key border: one-byte properties at byte 6, fractional ones at bytes 8-11.
TAVOP_DEFINE(DVEKeyBorderEnable, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamBool("enable", 6));
TAVOP_DEFINE(DVEKeyBorderHue, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("hue", 8));
TAVOP_DEFINE(DVEKeyBorderSaturation, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("saturation", 8));
TAVOP_DEFINE(DVEKeyBorderLuminescence, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("luminescence", 8));
// The bevel style is a named choice in one signed byte. The numeric bevel position and softness
// are separate u8 operations further down.
TAVOP_DEFINE(DVEKeyBorderBevel, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamName("bevel", 6, TavOpField::S8, kEnumBorderBevelLUT));
// The widths are fractional and need the 12-byte form, while the softness values of the same
// border are whole numbers in one byte. Outer and inner sides are set by separate records.
TAVOP_DEFINE(DVEKeyBorderOuterWidth, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("outerWidth", 8));
TAVOP_DEFINE(DVEKeyBorderInnerWidth, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamFixed16("innerWidth", 8));
TAVOP_DEFINE(DVEKeyBorderOuterSoftness, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamInt("outerSoftness", 6, TavOpField::U8));
TAVOP_DEFINE(DVEKeyBorderInnerSoftness, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamInt("innerSoftness", 6, TavOpField::U8));
// A u8 can hold 0 to 255; nothing in this entry narrows the range further.
TAVOP_DEFINE(DVEKeyBorderOpacity, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamInt("opacity", 6, TavOpField::U8));
TAVOP_DEFINE(DVEKeyBorderBevelPosition, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamInt("bevelPosition", 6, TavOpField::U8));
TAVOP_DEFINE(DVEKeyBorderBevelSoftness, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamInt("bevelSoftness", 6, TavOpField::U8));
TAVOP_DEFINE(ToggleDVEKeyBorderEnable, TavSizeFixed(8), TAVOP_KEY_ADDRESS);

// Fly-key key-frame runs: the key frame is a u16 at bytes 6-7 here.
TAVOP_DEFINE(FlyKeySetKeyFrame, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamInt("keyFrameIndex", 6, TavOpField::U16));
// Set and reset share one layout: the key frame is the only value after the address, and neither
// record carries the key's size or position.
TAVOP_DEFINE(FlyKeyResetKeyFrame, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamInt("keyFrameIndex", 6, TavOpField::U16));
TAVOP_DEFINE(FlyKeyRunToFull, TavSizeFixed(8), TAVOP_KEY_ADDRESS);
// The rate takes bytes 6-7 because this run names no key frame. The same two bytes mean a key
// frame index in FlyKeyRunToKeyFrame, so the record can only be read by its operation.
TAVOP_DEFINE(FlyKeyRunToFullWithRate, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamInt("rate", 6, TavOpField::U16));
TAVOP_DEFINE(FlyKeyRunToKeyFrame, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamInt("keyFrameIndex", 6, TavOpField::U16));
// With both values present the key frame index keeps bytes 6-7 and the rate moves to bytes 8-9.
// The values end at byte 9, and the record is rounded up to 12 bytes.
TAVOP_DEFINE(FlyKeyRunToKeyFrameWithRate, TavSizeFixed(12), TAVOP_KEY_ADDRESS,
             TavParamInt("keyFrameIndex", 6, TavOpField::U16), TavParamInt("rate", 8, TavOpField::U16));
// The destination is a named location in one signed byte, not a key frame index, and this run has
// no variant with a rate.
TAVOP_DEFINE(FlyKeyRunToInfinity, TavSizeFixed(8), TAVOP_KEY_ADDRESS,
             TavParamName("location", 6, TavOpField::S8, kEnumFlyKeyInfinityLocationLUT));

// Fly-key frame values: the key frame is one byte at byte 6; a fractional value follows at
// bytes 8-11 (byte 7 padding), a one-byte value at byte 7.
#define TAVOP_KEY_FRAME_FIXED(Name, param)                                                                             \
    TAVOP_DEFINE(Name, TavSizeFixed(12), TAVOP_KEY_ADDRESS, TavParamInt("keyFrameIndex", 6, TavOpField::U8),           \
                 TavParamFixed16(param, 8))
// Index and value fill bytes 6 and 7 exactly, so the record stays at 8 bytes. The index is a u8 in
// both helper macros, which limits it to 255 although the run operations above hold a u16.
#define TAVOP_KEY_FRAME_BYTE(Name, param)                                                                              \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_KEY_ADDRESS, TavParamInt("keyFrameIndex", 6, TavOpField::U8),            \
                 TavParamInt(param, 7, TavOpField::U8))

// Each use expands to one complete TAVOP_DEFINE with four parameters: the two address fields, the
// key frame index and the named value.
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameXSize, "xSize");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameYSize, "ySize");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameXPosition, "xPosition");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameYPosition, "yPosition");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameRotation, "rotation");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameShadowDirection, "direction");
// Altitude takes the byte form, matching the u8 it has in DVEKeyShadowAltitude. A property keeps
// the same kind of value whether it is set live or in a key frame.
TAVOP_KEY_FRAME_BYTE(FlyKeyFrameShadowAltitude, "altitude");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameBorderHue, "hue");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameBorderSaturation, "saturation");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameBorderLuminescence, "luminescence");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameBorderOuterWidth, "outerWidth");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameBorderInnerWidth, "innerWidth");
// Softness, opacity and the bevel numbers are whole bytes, so they follow the index directly at
// byte 7. Using the fixed form here would move the value to byte 8 and lengthen the record.
TAVOP_KEY_FRAME_BYTE(FlyKeyFrameBorderOuterSoftness, "outerSoftness");
TAVOP_KEY_FRAME_BYTE(FlyKeyFrameBorderInnerSoftness, "innerSoftness");
TAVOP_KEY_FRAME_BYTE(FlyKeyFrameBorderOpacity, "opacity");
TAVOP_KEY_FRAME_BYTE(FlyKeyFrameBorderBevelPosition, "bevelPosition");
TAVOP_KEY_FRAME_BYTE(FlyKeyFrameBorderBevelSoftness, "bevelSoftness");
// The mask edges of a key frame have no matching enable operation in this group; only the four
// edge values are stored per key frame.
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameMaskTop, "top");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameMaskBottom, "bottom");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameMaskLeft, "left");
TAVOP_KEY_FRAME_FIXED(FlyKeyFrameMaskRight, "right");

#undef TAVOP_KEY_FRAME_FIXED
#undef TAVOP_KEY_FRAME_BYTE

#undef TAVOP_KEY_ADDRESS
