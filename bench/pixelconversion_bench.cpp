// Frame conversion throughput of the "BGRA" converters beside swscale and memcpy of the frame.
// FFmpeg has "v210" only as a codec, not as a swscale format: "v210" is set beside yuv422p10le.
#include "PixelConversionBench.h"

#include "ConvertFrom8BGRA.h"

using namespace Vyn::PixelConversion;

int main(int argc, char** argv)
{
    return PixelBench::Main(argc, argv,
                            {
                                {"BGRA_to_2vuy_HD", Convert_8BGRA_FULL_To_8YUV422_HD, kPixelFormat_BGRA,
                                 kPixelFormat_2vuy, AV_PIX_FMT_BGRA, AV_PIX_FMT_UYVY422},
                                {"BGRA_to_ay10_HD", Convert_8BGRA_FULL_To_10YUVA422_BE_SMPTE_HD, kPixelFormat_BGRA,
                                 kPixelFormat_ay10, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV422P10LE},
                                {"BGRA_to_v210_HD", Convert_8BGRA_FULL_To_10YUV422_LE_HD, kPixelFormat_BGRA,
                                 kPixelFormat_v210, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV422P10LE},
                                {"BGRA_709_to_2vuy_2020", Convert_8BGRA_FULL_709_To_8YUV422_2020, kPixelFormat_BGRA,
                                 kPixelFormat_2vuy, AV_PIX_FMT_BGRA, AV_PIX_FMT_UYVY422},
                            });
}
