#include "USBConnection.h"

#include "VynProducts.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------------

struct USBTunnelConnection::Wait {
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    bool cancelled = false;
    Vyn::USBTunnel::OperationResult result = Vyn::USBTunnel::OperationResult::Failed;
    std::vector<char> bytes;
};

bool USBTunnelConnection::waitFor(const std::shared_ptr<Wait>& w)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_)
            return false;
        waiting_.push_back(w);
    }
    std::unique_lock<std::mutex> lock(w->mutex);
    w->changed.wait(lock, [&] { return w->done || w->cancelled; });
    return w->done && w->result == Vyn::USBTunnel::OperationResult::Success;
}

void USBTunnelConnection::cancel()
{
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    for (auto& weak : waiting_) {
        if (auto w = weak.lock()) {
            std::lock_guard<std::mutex> l(w->mutex);
            w->cancelled = true;
            w->changed.notify_all();
        }
    }
    waiting_.clear();
}

void USBTunnelConnection::open(uint16_t port)
{
    const auto r = tunnel_.openTCPConnection(USBConnection::kStreamId, port);
    if (r.first != Vyn::USBTunnel::OperationResult::Success || r.second != 0)
        throw std::runtime_error("USB stream refused");
}

int USBTunnelConnection::close()
{
    return tunnel_.closeConnectionAsync(USBConnection::kStreamId, nullptr) ? 0 : -1;
}

bool USBTunnelConnection::read(void* data, unsigned long length, unsigned long& count)
{
    count = 0;
    length = std::min<unsigned long>(length, 65536);
    // The tunnel reads into its own buffer, so a cancelled wait leaves nothing pointing at ours.
    auto w = std::make_shared<Wait>();
    const bool queued = tunnel_.readAsyncCopy(
        USBConnection::kStreamId, length, [w](Vyn::USBTunnel::OperationResult r, std::vector<char> bytes) {
            std::lock_guard<std::mutex> lock(w->mutex);
            w->result = r;
            w->bytes = std::move(bytes);
            w->done = true;
            w->changed.notify_all();
        });
    if (!queued || !waitFor(w))
        return false;
    std::lock_guard<std::mutex> lock(w->mutex);
    count = std::min<unsigned long>(w->bytes.size(), length);
    if (count)
        std::memcpy(data, w->bytes.data(), count);
    return count > 0;
}

bool USBTunnelConnection::write(const void* data, unsigned long length)
{
    auto w = std::make_shared<Wait>();
    const auto* p = static_cast<const char*>(data);
    const bool queued = tunnel_.writeAsyncCopy(USBConnection::kStreamId, std::vector<char>(p, p + length),
                                               [w](Vyn::USBTunnel::OperationResult r) {
                                                   std::lock_guard<std::mutex> lock(w->mutex);
                                                   w->result = r;
                                                   w->done = true;
                                                   w->changed.notify_all();
                                               });
    return queued && waitFor(w);
}

// ---------------------------------------------------------------------------------------------

USBCFRunLoop::~USBCFRunLoop()
{
    stop();
}

void USBCFRunLoop::startThread()
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (started_)
        return;
    started_ = true;
    thread_ = std::thread([this] {
        std::unique_lock<std::mutex> l(mutex_);
        runLoop_ = CFRunLoopGetCurrent();
        CFRetain(runLoop_); // until stop: a stop that comes after the thread ended still finds it
        changed_.notify_all();
        changed_.wait(l, [this] { return run_ || !started_; });
        if (!started_)
            return;
        l.unlock();
        CFRunLoopRun();
    });
    changed_.wait(lock, [this] { return runLoop_ != nullptr; });
}

CFRunLoopRef USBCFRunLoop::getCFRunLoopRef()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return runLoop_;
}

void USBCFRunLoop::doCFRunLoopRun()
{
    std::lock_guard<std::mutex> lock(mutex_);
    run_ = true;
    changed_.notify_all();
}

void USBCFRunLoop::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_)
            return;
        if (run_) {
            // Queued into the loop, so it takes effect even if the thread has not entered it yet.
            CFRunLoopPerformFunction(runLoop_, [](void*) { CFRunLoopStop(CFRunLoopGetCurrent()); }, nullptr);
        }
        run_ = false;
        started_ = false;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    if (runLoop_)
        CFRelease(runLoop_);
    runLoop_ = nullptr;
}

// ---------------------------------------------------------------------------------------------

USBConnection::USBConnection(USBConnectionClientDelegate& delegate)
    : delegate_(delegate)
{
}

USBConnection::~USBConnection()
{
    disconnect();
    std::unique_ptr<Vyn::USBTunnel::USBTunnel> tunnel;
    {
        std::lock_guard<std::recursive_mutex> lock(deviceLock_);
        connected_ = false;
        EndThreads();
        stream_.reset();
        tunnel = std::move(tunnel_);
        ++generation_;
    }
    // Destroyed without the device lock: its work thread may be waiting for it.
    tunnel.reset();
    // The watch before its event thread: once it is gone nothing more is posted to the thread's
    // run loop, and what is queued there only lets go of its device.
    watch_.reset();
    eventThread_.stop();
    std::lock_guard<std::recursive_mutex> lock(deviceLock_);
    for (Vyn::USB::IUSBDevice* d : devices_)
        d->Release();
    devices_.clear();
    ClearSendQueue();
}

bool USBConnection::start(const std::vector<uint16_t>& productIds)
{
    if (started_)
        return true;
    started_ = true;
    watch_.reset(new Vyn::BasicUSBNotifier(this));
    // The vendor too: a foreign device that shares a product id never sees our requests.
    watch_->addFilterVendorId(VynProducts::kUSBVendorId);
    for (uint16_t id : productIds)
        watch_->addFilterProductId(id);
    eventThread_.startThread();
    watch_->setCFRunLoopRef(eventThread_.getCFRunLoopRef());
    watch_->startNotifications();
    eventThread_.doCFRunLoopRun();
    return true;
}

bool USBConnection::hasUSBDevice()
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock_);
    return !devices_.empty();
}

void USBConnection::onDeviceAdded(Vyn::USB::IUSBDevice* device)
{
    try {
        Vyn::AbstractUSB::VynUSB::VynUSBDevice probe(device);
        if (!Vyn::USBTunnel::hasPipeInterface(probe))
            return;
    } catch (const std::exception&) {
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(deviceLock_);
    if (std::find(devices_.begin(), devices_.end(), device) != devices_.end())
        return;
    device->AddRef();
    devices_.push_back(device);
}

void USBConnection::onDeviceRemoved(Vyn::USB::IUSBDevice* device)
{
    bool found = false;
    {
        std::lock_guard<std::recursive_mutex> lock(deviceLock_);
        auto it = std::find(devices_.begin(), devices_.end(), device);
        if (it != devices_.end()) {
            devices_.erase(it);
            found = true;
        }
    }
    // An open stream is not touched: the tunnel notices its loss.
    if (found)
        device->Release();
}

bool USBConnection::connect()
{
    std::unique_ptr<Vyn::USBTunnel::USBTunnel> old, failed;
    bool ok = false;
    {
        // An earlier tunnel goes first (it holds the interface), without the device lock: its
        // work thread may wait for it. Its threads end before it goes.
        std::lock_guard<std::recursive_mutex> lock(deviceLock_);
        if (connected_)
            return true;
        if (devices_.empty())
            return false;
        EndThreads();
        stream_.reset();
        old = std::move(tunnel_);
        ++generation_;
    }
    old.reset();
    {
        std::lock_guard<std::recursive_mutex> lock(deviceLock_);
        if (connected_)
            return true;
        if (devices_.empty() || tunnel_)
            return false;
        const uint64_t generation = ++generation_;
        try {
            tunnel_ = Vyn::USBTunnel::getTunnel(
                std::unique_ptr<Vyn::AbstractUSB::AbstractUSBDevice>(
                    new Vyn::AbstractUSB::VynUSB::VynUSBDevice(devices_.front())),
                [this, generation](uint16_t) { StreamClosed(generation); }, nullptr);
            stream_.reset(new USBTunnelConnection(*tunnel_));
            stream_->open(kControlPort);
            ok = true;
        } catch (const std::exception&) {
            ok = false;
        }
        if (ok) {
            connected_ = true;
            delegate_.usbClientChangedState(this);
            ClearSendQueue();
            stopping_ = false;
            Vyn::USBTunnel::USBTunnel* tunnel = tunnel_.get();
            USBTunnelConnection* stream = stream_.get();
            receiveThread_ = std::thread([this, tunnel, stream, generation] { ReceiveLoop(tunnel, stream, generation); });
            sendThread_ = std::thread([this, stream] { SendLoop(stream); });
        } else {
            stream_.reset();
            failed = std::move(tunnel_);
        }
    }
    // A failed tunnel goes without the device lock: its work thread may wait for it.
    failed.reset();
    return ok;
}

void USBConnection::disconnect()
{
    std::unique_ptr<Vyn::USBTunnel::USBTunnel> tunnel;
    {
        std::lock_guard<std::recursive_mutex> lock(deviceLock_);
        if (connected_ && tunnel_) {
            const int result = stream_ ? stream_->close() : -1;
            // The tunnel's confirmation follows through its callback and then finds the stream
            // already closed: the reaction runs here at once, so the owner learns of the end
            // before its own thread finishes.
            (void)result;
            StreamClosed(generation_);
            return;
        }
        if (connected_)
            return;
        EndThreads();
        stream_.reset();
        tunnel = std::move(tunnel_);
        ++generation_;
    }
    tunnel.reset();
}

void USBConnection::connectionClosed()
{
    uint64_t generation;
    {
        std::lock_guard<std::recursive_mutex> lock(deviceLock_);
        generation = generation_;
    }
    StreamClosed(generation);
}

void USBConnection::StreamClosed(uint64_t generation)
{
    // Runs on the tunnel's work thread (or a caller that holds no stream): it only joins.
    std::lock_guard<std::recursive_mutex> lock(deviceLock_);
    if (!connected_ || generation != generation_)
        return;
    connected_ = false;
    EndThreads();
    stream_.reset();
    delegate_.usbClientChangedState(this);
}

void USBConnection::EndThreads()
{
    stopping_ = true;
    if (stream_)
        stream_->cancel(); // a read or write waiting on the tunnel returns now
    if (receiveThread_.joinable() && receiveThread_.get_id() != std::this_thread::get_id())
        receiveThread_.join();
    else if (receiveThread_.joinable())
        receiveThread_.detach();
    {
        std::lock_guard<std::mutex> lock(sendLock_);
        sendReady_.notify_all();
    }
    if (sendThread_.joinable())
        sendThread_.join();
    stopping_ = false;
}

void USBConnection::ReceiveLoop(Vyn::USBTunnel::USBTunnel* tunnel, USBTunnelConnection* stream, uint64_t generation)
{
    if (!receiveBuffer_)
        receiveBuffer_.reset(new uint8_t[kReceiveBufferSize]);
    uint8_t* buffer = receiveBuffer_.get();
    size_t kept = 0;
    while (!stopping_) {
        unsigned long count = 0;
        if (kept >= kReceiveBufferSize)
            break; // nothing consumed from a full buffer: the stream cannot go on
        if (!stream->read(buffer + kept, kReceiveBufferSize - kept, count) || count == 0)
            break;
        kept += count;
        const unsigned long consumed = std::min<unsigned long>(delegate_.usbClientHasData(kept, buffer), kept);
        kept -= consumed;
        if (kept > 0 && consumed > 0)
            std::memmove(buffer, buffer + consumed, kept);
    }
    // Not under the device lock: the reaction that joins this thread may hold it.
    tunnel->callOnWorkThread([this, generation] { StreamClosed(generation); });
}

void USBConnection::SendLoop(USBTunnelConnection* stream)
{
    for (;;) {
        std::deque<std::vector<uint8_t>> batch;
        {
            std::unique_lock<std::mutex> lock(sendLock_);
            sendReady_.wait(lock, [this] { return stopping_ || !sendQueue_.empty(); });
            if (stopping_)
                return;
            batch.swap(sendQueue_);
        }
        for (const auto& packet : batch)
            stream->write(packet.data(), packet.size()); // a lost stream is noticed by the reader
    }
}

bool USBConnection::send(unsigned long length, const void* data)
{
    const auto* p = static_cast<const uint8_t*>(data);
    std::lock_guard<std::mutex> lock(sendLock_);
    sendQueue_.emplace_back(p, p + length);
    return true;
}

void USBConnection::flush()
{
    std::lock_guard<std::mutex> lock(sendLock_);
    sendReady_.notify_all();
}

bool USBConnection::writeSendbuffer(unsigned long length, const void* data)
{
    std::lock_guard<std::recursive_mutex> lock(deviceLock_);
    return stream_ && stream_->write(data, length);
}

void USBConnection::ClearSendQueue()
{
    std::lock_guard<std::mutex> lock(sendLock_);
    sendQueue_.clear();
}
