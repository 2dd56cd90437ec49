// The "DeviceAccess" RPC service of the older streaming switchers and control panels, as the
// simulated streaming controller answers it: the device side of the RPC messages (open, request,
// close; 32-bit little-endian words) served from one state record per device, with every request
// recorded and faults for one request code. Install it as a SimStreamingXmegaDevice responder.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct SimDeviceAccessState {
    enum class Kind { Switcher, Panel };
    Kind kind = Kind::Switcher;
    bool ready = true;
    uint32_t fpgaVersion = 0x00020031;
    std::string softwareVersion = "6.2.1";
    uint32_t softwareChecksum = 0x5A5AA5A5;
    uint32_t uixHash = 0x11111111, fsblHash = 0x22222222, languageHash = 0x33333333, fontsHash = 0x44444444;
    uint32_t powerDeliveryVersion = 0x0103;
    std::vector<std::string> languages{"en_US", "de_DE", "ja_JP"};
    uint32_t languageIndex = 0;
    std::string macAddress = "7c2e0d123456";
    std::string friendlyName = "Studio A";
    uint32_t ipAddress = 0xC0A80A0A, netmask = 0xFFFFFF00, gateway = 0xC0A80A01;
    int networkUpdatesStarted = 0, networkUpdatesEnded = 0;
    uint8_t fileSystemId = 3;
    std::vector<uint8_t> temperatures{40, 41, 42, 43};
    uint8_t fanStatus = 1;
    std::vector<uint32_t> fanSpeeds{1800, 2200};
    std::vector<uint32_t> pwm{50, 60};

    // Faults of one request code (-1 any).
    struct Fault {
        int code = -1;
        uint32_t status = 0;    // non-zero: answered with this status
        bool silent = false;    // an empty reply
        bool shortReply = false; // the payload one byte short
        bool longReply = false;  // 64 bytes more than asked
    };
    std::vector<Fault> faults;
    bool refuseOpen = false;

    struct Request {
        uint32_t code = 0;
        std::vector<uint8_t> input;
        uint32_t outLength = 0;
        std::vector<uint32_t> descriptors;       // the descriptor words
        std::vector<std::vector<uint8_t>> sent;  // bytes of the to-device buffers
    };
    std::vector<Request> requests;
    std::vector<std::string> opened;
    std::vector<int> closed;
    int nextHandle = 7;
    std::vector<int> openHandles;
};

// A shared state and the responder that serves it.
class SimDeviceAccessService {
public:
    explicit SimDeviceAccessService(const SimDeviceAccessState& state = {});
    std::vector<uint8_t> serve(const std::vector<uint8_t>& message);
    SimDeviceAccessState state() const;
    void setState(const SimDeviceAccessState& state);

private:
    mutable std::mutex mutex_;
    SimDeviceAccessState state_;
};

} // namespace sim
