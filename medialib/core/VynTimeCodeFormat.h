// Timecode formats and the plain timecode record: rates, frame durations, serial-deck rates and
// drop-frame variants of every format, and the record's text, BCD, frame-count, comparison and
// relative-text functions. Frames are counted at the whole rate (30 for 29.97); drop-frame
// formats (50 and above) skip k labels a minute except every tenth minute, k = rate / 15.
// Functions that divide by the rate give 0 for format 0 and values outside the table. Text with
// non-digits or fields of 100 and more, and BCD nibbles above 9, are refused.
#pragma once

#include <cstdint>
#include <string>

namespace Vyn {
namespace Util {

enum TimeCodeFormat : uint32_t {
    tcfNone = 0,
    tcf23_976 = 1,
    tcf24 = 2,
    tcf25 = 3,
    tcf29_97 = 4,
    tcf30 = 5,
    tcf47_95 = 6,
    tcf48 = 7,
    tcf50 = 8,
    tcf59_94 = 9,
    tcf60 = 10,
    tcf95_9 = 11,
    tcf96 = 12,
    tcf100 = 13,
    tcf119_88 = 14,
    tcf120 = 15,
    tcf29_97DF = 50,
    tcf59_94DF = 51,
    tcf119_88DF = 52,
};

TimeCodeFormat tcfFromFps(double rate, bool drop);
unsigned tcfToTps(TimeCodeFormat format);
void tcfToDuration(TimeCodeFormat format, unsigned& numerator, unsigned& timeScale);
TimeCodeFormat tcfToSerialTcf(TimeCodeFormat format);
bool tcfIsSerialTcf(TimeCodeFormat format);
bool tcfIsDrop(TimeCodeFormat format);
TimeCodeFormat tcfChangeDrop(TimeCodeFormat format, bool drop);
int tcfConvertFrameCount(int count, TimeCodeFormat from, TimeCodeFormat to, bool roundUp);

// Shared arithmetic at whole rate R with k labels dropped per minute (k 0: no drop).
namespace TimeCodeMath {
struct Label {
    unsigned hours, minutes, seconds, frames;
};
int64_t labelToCount(const Label& l, unsigned rate, unsigned k);
Label countToLabel(int64_t count, unsigned rate, unsigned k);
int64_t dayLength(unsigned rate, unsigned k);
// Non-negative remainder modulo the day length (0 for a zero rate).
int64_t wrap(int64_t count, unsigned rate, unsigned k);
int64_t convertRate(int64_t count, unsigned from, unsigned to, bool roundUp);
// Labels dropped per minute of a format (0 when it does not drop).
unsigned dropPerMinute(TimeCodeFormat format);
} // namespace TimeCodeMath

struct TimeCode {
    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t frames = 0;
    uint32_t timeScale = 0;
    uint32_t frameDuration = 0;
    uint8_t fps = 0;
    bool dropFrame = false;
};

unsigned char GetBCD(unsigned char v);
unsigned char GetDecimal(unsigned char bcd);
// False (record unchanged) for a non-digit in a field that is read.
bool ConvertStringToTimeCode(const char* text, TimeCode* tc);
// Writes at most size bytes, always terminated; two digits per field (three frame digits at 100
// frames per second and more); false when the text did not fit or a field is 100 or more.
bool ConvertTimeCodeToString(const TimeCode* tc, char* out, size_t size = 13);
void SetTimeCodeTimeWithInts(TimeCode* tc, int hours, int minutes, int seconds, int frames);
int NormaliseFrameCount(int count, const TimeCode* tc);
void ConvertFrameCountToTimeCode(unsigned count, TimeCode* tc);
int ConvertTimeCodeToFrameCount(const TimeCode* tc);
unsigned ConvertTimeCodeToFrameCountBCD(const TimeCode* tc);
// False (record unchanged) when a nibble is above 9.
bool ConvertFrameCountBCDToTimeCode(unsigned bcd, TimeCode* tc);
int ConvertMovieDurationToFrameCount(int duration, int scale, const TimeCode* tc);
int CalculateFramesBetweenTimecodes(const TimeCode* a, const TimeCode* b);
int64_t CompareTimeCodes(const TimeCode* lhs, const TimeCode* rhs, bool distance);
int LargestFrameCountBeforeTimeCodeWraps(const TimeCode* tc);
void cleanTimeCode(std::string& text);
bool relativeTCToAbsoluteTC(TimeCode base, std::string text, int& frames);

} // namespace Util
} // namespace Vyn
