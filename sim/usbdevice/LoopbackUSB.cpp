#include "LoopbackUSB.h"

#include "VynProducts.h"

#include <algorithm>
#include <cstring>

namespace Vyn {
namespace Loopback {

using namespace USB;

namespace {
// The host's fields arrive most significant byte first.
uint64_t BE(const std::string& s, size_t at, size_t width)
{
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i)
        v = (v << 8) | uint8_t(s[at + i]);
    return v;
}
// The device's fields go out least significant byte first.
void LE(Bytes& out, uint64_t v, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
Bytes Header(uint16_t type, uint16_t id)
{
    Bytes b;
    LE(b, type, 2);
    LE(b, id, 2);
    return b;
}
std::atomic<uint32_t> gLocation{0x01100000};
} // namespace

// ---------------------------------------------------------------------------------------------

LoopbackTunnel::LoopbackTunnel(FakeDevice& device)
    : device_(device)
{
}

LoopbackTunnel::~LoopbackTunnel() = default;

void LoopbackTunnel::emitLocked(const Bytes& bytes)
{
    in_.insert(in_.end(), bytes.begin(), bytes.end());
    inProduced_ += bytes.size();
    if (v1Mode_)
        transfers_.push_back({bytes.size(), bytes.size() % kMaxPacketSize == 0});
    serveReadLocked();
}

void LoopbackTunnel::emitMessageLocked(const Bytes& header, const uint8_t* payload, size_t length)
{
    if (!v1Mode_) {
        Bytes m = header;
        m.insert(m.end(), payload, payload + length);
        emitLocked(m);
        return;
    }
    emitLocked(header);
    const size_t piece = splitPayload_ ? size_t(splitPayload_) : length;
    for (size_t at = 0; at < length; at += piece)
        emitLocked(Bytes(payload + at, payload + std::min(length, at + piece)));
}

void LoopbackTunnel::serveReadLocked()
{
    if (v1Mode_) {
        if (!read_.done || transfers_.empty())
            return;
        Transfer& t = transfers_.front();
        uint32_t result = kVynUsbSuccess;
        uint64_t n = std::min<uint64_t>(read_.size, t.left);
        if (read_.size < t.left && read_.size % kMaxPacketSize != 0) {
            // The packet would not fit: the bus reports an overflow, the data is lost.
            ++packetViolations_;
            result = kVynUsbError;
            n = std::min<uint64_t>(t.left, (read_.size / kMaxPacketSize + 1) * kMaxPacketSize);
        } else {
            std::copy(in_.begin(), in_.begin() + long(n), static_cast<uint8_t*>(read_.buffer));
        }
        in_.erase(in_.begin(), in_.begin() + long(n));
        inOffset_ += n;
        t.left -= n;
        // The short packet, or the zero-length one when the read had room for it, ends the transfer.
        if (t.left == 0 && (!t.zlp || read_.size > n || n == 0))
            transfers_.pop_front();
        ReadDone done = std::move(read_.done);
        read_ = PendingRead();
        const uint32_t got = result == kVynUsbSuccess ? uint32_t(n) : 0;
        device_.post([done, result, got] { done(result, got); });
        return;
    }
    if (!read_.done || in_.empty())
        return;
    uint64_t n = std::min<uint64_t>(read_.size, in_.size());
    auto cut = cuts_.upper_bound(inOffset_);
    if (cut != cuts_.end())
        n = std::min<uint64_t>(n, *cut - inOffset_);
    auto* dst = static_cast<uint8_t*>(read_.buffer);
    std::copy(in_.begin(), in_.begin() + long(n), dst);
    in_.erase(in_.begin(), in_.begin() + long(n));
    inOffset_ += n;
    ReadDone done = std::move(read_.done);
    read_ = PendingRead();
    device_.post([done, n] { done(kVynUsbSuccess, uint32_t(n)); });
}

uint32_t LoopbackTunnel::startRead(void* buffer, uint32_t size, ReadDone done)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (gone_)
        return kVynUsbNoDevice;
    if (read_.done)
        return kVynUsbError;
    readSizes_.push_back(size);
    ++generation_;
    changed_.notify_all();
    read_.buffer = buffer;
    read_.size = size;
    read_.done = std::move(done);
    if (size == 0) {
        ReadDone d = std::move(read_.done);
        read_ = PendingRead();
        device_.post([d] { d(kVynUsbSuccess, 0); });
        return kVynUsbSuccess;
    }
    serveReadLocked();
    return kVynUsbSuccess;
}

void LoopbackTunnel::abortRead(uint32_t result)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!read_.done)
        return;
    ReadDone done = std::move(read_.done);
    read_ = PendingRead();
    device_.post([done, result] { done(result, 0); });
}

bool LoopbackTunnel::gone() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return gone_;
}

bool LoopbackTunnel::outBlocked() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return outBlocked_;
}

void LoopbackTunnel::flushLocked(uint16_t id)
{
    auto it = conns_.find(id);
    if (it == conns_.end() || !it->second.opened)
        return;
    Conn& c = it->second;
    while (!c.pending.empty() && (c.allowance > 0 || ignoreGrants_)) {
        uint64_t n = ignoreGrants_ ? c.pending.size() : std::min<uint64_t>(c.pending.size(), c.allowance);
        n = std::min<uint64_t>(n, 8192);
        Bytes m;
        uint64_t grant = 0;
        if (deviceV2_ && !v1Mode_) {
            grant = autoGrant_ ? c.consumed / 1024 : 0;
            c.consumed %= 1024;
            c.hostMay += grant * 1024;
            m = Header(7, id);
            LE(m, n, 8);
            LE(m, grant, 8);
        } else {
            m = Header(4, id);
            LE(m, n, 8);
        }
        const Bytes payload(c.pending.begin(), c.pending.begin() + long(n));
        c.pending.erase(0, size_t(n));
        c.allowance -= std::min(c.allowance, n);
        emitMessageLocked(m, payload.data(), payload.size());
    }
    if (c.pending.empty() && c.closeAfter) {
        Bytes m = Header(6, id);
        LE(m, c.closeError, 2);
        conns_.erase(it);
        emitLocked(m);
    }
    ++generation_;
    changed_.notify_all();
}

void LoopbackTunnel::deliver(uint16_t streamId, const std::string& bytes)
{
    if (bytes.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = conns_.find(streamId);
    if (gone_ || it == conns_.end() || it->second.closeAfter)
        return;
    it->second.pending += bytes;
    flushLocked(streamId);
}

void LoopbackTunnel::closeFromDevice(uint16_t streamId, uint16_t error)
{
    // The peer asked for it, so it is not told again.
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = conns_.find(streamId);
        if (gone_ || it == conns_.end() || it->second.closeAfter)
            return;
        it->second.closeAfter = true;
        it->second.closeError = error;
        if (!it->second.opened) {
            // Refused while opening.
            Bytes m = Header(6, streamId);
            LE(m, error, 2);
            conns_.erase(it);
            emitLocked(m);
        } else {
            flushLocked(streamId);
        }
    }
}

void LoopbackTunnel::clearLocked(std::vector<std::pair<TunnelPeer*, uint16_t>>& closed)
{
    for (auto& c : conns_)
        if (c.second.peer && !c.second.closeAfter)
            closed.emplace_back(c.second.peer, c.first);
    conns_.clear();
    outStream_.clear();
    outPayloadLeft_ = 0;
    in_.clear();
    transfers_.clear();
}

void LoopbackTunnel::pullCable()
{
    std::vector<std::pair<TunnelPeer*, uint16_t>> closed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (gone_)
            return;
        gone_ = true;
        clearLocked(closed);
        if (read_.done) {
            ReadDone done = std::move(read_.done);
            read_ = PendingRead();
            device_.post([done] { done(kVynUsbNoDevice, 0); });
        }
        FakeDevice* d = &device_;
        device_.post([d] { d->endParkedWrites(kVynUsbNoDevice); });
        ++generation_;
        changed_.notify_all();
    }
    for (auto& c : closed)
        c.first->onClosed(this, c.second);
}

void LoopbackTunnel::injectRaw(const Bytes& bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    emitLocked(bytes);
}

void LoopbackTunnel::sendTokens(uint16_t streamId, uint64_t tokens)
{
    Bytes m = Header(3, streamId);
    LE(m, tokens, 8);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = conns_.find(streamId);
    if (it != conns_.end())
        it->second.hostMay += tokens * 1024;
    emitLocked(m);
}

void LoopbackTunnel::sendTransfer(uint16_t streamId, const Bytes& payload, bool v2, uint64_t tokens)
{
    Bytes m = Header(v2 ? 7 : 4, streamId);
    LE(m, payload.size(), 8);
    if (v2)
        LE(m, tokens, 8);
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = conns_.find(streamId);
    if (it != conns_.end())
        it->second.hostMay += tokens * 1024;
    emitMessageLocked(m, payload.data(), payload.size());
}

void LoopbackTunnel::setInCuts(std::set<uint64_t> offsets)
{
    std::lock_guard<std::mutex> lock(mutex_);
    cuts_ = std::move(offsets);
}
void LoopbackTunnel::setRefuseVersion2(bool refuse)
{
    std::lock_guard<std::mutex> lock(mutex_);
    refuseV2_ = refuse;
}
void LoopbackTunnel::setRefuseVersion1(bool refuse)
{
    std::lock_guard<std::mutex> lock(mutex_);
    refuseV1_ = refuse;
}
void LoopbackTunnel::setIgnoreHostGrants(bool ignore)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ignoreGrants_ = ignore;
}
void LoopbackTunnel::setOutStalled(bool stalled)
{
    std::lock_guard<std::mutex> lock(mutex_);
    outStalled_ = stalled;
}
void LoopbackTunnel::setOutBlocked(bool blocked)
{
    std::lock_guard<std::mutex> lock(mutex_);
    outBlocked_ = blocked;
}
void LoopbackTunnel::setInitialHostTokens(uint64_t tokens)
{
    std::lock_guard<std::mutex> lock(mutex_);
    initialHostTokens_ = tokens;
}
void LoopbackTunnel::setAutoGrant(bool grant)
{
    std::lock_guard<std::mutex> lock(mutex_);
    autoGrant_ = grant;
}
void LoopbackTunnel::setVersion1Mode(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    v1Mode_ = on;
    refuseV2_ = on;
}
void LoopbackTunnel::setSplitPayload(uint64_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    splitPayload_ = bytes;
}
void LoopbackTunnel::setDeviceUsesV2(bool v2)
{
    std::lock_guard<std::mutex> lock(mutex_);
    deviceV2_ = v2;
}

std::vector<Bytes> LoopbackTunnel::outTransfers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return outTransfers_;
}
std::vector<LoopbackTunnel::HostMessage> LoopbackTunnel::hostMessages() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hostMessages_;
}
std::vector<std::chrono::steady_clock::time_point> LoopbackTunnel::heartbeats() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return heartbeats_;
}
int LoopbackTunnel::zlpViolations() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return zlpViolations_;
}
int LoopbackTunnel::grantViolations() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return grantViolations_;
}
int LoopbackTunnel::badHostMessages() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return badHostMessages_;
}
int LoopbackTunnel::resets() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return resets_;
}
std::vector<uint16_t> LoopbackTunnel::versionRequests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return versionRequests_;
}
std::vector<uint32_t> LoopbackTunnel::readSizes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return readSizes_;
}
int LoopbackTunnel::packetViolations() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return packetViolations_;
}
uint16_t LoopbackTunnel::version() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return version_;
}
uint64_t LoopbackTunnel::hostGranted(uint16_t streamId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = conns_.find(streamId);
    return it == conns_.end() ? 0 : it->second.hostGranted;
}
uint64_t LoopbackTunnel::inBytesSent() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return inOffset_;
}
bool LoopbackTunnel::streamOpen(uint16_t streamId) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = conns_.find(streamId);
    return it != conns_.end() && it->second.opened && !it->second.closeAfter;
}

bool LoopbackTunnel::waitUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            seen = generation_;
        }
        if (pred())
            return true;
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_until(lock, deadline, [&] { return generation_ != seen; })) {
            lock.unlock();
            return pred();
        }
    }
}

uint32_t LoopbackTunnel::control(uint8_t request, const uint8_t* data, size_t length)
{
    std::vector<std::pair<TunnelPeer*, uint16_t>> closed;
    uint32_t result = kVynUsbSuccess;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (gone_)
            return kVynUsbNoDevice;
        if (request == 1) {
            ++resets_;
            version_ = 0;
            expectZlp_ = false;
            clearLocked(closed);
        } else if (request == 3 && length == 2 && data) {
            const uint16_t v = uint16_t(data[0] | (data[1] << 8));
            versionRequests_.push_back(v);
            if ((v == 2 && !refuseV2_) || (v == 1 && !refuseV1_))
                version_ = v;
            else
                result = kVynUsbPipeStalled; // the device refuses a version it does not speak
        } else {
            result = kVynUsbPipeStalled;
        }
        ++generation_;
        changed_.notify_all();
    }
    for (auto& c : closed)
        c.first->onClosed(this, c.second);
    return result;
}

void LoopbackTunnel::parseLocked(std::vector<Event>& events)
{
    for (;;) {
        if (outPayloadLeft_ > 0) {
            const size_t n = size_t(std::min<uint64_t>(outPayloadLeft_, outStream_.size()));
            if (n == 0)
                return;
            Event e;
            e.m = outPayloadMessage_;
            e.payload = outStream_.substr(0, n);
            outStream_.erase(0, n);
            outPayloadLeft_ -= n;
            events.push_back(std::move(e));
            continue;
        }
        if (outStream_.size() < 4)
            return;
        HostMessage m;
        m.type = uint16_t(BE(outStream_, 0, 2));
        m.connection = uint16_t(BE(outStream_, 2, 2));
        size_t size = 0;
        switch (m.type) {
        case 1:
            if (outStream_.size() < 6)
                return;
            m.connectionType = uint16_t(BE(outStream_, 4, 2));
            size = m.connectionType == 1 ? 8 : m.connectionType == 2 ? 23 : 0;
            break;
        case 3: size = 12; break;
        case 4: size = 12; break;
        case 5: size = 4; break;
        case 7: size = 20; break;
        default: size = 0; break;
        }
        if (size == 0) {
            ++badHostMessages_;
            outStream_.clear();
            return;
        }
        if (outStream_.size() < size)
            return;
        if (m.type == 1 && m.connectionType == 1)
            m.port = uint16_t(BE(outStream_, 6, 2));
        if (m.type == 1 && m.connectionType == 2) {
            m.testKind = uint8_t(outStream_[6]);
            m.testValue1 = BE(outStream_, 7, 8);
            m.testValue2 = BE(outStream_, 15, 8);
        }
        if (m.type == 3)
            m.tokens = BE(outStream_, 4, 8);
        if (m.type == 4 || m.type == 7)
            m.length = BE(outStream_, 4, 8);
        if (m.type == 7) {
            m.tokens = BE(outStream_, 12, 8);
            if (version_ != 2)
                ++badHostMessages_; // TransferV2 only under version 2
        }
        outStream_.erase(0, size);
        hostMessages_.push_back(m);
        Event e;
        e.m = m;
        events.push_back(e);
        if ((m.type == 4 || m.type == 7) && m.length > 0) {
            outPayloadLeft_ = m.length;
            outPayloadMessage_ = m;
            outPayloadMessage_.type = 0; // marks payload events
        }
    }
}

uint32_t LoopbackTunnel::hostTransfer(const Bytes& bytes)
{
    std::vector<Event> events;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (gone_)
            return kVynUsbNoDevice;
        if (outStalled_)
            return kVynUsbPipeStalled;
        outTransfers_.push_back(bytes);
        if (bytes.empty()) {
            if (!expectZlp_)
                heartbeats_.push_back(std::chrono::steady_clock::now());
            expectZlp_ = false;
        } else {
            if (expectZlp_)
                ++zlpViolations_;
            expectZlp_ = bytes.size() % kMaxPacketSize == 0;
            outStream_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            parseLocked(events);
        }
        ++generation_;
        changed_.notify_all();
    }
    for (const Event& e : events)
        handle(e);
    return kVynUsbSuccess;
}

void LoopbackTunnel::handle(const Event& e)
{
    const HostMessage& m = e.m;
    const uint16_t id = m.connection;
    if (m.type == 0) { // payload
        TunnelPeer* peer = nullptr;
        bool echo = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = conns_.find(id);
            if (it == conns_.end())
                return;
            Conn& c = it->second;
            if (e.payload.size() > c.hostMay)
                ++grantViolations_;
            c.hostMay -= std::min<uint64_t>(c.hostMay, e.payload.size());
            c.consumed += e.payload.size();
            peer = c.peer;
            echo = !peer;
            if (autoGrant_ && (!deviceV2_ || echo)) {
                const uint64_t grant = c.consumed / 1024;
                if (grant > 0) {
                    c.consumed %= 1024;
                    c.hostMay += grant * 1024;
                    Bytes t = Header(3, id);
                    LE(t, grant, 8);
                    emitLocked(t);
                }
            }
            if (echo) {
                c.pending += e.payload;
                flushLocked(id);
            }
        }
        if (peer)
            peer->onData(this, id, e.payload.data(), e.payload.size());
        return;
    }
    switch (m.type) {
    case 1: {
        TunnelPeer* peer = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (conns_.count(id)) {
                ++badHostMessages_;
                return;
            }
        }
        bool accepted = false;
        if (m.connectionType == 1) {
            peer = device_.route(m.port);
            std::lock_guard<std::mutex> lock(mutex_);
            Conn c;
            c.peer = peer;
            c.port = m.port;
            conns_[id] = c;
        } else {
            accepted = m.testKind == 1; // kind 1: an echo served by the device itself
            std::lock_guard<std::mutex> lock(mutex_);
            conns_[id] = Conn();
        }
        if (peer)
            accepted = peer->onOpen(this, id, m.port);
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = conns_.find(id);
        if (it == conns_.end())
            return;
        if (!accepted) {
            conns_.erase(it);
            Bytes c = Header(6, id);
            LE(c, kRefusedError, 2);
            emitLocked(c);
            return;
        }
        it->second.opened = true;
        it->second.hostMay = initialHostTokens_ * 1024;
        emitLocked(Header(2, id));
        Bytes t = Header(3, id);
        LE(t, initialHostTokens_, 8);
        emitLocked(t);
        flushLocked(id);
        return;
    }
    case 3:
    case 7: {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = conns_.find(id);
        if (it == conns_.end())
            return;
        const uint64_t t = m.tokens & 0xFFFF;
        it->second.allowance += t * 1024;
        it->second.hostGranted += t * 1024;
        if (m.type == 7 && m.length > it->second.hostMay)
            ++grantViolations_;
        flushLocked(id);
        return;
    }
    case 4: {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = conns_.find(id);
        if (it != conns_.end() && m.length > it->second.hostMay)
            ++grantViolations_;
        return;
    }
    case 5: {
        TunnelPeer* peer = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = conns_.find(id);
            if (it == conns_.end() || it->second.closeAfter)
                return;
            peer = it->second.peer;
            conns_.erase(it);
            Bytes c = Header(6, id);
            LE(c, 0, 2);
            emitLocked(c);
        }
        if (peer)
            peer->onClosed(this, id);
        return;
    }
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------------

namespace {

// The tunnel interface (or, without the pipe interface, another vendor interface): pipe 1 bulk
// OUT, pipe 2 bulk IN, 512 bytes each.
class FakeInterface final : public IUSBInterface {
public:
    explicit FakeInterface(FakeDevice* device)
        : device_(device)
    {
        device_->AddRef();
    }
    int32_t AddRef() override { return ++refs_; }
    int32_t Release() override
    {
        const int32_t n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }
    VynUsbReturn GetInterfaceClass(uint8_t* v) override { return Put(v, uint8_t(255)); }
    VynUsbReturn GetInterfaceNumber(uint8_t* v) override { return Put(v, uint8_t(0)); }
    VynUsbReturn GetInterfaceProtocol(uint8_t* v) override { return Put(v, uint8_t(0)); }
    VynUsbReturn GetInterfaceSubClass(uint8_t* v) override { return Put(v, uint8_t(device_->hasPipe() ? 5 : 3)); }
    VynUsbReturn GetNumEndpoints(uint8_t* v) override { return Put(v, uint8_t(2)); }
    VynUsbReturn GetPipeProperties(uint8_t pipe, uint8_t* direction, uint8_t* transferType, uint16_t* maxPacketSize,
                                   uint8_t* interval) override
    {
        if (pipe != 1 && pipe != 2)
            return kVynUsbUnknownPipe;
        if (direction)
            *direction = pipe == 2 ? 1 : 0;
        if (transferType)
            *transferType = 2;
        if (maxPacketSize)
            *maxPacketSize = LoopbackTunnel::kMaxPacketSize;
        if (interval)
            *interval = 0;
        return kVynUsbSuccess;
    }
    VynUsbReturn ClearPipeStallBothEnds(uint8_t pipe) override
    {
        if (pipe != 1 && pipe != 2)
            return kVynUsbUnknownPipe;
        if (device_->tunnel().gone())
            return kVynUsbNoDevice;
        // Ends the pipe's transfers in flight, as the system does.
        if (pipe == 2)
            device_->tunnel().abortRead(kVynUsbAborted);
        else
            endParkedWrites(kVynUsbAborted);
        return kVynUsbSuccess;
    }
    VynUsbReturn ReadPipe(uint8_t pipe, void* buffer, uint32_t* size, uint32_t, uint32_t timeout) override
    {
        if (pipe != 2 || !size)
            return pipe != 2 ? kVynUsbUnknownPipe : kVynUsbBadArgument;
        struct W {
            std::mutex m;
            std::condition_variable cv;
            bool done = false;
            uint32_t r = 0, n = 0;
        };
        auto w = std::make_shared<W>();
        const uint32_t r = device_->tunnel().startRead(buffer, *size, [w](uint32_t res, uint32_t n) {
            std::lock_guard<std::mutex> l(w->m);
            w->r = res;
            w->n = n;
            w->done = true;
            w->cv.notify_all();
        });
        if (r != kVynUsbSuccess)
            return r;
        std::unique_lock<std::mutex> l(w->m);
        if (!w->cv.wait_for(l, std::chrono::milliseconds(timeout == 0xFFFFFFFFu ? 600000 : timeout),
                            [&] { return w->done; })) {
            l.unlock();
            device_->tunnel().abortRead(kVynUsbAborted);
            l.lock();
            w->cv.wait(l, [&] { return w->done; });
            *size = 0;
            return kVynUsbTimeout;
        }
        *size = w->n;
        return w->r;
    }
    VynUsbReturn WritePipe(uint8_t pipe, const void* buffer, uint32_t size, uint32_t, uint32_t timeout) override
    {
        if (pipe != 1)
            return kVynUsbUnknownPipe;
        if (device_->tunnel().outBlocked()) {
            // A device that takes no OUT data: the transfer ends at its time-out.
            if (timeout == 0xFFFFFFFFu)
                timeout = 600000;
            device_->tunnel().noteBlockedWrite();
            std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
            return kVynUsbTimeout;
        }
        Bytes bytes(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + size);
        struct W {
            std::mutex m;
            std::condition_variable cv;
            bool done = false;
            uint32_t r = 0;
        };
        auto w = std::make_shared<W>();
        FakeDevice* d = device_;
        d->post([d, bytes, w] {
            const uint32_t r = d->tunnel().hostTransfer(bytes);
            std::lock_guard<std::mutex> l(w->m);
            w->r = r;
            w->done = true;
            w->cv.notify_all();
        });
        std::unique_lock<std::mutex> l(w->m);
        w->cv.wait(l, [&] { return w->done; });
        return w->r;
    }
    VynUsbReturn ReadPipeAsync(uint8_t pipe, void* buffer, uint32_t size, VynUsbAsyncCallback callback,
                               void* context) override
    {
        if (pipe != 2)
            return kVynUsbUnknownPipe;
        AddRef();
        const uint32_t r = device_->tunnel().startRead(buffer, size, [this, callback, context](uint32_t res,
                                                                                             uint32_t n) {
            if (callback)
                callback(res, n, context);
            Release();
        });
        if (r != kVynUsbSuccess)
            Release();
        return r;
    }
    VynUsbReturn WritePipeAsync(uint8_t pipe, const void* buffer, uint32_t size, VynUsbAsyncCallback callback,
                                void* context) override
    {
        if (pipe != 1)
            return kVynUsbUnknownPipe;
        if (device_->tunnel().gone())
            return kVynUsbNoDevice;
        Bytes bytes(static_cast<const uint8_t*>(buffer), static_cast<const uint8_t*>(buffer) + size);
        FakeDevice* d = device_;
        AddRef();
        d->post([this, d, bytes, callback, context] {
            if (d->tunnel().outBlocked()) {
                // Ends when the pipe's stall is cleared, the interface closes or the cable goes.
                d->parkWrite([this, callback, context](uint32_t result) {
                    if (callback)
                        callback(result, 0, context);
                    Release();
                });
                return;
            }
            const uint32_t r = d->tunnel().hostTransfer(bytes);
            if (callback)
                callback(r, r == kVynUsbSuccess ? uint32_t(bytes.size()) : 0, context);
            Release();
        });
        return kVynUsbSuccess;
    }
    VynUsbReturn GetAlternateSetting(uint8_t* v) override { return Put(v, uint8_t(0)); }
    VynUsbReturn SetAlternateInterface(uint8_t setting) override
    {
        return setting == 0 ? kVynUsbSuccess : kVynUsbBadArgument;
    }
    const void* FindNextAssociatedDescriptor(const void*, uint8_t) override { return nullptr; }
    VynUsbReturn USBInterfaceOpen() override
    {
        if (device_->tunnel().gone())
            return kVynUsbNoDevice;
        if (!device_->claim())
            return kVynUsbExclusiveAccess;
        open_ = true;
        return kVynUsbSuccess;
    }
    VynUsbReturn USBInterfaceClose() override
    {
        if (!open_)
            return kVynUsbNotOpen;
        open_ = false;
        device_->tunnel().abortRead(kVynUsbAborted);
        endParkedWrites(kVynUsbAborted);
        device_->unclaim();
        return kVynUsbSuccess;
    }

private:
    ~FakeInterface() override
    {
        if (open_)
            device_->unclaim();
        device_->Release();
    }
    // Writes held by a blocked pipe end now; returns once every completion has been delivered.
    void endParkedWrites(uint32_t result)
    {
        FakeDevice* d = device_;
        if (d->onDeviceThread()) {
            d->endParkedWrites(result);
            return;
        }
        auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
        auto flag = std::make_shared<bool>(false);
        d->post([d, result, done, flag] {
            d->endParkedWrites(result);
            std::lock_guard<std::mutex> l(done->first);
            *flag = true;
            done->second.notify_all();
        });
        std::unique_lock<std::mutex> l(done->first);
        done->second.wait(l, [&] { return *flag; });
    }
    template <class T>
    static VynUsbReturn Put(T* out, T value)
    {
        if (!out)
            return kVynUsbBadArgument;
        *out = value;
        return kVynUsbSuccess;
    }
    std::atomic<int32_t> refs_{1};
    FakeDevice* device_;
    bool open_ = false;
};

// One further interface, served by its face.
class FaceInterface final : public IUSBInterface {
public:
    FaceInterface(FakeDevice* device, uint8_t number, std::shared_ptr<InterfaceFace> face)
        : device_(device)
        , number_(number)
        , face_(std::move(face))
        , descriptors_(face_->classDescriptors())
        , pipes_(face_->pipes())
    {
        device_->AddRef();
    }
    int32_t AddRef() override { return ++refs_; }
    int32_t Release() override
    {
        const int32_t n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }
    VynUsbReturn GetInterfaceClass(uint8_t* v) override { return Put(v, face_->interfaceClass()); }
    VynUsbReturn GetInterfaceNumber(uint8_t* v) override { return Put(v, number_); }
    VynUsbReturn GetInterfaceProtocol(uint8_t* v) override { return Put(v, face_->interfaceProtocol()); }
    VynUsbReturn GetInterfaceSubClass(uint8_t* v) override { return Put(v, face_->interfaceSubClass()); }
    VynUsbReturn GetNumEndpoints(uint8_t* v) override { return Put(v, uint8_t(pipes_.size())); }
    VynUsbReturn GetPipeProperties(uint8_t pipe, uint8_t* direction, uint8_t* transferType, uint16_t* maxPacketSize,
                                   uint8_t* interval) override
    {
        if (pipe < 1 || pipe > pipes_.size())
            return kVynUsbUnknownPipe;
        const InterfaceFace::Pipe& p = pipes_[pipe - 1];
        if (direction)
            *direction = p.direction;
        if (transferType)
            *transferType = p.transferType;
        if (maxPacketSize)
            *maxPacketSize = p.maxPacketSize;
        if (interval)
            *interval = 0;
        return kVynUsbSuccess;
    }
    VynUsbReturn ClearPipeStallBothEnds(uint8_t pipe) override
    {
        return pipe >= 1 && pipe <= pipes_.size() ? kVynUsbSuccess : kVynUsbUnknownPipe;
    }
    VynUsbReturn ReadPipe(uint8_t pipe, void* buffer, uint32_t* size, uint32_t, uint32_t timeout) override
    {
        if (device_->tunnel().gone())
            return kVynUsbNoDevice;
        if (!open_)
            return kVynUsbNotOpen;
        return face_->readPipe(pipe, static_cast<uint8_t*>(buffer), size, timeout);
    }
    VynUsbReturn WritePipe(uint8_t pipe, const void* buffer, uint32_t size, uint32_t, uint32_t) override
    {
        if (device_->tunnel().gone())
            return kVynUsbNoDevice;
        if (!open_)
            return kVynUsbNotOpen;
        return face_->writePipe(pipe, static_cast<const uint8_t*>(buffer), size);
    }
    VynUsbReturn ReadPipeAsync(uint8_t, void*, uint32_t, VynUsbAsyncCallback, void*) override { return kVynUsbError; }
    VynUsbReturn WritePipeAsync(uint8_t, const void*, uint32_t, VynUsbAsyncCallback, void*) override
    {
        return kVynUsbError;
    }
    VynUsbReturn GetAlternateSetting(uint8_t* v) override { return Put(v, uint8_t(0)); }
    VynUsbReturn SetAlternateInterface(uint8_t setting) override
    {
        return setting == 0 ? kVynUsbSuccess : kVynUsbBadArgument;
    }
    const void* FindNextAssociatedDescriptor(const void* current, uint8_t descriptorType) override
    {
        const uint8_t* begin = descriptors_.data();
        const uint8_t* end = begin + descriptors_.size();
        const uint8_t* p = begin;
        if (current) {
            const auto* c = static_cast<const uint8_t*>(current);
            if (c < begin || c + 2 > end || c[0] < 2)
                return nullptr;
            p = c + c[0];
        }
        while (p + 2 <= end && p[0] >= 2 && p + p[0] <= end) {
            if (descriptorType == 0 || p[1] == descriptorType)
                return p;
            p += p[0];
        }
        return nullptr;
    }
    VynUsbReturn USBInterfaceOpen() override
    {
        if (device_->tunnel().gone())
            return kVynUsbNoDevice;
        if (open_ || !device_->claimFace(number_))
            return kVynUsbExclusiveAccess;
        open_ = true;
        return kVynUsbSuccess;
    }
    VynUsbReturn USBInterfaceClose() override
    {
        if (!open_)
            return kVynUsbNotOpen;
        open_ = false;
        device_->unclaimFace(number_);
        return kVynUsbSuccess;
    }

private:
    ~FaceInterface() override
    {
        if (open_)
            device_->unclaimFace(number_);
        device_->Release();
    }
    template <class T>
    static VynUsbReturn Put(T* out, T value)
    {
        if (!out)
            return kVynUsbBadArgument;
        *out = value;
        return kVynUsbSuccess;
    }
    std::atomic<int32_t> refs_{1};
    FakeDevice* device_;
    uint8_t number_;
    std::shared_ptr<InterfaceFace> face_;
    Bytes descriptors_;
    std::vector<InterfaceFace::Pipe> pipes_;
    bool open_ = false;
};

class FakeIterator final : public IUSBInterfaceIterator {
public:
    FakeIterator(FakeDevice* device, std::vector<std::function<IUSBInterface*()>> makers)
        : device_(device)
        , makers_(std::move(makers))
    {
        device_->AddRef();
    }
    int32_t AddRef() override { return ++refs_; }
    int32_t Release() override
    {
        const int32_t n = --refs_;
        if (n == 0)
            delete this;
        return n;
    }
    bool Next(IUSBInterface** out) override
    {
        if (!out)
            return false;
        if (next_ >= makers_.size()) {
            *out = nullptr;
            return false;
        }
        *out = makers_[next_++]();
        return true;
    }

private:
    ~FakeIterator() override { device_->Release(); }
    std::atomic<int32_t> refs_{1};
    FakeDevice* device_;
    std::vector<std::function<IUSBInterface*()>> makers_;
    size_t next_ = 0;
};

} // namespace

FakeDevice* FakeDevice::Create(uint16_t productId, bool hasPipeInterface, TunnelPeer* peer)
{
    return new FakeDevice(VynProducts::kUSBVendorId, productId, hasPipeInterface,
                          [peer](uint16_t) { return peer; });
}

FakeDevice* FakeDevice::Create(uint16_t vendorId, uint16_t productId, bool hasPipeInterface,
                               std::function<TunnelPeer*(uint16_t)> route)
{
    return new FakeDevice(vendorId, productId, hasPipeInterface, std::move(route));
}

FakeDevice::FakeDevice(uint16_t vendorId, uint16_t productId, bool hasPipe,
                       std::function<TunnelPeer*(uint16_t)> route)
    : vendor_(vendorId)
    , product_(productId)
    , hasPipe_(hasPipe)
    , route_(std::move(route))
    , location_(gLocation++)
    , tunnel_(*this)
{
    serial_ = "sim" + std::to_string(location_ & 0xFFFF);
    thread_ = std::thread([this] { run(); });
}

FakeDevice::~FakeDevice()
{
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        stopping_ = true;
        queueChanged_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
}

void FakeDevice::run()
{
    std::unique_lock<std::mutex> lock(queueMutex_);
    for (;;) {
        queueChanged_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty() && stopping_)
            return;
        std::function<void()> task = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        task();
        task = nullptr;
        if (selfDelete_) {
            thread_.detach();
            delete this;
            return;
        }
        lock.lock();
    }
}

void FakeDevice::post(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(std::move(task));
    queueChanged_.notify_all();
}

void FakeDevice::parkWrite(std::function<void(uint32_t)> end)
{
    parked_.push_back(std::move(end));
}

void FakeDevice::endParkedWrites(uint32_t result)
{
    std::vector<std::function<void(uint32_t)>> ending;
    ending.swap(parked_);
    for (auto& end : ending)
        end(result);
}

bool FakeDevice::claim()
{
    if (busy_)
        return false;
    bool expected = false;
    return claimed_.compare_exchange_strong(expected, true);
}

void FakeDevice::unclaim()
{
    claimed_ = false;
}

int32_t FakeDevice::AddRef()
{
    return ++refs_;
}

int32_t FakeDevice::Release()
{
    const int32_t n = --refs_;
    if (n == 0) {
        if (onDeviceThread())
            selfDelete_ = true; // the thread deletes the device once the task is done
        else
            delete this;
    }
    return n;
}

VynUsbReturn FakeDevice::DeviceRequest(VynUsb_DevRequest* r)
{
    if (!r)
        return kVynUsbBadArgument;
    if (tunnel_.gone())
        return kVynUsbNoDevice;
    r->wLenDone = 0;
    if (r->bmRequestType == 0x80 && r->bRequest == 6 && (r->wValue >> 8) == 3) {
        const uint8_t index = uint8_t(r->wValue);
        Bytes d;
        if (index == 0) {
            d = {4, 3, 0x09, 0x04};
        } else if (index == 3) {
            d.push_back(uint8_t(2 + 2 * serial_.size()));
            d.push_back(3);
            for (char ch : serial_) {
                d.push_back(uint8_t(ch));
                d.push_back(0);
            }
        } else {
            return kVynUsbPipeStalled;
        }
        const size_t n = std::min<size_t>(d.size(), r->wLength);
        if (n)
            std::memcpy(r->pData, d.data(), n);
        r->wLenDone = uint32_t(n);
        return kVynUsbSuccess;
    }
    if ((r->bmRequestType & 0x1F) == 1 && r->wIndex >= 1 && r->wIndex <= faces_.size())
        return faces_[r->wIndex - 1]->control(*r);
    if (r->bmRequestType == 0x21 && r->wIndex == 0 && hasPipe_) {
        const uint32_t res = tunnel_.control(r->bRequest, static_cast<const uint8_t*>(r->pData), r->wLength);
        if (res == kVynUsbSuccess)
            r->wLenDone = r->wLength;
        return res;
    }
    return kVynUsbPipeStalled;
}

VynUsbReturn FakeDevice::GetConfigurationIndex(uint8_t* index)
{
    if (!index)
        return kVynUsbBadArgument;
    if (configIndex_ < 0)
        return kVynUsbError;
    *index = uint8_t(configIndex_);
    return kVynUsbSuccess;
}

namespace {
template <class T>
VynUsbReturn PutValue(T* out, T value)
{
    if (!out)
        return kVynUsbBadArgument;
    *out = value;
    return kVynUsbSuccess;
}
} // namespace

VynUsbReturn FakeDevice::GetDeviceClass(uint8_t* v) { return PutValue(v, uint8_t(0)); }
VynUsbReturn FakeDevice::GetDeviceProduct(uint16_t* v) { return PutValue(v, product_); }
VynUsbReturn FakeDevice::GetDeviceProtocol(uint8_t* v) { return PutValue(v, uint8_t(0)); }
VynUsbReturn FakeDevice::GetDeviceReleaseNumber(uint16_t* v) { return PutValue(v, release_); }
VynUsbReturn FakeDevice::GetDeviceSpeed(uint8_t* v) { return PutValue(v, uint8_t(2)); }
VynUsbReturn FakeDevice::GetDeviceSubClass(uint8_t* v) { return PutValue(v, uint8_t(0)); }
VynUsbReturn FakeDevice::GetDeviceVendor(uint16_t* v) { return PutValue(v, vendor_); }
VynUsbReturn FakeDevice::GetLocationID(uint32_t* v) { return PutValue(v, location_); }
VynUsbReturn FakeDevice::GetNumberOfConfigurations(uint8_t* v) { return PutValue(v, uint8_t(1)); }
VynUsbReturn FakeDevice::SetConfigurationByIndex(uint8_t index)
{
    if (index >= 1)
        return kVynUsbConfigNotFound;
    configIndex_ = index;
    return kVynUsbSuccess;
}
VynUsbReturn FakeDevice::USBDeviceOpen() { return tunnel_.gone() ? kVynUsbNoDevice : kVynUsbSuccess; }
VynUsbReturn FakeDevice::USBDeviceClose() { return kVynUsbSuccess; }
VynUsbReturn FakeDevice::USBDeviceReset()
{
    if (tunnel_.gone())
        return kVynUsbNoDevice;
    for (auto& f : faces_)
        f->reset();
    if (resetHandler_)
        resetHandler_();
    return kVynUsbSuccess;
}

bool FakeDevice::claimFace(uint8_t number)
{
    std::lock_guard<std::mutex> lock(faceClaimsMutex_);
    return faceClaims_.insert(number).second;
}

void FakeDevice::unclaimFace(uint8_t number)
{
    std::lock_guard<std::mutex> lock(faceClaimsMutex_);
    faceClaims_.erase(number);
}

uint32_t InterfaceFace::writePipe(uint8_t, const uint8_t*, uint32_t)
{
    return kVynUsbUnknownPipe;
}

uint32_t InterfaceFace::readPipe(uint8_t, uint8_t*, uint32_t*, uint32_t)
{
    return kVynUsbUnknownPipe;
}
VynUsbReturn FakeDevice::USBGetSerialNumberStringIndex(uint8_t* index) { return PutValue(index, uint8_t(3)); }

VynUsbReturn FakeDevice::CreateInterfaceIterator(VynUsb_FindInterfaceRequest* request,
                                                 IUSBInterfaceIterator** iterator)
{
    if (!iterator)
        return kVynUsbBadArgument;
    *iterator = nullptr;
    if (!request)
        return kVynUsbBadArgument;
    auto matches = [request](uint8_t cls, uint8_t subClass, uint8_t protocol) {
        return (request->bInterfaceClass == kVynUsbDontCare || request->bInterfaceClass == cls) &&
               (request->bInterfaceSubClass == kVynUsbDontCare || request->bInterfaceSubClass == subClass) &&
               (request->bInterfaceProtocol == kVynUsbDontCare || request->bInterfaceProtocol == protocol);
    };
    std::vector<std::function<IUSBInterface*()>> makers;
    // Interface 0: the tunnel, or without it (and without faces) another vendor interface.
    if ((hasPipe_ || faces_.empty()) && matches(255, hasPipe_ ? 5 : 3, 0))
        makers.push_back([this] { return new FakeInterface(this); });
    for (size_t i = 0; i < faces_.size(); ++i) {
        const auto& f = faces_[i];
        if (matches(f->interfaceClass(), f->interfaceSubClass(), f->interfaceProtocol()))
            makers.push_back([this, i] { return new FaceInterface(this, uint8_t(i + 1), faces_[i]); });
    }
    *iterator = new FakeIterator(this, std::move(makers));
    return kVynUsbSuccess;
}

// ---------------------------------------------------------------------------------------------

FakeBus::~FakeBus()
{
    for (FakeDevice* d : devices_)
        d->Release();
}

bool FakeBus::addNotifier(_VynUsb_Notifier* notifier)
{
    std::lock_guard<std::mutex> lock(mutex_);
    notifiers_.push_back(notifier);
    for (FakeDevice* d : devices_)
        VynUsb_ReportAdded(notifier, d, true);
    return true;
}

void FakeBus::removeNotifier(_VynUsb_Notifier* notifier)
{
    std::lock_guard<std::mutex> lock(mutex_);
    notifiers_.erase(std::remove(notifiers_.begin(), notifiers_.end(), notifier), notifiers_.end());
}

void FakeBus::attach(FakeDevice* device)
{
    std::lock_guard<std::mutex> lock(mutex_);
    device->AddRef();
    devices_.push_back(device);
    for (_VynUsb_Notifier* n : notifiers_)
        VynUsb_ReportAdded(n, device, false);
}

void FakeBus::detach(FakeDevice* device)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = std::find(devices_.begin(), devices_.end(), device);
        if (it == devices_.end())
            return;
        devices_.erase(it);
        for (_VynUsb_Notifier* n : notifiers_)
            VynUsb_ReportRemoved(n, device);
    }
    device->pullCable();
    device->Release();
}

} // namespace Loopback
} // namespace Vyn
