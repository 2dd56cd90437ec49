#include "ColourVolumeParams.h"

#include "MediaLog.h"
#include "MediaMetaData.h"
#include "PlexaFrameMetadata.h"
#include "QTColourVolumeParams.h"

#include <boost/lexical_cast.hpp>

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

const wchar_t* const kKeys[10] = {
    L"MediaLib:DisplayPrimaryGreenX", L"MediaLib:DisplayPrimaryGreenY", L"MediaLib:DisplayPrimaryBlueX",
    L"MediaLib:DisplayPrimaryBlueY",  L"MediaLib:DisplayPrimaryRedX",   L"MediaLib:DisplayPrimaryRedY",
    L"MediaLib:DisplayWhitePointX",   L"MediaLib:DisplayWhitePointY",   L"MediaLib:MaxDisplayMasteringLuminance",
    L"MediaLib:MinDisplayMasteringLuminance",
};
const uint32_t kDefaults[10] = {8500, 39850, 6550, 2300, 35400, 14600, 15635, 16450, 10000000, 1};

template <typename T>
T readOrDefault(const MetaDataStore* store, int index)
{
    T fallback = T(kDefaults[index]);
    try {
        return store->getValue<T>(kKeys[index], fallback);
    } catch (const boost::bad_lexical_cast&) {
        logLine("ColourVolumeParams: metadata key %ls is not a number, default used", kKeys[index]);
        return fallback;
    }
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

void ColourVolumeParams::toMetaStore(MetaDataStore* store) const
{
    if (!store)
        return;
    const float chroma[8] = {greenX, greenY, blueX, blueY, redX, redY, whitePointX, whitePointY};
    for (int i = 0; i < 8; ++i) {
        // Truncated, then kept to 16 bits (1.5 stores 75000 as 9464).
        float scaled = chroma[i] * 50000.0f;
        uint16_t v = std::isnan(scaled) ? 0 : uint16_t(uint32_t(int64_t(std::trunc(scaled))));
        store->setValue<unsigned short>(kKeys[i], v);
    }
    store->setValue<unsigned int>(kKeys[8], luminanceUnits(maxLuminance));
    store->setValue<unsigned int>(kKeys[9], luminanceUnits(minLuminance));
}

void ColourVolumeParams::fromMetaStore(const MetaDataStore* store)
{
    if (!store)
        return;
    setDisplayPrimaryGreenX(readOrDefault<unsigned short>(store, 0));
    setDisplayPrimaryGreenY(readOrDefault<unsigned short>(store, 1));
    setDisplayPrimaryBlueX(readOrDefault<unsigned short>(store, 2));
    setDisplayPrimaryBlueY(readOrDefault<unsigned short>(store, 3));
    setDisplayPrimaryRedX(readOrDefault<unsigned short>(store, 4));
    setDisplayPrimaryRedY(readOrDefault<unsigned short>(store, 5));
    setDisplayWhitePointX(readOrDefault<unsigned short>(store, 6));
    setDisplayWhitePointY(readOrDefault<unsigned short>(store, 7));
    setMaxDisplayMasteringLuminance(readOrDefault<unsigned int>(store, 8));
    setMinDisplayMasteringLuminance(readOrDefault<unsigned int>(store, 9));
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
