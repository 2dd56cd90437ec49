// The switcher's RPC services as the simulated unit serves them: "SystemProperties",
// "USBDeviceAccess" and "PanelSettings", answered by request code from one state record with
// little-endian payloads. The simulated USB unit and the tests' in-process RPC device both answer
// through serve(), so the two cannot drift apart.
//
// Interface priorities: the unit counts its interfaces (the size of `interfacePriorities`) and
// answers a priority for each; the host offers only the first count - 1 of them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

struct SwitcherRpcState {
    std::map<std::string, std::string> properties{{"DeviceName", "Sim Switcher"}, {"BuildId", "1a2b3c05"},
                                                  {"ReleaseVersion", "8.10"}};
    // USBDeviceAccess
    bool deviceReady = true;
    uint32_t fpgaVersion = 0x1f;
    std::string softwareVersion = "8.10";
    uint32_t softwareChecksum = 0x1a2b3c05;
    std::vector<std::string> languages{"en-us", "de-de", "fr-fr", "ja-jp"};
    uint32_t currentLanguage = 0;
    std::string friendlyName = "Sim Switcher";
    uint32_t ipAddress = 0xC0A80A32, netmask = 0xFFFFFF00, gateway = 0xC0A80A01;         // static
    uint32_t currentIp = 0xC0A80A32, currentNetmask = 0xFFFFFF00, currentGateway = 0xC0A80A01;
    bool useDhcp = false;
    uint32_t primaryDns = 0x08080808, secondaryDns = 0x01010101;
    std::vector<uint32_t> interfacePriorities{1, 0, 0};
    bool recording = false;
    bool streaming = false;
    int networkUpdates = 0;   // completed start/end sequences
    bool inNetworkUpdate = false;
    // PanelSettings
    uint32_t switchingMode = 2;
    bool dropDve = true;
    bool dropChroma = false;
    uint32_t backlight = 60;
    int flushes = 0;

    // Faults for one request code of a service ("" any service, code -1 any code).
    struct Fault {
        std::string service;
        int code = -1;
        uint32_t status = 0;      // non-zero: the request answers this status
        bool shortReply = false;  // the payload is one byte shorter than asked
        bool longReply = false;   // four bytes more than asked
    };
    std::vector<Fault> faults;
    std::vector<std::string> refusedServices; // openService answers no handle
    std::vector<int> badLanguageCodes;        // getQTLanguageCode fails for these indices
};

// One request as the service saw it.
struct RpcRequestRecord {
    std::string service;
    uint32_t code = 0;
    std::vector<uint8_t> input;
    size_t outputLength = 0;
    std::vector<std::vector<uint8_t>> sentDescriptors; // "in" descriptors' bytes
    std::vector<size_t> receiveDescriptorLengths;      // "out" descriptors' lengths
};

// The answer: a status (0 success) and the payload (output block, then each "out" descriptor).
struct RpcAnswer {
    uint32_t status = 0;
    std::vector<uint8_t> payload;
};

bool IsSwitcherRpcService(const std::string& name);
RpcAnswer ServeSwitcherRpc(SwitcherRpcState& state, const RpcRequestRecord& request);

} // namespace sim
