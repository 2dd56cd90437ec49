#include "USBConnectionController.h"

#include "AtmelDevices.h"
#include "IxorFamily.h"
#include "PanelXmega.h"
#include "SwitcherPlexa.h"
#include "SwitcherStreamingXmega.h"
#include "SwitcherUSBNotifier.h"
#include "SwitcherXmega.h"
#include "USBIxor.h"
#include "VisibleIxor.h"


using namespace Vyn::IxorUSBImpl;

UsbNotifierSources UsbNotifierSources::deviceAccessLayer()
{
    UsbNotifierSources s;
    s.panel = [] { return static_cast<IPanelNotifier*>(getPanelNotifier()); };
    s.panelXmega = [] { return static_cast<IPanelNotifier*>(getPanelXmegaUSBNotifier()); };
    s.switcherUsb = [] { return static_cast<ISwitcherNotifier*>(getSwitcherUSBNotifier()); };
    s.switcherXmega = [] { return getSwitcherXmegaUSBNotifier(); };
    s.switcherStreamingXmega = [] { return getSwitcherStreamingXmegaUSBNotifier(); };
    s.switcherPlexa = [] { return static_cast<ISwitcherNotifier*>(getSwitcherPlexaAPINotifier()); };
    s.gpiTally = [] { return static_cast<IGPITallyNotifier*>(getGPITallyNotifier()); };
    return s;
}

// ---- UsbDevice ----

UsbDevice::UsbDevice(USBIxor* unit, IxorFamily* family, const UsbDeviceTimings& timings)
    : m_unit(unit), m_family(family)
{
    m_waitBeforeAnnouncing.setSingleShot(true);
    m_waitBeforeAnnouncing.setInterval(timings.waitBeforeAnnouncing);
    m_checkReady.setSingleShot(true);
    m_checkReady.setInterval(timings.checkReady);
    m_readyPoll.setInterval(timings.readyPoll);
    m_powerPoll.setInterval(timings.powerPoll);
    connect(&m_waitBeforeAnnouncing, &QTimer::timeout, this, &UsbDevice::onWaitBeforeAnnouncingTimeout);
    connect(&m_checkReady, &QTimer::timeout, this, &UsbDevice::onCheckReadyTimeout);
    connect(&m_readyPoll, &QTimer::timeout, this, &UsbDevice::onUsbDevicePollingForReady);

    if (m_unit->hasZynqUsb() && (!m_unit->hasStreaming() || m_unit->isInRecoveryMode())) {
        // Reached through its processor's port: nothing to wait for.
        if (!m_unit->makeReady())
            m_unit->declareBricked();
        if (m_family)
            m_family->addUSBDevice(m_unit);
        return;
    }
    if (m_unit->canPowerStatusChange())
        watchPower();
    m_waitBeforeAnnouncing.start();
}

UsbDevice::~UsbDevice()
{
    m_waitBeforeAnnouncing.stop();
    m_checkReady.stop();
    m_readyPoll.stop();
    m_powerPoll.stop();
    if (m_family)
        m_family->removeUSBDevice(m_unit);
    delete m_unit;
}

void UsbDevice::watchPower()
{
    connect(&m_powerPoll, &QTimer::timeout, this, &UsbDevice::onUsbDevicePollingForPower, Qt::UniqueConnection);
    m_powerPoll.start();
}

bool UsbDevice::matches(IDevice* device) const { return device && m_unit->matches(device); }

void UsbDevice::startReadyTimer()
{
    m_readyPoll.start();
    m_checkReady.start();
}

void UsbDevice::onWaitBeforeAnnouncingTimeout()
{
    if (!m_unit->makeReady()) {
        m_handledAsPowered = true;
        startReadyTimer();
    }
    if (m_family)
        m_family->addUSBDevice(m_unit);
}

void UsbDevice::onUsbDevicePollingForReady()
{
    if (m_unit->makeReady()) {
        m_readyPoll.stop();
        m_checkReady.stop();
    }
}

void UsbDevice::onCheckReadyTimeout()
{
    m_readyPoll.stop();
    m_checkReady.stop();
    // Kept under its generic name so that it can still be updated.
    m_unit->declareBricked();
}

void UsbDevice::onUsbDevicePollingForPower()
{
    m_unit->updatePowerStatus();
    const bool powered = m_unit->isPowered();
    if (!powered && m_handledAsPowered) {
        m_readyPoll.stop();
        m_checkReady.stop();
        m_unit->updateDeviceInfo();
        emit deviceUnpowered(m_unit);
        m_handledAsPowered = false;
    } else if (powered && !m_handledAsPowered) {
        m_unit->initDeviceState();
        startReadyTimer();
        m_handledAsPowered = true;
    }
}

// ---- USBConnectionController ----

USBConnectionController::USBConnectionController(IxorFamily* family)
    : QObject(family), m_family(family), m_sources(UsbNotifierSources::deviceAccessLayer())
{
    qRegisterMetaType<Vyn::IxorUSBImpl::ISwitcher*>("Vyn::IxorUSBImpl::ISwitcher*");
    m_driverPoll.setInterval(1000);
    connect(&m_driverPoll, &QTimer::timeout, this, &USBConnectionController::pollExternalUsbDriverNotifier);
    // Direct on the main thread, queued from a driver's thread.
    connect(this, &USBConnectionController::switcherAddedFromCallbackThread, this,
            &USBConnectionController::onSwitcherAddedFromCallbackThread, Qt::AutoConnection);
    connect(this, &USBConnectionController::switcherRemovedFromCallbackThread, this,
            &USBConnectionController::onSwitcherRemovedFromCallbackThread, Qt::AutoConnection);
}

USBConnectionController::~USBConnectionController()
{
    m_driverPoll.stop();
    // Notifiers first, so no call reaches a half-destroyed controller.
    for (IPanelNotifier** n : {&m_panel, &m_panelXmega})
        if (*n)
            (*n)->release(), *n = nullptr;
    for (ISwitcherNotifier** n : {&m_switcherUsb, &m_switcherXmega, &m_switcherStreamingXmega, &m_switcherPlexa})
        if (*n)
            (*n)->release(), *n = nullptr;
    if (m_gpiTally)
        m_gpiTally->release(), m_gpiTally = nullptr;
    const QList<UsbDevice*> devices = m_devices;
    m_devices.clear();
    qDeleteAll(devices);
}

void USBConnectionController::init(unsigned long long windowId) { buildNotifier(windowId); }

void USBConnectionController::buildNotifier(unsigned long long)
{
    if (m_panel || m_built)
        return;
    m_built = true;
    const auto take = [](const auto& source) { return source ? source() : nullptr; };
    if ((m_panel = take(m_sources.panel)))
        m_panel->setNotificationsAndBegin(this);
    if ((m_panelXmega = take(m_sources.panelXmega)))
        m_panelXmega->setNotificationsAndBegin(this);
    if ((m_switcherUsb = take(m_sources.switcherUsb)))
        m_switcherUsb->setNotificationsAndBegin(this);
    if ((m_switcherXmega = take(m_sources.switcherXmega)))
        m_switcherXmega->setNotificationsAndBegin(this);
    if ((m_switcherStreamingXmega = take(m_sources.switcherStreamingXmega)))
        m_switcherStreamingXmega->setNotificationsAndBegin(this);
    if ((m_switcherPlexa = take(m_sources.switcherPlexa)))
        m_switcherPlexa->setNotificationsAndBegin(this);
    if ((m_gpiTally = take(m_sources.gpiTally)))
        m_gpiTally->setNotificationsAndBegin(this);
    m_driverPoll.start();
}

void USBConnectionController::pollExternalUsbDriverNotifier()
{
    if (m_switcherPlexa)
        m_switcherPlexa->pollForDevices();
}

UsbDevice* USBConnectionController::find(IDevice* device) const
{
    for (UsbDevice* d : m_devices)
        if (d->matches(device))
            return d;
    return nullptr;
}

void USBConnectionController::add(USBIxor* unit, bool gpiTally)
{
    auto* device = new UsbDevice(unit, m_family, m_timings);
    m_devices.append(device);
    if (gpiTally)
        connect(device, &UsbDevice::deviceUnpowered, this, &USBConnectionController::deviceUnpowered);
}

void USBConnectionController::removeMatching(IDevice* device)
{
    if (!device)
        return;
    for (int i = m_devices.size() - 1; i >= 0; --i) {
        if (m_devices[i]->matches(device))
            delete m_devices.takeAt(i);
    }
}

void USBConnectionController::panelAdded(IPanel* device)
{
    if (!device || find(device))
        return;
    add(new USBPanel(device), false);
}

void USBConnectionController::panelRemoved(IPanel* device) { removeMatching(device); }

void USBConnectionController::gpiTallyAdded(IGPITally* device)
{
    if (!device || find(device))
        return;
    add(new USBGpiTally(device), true);
}

void USBConnectionController::gpiTallyRemoved(IGPITally* device) { removeMatching(device); }

void USBConnectionController::switcherAdded(ISwitcher* device)
{
    if (!device)
        return;
    emit switcherAddedFromCallbackThread(device);
    m_arrival.acquire();
}

void USBConnectionController::switcherRequiresUpdate(ISwitcher* device) { switcherAdded(device); }

void USBConnectionController::switcherRemoved(ISwitcher* device)
{
    if (!device)
        return;
    emit switcherRemovedFromCallbackThread(device);
    m_removal.acquire();
}

void USBConnectionController::onSwitcherAddedFromCallbackThread(ISwitcher* device)
{
    if (device && !find(device))
        add(new USBSwitcher(device), false);
    m_arrival.release();
}

void USBConnectionController::onSwitcherRemovedFromCallbackThread(ISwitcher* device)
{
    removeMatching(device);
    m_removal.release();
}

void USBConnectionController::startFirmwareUpdate()
{
    if (m_switcherPlexa)
        m_switcherPlexa->setEnabled(false);
}

void USBConnectionController::endFirmwareUpdate()
{
    if (m_switcherPlexa)
        m_switcherPlexa->setEnabled(true);
}

void USBConnectionController::startReadyTimer(VisibleIxor* device)
{
    if (!device)
        return;
    USBIxor* unit = device->getUsbDevice();
    if (!unit)
        return;
    for (UsbDevice* d : m_devices)
        if (d->matches(unit))
            d->startReadyTimer();
}
