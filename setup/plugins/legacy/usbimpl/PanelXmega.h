// The control panels whose streaming controller fronts a processor running the device operating
// system: PanelCommon's basics, CommonXmega's controller access, and one panel "DeviceAccess"
// request (open, request, close) for each identity, version, language and name operation. The
// requests go through CommonXmega's handle; while the controller reboots they answer false.
//
// PanelXmegaUSBNotifier turns the Qt Xmega notifier's handles of the panel list into these
// objects. Its entry point creates it while the slot is empty and answers null while one exists.
// A device that cannot be made is recorded but never announced.
#pragma once

#include "AtmelDevices.h"
#include "CommonXmega.h"
#include "XmegaDeviceWatch.h"

namespace Vyn {
namespace IxorUSBImpl {

class PanelXmega : public PanelCommon, public CommonXmega {
public:
    explicit PanelXmega(const XmegaHandle& handle);
    ~PanelXmega() override;

    bool isDeviceReady() override;
    bool getFPGAFirmwareVersion(uint16_t& version) override;
    bool getCPUFirmwareVersion(uint8_t& version) override;
    bool getCPUFirmwareChecksum(uint32_t& checksum) override;
    bool getCPUFirmwareVersionStr(std::string& text) override;
    bool getCurrentLanguage(std::string& code) override;
    bool getMACAddress(std::string& text) override;
    bool getFsblHash(uint32_t& hash) override;
    bool getUixHash(uint32_t& hash) override;
    bool getUixLanguageHash(uint32_t& hash) override;
    bool getUixFontsHash(uint32_t& hash) override;
    bool getPowerDeliveryFirmwareVersion(uint32_t& version) override;
    bool setUixLanguageIndex(uint32_t index) override;
    bool getUixLanguageCount(uint32_t& count) override;
    bool getUixLanguageCode(uint32_t index, std::string& code) override;
    bool setFriendlyName(const char* name) override;
    bool getFriendlyName(char* buffer) override;

private:
    template <typename Work>
    bool rpc(Work&& work, unsigned openTimeout = 0);
};

class PanelXmegaUSBNotifier : public IPanelNotifier {
public:
    bool release() override;
    bool setNotificationsAndBegin(IPanelNotificationDelegate* delegate) override;

    size_t deviceCount() const { return mWatch.deviceCount(); }

protected:
    PanelXmegaUSBNotifier();
    ~PanelXmegaUSBNotifier() override;
    friend class NotifierSlot<PanelXmegaUSBNotifier>;

private:
    XmegaDeviceWatch<PanelXmega, IPanel, IxorPanelXmegaUSBNotifier, IPanelNotificationDelegate> mWatch;
};

PanelXmegaUSBNotifier* getPanelXmegaUSBNotifier();

} // namespace IxorUSBImpl
} // namespace Vyn
