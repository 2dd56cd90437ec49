// The product kinds of the older USB devices and their notifiers: the switcher instance, whose
// behaviour follows the model's role (A: own boot image, USB 2 forcing, own FPGA-running request;
// B: base register requests, register base 128, staged programming; C and D: 512 sectors with
// 4-byte addresses), the control-panel and GPI/tally instances (Atmel kinds), and one notifier per
// kind that hands new instances to a GenericUSBNotificationDelegate.
//
// Switcher EEPROM sessions are counted (one at a time); PreventFPGAFromRunning keeps a hold session
// open between counted ones. Instances are driven by one thread at a time.
#pragma once

#include "AbstractUSBDevice.h"
#include "AtmelInstance.h"

namespace Vyn {
namespace Vovuvazar {

class IxorSwitcherUSBInstance : public USB::AbstractUSBDevice, public USB::LoadEthernetMfgSettings {
public:
    enum class Role { A, B, C, D, Unknown };

    IxorSwitcherUSBInstance(USB::IUSBDevice* device, const USB::AbstractDeviceSpec* spec);
    static USB::AbstractUSBDevice* CreateInstance(USB::IUSBDevice* device, const USB::AbstractDeviceSpec* spec);
    static Role RoleOf(uint16_t productId);

    bool DoDeviceSetup() override;
    bool IsFPGARunning(uint8_t* answer) override;
    bool ReadRegister8(uint32_t reg, uint8_t* value) override;
    bool WriteRegister8(uint32_t reg, uint8_t value) override;
    bool BeginEepromSession(uint32_t address) override;
    bool EndEepromSession() override;
    int GetFPGAEepromEraseType() override { return 0; }
    int GetFPGAEepromWriteType() override { return 0; }
    int GetFX2EepromLoadType() override;
    bool DoesFX2LoadWithUSBDisconnected() override;
    uint32_t GetSPIEepromSectorCount() override;
    uint8_t GetSPIEepromAddressSize() override;
    bool ProgramFX2EepromFirmware() override;
    bool GetFx2EepromTarget(uint8_t* target) const override;

    bool DoLoadEthernetMfgSettings(const USB::EthernetMfgSettings& settings) override;
    virtual uint32_t GetSwitcherRegisterBase();
    virtual void ReadEEPROM64Bytes(int target, uint32_t address, uint8_t* buffer);
    virtual bool PreventFPGAFromRunning(bool hold);
    virtual bool BeginStagedProgramming();
    virtual bool EndStagedProgramming();

    bool ForceDeviceToUSB2();
    bool IsDeviceRunningUSB2();
    Role role() const { return mRole; }
    int openSessions() const { return mSessions; }

private:
    bool ForceUSB2Exchange();

    Role mRole = Role::Unknown;
    bool mHold = false;
    int mSessions = 0;
};

class IxorPanelUSBInstance : public Atmel::AtmelInstance {
public:
    using AtmelInstance::AtmelInstance;
    static USB::AbstractUSBDevice* CreateInstance(USB::IUSBDevice* device, const USB::AbstractDeviceSpec* spec);
    bool GetFx2EepromTarget(uint8_t* target) const override;
};

void GetIxorPanelUSBSpecs(const USB::AbstractDeviceSpec*& specs, int& count);
void GetIxorSwitcherUSBSpecs(const USB::AbstractDeviceSpec*& specs, int& count);

class IxorPanelUSBNotifierInstance : public USB::AbstractUSBDeviceNotifier {
public:
    explicit IxorPanelUSBNotifierInstance(USB::GenericUSBNotificationDelegate<IxorPanelUSBInstance>* delegate);
    std::vector<uint32_t> GetKnownVendorIds() const override;
    std::vector<uint32_t> GetKnownProductIds() const override;
    const USB::AbstractDeviceSpec* GetDeviceSpec(uint16_t productId) override;
    void OnDeviceAdded(USB::AbstractUSBDevice* device) override;
    void OnDeviceRemoved(USB::AbstractUSBDevice* device) override;

private:
    USB::GenericUSBNotificationDelegate<IxorPanelUSBInstance>* mDelegate;
    std::vector<uint32_t> mProducts;
};

class IxorSwitcherUSBNotifierInstance : public USB::AbstractUSBDeviceNotifier {
public:
    // withoutRoleB: the role-B model is left to another watcher.
    IxorSwitcherUSBNotifierInstance(USB::GenericUSBNotificationDelegate<IxorSwitcherUSBInstance>* delegate,
                                    bool withoutRoleB);
    std::vector<uint32_t> GetKnownVendorIds() const override;
    std::vector<uint32_t> GetKnownProductIds() const override;
    const USB::AbstractDeviceSpec* GetDeviceSpec(uint16_t productId) override;
    void OnDeviceAdded(USB::AbstractUSBDevice* device) override;
    void OnDeviceRemoved(USB::AbstractUSBDevice* device) override;

private:
    USB::GenericUSBNotificationDelegate<IxorSwitcherUSBInstance>* mDelegate;
    std::vector<uint32_t> mProducts;
};

} // namespace Vovuvazar

namespace ButtonPanel {

class ButtonPanelInstance : public Atmel::AtmelInstance {
public:
    using AtmelInstance::AtmelInstance;
    static USB::AbstractUSBDevice* CreateInstance(USB::IUSBDevice* device, const USB::AbstractDeviceSpec* spec);
};

void GetButtonPanelSpecs(const USB::AbstractDeviceSpec*& specs, int& count);

class ButtonPanelNotifierInstance : public USB::AbstractUSBDeviceNotifier {
public:
    explicit ButtonPanelNotifierInstance(USB::GenericUSBNotificationDelegate<ButtonPanelInstance>* delegate);
    std::vector<uint32_t> GetKnownVendorIds() const override;
    std::vector<uint32_t> GetKnownProductIds() const override;
    const USB::AbstractDeviceSpec* GetDeviceSpec(uint16_t productId) override;
    void OnDeviceAdded(USB::AbstractUSBDevice* device) override;
    void OnDeviceRemoved(USB::AbstractUSBDevice* device) override;

private:
    USB::GenericUSBNotificationDelegate<ButtonPanelInstance>* mDelegate;
};

} // namespace ButtonPanel
} // namespace Vyn
