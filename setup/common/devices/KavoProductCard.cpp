/*
 * Turns the connection state of one device into what its card shows. Every state change ends in
 * onConnectionChanged, which picks between the connecting page, the device's own pages and the
 * connection-lost dialog. A new connection enters through replaceConnection, called from the
 * constructor, the retry timer or the closed dialog. Two single-shot timers run beside it, one
 * pacing new attempts and one switching on the "not answering" message. m_pagesBuilt tells an
 * established connection that dropped from an attempt that never succeeded, and m_reconnecting
 * marks a drop under a settings page that stays, so both must be set before the next state is
 * handled.
 */
#include "KavoProductCard.h"

#include "KavoSettingsPage.h"
#include "KavoVisibleDevice.h"
#include "SetupColourPalette.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace {

// Values line up in one column: "Device Name" has 11 characters and gets 9 blanks after the colon,
// while a label of 20 or more gets none. The three-argument arg() replaces in a single pass, so a
// "%1" inside a device name stays as it is.
QString row(const QString& label, const QString& value)
{
    const int pad = label.size() < 20 ? 20 - label.size() : 0;
    return QStringLiteral("\t%1:%2%3\n").arg(label, QString(pad, QLatin1Char(' ')), value);
}

// Keeps the low 16 bits and pads to four digits: 0x1f gives "0x001f" and 0x12345 gives "0x2345".
QString hex16(unsigned value)
{
    return QStringLiteral("0x%1").arg(value & 0xffffu, 4, 16, QLatin1Char('0'));
}

// Read once per card, in the constructor, so storing new values leaves the cards already open at
// their old pace.
std::atomic<int> s_retryFirstMs{KavoProductCard::kRetryFirstMs};
std::atomic<int> s_retryLongestMs{KavoProductCard::kRetryLongestMs};
std::atomic<int> s_notAnsweringMs{KavoProductCard::kNotAnsweringMs};

KavoVisibleDevice* visibleOf(std::shared_ptr<ConnectedDevice> const& device)
{
    return device ? device->getVisibleDevice() : nullptr;
}

// The header of a card whose unit could not be reached shows nothing.
VisibleDevice* headerDeviceOf(std::shared_ptr<ConnectedDevice> const& device)
{
    // The base class is handed a pointer, so the empty device is static and stays valid after the
    // call returns.
    static VisibleDevice none(nullptr);
    KavoVisibleDevice* visible = visibleOf(device);
    return visible ? static_cast<VisibleDevice*>(visible) : &none;
}

QString shortNameOf(std::shared_ptr<ConnectedDevice> const& device)
{
    KavoVisibleDevice* visible = visibleOf(device);
    return visible ? visible->shortModelName() : QString();
}

} // namespace

// Members are initialised in the order of their declaration, so m_retryFirstMs has to stay
// declared before m_retryDelayMs, which starts as a copy of it.
KavoProductCard::KavoProductCard(std::shared_ptr<ConnectedDevice> const& device, QMainWindow* mainWindow)
    : ProductCard(headerDeviceOf(device), mainWindow, ColourPalette::kAccentColour),
      m_dialog(mainWindow, shortNameOf(device)), m_mainWindow(mainWindow),
      m_retryTimer(new QTimer(this)), m_notAnsweringTimer(new QTimer(this)), m_retryFirstMs(s_retryFirstMs.load()),
      m_retryLongestMs(s_retryLongestMs.load()), m_retryDelayMs(m_retryFirstMs),
      m_compatibleHardware(device && device->isCompatibleHardware())
{
    // The state signal is connected as queued in replaceConnection, and Qt can queue an argument
    // only if its type is registered.
    registerConnectionStateMetaType();
    m_retryTimer->setSingleShot(true);
    connect(m_retryTimer, &QTimer::timeout, this, &KavoProductCard::retryConnection);
    m_notAnsweringTimer->setSingleShot(true);
    m_notAnsweringTimer->setInterval(s_notAnsweringMs.load());
    connect(m_notAnsweringTimer, &QTimer::timeout, this, &KavoProductCard::onNotAnswering);
    m_dialog.hide();
    connect(this, &KavoProductCard::firmwareUpdateRequested, this, &QWidget::close);
    connect(&m_dialog, &CommonDialog::closeClicked, &m_dialog, &QWidget::close);
    // Connected after the dialog's own close, and Qt calls the slots in that order. The dialog
    // should be gone when the new connection starts, since a visible one holds back the retry in
    // onConnectionChanged.
    connect(&m_dialog, &CommonDialog::closeClicked, this, &KavoProductCard::onConnectionLostDialogClosed);
    // Comes after the timers and the dialog are set up, because it runs onConnectionChanged at
    // once and that uses them all.
    replaceConnection(device);
    // The header follows the name (and connections) the device reports while the card is open.
    if (KavoVisibleDevice* visible = visibleOf(m_device)) {
        if (Family* family = visible->getFamily())
            connect(family, &Family::deviceInfoChanged, this, [this](VisibleDevice* changed) {
                // Looked up on each signal instead of captured, since the card may hold another
                // connection by then.
                KavoVisibleDevice* current = visibleOf(m_device);
                if (current && changed == static_cast<VisibleDevice*>(current))
                    refreshHeader(current);
            });
    }
    if (!m_device) {
        qWarning("KavoProductCard: no connection could be made to the device");
        // replaceConnection returns early without a device, so the state is passed in by hand to
        // bring up the connecting page. No retry follows, as there is no visible device to ask for
        // another connection.
        onConnectionChanged(ConnectionState::Idle);
    }
}

// A null device and a createConnectedDevice that returns null both end in the other constructor
// with an empty pointer.
KavoProductCard::KavoProductCard(KavoVisibleDevice* visible, QMainWindow* mainWindow)
    : KavoProductCard(visible ? visible->createConnectedDevice() : std::shared_ptr<ConnectedDevice>(), mainWindow)
{
}

KavoProductCard::~KavoProductCard()
{
    // Disconnects and lets go of the card's share while the timers and the dialog still exist. The
    // connection itself lives on if someone else holds the pointer.
    replaceConnection(nullptr);
}

void KavoProductCard::setRetryTimesForTesting(int firstMs, int longestMs, int notAnsweringMs)
{
    s_retryFirstMs = firstMs;
    s_retryLongestMs = longestMs;
    s_notAnsweringMs = notAnsweringMs;
}

void KavoProductCard::replaceConnection(std::shared_ptr<ConnectedDevice> const& device)
{
    if (m_device)
        disconnect(m_device.get(), &ConnectedDevice::connectionStateChanged, this, &KavoProductCard::onConnectionChanged);
    m_device = device;
    // Cleared before the new state is handled: a new connection that fails then counts as a failed
    // attempt and is retried, where a value still true would bring up the connection-lost dialog.
    m_pagesBuilt = false;
    if (!m_device)
        return;
    ++m_attempts;
    // The clock runs from the first attempt until a connection is made.
    if (!m_notAnswering && !m_notAnsweringTimer->isActive())
        m_notAnsweringTimer->start();
    // Queued, so the slot runs from the event loop and not inside the device's emit; it can delete
    // the pages and even replace the device. The state it gets is the one at the time of the
    // signal and may be older than getConnectionState().
    connect(m_device.get(), &ConnectedDevice::connectionStateChanged, this, &KavoProductCard::onConnectionChanged,
            Qt::QueuedConnection);
    // A state reached before the connect above would send no further signal, so the present one is
    // applied directly.
    onConnectionChanged(m_device->getConnectionState());
}

void KavoProductCard::closeWithWindow()
{
    // Set first, so that from here on a state change can only close the card and no longer
    // rebuilds pages or shows the dialog.
    m_closingWithWindow = true;
    m_retryTimer->stop();
    m_dialog.hide();
    if (auto* page = qobject_cast<KavoSettingsPage*>(pages()->currentWidget())) {
        // The unique connection keeps a repeated call from passing each progress signal on twice.
        connect(page, &KavoSettingsPage::closeProgressed, this, &ProductCardBase::closeProgressed,
                Qt::UniqueConnection);
        page->closeWithWindow();
        return;
    }
    close();
}

// Returns null when no page or another kind of page is on show, and also for a settings page that
// has no edits to keep. A null result lets onConnectionChanged delete the page.
KavoSettingsPage* KavoProductCard::keptPage() const
{
    auto* page = qobject_cast<KavoSettingsPage*>(pages()->currentWidget());
    return page && page->keepsEditsForRetry() ? page : nullptr;
}

// The order of the cases matters: a closing card comes first, then a kept page, then the check
// that may take the connection elsewhere. What gets past them loses every page on the stack, so a
// case that must keep edits has to return earlier.
void KavoProductCard::onConnectionChanged(ConnectionState state)
{
    // Closing with the window: a connection that ends leaves nothing more to put back.
    if (m_closingWithWindow) {
        if (state != ConnectionState::Connected)
            close();
        return;
    }
    if (m_pagesBuilt && m_device) {
        if (KavoSettingsPage* page = keptPage()) {
            if (state == ConnectionState::Connected) {
                // After a timeout the delay stays where it had grown to. With the default times, a
                // device that connects and times out again and again waits 1000, 2000, 4000 and
                // then 8000 ms.
                m_retryTimer->stop();
                // A device that answers too slowly is tried again at a growing pace.
                if (!m_device->lastEndWasTimeout())
                    m_retryDelayMs = m_retryFirstMs;
                m_reconnecting = false;
                page->setConnectionLost(false);
                return;
            }
            if (state == ConnectionState::Interrupted && !m_reconnecting && m_device->lastEndWasTimeout()) {
                // No immediate attempt after a timeout: the flag is set and the timer started, so
                // that retryConnection later reconnects this same device.
                m_reconnecting = true;
                scheduleRetry();
                page->setConnectionLost(true);
                return;
            }
            // While already reconnecting, reconnect() is not called here but left to the timer. On
            // a first drop it is called at once, and if it returns false the code falls through
            // and the page goes.
            if (state == ConnectionState::Interrupted && (m_reconnecting || m_device->reconnect())) {
                // The first attempt runs at once; a failed one is tried again after a pause.
                if (m_reconnecting)
                    scheduleRetry();
                m_reconnecting = true;
                page->setConnectionLost(true);
                return;
            }
            // An attempt in progress must not reach the code below, which would delete the kept
            // page.
            if (state == ConnectionState::Connecting && m_reconnecting)
                return;
        }
    }
    m_reconnecting = false;
    if (state == ConnectionState::Connected && m_device && !m_pagesBuilt && m_connectedCheck) {
        // A copy: the check may close the card and set another.
        const ConnectedCheck check = m_connectedCheck;
        const std::shared_ptr<ConnectedDevice> device = m_device;
        if (!check(device)) {
            // With both timers stopped, the connecting page stays as it is while the connection is
            // used elsewhere.
            m_retryTimer->stop();
            m_notAnsweringTimer->stop();
            return;
        }
        // The check agreed but the card got another connection meanwhile. replaceConnection has
        // already handled that one's state, so going on would handle it a second time.
        if (m_device != device)
            return;
    }
    QStackedWidget* stack = pages();
    // Deleting a page takes it off the stack and makes another one current, so the loop ends when
    // the stack is empty.
    while (QWidget* page = stack->currentWidget()) {
        // Edits on a page that goes are lost: the next page says so.
        if (auto* settings = qobject_cast<KavoSettingsPage*>(page))
            keepDroppedEdits(settings->unsavedEdits() + settings->changesLostWithConnection());
        delete page;
    }
    if (state == ConnectionState::Connected && m_device) {
        m_retryTimer->stop();
        m_notAnsweringTimer->stop();
        m_notAnswering = false;
        m_retryDelayMs = m_retryFirstMs;
        m_dialog.hide();
        m_device->buildProductPages(this);
        m_pagesBuilt = true;
        const QString dropped = takeDroppedEditsNotice();
        if (auto* settings = qobject_cast<KavoSettingsPage*>(stack->currentWidget()); settings && !dropped.isEmpty())
            settings->showNotice(dropped);
        return;
    }
    auto* connecting = new ConnectingStatusPage(this);
    if (m_notAnswering)
        connecting->setMessage(tr("The device is not answering. Still trying to connect..."));
    connect(connecting, &ConnectingStatusPage::connectionCancelled, this, &QWidget::close);
    addPage(connecting);
    showPage(connecting);
    // Without built pages the dialog stays away. Idle and Connecting only leave the connecting
    // page up, while Interrupted also plans another attempt.
    if (!m_pagesBuilt) {
        // An attempt that failed before the pages were built is tried again.
        if (state == ConnectionState::Interrupted && m_device && !m_dialog.isVisible())
            scheduleRetry();
        return;
    }
    // The user decides (closing the dialog) when to connect again.
    m_retryTimer->stop();
    m_notAnsweringTimer->stop();
    m_notAnswering = false;
    m_retryDelayMs = m_retryFirstMs;
    // Cleared here, after the test above, so that a second state change for the same loss returns
    // early and does not set up the dialog again.
    m_pagesBuilt = false;
    m_dialog.setConnectionType(m_device ? m_device->getConnectionType() : ConnectionType::None);
    m_dialog.setAnswersSlowly(m_device && m_device->lastEndWasTimeout());
    m_dialog.setConnectionState(state);
    m_dialog.positionOverMainWindow();
    m_dialog.show();
    m_dialog.raise();
}

// A pause that is running is neither restarted nor doubled. The cap applies to the next pause:
// with a longest of 5000, a pause of 4000 is followed by 5000 and not 8000.
void KavoProductCard::scheduleRetry()
{
    if (m_retryTimer->isActive())
        return;
    m_retryTimer->start(m_retryDelayMs);
    m_retryDelayMs = std::min(m_retryDelayMs * 2, m_retryLongestMs);
}

// Works in two ways: under a kept page the same device object connects again, otherwise a new one
// is created and put in its place.
void KavoProductCard::retryConnection()
{
    if (m_reconnecting) {
        if (m_device && m_device->getConnectionState() != ConnectionState::Connected && !m_device->reconnect()) {
            // Cannot connect in place any more: the pages go, as for any lost connection.
            m_reconnecting = false;
            onConnectionChanged(m_device->getConnectionState());
        }
        return;
    }
    // A late timeout finds the connection already made and must leave it alone.
    if (m_pagesBuilt || (m_device && m_device->getConnectionState() == ConnectionState::Connected))
        return;
    KavoVisibleDevice* visible = visibleOf(m_device);
    std::shared_ptr<ConnectedDevice> next =
        visible && visible->currentPotentialDevice() ? visible->createConnectedDevice() : nullptr;
    if (!next) {
        // A single-shot timer is no longer active in its own timeout, so this does start the next
        // pause. It also covers a device that is not discoverable just now.
        scheduleRetry();
        return;
    }
    replaceConnection(next);
    refreshHeader(visible);
}

// The flag outlives the page: each failed attempt makes a new connecting page, which takes its
// message from it, and replaceConnection does not start the clock again while it is set.
void KavoProductCard::onNotAnswering()
{
    m_notAnswering = true;
    if (auto* connecting = qobject_cast<ConnectingStatusPage*>(pages()->currentWidget()))
        connecting->setMessage(tr("The device is not answering. Still trying to connect..."));
}

// Makes a single attempt. If the device is not discoverable or no connection can be created, the
// card closes.
void KavoProductCard::onConnectionLostDialogClosed()
{
    KavoVisibleDevice* visible = visibleOf(m_device);
    if (visible && visible->currentPotentialDevice()) {
        if (auto next = visible->createConnectedDevice()) {
            replaceConnection(next);
            refreshHeader(visible);
            return;
        }
        qWarning("KavoProductCard: no new connection could be made to the device");
    }
    close();
}

// Every row is written even without a device: texts are then blank and the two ids read 0x0000.
// The first firmware rows come from the device, those under "Available Firmware" from its model
// information.
QString KavoProductCard::getDeviceInfo() const
{
    const std::shared_ptr<PotentialDevice> device = m_device ? m_device->getPotentialDevice() : nullptr;
    const std::shared_ptr<const ModelInfo> info = device ? device->getModelInfo() : nullptr;
    QString text = QStringLiteral("** Device Information:\n\n");
    text += row(QStringLiteral("Model Name"), info ? info->name : QString());
    text += row(QStringLiteral("Device Name"), device ? device->getDeviceName() : QString());
    text += row(QStringLiteral("Unique ID"), device ? device->getSerialNumber() : QString());
    text += row(QStringLiteral("Product Id"), hex16(device ? device->getProductId() : 0));
    text += row(QStringLiteral("Hardware Revision"), hex16(device ? device->getHardwareVersion() : 0));
    text += row(QStringLiteral("Firmware Build"), device ? device->getBuildIdentifier() : QString());
    text += row(QStringLiteral("Release Version"), device ? device->getReleaseVersion() : QString());
    text += QLatin1Char('\n');
    text += row(QStringLiteral("Connection Type"),
                connectionTypeText(m_device ? m_device->getConnectionType() : ConnectionType::None));
    text += row(QStringLiteral("Connection State"),
                connectionStateText(m_device ? m_device->getConnectionState() : ConnectionState::Idle));
    text += row(QStringLiteral("Connection Info"), m_device ? m_device->getConnectionInfo() : QString());
    text += QLatin1Char('\n');
    text += QStringLiteral("** Available Firmware:\n\n");
    text += row(QStringLiteral("Firmware Build"), info ? info->buildIdentifier : QString());
    text += row(QStringLiteral("Release Version"), info ? info->releaseVersion : QString());
    text += QLatin1Char('\n');
    return text;
}

void KavoProductCard::onShowProductEasterEgg()
{
    QMessageBox box;
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font may resolve to a proportional one, which would break the columns
    // made by row().
    if (!QFontInfo(font).fixedPitch())
        font = QFont(QStringLiteral("courier"));
    auto* label = new QLabel;
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    label->setMinimumWidth(600);
    label->setText(getDeviceInfo());
    auto* scroll = new QScrollArea;
    scroll->setMinimumSize(600, 300);
    scroll->setWidget(label);
    // The message box's grid is an inner detail of Qt, so the cast is tested before the view is
    // placed across all its columns.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addWidget(scroll, 1, 0, 1, grid->columnCount());
    box.addButton(QMessageBox::Close);
    QPushButton* force = box.addButton(tr("Force Update"), QMessageBox::ApplyRole);
    force->setIcon(box.style()->standardIcon(QStyle::SP_MessageBoxCritical));
    const bool confirmed = m_device && m_device->identityConfirmed();
    if (m_compatibleHardware && !confirmed && !m_forceUpdateAlwaysEnabled)
        qWarning("KavoProductCard: the connected unit has not confirmed its unique id; no forced update");
    // Needs compatible hardware and a confirmed identity together, unless the always-enabled flag
    // overrides both. Compatible hardware without confirmation leaves the button grey and logs the
    // warning above.
    force->setEnabled(m_forceUpdateAlwaysEnabled || (m_compatibleHardware && confirmed));
    force->setObjectName(QStringLiteral("forceUpdateButton"));
    box.exec();
    // The constructor connects this signal to close(), so asking for the update also closes the
    // card.
    if (box.clickedButton() == force)
        emit firmwareUpdateRequested(false);
}
