#include "USBConnection.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------------------------

bool USBTunnelConnection::read(void* data, unsigned long length, unsigned long& count)
{
    count = 0;
    try {
        const auto r = tunnel_.read(USBConnection::kStreamId, static_cast<char*>(data), length);
        if (r.result != 0)
            return false;
        count = r.count;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool USBTunnelConnection::write(const void* data, unsigned long length)
{
    try {
        return tunnel_.write(USBConnection::kStreamId, static_cast<const char*>(data), length) == 0;
    } catch (const std::exception&) {
        return false;
    }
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
    eventThread_.stop();
    watch_.reset();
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
    Vyn::AbstractUSB::VynUSB::VynUSBDevice probe(device);
    if (!Vyn::USBTunnel::hasPipeInterface(&probe))
        return;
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
        std::lock_guard<std::recursive_mutex> lock(deviceLock_);
        if (connected_)
            return true;
        if (devices_.empty())
            return false;
        // Threads of an earlier stream end before their tunnel goes.
        EndThreads();
        stream_.reset();
        old = std::move(tunnel_);
        const uint64_t generation = ++generation_;
        try {
            tunnel_ = Vyn::USBTunnel::getTunnel(
                new Vyn::AbstractUSB::VynUSB::VynUSBDevice(devices_.front()),
                [this, generation](uint16_t) { StreamClosed(generation); }, nullptr);
            tunnel_->openTCPConnection(kStreamId, kControlPort);
            ok = true;
        } catch (const std::exception&) {
            ok = false;
        }
        if (ok) {
            stream_.reset(new USBTunnelConnection(*tunnel_));
            connected_ = true;
            delegate_.usbClientChangedState(this);
            ClearSendQueue();
            stopping_ = false;
            Vyn::USBTunnel::USBTunnel* tunnel = tunnel_.get();
            USBTunnelConnection* stream = stream_.get();
            receiveThread_ = std::thread([this, tunnel, stream, generation] { ReceiveLoop(tunnel, stream, generation); });
            sendThread_ = std::thread([this, stream] { SendLoop(stream); });
        } else {
            failed = std::move(tunnel_);
        }
    }
    // Old and failed tunnels go without the device lock: their work threads may wait for it.
    failed.reset();
    old.reset();
    return ok;
}

void USBConnection::disconnect()
{
    std::unique_ptr<Vyn::USBTunnel::USBTunnel> tunnel;
    {
        std::lock_guard<std::recursive_mutex> lock(deviceLock_);
        if (connected_ && tunnel_) {
            int result = -1;
            try {
                result = tunnel_->closeConnection(kStreamId);
            } catch (const std::exception&) {
                result = -1;
            }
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
