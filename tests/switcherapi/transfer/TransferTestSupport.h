// Shared pieces of the transfer tests: a recording transfer callback and waits with deadlines.
#pragma once

#include "CVynSwitcherTransfer.h"
#include "SwitcherTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace transfertest {

using switchertest::WaitFor;

class TransferEvents : public switchertest::TestCallback<IVynSwitcherTransferCallback> {
public:
    HRESULT STDMETHODCALLTYPE TransferComplete() override { return Add("complete"); }
    HRESULT STDMETHODCALLTYPE TransferFailed() override { return Add("failed"); }
    HRESULT STDMETHODCALLTYPE TransferCancelled() override { return Add("cancelled"); }
    HRESULT STDMETHODCALLTYPE TransferProgress(double p) override
    {
        std::lock_guard<std::mutex> l(mu);
        progress.push_back(p);
        cv.notify_all();
        return S_OK;
    }
    // The terminal event ("complete", "failed", "cancelled"), waited for.
    std::string WaitEnd(int ms = 5000)
    {
        std::unique_lock<std::mutex> l(mu);
        cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return !ends.empty(); });
        return ends.empty() ? "" : ends.front();
    }
    std::vector<std::string> Ends()
    {
        std::lock_guard<std::mutex> l(mu);
        return ends;
    }
    std::vector<double> Progress()
    {
        std::lock_guard<std::mutex> l(mu);
        return progress;
    }

    // A notification in flight holds a reference until it is done: wait for it.
    ~TransferEvents() override { WaitFor([&] { return refs <= 1; }); }

private:
    HRESULT Add(const char* e)
    {
        std::lock_guard<std::mutex> l(mu);
        ends.push_back(e);
        cv.notify_all();
        return S_OK;
    }
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::string> ends;
    std::vector<double> progress;
};

} // namespace transfertest
