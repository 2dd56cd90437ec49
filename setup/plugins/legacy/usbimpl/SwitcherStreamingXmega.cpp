/*
 * Answers a switcher's queries by opening one device RPC session per query and running a small
 * lambda against it. rpc() is the common path: it passes the handle's current device and the
 * lambda to runDeviceAccess and reduces the outcome to true or false. staticAddress() calls
 * runDeviceAccess itself because it must tell a missing device from a failed request. A few
 * answers are constants and cause no traffic. The notifier half leaves creating and announcing
 * switchers to mWatch and shares its instance through a NotifierSlot.
 */
#include "SwitcherStreamingXmega.h"

#include "IxorDeviceAccessRpc.h"
#include "RpcHandleCleanup.h"
#include "XmegaDeviceAccess.h"

#include <QDebug>

#include <new>

using Access = IxorSwitcher::RPC::DeviceAccess;

namespace Vyn {
namespace IxorUSBImpl {

namespace {
// The comma expression calls getInstance() for its effect and then yields true, so the instance is
// requested during static initialisation. The constructor's (void) use does nothing at run time.
const bool kRegistryReady = (VeskoOS::RPC::RpcHandleCleanup::getInstance(), true);
enum { kAddress, kMask, kGateway };
} // namespace

SwitcherStreamingXmega::SwitcherStreamingXmega(const XmegaHandle& handle)
    : CommonXmega(handle)
    , mOwnHandle(handle)
{
    (void)kRegistryReady;
}

SwitcherStreamingXmega::~SwitcherStreamingXmega() = default;

template <typename Work>
bool SwitcherStreamingXmega::rpc(Work&& work, unsigned openTimeout)
{
    // NoStreamingDevice and Failed both become false. The lambda has finished when this returns,
    // so callers may capture locals and output parameters by reference. If the session cannot be
    // opened the lambda does not run and the outputs keep their old values.
    return runDeviceAccess<Access>(mOwnHandle.currentDevice(), openTimeout, work) == RpcOutcome::Done;
}

bool SwitcherStreamingXmega::isDeviceReady()
{
    bool ready = false;
    // True needs both a completed request and a positive answer from the device. This is the one
    // rpc() call that lets the open retry.
    return rpc([&](Access& a) { ready = a.isDeviceReady(); }, kRpcReadyOpenMs) && ready;
}

bool SwitcherStreamingXmega::isConnectedToZynqUsb()
{
    return programmer() && !programmer()->isInXmegaBootloaderMode();
}

bool SwitcherStreamingXmega::getFPGAFirmwareVersion(uint16_t& version)
{
    return rpc([&](Access& a) { version = uint16_t(a.getFPGAVersion()); });
}

bool SwitcherStreamingXmega::getCPUFirmwareVersion(uint8_t& version)
{
    // Constant answer without a request; the usable version is the text from
    // getCPUFirmwareVersionStr().
    version = 0;
    return true;
}

bool SwitcherStreamingXmega::getCPUFirmwareChecksum(uint32_t& checksum)
{
    return rpc([&](Access& a) { checksum = a.getSoftwareChecksum(); });
}

bool SwitcherStreamingXmega::getCPUFirmwareVersionStr(std::string& text)
{
    return rpc([&](Access& a) { text = a.getSoftwareVersion(); });
}

bool SwitcherStreamingXmega::getCurrentLanguage(std::string& code)
{
    return rpc([&](Access& a) { code = a.getUIXLanguageCode(); });
}

bool SwitcherStreamingXmega::getMACAddress(std::string& text)
{
    const bool ok = rpc([&](Access& a) { a.getMacAddress(text); });
    // An all-zero address counts as no address, so the result is false even when the request
    // itself succeeded. Prefix bytes 0x12 0x34, for example, would give "123400000000".
    if (text.empty() || text == kZeroMacText) {
        text = defaultMacText();
        return false;
    }
    return ok;
}

bool SwitcherStreamingXmega::getFsblHash(uint32_t& hash)
{
    return rpc([&](Access& a) { hash = a.getFSBLHash(); });
}

bool SwitcherStreamingXmega::getUixHash(uint32_t& hash)
{
    return rpc([&](Access& a) { hash = a.getUIXHash(); });
}

bool SwitcherStreamingXmega::getUixLanguageHash(uint32_t& hash)
{
    return rpc([&](Access& a) { hash = a.getUIXLanguageHash(); });
}

bool SwitcherStreamingXmega::getCPUFirmwareFileSystemCompatibilityID(uint8_t& id)
{
    return rpc([&](Access& a) { id = a.getFileSystemCompatibilityID(); });
}

bool SwitcherStreamingXmega::getNetworkMode(NetworkMode& mode)
{
    mode = kNetworkModeStatic;
    return true;
}

bool SwitcherStreamingXmega::staticAddress(int which, std::string& text)
{
    if (which != kMask)
        text = "0.0.0.0";
    unsigned int address = 0;
    const RpcOutcome outcome =
        runDeviceAccess<Access>(mOwnHandle.currentDevice(), kRpcOpenOnce, [&](Access& a) {
            if (which == kAddress)
                a.getIpAddress(address);
            else if (which == kMask)
                a.getNetmask(address);
            else
                a.getGateway(address);
        });
    // Only a missing device returns before formatting. After a failed open, address is still 0 and
    // that zero is formatted, but the result is false.
    if (outcome == RpcOutcome::NoStreamingDevice)
        return false;
    stdStringFromIPAddress(text, address);
    return outcome == RpcOutcome::Done;
}

bool SwitcherStreamingXmega::setStaticAddress(int which, const std::string& text)
{
    uint32_t address = 0;
    // The text is parsed before any session is opened, so malformed input causes no device
    // traffic.
    if (!addressIPFromStdString(address, text))
        return false;
    return rpc([&](Access& a) {
        if (which == kAddress)
            a.setIpAddress(address);
        else if (which == kMask)
            a.setNetmask(address);
        else
            a.setGateway(address);
    });
}

bool SwitcherStreamingXmega::getStaticIpAddress(std::string& text) { return staticAddress(kAddress, text); }
bool SwitcherStreamingXmega::getStaticSubnetMask(std::string& text) { return staticAddress(kMask, text); }
bool SwitcherStreamingXmega::getStaticGateway(std::string& text) { return staticAddress(kGateway, text); }
bool SwitcherStreamingXmega::setStaticIpAddress(std::string text) { return setStaticAddress(kAddress, text); }
bool SwitcherStreamingXmega::setStaticSubnetMask(std::string text) { return setStaticAddress(kMask, text); }
bool SwitcherStreamingXmega::setStaticGateway(std::string text) { return setStaticAddress(kGateway, text); }

bool SwitcherStreamingXmega::startNetworkSettingsUpdate()
{
    return rpc([](Access& a) { a.startNetworkSettingsUpdate(); });
}

bool SwitcherStreamingXmega::endNetworkSettingsUpdate()
{
    return rpc([](Access& a) { a.endNetworkSettingsUpdate(); });
}

bool SwitcherStreamingXmega::networkSettingsSaved() { return true; }
bool SwitcherStreamingXmega::isFriendlyNameEnabled() { return true; }

bool SwitcherStreamingXmega::setFriendlyName(const char* name)
{
    // A null name is sent as an empty one.
    const std::string text = name ? name : "";
    return rpc([&](Access& a) { a.setFriendlyName(text); });
}

bool SwitcherStreamingXmega::getFriendlyName(char* buffer)
{
    std::string name;
    // On failure the buffer is not written. On success it must have room for
    // kFriendlyNameBufferSize characters.
    if (!buffer || !rpc([&](Access& a) { a.getFriendlyName(name); }))
        return false;
    copyFriendlyName(buffer, name);
    return true;
}

// ---- notifier ----

SwitcherStreamingXmegaUSBNotifier* SwitcherStreamingXmegaUSBNotifier::getInstance()
{
    return NotifierSlot<SwitcherStreamingXmegaUSBNotifier>::sharedInstance();
}

ISwitcherNotifier* getSwitcherStreamingXmegaUSBNotifier() { return SwitcherStreamingXmegaUSBNotifier::getInstance(); }

SwitcherStreamingXmegaUSBNotifier::SwitcherStreamingXmegaUSBNotifier()
    : mWatch(&ISwitcherNotificationDelegate::switcherAdded, &ISwitcherNotificationDelegate::switcherRemoved)
{
}

SwitcherStreamingXmegaUSBNotifier::~SwitcherStreamingXmegaUSBNotifier()
{
    // This body runs before mWatch is destroyed, so the slot is left first and the Qt notifier is
    // released afterwards.
    NotifierSlot<SwitcherStreamingXmegaUSBNotifier>::leave(this);
}

bool SwitcherStreamingXmegaUSBNotifier::release()
{
    // The pointer is dead once this returns.
    delete this;
    return true;
}

bool SwitcherStreamingXmegaUSBNotifier::setNotificationsAndBegin(ISwitcherNotificationDelegate* delegate)
{
    return mWatch.begin(delegate, "SwitcherStreamingXmegaUSBNotifier: no Qt notifier, streaming switchers are not watched");
}

} // namespace IxorUSBImpl
} // namespace Vyn
