// The tunnel's two helper threads. WorkThread runs queued tasks in order; its queue outlives it
// (shared with the completion wrappers), so a USB completion that arrives after the thread has
// stopped is dropped instead of reaching a destroyed object. HeartbeatThread runs an action
// whenever no reset came within its interval. Neither may be stopped from its own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Vyn {
namespace USBTunnel {

class WorkThread {
public:
    using Task = std::function<void()>;
    struct Queue {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Task> tasks;
        bool stopping = false;
        // Takes the task only when it accepts it.
        bool push(Task&& task);
    };

    WorkThread();
    ~WorkThread();
    WorkThread(const WorkThread&) = delete;
    WorkThread& operator=(const WorkThread&) = delete;

    // False once the thread is stopping (the task is then left with the caller).
    bool queue(Task&& task);
    // Finishes the running task and exits; queued tasks do not run and are destroyed.
    void stop();
    std::thread::id workThreadId() const { return id_; }
    std::shared_ptr<Queue> sharedQueue() const { return queue_; }

private:
    std::shared_ptr<Queue> queue_;
    std::thread thread_;
    std::thread::id id_;
};

// Wraps a handler so that its call is queued on the work thread; dropped when the queue refuses.
template <class... Args>
std::function<void(Args...)> onWorkThread(const WorkThread& work, std::function<void(Args...)> handler)
{
    std::weak_ptr<WorkThread::Queue> queue = work.sharedQueue();
    return [queue, handler = std::move(handler)](Args... args) {
        if (auto q = queue.lock())
            q->push(WorkThread::Task([handler, args...] { handler(args...); }));
    };
}

class HeartbeatThread {
public:
    HeartbeatThread(int64_t intervalMs, std::function<void()> action);
    ~HeartbeatThread();
    HeartbeatThread(const HeartbeatThread&) = delete;
    HeartbeatThread& operator=(const HeartbeatThread&) = delete;

    void start();
    void stop();
    void resetHeartbeat();

private:
    void threadFunc();

    std::function<void()> action_;
    int64_t intervalMs_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = true;
    std::chrono::steady_clock::time_point lastReset_;
};

} // namespace USBTunnel
} // namespace Vyn
