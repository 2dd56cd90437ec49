// Device doubles of the three legacy kinds behind the device interfaces, with their state in plain
// fields: readiness, power, MAC text, product id, name and network settings. Notifier doubles
// that record their delegate and count how often they were begun and released.
#pragma once

#include "IxorUSBImplDevices.h"

#include <atomic>
#include <cstring>
#include <string>

namespace fakes {

using namespace Vyn::IxorUSBImpl;

// What every double answers from.
struct DeviceState {
    std::atomic<bool> ready{true};
    std::atomic<bool> powered{true};
    std::string mac = "021c7a000001";
    uint16_t productId = 0x6311;
    std::string name = "Desk";
    bool firmwareCurrent = true;
    bool zynqUsb = false;
    bool streaming = false;
    std::string address = "10.0.0.5";
    std::string mask = "255.0.0.0";
    std::string gateway = "10.0.0.1";
    std::string switcherAddress = "10.0.0.9";
    NetworkMode mode = kNetworkModeStatic;
    bool failWrites = false;
    int refs = 0;
    int readyChecks = 0;
};

template <typename Base>
class DeviceBase : public Base {
public:
    explicit DeviceBase(DeviceState& s) : s(s) {}
    bool isDeviceReady() override
    {
        ++s.readyChecks;
        return s.ready;
    }
    bool hasZynqUsb() override { return s.zynqUsb; }
    bool hasStreaming() override { return s.streaming; }
    bool getMACAddress(std::string& text) override
    {
        text = s.mac;
        return true;
    }
    bool firmwareIsCurrent() override { return s.firmwareCurrent; }
    bool getProductId(uint16_t& id) override
    {
        id = s.productId;
        return true;
    }
    bool prepareForProgram(bool& reconnect) override
    {
        reconnect = false;
        return true;
    }
    bool getCPUFirmwareVersion(uint8_t& v) override
    {
        v = 1;
        return true;
    }
    bool getCPUFirmwareChecksum(uint32_t& c) override
    {
        c = 0;
        return true;
    }
    bool program(Vyn::Vovuvazar::ProgramType, uint8_t, uint32_t, const uint8_t*, uint32_t, ProgressFunction,
                 void*) override
    {
        return false;
    }
    bool readRegister8(uint16_t, uint8_t& v, uint8_t fallback) override
    {
        v = fallback;
        return false;
    }
    bool writeRegister8(uint16_t, uint8_t, uint8_t*) override { return false; }

    int32_t addRef() { return ++s.refs; }
    int32_t release() { return --s.refs; }
    bool getDeviceName(std::string& n)
    {
        n = s.name;
        return true;
    }
    bool setFriendlyName(const char* n)
    {
        s.name = n;
        return true;
    }
    bool getFriendlyName(char* buffer)
    {
        std::strncpy(buffer, s.name.c_str(), kFriendlyNameBufferSize - 1);
        return true;
    }

    DeviceState& s;
};

class FakeSwitcher : public DeviceBase<ISwitcher> {
public:
    using DeviceBase::DeviceBase;
    int32_t addRef() override { return DeviceBase::addRef(); }
    int32_t release() override { return DeviceBase::release(); }
    bool getDeviceName(std::string& n) override { return DeviceBase::getDeviceName(n); }
    bool setFriendlyName(const char* n) override { return DeviceBase::setFriendlyName(n); }
    bool getFriendlyName(char* b) override { return DeviceBase::getFriendlyName(b); }
    bool getCPUFirmwareFileSystemCompatibilityID(uint8_t& id) override
    {
        id = 0;
        return true;
    }
    bool getNetworkMode(NetworkMode& m) override
    {
        m = s.mode;
        return true;
    }
    bool setNetworkMode(NetworkMode m) override
    {
        s.mode = m;
        return true;
    }
    bool getStaticIpAddress(std::string& t) override { return t = s.address, true; }
    bool setStaticIpAddress(std::string t) override { return !s.failWrites && (s.address = t, true); }
    bool isFriendlyNameEnabled() override { return true; }
    bool getStaticSubnetMask(std::string& t) override { return t = s.mask, true; }
    bool setStaticSubnetMask(std::string t) override { return s.mask = t, true; }
    bool getStaticGateway(std::string& t) override { return t = s.gateway, true; }
    bool setStaticGateway(std::string t) override { return s.gateway = t, true; }
    bool getCurrentIpAddress(std::string& t) override { return t = s.address, true; }
    bool getCurrentSubnetMask(std::string& t) override { return t = s.mask, true; }
    bool getCurrentGateway(std::string& t) override { return t = s.gateway, true; }
    bool endNetworkSettingsUpdate() override { return true; }
    bool networkSettingsSaved() override { return true; }
};

class FakePanel : public DeviceBase<IPanel> {
public:
    using DeviceBase::DeviceBase;
    int32_t addRef() override { return DeviceBase::addRef(); }
    int32_t release() override { return DeviceBase::release(); }
    bool getDeviceName(std::string& n) override { return DeviceBase::getDeviceName(n); }
    bool setFriendlyName(const char* n) override { return DeviceBase::setFriendlyName(n); }
    bool getFriendlyName(char* b) override { return DeviceBase::getFriendlyName(b); }
};

class FakeTally : public DeviceBase<IGPITally> {
public:
    using DeviceBase::DeviceBase;
    int32_t addRef() override { return DeviceBase::addRef(); }
    int32_t release() override { return DeviceBase::release(); }
    bool getDeviceName(std::string& n) override { return DeviceBase::getDeviceName(n); }
    bool setFriendlyName(const char* n) override { return DeviceBase::setFriendlyName(n); }
    bool getFriendlyName(char* b) override { return DeviceBase::getFriendlyName(b); }
    bool isDevicePowered() override { return s.powered; }
    bool getAVR32FirmwareChecksum(uint32_t& c) override { return c = 0, true; }
    bool getAVR32FirmwareVersion(uint8_t& v) override { return v = 0, true; }
    bool getNetworkMode(NetworkMode& m) override { return m = s.mode, true; }
    bool setNetworkMode(NetworkMode m) override { return s.mode = m, true; }
    bool getCurrentIpAddress(std::string& t) override { return t = s.address, true; }
    bool getCurrentSubnetMask(std::string& t) override { return t = s.mask, true; }
    bool getCurrentGateway(std::string& t) override { return t = s.gateway, true; }
    bool getStaticIpAddress(std::string& t) override { return t = s.address, true; }
    bool setStaticIpAddress(std::string t) override { return s.address = t, true; }
    bool getStaticSubnetMask(std::string& t) override { return t = s.mask, true; }
    bool setStaticSubnetMask(std::string t) override { return s.mask = t, true; }
    bool getStaticGateway(std::string& t) override { return t = s.gateway, true; }
    bool setStaticGateway(std::string t) override { return s.gateway = t, true; }
    bool getSwitcherIpAddress(std::string& t) override { return t = s.switcherAddress, true; }
    bool setSwitcherIpAddress(std::string t) override { return s.switcherAddress = t, true; }
    bool getSwitcherClientConnection(bool& c) override { return c = true, true; }
    bool setSwitcherClientConnection(bool) override { return true; }
    bool resetNetwork() override { return true; }
    bool getTallySource(uint8_t, uint8_t& source) override { return source = 0, true; }
    bool setTallySource(uint8_t, uint8_t) override { return true; }
};

template <typename Interface, typename Delegate>
class FakeNotifier : public Interface {
public:
    bool release() override
    {
        ++released;
        return true;
    }
    bool setNotificationsAndBegin(Delegate* d) override
    {
        if (delegate)
            return false;
        delegate = d;
        ++begun;
        return true;
    }
    Delegate* delegate = nullptr;
    int begun = 0;
    int released = 0;
};

using FakePanelNotifier = FakeNotifier<IPanelNotifier, IPanelNotificationDelegate>;
using FakeTallyNotifier = FakeNotifier<IGPITallyNotifier, IGPITallyNotificationDelegate>;

class FakeSwitcherNotifier : public FakeNotifier<ISwitcherNotifier, ISwitcherNotificationDelegate> {
public:
    void setEnabled(bool on) override { enabled = on; }
    void pollForDevices() override { ++polls; }
    bool enabled = true;
    int polls = 0;
};

} // namespace fakes
