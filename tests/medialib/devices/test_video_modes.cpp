// Card video modes: the mode-matching rules as one table, finding in a list, the display order,
// reading a driver mode (bad values included) and the pixel-format tables.
#include "ComString.h"
#include "PlexaAPI.h"
#include "PlexaVideoMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace MediaLib;

namespace {

// The rate is scale / duration, so 1001 and 30000 give 29.97. The field codes are the ones
// ReadsADriverMode expects from the driver values: 0 unknown, 1 progressive, 2 upper field first,
// 3 lower field first, 4 PsF. Everything not passed in keeps the default of ClipFormat.
ClipFormat fmt(uint32_t w, uint32_t h, int64_t duration, int64_t scale, uint32_t field, int32_t stereo = 0)
{
    ClipFormat f;
    f.image.width = w;
    f.image.height = h;
    f.frameDuration = duration;
    f.frameDurationScale = scale;
    f.image.fieldOrder = field;
    f.stereoMode = stereo;
    return f;
}

// Takes f by value and returns the changed copy, so a row can vary one field while the shared
// constants stay as they are for the rows after it.
template <typename F>
ClipFormat with(ClipFormat f, F change)
{
    change(f);
    return f;
}

// The 1920x1080 constants at 1001 / 30000 differ in field order alone, and the two ntsc ones in
// height alone. A row that pairs two of them therefore tests a single rule; changing one constant
// changes the meaning of several rows.
const ClipFormat p1080_2997 = fmt(1920, 1080, 1001, 30000, 1);
const ClipFormat p1080_30 = fmt(1920, 1080, 1000, 30000, 1);
const ClipFormat p1080_60 = fmt(1920, 1080, 1000, 60000, 1);
const ClipFormat p1080_5994 = fmt(1920, 1080, 1001, 60000, 1);
const ClipFormat i1080_2997 = fmt(1920, 1080, 1001, 30000, 2);
const ClipFormat lower1080_2997 = fmt(1920, 1080, 1001, 30000, 3);
const ClipFormat psf1080_2997 = fmt(1920, 1080, 1001, 30000, 4);
const ClipFormat ntsc480 = fmt(720, 480, 1001, 30000, 3);
const ClipFormat ntsc486 = fmt(720, 486, 1001, 30000, 3);

// isSameMode is called on mode with request as its argument, and the sides are not
// interchangeable: the HDR rows look for capability flags on the mode and for eotf and colourspace
// on the request.
struct MatchRow {
    const char* name;
    ClipFormat mode;
    ClipFormat request;
    unsigned flags;
    bool expected;
};

} // namespace

// Three flags drop a comparison: 0x2 the rate, 0x8 the field order, 0x100 stereo. The others make
// the match stricter: 0x4 audio, 0x10 image type, 0x20 exact stereo mode and size, 0x40 encoding
// parameters, 0x80 the RGB or YUV family, 0x200 the exact field order, 0x400 HDR capability. Bit 1
// is set in the mode-search rows and clear in the playback rows.
TEST(PlexaVideoModeMatching, RulesOfTheModeMatch)
{
    // Rates match within a tolerance. 30000 / 1001 and 2997003 / 100000 give cross products of
    // 3000000000 and 3000000003, so an exact comparison would refuse that row, yet 59.94 and 60
    // have to stay apart. In the playback rows a 3840x1080 side-by-side mode counts as one
    // 1920x1080 view, 3840 / 2 = 1920, until 0x20 asks for exact sizes. A Rec.2020 PQ request is
    // not satisfied by the PQ flag alone.
    const MatchRow rows[] = {
        {"720x480 mode for a 720x486 request", ntsc480, ntsc486, 1, true},
        {"720x486 mode for a 720x480 request", ntsc486, ntsc480, 1, true},
        {"720x486 playback match", ntsc486, ntsc480, 0, true},
        {"other sizes differ", fmt(1280, 720, 1001, 30000, 1), p1080_2997, 1, false},
        {"59.94 does not find 60", p1080_60, p1080_5994, 1, false},
        {"60 does not find 59.94", p1080_5994, p1080_60, 1, false},
        {"29.97 finds 29.970029", p1080_2997, fmt(1920, 1080, 100000, 2997003, 1), 1, true},
        {"rate skipped with 0x2", p1080_60, p1080_5994, 1 | 0x2, true},
        {"zero durations are rate 0 on both sides", fmt(1920, 1080, 0, 30000, 1), fmt(1920, 1080, 0, 60000, 1), 1, true},
        {"zero-duration mode against 30", fmt(1920, 1080, 0, 30000, 1), p1080_30, 1, false},
        {"size 0 mode", fmt(0, 0, 1001, 30000, 1), p1080_2997, 1, false},
        {"progressive does not find PsF", psf1080_2997, p1080_2997, 1, false},
        {"PsF does not find progressive", p1080_2997, psf1080_2997, 1, false},
        {"upper field first finds lower field first", lower1080_2997, i1080_2997, 1, true},
        {"interlaced does not find progressive", p1080_2997, i1080_2997, 1, false},
        {"unknown field order does not find progressive", p1080_2997, fmt(1920, 1080, 1001, 30000, 0), 1, false},
        {"0x200 keeps the two field orders apart", lower1080_2997, i1080_2997, 1 | 0x200, false},
        {"0x200 with equal field orders", i1080_2997, i1080_2997, 1 | 0x200, true},
        {"field order skipped with 0x8", p1080_2997, i1080_2997, 1 | 0x8, true},
        {"3D request never finds a 2D mode", p1080_2997, fmt(1920, 1080, 1001, 30000, 1, 1), 1, false},
        {"2D request never finds the 3D variant", fmt(1920, 1080, 1001, 30000, 1, 1), p1080_2997, 1, false},
        {"3D finds 3D", fmt(1920, 1080, 1001, 30000, 1, 1), fmt(1920, 1080, 1001, 30000, 1, 2), 1, true},
        {"0x20 wants equal stereo modes", fmt(1920, 1080, 1001, 30000, 1, 1), fmt(1920, 1080, 1001, 30000, 1, 2), 1 | 0x20, false},
        {"stereo skipped with 0x100", p1080_2997, fmt(1920, 1080, 1001, 30000, 1, 1), 1 | 0x100, true},
        {"HLG request needs the HLG flag", p1080_2997, with(p1080_2997, [](ClipFormat& f) { f.image.eotf = 3; }), 1 | 0x400, false},
        {"HLG request with the HLG flag", with(p1080_2997, [](ClipFormat& f) { f.image.flags = ImageFormat::ModeHLG; }),
         with(p1080_2997, [](ClipFormat& f) { f.image.eotf = 3; }), 1 | 0x400, true},
        {"PQ request needs the PQ flag", with(p1080_2997, [](ClipFormat& f) { f.image.flags = ImageFormat::ModeHLG; }),
         with(p1080_2997, [](ClipFormat& f) { f.image.eotf = 2; }), 1 | 0x400, false},
        {"PQ request with the PQ flag", with(p1080_2997, [](ClipFormat& f) { f.image.flags = ImageFormat::ModePQ; }),
         with(p1080_2997, [](ClipFormat& f) { f.image.eotf = 2; }), 1 | 0x400, true},
        {"Rec.2020 request needs the Rec.2020 flag", with(p1080_2997, [](ClipFormat& f) { f.image.flags = ImageFormat::ModePQ; }),
         with(p1080_2997, [](ClipFormat& f) { f.image.eotf = 2; f.image.colourspace = ImageFormat::Rec2020; }), 1 | 0x400, false},
        {"HDR capability not asked without 0x400", p1080_2997,
         with(p1080_2997, [](ClipFormat& f) { f.image.eotf = 2; f.image.colourspace = ImageFormat::Rec2020; }), 1, true},
        {"0x10 wants equal image types", with(p1080_2997, [](ClipFormat& f) { f.image.type = ImageFormat::YUV10Bit; }),
         with(p1080_2997, [](ClipFormat& f) { f.image.type = ImageFormat::YUV8Bit; }), 1 | 0x10, false},
        {"0x80 RGB mode against a YUV request", with(p1080_2997, [](ClipFormat& f) { f.image.type = ImageFormat::RGB10Bit; }),
         with(p1080_2997, [](ClipFormat& f) { f.image.type = ImageFormat::YUV10Bit; }), 1 | 0x80, false},
        {"0x80 two YUV types", with(p1080_2997, [](ClipFormat& f) { f.image.type = ImageFormat::YUV8Bit; }),
         with(p1080_2997, [](ClipFormat& f) { f.image.type = ImageFormat::YUV10Bit; }), 1 | 0x80, true},
        {"0x80 refuses compressed types", with(p1080_2997, [](ClipFormat& f) { f.image.type = ImageFormat::YUV8Bit; }),
         with(p1080_2997, [](ClipFormat& f) { f.image.type = ImageFormat::HEVC; }), 1 | 0x80, false},
        {"0x40 wants equal encoding parameters", p1080_2997,
         with(p1080_2997, [](ClipFormat& f) { f.image.encodingParameters = "1;5;8000"; }), 1 | 0x40, false},
        {"0x4 wants equal audio", p1080_2997,
         with(p1080_2997, [](ClipFormat& f) { f.audio.type = AudioFormat::pcm16bit; f.audio.channels = 2; }), 1 | 0x4, false},
        {"audio not asked without 0x4", p1080_2997,
         with(p1080_2997, [](ClipFormat& f) { f.audio.type = AudioFormat::pcm16bit; }), 1, true},
        {"playback: side-by-side view against a full picture",
         with(fmt(3840, 1080, 1001, 30000, 1), [](ClipFormat& f) { f.image.flags = ImageFormat::SideBySide; }), p1080_2997, 0, true},
        {"playback: 0x20 wants exact sizes",
         with(fmt(3840, 1080, 1001, 30000, 1), [](ClipFormat& f) { f.image.flags = ImageFormat::SideBySide; }), p1080_2997, 0x20, false},
    };
    // EXPECT lets the loop run on after a mismatch, so one changed rule shows every row it breaks,
    // each with its name.
    for (const MatchRow& r : rows)
        EXPECT_EQ(r.mode.isSameMode(r.request, r.flags), r.expected) << r.name;
}

namespace {
// Sets the name and the format and nothing else, which is enough for searching and sorting;
// displayMode and pixelFormats keep their defaults.
PlexaVideoMode mode(const char* name, const ClipFormat& f)
{
    PlexaVideoMode m;
    m.name = name;
    m.format = f;
    return m;
}
// Reduces a list to its names in order, so a failed comparison prints the two orders in readable
// form.
std::vector<std::string> names(const PlexaVideoMode::List& list)
{
    std::vector<std::string> out;
    for (const auto& m : list)
        out.push_back(m.name);
    return out;
}
} // namespace

// Entries 1 and 2 differ in field order alone, and without flag 0x200 either one answers an
// upper-field request. The start index therefore decides which of them is returned.
TEST(PlexaVideoModeList, FindsFromTheStartIndex)
{
    PlexaVideoMode::List list;
    list.push_back(mode("720p", fmt(1280, 720, 1001, 60000, 1)));
    list.push_back(mode("1080i lower", lower1080_2997));
    list.push_back(mode("1080i upper", i1080_2997));
    list.push_back(mode("1080i 3D", fmt(1920, 1080, 1001, 30000, 2, 1)));

    // An index of 99 in a row means that find must leave the caller's variable untouched, which is
    // the rule for a search without a result.
    struct Row {
        ClipFormat request;
        unsigned start;
        bool found;
        unsigned index;
    };
    // The fourth row asks for lower field first in 3D. It passes over the 2D entries 1 and 2 and
    // finds entry 3, which is stored as upper field first, because both interlaced orders count as
    // equal here.
    const Row rows[] = {
        {i1080_2997, 0, true, 1},          // the first entry that matches
        {i1080_2997, 2, true, 2},          // walking from start
        {i1080_2997, 3, false, 99},        // the 3D variant does not answer a 2D request
        {fmt(1920, 1080, 1001, 30000, 3, 1), 0, true, 3},
        {p1080_30, 0, false, 99},
        {i1080_2997, 9, false, 99},        // start beyond the end
    };
    for (const Row& r : rows) {
        // Reset for each row to a value that is no valid position in this list of four, so an
        // index written by a failed search, or left from the row before, cannot go unnoticed.
        unsigned index = 99;
        EXPECT_EQ(list.find(r.request, 1, index, r.start), r.found) << r.start;
        EXPECT_EQ(index, r.index);
    }
}

// Expected orders follow from one integer key per mode: area first, then interlaced after
// progressive, then rate.
TEST(PlexaVideoModeList, DisplayOrder)
{
    struct Row {
        const char* name;
        std::vector<PlexaVideoMode> modes;
        std::vector<std::string> expected;
    };
    // In the first row 1280 * 720 = 921600 comes before 1920 * 1080 = 2073600. Among the larger
    // modes the interlace bit outweighs the rate, which puts 1080i29.97 behind 1080p30 although
    // its rate is lower. PsF sorts with the progressive modes, so it comes before both interlaced
    // orders.
    const Row rows[] = {
        {"the four modes",
         {mode("1080p30", p1080_30), mode("1080i29.97", i1080_2997), mode("720p60", fmt(1280, 720, 1000, 60000, 1)),
          mode("1080p29.97", p1080_2997)},
         {"720p60", "1080p29.97", "1080p30", "1080i29.97"}},
        {"zero rates first at equal size, zero sizes first of all",
         {mode("1080p30", p1080_30), mode("1080 rate 0", fmt(1920, 1080, 0, 30000, 1)), mode("size 0", fmt(0, 0, 1001, 30000, 1))},
         {"size 0", "1080 rate 0", "1080p30"}},
        {"lower and upper field first share a key",
         {mode("lower", lower1080_2997), mode("upper", i1080_2997), mode("psf", psf1080_2997)},
         {"psf", "lower", "upper"}},
        {"a negative duration keeps its place without a crash",
         {mode("1080p30", p1080_30), mode("negative", fmt(1920, 1080, -1001, 30000, 1))},
         {"1080p30", "negative"}},
    };
    for (const Row& r : rows) {
        PlexaVideoMode::List list;
        list.assign(r.modes.begin(), r.modes.end());
        // The sort has to be stable: lower and upper field first have equal keys, and the row
        // expects them in the order they were given. std::sort would be free to swap them.
        std::stable_sort(list.begin(), list.end(), DisplayModesDisplayOrderSort());
        EXPECT_EQ(names(list), r.expected) << r.name;
    }
    // Key layout: area, interlace bit, rounded integer rate.
    EXPECT_EQ(displayOrderKey(mode("", i1080_2997)), (uint64_t(1920 * 1080) << 32) | (1u << 16) | 29u);
    // 60000 / 1000 gives 60, and a progressive mode leaves bit 16 clear. In the interlaced key
    // 30000 / 1001 becomes 29, so 29.97 still sorts ahead of 30 at the same size and scan type.
    EXPECT_EQ(displayOrderKey(mode("", fmt(1280, 720, 1000, 60000, 1))), (uint64_t(1280 * 720) << 32) | 60u);
}

namespace {

// A driver display mode with values a test chooses.
class FakeDisplayMode final : public IPlexaDisplayMode {
public:
    // Offers no further interface and clears the output pointer, as COM asks of a failed query.
    HRESULT QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because the test keeps the fake on the stack. Release must never
    // delete it, and a reader may take and drop references freely.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    PlexaDisplayMode GetDisplayMode() override { return code; }
    long GetWidth() override { return width; }
    long GetHeight() override { return height; }
    // On failure neither output is written, so the reader must not depend on them. The row with a
    // failing rate expects a duration of 0.
    HRESULT GetFrameRate(PlexaTimeValue* d, PlexaTimeScale* s) override
    {
        if (rateFails)
            return E_FAIL;
        *d = duration;
        *s = scale;
        return S_OK;
    }
    PlexaFieldDominance GetFieldDominance() override { return field; }
    // The string is created with a reference that passes to the caller. A null name still returns
    // S_OK with a null string, so the reader has to check the pointer as well as the result.
    HRESULT GetName(CFStringRef* out) override
    {
        *out = name ? CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8) : nullptr;
        return S_OK;
    }
    uint32_t GetFlags() override { return 0; }

    uint32_t code = 0x48703330; // 'Hp30'
    long width = 1920, height = 1080;
    int64_t duration = 1000, scale = 30000;
    bool rateFails = false;
    uint32_t field = plexaProgressiveFrame;
    const char* name = "1080p30";
};

} // namespace

TEST(PlexaVideoModeDriver, ReadsADriverMode)
{
    // Each row starts from the default 1080p30 fake and states what the reader should make of it
    // after one change.
    struct Row {
        const char* label;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(FakeDisplayMode&);
        uint32_t fieldOrder;
        uint32_t width, height;
        int64_t duration;
        std::string name;
    };
    // A field code outside the known ones becomes 0, unknown, and is not taken for progressive.
    // Negative sizes become 0; a bare conversion of -5 to uint32_t would give 4294967291 instead.
    const Row rows[] = {
        {"progressive", [](FakeDisplayMode&) {}, 1, 1920, 1080, 1000, "1080p30"},
        {"upper", [](FakeDisplayMode& m) { m.field = plexaUpperFieldFirst; }, 2, 1920, 1080, 1000, "1080p30"},
        {"lower", [](FakeDisplayMode& m) { m.field = plexaLowerFieldFirst; }, 3, 1920, 1080, 1000, "1080p30"},
        {"psf", [](FakeDisplayMode& m) { m.field = plexaProgressiveSegmentedFrame; }, 4, 1920, 1080, 1000, "1080p30"},
        {"unknown field code", [](FakeDisplayMode& m) { m.field = 0x61626364; }, 0, 1920, 1080, 1000, "1080p30"},
        {"null name", [](FakeDisplayMode& m) { m.name = nullptr; }, 1, 1920, 1080, 1000, ""},
        {"negative size", [](FakeDisplayMode& m) { m.width = -5; m.height = -1; }, 1, 0, 0, 1000, "1080p30"},
        {"rate read fails", [](FakeDisplayMode& m) { m.rateFails = true; }, 1, 1920, 1080, 0, "1080p30"},
    };
    for (const Row& r : rows) {
        // A new fake for each row keeps one row's change from reaching the next.
        FakeDisplayMode driver;
        r.change(driver);
        const PlexaVideoMode m = PlexaVideoMode::fromDisplayMode(&driver);
        EXPECT_EQ(m.displayMode, driver.code) << r.label;
        EXPECT_EQ(m.format.image.fieldOrder, r.fieldOrder) << r.label;
        EXPECT_EQ(m.format.image.width, r.width) << r.label;
        EXPECT_EQ(m.format.image.height, r.height) << r.label;
        EXPECT_EQ(m.format.frameDuration, r.duration) << r.label;
        EXPECT_EQ(m.name, r.name) << r.label;
        // A driver mode describes size, rate and field order. Container, image type, stereo mode
        // and pixel formats must stay at their empty values, whatever the row changed.
        EXPECT_EQ(m.format.container, 0u);
        EXPECT_EQ(m.format.image.type, ImageFormat::NoImage);
        EXPECT_EQ(m.format.stereoMode, 0);
        EXPECT_TRUE(m.pixelFormats.empty());
    }
    // A null driver mode gives an empty mode with code 0 and is not dereferenced.
    EXPECT_EQ(PlexaVideoMode::fromDisplayMode(nullptr).displayMode, 0u);
}

TEST(PlexaVideoModeDriver, PixelFormatTables)
{
    // The two directions are not mirror images, so the expected reverse has its own column.
    struct Row {
        ImageFormat::Formats type;
        uint32_t code;
        ImageFormat::Formats back; // what the card input reads the code as
    };
    // R10L and R10B have codes for output but read back as NoImage, while R10l and R10b work both
    // ways. ARGB8Bit uses the plain number 32; the other codes are four characters packed with the
    // first in the high byte, so '2vuy' is 0x32767579.
    const Row rows[] = {
        {ImageFormat::ARGB8Bit, 32, ImageFormat::ARGB8Bit},
        {ImageFormat::YUV8Bit, 0x32767579, ImageFormat::YUV8Bit},   // '2vuy'
        {ImageFormat::YUV10Bit, 0x76323130, ImageFormat::YUV10Bit}, // 'v210'
        {ImageFormat::BGRA8Bit, 0x42475241, ImageFormat::BGRA8Bit}, // 'BGRA'
        {ImageFormat::RGB10Bit, 0x72323130, ImageFormat::RGB10Bit}, // 'r210'
        {ImageFormat::R10l, 0x5231306C, ImageFormat::R10l},         // 'R10l'
        {ImageFormat::R10L, 0x5231304C, ImageFormat::NoImage},      // 'R10L': not in the inverse
        {ImageFormat::R10b, 0x52313062, ImageFormat::R10b},         // 'R10b'
        {ImageFormat::R10B, 0x52313042, ImageFormat::NoImage},      // 'R10B': not in the inverse
        {ImageFormat::HEVC, 0x68657631, ImageFormat::HEVC},         // 'hev1'
        {ImageFormat::H264, 0, ImageFormat::NoImage},
        {ImageFormat::RGB8Bit, 0, ImageFormat::NoImage},
        {ImageFormat::NoImage, 0, ImageFormat::NoImage},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(PlexaVideoMode::MLToVynPixelFormat(r.type), r.code) << r.type;
        // 0 means that the type has no card code, so there is nothing to look up in reverse.
        if (r.code) {
            EXPECT_EQ(PlexaVideoMode::VynToMLPixelFormat(r.code), r.back) << r.type;
        }
    }
    std::vector<uint32_t> probed;
    // The table ends with a 0 entry, which this loop relies on; without it the walk would run past
    // the array.
    for (const uint32_t* p = PlexaVideoMode::VynPixelFormats; *p; ++p)
        probed.push_back(*p);
    // Order and content are both fixed. Each code listed here has a type in the inverse table
    // above, and the codes of R10L and R10B are left out.
    EXPECT_EQ(probed, (std::vector<uint32_t>{0x32767579, 0x76323130, 32, 0x42475241, 0x72323130, 0x5231306C, 0x52313062,
                                             0x68657631}));
}
