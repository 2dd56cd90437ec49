// The GPI/tally interface (GPITally) and the older control panels (Panel) over their Atmel
// controller's byte registers, reached through a bridge-controller USB instance; PanelCommon, the
// part every panel shares (reference count and model name; also the base of the Xmega panel); and
// the notifiers that turn the USB instances into these objects for their delegate.
//
// GPI/tally registers: 1 CPU version, 2-5 readiness word (ready unless 0 or 0xFFFFFFFF), 2-7 MAC
// (register 2 first), 72-134 friendly name (zero-terminated, at most 63), 135 network mode,
// 136/140/144 static address, mask and gateway, 148/152/156 current ones, 170 network command
// (2 resets), 172-175 CPU checksum, 176-179 switcher address, 182-189 tally sources 0-7, 192 switcher
// client connection. Older panels: 0 FPGA version, 1 CPU version, the same readiness, MAC and
// name registers, 169-172 CPU checksum.
//
// Entry points create a notifier while their slot is empty and answer null while one exists.
// Arrivals and removals run on the USB notification thread; reference counts are atomic.
#pragma once

#include "IxorUSBImplDevices.h"
#include "IxorUSBInstances.h"

#include <atomic>
#include <map>
#include <memory>

namespace Vyn {
namespace IxorUSBImpl {

class AtmelUserland;

namespace AtmelRegisters {
enum : uint16_t {
    kFpgaVersion = 0,
    kCpuVersion = 1,
    kReady = 2,
    kMac = 2,
    kName = 72,
    kNetworkMode = 135,
    kStaticAddress = 136,
    kStaticMask = 140,
    kStaticGateway = 144,
    kCurrentAddress = 148,
    kCurrentMask = 152,
    kCurrentGateway = 156,
    kNetworkCommand = 170,
    kGpiChecksum = 172,
    kSwitcherAddress = 176,
    kTallySource = 182,
    kClientConnection = 192,
    kPanelChecksum = 169,
};
constexpr uint8_t kResetNetwork = 2;
constexpr uint8_t kTallyOutputs = 8;
} // namespace AtmelRegisters

// What the current firmware release gives the older devices.
struct PanelName {
    uint16_t productId;
    const char* name;
};
struct PanelFirmware {
    uint16_t productId;
    uint8_t fpgaVersion;
    uint8_t cpuVersion;
    uint32_t cpuChecksum;
};
extern const PanelName kPanelNames[4];
extern const PanelFirmware kPanelFirmware[2];
struct GPITallyProduct {
    uint16_t productId;
    const char* name;
    uint8_t avr32Version;
    uint32_t avr32Checksum;
};
extern const GPITallyProduct kGPITallyProduct;

class GPITally : public IGPITally {
public:
    explicit GPITally(ButtonPanel::ButtonPanelInstance* instance);
    ~GPITally() override;

    int32_t addRef() override;
    int32_t release() override;
    bool isDeviceReady() override;
    bool getMACAddress(std::string& text) override;
    bool firmwareIsCurrent() override;
    bool getProductId(uint16_t& id) override;
    bool prepareForProgram(bool& mustReconnect) override;
    bool getCPUFirmwareVersion(uint8_t& version) override;
    bool getCPUFirmwareChecksum(uint32_t& checksum) override;
    bool program(Vovuvazar::ProgramType type, uint8_t target, uint32_t address, const uint8_t* data, uint32_t length,
                 ProgressFunction progress, void* user) override;
    bool readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback) override;
    bool writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache) override;

    bool getDeviceName(std::string& name) override;
    bool isDevicePowered() override;
    bool getAVR32FirmwareChecksum(uint32_t& checksum) override;
    bool getAVR32FirmwareVersion(uint8_t& version) override;
    bool setFriendlyName(const char* name) override;
    bool getFriendlyName(char* buffer) override;
    bool getNetworkMode(NetworkMode& mode) override;
    bool setNetworkMode(NetworkMode mode) override;
    bool getCurrentIpAddress(std::string& text) override;
    bool getCurrentSubnetMask(std::string& text) override;
    bool getCurrentGateway(std::string& text) override;
    bool getStaticIpAddress(std::string& text) override;
    bool setStaticIpAddress(std::string text) override;
    bool getStaticSubnetMask(std::string& text) override;
    bool setStaticSubnetMask(std::string text) override;
    bool getStaticGateway(std::string& text) override;
    bool setStaticGateway(std::string text) override;
    bool getSwitcherIpAddress(std::string& text) override;
    bool setSwitcherIpAddress(std::string text) override;
    bool getSwitcherClientConnection(bool& connected) override;
    bool setSwitcherClientConnection(bool connected) override;
    bool resetNetwork() override;
    bool getTallySource(uint8_t index, uint8_t& source) override;
    bool setTallySource(uint8_t index, uint8_t source) override;

    ButtonPanel::ButtonPanelInstance* instance() const { return mInstance; }

private:
    bool readAddress(uint16_t reg, uint32_t& cache, std::string& text);
    bool writeAddress(uint16_t reg, uint32_t* cache, const std::string& text);

    std::atomic<int32_t> mRefs{1};
    ButtonPanel::ButtonPanelInstance* mInstance;
    std::unique_ptr<AtmelUserland> mUserland;
    uint32_t mCurrentAddress = 0, mCurrentMask = 0, mCurrentGateway = 0;
    uint32_t mStaticAddress = 0, mStaticMask = 0, mStaticGateway = 0, mSwitcherAddress = 0;
};

class PanelCommon : public IPanel {
public:
    int32_t addRef() override;
    int32_t release() override;
    // The panel names table's row of the product id.
    bool getDeviceName(std::string& name) override;

private:
    std::atomic<int32_t> mRefs{1};
};

class Panel : public PanelCommon {
public:
    explicit Panel(Vovuvazar::IxorPanelUSBInstance* instance);
    ~Panel() override;

    bool isDeviceReady() override;
    bool getMACAddress(std::string& text) override;
    bool firmwareIsCurrent() override;
    bool getProductId(uint16_t& id) override;
    bool prepareForProgram(bool& mustReconnect) override;
    bool getFPGAFirmwareVersion(uint16_t& version) override;
    bool getCPUFirmwareVersion(uint8_t& version) override;
    bool getCPUFirmwareChecksum(uint32_t& checksum) override;
    bool program(Vovuvazar::ProgramType type, uint8_t target, uint32_t address, const uint8_t* data, uint32_t length,
                 ProgressFunction progress, void* user) override;
    bool readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback) override;
    bool writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache) override;
    bool setFriendlyName(const char* name) override;
    bool getFriendlyName(char* buffer) override;

    Vovuvazar::IxorPanelUSBInstance* instance() const { return mInstance; }

private:
    Vovuvazar::IxorPanelUSBInstance* mInstance;
    std::unique_ptr<AtmelUserland> mUserland;
};

class GPITallyNotifier : public IGPITallyNotifier,
                         public USB::GenericUSBNotificationDelegate<ButtonPanel::ButtonPanelInstance> {
public:
    bool release() override;
    bool setNotificationsAndBegin(IGPITallyNotificationDelegate* delegate) override;
    void usbDeviceAdded(ButtonPanel::ButtonPanelInstance* instance) override;
    void usbDeviceRemoved(ButtonPanel::ButtonPanelInstance* instance) override;

    size_t deviceCount() const { return mDevices.size(); }

protected:
    GPITallyNotifier() = default;
    ~GPITallyNotifier() override;
    friend class NotifierSlot<GPITallyNotifier>;

private:
    IGPITallyNotificationDelegate* mDelegate = nullptr;
    std::unique_ptr<ButtonPanel::ButtonPanelNotifierInstance> mUsbNotifier;
    std::map<ButtonPanel::ButtonPanelInstance*, GPITally*> mDevices;
    bool mBegun = false;
};

class PanelNotifier : public IPanelNotifier,
                      public USB::GenericUSBNotificationDelegate<Vovuvazar::IxorPanelUSBInstance> {
public:
    bool release() override;
    bool setNotificationsAndBegin(IPanelNotificationDelegate* delegate) override;
    void usbDeviceAdded(Vovuvazar::IxorPanelUSBInstance* instance) override;
    void usbDeviceRemoved(Vovuvazar::IxorPanelUSBInstance* instance) override;

    size_t deviceCount() const { return mDevices.size(); }

protected:
    PanelNotifier() = default;
    ~PanelNotifier() override;
    friend class NotifierSlot<PanelNotifier>;

private:
    IPanelNotificationDelegate* mDelegate = nullptr;
    std::unique_ptr<Vovuvazar::IxorPanelUSBNotifierInstance> mUsbNotifier;
    std::map<Vovuvazar::IxorPanelUSBInstance*, Panel*> mDevices;
    bool mBegun = false;
};

GPITallyNotifier* getGPITallyNotifier();
PanelNotifier* getPanelNotifier();

} // namespace IxorUSBImpl
} // namespace Vyn
