// A client delegate that records what the dispatch thread hands it, with waits on deadlines.
#pragma once

#include "TyvAtom.h"
#include "TyvClientDelegate.h"
#include "VynSwitcherConnection.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace transport_test {

struct ReceivedAtom {
    enum Kind { Known, Unknown, Corrupt } kind;
    uint16_t length;
    std::vector<uint8_t> bytes; // as handed over (host order for known codes)
    std::thread::id thread;
};

class RecordingClient : public TyvClientDelegate, public VynSwitcherConnectionDelegate {
public:
    void HandleUnknownAtom(void*, uint16_t length, void* atom) override { Record(ReceivedAtom::Unknown, length, atom); }
    void HandleCorruptAtom(void*, uint16_t length, void* atom) override
    {
        // The atom may run past the block; keep only its header.
        Record(ReceivedAtom::Corrupt, length, atom, 2);
    }
    void HandleAtomProgramInputSelection(void*, TyvAtomProgramInputSelection* atom) override
    {
        Record(ReceivedAtom::Known, atom->GetSize(), atom);
    }
    void Disconnected() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++disconnects_;
        disconnectThread_ = std::this_thread::get_id();
        changed_.notify_all();
    }

    std::vector<ReceivedAtom> atoms()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return atoms_;
    }
    int disconnects()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return disconnects_;
    }
    std::thread::id disconnectThread()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return disconnectThread_;
    }

    bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return pred(); });
    }
    // The predicates below run with the lock held.
    bool WaitForAtoms(size_t n, std::chrono::milliseconds timeout)
    {
        return WaitFor([&] { return atoms_.size() >= n; }, timeout);
    }
    bool WaitForDisconnect(std::chrono::milliseconds timeout, int n = 1)
    {
        return WaitFor([&] { return disconnects_ >= n; }, timeout);
    }

private:
    void Record(ReceivedAtom::Kind kind, uint16_t length, void* atom, size_t keep = SIZE_MAX)
    {
        const auto* p = static_cast<const uint8_t*>(atom);
        const size_t n = std::min<size_t>(length, keep);
        std::lock_guard<std::mutex> lock(mutex_);
        atoms_.push_back({kind, length, std::vector<uint8_t>(p, p + n), std::this_thread::get_id()});
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<ReceivedAtom> atoms_;
    int disconnects_ = 0;
    std::thread::id disconnectThread_;
};

// A handler that blocks until released, so blocks pile up behind the one in hand.
class BlockingClient : public RecordingClient {
public:
    void HandleUnknownAtom(void* c, uint16_t length, void* atom) override
    {
        RecordingClient::HandleUnknownAtom(c, length, atom);
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return released; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m);
        released = true;
        cv.notify_all();
    }
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
};

// Polls a condition with a deadline (for state that has no notification of its own).
inline bool Eventually(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

} // namespace transport_test
