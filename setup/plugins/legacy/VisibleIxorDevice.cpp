#include "VisibleIxor.h"

#include "HighDpiPixmap.h"
#include "IxorBonjourConnection.h"
#include "IxorUSBConnection.h"
#include "NetworkFirmwareUpdater.h"
#include "USBIxor.h"

namespace {

QString textValue(BonjourInfo const& record, const char* key)
{
    return QString::fromStdString(record.textValue(key));
}

QString uniqueIdOf(BonjourInfo const& record) { return textValue(record, "unique id"); }

} // namespace

VisibleIxor::VisibleIxor(BonjourInfo const& record, Family* family)
    : VisibleDevice(family)
    , m_uniqueId(uniqueIdOf(record))
    , m_firstServiceName(QString::fromStdString(record.name))
{
    addBonjourDevice(record);
}

VisibleIxor::VisibleIxor(USBIxor* unit, Family* family) : VisibleDevice(family)
{
    if (unit)
        m_uniqueId = unit->macAddress();
    takeUsb(unit);
    emit updateDeviceInfoSignal(this);
}

VisibleIxor::~VisibleIxor() = default;

void VisibleIxor::takeUsb(USBIxor* unit)
{
    QObject::disconnect(m_usbSignal);
    m_hasUsb = unit != nullptr;
    m_usb = unit;
    if (!unit)
        return;
    m_usbSignal = connect(unit, &USBIxor::updateDeviceInfoSignal, this, &VisibleIxor::onUpdateDeviceInfoUSB);
    m_productId = unit->productId();
    m_deviceVersion = unit->deviceVersion();
    setModel(m_productId);
}

void VisibleIxor::addBonjourDevice(BonjourInfo const& record)
{
    m_record = record;
    m_productId = modelForName(textValue(record, "name"));
    if (m_deviceVersion == 256) {
        bool ok = false;
        const QString text = textValue(record, "device version");
        const uint value = text.toUInt(&ok, 10);
        if (!text.isEmpty() && ok && value <= 0xffff)
            m_deviceVersion = uint16_t(value);
    }
    setModel(m_productId);
    m_hasNetwork = true;
    emit updateDeviceInfoSignal(this);
}

void VisibleIxor::updateBonjourInfo(BonjourInfo const& record)
{
    if (!m_hasNetwork)
        return;
    m_record = record;
    m_productId = modelForName(textValue(record, "name"));
    setModel(m_productId);
}

void VisibleIxor::removeBonjourDevice()
{
    m_hasNetwork = false;
    emit updateDeviceInfoSignal(this);
}

void VisibleIxor::addUsbDevice(USBIxor* unit)
{
    takeUsb(unit);
    emit updateDeviceInfoSignal(this);
}

void VisibleIxor::removeUsbDevice()
{
    m_hasUsb = false;
    emit updateDeviceInfoSignal(this);
}

void VisibleIxor::onUpdateDeviceInfoUSB(USBIxor* unit)
{
    if (!unit || unit != m_usb || !m_hasUsb)
        return;
    m_uniqueId = unit->macAddress();
    emit updateDeviceInfoSignal(this);
}

void VisibleIxor::mergeIxorDevice(VisibleIxor* other)
{
    if (!other || other == this)
        return;
    if (other->m_hasUsb && !other->m_hasNetwork) {
        if (other->m_usb)
            takeUsb(other->m_usb);
    } else if (other->m_hasNetwork && !other->m_hasUsb) {
        m_record = other->m_record;
        m_hasNetwork = true;
    }
}

void VisibleIxor::updateProductId()
{
    if (!getUsbDevice())
        return;
    m_usb->updateProductId();
    m_productId = m_usb->productId();
    setModel(m_productId);
}

bool VisibleIxor::matches(BonjourInfo const& record) const
{
    return !m_uniqueId.isEmpty() && uniqueIdOf(record) == m_uniqueId;
}

bool VisibleIxor::matches(USBIxor* unit) const
{
    return unit && !m_uniqueId.isEmpty() && unit->macAddress() == m_uniqueId;
}

bool VisibleIxor::matches(Vyn::IxorUSBImpl::IDevice* device) const
{
    return getUsbDevice() && m_usb->matches(device);
}

bool VisibleIxor::matchesInfoName(const QString& name) const
{
    return m_hasNetwork && name == QString::fromStdString(m_record.name);
}

IxorConnection* VisibleIxor::createDefaultConnection(bool retry)
{
    if (getUsbDevice())
        return m_usb->createConnection();
    if (m_hasNetwork)
        return createNetworkConnection(retry, nullptr);
    return nullptr;
}

IxorConnection* VisibleIxor::createUSBConnection()
{
    return getUsbDevice() ? m_usb->createConnection() : nullptr;
}

namespace {
uint16_t g_updatePort = 0;
}

void VisibleIxor::setNetworkUpdatePortForTesting(uint16_t port) { g_updatePort = port; }

IxorConnection* VisibleIxor::createNetworkConnection(bool retry, VisibleNetworkFirmwareUpdater* updater)
{
    VisibleNetworkFirmwareUpdater* own = nullptr;
    if (!updater && g_updatePort) {
        own = new VisibleNetworkFirmwareUpdater(m_productId, m_deviceVersion, nullptr);
        own->updater().controller().connection().setPort(g_updatePort);
        updater = own;
    }
    auto* connection = new IxorBonjourConnection(m_productId, this, retry, updater);
    if (own)
        own->setParent(connection);
    return connection;
}

bool VisibleIxor::isReady() const { return getUsbDevice() ? m_usb->isDeviceReady() : true; }
bool VisibleIxor::isPowered() const { return getUsbDevice() ? m_usb->isPowered() : true; }
bool VisibleIxor::isBricked() const { return getUsbDevice() && m_usb->isBricked(); }
bool VisibleIxor::isRebooting() const { return getUsbDevice() && m_usb->isRebooting(); }
bool VisibleIxor::isConfiguredForSwitchers() const
{
    return getUsbDevice() ? m_usb->isConfiguredForSwitchers() : true;
}
bool VisibleIxor::isFileSystemCompatible() const { return getUsbDevice() ? m_usb->isFileSystemCompatible() : true; }
bool VisibleIxor::configureForSwitchers() { return getUsbDevice() && m_usb->configureForSwitchers(); }
bool VisibleIxor::prepareForUpdate(bool& reconnect) { return getUsbDevice() && m_usb->prepareForUpdate(reconnect); }

void VisibleIxor::setFirmwareUpdateCompleted()
{
    if (getUsbDevice())
        m_usb->setFirmwareUpdateCompleted();
}

void VisibleIxor::updateDeviceInfo()
{
    if (getUsbDevice())
        m_usb->updateDeviceInfo();
    else
        emit updateDeviceInfoSignal(this);
}

VisibleUSBFirmwareUpdater* VisibleIxor::getUsbFirmwareUpdater() const
{
    return getUsbDevice() ? m_usb->firmwareUpdater() : nullptr;
}

bool VisibleIxor::canRebootDuringUsbUpdate() const { return getUsbDevice() && m_usb->canRebootDuringUsbUpdate(); }
bool VisibleIxor::mustBeRebootedAfterUsbUpdate() const
{
    return getUsbDevice() && m_usb->mustBeRebootedAfterUpdate();
}
bool VisibleIxor::zynqUsbConnectedToXmega() const
{
    return getUsbDevice() && m_usb->hasZynqUsb() && !m_usb->isConnectedToZynqUsb();
}

void VisibleIxor::setModel(uint16_t productId)
{
    m_productId = productId;
    m_category = categoryForModel(productId);
    m_modelName = nameForModel(productId);
    const QString image = imageForModel(productId);
    if (image.isEmpty()) {
        m_image = QPixmap();
        m_thumb = QPixmap();
        return;
    }
    // The table names resources in full (":/legacy/...").
    const QString path = image.startsWith(QLatin1String(":/")) ? image : QStringLiteral(":/") + image;
    m_image = GetHighDpiPixmapIfRequired(path);
    m_thumb = GetHighDpiPixmapIfRequired(path + QStringLiteral("Thumb"));
}

bool VisibleIxor::mustBeRebootedAfterNetworkUpdate() const
{
    return m_hasNetwork && mustBeRebootedAfterNetworkUpdate(m_productId);
}

void VisibleIxor::takeReportedRelease(const QString& release)
{
    if (!m_hasNetwork || release.isEmpty() || release == getCPUFirmwareVersionStr())
        return;
    m_record.text["release version"] = release.toStdString();
    emit updateDeviceInfoSignal(this);
}

QString VisibleIxor::getCPUFirmwareVersionStr() const
{
    return m_hasNetwork ? textValue(m_record, "release version") : QString();
}

QString VisibleIxor::deviceName() const
{
    if (getUsbDevice())
        return m_usb->name();
    if (m_hasNetwork)
        return QString::fromStdString(m_record.name);
    return m_firstServiceName;
}

QPixmap VisibleIxor::connectionIcon(const char* both, const char* usb, const char* network) const
{
    const char* path = m_hasUsb && m_hasNetwork ? both : m_hasUsb ? usb : m_hasNetwork ? network : nullptr;
    return path ? GetHighDpiPixmapIfRequired(QString::fromLatin1(path)) : QPixmap();
}

QPixmap VisibleIxor::launcherConnectionIcon() const
{
    return connectionIcon(":/Launcher_Connection_Both", ":/Launcher_Connection_USB", ":/Launcher_Connection_Network");
}

QPixmap VisibleIxor::cardConnectionIcon() const
{
    return connectionIcon(":/Card_Connection_Both", ":/Card_Connection_USB", ":/Card_Connection_Network");
}

bool VisibleIxor::hasControlApp() const { return m_category == Switcher && m_hasNetwork; }

QPixmap VisibleIxor::controlAppIcon() const
{
    return m_category == Switcher ? GetHighDpiPixmapIfRequired(QStringLiteral(":/legacy/IxorControl")) : QPixmap();
}

QPixmap VisibleIxor::controlAppIconHover() const
{
    return m_category == Switcher ? GetHighDpiPixmapIfRequired(QStringLiteral(":/legacy/IxorControlHover")) : QPixmap();
}
