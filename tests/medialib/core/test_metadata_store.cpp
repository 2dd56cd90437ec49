// The clip metadata store: typed reads under Boost's conversion rules, the format keys in both
// directions, the time-format table, resource ids, copies, and file paths and image-sequence
// naming.
#include "MediaMetaData.h"

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

using MediaLib::ClipFormat;
using MediaLib::ImageFormat;
using MediaLib::MetaDataStore;

namespace {

// Gives the raw text held for a key, so a test can tell a key that was not written ("<absent>")
// from one written with empty text; the typed getters return their default for both.
std::wstring at(const MetaDataStore& s, const wchar_t* key)
{
    auto it = s.values().find(key);
    return it == s.values().end() ? L"<absent>" : it->second;
}

// Texts read by each typed getter: the value, or "throws".
struct TypedCase {
    const wchar_t* text;
    const char* asU16;
    const char* asU32;
    const char* asI64;
    const char* asU64;
    const char* asBool;
};

// Reads key "k" as T and turns the outcome into text to match TypedCase. No row expects 42, so a
// numeric read that fell back to the default would show as a mismatch; for bool, T(42) is true and
// prints as "1".
template <typename T>
std::string readAs(const MetaDataStore& s)
{
    try {
        return std::to_string(s.getValue<T>(L"k", T(42)));
    } catch (const boost::bad_lexical_cast&) {
        return "throws";
    }
}

} // namespace

TEST(MetaDataStoreTyped, EveryTypeFollowsTheConversionRules)
{
    // A minus sign on an unsigned type wraps instead of failing: "-1" read as 16 bits is 65536 - 1
    // = 65535. Text out of range does fail, so "70000" throws for 16 bits, and
    // 9223372036854775808, which is 2^63, throws for the signed 64-bit read but not for the
    // unsigned one. Booleans accept the values 0 and 1, leading zeros included; "2" throws.
    const TypedCase cases[] = {
        {L"7", "7", "7", "7", "7", "throws"},
        {L"+7", "7", "7", "7", "7", "throws"},
        {L"-1", "65535", "4294967295", "-1", "18446744073709551615", "throws"},
        {L"12a", "throws", "throws", "throws", "throws", "throws"},
        {L" 12", "throws", "throws", "throws", "throws", "throws"},
        {L"12 ", "throws", "throws", "throws", "throws", "throws"},
        {L"+", "throws", "throws", "throws", "throws", "throws"},
        {L"70000", "throws", "70000", "70000", "70000", "throws"},
        {L"4294967296", "throws", "throws", "4294967296", "4294967296", "throws"},
        {L"9223372036854775808", "throws", "throws", "throws", "9223372036854775808", "throws"},
        {L"0", "0", "0", "0", "0", "0"},
        {L"1", "1", "1", "1", "1", "1"},
        {L"01", "1", "1", "1", "1", "1"},
        {L"001", "1", "1", "1", "1", "1"},
        {L"-0", "0", "0", "0", "0", "0"},
        {L"+1", "1", "1", "1", "1", "1"},
        {L"2", "2", "2", "2", "2", "throws"},
        {L"true", "throws", "throws", "throws", "throws", "throws"},
    };
    for (const TypedCase& c : cases) {
        MetaDataStore s;
        s.setValue<std::wstring>(L"k", c.text);
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        EXPECT_EQ(readAs<unsigned short>(s), c.asU16);
        EXPECT_EQ(readAs<unsigned int>(s), c.asU32);
        EXPECT_EQ(readAs<long long>(s), c.asI64);
        EXPECT_EQ(readAs<unsigned long long>(s), c.asU64);
        EXPECT_EQ(readAs<bool>(s), c.asBool);
    }

    // Absent and empty give the default; presence alone counts for the two presence checks.
    MetaDataStore s;
    // The default 5 comes back for a missing key and, after the next write, for empty text as
    // well, where a plain conversion of "" would throw.
    EXPECT_EQ(s.getValue<unsigned>(L"k", 5u), 5u);
    s.setValue<std::wstring>(L"k", L"");
    EXPECT_EQ(s.getValue<unsigned>(L"k", 5u), 5u);
    EXPECT_FALSE(s.hasFormat());
    EXPECT_FALSE(s.hasStreamRole());
    s.setValue<std::wstring>(L"MediaLib:audioCodec", L"");
    s.setValue<std::wstring>(L"MediaLib:streamRole", L"");
    EXPECT_TRUE(s.hasFormat());
    EXPECT_TRUE(s.hasStreamRole());
    // The role key is present but empty, so the numeric read still falls to 0. The digit count key
    // was not written at all and gives 8.
    EXPECT_EQ(s.getStreamRole(), 0u);
    EXPECT_EQ(s.getSequenceDigits(), 8u);

    // Writes: plain decimal, "-" only for a negative signed value, booleans 1 and 0.
    s.setValue<long long>(L"a", -12);
    s.setValue<unsigned long long>(L"b", 18446744073709551615ull);
    s.setValue<bool>(L"c", true);
    s.setValue<unsigned short>(L"d", 65535);
    s.setValue<unsigned>(L"e", 1234567);
    EXPECT_EQ(at(s, L"a"), L"-12");
    EXPECT_EQ(at(s, L"b"), L"18446744073709551615");
    EXPECT_EQ(at(s, L"c"), L"1");
    EXPECT_EQ(at(s, L"d"), L"65535");
    EXPECT_EQ(at(s, L"e"), L"1234567");
}

TEST(MetaDataStoreTyped, TextAccessorsGiveTheirDefaults)
{
    using Getter = std::wstring (MetaDataStore::*)() const;
    // Each row ties a getter to its key and to the text it gives when nothing is stored. Three
    // keys appear twice because their getters differ only in the fallback: getReelName gives
    // "None" where getReelNameSTR gives an empty string.
    const struct {
        Getter get;
        const wchar_t* key;
        const wchar_t* fallback;
    } rows[] = {
        {&MetaDataStore::getNotes, L"dc:description[1]", L"None"},
        {&MetaDataStore::getScene, L"xmpDM:scene", L""},
        {&MetaDataStore::getTake, L"xmpDM:shotName", L""},
        {&MetaDataStore::getAngle, L"xmpDM:shotNumber", L""},
        {&MetaDataStore::getIsGood, L"xmpDM:isGood", L"FALSE"},
        {&MetaDataStore::getReelName, L"xmpDM:tapeName", L"None"},
        {&MetaDataStore::getReelNameSTR, L"xmpDM:tapeName", L""},
        {&MetaDataStore::getFieldOrder, L"xmpDM:videoFieldOrder", L"Unknown field order"},
        {&MetaDataStore::getFieldOrderSTR, L"xmpDM:videoFieldOrder", L""},
        {&MetaDataStore::getInTimeCode, L"xmpDM:startTimecode/xmpDM:timeValue", L"00:00:00:00"},
        {&MetaDataStore::getInTimeCodeSTR, L"xmpDM:startTimecode/xmpDM:timeValue", L""},
        {&MetaDataStore::getImageWidthSTR, L"MediaLib:imageWidth", L""},
        {&MetaDataStore::getVideoFrameDurationScaleSTR, L"MediaLib:videoFrameDurationScale", L""},
        {&MetaDataStore::getClipPath, L"MediaLib:clipPath", L""},
        {&MetaDataStore::getMetadataTimeStamp, L"xmp:ModifyDate", L""},
        {&MetaDataStore::getResourceId, L"MediaLib:resourceId", L""},
    };
    for (const auto& r : rows) {
        // Takes one store through three states: key missing, key present but empty, key filled.
        // The first two must look the same to the caller.
        MetaDataStore s;
        EXPECT_EQ((s.*r.get)(), r.fallback) << r.key;
        s.setValue<std::wstring>(r.key, L"");
        EXPECT_EQ((s.*r.get)(), r.fallback) << r.key;
        s.setValue<std::wstring>(r.key, L"Reel \u00e9\U0001F3AC");
        EXPECT_EQ((s.*r.get)(), L"Reel \u00e9\U0001F3AC") << r.key;
    }
}

TEST(MetaDataStoreFormat, RowBytesForEveryImageType)
{
    struct Row {
        ImageFormat::Formats type;
        uint32_t width;
        const wchar_t* rowBytes;
    };
    // Packed 8-bit types take width times bytes per pixel: 1920 x 3 = 5760 for RGB8Bit. YUV10Bit
    // rows are built from blocks of 48 pixels in 128 bytes, rounded up, so width 48 gives 128 and
    // width 49 gives 256. The 10-bit RGB types use blocks of 64 pixels in 256 bytes, so 65 pixels
    // need 512. Types without a computed row, such as H264, give 0.
    const Row rows[] = {
        {ImageFormat::RGB8Bit, 1920, L"5760"},     {ImageFormat::BGR8Bit, 10, L"30"},
        {ImageFormat::RGBA8Bit, 1920, L"7680"},    {ImageFormat::ARGB8Bit, 3, L"12"},
        {ImageFormat::ABGR8Bit, 3, L"12"},         {ImageFormat::BGRA8Bit, 1920, L"7680"},
        {ImageFormat::YUV8Bit, 1920, L"3840"},     {ImageFormat::NV12, 7, L"14"},
        {ImageFormat::YV12, 7, L"14"},             {ImageFormat::YUV420, 7, L"14"},
        {ImageFormat::YUV10Bit, 1920, L"5120"},    {ImageFormat::YUV10Bit, 1, L"128"},
        {ImageFormat::YUV10Bit, 48, L"128"},       {ImageFormat::YUV10Bit, 49, L"256"},
        {ImageFormat::RGB10Bit, 1, L"256"},        {ImageFormat::R10l, 1920, L"7680"},
        {ImageFormat::R10L, 65, L"512"},           {ImageFormat::R10b, 64, L"256"},
        {ImageFormat::R10B, 63, L"256"},           {ImageFormat::H264, 1920, L"0"},
        {ImageFormat::PRORES422HQ, 1920, L"0"},    {ImageFormat::NoImage, 1920, L"0"},
        {ImageFormat::Anything, 1920, L"0"},       {ImageFormat::RAW_End, 1920, L"0"},
    };
    for (const Row& r : rows) {
        MetaDataStore s;
        ClipFormat f;
        // rowSize is left untouched, which is what makes setFormat derive it from type and width.
        f.image.type = r.type;
        f.image.width = r.width;
        s.setFormat(f);
        EXPECT_EQ(at(s, L"MediaLib:imageRowSize"), r.rowBytes) << r.type << " " << r.width;
        EXPECT_EQ(s.getFormat().image.rowSize, std::stoul(at(s, L"MediaLib:imageRowSize")));
    }
    // Given row bytes are kept as they are.
    MetaDataStore s;
    ClipFormat f;
    f.image.type = ImageFormat::YUV8Bit;
    f.image.width = 1920;
    f.image.rowSize = 4096;
    s.setFormat(f);
    EXPECT_EQ(at(s, L"MediaLib:imageRowSize"), L"4096");
}

TEST(MetaDataStoreFormat, ImageAndAudioTypesRoundTrip)
{
    // Each of these 30 image types is combined with each of the 6 audio types, so a type that
    // disturbs the other side's keys would show. A new type has to be added here by hand.
    const uint32_t imageTypes[] = {0, 1, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                   101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111};
    const uint32_t audioTypes[] = {0, 11, 12, 13, 14, 1001};
    for (uint32_t it : imageTypes) {
        // Inside this loop the name at means the audio type and hides the at() helper, so raw
        // texts cannot be read here without renaming it.
        for (uint32_t at : audioTypes) {
            ClipFormat f;
            f.container = ClipFormat::MOV;
            f.frameDuration = 1001;
            f.frameDurationScale = 60000;
            // The top bit is set, so the value, 2147483649, does not fit a signed 32-bit integer
            // and must come back without turning negative.
            f.videoFlags = 0x80000001u;
            f.stereoMode = 2;
            f.image.type = ImageFormat::Formats(it);
            f.image.width = 1920;
            f.image.height = 1080;
            f.image.fourCC = MediaLib::fourCC("apch");
            f.image.orientation = 1;
            f.image.flags = ImageFormat::LineInterleaved;
            // The last field holds the three UTF-8 bytes of a euro sign. The store keeps wide
            // text, so this checks the conversion from bytes to wide characters and back.
            f.image.encodingParameters = "1;3;\xe2\x82\xac";
            f.image.eotf = 2;
            f.image.maxCLL = 4000;
            f.image.maxFALL = 400;
            f.image.colourspace = ImageFormat::Rec2020;
            f.image.fieldOrder = 2;
            f.image.colourVolume.maxLuminance = 4000.0f;
            f.audio.type = at;
            // This is 65538, just above 16 bits: cut to 16 bits it would read back as 2.
            f.audio.channels = 0x10002;
            f.audio.sampleRate = 48000;
            f.audio.bigEndian = true;
            f.audio.encodingParameters = "1;192000";
            MetaDataStore s;
            s.setFormat(f);
            ClipFormat back = s.getFormat();
            SCOPED_TRACE(std::to_string(it) + "/" + std::to_string(at));
            EXPECT_EQ(back.container, f.container);
            EXPECT_EQ(back.frameDuration, 1001);
            EXPECT_EQ(back.frameDurationScale, 60000);
            EXPECT_EQ(back.videoFlags, f.videoFlags);
            EXPECT_EQ(back.stereoMode, 2);
            EXPECT_EQ(uint32_t(back.image.type), it);
            EXPECT_EQ(back.image.width, 1920u);
            EXPECT_EQ(back.image.height, 1080u);
            EXPECT_EQ(back.image.fourCC, f.image.fourCC);
            EXPECT_EQ(back.image.orientation, 1);
            EXPECT_EQ(back.image.flags, f.image.flags);
            EXPECT_EQ(back.image.encodingParameters, f.image.encodingParameters);
            EXPECT_EQ(back.image.eotf, 2u);
            EXPECT_EQ(back.image.maxCLL, 4000);
            EXPECT_EQ(back.image.maxFALL, 400);
            EXPECT_EQ(back.image.colourspace, ImageFormat::Rec2020);
            EXPECT_EQ(back.image.fieldOrder, 2u);
            EXPECT_FLOAT_EQ(back.image.colourVolume.maxLuminance, 4000.0f);
            EXPECT_EQ(back.audio.type, at);
            EXPECT_EQ(back.audio.channels, 0x10002u);
            EXPECT_EQ(back.audio.sampleRate, 48000u);
            EXPECT_TRUE(back.audio.bigEndian);
            EXPECT_EQ(back.audio.encodingParameters, "1;192000");
        }
    }
}

TEST(MetaDataStoreFormat, ColourSpaceFieldOrderAndLightLevels)
{
    const struct {
        uint32_t colourspace;
        const wchar_t* text; // nullptr: key not written
    } spaces[] = {{0, L"CCIR-601"}, {1, L"CCIR-709"}, {2, L"BT-2020"}, {3, nullptr}, {7, nullptr}};
    for (const auto& c : spaces) {
        MetaDataStore s;
        // The marker shows whether setFormat wrote the key. For value 3 it stays "keep", which
        // matches no known text, so the getFormat below leaves back at the Rec709 it was given and
        // the expected number is 1.
        s.setValue<std::wstring>(L"xmpDM:videoColorSpace", L"keep");
        ClipFormat f;
        f.image.colourspace = ImageFormat::Colourspace(c.colourspace);
        s.setFormat(f);
        EXPECT_EQ(at(s, L"xmpDM:videoColorSpace"), c.text ? c.text : L"keep") << c.colourspace;
        ClipFormat back;
        back.image.colourspace = ImageFormat::Rec709;
        s.getFormat(back);
        EXPECT_EQ(uint32_t(back.image.colourspace), c.text ? c.colourspace : 1u) << c.colourspace;
    }
    // Reading a store without the key keeps the caller's value; getFormat() gives the default.
    MetaDataStore empty;
    EXPECT_EQ(empty.getFormat().image.colourspace, ImageFormat::ColourspaceUnset);
    // Texts compare exactly.
    empty.setValue<std::wstring>(L"xmpDM:videoColorSpace", L"ccir-709");
    ClipFormat keep;
    keep.image.colourspace = ImageFormat::Rec601;
    empty.getFormat(keep);
    EXPECT_EQ(keep.image.colourspace, ImageFormat::Rec601);

    // The mapping is not one to one: 4 is written as "Progressive" and reads back as 1, and a
    // number without a text, such as 9, is written as unknown and reads back as 0. Code that needs
    // the exact number cannot rely on a round trip.
    const struct {
        uint32_t dominance;
        const wchar_t* text;
        uint32_t readBack;
    } orders[] = {{0, L"Unknown field order", 0}, {1, L"Progressive", 1}, {2, L"Upper", 2},
                  {3, L"Lower", 3},              {4, L"Progressive", 1}, {9, L"Unknown field order", 0}};
    for (const auto& o : orders) {
        MetaDataStore s;
        ClipFormat f;
        f.image.fieldOrder = o.dominance;
        s.setFormat(f);
        EXPECT_EQ(at(s, L"xmpDM:videoFieldOrder"), o.text);
        EXPECT_EQ(s.getFormat().image.fieldOrder, o.readBack);
    }

    MetaDataStore s;
    ClipFormat f = s.getFormat();
    EXPECT_EQ(f.image.maxCLL, 1000);
    EXPECT_EQ(f.image.maxFALL, 50);
    EXPECT_EQ(f.frameDurationScale, 1);
    // Unlike getValue<unsigned short>, which throws on "70000", getFormat reads these as wider
    // numbers and then cuts them down: 70000 - 65536 = 4464 for the light level, 257 - 256 = 1 for
    // the orientation.
    s.setValue<std::wstring>(L"MediaLib:MaxCLL", L"70000");
    s.setValue<std::wstring>(L"MediaLib:imageOrientation", L"257");
    f = s.getFormat();
    EXPECT_EQ(f.image.maxCLL, 4464);
    EXPECT_EQ(f.image.orientation, 1);

    // The streaming encoder's parameter text travels through the store.
    ClipFormat enc;
    enc.image.encodingParameters = ImageFormat::createEncodingParameters(3, 5000000);
    EXPECT_EQ(enc.image.encodingParameters, "1;3;5000000");
    MetaDataStore withEnc;
    withEnc.setFormat(enc);
    EXPECT_EQ(at(withEnc, L"MediaLib:imageEncodingParameters"), L"1;3;5000000");

    // A malformed key stops getFormat there, the members before it already read.
    s.setValue<std::wstring>(L"MediaLib:imageWidth", L"640");
    // getFormat converts width before height, so the throw on "4x" comes after 640 has been
    // assigned and before height is touched.
    s.setValue<std::wstring>(L"MediaLib:imageHeight", L"4x");
    ClipFormat partial;
    // The overload with an out parameter is needed here, as the returning one would give the
    // caller nothing once it throws. A caller that catches the error holds a half-filled
    // ClipFormat.
    EXPECT_THROW(s.getFormat(partial), boost::bad_lexical_cast);
    EXPECT_EQ(partial.image.width, 640u);
    EXPECT_EQ(partial.image.height, 0u);
}

TEST(MetaDataStoreFormat, TimeFormatTable)
{
    using Vyn::Util::TimeCodeFormat;
    // A frame lasts duration / scale seconds, so 1001 and 24000 mean 24000 / 1001 = 23.976 frames
    // per second. Codes 4 and 50 share one rate, as do 9 and 51, and 14 and 52; the drop flag
    // alone separates them.
    const struct {
        uint32_t code;
        const wchar_t* text;
        unsigned long long duration, scale;
        bool drop;
    } rows[] = {
        {1, L"23976Timecode", 1001, 24000, false},        {2, L"24Timecode", 1, 24, false},
        {3, L"25Timecode", 1, 25, false},                  {4, L"2997NonDropTimecode", 1001, 30000, false},
        {5, L"30Timecode", 1, 30, false},                  {6, L"4795Timecode", 1001, 48000, false},
        {7, L"48Timecode", 1, 48, false},                  {8, L"50Timecode", 1, 50, false},
        {9, L"5994NonDropTimecode", 1001, 60000, false},   {10, L"60Timecode", 1, 60, false},
        {11, L"9590Timecode", 1001, 96000, false},         {12, L"96Timecode", 1, 96, false},
        {13, L"100Timecode", 1, 100, false},               {14, L"11988NonDropTimecode", 1001, 120000, false},
        {15, L"120Timecode", 1, 120, false},               {50, L"2997DropTimecode", 1001, 30000, true},
        {51, L"5994DropTimecode", 1001, 60000, true},      {52, L"11988DropTimecode", 1001, 120000, true},
    };
    // Fifteen plain formats and three drop-frame ones. The count ties the map to the rows above,
    // so an entry added to the map alone makes this fail.
    EXPECT_EQ(MediaLib::kTCFToWStringName.size(), 18u);
    for (const auto& r : rows) {
        EXPECT_EQ(MetaDataStore::tcfToTCFormat(TimeCodeFormat(r.code)), r.text);
        EXPECT_EQ(uint32_t(MetaDataStore::tcfStrToTcf(r.text)), r.code);
        MetaDataStore s;
        s.setValue(L"MediaLib:videoFrameDuration", r.duration);
        s.setValue(L"MediaLib:videoFrameDurationScale", r.scale);
        if (r.drop)
            s.setValue<bool>(L"MediaLib:isDropFrame", true);
        // Works from the stored duration, scale and drop flag. Rows without drop leave the flag
        // unwritten, so a missing flag has to count as non-drop.
        s.updateTimeCodeFormat();
        EXPECT_EQ(s.getTimeCodeFormat(), r.text);
    }
    // Unknown input gives the neutral value in place of an error: 16 lies in the gap between 15
    // and 50, and "25timecode" differs only in case.
    EXPECT_EQ(MetaDataStore::tcfToTCFormat(Vyn::Util::tcfNone), L"");
    EXPECT_EQ(MetaDataStore::tcfToTCFormat(TimeCodeFormat(16)), L"");
    EXPECT_EQ(MetaDataStore::tcfStrToTcf(L""), Vyn::Util::tcfNone);
    EXPECT_EQ(MetaDataStore::tcfStrToTcf(L"25timecode"), Vyn::Util::tcfNone);

    // Drop flag absent, 15 fps, no duration, an existing format.
    MetaDataStore s;
    s.setValue<unsigned long long>(L"MediaLib:videoFrameDuration", 1001);
    s.setValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 30000);
    s.updateTimeCodeFormat();
    EXPECT_EQ(s.getTimeCodeFormat(), L"2997NonDropTimecode");
    // The rate is now 59.94, yet the text stays at 29.97, because updateTimeCodeFormat does not
    // replace a format that is already set.
    s.setValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 60000);
    s.updateTimeCodeFormat();
    EXPECT_EQ(s.getTimeCodeFormat(), L"2997NonDropTimecode");
    MetaDataStore fifteen;
    fifteen.setValue<unsigned long long>(L"MediaLib:videoFrameDuration", 1);
    fifteen.setValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 15);
    fifteen.updateTimeCodeFormat();
    // 15 fps is not in the table, so the key is written with empty text; without a duration, as in
    // the next store, it is not written at all. at() tells the two apart.
    EXPECT_EQ(at(fifteen, L"xmpDM:timeFormat"), L"");
    MetaDataStore none;
    none.setValue<unsigned long long>(L"MediaLib:videoFrameDurationScale", 25);
    none.updateTimeCodeFormat();
    EXPECT_EQ(at(none, L"xmpDM:timeFormat"), L"<absent>");
    // setFormat ends with the derivation.
    MetaDataStore fmt;
    ClipFormat f;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    fmt.setFormat(f);
    EXPECT_EQ(fmt.getTimeCodeFormat(), L"25Timecode");
}

TEST(MetaDataStoreIdentity, ResourceIdsCountUpAndCopiesAreIndependent)
{
    // The ids come from a counter shared by the stores, each a decimal number followed by D. The
    // difference of one holds only while nothing else takes an id between these two calls.
    MetaDataStore a, b;
    a.setDummyResourceId();
    b.setDummyResourceId();
    const std::wstring ia = a.getResourceId(), ib = b.getResourceId();
    ASSERT_EQ(ia.back(), L'D');
    ASSERT_EQ(ib.back(), L'D');
    const long long na = std::stoll(ia.substr(0, ia.size() - 1));
    const long long nb = std::stoll(ib.substr(0, ib.size() - 1));
    // Only a lower bound, because tests that ran earlier in the same process may already have
    // taken ids.
    EXPECT_GE(na, 2);
    EXPECT_EQ(nb, na + 1);

    // The writes below change one key that the original has and one that it lacks, so both
    // overwriting and inserting are shown to leave the original alone.
    MetaDataStore copy = a;
    copy.setValue<std::wstring>(L"MediaLib:clipName", L"right");
    copy.setValue<std::wstring>(L"MediaLib:resourceId", L"x");
    EXPECT_EQ(a.getResourceId(), ia);
    EXPECT_EQ(a.getClipName(), L"");
}

TEST(MetaDataStorePaths, SingleFilesAndExtensions)
{
    // The extension is matched without regard to case and rebuilt in lower case, so "clip.MOV"
    // returns as "clip.mov". Everything before the last dot is kept as given, including inner dots
    // and UTF-8 bytes.
    const struct {
        const char* path;
        uint32_t container;
        const char* rebuilt;
    } rows[] = {
        {"/a/b/clip.MOV", 102, "/a/b/clip.mov"}, {"/a/b/clip.avi", 101, "/a/b/clip.avi"},
        {"/a/b/c.Mp4", 103, "/a/b/c.mp4"},       {"/a/b/c.mxf", 104, "/a/b/c.mxf"},
        {"/a/b/c.WAV", 105, "/a/b/c.wav"},       {"/a/b/c.aif", 106, "/a/b/c.aif"},
        {"rel/x.y.mov", 102, "rel/x.y.mov"},     {"/m/\xc3\xa9t\xc3\xa9.mov", 102, "/m/\xc3\xa9t\xc3\xa9.mov"},
    };
    for (const auto& r : rows) {
        MetaDataStore s;
        EXPECT_EQ(s.setFilePath(r.path), 0u) << r.path;
        EXPECT_EQ(s.getVideoContainer(), r.container);
        EXPECT_EQ(s.getSequencePrefix(), L"");
        // Single files write start and digits as explicit zeros. These two keys are spelled with a
        // double colon, unlike the other MediaLib keys used here; with one colon at() would find
        // nothing.
        EXPECT_EQ(at(s, L"MediaLib::sequenceStart"), L"0");
        EXPECT_EQ(at(s, L"MediaLib::sequenceDigits"), L"0");
        EXPECT_FALSE(s.isImageSequence());
        EXPECT_EQ(s.getFilePath().string(), r.rebuilt);
    }
    MetaDataStore s;
    ASSERT_EQ(s.setFilePath("/a/b/clip.MOV"), 0u);
    EXPECT_EQ(s.getClipPath(), L"/a/b");
    EXPECT_EQ(s.getClipName(), L"clip");

    // The whole final extension has to match: "aif" is accepted but "aiff" is not, and only "bak"
    // counts in the third path. A refused path adds no keys, so the name set beforehand remains
    // the single entry.
    for (const char* bad : {"/a/b/clip.aiff", "/a/b/clip", "/a/b/clip.mov.bak", "/a/b/.mov2"}) {
        MetaDataStore u;
        u.setValue<std::wstring>(L"MediaLib:clipName", L"old");
        EXPECT_EQ(u.setFilePath(bad), 6u) << bad;
        EXPECT_EQ(u.values().size(), 1u) << bad;
    }

    MetaDataStore empty;
    // getExtension returns a pointer, so EXPECT_STREQ compares the characters where EXPECT_EQ
    // would compare addresses. "bit" is the extension given when no container is set.
    EXPECT_STREQ(empty.getExtension(), L"bit");
    EXPECT_FALSE(empty.isImageSequence());
    EXPECT_TRUE(empty.getFilePath().empty());
    empty.setValue<std::wstring>(L"MediaLib:clipPath", L"/x");
    empty.setValue<std::wstring>(L"MediaLib:clipName", L"n");
    EXPECT_EQ(empty.getFilePath().string(), "/x/n.bit");
    // The middle character is a letter o. Malformed container text throws instead of falling back
    // to "bit".
    empty.setValue<std::wstring>(L"MediaLib:videoContainer", L"1o2");
    EXPECT_THROW(empty.getFilePath(), boost::bad_lexical_cast);
}

TEST(MetaDataStorePaths, ImageSequences)
{
    // A numbered file takes its clip name from the folder it lies in and its clip path from the
    // folder above, so "/a/b/f7.CIN" gives "/a", "b", prefix "f", start 7 and 1 digit. Without a
    // folder above, as in "seq/0001.dpx", or without trailing digits the result is 3. Nine digits
    // are accepted and ten refused, even with a leading zero: f0123456789 fails while f123456789
    // passes, so the number of digits counts and not the value.
    const struct {
        const char* path;
        uint32_t result;
        uint32_t container;
        const wchar_t* clipPath;
        const wchar_t* clipName;
        const wchar_t* prefix;
        unsigned start;
        unsigned digits;
    } rows[] = {
        {"/media/Shot12/Shot12_000123.dpx", 0, 11, L"/media", L"Shot12", L"Shot12_", 123, 6},
        {"/a/b/000010.tga", 0, 13, L"/a", L"b", L"", 10, 6},
        {"/a/b/f7.CIN", 0, 12, L"/a", L"b", L"f", 7, 1},
        {"/a/b/f.00.dpx", 0, 11, L"/a", L"b", L"f.", 0, 2},
        {"/a/b/f123456789.dpx", 0, 11, L"/a", L"b", L"f", 123456789, 9},
        {"/a/b/f4294967295.dpx", 3, 11, nullptr, nullptr, nullptr, 0, 0},
        {"/a/b/f0123456789.dpx", 3, 11, nullptr, nullptr, nullptr, 0, 0},
        {"/seq/0001.dpx", 0, 11, L"/", L"seq", L"", 1, 4},
        {"seq/0001.dpx", 3, 11, nullptr, nullptr, nullptr, 0, 0},
        {"0001.dpx", 3, 11, nullptr, nullptr, nullptr, 0, 0},
        {"/a/b/frame.dpx", 3, 11, nullptr, nullptr, nullptr, 0, 0},
    };
    for (const auto& r : rows) {
        MetaDataStore s;
        SCOPED_TRACE(r.path);
        ASSERT_EQ(s.setFilePath(r.path), r.result);
        EXPECT_EQ(s.getVideoContainer(), r.container);
        // On a refused path only the container key has been written. The loop then moves on, which
        // also keeps the null texts of these rows out of the string comparisons below.
        if (r.result) {
            EXPECT_EQ(s.values().size(), 1u);
            continue;
        }
        EXPECT_TRUE(s.isImageSequence());
        EXPECT_EQ(s.getClipPath(), r.clipPath);
        EXPECT_EQ(s.getClipName(), r.clipName);
        EXPECT_EQ(s.getSequencePrefix(), r.prefix);
        EXPECT_EQ(s.getValue<unsigned>(L"MediaLib::sequenceStart", 99), r.start);
        EXPECT_EQ(s.getSequenceDigits(), r.digits);
        // The first file of the sequence is the path it was made from (the extension in lower case).
        std::string first = s.getFilePath(0).string();
        std::string given = r.path;
        // Lowers the case from the last dot onward, as the rebuilt path does: "f7.CIN" becomes
        // "f7.cin". The cast to unsigned char is needed because tolower is undefined for negative
        // values other than EOF.
        for (size_t i = given.rfind('.'); i < given.size(); ++i)
            given[i] = char(std::tolower(static_cast<unsigned char>(given[i])));
        EXPECT_EQ(first, given);
    }

    MetaDataStore s;
    s.setValue<unsigned>(L"MediaLib:videoContainer", 13);
    s.setValue<std::wstring>(L"MediaLib:clipPath", L"/m");
    s.setValue<std::wstring>(L"MediaLib:clipName", L"A");
    s.setValue<std::wstring>(L"MediaLib:sequencePrefix", L"A_");
    s.setValue<unsigned>(L"MediaLib::sequenceStart", 100);
    s.setValue<unsigned>(L"MediaLib::sequenceDigits", 6);
    // The argument is an offset from the stored start, 100 + 5 = 105, padded to six digits.
    // Without an argument a sequence gives its folder rather than a file.
    EXPECT_EQ(s.getFilePath(5).string(), "/m/A/A_000105.tga");
    EXPECT_EQ(s.getFilePath().string(), "/m/A");
    boost::wformat name, path;
    // The patterns take the frame number itself: 7 gives 000007, with no start of 100 added. The
    // digit count is a minimum width, so 1234567 keeps all seven digits.
    s.getFilePatterns(name, path);
    EXPECT_EQ((name % 7).str(), L"A_000007.tga");
    EXPECT_EQ((path % 1234567).str(), L"/m/A/A_1234567.tga");

    // Default digit count 8; digit count 0 pads nothing; "%" in names and folders stays literal.
    MetaDataStore d;
    // Percent signs in folder, name and prefix have to be escaped before they enter a
    // boost::wformat, otherwise "%s%d" in the clip name would be taken as two more placeholders.
    // The start key is not set here, so offsets count from 0.
    d.setValue<unsigned>(L"MediaLib:videoContainer", 11);
    d.setValue<std::wstring>(L"MediaLib:clipPath", L"/m/50%");
    d.setValue<std::wstring>(L"MediaLib:clipName", L"%s%d");
    d.setValue<std::wstring>(L"MediaLib:sequencePrefix", L"100%_");
    d.getFilePatterns(name, path);
    EXPECT_EQ((name % 3).str(), L"100%_00000003.dpx");
    EXPECT_EQ((path % 3).str(), L"/m/50%/%s%d/100%_00000003.dpx");
    d.setValue<unsigned>(L"MediaLib::sequenceDigits", 0);
    EXPECT_EQ(d.getFilePath(42).string(), "/m/50%/%s%d/100%_42.dpx");
    // An empty clip name leaves the folder out.
    d.setValue<std::wstring>(L"MediaLib:clipName", L"");
    EXPECT_EQ(d.getFilePath().string(), "/m/50%");
    EXPECT_EQ(d.getFilePath(1).string(), "/m/50%/100%_1.dpx");
    // Malformed start text throws when a file path is built; it is not read as 0.
    d.setValue<std::wstring>(L"MediaLib::sequenceStart", L"-x");
    EXPECT_THROW(d.getFilePath(1), boost::bad_lexical_cast);
}
