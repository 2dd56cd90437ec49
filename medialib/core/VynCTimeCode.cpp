/*
 * Converts time code labels to and from text, BCD, serial records and frame counts, and does
 * arithmetic and comparison on them. Arithmetic goes through count and setFromCount, so dropped
 * labels are dealt with in the conversion and the sums work on plain frame numbers. Sums past
 * midnight wrap by the day length of the format. Values in another format are first converted to a
 * common rate. A format of tcfNone marks a value without a usable rate, and the comparison
 * operators treat it specially.
 */
#include "VynCTimeCode.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace Vyn {
namespace Util {

namespace {

// The result lies in 0 to m - 1 for negative a too: -1 with m 100 gives 99, where % alone gives
// -1. A zero m gives 0 instead of a division by zero.
long long floorMod(long long a, long long m) { return m == 0 ? 0 : ((a % m) + m) % m; }

// One byte per field, hours highest, so comparing the numbers compares the labels: 01:00:00:00 is
// 0x01000000, above 00:59:59:24. f is passed separately so that CompareTimeCodes can put in a
// rescaled frame.
long long packedOf(const CTimeCode& t, long long f)
{
    return ((long long)t.hours << 24) + ((long long)t.minutes << 16) + ((long long)t.seconds << 8) + (f & 0xFF);
}

// The digits of text[at, at + n), or -1.
int digitsAt(const char* text, size_t at, size_t n)
{
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

bool bcdValid(unsigned bcd)
{
    for (int shift = 0; shift < 32; shift += 4)
        if (((bcd >> shift) & 0xF) > 9)
            return false;
    return true;
}

} // namespace

void CTimeCode::CorrectInvalidDropTC(unsigned char m, unsigned char s, unsigned char& f) const
{
    // In drop-frame code the first labels of a minute do not exist, except in every tenth minute.
    // Such a label moves up past the gap: with k() at 2, 00:01:00;01 becomes 00:01:00;03, while
    // 00:10:00;01 stays.
    if (s == 0 && tcfIsDrop(format) && m % 10 != 0 && f < k())
        f = uint8_t(f + k());
}

long long CTimeCode::count() const
{
    return TimeCodeMath::labelToCount({hours, minutes, seconds, frames}, rate(), k());
}

// Expects n already wrapped into the day, since the label fields are narrowed to bytes here.
void CTimeCode::setFromCount(long long n)
{
    TimeCodeMath::Label l = TimeCodeMath::countToLabel(n, rate(), k());
    hours = uint8_t(l.hours);
    minutes = uint8_t(l.minutes);
    seconds = uint8_t(l.seconds);
    frames = uint8_t(l.frames);
}

bool CTimeCode::Set(const char* text)
{
    if (!text)
        return false;
    size_t len = std::strlen(text);
    // Fields are read by position, so the separators may be any character. Missing fields count as
    // 0: "01:02" is one hour and two minutes. Frames are read only at a length of exactly 11 or
    // 12.
    int h = len >= 2 ? digitsAt(text, 0, 2) : 0;
    int m = len >= 5 ? digitsAt(text, 3, 2) : 0;
    int s = len >= 8 ? digitsAt(text, 6, 2) : 0;
    int f = len == 11 ? digitsAt(text, 9, 2) : len == 12 ? digitsAt(text, 9, 3) : 0;
    // Three frame digits serve rates of 100 and more, up to the rate.
    int frameLimit = rate() >= 100 ? int(rate()) : 100;
    // Checked before anything is assigned, so refused text leaves the old value in place.
    if (h < 0 || m < 0 || s < 0 || f < 0 || f >= frameLimit)
        return false;
    hours = uint8_t(h);
    minutes = uint8_t(m);
    seconds = uint8_t(s);
    frames = uint8_t(f);
    CorrectInvalidDropTC(minutes, seconds, frames);
    return true;
}

CTimeCode CTimeCode::FromStr(TimeCodeFormat f, const std::string& text) { return FromStr(f, text.c_str()); }

// The result of Set is not reported: refused text gives the time code as it was constructed.
CTimeCode CTimeCode::FromStr(TimeCodeFormat f, const char* text)
{
    CTimeCode t(f);
    t.Set(text);
    return t;
}

void CTimeCode::Set(unsigned h, unsigned m, unsigned s, unsigned f)
{
    unsigned r = rate();
    long long day = TimeCodeMath::dayLength(r, k());
    if (r == 0 || day <= 0) {
        SetZero();
        return;
    }
    // Oversized fields carry into the higher ones instead of failing: 90 seconds become 00:01:30.
    // Reducing each field first keeps the sum small, and the last floorMod wraps what still passes
    // midnight, so 23 hours and 120 minutes give 01:00.
    s %= 86400;
    long long fr = f;
    if (fr >= r)
        fr = floorMod(fr, day);
    m %= 1440;
    unsigned char f8 = uint8_t(fr);
    CorrectInvalidDropTC(uint8_t(m), uint8_t(s), f8);
    fr = (fr & ~0xFFll) | f8;
    long long n = ((long long)(h % 24) * 60 + m) * 60 + s;
    n = n * r + fr;
    if (k()) {
        // n has so far counted every label, including those that drop-frame code skips, so they
        // are taken off, none for each tenth minute. With rate 30 and k() 2, 00:10:00;00 is label
        // 18000; mins is 10, and 2 * (10 - 1) = 18 off leaves frame 17982.
        long long mins = n / ((long long)r * 60);
        n -= (long long)k() * (mins - mins / 10);
    }
    setFromCount(floorMod(n, day));
}

CTimeCode CTimeCode::FromNumbers(TimeCodeFormat f, unsigned h, unsigned m, unsigned s, unsigned fr)
{
    CTimeCode t(f);
    t.Set(h, m, s, fr);
    return t;
}

void CTimeCode::Set(TimeCodeFormat source, long long n, bool roundUp)
{
    unsigned r = rate();
    if (n < 0 || n >= (long long)r)
        n = floorMod(n, LargestFrameCountBeforeTimeCodeWraps(format));
    if (source != format)
        n = TimeCodeMath::convertRate(n, tcfToTps(source), r, roundUp);
    setFromCount(n);
}

CTimeCode CTimeCode::FromFrame(TimeCodeFormat f, long long n, TimeCodeFormat source)
{
    CTimeCode t(f);
    t.Set(source == tcfNone ? f : source, n, false);
    // Without a source format, n is taken as counted in f and is not converted.
    return t;
}

uint32_t CTimeCode::ToFrame(TimeCodeFormat target, bool roundUp) const
{
    long long n = count();
    if (target != format)
        n = TimeCodeMath::convertRate(n, rate(), tcfToTps(target), roundUp);
    return uint32_t(n);
}

long long CTimeCode::NormaliseFrameCount(long long n) const
{
    if (n >= 0 && n < (long long)rate())
        return n;
    return floorMod(n, LargestFrameCountBeforeTimeCodeWraps(format));
}

long long CTimeCode::LargestFrameCountBeforeTimeCodeWraps(TimeCodeFormat f)
{
    return TimeCodeMath::dayLength(tcfToTps(f), TimeCodeMath::dropPerMinute(f));
}

void CTimeCode::Set(const CTimeCode& other, bool convert, bool roundUp)
{
    if (convert && other.format != format)
        Set(format, other.ToFrame(format, roundUp), false);
    else
        *this = other;
}

CTimeCode CTimeCode::FromTc(TimeCodeFormat f, const CTimeCode& other, bool convert, bool roundUp)
{
    CTimeCode t(f);
    t.Set(other, convert, roundUp);
    return t;
}

uint32_t CTimeCode::ToBCD() const
{
    // Each field becomes two decimal digits in its own byte: 10:20:30:12 is 0x10203012.
    return (uint32_t(GetBCD(hours)) << 24) | (uint32_t(GetBCD(minutes)) << 16) | (uint32_t(GetBCD(seconds)) << 8)
           | GetBCD(frames);
}

void CTimeCode::SetBCD(unsigned bcd)
{
    if (!bcdValid(bcd)) {
        // A digit above 9 voids the whole value; dropping the format makes it recognisable, as a
        // zero label alone would look like midnight.
        SetZero();
        format = tcfNone;
        return;
    }
    hours = GetDecimal(uint8_t(bcd >> 24));
    minutes = GetDecimal(uint8_t(bcd >> 16));
    seconds = GetDecimal(uint8_t(bcd >> 8));
    frames = GetDecimal(uint8_t(bcd));
    CorrectInvalidDropTC(minutes, seconds, frames);
}

CTimeCode CTimeCode::FromBCD(TimeCodeFormat f, unsigned bcd)
{
    CTimeCode t(f);
    t.SetBCD(bcd);
    return t;
}

void CTimeCode::SetSerialBCD(unsigned bcd)
{
    if (!bcdValid(bcd)) {
        SetZero();
        format = tcfNone;
        return;
    }
    hours = GetDecimal(uint8_t(bcd >> 24));
    minutes = GetDecimal(uint8_t(bcd >> 16));
    seconds = GetDecimal(uint8_t(bcd >> 8));
    frames = GetDecimal(uint8_t(bcd));
    // Doubled to this rate before the drop correction: the serial label ;02 of a dropping
    // minute is ;04 at 59.94, which the correction must then leave alone.
    if (format != tcfNone && !tcfIsSerialTcf(format))
        frames = uint8_t(frames * 2);
    CorrectInvalidDropTC(minutes, seconds, frames);
}

CTimeCode CTimeCode::FromSerialBCD(TimeCodeFormat f, unsigned bcd)
{
    CTimeCode t(f);
    t.SetSerialBCD(bcd);
    return t;
}

uint32_t CTimeCode::ToSerialBCD(bool roundUp) const
{
    TimeCodeFormat serial = tcfToSerialTcf(format);
    CTimeCode t(serial);
    t.Set(serial, ToFrame(serial, roundUp), false);
    return t.ToBCD();
}

void CTimeCode::SetSerialTc(const TimeCode& record, bool convert)
{
    hours = record.hours;
    minutes = record.minutes;
    seconds = record.seconds;
    frames = record.frames;
    TimeCodeFormat derived =
        record.frameDuration ? tcfFromFps(double(record.timeScale) / record.frameDuration, record.dropFrame) : tcfNone;
    // The duration describes the real frame rate, but fps may be that of the serial label, as
    // ToSerialTc writes it. If the two disagree, the label is in the serial format.
    if (tcfToTps(derived) != record.fps)
        derived = tcfToSerialTcf(derived);
    if (format == tcfNone)
        format = derived;
    if (rate() == record.fps)
        return;
    if (!convert) {
        format = derived;
        return;
    }
    if (derived == format)
        return;
    unsigned from = tcfToTps(derived), to = rate();
    if (from == 0 || to == 0)
        return;
    // Only the frame field is rescaled; the time of day stays. From 30 to 60 frame 12 becomes 24,
    // from 60 to 30 frame 25 becomes 12, and from 25 to 30 frame 10 becomes 12.
    if (to % from == 0)
        frames = uint8_t(frames * (to / from));
    else if (from % to == 0)
        frames = uint8_t(frames / (from / to));
    else
        frames = uint8_t(double(to) * frames / from);
}

CTimeCode CTimeCode::FromSerialTc(TimeCodeFormat f, const TimeCode& record)
{
    CTimeCode t(f);
    t.SetSerialTc(record, true);
    return t;
}

TimeCode CTimeCode::ToSerialTc(bool roundUp) const
{
    TimeCodeFormat serial = tcfToSerialTcf(format);
    unsigned sr = tcfToTps(serial);
    TimeCodeMath::Label l = TimeCodeMath::countToLabel(ToFrame(serial, roundUp), sr, tcfIsDrop(format) ? sr / 15 : 0);
    TimeCode out;
    out.hours = uint8_t(l.hours);
    out.minutes = uint8_t(l.minutes);
    out.seconds = uint8_t(l.seconds);
    out.frames = uint8_t(l.frames);
    unsigned num = 0, scale = 0;
    tcfToDuration(format, num, scale);
    // Scale and duration are those of the full format while fps is the serial rate; SetSerialTc
    // relies on this difference.
    out.timeScale = scale;
    out.frameDuration = num;
    out.fps = uint8_t(sr);
    out.dropFrame = tcfIsDrop(format);
    return out;
}

std::string CTimeCode::ToString(bool plainSeparator) const
{
    char out[24];
    // The three-digit form gives 12 characters, the length at which Set reads three frame digits.
    std::snprintf(out, sizeof out, rate() >= 100 ? "%02u:%02u:%02u%c%03u" : "%02u:%02u:%02u%c%02u", hours, minutes,
                  seconds, tcfIsDrop(format) && !plainSeparator ? ';' : ':', frames);
    return out;
}

void CTimeCode::Add(const CTimeCode& other, bool roundUp)
{
    Set(format, count() + (long long)other.ToFrame(format, roundUp), false);
}

void CTimeCode::Subtract(const CTimeCode& other, bool roundUp)
{
    long long n = count() - (long long)other.ToFrame(format, roundUp);
    // Stops at zero, whereas Add wraps past midnight.
    Set(format, n < 0 ? 0 : n, false);
}

CTimeCode CTimeCode::CalculateDuration(const CTimeCode& out, bool inclusive) const
{
    unsigned outRate = tcfToTps(out.format);
    long long in = TimeCodeMath::convertRate(count(), rate(), outRate, false);
    long long d = out.count() - in;
    if (d < 0)
        d = 0;
    // Adds one frame of this value's rate, measured in the out point's: from 25 to 50 that is 2.
    if (inclusive)
        d += TimeCodeMath::convertRate(1, rate(), outRate, false);
    CTimeCode t(out.format);
    t.Set(out.format, d, false);
    return t;
}

CTimeCode CTimeCode::CalculateOutTimeCode(const CTimeCode& duration, bool roundUp, bool inclusive) const
{
    long long n = count() + (long long)duration.ToFrame(format, roundUp);
    // An inclusive out point is the last frame itself: count 100 plus duration 10 gives 109, not
    // 110. A zero duration has no last frame, so nothing is taken off.
    if (inclusive && !duration.IsZero() && n > 0)
        --n;
    CTimeCode t(format);
    t.Set(format, n, false);
    return t;
}

int CTimeCode::CalculateFramesBetweenTimecodes(const CTimeCode& a, CTimeCode b)
{
    long long cb = TimeCodeMath::convertRate(b.count(), b.rate(), a.rate(), false);
    return int(int32_t(uint32_t(a.count() - cb)));
}

bool CTimeCode::RelativeTCToAbsoluteTC(CTimeCode base, std::string text, int& result) const
{
    result = 0;
    int sign = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        sign = text[0] == '+' ? 1 : -1;
        // The sign is blanked because the field loop below refuses anything but digits and
        // separators.
        text[0] = ' ';
    }
    cleanTimeCode(text);
    std::vector<unsigned> fields;
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '.' || c == ';' || c == ':') {
            ++i;
            continue;
        }
        unsigned v = 0;
        while (i < text.size() && text[i] != '.' && text[i] != ';' && text[i] != ':') {
            if (text[i] < '0' || text[i] > '9')
                return false;
            v = v * 10 + unsigned(text[i] - '0');
            // Tested after each digit, so a long run of digits fails before v can overflow.
            if (v >= 100)
                return false;
            ++i;
        }
        fields.push_back(v);
        if (fields.size() > 4)
            return false;
    }
    unsigned f[4] = {0, 0, 0, 0};
    // Fields are aligned to the right, so the last one is always frames: fields 5 and 0 mean five
    // seconds.
    for (size_t j = 0; j < fields.size(); ++j)
        f[4 - fields.size() + j] = fields[j];
    CTimeCode n(base.format);
    n.Set(f[0], f[1], f[2], f[3]);
    long long c = n.count();
    long long day = LargestFrameCountBeforeTimeCodeWraps(base.format);
    // Unsigned text is an absolute position; signed text is an offset from base and wraps, so one
    // frame back from midnight is the day's last frame.
    result = int(sign == 0 ? c : floorMod(base.count() + sign * c, day));
    return true;
}

bool CTimeCode::RelativeTCToAbsoluteTC(std::string text)
{
    int n = 0;
    if (!RelativeTCToAbsoluteTC(*this, std::move(text), n))
        return false;
    Set(format, n, false);
    return true;
}

long long CTimeCode::CompareTimeCodes(const CTimeCode& o, bool distance) const
{
    // A gap of more than half a day is read as crossing midnight: the sign turns, the size stays.
    // At 25 frames, 23:59:59:24 against 00:00:00:00 gives -2159999, so it counts as earlier.
    auto flip = [](long long d, long long day) { return (d > day / 2 || d < -(day / 2)) ? -d : d; };
    if (format == o.format) {
        if (!distance)
            return packedOf(*this, frames) - packedOf(o, o.frames);
        return flip(count() - o.count(), LargestFrameCountBeforeTimeCodeWraps(format));
    }
    long long rt = rate(), ro = o.rate();
    auto scaled = [&](long long f) { return rt ? ro * f / rt : 0; };
    long long p = packedOf(*this, scaled(frames));
    long long po = packedOf(o, o.frames);
    // One frame at a low rate spans several at a higher one, and all of them count as equal: frame
    // 10 at 25 covers frames 20 and 21 at 50.
    if (po >= p && po < packedOf(*this, scaled(frames + 1)))
        return 0;
    if (!distance)
        return p - po;
    long long d = TimeCodeMath::convertRate(count(), unsigned(rt), unsigned(ro), false) - o.count();
    return flip(d, LargestFrameCountBeforeTimeCodeWraps(o.format));
}

bool CTimeCode::operator<(const CTimeCode& o) const
{
    return format != tcfNone && o.format != tcfNone && CompareTimeCodes(o, false) < 0;
}

bool CTimeCode::operator>(const CTimeCode& o) const
{
    return format != tcfNone && o.format != tcfNone && CompareTimeCodes(o, false) > 0;
}

// A value without a format equals everything and is neither less nor greater, so the four
// operators stay consistent with each other.
bool CTimeCode::operator==(const CTimeCode& o) const
{
    return format == tcfNone || o.format == tcfNone || CompareTimeCodes(o, false) == 0;
}

bool CTimeCode::operator!=(const CTimeCode& o) const
{
    return format != tcfNone && o.format != tcfNone && CompareTimeCodes(o, false) != 0;
}

} // namespace Util
} // namespace Vyn
