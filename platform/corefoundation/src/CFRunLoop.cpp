#include "CFObject.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace {

struct RunLoop final : cfimpl::Object {
    RunLoop() : Object(cfimpl::kTypeRunLoop, true) {}
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::pair<void (*)(void*), void*>> work;
    bool stop = false;
    bool wake = false;
};

RunLoop* loop(CFRunLoopRef r) { return static_cast<RunLoop*>(reinterpret_cast<cfimpl::Object*>(r)); }

} // namespace

extern "C" {

// One run loop per thread, freed when the thread ends (stop it before joining its thread).
CFRunLoopRef CFRunLoopGetCurrent(void)
{
    struct Holder {
        RunLoop* loop = new RunLoop();
        ~Holder() { delete loop; }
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
        rl->cv.wait(lock, [rl] { return rl->stop || rl->wake || !rl->work.empty(); });
        rl->wake = false;
        while (!rl->work.empty()) {
            auto item = rl->work.front();
            rl->work.pop_front();
            lock.unlock();
            item.first(item.second);
            lock.lock();
        }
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

void CFRunLoopPerformFunction(CFRunLoopRef r, void (*fn)(void*), void* info)
{
    if (!r || !fn)
        return;
    std::lock_guard<std::mutex> lock(loop(r)->m);
    loop(r)->work.emplace_back(fn, info);
    loop(r)->cv.notify_all();
}

} // extern "C"
