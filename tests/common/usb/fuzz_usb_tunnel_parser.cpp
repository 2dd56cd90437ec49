// Arbitrary device streams through the tunnel's parser and connection table, over a fake pipe that
// hands the bytes over in pieces sized by the input. Connection 1 is open with its full grant; the
// stream must never crash the tunnel nor fill a receive ring past its size.
#include "AbstractUSB.h"
#include "USBTunnelImpl.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

using Vyn::AbstractUSB::USBResult;

// Meeting point of the fuzzer's thread and the tunnel. The mutex guards every field; buffer and
// length describe the pending request only while read holds a completion.
struct Pipe {
    std::mutex mutex;
    std::condition_variable changed;
    void* buffer = nullptr;
    size_t length = 0;
    Vyn::AbstractUSB::AbstractUSBInterface::ReadCompletion read;
    bool finished = false;
};

class FuzzInterface final : public Vyn::AbstractUSB::AbstractUSBInterface {
public:
    explicit FuzzInterface(Pipe& pipe)
        : pipe_(pipe)
    {
    }
    bool takeExclusive() override { return true; }
    bool releaseExclusive() override
    {
        // The completion is taken out under the lock but called after it is released, because a
        // completion that asked for another read would lock the same mutex again. Emptying the
        // slot also means it can run only once.
        ReadCompletion read;
        {
            std::lock_guard<std::mutex> lock(pipe_.mutex);
            read = std::move(pipe_.read);
            pipe_.read = nullptr;
        }
        if (read)
            read(USBResult::Aborted, 0);
        return true;
    }
    uint8_t getUSBClass() override { return 255; }
    uint8_t getUSBSubClass() override { return 5; }
    std::vector<Vyn::AbstractUSB::USBEndpoint> getEndpoints() override
    {
        return {{1, Vyn::AbstractUSB::USBDirection::Out, 512, true}, {2, Vyn::AbstractUSB::USBDirection::In, 512, true}};
    }
    USBResult clearPipeStall(uint8_t) override { return USBResult::Success; }
    USBResult readAsync(uint8_t, void* buffer, size_t length, ReadCompletion completion) override
    {
        std::lock_guard<std::mutex> lock(pipe_.mutex);
        pipe_.buffer = buffer;
        pipe_.length = length;
        pipe_.read = std::move(completion);
        pipe_.changed.notify_all();
        return USBResult::Success;
    }
    // Writes complete at once, inside the call, so the output side never holds the tunnel up and
    // the input alone drives the run.
    USBResult writeAsync(uint8_t, const void*, size_t, WriteCompletion completion) override
    {
        if (completion)
            completion(USBResult::Success);
        return USBResult::Success;
    }
    std::pair<USBResult, size_t> read(uint8_t, void*, size_t) override { return {USBResult::Failure, 0}; }
    USBResult write(uint8_t, const void*, size_t) override { return USBResult::Success; }
    USBResult write(uint8_t, const void*, size_t, uint32_t) override { return USBResult::Success; }
    USBResult controlRequest(Vyn::AbstractUSB::USBDirection, uint8_t, void*, size_t) override
    {
        return USBResult::Success;
    }

private:
    Pipe& pipe_;
};

class FuzzDevice final : public Vyn::AbstractUSB::AbstractUSBDevice {
public:
    explicit FuzzDevice(Pipe& pipe)
        : pipe_(pipe)
    {
    }
    uint16_t getVendor() override { return 0; }
    std::vector<std::unique_ptr<Vyn::AbstractUSB::AbstractUSBInterface>> getInterfaces() override { return {}; }
    std::vector<std::unique_ptr<Vyn::AbstractUSB::AbstractUSBInterface>> getInterfaces(uint8_t, uint8_t) override
    {
        return {};
    }
    std::unique_ptr<Vyn::AbstractUSB::AbstractUSBInterface> getFirstInterface(uint8_t, uint8_t) override
    {
        return std::unique_ptr<Vyn::AbstractUSB::AbstractUSBInterface>(new FuzzInterface(pipe_));
    }

private:
    Pipe& pipe_;
};

// Hands `bytes` to the next read; false when reception has finished.
bool Feed(Pipe& pipe, const uint8_t* bytes, size_t size)
{
    Vyn::AbstractUSB::AbstractUSBInterface::ReadCompletion read;
    {
        std::unique_lock<std::mutex> lock(pipe.mutex);
        // Waiting for finished as well keeps the feeder from blocking forever once the tunnel
        // stops asking for reads.
        pipe.changed.wait(lock, [&] { return pipe.read || pipe.finished; });
        if (pipe.finished)
            return false;
        // A read never gets more than it has room for; the caller still moves on by its whole
        // piece.
        size = std::min(size, pipe.length);
        std::memcpy(pipe.buffer, bytes, size);
        read = std::move(pipe.read);
        pipe.read = nullptr;
    }
    // Called without the lock, since processing the bytes can lead straight to the next readAsync,
    // which takes it.
    read(USBResult::Success, size);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Declared before the tunnel so that it outlives it: the interface and the closing handler
    // both refer to it.
    Pipe pipe;
    // The raw pointer is kept for connection(), which is called on the implementation type;
    // ownership goes to the unique_ptr below.
    auto* impl = new Vyn::USBTunnel::USBTunnelImpl(std::unique_ptr<Vyn::AbstractUSB::AbstractUSBDevice>(new FuzzDevice(pipe)),
                                                   nullptr, [&pipe] {
                                                       std::lock_guard<std::mutex> lock(pipe.mutex);
                                                       pipe.finished = true;
                                                       pipe.changed.notify_all();
                                                   });
    std::unique_ptr<Vyn::USBTunnel::USBTunnel> tunnel(impl);
    tunnel->openTCPConnectionAsync(1, 4242, nullptr);
    // Little-endian message of type 2 for connection 1, the device's answer to the open just
    // requested.
    const uint8_t opened[] = {2, 0, 1, 0};
    bool alive = Feed(pipe, opened, sizeof opened);
    // The first byte sizes the pieces: 1 to 256 bytes each.
    const size_t piece = size ? size_t(data[0]) + 1 : 1;
    // Byte 0 is used up as the size, so the stream starts at 1. A first byte of 0 gives pieces of
    // one byte, 255 gives pieces of 256.
    for (size_t at = size ? 1 : 0; alive && at < size; at += piece)
        alive = Feed(pipe, data + at, std::min(piece, size - at));
    if (alive)
        Feed(pipe, data, 0); // the last piece has been processed once the next read is asked for
    bool bounded = true;
    std::mutex m;
    std::condition_variable cv;
    bool checked = false;
    // The accounts are looked at on the work thread, so that they are not read in the middle of a
    // change. If the call is refused because the tunnel has stopped, nothing will set checked, so
    // the wait is skipped.
    if (tunnel->callOnWorkThread([&] {
            // The stream may have closed connection 1, in which case there is nothing to measure.
            // Otherwise the bytes held, those granted and those not yet granted must add up to
            // exactly the ring's size.
            if (auto* c = impl->connection(1))
                bounded = c->bufferValidSize() <= Vyn::USBTunnel::USBTunnelConnection::kBufferSize &&
                          c->bufferValidSize() + c->grantedRecvBytes() + c->ungrantedRecvBytes() ==
                              Vyn::USBTunnel::USBTunnelConnection::kBufferSize;
            // Notifying with the lock held keeps m and cv alive for the call: the waiter cannot
            // return and leave the scope before it is released.
            std::lock_guard<std::mutex> lock(m);
            checked = true;
            cv.notify_all();
        })) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return checked; });
    }
    tunnel.reset();
    // The trap comes after the teardown, so each input also exercises destruction; libFuzzer
    // reports it as a crash and keeps the input.
    if (!bounded)
        __builtin_trap();
    return 0;
}
