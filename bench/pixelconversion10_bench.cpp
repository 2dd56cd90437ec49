// Frame conversion throughput back to "BGRA" ("2vuy", "v210", "ay10") beside swscale and memcpy.
#include "PixelConversionBench.h"

#include "ConvertFrom10Bit.h"
#include "ConvertFrom8Bit.h"

using namespace Vyn::PixelConversion;

// Passes PixelBench::Main a table of three conversions to BGRA, each row naming the function to
// time, its source and target formats and the swscale formats to set beside it. For v210 and ay10
// the swscale source is a planar 10-bit layout, not the packed one.
int main(int argc, char** argv)
{
    return PixelBench::Main(argc, argv,
                            {
                                {"2vuy_to_BGRA_HD", Convert_8YUV422_HD_To_8BGRA_FULL, kPixelFormat_2vuy,
                                 kPixelFormat_BGRA, AV_PIX_FMT_UYVY422, AV_PIX_FMT_BGRA},
                                {"v210_to_BGRA_HD", Convert_10YUV422_LE_HD_To_8BGRA_FULL, kPixelFormat_v210,
                                 kPixelFormat_BGRA, AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_BGRA},
                                {"ay10_to_BGRA_HD", Convert_10YUVA422_BE_SMPTE_HD_To_8BGRA_FULL, kPixelFormat_ay10,
                                 kPixelFormat_BGRA, AV_PIX_FMT_YUVA422P10LE, AV_PIX_FMT_BGRA},
                            });
}
