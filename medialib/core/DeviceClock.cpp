#include "DeviceClock.h"

namespace MediaLib {

std::shared_ptr<IDeviceClock> IDeviceClock::createSystemClock()
{
    return std::make_shared<SystemClock>(MediaTimeSource::current());
}

SystemClock::SystemClock(std::shared_ptr<MediaTimeSource> source)
    : mSource(std::move(source)), mStart(mSource->nowMicroseconds())
{
}

Errors::Error SystemClock::getPlaybackTime(int64_t timescale, int64_t& time, bool& valid)
{
    int64_t ms = (mSource->nowMicroseconds() - mStart) / 1000;
    time = static_cast<int64_t>(static_cast<double>(timescale) * static_cast<double>(ms) / 1000.0);
    valid = false;
    return Errors::NoError;
}

} // namespace MediaLib
