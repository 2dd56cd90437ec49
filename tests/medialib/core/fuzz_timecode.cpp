// Every timecode entry that reads text or BCD, at a rate and drop flag chosen by the first byte:
// the plain record's and CTimeCode's text and BCD readers, digit grouping and relative text. Whatever is read
// must print inside its buffer and count within a day.
#include "VynCTimeCode.h"
#include "VynTimeCodeFormat.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace Vyn::Util;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static const unsigned kRates[] = {24, 25, 30, 48, 50, 60, 96, 100, 120};
    TimeCode tc;
    tc.fps = uint8_t(kRates[data[0] % 9]);
    tc.dropFrame = (data[0] & 0x80) && tc.fps % 30 == 0;
    tc.timeScale = tc.fps * 1000u;
    tc.frameDuration = 1000 + (data[0] & 1);
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string cstr = text.substr(0, text.find('\0'));

    char out[16];
    if (ConvertStringToTimeCode(cstr.c_str(), &tc))
        ConvertTimeCodeToString(&tc, out, sizeof out);
    if (size >= 5) {
        unsigned bcd;
        std::memcpy(&bcd, data + 1, 4);
        if (ConvertFrameCountBCDToTimeCode(bcd, &tc) && ConvertTimeCodeToFrameCountBCD(&tc) != bcd)
            std::abort();
    }
    std::string grouped = text;
    cleanTimeCode(grouped);
    int frames = 0;
    TimeCode base = tc;
    base.hours = base.minutes = base.seconds = base.frames = 0;
    if (relativeTCToAbsoluteTC(base, text, frames)
        && (frames < 0 || frames >= LargestFrameCountBeforeTimeCodeWraps(&base)))
        std::abort();
    ConvertFrameCountToTimeCode(unsigned(frames), &tc);
    ConvertTimeCodeToString(&tc, out, sizeof out);

    static const TimeCodeFormat kFormats[] = {tcf23_976, tcf25, tcf29_97, tcf30, tcf50, tcf59_94, tcf60,
                                              tcf100, tcf120, tcf29_97DF, tcf59_94DF, tcf119_88DF};
    TimeCodeFormat format = kFormats[data[0] % 12];
    CTimeCode value(format);
    if (value.Set(cstr))
        (void)value.ToString();
    if (size >= 5) {
        unsigned bcd;
        std::memcpy(&bcd, data + 1, 4);
        CTimeCode b = CTimeCode::FromBCD(format, bcd);
        CTimeCode s = CTimeCode::FromSerialBCD(format, bcd);
        (void)b.ToSerialBCD(true);
        (void)s.ToString(false);
    }
    int rel = 0;
    if (value.RelativeTCToAbsoluteTC(value, text, rel)
        && (rel < 0 || rel >= CTimeCode::LargestFrameCountBeforeTimeCodeWraps(format)))
        std::abort();
    value.RelativeTCToAbsoluteTC(text);
    (void)value.ToSerialTc(false);
    return 0;
}
