#include "AtmelDevices.h"

#include "Userland.h"
#include "VynLegacyProducts.h"

namespace Vyn {
namespace IxorUSBImpl {

using namespace AtmelRegisters;
namespace LP = LegacyProducts;

const PanelName kPanelNames[4] = {
    {LP::kPanel1, "Corvane IXOR Broadcast Panel 1 M/E"},
    {LP::kPanel2, "Corvane IXOR Broadcast Panel 2 M/E"},
    {LP::kXmegaPanels[0], "Corvane IXOR Live Panel"},
    {LP::kXmegaPanels[1], "Corvane IXOR Live Panel Pro"},
};

const PanelFirmware kPanelFirmware[2] = {
    {LP::kPanel1, 0x07, 0x05, 0x9C3A0101},
    {LP::kPanel2, 0x07, 0x05, 0x9C3A0102},
};

const GPITallyProduct kGPITallyProduct = {LP::kButtonPanel, "Corvane IXOR Tally Box", 0x20, 0x9C3A0201};

namespace {

bool readyWord(IDevice& d)
{
    uint32_t v = 0xFFFFFFFF;
    d.readRegister32(kReady, v, 0xFFFFFFFF);
    return v != 0 && v != 0xFFFFFFFF;
}

bool macText(IDevice& d, std::string& text)
{
    uint64_t mac = 0;
    for (int i = 0; i < 6; ++i) {
        uint8_t b = 0;
        if (!d.readRegister8(uint16_t(kMac + i), b, 0))
            return false;
        mac |= uint64_t(b) << (8 * i);
    }
    IDevice::stdStringFromMACAddress(text, mac);
    return true;
}

bool readName(IDevice& d, char* buffer)
{
    if (!buffer)
        return false;
    for (uint16_t i = 0; i < kFriendlyNameBufferSize - 1; ++i) {
        uint8_t c = 0;
        if (!d.readRegister8(uint16_t(kName + i), c, 0))
            return false;
        buffer[i] = char(c);
        if (!c)
            break;
    }
    buffer[kFriendlyNameBufferSize - 1] = '\0';
    return true;
}

// The characters and the terminating zero, at most 63 registers.
bool writeName(IDevice& d, const char* name)
{
    if (!name)
        return false;
    for (uint16_t i = 0; i < kFriendlyNameBufferSize - 1; ++i) {
        const uint8_t c = uint8_t(name[i]);
        if (!d.writeRegister8(uint16_t(kName + i), c, nullptr))
            return false;
        if (!c)
            break;
    }
    return true;
}

bool cachedWrite(uint8_t value, uint8_t* cache) { return cache && *cache == value; }

} // namespace

// ---- GPI/tally interface ----

GPITally::GPITally(ButtonPanel::ButtonPanelInstance* instance)
    : mInstance(instance)
    , mUserland(new AtmelUserland(instance))
{
    if (mInstance)
        mInstance->AddRef();
}

GPITally::~GPITally()
{
    if (mInstance)
        mInstance->Release();
}

int32_t GPITally::addRef() { return ++mRefs; }

int32_t GPITally::release()
{
    const int32_t n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

bool GPITally::getProductId(uint16_t& id) { return mUserland->getProductId(id); }
bool GPITally::prepareForProgram(bool& mustReconnect) { return mUserland->prepareForProgram(mustReconnect); }

bool GPITally::readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback)
{
    return mUserland->readRegister8(reg, value, fallback);
}

bool GPITally::writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache)
{
    if (cachedWrite(value, cache))
        return true;
    return mUserland->writeRegister8(reg, value, cache);
}

bool GPITally::getDeviceName(std::string& name)
{
    uint16_t id = 0;
    if (!getProductId(id) || id != kGPITallyProduct.productId)
        return false;
    name = kGPITallyProduct.name;
    return true;
}

bool GPITally::isDeviceReady() { return readyWord(*this); }
bool GPITally::getMACAddress(std::string& text) { return macText(*this, text); }
bool GPITally::getFriendlyName(char* buffer) { return readName(*this, buffer); }
bool GPITally::setFriendlyName(const char* name) { return writeName(*this, name); }

bool GPITally::isDevicePowered()
{
    uint8_t powered = 0;
    return mInstance && mInstance->IsFPGAPowered(&powered) && powered != 0;
}

bool GPITally::getCPUFirmwareVersion(uint8_t& version) { return readRegister8(kCpuVersion, version, 0); }
bool GPITally::getAVR32FirmwareVersion(uint8_t& version) { return getCPUFirmwareVersion(version); }
bool GPITally::getCPUFirmwareChecksum(uint32_t& checksum) { return readRegister32(kGpiChecksum, checksum, 0); }
bool GPITally::getAVR32FirmwareChecksum(uint32_t& checksum) { return getCPUFirmwareChecksum(checksum); }

bool GPITally::firmwareIsCurrent()
{
    uint8_t version = 0;
    uint32_t checksum = 0;
    return getAVR32FirmwareVersion(version) && getAVR32FirmwareChecksum(checksum)
        && version == kGPITallyProduct.avr32Version && checksum == kGPITallyProduct.avr32Checksum;
}

bool GPITally::getNetworkMode(NetworkMode& mode)
{
    uint8_t v = 0;
    if (!readRegister8(kNetworkMode, v, 0) || v > 1)
        return false;
    mode = NetworkMode(v);
    return true;
}

bool GPITally::setNetworkMode(NetworkMode mode)
{
    if (mode > kNetworkModeDhcp)
        return false;
    return writeRegister8(kNetworkMode, uint8_t(mode), nullptr);
}

bool GPITally::readAddress(uint16_t reg, uint32_t& cache, std::string& text)
{
    if (!readRegister32(reg, cache, 0))
        return false;
    stdStringFromIPAddress(text, cache);
    return true;
}

bool GPITally::writeAddress(uint16_t reg, uint32_t* cache, const std::string& text)
{
    uint32_t address = 0;
    if (!addressIPFromStdString(address, text))
        return false;
    return writeRegister32(reg, address, cache);
}

bool GPITally::getCurrentIpAddress(std::string& text) { return readAddress(kCurrentAddress, mCurrentAddress, text); }
bool GPITally::getCurrentSubnetMask(std::string& text) { return readAddress(kCurrentMask, mCurrentMask, text); }
bool GPITally::getCurrentGateway(std::string& text) { return readAddress(kCurrentGateway, mCurrentGateway, text); }
bool GPITally::getStaticIpAddress(std::string& text) { return readAddress(kStaticAddress, mStaticAddress, text); }
bool GPITally::getStaticSubnetMask(std::string& text) { return readAddress(kStaticMask, mStaticMask, text); }
bool GPITally::getStaticGateway(std::string& text) { return readAddress(kStaticGateway, mStaticGateway, text); }
bool GPITally::getSwitcherIpAddress(std::string& text) { return readAddress(kSwitcherAddress, mSwitcherAddress, text); }

bool GPITally::setStaticIpAddress(std::string text) { return writeAddress(kStaticAddress, &mStaticAddress, text); }
bool GPITally::setStaticSubnetMask(std::string text) { return writeAddress(kStaticMask, &mStaticMask, text); }

bool GPITally::setStaticGateway(std::string text)
{
    uint32_t address = 0;
    if (!addressIPFromStdString(address, text) || !writeRegister32(kStaticGateway, address, nullptr))
        return false;
    mStaticGateway = address;
    return true;
}

bool GPITally::setSwitcherIpAddress(std::string text)
{
    uint32_t address = 0;
    if (!addressIPFromStdString(address, text) || !writeRegister32(kSwitcherAddress, address, nullptr))
        return false;
    mSwitcherAddress = address;
    return true;
}

bool GPITally::getSwitcherClientConnection(bool& connected)
{
    uint8_t v = 0;
    if (!readRegister8(kClientConnection, v, 0))
        return false;
    connected = v == 1;
    return true;
}

bool GPITally::setSwitcherClientConnection(bool connected)
{
    return writeRegister8(kClientConnection, connected ? 1 : 0, nullptr);
}

bool GPITally::resetNetwork() { return writeRegister8(kNetworkCommand, kResetNetwork, nullptr); }

bool GPITally::getTallySource(uint8_t index, uint8_t& source)
{
    if (index >= kTallyOutputs)
        return false;
    return readRegister8(uint16_t(kTallySource + index), source, 0);
}

bool GPITally::setTallySource(uint8_t index, uint8_t source)
{
    if (index >= kTallyOutputs)
        return false;
    return writeRegister8(uint16_t(kTallySource + index), source, nullptr);
}

bool GPITally::program(Vovuvazar::ProgramType type, uint8_t target, uint32_t address, const uint8_t* data,
                       uint32_t length, ProgressFunction progress, void* user)
{
    if (type == Vovuvazar::ProgramType(2))
        return mUserland->programJTAG(address, data, length, progress, user);
    return mUserland->program(type, target, address, data, length, progress, user);
}

// ---- panels ----

int32_t PanelCommon::addRef() { return ++mRefs; }

int32_t PanelCommon::release()
{
    const int32_t n = --mRefs;
    if (n == 0)
        delete this;
    return n;
}

bool PanelCommon::getDeviceName(std::string& name)
{
    uint16_t id = 0;
    if (!getProductId(id))
        return false;
    for (const PanelName& row : kPanelNames)
        if (row.productId == id) {
            name = row.name;
            return true;
        }
    return false;
}

Panel::Panel(Vovuvazar::IxorPanelUSBInstance* instance)
    : mInstance(instance)
    , mUserland(new AtmelUserland(instance))
{
    if (mInstance)
        mInstance->AddRef();
}

Panel::~Panel()
{
    if (mInstance)
        mInstance->Release();
}

bool Panel::getProductId(uint16_t& id) { return mUserland->getProductId(id); }
bool Panel::prepareForProgram(bool& mustReconnect) { return mUserland->prepareForProgram(mustReconnect); }

bool Panel::readRegister8(uint16_t reg, uint8_t& value, uint8_t fallback)
{
    return mUserland->readRegister8(reg, value, fallback);
}

bool Panel::writeRegister8(uint16_t reg, uint8_t value, uint8_t* cache)
{
    if (cachedWrite(value, cache))
        return true;
    return mUserland->writeRegister8(reg, value, cache);
}

bool Panel::isDeviceReady() { return readyWord(*this); }
bool Panel::getMACAddress(std::string& text) { return macText(*this, text); }
bool Panel::getFriendlyName(char* buffer) { return readName(*this, buffer); }
bool Panel::setFriendlyName(const char* name) { return writeName(*this, name); }

bool Panel::getFPGAFirmwareVersion(uint16_t& version)
{
    uint8_t v = 0;
    const bool ok = readRegister8(kFpgaVersion, v, 0);
    version = v;
    return ok;
}

bool Panel::getCPUFirmwareVersion(uint8_t& version) { return readRegister8(kCpuVersion, version, 0); }
bool Panel::getCPUFirmwareChecksum(uint32_t& checksum) { return readRegister32(kPanelChecksum, checksum, 0); }

bool Panel::firmwareIsCurrent()
{
    uint16_t id = 0, fpga = 0;
    uint8_t cpu = 0;
    uint32_t checksum = 0;
    if (!getProductId(id) || !getFPGAFirmwareVersion(fpga) || !getCPUFirmwareVersion(cpu)
        || !getCPUFirmwareChecksum(checksum))
        return false;
    for (const PanelFirmware& row : kPanelFirmware)
        if (row.productId == id)
            return fpga == row.fpgaVersion && cpu == row.cpuVersion && checksum == row.cpuChecksum;
    return false;
}

bool Panel::program(Vovuvazar::ProgramType type, uint8_t target, uint32_t address, const uint8_t* data,
                    uint32_t length, ProgressFunction progress, void* user)
{
    if (type == Vovuvazar::ProgramType(2))
        return mUserland->programJTAG(address, data, length, progress, user);
    return mUserland->program(type, target, address, data, length, progress, user);
}

// ---- notifiers ----

GPITallyNotifier* getGPITallyNotifier() { return NotifierSlot<GPITallyNotifier>::createOnce(); }
PanelNotifier* getPanelNotifier() { return NotifierSlot<PanelNotifier>::createOnce(); }

GPITallyNotifier::~GPITallyNotifier()
{
    mUsbNotifier.reset();
    NotifierSlot<GPITallyNotifier>::leave(this);
}

bool GPITallyNotifier::release()
{
    delete this;
    return true;
}

bool GPITallyNotifier::setNotificationsAndBegin(IGPITallyNotificationDelegate* delegate)
{
    if (mBegun)
        return false;
    mDelegate = delegate;
    mBegun = true;
    mUsbNotifier.reset(new ButtonPanel::ButtonPanelNotifierInstance(this));
    return true;
}

void GPITallyNotifier::usbDeviceAdded(ButtonPanel::ButtonPanelInstance* instance)
{
    if (!instance)
        return;
    auto* device = new GPITally(instance);
    GPITally*& slot = mDevices[instance];
    if (slot)
        slot->release();
    slot = device;
    if (mDelegate)
        mDelegate->gpiTallyAdded(device);
}

void GPITallyNotifier::usbDeviceRemoved(ButtonPanel::ButtonPanelInstance* instance)
{
    auto it = mDevices.find(instance);
    if (it == mDevices.end() || !it->second)
        return;
    GPITally* device = it->second;
    if (mDelegate)
        mDelegate->gpiTallyRemoved(device);
    mDevices.erase(it);
    device->release();
}

PanelNotifier::~PanelNotifier()
{
    mUsbNotifier.reset();
    NotifierSlot<PanelNotifier>::leave(this);
}

bool PanelNotifier::release()
{
    delete this;
    return true;
}

bool PanelNotifier::setNotificationsAndBegin(IPanelNotificationDelegate* delegate)
{
    if (mBegun)
        return false;
    mDelegate = delegate;
    mBegun = true;
    mUsbNotifier.reset(new Vovuvazar::IxorPanelUSBNotifierInstance(this));
    return true;
}

void PanelNotifier::usbDeviceAdded(Vovuvazar::IxorPanelUSBInstance* instance)
{
    if (!instance)
        return;
    auto* device = new Panel(instance);
    Panel*& slot = mDevices[instance];
    if (slot)
        slot->release();
    slot = device;
    if (mDelegate)
        mDelegate->panelAdded(device);
}

void PanelNotifier::usbDeviceRemoved(Vovuvazar::IxorPanelUSBInstance* instance)
{
    auto it = mDevices.find(instance);
    if (it == mDevices.end() || !it->second)
        return;
    Panel* device = it->second;
    if (mDelegate)
        mDelegate->panelRemoved(device);
    mDevices.erase(it);
    device->release();
}

} // namespace IxorUSBImpl
} // namespace Vyn
