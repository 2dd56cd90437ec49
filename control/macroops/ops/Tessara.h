// Tessara compositor operations: the first set names no compositor, the V2 set carries the
// compositor's 16-bit index at byte 4 as parameter 0.
#pragma once

// Included from TavOpDef.h.

// One value at byte 4 (8-byte records).
#define TAVOP_TESSARA_INPUT(Name, param)                                                                               \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TavParamName(param, 4, TavOpField::U16, kEnumInputLUT))
// The flag is the sole parameter, at byte 4; param is its name, which differs by operation.
#define TAVOP_TESSARA_BOOL(Name, param) TAVOP_DEFINE(Name, TavSizeFixed(8), TavParamBool(param, 4))
// The 16.16 number takes bytes 4-7 and fills the record: a raw 98304 is 1.5.
#define TAVOP_TESSARA_FIXED(Name, param) TAVOP_DEFINE(Name, TavSizeFixed(8), TavParamFixed16(param, 4))
// A whole number from 0 to 255, with no fraction; bytes 5-7 are unused.
#define TAVOP_TESSARA_BYTE(Name, param) TAVOP_DEFINE(Name, TavSizeFixed(8), TavParamInt(param, 4, TavOpField::U8))

// A box: its 8-bit index at byte 4, the value at 5 (flag), 6 (input) or 8 (16.16).
#define TAVOP_TESSARA_BOX TavParamInt("boxIndex", 4, TavOpField::U8)
// The box index is parameter 0 and the flag parameter 1.
#define TAVOP_TESSARA_BOX_BOOL(Name, param)                                                                            \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_TESSARA_BOX, TavParamBool(param, 5))
// The 4-byte value starts at byte 8 behind three unused bytes, which makes this record 12 bytes
// long where the flag form has 8.
#define TAVOP_TESSARA_BOX_FIXED(Name, param)                                                                           \
    TAVOP_DEFINE(Name, TavSizeFixed(12), TAVOP_TESSARA_BOX, TavParamFixed16(param, 8))

// Cut and fill have the same layout and parameter name; only the operation tells them apart.
TAVOP_TESSARA_INPUT(TessaraArtCutInput, "input");
TAVOP_TESSARA_INPUT(TessaraArtFillInput, "input");
TAVOP_TESSARA_BOOL(TessaraArtAbove, "artAbove");
TAVOP_TESSARA_BOOL(TessaraArtPreMultiply, "preMultiply");
// Clip and gain are 16.16 numbers at byte 4, not at byte 8 as in the V2 set.
TAVOP_TESSARA_FIXED(TessaraArtClip, "clip");
TAVOP_TESSARA_FIXED(TessaraArtGain, "gain");
TAVOP_TESSARA_BOOL(TessaraArtInvert, "invert");
TAVOP_TESSARA_BOOL(TessaraBorderEnable, "enable");
TAVOP_TESSARA_FIXED(TessaraBorderHue, "hue");
TAVOP_TESSARA_FIXED(TessaraBorderSaturation, "saturation");
TAVOP_TESSARA_FIXED(TessaraBorderLuminescence, "luminescence");
// Written out because no macro above fits: the bevel is a signed byte translated through a name
// table.
TAVOP_DEFINE(TessaraBorderBevel, TavSizeFixed(8), TavParamName("bevel", 4, TavOpField::S8, kEnumBorderBevelLUT));
// Border widths are 16.16 numbers while the softness values below are single bytes, so the two
// kinds need different macros.
TAVOP_TESSARA_FIXED(TessaraBorderOuterWidth, "outerWidth");
TAVOP_TESSARA_FIXED(TessaraBorderInnerWidth, "innerWidth");
TAVOP_TESSARA_BYTE(TessaraBorderOuterSoftness, "outerSoftness");
TAVOP_TESSARA_BYTE(TessaraBorderInnerSoftness, "innerSoftness");
TAVOP_TESSARA_BYTE(TessaraBorderBevelPosition, "bevelPosition");
TAVOP_TESSARA_BYTE(TessaraBorderBevelSoftness, "bevelSoftness");
// The direction is a 16.16 number, but the altitude next to it is a single whole byte.
TAVOP_TESSARA_FIXED(TessaraShadowDirection, "direction");
TAVOP_TESSARA_BYTE(TessaraShadowAltitude, "altitude");

TAVOP_TESSARA_BOX_BOOL(TessaraBoxEnable, "enable");
// The 16-bit input takes bytes 6-7 and leaves byte 5 unused, so this box record still fits in 8
// bytes.
TAVOP_DEFINE(TessaraBoxInput, TavSizeFixed(8), TAVOP_TESSARA_BOX,
             TavParamName("input", 6, TavOpField::U16, kEnumInputLUT));
TAVOP_TESSARA_BOX_FIXED(TessaraBoxXPosition, "xPosition");
TAVOP_TESSARA_BOX_FIXED(TessaraBoxYPosition, "yPosition");
TAVOP_TESSARA_BOX_FIXED(TessaraBoxSize, "size");
// Uses the same parameter name as TessaraBoxEnable, so the operation is what tells the box's flag
// from its mask's flag.
TAVOP_TESSARA_BOX_BOOL(TessaraBoxMaskEnable, "enable");
// The four mask edges are separate operations, each naming its box again.
TAVOP_TESSARA_BOX_FIXED(TessaraBoxMaskTop, "top");
TAVOP_TESSARA_BOX_FIXED(TessaraBoxMaskBottom, "bottom");
TAVOP_TESSARA_BOX_FIXED(TessaraBoxMaskLeft, "left");
TAVOP_TESSARA_BOX_FIXED(TessaraBoxMaskRight, "right");
// The offset operations have the same layout as the position and size ones; only the operation and
// the parameter name differ.
TAVOP_TESSARA_BOX_FIXED(TessaraBoxXPositionOffset, "xPositionOffset");
TAVOP_TESSARA_BOX_FIXED(TessaraBoxYPositionOffset, "yPositionOffset");
TAVOP_TESSARA_BOX_FIXED(TessaraBoxSizeOffset, "sizeOffset");

#undef TAVOP_TESSARA_INPUT
#undef TAVOP_TESSARA_BOOL
#undef TAVOP_TESSARA_FIXED
#undef TAVOP_TESSARA_BYTE
#undef TAVOP_TESSARA_BOX
#undef TAVOP_TESSARA_BOX_BOOL
#undef TAVOP_TESSARA_BOX_FIXED

// By compositor: a setting of 8 or 16 bits at byte 6 (8-byte record), a 16.16 setting at byte
// 8 behind two unused bytes (12-byte record); a box setting at byte 8 behind the box's 16-bit
// index at byte 6 (12-byte record).
#define TAVOP_TESSARA_V2 TavParamInt("tessara", 4, TavOpField::U16)
// The compositor is parameter 0, so each setting moves from parameter 0 in the first set to
// parameter 1 here.
#define TAVOP_TESSARA_V2_INPUT(Name, param)                                                                            \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_TESSARA_V2, TavParamName(param, 6, TavOpField::U16, kEnumInputLUT))
// The flag lies at byte 6, directly behind the 16-bit compositor index.
#define TAVOP_TESSARA_V2_BOOL(Name, param) TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_TESSARA_V2, TavParamBool(param, 6))
// The value would not fit behind the index in 8 bytes, so the record grows to 12, where the first
// set's has 8.
#define TAVOP_TESSARA_V2_FIXED(Name, param)                                                                            \
    TAVOP_DEFINE(Name, TavSizeFixed(12), TAVOP_TESSARA_V2, TavParamFixed16(param, 8))
// One unsigned byte at 6; byte 7 is unused.
#define TAVOP_TESSARA_V2_BYTE(Name, param)                                                                             \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TAVOP_TESSARA_V2, TavParamInt(param, 6, TavOpField::U8))
// Expands to two parameters, compositor then box, so a box setting is always parameter 2. The box
// index has 16 bits here but 8 in the first set.
#define TAVOP_TESSARA_V2_BOX TAVOP_TESSARA_V2, TavParamInt("boxIndex", 6, TavOpField::U16)
// Both indices fill bytes 4 to 7, so even a one-byte flag needs the 12-byte record. Compositor 1,
// box 2 puts 1 at bytes 4-5, 2 at bytes 6-7 and the flag at byte 8.
#define TAVOP_TESSARA_V2_BOX_BOOL(Name, param)                                                                         \
    TAVOP_DEFINE(Name, TavSizeFixed(12), TAVOP_TESSARA_V2_BOX, TavParamBool(param, 8))
// Here the two indices take bytes 4 to 7 in full, so the value at byte 8 follows without a gap.
#define TAVOP_TESSARA_V2_BOX_FIXED(Name, param)                                                                        \
    TAVOP_DEFINE(Name, TavSizeFixed(12), TAVOP_TESSARA_V2_BOX, TavParamFixed16(param, 8))

// From here the operations mirror the first set one for one, with the same names for the settings;
// a new setting for both sets needs an entry in each.
TAVOP_TESSARA_V2_INPUT(TessaraV2ArtCutInput, "input");
TAVOP_TESSARA_V2_INPUT(TessaraV2ArtFillInput, "input");
TAVOP_TESSARA_V2_BOOL(TessaraV2ArtAbove, "artAbove");
TAVOP_TESSARA_V2_BOOL(TessaraV2ArtPreMultiply, "preMultiply");
// A 12-byte record with the value at byte 8; TessaraArtClip has it at byte 4 in 8 bytes.
TAVOP_TESSARA_V2_FIXED(TessaraV2ArtClip, "clip");
TAVOP_TESSARA_V2_FIXED(TessaraV2ArtGain, "gain");
TAVOP_TESSARA_V2_BOOL(TessaraV2ArtInvert, "invert");
TAVOP_TESSARA_V2_BOOL(TessaraV2BorderEnable, "enable");
TAVOP_TESSARA_V2_FIXED(TessaraV2BorderHue, "hue");
TAVOP_TESSARA_V2_FIXED(TessaraV2BorderSaturation, "saturation");
TAVOP_TESSARA_V2_FIXED(TessaraV2BorderLuminescence, "luminescence");
// A signed byte as in TessaraBorderBevel, moved to byte 6 behind the compositor index.
TAVOP_DEFINE(TessaraV2BorderBevel, TavSizeFixed(8), TAVOP_TESSARA_V2,
             TavParamName("bevel", 6, TavOpField::S8, kEnumBorderBevelLUT));
TAVOP_TESSARA_V2_FIXED(TessaraV2BorderOuterWidth, "outerWidth");
TAVOP_TESSARA_V2_FIXED(TessaraV2BorderInnerWidth, "innerWidth");
// A byte value needs 8 bytes here as in the first set, only its offset changes from 4 to 6.
TAVOP_TESSARA_V2_BYTE(TessaraV2BorderOuterSoftness, "outerSoftness");
TAVOP_TESSARA_V2_BYTE(TessaraV2BorderInnerSoftness, "innerSoftness");
TAVOP_TESSARA_V2_BYTE(TessaraV2BorderBevelPosition, "bevelPosition");
TAVOP_TESSARA_V2_BYTE(TessaraV2BorderBevelSoftness, "bevelSoftness");
TAVOP_TESSARA_V2_FIXED(TessaraV2ShadowDirection, "direction");
// Sent as a byte at 6, unlike the direction, which is a 16.16 number at byte 8.
TAVOP_TESSARA_V2_BYTE(TessaraV2ShadowAltitude, "altitude");

TAVOP_TESSARA_V2_BOX_BOOL(TessaraV2BoxEnable, "enable");
// The input is parameter 2 at bytes 8-9; bytes 10-11 fill the record up to 12, where the first
// set's box input has 8 bytes.
TAVOP_DEFINE(TessaraV2BoxInput, TavSizeFixed(12), TAVOP_TESSARA_V2_BOX,
             TavParamName("input", 8, TavOpField::U16, kEnumInputLUT));
TAVOP_TESSARA_V2_BOX_FIXED(TessaraV2BoxXPosition, "xPosition");
TAVOP_TESSARA_V2_BOX_FIXED(TessaraV2BoxYPosition, "yPosition");
TAVOP_TESSARA_V2_BOX_FIXED(TessaraV2BoxSize, "size");
// Has the layout and parameter names of TessaraV2BoxEnable; the operation alone says that the mask
// is meant.
TAVOP_TESSARA_V2_BOX_BOOL(TessaraV2BoxMaskEnable, "enable");
TAVOP_TESSARA_V2_BOX_FIXED(TessaraV2BoxMaskTop, "top");
TAVOP_TESSARA_V2_BOX_FIXED(TessaraV2BoxMaskBottom, "bottom");
TAVOP_TESSARA_V2_BOX_FIXED(TessaraV2BoxMaskLeft, "left");
TAVOP_TESSARA_V2_BOX_FIXED(TessaraV2BoxMaskRight, "right");
// Keeps the offset apart from the position, so a record changes one without restating the other.
TAVOP_TESSARA_V2_BOX_FIXED(TessaraV2BoxXPositionOffset, "xPositionOffset");
TAVOP_TESSARA_V2_BOX_FIXED(TessaraV2BoxYPositionOffset, "yPositionOffset");
TAVOP_TESSARA_V2_BOX_FIXED(TessaraV2BoxSizeOffset, "sizeOffset");

// The switcher-wide cascade switch carries no compositor.
TAVOP_DEFINE(TessaraV2Cascade, TavSizeFixed(8), TavParamBool("cascade", 4));

#undef TAVOP_TESSARA_V2
#undef TAVOP_TESSARA_V2_INPUT
#undef TAVOP_TESSARA_V2_BOOL
#undef TAVOP_TESSARA_V2_FIXED
#undef TAVOP_TESSARA_V2_BYTE
#undef TAVOP_TESSARA_V2_BOX
#undef TAVOP_TESSARA_V2_BOX_BOOL
#undef TAVOP_TESSARA_V2_BOX_FIXED
