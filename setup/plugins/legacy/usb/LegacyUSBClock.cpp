#include "LegacyUSBClock.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace Vyn {
namespace USB {

namespace {
std::mutex gClockMutex;
std::function<void(uint32_t)> gSleep;
std::function<uint64_t()> gNow;
} // namespace

void SleepMSec(uint32_t ms)
{
    std::function<void(uint32_t)> sleep;
    {
        std::lock_guard<std::mutex> lock(gClockMutex);
        sleep = gSleep;
    }
    if (sleep)
        sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint64_t NowMSec()
{
    std::function<uint64_t()> now;
    {
        std::lock_guard<std::mutex> lock(gClockMutex);
        now = gNow;
    }
    if (now)
        return now();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void SetLegacyUSBClock(std::function<void(uint32_t)> sleep, std::function<uint64_t()> now)
{
    std::lock_guard<std::mutex> lock(gClockMutex);
    gSleep = std::move(sleep);
    gNow = std::move(now);
}

} // namespace USB
} // namespace Vyn
