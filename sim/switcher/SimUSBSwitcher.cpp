/*
 * Plays the device end of a loopback tunnel: an accepted open sends the state dump, incoming bytes
 * are cut back into atoms, and those are stored and passed to handlers. Outgoing data goes through
 * one routine that cuts it at the configured stream offsets. The tunnel pointer, buffers and
 * counters share one mutex. Opens, data and closes each raise a generation number, which wakes
 * threads waiting on a condition.
 */
#include "SimUSBSwitcher.h"

#include "InitialState.h"

namespace sim {

// The state is built from the member, not the parameter, which has been moved from by then; this
// relies on mTopology being declared before mSwitcherState.
SimUSBSwitcher::SimUSBSwitcher(Topology topology, bool sendInitialState)
    : mTopology(std::move(topology)), mSendInitialState(sendInitialState), mSwitcherState(mTopology)
{}

SimUSBSwitcher::~SimUSBSwitcher() = default;

Bytes SimUSBSwitcher::InitialStateStream() const
{
    Bytes out;
    for (const Bytes& a : mSwitcherState.Dump())
        out.insert(out.end(), a.begin(), a.end());
    return out;
}

void SimUSBSwitcher::SetSplitPoints(std::vector<size_t> offsets)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSplits = std::move(offsets);
}

void SimUSBSwitcher::SetRefuseOpen(bool refuse)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mRefuseOpen = refuse;
}

// The caller holds mMutex and has checked that mTunnel is set. With 100 bytes already sent, 20 new
// bytes and splits at 105 and 110, the pieces are 5, 5 and 10 bytes.
void SimUSBSwitcher::DeliverLocked(const Bytes& bytes)
{
    // Cut at every split point that falls inside these bytes; each piece is one read.
    size_t at = 0;
    for (size_t cut : mSplits) {
        // Skipping cuts at or before the current position, or at the end, keeps a split from
        // producing an empty piece.
        if (cut <= mSentOffset + at || cut >= mSentOffset + bytes.size())
            continue;
        const size_t end = cut - mSentOffset;
        mTunnel->deliver(kStreamId, std::string(bytes.begin() + at, bytes.begin() + end));
        at = end;
    }
    mTunnel->deliver(kStreamId, std::string(bytes.begin() + at, bytes.end()));
    mSentOffset += bytes.size();
}

bool SimUSBSwitcher::SendBytes(const Bytes& bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mTunnel)
        return false;
    DeliverLocked(bytes);
    return true;
}

bool SimUSBSwitcher::SendAtom(const Bytes& atom)
{
    // Recorded even when no stream is open, so the atom still reaches the next dump although the
    // call returns false.
    mSwitcherState.Record(atom);
    return SendBytes(atom);
}

void SimUSBSwitcher::CloseStream()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mTunnel)
        mTunnel->closeFromDevice(kStreamId);
}

void SimUSBSwitcher::SetHandler(uint32_t code, Handler h)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mHandlers[code] = std::move(h);
}

std::vector<Bytes> SimUSBSwitcher::atoms() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mAtoms;
}

size_t SimUSBSwitcher::atomCount(uint32_t code) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    size_t n = 0;
    // Code 0 counts every atom received, across all streams so far.
    for (const Bytes& a : mAtoms)
        if (code == 0 || AtomCode(a) == code)
            ++n;
    return n;
}

int SimUSBSwitcher::opens() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mOpens;
}

int SimUSBSwitcher::closes() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mCloses;
}

bool SimUSBSwitcher::streamOpen() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mTunnel != nullptr;
}

bool SimUSBSwitcher::WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Read before the predicate runs: a change that lands between the check and the wait
            // then ends the wait at once instead of being missed.
            seen = mGeneration;
        }
        // Runs without the lock, so the predicate can call accessors such as atomCount(), which
        // take it themselves.
        if (pred())
            return true;
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mCondition.wait_until(lock, deadline, [&] { return mGeneration != seen; })) {
            lock.unlock();
            return pred();
        }
    }
}

bool SimUSBSwitcher::onOpen(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId, uint16_t port)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mRefuseOpen || streamId != kStreamId || port != kControlPort)
        return false;
    ++mOpens;
    mTunnel = tunnel;
    // Split offsets count from the start of each stream, and a partial atom left from the previous
    // one must not prefix the new data.
    mSentOffset = 0;
    mRx.clear();
    if (mSendInitialState) {
        Bytes dump;
        for (const Bytes& a : mSwitcherState.Dump())
            dump.insert(dump.end(), a.begin(), a.end());
        DeliverLocked(dump);
    }
    ++mGeneration;
    mCondition.notify_all();
    return true;
}

void SimUSBSwitcher::onData(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId, const char* data,
                            size_t length)
{
    std::vector<std::pair<Handler, Bytes>> calls;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (tunnel != mTunnel || streamId != kStreamId)
            return;
        mRx.insert(mRx.end(), data, data + length);
        size_t at = 0;
        while (mRx.size() - at >= 8) {
            // The big-endian size includes the 8-byte header, so 0x00 0x0C means 12 bytes in all.
            const size_t size = (size_t(mRx[at]) << 8) | mRx[at + 1];
            if (size < 8) { // a corrupt stream: drop what is left
                at = mRx.size();
                break;
            }
            // An incomplete atom stays in mRx until later data completes it.
            if (size > mRx.size() - at)
                break;
            Bytes atom(mRx.begin() + at, mRx.begin() + at + size);
            auto h = mHandlers.find(AtomCode(atom));
            if (h != mHandlers.end())
                calls.emplace_back(h->second, atom);
            mAtoms.push_back(std::move(atom));
            at += size;
        }
        mRx.erase(mRx.begin(), mRx.begin() + at);
        ++mGeneration;
        mCondition.notify_all();
    }
    // Called after the lock is released, because a handler may answer through SendAtom, which
    // locks the same mutex.
    for (auto& c : calls)
        c.first(*this, c.second);
}

void SimUSBSwitcher::onClosed(Vyn::Loopback::LoopbackTunnel* tunnel, uint16_t streamId)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A close from a tunnel that has since been replaced leaves the current stream alone.
    if (tunnel != mTunnel || streamId != kStreamId)
        return;
    mTunnel = nullptr;
    ++mCloses;
    ++mGeneration;
    mCondition.notify_all();
}

} // namespace sim
