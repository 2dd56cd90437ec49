/*
 * Implements the arithmetic and text forms on the plain fields. The operators widen the fields to
 * 64 bits, carry or borrow from frames up to hours, and narrow the result again, with hours and
 * frames clamped. In this code dropFrame affects just the separator and the rate comparison.
 */
#include "Timecode.h"

#include <algorithm>

namespace {

// Two is a minimum width: 7 gives "07", while 125 keeps its three digits.
QString twoDigits(unsigned value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Matters when there is no whole rate to carry at: 200 + 100 frames gives 300, stored as 255.
uint8_t clampFrames(int64_t value) { return uint8_t(std::min<int64_t>(255, std::max<int64_t>(0, value))); }

uint16_t clampHours(int64_t value) { return uint16_t(std::min<int64_t>(65535, std::max<int64_t>(0, value))); }

} // namespace

uint32_t Timecode::wholeRate() const
{
    if (frameRate == 0 || timeScale == 0)
        return 0;
    // Adding half the divisor rounds to nearest: 60000/1001 is (60000 + 500) / 1001 = 60. The sum
    // is 64-bit so that a large numerator cannot wrap.
    return uint32_t((uint64_t(frameRate) + timeScale / 2) / timeScale);
}

bool Timecode::sameRate(const Timecode& o) const
{
    return frameRate == o.frameRate && timeScale == o.timeScale && interlaced == o.interlaced &&
           dropFrame == o.dropFrame;
}

Timecode Timecode::withRateOf(const Timecode& o) const
{
    return Timecode(hours, minutes, seconds, frames, o.frameRate, o.timeScale, o.interlaced, o.dropFrame);
}

int Timecode::compare(const Timecode& o) const
{
    if (hours != o.hours)
        return hours < o.hours ? -1 : 1;
    if (minutes != o.minutes)
        return minutes < o.minutes ? -1 : 1;
    if (seconds != o.seconds)
        return seconds < o.seconds ? -1 : 1;
    if (frames != o.frames)
        return frames < o.frames ? -1 : 1;
    return 0;
}

QString Timecode::asTimeString(bool withFrames) const
{
    QString text;
    if (hours != 0)
        text = QString::number(hours) + QLatin1Char(':') + twoDigits(minutes);
    else
        text = QString::number(minutes);
    text += QLatin1Char(':') + twoDigits(seconds);
    if (withFrames)
        text += QLatin1Char(dropFrame ? ';' : ':') + twoDigits(frames);
    return text;
}

QString Timecode::asTimecodeString() const
{
    return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds) +
           QLatin1Char(dropFrame ? ';' : ':') + twoDigits(frames);
}

Timecode Timecode::operator+(const Timecode& o) const
{
    if (!sameRate(o))
        return *this;
    const int64_t rate = wholeRate();
    int64_t f = int64_t(frames) + o.frames;
    int64_t s = int64_t(seconds) + o.seconds;
    // At 30 frames, 0:59:59:29 plus one frame makes f 30, which carries to 60 seconds, then 60
    // minutes, and ends as 1:00:00:00.
    if (rate > 0) {
        s += f / rate;
        f %= rate;
    }
    int64_t m = int64_t(minutes) + o.minutes + s / 60;
    s %= 60;
    const int64_t h = int64_t(hours) + o.hours + m / 60;
    m %= 60;
    Timecode r = *this;
    r.hours = clampHours(h);
    r.minutes = uint8_t(m);
    r.seconds = uint8_t(s);
    r.frames = clampFrames(f);
    return r;
}

Timecode Timecode::operator-(const Timecode& o) const
{
    if (!sameRate(o))
        return *this;
    if (*this < o)
        return Timecode().withRateOf(*this);
    const int64_t rate = wholeRate();
    int64_t f = int64_t(frames) - o.frames;
    int64_t s = int64_t(seconds) - o.seconds;
    // At 25 frames, 1:00:00:00 minus one frame borrows through each field and gives 0:59:59:24.
    // Without a whole rate nothing is borrowed and a negative f is clamped to 0.
    if (rate > 0)
        while (f < 0) {
            f += rate;
            --s;
        }
    int64_t m = int64_t(minutes) - o.minutes;
    while (s < 0) {
        s += 60;
        --m;
    }
    int64_t h = int64_t(hours) - o.hours;
    while (m < 0) {
        m += 60;
        --h;
    }
    Timecode r = *this;
    r.hours = clampHours(h);
    r.minutes = uint8_t(m);
    r.seconds = uint8_t(s);
    r.frames = clampFrames(f);
    return r;
}

Timecode Timecode::nextFrame() const
{
    // A bare one-frame value has no rate, and operator+ returns its left side unchanged when rates
    // differ, so it takes this time code's rate first.
    Timecode one(0, 0, 0, 1);
    return *this + one.withRateOf(*this);
}

void registerTimecodeMetaType()
{
    qRegisterMetaType<Timecode>("Timecode");
}
