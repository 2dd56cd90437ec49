#include "IxorUSBInstances.h"

#include "LegacyUSBClock.h"
#include "LegacyUSBProducts.h"
#include "VynProducts.h"

#include <cstdio>

namespace Vyn {

using namespace LegacyProducts;

namespace {

const std::vector<uint8_t>& TableImage(int row)
{
    static const std::vector<uint8_t> images[8] = {
        StandInBootImage(0x101, 2048), StandInBootImage(0x102, 2048), StandInBootImage(0x103, 2048),
        StandInBootImage(0x104, 2048), StandInBootImage(0x105, 2048), StandInBootImage(0x201, 1024),
        StandInBootImage(0x202, 1024), StandInBootImage(0x301, 1024),
    };
    return images[row];
}

USB::AbstractDeviceSpec Row(uint16_t product, USB::AbstractDeviceCreate create, int image)
{
    return {product, create, TableImage(image).data(), TableImage(image).size(), 0};
}

const USB::AbstractDeviceSpec* SwitcherSpecs()
{
    using S = Vovuvazar::IxorSwitcherUSBInstance;
    static const USB::AbstractDeviceSpec rows[5] = {
        Row(kSwitcherA1, &S::CreateInstance, 0), Row(kSwitcherA2, &S::CreateInstance, 1),
        Row(kSwitcherB, &S::CreateInstance, 2),  Row(kSwitcherC, &S::CreateInstance, 3),
        Row(kSwitcherD, &S::CreateInstance, 4),
    };
    return rows;
}

const USB::AbstractDeviceSpec* PanelSpecs()
{
    using P = Vovuvazar::IxorPanelUSBInstance;
    static const USB::AbstractDeviceSpec rows[2] = {Row(kPanel1, &P::CreateInstance, 5), Row(kPanel2, &P::CreateInstance, 6)};
    return rows;
}

const USB::AbstractDeviceSpec* ButtonSpecs()
{
    static const USB::AbstractDeviceSpec rows[1] = {Row(kButtonPanel, &ButtonPanel::ButtonPanelInstance::CreateInstance, 7)};
    return rows;
}

const USB::AbstractDeviceSpec* Find(const USB::AbstractDeviceSpec* rows, int count, uint16_t product)
{
    for (int i = 0; i < count; ++i)
        if (rows[i].productId == product)
            return &rows[i];
    return nullptr;
}

} // namespace

namespace Vovuvazar {

// ---- switcher ----

IxorSwitcherUSBInstance::IxorSwitcherUSBInstance(USB::IUSBDevice* device, const USB::AbstractDeviceSpec* spec)
    : AbstractUSBDevice(device, spec)
{
    if (spec)
        mRole = RoleOf(spec->productId);
}

USB::AbstractUSBDevice* IxorSwitcherUSBInstance::CreateInstance(USB::IUSBDevice* device, const USB::AbstractDeviceSpec* spec)
{
    return new IxorSwitcherUSBInstance(device, spec);
}

IxorSwitcherUSBInstance::Role IxorSwitcherUSBInstance::RoleOf(uint16_t productId)
{
    switch (productId) {
    case kSwitcherA1:
    case kSwitcherA2:
        return Role::A;
    case kSwitcherB:
        return Role::B;
    case kSwitcherC:
        return Role::C;
    case kSwitcherD:
        return Role::D;
    default:
        return Role::Unknown;
    }
}

bool IxorSwitcherUSBInstance::DoDeviceSetup()
{
    uint16_t product = 0;
    if (!GetProductId(&product)) {
        CloseAndForget();
        return false;
    }
    mRole = RoleOf(product);
    if (mRole != Role::A)
        return AbstractUSBDevice::DoDeviceSetup();
    uint16_t release = 0;
    if (!GetReleaseNumber(&release)) {
        CloseAndForget();
        return false;
    }
    if (release != 0x0301)
        return AbstractUSBDevice::DoDeviceSetup();
    // The model came up as a USB 3 device: switch it to USB 2; it comes back as a new device.
    if (UsbDevice()->USBDeviceOpen() != USB::kVynUsbSuccess) {
        CloseAndForget();
        return false;
    }
    ForceUSB2Exchange();
    UsbDevice()->USBDeviceClose();
    CloseAndForget();
    return false;
}

bool IxorSwitcherUSBInstance::ForceUSB2Exchange()
{
    uint8_t word[4] = {};
    if (!VendorRequest(true, 0xD6, 0, 0, 4, word))
        return false;
    word[1] |= 0x80;
    const bool ok = VendorRequest(false, 0xD7, 0, 0, 4, word);
    USB::SleepMSec(5);
    return ok;
}

bool IxorSwitcherUSBInstance::ForceDeviceToUSB2() { return true; }

bool IxorSwitcherUSBInstance::IsDeviceRunningUSB2()
{
    uint16_t release = 0;
    return GetReleaseNumber(&release) && (release >> 8) == 1;
}

bool IxorSwitcherUSBInstance::IsFPGARunning(uint8_t* answer)
{
    if (mRole != Role::A)
        return AbstractUSBDevice::IsFPGARunning(answer);
    return VendorRequest(true, 0xC0, 0, 0, 1, answer);
}

bool IxorSwitcherUSBInstance::ReadRegister8(uint32_t reg, uint8_t* value)
{
    if (mRole == Role::B)
        return AbstractUSBDevice::ReadRegister8(reg, value);
    if (reg > 0xFFFF)
        return false;
    return VendorRequest(true, 0xD6, 0, uint16_t(reg), 1, value);
}

bool IxorSwitcherUSBInstance::WriteRegister8(uint32_t reg, uint8_t value)
{
    if (mRole == Role::B)
        return AbstractUSBDevice::WriteRegister8(reg, value);
    if (reg > 0xFFFF)
        return false;
    return VendorRequest(false, 0xD7, value, uint16_t(reg), 0, nullptr);
}

bool IxorSwitcherUSBInstance::BeginEepromSession(uint32_t address)
{
    if (mSessions > 0)
        return false;
    if (mHold) {
        // End the hold session but keep the chosen target.
        uint8_t target = 0;
        GetEepromTarget(&target);
        AbstractUSBDevice::EndEepromSession();
        SetEepromTarget(target);
    }
    if (!AbstractUSBDevice::BeginEepromSession(address))
        return false;
    ++mSessions;
    return true;
}

bool IxorSwitcherUSBInstance::EndEepromSession()
{
    if (mSessions == 0)
        return false;
    if (!AbstractUSBDevice::EndEepromSession())
        return false;
    --mSessions;
    if (mHold) {
        SetEepromTarget(0);
        return AbstractUSBDevice::BeginEepromSession(0);
    }
    return true;
}

bool IxorSwitcherUSBInstance::PreventFPGAFromRunning(bool hold)
{
    if (hold == mHold)
        return true;
    if (mSessions == 0) {
        if (hold) {
            SetEepromTarget(0);
            if (!AbstractUSBDevice::BeginEepromSession(0))
                return false;
        } else {
            uint8_t target = 0;
            GetEepromTarget(&target);
            const bool ended = AbstractUSBDevice::EndEepromSession();
            SetEepromTarget(target);
            if (!ended)
                return false;
        }
    }
    mHold = hold;
    return true;
}

int IxorSwitcherUSBInstance::GetFX2EepromLoadType() { return mRole == Role::A ? 1 : 0; }
bool IxorSwitcherUSBInstance::DoesFX2LoadWithUSBDisconnected() { return mRole == Role::A; }
uint32_t IxorSwitcherUSBInstance::GetSPIEepromSectorCount() { return mRole == Role::C || mRole == Role::D ? 512 : 256; }
uint8_t IxorSwitcherUSBInstance::GetSPIEepromAddressSize() { return mRole == Role::C || mRole == Role::D ? 4 : 3; }
uint32_t IxorSwitcherUSBInstance::GetSwitcherRegisterBase() { return mRole == Role::B ? 128 : 0; }

bool IxorSwitcherUSBInstance::ProgramFX2EepromFirmware()
{
    if (mRole != Role::A)
        return AbstractUSBDevice::ProgramFX2EepromFirmware();
    const auto& image = BuiltInBootImage(Spec() && Spec()->productId == kSwitcherA2 ? 1 : 0);
    return ProgramFX2EepromWithFirmware(image.data(), uint32_t(image.size()));
}

bool IxorSwitcherUSBInstance::GetFx2EepromTarget(uint8_t* target) const
{
    uint8_t t = 0;
    GetEepromTarget(&t);
    switch (mRole) {
    case Role::A:
        if (t > 1)
            return false;
        *target = uint8_t(t + 1);
        return true;
    case Role::B:
    case Role::C:
        *target = 1;
        return true;
    case Role::D:
        if (t > 1)
            return false;
        *target = 1;
        return true;
    default:
        return AbstractUSBDevice::GetFx2EepromTarget(target);
    }
}

bool IxorSwitcherUSBInstance::DoLoadEthernetMfgSettings(const USB::EthernetMfgSettings& settings)
{
    if (!BeginEepromSession(0))
        return false;
    bool ok = SetBulkWriteEP2Type(1, 0);
    const uint32_t last = GetSPIEepromSectorCount() - 1;
    ok = ok && EraseEepromSector(last);
    if (ok) {
        SetNextEepromWriteAddress(last * GetSPIEepromSectorSize());
        ok = WriteFPGAEepromSectorByWritePage(settings.bytes, sizeof settings.bytes);
    }
    const bool ended = EndEepromSession();
    return ok && ended;
}

void IxorSwitcherUSBInstance::ReadEEPROM64Bytes(int target, uint32_t address, uint8_t* buffer)
{
    SetEepromTarget(uint8_t(target));
    if (!BeginEepromSession(0)) {
        std::printf("Failed to begin!\n");
        return;
    }
    const uint16_t value = uint16_t((address >> 16 & 0xFF) << 8 | (GetSPIEepromAddressSize() == 4 ? address >> 24 & 0xFF : 0));
    const uint16_t index = uint16_t((address & 0xFF) << 8 | (address >> 8 & 0xFF));
    if (!VendorRequest(true, 0xC6, value, index, 64, buffer))
        std::printf("Failed to do read\n");
    if (!EndEepromSession())
        std::printf("Failed to end!\n");
}

bool IxorSwitcherUSBInstance::BeginStagedProgramming()
{
    if (mRole != Role::B)
        return true;
    return VendorRequest(false, 0xE4, 0, 0, 0, nullptr);
}

bool IxorSwitcherUSBInstance::EndStagedProgramming()
{
    if (mRole != Role::B)
        return true;
    return VendorRequest(false, 0xE5, 0, 0, 0, nullptr);
}

// ---- panel ----

USB::AbstractUSBDevice* IxorPanelUSBInstance::CreateInstance(USB::IUSBDevice* device, const USB::AbstractDeviceSpec* spec)
{
    return new IxorPanelUSBInstance(device, spec);
}

bool IxorPanelUSBInstance::GetFx2EepromTarget(uint8_t* target) const
{
    uint8_t t = 0;
    GetEepromTarget(&t);
    if (t > 1)
        return false;
    *target = uint8_t(t + 1);
    return true;
}

void GetIxorPanelUSBSpecs(const USB::AbstractDeviceSpec*& specs, int& count)
{
    specs = PanelSpecs();
    count = 2;
}

void GetIxorSwitcherUSBSpecs(const USB::AbstractDeviceSpec*& specs, int& count)
{
    specs = SwitcherSpecs();
    count = 5;
}

// ---- notifiers ----

IxorPanelUSBNotifierInstance::IxorPanelUSBNotifierInstance(USB::GenericUSBNotificationDelegate<IxorPanelUSBInstance>* delegate)
    : mDelegate(delegate)
    , mProducts{kPanel1, kPanel2}
{
    StartNotification();
}

std::vector<uint32_t> IxorPanelUSBNotifierInstance::GetKnownVendorIds() const { return {VynProducts::kUSBVendorId}; }
std::vector<uint32_t> IxorPanelUSBNotifierInstance::GetKnownProductIds() const { return mProducts; }
const USB::AbstractDeviceSpec* IxorPanelUSBNotifierInstance::GetDeviceSpec(uint16_t productId) { return Find(PanelSpecs(), 2, productId); }

void IxorPanelUSBNotifierInstance::OnDeviceAdded(USB::AbstractUSBDevice* device)
{
    if (auto* d = dynamic_cast<IxorPanelUSBInstance*>(device); d && mDelegate)
        mDelegate->usbDeviceAdded(d);
}

void IxorPanelUSBNotifierInstance::OnDeviceRemoved(USB::AbstractUSBDevice* device)
{
    if (auto* d = dynamic_cast<IxorPanelUSBInstance*>(device); d && mDelegate)
        mDelegate->usbDeviceRemoved(d);
}

IxorSwitcherUSBNotifierInstance::IxorSwitcherUSBNotifierInstance(
    USB::GenericUSBNotificationDelegate<IxorSwitcherUSBInstance>* delegate, bool withoutRoleB)
    : mDelegate(delegate)
{
    mProducts = {kSwitcherA1, kSwitcherA2};
    if (!withoutRoleB)
        mProducts.push_back(kSwitcherB);
    mProducts.push_back(kSwitcherC);
    StartNotification();
}

std::vector<uint32_t> IxorSwitcherUSBNotifierInstance::GetKnownVendorIds() const { return {VynProducts::kUSBVendorId}; }
std::vector<uint32_t> IxorSwitcherUSBNotifierInstance::GetKnownProductIds() const { return mProducts; }

const USB::AbstractDeviceSpec* IxorSwitcherUSBNotifierInstance::GetDeviceSpec(uint16_t productId)
{
    for (uint32_t p : mProducts)
        if (p == productId)
            return Find(SwitcherSpecs(), 5, productId);
    return nullptr;
}

void IxorSwitcherUSBNotifierInstance::OnDeviceAdded(USB::AbstractUSBDevice* device)
{
    if (auto* d = dynamic_cast<IxorSwitcherUSBInstance*>(device); d && mDelegate)
        mDelegate->usbDeviceAdded(d);
}

void IxorSwitcherUSBNotifierInstance::OnDeviceRemoved(USB::AbstractUSBDevice* device)
{
    if (auto* d = dynamic_cast<IxorSwitcherUSBInstance*>(device); d && mDelegate)
        mDelegate->usbDeviceRemoved(d);
}

} // namespace Vovuvazar

namespace ButtonPanel {

USB::AbstractUSBDevice* ButtonPanelInstance::CreateInstance(USB::IUSBDevice* device, const USB::AbstractDeviceSpec* spec)
{
    return new ButtonPanelInstance(device, spec);
}

void GetButtonPanelSpecs(const USB::AbstractDeviceSpec*& specs, int& count)
{
    specs = ButtonSpecs();
    count = 1;
}

ButtonPanelNotifierInstance::ButtonPanelNotifierInstance(USB::GenericUSBNotificationDelegate<ButtonPanelInstance>* delegate)
    : mDelegate(delegate)
{
    StartNotification();
}

std::vector<uint32_t> ButtonPanelNotifierInstance::GetKnownVendorIds() const { return {VynProducts::kUSBVendorId}; }
std::vector<uint32_t> ButtonPanelNotifierInstance::GetKnownProductIds() const { return {kButtonPanel}; }
const USB::AbstractDeviceSpec* ButtonPanelNotifierInstance::GetDeviceSpec(uint16_t productId) { return Find(ButtonSpecs(), 1, productId); }

void ButtonPanelNotifierInstance::OnDeviceAdded(USB::AbstractUSBDevice* device)
{
    if (auto* d = dynamic_cast<ButtonPanelInstance*>(device); d && mDelegate)
        mDelegate->usbDeviceAdded(d);
}

void ButtonPanelNotifierInstance::OnDeviceRemoved(USB::AbstractUSBDevice* device)
{
    if (auto* d = dynamic_cast<ButtonPanelInstance*>(device); d && mDelegate)
        mDelegate->usbDeviceRemoved(d);
}

} // namespace ButtonPanel
} // namespace Vyn
