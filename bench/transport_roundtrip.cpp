// Loopback round trip: one atom from the connection to the simulated switcher and its answer
// back through the dispatch thread. Includes the connection's 15 ms gathering of small sends.
#include "SimSwitcher.h"
#include "TyvClientDelegate.h"
#include "VynSwitcherConnection.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace {

constexpr uint32_t kPing = sim::FourCC("Zpi1");
constexpr uint32_t kPong = sim::FourCC("Zpo1");

// Receives both delegates' calls for the connection and counts the pongs, so the benchmark thread
// can sleep until its answer is in.
class Answers : public TyvClientDelegate, public VynSwitcherConnectionDelegate {
public:
    void HandleUnknownAtom(void*, uint16_t, void* atom) override
    {
        const auto* p = static_cast<const uint8_t*>(atom);
        // The code sits in bytes 4 to 7, highest byte first. Assembling it by shifts works on any
        // host byte order: 5A 70 6F 31 gives 0x5A706F31.
        const uint32_t code = (uint32_t(p[4]) << 24) | (uint32_t(p[5]) << 16) | (uint32_t(p[6]) << 8) | p[7];
        if (code != kPong)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        ++answers;
        cv.notify_all();
    }
    void Disconnected() override {}

    // n is a running total since construction, not a number of new answers; false means five
    // seconds went by.
    bool WaitFor(uint64_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(5), [&] { return answers >= n; });
    }

    std::mutex mutex;
    std::condition_variable cv;
    uint64_t answers = 0;
};

void BM_LoopbackRoundTrip(benchmark::State& state)
{
    sim::SimOptions options;
    options.sendInitialState = false;
    sim::SimSwitcher simulator(sim::Topology::T0(), options);
    if (!simulator.Start(0)) {
        state.SkipWithError("simulator did not start");
        return;
    }
    const sim::Bytes pong = sim::MakeAtom(kPong, 12);
    // The lambda holds its own copy of the pong. It is installed before the connection starts, so
    // the first ping already finds it.
    simulator.SetHandler(kPing, [pong](sim::SimSwitcher& s, const sim::RecordedAtom&) { s.SendAtom(pong); });

    Answers answers;
    VynSwitcherConnection connection(&answers, &answers, nullptr);
    const std::string address = "127.0.0.1:" + std::to_string(simulator.port());
    // Waiting for the simulator's side to reach Connected keeps the session set-up out of the
    // first measured trip.
    if (!connection.Start(address.c_str()) || !simulator.WaitForState(sim::SessionState::Connected, sim::Millis(3000))) {
        state.SkipWithError("no connection");
        return;
    }
    const sim::Bytes ping = sim::MakeAtom(kPing, 12);
    uint64_t expected = 0;
    for (auto _ : state) {
        // The third pass waits for a total of three, so an answer that arrives before the wait
        // begins is not missed.
        if (connection.DoQuickSendAtom(reinterpret_cast<const TyvAtomHeader*>(ping.data())) != S_OK
            || !answers.WaitFor(++expected)) {
            state.SkipWithError("no answer");
            break;
        }
    }
    // Stopped while the delegate object, declared before the connection, is still alive.
    connection.Stop();
    simulator.Stop();
}
BENCHMARK(BM_LoopbackRoundTrip)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
