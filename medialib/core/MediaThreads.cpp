/*
 * Runs callables on named threads and keeps one process-wide record of how many are live and which
 * await a join. startMediaThread raises the count, the thread lowers it as its last step, and
 * waitForMediaThreads sleeps on that change. Retired handles stay in the record until joinRetired
 * collects them.
 */
#include "MediaThreads.h"

#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace Vyn {
namespace Core {

namespace {
// Never destroyed: a retired thread may still be finishing while the process exits.
struct Census {
    std::mutex lock;
    std::condition_variable changed;
    int live = 0;
    std::vector<std::thread> retired;
};
Census& census()
{
    static Census* c = new Census;
    return *c;
}

// Joins retired threads other than the calling one (they are finishing); no lock held meanwhile.
void joinRetired()
{
    Census& c = census();
    // Handles leave the list under the lock but are joined after it is released: a finishing
    // thread needs that same lock to lower the count.
    std::vector<std::thread> mine;
    {
        std::lock_guard<std::mutex> g(c.lock);
        for (auto it = c.retired.begin(); it != c.retired.end();) {
            if (it->get_id() != std::this_thread::get_id()) {
                mine.push_back(std::move(*it));
                it = c.retired.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread& t : mine)
        t.join();
}

} // namespace

void retireMediaThread(std::thread&& thread)
{
    // An empty handle is dropped here, since joining it later would throw.
    if (!thread.joinable())
        return;
    Census& c = census();
    std::lock_guard<std::mutex> g(c.lock);
    c.retired.push_back(std::move(thread));
}

std::string threadNameFor(const std::string& name)
{
    // With 14 ASCII bytes and a two-byte character, n starts at 15, name[15] is a continuation
    // byte, and the cut moves to 14.
    size_t n = name.size() < 15 ? name.size() : 15;
    // Step back over continuation bytes so that no character is split.
    if (n < name.size())
        while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
            --n;
    return name.substr(0, n);
}

std::thread startMediaThread(const std::string& name, std::function<void()> fn)
{
    joinRetired();
    Census& c = census();
    {
        std::lock_guard<std::mutex> g(c.lock);
        // Counted before the thread exists, so its own decrement cannot come first; the catch
        // block takes this back when the start fails.
        ++c.live;
    }
    std::string shortName = threadNameFor(name);
    try {
        return std::thread([shortName, fn = std::move(fn)]() mutable {
            // A longer name would be refused by this call, not shortened.
            pthread_setname_np(pthread_self(), shortName.c_str());
            fn();
            // Destroys the captures before the count drops and outside the lock, because a
            // captured owner's destructor may call retireMediaThread, which takes it.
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
    bool reached;
    {
        std::unique_lock<std::mutex> g(c.lock);
        reached = c.changed.wait_for(g, deadline, [&] { return c.live <= count; });
    }
    // Runs after a timeout too; the deadline limits only the wait for the count.
    joinRetired();
    return reached;
}

} // namespace Core
} // namespace Vyn
