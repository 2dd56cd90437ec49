/*
 * Looks a FourCC up in one constant table and derives code ranges and row sizes from the entry it
 * finds. The range methods of Info need just their own entry, while Stride and DataWidth first
 * search the table and then choose a formula by FourCC, because bitsPerPixel alone does not
 * describe formats stored in pairs or larger groups. Stride includes the padding of a row and
 * DataWidth leaves it out, so a change to one format's packing has to be made in both. An unknown
 * code gives null or 0.
 */
#include "PixelFormat.h"

namespace Vyn {
namespace PixelFormat {

namespace {

// The first character lands in the top byte, so "BGRA" becomes 0x42475241. The parameter type
// accepts exactly five chars, four plus the closing null.
constexpr uint32_t fcc(const char (&c)[5])
{
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) | (uint32_t(uint8_t(c[2])) << 8)
           | uint32_t(uint8_t(c[3]));
}

const char* const kChYCbCr[] = {"Y", "Cb", "Cr", nullptr};
const char* const kChYCbCrA[] = {"Y", "Cb", "Cr", "A", nullptr};
const char* const kChRGB[] = {"R", "G", "B", nullptr};
const char* const kChBGR[] = {"B", "G", "R", nullptr};
const char* const kChARGB[] = {"A", "R", "G", "B", nullptr};
const char* const kChBGRA[] = {"B", "G", "R", "A", nullptr};
const char* const kChRGBA[] = {"R", "G", "B", "A", nullptr};

// IndexInfo exposes the positions, so a row inserted in the middle shifts the index of those
// behind it.
const Info g_knownPixelFormats[] = {
    {fcc("2vuy"), kChYCbCr, 2, 16, 8, true, true, kModelYCbCr, "YCbCr 8bit SMPTE-Range"},
    {fcc("YUY2"), kChYCbCr, 2, 16, 8, true, true, kModelYCbCr, "YCbCr 8bit SMPTE-Range Microsoft Packing"},
    {fcc("v210"), kChYCbCr, 6, 20, 10, true, true, kModelYCbCr, "YCbCr 10bit SMPTE-Range"},
    {fcc("ay10"), kChYCbCrA, 2, 32, 10, true, false, kModelYCbCr, "YCbCrA 10bit SMPTE-Range Big-Endian"},
    {fcc("v212"), kChYCbCr, 2, 64, 12, true, true, kModelYCbCr, "YCbCr 12bit SMPTE-Range"},
    {fcc("v216"), kChYCbCr, 2, 64, 16, true, true, kModelYCbCr, "YCbCr 16bit SMPTE-Range"},
    {fcc("RGB3"), kChRGB, 8, 24, 8, false, true, kModelRGB, "RGB 8bit"},
    {32, kChARGB, 1, 32, 8, false, true, kModelRGB, "ARGB 8bit"},
    {fcc("BGRA"), kChBGRA, 1, 32, 8, false, true, kModelRGB, "BGRA 8bit"},
    {fcc("vRGB"), kChARGB, 1, 32, 8, true, true, kModelRGB, "ARGB 8bit SMPTE-Range"},
    {fcc("BGRv"), kChBGRA, 1, 32, 8, true, true, kModelRGB, "BGRA 8bit SMPTE-Range"},
    {fcc("BGRX"), kChBGR, 1, 32, 8, false, true, kModelRGB, "BGRX 8bit"},
    {fcc("RGBA"), kChRGBA, 1, 32, 8, false, true, kModelRGB, "RGBA 8bit"},
    {fcc("r210"), kChRGB, 1, 32, 10, true, false, kModelRGB, "RGB 10bit SMPTE-Range Big-Endian"},
    {fcc("R210"), kChBGR, 1, 32, 10, false, false, kModelRGB, "BGR 10bit Big-Endian"},
    {fcc("R10l"), kChBGR, 1, 32, 10, true, true, kModelRGB, "BGR 10bit SMPTE-Range"},
    {fcc("R10b"), kChRGB, 1, 32, 10, true, false, kModelRGB, "RGB 10bit SMPTE-Range Big-Endian"},
    {fcc("R10L"), kChBGR, 1, 32, 10, false, true, kModelRGB, "BGR 10bit"},
    {fcc("R10B"), kChRGB, 1, 32, 10, false, false, kModelRGB, "RGB 10bit Big-Endian"},
    {fcc("A04l"), kChBGRA, 1, 64, 10, true, true, kModelRGB, "BGRA 10bit SMPTE-Range"},
    {fcc("A04L"), kChBGRA, 1, 64, 10, false, true, kModelRGB, "BGRA 10bit"},
    {fcc("R12l"), kChRGB, 8, 36, 12, true, true, kModelRGB, "RGB 12bit SMPTE-Range"},
    {fcc("R12L"), kChRGB, 8, 36, 12, false, true, kModelRGB, "RGB 12bit"},
    {fcc("R12b"), kChRGB, 8, 36, 12, true, false, kModelRGB, "RGB 12bit SMPTE-Range Big-Endian"},
    {fcc("R12B"), kChRGB, 8, 36, 12, false, false, kModelRGB, "RGB 12bit Big-Endian"},
    {fcc("b64a"), kChARGB, 1, 64, 16, false, false, kModelRGB, "ARGB 16bit Big-Endian"},
    {fcc("L64A"), kChARGB, 1, 64, 16, false, true, kModelRGB, "ARGB 16bit"},
    {fcc("l64a"), kChARGB, 1, 64, 16, true, true, kModelRGB, "ARGB 16bit SMPTE-Range"},
};

constexpr unsigned kCount = sizeof(g_knownPixelFormats) / sizeof(g_knownPixelFormats[0]);
// Adding or removing a row stops the build until this number is changed with it.
static_assert(kCount == 28, "pixel format table");

bool isR10(uint32_t f)
{
    return f == fcc("R10B") || f == fcc("R10L") || f == fcc("R10b") || f == fcc("R10l") || f == fcc("R210")
           || f == fcc("r210");
}

bool isR12(uint32_t f) { return f == fcc("R12B") || f == fcc("R12L") || f == fcc("R12b") || f == fcc("R12l"); }

// Rows of these formats are sized as an even number of pixels at 4 bytes each, without reading
// bitsPerPixel: width 1919 gives 1920 * 4 = 7680 bytes.
bool isEvenBy4(uint32_t f) { return f == fcc("ay10") || f == fcc("v212") || f == fcc("v216"); }

// Full range, or an alpha channel outside 'ay10'.
bool fullRangeChannel(const Info& info, unsigned channel)
{
    // In 'vRGB' the colour channels therefore run from 16 to 235, but its alpha from 0 to 255.
    return !info.videoRange || (info.channels[channel][0] == 'A' && info.fourCC != fcc("ay10"));
}

} // namespace

unsigned Info::channelCount() const
{
    unsigned n = 0;
    while (channels[n])
        ++n;
    return n;
}

uint32_t Info::rangeMin(unsigned channel) const
{
    if (channel >= channelCount())
        return 0;
    // The limited-range floor is 16 scaled to the depth: 1 << 4 = 16 at 8 bits, 1 << 6 = 64 at 10
    // bits.
    return fullRangeChannel(*this, channel) ? 0 : 1u << (bitsPerComponent - 4);
}

uint32_t Info::rangeMax(unsigned channel) const
{
    if (channel >= channelCount())
        return 0;
    if (fullRangeChannel(*this, channel))
        return (1u << bitsPerComponent) - 1;
    // The 8-bit limits are scaled up, which needs a depth of at least 8. At 10 bits the scale is
    // 4, so Y ends at 940 and Cb and Cr at 960.
    const uint32_t scale = 1u << (bitsPerComponent - 8);
    if (colourModel == kModelYCbCr)
        return (channels[channel][0] == 'Y' ? 235 : 240) * scale;
    return 235 * scale;
}

const Info* FourCCInfo(uint32_t fourcc)
{
    // The pointer returned refers to the static table, so it stays valid and must not be freed.
    for (const Info& info : g_knownPixelFormats)
        if (info.fourCC == fourcc)
            return &info;
    return nullptr;
}

unsigned IndexCount() { return kCount; }

const Info* IndexInfo(unsigned index) { return index < kCount ? &g_knownPixelFormats[index] : nullptr; }

uint32_t Stride(uint32_t fourcc, uint32_t width)
{
    const Info* info = FourCCInfo(fourcc);
    if (!info)
        return 0;
    const uint64_t w = width;
    // The 10-bit RGB formats pad to 256 bytes: width 1000 needs 4000 bytes and gets 4096. 'v210'
    // pads to groups of 48 pixels in 128 bytes: width 1280 takes 27 groups, 3456 bytes.
    uint64_t stride;
    if (isR10(fourcc))
        stride = (w * 4 + 255) / 256 * 256;
    else if (isR12(fourcc))
        stride = w * 36 / 8;
    else if (isEvenBy4(fourcc))
        stride = (w + 1) / 2 * 2 * 4;
    else if (fourcc == fcc("v210"))
        stride = (w + 47) / 48 * 128;
    else if (fourcc == fcc("2vuy") || fourcc == fcc("YUY2"))
        stride = (w + 1) / 2 * 2 * 2;
    else
        stride = w * info->bitsPerPixel / 8;
    // This matters for the branches that do not pad by themselves: BGRA at width 1921 has 7684
    // bytes and gets a stride of 7696.
    return uint32_t((stride + 15) / 16 * 16);
}

uint32_t DataWidth(uint32_t fourcc, uint32_t width)
{
    const Info* info = FourCCInfo(fourcc);
    if (!info)
        return 0;
    const uint64_t w = width;
    // Bytes used by the pixels left over after the whole 'v210' blocks of 6 pixels in 16 bytes.
    // Width 1280 is 213 blocks and 2 pixels: 213 * 16 + 6 = 3414.
    static const uint32_t kV210Partial[6] = {0, 4, 6, 10, 11, 15};
    if (isEvenBy4(fourcc))
        return uint32_t((w + 1) / 2 * 2 * 4);
    if (fourcc == fcc("v210"))
        return uint32_t(w / 6 * 16 + kV210Partial[w % 6]);
    if (isR12(fourcc))
        return uint32_t(w * 36 / 8);
    // A 4:2:2 pair is stored whole, in either packing.
    if (fourcc == fcc("2vuy") || fourcc == fcc("YUY2"))
        return uint32_t((w + 1) / 2 * 2 * 2);
    return uint32_t(w * info->bitsPerPixel / 8);
}

} // namespace PixelFormat
} // namespace Vyn
