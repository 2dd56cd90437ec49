/*
 * Resolves a codec code to a row of one constant table and asks libavcodec about the encoder or
 * decoder named in that row. A lookup by code first settles the byte order in NormalizeFourCC,
 * then scans the table from the top; both probes start from that lookup, so an unknown code simply
 * makes them answer false. No state changes between calls, so they can come in any order, and row
 * pointers stay valid for the life of the program.
 */
#include "VideoCodecTable.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace Vyn {
namespace VideoCodec {

namespace {

// ProRes profiles are prores_ks's; DV rasters are those libavcodec's DV profiles encode.
const CodecEntry kCodecs[] = {
    {FourCC("apco"), "prores_ks", "prores", "0", "yuv422p10le", 0, 0, 0, 0, true, "ProRes 422 Proxy"},
    {FourCC("apcs"), "prores_ks", "prores", "1", "yuv422p10le", 0, 0, 0, 0, true, "ProRes 422 LT"},
    {FourCC("apcn"), "prores_ks", "prores", "2", "yuv422p10le", 0, 0, 0, 0, true, "ProRes 422"},
    {FourCC("apch"), "prores_ks", "prores", "3", "yuv422p10le", 0, 0, 0, 0, true, "ProRes 422 HQ"},
    {FourCC("ap4h"), "prores_ks", "prores", "4", "yuv444p10le", 0, 0, 0, 0, true, "ProRes 4444"},
    {FourCC("ap4x"), "prores_ks", "prores", "5", "yuv444p10le", 0, 0, 0, 0, true, "ProRes 4444 XQ"},
    {FourCC("avc1"), "libx264", "h264", nullptr, "yuv420p", 0, 0, 0, 0, false, "H.264"},
    {FourCC("hvc1"), "libx265", "hevc", nullptr, "yuv420p", 0, 0, 0, 0, false, "HEVC"},
    {FourCC("dvpp"), "dvvideo", "dvvideo", nullptr, "yuv411p", 720, 576, 25, 1, true, "DVCPRO 25 PAL"},
    {FourCC("dv5n"), "dvvideo", "dvvideo", nullptr, "yuv422p", 720, 480, 30000, 1001, true, "DVCPRO 50 NTSC"},
    {FourCC("dv5p"), "dvvideo", "dvvideo", nullptr, "yuv422p", 720, 576, 25, 1, true, "DVCPRO 50 PAL"},
    {FourCC("dvhp"), "dvvideo", "dvvideo", nullptr, "yuv422p", 960, 720, 60000, 1001, true, "DVCPRO HD 720p60"},
    {FourCC("dvhq"), "dvvideo", "dvvideo", nullptr, "yuv422p", 960, 720, 50, 1, true, "DVCPRO HD 720p50"},
    {FourCC("dvh5"), "dvvideo", "dvvideo", nullptr, "yuv422p", 1440, 1080, 25, 1, true, "DVCPRO HD 1080i50"},
    {FourCC("dvh6"), "dvvideo", "dvvideo", nullptr, "yuv422p", 1280, 1080, 30000, 1001, true, "DVCPRO HD 1080i60"},
    {FourCC("dvh2"), "dvvideo", "dvvideo", nullptr, "yuv422p", 1440, 1080, 25, 1, true, "DVCPRO HD 1080p25"},
    {FourCC("dvh3"), "dvvideo", "dvvideo", nullptr, "yuv422p", 1280, 1080, 30000, 1001, true, "DVCPRO HD 1080p30"},
    {FourCC("AVdn"), "dnxhd", "dnxhd", "dnxhr_hq", "yuv422p", 0, 0, 0, 0, true, "VC-3"},
    {FourCC("AVdh"), "dnxhd", "dnxhd", "dnxhr_hq", "yuv422p", 0, 0, 0, 0, true, "VC-3 HR"},
    {FourCC("jpeg"), "mjpeg", "mjpeg", nullptr, "yuvj422p", 0, 0, 0, 0, true, "Motion JPEG"},
    {FourCC("v210"), "v210", "v210", nullptr, "yuv422p10le", 0, 0, 0, 0, true, "Uncompressed 10-bit 4:2:2"},
    {FourCC("r210"), "r210", "r210", nullptr, "gbrp10le", 0, 0, 0, 0, true, "Uncompressed 10-bit RGB"},
    {FourCC("2vuy"), "rawvideo", "rawvideo", nullptr, "uyvy422", 0, 0, 0, 0, true, "Uncompressed 8-bit 4:2:2"},
};

constexpr size_t kCount = sizeof(kCodecs) / sizeof(kCodecs[0]);

// Reverses the four bytes, so applying it twice gives the code back: 'avc1', 0x61766331, becomes
// 0x31637661.
uint32_t swapped(uint32_t c)
{
    return (c >> 24) | ((c >> 8) & 0xff00) | ((c << 8) & 0xff0000) | (c << 24);
}

const CodecEntry* exact(uint32_t code)
{
    // The first match wins: a later row repeating a code would never be reached from here.
    for (const CodecEntry& e : kCodecs)
        if (e.fourCC == code)
            return &e;
    return nullptr;
}

} // namespace

uint32_t NormalizeFourCC(uint32_t code)
{
    // The code as given is tried first, so one that already matches a row is never swapped.
    if (exact(code))
        return code;
    if (exact(swapped(code)))
        return swapped(code);
    // An unknown code keeps the caller's byte order; FindCodec's own scan then misses too and
    // yields null.
    return code;
}

const CodecEntry* FindCodec(uint32_t code) { return exact(NormalizeFourCC(code)); }

const CodecEntry* CodecTable(size_t* count)
{
    if (count)
        *count = kCount;
    return kCodecs;
}

bool HasEncoder(uint32_t code, std::string* encoderID)
{
    const CodecEntry* e = FindCodec(code);
    // The row is tested before its fields are read, and the name before FFmpeg sees it.
    if (!e || !e->encoder || !avcodec_find_encoder_by_name(e->encoder))
        return false;
    // Written only on success; when the answer is false the caller's string keeps its old
    // contents.
    if (encoderID)
        *encoderID = e->encoder;
    return true;
}

bool HasDecoder(uint32_t code)
{
    const CodecEntry* e = FindCodec(code);
    return e && e->decoder && avcodec_find_decoder_by_name(e->decoder);
}

std::string FourCCText(uint32_t code)
{
    std::string s = "'";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((code >> shift) & 0xff);
        s += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return s + "'";
}

} // namespace VideoCodec
} // namespace Vyn
