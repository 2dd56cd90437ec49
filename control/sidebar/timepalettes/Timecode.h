// A time code value: hours, minutes, seconds and frames at a frame rate, with its text forms and
// field-wise arithmetic. Copied by value through queued signals.
#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

struct Timecode {
    uint16_t hours = 0;
    uint8_t minutes = 0;
    uint8_t seconds = 0;
    uint8_t frames = 0;
    uint32_t frameRate = 0; // frame-rate numerator
    uint32_t timeScale = 0; // frame-rate denominator
    bool interlaced = false;
    bool dropFrame = false;

    Timecode() = default;
    Timecode(uint16_t h, uint8_t m, uint8_t s, uint8_t f, uint32_t rate = 0, uint32_t scale = 0,
             bool isInterlaced = false, bool isDropFrame = false)
        : hours(h), minutes(m), seconds(s), frames(f), frameRate(rate), timeScale(scale),
          interlaced(isInterlaced), dropFrame(isDropFrame)
    {
    }

    // Frames per second at the nominal whole rate: frameRate / timeScale rounded to the nearest
    // integer (30000/1001 gives 30); 0 when either field is 0. Frames carry only when this is 1 or more.
    uint32_t wholeRate() const;
    // Frame rate, time scale and both flags are the same.
    bool sameRate(const Timecode& other) const;
    // The rate fields of `other` with this time code's hours, minutes, seconds and frames.
    Timecode withRateOf(const Timecode& other) const;
    bool isZero() const { return hours == 0 && minutes == 0 && seconds == 0 && frames == 0; }
    // Whole seconds of the position (frames ignored).
    uint32_t totalSeconds() const { return uint32_t(hours) * 3600u + minutes * 60u + seconds; }

    // "M:SS" or "H:MM:SS", with ":FF" (";FF" for drop frame) when withFrames.
    QString asTimeString(bool withFrames) const;
    // "HH:MM:SS:FF", ";" before the frames for drop frame.
    QString asTimecodeString() const;

    // Field-wise sum and difference; time codes of different rates give this one unchanged, and
    // a later `other` gives zero from the difference. Without a whole rate frames do not carry
    // and are clamped to 0..255.
    Timecode operator+(const Timecode& other) const;
    Timecode operator-(const Timecode& other) const;
    // One frame later, carrying frames (at the whole rate), seconds and minutes; hours grow freely.
    Timecode nextFrame() const;

    // Order and equality of the position only (hours, minutes, seconds, frames).
    int compare(const Timecode& other) const;
    bool operator<(const Timecode& o) const { return compare(o) < 0; }
    bool operator>(const Timecode& o) const { return compare(o) > 0; }
    bool operator<=(const Timecode& o) const { return compare(o) <= 0; }
    bool operator>=(const Timecode& o) const { return compare(o) >= 0; }
    bool operator==(const Timecode& o) const { return compare(o) == 0; }
    bool operator!=(const Timecode& o) const { return compare(o) != 0; }
};
Q_DECLARE_METATYPE(Timecode)

// Registers Timecode for queued signals (idempotent).
void registerTimecodeMetaType();
