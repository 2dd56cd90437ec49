/*
 * post() queues a function under the mutex and wakes the worker, which runs it in loop(); stop()
 * sets a flag and joins. The destructor stops first, then discards what is left.
 */
#include "BonjourAsyncTask.h"

// The thread starts here, so m_thread must stay the last member: loop() uses all the others at
// once.
BonjourAsyncTask::BonjourAsyncTask()
    : m_thread(&BonjourAsyncTask::loop, this)
{
}

BonjourAsyncTask::~BonjourAsyncTask()
{
    stop();
    std::list<std::function<void()>> left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapped out so that the leftover tasks are destroyed after the lock is released.
        left.swap(m_tasks);
    }
}

void BonjourAsyncTask::post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop.load())
            return; // destroyed unrun, with `task`
        m_tasks.push_back(std::move(task));
    }
    m_cond.notify_one();
}

void BonjourAsyncTask::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, or the worker could miss the wake-up between testing and waiting.
        m_stop.store(true);
    }
    m_cond.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void BonjourAsyncTask::loop()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cond.wait(lock, [this] { return m_stop.load() || !m_tasks.empty(); });
            if (m_stop.load())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        // Runs unlocked, so a task may call post().
        task();
    }
}
