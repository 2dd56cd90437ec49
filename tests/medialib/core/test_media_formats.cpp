// Format descriptors: defaults, text forms (also under a comma-decimal global locale), equality
// with its rate tolerance and height allowance, stereo re-labelling, natural row sizes and the
// QuickTime sample codes.
#include "MediaFormats.h"

#include <gtest/gtest.h>

#include <locale>

using namespace MediaLib;

namespace {

// The common starting point: the tests copy it and change single fields. Its rate is 30000 / 1001,
// about 29.97, and field order 2 appears as "i" in the text form.
ClipFormat prores1080i()
{
    ClipFormat f;
    f.container = ClipFormat::MOV;
    f.frameDuration = 1001;
    f.frameDurationScale = 30000;
    f.image.type = ImageFormat::PRORES422;
    f.image.width = 1920;
    f.image.height = 1080;
    f.image.fieldOrder = 2;
    f.image.colourspace = ImageFormat::Rec709;
    f.audio.type = AudioFormat::pcm24bit;
    f.audio.channels = 2;
    return f;
}

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    // Groups digits by three. A stream that followed this locale would print 1234567 as 1.234.567
    // and 29.97 as 29,97.
    std::string do_grouping() const override { return "\3"; }
    char do_thousands_sep() const override { return '.'; }
};

} // namespace

TEST(MediaFormats, TextForms)
{
    struct Row {
        const char* name;
        ClipFormat format;
        const char* text;
    };
    ClipFormat enc = prores1080i();
    enc.image.encodingParameters = "1;2;3";
    ClipFormat stereo = prores1080i();
    // Every field changed here shows in the expected text: the stereo mode adds "3D", field order
    // 4 gives "PsF", eotf 3 gives "!HLG", and the container and audio values without a name give
    // "?".
    stereo.stereoMode = 1;
    stereo.image.fieldOrder = 4;
    stereo.image.colourspace = ImageFormat::Rec2020;
    stereo.image.eotf = 3;
    stereo.container = 77;
    stereo.audio.type = 5;
    ClipFormat odd = prores1080i();
    odd.image.type = ImageFormat::Formats(2);
    // eotf 1 adds no suffix at all, so the expected text goes straight from "Rec709" to the dot,
    // unlike the "!SDR" of the default.
    odd.image.eotf = 1;
    odd.frameDuration = 1;
    // 1234567 over 1 needs more than six significant digits, so the rate is expected in exponent
    // form, 1.23457e+06.
    odd.frameDurationScale = 1234567;
    odd.image.fieldOrder = 1;
    const Row rows[] = {
        {"default", ClipFormat(), "cfmt{0x0uinf/Unknown!SDR.NoImage:NoContainer,a:NoAudio.0}"},
        {"prores", prores1080i(), "cfmt{1920x1080i29.97/Rec709!SDR.PRORES422:MOV,a:pcm24bit.2}"},
        {"encoder", enc, "cfmt{1920x1080i29.97/Rec709!SDR.PRORES422:MOV,a:pcm24bit.2,enc:[1;2;3],}"},
        {"stereo", stereo, "cfmt{1920x1080PsF29.973D/Rec2020!HLG.PRORES422:?,a:?.2}"},
        {"odd", odd, "cfmt{1920x1080p1.23457e+06/Rec709.?:MOV,a:pcm24bit.2}"},
    };
    // The locale object takes ownership of the new facet. The change affects the whole process, so
    // the checks up to the restore are EXPECTs, which carry on after a failure; an ASSERT would
    // leave the function with the comma locale still set.
    std::locale saved = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    for (const Row& r : rows)
        EXPECT_EQ(r.format.toString(), r.text) << r.name;
    GopInfo gop;
    EXPECT_EQ(gop.toString(), "GopInfo{start:-1,size:0}");
    gop.start = 1234567;
    gop.size = 12;
    EXPECT_EQ(gop.toString(), "GopInfo{start:1234567,size:12}");
    std::locale::global(saved);
}

TEST(MediaFormats, NamesAndDefaults)
{
    EXPECT_STREQ(ImageFormat::formatToString(ImageFormat::RAW_End), "RAW_End");
    EXPECT_STREQ(ImageFormat::formatToString(ImageFormat::Formats(2)), "?");
    EXPECT_STREQ(ImageFormat::formatToString(ImageFormat::PRORES422PROXY), "PRORES422PROXY");
    EXPECT_STREQ(ImageFormat::formatToString(ImageFormat::R10l), "R10l");
    ImageFormat image;
    EXPECT_EQ(image.matrix, 3u);
    EXPECT_EQ(image.colourspace, ImageFormat::ColourspaceUnset);
    EXPECT_EQ(image.maxCLL, 1000);
    EXPECT_EQ(image.maxFALL, 50);
    // The float comparison allows for a few units of rounding in the last place, as these decimals
    // have no exact binary form.
    EXPECT_FLOAT_EQ(image.colourVolume.getDisplayPrimaryRedX(), 0.708f);
    EXPECT_FLOAT_EQ(image.colourVolume.getMinDisplayMasteringLuminance(), 0.0001f);
    EXPECT_EQ(ClipFormat().frameDurationScale, 120000);
    EXPECT_EQ(AudioFormat::bytesPerSample(AudioFormat::pcm24bit), 3u);
    // Compressed audio has no fixed size per sample, so the answer is 0 and must not be used as a
    // divisor.
    EXPECT_EQ(AudioFormat::bytesPerSample(AudioFormat::AAC), 0u);
}

TEST(MediaFormats, Equality)
{
    auto at = [](int64_t scale, int64_t duration) {
        ClipFormat f = prores1080i();
        f.frameDurationScale = scale;
        f.frameDuration = duration;
        return f;
    };
    // 25.000 against 25.005 frames per second counts as equal, while 25.020 in the next check is
    // already too far off.
    EXPECT_TRUE(at(25000, 1000) == at(25005, 1000));
    EXPECT_FALSE(at(25000, 1000) == at(25020, 1000));

    ClipFormat sd486 = prores1080i(), sd480 = prores1080i();
    sd486.image.width = sd480.image.width = 720;
    sd486.image.height = 486;
    sd480.image.height = 480;
    // The heights differ by 6 lines, exactly the allowance, so the limit itself still matches.
    sd480.image.heightAllowance = 6;
    EXPECT_TRUE(sd486 == sd480);
    sd480.image.heightAllowance = 0;
    EXPECT_FALSE(sd486 == sd480);
    // Only the right operand's allowance counts.
    sd480.image.heightAllowance = 6;
    // The operands are swapped: sd486 is now on the right with no allowance of its own, so the
    // same pair compares unequal. Equality is therefore not symmetric, which matters to code that
    // searches or sorts with it.
    EXPECT_FALSE(sd480 == sd486);
    sd486.image.heightAllowance = 6;
    EXPECT_TRUE(sd480 == sd486);

    struct Change {
        const char* name;
        void (*apply)(ClipFormat&);
        bool equal;
    };
    // The rows marked true are differences that equality ignores. Flags are compared only in part:
    // an eye-only bit is ignored, while a packing bit such as SideBySide makes the formats differ.
    const Change changes[] = {
        {"colour space", [](ClipFormat& f) { f.image.colourspace = ImageFormat::Rec2020; }, true},
        {"field order", [](ClipFormat& f) { f.image.fieldOrder = 1; }, true},
        {"row size", [](ClipFormat& f) { f.image.rowSize = 9999; }, true},
        {"encoder text", [](ClipFormat& f) { f.image.encodingParameters = "x"; }, true},
        {"eye only", [](ClipFormat& f) { f.image.flags = ImageFormat::LeftEyeOnly; }, true},
        {"side by side", [](ClipFormat& f) { f.image.flags = ImageFormat::SideBySide; }, false},
        {"stereo", [](ClipFormat& f) { f.stereoMode = 2; }, false},
        {"container", [](ClipFormat& f) { f.container = ClipFormat::MP4; }, false},
        {"video flags", [](ClipFormat& f) { f.videoFlags = 1; }, false},
        {"type", [](ClipFormat& f) { f.image.type = ImageFormat::H264; }, false},
        {"width", [](ClipFormat& f) { f.image.width = 1280; }, false},
        {"channels", [](ClipFormat& f) { f.audio.channels = 8; }, false},
        {"byte order", [](ClipFormat& f) { f.audio.bigEndian = true; }, false},
    };
    for (const Change& c : changes) {
        // A fresh copy for each row, so that one change cannot hide or cause the result of the
        // next.
        ClipFormat changed = prores1080i();
        c.apply(changed);
        EXPECT_EQ(prores1080i() == changed, c.equal) << c.name;
    }
}

TEST(MediaFormats, FlipStereoModeAndRowSizes)
{
    ImageFormat f;
    f.type = ImageFormat::BGRA8Bit;
    f.width = 3840;
    f.height = 1080;
    f.flags = ImageFormat::SideBySide | ImageFormat::LeftEyeOnly;
    // 3840 pixels of 4 bytes make 15360, the natural row size, so the rows carry no padding.
    f.rowSize = 15360;
    ASSERT_TRUE(f.flipStereoMode());
    // Two 1920x1080 eyes side by side become the same two eyes with alternating lines, hence half
    // the width and twice the height. The pixel count stays the same.
    EXPECT_EQ(f.width, 1920u);
    EXPECT_EQ(f.height, 2160u);
    // Only the packing bits are exchanged; the eye selection survives.
    EXPECT_EQ(f.flags, uint32_t(ImageFormat::LineInterleaved | ImageFormat::LeftEyeOnly));
    // The old 15360 bytes no longer fit a width of 1920, so the row size is cleared instead of
    // being left stale.
    EXPECT_EQ(f.rowSize, 0u);
    ASSERT_TRUE(f.flipStereoMode());
    EXPECT_EQ(f.width, 3840u);
    EXPECT_EQ(f.height, 1080u);
    EXPECT_EQ(f.flags & ImageFormat::PackingMask, uint32_t(ImageFormat::SideBySide));

    // With neither packing bit, or with both, there is no single layout to flip from. The call
    // must refuse and leave the dimensions alone.
    for (uint32_t flags : {0u, uint32_t(ImageFormat::SideBySide | ImageFormat::LineInterleaved)}) {
        ImageFormat g = f;
        g.flags = flags;
        EXPECT_FALSE(g.flipStereoMode());
        EXPECT_EQ(g.width, 3840u);
    }
    ImageFormat padded = f;
    // 16000 is not the natural 15360, so the rows are padded and the flip is refused with every
    // field unchanged.
    padded.rowSize = 16000;
    EXPECT_FALSE(padded.flipStereoMode());
    EXPECT_EQ(padded.width, 3840u);
    EXPECT_EQ(padded.rowSize, 16000u);
    ImageFormat compressed = f;
    compressed.type = ImageFormat::H264;
    compressed.rowSize = 15360;
    EXPECT_FALSE(compressed.flipStereoMode());

    struct Row {
        uint32_t type, width, bytes;
    };
    // Type 17 packs 48 pixels into 128 bytes and rounds up to whole groups: 1280 pixels need 27
    // groups, or 3456 bytes. Types 19, 20 and 23 use 4 bytes per pixel rounded up to 256, so 100
    // pixels take 512 bytes. Types without a fixed row layout give 0.
    const Row rows[] = {
        {11, 1920, 5760}, {12, 10, 30},     {13, 1920, 7680}, {14, 1, 4},     {15, 2, 8},
        {18, 3840, 15360}, {16, 1920, 3840}, {24, 7, 14},      {25, 8, 16},    {26, 9, 18},
        {17, 1920, 5120}, {17, 1280, 3456}, {17, 1, 128},     {19, 1920, 7680}, {23, 1, 256},
        {20, 100, 512},   {0, 1920, 0},     {27, 1920, 0},    {101, 1920, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(ImageFormat::naturalRowSize(r.type, r.width), r.bytes) << r.type << " " << r.width;
}

TEST(MediaFormats, QuickTimeSampleCodes)
{
    struct Row {
        uint32_t type, height, fieldOrder;
        int64_t scale, duration;
        const char* code; // null: 0
    };
    // For most types the code depends on the type alone. Type 102 also looks at height, field
    // order and rate: 1080 lines at 25 give "dvh5" with field order 3 but "dvh2" with field order
    // 1. A height it does not know, such as 1000, gives 0.
    const Row rows[] = {
        {16, 1080, 0, 25, 1, "2vuy"},    {17, 1080, 0, 25, 1, "v210"},   {18, 1080, 0, 25, 1, "BGRA"},
        {19, 1080, 0, 25, 1, "r210"},    {23, 1080, 0, 25, 1, "R10k"},   {101, 1080, 0, 25, 1, "jpeg"},
        {103, 1080, 0, 25, 1, "apcn"},   {104, 1080, 0, 25, 1, "apch"},  {105, 1080, 0, 25, 1, "apcs"},
        {106, 1080, 0, 25, 1, "ap4h"},   {107, 1080, 0, 25, 1, "ap4x"},  {109, 1080, 0, 25, 1, "avc1"},
        {110, 1080, 0, 25, 1, "hvc1"},   {111, 1080, 0, 25, 1, "apco"},  {108, 1080, 0, 25, 1, nullptr},
        {13, 1080, 0, 25, 1, nullptr},
        {102, 480, 0, 30000, 1001, "dv5n"}, {102, 486, 0, 30000, 1001, "dv5n"}, {102, 576, 0, 25, 1, "dv5p"},
        {102, 720, 1, 60000, 1001, "dvhp"}, {102, 720, 1, 50, 1, "dvhq"},
        {102, 1080, 2, 30000, 1001, "dvh6"}, {102, 1080, 3, 25, 1, "dvh5"},
        {102, 1080, 1, 25, 1, "dvh2"},      {102, 1080, 1, 30000, 1001, "dvh3"},
        {102, 1080, 0, 30000, 1001, "dvh3"}, {102, 1000, 1, 25, 1, nullptr},
    };
    for (const Row& r : rows) {
        ClipFormat f;
        f.image.type = ImageFormat::Formats(r.type);
        f.image.height = r.height;
        f.image.fieldOrder = r.fieldOrder;
        f.frameDurationScale = r.scale;
        f.frameDuration = r.duration;
        uint32_t expected = 0;
        // The first character goes into the top byte. Casting to uint8_t before widening prevents
        // sign extension where char is signed. The code is packed by hand so that the expectation
        // does not depend on fourCC, which has its own check at the end.
        if (r.code)
            expected = (uint32_t(uint8_t(r.code[0])) << 24) | (uint32_t(uint8_t(r.code[1])) << 16)
                       | (uint32_t(uint8_t(r.code[2])) << 8) | uint32_t(uint8_t(r.code[3]));
        EXPECT_EQ(QTCodecFCCForClipFormat(f), expected) << r.type << " " << r.height;
    }
    EXPECT_EQ(fourCC("2vuy"), 0x32767579u);
}
