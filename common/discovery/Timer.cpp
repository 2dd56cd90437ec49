#include "Timer.h"

#include <chrono>

Timer::~Timer()
{
    stop();
}

void Timer::start(int intervalMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_running)
        return;
    m_running = true;
    lock.unlock();
    if (intervalMs < 1)
        intervalMs = 1;
    // A thread object left by an earlier stop() has been joined already.
    m_thread = std::thread(&Timer::loop, this, intervalMs);
}

void Timer::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
    }
    m_cond.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void Timer::loop(int intervalMs)
{
    for (;;) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(intervalMs);
        while (m_running) {
            if (m_cond.wait_until(lock, deadline) == std::cv_status::timeout)
                break;
        }
        if (!m_running)
            return;
        timeout.fire();
    }
}
