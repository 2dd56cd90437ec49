// A pool of worker threads over shared data items. An ordered pool hands results on in the order
// the items were added, however many workers process them side by side: only the worker holding
// the delivering flag calls the result function, one result at a time. An unordered pool hands
// each result on as soon as it is done. The result's last flag says that the pool ran dry (nothing
// queued or in process). No lock is held while a process, result, thread-start or thread-end
// function runs; lock order is pool mutex before task mutex.
//
// A bound (0: none) limits the items waiting in the input queue; an item added over it is given
// to the overflow function, which may fail it (true): it is then not processed but still goes
// through the queues and on, with error 24. Workers are named after the pool (15 bytes kept).
// stopAll waits for the workers, so it is refused on one of them; a pool released on its own
// worker stops without joining that one (the workers share the pool's state).
#pragma once

#include "MediaErrors.h"
#include "MediaLog.h"
#include "MediaThreads.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace MediaLib {

extern const char DefaultThreadName[];

template <typename Owner, typename Data, bool Ordered, const char* Name = DefaultThreadName>
class MultiProcess {
public:
    using ProcessFunc = std::function<Errors::Error(Data)>;
    using ResultFunc = std::function<void(Data, Errors::Error, bool)>;
    using ThreadFunc = std::function<void()>;
    // Called outside the pool mutex for an item over the bound; true when it failed the item.
    using OverflowFunc = std::function<bool(Data&)>;

    static std::shared_ptr<MultiProcess> create(ProcessFunc process, ResultFunc result, ThreadFunc threadStart,
                                                ThreadFunc threadEnd, Owner* owner, size_t bound = 0,
                                                OverflowFunc overflow = nullptr)
    {
        std::shared_ptr<MultiProcess> pool(new MultiProcess(owner));
        State& s = *pool->mState;
        s.process = std::move(process);
        s.result = std::move(result);
        s.threadStart = std::move(threadStart);
        s.threadEnd = std::move(threadEnd);
        s.bound = bound;
        s.overflow = std::move(overflow);
        return pool;
    }

    MultiProcess(const MultiProcess&) = delete;
    MultiProcess& operator=(const MultiProcess&) = delete;

    virtual ~MultiProcess()
    {
        std::shared_ptr<State> s = mState;
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> g(s->mutex);
            if (isWorkerLocked(*s))
                s->threadEnd = nullptr; // its owner is going on this very thread
            s->running = false;
            s->paused = false;
            ++s->epoch;
            threads.swap(s->threads);
            s->workerIds.clear();
            s->input.clear();
            s->order.clear();
            s->waiting = 0;
        }
        s->work.notify_all();
        for (std::thread& t : threads) {
            if (t.get_id() == std::this_thread::get_id())
                Vyn::Core::retireMediaThread(std::move(t));
            else
                t.join();
        }
    }

    // Starts count workers; false (nothing changed) when the pool is already running.
    bool initThreads(int count)
    {
        std::shared_ptr<State> s = mState;
        std::lock_guard<std::mutex> g(s->mutex);
        if (s->running)
            return false;
        s->running = true;
        uint64_t epoch = s->epoch;
        for (int i = 0; i < count; ++i) {
            s->threads.push_back(Vyn::Core::startMediaThread(Name, [s, epoch] { runThread(s, epoch); }));
            s->workerIds.push_back(s->threads.back().get_id());
        }
        return true;
    }

    // Queues the item; dropped when the pool is not running. Never blocks.
    void addData(Data item)
    {
        std::shared_ptr<State> sp = mState; // a worker may release the pool meanwhile
        State& s = *sp;
        bool over = false;
        {
            std::lock_guard<std::mutex> g(s.mutex);
            if (!s.running)
                return;
            over = s.bound != 0 && s.waiting >= s.bound;
        }
        bool skip = over && s.overflow && s.overflow(item);
        {
            std::lock_guard<std::mutex> g(s.mutex);
            if (!s.running)
                return;
            auto task = std::make_shared<Task>(std::move(item));
            task->skip = skip;
            if (skip)
                task->error = Errors::FrameDropped;
            else
                ++s.waiting;
            s.input.push_back(std::move(task));
        }
        s.work.notify_one();
    }

    // Stops the workers and waits for them; with clearQueues drops what is still queued. False
    // when the pool is not running, or when called on one of its own workers.
    bool stopAll(bool clearQueues)
    {
        std::shared_ptr<State> s = mState;
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> g(s->mutex);
            if (!s->running)
                return false;
            if (isWorkerLocked(*s)) {
                logLine("MultiProcess: stop asked on one of the pool's own workers, refused");
                return false;
            }
            s->running = false;
            s->paused = false;
            ++s->epoch;
            threads.swap(s->threads);
            s->workerIds.clear();
        }
        s->work.notify_all();
        for (std::thread& t : threads)
            t.join();
        std::deque<TaskPtr> input, order; // released outside the mutex
        {
            std::lock_guard<std::mutex> g(s->mutex);
            if (clearQueues) {
                input.swap(s->input);
                order.swap(s->order);
                s->waiting = 0;
            }
        }
        return true;
    }

    void setPaused(bool paused)
    {
        std::shared_ptr<State> s = mState;
        {
            std::lock_guard<std::mutex> g(s->mutex);
            s->paused = paused;
        }
        s->work.notify_all();
    }

    bool isPaused() const
    {
        std::lock_guard<std::mutex> g(mState->mutex);
        return mState->paused;
    }

    bool isRunning() const
    {
        std::lock_guard<std::mutex> g(mState->mutex);
        return mState->running;
    }

    // Items waiting for a worker.
    size_t queueLength() const
    {
        std::lock_guard<std::mutex> g(mState->mutex);
        return mState->input.size();
    }

    // Results done and waiting for an earlier one to finish (ordered pools).
    size_t finishedWaiting() const
    {
        std::lock_guard<std::mutex> g(mState->mutex);
        size_t n = 0;
        for (const TaskPtr& t : mState->order) {
            std::lock_guard<std::mutex> tl(t->mutex);
            n += t->done;
        }
        return n;
    }

    // True on one of the pool's running workers.
    bool isWorkerThread() const
    {
        std::lock_guard<std::mutex> g(mState->mutex);
        return isWorkerLocked(*mState);
    }

    Owner* owner() const { return mOwner; }

private:
    struct Task {
        explicit Task(Data d) : data(std::move(d)) {}
        std::mutex mutex; // guards error, done and data
        Errors::Error error = Errors::NoError;
        bool done = false;
        bool skip = false; // failed on the way in: not processed
        Data data;
    };
    using TaskPtr = std::shared_ptr<Task>;

    struct State {
        ProcessFunc process;
        ResultFunc result;
        ThreadFunc threadStart;
        ThreadFunc threadEnd; // guarded by mutex
        OverflowFunc overflow;
        size_t bound = 0;

        mutable std::mutex mutex;
        std::condition_variable work;
        std::vector<std::thread> threads;
        std::vector<std::thread::id> workerIds;
        bool running = false;
        bool paused = false;
        bool delivering = false;
        uint64_t epoch = 0; // a stop ends the workers of the epoch it closes
        size_t waiting = 0; // input entries that will be processed
        std::deque<TaskPtr> input;
        std::deque<TaskPtr> order;
    };

    explicit MultiProcess(Owner* owner) : mOwner(owner), mState(std::make_shared<State>()) {}

    static bool isWorkerLocked(const State& s)
    {
        return std::find(s.workerIds.begin(), s.workerIds.end(), std::this_thread::get_id()) != s.workerIds.end();
    }

    static void runThread(std::shared_ptr<State> sp, uint64_t epoch)
    {
        State& s = *sp;
        if (s.threadStart)
            s.threadStart();
        std::unique_lock<std::mutex> lk(s.mutex);
        auto live = [&] { return s.running && s.epoch == epoch; };
        for (;;) {
            s.work.wait(lk, [&] { return !live() || (!s.paused && !s.input.empty()); });
            if (!live())
                break;
            TaskPtr task = std::move(s.input.front());
            s.input.pop_front();
            if (!task->skip)
                --s.waiting;
            if (Ordered)
                s.order.push_back(task);
            lk.unlock();

            Errors::Error error = task->error;
            if (!task->skip) {
                Data item;
                {
                    std::lock_guard<std::mutex> t(task->mutex);
                    item = task->data;
                }
                error = s.process(std::move(item));
            }
            {
                std::lock_guard<std::mutex> t(task->mutex);
                task->done = true;
                task->error = error;
            }

            lk.lock();
            if (Ordered) {
                task.reset();
                if (s.delivering)
                    continue;
                s.delivering = true;
                while (live() && !s.order.empty()) {
                    TaskPtr front = s.order.front();
                    {
                        std::lock_guard<std::mutex> t(front->mutex);
                        if (!front->done)
                            break;
                    }
                    s.order.pop_front();
                    bool last = s.input.empty() && s.order.empty();
                    lk.unlock();
                    deliver(s, std::move(front), last);
                    lk.lock();
                }
                s.delivering = false;
            } else {
                bool last = s.input.empty() && s.order.empty();
                lk.unlock();
                deliver(s, std::move(task), last);
                lk.lock();
            }
        }
        ThreadFunc end = s.threadEnd;
        lk.unlock();
        if (end)
            end();
    }

    static void deliver(State& s, TaskPtr task, bool last)
    {
        Data item;
        Errors::Error error;
        {
            std::lock_guard<std::mutex> t(task->mutex);
            item = std::move(task->data);
            error = task->error;
        }
        task.reset();
        s.result(std::move(item), error, last);
    }

    Owner* mOwner;
    std::shared_ptr<State> mState;
};

} // namespace MediaLib
