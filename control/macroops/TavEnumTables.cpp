// Value-name tables: rows sorted by name in byte order (strcmp), values unique.
#include "TavEnum.h"

// The values run from 0 to 29 without a gap, but the last four sit apart from their families:
// 1080p30 is 26, 1080p60 is 27, 720p60 is 28 and 1080i60 is 29. Place a new mode by its name,
// never by its value. Looking up "PAL" probes rows 14, 22, 26, 28 and 29, then yields 1.
static const TavEnumLUTEntry kEnumVideoModeLUTRows[] = {
    {"1080i50", 6}, {"1080i5994", 7}, {"1080i60", 29}, {"1080p2398", 8}, {"1080p24", 9},
    {"1080p25", 10}, {"1080p2997", 11}, {"1080p30", 26}, {"1080p50", 12}, {"1080p5994", 13},
    {"1080p60", 27}, {"4KHDp2398", 14}, {"4KHDp24", 15}, {"4KHDp25", 16}, {"4KHDp2997", 17},
    {"4KHDp50", 18}, {"4KHDp5994", 19}, {"525i5994Anamorphic", 2}, {"625i50Anamorphic", 3},
    {"720p50", 4}, {"720p5994", 5}, {"720p60", 28}, {"8KHDp2398", 20}, {"8KHDp24", 21},
    {"8KHDp25", 22}, {"8KHDp2997", 23}, {"8KHDp50", 24}, {"8KHDp5994", 25}, {"NTSC", 0}, {"PAL", 1},
};
// The count is written by hand and must equal the number of rows: too small hides the last names
// from every lookup, too large reads past the array. The extern declaration in TavEnum.h gives
// this const object external linkage; without it the table would be local to this file.
const TavEnumLUT kEnumVideoModeLUT = {kEnumVideoModeLUTRows, 30, false};

// Byte order is not numeric order. "Auxiliary10" to "Auxiliary19" come before "Auxiliary2", and
// digits sort before letters, so "Camera19" precedes "Camera1Direct" and "Key16Mask" precedes
// "Key1Mask". Capitals sort before small letters, which puts the "ME" rows ahead of
// "MediaPlayer1". Within a family the value follows the number: Camera7 is 7, Camera2Direct is
// 11000 + 2, Auxiliary7 is 8000 + 7 and Key12Mask is 4000 + 12 * 10. A media player's key and an
// ME's preview are one above their partner.
static const TavEnumLUTEntry kEnumInputLUTRows[] = {
    {"Auxiliary1", 8001}, {"Auxiliary10", 8010}, {"Auxiliary11", 8011}, {"Auxiliary12", 8012},
    {"Auxiliary13", 8013}, {"Auxiliary14", 8014}, {"Auxiliary15", 8015}, {"Auxiliary16", 8016},
    {"Auxiliary17", 8017}, {"Auxiliary18", 8018}, {"Auxiliary19", 8019}, {"Auxiliary2", 8002},
    {"Auxiliary20", 8020}, {"Auxiliary21", 8021}, {"Auxiliary22", 8022}, {"Auxiliary23", 8023},
    {"Auxiliary24", 8024}, {"Auxiliary3", 8003}, {"Auxiliary4", 8004}, {"Auxiliary5", 8005},
    {"Auxiliary6", 8006}, {"Auxiliary7", 8007}, {"Auxiliary8", 8008}, {"Auxiliary9", 8009},
    {"Black", 0}, {"Camera1", 1}, {"Camera10", 10}, {"Camera11", 11}, {"Camera12", 12},
    {"Camera13", 13}, {"Camera14", 14}, {"Camera15", 15}, {"Camera16", 16}, {"Camera17", 17},
    {"Camera18", 18}, {"Camera19", 19}, {"Camera1Direct", 11001}, {"Camera2", 2}, {"Camera20", 20},
    {"Camera21", 21}, {"Camera22", 22}, {"Camera23", 23}, {"Camera24", 24}, {"Camera25", 25},
    {"Camera26", 26}, {"Camera27", 27}, {"Camera28", 28}, {"Camera29", 29},
    {"Camera2Direct", 11002}, {"Camera3", 3}, {"Camera30", 30}, {"Camera31", 31}, {"Camera32", 32},
    {"Camera33", 33}, {"Camera34", 34}, {"Camera35", 35}, {"Camera36", 36}, {"Camera37", 37},
    {"Camera38", 38}, {"Camera39", 39}, {"Camera4", 4}, {"Camera40", 40}, {"Camera5", 5},
    {"Camera6", 6}, {"Camera7", 7}, {"Camera8", 8}, {"Camera9", 9}, {"CleanFeed1", 7001},
    {"CleanFeed2", 7002}, {"CleanFeed3", 7003}, {"CleanFeed4", 7004}, {"Color1", 2001},
    {"Color2", 2002}, {"ColorBars", 1000}, {"DownstreamKey1Mask", 5010},
    {"DownstreamKey2Mask", 5020}, {"DownstreamKey3Mask", 5030}, {"DownstreamKey4Mask", 5040},
    {"Key10Mask", 4100}, {"Key11Mask", 4110}, {"Key12Mask", 4120}, {"Key13Mask", 4130},
    {"Key14Mask", 4140}, {"Key15Mask", 4150}, {"Key16Mask", 4160}, {"Key1Mask", 4010},
    {"Key2Mask", 4020}, {"Key3Mask", 4030}, {"Key4Mask", 4040}, {"Key5Mask", 4050},
    {"Key6Mask", 4060}, {"Key7Mask", 4070}, {"Key8Mask", 4080}, {"Key9Mask", 4090},
    {"ME1Preview", 10011}, {"ME1Program", 10010}, {"ME2Preview", 10021}, {"ME2Program", 10020},
    {"ME3Preview", 10031}, {"ME3Program", 10030}, {"ME4Preview", 10041}, {"ME4Program", 10040},
    {"MediaPlayer1", 3010}, {"MediaPlayer1Key", 3011}, {"MediaPlayer2", 3020},
    {"MediaPlayer2Key", 3021}, {"MediaPlayer3", 3030}, {"MediaPlayer3Key", 3031},
    {"MediaPlayer4", 3040}, {"MediaPlayer4Key", 3041}, {"MultiView1", 9001},
    {"MultiViewAudioStatus", 9103}, {"MultiViewRecordingStatus", 9101},
    {"MultiViewStreamingStatus", 9102}, {"Tessara", 6000}, {"Tessara2", 6001},
};
const TavEnumLUT kEnumInputLUT = {kEnumInputLUTRows, 116, false};

// Names must match to the letter, including the spelling "Centre"; "CenterCut" finds no row.
static const TavEnumLUTEntry kEnumDownConvertModeLUTRows[] = {
    {"Anamorphic", 2}, {"CentreCut", 0}, {"Letterbox", 1},
};
const TavEnumLUT kEnumDownConvertModeLUT = {kEnumDownConvertModeLUTRows, 3, false};

static const TavEnumLUTEntry kEnumSDI3GLevelLUTRows[] = {
    {"A", 0}, {"B", 1},
};
const TavEnumLUT kEnumSDI3GLevelLUT = {kEnumSDI3GLevelLUTRows, 2, false};

static const TavEnumLUTEntry kEnumVideoPortLUTRows[] = {
    {"Component", 2}, {"Composite", 3}, {"HDMI", 1}, {"SDI", 0}, {"SVideo", 4},
};
const TavEnumLUT kEnumVideoPortLUT = {kEnumVideoPortLUTRows, 5, false};

// A flag table, so values combine. The value 5 becomes "ForceProgram, ForcePreview": text follows
// bit order, not row order. Parsing accepts the names in either order and gives 5 again.
static const TavEnumLUTEntry kEnumTallyForcedSelectionLUTRows[] = {
    {"ForcePreview", 4}, {"ForceProgram", 1}, {"PreviewOn", 8}, {"ProgramOn", 2},
};
const TavEnumLUT kEnumTallyForcedSelectionLUT = {kEnumTallyForcedSelectionLUTRows, 4, true};

// Not a flag table, although several values are single bits: ProgramRight is 3 and ProgramTop is
// 0, which a bit set could not express. Adding 16 and 32 gives 48, which no row holds, so its name
// lookup returns null.
static const TavEnumLUTEntry kEnumMultiViewLayoutLUTRows[] = {
    {"BottomLeftSmall", 64}, {"BottomRightSmall", 128}, {"ProgramBottom", 1}, {"ProgramLeft", 2},
    {"ProgramRight", 3}, {"ProgramTop", 0}, {"Quadrant", 8}, {"TopLeftSmall", 16},
    {"TopRightSmall", 32},
};
const TavEnumLUT kEnumMultiViewLayoutLUT = {kEnumMultiViewLayoutLUTRows, 9, false};

// Numbered row by row from the top left: twice the row plus the column, so BottomRight is 2 * 1 +
// 1 = 3.
static const TavEnumLUTEntry kEnumMultiViewQuadrantLUTRows[] = {
    {"BottomLeft", 2}, {"BottomRight", 3}, {"TopLeft", 0}, {"TopRight", 1},
};
const TavEnumLUT kEnumMultiViewQuadrantLUT = {kEnumMultiViewQuadrantLUTRows, 4, false};

// The values start at 1; looking up 0 returns null.
static const TavEnumLUTEntry kEnumMultiViewQuadrantLayoutLUTRows[] = {
    {"FourWindows", 2}, {"OneWindow", 1},
};
const TavEnumLUT kEnumMultiViewQuadrantLayoutLUT = {kEnumMultiViewQuadrantLayoutLUTRows, 2, false};

// "TimeOfDay" is 1 here but 2 in the display clock table, so a name has a meaning only together
// with its table.
static const TavEnumLUTEntry kEnumTimecodeModeLUTRows[] = {
    {"FreeRun", 0}, {"TimeOfDay", 1},
};
const TavEnumLUT kEnumTimecodeModeLUT = {kEnumTimecodeModeLUTRows, 2, false};

// "DVE" is 3 here and 4 among the transition styles; the two tables cannot stand in for each
// other.
static const TavEnumLUTEntry kEnumKeyTypeLUTRows[] = {
    {"Chroma", 1}, {"DVE", 3}, {"Luma", 0}, {"Pattern", 2},
};
const TavEnumLUT kEnumKeyTypeLUT = {kEnumKeyTypeLUTRows, 4, false};

// The three bits together are 7, written as "KeyAdjustments, ChromaCorrection, ColourAdjustments".
// A value of 0 gives empty text, and empty text parses back to 0.
static const TavEnumLUTEntry kEnumAdvancedChromaResetFlagLUTRows[] = {
    {"ChromaCorrection", 2}, {"ColourAdjustments", 4}, {"KeyAdjustments", 1},
};
const TavEnumLUT kEnumAdvancedChromaResetFlagLUT = {kEnumAdvancedChromaResetFlagLUTRows, 3, true};

// Corner boxes are numbered clockwise from the top left (8, 9, 10, 11), and so are the edge boxes
// from the top (12, 13, 14, 15). This differs from the multiview quadrants, where the bottom left
// comes before the bottom right.
static const TavEnumLUTEntry kEnumPatternLUTRows[] = {
    {"BottomCentreBox", 14}, {"BottomLeftBox", 11}, {"BottomRightBox", 10}, {"CircleIris", 7},
    {"CornersInFourBox", 4}, {"DiamondIris", 6}, {"HorizontalBarnDoor", 2}, {"LeftCentreBox", 15},
    {"LeftToRightBar", 0}, {"RectangleIris", 5}, {"RightCentreBox", 13}, {"TopCentreBox", 12},
    {"TopLeftBox", 8}, {"TopLeftDiagonal", 16}, {"TopRightBox", 9}, {"TopRightDiagonal", 17},
    {"TopToBottomBar", 1}, {"VerticalBarnDoor", 3},
};
const TavEnumLUT kEnumPatternLUT = {kEnumPatternLUTRows, 18, false};

// InOut has its own value, 1, and is not In and Out combined: 2 | 3 is 3, which is Out. The
// shorter "In" must stay ahead of "InOut". Looking up "In" probes "InOut" first, moves left and
// finds row 0.
static const TavEnumLUTEntry kEnumBorderBevelLUTRows[] = {
    {"In", 2}, {"InOut", 1}, {"None", 0}, {"Out", 3},
};
const TavEnumLUT kEnumBorderBevelLUT = {kEnumBorderBevelLUTRows, 4, false};

// Apart from CentreOfKey at 0, the values count a three by three grid from the top left: three
// times the row plus the column plus 1. MiddleRight is 3 * 1 + 2 + 1 = 6.
static const TavEnumLUTEntry kEnumFlyKeyInfinityLocationLUTRows[] = {
    {"BottomCentre", 8}, {"BottomLeft", 7}, {"BottomRight", 9}, {"CentreOfKey", 0},
    {"MiddleCentre", 5}, {"MiddleLeft", 4}, {"MiddleRight", 6}, {"TopCentre", 2}, {"TopLeft", 1},
    {"TopRight", 3},
};
const TavEnumLUT kEnumFlyKeyInfinityLocationLUT = {kEnumFlyKeyInfinityLocationLUTRows, 10, false};

// "DVE" precedes "Dip" because 'V' is a smaller byte than 'i'. If a sort that ignores case swapped
// them, looking up "DVE" would probe "Mix", then "Dip", and give up.
static const TavEnumLUTEntry kEnumTransitionStyleLUTRows[] = {
    {"DVE", 4}, {"Dip", 1}, {"Mix", 0}, {"Stinger", 3}, {"Wipe", 2},
};
const TavEnumLUT kEnumTransitionStyleLUT = {kEnumTransitionStyleLUTRows, 5, false};

// Each key's number is its bit position, not its value: Key3 is 1 << 3 = 8. "Background, Key2"
// parses to 1 | 4 = 5, and so does "Background,Key 2", since white space inside a piece is dropped
// too.
static const TavEnumLUTEntry kEnumTransitionSourceLUTRows[] = {
    {"Background", 1}, {"Key1", 2}, {"Key2", 4}, {"Key3", 8}, {"Key4", 16},
};
const TavEnumLUT kEnumTransitionSourceLUT = {kEnumTransitionSourceLUTRows, 5, true};

// Swoosh, Squeeze and Push start at 0, 16 and 24 and share the same eight offsets: top left, top,
// top right, left, right, bottom left, bottom, bottom right. SqueezeLeft is 16 + 3 = 19 and
// PushLeft is 24 + 3 = 27. The spins have corners only, clockwise from 8 and counterclockwise from
// 12, though the "CCW" names sort first.
static const TavEnumLUTEntry kEnumTransitionDVEPatternLUTRows[] = {
    {"GraphicCCWSpin", 33}, {"GraphicCWSpin", 32}, {"GraphicLogoWipe", 34}, {"PushBottom", 30},
    {"PushBottomLeft", 29}, {"PushBottomRight", 31}, {"PushLeft", 27}, {"PushRight", 28},
    {"PushTop", 25}, {"PushTopLeft", 24}, {"PushTopRight", 26}, {"SpinCCWBottomLeft", 14},
    {"SpinCCWBottomRight", 15}, {"SpinCCWTopLeft", 12}, {"SpinCCWTopRight", 13},
    {"SpinCWBottomLeft", 10}, {"SpinCWBottomRight", 11}, {"SpinCWTopLeft", 8},
    {"SpinCWTopRight", 9}, {"SqueezeBottom", 22}, {"SqueezeBottomLeft", 21},
    {"SqueezeBottomRight", 23}, {"SqueezeLeft", 19}, {"SqueezeRight", 20}, {"SqueezeTop", 17},
    {"SqueezeTopLeft", 16}, {"SqueezeTopRight", 18}, {"SwooshBottom", 6}, {"SwooshBottomLeft", 5},
    {"SwooshBottomRight", 7}, {"SwooshLeft", 3}, {"SwooshRight", 4}, {"SwooshTop", 1},
    {"SwooshTopLeft", 0}, {"SwooshTopRight", 2},
};
const TavEnumLUT kEnumTransitionDVEPatternLUT = {kEnumTransitionDVEPatternLUTRows, 35, false};

// Shares names with the video input table but not always values: Camera5 is 5 in both, while
// ColorBars is 999 here and 1000 there, and MediaPlayer1 is 2001 here and 3010 there. The wrong
// table can answer without failing, as 2001 is Color1 among the video inputs. ExternalMADIStereo
// rows are 1500 plus their number and sort as text, so 10 to 19 precede 2.
static const TavEnumLUTEntry kEnumAudioInputLUTRows[] = {
    {"Camera1", 1}, {"Camera10", 10}, {"Camera11", 11}, {"Camera12", 12}, {"Camera13", 13},
    {"Camera14", 14}, {"Camera15", 15}, {"Camera16", 16}, {"Camera17", 17}, {"Camera18", 18},
    {"Camera19", 19}, {"Camera2", 2}, {"Camera20", 20}, {"Camera21", 21}, {"Camera22", 22},
    {"Camera23", 23}, {"Camera24", 24}, {"Camera25", 25}, {"Camera26", 26}, {"Camera27", 27},
    {"Camera28", 28}, {"Camera29", 29}, {"Camera3", 3}, {"Camera30", 30}, {"Camera31", 31},
    {"Camera32", 32}, {"Camera33", 33}, {"Camera34", 34}, {"Camera35", 35}, {"Camera36", 36},
    {"Camera37", 37}, {"Camera38", 38}, {"Camera39", 39}, {"Camera4", 4}, {"Camera40", 40},
    {"Camera5", 5}, {"Camera6", 6}, {"Camera7", 7}, {"Camera8", 8}, {"Camera9", 9},
    {"ColorBars", 999}, {"ExternalAESEBU", 1101}, {"ExternalMADIStereo1", 1501},
    {"ExternalMADIStereo10", 1510}, {"ExternalMADIStereo11", 1511}, {"ExternalMADIStereo12", 1512},
    {"ExternalMADIStereo13", 1513}, {"ExternalMADIStereo14", 1514}, {"ExternalMADIStereo15", 1515},
    {"ExternalMADIStereo16", 1516}, {"ExternalMADIStereo17", 1517}, {"ExternalMADIStereo18", 1518},
    {"ExternalMADIStereo19", 1519}, {"ExternalMADIStereo2", 1502}, {"ExternalMADIStereo20", 1520},
    {"ExternalMADIStereo21", 1521}, {"ExternalMADIStereo22", 1522}, {"ExternalMADIStereo23", 1523},
    {"ExternalMADIStereo24", 1524}, {"ExternalMADIStereo25", 1525}, {"ExternalMADIStereo26", 1526},
    {"ExternalMADIStereo27", 1527}, {"ExternalMADIStereo28", 1528}, {"ExternalMADIStereo29", 1529},
    {"ExternalMADIStereo3", 1503}, {"ExternalMADIStereo30", 1530}, {"ExternalMADIStereo31", 1531},
    {"ExternalMADIStereo32", 1532}, {"ExternalMADIStereo4", 1504}, {"ExternalMADIStereo5", 1505},
    {"ExternalMADIStereo6", 1506}, {"ExternalMADIStereo7", 1507}, {"ExternalMADIStereo8", 1508},
    {"ExternalMADIStereo9", 1509}, {"ExternalMic", 1301}, {"ExternalMic2", 1302},
    {"ExternalRCA", 1201}, {"ExternalTRS", 1401}, {"ExternalXLR", 1001}, {"MediaPlayer1", 2001},
    {"MediaPlayer2", 2002}, {"MediaPlayer3", 2003}, {"MediaPlayer4", 2004},
};
const TavEnumLUT kEnumAudioInputLUT = {kEnumAudioInputLUTRows, 83, false};

// Same names as the Veltrix mix types below, with other values: 2 is AudioFollowVideo here and On
// there.
static const TavEnumLUTEntry kEnumAudioMixTypeLUTRows[] = {
    {"AudioFollowVideo", 2}, {"Off", 0}, {"On", 1},
};
const TavEnumLUT kEnumAudioMixTypeLUT = {kEnumAudioMixTypeLUTRows, 3, false};

// Single-bit values in a table not marked as flags: each row names one whole configuration, and 0
// has no name.
static const TavEnumLUTEntry kEnumVeltrixAudioInputConfigurationLUTRows[] = {
    {"DualMono", 4}, {"MADI", 8}, {"Mono", 1}, {"Stereo", 2},
};
const TavEnumLUT kEnumVeltrixAudioInputConfigurationLUT = {kEnumVeltrixAudioInputConfigurationLUTRows, 4, false};

static const TavEnumLUTEntry kEnumVeltrixAudioAnalogInputLevelLUTRows[] = {
    {"ConsumerLine", 2}, {"Microphone", 1}, {"ProLine", 4},
};
const TavEnumLUT kEnumVeltrixAudioAnalogInputLevelLUT = {kEnumVeltrixAudioAnalogInputLevelLUTRows, 3, false};

static const TavEnumLUTEntry kEnumVeltrixAudioAnalogInputMicPowerModeLUTRows[] = {
    {"NoPower", 1}, {"PlugInPower", 2},
};
const TavEnumLUT kEnumVeltrixAudioAnalogInputMicPowerModeLUT = {kEnumVeltrixAudioAnalogInputMicPowerModeLUTRows, 2, false};

// Each value is 1 shifted left by the value of the same name in kEnumAudioMixTypeLUT: Off 0
// becomes 1, On 1 becomes 2, AudioFollowVideo 2 becomes 4.
static const TavEnumLUTEntry kEnumVeltrixAudioMixTypeLUTRows[] = {
    {"AudioFollowVideo", 4}, {"Off", 1}, {"On", 2},
};
const TavEnumLUT kEnumVeltrixAudioMixTypeLUT = {kEnumVeltrixAudioMixTypeLUTRows, 3, false};

// The values double from LowShelf at 1 to HighShelf at 32, while the rows follow the names; 3 or
// any other sum has no row.
static const TavEnumLUTEntry kEnumVeltrixAudioEqualiserBandShapeLUTRows[] = {
    {"BandPass", 4}, {"HighPass", 16}, {"HighShelf", 32}, {"LowPass", 2}, {"LowShelf", 1},
    {"Notch", 8},
};
const TavEnumLUT kEnumVeltrixAudioEqualiserBandShapeLUT = {kEnumVeltrixAudioEqualiserBandShapeLUTRows, 6, false};

// By value the bands rise from Low, MidLow and MidHigh to High; the row order does not show this.
static const TavEnumLUTEntry kEnumVeltrixAudioEqualiserBandRangeLUTRows[] = {
    {"High", 8}, {"Low", 1}, {"MidHigh", 4}, {"MidLow", 2},
};
const TavEnumLUT kEnumVeltrixAudioEqualiserBandRangeLUT = {kEnumVeltrixAudioEqualiserBandRangeLUTRows, 4, false};

// "All" is a bit of its own, not the union of the others. "Expander, Compressor, Limiter" parses
// to 2 | 4 | 8 = 14 without it, and 15 is written as all four names.
static const TavEnumLUTEntry kEnumVeltrixAudioMixerDynamicsResetFlagsLUTRows[] = {
    {"All", 1}, {"Compressor", 4}, {"Expander", 2}, {"Limiter", 8},
};
const TavEnumLUT kEnumVeltrixAudioMixerDynamicsResetFlagsLUT = {kEnumVeltrixAudioMixerDynamicsResetFlagsLUTRows, 4, true};

// Bits without a row vanish from the text: 13 is written as "DynamicsIn, PostFader", which parses
// back to 5, as 8 has no name here.
static const TavEnumLUTEntry kEnumVeltrixAudioMixerLevelsResetFlagsLUTRows[] = {
    {"DynamicsIn", 1}, {"DynamicsOut", 2}, {"PostFader", 4},
};
const TavEnumLUT kEnumVeltrixAudioMixerLevelsResetFlagsLUT = {kEnumVeltrixAudioMixerLevelsResetFlagsLUTRows, 3, true};

static const TavEnumLUTEntry kEnumMixMinusAudioModeLUTRows[] = {
    {"Master", 0}, {"MixMinus", 1},
};
const TavEnumLUT kEnumMixMinusAudioModeLUT = {kEnumMixMinusAudioModeLUTRows, 2, false};

// Set is 0, so a zeroed field reads as Set and not as a missing value.
static const TavEnumLUTEntry kEnumCameraControlActionLUTRows[] = {
    {"Offset", 1}, {"Set", 0},
};
const TavEnumLUT kEnumCameraControlActionLUT = {kEnumCameraControlActionLUTRows, 2, false};

static const TavEnumLUTEntry kEnumSerialPortFunctionLUTRows[] = {
    {"Gvg100", 2}, {"None", 0}, {"PtzVisca", 1},
};
const TavEnumLUT kEnumSerialPortFunctionLUT = {kEnumSerialPortFunctionLUTRows, 3, false};

// The second word is in small letters: "CountUp" would not match "Countup".
static const TavEnumLUTEntry kEnumDisplayClockModeLUTRows[] = {
    {"Countdown", 0}, {"Countup", 1}, {"TimeOfDay", 2},
};
const TavEnumLUT kEnumDisplayClockModeLUT = {kEnumDisplayClockModeLUTRows, 3, false};

// Same order as the declarations in TavEnum.h. A new table needs an entry here and a larger bound
// in both places; raising the bound alone leaves a null pointer at the end for any loop over the
// array.
const TavEnumLUT* const kEnumAllLUTs[32] = {
    &kEnumVideoModeLUT,
    &kEnumInputLUT,
    &kEnumDownConvertModeLUT,
    &kEnumSDI3GLevelLUT,
    &kEnumVideoPortLUT,
    &kEnumTallyForcedSelectionLUT,
    &kEnumMultiViewLayoutLUT,
    &kEnumMultiViewQuadrantLUT,
    &kEnumMultiViewQuadrantLayoutLUT,
    &kEnumTimecodeModeLUT,
    &kEnumKeyTypeLUT,
    &kEnumAdvancedChromaResetFlagLUT,
    &kEnumPatternLUT,
    &kEnumBorderBevelLUT,
    &kEnumFlyKeyInfinityLocationLUT,
    &kEnumTransitionStyleLUT,
    &kEnumTransitionSourceLUT,
    &kEnumTransitionDVEPatternLUT,
    &kEnumAudioInputLUT,
    &kEnumAudioMixTypeLUT,
    &kEnumVeltrixAudioInputConfigurationLUT,
    &kEnumVeltrixAudioAnalogInputLevelLUT,
    &kEnumVeltrixAudioAnalogInputMicPowerModeLUT,
    &kEnumVeltrixAudioMixTypeLUT,
    &kEnumVeltrixAudioEqualiserBandShapeLUT,
    &kEnumVeltrixAudioEqualiserBandRangeLUT,
    &kEnumVeltrixAudioMixerDynamicsResetFlagsLUT,
    &kEnumVeltrixAudioMixerLevelsResetFlagsLUT,
    &kEnumMixMinusAudioModeLUT,
    &kEnumCameraControlActionLUT,
    &kEnumSerialPortFunctionLUT,
    &kEnumDisplayClockModeLUT,
};
