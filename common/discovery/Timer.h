// Periodic timer with its own worker thread; fires `timeout` one interval after the previous
// handlers returned.
#pragma once

#include "SafeSignal.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class Timer {
public:
    Timer() = default;
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // Does nothing while running (the interval stays). An interval below 1 ms counts as 1 ms.
    void start(int intervalMs);
    // Returns after a running handler has finished; no timeout fires afterwards.
    void stop();

    // Handlers run on the worker thread with the timer's lock held: they must not start, stop or
    // destroy this timer.
    Signal<void()> timeout;

private:
    void loop(int intervalMs);

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_running = false;
};
