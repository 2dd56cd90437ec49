// The movie container's parsed mastering-display atom ('mdcv'): eight chromaticities in steps of
// 1/50000, then maximum and minimum luminance in steps of 1/10000 cd/m2, native byte order.
// The movie reader fills it.
#pragma once

#include <cstdint>

namespace Vyn {
namespace QT {

struct ColourVolumeParams {
    uint16_t greenX = 8500, greenY = 39850;
    uint16_t blueX = 6550, blueY = 2300;
    uint16_t redX = 35400, redY = 14599;
    uint16_t whitePointX = 15634, whitePointY = 16450;
    uint32_t maxLuminance = 10000000;
    uint32_t minLuminance = 1;
};

} // namespace QT
} // namespace Vyn
