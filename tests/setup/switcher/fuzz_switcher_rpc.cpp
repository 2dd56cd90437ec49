// Device replies to the switcher's RPC clients: each request takes its status and payload from
// the input (a status byte, a length byte, then that many payload bytes), handed out the way the
// transport does, so short, long and failed replies reach every method of the three clients.
#include "IxorSwitcherRpc.h"
#include "SystemPropertiesClient.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Runs three RPC clients against one scripted transport whose replies are cut from the input
// bytes. The clients share the transport and its read position, so the order of the calls decides
// which bytes each one gets. Ordinary exceptions are swallowed call by call; a crash, a sanitizer
// report or an exception of another type ends the run.
class ScriptedRpc : public VeskoOSRPC::RpcDevice {
public:
    // The bytes are borrowed, not copied, so the buffer must outlive this object.
    ScriptedRpc(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool powerOnDevice() override { return true; }
    bool powerOffDevice() override { return true; }
    bool isReady() override { return true; }
    // Takes one byte: a multiple of 4 fails the open with -1, anything else gives handle 3. Byte 8
    // fails and 9 succeeds; used-up input reads as 0 and so fails.
    int openService(const std::string&, uint32_t) override { return next() % 4 == 0 ? -1 : 3; }
    bool closeHandle(int) override { return true; }
    uint32_t sendServiceRequest(int, uint32_t, const void*, size_t, void* output, size_t outputLength,
                                MemoryDescriptor* descriptors, uint32_t count) override
    {
        const uint8_t status = next();
        const size_t length = next();
        std::vector<uint8_t> payload;
        // Stops at the end of the input, so a length of 10 with 4 bytes left gives a 4-byte
        // payload.
        for (size_t i = 0; i < length && m_at < m_size; ++i)
            payload.push_back(m_data[m_at++]);
        // Tested only after the payload was read, so a failed reply also uses up its bytes and the
        // next request starts at its own status byte. Statuses 1, 6, 11 and so on fail and are
        // returned as they are, never 0; status 7 goes on to deliver its payload.
        if (status % 5 == 1)
            return status;
        if (!VeskoOSRPC::Messages::DistributePayload(payload, output, outputLength, descriptors, count))
            return VeskoOSRPC::Messages::kResultShortReply;
        return 0;
    }
    int registerHandle(int handle) override { return handle; }
    void withTimeout(uint32_t) override {}
    uint16_t getProductId() override { return 0; }
    uint16_t getVendorId() override { return 0; }
    bool exhausted() const { return m_at >= m_size; }

private:
    // Returns 0 past the end instead of reading on, which makes later requests see status 0 with
    // an empty payload.
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Each call gets its own guard, so a throw skips that call alone and the following ones still run.
template <typename F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto rpc = std::make_shared<ScriptedRpc>(data, size);
    IxorSwitcher::RPC::USBDeviceAccess access;
    IxorSwitcher::RPC::PanelSettings panel;
    VeskoOS::SystemProperties::RPC::SystemProperties props;
    size_t seen = 0;
    // Empty input runs no round. Later rounds call init again on the same clients, so initialising
    // over earlier state is covered too.
    for (int round = 0; round < 4 && !rpc->exhausted(); ++round) {
        guarded([&] { access.init(rpc, 0); });
        guarded([&] { panel.init(rpc, 0); });
        guarded([&] { props.init(rpc, 0); });
        // Set afresh in each round, so the sum at the end of the round reads defined values even
        // when the getters threw before writing them.
        uint32_t v = 0;
        bool b = false;
        std::string s;
        guarded([&] { seen += access.isDeviceReady(); });
        guarded([&] { seen += access.getFPGAVersion(); });
        guarded([&] { seen += access.getSoftwareVersion().size(); });
        guarded([&] { seen += access.getLanguageCount(); });
        guarded([&] { seen += access.getQTLanguageCode(1).size(); });
        guarded([&] { access.getFriendlyName(s); });
        guarded([&] { access.getIpAddress(v); });
        guarded([&] { access.getUseDHCP(b); });
        guarded([&] { seen += access.getTemperature(1); });
        guarded([&] { seen += access.getFanStatus(); });
        guarded([&] { seen += uint32_t(access.getInterfaceCount()); });
        guarded([&] { seen += access.getInterfacePriority(0); });
        guarded([&] { access.setInterfacePriority(1, 2); });
        guarded([&] { seen += access.isRecording() + access.isStreaming(); });
        guarded([&] { seen += panel.getSwitchingMode() + panel.getDropDveKey() + panel.getButtonLedBacklightLevel(); });
        guarded([&] { panel.setSwitchingMode(2); });
        guarded([&] { seen += props.getSystemProperty("DeviceName", s); });
        guarded([&] { seen += props.setSystemProperty("DeviceName", "x"); });
        seen += s.size() + v + b;
    }
    // Makes the return value depend on the sum, so the results gathered above are used.
    return seen == size_t(-1) ? 1 : 0;
}
