// A root with one part's objects installed, fed switcher messages through the client parser, its
// sends caught on the way out.
#pragma once

#include "CVynSwitcher.h"
#include "InitialState.h"
#include "SwitcherTestSupport.h"
#include "TyvClientAtomParser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace switchertest {

// Messages fed in go through the parser to a root made anew for each case, and what it sends lands
// in one mutex-guarded list that the test reads by copy or by taking it.
template <void (*InstallFeatures)()> class RootFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallFeatures();
        root = CVynSwitcher::CreateInstance();
        ASSERT_NE(root, nullptr);
        root->SetSendHookForTesting([this](const uint8_t* p, uint16_t n) {
            std::lock_guard<std::mutex> l(mu);
            sent.emplace_back(p, p + n);
            // The bytes are recorded even when sendResult holds an error, so a test can also see
            // what a failed send carried.
            return sendResult.load();
        });
    }
    void TearDown() override
    {
        if (root)
            root->Release();
        // The hook captures this fixture, so no root may outlive it.
        EXPECT_TRUE(WaitFor([] { return CVynSwitcher::LiveRootsForTesting() == 0; }));
    }
    // The length is cut to 16 bits: 65536 bytes would be passed as 0.
    void Feed(sim::Bytes b) { TyvClientAtomParser(root, nullptr, uint16_t(b.size()), b.data()); }
    void FeedAll(const std::vector<sim::Bytes>& atoms)
    {
        for (const sim::Bytes& a : atoms)
            Feed(a);
    }
    std::vector<sim::Bytes> Sent()
    {
        std::lock_guard<std::mutex> l(mu);
        return sent;
    }
    std::vector<sim::Bytes> TakeSent()
    {
        std::lock_guard<std::mutex> l(mu);
        std::vector<sim::Bytes> s;
        // Swapping under the lock puts a concurrent send either in this batch or the next, never
        // in both.
        s.swap(sent);
        return s;
    }

    CVynSwitcher* root = nullptr;
    std::mutex mu;
    std::vector<sim::Bytes> sent;
    std::atomic<HRESULT> sendResult{S_OK};
};

} // namespace switchertest
