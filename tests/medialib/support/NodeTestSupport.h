// Test support for pipeline nodes: a sink node that records every packet (with the thread it
// came on) and every hub message, gates that hold a worker on one packet until the test opens
// them, packet makers and a seeded busy delay. Waits have deadlines; nothing sleeps.
#pragma once

#include "MediaNode.h"
#include "MediaPacket.h"
#include "MediaTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace mediatest {

// A packet of the given kind flags with one data stream (id 0) of the given format.
inline std::shared_ptr<MediaLib::MediaPacket> makePacket(uint32_t id, uint32_t flags,
                                                         const MediaLib::ClipFormat& format = {})
{
    auto p = MediaLib::MediaPacket::create(1, id, flags, MediaLib::MediaPacket::MetaData());
    MediaLib::MediaData& d = p->insertDataStream(0, MediaLib::MediaTime(id, 120000));
    d.format = format;
    d.setData(MediaLib::MallocBuffer::alloc(64));
    return p;
}

// A packet without data streams whose end flag is set.
inline std::shared_ptr<MediaLib::MediaPacket> makeMarker(uint32_t id, uint32_t flags)
{
    MediaLib::MediaPacket::MetaData meta;
    meta.endOfClip = true;
    return MediaLib::MediaPacket::create(1, id, flags, meta);
}

// Spins for a number of steps drawn from the generator (0 to max): a delay without sleeping.
inline void busyDelay(std::mt19937& rng, unsigned max)
{
    unsigned n = std::uniform_int_distribution<unsigned>(0, max)(rng);
    volatile unsigned sink = 0;
    for (unsigned i = 0; i < n; ++i)
        sink = sink + i;
    if (n % 7 == 0)
        std::this_thread::yield();
}

// One gate per id: a worker waits in pass() until the test opens the gate.
class Gates {
public:
    void open(uint32_t id)
    {
        std::lock_guard<std::mutex> g(mLock);
        mOpen.insert(id);
        mSignal.notify_all();
    }
    void openAll()
    {
        std::lock_guard<std::mutex> g(mLock);
        mAllOpen = true;
        mSignal.notify_all();
    }
    // Marks id started, waits for its gate (false at the deadline), then marks it passed.
    bool pass(uint32_t id)
    {
        std::unique_lock<std::mutex> g(mLock);
        mStarted.insert(id);
        mSignal.notify_all();
        bool ok = mSignal.wait_for(g, kDeadline, [&] { return mAllOpen || mOpen.count(id); });
        mPassed.insert(id);
        mSignal.notify_all();
        return ok;
    }
    bool waitStarted(uint32_t id)
    {
        std::unique_lock<std::mutex> g(mLock);
        return mSignal.wait_for(g, kDeadline, [&] { return mStarted.count(id) != 0; });
    }
    bool waitPassed(uint32_t id)
    {
        std::unique_lock<std::mutex> g(mLock);
        return mSignal.wait_for(g, kDeadline, [&] { return mPassed.count(id) != 0; });
    }
    bool started(uint32_t id)
    {
        std::lock_guard<std::mutex> g(mLock);
        return mStarted.count(id) != 0;
    }

private:
    std::mutex mLock;
    std::condition_variable mSignal;
    std::set<uint32_t> mOpen, mStarted, mPassed;
    bool mAllOpen = false;
};

// The end of a chain: records every packet and every message.
class SinkNode : public MediaLib::MediaNode {
public:
    struct Arrival {
        std::shared_ptr<MediaLib::MediaPacket> packet;
        std::thread::id thread;
    };

    SinkNode() : MediaNode(3) {}

    bool checkStatus(Status) override { return true; }
    void newPacket(std::shared_ptr<MediaLib::MediaPacket> packet) override
    {
        std::lock_guard<std::mutex> g(mLock);
        mArrivals.push_back(Arrival{std::move(packet), std::this_thread::get_id()});
        mSignal.notify_all();
    }
    bool processMessage(MessagePtr message) override
    {
        std::lock_guard<std::mutex> g(mLock);
        mMessages.push_back(message);
        mSignal.notify_all();
        return false;
    }

    std::vector<Arrival> arrivals() const
    {
        std::lock_guard<std::mutex> g(mLock);
        return mArrivals;
    }
    // The arrivals from index `first` on: for a test that looks again and again while thousands
    // arrive, without copying (and holding the sink's lock over) all of them each time.
    std::vector<Arrival> arrivalsFrom(size_t first) const
    {
        std::lock_guard<std::mutex> g(mLock);
        if (first >= mArrivals.size())
            return {};
        return std::vector<Arrival>(mArrivals.begin() + std::ptrdiff_t(first), mArrivals.end());
    }
    // Schedule ids in arrival order.
    std::vector<uint32_t> ids() const
    {
        std::vector<uint32_t> out;
        for (const Arrival& a : arrivals())
            out.push_back(a.packet->scheduleId);
        return out;
    }
    bool waitForPackets(size_t n, std::chrono::milliseconds deadline = kDeadline) const
    {
        std::unique_lock<std::mutex> g(mLock);
        return mSignal.wait_for(g, deadline, [&] { return mArrivals.size() >= n; });
    }
    size_t count(MessageType type) const
    {
        std::lock_guard<std::mutex> g(mLock);
        size_t n = 0;
        for (const MessagePtr& m : mMessages)
            n += m->type == type;
        return n;
    }
    bool waitForMessages(MessageType type, size_t n, std::chrono::milliseconds deadline = kDeadline) const
    {
        std::unique_lock<std::mutex> g(mLock);
        return mSignal.wait_for(g, deadline, [&] {
            size_t c = 0;
            for (const MessagePtr& m : mMessages)
                c += m->type == type;
            return c >= n;
        });
    }
    std::vector<MessagePtr> messages() const
    {
        std::lock_guard<std::mutex> g(mLock);
        return mMessages;
    }

private:
    mutable std::mutex mLock;
    mutable std::condition_variable mSignal;
    std::vector<Arrival> mArrivals;
    std::vector<MessagePtr> mMessages;
};

} // namespace mediatest
