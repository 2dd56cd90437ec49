/*
 * Converts between steady-clock times and frame numbers in exact integer arithmetic. The rate is
 * the fraction mNum / mDen, and both conversions count from one anchor: frame mFirst starts at
 * mEpoch. A mode change moves that anchor to the next frame boundary, so the count goes on without
 * a jump. The public methods take the mutex and call the Locked helpers, which expect it to be
 * held.
 */
#include "FrameClock.h"

namespace sim {

namespace {
using Wide = unsigned __int128;
}

bool SimVideoModeFrameRate(uint8_t mode, uint32_t& numerator, uint32_t& denominator)
{
    // By mode number: 0 NTSC, 1 PAL, 2-3 their anamorphic forms, 4-5 720p, 6-7 1080i, 8-13 1080p,
    // 14-19 4K, 20-25 8K, 26-27 1080p30/60, 28 720p60, 29 1080i60.
    static const struct {
        uint32_t num, den;
    } kRates[] = {
        {30000, 1001}, {25, 1}, {30000, 1001}, {25, 1},    {50, 1},       {60000, 1001},
        {25, 1},       {30000, 1001}, {24000, 1001}, {24, 1}, {25, 1},    {30000, 1001},
        {50, 1},       {60000, 1001}, {24000, 1001}, {24, 1}, {25, 1},    {30000, 1001},
        {50, 1},       {60000, 1001}, {24000, 1001}, {24, 1}, {25, 1},    {30000, 1001},
        {50, 1},       {60000, 1001}, {30, 1},       {60, 1}, {60, 1},    {30, 1},
    };
    // An unknown number leaves both outputs untouched; the constructor relies on this to keep its
    // 25 / 1 default.
    if (mode >= sizeof kRates / sizeof kRates[0])
        return false;
    numerator = kRates[mode].num;
    denominator = kRates[mode].den;
    return true;
}

SimFrameClock::SimFrameClock(bool paced, uint8_t videoMode, std::chrono::microseconds fastTick)
    : mPaced(paced), mEpoch(Clock::now())
{
    if (paced) {
        uint32_t n = 25, d = 1;
        if (SimVideoModeFrameRate(videoMode, n, d))
            mMode = videoMode;
        mNum = n;
        mDen = d;
    } else {
        mMode = videoMode;
        mNum = 1000000;
        // A tick of 2000 microseconds gives 1000000 / 2000 = 500 frames a second. Zero or less
        // becomes one microsecond, so mDen stays above zero.
        mDen = uint64_t(fastTick.count() > 0 ? fastTick.count() : 1);
    }
}

void SimFrameClock::SetVideoMode(uint8_t mode)
{
    uint32_t n = 0, d = 0;
    if (!mPaced || !SimVideoModeFrameRate(mode, n, d))
        return;
    std::lock_guard<std::mutex> l(mMutex);
    if (mode == mMode)
        return;
    // The boundary has to be worked out at the old rate, before mFirst, mNum and mDen change.
    // Until it is reached, FrameAtLocked already answers with mFirst.
    const uint64_t now = FrameAtLocked(Clock::now()) + 1;
    mEpoch = TimeOfLocked(now);
    mFirst = now;
    mMode = mode;
    mNum = n;
    mDen = d;
}

uint8_t SimFrameClock::videoMode() const
{
    std::lock_guard<std::mutex> l(mMutex);
    return mMode;
}

std::chrono::nanoseconds SimFrameClock::period() const
{
    std::lock_guard<std::mutex> l(mMutex);
    // Cut to whole nanoseconds: 30000 / 1001 gives 33366666, so adding up periods drifts where
    // TimeOf does not.
    return std::chrono::nanoseconds(int64_t(mDen * 1000000000ull / mNum));
}

uint64_t SimFrameClock::FrameAt(Clock::time_point t) const
{
    std::lock_guard<std::mutex> l(mMutex);
    return FrameAtLocked(t);
}

SimFrameClock::Clock::time_point SimFrameClock::TimeOf(uint64_t n) const
{
    std::lock_guard<std::mutex> l(mMutex);
    return TimeOfLocked(n);
}

uint64_t SimFrameClock::FrameAtLocked(Clock::time_point t) const
{
    if (t <= mEpoch)
        return mFirst;
    // At 60000 / 1001 a 64-bit product of nanoseconds and mNum would overflow after about 85
    // hours.
    const Wide ns = Wide(std::chrono::duration_cast<std::chrono::nanoseconds>(t - mEpoch).count());
    return mFirst + uint64_t(ns * mNum / (Wide(mDen) * 1000000000u));
}

SimFrameClock::Clock::time_point SimFrameClock::TimeOfLocked(uint64_t n) const
{
    if (n <= mFirst)
        return mEpoch;
    // Rounded up, so that FrameAt(TimeOf(n)) == n.
    const Wide num = Wide(n - mFirst) * mDen * 1000000000u;
    // At 30000 / 1001 frame 1 starts at 33366667 ns; 33366666 still lies in frame 0.
    const Wide ns = (num + mNum - 1) / mNum;
    return mEpoch + std::chrono::nanoseconds(int64_t(ns));
}

} // namespace sim
