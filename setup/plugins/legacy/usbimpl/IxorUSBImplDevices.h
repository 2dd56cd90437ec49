// The device interfaces through which the legacy plug-in sees every older USB device, whatever
// its controller: IDevice (readiness, identity, firmware currency, programming, 8-bit registers
// with 16- and 32-bit helpers, address texts) and the three kinds built on it, ISwitcher, IPanel
// (both over a shared, virtual IDevice) and IGPITally; the notifiers that announce devices of
// each kind and their delegates; and the entry-point rule of the notifiers.
//
// Every operation answers bool (true = success) and never throws. Register reads put their
// fallback into the value when they fail; 8- and 32-bit writes take an optional cache that
// suppresses an unchanged write. Multi-byte register values are big-endian over consecutive
// registers, the first register holding the most significant byte.
#pragma once

#include "VovuvazarProgramType.h"

#include <cstdint>
#include <string>

namespace Vyn {
namespace IxorUSBImpl {

// 0 static address, 1 DHCP.
enum NetworkMode : uint8_t { kNetworkModeStatic = 0, kNetworkModeDhcp = 1 };

// Friendly names: at most 63 bytes and a terminating zero.
constexpr size_t kFriendlyNameBufferSize = 64;

using ProgressFunction = void (*)(void* user, float fraction); // -1 marks the start of a programming

class IDevice {
public:
    virtual ~IDevice() = default;
    virtual bool isDeviceReady() = 0;
    virtual bool isConnectedToZynqUsb() { return false; }
    virtual bool isInRecoveryMode() { return false; }
    virtual bool hasZynqUsb() { return false; }
    virtual bool hasStreaming() { return false; }
    virtual bool hasPowerDelivery() { return false; }
    virtual bool hasUix() { return false; }
    virtual bool getMACAddress(std::string& text) = 0;
    virtual bool getCurrentLanguage(std::string& code);
    virtual bool firmwareIsCurrent() = 0;
    virtual bool languageIsCurrent() { return true; }
    virtual bool fsblIsCurrent(uint32_t hash);
    virtual bool uixIsCurrent(uint32_t hash);
    virtual bool getProductId(uint16_t& id) = 0;
    virtual bool getDeviceVersion(uint16_t& version);
    virtual bool prepareForProgram(bool& mustReconnect) = 0;
    virtual bool getCPUFirmwareVersion(uint8_t& version) = 0;
    virtual bool getCPUFirmwareChecksum(uint32_t& checksum) = 0;
    virtual bool getFPGAFirmwareVersion(uint16_t& version);
    virtual bool getCPUFirmwareVersionStr(std::string& text);
    virtual bool beginStagedProgramming() { return true; }
    virtual bool program(Vovuvazar::ProgramType type, uint8_t target, uint32_t address, const uint8_t* data,
                         uint32_t length, ProgressFunction progress, void* user) = 0;
    virtual bool endStagedProgramming() { return true; }
    virtual bool readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback) = 0;
    virtual bool writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache) = 0;
    virtual bool readRegister16(uint16_t reg, uint16_t& value, uint16_t fallback);
    virtual bool readRegister32(uint16_t reg, uint32_t& value, uint32_t fallback);
    virtual bool writeRegister32(uint16_t reg, uint32_t value, uint32_t* cache);
    // Dotted decimal, most significant byte first.
    virtual void stdStringFromIPAddress(std::string& text, uint32_t address);
    // "%u.%u.%u.%u" with every number below 256.
    virtual bool addressIPFromStdString(uint32_t& address, std::string text);

    // Twelve lower-case hex digits, least significant byte first, ending with bits 40-47.
    static void stdStringFromMACAddress(std::string& text, uint64_t mac);
};

class IGPITally : public IDevice {
public:
    virtual int32_t addRef() = 0;
    virtual int32_t release() = 0;
    virtual bool getDeviceName(std::string& name) = 0;
    virtual bool isDevicePowered() = 0;
    virtual bool getAVR32FirmwareChecksum(uint32_t& checksum) = 0;
    virtual bool getAVR32FirmwareVersion(uint8_t& version) = 0;
    virtual bool setFriendlyName(const char* name) = 0;
    virtual bool getFriendlyName(char* buffer) = 0;
    virtual bool getNetworkMode(NetworkMode& mode) = 0;
    virtual bool setNetworkMode(NetworkMode mode) = 0;
    virtual bool getCurrentIpAddress(std::string& text) = 0;
    virtual bool getCurrentSubnetMask(std::string& text) = 0;
    virtual bool getCurrentGateway(std::string& text) = 0;
    virtual bool getStaticIpAddress(std::string& text) = 0;
    virtual bool setStaticIpAddress(std::string text) = 0;
    virtual bool getStaticSubnetMask(std::string& text) = 0;
    virtual bool setStaticSubnetMask(std::string text) = 0;
    virtual bool getStaticGateway(std::string& text) = 0;
    virtual bool setStaticGateway(std::string text) = 0;
    virtual bool getSwitcherIpAddress(std::string& text) = 0;
    virtual bool setSwitcherIpAddress(std::string text) = 0;
    virtual bool getSwitcherClientConnection(bool& connected) = 0;
    virtual bool setSwitcherClientConnection(bool connected) = 0;
    virtual bool resetNetwork() = 0;
    virtual bool getTallySource(uint8_t index, uint8_t& source) = 0;
    virtual bool setTallySource(uint8_t index, uint8_t source) = 0;
};

class IPanel : public virtual IDevice {
public:
    virtual int32_t addRef() = 0;
    virtual int32_t release() = 0;
    virtual bool getDeviceName(std::string& name) = 0;
    virtual bool setFriendlyName(const char* name) = 0;
    virtual bool getFriendlyName(char* buffer) = 0;
    virtual bool setUixLanguageIndex(uint32_t index);
    virtual bool getUixLanguageCount(uint32_t& count);
    virtual bool getUixLanguageCode(uint32_t index, std::string& code);
};

class ISwitcher : public virtual IDevice {
public:
    virtual int32_t addRef() = 0;
    virtual int32_t release() = 0;
    virtual bool getDeviceName(std::string& name) = 0;
    virtual bool getCPUFirmwareFileSystemCompatibilityID(uint8_t& id) = 0;
    virtual bool getNetworkMode(NetworkMode& mode) = 0;
    virtual bool setNetworkMode(NetworkMode mode) = 0;
    virtual bool getStaticIpAddress(std::string& text) = 0;
    virtual bool setStaticIpAddress(std::string text) = 0;
    virtual bool setFriendlyName(const char* name) = 0;
    virtual bool getFriendlyName(char* buffer) = 0;
    virtual bool isFriendlyNameEnabled() = 0;
    virtual bool getStaticSubnetMask(std::string& text) = 0;
    virtual bool setStaticSubnetMask(std::string text) = 0;
    virtual bool getStaticGateway(std::string& text) = 0;
    virtual bool setStaticGateway(std::string text) = 0;
    virtual bool getCurrentIpAddress(std::string& text) = 0;
    virtual bool getCurrentSubnetMask(std::string& text) = 0;
    virtual bool getCurrentGateway(std::string& text) = 0;
    virtual bool startNetworkSettingsUpdate() { return true; }
    virtual bool endNetworkSettingsUpdate() = 0;
    virtual bool networkSettingsSaved() = 0;
};

// ---- notifiers ----
// A device handed to an added operation stays valid at least until the matching removed operation
// returns; a delegate that keeps it longer takes its own reference. Calls come on the thread on
// which USB arrivals are delivered.

class IGPITallyNotificationDelegate {
public:
    virtual ~IGPITallyNotificationDelegate() = default;
    virtual void gpiTallyAdded(IGPITally* device) = 0;
    virtual void gpiTallyRemoved(IGPITally* device) = 0;
};

class IPanelNotificationDelegate {
public:
    virtual ~IPanelNotificationDelegate() = default;
    virtual void panelAdded(IPanel* device) = 0;
    virtual void panelRemoved(IPanel* device) = 0;
};

class ISwitcherNotificationDelegate {
public:
    virtual ~ISwitcherNotificationDelegate() = default;
    virtual void switcherAdded(ISwitcher* device) = 0;
    virtual void switcherRemoved(ISwitcher* device) = 0;
    virtual void switcherRequiresUpdate(ISwitcher* device) = 0;
};

class IGPITallyNotifier {
public:
    virtual ~IGPITallyNotifier() = default;
    // Deletes the notifier; true.
    virtual bool release() = 0;
    // False when already begun; else stores the delegate and starts watching USB.
    virtual bool setNotificationsAndBegin(IGPITallyNotificationDelegate* delegate) = 0;
};

class IPanelNotifier {
public:
    virtual ~IPanelNotifier() = default;
    virtual bool release() = 0;
    virtual bool setNotificationsAndBegin(IPanelNotificationDelegate* delegate) = 0;
};

class ISwitcherNotifier {
public:
    virtual ~ISwitcherNotifier() = default;
    virtual bool release() = 0;
    virtual bool setNotificationsAndBegin(ISwitcherNotificationDelegate* delegate) = 0;
    virtual void setEnabled(bool) {}
    virtual void pollForDevices() {}
};

// The entry-point rules of the notifiers. Each kind has one process-wide slot that its notifier's
// destructor empties (leave()). createOnce: a new notifier while the slot is empty, null while one
// exists. sharedInstance: the notifier in the slot, made on the first call.
template <typename Notifier>
class NotifierSlot {
public:
    static Notifier* createOnce()
    {
        if (s_notifier)
            return nullptr;
        s_notifier = new Notifier;
        return s_notifier;
    }
    static Notifier* sharedInstance()
    {
        if (!s_notifier)
            s_notifier = new Notifier;
        return s_notifier;
    }
    static void leave(Notifier* notifier)
    {
        if (s_notifier == notifier)
            s_notifier = nullptr;
    }
    static Notifier* current() { return s_notifier; }

private:
    static inline Notifier* s_notifier = nullptr;
};

} // namespace IxorUSBImpl
} // namespace Vyn
