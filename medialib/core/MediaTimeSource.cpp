/*
 * Supplies the clock and timed wait, with one replaceable process-wide source. current() returns
 * the installed source, or the shared steady one when none is set. The lock and both holders are
 * allocated once and never destroyed, so threads still running at process exit can use them.
 */
#include "MediaTimeSource.h"

#include <chrono>

namespace MediaLib {

namespace {

class SteadyTimeSource final : public MediaTimeSource {
public:
    int64_t nowMicroseconds() override
    {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    }
    bool waitFor(std::condition_variable& signal, std::unique_lock<std::mutex>& lock,
                 uint32_t ms) override
    {
        // A wake-up by signal and a spurious one both return false, so the caller must check its
        // own condition.
        return signal.wait_for(lock, std::chrono::milliseconds(ms)) == std::cv_status::timeout;
    }
};

std::mutex& currentLock()
{
    static std::mutex* m = new std::mutex;
    return *m;
}
std::shared_ptr<MediaTimeSource>& currentSource()
{
    static auto* s = new std::shared_ptr<MediaTimeSource>;
    return *s;
}

} // namespace

std::shared_ptr<MediaTimeSource> MediaTimeSource::steady()
{
    static auto* s = new std::shared_ptr<MediaTimeSource>(std::make_shared<SteadyTimeSource>());
    return *s;
}

void MediaTimeSource::setCurrent(std::shared_ptr<MediaTimeSource> source)
{
    std::lock_guard<std::mutex> g(currentLock());
    currentSource() = std::move(source);
}

std::shared_ptr<MediaTimeSource> MediaTimeSource::current()
{
    {
        std::lock_guard<std::mutex> g(currentLock());
        if (currentSource())
            return currentSource();
    }
    return steady();
}

} // namespace MediaLib
