// General operations: mix-effect sources and transitions, macro flow, video standard, inputs
// and outputs, multi-view monitors and time code.
#pragma once

// Included from TavOpDef.h.

#define TAVOP_GENERAL_ME_INPUT(Name)                                                                                   \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TavParamInt("mixEffectBlockIndex", 4, TavOpField::U8),                         \
                 TavParamName("input", 6, TavOpField::U16, kEnumInputLUT))
// For operations that need nothing but the block: bytes 5-7 are unused.
#define TAVOP_GENERAL_ME(Name)                                                                                         \
    TAVOP_DEFINE(Name, TavSizeFixed(8), TavParamInt("mixEffectBlockIndex", 4, TavOpField::U8))

// Program and preview share one layout: block at byte 4, byte 5 unused, input at bytes 6-7.
TAVOP_GENERAL_ME_INPUT(ProgramInput);
TAVOP_GENERAL_ME_INPUT(PreviewInput);
TAVOP_GENERAL_ME(CutTransition);
TAVOP_GENERAL_ME(AutoTransition);
// Carries no flag, so this record can only ask for the behaviour, not switch it off.
TAVOP_GENERAL_ME(PreviewFollowsProgramOnNextAutoTransition);

#undef TAVOP_GENERAL_ME_INPUT
#undef TAVOP_GENERAL_ME

// Has no time limit or other parameter: the record is the header alone.
TAVOP_DEFINE_NOPARAMS(MacroUserWait, TavSizeFixed(4));
// The wait is counted in frames, so its length in time depends on the frame rate: 50 frames last
// one second at 50 frames per second and two at 25.
TAVOP_DEFINE(MacroSleep, TavSizeFixed(8), TavParamInt("frames", 4, TavOpField::U32, TavOpIntParse::U32));

// The mode takes bytes 4-5; with no index in front, the first parameter is already the value.
TAVOP_DEFINE(VideoMode, TavSizeFixed(8), TavParamName("videoMode", 4, TavOpField::U16, kEnumVideoModeLUT));
TAVOP_DEFINE(DownConvertMode, TavSizeFixed(8),
             TavParamName("downConvertMode", 4, TavOpField::U16, kEnumDownConvertModeLUT));
// Here the input is the thing being set, so it comes first, at byte 4, and its port follows at
// byte 6.
TAVOP_DEFINE(InputVideoPort, TavSizeFixed(8), TavParamName("input", 4, TavOpField::U16, kEnumInputLUT),
             TavParamName("videoPort", 6, TavOpField::U16, kEnumVideoPortLUT));
// The auxiliary index has 16 bits and fills bytes 4-5, where mix-effect and multi-view indices
// have 8.
TAVOP_DEFINE(AuxiliaryInput, TavSizeFixed(8), TavParamInt("auxiliaryIndex", 4, TavOpField::U16),
             TavParamName("input", 6, TavOpField::U16, kEnumInputLUT));
// Both fields use the same video mode table: the first names the core mode, the second the
// down-converted mode that goes with it. Swapping them would still give valid names, so their
// order matters.
TAVOP_DEFINE(DownConvertedHDVideoMode, TavSizeFixed(8),
             TavParamName("coreVideoMode", 4, TavOpField::U16, kEnumVideoModeLUT),
             TavParamName("downConvertedHDVideoMode", 6, TavOpField::U16, kEnumVideoModeLUT));
TAVOP_DEFINE(SDI3GOutputLevel, TavSizeFixed(8), TavParamName("level", 4, TavOpField::U8, kEnumSDI3GLevelLUT));
// The selection is a set of flags in one byte, so several names can hold at once, up to eight
// separate bits.
TAVOP_DEFINE(TallyForceSelectionOnSDI, TavSizeFixed(8), TavParamName("input", 4, TavOpField::U16, kEnumInputLUT),
             TavParamFlags("forceSelection", 6, TavOpField::U8, kEnumTallyForcedSelectionLUT));
TAVOP_DEFINE(AutoVideoMode, TavSizeFixed(8), TavParamBool("enabled", 4));

// Three fields without a gap: multi-view, window, then the 16-bit input at byte 6.
TAVOP_DEFINE(MultiViewWindowInput, TavSizeFixed(8), TavParamInt("multiViewIndex", 4, TavOpField::U8),
             TavParamInt("windowIndex", 5, TavOpField::U8), TavParamName("input", 6, TavOpField::U16, kEnumInputLUT));
TAVOP_DEFINE(MultiViewLayout, TavSizeFixed(8), TavParamInt("multiViewIndex", 4, TavOpField::U8),
             TavParamName("layout", 5, TavOpField::U8, kEnumMultiViewLayoutLUT));
// Has no multi-view index: like DownConvertedHDVideoMode it pairs a core mode with a second mode
// from the same table.
TAVOP_DEFINE(MultiViewVideoMode, TavSizeFixed(8), TavParamName("coreVideoMode", 4, TavOpField::U16, kEnumVideoModeLUT),
             TavParamName("multiviewVideoMode", 6, TavOpField::U16, kEnumVideoModeLUT));
// The parameter is spelled multiviewIndex here and in the next four operations, but multiViewIndex
// in the window input, layout and quadrant ones. A search for one spelling misses the other.
TAVOP_DEFINE(MultiViewVuMeterEnable, TavSizeFixed(8), TavParamInt("multiviewIndex", 4, TavOpField::U8),
             TavParamInt("windowIndex", 5, TavOpField::U8), TavParamBool("enable", 6));
// A whole percentage in one byte, not a 16.16 number; it has no window index, so it applies to the
// multi-view as a whole.
TAVOP_DEFINE(MultiViewVuMeterOpacity, TavSizeFixed(8), TavParamInt("multiviewIndex", 4, TavOpField::U8),
             TavParamInt("opacityPercent", 5, TavOpField::U8));
// Without a window index the flag moves up to byte 5; the window form below has it at byte 6.
TAVOP_DEFINE(MultiViewSafeAreaEnable, TavSizeFixed(8), TavParamInt("multiviewIndex", 4, TavOpField::U8),
             TavParamBool("enable", 5));
TAVOP_DEFINE(MultiViewPgmPvwSwap, TavSizeFixed(8), TavParamInt("multiviewIndex", 4, TavOpField::U8),
             TavParamBool("swapped", 5));
TAVOP_DEFINE(MultiViewWindowSafeAreaEnable, TavSizeFixed(8), TavParamInt("multiviewIndex", 4, TavOpField::U8),
             TavParamInt("windowIndex", 5, TavOpField::U8), TavParamBool("enable", 6));
// The quadrant and its layout are separate name fields, each with its own table, so one record
// sets one quadrant.
TAVOP_DEFINE(MultiViewQuadrantLayout, TavSizeFixed(8), TavParamInt("multiViewIndex", 4, TavOpField::U8),
             TavParamName("quadrant", 5, TavOpField::U8, kEnumMultiViewQuadrantLUT),
             TavParamName("layout", 6, TavOpField::U8, kEnumMultiViewQuadrantLayoutLUT));

// Six single bytes from 4 to 9, filled up to 12. 10:20:30:12, field 0, is stored as 10, 20, 30,
// 12, 0, and the drop-frame flag follows at byte 9.
TAVOP_DEFINE(Timecode, TavSizeFixed(12), TavParamInt("hours", 4, TavOpField::U8),
             TavParamInt("minutes", 5, TavOpField::U8), TavParamInt("seconds", 6, TavOpField::U8),
             TavParamInt("frames", 7, TavOpField::U8), TavParamInt("field", 8, TavOpField::U8),
             TavParamBool("dropFrame", 9));
TAVOP_DEFINE(TimecodeMode, TavSizeFixed(8), TavParamName("mode", 4, TavOpField::U8, kEnumTimecodeModeLUT));
