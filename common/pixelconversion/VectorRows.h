// Vector kernels (SSE4.1 and AVX2, chosen by the dispatch level) for the converters that have a
// vector form, and the frame drivers that run them in bands. Every kernel computes exactly the
// scalar reference's fixed-point (or single-precision) arithmetic; rows need only 2-byte
// alignment; each driver returns false at the scalar level, writing nothing, so the caller runs
// the reference path instead.
//
// RGB to 4:2:2 Y'CbCr ("2vuy", "v210", "ay10"), one 32-bit lane per pixel:
//   Y  = clamp(((((qY . RGB) << dotShift) + round) >> shift) + yOffset, yMin, yMax)
//   C  = clamp(((((qC . F) << dotShift) + round) >> shift) + cOffset, cMin, cMax), Cb on the even
//        pixel of a pair and Cr on the odd one, F = avg(p(2k), avg(p(2k-1), p(2k+1))) per channel
//        with avg(a, b) = (a + b + 1) >> 1; the left neighbour of a row's first pixel is itself
//   A  = clamp(((alphaScale * A + alphaRound) >> 16) + 64, 0, 1023)   ("ay10" only)
// From 10-bit RGB words the products take the channels less black, and the filter's averages
// are of those values.
// Pixels past the width up to the output group (2 or 6 pixels) are zero, as the block engine's
// zero-filled last block gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Acceleration.h"

namespace Vyn {
namespace PixelConversion {

inline constexpr int8_t kYCWords16 = 16;
struct YCRowParams {
    int32_t q[3][3];  // rows Y, Cb, Cr; columns R, G, B; each within 16 bits
    int32_t dotShift;  // the dot products are multiplied by 1 << dotShift before rounding
    int32_t round;
    int32_t shift;
    int32_t yOffset, cOffset;
    int32_t yMin, yMax, cMin, cMax;
    int32_t alphaScale, alphaRound;
    uint8_t r, g, b, a;  // byte of each channel within a 4-byte source pixel
    uint8_t pixelBytes = 4;  // 3: "RGB3" rows, taken as R, G, B, 255 (bytes 0..3)
    // 10-bit RGB words instead of bytes (the UnpackRGB10Word layouts 0, 1, 2; -1: bytes), with
    // black subtracted from each channel before the products ("2vuy" and "v210" only).
    int8_t words10 = -1;  // kYCWords16: rows of little-endian 16-bit B, G, R, A instead
    int32_t black = 0;
    // With pixelBytes 3 and words10 1: "RGB3" rows, each channel taken to 10 bits as
    // floor((v * 262912 + 32768) / 65536) (BGRAv8_RESCALE 8 to 10 bits full range).
};

enum class YCOutput {
    k2vuy,       // bytes C, Y per pixel ("2vuy": Cb Y0 Cr Y1)
    kSamples16,  // 16-bit words C, Y per pixel, the "v210" sample order
    kAy10,       // big-endian word A << 20 | C << 10 | Y per pixel
    kAy10Exact,  // the same, only the width's own pixels written (a row of 4 x width bytes)
};

// Converts a frame with the kernels of the active level, in bands. False at the scalar level
// (nothing written): the caller then runs the reference path.
// readablePixels: source pixels per row when more than the width are real (the neighbours of
// the last pixels come from them, not from zeros).
bool ConvertFrameToYC(YCOutput output, const YCRowParams& params, uint32_t width, uint32_t height,
                      void* destination, int32_t destinationRowBytes, const void* source,
                      int32_t sourceRowBytes, uint32_t readablePixels = 0);

// 4:2:2 studio Y'CbCr of 8 ("2vuy") or 10 bits ("v210") to 8-bit full-range RGB with alpha 255,
// the arithmetic of UYVY444v8_TO_RGBv4 (studio policy, OutBits = InBits) and the studio-to-full
// rescale, one lane per pixel. Chroma: the even pixel of pair k takes the pair's Cb and Cr, the odd
// one the rounded-up mean of pairs k and k + 1 when pair k + 1 is below limitPairs, else its own.
struct YUVRowParams {
    int32_t ky, kyB;                                   // luma weights ("ay10" only)
    int32_t rCr, gCb, gCr, bCb;                        // the policy's chroma weights
    uint32_t limitPairs;                               // pairs that may serve as a right neighbour
    int32_t rescaleMul, rescaleSub, rescaleRound, rescaleShift;  // ((c - sub) * mul + round) >> shift
    uint8_t rShift, gShift, bShift, aShift;            // bit of each byte in the output word
    // Other outputs (pack not kBytes): studio RGB (10 bits from "v210"; from "2vuy" 10 bits
    // without a rescale, else 8), the rescale to full range of outBits, then the packer.
    uint8_t outBits;
    enum Rescale : uint8_t { kRescaleNone, kRescaleFull } rescale;
    enum Pack : uint8_t { kBytes, kR210, kR10KLE, kR10KBE, kR10A, kRGB3 } pack;
};

// "ay10" to "BGRA" (YUVA_TO_BGRAv8, computer policy, PrecisionFlag 0, interpolated chroma):
// y = 2 (Y - 64) + 1, u = 2 (Cb - 512) + 1, v = 2 (Cr - 512) + 1 (each code as the middle of the
// span the upload floors onto it), one sum per colour rounded to nearest, clamped to 0..255;
// alpha min(255, ((2 (clamp(A, 64, 940) - 64) + 1) x 38267 + 2^17) >> 18).
// The right-neighbour limit is every pair of the row, a partial last one included.
//
// The source: "2vuy", "v210" or "ay10" rows. False at the scalar level (nothing written).
enum class YUVSource { k2vuy, kV210, kAy10 };
bool ConvertFrameFromYUV(YUVSource source, const YUVRowParams& params, uint32_t width, uint32_t height,
                         void* destination, int32_t destinationRowBytes, const void* source_,
                         int32_t sourceRowBytes);

// The 8-bit colour-space stage (COLOURSPACE_CONV_BGRAv8 on the Rec.709 tables) in 32-bit float
// lanes with the scalar form's operation order, table lookups and rounding, optionally after the
// studio-to-full and before the full-to-studio range steps (KEEPALPHA forms). The source is
// "BGRA"; the result goes out as BGRA or RGBA bytes (alpha kept), or on through a YC kernel.
struct ColourSpaceRowParams {
    const float* matrix;  // rows R, G, B of output; columns R, G, B of input
    bool studioIn;
    bool studioOut;
    bool rgbaOut;
    // The RGBv4 form (COLOURSPACE_CONV_RGBv4): (B m2 + G m1) + R m0 instead of B m2 + (G m1 + R m0);
    // with lerp, the 4:2:2 chains' re-encoding (Rec709OETF8Lerp) instead of the table rule.
    bool rgbv4Order;
    bool lerp;
    uint8_t srcB = 0, srcG = 1, srcR = 2, srcA = 3;  // byte of each channel within a source pixel
    // ConvertFrame2vuyColourSpace only: the 4:2:2 source, or the re-encoded output, is "YUY2".
    bool yuy2In = false, yuy2Out = false;
};
// "2vuy" decoded (YUVRowParams, BGRA bytes), through the colour-space stage, then packed as BGRA or
// RGBA bytes (yc null) or encoded again to "2vuy" (yc). Re-encoding decodes the zero pixel after
// an odd width too, as the chain's last block does.
// With from kV210 the source is "v210" rows, and yc encodes to "v210" again.
bool ConvertFrame2vuyColourSpace(const YUVRowParams& decode, const ColourSpaceRowParams& params,
                                 const YCRowParams* yc, uint32_t width, uint32_t height, void* destination,
                                 int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes,
                                 YUVSource from);
// yc: null for RGB bytes, else the "2vuy" stage that follows (its source bytes B, G, R, A).
bool ConvertFrameColourSpace(const ColourSpaceRowParams& params, const YCRowParams* yc, uint32_t width,
                             uint32_t height, void* destination, int32_t destinationRowBytes, const void* source,
                             int32_t sourceRowBytes);

// Per-pixel conversions of 4-byte RGB pixels, the scalar chains' arithmetic lane by lane:
enum class PixelOp {
    kARGB,             // A, R, G, B bytes
    kARGBStudio,       // full to studio range (colour), then A, R, G, B
    kBGRAStudio,       // full to studio range (colour), then B, G, R, A
    kBGRAFromStudio,   // studio to full range (colour), then B, G, R, A
    kRGBAFromStudio,   // studio to full range (colour), then R, G, B, A
    kRGBX,             // R, G, B, 255
    kBGRA,             // B, G, R, A
    kBGRX,             // B, G, R, 255
    kXRGB,             // 255, R, G, B
    kR10BStudio,       // "R10b": 10-bit studio, big-endian R << 22 | G << 12 | B << 2
    kR10BFull,         // "R10B"
    kR210Studio,       // "r210": 10-bit studio, big-endian R << 20 | G << 10 | B
    kR210Full,         // "R210": c << 2
    kR10LStudio,       // "R10l": 10-bit studio, little-endian R << 22 | G << 12 | B << 2
    kR10LFull,         // "R10L"
    kR10AFull,         // "R10A": big-endian, alpha bits 3
    kR10BRange,        // big-endian R10 word, min + ((c mul + 32768) >> 16) (the platform routine)
    kA04LStudio,       // "A04l": studio, four little-endian 16-bit words B, G, R, A
    kA04LFull,         // "A04L": v << 2 on all four
    kRGB3,             // R, G, B bytes
};
// "BGRA" to the 12-bit RGB layouts: 8 pixels' 24 samples R, G, B, ... as one least-significant-
// bit-first stream in nine 32-bit words (little-endian "R12L"/"R12l", big-endian "R12B"); samples
// are c << 4, or the studio ((16c x 56284 + 32768) >> 16) + 256, kept to 12 bits. A partial last
// group is packed from zero pixels, as the block engine does.
bool ConvertFrameToR12(bool studio, bool bigEndian, uint32_t width, uint32_t height, void* destination,
                       int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes);
// "b64a" (big-endian A, R, G, B words) to the 12-bit RGB layouts, each word to
// min(4095, (v + 8) >> 4).
bool ConvertFrameB64AToR12(bool bigEndian, uint32_t width, uint32_t height, void* destination,
                           int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes);

struct PixelOpParams {
    uint8_t r, g, b, a;  // byte of each channel within a source pixel
    int32_t min, mul;    // kR10BRange only
    uint8_t pixelBytes = 4;  // 3: "RGB3" pixels, taken as R, G, B, 255 (bytes 0..3)
};
bool ConvertFramePixels(PixelOp op, const PixelOpParams& params, uint32_t width, uint32_t height,
                        void* destination, int32_t destinationRowBytes, const void* source,
                        int32_t sourceRowBytes);

// The 10-bit RGB words ("R10B"/"R10b", "R10L"/"R10l", "R210"/"r210") through up to two 10-bit
// range or depth stages to an 8-bit or 10-bit RGB layout, the scalar chains' steps lane by lane.
enum class RGB10Layout : uint8_t { kR10KBE = 0, kR10KLE = 1, kR210 = 2 };
enum class RGB10Stage : uint8_t {
    kNone,
    kTo8,        // min(0x3fff, (v + 2) >> 2)
    kStudio8,    // ((clamp(v, 64, 940) - 64) * 19077 + 32768) >> 16
    kToStudio,   // clamp(((v * 56119) >> 16) + 64, 0, 1023)
    kToFull,     // min(1023, (2 (clamp(v, 64, 940) - 64) * 38267) >> 16)
};
enum class RGB10Pack : uint8_t { kARGB, kBGRA, kRGBA, kR210, kR10KLE, kR10KBE, kR10A, kRGB3 };
struct RGB10Params {
    RGB10Layout layout;
    RGB10Stage stage[2];
    RGB10Pack pack;
    // With cs: the 8-bit result (pack kBGRA, alpha 255) then goes through the colour-space stage.
    const ColourSpaceRowParams* cs = nullptr;
};
bool ConvertFrameRGB10(const RGB10Params& params, uint32_t width, uint32_t height, void* destination,
                       int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes);

// Pixel by pixel between 4-byte and 8-byte layouts: "b64a" to "BGRA" (each word to
// min(255, (v + 128) >> 8)), and "r210" to "l64a" with every lane shifted up by 6 bits (alpha
// 65535 << 6 kept to 16 bits). False at the scalar level (nothing written).
enum class WidePixelOp { kB64AToBGRA, kR210ToL64AShift6 };
bool ConvertFrameWidePixels(WidePixelOp op, uint32_t width, uint32_t height, void* destination,
                            int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes);

// Rows of little-endian 16-bit B, G, R, A values (12 bits, the unpacked "R12B"/"R12L"/"R12l")
// pixel by pixel to 8-bit bytes or 16-bit words, every lane alike:
//   full 8 bits:    min(255, (v + 8) >> 4), as BGRA, RGBA or ARGB bytes
//   studio 8 bits:  ((clamp(v, 256, 3760) - 256) * 4769 + 32768) >> 16, as BGRA or RGBA bytes
//   full 16 bits:   (v << 4) mod 65536 as "l64a" (little-endian A, R, G, B)
//   studio 16 bits: (((clamp(v, 256, 3760) - 256) * 76590 + 32768) >> 16) << 4 mod 65536 as
//                   "b64a" (big-endian A, R, G, B)
// False at the scalar level (nothing written).
enum class Wide16Op { kFull8BGRA, kFull8RGBA, kFull8ARGB, kStudio8BGRA, kStudio8RGBA, kFull16L64A, kStudio16B64A };
bool ConvertFrameFrom16BGRA(Wide16Op op, uint32_t width, uint32_t height, void* destination,
                            int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes);

// "A04L"/"A04l" (little-endian 16-bit B, G, R, A) through the 10-bit colour-space stage
// (COLOURSPACE_CONV_BGRAv8 on the polynomial transfer), with the 10-bit studio-to-full step
// before it and the full-to-studio step after it when asked, to the 10-bit RGB words (pack
// kR10KLE, kR10KBE or kR210). The forward polynomial runs in double-precision vector lanes with
// the scalar form's steps; the inverse is a table of the scalar form's values.
struct A04ColourSpaceParams {
    const float* matrix;
    bool studioIn, studioOut;
    RGB10Pack pack;
    // When set: the codes (no full-to-studio step) through the RGB-to-Y'CbCr stage to "v210"
    // instead, zeros after the width up to the last group.
    const YCRowParams* v210 = nullptr;
};
bool ConvertFrameA04ColourSpace(const A04ColourSpaceParams& params, uint32_t width, uint32_t height,
                                void* destination, int32_t destinationRowBytes, const void* source,
                                int32_t sourceRowBytes);

// 4:2:2 re-packing without arithmetic beyond the bit depth: "2vuy" to "v210" (samples times 4,
// zeros after the width up to the last group), "v210" to "2vuy" (min(255, (v + 2) >> 2), whole
// pairs), "2vuy" to "ay10" (opaque, one word per pixel of the width) and "2vuy" to "YUY2" or
// back (bytes swapped in pairs; 2 x width bytes read, whole pixel pairs written). False at the
// scalar level (nothing written).
// "v212"/"v216" to "v210": every little-endian 16-bit sample to min(1023, (s + 32) >> 6), zeros
// after the width up to the last group.
enum class YUVRepack { k2vuyToV210, kV210To2vuy, k2vuyToAy10, kSwap16, kV216ToV210 };
bool ConvertFrameYUVRepack(YUVRepack kind, uint32_t width, uint32_t height, void* destination,
                           int32_t destinationRowBytes, const void* source, int32_t sourceRowBytes);

}  // namespace PixelConversion
}  // namespace Vyn
