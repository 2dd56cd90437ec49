/*
 * Runs posted functions on the thread that owns the loop. Any thread may post, wake or stop under
 * the loop's mutex; CFRunLoopRun sleeps on the condition variable and takes work in posting order.
 * The thread's end marks the loop dead and drops what is left.
 */
#include "CFObject.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

struct Work {
    void (*fn)(void*);
    void* info;
    void (*release)(void*);
};

struct RunLoop final : cfimpl::Object {
    RunLoop() : Object(cfimpl::kTypeRunLoop) {}
    std::mutex m;
    std::condition_variable cv;
    std::deque<Work> work;
    bool stop = false;
    bool wake = false;
    bool dead = false; // the thread has ended: nothing runs here again
};

RunLoop* loop(CFRunLoopRef r) { return static_cast<RunLoop*>(reinterpret_cast<cfimpl::Object*>(r)); }

void Drop(std::deque<Work>& work)
{
    for (const Work& w : work)
        if (w.release)
            w.release(w.info);
    work.clear();
}

} // namespace

extern "C" {

// One run loop per thread; the thread's reference goes when it ends, and with it the queued work.
CFRunLoopRef CFRunLoopGetCurrent(void)
{
    struct Holder {
        RunLoop* loop = new RunLoop();
        ~Holder()
        {
            // The queue is taken out under the lock but released outside it, because a release
            // callback may post to this loop and would otherwise deadlock. With dead already set,
            // such a post is dropped at once.
            std::deque<Work> dropped;
            {
                std::lock_guard<std::mutex> lock(loop->m);
                loop->dead = true;
                dropped.swap(loop->work);
            }
            Drop(dropped);
            CFRelease(static_cast<cfimpl::Object*>(loop));
        }
    };
    thread_local Holder current;
    return reinterpret_cast<CFRunLoopRef>(static_cast<cfimpl::Object*>(current.loop));
}

void CFRunLoopRun(void)
{
    RunLoop* rl = loop(CFRunLoopGetCurrent());
    std::unique_lock<std::mutex> lock(rl->m);
    rl->stop = false;
    for (;;) {
        // A wake-up only sends the loop round again; it does not make CFRunLoopRun return.
        rl->cv.wait(lock, [rl] { return rl->stop || rl->wake || !rl->work.empty(); });
        rl->wake = false;
        while (!rl->work.empty()) {
            const Work item = rl->work.front();
            rl->work.pop_front();
            // Unlocked during the call so that the function can itself post or stop. The item was
            // copied and popped first, as the queue may change meanwhile.
            lock.unlock();
            item.fn(item.info);
            if (item.release)
                item.release(item.info);
            lock.lock();
        }
        // Checked only once the queue is empty, so work queued before a stop still runs.
        if (rl->stop)
            break;
    }
    rl->stop = false;
}

void CFRunLoopStop(CFRunLoopRef r)
{
    if (!r)
        return;
    std::lock_guard<std::mutex> lock(loop(r)->m);
    loop(r)->stop = true;
    loop(r)->cv.notify_all();
}

void CFRunLoopWakeUp(CFRunLoopRef r)
{
    if (!r)
        return;
    std::lock_guard<std::mutex> lock(loop(r)->m);
    loop(r)->wake = true;
    loop(r)->cv.notify_all();
}

void CFRunLoopPerformFunctionWithRelease(CFRunLoopRef r, void (*fn)(void*), void* info, void (*release)(void*))
{
    if (!r || !fn) {
        if (release)
            release(info);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(loop(r)->m);
        if (!loop(r)->dead) {
            loop(r)->work.push_back({fn, info, release});
            loop(r)->cv.notify_all();
            return;
        }
    }
    // Reached only when the loop is dead; the lock is already gone, so the callback may use the
    // loop.
    if (release)
        release(info);
}

void CFRunLoopPerformFunction(CFRunLoopRef r, void (*fn)(void*), void* info)
{
    CFRunLoopPerformFunctionWithRelease(r, fn, info, nullptr);
}

} // extern "C"
