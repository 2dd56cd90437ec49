// The switcher operations over the switcher controller's register map, for every switcher kind
// that supplies the 8-bit register primitives (SwitcherCommon); the readiness and firmware tests of
// the switchers without the newer controller (IxorCommonNonXmega); and the switcher reached
// through a bridge-controller USB instance (SwitcherUserland).
//
// Register map (16- and 32-bit values big-endian over consecutive registers):
//   0 FPGA version (16), 2 CPU version, 4 CPU checksum (32), 8-13 MAC (register 8 first; 8-10 the
//   maker's prefix once the controller runs), 16 network mode, 20/24/28 current address, mask and
//   gateway, 32/36/40 static address, mask and gateway, 44 network-settings commit (host writes 1,
//   the controller clears it when stored), 50 file-system compatibility id, 72-103 friendly-name
//   window (one 32-byte chunk), 104 friendly-name command and status.
//
// Friendly-name commands block the caller for up to about 2 s each; one friendly-name operation at
// a time per switcher. The reference count is atomic; nothing else locks.
#pragma once

#include "IxorUSBImplDevices.h"

#include <atomic>

namespace Vyn {
namespace Vovuvazar {
class IxorSwitcherUSBInstance;
}
namespace IxorUSBImpl {

class Userland;

namespace SwitcherRegisters {
enum : uint16_t {
    kFpgaVersion = 0,
    kCpuVersion = 2,
    kCpuChecksum = 4,
    kMac = 8,
    kNetworkMode = 16,
    kCurrentAddress = 20,
    kCurrentMask = 24,
    kCurrentGateway = 28,
    kStaticAddress = 32,
    kStaticMask = 36,
    kStaticGateway = 40,
    kNetworkCommit = 44,
    kFileSystemId = 50,
    kNameWindow = 72,
    kNameCommand = 104,
};
constexpr uint16_t kNameChunk = 32;
enum : uint8_t {
    kStoreChunk0 = 0x81,
    kStoreChunk1 = 0x83,
    kLoadChunk0 = 0xA1,
    kLoadChunk1 = 0xA3,
    kNameEnabled = 0x80,
    kNameBusy = 0x01,
};
} // namespace SwitcherRegisters

class SwitcherCommon : public ISwitcher {
public:
    SwitcherCommon() = default;
    ~SwitcherCommon() override = default;

    int32_t addRef() override;
    int32_t release() override;
    bool getDeviceName(std::string& name) override;
    bool getFPGAFirmwareVersion(uint16_t& version) override;
    bool getCPUFirmwareVersion(uint8_t& version) override;
    bool getCPUFirmwareChecksum(uint32_t& checksum) override;
    bool getCPUFirmwareFileSystemCompatibilityID(uint8_t& id) override;
    bool getMACAddress(std::string& text) override;
    bool getNetworkMode(NetworkMode& mode) override;
    bool setNetworkMode(NetworkMode mode) override;
    bool getCurrentIpAddress(std::string& text) override;
    bool getCurrentSubnetMask(std::string& text) override;
    bool getCurrentGateway(std::string& text) override;
    bool getStaticIpAddress(std::string& text) override;
    bool getStaticSubnetMask(std::string& text) override;
    bool getStaticGateway(std::string& text) override;
    bool setStaticIpAddress(std::string text) override;
    bool setStaticSubnetMask(std::string text) override;
    bool setStaticGateway(std::string text) override;
    bool endNetworkSettingsUpdate() override;
    bool networkSettingsSaved() override;
    bool isFriendlyNameEnabled() override;
    bool getFriendlyName(char* buffer) override;
    bool setFriendlyName(const char* name) override;
    // Waits for the running friendly-name command: up to 20 polls 100 ms apart.
    bool friendlyNamePollForResponse();

    static constexpr int kNamePolls = 20;
    static constexpr uint32_t kNamePollMs = 100;

private:
    bool readAddress(uint16_t reg, std::string& text);
    bool readStatic(uint16_t reg, uint32_t& cache, std::string& text);
    bool readNameChunk(char* out, bool& ended);

    std::atomic<int32_t> mRefs{1};
    // The static values last read or written; an empty cache makes a set always write.
    uint32_t mStaticAddress = 0, mStaticMask = 0, mStaticGateway = 0;
    bool mHaveAddress = false, mHaveMask = false;
};

// Readiness (the MAC prefix in registers 8-10) and firmware currency (FPGA version, CPU version
// and checksum against the product's row) of the switchers without the newer controller.
class IxorCommonNonXmega : public virtual IDevice {
public:
    bool isDeviceReady() override;
    bool firmwareIsCurrent() override;
};

class SwitcherUserland : public SwitcherCommon, public IxorCommonNonXmega {
public:
    explicit SwitcherUserland(Vovuvazar::IxorSwitcherUSBInstance* instance);
    ~SwitcherUserland() override;

    bool getProductId(uint16_t& id) override;
    bool prepareForProgram(bool& mustReconnect) override;
    bool program(Vovuvazar::ProgramType type, uint8_t target, uint32_t address, const uint8_t* data, uint32_t length,
                 ProgressFunction progress, void* user) override;
    // At the register plus the instance's register base.
    bool readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback) override;
    bool writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache) override;
    bool beginStagedProgramming() override;
    bool endStagedProgramming() override;

    Vovuvazar::IxorSwitcherUSBInstance* instance() const { return mInstance; }

private:
    Userland* mUserland;
    Vovuvazar::IxorSwitcherUSBInstance* mInstance;
};

} // namespace IxorUSBImpl
} // namespace Vyn
