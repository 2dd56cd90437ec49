#include "USBTunnelThreads.h"

namespace Vyn {
namespace USBTunnel {

bool WorkThread::Queue::push(Task&& task)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (stopping)
        return false;
    tasks.push_back(std::move(task));
    changed.notify_all();
    return true;
}

WorkThread::WorkThread()
    : queue_(std::make_shared<Queue>())
{
    std::shared_ptr<Queue> q = queue_;
    thread_ = std::thread([q] {
        std::unique_lock<std::mutex> lock(q->mutex);
        for (;;) {
            q->changed.wait(lock, [&] { return q->stopping || !q->tasks.empty(); });
            if (q->stopping)
                return;
            Task task = std::move(q->tasks.front());
            q->tasks.pop_front();
            lock.unlock();
            task();
            task = nullptr; // captured state goes before the next wait
            lock.lock();
        }
    });
    id_ = thread_.get_id();
}

WorkThread::~WorkThread()
{
    stop();
    std::deque<Task> left;
    {
        std::lock_guard<std::mutex> lock(queue_->mutex);
        left.swap(queue_->tasks);
    }
}

bool WorkThread::queue(Task&& task)
{
    return queue_->push(std::move(task));
}

void WorkThread::stop()
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(queue_->mutex);
        queue_->stopping = true;
        queue_->changed.notify_all();
    }
    thread_.join();
    std::deque<Task> left;
    {
        std::lock_guard<std::mutex> lock(queue_->mutex);
        left.swap(queue_->tasks);
    }
}

HeartbeatThread::HeartbeatThread(int64_t intervalMs, std::function<void()> action)
    : action_(std::move(action))
    , intervalMs_(intervalMs)
{
}

HeartbeatThread::~HeartbeatThread()
{
    stop();
}

void HeartbeatThread::start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stopped_)
        return;
    stopped_ = false;
    lastReset_ = std::chrono::steady_clock::now();
    thread_ = std::thread([this] { threadFunc(); });
}

void HeartbeatThread::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_)
            return;
        stopped_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

void HeartbeatThread::resetHeartbeat()
{
    std::lock_guard<std::mutex> lock(mutex_);
    lastReset_ = std::chrono::steady_clock::now();
    changed_.notify_all();
}

void HeartbeatThread::threadFunc()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Checked before every wait: a stop that came before this thread took the lock counts.
        if (stopped_)
            return;
        const auto due = lastReset_ + std::chrono::milliseconds(intervalMs_);
        const auto now = std::chrono::steady_clock::now();
        if (now < due) {
            changed_.wait_until(lock, due);
            continue; // stopped, reset or due: decided on the next round
        }
        lastReset_ = now;
        lock.unlock();
        action_();
        lock.lock();
    }
}

} // namespace USBTunnel
} // namespace Vyn
