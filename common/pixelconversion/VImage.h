// Our own versions of the few vImage conversion routines the converters hand whole frames to
// (8-bit ARGB to "2vuy", "v210" and 10-bit RGB words), with vImage's names and argument order,
// running on the block engine.
//
// Arithmetic (vImage leaves rounding and siting open): the full-range RGB to 4:2:2 arithmetic of
// the ComputerRange policies with PrecisionFlag 1 (Q15 rows, rounded shifts, chroma co-sited with
// the even pixel from the [1 2 1]-filtered pixel), with the coefficient rows taken from the
// record's matrix and pixel range; results are clamped to the record's limits. The 10-bit RGB
// words map 0..255 onto the given range with a rounded 16-bit fraction and write 0 into the two
// padding bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

typedef unsigned long vImagePixelCount;
typedef ssize_t vImage_Error;
typedef uint32_t vImage_Flags;

struct vImage_Buffer {
    void* data;
    vImagePixelCount height;
    vImagePixelCount width;
    size_t rowBytes;
};

struct vImage_YpCbCrPixelRange {
    int32_t Yp_bias;
    int32_t CbCr_bias;
    int32_t YpRangeMax;
    int32_t CbCrRangeMax;
    int32_t YpMax;
    int32_t YpMin;
    int32_t CbCrMax;
    int32_t CbCrMin;
};

struct vImage_ARGBToYpCbCrMatrix {
    float R_Yp;
    float G_Yp;
    float B_Yp;
    float R_Cb;
    float G_Cb;
    float B_Cb_R_Cr;
    float G_Cr;
    float B_Cr;
};

// Filled by vImageConvert_ARGBToYpCbCr_GenerateConversion; contents are private.
struct vImage_ARGBToYpCbCr {
    alignas(16) uint8_t opaque[128];
};

typedef uint32_t vImageARGBType;
typedef uint32_t vImageYpCbCrType;

enum : vImageARGBType { kvImageARGB8888 = 0 };
enum : vImageYpCbCrType {
    kvImage422CbYpCrYp8 = 1,
    kvImage422CrYpCbYpCbYpCbYpCrYpCrYp10 = 9,
};

enum : vImage_Error {
    kvImageNoError = 0,
    kvImageNullPointerArgument = -21772,
    kvImageInvalidParameter = -21773,
    kvImageBufferSizeMismatch = -21774,
    kvImageUnknownFlagsBit = -21775,
};

vImage_Error vImageConvert_ARGBToYpCbCr_GenerateConversion(const vImage_ARGBToYpCbCrMatrix* matrix,
                                                           const vImage_YpCbCrPixelRange* pixelRange,
                                                           vImage_ARGBToYpCbCr* outInfo,
                                                           vImageARGBType inARGBType,
                                                           vImageYpCbCrType outYpCbCrType,
                                                           vImage_Flags flags);

// permuteMap[i] is the source byte that supplies channel i of A, R, G, B.
vImage_Error vImageConvert_ARGB8888To422CbYpCrYp8(const vImage_Buffer* src, const vImage_Buffer* dest,
                                                  const vImage_ARGBToYpCbCr* info,
                                                  const uint8_t permuteMap[4], vImage_Flags flags);

vImage_Error vImageConvert_ARGB8888To422CrYpCbYpCbYpCbYpCrYpCrYp10(const vImage_Buffer* src,
                                                                   const vImage_Buffer* dest,
                                                                   const vImage_ARGBToYpCbCr* info,
                                                                   const uint8_t permuteMap[4],
                                                                   vImage_Flags flags);

// Writes big-endian words R bits 31..22, G 21..12, B 11..2, bits 1..0 zero.
vImage_Error vImageConvert_ARGB8888ToRGBA1010102(const vImage_Buffer* src, const vImage_Buffer* dest,
                                                 int32_t RGB101010RangeMin, int32_t RGB101010RangeMax,
                                                 const uint8_t permuteMap[4], vImage_Flags flags);
