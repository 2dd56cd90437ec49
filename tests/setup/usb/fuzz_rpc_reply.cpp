// Streaming-interface replies from the input through USBStreaming2HostInterface and the device
// RPC: streaming states, IN pieces of any length, replies of any size for open, register, close
// and service requests. Nothing may crash, hang or read past a reply.
#include "FuzzFaces.h"
#include "StreamingRpcDevice.h"
#include "USBStreaming2HostInterface.h"

#include <memory>
#include <vector>

namespace {

// Plays the streaming interface from one shared input. Control replies and pipe reads take bytes
// from the same position, so the order of the host's calls decides which bytes become a state and
// which become reply data.
class StreamingFace final : public Vyn::Loopback::InterfaceFace {
public:
    explicit StreamingFace(fuzzusb::Input& in)
        : in_(in)
    {
    }
    uint8_t interfaceClass() const override { return 0xFF; }
    uint8_t interfaceSubClass() const override { return 0x02; }
    uint8_t interfaceProtocol() const override { return 0; }
    // The OUT pipe comes first and the IN pipe second; writePipe accepts only number 1 and
    // readPipe only number 2.
    std::vector<Pipe> pipes() const override { return {Pipe{0, 2, 64}, Pipe{1, 2, 64}}; }
    uint32_t control(Vyn::USB::VynUsb_DevRequest& r) override { return fuzzusb::AnswerFromInput(in_, r); }
    uint32_t writePipe(uint8_t pipe, const uint8_t*, uint32_t) override
    {
        return pipe == 1 ? Vyn::USB::kVynUsbSuccess : Vyn::USB::kVynUsbUnknownPipe;
    }
    uint32_t readPipe(uint8_t pipe, uint8_t* data, uint32_t* size, uint32_t) override
    {
        if (pipe != 2 || !size)
            return Vyn::USB::kVynUsbUnknownPipe;
        // Two bytes give the piece's length (cut to the read); then its bytes.
        uint8_t hi = 0, lo = 0;
        // With fewer than two bytes left the read succeeds with no data, so the end of the input
        // looks like an empty transfer and not like a pipe error.
        if (!in_.take(hi) || !in_.take(lo)) {
            *size = 0;
            return Vyn::USB::kVynUsbSuccess;
        }
        // Lengths count in 64-byte units, the packet size given in pipes(): bytes 0, 2 ask for 128
        // bytes. The largest value, 65535 * 64, still fits 32 bits.
        const uint32_t want = std::min<uint32_t>(*size, uint32_t(hi << 8 | lo) * 64);
        std::vector<uint8_t> piece(want);
        // Near the end of the input got may be below want; only the got bytes are copied out and
        // reported.
        const size_t got = in_.take(piece.data(), want);
        std::memcpy(data, piece.data(), got);
        *size = uint32_t(got);
        return Vyn::USB::kVynUsbSuccess;
    }

private:
    fuzzusb::Input& in_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t outLength = data[1];
    fuzzusb::Input in(data + 2, size - 2);
    auto* device = Vyn::Loopback::FakeDevice::Create(0x1edb, 0x12ab, false, nullptr);
    device->addFace(std::make_shared<StreamingFace>(in));
    try {
        auto streaming = std::make_shared<USBStreaming2HostInterface>(device);
        VeskoOSRPC::StreamingRpcDevice rpc(streaming);
        for (int round = 0; round < 4 && !in.empty(); ++round) {
            try {
                // Two bits of mode choose each round: 0xE4 gives open, then register and close,
                // then two service requests.
                switch ((mode >> (2 * round)) & 3) {
                case 0:
                    rpc.openService("SystemProperties", 0);
                    break;
                case 1:
                    rpc.registerHandle(3);
                    rpc.closeHandle(3);
                    break;
                default: {
                    char name[] = "DeviceName";
                    std::vector<uint8_t> output(outLength, 0);
                    // Bit 7 is also the high bit of the last round's choice, so a mode with the
                    // 4351-byte buffer always selects a service request in round 3.
                    std::vector<char> value(255 + (mode & 0x80 ? 4096 : 0));
                    VeskoOSRPC::RpcDevice::MemoryDescriptor d[2];
                    d[0].toDevice = true;
                    d[0].data = name;
                    // Counts the letters of the name without its terminator.
                    d[0].length = 10;
                    d[1].fromDevice = true;
                    d[1].data = value.data();
                    d[1].length = value.size();
                    // Set again for each request, because the value holds for one read and then
                    // falls back to the 30 s default.
                    streaming->withTimeout(20);
                    rpc.sendServiceRequest(7, 0, nullptr, 0, output.data(), output.size(), d, 2);
                    break;
                }
                }
            } catch (const VeskoOSRPC::RpcException&) {
            }
        }
    } catch (const std::exception&) {
    }
    device->pullCable();
    device->Release();
    return 0;
}
