#include "MediaThreads.h"

#include <condition_variable>
#include <mutex>
#include <pthread.h>

namespace Vyn {
namespace Core {

namespace {
// Never destroyed: detached threads may finish while the process exits.
struct Census {
    std::mutex lock;
    std::condition_variable changed;
    int live = 0;
};
Census& census()
{
    static Census* c = new Census;
    return *c;
}
} // namespace

std::string threadNameFor(const std::string& name)
{
    size_t n = name.size() < 15 ? name.size() : 15;
    // Step back over continuation bytes so that no character is split.
    if (n < name.size())
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    return name.substr(0, n);
}

std::thread startMediaThread(const std::string& name, std::function<void()> fn)
{
    Census& c = census();
    {
        std::lock_guard<std::mutex> g(c.lock);
        ++c.live;
    }
    std::string shortName = threadNameFor(name);
    try {
        return std::thread([shortName, fn = std::move(fn)]() mutable {
            pthread_setname_np(pthread_self(), shortName.c_str());
            fn();
            fn = nullptr;
            Census& cs = census();
            std::lock_guard<std::mutex> g(cs.lock);
            --cs.live;
            cs.changed.notify_all();
        });
    } catch (...) {
        std::lock_guard<std::mutex> g(c.lock);
        --c.live;
        throw;
    }
}

int liveMediaThreads()
{
    Census& c = census();
    std::lock_guard<std::mutex> g(c.lock);
    return c.live;
}

bool waitForMediaThreads(int count, std::chrono::milliseconds deadline)
{
    Census& c = census();
    std::unique_lock<std::mutex> g(c.lock);
    return c.changed.wait_for(g, deadline, [&] { return c.live <= count; });
}

} // namespace Core
} // namespace Vyn
