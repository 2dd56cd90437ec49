// Reply packets from the input through the streaming controller's reply reassembly: each packet is
// a 16-bit length (most significant byte first) and that many bytes, handed out in order by the
// simulated controller. Nothing may crash, hang or read past a packet or the message.
#include "LegacyUSBClock.h"
#include "SimXmegaDevice.h"
#include "StreamingXmegaUSBDevice.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint64_t now = 0;
    Vyn::USB::SetLegacyUSBClock([](uint32_t ms) { now += ms; }, [] { return now++; });
    std::vector<sim::Bytes> packets;
    for (size_t at = 0; at + 2 <= size && packets.size() < 64;) {
        const size_t n = std::min<size_t>(size_t(data[at]) << 8 | data[at + 1], size - at - 2);
        packets.emplace_back(data + at + 2, data + at + 2 + n);
        at += 2 + n;
    }
    sim::SimXmegaState state;
    state.vendorId = 0x3A7C;
    state.productId = 0x7201;
    state.eeprom.clear();
    state.appFlash.clear();
    state.registers.clear();
    sim::SimStreamingXmegaDevice* device = sim::SimStreamingXmegaDevice::Create(state);
    {
        auto stream = StreamingXmegaUSBDevice::createInstance(device);
        if (stream) {
            device->scriptReplyPackets(packets);
            stream->withTimeout(300);
            std::vector<uint8_t> message;
            try {
                stream->readStreamData(message);
            } catch (const std::runtime_error&) {
            }
        }
    }
    device->Release();
    Vyn::USB::SetLegacyUSBClock({}, {});
    return 0;
}
