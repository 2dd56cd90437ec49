// One worker thread running posted tasks in order. A stopped runner drops what it is given.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

class BonjourAsyncTask {
public:
    BonjourAsyncTask();
    ~BonjourAsyncTask();
    BonjourAsyncTask(const BonjourAsyncTask&) = delete;
    BonjourAsyncTask& operator=(const BonjourAsyncTask&) = delete;

    void post(std::function<void()> task);
    // Pending tasks never run. Must not be called from a task.
    void stop();

private:
    void loop();

    std::mutex m_mutex;
    std::atomic<bool> m_stop{false};
    std::condition_variable m_cond;
    std::list<std::function<void()>> m_tasks;
    std::thread m_thread;
};
