// The timecode value of the media library: four 8-bit fields and a format, copied freely. All
// arithmetic goes through frame counts at the format's whole rate (30 for 29.97) and wraps at
// the day length. Text with non-digits or fields of 100 and more is refused (the value stays);
// a BCD word with a nibble above 9 gives a value without format ("no time code"). A value
// without format compares equal to every value and is never less or greater.
#pragma once

#include "VynTimeCodeFormat.h"

#include <cstdint>
#include <string>

namespace Vyn {
namespace Util {

class CTimeCode {
public:
    explicit CTimeCode(TimeCodeFormat f = tcfNone) : format(f) {}

    void SetZero() { hours = minutes = seconds = frames = 0; }
    bool IsZero() const { return !hours && !minutes && !seconds && !frames; }
    void CorrectInvalidDropTC(unsigned char m, unsigned char s, unsigned char& f) const;

    // Text by position (hh:mm:ss:ff, or three frame digits in a 12-character text).
    bool Set(const char* text);
    bool Set(const std::string& text) { return Set(text.c_str()); }
    static CTimeCode FromStr(TimeCodeFormat format, const std::string& text);
    static CTimeCode FromStr(TimeCodeFormat format, const char* text);

    void Set(unsigned h, unsigned m, unsigned s, unsigned f);
    static CTimeCode FromNumbers(TimeCodeFormat format, unsigned h, unsigned m, unsigned s, unsigned f);

    void Set(TimeCodeFormat source, long long count, bool roundUp);
    static CTimeCode FromFrame(TimeCodeFormat format, long long count, TimeCodeFormat source = tcfNone);
    uint32_t ToFrame(TimeCodeFormat target, bool roundUp) const;
    long long NormaliseFrameCount(long long count) const;
    static long long LargestFrameCountBeforeTimeCodeWraps(TimeCodeFormat format);

    void Set(const CTimeCode& other, bool convert, bool roundUp);
    static CTimeCode FromTc(TimeCodeFormat format, const CTimeCode& other, bool convert, bool roundUp);

    uint32_t ToBCD() const;
    void SetBCD(unsigned bcd);
    static CTimeCode FromBCD(TimeCodeFormat format, unsigned bcd);
    void SetSerialBCD(unsigned bcd);
    static CTimeCode FromSerialBCD(TimeCodeFormat format, unsigned bcd);
    uint32_t ToSerialBCD(bool roundUp) const;
    void SetSerialTc(const TimeCode& record, bool convert);
    static CTimeCode FromSerialTc(TimeCodeFormat format, const TimeCode& record);
    TimeCode ToSerialTc(bool roundUp) const;

    std::string ToString(bool plainSeparator = false) const;

    void Add(const CTimeCode& other, bool roundUp);
    void Subtract(const CTimeCode& other, bool roundUp);
    CTimeCode CalculateDuration(const CTimeCode& out, bool inclusive) const;
    CTimeCode CalculateOutTimeCode(const CTimeCode& duration, bool roundUp, bool inclusive) const;
    static int CalculateFramesBetweenTimecodes(const CTimeCode& a, CTimeCode b);

    bool RelativeTCToAbsoluteTC(CTimeCode base, std::string text, int& frames) const;
    bool RelativeTCToAbsoluteTC(std::string text);

    long long CompareTimeCodes(const CTimeCode& other, bool distance) const;
    bool operator<(const CTimeCode& o) const;
    bool operator>(const CTimeCode& o) const;
    bool operator==(const CTimeCode& o) const;
    bool operator!=(const CTimeCode& o) const;

    uint8_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t frames = 0;
    TimeCodeFormat format;

private:
    unsigned rate() const { return tcfToTps(format); }
    unsigned k() const { return TimeCodeMath::dropPerMinute(format); }
    long long count() const;
    void setFromCount(long long n);
};

} // namespace Util
} // namespace Vyn
