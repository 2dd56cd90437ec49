// Guards a test against a reader that blocks in open() of a FIFO: after the deadline a writer
// opens and closes the FIFO, as often as a reader opens it again, until the guard is released.
// The deadline only bounds a hang; a test checks the time the reader took itself.
#pragma once

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace testsupport {

class FifoRelease {
public:
    explicit FifoRelease(std::string path, std::chrono::milliseconds deadline = std::chrono::seconds(60))
        : m_path(std::move(path)), m_thread([this, deadline] { watch(deadline); })
    {
    }
    ~FifoRelease() { release(); }
    FifoRelease(const FifoRelease&) = delete;
    FifoRelease& operator=(const FifoRelease&) = delete;

    // The reader is done: the guard stops. True when it had to let a reader go.
    bool release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_letGo;
    }

private:
    void watch(std::chrono::milliseconds deadline)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_changed.wait_for(lock, deadline, [this] { return m_done; }))
            return;
        do {
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_letGo = true;
                ::close(fd);
            }
        } while (!m_changed.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; }));
    }

    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_letGo = false;
    std::thread m_thread;
};

} // namespace testsupport
