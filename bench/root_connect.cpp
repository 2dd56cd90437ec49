// ConnectTo against the simulated switcher with the large topology (every optional capability):
// handshake, initial state, feature objects and the consistency check, until a live root.
#include "InitialState.h"
#include "SimSwitcher.h"
#include "VynSwitcherAPI.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <string>

namespace {

// Times ConnectTo() of the API library against a simulator started anew for each iteration.
// Discovery() loads the module once, keeps its handle for the process and returns null if the
// module or its entry point is not found. Starting the simulator, building the address text and
// releasing everything happen with the clock paused.
IVynSwitcherDiscovery* Discovery()
{
    static void* handle = dlopen(IXOR_API_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto fn = reinterpret_cast<VynSwitcherDiscoveryInstanceFunc>(dlsym(handle, kVynSwitcherDiscoveryEntryPoint));
    return fn ? fn() : nullptr;
}

void BM_ConnectToLargeTopology(benchmark::State& state)
{
    IVynSwitcherDiscovery* discovery = Discovery();
    if (!discovery) {
        state.SkipWithError("cannot load the API library");
        return;
    }
    // The benchmark argument, 0 or 1, picks the variant of the large topology; both are registered
    // below.
    const sim::Topology topology = sim::Topology::Large(state.range(0) != 0);
    sim::SimOptions options;
    options.record = false;
    for (auto _ : state) {
        state.PauseTiming();
        sim::SimSwitcher s(topology, options);
        if (!s.Start()) {
            state.SkipWithError("the simulator did not start");
            break;
        }
        const std::string address = "127.0.0.1:" + std::to_string(s.port());
        CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
        state.ResumeTiming();

        IVynSwitcher* root = nullptr;
        uint32_t reason = 0;
        const HRESULT result = discovery->ConnectTo(text, &root, &reason);

        state.PauseTiming();
        CFRelease(text);
        // Success needs both the result code and a root object.
        if (result != S_OK || !root) {
            state.SkipWithError("ConnectTo failed");
            break;
        }
        // The root is released while the simulator still runs, and only then is the simulator
        // stopped.
        root->Release();
        s.Stop();
        state.ResumeTiming();
    }
    discovery->Release();
}
BENCHMARK(BM_ConnectToLargeTopology)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
