// HDR colour volume: defaults, the 24-byte big-endian movie payload, the parsed atom record and
// the capture card's frame metadata (a fake that carries only some items).
#include "ColourVolumeParams.h"
#include "MediaLog.h"
#include "MediaMetaData.h"
#include "PlexaFrameMetadata.h"
#include "QTColourVolumeParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <boost/lexical_cast.hpp>

#include <map>
#include <memory>

using namespace MediaLib;

namespace {

// Stands in for the capture card's frame. Only GetFloat can answer; the other getters fail, so
// code that relied on one of them would get no value.
class FakeFrameMetadata final : public IPlexaVideoFrameMetadataExtensions {
public:
    // COM requires the out pointer to be null when the interface is refused.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // No reference count is kept. The object lives on the test's stack, so Release must never
    // delete it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetInt(PlexaFrameMetadataID, int64_t*) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE GetFlag(PlexaFrameMetadataID, bool*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetString(PlexaFrameMetadataID, CFStringRef*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBytes(PlexaFrameMetadataID, void*, uint32_t*) override { return E_NOTIMPL; }
    // Each request is recorded before the lookup, so ids that the frame does not carry are listed
    // too. For those the caller's value is left untouched.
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

// Takes the payload apart into ten numbers: eight 16-bit values from bytes 0 to 15, then two
// 32-bit values from bytes 16 to 23, high byte first. The order is green x and y, blue, red, white
// point, then the maximum and minimum luminance.
std::vector<uint32_t> payloadWords(const ColourVolumeParams& p)
{
    unsigned long size = 0;
    // The returned array belongs to the caller and is freed with delete[].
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
    // Chromaticities are counted in units of 1/50000 and luminances in units of 1/10000. Green x
    // of 0.17 becomes 8500, which is 0x2134; a maximum of 1000 becomes 10000000, which is
    // 0x00989680; a minimum of 0.0001 becomes 1.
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
    // 1.5 would be 75000 units and stops at 65535, the largest 16-bit value. Negative values and
    // NaN become 0. 1.31069 is about 65534.5 units and gives 65534, just below the limit.
    const Row chroma[] = {{1.5f, 65535}, {-0.2f, 0}, {0.0f, 0}, {1.0f, 50000}, {1.31069f, 65534}, {NAN, 0}};
    for (const Row& r : chroma) {
        // A new object for each row, so that only red x differs from the defaults.
        ColourVolumeParams p;
        p.redX = r.value;
        EXPECT_EQ(payloadWords(p)[4], r.chroma) << r.value;
    }
    ColourVolumeParams p;
    p.maxLuminance = 10000.0f;
    p.minLuminance = 0.0f;
    auto words = payloadWords(p);
    // 10000 times 10000 units still fits into 32 bits.
    EXPECT_EQ(words[8], 100000000u);
    EXPECT_EQ(words[9], 0u);
    // Luminances are not clamped like chromaticities: 5000000000 less 4294967296 leaves 705032704.
    p.maxLuminance = 500000.0f; // 5e9 units: its low 32 bits
    EXPECT_EQ(payloadWords(p)[8], uint32_t(5000000000ull & 0xFFFFFFFF));
}

TEST(ColourVolume, AtomRecordRoundTrip)
{
    Vyn::QT::ColourVolumeParams atom; // the reader's defaults
    ColourVolumeParams p;
    p.fromMOVAtom(&atom);
    // The sixth and seventh values are 14599 and 15634 here, one below the 14600 and 15635 that
    // the class's own defaults give above.
    EXPECT_EQ(payloadWords(p), (std::vector<uint32_t>{8500, 39850, 6550, 2300, 35400, 14599, 15634, 16450,
                                                      10000000, 1}));
    atom.greenX = 0;
    atom.whitePointY = 65535;
    atom.maxLuminance = 4294967295u;
    // 50 units of 1/10000 are 0.005, and the payload must give the same 50 back.
    atom.minLuminance = 50;
    p.fromMOVAtom(&atom);
    EXPECT_FLOAT_EQ(p.greenX, 0.0f);
    // About 1.31, above any real chromaticity. It is kept as it is and returns as 65535 in the
    // payload.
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
    // The frame carries one item of ten, so nine lookups fail during the first call.
    frame.items[plexaFrameMetadataHDRMaxDisplayMasteringLuminance] = 4000.0;
    ColourVolumeParams p;
    ColourVolumeParams before = p;
    p.fromFrameMetadata(&frame);
    EXPECT_FLOAT_EQ(p.maxLuminance, 4000.0f);
    ColourVolumeParams expected = before;
    expected.maxLuminance = 4000.0f;
    EXPECT_TRUE(p == expected);
    // A failed lookup does not end the reading: all ten ids are asked for, in the order of the
    // payload.
    EXPECT_EQ(frame.asked.size(), 10u);
    EXPECT_EQ(frame.asked.front(), plexaFrameMetadataHDRDisplayPrimariesGreenX);
    EXPECT_EQ(frame.asked.back(), plexaFrameMetadataHDRMinDisplayMasteringLuminance);

    // The maximum luminance stays in the fake, so the second call reads three items. Green x is
    // still missing and must keep its old value.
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
    // A difference of 0.0001 in a single field is enough to make two objects unequal.
    b.minLuminance = 0.0002f;
    EXPECT_TRUE(a != b);
    b = a;
    b.greenY = NAN;
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(b == b); // a NaN field is never equal
}

namespace {
// The logger takes a plain function, so its lines are kept in a variable at file level.
std::vector<std::string> g_lines;
void keepLine(const char* text) { g_lines.push_back(text); }
} // namespace

TEST(ColourVolume, MetadataStoreKeys)
{
    MetaDataStore empty;
    ColourVolumeParams fromEmpty;
    // Set away from its default first, so the check shows that a missing key writes the default
    // and does not leave the old value.
    fromEmpty.greenX = 0.5f;
    fromEmpty.fromMetaStore(&empty);
    EXPECT_FLOAT_EQ(fromEmpty.greenX, 0.17f);
    EXPECT_FLOAT_EQ(fromEmpty.greenY, 0.797f);
    EXPECT_FLOAT_EQ(fromEmpty.blueX, 0.131f);
    EXPECT_FLOAT_EQ(fromEmpty.blueY, 0.046f);
    EXPECT_FLOAT_EQ(fromEmpty.redX, 0.708f);
    EXPECT_FLOAT_EQ(fromEmpty.redY, 0.292f);
    EXPECT_FLOAT_EQ(fromEmpty.whitePointX, 0.3127f);
    EXPECT_FLOAT_EQ(fromEmpty.whitePointY, 0.329f);
    EXPECT_FLOAT_EQ(fromEmpty.maxLuminance, 1000.0f);
    EXPECT_FLOAT_EQ(fromEmpty.minLuminance, 0.0001f);

    ColourVolumeParams p;
    MetaDataStore store;
    p.toMetaStore(&store);
    // The store holds decimal text in the same units as the payload, so 0.17 is kept as 8500.
    const std::pair<const wchar_t*, const wchar_t*> stored[] = {
        {L"MediaLib:DisplayPrimaryGreenX", L"8500"}, {L"MediaLib:DisplayPrimaryGreenY", L"39850"},
        {L"MediaLib:DisplayPrimaryRedY", L"14600"},  {L"MediaLib:DisplayWhitePointX", L"15635"},
        {L"MediaLib:MaxDisplayMasteringLuminance", L"10000000"}, {L"MediaLib:MinDisplayMasteringLuminance", L"1"},
    };
    for (const auto& kv : stored)
        EXPECT_EQ(store.values().at(kv.first), kv.second);
    EXPECT_EQ(store.values().size(), 10u);
    ColourVolumeParams back;
    // Changed so that the comparison below can succeed only if the stored value was really read
    // back.
    back.maxLuminance = 1.0f;
    back.fromMetaStore(&store);
    EXPECT_TRUE(back == p);

    p.redX = 1.5f; // 75000 kept to 16 bits in the store, clamped in the payload
    p.toMetaStore(&store);
    // 75000 less 65536 is 9464.
    EXPECT_EQ(store.values().at(L"MediaLib:DisplayPrimaryRedX"), L"9464");

    // A stored text that is not a number: that key's default, logged, the others read.
    store.setValue<std::wstring>(L"MediaLib:DisplayPrimaryBlueY", L"12a");
    // 10000 units are 0.2. This readable key lies beside the broken one and must still take
    // effect.
    store.setValue<unsigned short>(L"MediaLib:DisplayPrimaryGreenX", 10000);
    g_lines.clear();
    // The logger is set only around the one read, so the count of a single line below covers
    // nothing else.
    MediaLib::setLogger(&keepLine);
    ColourVolumeParams bad;
    // Neither the default nor the stored text, so 0.046 afterwards proves that the default was
    // written.
    bad.blueY = 0.9f;
    EXPECT_NO_THROW(bad.fromMetaStore(&store));
    MediaLib::setLogger(nullptr);
    EXPECT_FLOAT_EQ(bad.blueY, 0.046f);
    EXPECT_FLOAT_EQ(bad.greenX, 0.2f);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_NE(g_lines[0].find("DisplayPrimaryBlueY"), std::string::npos);
}

TEST(MetaDataStore, TypedValuesFollowLexicalCast)
{
    MetaDataStore s;
    // Stores raw text under one key, replacing the last, so each read below meets exactly that
    // text.
    auto put = [&](const wchar_t* text) { s.setValue<std::wstring>(L"k", text); };
    put(L"+12");
    EXPECT_EQ(s.getValue<unsigned short>(L"k", 0), 12);
    // A minus sign is accepted for unsigned types and wraps: -1 becomes the largest value of the
    // type asked for, 65535 or 4294967295.
    put(L"-1");
    EXPECT_EQ(s.getValue<unsigned short>(L"k", 0), 65535);
    EXPECT_EQ(s.getValue<unsigned int>(L"k", 0), 4294967295u);
    put(L"+7");
    EXPECT_EQ(s.getValue<unsigned int>(L"k", 0), 7u);
    // Trailing letters, a leading space and a number above 65535 are each refused by an exception;
    // the fallback is used only when no value is present.
    for (const wchar_t* bad : {L"12a", L" 12", L"70000"}) {
        put(bad);
        EXPECT_THROW(s.getValue<unsigned short>(L"k", 0), boost::bad_lexical_cast);
    }
    // Leading zeros and a signed zero are accepted for bool, but the number must come to 0 or 1.
    // The fallback is the opposite of each expected result, so it cannot pass for it.
    put(L"01");
    EXPECT_TRUE(s.getValue<bool>(L"k", false));
    put(L"-0");
    EXPECT_FALSE(s.getValue<bool>(L"k", true));
    for (const wchar_t* bad : {L"true", L"-1", L"2"}) {
        put(bad);
        EXPECT_THROW(s.getValue<bool>(L"k", false), boost::bad_lexical_cast) << bad;
    }
    put(L"");
    EXPECT_EQ(s.getValue<unsigned int>(L"k", 5u), 5u); // empty counts as absent
    EXPECT_EQ(s.getValue<unsigned long long>(L"missing", 9ull), 9ull);
    s.setValue<long long>(L"n", -42);
    EXPECT_EQ(s.values().at(L"n"), L"-42");
    s.setValue<bool>(L"b", true);
    EXPECT_EQ(s.values().at(L"b"), L"1");
    // The largest 64-bit value is written unsigned. It replaces the -42 under the same key.
    s.setValue<unsigned long long>(L"n", 18446744073709551615ull);
    EXPECT_EQ(s.values().at(L"n"), L"18446744073709551615");
}
