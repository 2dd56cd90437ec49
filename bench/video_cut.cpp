// What an operator feels: from PerformCut to the block's "pgiC", through the connection, the
// simulated switcher's answer and the dispatch thread. Cuts come at an operator's pace, one every
// 40 ms (back-to-back commands wait for the connection's 15 ms gathering by design). Reports the
// median and the worst cut.
#include "InitialState.h"
#include "SimSwitcher.h"
#include "VideoAnswers.h"
#include "VynSwitcherAPI.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Lives on the benchmark's stack, so the reference counts are constants and Release never deletes.
// Its owner must unregister it before it goes out of scope.
class ProgramChanged : public IVynSwitcherMixEffectBlockCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t event) override
    {
        // Other events are acknowledged but not counted; otherwise one of them could end the wait
        // for a cut too early.
        if (event != VynFourCC("pgiC"))
            return S_OK;
        std::lock_guard<std::mutex> lock(mutex);
        ++count;
        cv.notify_all();
        return S_OK;
    }
    bool WaitFor(uint64_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(5), [&] { return count >= n; });
    }
    std::mutex mutex;
    std::condition_variable cv;
    uint64_t count = 0;
};

void BM_PerformCutToProgramChanged(benchmark::State& state)
{
    // A failed load, a missing entry point and a null result all end as a null discovery, so the
    // single test below covers the three.
    void* handle = dlopen(IXOR_API_MODULE, RTLD_NOW | RTLD_LOCAL);
    auto entry = handle ? reinterpret_cast<VynSwitcherDiscoveryInstanceFunc>(
                              dlsym(handle, kVynSwitcherDiscoveryEntryPoint))
                        : nullptr;
    IVynSwitcherDiscovery* discovery = entry ? entry() : nullptr;
    if (!discovery) {
        state.SkipWithError("cannot load the API module");
        return;
    }
    sim::Topology topology = sim::Topology::T0(4);
    // Set before the simulator and its answers are built, as both are given this topology.
    topology.blockState = true;
    sim::SimSwitcher s(topology);
    sim::SimVideoAnswers answers(s, topology);
    if (!s.Start()) {
        state.SkipWithError("simulator did not start");
        return;
    }
    std::string address = "127.0.0.1:" + std::to_string(s.port());
    CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    IVynSwitcher* root = nullptr;
    uint32_t reason = 0;
    HRESULT r = discovery->ConnectTo(text, &root, &reason);
    // The string came from a Create function, so it is released here whether or not the connection
    // succeeded.
    CFRelease(text);
    discovery->Release();
    if (r != S_OK) {
        state.SkipWithError("connect failed");
        return;
    }
    IVynSwitcherMixEffectBlockIterator* it = nullptr;
    IVynSwitcherMixEffectBlock* block = nullptr;
    root->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, reinterpret_cast<LPVOID*>(&it));
    it->Next(&block);
    it->Release();
    ProgramChanged cb;
    block->AddCallback(&cb);

    std::vector<double> micros;
    uint64_t expected = 0;
    auto next = Clock::now();
    for (auto _ : state) {
        std::this_thread::sleep_until(next);
        auto t0 = Clock::now();
        // Counted from the actual start of this cut, so a slow one delays the rest instead of
        // bunching them. A cut at 100 ms sets the next for 140; if its answer takes until 150, the
        // sleep returns at once and the next starts then.
        next = t0 + std::chrono::milliseconds(40);
        block->PerformCut();
        if (!cb.WaitFor(++expected)) {
            state.SkipWithError("no programme-changed notification");
            break;
        }
        // t0 was taken after the sleep, so the pacing is not in the result.
        double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        micros.push_back(us);
        // The library expects seconds: 16000 us is passed as 0.016.
        state.SetIterationTime(us / 1e6);
    }
    if (!micros.empty()) {
        std::sort(micros.begin(), micros.end());
        // With 200 sorted values this is index 100, the upper of the two middle ones.
        state.counters["median_us"] = micros[micros.size() / 2];
        state.counters["worst_us"] = micros.back();
    }
    // Unregister first: the block must still be held for the call, and cb must not be notified
    // once it is gone.
    block->RemoveCallback(&cb);
    block->Release();
    root->Release();
    s.Stop();
}

// Manual time makes the library use the values from SetIterationTime, which leaves out the 40 ms
// pacing.
BENCHMARK(BM_PerformCutToProgramChanged)->UseManualTime()->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace
