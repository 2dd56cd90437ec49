// Where message queues and system clocks read the time and wait: the monotonic clock by default.
// Tests install a source of their own (moved by hand) before they create hubs; every queue and
// system clock keeps the source that was current when it was made.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace MediaLib {

class MediaTimeSource {
public:
    virtual ~MediaTimeSource() = default;

    // Monotonic time in microseconds.
    virtual int64_t nowMicroseconds() = 0;
    // With lock held: waits on signal until woken or until ms milliseconds of this source have
    // passed. Returns true when the time ran out. May return early (spurious wake-up).
    virtual bool waitFor(std::condition_variable& signal, std::unique_lock<std::mutex>& lock,
                         uint32_t ms) = 0;
    // A queue announces the lock and signal it waits on, so that a source moved by hand can wake
    // it reliably; it withdraws them before they go. The real source needs neither.
    virtual void attachWaiter(std::mutex*, std::condition_variable*) {}
    virtual void detachWaiter(std::mutex*, std::condition_variable*) {}

    // The monotonic clock (std::chrono::steady_clock).
    static std::shared_ptr<MediaTimeSource> steady();
    // The source given to queues and system clocks made from now on; empty restores steady().
    static void setCurrent(std::shared_ptr<MediaTimeSource> source);
    static std::shared_ptr<MediaTimeSource> current();
};

} // namespace MediaLib
