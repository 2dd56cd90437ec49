// Mastering-display colour volume of HDR pictures: ten single-precision values, green, blue,
// red and white-point chromaticities, then maximum and minimum luminance (cd/m2). Defaults are
// the Rec.2020 primaries with a D65 white point, 1000 and 0.0001. Converts from the capture
// card's frame metadata and to and from the 24-byte big-endian movie payload and the parsed atom;
// the clip metadata store; integer units are 1/50000 for chromaticities and 1/10000 cd/m2 for
// luminances, computed in
// single precision and clamped (chromaticities) or cut to 32 bits (luminances).
#pragma once

#include <cstdint>

class IPlexaVideoFrameMetadataExtensions;

namespace MediaLib {
class MetaDataStore;
}

namespace Vyn {
namespace QT {
struct ColourVolumeParams;
}
} // namespace Vyn

namespace MediaLib {

struct ColourVolumeParams {
    float greenX = 0.170f, greenY = 0.797f;
    float blueX = 0.131f, blueY = 0.046f;
    float redX = 0.708f, redY = 0.292f;
    float whitePointX = 0.3127f, whitePointY = 0.3290f;
    float maxLuminance = 1000.0f;
    float minLuminance = 0.0001f;

    void setDisplayPrimaryGreenX(uint16_t v) { greenX = v / 50000.0f; }
    void setDisplayPrimaryGreenY(uint16_t v) { greenY = v / 50000.0f; }
    void setDisplayPrimaryBlueX(uint16_t v) { blueX = v / 50000.0f; }
    void setDisplayPrimaryBlueY(uint16_t v) { blueY = v / 50000.0f; }
    void setDisplayPrimaryRedX(uint16_t v) { redX = v / 50000.0f; }
    void setDisplayPrimaryRedY(uint16_t v) { redY = v / 50000.0f; }
    void setDisplayWhitePointX(uint16_t v) { whitePointX = v / 50000.0f; }
    void setDisplayWhitePointY(uint16_t v) { whitePointY = v / 50000.0f; }
    void setMaxDisplayMasteringLuminance(uint32_t v) { maxLuminance = float(v) / 10000.0f; }
    void setMinDisplayMasteringLuminance(uint32_t v) { minLuminance = float(v) / 10000.0f; }

    float getDisplayPrimaryGreenX() const { return greenX; }
    float getDisplayPrimaryGreenY() const { return greenY; }
    float getDisplayPrimaryBlueX() const { return blueX; }
    float getDisplayPrimaryBlueY() const { return blueY; }
    float getDisplayPrimaryRedX() const { return redX; }
    float getDisplayPrimaryRedY() const { return redY; }
    float getDisplayWhitePointX() const { return whitePointX; }
    float getDisplayWhitePointY() const { return whitePointY; }
    float getMaxDisplayMasteringLuminance() const { return maxLuminance; }
    float getMinDisplayMasteringLuminance() const { return minLuminance; }

    // A new 24-byte array (the caller frees it with delete[]); null when it cannot be had.
    uint8_t* toMOVAtomData(unsigned long* size) const;
    void fromMOVAtom(const Vyn::QT::ColourVolumeParams* atom);
    // The ten "MediaLib:" mastering-display keys. A stored text that is not a number gives that
    // key's default, with a log line.
    void toMetaStore(MetaDataStore* store) const;
    void fromMetaStore(const MetaDataStore* store);
    // Fields whose item the frame carries take its value; the others stay.
    void fromFrameMetadata(IPlexaVideoFrameMetadataExtensions* metadata);

    bool operator==(const ColourVolumeParams& o) const
    {
        return greenX == o.greenX && greenY == o.greenY && blueX == o.blueX && blueY == o.blueY
               && redX == o.redX && redY == o.redY && whitePointX == o.whitePointX
               && whitePointY == o.whitePointY && maxLuminance == o.maxLuminance
               && minLuminance == o.minLuminance;
    }
    bool operator!=(const ColourVolumeParams& o) const { return !(*this == o); }
};

} // namespace MediaLib
