/*
 * Keeps the list of visible devices in step with the appearances reported to it, and takes a
 * request for a device through to a card or an update. addPotentialDevice and
 * removePotentialDevice look for a visible device with the same id and pass on to the matching
 * handler. showDevice and updateDevice lead into each other: a pending update can go first, and
 * onFirmwareUpdateFinish may return to showDevice with the firmware check off. Device pointers
 * from callers are looked up in m_devices before use, and m_controller holds the current update
 * run.
 */
#include "KavoFamily.h"

#include "BonjourConnectionManager.h"
#include "FirmwareUpdateController.h"
#include "KavoProductCard.h"
#include "KavoVisibleDevice.h"

namespace {

QString row(const QString& label, const QString& value)
{
    // Pads the label to 20 characters: "Time" gets 16 spaces and "Hardware Revision" gets 3, while
    // a label of 20 or more gets none.
    const int pad = label.size() < 20 ? 20 - label.size() : 0;
    return QStringLiteral("\t%1:%2%3\n").arg(label, QString(pad, QLatin1Char(' ')), value);
}

QString hex16(unsigned value)
{
    // Keeps the low 16 bits and fills to four digits, so 0x2A prints as 0x002a.
    return QStringLiteral("0x%1").arg(value & 0xffffu, 4, 16, QLatin1Char('0'));
}

// Used as the shared pointer's deleter. The last reference can be dropped in a slot called by the
// controller's own signal, so deletion has to wait until control is back in the event loop.
void deleteLaterController(FirmwareUpdateController* controller)
{
    if (controller)
        controller->deleteLater();
}

} // namespace

KavoFamily::KavoFamily(QString name, QSet<QString> const& serviceTypes, QMainWindow* mainWindow)
    : Family(mainWindow), m_name(std::move(name)), m_serviceTypes(serviceTypes)
{
    registerConnectionStateMetaType();
}

KavoFamily::~KavoFamily() = default;

void KavoFamily::addConnectionManager(std::shared_ptr<ConnectionManager> const& manager)
{
    // Null is dropped here, which lets the loops over m_managers call each entry without a test.
    if (manager)
        m_managers.push_back(manager);
}

void KavoFamily::init()
{
    // Starts only the managers added so far; one added later is not started by this class.
    for (const auto& manager : m_managers)
        manager->init();
}

template <typename Call>
bool KavoFamily::offerToNetworkManagers(Call&& call)
{
    // A copy: a manager's answer may add or drop devices, never managers, but stay safe.
    const auto managers = m_managers;
    // Managers are asked in the order they were added, and the first to answer true ends the
    // search, so later ones do not see the event. Managers of another kind are passed over.
    for (const auto& manager : managers) {
        auto* network = dynamic_cast<BonjourConnectionManager*>(manager.get());
        if (network && call(*network))
            return true;
    }
    return false;
}

bool KavoFamily::handlesBonjourArrival(BonjourInfo const& info)
{
    return offerToNetworkManagers([&](BonjourConnectionManager& m) { return m.onBonjourDeviceAdded(info); });
}

bool KavoFamily::handlesBonjourRemoval(BonjourInfo const& info)
{
    return offerToNetworkManagers([&](BonjourConnectionManager& m) { return m.onBonjourDeviceRemoved(info); });
}

bool KavoFamily::handlesBonjourUpdate(BonjourInfo const& info)
{
    return offerToNetworkManagers([&](BonjourConnectionManager& m) { return m.onBonjourDeviceUpdated(info); });
}

bool KavoFamily::handlesBonjourResolved(BonjourInfo const& info, bool resolved, QString hostName, QString address,
                                        int port)
{
    const std::string host = hostName.toStdString();
    const std::string addr = address.toStdString();
    return offerToNetworkManagers(
        [&](BonjourConnectionManager& m) { return m.onBonjourDeviceResolved(info, resolved, host, addr, port); });
}

std::shared_ptr<KavoVisibleDevice> KavoFamily::lookupDevice(VisibleDevice* device) const
{
    if (!device)
        return nullptr;
    // The argument is compared by address and not dereferenced, so asking about a device that has
    // already been dropped is allowed. The shared pointer returned keeps a found device alive
    // while the caller works with it.
    for (const auto& visible : m_devices) {
        if (static_cast<VisibleDevice*>(visible.get()) == device)
            return visible;
    }
    return nullptr;
}

std::shared_ptr<KavoVisibleDevice> KavoFamily::lookupDevice(PotentialDevice* device) const
{
    if (!device)
        return nullptr;
    // The appearance's serial number is matched against the visible device's unique id; this is
    // what joins a USB and a network appearance of one unit.
    const QString id = device->getSerialNumber();
    for (const auto& visible : m_devices) {
        if (visible->uniqueId() == id)
            return visible;
    }
    return nullptr;
}

void KavoFamily::addPotentialDevice(std::shared_ptr<PotentialDevice> const& device)
{
    if (!device)
        return;
    if (const auto visible = lookupDevice(device.get()))
        handlePotentialDeviceAddition(visible, device);
    else
        handlePotentialDeviceArrival(device);
    // Runs after the handler, so by then the appearance has been passed to its visible device and
    // any arrival has been announced.
    device->performTasksOnDiscovery();
}

void KavoFamily::removePotentialDevice(std::shared_ptr<PotentialDevice> const& device)
{
    if (!device)
        return;
    // An appearance whose id matches no visible device is ignored.
    if (const auto visible = lookupDevice(device.get()))
        handlePotentialDeviceRemoval(visible, device);
}

void KavoFamily::handlePotentialDeviceAddition(std::shared_ptr<KavoVisibleDevice> const& visible,
                                               std::shared_ptr<PotentialDevice> const& device)
{
    // This runs before the addition, so the newcomer is not compared with itself. A match only
    // logs one warning; the device is added either way.
    for (const auto& present : visible->potentialDevices()) {
        if (present->getConnectionType() == ConnectionType::Ethernet &&
            device->getConnectionType() == ConnectionType::Ethernet) {
            // Nothing proves the two announcements are one unit: the id is only what they claim.
            qWarning("KavoFamily: two network appearances claim unique id %s", qUtf8Printable(visible->uniqueId()));
            break;
        }
    }
    visible->addPotentialDevice(device);
}

void KavoFamily::handlePotentialDeviceRemoval(std::shared_ptr<KavoVisibleDevice> const& visible,
                                              std::shared_ptr<PotentialDevice> const& device)
{
    visible->removePotentialDevice(device);
    // A unit seen over both USB and network stays listed when one of them goes, as long as the
    // visible device still has a current appearance.
    if (!visible->currentPotentialDevice()) {
        // Announced before the list lets go of it, so a listener can still look the device up.
        emit deviceRemoved(visible.get());
        m_devices.remove(visible);
    }
}

void KavoFamily::handlePotentialDeviceArrival(std::shared_ptr<PotentialDevice> const& device)
{
    auto visible = std::make_shared<KavoVisibleDevice>(this, device);
    // Listed before the signal, because a listener that calls showDevice at once needs the lookup
    // to succeed.
    m_devices.push_back(visible);
    emit deviceArrived(visible.get());
}

void KavoFamily::showDevice(VisibleDevice* device) { showDevice(device, true); }

// A direct request starts without a question and counts as required, so the device is not opened
// when the dialog closes.
void KavoFamily::updateDevice(VisibleDevice* device) { updateDevice(device, false, true); }

void KavoFamily::showControlApp(VisibleDevice* device)
{
    if (const auto visible = lookupDevice(device))
        visible->showControlApp();
}

void KavoFamily::showDevice(VisibleDevice* device, bool checkFirmware)
{
    const auto visible = lookupDevice(device);
    if (!visible)
        return;
    const auto current = visible->currentPotentialDevice();
    // The update comes first only when the current appearance asks for that and newer firmware is
    // available. Declining an optional one comes back through onFirmwareUpdateFinish and opens the
    // card after all.
    if (checkFirmware && current && current->updateFirmwareBeforeConnecting() && visible->firmwareUpdateAvailable()) {
        updateDevice(device, true, visible->firmwareUpdateRequired());
        return;
    }
    auto* card = new KavoProductCard(visible.get(), mainWindow());
    // The raw pointer is looked up again in updateDevice, so a request from a card whose device
    // has left the list does nothing. Passing true for required keeps a second card from opening
    // afterwards.
    connect(card, &KavoProductCard::firmwareUpdateRequested, this,
            [this, device](bool confirm) { updateDevice(device, confirm, true); });
    card->show();
    card->raise();
}

void KavoFamily::updateDevice(VisibleDevice* device, bool askFirst, bool required)
{
    const auto visible = lookupDevice(device);
    if (!visible)
        return;
    // With null the controller builds its own dialog, which is deleted on closing; a dialog
    // supplied by an override does not get that attribute here.
    FirmwareUpdateDialog* dialog = createFirmwareUpdateDialog(visible.get());
    auto* controller = dialog ? new FirmwareUpdateController(dialog, visible) : new FirmwareUpdateController(mainWindow(), visible);
    // Replacing the pointer lets go of a controller from an earlier run, which is then deleted
    // later if nobody else holds it.
    m_controller = QSharedPointer<FirmwareUpdateController>(controller, deleteLaterController);
    // Connected before the start, since a run without a question can emit its result inside
    // updateFirmware when no updater is available.
    connect(m_controller.data(), &FirmwareUpdateController::firmwareUpdated, this, &KavoFamily::onFirmwareUpdateFinish);
    m_controller->updateFirmware(askFirst, required);
}

void KavoFamily::onFirmwareUpdateFinish(bool success)
{
    auto* controller = qobject_cast<FirmwareUpdateController*>(sender());
    // Called directly, this slot has no sender; then, as with a sender that is not the held
    // controller, the held one is used, which may itself be null.
    if (!controller || controller != m_controller.data())
        controller = m_controller.data();
    // The device is taken from the controller before the reset gives the controller up.
    const std::shared_ptr<KavoVisibleDevice> visible = controller ? controller->visibleDevice() : nullptr;
    // Cleared before the card opens, so an update started from there finds no finished run in its
    // place.
    m_controller.reset();
    // The unit may have left meanwhile: only a device still in the list is opened.
    if (success && visible && lookupDevice(static_cast<VisibleDevice*>(visible.get())))
        showDevice(visible.get(), false);
}

QString KavoFamily::getBuildInfo() const
{
    QString text = QStringLiteral("** Plugin Build information\n\n");
    text += row(QStringLiteral("Time"), m_buildInfo.buildTime);
    text += row(QStringLiteral("RC Tag"), QStringLiteral("%1%2").arg(m_buildInfo.version, m_buildInfo.buildTag));
    text += row(QStringLiteral("Revision"), m_buildInfo.sourceRevision);
    text += QStringLiteral("\n");
    text += QStringLiteral("** Discovered Devices:\n\n");
    for (const auto& visible : m_devices) {
        // A device without a current appearance has nothing to report and is left out.
        const auto device = visible->currentPotentialDevice();
        if (!device)
            continue;
        const auto info = device->getModelInfo();
        text += QStringLiteral("\t%1\n").arg(info ? info->name : QString());
        text += row(QStringLiteral("Device Name"), device->getDeviceName());
        text += row(QStringLiteral("Unique ID"), device->getSerialNumber());
        text += row(QStringLiteral("Product Id"), hex16(device->getProductId()));
        text += row(QStringLiteral("Hardware Revision"), hex16(device->getHardwareVersion()));
        text += row(QStringLiteral("Firmware Build"), device->getBuildIdentifier());
        text += row(QStringLiteral("Release Version"), device->getReleaseVersion());
        text += row(QStringLiteral("Connection Type"), connectionTypeText(device->getConnectionType()));
        text += QStringLiteral("\n");
    }
    text += QStringLiteral("** Available Firmware:\n\n");
    // Unlike the device section, this one lists the products each manager knows, whether or not a
    // unit is connected. The map key is the product id.
    for (const auto& manager : m_managers) {
        text += QStringLiteral("%1 Supported Devices:\n\n").arg(manager->getName());
        for (const auto& product : manager->getProducts()) {
            text += QStringLiteral("\t%1\n").arg(product.second.name);
            text += row(QStringLiteral("Product Id"), hex16(product.first));
            text += row(QStringLiteral("Hardware Revision"), hex16(product.second.hardwareRevision));
            text += row(QStringLiteral("Firmware Build"), product.second.buildIdentifier);
            text += row(QStringLiteral("Release Version"), product.second.releaseVersion);
            text += QStringLiteral("\n");
        }
    }
    return text;
}
