/*
 * Polls a USB unit until it is ready, copies its settings into the base's fields and from then on
 * answers the getters from that copy. Writes go straight to the device, and saving then finishes
 * them in a way that depends on the kind: a switcher is polled until it has stored its settings, a
 * panel is simply read again, and a GPI/tally unit restarts its network if network settings were
 * written. A successful save reads the settings again before it reports, so slots see the device's
 * own values. Null device pointers are tolerated and treated as failed reads or writes.
 */
#include "IxorUSBConnection.h"

#include "CommonXmega.h"
#include "SwitcherStreamingXmega.h"
#include "USBIxor.h"

#include <cstring>
#include <string>

using namespace Vyn::IxorUSBImpl;

namespace {

// A template, because switcher, panel and tally interfaces are separate types offering the same
// call. On failure the name is left untouched, so callers can fall back to another one; an empty
// name that was read successfully still counts as success.
template <typename Device>
bool readFriendlyName(Device* device, QString& name)
{
    // One byte more than the device interface's size, so the terminating zero written after the
    // read stays inside the array and strlen has an end even when the name fills the whole buffer.
    char buffer[kFriendlyNameBufferSize + 1];
    std::memset(buffer, 0, sizeof(buffer));
    if (!device || !device->getFriendlyName(buffer))
        return false;
    buffer[kFriendlyNameBufferSize] = 0;
    name = QString::fromUtf8(buffer, static_cast<int>(std::strlen(buffer)));
    return true;
}

// Gives an empty string when there is no device or the read fails, so callers need no check of
// their own.
template <typename Device>
QString deviceNameOf(Device* device)
{
    std::string name;
    return device && device->getDeviceName(name) ? QString::fromStdString(name) : QString();
}

// The width is a minimum, filled with zeros, and longer values are not cut: 0x1a with width 4
// gives 001a, while 0x1a2b with width 2 still gives 1a2b.
QString hex(uint64_t value, int width) { return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')); }

} // namespace

// The timers are only wired here; launchConnection and openConnection start them. The ready check
// is virtual, so a derived class's override is what the timer calls.
IxorUSBConnection::IxorUSBConnection(uint16_t productId, QObject* parent) : IxorConnection(productId, parent)
{
    connect(&m_readyCheckTimer, &QTimer::timeout, this, &IxorUSBConnection::deviceReadyCheck);
    connect(&m_readyTimeoutTimer, &QTimer::timeout, this, &IxorUSBConnection::deviceReadyTimedOut);
    connect(&m_addressRefreshTimer, &QTimer::timeout, this, &IxorUSBConnection::updateDeviceInfo);
}

IxorUSBConnection::~IxorUSBConnection() = default;

// The first check comes one interval after this call, not at once, so the caller still has time to
// connect to the signals.
void IxorUSBConnection::launchConnection()
{
    m_readyCheckTimer.start(m_intervals.readyCheck);
    m_readyTimeoutTimer.start(m_intervals.readyTimeout);
}

// One poll. An absent or unready device just means waiting for the next tick; giving up is left to
// the timeout timer.
void IxorUSBConnection::deviceReadyCheck()
{
    IDevice* device = getUsbDevice();
    if (!device || !device->isDeviceReady())
        return;
    // Both timers stop before opening. Otherwise the next tick would open the connection a second
    // time, or the timeout would report a failure on a unit that is already open.
    m_readyCheckTimer.stop();
    m_readyTimeoutTimer.stop();
    openConnection();
}

void IxorUSBConnection::deviceReadyTimedOut() { emit failedToConnect(); }

// The flag is set and the settings are read before the signal, because slots connected directly
// run inside the emit and may ask for the name or the addresses straight away.
void IxorUSBConnection::openConnection()
{
    m_connected = true;
    getInfoFromDevice();
    emit connectionOpened();
    // With DHCP the address in use can change without any action here, so units that offer it are
    // polled for it from now on.
    if (canAdjustDhcp())
        m_addressRefreshTimer.start(m_intervals.addressRefresh);
}

// The order matters in one place: whether friendly names are enabled must be known before the name
// is read, since the switcher's getDeviceName decides by that stored flag which name to fetch.
void IxorUSBConnection::getInfoFromDevice()
{
    m_networkInfo = getNetworkInfo();
    m_switcherAddress = getSwitcherIpAddress();
    m_friendlyNameEnabled = getFriendlyNameEnabled();
    m_deviceName = getDeviceName();
    m_tallySource = getTallySource();
    m_currentLanguage = getDeviceLanguage();
    m_languages = getDeviceLanguageList();
}

void IxorUSBConnection::updateDeviceInfo()
{
    const NetworkInfo before = m_networkInfo;
    m_networkInfo = getNetworkInfo();
    if (before.currentAddress != m_networkInfo.currentAddress ||
        before.currentSubnetMask != m_networkInfo.currentSubnetMask ||
        before.currentGateway != m_networkInfo.currentGateway)
        emit currentNetworkAddressChanged();
}

// Without a device the answer is false, the same as for outdated firmware.
bool IxorUSBConnection::isFirmwareUpToDate()
{
    IDevice* device = getUsbDevice();
    return device && device->firmwareIsCurrent();
}

bool IxorUSBConnection::isLanguageUpToDate()
{
    IDevice* device = getUsbDevice();
    return device && device->languageIsCurrent();
}

QString IxorUSBConnection::getCPUFirmwareVersionStr()
{
    IDevice* device = getUsbDevice();
    std::string text;
    return device && device->getCPUFirmwareVersionStr(text) ? QString::fromStdString(text) : QString();
}

// The device is asked for its language only after it has confirmed a user-interface image. The
// result is empty if there is none or the read fails.
QString IxorUSBConnection::uixLanguage()
{
    IDevice* device = getUsbDevice();
    std::string code;
    if (!device || !device->hasUix() || !device->getCurrentLanguage(code))
        return QString();
    return QString::fromStdString(code).toLower();
}

// ---- switcher ----

SwitcherUSBConnection::SwitcherUSBConnection(uint16_t productId, USBSwitcher* device, QObject* parent)
    : IxorUSBConnection(productId, parent), m_switcher(device ? device->getUsbDevice() : nullptr),
      m_fileSystemCompatible(device ? device->isFileSystemCompatible() : true)
{
    // These two timers run only between saveSettings and its outcome; whichever slot settles the
    // save stops both, so one save gives one result.
    connect(&m_saveCheckTimer, &QTimer::timeout, this, &SwitcherUSBConnection::saveSettingsCheck);
    m_saveTimeoutTimer.setSingleShot(true);
    connect(&m_saveTimeoutTimer, &QTimer::timeout, this, &SwitcherUSBConnection::saveSettingsTimedOut);
}

// A switcher is read for its static settings only, so dhcp stays false and the current addresses
// stay 0.0.0.0. Reading stops if the address or the mask fails, and what was read up to then is
// kept.
IxorConnection::NetworkInfo SwitcherUSBConnection::getNetworkInfo()
{
    NetworkInfo info;
    std::string text;
    if (!m_switcher || !m_switcher->getStaticIpAddress(text))
        return info;
    info.staticAddress = QString::fromStdString(text);
    if (!m_switcher->getStaticSubnetMask(text))
        return info;
    info.staticSubnetMask = QString::fromStdString(text);
    if (m_switcher->getStaticGateway(text))
        info.staticGateway = QString::fromStdString(text);
    return info;
}

// The friendly name wins when it is enabled and readable; otherwise the device's own name is used.
QString SwitcherUSBConnection::getDeviceName()
{
    QString friendly;
    if (canUpdateDeviceName() && readFriendlyName(m_switcher, friendly))
        return friendly;
    return deviceNameOf(m_switcher);
}

bool SwitcherUSBConnection::getFriendlyNameEnabled() { return m_switcher && m_switcher->isFriendlyNameEnabled(); }

// The name is written between the start and end of a settings update, and the chain stops at the
// first refusal. The network-pending flag is left alone, so renaming by itself does not lead to a
// restart result. The stored name changes with the next read from the device, not here.
bool SwitcherUSBConnection::setDeviceName(const QString& name)
{
    if (!canUpdateDeviceName() || !m_switcher)
        return false;
    // True only when the switcher took every write.
    return m_switcher->startNetworkSettingsUpdate() && m_switcher->setFriendlyName(name.toUtf8().constData()) &&
           m_switcher->endNetworkSettingsUpdate();
}

// Sends the static address, mask and gateway in one update; the dhcp flag and the current
// addresses in info are ignored.
bool SwitcherUSBConnection::setNetworkInfo(const NetworkInfo& info)
{
    const bool ok = m_switcher && m_switcher->startNetworkSettingsUpdate() &&
                    m_switcher->setStaticIpAddress(info.staticAddress.toStdString()) &&
                    m_switcher->setStaticSubnetMask(info.staticSubnetMask.toStdString()) &&
                    m_switcher->setStaticGateway(info.staticGateway.toStdString()) &&
                    m_switcher->endNetworkSettingsUpdate();
    if (!ok) {
        // The failure is reported here already, so a caller that gets false has had its result
        // without calling saveSettings.
        emit saveSettingsComplete(2);
        return false;
    }
    // Remembered until the save is settled, because it decides whether the result asks for a
    // restart.
    m_settingsPending = true;
    return true;
}

// Starts polling and returns; the setters have already sent the values. Starting a running QTimer
// restarts it, so a second call begins a fresh wait.
void SwitcherUSBConnection::saveSettings()
{
    m_saveCheckTimer.start(m_intervals.saveCheck);
    m_saveTimeoutTimer.start(m_intervals.saveTimeout);
}

// One poll of a running save. A switcher that has not stored its settings yet is asked again at
// the next tick, until the timeout timer ends the wait.
void SwitcherUSBConnection::saveSettingsCheck()
{
    if (!m_switcher || !m_switcher->networkSettingsSaved())
        return;
    m_saveCheckTimer.stop();
    m_saveTimeoutTimer.stop();
    // Read back before the signal, so that slots find what the switcher holds now and not the
    // values from before the save.
    getInfoFromDevice();
    // Worked out before the flag is cleared. New network settings on a switcher that is not a
    // streaming one give 1; the same on a streaming switcher, or a save with only a new name,
    // gives 0.
    const bool restart = m_settingsPending && !isStreamingSwitcher();
    m_settingsPending = false;
    emit saveSettingsComplete(restart ? 1 : 0);
}

// Ends the wait without reading the device, so the getters keep the values from the last
// successful read.
void SwitcherUSBConnection::saveSettingsTimedOut()
{
    m_saveCheckTimer.stop();
    m_saveTimeoutTimer.stop();
    m_settingsPending = false;
    emit saveSettingsComplete(2);
}

// Decided by the class of the device object, not by product id. A null pointer casts to null and
// so gives false.
bool SwitcherUSBConnection::isStreamingSwitcher() const
{
    return dynamic_cast<SwitcherStreamingXmega*>(m_switcher) != nullptr;
}

// With no switcher the answer is true, the cautious one.
bool SwitcherUSBConnection::needsRestartAfterNetworkChanges() const { return !m_switcher || !isStreamingSwitcher(); }

// Builds a report of one line per value, asking the device afresh. A value that cannot be read
// loses its line and the rest still appears; without a switcher the text is empty.
QString SwitcherUSBConnection::deviceEasterEggInfo() const
{
    if (!m_switcher)
        return QString();
    QString text;
    std::string name;
    if (m_switcher->getDeviceName(name))
        text += QStringLiteral("** %1 Information: \n").arg(QString::fromStdString(name));
    QString friendly;
    // This is the flag stored at the last read, not a new question to the device. Before the first
    // read it has its initial value, true.
    if (m_friendlyNameEnabled) {
        if (readFriendlyName(m_switcher, friendly))
            text += QStringLiteral("\t Friendly Name:\t\t%1\n").arg(friendly);
    } else {
        text += QStringLiteral("\t Friendly Name:\t\t%1\n").arg(QStringLiteral("disabled"));
    }
    uint16_t id = 0;
    if (m_switcher->getProductId(id))
        text += QStringLiteral("\t Product Id:\t\t\t0x%1\n").arg(hex(id, 4));
    uint16_t fpga = 0;
    if (m_switcher->getFPGAFirmwareVersion(fpga))
        text += QStringLiteral("\t FPGA Version:\t\t0x%1\n").arg(hex(fpga, 2));
    uint8_t cpu = 0;
    if (m_switcher->getCPUFirmwareVersion(cpu))
        text += QStringLiteral("\t CPU Version:\t\t0x%1\n").arg(hex(cpu, 2));
    uint32_t checksum = 0;
    if (m_switcher->getCPUFirmwareChecksum(checksum))
        text += QStringLiteral("\t CPU Checksum:\t\t0x%1\n").arg(hex(checksum, 8));
    uint8_t compatibility = 0;
    // Printed without leading zeros, unlike the other hex values: 5 appears as 0x5, not 0x05.
    if (m_switcher->getCPUFirmwareFileSystemCompatibilityID(compatibility))
        text += QStringLiteral("\t CPU Filesystem compatibility ID:\t0x%1\n").arg(compatibility, 0, 16);
    // The CRC line needs a CommonXmega that is not connected through Zynq USB; for other switchers
    // the cast gives null and the line is left out.
    if (auto* xmega = dynamic_cast<CommonXmega*>(m_switcher)) {
        uint32_t a = 0, b = 0;
        if (!xmega->isConnectedToZynqUsb() && xmega->getChecksumStatus(a, b))
            text += QStringLiteral("\t XMEGA CRC:\t\t0x%1\n").arg(hex(b, 8));
    }
    return text;
}

// ---- panel ----

PanelUSBConnection::PanelUSBConnection(uint16_t productId, USBPanel* device, QObject* parent)
    : IxorUSBConnection(productId, parent), m_panel(device ? device->getUsbDevice() : nullptr)
{
}

// Panels have no check for an enabled friendly name: it is tried first, and the device's own name
// is the fallback.
QString PanelUSBConnection::getDeviceName()
{
    QString friendly;
    return readFriendlyName(m_panel, friendly) ? friendly : deviceNameOf(m_panel);
}

// Goes to the panel in a single call, without the start and end of an update that the switcher
// needs. The stored name follows when saveSettings reads the panel again.
bool PanelUSBConnection::setDeviceName(const QString& name)
{
    return m_panel && m_panel->setFriendlyName(name.toUtf8().constData());
}

QStringList PanelUSBConnection::getDeviceLanguageList()
{
    QStringList codes;
    uint32_t count = 0;
    if (!m_panel || !m_panel->getUixLanguageCount(count))
        return codes;
    // The count comes from the panel, so the loop is capped at 256 requests whatever number it
    // reports.
    for (uint32_t i = 0; i < count && i < 256; ++i) {
        std::string code;
        if (m_panel->getUixLanguageCode(i, code))
            codes.append(QString::fromStdString(code));
    }
    return codes;
}

// The panel takes a position, not a code, so the code is looked up in the stored list. The
// comparison is case-sensitive, and the list is empty until the settings have been read, so a call
// before opening returns false.
bool PanelUSBConnection::setCurrentLanguage(QString code)
{
    const int index = m_languages.indexOf(code);
    if (index < 0 || !m_panel)
        return false;
    m_panel->setUixLanguageIndex(static_cast<uint32_t>(index));
    return true;
}

// The setters have already written to the panel, so nothing is left to wait for: the settings are
// read back and the result is emitted before this returns.
void PanelUSBConnection::saveSettings()
{
    getInfoFromDevice();
    emit saveSettingsComplete(0);
}

// Same scheme as the switcher's report, but with no line for a disabled friendly name, and the
// firmware values are labelled as software.
QString PanelUSBConnection::deviceEasterEggInfo() const
{
    if (!m_panel)
        return QString();
    QString text;
    std::string name;
    if (m_panel->getDeviceName(name))
        text += QStringLiteral("** %1 Information: \n").arg(QString::fromStdString(name));
    QString friendly;
    if (readFriendlyName(m_panel, friendly))
        text += QStringLiteral("\t Friendly Name:\t%1\n").arg(friendly);
    uint16_t id = 0;
    if (m_panel->getProductId(id))
        text += QStringLiteral("\t Product Id:\t\t0x%1\n").arg(hex(id, 4));
    uint16_t fpga = 0;
    if (m_panel->getFPGAFirmwareVersion(fpga))
        text += QStringLiteral("\t FPGA Version:\t0x%1\n").arg(hex(fpga, 2));
    uint8_t cpu = 0;
    if (m_panel->getCPUFirmwareVersion(cpu))
        text += QStringLiteral("\t Software Version:\t0x%1\n").arg(hex(cpu, 2));
    uint32_t checksum = 0;
    if (m_panel->getCPUFirmwareChecksum(checksum))
        text += QStringLiteral("\t Software Checksum:\t0x%1\n").arg(hex(checksum, 8));
    return text;
}

// ---- GPI/tally ----

GpiTallyUSBConnection::GpiTallyUSBConnection(uint16_t productId, USBGpiTally* device, QObject* parent)
    : IxorUSBConnection(productId, parent), m_tally(device ? device->getUsbDevice() : nullptr)
{
}

// Replaces the base's check because this kind must also be powered before it can be opened. The
// rest must match the base: stop both timers, then open.
void GpiTallyUSBConnection::deviceReadyCheck()
{
    if (!m_tally || !m_tally->isDevicePowered() || !m_tally->isDeviceReady())
        return;
    m_readyCheckTimer.stop();
    m_readyTimeoutTimer.stop();
    openConnection();
}

IxorConnection::NetworkInfo GpiTallyUSBConnection::getNetworkInfo()
{
    NetworkInfo info;
    NetworkMode mode = kNetworkModeStatic;
    std::string text;
    if (!m_tally || !m_tally->getNetworkMode(mode))
        return info;
    info.dhcp = mode == kNetworkModeDhcp;
    // Each address in turn, up to the first the device cannot give.
    const auto take = [&text](QString& field, bool read) {
        // The read is an argument of the call, so it has already filled text when this body runs.
        // That is what lets one string serve all six fields in turn.
        if (read)
            field = QString::fromStdString(text);
        return read;
    };
    take(info.currentAddress, m_tally->getCurrentIpAddress(text))
        && take(info.currentSubnetMask, m_tally->getCurrentSubnetMask(text))
        && take(info.currentGateway, m_tally->getCurrentGateway(text))
        && take(info.staticAddress, m_tally->getStaticIpAddress(text))
        && take(info.staticSubnetMask, m_tally->getStaticSubnetMask(text))
        && take(info.staticGateway, m_tally->getStaticGateway(text));
    return info;
}

QString GpiTallyUSBConnection::getDeviceName()
{
    QString friendly;
    return readFriendlyName(m_tally, friendly) ? friendly : deviceNameOf(m_tally);
}

bool GpiTallyUSBConnection::setDeviceName(const QString& name)
{
    return m_tally && m_tally->setFriendlyName(name.toUtf8().constData());
}

// Only stores the settings in the unit; they are put into effect by the network reset in
// saveSettings.
bool GpiTallyUSBConnection::setNetworkInfo(const NetworkInfo& info)
{
    bool ok = m_tally != nullptr;
    // With DHCP only the mode is sent, so the static addresses in info are not written.
    if (ok && info.dhcp) {
        ok = m_tally->setNetworkMode(kNetworkModeDhcp);
    } else if (ok) {
        ok = m_tally->setNetworkMode(kNetworkModeStatic) && m_tally->setStaticIpAddress(info.staticAddress.toStdString()) &&
             m_tally->setStaticSubnetMask(info.staticSubnetMask.toStdString()) &&
             m_tally->setStaticGateway(info.staticGateway.toStdString());
    }
    if (!ok) {
        emit saveSettingsComplete(2);
        return false;
    }
    // Tells saveSettings that the network has to be reset.
    m_settingsPending = true;
    return true;
}

QString GpiTallyUSBConnection::getSwitcherIpAddress()
{
    std::string text;
    return m_tally && m_tally->getSwitcherIpAddress(text) ? QString::fromStdString(text) : QStringLiteral("0.0.0.0");
}

// Does not mark network settings as pending, so a new switcher address alone causes no network
// reset when saving.
bool GpiTallyUSBConnection::setSwitcherIpAddress(const QString& address)
{
    if (!m_tally || !m_tally->setSwitcherIpAddress(address.toUtf8().toStdString())) {
        emit saveSettingsComplete(2);
        return false;
    }
    return true;
}

// Reads the first of the eight outputs only, which is enough because setTallySource gives the
// others the numbers that follow it. Returns 0 if it cannot be read.
uint8_t GpiTallyUSBConnection::getTallySource()
{
    uint8_t source = 0;
    return m_tally && m_tally->getTallySource(0, source) ? source : 0;
}

// Numbers the eight entries in sequence from the given source: first = 5 writes 5 to entry 0, 6 to
// entry 1 and so on up to 12 for entry 7. It stops at the first refused write, and the entries
// before it keep their new values.
bool GpiTallyUSBConnection::setTallySource(unsigned char first)
{
    if (!m_tally)
        return false;
    for (uint8_t i = 0; i < 8; ++i) {
        if (!m_tally->setTallySource(i, static_cast<uint8_t>(first + i)))
            return false;
    }
    return true;
}

// Finishes within the call, without timers. The network is reset only if setNetworkInfo has
// succeeded since the last save, so changing a name or a tally source does not interrupt it.
void GpiTallyUSBConnection::saveSettings()
{
    if (m_settingsPending && (!m_tally || !m_tally->resetNetwork())) {
        // Dropped on failure too, so a later save does not reset the network for settings that
        // were already reported as failed.
        m_settingsPending = false;
        emit saveSettingsComplete(2);
        return;
    }
    m_settingsPending = false;
    // Comes after the reset and before the signal, so that slots read the refreshed values.
    getInfoFromDevice();
    emit saveSettingsComplete(0);
}

// Asks the unit afresh and skips what it cannot read, like the other reports, but takes version
// and checksum from the AVR32.
QString GpiTallyUSBConnection::deviceEasterEggInfo() const
{
    if (!m_tally)
        return QString();
    QString text;
    std::string name;
    if (m_tally->getDeviceName(name))
        text += QStringLiteral("** %1 Information: \n").arg(QString::fromStdString(name));
    uint16_t id = 0;
    if (m_tally->getProductId(id))
        text += QStringLiteral("\t Product Id:\t\t0x%1\n").arg(hex(id, 4));
    uint8_t version = 0;
    if (m_tally->getAVR32FirmwareVersion(version))
        text += QStringLiteral("\t AVR32 Version:\t0x%1\n").arg(hex(version, 2));
    uint32_t checksum = 0;
    if (m_tally->getAVR32FirmwareChecksum(checksum))
        text += QStringLiteral("\t AVR32 Checksum:\t0x%1\n").arg(hex(checksum, 8));
    return text;
}
