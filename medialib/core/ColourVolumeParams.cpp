#include "ColourVolumeParams.h"

#include "PlexaFrameMetadata.h"
#include "QTColourVolumeParams.h"

#include <cmath>
#include <new>

namespace MediaLib {

namespace {

uint16_t chromaUnits(float v)
{
    float scaled = v * 50000.0f; // single precision, as the stored defaults need
    if (!(scaled > 0.0f))
        return 0; // negative and NaN
    if (scaled >= 65535.0f)
        return 65535;
    return uint16_t(scaled);
}

uint32_t luminanceUnits(float v)
{
    float scaled = std::trunc(v * 10000.0f);
    if (std::isnan(scaled))
        return 0;
    // Low 32 bits of the truncated value; out of the 64-bit range it saturates first.
    if (scaled >= 9.2e18f)
        return uint32_t(int64_t(INT64_MAX));
    if (scaled <= -9.2e18f)
        return uint32_t(int64_t(INT64_MIN));
    return uint32_t(int64_t(scaled));
}

void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}

void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

} // namespace

uint8_t* ColourVolumeParams::toMOVAtomData(unsigned long* size) const
{
    uint8_t* p = new (std::nothrow) uint8_t[24];
    if (!p)
        return nullptr;
    const float chroma[8] = {greenX, greenY, blueX, blueY, redX, redY, whitePointX, whitePointY};
    for (int i = 0; i < 8; ++i)
        put16(p + 2 * i, chromaUnits(chroma[i]));
    put32(p + 16, luminanceUnits(maxLuminance));
    put32(p + 20, luminanceUnits(minLuminance));
    if (size)
        *size = 24;
    return p;
}

void ColourVolumeParams::fromMOVAtom(const Vyn::QT::ColourVolumeParams* atom)
{
    if (!atom)
        return;
    setDisplayPrimaryGreenX(atom->greenX);
    setDisplayPrimaryGreenY(atom->greenY);
    setDisplayPrimaryBlueX(atom->blueX);
    setDisplayPrimaryBlueY(atom->blueY);
    setDisplayPrimaryRedX(atom->redX);
    setDisplayPrimaryRedY(atom->redY);
    setDisplayWhitePointX(atom->whitePointX);
    setDisplayWhitePointY(atom->whitePointY);
    setMaxDisplayMasteringLuminance(atom->maxLuminance);
    setMinDisplayMasteringLuminance(atom->minLuminance);
}

void ColourVolumeParams::fromFrameMetadata(IPlexaVideoFrameMetadataExtensions* metadata)
{
    if (!metadata)
        return;
    struct Item {
        PlexaFrameMetadataID id;
        float* field;
    };
    const Item items[] = {
        {plexaFrameMetadataHDRDisplayPrimariesGreenX, &greenX},
        {plexaFrameMetadataHDRDisplayPrimariesGreenY, &greenY},
        {plexaFrameMetadataHDRDisplayPrimariesBlueX, &blueX},
        {plexaFrameMetadataHDRDisplayPrimariesBlueY, &blueY},
        {plexaFrameMetadataHDRDisplayPrimariesRedX, &redX},
        {plexaFrameMetadataHDRDisplayPrimariesRedY, &redY},
        {plexaFrameMetadataHDRWhitePointX, &whitePointX},
        {plexaFrameMetadataHDRWhitePointY, &whitePointY},
        {plexaFrameMetadataHDRMaxDisplayMasteringLuminance, &maxLuminance},
        {plexaFrameMetadataHDRMinDisplayMasteringLuminance, &minLuminance},
    };
    for (const Item& item : items) {
        double value = 0;
        if (metadata->GetFloat(item.id, &value) >= 0)
            *item.field = float(value);
    }
}

} // namespace MediaLib
