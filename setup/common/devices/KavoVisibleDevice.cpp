/*
 * Presents one device to the user although it may be reachable in several ways, each a
 * PotentialDevice in a list. The entry with the lowest priority number is the current one, and
 * questions about firmware, hardware and mode are passed to it. Adding or removing an entry
 * chooses the current one again where needed, refreshes the cached name and release data, and then
 * announces the change through the family's signal. With no entry left the object lives on and
 * gives neutral answers.
 */
#include "KavoVisibleDevice.h"

#include "ConnectedDevice.h"
#include "DeviceFirmwareUpdater.h"
#include "KavoFamily.h"

// The id, model names and images come from this first device and are not taken again when another
// becomes current. A null device gives an empty id and an empty list.
KavoVisibleDevice::KavoVisibleDevice(KavoFamily* family, std::shared_ptr<PotentialDevice> const& device)
    : QObject(nullptr), VisibleDevice(family), m_uniqueId(device ? device->getSerialNumber() : QString()),
      m_current(device)
{
    if (device) {
        if (const auto info = device->getModelInfo()) {
            m_modelName = info->name;
            m_shortModelName = info->shortName;
            m_modelImage = GetHighDpiPixmapIfRequired(info->imagePath);
            m_modelThumb = GetHighDpiPixmapIfRequired(info->thumbnailPath);
        }
        m_devices.push_back(device);
    }
    updateCachedDeviceInformation();
}

KavoVisibleDevice::~KavoVisibleDevice() = default;

void KavoVisibleDevice::announceChange()
{
    if (Family* family = getFamily())
        emit family->deviceInfoChanged(this);
}

// Without a current device the last values stay, so a device that has just lost its last
// connection keeps its name. A name given through setDeviceName lasts until the next refresh with
// a current device.
void KavoVisibleDevice::updateCachedDeviceInformation()
{
    if (!m_current)
        return;
    m_deviceName = m_current->getDeviceName();
    if (const auto info = m_current->getModelInfo()) {
        m_availableRelease = info->releaseVersion;
        m_availableBuild = info->buildIdentifier;
        m_maxHardwareRevision = info->hardwareRevision;
        m_hasModelInfo = true;
    } else {
        m_hasModelInfo = false;
        m_availableRelease = QStringLiteral("0.0");
        m_availableBuild = QStringLiteral("0.0");
        m_maxHardwareRevision = 0;
    }
}

void KavoVisibleDevice::addPotentialDevice(std::shared_ptr<PotentialDevice> const& device)
{
    if (!device)
        return;
    // The lower number wins, and a tie keeps the present device. With a current priority of 2, a
    // newcomer with 1 takes over; a further one with 1 does not.
    if (!m_current || device->getPriority() < m_current->getPriority()) {
        m_current = device;
        updateCachedDeviceInformation();
    }
    m_devices.push_back(device);
    announceChange();
}

void KavoVisibleDevice::removePotentialDevice(std::shared_ptr<PotentialDevice> const& device)
{
    // Takes out each entry equal to the device, so one that was added twice is gone as well.
    m_devices.remove(device);
    if (device && device == m_current) {
        m_current.reset();
        // Among equal priorities the earliest entry in the list wins. An empty list leaves no
        // current device.
        for (const auto& candidate : m_devices) {
            if (!m_current || candidate->getPriority() < m_current->getPriority())
                m_current = candidate;
        }
        updateCachedDeviceInformation();
    }
    announceChange();
}

void KavoVisibleDevice::setModelImage(QPixmap image)
{
    m_modelImage = std::move(image);
    announceChange();
}

void KavoVisibleDevice::setModelThumb(QPixmap image)
{
    m_modelThumb = std::move(image);
    announceChange();
}

void KavoVisibleDevice::setDeviceName(QString name)
{
    m_deviceName = std::move(name);
    announceChange();
}

void KavoVisibleDevice::setConnectionIconMode(ConnectionIconMode mode)
{
    m_iconMode = mode;
    announceChange();
}

// As a set, two connections of one type count once. A mode other than the two tested gives an
// empty set, and so no icon.
std::set<ConnectionType> KavoVisibleDevice::getIconConnectionTypes() const
{
    std::set<ConnectionType> types;
    if (m_iconMode == AllConnections) {
        for (const auto& device : m_devices)
            types.insert(device->getConnectionType());
    } else if (m_iconMode == CurrentConnection && m_current) {
        types.insert(m_current->getConnectionType());
    }
    return types;
}

// The combined icon needs AllConnections, as CurrentConnection yields one type at most. Types
// other than USB and Ethernet do not affect the choice; with neither present the result is a null
// pixmap.
QPixmap KavoVisibleDevice::connectionIcon(const char* both, const char* network, const char* usb) const
{
    const auto types = getIconConnectionTypes();
    const bool hasUsb = types.count(ConnectionType::USB) > 0;
    const bool hasNetwork = types.count(ConnectionType::Ethernet) > 0;
    if (hasUsb && hasNetwork)
        return GetHighDpiPixmapIfRequired(QString::fromLatin1(both));
    if (hasNetwork)
        return GetHighDpiPixmapIfRequired(QString::fromLatin1(network));
    if (hasUsb)
        return GetHighDpiPixmapIfRequired(QString::fromLatin1(usb));
    return QPixmap();
}

QPixmap KavoVisibleDevice::launcherConnectionIcon() const
{
    return connectionIcon(":/Launcher_Connection_Both", ":/Launcher_Connection_Network", ":/Launcher_Connection_USB");
}

QPixmap KavoVisibleDevice::cardConnectionIcon() const
{
    return connectionIcon(":/Card_Connection_Both", ":/Card_Connection_Network", ":/Card_Connection_USB");
}

bool KavoVisibleDevice::isUsbDevice() const
{
    return m_current && m_current->getConnectionType() == ConnectionType::USB;
}

bool KavoVisibleDevice::firmwareUpdateOnly() const { return m_current && m_current->firmwareUpdateOnly(); }

bool KavoVisibleDevice::isTestMode() const { return m_current && m_current->isTestMode(); }

bool KavoVisibleDevice::firmwareUpdateRequired() const { return m_current && m_current->firmwareUpdateRequired(); }

QString KavoVisibleDevice::currentFirmwareString() const
{
    return m_current ? m_current->getReleaseVersion() : QStringLiteral("0.0");
}

bool KavoVisibleDevice::isCompatibleHardware() const
{
    if (!m_current || !m_current->hardwareVersionKnown())
        return false;
    // The low byte is dropped before comparing. With a maximum of 0x0200, version 0x0203 becomes
    // 0x0200 and is compatible, while 0x0300 is not.
    const uint16_t revision = static_cast<uint16_t>(m_current->getHardwareVersion() & 0xff00u);
    return revision <= m_maxHardwareRevision;
}

// Asks whether the builds match, not which is newer, so an older available build counts as an
// update too. Without model info the answer is no.
bool KavoVisibleDevice::firmwareUpdateAvailable() const
{
    return m_hasModelInfo && isCompatibleHardware() && m_current && !m_current->deviceFirmwareMatches(m_availableBuild);
}

QSharedPointer<DeviceFirmwareUpdater> KavoVisibleDevice::getFirmwareUpdater()
{
    return m_current ? m_current->createFirmwareUpdater(this) : QSharedPointer<DeviceFirmwareUpdater>();
}

QWidget* KavoVisibleDevice::summaryWidget()
{
    return m_current ? m_current->createApplet(this) : nullptr;
}

bool KavoVisibleDevice::hasControlApp() const
{
    return m_controlAppTest ? m_controlAppTest() : false;
}

void KavoVisibleDevice::setControlAppSettings(std::function<bool()> test,
                                              std::function<void(std::shared_ptr<KavoVisibleDevice>)> action)
{
    m_controlAppTest = std::move(test);
    m_controlAppAction = std::move(action);
}

// An action set through setControlAppSettings takes precedence over the device's own app. The test
// function is not asked here; callers use hasControlApp for that.
void KavoVisibleDevice::showControlApp()
{
    if (m_controlAppAction) {
        // Needs this object to be held by a shared_ptr already; otherwise shared_from_this fails.
        m_controlAppAction(shared_from_this());
        return;
    }
    if (m_current)
        m_current->showControlApp();
}

bool KavoVisibleDevice::isListed(std::shared_ptr<PotentialDevice> const& device) const
{
    for (const auto& entry : m_devices) {
        if (entry == device)
            return true;
    }
    return false;
}

std::shared_ptr<ConnectedDevice> KavoVisibleDevice::createConnectedDevice()
{
    return createConnectedDevice(m_current);
}

// Accepts just devices in the list, compared by pointer and not by serial number. A null or
// unlisted device gives null, which also covers the overload above when there is no current
// device.
std::shared_ptr<ConnectedDevice> KavoVisibleDevice::createConnectedDevice(std::shared_ptr<PotentialDevice> const& device)
{
    if (!device || !isListed(device))
        return nullptr;
    return device->createConnectedDevice(this);
}
