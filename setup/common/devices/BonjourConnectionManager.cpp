/*
 * Turns Bonjour announcements into potential devices and offers them to the family once they can
 * be reached. Announcements of unsupported products are refused first; the rest are kept in
 * m_unresolved while no host is known and in m_resolved afterwards, and only the latter are
 * offered to the family or given to the factories for connections, updaters and applets. Requests
 * for resolution go out as a family signal, and the result comes in through
 * onBonjourDeviceResolved, which either promotes a waiting unit or passes the answer to the
 * device, whose signals drive the connection attempt. Units are matched by lower-cased unique id.
 */
#include "BonjourConnectionManager.h"

#include "ConnectedDevice.h"
#include "DeviceFirmwareUpdater.h"
#include "KavoFamily.h"

#include <QTimer>
#include <QtGlobal>

#include <cctype>

namespace {

QString lowerText(std::string const& text)
{
    return QString::fromStdString(text).toLower();
}

std::string txtValue(BonjourInfo const& info, const char* key)
{
    return info.textValue(key);
}

} // namespace

// ---- parsing -------------------------------------------------------------------------------

uint32_t BonjourConnectionManager::parseHex(std::string const& text, bool* ok)
{
    // Reads the leading hex digits and stops at the first other character: "0x1F" gives 31. The
    // prefix is skipped only when a digit follows it, so a bare "0x" reads as the digit 0. Without
    // any digit the result is 0 and ok is false, which is how a real zero is told apart.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size() &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        i += 2;
    uint32_t value = 0;
    bool any = false;
    for (; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        const uint32_t digit = c <= '9' ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>(c - 'a' + 10);
        value = (value << 4) | digit; // overlong text keeps its low digits
        any = true;
    }
    if (ok)
        *ok = any;
    return any ? value : 0;
}

uint32_t BonjourConnectionManager::parseDecimal(std::string const& text, bool* ok)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    // 64 bits leave room for the next step after clamping, as 0xffffffff * 10 + 9 still fits:
    // "5000000000" ends at 4294967295. A sign is no digit, so "-5" gives 0 with ok false.
    uint64_t value = 0;
    bool any = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        if (value > 0xffffffffu)
            value = 0xffffffffu; // saturates instead of wrapping
        any = true;
    }
    if (ok)
        *ok = any;
    return any ? static_cast<uint32_t>(value) : 0;
}

// ---- BonjourConnectionManager --------------------------------------------------------------

BonjourConnectionManager::BonjourConnectionManager(KavoFamily* family, ProductMap const& products,
                                                   ConnectedDeviceFactory connectedDeviceFactory,
                                                   FirmwareUpdaterFactory firmwareUpdaterFactory,
                                                   PotentialDeviceFactory potentialDeviceFactory,
                                                   AppletFactory appletFactory)
    : QObject(nullptr), ConnectionManager(QStringLiteral("Ethernet"), family, products),
      m_connectedDeviceFactory(std::move(connectedDeviceFactory)),
      m_firmwareUpdaterFactory(std::move(firmwareUpdaterFactory)),
      m_potentialDeviceFactory(std::move(potentialDeviceFactory)), m_appletFactory(std::move(appletFactory))
{
}

BonjourConnectionManager::~BonjourConnectionManager() = default;

std::shared_ptr<BonjourConnectionManager> BonjourConnectionManager::self()
{
    // Empty when no shared_ptr owns this object, as during construction; the callers here then
    // make nothing.
    return std::static_pointer_cast<BonjourConnectionManager>(weak_from_this().lock());
}

unsigned short BonjourConnectionManager::productIdForName(std::string const& name) const
{
    if (name.empty())
        return 0;
    const QString wanted = QString::fromStdString(name);
    for (const auto& product : getProducts()) {
        if (product.second.names.count(wanted))
            return product.first;
    }
    return 0;
}

bool BonjourConnectionManager::supportedDevice(BonjourInfo const& info) const
{
    const auto productId = static_cast<unsigned short>(parseHex(txtValue(info, "product id")) & 0xffffu);
    // A non-zero id decides alone: an unlisted one is refused even if the name is known. Only a
    // missing, unreadable or zero id falls through to the name.
    if (productId != 0)
        return getProducts().count(productId) > 0;
    if (productIdForName(txtValue(info, "name")) != 0)
        return true;
    const std::string name = txtValue(info, "name");
    if (!name.empty()) {
        const QString wanted = QString::fromStdString(name);
        for (const auto& product : getProducts()) {
            if (product.second.names.count(wanted))
                return true; // a model listed under product id 0
        }
    }
    return getProducts().count(0) > 0;
}

std::shared_ptr<BonjourPotentialDevice> BonjourConnectionManager::findExistingDevice(BonjourInfo const& info) const
{
    const QString id = lowerText(txtValue(info, "unique id"));
    for (const auto& device : m_resolved) {
        if (device->getSerialNumber() == id)
            return device;
    }
    return nullptr;
}

std::shared_ptr<BonjourPotentialDevice> BonjourConnectionManager::findUnresolvedDevice(BonjourInfo const& info) const
{
    const QString id = lowerText(txtValue(info, "unique id"));
    for (const auto& device : m_unresolved) {
        if (device->getSerialNumber() == id)
            return device;
    }
    return nullptr;
}

std::shared_ptr<BonjourPotentialDevice> BonjourConnectionManager::findFirstExistingDevice(QString uniqueId) const
{
    // Compared as given, so the caller has to pass the id in lower case, the form the devices
    // store.
    for (const auto& device : m_resolved) {
        if (device->getSerialNumber() == uniqueId)
            return device;
    }
    return nullptr;
}

void BonjourConnectionManager::resolveBonjourDevice(BonjourInfo const& info)
{
    if (KavoFamily* family = getFamily())
        emit family->bonjourResolveRequested(info);
}

bool BonjourConnectionManager::onBonjourDeviceAdded(BonjourInfo const& info)
{
    if (!supportedDevice(info))
        return false;
    // A known unit is refreshed in place, so whoever holds the device object keeps the current
    // one. The result true means the product is supported, not that a device was made.
    if (const auto existing = findExistingDevice(info)) {
        existing->updateBonjourInfo(info);
        return true;
    }
    if (!m_potentialDeviceFactory)
        return true;
    const auto me = self();
    if (!me)
        return true;
    std::shared_ptr<BonjourPotentialDevice> device = m_potentialDeviceFactory(me, info);
    if (!device)
        return true;
    if (findUnresolvedDevice(info))
        qWarning("BonjourConnectionManager: a second network appearance of unit %s", qUtf8Printable(device->getSerialNumber()));
    if (!info.hostName.empty()) {
        // Listed before the family hears of it, because createConnectedDevice finds only entries
        // of m_resolved.
        m_resolved.push_back(device);
        if (KavoFamily* family = getFamily())
            family->addPotentialDevice(device);
    } else {
        m_unresolved.push_back(device);
        resolveBonjourDevice(info);
    }
    return true;
}

bool BonjourConnectionManager::onBonjourDeviceRemoved(BonjourInfo const& info)
{
    if (!supportedDevice(info))
        return false;
    if (const auto unresolved = findUnresolvedDevice(info))
        m_unresolved.remove(unresolved);
    // Only a resolved unit was offered to the family and has to be withdrawn there; the local
    // shared pointer keeps it alive through that call.
    if (const auto resolved = findExistingDevice(info)) {
        m_resolved.remove(resolved);
        if (KavoFamily* family = getFamily())
            family->removePotentialDevice(resolved);
    }
    return true;
}

bool BonjourConnectionManager::onBonjourDeviceUpdated(BonjourInfo const& info)
{
    if (!supportedDevice(info))
        return false;
    if (const auto device = findExistingDevice(info))
        device->updateBonjourInfo(info);
    return true;
}

bool BonjourConnectionManager::onBonjourDeviceResolved(BonjourInfo const& info, bool resolved,
                                                       std::string const& hostName, std::string const& address,
                                                       int port)
{
    if (!supportedDevice(info))
        return false;
    if (const auto device = findUnresolvedDevice(info)) {
        if (resolved) {
            // The answered host and address are not stored in the device; a connection that finds
            // no address in its host asks again through BonjourPotentialDevice::resolve().
            m_unresolved.remove(device);
            m_resolved.push_back(device);
            if (KavoFamily* family = getFamily())
                family->addPotentialDevice(device);
        } else {
            // The argument is only a reference and may be gone when the timer fires, hence the
            // copy. The weak pointer keeps the timer from holding a removed unit alive, and `this`
            // as context cancels it with the manager. The number of attempts is not limited here.
            const BonjourInfo copy = info;
            std::weak_ptr<BonjourPotentialDevice> waiting = device;
            QTimer::singleShot(m_retryMs, this, [this, copy, waiting] {
                // Asked again only while the unit is still announced and waiting.
                const auto alive = waiting.lock();
                for (const auto& entry : m_unresolved) {
                    if (entry == alive) {
                        resolveBonjourDevice(copy);
                        return;
                    }
                }
            });
        }
        return true;
    }
    // A unit already offered gets the answer itself, failures included; its signals let the
    // connected device open a socket or try again.
    if (const auto device = findExistingDevice(info))
        device->updateBonjourResolution(info, resolved, hostName, address, port);
    return true;
}

std::shared_ptr<ConnectedDevice> BonjourConnectionManager::createConnectedDevice(KavoVisibleDevice* visible,
                                                                                 PotentialDevice* device)
{
    if (!visible || !device || !m_connectedDeviceFactory)
        return nullptr;
    for (const auto& entry : m_resolved) {
        // Matched by object, not by id; the factory gets the shared pointer from the list, so what
        // it builds can share ownership. A unit still unresolved gives null.
        if (static_cast<PotentialDevice*>(entry.get()) == device)
            return m_connectedDeviceFactory(visible, entry);
    }
    return nullptr;
}

QSharedPointer<DeviceFirmwareUpdater> BonjourConnectionManager::createFirmwareUpdater(KavoVisibleDevice* visible,
                                                                                      PotentialDevice* device)
{
    if (!visible || !device || !m_firmwareUpdaterFactory)
        return QSharedPointer<DeviceFirmwareUpdater>();
    const auto me = self();
    if (!me)
        return QSharedPointer<DeviceFirmwareUpdater>();
    const QString id = device->getSerialNumber();
    // Matched by serial number, unlike createConnectedDevice, so the updater gets the listed
    // object even if the caller holds another one for the same unit.
    for (const auto& entry : m_resolved) {
        if (entry->getSerialNumber() == id)
            return m_firmwareUpdaterFactory(me, entry);
    }
    return QSharedPointer<DeviceFirmwareUpdater>();
}

QWidget* BonjourConnectionManager::createApplet(KavoVisibleDevice* visible, PotentialDevice* device)
{
    if (!visible || !device || !m_appletFactory)
        return nullptr;
    const QString id = device->getSerialNumber();
    for (const auto& entry : m_resolved) {
        if (entry->getSerialNumber() == id)
            return m_appletFactory(visible, entry);
    }
    return nullptr;
}

// ---- BonjourPotentialDevice ----------------------------------------------------------------

BonjourPotentialDevice::BonjourPotentialDevice(std::shared_ptr<BonjourConnectionManager> const& manager,
                                               BonjourInfo const& info)
    : QObject(nullptr), PotentialDevice(manager), m_manager(manager)
{
    // Lets the list of addresses travel through queued connections, which need the type
    // registered.
    qRegisterMetaType<AddressAndPortPairs>("AddressAndPortPairs");
    updateBonjourInfo(info);
}

BonjourPotentialDevice::~BonjourPotentialDevice() = default;

void BonjourPotentialDevice::updateBonjourInfo(BonjourInfo const& info)
{
    m_deviceName = QString::fromUtf8(info.name.data(), static_cast<int>(info.name.size()));
    m_host = info.hostName;
    m_port = info.port;

    m_productId = static_cast<uint16_t>(BonjourConnectionManager::parseHex(info.textValue("product id")) & 0xffffu);
    // Without a usable id the name in the text record is looked up through the manager; if the
    // manager is gone or the name is unlisted, the id stays 0.
    if (m_productId == 0) {
        const auto manager = m_manager.lock();
        if (manager)
            m_productId = manager->productIdForName(info.textValue("name"));
    }

    // The two keys use different bases: "hw version" 0100 is hexadecimal, 0x100, and "device
    // version" 256 is decimal, the same value. A present but unreadable "hw version" does not fall
    // back to the other key; it leaves 0 marked as not known.
    const std::string hw = info.textValue("hw version");
    bool known = false;
    uint32_t hardware = 0;
    if (!hw.empty())
        hardware = BonjourConnectionManager::parseHex(hw, &known);
    else
        hardware = BonjourConnectionManager::parseDecimal(info.textValue("device version"), &known);
    m_hardwareVersion = static_cast<uint16_t>(hardware & 0xffffu);
    m_hardwareVersionKnown = known;

    m_uniqueId = lowerText(info.textValue("unique id"));
    const std::string internal = info.textValue("internal version");
    m_buildIdentifier = lowerText(!internal.empty() ? internal : info.textValue("sw version"));
    m_releaseVersion = QString::fromStdString(info.textValue("release version"));
    // One record per network interface, the newest replacing the older; resolve() sends one
    // request for each.
    m_records[info.interfaceIndex] = info;
}

void BonjourPotentialDevice::updateBonjourResolution(BonjourInfo const&, bool isResolved, std::string const&,
                                                     std::string const& address, int port)
{
    if (!isResolved) {
        emit failedToResolve();
        return;
    }
    AddressAndPortPairs pairs;
    // The same address is repeated once per known interface: with two records the list holds two
    // equal pairs. The constructor stores the first record, so there is at least one.
    for (size_t i = 0; i < m_records.size(); ++i)
        pairs.emplace_back(address, static_cast<unsigned short>(port));
    emit resolved(pairs);
}

void BonjourPotentialDevice::resolve()
{
    const auto manager = m_manager.lock();
    // No signal follows when the manager is gone, so nobody should count on an answer to each
    // call.
    if (!manager)
        return;
    // A copy: resolving may answer at once and change the records.
    const auto records = m_records;
    for (const auto& record : records)
        manager->resolveBonjourDevice(record.second);
}
