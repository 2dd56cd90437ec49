#include "MacroSteps.h"

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace sim {

namespace {

// How a command field becomes an operation field.
enum class Conv : uint8_t {
    Copy,  // the number as it stands
    Fixed, // 16.16 of the number over `den` (so 250 tenths of a percent over 10 read 25)
    Style, // transition style: the wire's DVE (3) and stinger (4) are the macro's 4 and 3
};

struct Move {
    uint8_t cmdAt;
    uint8_t cmdWidth;
    bool cmdSigned;
    uint8_t recAt;
    uint8_t recWidth;
    Conv conv;
    uint16_t den;
};

// The command field at `at` (of `width` bytes), masked with `bits`, equals `equals` (or, with
// `negate`, does not). A row applies when all its conditions hold; a command built from a row
// gets the conditions' values.
struct Cond {
    uint8_t at;
    uint8_t width;
    uint32_t bits;
    uint32_t equals;
    bool negate;
};

struct Step {
    char code[5];
    uint8_t cmdSize;
    uint16_t op;
    uint8_t recSize;
    std::vector<Cond> conds;
    std::vector<Move> moves;
};

Move I(uint8_t c, uint8_t cw, uint8_t r, uint8_t rw)
{
    return {c, cw, false, r, rw, Conv::Copy, 0};
}
// 16.16 at `r` of an unsigned or signed command field over `den`.
Move F(uint8_t c, uint8_t cw, uint8_t r, uint16_t den)
{
    return {c, cw, false, r, 4, Conv::Fixed, den};
}
Move FS(uint8_t c, uint8_t cw, uint8_t r, uint16_t den)
{
    return {c, cw, true, r, 4, Conv::Fixed, den};
}
Move StyleMove(uint8_t c, uint8_t r)
{
    return {c, 1, false, r, 1, Conv::Style, 0};
}
// Mask bit `bit` of the mask of `width` bytes at offset 8.
Cond Bit(uint32_t bit, uint8_t width = 1)
{
    return {8, width, bit, bit, false};
}
Cond Clear(uint32_t bit, uint8_t width = 1)
{
    return {8, width, bit, 0, false};
}
Cond Eq(uint8_t at, uint8_t value)
{
    return {at, 1, 0xFF, value, false};
}
Cond Ne(uint8_t at, uint8_t value)
{
    return {at, 1, 0xFF, value, true};
}

// Addresses: a block or keyer index (u8 at 4), a block and key (u8 at 4 and 5), a 16-bit index
// at 4 from one byte, a Veltrix source (input at 4, source id at 8).
Move Block(uint8_t c)
{
    return I(c, 1, 4, 1);
}
Move Key(uint8_t c)
{
    return I(c + 1, 1, 5, 1);
}
Move Index16(uint8_t c)
{
    return I(c, 1, 4, 2);
}

// Masked rows of one command: each bit of `bits` with its operation, record size and moves, all
// after the moves every row shares.
struct Masked {
    uint32_t bit;
    uint16_t op;
    uint8_t recSize;
    std::vector<Move> moves;
    std::vector<Cond> conds = {};
};
void AddMasked(std::vector<Step>& out, const char (&code)[5], uint8_t cmdSize, uint8_t maskWidth,
               const std::vector<Cond>& shared, const std::vector<Move>& address, const std::vector<Masked>& bits)
{
    for (const Masked& m : bits) {
        Step s{{}, cmdSize, m.op, m.recSize, shared, address};
        std::memcpy(s.code, code, 5);
        s.conds.push_back(Bit(m.bit, maskWidth));
        s.conds.insert(s.conds.end(), m.conds.begin(), m.conds.end());
        s.moves.insert(s.moves.end(), m.moves.begin(), m.moves.end());
        out.push_back(s);
    }
}
void Add(std::vector<Step>& out, const char (&code)[5], uint8_t cmdSize, uint16_t op, uint8_t recSize,
         std::vector<Move> moves, std::vector<Cond> conds = {})
{
    Step s{{}, cmdSize, op, recSize, std::move(conds), std::move(moves)};
    std::memcpy(s.code, code, 5);
    out.push_back(s);
}

// Every command the switcher keeps in a macro, with the operation (by its id in the macro
// operation codec) each of its fields becomes.
std::vector<Step> MakeSteps()
{
    std::vector<Step> t;
    // Buses, cut, auto, T-bar and preview transition.
    Add(t, "CPgI", 12, 2 /*ProgramInput*/, 8, {Block(8), I(10, 2, 6, 2)});
    Add(t, "CPvI", 12, 3 /*PreviewInput*/, 8, {Block(8), I(10, 2, 6, 2)});
    Add(t, "DCut", 12, 4 /*CutTransition*/, 8, {Block(8)});
    Add(t, "DAut", 12, 5 /*AutoTransition*/, 8, {Block(8)});
    Add(t, "CTPs", 12, 133 /*TransitionPosition*/, 12, {Block(8), F(10, 2, 8, 10000)});
    Add(t, "CTPr", 12, 134 /*TransitionPreview*/, 8, {Block(8), I(9, 1, 5, 1)});
    // Next transition, mix and dip.
    AddMasked(t, "CTTp", 12, 1, {}, {Block(9)},
              {{1, 131 /*TransitionStyle*/, 8, {StyleMove(10, 5)}},
               {2, 132 /*TransitionSource*/, 8, {I(11, 1, 6, 2)}}});
    Add(t, "CTMx", 12, 135 /*TransitionMixRate*/, 8, {Block(8), I(9, 1, 6, 2)});
    AddMasked(t, "CTDp", 16, 1, {}, {Block(9)},
              {{1, 136 /*TransitionDipRate*/, 8, {I(10, 1, 6, 2)}},
               {2, 137 /*TransitionDipInput*/, 8, {I(12, 2, 6, 2)}}});
    // Wipe.
    AddMasked(t, "CTWp", 28, 2, {}, {Block(10)},
              {{1, 124 /*TransitionWipeRate*/, 8, {I(11, 1, 6, 2)}},
               {2, 125 /*TransitionWipePattern*/, 8, {I(12, 1, 6, 2)}},
               {4, 126 /*TransitionWipeBorderWidth*/, 12, {F(14, 2, 8, 10000)}},
               {8, 128 /*TransitionWipeBorderFillInput*/, 8, {I(16, 2, 6, 2)}},
               {16, 20 /*TransitionWipeSymmetry*/, 12, {F(18, 2, 8, 10000)}},
               {32, 127 /*TransitionWipeBorderSoftness*/, 12, {F(20, 2, 8, 10000)}},
               {64, 21 /*TransitionWipeXPosition*/, 12, {F(22, 2, 8, 10000)}},
               {128, 22 /*TransitionWipeYPosition*/, 12, {F(24, 2, 8, 10000)}},
               // One reverse and one flip-flop stand for wipe and DVE alike: a run sets both.
               {256, 129 /*TransitionWipeAndDVEReverse*/, 8, {I(26, 1, 5, 1)}},
               {512, 130 /*TransitionWipeAndDVEFlipFlop*/, 8, {I(27, 1, 5, 1)}}});
    // DVE.
    AddMasked(t, "CTDv", 28, 2, {}, {Block(10)},
              {{1, 58 /*TransitionDVERate*/, 8, {I(11, 1, 6, 2)}},
               {4, 52 /*TransitionDVEPattern*/, 8, {I(13, 1, 5, 1)}},
               {8, 215 /*TransitionDVEFillInput*/, 8, {I(14, 2, 6, 2)}},
               {16, 216 /*TransitionDVECutInput*/, 8, {I(16, 2, 6, 2)}},
               {32, 217 /*TransitionDVECutInputEnable*/, 8, {I(18, 1, 5, 1)}},
               {1024, 129 /*TransitionWipeAndDVEReverse*/, 8, {I(25, 1, 5, 1)}},
               {2048, 130 /*TransitionWipeAndDVEFlipFlop*/, 8, {I(26, 1, 5, 1)}}});
    // Stinger.
    AddMasked(t, "CTSt", 28, 2, {}, {Block(10)},
              {{1, 139 /*TransitionStingerSourceNone*/, 8, {}, {Eq(11, 0)}},
               {1, 140 /*TransitionStingerSourceMediaPlayer*/, 8, {I(11, 1, 6, 2)}, {Ne(11, 0)}},
               {2, 149 /*TransitionStingerDVEPreMultiply*/, 8, {I(12, 1, 5, 1)}},
               {4, 146 /*TransitionStingerDVEClip*/, 12, {F(14, 2, 8, 1000)}},
               {8, 147 /*TransitionStingerDVEGain*/, 12, {F(16, 2, 8, 1000)}},
               {16, 148 /*TransitionStingerDVEInvert*/, 8, {I(18, 1, 5, 1)}},
               {32, 144 /*TransitionStingerPreRoll*/, 8, {I(20, 2, 6, 2)}},
               {64, 141 /*TransitionStingerClipDuration*/, 8, {I(22, 2, 6, 2)}},
               {128, 142 /*TransitionStingerTriggerPoint*/, 8, {I(24, 2, 6, 2)}},
               {256, 143 /*TransitionStingerMixRate*/, 8, {I(26, 2, 6, 2)}}});
    // Fade to black.
    AddMasked(t, "FtbC", 12, 1, {}, {Block(9)}, {{1, 165 /*FadeToBlackRate*/, 8, {I(10, 1, 6, 2)}}});
    Add(t, "FtbA", 12, 167 /*FadeToBlackAuto*/, 8, {Block(8)});
    Add(t, "FCut", 12, 166 /*FadeToBlackCut*/, 8, {Block(8), I(9, 1, 5, 1)});
    // Auxiliary outputs, colour generators, multiview windows.
    AddMasked(t, "CAuS", 12, 1, {}, {Index16(9)}, {{1, 31 /*AuxiliaryInput*/, 8, {I(10, 2, 6, 2)}}});
    AddMasked(t, "CClV", 16, 1, {}, {Index16(9)},
              {{1, 28 /*ColorGeneratorHue*/, 12, {F(10, 2, 8, 10)}},
               {2, 29 /*ColorGeneratorSaturation*/, 12, {F(12, 2, 8, 1000)}},
               {4, 30 /*ColorGeneratorLuminescence*/, 12, {F(14, 2, 8, 1000)}}});
    Add(t, "CMvI", 12, 32 /*MultiViewWindowInput*/, 8, {Block(8), I(9, 1, 5, 1), I(10, 2, 6, 2)});

    // Upstream keyers: on air, type, inputs.
    Add(t, "CKOn", 12, 39 /*KeyOnAir*/, 8, {Block(8), Key(8), I(10, 1, 6, 1)});
    AddMasked(t, "CKTp", 16, 1, {}, {Block(9), Key(9)},
              {{1, 40 /*KeyType*/, 8, {I(11, 1, 6, 1)}}, {2, 43 /*KeyFlyEnable*/, 8, {I(12, 1, 6, 1)}}});
    Add(t, "CKeF", 12, 38 /*KeyFillInput*/, 8, {Block(8), Key(8), I(10, 2, 6, 2)});
    Add(t, "CKeC", 12, 37 /*KeyCutInput*/, 8, {Block(8), Key(8), I(10, 2, 6, 2)});
    // Mask, luma, chroma and pattern keys.
    AddMasked(t, "CKMs", 20, 1, {}, {Block(9), Key(9)},
              {{1, 47 /*KeyMaskEnable*/, 8, {I(11, 1, 6, 1)}},
               {2, 48 /*KeyMaskTop*/, 12, {FS(12, 2, 8, 1000)}},
               {4, 49 /*KeyMaskBottom*/, 12, {FS(14, 2, 8, 1000)}},
               {8, 50 /*KeyMaskLeft*/, 12, {FS(16, 2, 8, 1000)}},
               {16, 51 /*KeyMaskRight*/, 12, {FS(18, 2, 8, 1000)}}});
    AddMasked(t, "CKLm", 20, 1, {}, {Block(9), Key(9)},
              {{1, 45 /*LumaKeyPreMultiply*/, 8, {I(11, 1, 6, 1)}},
               {2, 41 /*LumaKeyClip*/, 12, {F(12, 2, 8, 1000)}},
               {4, 42 /*LumaKeyGain*/, 12, {F(14, 2, 8, 1000)}},
               {8, 44 /*LumaKeyInvert*/, 8, {I(16, 1, 6, 1)}}});
    AddMasked(t, "CKCk", 24, 1, {}, {Block(9), Key(9)},
              {{1, 61 /*ChromaKeyHue*/, 12, {F(12, 2, 8, 10)}},
               {2, 60 /*ChromaKeyGain*/, 12, {F(14, 2, 8, 1000)}},
               {4, 59 /*ChromaKeyClip*/, 12, {F(16, 2, 8, 1000)}},
               {8, 62 /*ChromaKeyLift*/, 12, {F(18, 2, 8, 1000)}},
               {16, 63 /*ChromaKeyNarrow*/, 8, {I(20, 1, 6, 1)}}});
    AddMasked(t, "CKPt", 24, 1, {}, {Block(9), Key(9)},
              {{1, 64 /*PatternKeyPattern*/, 8, {I(11, 1, 6, 2)}},
               {2, 65 /*PatternKeySize*/, 12, {F(12, 2, 8, 10000)}},
               {4, 69 /*PatternKeySymmetry*/, 12, {F(14, 2, 8, 10000)}},
               {8, 66 /*PatternKeySoftness*/, 12, {F(16, 2, 8, 10000)}},
               {16, 67 /*PatternKeyXPosition*/, 12, {F(18, 2, 8, 10000)}},
               {32, 68 /*PatternKeyYPosition*/, 12, {F(20, 2, 8, 10000)}},
               {64, 46 /*PatternKeyInvert*/, 8, {I(22, 1, 6, 1)}}});
    // DVE and fly keys: size, position, rotation, border, shadow, mask and rate.
    AddMasked(t, "CKDV", 72, 4, {}, {Block(12), Key(12)},
              {{1u << 0, 71 /*DVEAndFlyKeyXSize*/, 12, {F(16, 4, 8, 1000)}},
               {1u << 1, 72 /*DVEAndFlyKeyYSize*/, 12, {F(20, 4, 8, 1000)}},
               {1u << 2, 74 /*DVEAndFlyKeyXPosition*/, 12, {FS(24, 4, 8, 1000)}},
               {1u << 3, 75 /*DVEAndFlyKeyYPosition*/, 12, {FS(28, 4, 8, 1000)}},
               {1u << 4, 79 /*DVEAndFlyKeyRotation*/, 12, {FS(32, 4, 8, 10)}},
               {1u << 5, 78 /*DVEKeyBorderEnable*/, 8, {I(36, 1, 6, 1)}},
               {1u << 6, 77 /*DVEKeyShadowEnable*/, 8, {I(37, 1, 6, 1)}},
               {1u << 7, 93 /*DVEKeyBorderBevel*/, 8, {I(38, 1, 6, 1)}},
               {1u << 8, 94 /*DVEKeyBorderOuterWidth*/, 12, {F(40, 2, 8, 100)}},
               {1u << 9, 95 /*DVEKeyBorderInnerWidth*/, 12, {F(42, 2, 8, 100)}},
               {1u << 10, 96 /*DVEKeyBorderOuterSoftness*/, 8, {I(44, 1, 6, 1)}},
               {1u << 11, 97 /*DVEKeyBorderInnerSoftness*/, 8, {I(45, 1, 6, 1)}},
               {1u << 12, 100 /*DVEKeyBorderBevelSoftness*/, 8, {I(46, 1, 6, 1)}},
               {1u << 13, 99 /*DVEKeyBorderBevelPosition*/, 8, {I(47, 1, 6, 1)}},
               {1u << 14, 98 /*DVEKeyBorderOpacity*/, 8, {I(48, 1, 6, 1)}},
               {1u << 15, 90 /*DVEKeyBorderHue*/, 12, {F(50, 2, 8, 10)}},
               {1u << 16, 91 /*DVEKeyBorderSaturation*/, 12, {F(52, 2, 8, 1000)}},
               {1u << 17, 92 /*DVEKeyBorderLuminescence*/, 12, {F(54, 2, 8, 1000)}},
               {1u << 18, 88 /*DVEKeyShadowDirection*/, 12, {F(56, 2, 8, 10)}},
               {1u << 19, 89 /*DVEKeyShadowAltitude*/, 8, {I(58, 1, 6, 1)}},
               {1u << 20, 53 /*DVEKeyMaskEnable*/, 8, {I(59, 1, 6, 1)}},
               {1u << 21, 54 /*DVEKeyMaskTop*/, 12, {FS(60, 2, 8, 1000)}},
               {1u << 22, 55 /*DVEKeyMaskBottom*/, 12, {FS(62, 2, 8, 1000)}},
               {1u << 23, 56 /*DVEKeyMaskLeft*/, 12, {FS(64, 2, 8, 1000)}},
               {1u << 24, 57 /*DVEKeyMaskRight*/, 12, {FS(66, 2, 8, 1000)}},
               {1u << 25, 70 /*DVEAndFlyKeyRate*/, 8, {I(68, 1, 6, 2)}}});
    // Advanced chroma key: levels, colour adjustments, the sampling cursor and resets.
    AddMasked(t, "CACK", 36, 2, {}, {Block(10), Key(10)},
              {{1u << 0, 300 /*AdvancedChromaKeyForegroundLevel*/, 12, {F(12, 2, 8, 1000)}},
               {1u << 1, 301 /*AdvancedChromaKeyBackgroundLevel*/, 12, {F(14, 2, 8, 1000)}},
               {1u << 2, 302 /*AdvancedChromaKeyKeyEdge*/, 12, {F(16, 2, 8, 1000)}},
               {1u << 3, 303 /*AdvancedChromaKeySpillSuppress*/, 12, {F(18, 2, 8, 1000)}},
               {1u << 4, 304 /*AdvancedChromaKeyFlareSuppress*/, 12, {F(20, 2, 8, 1000)}},
               {1u << 5, 305 /*AdvancedChromaKeyForegroundBrightness*/, 12, {FS(22, 2, 8, 1000)}},
               {1u << 6, 306 /*AdvancedChromaKeyForegroundContrast*/, 12, {FS(24, 2, 8, 1000)}},
               {1u << 7, 307 /*AdvancedChromaKeyForegroundColour*/, 12, {FS(26, 2, 8, 1000)}},
               {1u << 8, 308 /*AdvancedChromaKeyForegroundRed*/, 12, {FS(28, 2, 8, 1000)}},
               {1u << 9, 309 /*AdvancedChromaKeyForegroundGreen*/, 12, {FS(30, 2, 8, 1000)}},
               {1u << 10, 310 /*AdvancedChromaKeyForegroundBlue*/, 12, {FS(32, 2, 8, 1000)}}});
    AddMasked(t, "CACC", 28, 1, {}, {Block(9), Key(9)},
              {{1, 311 /*AdvancedChromaKeySamplingModeEnabled*/, 8, {I(11, 1, 6, 1)}},
               {2, 312 /*AdvancedChromaKeyPreviewEnabled*/, 8, {I(12, 1, 6, 1)}},
               {4, 313 /*AdvancedChromaKeyCursorXPosition*/, 12, {FS(14, 2, 8, 1000)}},
               {8, 314 /*AdvancedChromaKeyCursorYPosition*/, 12, {FS(16, 2, 8, 1000)}},
               {16, 315 /*AdvancedChromaKeyCursorSize*/, 12, {F(18, 2, 8, 1000)}},
               {32, 319 /*AdvancedChromaKeySampledColourY*/, 12, {F(20, 2, 8, 1000)}},
               {64, 320 /*AdvancedChromaKeySampledColourCb*/, 12, {FS(22, 2, 8, 1000)}},
               {128, 321 /*AdvancedChromaKeySampledColourCr*/, 12, {FS(24, 2, 8, 1000)}}});
    Add(t, "RACK", 12, 322 /*AdvancedChromaKeyReset*/, 8, {Block(8), Key(8), I(10, 2, 6, 2)});
    // Fly-key frame values (the frame, 1 A or 2 B, at byte 6).
    AddMasked(t, "CKFP", 64, 4, {}, {Block(12), Key(12), I(14, 1, 6, 1)},
              {{1u << 0, 102 /*FlyKeyFrameXSize*/, 12, {F(16, 4, 8, 1000)}},
               {1u << 1, 103 /*FlyKeyFrameYSize*/, 12, {F(20, 4, 8, 1000)}},
               {1u << 2, 104 /*FlyKeyFrameXPosition*/, 12, {FS(24, 4, 8, 1000)}},
               {1u << 3, 105 /*FlyKeyFrameYPosition*/, 12, {FS(28, 4, 8, 1000)}},
               {1u << 4, 106 /*FlyKeyFrameRotation*/, 12, {FS(32, 4, 8, 10)}},
               {1u << 5, 113 /*FlyKeyFrameBorderOuterWidth*/, 12, {F(36, 2, 8, 100)}},
               {1u << 6, 114 /*FlyKeyFrameBorderInnerWidth*/, 12, {F(38, 2, 8, 100)}},
               {1u << 7, 115 /*FlyKeyFrameBorderOuterSoftness*/, 8, {I(40, 1, 7, 1)}},
               {1u << 8, 116 /*FlyKeyFrameBorderInnerSoftness*/, 8, {I(41, 1, 7, 1)}},
               {1u << 9, 119 /*FlyKeyFrameBorderBevelSoftness*/, 8, {I(42, 1, 7, 1)}},
               {1u << 10, 118 /*FlyKeyFrameBorderBevelPosition*/, 8, {I(43, 1, 7, 1)}},
               {1u << 11, 117 /*FlyKeyFrameBorderOpacity*/, 8, {I(44, 1, 7, 1)}},
               {1u << 12, 110 /*FlyKeyFrameBorderHue*/, 12, {F(46, 2, 8, 10)}},
               {1u << 13, 111 /*FlyKeyFrameBorderSaturation*/, 12, {F(48, 2, 8, 1000)}},
               {1u << 14, 112 /*FlyKeyFrameBorderLuminescence*/, 12, {F(50, 2, 8, 1000)}},
               {1u << 15, 108 /*FlyKeyFrameShadowDirection*/, 12, {F(52, 2, 8, 10)}},
               {1u << 16, 109 /*FlyKeyFrameShadowAltitude*/, 8, {I(54, 1, 7, 1)}},
               {1u << 17, 120 /*FlyKeyFrameMaskTop*/, 12, {FS(56, 2, 8, 1000)}},
               {1u << 18, 121 /*FlyKeyFrameMaskBottom*/, 12, {FS(58, 2, 8, 1000)}},
               {1u << 19, 122 /*FlyKeyFrameMaskLeft*/, 12, {FS(60, 2, 8, 1000)}},
               {1u << 20, 123 /*FlyKeyFrameMaskRight*/, 12, {FS(62, 2, 8, 1000)}}});
    // Fly-key key frames and runs (1 A, 2 B, 3 full, 4 infinity at a position).
    Add(t, "SFKF", 12, 80 /*FlyKeySetKeyFrame*/, 8, {Block(8), Key(8), I(10, 1, 6, 2)});
    Add(t, "RFKF", 12, 81 /*FlyKeyResetKeyFrame*/, 8, {Block(8), Key(8), I(10, 1, 6, 2)});
    Add(t, "RFlK", 16, 84 /*FlyKeyRunToKeyFrame*/, 8, {Block(9), Key(9), I(12, 1, 6, 2)}, {Eq(12, 1)});
    Add(t, "RFlK", 16, 84 /*FlyKeyRunToKeyFrame*/, 8, {Block(9), Key(9), I(12, 1, 6, 2)}, {Eq(12, 2)});
    Add(t, "RFlK", 16, 82 /*FlyKeyRunToFull*/, 8, {Block(9), Key(9)}, {Eq(12, 3)});
    Add(t, "RFlK", 16, 86 /*FlyKeyRunToInfinity*/, 8, {Block(9), Key(9), I(13, 1, 6, 1)}, {Eq(12, 4), Bit(2)});

    // Downstream keyers.
    Add(t, "CDsF", 12, 150 /*DownstreamKeyFillInput*/, 8, {Block(8), I(10, 2, 6, 2)});
    Add(t, "CDsC", 12, 151 /*DownstreamKeyCutInput*/, 8, {Block(8), I(10, 2, 6, 2)});
    Add(t, "CDsT", 12, 155 /*DownstreamKeyTie*/, 8, {Block(8), I(9, 1, 5, 1)});
    Add(t, "CDsR", 12, 152 /*DownstreamKeyRate*/, 8, {Block(8), I(9, 1, 6, 2)});
    AddMasked(t, "CDsG", 20, 1, {}, {Block(9)},
              {{1, 164 /*DownstreamKeyPreMultiply*/, 8, {I(10, 1, 5, 1)}},
               {2, 156 /*DownstreamKeyClip*/, 12, {F(12, 2, 8, 1000)}},
               {4, 157 /*DownstreamKeyGain*/, 12, {F(14, 2, 8, 1000)}},
               {8, 163 /*DownstreamKeyInvert*/, 8, {I(16, 1, 5, 1)}}});
    AddMasked(t, "CDsM", 20, 1, {}, {Block(9)},
              {{1, 158 /*DownstreamKeyMaskEnable*/, 8, {I(10, 1, 5, 1)}},
               {2, 159 /*DownstreamKeyMaskTop*/, 12, {FS(12, 2, 8, 1000)}},
               {4, 160 /*DownstreamKeyMaskBottom*/, 12, {FS(14, 2, 8, 1000)}},
               {8, 161 /*DownstreamKeyMaskLeft*/, 12, {FS(16, 2, 8, 1000)}},
               {16, 162 /*DownstreamKeyMaskRight*/, 12, {FS(18, 2, 8, 1000)}}});
    Add(t, "CDsL", 12, 154 /*DownstreamKeyOnAir*/, 8, {Block(8), I(9, 1, 5, 1)});
    Add(t, "DDsA", 12, 153 /*DownstreamKeyAuto*/, 8, {Block(9)}, {Clear(1)});
    Add(t, "DDsA", 12, 442 /*DownstreamKeyAutoInDirection*/, 8, {Block(9), I(10, 1, 5, 1)}, {Bit(1)});

    // Media players: source (1 still, 2 clip), play, loop, beginning and frame.
    AddMasked(t, "MPSS", 16, 1, {}, {Index16(9)},
              {{1, 225 /*MediaPlayerSourceStill*/, 8, {}, {Eq(10, 1)}},
               {1, 73 /*MediaPlayerSourceClip*/, 8, {}, {Eq(10, 2)}},
               {2, 218 /*MediaPlayerSourceStillIndex*/, 8, {I(11, 1, 6, 2)}},
               {4, 219 /*MediaPlayerSourceClipIndex*/, 8, {I(12, 1, 6, 2)}}});
    AddMasked(t, "SCPS", 16, 1, {}, {Index16(9)},
              {{1, 222 /*MediaPlayerPlay*/, 8, {}, {Eq(10, 1)}},
               {1, 223 /*MediaPlayerPause*/, 8, {}, {Eq(10, 0)}},
               {2, 224 /*MediaPlayerLoop*/, 8, {I(11, 1, 6, 1)}},
               {4, 220 /*MediaPlayerGoToBeginning*/, 8, {}, {Eq(12, 1)}},
               {8, 221 /*MediaPlayerGoToFrame*/, 8, {I(14, 2, 6, 2)}}});

    // The Tessara compositor (the operations name none: the first one).
    AddMasked(t, "CSSc", 24, 1, {Eq(9, 0)}, {},
              {{1, 169 /*TessaraArtFillInput*/, 8, {I(10, 2, 4, 2)}},
               {2, 168 /*TessaraArtCutInput*/, 8, {I(12, 2, 4, 2)}},
               {4, 170 /*TessaraArtAbove*/, 8, {I(14, 1, 4, 1)}},
               {8, 171 /*TessaraArtPreMultiply*/, 8, {I(15, 1, 4, 1)}},
               {16, 172 /*TessaraArtClip*/, 8, {F(16, 2, 4, 1000)}},
               {32, 173 /*TessaraArtGain*/, 8, {F(18, 2, 4, 1000)}},
               {64, 174 /*TessaraArtInvert*/, 8, {I(20, 1, 4, 1)}}});
    AddMasked(t, "CSBd", 32, 2, {Eq(10, 0)}, {},
              {{1, 175 /*TessaraBorderEnable*/, 8, {I(11, 1, 4, 1)}},
               {2, 179 /*TessaraBorderBevel*/, 8, {I(12, 1, 4, 1)}},
               {4, 180 /*TessaraBorderOuterWidth*/, 8, {F(14, 2, 4, 100)}},
               {8, 181 /*TessaraBorderInnerWidth*/, 8, {F(16, 2, 4, 100)}},
               {16, 182 /*TessaraBorderOuterSoftness*/, 8, {I(18, 1, 4, 1)}},
               {32, 183 /*TessaraBorderInnerSoftness*/, 8, {I(19, 1, 4, 1)}},
               {64, 185 /*TessaraBorderBevelSoftness*/, 8, {I(20, 1, 4, 1)}},
               {128, 184 /*TessaraBorderBevelPosition*/, 8, {I(21, 1, 4, 1)}},
               {256, 176 /*TessaraBorderHue*/, 8, {F(22, 2, 4, 10)}},
               {512, 177 /*TessaraBorderSaturation*/, 8, {F(24, 2, 4, 1000)}},
               {1024, 178 /*TessaraBorderLuminescence*/, 8, {F(26, 2, 4, 1000)}},
               {2048, 186 /*TessaraShadowDirection*/, 8, {F(28, 2, 4, 10)}},
               {4096, 187 /*TessaraShadowAltitude*/, 8, {I(30, 1, 4, 1)}}});
    AddMasked(t, "CSBP", 32, 2, {Eq(10, 0)}, {I(11, 1, 4, 1)},
              {{1, 188 /*TessaraBoxEnable*/, 8, {I(12, 1, 5, 1)}},
               {2, 189 /*TessaraBoxInput*/, 8, {I(14, 2, 6, 2)}},
               {4, 190 /*TessaraBoxXPosition*/, 12, {FS(16, 2, 8, 100)}},
               {8, 191 /*TessaraBoxYPosition*/, 12, {FS(18, 2, 8, 100)}},
               {16, 192 /*TessaraBoxSize*/, 12, {F(20, 2, 8, 1000)}},
               {32, 193 /*TessaraBoxMaskEnable*/, 8, {I(22, 1, 5, 1)}},
               {64, 194 /*TessaraBoxMaskTop*/, 12, {FS(24, 2, 8, 1000)}},
               {128, 195 /*TessaraBoxMaskBottom*/, 12, {FS(26, 2, 8, 1000)}},
               {256, 196 /*TessaraBoxMaskLeft*/, 12, {FS(28, 2, 8, 1000)}},
               {512, 197 /*TessaraBoxMaskRight*/, 12, {FS(30, 2, 8, 1000)}}});

    // The Veltrix mixer: a source's levels and mix (1 off, 2 on, 4 audio follows video) in
    // hundredths of a dB, the master output and audio-follow-video.
    AddMasked(t, "CFSP", 56, 2, {}, {I(10, 2, 4, 2), I(16, 8, 8, 8)},
              {{1, 326 /*VeltrixAudioMixerInputSourceDelayFrames*/, 20, {I(24, 1, 16, 1)}},
               {2, 327 /*VeltrixAudioMixerInputSourceInputGain*/, 20, {FS(28, 4, 16, 100)}},
               {4, 328 /*VeltrixAudioMixerInputSourceStereoliserIntensity*/, 20, {F(32, 2, 16, 100)}},
               {8, 332 /*VeltrixAudioMixerInputSourceEqualiserEnabled*/, 20, {I(34, 1, 16, 1)}},
               {16, 333 /*VeltrixAudioMixerInputSourceEqualiserGain*/, 20, {FS(36, 4, 16, 100)}},
               {32, 342 /*VeltrixAudioMixerInputSourceDynamicsGain*/, 20, {FS(40, 4, 16, 100)}},
               {64, 329 /*VeltrixAudioMixerInputSourcePan*/, 20, {FS(44, 2, 16, 100)}},
               {128, 331 /*VeltrixAudioMixerInputSourceFaderGain*/, 20, {FS(48, 4, 16, 100)}},
               {256, 330 /*VeltrixAudioMixerInputSourceMixType*/, 20, {I(52, 1, 16, 2)}}});
    // A source's equaliser bands and dynamics (thresholds, ranges, ratios and times in hundredths).
    const std::vector<Move> source = {I(10, 2, 4, 2), I(16, 8, 8, 8)};
    std::vector<Move> band = source;
    band.push_back(I(24, 1, 16, 1));
    AddMasked(t, "CEBP", 40, 1, {}, band,
              {{1, 334 /*VeltrixAudioMixerInputSourceEqualiserBandEnabled*/, 20, {I(25, 1, 17, 1)}},
               {2, 335 /*VeltrixAudioMixerInputSourceEqualiserBandShape*/, 20, {I(26, 1, 18, 2)}},
               {4, 336 /*VeltrixAudioMixerInputSourceEqualiserBandRange*/, 20, {I(27, 1, 18, 2)}},
               {8, 337 /*VeltrixAudioMixerInputSourceEqualiserBandFrequency*/, 24, {I(28, 4, 20, 4)}},
               {16, 338 /*VeltrixAudioMixerInputSourceEqualiserBandGain*/, 24, {FS(32, 4, 20, 100)}},
               {32, 339 /*VeltrixAudioMixerInputSourceEqualiserBandQFactor*/, 24, {F(36, 2, 20, 100)}}});
    AddMasked(t, "RICE", 28, 1, {}, source,
              {{1, 341 /*VeltrixAudioMixerResetInputSourceEqualiser*/, 16, {}, {Eq(24, 1)}},
               {2, 340 /*VeltrixAudioMixerResetInputSourceEqualiserBand*/, 20, {I(25, 1, 16, 1)}}});
    AddMasked(t, "CIXP", 48, 1, {}, source,
              {{1, 343 /*VeltrixAudioMixerInputSourceExpanderEnabled*/, 20, {I(24, 1, 16, 1)}},
               {2, 344 /*VeltrixAudioMixerInputSourceExpanderGateModeEnabled*/, 20, {I(25, 1, 16, 1)}},
               {4, 345 /*VeltrixAudioMixerInputSourceExpanderThreshold*/, 20, {FS(28, 4, 16, 100)}},
               {8, 346 /*VeltrixAudioMixerInputSourceExpanderRange*/, 20, {F(32, 2, 16, 100)}},
               {16, 347 /*VeltrixAudioMixerInputSourceExpanderRatio*/, 20, {F(34, 2, 16, 100)}},
               {32, 348 /*VeltrixAudioMixerInputSourceExpanderAttack*/, 20, {F(36, 4, 16, 100)}},
               {64, 349 /*VeltrixAudioMixerInputSourceExpanderHold*/, 20, {F(40, 4, 16, 100)}},
               {128, 350 /*VeltrixAudioMixerInputSourceExpanderRelease*/, 20, {F(44, 4, 16, 100)}}});
    AddMasked(t, "CICP", 48, 1, {}, source,
              {{1, 351 /*VeltrixAudioMixerInputSourceCompressorEnabled*/, 20, {I(24, 1, 16, 1)}},
               {2, 352 /*VeltrixAudioMixerInputSourceCompressorThreshold*/, 20, {FS(28, 4, 16, 100)}},
               {4, 353 /*VeltrixAudioMixerInputSourceCompressorRatio*/, 20, {F(32, 2, 16, 100)}},
               {8, 354 /*VeltrixAudioMixerInputSourceCompressorAttack*/, 20, {F(36, 4, 16, 100)}},
               {16, 355 /*VeltrixAudioMixerInputSourceCompressorHold*/, 20, {F(40, 4, 16, 100)}},
               {32, 356 /*VeltrixAudioMixerInputSourceCompressorRelease*/, 20, {F(44, 4, 16, 100)}}});
    AddMasked(t, "CILP", 44, 1, {}, source,
              {{1, 357 /*VeltrixAudioMixerInputSourceLimiterEnabled*/, 20, {I(24, 1, 16, 1)}},
               {2, 358 /*VeltrixAudioMixerInputSourceLimiterThreshold*/, 20, {FS(28, 4, 16, 100)}},
               {4, 359 /*VeltrixAudioMixerInputSourceLimiterAttack*/, 20, {F(32, 4, 16, 100)}},
               {8, 360 /*VeltrixAudioMixerInputSourceLimiterHold*/, 20, {F(36, 4, 16, 100)}},
               {16, 361 /*VeltrixAudioMixerInputSourceLimiterRelease*/, 20, {F(40, 4, 16, 100)}}});
    Add(t, "RICD", 28, 362 /*VeltrixAudioMixerResetInputSourceDynamics*/, 20,
        {I(8, 2, 4, 2), I(16, 8, 8, 8), I(24, 2, 16, 2)});
    AddMasked(t, "CFIP", 16, 1, {}, {I(10, 2, 4, 2)},
              {{1, 325 /*VeltrixAudioMixerInputConfiguration*/, 8, {I(12, 1, 6, 2)}}});
    // The master output's bands and dynamics, and the headphones.
    AddMasked(t, "CMBP", 28, 1, {}, {I(9, 1, 4, 1)},
              {{1, 366 /*VeltrixAudioMixerMasterOutEqualiserBandEnabled*/, 8, {I(10, 1, 5, 1)}},
               {2, 367 /*VeltrixAudioMixerMasterOutEqualiserBandShape*/, 8, {I(11, 1, 6, 2)}},
               {4, 368 /*VeltrixAudioMixerMasterOutEqualiserBandRange*/, 8, {I(12, 1, 6, 2)}},
               {8, 369 /*VeltrixAudioMixerMasterOutEqualiserBandFrequency*/, 12, {I(16, 4, 8, 4)}},
               {16, 370 /*VeltrixAudioMixerMasterOutEqualiserBandGain*/, 12, {FS(20, 4, 8, 100)}},
               {32, 371 /*VeltrixAudioMixerMasterOutEqualiserBandQFactor*/, 12, {F(24, 2, 8, 100)}}});
    AddMasked(t, "RMOE", 12, 1, {}, {},
              {{1, 373 /*VeltrixAudioMixerResetMasterOutEqualiser*/, 4, {}, {Eq(9, 1)}},
               {2, 372 /*VeltrixAudioMixerResetMasterOutEqualiserBand*/, 8, {I(10, 1, 4, 1)}}});
    AddMasked(t, "CMCP", 32, 1, {}, {},
              {{1, 375 /*VeltrixAudioMixerMasterOutCompressorEnabled*/, 8, {I(9, 1, 4, 1)}},
               {2, 376 /*VeltrixAudioMixerMasterOutCompressorThreshold*/, 8, {FS(12, 4, 4, 100)}},
               {4, 377 /*VeltrixAudioMixerMasterOutCompressorRatio*/, 8, {F(16, 2, 4, 100)}},
               {8, 378 /*VeltrixAudioMixerMasterOutCompressorAttack*/, 8, {F(20, 4, 4, 100)}},
               {16, 379 /*VeltrixAudioMixerMasterOutCompressorHold*/, 8, {F(24, 4, 4, 100)}},
               {32, 380 /*VeltrixAudioMixerMasterOutCompressorRelease*/, 8, {F(28, 4, 4, 100)}}});
    AddMasked(t, "CMLP", 28, 1, {}, {},
              {{1, 381 /*VeltrixAudioMixerMasterOutLimiterEnabled*/, 8, {I(9, 1, 4, 1)}},
               {2, 382 /*VeltrixAudioMixerMasterOutLimiterThreshold*/, 8, {FS(12, 4, 4, 100)}},
               {4, 383 /*VeltrixAudioMixerMasterOutLimiterAttack*/, 8, {F(16, 4, 4, 100)}},
               {8, 384 /*VeltrixAudioMixerMasterOutLimiterHold*/, 8, {F(20, 4, 4, 100)}},
               {16, 385 /*VeltrixAudioMixerMasterOutLimiterRelease*/, 8, {F(24, 4, 4, 100)}}});
    Add(t, "RMOD", 12, 386 /*VeltrixAudioMixerResetMasterOutDynamics*/, 8, {I(8, 2, 4, 2)});
    AddMasked(t, "CFMH", 44, 1, {}, {},
              {{1, 388 /*VeltrixAudioMixerHeadphoneOutGain*/, 8, {FS(12, 4, 4, 100)}},
               {2, 389 /*VeltrixAudioMixerHeadphoneOutMasterGain*/, 8, {FS(16, 4, 4, 100)}},
               {8, 390 /*VeltrixAudioMixerHeadphoneOutTalkbackGain*/, 8, {FS(24, 4, 4, 100)}},
               {128, 391 /*VeltrixAudioMixerHeadphoneOutSidetoneGain*/, 8, {FS(40, 4, 4, 100)}}});
    AddMasked(t, "CFMP", 28, 1, {}, {},
              {{1, 364 /*VeltrixAudioMixerMasterOutEqualiserEnabled*/, 8, {I(9, 1, 4, 1)}},
               {2, 365 /*VeltrixAudioMixerMasterOutEqualiserGain*/, 8, {FS(12, 4, 4, 100)}},
               {4, 374 /*VeltrixAudioMixerMasterOutDynamicsGain*/, 8, {FS(16, 4, 4, 100)}},
               {8, 363 /*VeltrixAudioMixerMasterOutFaderGain*/, 8, {FS(20, 4, 4, 100)}},
               {16, 387 /*VeltrixAudioMixerMasterOutFollowFadeToBlackMixEffectBlock1*/, 8, {I(24, 1, 4, 1)}}});
    AddMasked(t, "CMPP", 12, 1, {}, {},
              {{1, 392 /*VeltrixAudioMixerAfvFollowTransition*/, 8, {I(9, 1, 4, 1)}}});

    // Peak levels: of a source, of the master output, of everything.
    Add(t, "RFIP", 28, 393 /*VeltrixAudioMixerInputSourceResetLevelPeaks*/, 20,
        {I(8, 2, 4, 2), I(16, 8, 8, 8), I(24, 2, 16, 2)});
    AddMasked(t, "RFLP", 12, 1, {}, {},
              {{1, 395 /*VeltrixAudioMixerResetAllLevelPeaks*/, 4, {}, {Eq(9, 1)}},
               {2, 394 /*VeltrixAudioMixerMasterOutResetLevelPeaks*/, 8, {I(10, 1, 4, 2)}}});

    // Still capture.
    Add(t, "Capt", 8, 440 /*CaptureStill*/, 4, {});

    // Macro pauses and waits for the operator.
    Add(t, "MSlp", 12, 7 /*MacroSleep*/, 8, {I(8, 4, 4, 4)});
    Add(t, "MAct", 12, 6 /*MacroUserWait*/, 4, {}, {Eq(10, 3)});
    return t;
}

const std::vector<Step>& Steps()
{
    static const std::vector<Step> steps = MakeSteps();
    return steps;
}

uint64_t GetBig(const Bytes& a, size_t at, size_t width)
{
    uint64_t v = 0;
    for (size_t i = 0; i < width && at + i < a.size(); ++i)
        v = v << 8 | a[at + i];
    return v;
}
void PutBig(Bytes& a, size_t at, size_t width, uint64_t v)
{
    for (size_t i = 0; i < width && at + i < a.size(); ++i)
        a[at + i] = uint8_t(v >> (8 * (width - 1 - i)));
}
uint64_t GetLittle(const uint8_t* r, size_t at, size_t width)
{
    uint64_t v = 0;
    for (size_t i = width; i-- > 0;)
        v = v << 8 | r[at + i];
    return v;
}
void PutLittle(Bytes& r, size_t at, size_t width, uint64_t v)
{
    for (size_t i = 0; i < width && at + i < r.size(); ++i)
        r[at + i] = uint8_t(v >> (8 * i));
}
int64_t SignExtend(uint64_t v, size_t width)
{
    const unsigned bits = unsigned(8 * width);
    if (bits >= 64)
        return int64_t(v);
    const uint64_t sign = uint64_t(1) << (bits - 1);
    return int64_t((v ^ sign) - sign);
}
uint8_t SwapStyle(uint8_t s)
{
    return s == 3 ? 4 : s == 4 ? 3 : s;
}

bool Holds(const Step& s, const Bytes& a)
{
    for (const Cond& c : s.conds) {
        const bool equal = (GetBig(a, c.at, c.width) & c.bits) == c.equals;
        if (equal == c.negate)
            return false;
    }
    return true;
}

} // namespace

Bytes SimMacroRecordOf(const Bytes& a)
{
    Bytes out;
    if (a.size() < 8 || AtomSize(a) != a.size())
        return out;
    const uint32_t code = AtomCode(a);
    for (const Step& s : Steps()) {
        if (FourCC(s.code) != code || a.size() != s.cmdSize || !Holds(s, a))
            continue;
        Bytes r(s.recSize, 0);
        PutLittle(r, 0, 2, s.recSize);
        PutLittle(r, 2, 2, s.op);
        for (const Move& m : s.moves) {
            const uint64_t v = GetBig(a, m.cmdAt, m.cmdWidth);
            switch (m.conv) {
            case Conv::Copy:
                PutLittle(r, m.recAt, m.recWidth, v);
                break;
            case Conv::Fixed: {
                const double x = double(m.cmdSigned ? SignExtend(v, m.cmdWidth) : int64_t(v)) / m.den;
                PutLittle(r, m.recAt, 4, uint32_t(int32_t(std::llround(x * 65536.0))));
                break;
            }
            case Conv::Style:
                PutLittle(r, m.recAt, 1, SwapStyle(uint8_t(v)));
                break;
            }
        }
        out.insert(out.end(), r.begin(), r.end());
    }
    return out;
}

std::vector<Bytes> SimMacroCommandsOf(const uint8_t* r, size_t size)
{
    std::vector<Bytes> out;
    if (size < 4)
        return out;
    const uint16_t id = uint16_t(GetLittle(r, 2, 2));
    if (id == 6 || id == 7)
        return out;
    std::set<uint32_t> codes; // one command per message that carries the setting
    for (const Step& s : Steps()) {
        if (s.op != id || size != s.recSize || !codes.insert(FourCC(s.code)).second)
            continue;
        Bytes a = MakeAtom(FourCC(s.code), s.cmdSize);
        for (const Cond& c : s.conds)
            if (!c.negate)
                PutBig(a, c.at, c.width, GetBig(a, c.at, c.width) | c.equals);
        for (const Move& m : s.moves) {
            const uint64_t v = GetLittle(r, m.recAt, m.recWidth);
            switch (m.conv) {
            case Conv::Copy:
                PutBig(a, m.cmdAt, m.cmdWidth, v);
                break;
            case Conv::Fixed: {
                const double x = double(int32_t(uint32_t(v))) / 65536.0 * m.den;
                PutBig(a, m.cmdAt, m.cmdWidth, uint64_t(std::llround(x)));
                break;
            }
            case Conv::Style:
                PutBig(a, m.cmdAt, 1, SwapStyle(uint8_t(v)));
                break;
            }
        }
        out.push_back(a);
    }
    return out;
}

std::vector<uint16_t> SimMacroOperations()
{
    std::vector<uint16_t> out;
    std::set<uint16_t> seen;
    for (const Step& s : Steps())
        if (seen.insert(s.op).second)
            out.push_back(s.op);
    return out;
}

bool SimMacroIsStep(const Bytes& a)
{
    static const std::set<std::string> kNotSteps = {
        // Macro control, requests, notifications, transfers and locks.
        "MAct", "MSRc", "MRCP", "CMPr", "TiRq", "Time", "DSTR", "SFLN", "FTSD", "FTSU",
        "FTDa", "FTFD", "FTUA", "FTAD", "LOCK", "PLCK", "InCm",
    };
    return a.size() >= 8 && !kNotSteps.count(CodeText(AtomCode(a)));
}

} // namespace sim
