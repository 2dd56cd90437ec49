// Colour-space matrices and the Rec.709 / Rec.2020 transfer characteristic.
//
// Matrices are nine single-precision values, row-major: row i is output R, G, B; column j the
// weight of input R, G, B. The values are fixed constants (the computed ones are the results of
// building them from the chromaticities in Constants.h, which a unit test repeats).
#pragma once

#include <cstdint>

namespace Vyn {
namespace PixelConversion {

#define VYN_PC_MATRIX(NAME, a, b, c, d, e, f, g, h, i)                    \
    struct NAME {                                                         \
        static constexpr float values[9] = {a, b, c, d, e, f, g, h, i};   \
        static const float* get() { return values; }                      \
    };

// Literal matrices.
VYN_PC_MATRIX(RGB_601PAL_TO_709, 1.04420137f, -0.0440421812f, 1.5789341e-07f,
              -3.96083344e-08f, 0.999976814f, -8.30726776e-08f,
              4.0795392e-08f, 0.0117931329f, 0.987967014f)
VYN_PC_MATRIX(RGB_601NTSC_TO_709, 0.939704895f, 0.0501803607f, 0.010274183f,
              0.0177753679f, 0.965770543f, 0.0164310522f,
              -0.0016219283f, -0.0043696966f, 1.00575149f)
VYN_PC_MATRIX(RGB_709_TO_601PAL, 0.957669735f, 0.0421788432f, -1.49504828e-07f,
              3.79325797e-08f, 1.00002313f, 8.40864089e-08f,
              -3.99971434e-08f, -0.0119370474f, 1.01217949f)
VYN_PC_MATRIX(RGB_709_TO_601NTSC, 1.06519449f, -0.0553914532f, -0.00997648202f,
              -0.0196330752f, 1.03638709f, -0.0167309865f,
              0.00163248915f, 0.00441347156f, 0.994192541f)
// Computed matrices (XYZ_TO_RGB of the target times RGB_TO_XYZ of the source).
VYN_PC_MATRIX(RGB_601PAL_TO_2020, 0.655036926f, 0.302160949f, 0.0428023189f,
              0.0721405596f, 0.916631222f, 0.0112282932f,
              0.0171133745f, 0.0978534892f, 0.88503319f)
VYN_PC_MATRIX(RGB_601NTSC_TO_2020, 0.595254302f, 0.349313945f, 0.0554319173f,
              0.081243664f, 0.891503274f, 0.0272530261f,
              0.0155123444f, 0.0819116011f, 0.902576029f)
VYN_PC_MATRIX(RGB_709_TO_2020, 0.627403975f, 0.329283088f, 0.0433131158f,
              0.0690972805f, 0.919540346f, 0.0113622993f,
              0.0163914412f, 0.088013269f, 0.895595312f)
VYN_PC_MATRIX(RGB_2020_TO_601PAL, 1.58518839f, -0.515059471f, -0.0701289773f,
              -0.124550432f, 1.13289976f, -0.00834938884f,
              -0.0168809779f, -0.115299389f, 1.13218033f)
VYN_PC_MATRIX(RGB_2020_TO_601NTSC, 1.77613354f, -0.687820435f, -0.0883130133f,
              -0.161375523f, 1.18731546f, -0.0259397589f,
              -0.015880622f, -0.0959312022f, 1.11181211f)
VYN_PC_MATRIX(RGB_2020_TO_709, 1.66049087f, -0.58764106f, -0.0728499293f,
              -0.124550462f, 1.13289988f, -0.00834938511f,
              -0.0181507654f, -0.10057883f, 1.11872947f)
VYN_PC_MATRIX(RGB_601PAL_TO_XYZ, 0.430553883f, 0.341549784f, 0.178352326f,
              0.222004354f, 0.706654787f, 0.071340926f,
              0.0201822147f, 0.129553393f, 0.939322233f)
VYN_PC_MATRIX(RGB_601NTSC_TO_XYZ, 0.393520951f, 0.365258038f, 0.191676944f,
              0.212376386f, 0.701059818f, 0.0865637809f,
              0.0187390931f, 0.11193388f, 0.958384752f)
VYN_PC_MATRIX(RGB_709_TO_XYZ, 0.412390798f, 0.357584327f, 0.180480808f,
              0.212639019f, 0.715168655f, 0.0721923187f,
              0.0193308201f, 0.119194731f, 0.950532258f)
VYN_PC_MATRIX(RGB_2020_TO_XYZ, 0.636958063f, 0.144616902f, 0.168880969f,
              0.26270023f, 0.677998066f, 0.0593017191f,
              0.0f, 0.0280726869f, 1.06098509f)
VYN_PC_MATRIX(XYZ_TO_RGB_601PAL, 3.06336045f, -1.3933897f, -0.4758237f,
              -0.969243586f, 1.87596738f, 0.0415550768f,
              0.0678610578f, -0.228799284f, 1.06908953f)
VYN_PC_MATRIX(XYZ_TO_RGB_601NTSC, 3.50600314f, -1.73979056f, -0.544058204f,
              -1.06904769f, 1.97777915f, 0.0351714157f,
              0.0563065484f, -0.196975574f, 1.04995251f)
VYN_PC_MATRIX(XYZ_TO_RGB_709, 3.2409699f, -1.5373832f, -0.498610735f,
              -0.969243705f, 1.8759675f, 0.041555088f,
              0.0556300282f, -0.20397684f, 1.05697131f)
VYN_PC_MATRIX(XYZ_TO_RGB_2020, 1.71665132f, -0.35567081f, -0.253366262f,
              -0.666684449f, 1.6164813f, 0.0157685466f,
              0.0176398531f, -0.0427706018f, 0.942103088f)
#undef VYN_PC_MATRIX

#include "Rec709Tables.inc"

// Last index of kRec709OETFFromLinear8; used as a scale after conversion to float.
inline constexpr int32_t kRec709OETFFromLinear8IdxMax = 1279;

// The transfer characteristic. Bits 8: the two tables above are used directly by the
// colour-space components. Bits 10: polynomial forms on pairs of doubles.
template <int Bits, int VectorTypeFlag>
struct Rec709OETF;

template <int VectorTypeFlag>
struct Rec709OETF<8, VectorTypeFlag> {
    static constexpr int kBits = 8;
    // Code value (0..255 float lanes) to linear light.
    static float toLinear(int32_t code);
    // Linear light to a rounded code value: clamp to [0, 1], scale by 1279, interpolate the
    // table only when the scaled value rounds up (ties to even), round ties to even.
    static int32_t fromLinear(float linear);
};

struct Rec709OETF10Pair {
    double lane[2];
};

template <int VectorTypeFlag>
struct Rec709OETF<10, VectorTypeFlag> {
    static constexpr int kBits = 10;
    static Rec709OETF10Pair inverse(Rec709OETF10Pair codes);
    static Rec709OETF10Pair forward(Rec709OETF10Pair linear);
};

// The 10-bit polynomial transfer on one value (the pair forms apply it lane by lane).
double Rec709OETF10Inverse(double code);
double Rec709OETF10Forward(double linear);
// The forward polynomial's constants, for the vector form that computes the same steps.
struct Rec709OETF10ForwardTerms {
    double simple, k4_5, alpha, minusAlphaMinus1;
    double poly[20];
};
const Rec709OETF10ForwardTerms& Rec709OETF10ForwardConstants();
// The 8-bit forms on one value.
float Rec709OETF8ToLinear(int32_t code);
int32_t Rec709OETF8FromLinear(float linear);

template <int F>
inline float Rec709OETF<8, F>::toLinear(int32_t code)
{
    return Rec709OETF8ToLinear(code);
}
template <int F>
inline int32_t Rec709OETF<8, F>::fromLinear(float linear)
{
    return Rec709OETF8FromLinear(linear);
}
template <int F>
inline Rec709OETF10Pair Rec709OETF<10, F>::inverse(Rec709OETF10Pair c)
{
    return {{Rec709OETF10Inverse(c.lane[0]), Rec709OETF10Inverse(c.lane[1])}};
}
template <int F>
inline Rec709OETF10Pair Rec709OETF<10, F>::forward(Rec709OETF10Pair l)
{
    return {{Rec709OETF10Forward(l.lane[0]), Rec709OETF10Forward(l.lane[1])}};
}

// Rec.601 is the 625-line set for exactly 576 rows, the 525-line set for any other height.
inline bool UsesRec601PAL(uint32_t height) { return height == 576; }

}  // namespace PixelConversion
}  // namespace Vyn
