// Hub dispatch and buffer pool costs: a synchronous post to four members, an asynchronous post
// until the last member has handled it, and a pooled 1920x1080 frame (4:2:2, 8-bit) against
// posix_memalign of the same size, side by side.
#include "MediaBuffer.h"
#include "MediaHub.h"
#include "MediaHubElement.h"

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace MediaLib;
using namespace MediaLib::Messaging;

namespace {

// Times message posts within a group of four nodes, and the allocation of one video frame from a
// buffer pool beside posix_memalign. The nodes count the Play messages they receive under a mutex
// and signal each one. The synchronous benchmark only posts, while the asynchronous one blocks on
// the last node's count before it posts again, so at most one post is under way. Both end by
// destroying the hub through the first node.
class CountingNode final : public MediaHubElement {
public:
    bool checkStatus(Status) override { return true; }
    bool processMessage(std::shared_ptr<Message> m) override
    {
        // Only Play counts, so another message that reaches the node cannot end waitFor early.
        if (m->type != MessageType::Play)
            return false;
        std::lock_guard<std::mutex> g(lock);
        ++handled;
        signal.notify_all();
        return false;
    }
    void waitFor(long n)
    {
        std::unique_lock<std::mutex> g(lock);
        // The count is tested before sleeping, so a message handled before the wait began is not
        // missed.
        signal.wait(g, [&] { return handled >= n; });
    }

    std::mutex lock;
    std::condition_variable signal;
    long handled = 0;
};

std::vector<std::shared_ptr<CountingNode>> makeGroup(int n)
{
    std::vector<std::shared_ptr<CountingNode>> nodes;
    for (int i = 0; i < n; ++i) {
        auto node = std::make_shared<CountingNode>();
        // Needs the shared_ptr that owns the node, which does not exist until make_shared has
        // returned.
        node->initHub(node);
        if (!nodes.empty())
            nodes.front()->attachToHub(node);
        nodes.push_back(node);
    }
    return nodes;
}

void BM_SyncPostFourMembers(benchmark::State& state)
{
    auto nodes = makeGroup(4);
    auto message = Message::create(MessageType::Play);
    for (auto _ : state)
        nodes[1]->postMessage(message);
    nodes[0]->destroyHub();
}
BENCHMARK(BM_SyncPostFourMembers);

void BM_AsyncPostRoundTrip(benchmark::State& state)
{
    auto nodes = makeGroup(4);
    long sent = 0;
    for (auto _ : state) {
        nodes[0]->postMessageAsync(MessageType::Play);
        // The count is never reset, so the target is the running total: the third pass waits for
        // handled >= 3.
        nodes[3]->waitFor(++sent);
    }
    nodes[0]->destroyHub();
}
BENCHMARK(BM_AsyncPostRoundTrip)->UseRealTime();

constexpr unsigned kFrameBytes = 1920 * 1080 * 2;

void BM_PooledFrameBuffer(benchmark::State& state)
{
    auto pool = Buffer::createPool();
    for (auto _ : state) {
        auto buffer = pool->alloc(kFrameBytes);
        // The buffer handle dies at the end of each pass, so its release is timed too, like free()
        // below.
        benchmark::DoNotOptimize(buffer->data);
    }
}
BENCHMARK(BM_PooledFrameBuffer);

void BM_PosixMemalignFrame(benchmark::State& state)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (auto _ : state) {
        void* p = nullptr;
        if (posix_memalign(&p, page, kFrameBytes) != 0)
            state.SkipWithError("posix_memalign failed");
        benchmark::DoNotOptimize(p);
        free(p);
    }
}
BENCHMARK(BM_PosixMemalignFrame);

} // namespace
