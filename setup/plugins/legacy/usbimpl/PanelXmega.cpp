#include "PanelXmega.h"

#include "IxorDeviceAccessRpc.h"
#include "RpcHandleCleanup.h"
#include "XmegaDeviceAccess.h"

#include <QDebug>

#include <new>

using Access = IxorPanel::RPC::DeviceAccess;

namespace Vyn {
namespace IxorUSBImpl {

namespace {
const bool kRegistryReady = (VeskoOS::RPC::RpcHandleCleanup::getInstance(), true);
}

PanelXmega::PanelXmega(const XmegaHandle& handle)
    : CommonXmega(handle)
{
    (void)kRegistryReady;
}

PanelXmega::~PanelXmega() = default;

template <typename Work>
bool PanelXmega::rpc(Work&& work, unsigned openTimeout)
{
    return runDeviceAccess<Access>(device(), openTimeout, work) == RpcOutcome::Done;
}

bool PanelXmega::isDeviceReady()
{
    bool ready = false;
    return rpc([&](Access& a) { ready = a.isDeviceReady(); }, kRpcReadyOpenMs) && ready;
}

bool PanelXmega::getFPGAFirmwareVersion(uint16_t& version)
{
    return rpc([&](Access& a) { version = uint16_t(a.getFPGAVersion()); });
}

bool PanelXmega::getCPUFirmwareVersion(uint8_t& version)
{
    version = 0;
    return true;
}

bool PanelXmega::getCPUFirmwareChecksum(uint32_t& checksum)
{
    return rpc([&](Access& a) { checksum = a.getSoftwareChecksum(); });
}

bool PanelXmega::getCPUFirmwareVersionStr(std::string& text)
{
    return rpc([&](Access& a) { text = a.getSoftwareVersion(); });
}

bool PanelXmega::getCurrentLanguage(std::string& code)
{
    return rpc([&](Access& a) { code = a.getCurrentUIXLanguageCode(); });
}

bool PanelXmega::getMACAddress(std::string& text)
{
    const bool ok = rpc([&](Access& a) { a.getMacAddress(text); });
    if (text.empty() || text == kZeroMacText) {
        text = defaultMacText();
        return false;
    }
    return ok;
}

bool PanelXmega::getFsblHash(uint32_t& hash)
{
    return rpc([&](Access& a) { hash = a.getFSBLHash(); });
}

bool PanelXmega::getUixHash(uint32_t& hash)
{
    return rpc([&](Access& a) { hash = a.getUIXHash(); });
}

bool PanelXmega::getUixLanguageHash(uint32_t& hash)
{
    return rpc([&](Access& a) { hash = a.getUIXLanguageHash(); });
}

bool PanelXmega::getUixFontsHash(uint32_t& hash)
{
    return rpc([&](Access& a) { hash = a.getUIXFontsHash(); });
}

bool PanelXmega::getPowerDeliveryFirmwareVersion(uint32_t& version)
{
    return rpc([&](Access& a) { version = a.getPowerDeliveryVersion(); });
}

bool PanelXmega::setUixLanguageIndex(uint32_t index)
{
    return rpc([&](Access& a) { a.setUIXLanguageIndex(index); });
}

bool PanelXmega::getUixLanguageCount(uint32_t& count)
{
    return rpc([&](Access& a) { count = a.getUIXLanguageCount(); });
}

bool PanelXmega::getUixLanguageCode(uint32_t index, std::string& code)
{
    std::string text;
    if (!rpc([&](Access& a) { text = a.getUIXLanguageCode(index); }))
        return false;
    code = text;
    return true;
}

bool PanelXmega::setFriendlyName(const char* name)
{
    const std::string text = name ? name : "";
    return rpc([&](Access& a) { a.setFriendlyName(text); });
}

bool PanelXmega::getFriendlyName(char* buffer)
{
    std::string name;
    if (!buffer || !rpc([&](Access& a) { a.getFriendlyName(name); }))
        return false;
    copyFriendlyName(buffer, name);
    return true;
}

// ---- notifier ----

PanelXmegaUSBNotifier* getPanelXmegaUSBNotifier() { return NotifierSlot<PanelXmegaUSBNotifier>::createOnce(); }

PanelXmegaUSBNotifier::PanelXmegaUSBNotifier()
    : mWatch(&IPanelNotificationDelegate::panelAdded, &IPanelNotificationDelegate::panelRemoved)
{
}

PanelXmegaUSBNotifier::~PanelXmegaUSBNotifier()
{
    NotifierSlot<PanelXmegaUSBNotifier>::leave(this);
}

bool PanelXmegaUSBNotifier::release()
{
    delete this;
    return true;
}

bool PanelXmegaUSBNotifier::setNotificationsAndBegin(IPanelNotificationDelegate* delegate)
{
    return mWatch.begin(delegate, "PanelXmegaUSBNotifier: no Qt notifier, panels with the newer controller are not watched");
}

} // namespace IxorUSBImpl
} // namespace Vyn
