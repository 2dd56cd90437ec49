/*
 * Takes one unit from the request to open it to a settings card, a firmware update or an error
 * message. showDevice() obtains a connection and passes its present state to decide(); later
 * changes reach decide() through the queued connection that hold() makes. m_device and
 * m_stateConnection are set in hold() and cleared in release(), so the two stay a pair. The card
 * makes connection attempts of its own and hands a success to onCardConnected(), which makes that
 * connection the held one before choosing between pages and update.
 */
#include "FerryLinkFamily.h"

#include "BlockProtocolDevice.h"
#include "CommonDialog.h"
#include "ConnectedDevice.h"
#include "FerryLinkConnectedDevice.h"
#include "FerryLinkFirmwareUpdateDialog.h"
#include "FirmwareUpdateController.h"
#include "KavoProductCard.h"
#include "KavoVisibleDevice.h"

#include <QCoreApplication>
#include <QMetaType>

FerryLinkFamily::FerryLinkFamily(QMainWindow* mainWindow)
    : KavoFamily(QStringLiteral("FerryLink"), {QStringLiteral("_vyn_blockcfg._tcp")}, mainWindow)
{
}

FerryLinkFamily::~FerryLinkFamily()
{
    // The check captures a plain this, so it is emptied before the family goes; a card still open
    // would otherwise call into a destroyed object.
    if (m_card)
        m_card->setConnectedCheck({});
    release();
}

void FerryLinkFamily::release()
{
    // Disconnecting a default-constructed handle does nothing, so release() may run with no device
    // held.
    QObject::disconnect(m_stateConnection);
    m_stateConnection = {};
    m_device.reset();
}

void FerryLinkFamily::hold(std::shared_ptr<ConnectedDevice> const& device, bool checkFirmware)
{
    // Holding the same device again keeps the existing connection, along with the checkFirmware
    // value it captured, instead of adding a second one. It also covers an argument that refers to
    // m_device itself, which release() would empty.
    if (device == m_device)
        return;
    release();
    m_device = device;
    if (!m_device)
        return;
    // Queued, so that decide() runs from the event loop and may release the device outside the
    // device's own signal emission.
    m_stateConnection = connect(
        m_device.get(), &ConnectedDevice::connectionStateChanged, this,
        [this, checkFirmware](ConnectionState state) { onConnectionChanged(state, checkFirmware); }, Qt::QueuedConnection);
}

void FerryLinkFamily::showDevice(VisibleDevice* device, bool checkFirmware)
{
    const auto visible = lookupDevice(device);
    if (!visible)
        return;
    // A queued signal copies its arguments through the meta-type system, so the type is registered
    // before hold() connects.
    qRegisterMetaType<ConnectionState>("ConnectionState");
    const auto shown = m_card ? m_card->connectedDevice() : nullptr;
    const bool connecting = shown && !m_card->pagesBuilt() && shown->getConnectionState() != ConnectionState::Connected;
    if (connecting && shown->getVisibleDevice() == visible.get()) {
        // Its card is still trying to connect: it stays the one card of this unit.
        m_card->raise();
        return;
    }
    // The unit is already held: its live connection is used again, with the state it has now.
    if (m_device && m_device->getVisibleDevice() == visible.get()) {
        decide(m_device->getConnectionState(), checkFirmware);
        return;
    }
    release();
    // The former card is not closed here. With both pointers cleared, its later connection check
    // and its destroyed signal no longer match and change nothing in the family.
    m_card = nullptr;
    m_cardObject = nullptr;
    hold(visible->createConnectedDevice(), checkFirmware);
    // A state reached before the signal was connected would go unnoticed, so the present one is
    // read once here.
    if (m_device)
        decide(m_device->getConnectionState(), checkFirmware);
}

// Filters the queued changes. A connection made by the card goes through onCardConnected();
// passing it to decide() as well would end in openCard() and a second card for the same device.
void FerryLinkFamily::onConnectionChanged(ConnectionState state, bool checkFirmware)
{
    // Once the family's card shows the held device, the card reports the connection it made.
    if (state == ConnectionState::Connected && m_card && m_device && m_card->connectedDevice() == m_device)
        return;
    decide(state, checkFirmware);
}

bool FerryLinkFamily::updateWanted(bool checkFirmware) const
{
    // With checkFirmware false the answer is no even when the device reports an update as
    // required.
    if (!checkFirmware || !m_device)
        return false;
    const auto potential = m_device->getPotentialDevice();
    return m_device->getFirmwareUpdateAvailable() || (potential && potential->firmwareUpdateRequired());
}

void FerryLinkFamily::decide(ConnectionState state, bool checkFirmware)
{
    if (!m_device)
        return;
    const bool carded = m_card && m_card->connectedDevice() == m_device;
    if (state == ConnectionState::Connecting) {
        // "Connecting..." at once; the card tries again when this attempt fails.
        if (!carded)
            openCard(checkFirmware);
        return;
    }
    if (state != ConnectionState::Connected && state != ConnectionState::Idle) {
        release();
        return;
    }
    KavoVisibleDevice* visible = m_device->getVisibleDevice();
    const auto potential = m_device->getPotentialDevice();
    const bool required = potential && potential->firmwareUpdateRequired();
    const bool wanted = updateWanted(checkFirmware);
    if (state == ConnectionState::Idle) {
        if (carded)
            m_card->close();
        // No tunnel: a unit that has reported nothing is kept for its update (required in its
        // bootloader), the one way to recover it; otherwise the attempt has failed.
        if (visible && wanted && dynamic_cast<FerryLinkConnectedDevice*>(m_device.get())) {
            // updateDevice() returns silently for another device type, hence the cast in the
            // condition: such a unit gets the message below instead.
            updateDevice(visible, true, required);
            return;
        }
        // Nothing can be opened (after Continue in the update dialog, for one): the user is told.
        showUnreachable();
        // Comes after showUnreachable(), which still reads the model, reason and connection type
        // from m_device.
        release();
        return;
    }
    if (!visible)
        return;
    if (wanted) {
        if (carded)
            m_card->close();
        updateDevice(visible, true, required);
        return;
    }
    openCard(checkFirmware);
}

void FerryLinkFamily::openCard(bool checkFirmware)
{
    KavoVisibleDevice* visible = m_device->getVisibleDevice();
    auto* card = new KavoProductCard(m_device, mainWindow());
    card->setForceUpdateAlwaysEnabled(true);
    m_card = card;
    m_cardObject = card;
    card->setConnectedCheck([this, card, checkFirmware](std::shared_ptr<ConnectedDevice> const& device) {
        return onCardConnected(card, device, checkFirmware);
    });
    connect(card, &KavoProductCard::firmwareUpdateRequested, this, [this, card, visible, checkFirmware](bool) {
        // The card's connection may be a later one than the family last held.
        if (card == m_card && card->connectedDevice() && card->connectedDevice()->getVisibleDevice() == visible)
            hold(card->connectedDevice(), checkFirmware);
        updateDevice(visible, true, true);
    });
    // A QPointer is already null when destroyed() is emitted, so the card is recognised by the
    // plain pointer m_cardObject.
    connect(card, &QObject::destroyed, this, [this](QObject* gone) {
        // Only the QObject is left here: m_card is not read.
        if (gone != m_cardObject)
            return;
        m_cardObject = nullptr;
        m_card = nullptr;
        // The card closed while it was still connecting: nobody waits for that connection.
        if (m_device && m_device->getConnectionState() == ConnectionState::Connecting)
            release();
    });
    card->show();
    card->raise();
}

bool FerryLinkFamily::onCardConnected(KavoProductCard* card, std::shared_ptr<ConnectedDevice> const& device,
                                      bool checkFirmware)
{
    if (card != m_card || !device)
        return true;
    // Held first, because updateWanted() and updateDevice() both work on m_device and not on the
    // argument.
    hold(device, checkFirmware);
    KavoVisibleDevice* visible = device->getVisibleDevice();
    if (!visible || !updateWanted(checkFirmware))
        return true;
    const auto potential = device->getPotentialDevice();
    const bool required = potential && potential->firmwareUpdateRequired();
    card->close();
    updateDevice(visible, true, required);
    return false;
}

void FerryLinkFamily::updateDevice(VisibleDevice* device, bool askFirst, bool required)
{
    const auto visible = lookupDevice(device);
    // The base class gets the request just for the unit that is held; a request for another one
    // ends here.
    if (!visible || !m_device || m_device->getVisibleDevice() != visible.get())
        return;
    if (!dynamic_cast<FerryLinkConnectedDevice*>(m_device.get()))
        return;
    KavoFamily::updateDevice(device, askFirst, required);
}

void FerryLinkFamily::showUnreachable()
{
    const auto* device = dynamic_cast<BlockProtocolDevice*>(m_device.get());
    KavoVisibleDevice* visible = m_device->getVisibleDevice();
    const QString model = visible ? visible->shortModelName() : QStringLiteral("Ferry Link");
    QString reason = device ? device->connectFailure() : QString();
    // The sentence below adds its own full stop, so a reason such as "timed out..." is cut to
    // "timed out".
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    if (reason.isEmpty())
        reason = QCoreApplication::translate("FerryLinkFamily", "no connection could be opened");
    const bool usb = m_device->getConnectionType() == ConnectionType::USB;
    //: %1 is the device's short model name, %2 why it cannot be reached
    const QString text = usb ? QCoreApplication::translate("FerryLinkFamily", "The %1 cannot be reached over USB: %2.")
                                   .arg(model, reason)
                             : QCoreApplication::translate("FerryLinkFamily", "The %1 cannot be reached: %2.")
                                   .arg(model, reason);
    // One message is used again while it is open; once closed it deletes itself, the pointer reads
    // null and a new one is made.
    if (!m_unreachable) {
        m_unreachable = new CommonDialog(QCoreApplication::translate("FerryLinkFamily", "Connection Failed"), mainWindow());
        m_unreachable->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_unreachable.data(), &CommonDialog::closeClicked, m_unreachable.data(), &QWidget::close);
    }
    //: %1 is the device's short model name
    m_unreachable->showTwoTexts(QCoreApplication::translate("FerryLinkFamily", "%1 Not Reachable!").arg(model.toHtmlEscaped()),
                                text.toHtmlEscaped());
    m_unreachable->showOneButton(QCoreApplication::translate("FerryLinkFamily", "Close"));
    m_unreachable->positionOverMainWindow();
    m_unreachable->show();
    m_unreachable->raise();
}

FirmwareUpdateDialog* FerryLinkFamily::createFirmwareUpdateDialog(KavoVisibleDevice* visible)
{
    const auto* device = dynamic_cast<FerryLinkConnectedDevice*>(m_device.get());
    // Streaming counts just when the held device belongs to the unit being updated; otherwise the
    // dialog opens without the warning.
    const bool streaming = device && device->getVisibleDevice() == visible && device->isStreaming();
    auto* dialog = new FerryLinkFirmwareUpdateDialog(mainWindow(), streaming);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}
