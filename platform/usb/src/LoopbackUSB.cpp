/*
 * Stands in for USB hardware with in-memory objects: a bus announces devices to its notifiers, a
 * device opens tunnels, and a tunnel carries byte streams to and from a peer object. Bytes written
 * go straight to the peer on the caller's thread, while bytes from the peer are queued per stream
 * until a read takes them. Close notices run on a work thread that the tunnel owns, and open,
 * close, read and write refuse to run there. The stream mutex is released before the peer is
 * called, so the peer can call back into the tunnel.
 */
#include "LoopbackUSB.h"

#include <algorithm>
#include <cstring>

namespace Vyn {
namespace Loopback {

// Waits until the work thread has published its id. CheckNotWorkThread reads that id without a
// lock, which holds up because it is written once, before the constructor returns.
LoopbackTunnel::LoopbackTunnel(FakeDevice* device, TunnelPeer* peer, Vyn::USBTunnel::ConnectionClosedFn closed)
    : device_(device)
    , peer_(peer)
    , closed_(std::move(closed))
{
    device_->AddRef();
    workThread_ = std::thread([this] { WorkLoop(); });
    std::unique_lock<std::mutex> lock(workMutex_);
    workChanged_.wait(lock, [this] { return workThreadId_ != std::thread::id(); });
}

// Fails the streams first so that blocked readers wake, then stops and joins the work thread, and
// only then tells the peer. Forget comes after that, which keeps the tunnel in the device's list,
// and so reachable by a cable pull, until its thread is gone. The device reference goes last, as
// it may delete the device.
LoopbackTunnel::~LoopbackTunnel()
{
    std::vector<uint16_t> open;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& s : streams_) {
            if (s.second.open && !s.second.closed)
                open.push_back(s.first);
            s.second.failed = true;
        }
        changed_.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(workMutex_);
        stopping_ = true;
        // Close notices still in the queue are dropped, so the callback does not run once the
        // destructor has joined the thread.
        work_.clear();
        workChanged_.notify_all();
    }
    if (workThread_.joinable())
        workThread_.join();
    for (uint16_t id : open)
        peer_->onClosed(this, id);
    device_->Forget(this);
    device_->Release();
}

void LoopbackTunnel::WorkLoop()
{
    {
        std::lock_guard<std::mutex> lock(workMutex_);
        workThreadId_ = std::this_thread::get_id();
        workChanged_.notify_all();
    }
    std::unique_lock<std::mutex> lock(workMutex_);
    for (;;) {
        workChanged_.wait(lock, [this] { return stopping_ || !work_.empty(); });
        if (stopping_)
            return;
        std::function<void()> fn = std::move(work_.front());
        work_.pop_front();
        // The task runs unlocked so that it can queue further work without deadlocking on
        // workMutex_.
        lock.unlock();
        fn();
        lock.lock();
    }
}

void LoopbackTunnel::CheckNotWorkThread() const
{
    if (std::this_thread::get_id() == workThreadId_)
        throw std::logic_error(Vyn::USBTunnel::kWorkThreadError);
}

void LoopbackTunnel::callOnWorkThread(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(workMutex_);
    if (stopping_)
        return;
    work_.push_back(std::move(fn));
    workChanged_.notify_all();
}

void LoopbackTunnel::PostClosed(uint16_t streamId)
{
    if (closed_) {
        // The task carries its own copy of the callback and does not touch the tunnel's members.
        auto closed = closed_;
        callOnWorkThread([closed, streamId] { closed(streamId); });
    }
}

void LoopbackTunnel::openTCPConnection(uint16_t streamId, uint16_t port)
{
    CheckNotWorkThread();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unplugged_)
            throw std::runtime_error("USB device is gone");
        Stream& s = streams_[streamId];
        if (s.open && !s.closed && !s.failed)
            throw std::runtime_error("USB stream already open");
        // The fresh entry is in the map before onOpen runs, so a peer that delivers bytes while
        // accepting has them queued: deliver does not ask for the open flag. It also wipes what an
        // earlier stream with this id left behind. A refusal erases the entry again.
        s = Stream();
    }
    const bool accepted = peer_->onOpen(this, streamId, port);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!accepted || unplugged_) {
        streams_.erase(streamId);
        throw std::runtime_error("USB stream refused");
    }
    streams_[streamId].open = true;
}

int LoopbackTunnel::closeConnection(uint16_t streamId)
{
    CheckNotWorkThread();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = streams_.find(streamId);
        if (it == streams_.end() || !it->second.open || it->second.closed || it->second.failed)
            return -1;
        it->second.closed = true;
        // A local close discards unread bytes, unlike closeFromDevice, which leaves them for the
        // reader.
        it->second.chunks.clear();
        changed_.notify_all();
    }
    peer_->onClosed(this, streamId);
    PostClosed(streamId);
    return 0;
}

// Blocks until the stream has bytes or has ended. One call takes from one chunk and does not join
// two: with a 10-byte chunk queued, a read of 4 returns 4 and leaves 6, and a following read of
// 100 returns those 6.
Vyn::USBTunnel::USBTunnel::ReadResult LoopbackTunnel::read(uint16_t streamId, char* data, unsigned long length)
{
    CheckNotWorkThread();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        auto it = streams_.find(streamId);
        if (it == streams_.end() || it->second.failed)
            return {-1, 0};
        Stream& s = it->second;
        if (!s.chunks.empty() && length > 0) {
            std::string& front = s.chunks.front();
            const size_t n = std::min<size_t>(length, front.size());
            std::memcpy(data, front.data(), n);
            front.erase(0, n);
            if (front.empty())
                s.chunks.pop_front();
            return {0, n};
        }
        // Checked after the queue, so bytes delivered before the device closed the stream are
        // still read before the end is reported. A failed stream ends at once instead.
        if (s.closed)
            return {-1, 0};
        changed_.wait(lock);
    }
}

int LoopbackTunnel::write(uint16_t streamId, const char* data, unsigned long length)
{
    CheckNotWorkThread();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = streams_.find(streamId);
        if (it == streams_.end() || !it->second.open || it->second.closed || it->second.failed)
            return -1;
    }
    // Called without the mutex, since the peer may answer from inside onData through deliver,
    // which locks it.
    peer_->onData(this, streamId, data, length);
    return 0;
}

void LoopbackTunnel::deliver(uint16_t streamId, const std::string& bytes)
{
    if (bytes.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = streams_.find(streamId);
    if (it == streams_.end() || it->second.closed || it->second.failed)
        return;
    it->second.chunks.push_back(bytes);
    changed_.notify_all();
}

void LoopbackTunnel::closeFromDevice(uint16_t streamId)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = streams_.find(streamId);
        if (it == streams_.end() || it->second.closed || it->second.failed)
            return;
        it->second.closed = true;
        changed_.notify_all();
    }
    PostClosed(streamId);
}

// Fails the streams and throws away their unread bytes. The unplugged flag makes a second pull do
// nothing and makes later opens throw, including one that is waiting in onOpen at this moment.
void LoopbackTunnel::pullCable()
{
    std::vector<uint16_t> open;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (unplugged_)
            return;
        unplugged_ = true;
        for (auto& s : streams_) {
            if (s.second.open && !s.second.closed && !s.second.failed)
                open.push_back(s.first);
            s.second.failed = true;
            s.second.chunks.clear();
        }
        changed_.notify_all();
    }
    for (uint16_t id : open) {
        peer_->onClosed(this, id);
        PostClosed(id);
    }
}

FakeDevice* FakeDevice::Create(uint16_t productId, bool hasPipeInterface, TunnelPeer* peer)
{
    return new FakeDevice(productId, hasPipeInterface, peer);
}

FakeDevice::FakeDevice(uint16_t productId, bool hasPipe, TunnelPeer* peer)
    : productId_(productId)
    , hasPipe_(hasPipe)
    , peer_(peer)
{
}

void FakeDevice::AddRef()
{
    refs_.fetch_add(1, std::memory_order_relaxed);
}

void FakeDevice::Release()
{
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

std::unique_ptr<Vyn::USBTunnel::USBTunnel> FakeDevice::openTunnel(Vyn::USBTunnel::ConnectionClosedFn closed,
                                                                 Vyn::USBTunnel::TunnelClosedFn)
{
    if (!hasPipe_ || !peer_)
        throw std::runtime_error("USB device has no tunnel interface");
    auto* tunnel = new LoopbackTunnel(this, peer_, std::move(closed));
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tunnels_.push_back(tunnel);
    }
    ++tunnelsOpened_;
    return std::unique_ptr<Vyn::USBTunnel::USBTunnel>(tunnel);
}

void FakeDevice::Forget(LoopbackTunnel* tunnel)
{
    std::lock_guard<std::mutex> lock(mutex_);
    tunnels_.erase(std::remove(tunnels_.begin(), tunnels_.end(), tunnel), tunnels_.end());
}

void FakeDevice::pullCable()
{
    // Under the device mutex, so no tunnel is destroyed meanwhile (its destructor forgets
    // itself under the same mutex, after its own work has stopped).
    std::lock_guard<std::mutex> lock(mutex_);
    for (LoopbackTunnel* t : tunnels_)
        t->pullCable();
}

FakeBus::~FakeBus()
{
    for (FakeDevice* d : devices_)
        d->Release();
}

// Devices already attached are reported as initial before the call returns. The bus mutex is held
// throughout, here and in attach and detach, so a notifier must not call back into the bus from
// its callbacks.
void FakeBus::addNotifier(BasicUSBNotifier* notifier)
{
    std::lock_guard<std::mutex> lock(mutex_);
    notifiers_.push_back(notifier);
    for (FakeDevice* d : devices_)
        notifier->deviceAdded(d, true);
}

void FakeBus::removeNotifier(BasicUSBNotifier* notifier)
{
    std::lock_guard<std::mutex> lock(mutex_);
    notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), notifier), notifiers_.end());
}

void FakeBus::attach(FakeDevice* device)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The bus holds its own reference while the device is attached; detach or the destructor gives
    // it back.
    device->AddRef();
    devices_.push_back(device);
    for (BasicUSBNotifier* n : notifiers_)
        n->deviceAdded(device, false);
}

void FakeBus::detach(FakeDevice* device)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find(devices_.begin(), devices_.end(), device);
        if (it == devices_.end())
            return;
        devices_.erase(it);
        for (BasicUSBNotifier* n : notifiers_)
            n->deviceRemoved(device);
    }
    // Notifiers hear of the removal before the streams fail. The cable is pulled outside the bus
    // mutex because that calls into the peer, and the reference is dropped last because the device
    // may go with it.
    device->pullCable();
    device->Release();
}

} // namespace Loopback
} // namespace Vyn
