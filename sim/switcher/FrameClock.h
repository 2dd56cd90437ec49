// The simulated switcher's frame clock: frame n starts at epoch + n periods. Paced, the period is
// one frame of the video mode ("VidM" number); otherwise it is a fast test tick. Thread-safe.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace sim {

// Frames per second of a "VidM" mode as numerator / denominator (1080i50: 25 / 1); false for a
// number that names no mode.
bool SimVideoModeFrameRate(uint8_t mode, uint32_t& numerator, uint32_t& denominator);

class SimFrameClock {
public:
    using Clock = std::chrono::steady_clock;

    explicit SimFrameClock(bool paced = false, uint8_t videoMode = 6,
                           std::chrono::microseconds fastTick = std::chrono::milliseconds(2));

    bool paced() const { return mPaced; }
    // Paced: the frames of this mode from now on (frame numbers go on from the current frame).
    // Unpaced, and for an unknown mode, nothing changes.
    void SetVideoMode(uint8_t mode);
    uint8_t videoMode() const;
    // The length of a frame.
    std::chrono::nanoseconds period() const;
    // The frame running at `t` (frames before the epoch count as 0).
    uint64_t FrameAt(Clock::time_point t) const;
    // The start of frame `n`.
    Clock::time_point TimeOf(uint64_t n) const;

private:
    Clock::time_point TimeOfLocked(uint64_t n) const;
    uint64_t FrameAtLocked(Clock::time_point t) const;

    const bool mPaced;
    mutable std::mutex mMutex;
    uint8_t mMode = 6;
    // Frame mFirst starts at mEpoch; a frame lasts mDen / mNum seconds.
    Clock::time_point mEpoch;
    uint64_t mFirst = 0;
    uint64_t mNum = 25, mDen = 1;
};

} // namespace sim
