// HDR colour volume: defaults, the 24-byte big-endian movie payload, the parsed atom record and
// the capture card's frame metadata (a fake that carries only some items).
#include "ColourVolumeParams.h"
#include "PlexaFrameMetadata.h"
#include "QTColourVolumeParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

using namespace MediaLib;

namespace {

class FakeFrameMetadata final : public IPlexaVideoFrameMetadataExtensions {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetFloat(PlexaFrameMetadataID id, double* value) override
    {
        asked.push_back(id);
        auto it = items.find(id);
        if (it == items.end())
            return E_INVALIDARG;
        *value = it->second;
        return S_OK;
    }
    std::map<PlexaFrameMetadataID, double> items;
    std::vector<PlexaFrameMetadataID> asked;
};

std::vector<uint32_t> payloadWords(const ColourVolumeParams& p)
{
    unsigned long size = 0;
    std::unique_ptr<uint8_t[]> data(p.toMOVAtomData(&size));
    EXPECT_EQ(size, 24u);
    std::vector<uint32_t> words;
    for (int i = 0; i < 16; i += 2)
        words.push_back(uint32_t(data[i]) << 8 | data[i + 1]);
    for (int i = 16; i < 24; i += 4)
        words.push_back(uint32_t(data[i]) << 24 | uint32_t(data[i + 1]) << 16 | uint32_t(data[i + 2]) << 8 | data[i + 3]);
    return words;
}

} // namespace

TEST(ColourVolume, DefaultsAndPayload)
{
    ColourVolumeParams p;
    EXPECT_FLOAT_EQ(p.getDisplayPrimaryGreenX(), 0.17f);
    EXPECT_FLOAT_EQ(p.getDisplayWhitePointY(), 0.329f);
    EXPECT_FLOAT_EQ(p.getMinDisplayMasteringLuminance(), 0.0001f);
    EXPECT_EQ(payloadWords(p), (std::vector<uint32_t>{0x2134, 0x9BAA, 6550, 2300, 35400, 14600, 15635, 16450,
                                                      0x00989680, 0x00000001}));
    std::unique_ptr<uint8_t[]> noSize(p.toMOVAtomData(nullptr)); // size is optional
    EXPECT_NE(noSize, nullptr);
}

TEST(ColourVolume, PayloadClampsChromaticitiesAndCutsLuminances)
{
    struct Row {
        float value;
        uint32_t chroma;
    };
    const Row chroma[] = {{1.5f, 65535}, {-0.2f, 0}, {0.0f, 0}, {1.0f, 50000}, {1.31069f, 65534}, {NAN, 0}};
    for (const Row& r : chroma) {
        ColourVolumeParams p;
        p.redX = r.value;
        EXPECT_EQ(payloadWords(p)[4], r.chroma) << r.value;
    }
    ColourVolumeParams p;
    p.maxLuminance = 10000.0f;
    p.minLuminance = 0.0f;
    auto words = payloadWords(p);
    EXPECT_EQ(words[8], 100000000u);
    EXPECT_EQ(words[9], 0u);
    p.maxLuminance = 500000.0f; // 5e9 units: its low 32 bits
    EXPECT_EQ(payloadWords(p)[8], uint32_t(5000000000ull & 0xFFFFFFFF));
}

TEST(ColourVolume, AtomRecordRoundTrip)
{
    Vyn::QT::ColourVolumeParams atom; // the reader's defaults
    ColourVolumeParams p;
    p.fromMOVAtom(&atom);
    EXPECT_EQ(payloadWords(p), (std::vector<uint32_t>{8500, 39850, 6550, 2300, 35400, 14599, 15634, 16450,
                                                      10000000, 1}));
    atom.greenX = 0;
    atom.whitePointY = 65535;
    atom.maxLuminance = 4294967295u;
    atom.minLuminance = 50;
    p.fromMOVAtom(&atom);
    EXPECT_FLOAT_EQ(p.greenX, 0.0f);
    EXPECT_FLOAT_EQ(p.whitePointY, 65535 / 50000.0f);
    EXPECT_FLOAT_EQ(p.minLuminance, 0.005f);
    auto words = payloadWords(p);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[7], 65535u);
    EXPECT_EQ(words[9], 50u);
    p.fromMOVAtom(nullptr); // nothing happens
    EXPECT_FLOAT_EQ(p.minLuminance, 0.005f);
}

TEST(ColourVolume, FrameMetadataChangesOnlyTheItemsCarried)
{
    FakeFrameMetadata frame;
    frame.items[plexaFrameMetadataHDRMaxDisplayMasteringLuminance] = 4000.0;
    ColourVolumeParams p;
    ColourVolumeParams before = p;
    p.fromFrameMetadata(&frame);
    EXPECT_FLOAT_EQ(p.maxLuminance, 4000.0f);
    ColourVolumeParams expected = before;
    expected.maxLuminance = 4000.0f;
    EXPECT_TRUE(p == expected);
    EXPECT_EQ(frame.asked.size(), 10u);
    EXPECT_EQ(frame.asked.front(), plexaFrameMetadataHDRDisplayPrimariesGreenX);
    EXPECT_EQ(frame.asked.back(), plexaFrameMetadataHDRMinDisplayMasteringLuminance);

    frame.items[plexaFrameMetadataHDRDisplayPrimariesRedY] = 0.3;
    frame.items[plexaFrameMetadataHDRWhitePointX] = 0.32;
    p.fromFrameMetadata(&frame);
    EXPECT_FLOAT_EQ(p.redY, 0.3f);
    EXPECT_FLOAT_EQ(p.whitePointX, 0.32f);
    EXPECT_FLOAT_EQ(p.greenX, before.greenX);
    p.fromFrameMetadata(nullptr);
    EXPECT_FLOAT_EQ(p.redY, 0.3f);
}

TEST(ColourVolume, EqualityComparesEveryField)
{
    ColourVolumeParams a, b;
    EXPECT_TRUE(a == b);
    b.minLuminance = 0.0002f;
    EXPECT_TRUE(a != b);
    b = a;
    b.greenY = NAN;
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(b == b); // a NaN field is never equal
}
