#include "IxorFamily.h"

#include "AtmelDevices.h"
#include "ExternalApp.h"
#include "IxorConnection.h"
#include "IxorProductCard.h"
#include "LegacyCardDialogs.h"
#include "USBIxor.h"
#include "VisibleIxor.h"
#include "VynLegacyProducts.h"

#include <QMainWindow>
#include <QTextStream>

namespace LP = Vyn::LegacyProducts;

namespace {

QString uniqueIdOf(BonjourInfo const& record) { return QString::fromStdString(record.textValue("unique id")); }

} // namespace

// ---- stored service records ----

void IxorFamily::BonjourInfoList::add(BonjourInfo const& record)
{
    m_records.push_back(std::make_unique<BonjourInfo>(record));
}

void IxorFamily::BonjourInfoList::remove(BonjourInfo const& record)
{
    for (auto it = m_records.begin(); it != m_records.end(); ++it) {
        if ((*it)->name == record.name) {
            m_records.erase(it);
            return;
        }
    }
}

void IxorFamily::BonjourInfoList::update(BonjourInfo const& record)
{
    for (auto& stored : m_records) {
        if (stored->name == record.name) {
            *stored = record;
            return;
        }
    }
}

BonjourInfo* IxorFamily::BonjourInfoList::findUniqueId(const QString& id)
{
    for (auto& stored : m_records)
        if (uniqueIdOf(*stored) == id)
            return stored.get();
    return nullptr;
}

// ---- family ----

IxorFamily::IxorFamily(QMainWindow* window)
    : Family(window), m_usbController(new USBConnectionController(this)), m_mainWindow(window)
{
    qRegisterMetaType<VisibleIxor*>("VisibleIxor*");
    qRegisterMetaType<USBIxor*>("USBIxor*");
    qRegisterMetaType<QMainWindow*>("QMainWindow*");
    qRegisterMetaType<Legacy::FirmwareUpdateController::UpdateFlags>("Legacy::FirmwareUpdateController::UpdateFlags");
    qRegisterMetaType<FirmwareUpdateController::UpdateFlags>("FirmwareUpdateController::UpdateFlags");
}

IxorFamily::~IxorFamily()
{
    // The launch and update state go first: they point at devices.
    delete m_launchConnection;
    m_launchConnection = nullptr;
    if (m_launchDialog)
        m_launchDialog->deleteLater();
    delete m_updateController;
    m_updateController = nullptr;
    // The controller's units leave the family while it still exists.
    delete m_usbController;
    m_usbController = nullptr;
    qDeleteAll(m_devices);
    m_devices.clear();
}

void IxorFamily::init()
{
    if (!m_usbController)
        return;
    connect(m_usbController, &USBConnectionController::deviceUnpowered, this, &IxorFamily::deviceUnpowered,
            Qt::UniqueConnection);
    m_usbController->init(m_mainWindow ? static_cast<unsigned long long>(m_mainWindow->winId()) : 0);
}

bool IxorFamily::isLegacyService(BonjourInfo const& record, bool checkName)
{
    const std::string cls = record.textValue("class");
    if (cls != "IxorSwitcher" && cls != "IxorPanel" && cls != "VideoControl")
        return false;
    return !checkName || VisibleIxor::modelForName(QString::fromStdString(record.textValue("name"))) != 0;
}

bool IxorFamily::handlesBonjourArrival(BonjourInfo const& record)
{
    if (!isLegacyService(record, true))
        return false;
    m_records.add(record);
    addBonjourDevice(record);
    return true;
}

void IxorFamily::addBonjourDevice(BonjourInfo const& record)
{
    VisibleIxor* device = findDevice(record);
    if (device) {
        device->addBonjourDevice(record);
        emit deviceInfoChanged(device);
    } else {
        device = new VisibleIxor(record, this);
        addDevice(device);
    }
    emit networkDeviceAdded(device);
}

bool IxorFamily::handlesBonjourRemoval(BonjourInfo const& record)
{
    if (!isLegacyService(record, false))
        return false;
    m_records.remove(record);
    VisibleIxor* device = findDevice(record);
    if (!device || !device->matchesInfoName(QString::fromStdString(record.name)))
        return false;
    removeBonjourDevice(device);
    return true;
}

void IxorFamily::removeBonjourDevice(VisibleIxor* device)
{
    const QString id = device->getUniqueId();
    emit networkDeviceRemoved(device);
    if (device == m_launchDevice) {
        delete m_launchConnection;
        m_launchConnection = nullptr;
        m_launchDevice = nullptr;
        // The address never reaches the control program now.
        SharedIpAddress::getInstance()->readAndClearIpAddress();
        if (m_launchDialog)
            m_launchDialog->setStatus(Legacy::LaunchControlAppDialog::NetworkFailure);
    }
    device->removeBonjourDevice();
    if (!device->hasNetwork() && !device->hasUsb())
        forget(device);
    if (!id.isEmpty())
        if (BonjourInfo* other = m_records.findUniqueId(id))
            addBonjourDevice(BonjourInfo(*other));
}

bool IxorFamily::handlesBonjourUpdate(BonjourInfo const& record)
{
    if (!isLegacyService(record, true))
        return false;
    m_records.update(record);
    removeInvalidBonjourDevice(record);
    VisibleIxor* device = findDevice(record);
    if (device && device->matchesInfoName(QString::fromStdString(record.name)))
        device->updateBonjourInfo(record);
    else
        addBonjourDevice(record);
    return true;
}

void IxorFamily::removeInvalidBonjourDevice(BonjourInfo const& record)
{
    const QString name = QString::fromStdString(record.name);
    const QString id = uniqueIdOf(record);
    for (VisibleIxor* device : QList<VisibleIxor*>(m_devices)) {
        if (device->matchesInfoName(name) &&
            QString::fromStdString(device->getBonjourInfo().textValue("unique id")) != id) {
            removeBonjourDevice(device);
            return;
        }
    }
}

void IxorFamily::addUSBDevice(USBIxor* unit)
{
    if (!unit)
        return;
    VisibleIxor* device = findDevice(unit);
    if (device) {
        device->addUsbDevice(unit);
        emit deviceInfoChanged(device);
    } else {
        device = new VisibleIxor(unit, this);
        addDevice(device);
    }
    emit usbDeviceAdded(device);
}

void IxorFamily::removeUSBDevice(USBIxor* unit)
{
    if (!unit)
        return;
    VisibleIxor* device = nullptr;
    for (VisibleIxor* d : m_devices)
        if (d->getUsbDevice() == unit)
            device = d;
    if (!device)
        device = findDevice(unit);
    if (!device)
        return;
    emit usbDeviceRemoved(device);
    device->removeUsbDevice();
    if (!device->hasNetwork() && !device->hasUsb())
        forget(device);
}

void IxorFamily::addDevice(VisibleIxor* device)
{
    if (!device)
        return;
    m_devices.append(device);
    connect(device, &VisibleIxor::updateDeviceInfoSignal, this, &IxorFamily::onUpdateDeviceInfo);
    emit deviceArrived(device);
}

void IxorFamily::removeDevice(VisibleIxor* device)
{
    if (!device || !m_devices.contains(device))
        return;
    forget(device);
}

void IxorFamily::forget(VisibleIxor* device)
{
    m_devices.removeAll(device);
    if (m_launchDevice == device) {
        m_launchDevice = nullptr;
        delete m_launchConnection;
        m_launchConnection = nullptr;
    }
    emit deviceRemoved(device);
    delete device;
}

VisibleIxor* IxorFamily::findDevice(BonjourInfo const& record) const
{
    for (VisibleIxor* d : m_devices)
        if (d->matches(record))
            return d;
    return nullptr;
}

VisibleIxor* IxorFamily::findDevice(USBIxor* unit) const
{
    for (VisibleIxor* d : m_devices)
        if (d->matches(unit))
            return d;
    return nullptr;
}

QList<VisibleIxor*> IxorFamily::findDevicesMatching(const QString& id) const
{
    QList<VisibleIxor*> found;
    if (id.isEmpty())
        return found;
    for (VisibleIxor* d : m_devices)
        if (d->getUniqueId() == id)
            found.append(d);
    return found;
}

void IxorFamily::onUpdateDeviceInfo(VisibleIxor* device)
{
    if (!device || !m_devices.contains(device))
        return;
    const QString id = device->getUniqueId();
    if (!id.isEmpty()) {
        for (VisibleIxor* other : findDevicesMatching(id)) {
            if (other == device)
                continue;
            device->mergeIxorDevice(other);
            emit deviceInfoChanged(device);
            forget(other);
        }
    }
    emit deviceInfoChanged(device);
}

// ---- cards and updates ----

void IxorFamily::openCard(VisibleIxor* device, QMainWindow* window, bool networkRetry)
{
    auto* card = new IxorProductCard(device, this, window ? window : m_mainWindow, networkRetry);
    card->show();
    card->raise();
}

void IxorFamily::showDevice(VisibleDevice* visible)
{
    auto* device = dynamic_cast<VisibleIxor*>(visible);
    if (!device || !m_devices.contains(device))
        return;
    if (!device->isUpdatable()) {
        auto* dialog = new Legacy::IncompatibleDeviceVersionDialog(m_mainWindow, device->categoryName());
        dialog->positionOverMainWindow();
        dialog->show();
        dialog->raise();
        return;
    }
    if ((!device->isReady() && !device->isRebooting()) || !device->isPowered())
        return;
    if (!device->hasUsb() || device->isRebooting()) {
        openCard(device, m_mainWindow, false);
        return;
    }
    if (createUpdater(device, m_mainWindow))
        m_updateController->checkIfUpdateNeeded(FirmwareUpdateController::AskUser);
}

bool IxorFamily::createUpdater(VisibleIxor* device, QMainWindow* window)
{
    if (!device)
        return false;
    if (m_updateController) {
        m_updateController->disconnect(this);
        m_updateController->deleteLater();
    }
    m_updateController = new FirmwareUpdateController(window, device, m_updateTimings);
    FirmwareUpdateController* c = m_updateController;
    connect(c, &FirmwareUpdateController::firmwareUpdated, this, &IxorFamily::onFirmwareUpdated);
    connect(this, &IxorFamily::networkDeviceRemoved, c, &FirmwareUpdateController::onNetworkDeviceRemoved);
    connect(this, &IxorFamily::networkDeviceAdded, c, &FirmwareUpdateController::onNetworkDeviceAdded);
    connect(this, &IxorFamily::usbDeviceAdded, c, &FirmwareUpdateController::onUsbDeviceAdded);
    connect(this, &IxorFamily::usbDeviceRemoved, c, &FirmwareUpdateController::onUsbDeviceRemoved);
    connect(this, &Family::deviceRemoved, c, &FirmwareUpdateController::onDeviceRemoved);
    connect(this, &Family::deviceInfoChanged, c, &FirmwareUpdateController::onDeviceInfoChanged);
    return true;
}

void IxorFamily::onFirmwareUpdateRequested(VisibleIxor* device, QMainWindow* window,
                                           FirmwareUpdateController::UpdateFlags flags)
{
    if (createUpdater(device, window))
        m_updateController->checkIfUpdateNeeded(flags);
}

void IxorFamily::onLanguageUpdateRequested(VisibleIxor* device, QMainWindow* window, QString language)
{
    if (!device)
        return;
    if (device->hasOnDeviceFontRendering()) {
        // Such a unit changes its language over a connection of its own.
        if (m_launchConnection)
            m_launchConnection->setCurrentLanguage(language);
        return;
    }
    if (!createUpdater(device, window))
        return;
    m_updateController->language = language;
    m_updateController->checkIfUpdateNeeded(FirmwareUpdateController::LanguageUpdate);
}

void IxorFamily::onFirmwareUpdated(int result)
{
    FirmwareUpdateController* controller = m_updateController;
    if (!controller)
        return;
    if (m_usbController)
        m_usbController->endFirmwareUpdate();
    VisibleIxor* device = controller->device;
    if (device && !m_devices.contains(device))
        device = nullptr;
    if (device)
        device->updateProductId();

    bool open = false;
    bool networkRetry = false;
    if (device) {
        switch (result) {
        case FirmwareUpdateController::Failed:
        case FirmwareUpdateController::EngineeringPortDone:
            break;
        case FirmwareUpdateController::Declined:
            open = !device->isBricked() && device->isConfiguredForSwitchers();
            break;
        case FirmwareUpdateController::NetworkDone:
            open = !device->mustBeRebootedAfterNetworkUpdate();
            networkRetry = true;
            break;
        case FirmwareUpdateController::UsbDone:
            device->setFirmwareUpdateCompleted();
            if (m_usbController)
                m_usbController->startReadyTimer(device);
            open = !device->mustBeRebootedAfterUsbUpdate() && !(controller->wasBricked && controller->rebootExpected);
            break;
        default:
            open = true;
            break;
        }
    }
    if (open)
        openCard(device, controller->mainWindow, networkRetry);
    controller->disconnect(this);
    controller->deleteLater();
    m_updateController = nullptr;
    m_launchDevice = nullptr;
}

// ---- build information ----

QString IxorFamily::getBuildInfo() const
{
    QString text;
    QTextStream out(&text);
    const auto hex = [](uint32_t value, int digits) {
        return QStringLiteral("0x%1").arg(value, digits, 16, QLatin1Char('0'));
    };
    out << "** Build information\n\n";
    out << "\tTime:     \t" << IXOR_LEGACY_BUILD_TIME << "\n";
    out << "\tRC Tag:   \t" << IXOR_LEGACY_RC_TAG << "\n";
    out << "\tRevision: \t" << IXOR_LEGACY_SOURCE_REVISION << "\n\n";
    out << "** Device information\n";
    for (const LP::Firmware& f : LP::kFirmware) {
        const uint16_t id = f.productId;
        const LP::Model* model = LP::Find(LP::kModels, id);
        const LP::RegisterFirmware* reg = LP::Find(LP::kRegisterFirmware, id);
        const LP::XmegaChecksum* xmega = LP::Find(LP::kXmegaChecksums, id);
        const uint32_t fpga = reg ? reg->fpgaVersion & 0xff : f.releaseId & 0xff;
        const uint32_t cpuVersion = reg ? reg->cpuVersion : 0;
        const uint32_t cpuChecksum = reg ? reg->cpuChecksum : 0;
        out << "\n\t" << (model ? model->displayName : "Unknown") << ":\n";
        const auto line = [&out](const char* label, const QString& value) {
            out << "\t\t" << label << "\t\t" << value << "\n";
        };
        line("Product ID:", hex(id, 4));
        const uint32_t category = model ? model->category : 0;
        if (category == LP::kCategoryGPITally) {
            // The interface's own product data, as the unit is checked against.
            const bool tally = id == Vyn::IxorUSBImpl::kGPITallyProduct.productId;
            line("AVR32 Version:", hex(tally ? Vyn::IxorUSBImpl::kGPITallyProduct.avr32Version : f.releaseVariant, 2));
            line("AVR32 Checksum:", hex(tally ? Vyn::IxorUSBImpl::kGPITallyProduct.avr32Checksum : 0, 8));
        } else if (category == LP::kCategoryPanel && (id == LP::kPanel1 || id == LP::kPanel2)) {
            line("FPGA Version:", hex(fpga, 2));
            line("AVR32 Version:", hex(cpuVersion, 2));
            line("AVR32 Checksum:", hex(cpuChecksum, 8));
        } else if (category == LP::kCategoryPanel && id == 0x6301) {
            line("FPGA Version:", hex(fpga, 2));
            line("CCG3 Version:", hex(f.releaseBuild, 2));
            // No checksum row: nothing is carried to compare with.
            line("XMEGA CRC:", hex(xmega ? xmega->checksum : 0, 8));
            line("Software Checksum:", hex(f.uixHash, 8));
        } else if (category == LP::kCategoryPanel) {
            line("FPGA Version:", hex(fpga, 2));
            line("XMEGA CRC:", hex(xmega ? xmega->checksum : 0, 8));
            line("Software Checksum:", hex(f.uixHash, 8));
        } else {
            line("FPGA Version:", hex(fpga, 2));
            line("CPU Version:", hex(cpuVersion, 2));
            line("CPU Checksum:", hex(cpuChecksum, 8));
            if (xmega)
                line("XMEGA CRC:", hex(xmega->checksum, 8));
        }
    }
    out.flush();
    return text;
}
