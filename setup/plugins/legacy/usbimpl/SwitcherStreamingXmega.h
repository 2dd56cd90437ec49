// The switchers whose streaming controller fronts a processor running the device operating
// system: the Xmega switcher's structure with identity, versions, hashes, static network settings
// and the friendly name each answered by one "DeviceAccess" request (open, request, close). While
// the controller reboots the handle has no device and every such operation answers false. The
// remaining operations use the controller's register map (SwitcherCommon over CommonXmega).
//
// SwitcherStreamingXmegaUSBNotifier turns the Qt Xmega notifier's handles of the streaming
// switcher list into these objects; one process-wide instance while it exists. A device that
// cannot be made is recorded but never announced.
#pragma once

#include "CommonXmega.h"
#include "SwitcherCommon.h"
#include "XmegaDeviceWatch.h"

namespace Vyn {
namespace IxorUSBImpl {

class SwitcherStreamingXmega : public SwitcherCommon, public CommonXmega {
public:
    explicit SwitcherStreamingXmega(const XmegaHandle& handle);
    ~SwitcherStreamingXmega() override;

    bool isDeviceReady() override;
    bool isConnectedToZynqUsb() override;
    bool getFPGAFirmwareVersion(uint16_t& version) override;
    bool getCPUFirmwareVersion(uint8_t& version) override;
    bool getCPUFirmwareChecksum(uint32_t& checksum) override;
    bool getCPUFirmwareVersionStr(std::string& text) override;
    bool getCurrentLanguage(std::string& code) override;
    bool getMACAddress(std::string& text) override;
    bool getFsblHash(uint32_t& hash) override;
    bool getUixHash(uint32_t& hash) override;
    bool getUixLanguageHash(uint32_t& hash) override;
    bool getCPUFirmwareFileSystemCompatibilityID(uint8_t& id) override;
    bool getNetworkMode(NetworkMode& mode) override;
    bool getStaticIpAddress(std::string& text) override;
    bool getStaticSubnetMask(std::string& text) override;
    bool getStaticGateway(std::string& text) override;
    bool setStaticIpAddress(std::string text) override;
    bool setStaticSubnetMask(std::string text) override;
    bool setStaticGateway(std::string text) override;
    bool startNetworkSettingsUpdate() override;
    bool endNetworkSettingsUpdate() override;
    bool networkSettingsSaved() override;
    bool isFriendlyNameEnabled() override;
    bool setFriendlyName(const char* name) override;
    bool getFriendlyName(char* buffer) override;

private:
    template <typename Work>
    bool rpc(Work&& work, unsigned openTimeout = 0);
    bool staticAddress(int which, std::string& text);
    bool setStaticAddress(int which, const std::string& text);

    XmegaHandle mOwnHandle;
};

class SwitcherStreamingXmegaUSBNotifier : public ISwitcherNotifier {
public:
    static SwitcherStreamingXmegaUSBNotifier* getInstance();

    bool release() override;
    bool setNotificationsAndBegin(ISwitcherNotificationDelegate* delegate) override;

    size_t deviceCount() const { return mWatch.deviceCount(); }

protected:
    SwitcherStreamingXmegaUSBNotifier();
    ~SwitcherStreamingXmegaUSBNotifier() override;
    friend class NotifierSlot<SwitcherStreamingXmegaUSBNotifier>;

private:
    XmegaDeviceWatch<SwitcherStreamingXmega, ISwitcher, IxorSwitcherStreamingXmegaUSBNotifier, ISwitcherNotificationDelegate> mWatch;
};

ISwitcherNotifier* getSwitcherStreamingXmegaUSBNotifier();

} // namespace IxorUSBImpl
} // namespace Vyn
