// The clock of a group: a hub starts with a system clock and takes a device clock from message 26.
// The system clock counts whole milliseconds since its creation on the monotonic time source and
// never reports a valid playback time.
#pragma once

#include "MediaErrors.h"
#include "MediaTimeSource.h"

#include <cstdint>
#include <memory>

namespace MediaLib {

class IDeviceClock {
public:
    virtual ~IDeviceClock() = default;
    // The playback time in units of 1/timescale and whether it is valid.
    virtual Errors::Error getPlaybackTime(int64_t timescale, int64_t& time, bool& valid) = 0;

    static std::shared_ptr<IDeviceClock> createSystemClock();
};

class SystemClock final : public IDeviceClock {
public:
    explicit SystemClock(std::shared_ptr<MediaTimeSource> source);
    // Always 0; valid is always false.
    Errors::Error getPlaybackTime(int64_t timescale, int64_t& time, bool& valid) override;

private:
    std::shared_ptr<MediaTimeSource> mSource;
    int64_t mStart; // microseconds on mSource
};

} // namespace MediaLib
