// Mastering-display colour volume of HDR pictures: ten single-precision values, green, blue,
// red and white-point chromaticities, then maximum and minimum luminance (cd/m2). Defaults are
// the Rec.2020 primaries with a D65 white point, 1000 and 0.0001.
#pragma once

namespace MediaLib {

struct ColourVolumeParams {
    float greenX = 0.170f, greenY = 0.797f;
    float blueX = 0.131f, blueY = 0.046f;
    float redX = 0.708f, redY = 0.292f;
    float whiteX = 0.3127f, whiteY = 0.3290f;
    float maxLuminance = 1000.0f;
    float minLuminance = 0.0001f;

    float getDisplayPrimaryGreenX() const { return greenX; }
    float getDisplayPrimaryGreenY() const { return greenY; }
    float getDisplayPrimaryBlueX() const { return blueX; }
    float getDisplayPrimaryBlueY() const { return blueY; }
    float getDisplayPrimaryRedX() const { return redX; }
    float getDisplayPrimaryRedY() const { return redY; }
    float getWhitePointX() const { return whiteX; }
    float getWhitePointY() const { return whiteY; }
    float getMaxDisplayMasteringLuminance() const { return maxLuminance; }
    float getMinDisplayMasteringLuminance() const { return minLuminance; }

    bool operator==(const ColourVolumeParams& o) const
    {
        return greenX == o.greenX && greenY == o.greenY && blueX == o.blueX && blueY == o.blueY
               && redX == o.redX && redY == o.redY && whiteX == o.whiteX && whiteY == o.whiteY
               && maxLuminance == o.maxLuminance && minLuminance == o.minLuminance;
    }
    bool operator!=(const ColourVolumeParams& o) const { return !(*this == o); }
};

} // namespace MediaLib
