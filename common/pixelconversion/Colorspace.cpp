// Transfer characteristic in its 8-bit (table) and 10-bit (polynomial) forms.
#include "Colorspace.h"

#include <cmath>
#include <cstring>

namespace Vyn {
namespace PixelConversion {

namespace {

// Copies the 64 bits unchanged into a double, so each constant is exact to its last bit; memcpy
// does this without breaking the aliasing rules.
double FromBits(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Pairs of equal doubles, built once on first use.
struct InverseConstants {
    double scale = FromBits(0x3f50040100401004ull);       // 1 / 1023
    double simpleInv = FromBits(0x3fb4cc54fb6d1a6eull);   // 4.5 * beta
    double inv4_5 = FromBits(0x3fcc71c71c71c71cull);      // 1 / 4.5
    double poly[6] = {FromBits(0x3f73edeaf92557f4ull), FromBits(0x3fbac2564060ebb2ull),
                      FromBits(0x3fe60084a4f81f47ull), FromBits(0x3fd3b37da0ceae64ull),
                      FromBits(0xbfc272e807fad553ull), FromBits(0x3fa42b76cb28e7e7ull)};
};

// Above simpleFwd the curve is alpha * p(linear) + minusAlphaMinus1, where the polynomial p stands
// in for the power function; poly[i] is the coefficient of the i-th power.
struct ForwardConstants {
    double simpleFwd = FromBits(0x3f927cbd51448945ull);   // beta
    double k4_5 = FromBits(0x4012000000000000ull);        // 4.5
    double alpha = FromBits(0x3ff196b844fbe3dcull);
    double minusAlphaMinus1 = FromBits(0xbfb96b844fbe3dc0ull);
    double poly[20] = {
        FromBits(0x3fb050d9d786aefeull), FromBits(0x401ee18dec2d5a0dull),
        FromBits(0xc064d5fe4d492c55ull), FromBits(0x40aa6dd79f51012aull),
        FromBits(0xc0e898b7de302713ull), FromBits(0x412097b38dd5b213ull),
        FromBits(0xc15079992e5016cbull), FromBits(0x4178831ee3d6f3c4ull),
        FromBits(0xc19bc07de09f126dull), FromBits(0x41b83214aca670b4ull),
        FromBits(0xc1d0605134c86cbcull), FromBits(0x41e1476d51885ce3ull),
        FromBits(0xc1ec6a512f243c7aull), FromBits(0x41f21d23d9546daaull),
        FromBits(0xc1f1b389a4c0426aull), FromBits(0x41e9fd9eb06b8bd7ull),
        FromBits(0xc1dbb836ce259062ull), FromBits(0x41c4426f2afa05e6ull),
        FromBits(0xc1a2242b09b3785bull), FromBits(0x416e011e39c5e87full)};
};

// The function-local static is initialised once, even when several threads make the first call
// together.
const InverseConstants& Inv()
{
    static const InverseConstants c;
    return c;
}
const ForwardConstants& Fwd()
{
    static const ForwardConstants c;
    return c;
}

}  // namespace

const Rec709OETF10ForwardTerms& Rec709OETF10ForwardConstants()
{
    static const Rec709OETF10ForwardTerms terms = [] {
        const ForwardConstants& k = Fwd();
        Rec709OETF10ForwardTerms t{k.simpleFwd, k.k4_5, k.alpha, k.minusAlphaMinus1, {}};
        for (int i = 0; i < 20; ++i) t.poly[i] = k.poly[i];
        return t;
    }();
    return terms;
}

double Rec709OETF10Inverse(double code)
{
    const InverseConstants& k = Inv();
    const double v = code * k.scale;
    // The threshold is about 0.0812, so codes up to 83 (83 / 1023 = 0.0811) take the straight
    // segment and 84 is the first whole code on the polynomial.
    if (v < k.simpleInv) return v * k.inv4_5;
    // NaN takes the polynomial branch, as the vector compare does.
    double l = k.poly[5];
    for (int i = 4; i >= 0; --i) l = l * v + k.poly[i];
    return l;
}

double Rec709OETF10Forward(double linear)
{
    const ForwardConstants& k = Fwd();
    double v;
    // The input is not clamped: negative light stays on the straight segment and gives a negative
    // code, and NaN fails the comparison and goes to the polynomial.
    if (linear < k.simpleFwd) {
        v = k.k4_5 * linear;
    } else {
        double p = k.poly[19];
        for (int i = 18; i >= 0; --i) p = p * linear + k.poly[i];
        v = p * k.alpha + k.minusAlphaMinus1;
    }
    // The result is an unrounded code; COLOURSPACE_CONV_BGRAv8 rounds it and limits it to the
    // signed 16-bit range.
    return v * 1023.0;
}

float Rec709OETF8ToLinear(int32_t code)
{
    if (code < 0) code = 0;
    if (code > 255) code = 255;
    return kRec709OETFToLinear8[code];
}

int32_t Rec709OETF8FromLinear(float linear)
{
    // Written so that NaN ends up at 0, as min/max lanes do.
    float x = linear > 0.0f ? linear : 0.0f;
    x = x < 1.0f ? x : 1.0f;
    x = x * float(kRec709OETFFromLinear8IdxMax);
    x = x > 0.0f ? x : 0.0f;
    x = x < 1279.0f ? x : 1279.0f;
    const int i = int(x);               // toward zero
    // x is at most 1279, so j stays within the table too. The tie rule relies on the default
    // floating-point rounding mode. For x = 10.25 or 10.5, j equals i and entry 10 is used alone;
    // for 10.75, j is 11 and the value is 0.75 * entry 11 + 0.25 * entry 10.
    const int j = int(std::nearbyint(x));  // ties to even
    float value;
    if (j == i) {
        value = kRec709OETFFromLinear8[i];
    } else {
        const float f = x - float(i);
        const float hi = f * kRec709OETFFromLinear8[j];
        const float lo = (1.0f - f) * kRec709OETFFromLinear8[i];
        value = hi + lo;
    }
    float r = std::nearbyint(value);
    // These limits are the signed 16-bit range, not 0..255; saturating to bytes is left to the
    // packers.
    if (r > 32767.0f) r = 32767.0f;
    if (r < -32768.0f) r = -32768.0f;
    return int32_t(r);
}

}  // namespace PixelConversion
}  // namespace Vyn
