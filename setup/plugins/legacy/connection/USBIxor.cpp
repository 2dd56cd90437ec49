#include "USBIxor.h"

#include "IxorUSBConnection.h"
#include "USBFirmwareUpdater.h"
#include "VisibleIxor.h"
#include "VynLegacyProducts.h"

#include <cstring>
#include <string>

using namespace Vyn::IxorUSBImpl;
namespace LP = Vyn::LegacyProducts;

namespace {

// Reads a friendly name into a bounded buffer; UTF-8, empty when the read fails.
template <typename Device>
QString readFriendlyName(Device* device, bool* ok = nullptr)
{
    char buffer[kFriendlyNameBufferSize + 1];
    std::memset(buffer, 0, sizeof(buffer));
    const bool read = device && device->getFriendlyName(buffer);
    buffer[kFriendlyNameBufferSize] = 0;
    if (ok)
        *ok = read;
    return read ? QString::fromUtf8(buffer, static_cast<int>(std::strlen(buffer))) : QString();
}

QString modelOrFriendlyName(uint16_t productId, const QString& friendly)
{
    return friendly.isEmpty() ? VisibleIxor::nameForModel(productId) : friendly;
}

// The file-system compatibility id each switcher's firmware expects.
struct CompatibilityRow {
    uint16_t productId;
    uint8_t id;
};
constexpr CompatibilityRow kCompatibility[10] = {
    {LP::kSwitcherA1, 1}, {LP::kSwitcherA2, 1}, {LP::kSwitcherB, 0}, {LP::kSwitcherC, 0}, {LP::kSwitcherD, 0},
    {0x6311, 0},          {0x6312, 0},          {0x6313, 0},         {0x6321, 0},         {0x6322, 0},
};

} // namespace

USBIxor::USBIxor(IDevice* device) : m_device(device)
{
    m_name = tr("Connecting, please wait...", "A device was plugged in but is still not ready to use");
    m_ready = false;
    emit updateDeviceInfoSignal(this);
    m_rebootingTimer.setSingleShot(true);
    m_rebootingTimer.setInterval(20000);
    connect(&m_rebootingTimer, &QTimer::timeout, this, &USBIxor::onDeviceRebootingTimeout);
    updateProductId();
    uint16_t version = 0;
    if (m_device && m_device->getDeviceVersion(version))
        m_deviceVersion = version;
    m_updater = new VisibleUSBFirmwareUpdater(m_device);
}

USBIxor::~USBIxor()
{
    if (m_updater) {
        m_updater->waitForFirmwareUpdateTermination();
        m_updater->deleteLater();
    }
    m_rebootingTimer.stop();
}

bool USBIxor::hasZynqUsb() { return m_device && m_device->hasZynqUsb(); }
bool USBIxor::hasStreaming() { return m_device && m_device->hasStreaming(); }
bool USBIxor::isConnectedToZynqUsb() { return m_device && m_device->isConnectedToZynqUsb(); }
bool USBIxor::isInRecoveryMode() { return m_device && m_device->isInRecoveryMode(); }

void USBIxor::initDeviceState()
{
    m_name = tr("Connecting, please wait...", "A device was plugged in but is still not ready to use");
    m_ready = false;
    emit updateDeviceInfoSignal(this);
}

void USBIxor::setFirmwareUpdateCompleted()
{
    if (m_bricked)
        m_name = VisibleIxor::nameForModel(m_productId);
    m_ready = false;
    m_bricked = false;
    m_rebooting = true;
    m_rebootingTimer.start();
}

void USBIxor::onDeviceRebootingTimeout() { m_rebooting = false; }

bool USBIxor::makeReady()
{
    if (m_ready)
        return true;
    if (!m_device) {
        m_ready = false;
        return false;
    }
    m_ready = m_device->isDeviceReady();
    if (!m_ready)
        return false;
    updateNetworkMode();
    updateDeviceInfo();
    return true;
}

void USBIxor::updateDeviceInfo()
{
    if (!m_device)
        return;
    std::string mac;
    if (m_device->getMACAddress(mac))
        m_mac = QString::fromStdString(mac);
    updateFriendlyName();
    emit updateDeviceInfoSignal(this);
}

void USBIxor::declareBricked()
{
    QString category = VisibleIxor::getCategoryName(m_productId);
    if (!category.isEmpty())
        category[0] = category[0].toUpper();
    m_name = tr("Unknown %1", "The device is not responsive, so we give it a generic name (Switcher, Panel)").arg(category);
    m_ready = true;
    m_bricked = true;
    emit updateDeviceInfoSignal(this);
}

bool USBIxor::prepareForUpdate(bool& needsReconnect)
{
    return m_device && m_device->prepareForProgram(needsReconnect);
}

bool USBIxor::canRebootDuringUsbUpdate() const
{
    return m_productId == LP::kSwitcherA1 || m_productId == LP::kSwitcherA2 || m_productId == LP::kSwitcherB;
}

bool USBIxor::mustBeRebootedAfterUpdate() const { return m_productId == 0x6321; }

void USBIxor::updateProductId()
{
    uint16_t id = 0;
    if (m_device && m_device->getProductId(id))
        m_productId = id;
}

USBSwitcher::USBSwitcher(ISwitcher* device) : USBIxor(device), m_switcher(device)
{
    if (m_switcher)
        m_switcher->addRef();
}

USBSwitcher::~USBSwitcher()
{
    if (m_updater) {
        m_updater->waitForFirmwareUpdateTermination();
    }
    if (m_switcher)
        m_switcher->release();
}

IxorUSBConnection* USBSwitcher::createConnection() { return new SwitcherUSBConnection(m_productId, this, nullptr); }

bool USBSwitcher::isFileSystemCompatible() const
{
    uint8_t id = 0;
    if (!m_switcher || !m_switcher->getCPUFirmwareFileSystemCompatibilityID(id))
        return false;
    uint8_t expected = 0;
    for (const CompatibilityRow& row : kCompatibility) {
        if (row.productId == m_productId)
            expected = row.id;
    }
    return id == expected;
}

void USBSwitcher::updateFriendlyName() { m_name = modelOrFriendlyName(m_productId, readFriendlyName(m_switcher)); }

void USBSwitcher::updateNetworkMode()
{
    NetworkMode mode = kNetworkModeStatic;
    if (!m_switcher || !m_switcher->getNetworkMode(mode) || mode == kNetworkModeStatic)
        return;
    if (m_switcher->setNetworkMode(kNetworkModeStatic))
        m_switcher->endNetworkSettingsUpdate();
}

USBPanel::USBPanel(IPanel* device) : USBIxor(device), m_panel(device)
{
    if (m_panel)
        m_panel->addRef();
}

USBPanel::~USBPanel()
{
    if (m_updater)
        m_updater->waitForFirmwareUpdateTermination();
    if (m_panel)
        m_panel->release();
}

IxorUSBConnection* USBPanel::createConnection() { return new PanelUSBConnection(m_productId, this, nullptr); }

void USBPanel::updateFriendlyName() { m_name = modelOrFriendlyName(m_productId, readFriendlyName(m_panel)); }

USBGpiTally::USBGpiTally(IGPITally* device) : USBIxor(device), m_tally(device)
{
    if (m_tally)
        m_tally->addRef();
}

USBGpiTally::~USBGpiTally()
{
    if (m_updater)
        m_updater->waitForFirmwareUpdateTermination();
    if (m_tally)
        m_tally->release();
}

IxorUSBConnection* USBGpiTally::createConnection() { return new GpiTallyUSBConnection(m_productId, this, nullptr); }

void USBGpiTally::updatePowerStatus() { m_powered = m_tally && m_tally->isDevicePowered(); }

bool USBGpiTally::isConfiguredForSwitchers() const
{
    bool connected = false;
    return m_tally && m_tally->getSwitcherClientConnection(connected) && connected;
}

bool USBGpiTally::configureForSwitchers() { return m_tally && m_tally->setSwitcherClientConnection(true); }

void USBGpiTally::updateFriendlyName()
{
    if (!m_powered) {
        m_name = tr("Please Connect Power", "The device was plugged in using USB but not the power ");
        return;
    }
    m_name = modelOrFriendlyName(m_productId, readFriendlyName(m_tally));
}
