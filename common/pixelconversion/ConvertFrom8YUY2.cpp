// Converters from "YUY2" (8-bit Y'CbCr 4:2:2, bytes Y0, Cb, Y1, Cr).
#include "ConvertFrom8Bit.h"

#include <cstring>

#include "Components8.h"
#include "VectorPaths.h"

namespace Vyn {
namespace PixelConversion {

namespace {

// Turns YUY2 into 2vuy in two ways: a plain byte swap that leaves the colours alone, and an SD to
// HD conversion that decodes, changes primaries and re-encodes. Both offer the frame to a fast
// routine first and do the work in portable code if it declines. The conversion entries list both
// converters, but the chain variants describe just the second, as the swap is not built from a
// chain.
constexpr Colorspace U = kColorspace_Unspecified;

// Only the primaries matrix is left open, because PAL and NTSC sources share the 601 decode and
// differ in primaries alone.
template <class Primaries>
using SDToHD = ColourspaceTo422<UNPACK_YUY2_TO_UYVY444v8_T, StudioRange601, Primaries, FullRange709<8>,
                                PACK_UYVYv8_TO_UYVY>;

}  // namespace

// Swaps the two bytes of every 16-bit unit; 2 x width bytes are read per row and whole pairs
// written (a partial last pair gets zero bytes where the source has none).
void Convert_8YUY422_To_8YUV422(uint32_t width, uint32_t height, void* destination, uint32_t destinationRowBytes,
                                const void* source, uint32_t sourceRowBytes)
{
    // Strides travel as unsigned but carry a sign, so they are cast back here; a bottom-up frame
    // has a negative one.
    if (ConvertFrameYUVRepack(YUVRepack::kSwap16, width, height, destination, int32_t(destinationRowBytes), source,
                              int32_t(sourceRowBytes)))
        return;
    // Height is tested as a signed value: a negative height passed through the unsigned parameter
    // would otherwise loop billions of times.
    if (int32_t(height) <= 0 || width == 0) return;
    // Eight pixels fill 16 bytes. For width 13 there is one group and 5 pixels left: tailIn is 10
    // bytes, and tailOut is 4 * 3 = 12, because the odd pixel still takes a whole 4-byte pair.
    const uint32_t groups = width / 8;
    const uint32_t tailIn = 2 * (width % 8);
    const uint32_t tailOut = 4 * ((width % 8 + 1) / 2);
    for (uint32_t r = 0; r < height; ++r) {
        // The product is formed in 64 bits, so large frames do not overflow and a negative stride
        // steps backwards.
        const uint8_t* s = static_cast<const uint8_t*>(source) + int64_t(r) * int32_t(sourceRowBytes);
        uint8_t* d = static_cast<uint8_t*>(destination) + int64_t(r) * int32_t(destinationRowBytes);
        for (uint32_t g = 0; g < groups; ++g)
            for (int i = 0; i < 16; i += 2) {
                // Both bytes are read before either is written, which keeps this loop correct when
                // source and destination are the same buffer.
                const uint8_t a = s[16 * g + i], b = s[16 * g + i + 1];
                d[16 * g + i] = b;
                d[16 * g + i + 1] = a;
            }
        // The tail goes through a zeroed local block so the source is not read past 2 x width
        // bytes. At width 5 the last output pair is Cb, Y, 0, 0.
        if (tailIn) {
            uint8_t in[16] = {}, out[16];
            std::memcpy(in, s + 16 * groups, tailIn);
            for (int i = 0; i < 16; i += 2) {
                out[i] = in[i + 1];
                out[i + 1] = in[i];
            }
            std::memcpy(d + 16 * groups, out, tailOut);
        }
    }
}

void Convert_8YUY422_SD_To_8YUV422_HD(uint32_t width, uint32_t height, void* destination,
                                      uint32_t destinationRowBytes, const void* source, uint32_t sourceRowBytes)
{
    if (UsesRec601PAL(height)) {
        if (!VectorPath<SDToHD<RGB_601PAL_TO_709>>::run(width, height, destination, destinationRowBytes, source,
                                                        sourceRowBytes))
            RunChain8<8, SDToHD<RGB_601PAL_TO_709>>(width, height, destination, destinationRowBytes, source,
                                                    sourceRowBytes);
    } else if (!VectorPath<SDToHD<RGB_601NTSC_TO_709>>::run(width, height, destination, destinationRowBytes, source,
                                                            sourceRowBytes)) {
        RunChain8<8, SDToHD<RGB_601NTSC_TO_709>>(width, height, destination, destinationRowBytes, source, sourceRowBytes);
    }
}

namespace {

// The two rows share their formats and differ in colour spaces: unspecified on both sides selects
// the swap, 0 to 1 the SD to HD conversion.
const ConversionEntry kEntries[] = {
    {kPixelFormat_YUY2, U, kPixelFormat_2vuy, U, &Convert_8YUY422_To_8YUV422, "Convert_8YUY422_To_8YUV422"},
    {kPixelFormat_YUY2, 0, kPixelFormat_2vuy, 1, &Convert_8YUY422_SD_To_8YUV422_HD, "Convert_8YUY422_SD_To_8YUV422_HD"},
};

const ChainVariant kVariants[] = {
    {"Convert_8YUY422_SD_To_8YUV422_HD", &Convert_8YUY422_SD_To_8YUV422_HD, kPixelFormat_YUY2, kPixelFormat_2vuy, 8, 576,
     &ApplyWithWidth<8, SDToHD<RGB_601PAL_TO_709>, 3>, &ApplyWithWidth<8, SDToHD<RGB_601PAL_TO_709>, 7>},
    {"Convert_8YUY422_SD_To_8YUV422_HD", &Convert_8YUY422_SD_To_8YUV422_HD, kPixelFormat_YUY2, kPixelFormat_2vuy, 8, 480,
     &ApplyWithWidth<8, SDToHD<RGB_601NTSC_TO_709>, 3>, &ApplyWithWidth<8, SDToHD<RGB_601NTSC_TO_709>, 7>},
};

}  // namespace

ConversionEntrySpan ConversionsFrom8YUY2() { return {kEntries, sizeof kEntries / sizeof kEntries[0]}; }
ChainVariantSpan ChainsFrom8YUY2() { return {kVariants, sizeof kVariants / sizeof kVariants[0]}; }

}  // namespace PixelConversion
}  // namespace Vyn
