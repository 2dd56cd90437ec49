/*
 * Converts timecodes between labels, frame counts, text and BCD, counting frames at a whole rate.
 * The format functions look rates up in a constant table, while the record functions take rate and
 * drop flag from the TimeCode itself, so fps and dropFrame have to be set before a conversion.
 * Both sides meet in TimeCodeMath: labelToCount turns a label into a count, wrap brings a count
 * into one day and countToLabel turns it back into a label.
 */
#include "VynTimeCodeFormat.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace Vyn {
namespace Util {

namespace {

// One frame lasts numerator / timeScale seconds: 1001 / 30000 for 29.97.
struct FormatRow {
    TimeCodeFormat format;
    double nominal;
    unsigned numerator;
    unsigned timeScale;
};

constexpr FormatRow kFormats[] = {
    {tcf23_976, 23.976, 1001, 24000}, {tcf24, 24, 1000, 24000},       {tcf25, 25, 1000, 25000},
    {tcf29_97, 29.97, 1001, 30000},   {tcf30, 30, 1000, 30000},       {tcf47_95, 47.95, 1001, 48000},
    {tcf48, 48, 1000, 48000},         {tcf50, 50, 1000, 50000},       {tcf59_94, 59.94, 1001, 60000},
    {tcf60, 60, 1000, 60000},         {tcf95_9, 95.9, 1001, 96000},   {tcf96, 96, 1000, 96000},
    {tcf100, 100, 1000, 100000},      {tcf119_88, 119.88, 1001, 120000}, {tcf120, 120, 1000, 120000},
    {tcf29_97DF, 29.97, 1001, 30000}, {tcf59_94DF, 59.94, 1001, 60000}, {tcf119_88DF, 119.88, 1001, 120000},
};

const FormatRow* rowOf(TimeCodeFormat f)
{
    for (const FormatRow& r : kFormats)
        if (r.format == f)
            return &r;
    return nullptr;
}

double exactRate(TimeCodeFormat f)
{
    const FormatRow* r = rowOf(f);
    return r ? double(r->timeScale) / double(r->numerator) : 0.0;
}

// The remainder of a negative number is negative in C++, so m is added: -1 modulo 30 gives 29.
int64_t floorMod(int64_t a, int64_t m) { return m == 0 ? 0 : ((a % m) + m) % m; }

// Follows the record's flag and rate, where dropPerMinute follows a format; both give 2 at 30, 4
// at 60 and 8 at 120.
unsigned recordK(const TimeCode* tc)
{
    if (!tc->dropFrame)
        return 0;
    return tc->fps <= 30 ? 2 : tc->fps <= 60 ? 4 : 8;
}

TimeCodeMath::Label labelOf(const TimeCode* tc)
{
    return {tc->hours, tc->minutes, tc->seconds, tc->frames};
}

void writeLabel(TimeCode* tc, const TimeCodeMath::Label& l)
{
    tc->hours = uint8_t(l.hours);
    tc->minutes = uint8_t(l.minutes);
    tc->seconds = uint8_t(l.seconds);
    tc->frames = uint8_t(l.frames);
}

// Orders labels as one number. A second counts 256 here whatever the rate, so a difference shows
// which label is later, not how many frames lie between.
int64_t packed(const TimeCode* tc, int64_t frames)
{
    return (int64_t(tc->hours) << 24) + (int64_t(tc->minutes) << 16) + (int64_t(tc->seconds) << 8)
           + (frames & 0xFF);
}

// Two decimal digits at text[at], or -1.
int twoDigits(const char* text, size_t at, size_t digits)
{
    int v = 0;
    for (size_t i = 0; i < digits; ++i) {
        char c = text[at + i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

// --- format functions

TimeCodeFormat tcfFromFps(double rate, bool drop)
{
    struct Choice {
        double nominal;
        TimeCodeFormat plain, dropped;
    };
    static const Choice kChoices[] = {
        {23.976, tcf23_976, tcf23_976}, {24, tcf24, tcf24},       {25, tcf25, tcf25},
        {29.97, tcf29_97, tcf29_97DF},  {30, tcf30, tcf30},       {47.95, tcf47_95, tcf47_95},
        {48, tcf48, tcf48},             {50, tcf50, tcf50},       {59.94, tcf59_94, tcf59_94DF},
        {60, tcf60, tcf60},             {95.9, tcf95_9, tcf95_9}, {96, tcf96, tcf96},
        {100, tcf100, tcf100},          {119.88, tcf119_88, tcf119_88DF}, {120, tcf120, tcf120},
    };
    // Windows of 0.01 to each side let exact rates match, as 48000 / 1001 = 47.952 does 47.95, and
    // cannot overlap, since the closest rates, 23.976 and 24, are 0.024 apart. Drop has no effect
    // where both columns hold the same format.
    for (const Choice& c : kChoices)
        if (c.nominal - 0.01 < rate && rate < c.nominal + 0.01)
            return drop ? c.dropped : c.plain;
    return tcfNone;
}

unsigned tcfToTps(TimeCodeFormat format)
{
    const FormatRow* r = rowOf(format);
    // Rounds up to the whole rate: (30000 + 1000) / 1001 = 30 for 29.97.
    return r ? (r->timeScale + r->numerator - 1) / r->numerator : 0;
}

void tcfToDuration(TimeCodeFormat format, unsigned& numerator, unsigned& timeScale)
{
    const FormatRow* r = rowOf(format);
    numerator = r ? r->numerator : 0;
    timeScale = r ? r->timeScale : 0;
}

TimeCodeFormat tcfToSerialTcf(TimeCodeFormat format)
{
    double rate = exactRate(format);
    if (rate == 0.0)
        return tcfNone;
    if (rate < 31)
        return format;
    // Halving or quartering brings the rate to 30 or less: 59.94 and 119.88 both end at 29.97, 100
    // at 25. The drop flag is carried along.
    return tcfFromFps(rate < 61 ? rate / 2 : rate / 4, tcfIsDrop(format));
}

bool tcfIsSerialTcf(TimeCodeFormat format)
{
    double rate = exactRate(format);
    return rate > 0.0 && rate < 31;
}

bool tcfIsDrop(TimeCodeFormat format) { return format >= 50; }

TimeCodeFormat tcfChangeDrop(TimeCodeFormat format, bool drop)
{
    double rate = exactRate(format);
    return rate == 0.0 ? tcfNone : tcfFromFps(rate, drop);
}

int tcfConvertFrameCount(int count, TimeCodeFormat from, TimeCodeFormat to, bool roundUp)
{
    if (from == to)
        return count;
    return int(TimeCodeMath::convertRate(count, tcfToTps(from), tcfToTps(to), roundUp));
}

// --- shared arithmetic

namespace TimeCodeMath {

unsigned dropPerMinute(TimeCodeFormat format) { return tcfIsDrop(format) ? tcfToTps(format) / 15 : 0; }

// Counts as if no label were skipped, then takes off k for each minute passed except every tenth:
// 00:01:00;02 at rate 30 with k = 2 is 1802 - 2 = 1800.
int64_t labelToCount(const Label& l, unsigned rate, unsigned k)
{
    int64_t n = (int64_t(l.hours) * 3600 + int64_t(l.minutes) * 60 + l.seconds) * rate + l.frames;
    if (k && rate) {
        int64_t m = n / (int64_t(rate) * 60);
        n -= int64_t(k) * (m - m / 10);
    }
    return n;
}

Label countToLabel(int64_t n, unsigned rate, unsigned k)
{
    // Negative counts give the zero label, so a caller that allows them has to wrap first.
    if (rate == 0 || n < 0)
        return {0, 0, 0, 0};
    if (k) {
        // Ten minutes hold f10 frames (17982 at rate 30 with k = 2), a dropping minute f1 (1798).
        // The first minute of ten keeps its k extra frames, so k comes off before the division:
        // 1799 gives 1797 / 1798 = 0, while 1800 gives 1 and grows to 1802, the label 00:01:00;02.
        int64_t f10 = int64_t(rate) * 600 - 9 * int64_t(k);
        int64_t f1 = f10 / 10;
        int64_t r = n % f10;
        int64_t r2 = r >= k ? r - k : 0;
        n += int64_t(k) * (9 * (n / f10) + r2 / f1);
    }
    int64_t t = n / rate;
    return {unsigned((t / 3600) & 0xFF), unsigned((t / 60) % 60), unsigned(t % 60), unsigned(n % rate)};
}

// Of the 1440 minutes in a day 144 are tenth minutes and 1296 drop labels: 2592000 - 2592 =
// 2589408 at rate 30 with k = 2.
int64_t dayLength(unsigned rate, unsigned k) { return int64_t(rate) * 86400 - (k ? int64_t(k) * 1296 : 0); }

int64_t wrap(int64_t count, unsigned rate, unsigned k) { return floorMod(count, dayLength(rate, k)); }

int64_t convertRate(int64_t n, unsigned a, unsigned b, bool roundUp)
{
    if (a == 0 || b == 0)
        return 0;
    if (b % a == 0)
        return n * (b / a);
    if (a % b == 0)
        return (roundUp && (n & 1) ? n + 1 : n) / (a / b);
    // 10 frames from 25 to 24 are 9.6: 10 when rounding up, otherwise 9.
    double v = double(b) * double(n) / double(a);
    return int64_t(roundUp ? std::ceil(v) : std::trunc(v));
}

} // namespace TimeCodeMath

// --- plain record

unsigned char GetBCD(unsigned char v) { return v >= 100 ? 0 : uint8_t(((v / 10) << 4) | (v % 10)); }

unsigned char GetDecimal(unsigned char b) { return uint8_t(10 * (b >> 4) + (b & 0x0F)); }

bool ConvertStringToTimeCode(const char* text, TimeCode* tc)
{
    if (!text || !tc)
        return false;
    size_t len = std::strlen(text);
    // Length alone decides which fields are read, at fixed offsets; separators are not looked at.
    // A text of 8 characters leaves frames at 0, and 99 minutes pass, as no clock limits apply.
    int h = len >= 2 ? twoDigits(text, 0, 2) : 0;
    int m = len >= 5 ? twoDigits(text, 3, 2) : 0;
    int s = len >= 8 ? twoDigits(text, 6, 2) : 0;
    int f = len == 11 ? twoDigits(text, 9, 2) : len == 12 ? twoDigits(text, 9, 3) : 0;
    // Three frame digits only serve rates of 100 and more; every field fits its 8 bits.
    int frameLimit = tc->fps >= 100 ? 256 : 100;
    if (h < 0 || m < 0 || s < 0 || f < 0 || f >= frameLimit)
        return false;
    tc->hours = uint8_t(h);
    tc->minutes = uint8_t(m);
    tc->seconds = uint8_t(s);
    tc->frames = uint8_t(f);
    return true;
}

bool ConvertTimeCodeToString(const TimeCode* tc, char* out, size_t size)
{
    if (!tc || !out || size == 0)
        return false;
    bool three = tc->fps >= 100;
    int n = std::snprintf(out, size, three ? "%02u:%02u:%02u%c%03u" : "%02u:%02u:%02u%c%02u", tc->hours,
                          tc->minutes, tc->seconds, tc->dropFrame ? ';' : ':', tc->frames);
    bool fits = tc->hours < 100 && tc->minutes < 100 && tc->seconds < 100 && (three || tc->frames < 100);
    // A cut text shows as n >= size, because snprintf returns the length the whole text needs.
    return n > 0 && size_t(n) < size && fits;
}

void SetTimeCodeTimeWithInts(TimeCode* tc, int hours, int minutes, int seconds, int frames)
{
    unsigned k = recordK(tc);
    int64_t day = TimeCodeMath::dayLength(tc->fps, k);
    if (day <= 0) {
        writeLabel(tc, {0, 0, 0, 0});
        return;
    }
    // Each part is reduced by itself, so negative and large values work: minutes of -1 become
    // 1439, and with hours of 1 the sum wraps to 00:59.
    int64_t h = floorMod(hours, 24), m = floorMod(minutes, 1440), s = floorMod(seconds, 86400);
    int64_t f = floorMod(frames, day);
    int64_t n = (h * 3600 + m * 60 + s) * tc->fps + f;
    // A skipped label falls back to an earlier frame: 00:01:00;00 at rate 30 becomes 1800 - 2 =
    // 1798, which is written as 00:00:59;28.
    if (k) {
        int64_t mins = n / (int64_t(tc->fps) * 60);
        n -= int64_t(k) * (mins - mins / 10);
    }
    writeLabel(tc, TimeCodeMath::countToLabel(floorMod(n, day), tc->fps, k));
}

int NormaliseFrameCount(int count, const TimeCode* tc)
{
    return int(TimeCodeMath::wrap(count, tc->fps, recordK(tc)));
}

void ConvertFrameCountToTimeCode(unsigned count, TimeCode* tc)
{
    // Counts of a day or more are not wrapped and give hours of 24 and up; NormaliseFrameCount
    // brings them into the day beforehand.
    writeLabel(tc, TimeCodeMath::countToLabel(count, tc->fps, recordK(tc)));
}

int ConvertTimeCodeToFrameCount(const TimeCode* tc)
{
    return int(TimeCodeMath::labelToCount(labelOf(tc), tc->fps, recordK(tc)));
}

unsigned ConvertTimeCodeToFrameCountBCD(const TimeCode* tc)
{
    return (unsigned(GetBCD(tc->hours)) << 24) | (unsigned(GetBCD(tc->minutes)) << 16)
           | (unsigned(GetBCD(tc->seconds)) << 8) | GetBCD(tc->frames);
}

bool ConvertFrameCountBCDToTimeCode(unsigned bcd, TimeCode* tc)
{
    for (int shift = 0; shift < 32; shift += 4)
        if (((bcd >> shift) & 0xF) > 9)
            return false;
    tc->hours = GetDecimal(uint8_t(bcd >> 24));
    tc->minutes = GetDecimal(uint8_t(bcd >> 16));
    tc->seconds = GetDecimal(uint8_t(bcd >> 8));
    tc->frames = GetDecimal(uint8_t(bcd));
    return true;
}

int ConvertMovieDurationToFrameCount(int duration, int scale, const TimeCode* tc)
{
    if (scale <= 0 || tc->frameDuration == 0)
        return 0;
    // Whole seconds count at the whole rate, and the rest is rounded up to a started frame: 1500
    // at scale 600 with 25 frames per second is 50 plus 12.5, so 63.
    int64_t whole = int64_t(duration / scale) * tc->fps;
    int rem = duration % scale;
    double ticks = std::ceil(double(tc->timeScale) / double(scale) * rem);
    return int(whole + int64_t(std::ceil(ticks / tc->frameDuration)));
}

int CalculateFramesBetweenTimecodes(const TimeCode* a, const TimeCode* b)
{
    // k is needed even when a does not drop, because b may drop at the same rate.
    unsigned k = a->dropFrame ? recordK(a) : (a->fps <= 30 ? 2 : a->fps <= 60 ? 4 : 8);
    int64_t ca = TimeCodeMath::labelToCount(labelOf(a), a->fps, a->dropFrame ? k : 0);
    int64_t cb;
    if (a->fps == b->fps) {
        cb = TimeCodeMath::labelToCount(labelOf(b), a->fps, b->dropFrame ? k : 0);
    } else {
        // Moves b's frame field to a's rate: frame 12 at 24 becomes 15 at 30.
        unsigned f = b->fps ? (unsigned(b->frames) * a->fps / b->fps) & 0xFF : 0;
        cb = TimeCodeMath::labelToCount({b->hours, b->minutes, b->seconds, f}, a->fps, a->dropFrame ? k : 0);
    }
    return int(int32_t(uint32_t(ca - cb)));
}

int64_t CompareTimeCodes(const TimeCode* l, const TimeCode* r, bool distance)
{
    auto flip = [](int64_t d, int64_t day) { return (d > day / 2 || d < -(day / 2)) ? -d : d; };
    if (l->timeScale == r->timeScale && l->frameDuration == r->frameDuration && l->dropFrame == r->dropFrame) {
        if (!distance)
            return packed(l, l->frames) - packed(r, r->frames);
        unsigned k = recordK(l);
        int64_t d = TimeCodeMath::labelToCount(labelOf(l), l->fps, k)
                    - TimeCodeMath::labelToCount(labelOf(r), r->fps, k);
        return flip(d, TimeCodeMath::dayLength(l->fps, k));
    }
    // num / den turns a frame number of l into one of r: from 30 to 60 it is 2.
    int64_t num = int64_t(l->frameDuration) * r->timeScale;
    int64_t den = int64_t(l->timeScale) * r->frameDuration;
    auto scale = [&](int64_t v) { return den ? v * num / den : 0; };
    int64_t lp = packed(l, scale(l->frames));
    int64_t rp = packed(r, r->frames);
    // One coarse frame spans several fine ones, so frame 5 at 30 equals both 10 and 11 at 60.
    if (rp >= lp && rp < packed(l, scale(l->frames + 1)))
        return 0;
    if (!distance)
        return lp - rp;
    int64_t lc = scale(TimeCodeMath::labelToCount(labelOf(l), l->fps, recordK(l)));
    int64_t rc = TimeCodeMath::labelToCount(labelOf(r), r->fps, recordK(r));
    return flip(lc - rc, TimeCodeMath::dayLength(l->fps, recordK(l)));
}

int LargestFrameCountBeforeTimeCodeWraps(const TimeCode* tc)
{
    // One more than the last count of the day: NormaliseFrameCount turns this value into 0.
    return int(TimeCodeMath::dayLength(tc->fps, recordK(tc)));
}

void cleanTimeCode(std::string& text)
{
    std::string kept;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            kept += c;
    bool digits = kept.size() >= 3 && kept.size() <= 8;
    for (char c : kept)
        digits = digits && c >= '0' && c <= '9';
    if (digits) {
        std::string grouped;
        // Pairs are formed from the right, so an odd length starts with a single digit: 12345
        // becomes 1:23:45.
        size_t lead = kept.size() % 2;
        for (size_t i = 0; i < kept.size(); ++i) {
            if (i > 0 && (i - lead) % 2 == 0 && i >= lead)
                grouped += ':';
            grouped += kept[i];
        }
        kept = grouped;
    }
    text = kept;
}

bool relativeTCToAbsoluteTC(TimeCode base, std::string text, int& frames)
{
    frames = 0;
    int sign = 0;
    if (!text.empty() && text[0] == '+') {
        // The sign becomes a space, which cleanTimeCode removes; left in place, it would keep the
        // digits from being grouped.
        text[0] = ' ';
        sign = 1;
    } else if (!text.empty() && text[0] == '-') {
        text[0] = ' ';
        sign = -1;
    }
    cleanTimeCode(text);
    std::vector<int> fields;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '.' || text[i] == ';' || text[i] == ':') {
            ++i;
            continue;
        }
        int v = 0;
        size_t start = i;
        while (i < text.size() && text[i] != '.' && text[i] != ';' && text[i] != ':') {
            char c = text[i];
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
            if (v >= 100)
                return false; // a field of 100 or more
            ++i;
        }
        if (i == start)
            return false;
        fields.push_back(v);
        if (fields.size() > 4)
            return false;
    }
    // Fields align to the right: 1:00 means one second, and an empty text means 0.
    int f[4] = {0, 0, 0, 0};
    for (size_t j = 0; j < fields.size(); ++j)
        f[4 - fields.size() + j] = fields[j];
    TimeCode tc = base;
    SetTimeCodeTimeWithInts(&tc, f[0], f[1], f[2], f[3]);
    unsigned k = recordK(&base);
    int64_t c = TimeCodeMath::labelToCount(labelOf(&tc), base.fps, k);
    int64_t b = TimeCodeMath::labelToCount(labelOf(&base), base.fps, k);
    // A text without a sign is a position, one with a sign an offset from base that wraps at
    // midnight: +1:00 on 01:00:00:00 at 25 frames per second gives 90000 + 25.
    int64_t result = sign == 0 ? c : TimeCodeMath::wrap(b + sign * c, base.fps, k);
    frames = int(result);
    return true;
}

} // namespace Util
} // namespace Vyn
