// A scripted USB device for the version-1 tunnel: one vendor interface with a bulk OUT pipe 1 and
// a bulk IN pipe 2 of 512-byte packets. The test answers each outstanding read with one device
// transfer (never more than the read asked for, as on the bus), sees every write and control
// request, and can refuse the version. A connection source holds the test's tunnel connections.
#pragma once

#include "AbstractUSB.h"
#include "FerryLinkBulkPipeInterface.h"
#include "USBTunnelConnection.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace ferrytest {

using Vyn::AbstractUSB::USBDirection;
using Vyn::AbstractUSB::USBResult;

struct PipeScript {
    struct Write {
        uint8_t pipe;
        std::vector<uint8_t> bytes;
        bool async;
        bool heartbeat; // the zero-length write with a time-out
    };
    struct Control {
        uint8_t request;
        std::vector<uint8_t> data;
    };

    std::mutex mutex;
    std::condition_variable changed;
    // The outstanding read.
    void* readBuffer = nullptr;
    size_t readLength = 0;
    Vyn::AbstractUSB::AbstractUSBInterface::ReadCompletion read;
    std::vector<size_t> readLengths; // every read asked for, in order
    std::vector<Write> writes;
    std::vector<Control> controls;
    bool refuseVersion1 = false;
    uint16_t packetSize = 512;

    // Waits for a read to be outstanding (false after ms).
    bool awaitRead(int ms = 3000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return bool(read); });
    }
    size_t outstandingLength()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return readLength;
    }
    // Answers the outstanding read with one transfer; false when none is outstanding in time or
    // the transfer is larger than the read.
    bool deliver(const std::vector<uint8_t>& transfer, USBResult result = USBResult::Success)
    {
        if (!awaitRead())
            return false;
        Vyn::AbstractUSB::AbstractUSBInterface::ReadCompletion done;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (transfer.size() > readLength)
                return false;
            if (!transfer.empty())
                std::memcpy(readBuffer, transfer.data(), transfer.size());
            done = std::move(read);
            read = nullptr;
        }
        done(result, result == USBResult::Success ? transfer.size() : 0);
        return true;
    }
    template <class Pred>
    bool waitFor(Pred pred, int ms = 3000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(ms), pred);
    }
};

class ScriptedInterface final : public Vyn::AbstractUSB::AbstractUSBInterface {
public:
    explicit ScriptedInterface(PipeScript& s)
        : s_(s)
    {
    }
    bool takeExclusive() override { return true; }
    bool releaseExclusive() override
    {
        ReadCompletion done;
        {
            std::lock_guard<std::mutex> lock(s_.mutex);
            done = std::move(s_.read);
            s_.read = nullptr;
        }
        if (done)
            done(USBResult::Aborted, 0);
        return true;
    }
    uint8_t getUSBClass() override { return 255; }
    uint8_t getUSBSubClass() override { return 5; }
    std::vector<Vyn::AbstractUSB::USBEndpoint> getEndpoints() override
    {
        return {{1, USBDirection::Out, s_.packetSize, true}, {2, USBDirection::In, s_.packetSize, true}};
    }
    USBResult clearPipeStall(uint8_t) override { return USBResult::Success; }
    USBResult readAsync(uint8_t, void* buffer, size_t length, ReadCompletion completion) override
    {
        std::lock_guard<std::mutex> lock(s_.mutex);
        if (s_.read)
            return USBResult::Failure; // one read at a time on the pipe
        s_.readBuffer = buffer;
        s_.readLength = length;
        s_.read = std::move(completion);
        s_.readLengths.push_back(length);
        s_.changed.notify_all();
        return USBResult::Success;
    }
    USBResult writeAsync(uint8_t pipe, const void* buffer, size_t length, WriteCompletion completion) override
    {
        record(pipe, buffer, length, true, false);
        if (completion)
            completion(USBResult::Success);
        return USBResult::Success;
    }
    std::pair<USBResult, size_t> read(uint8_t, void*, size_t) override { return {USBResult::Failure, 0}; }
    USBResult write(uint8_t pipe, const void* buffer, size_t length) override
    {
        record(pipe, buffer, length, false, false);
        return USBResult::Success;
    }
    USBResult write(uint8_t pipe, const void* buffer, size_t length, uint32_t) override
    {
        record(pipe, buffer, length, false, true);
        return USBResult::Success;
    }
    USBResult controlRequest(USBDirection, uint8_t request, void* data, size_t length) override
    {
        std::lock_guard<std::mutex> lock(s_.mutex);
        const auto* p = static_cast<const uint8_t*>(data);
        s_.controls.push_back({request, std::vector<uint8_t>(p, p + (data ? length : 0))});
        if (request == 3 && s_.refuseVersion1 && length == 2 && p[0] == 1 && p[1] == 0)
            return USBResult::Failure;
        return USBResult::Success;
    }

private:
    void record(uint8_t pipe, const void* buffer, size_t length, bool async, bool heartbeat)
    {
        std::lock_guard<std::mutex> lock(s_.mutex);
        const auto* p = static_cast<const uint8_t*>(buffer);
        s_.writes.push_back({pipe, std::vector<uint8_t>(p, p + (buffer ? length : 0)), async, heartbeat});
        s_.changed.notify_all();
    }
    PipeScript& s_;
};

class ScriptedDevice final : public Vyn::AbstractUSB::AbstractUSBDevice {
public:
    explicit ScriptedDevice(PipeScript& s)
        : s_(s)
    {
    }
    uint16_t getVendor() override { return 0x3a7c; }
    std::vector<std::unique_ptr<Vyn::AbstractUSB::AbstractUSBInterface>> getInterfaces() override
    {
        std::vector<std::unique_ptr<Vyn::AbstractUSB::AbstractUSBInterface>> v;
        v.push_back(std::make_unique<ScriptedInterface>(s_));
        return v;
    }
    std::vector<std::unique_ptr<Vyn::AbstractUSB::AbstractUSBInterface>> getInterfaces(uint8_t, uint8_t) override
    {
        return getInterfaces();
    }
    std::unique_ptr<Vyn::AbstractUSB::AbstractUSBInterface> getFirstInterface(uint8_t c, uint8_t sc) override
    {
        if (c != 255 || sc != 5)
            return nullptr;
        return std::make_unique<ScriptedInterface>(s_);
    }

private:
    PipeScript& s_;
};

// The test's connections, looked up on the work thread. Held as the tunnel core holds them: a
// connection dropped under a read keeps its ring while the interface holds it.
class Connections final : public Vyn::USBTunnel::USBTunnelConnectionSource {
public:
    Vyn::USBTunnel::USBTunnelConnection* connection(uint16_t id) override { return holdConnection(id).get(); }
    std::shared_ptr<Vyn::USBTunnel::USBTunnelConnection> holdConnection(uint16_t id) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = map_.find(id);
        return it == map_.end() ? nullptr : it->second;
    }
    // A connection whose whole receive ring is granted to the device.
    Vyn::USBTunnel::USBTunnelConnection& add(uint16_t id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& c = map_[id];
        c = std::make_shared<Vyn::USBTunnel::USBTunnelConnection>();
        c->takeRecvTokens();
        return *c;
    }
    void drop(uint16_t id)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        map_.erase(id);
    }

private:
    std::mutex mutex_;
    std::map<uint16_t, std::shared_ptr<Vyn::USBTunnel::USBTunnelConnection>> map_;
};

// Device messages as they travel: little-endian fields.
inline void putLE(std::vector<uint8_t>& v, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        v.push_back(uint8_t(value >> (8 * i)));
}
inline std::vector<uint8_t> message(uint16_t type, uint16_t id)
{
    std::vector<uint8_t> v;
    putLE(v, type, 2);
    putLE(v, id, 2);
    return v;
}
inline std::vector<uint8_t> opened(uint16_t id) { return message(2, id); }
inline std::vector<uint8_t> tokens(uint16_t id, uint16_t count)
{
    auto v = message(3, id);
    putLE(v, count, 8);
    return v;
}
inline std::vector<uint8_t> transfer(uint16_t id, uint64_t length)
{
    auto v = message(4, id);
    putLE(v, length, 8);
    return v;
}
inline std::vector<uint8_t> closed(uint16_t id, uint16_t error)
{
    auto v = message(6, id);
    putLE(v, error, 2);
    return v;
}

} // namespace ferrytest
