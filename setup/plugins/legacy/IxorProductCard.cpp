/*
 * Keeps one card attached to one physical unit while its USB and network halves come and go. An
 * opened connection builds a fresh settings page and decides whether that page or an update offer
 * is shown. When the half in use disappears, drop() discards page, connection and device and
 * starts the loss timer, and deviceArrived() reconnects once the unit turns up again. Over the
 * network a periodic query also picks up a new name or release. Closing goes through release(),
 * which stops timers and query at once and defers the deletion.
 */
#include "IxorProductCard.h"

#include "BonjourInfoQuery.h"
#include "IxorBonjourConnection.h"
#include "IxorConnection.h"
#include "IxorFamily.h"
#include "IxorSettingsPage.h"
#include "LegacyFirmwareUpdateDialog.h"
#include "SetupColourPalette.h"
#include "USBIxor.h"
#include "VisibleIxor.h"

#include <QPushButton>
#include <QGridLayout>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSpacerItem>
#include <QStyle>

using Legacy::FirmwareUpdateController;

// The unique id is copied because drop() clears m_device, and a returning unit is recognised by
// the id alone. A null device is accepted: the id stays empty, no connection is made and only the
// connecting page is added.
IxorProductCard::IxorProductCard(VisibleIxor* device, Family* family, QMainWindow* window, bool networkRetry)
    : ProductCard(device, window, ColourPalette::kAccentColour)
    , m_device(device)
    , m_uniqueId(device ? device->getUniqueId() : QString())
    , m_connectionLostDialog(new Legacy::ConnectionLostDialog(window))
    , m_mainWindow(window)
    , m_saveDialog(new Legacy::SaveSettingsDialog(window))
{
    m_connectionLostDialog->hide();
    m_saveDialog->hide();
    m_connection = device ? device->createDefaultConnection(networkRetry) : nullptr;

    m_lossTimer.setSingleShot(true);
    m_lossTimer.setInterval(kLossGraceMs);
    connect(&m_lossTimer, &QTimer::timeout, this, &IxorProductCard::onConnectionLost);
    connect(m_connectionLostDialog, &CommonDialog::closeClicked, this, &IxorProductCard::release);
    connect(m_saveDialog, &CommonDialog::closeClicked, this, &IxorProductCard::onSaveCompleteDialogClose);
    m_languageTimer.setInterval(kLanguageChangeMs);
    connect(&m_languageTimer, &QTimer::timeout, this, &IxorProductCard::onFailedToConnect);

    m_followTimer.setInterval(kFollowMs);
    connect(&m_followTimer, &QTimer::timeout, this, &IxorProductCard::followUnit);

    // Only the legacy family announces the halves of its units.
    if (auto* ixor = qobject_cast<IxorFamily*>(family)) {
        m_family = ixor;
        connect(ixor, &IxorFamily::usbDeviceAdded, this, &IxorProductCard::onUsbDeviceAdded);
        connect(ixor, &IxorFamily::networkDeviceAdded, this, &IxorProductCard::onNetworkDeviceAdded);
        connect(ixor, &IxorFamily::usbDeviceRemoved, this, &IxorProductCard::onUsbDeviceRemoved);
        connect(ixor, &Family::deviceRemoved, this, &IxorProductCard::onDeviceRemoved);
        connect(ixor, &IxorFamily::networkDeviceRemoved, this, &IxorProductCard::onNetworkDeviceRemoved);
        connect(ixor, &Family::deviceInfoChanged, this, &IxorProductCard::onDeviceInfoChanged);
        connect(ixor, &IxorFamily::deviceUnpowered, this, &IxorProductCard::onDeviceUnpowered);
        connect(this, &IxorProductCard::firmwareUpdateRequested, ixor, &IxorFamily::onFirmwareUpdateRequested);
        connect(this, &IxorProductCard::languageUpdateRequested, ixor, &IxorFamily::onLanguageUpdateRequested);
        m_followsFamily = true;
    }
    // Connected after the family's slots, and Qt runs slots in the order they were connected: the
    // family takes the request first, then the card releases itself.
    connect(this, &IxorProductCard::firmwareUpdateRequested, this, &IxorProductCard::release);
    connect(this, &IxorProductCard::languageUpdateRequested, this, &IxorProductCard::release);

    m_connectingPage = new ConnectingStatusPage(this);
    addPage(m_connectingPage);
    connect(m_connectingPage, &ConnectingStatusPage::connectionCancelled, this, &IxorProductCard::release);

    m_updateDialog = new Legacy::FirmwareUpdateDialog(window);
    m_updateDialog->hide();
    connect(m_updateDialog, &CommonDialog::yesClicked, this, &IxorProductCard::onAcceptUpdateClicked);
    connect(m_updateDialog, &CommonDialog::yesClicked, m_updateDialog, &QWidget::close);
    connect(m_updateDialog, &CommonDialog::noClicked, this, &IxorProductCard::onShowCard);
    connect(m_updateDialog, &CommonDialog::noClicked, m_updateDialog, &QWidget::close);

    // Launched last, because onConnectionOpened() needs the pages, dialogs and timers set up
    // above. m_connection is tested again afterwards, since a handler run during the launch may
    // have cleared it.
    if (m_connection) {
        wireConnection(false);
        m_connection->launchConnection();
        if (m_connection && m_connection->isConnected())
            onConnectionOpened();
    }
}

// The query goes first, so its callback is unsubscribed before the card is gone. The dialogs were
// created over the main window, not the card, so the card deletes them itself.
IxorProductCard::~IxorProductCard()
{
    dropFollowQuery();
    delete m_connection;
    m_connection = nullptr;
    delete m_updateDialog.data();
    delete m_connectionLostDialog.data();
    delete m_saveDialog.data();
}

void IxorProductCard::release()
{
    // An update request releases the card through its signal and then again by a direct call, so
    // the second call must do nothing.
    if (m_released)
        return;
    m_released = true;
    m_followTimer.stop();
    dropFollowQuery();
    m_lossTimer.stop();
    m_languageTimer.stop();
    hide();
    deleteLater();
}

// When the window closes during a Save, the result can no longer be shown, so the settings
// concerned are named in the log. An empty list is reported as "the changes of the Save".
void IxorProductCard::closeWithWindow()
{
    if (m_settingsPage && m_settingsPage->isSaving()) {
        const QStringList edits = m_settingsPage->unsavedEdits();
        //: %1 lists the settings, as their rows name them
        qWarning("IxorProductCard: %s",
                 qPrintable(tr("The card closed during Save. Not known whether the device took: %1.")
                                .arg(edits.isEmpty() ? tr("the changes of the Save") : edits.join(QStringLiteral(", ")))));
    }
    release();
}

// The constructor's connection reports a loss at once. Those made by deviceArrived() pass true and
// only start m_lossTimer, which brings up the dialog after kLossGraceMs unless it is stopped
// first.
void IxorProductCard::wireConnection(bool lossStartsTimer)
{
    connect(m_connection, &IxorConnection::failedToConnect, this, &IxorProductCard::onFailedToConnect);
    if (lossStartsTimer)
        connect(m_connection, &IxorConnection::connectionLost, &m_lossTimer, qOverload<>(&QTimer::start));
    else
        connect(m_connection, &IxorConnection::connectionLost, this, &IxorProductCard::onConnectionLost);
    connect(m_connection, &IxorConnection::connectionOpened, this, &IxorProductCard::onConnectionOpened);
    connect(m_connection, &IxorConnection::languageUpdateStarted, this, &IxorProductCard::onLanguageUpdateStarted);
    connect(m_connection, &IxorConnection::languageUpdated, this, &IxorProductCard::onLanguageUpdated);
}

void IxorProductCard::showSettings()
{
    if (!m_settingsPage)
        return;
    showPage(m_settingsPage);
    show();
    raise();
}

// Chooses what to show in a fixed order. A remembered tab (not -1) means the page was open before,
// so it returns there without an update offer. With firmware and language both current, the
// Configure tab opens. Otherwise the About tab is selected: over USB it is shown at once, over the
// network the card hides and the update dialog asks first.
void IxorProductCard::onConnectionOpened()
{
    if (!m_connection || m_released)
        return;
    const bool firmwareCurrent = m_connection->isFirmwareUpToDate();
    const bool languageCurrent = m_connection->isLanguageUpToDate();

    // A reconnection brings a fresh page.
    if (m_settingsPage) {
        // The edits go with the old page; what was unsaved is kept and shown as a notice on the
        // new one.
        keepDroppedEdits(m_settingsPage->unsavedEdits());
        // Until its deferred deletion the old page could still emit closePage, which would release
        // the card.
        m_settingsPage->disconnect(this);
        m_settingsPage->deleteLater();
    }
    m_settingsPage = new IxorSettingsPage(m_connection, this);
    if (const QString dropped = takeDroppedEditsNotice(); !dropped.isEmpty())
        m_settingsPage->showNotice(dropped);
    refreshHeader(m_device);
    // Only a network connection is followed by query. A running timer is left alone, since start()
    // would begin its interval anew.
    if (m_connection->isUsbConnection())
        m_followTimer.stop();
    else if (!m_followTimer.isActive())
        m_followTimer.start();
    connect(m_settingsPage, &SettingsPage::closePage, this, &IxorProductCard::release);
    connect(m_settingsPage, &IxorSettingsPage::saveSettingsStarted, this, &IxorProductCard::onSaveSettingsStarted);
    connect(m_settingsPage, &IxorSettingsPage::saveSettingsComplete, this, &IxorProductCard::onSaveSettingsComplete);
    connect(m_settingsPage, &IxorSettingsPage::firmwareUpdateRequested, this,
            &IxorProductCard::onFirmwareUpdateRequested);
    connect(m_settingsPage, &IxorSettingsPage::languageUpdateRequested, this,
            &IxorProductCard::onLanguageUpdateRequested);
    addPage(m_settingsPage);

    if (m_rememberedTab != -1) {
        m_settingsPage->selectTab(m_rememberedTab);
        showSettings();
        return;
    }
    if (firmwareCurrent && languageCurrent) {
        m_settingsPage->selectTab(m_settingsPage->getTabIndexFromID(IxorSettingsPage::ConfigureTab));
        showSettings();
        return;
    }
    m_settingsPage->selectTab(m_settingsPage->getTabIndexFromID(IxorSettingsPage::AboutTab));
    if (m_connection->isUsbConnection()) {
        showSettings();
        return;
    }
    // True only when the language alone is behind and the unit cannot render fonts itself. With
    // current firmware and an old language on a unit that can, this is false and Yes requests a
    // firmware update.
    m_languageOnly = firmwareCurrent && !languageCurrent && !m_connection->supportsOnDeviceFontRendering();
    m_updateDialog->setCategory(m_device ? m_device->categoryName() : QString());
    m_updateDialog->setStatus(Legacy::FirmwareUpdateDialog::UpdateAvailable);
    hide();
    m_updateDialog->positionOverMainWindow();
    m_updateDialog->show();
    m_updateDialog->raise();
}

void IxorProductCard::onShowCard() { showSettings(); }

void IxorProductCard::onAcceptUpdateClicked()
{
    // An empty current language falls back to the firmware request, even when only the language is
    // behind.
    if (m_connection && m_languageOnly && !m_connection->currentLanguage().isEmpty())
        emit languageUpdateRequested(m_device, m_mainWindow, m_connection->currentLanguage());
    else
        emit firmwareUpdateRequested(m_device, m_mainWindow, FirmwareUpdateController::UpdateFlags(0));
}

void IxorProductCard::onFirmwareUpdateRequested()
{
    emit firmwareUpdateRequested(m_device, m_mainWindow, FirmwareUpdateController::UpdateFlags(0));
    release();
}

void IxorProductCard::onLanguageUpdateRequested(QString language)
{
    // A unit that renders fonts itself changes language over the open connection and the card
    // stays. Other units need the family's language update, so the card makes way for it.
    if (m_connection && m_connection->supportsOnDeviceFontRendering()) {
        if (!m_connection->setCurrentLanguage(language))
            onFailedToConnect();
        return;
    }
    emit languageUpdateRequested(m_device, m_mainWindow, language);
    release();
}

// The wait runs until languageUpdated arrives; if kLanguageChangeMs passes first, the timer calls
// onFailedToConnect().
void IxorProductCard::onLanguageUpdateStarted() { m_languageTimer.start(); }

// The result is not looked at: an answer of either kind ends the wait.
void IxorProductCard::onLanguageUpdated(bool) { m_languageTimer.stop(); }

void IxorProductCard::onSaveSettingsStarted()
{
    hide();
    m_saveDialog->setStatus(Legacy::SaveSettingsDialog::Saving);
}

void IxorProductCard::onSaveSettingsComplete(int result)
{
    m_settingsPage = nullptr; // it releases itself
    // Set for every result, a failed Save included: from here on deviceArrived() no longer
    // reconnects, and the card only waits for its dialog to be closed.
    m_saved = true;
    if (m_device)
        m_device->updateDeviceInfo();
    // There is no result to report, so the card ends without waiting for a click on the dialog.
    if (result == IxorSettingsPage::NothingToSave) {
        m_saveDialog->close();
        release();
        return;
    }
    hide();
    m_saveDialog->setStatus(result == IxorSettingsPage::SaveFailed ? Legacy::SaveSettingsDialog::SaveFailed
                                                                    : Legacy::SaveSettingsDialog::Saved);
}

void IxorProductCard::onSaveCompleteDialogClose()
{
    m_saveDialog->close();
    release();
}

// ---- following the unit ----

void IxorProductCard::followUnit()
{
    // At most one query runs at a time: a tick that finds one still open is skipped.
    if (m_followQuery || !m_device || !m_device->hasNetwork() || !m_connection || m_connection->isUsbConnection())
        return;
    const BonjourInfo record = m_device->getBonjourInfo();
    QString address = QString::fromStdString(record.hostName);
    // The record's host name serves only if it is a dotted quad; otherwise the connection's static
    // address is tried, and without a usable one this round is skipped.
    if (!IxorBonjourConnection::isDottedQuad(address))
        address = m_connection->networkInfo().staticAddress;
    if (!IxorBonjourConnection::isDottedQuad(address) || address == QLatin1String("0.0.0.0"))
        return;
    // The service type without its domain: "_corvane._tcp".
    std::string type = record.type.empty() ? std::string("_corvane._tcp") : record.type;
    // For example "_corvane._tcp.local." loses its final dot, then ".local", leaving
    // "_corvane._tcp". The query below appends ".local" again, so types with and without the
    // domain end up the same.
    if (!type.empty() && type.back() == '.')
        type.pop_back();
    const std::string local = ".local";
    if (type.size() > local.size() && type.compare(type.size() - local.size(), local.size(), local) == 0)
        type.erase(type.size() - local.size());
    m_followQuery = new BonjourInfoQuery;
    // Numbers the queries: an answer to query 7 still waiting in the event queue when query 8 is
    // open fails the comparison in onFollowAnswer() and is dropped.
    const quint64 generation = ++m_followGeneration;
    // Discovery thread: only posts.
    QPointer<IxorProductCard> self(this);
    m_followSubscription = m_followQuery->infoReceived.add([self, generation](bool answered) {
        // The slot is found by name at run time: renaming onFollowAnswer or changing its parameter
        // types would still compile, but the answers would no longer arrive.
        QMetaObject::invokeMethod(self.data(), "onFollowAnswer", Qt::QueuedConnection, Q_ARG(bool, answered),
                                  Q_ARG(quint64, generation));
    });
    // The number passed is 100 below the timer's interval but at least 100: an interval of 5000
    // gives 4900, one of 150 gives 100.
    m_followQuery->sendInfoQuery(address.toStdString(), qMax(100, m_followTimer.interval() - 100), type + ".local");
}

void IxorProductCard::dropFollowQuery()
{
    if (!m_followQuery)
        return;
    // Unsubscribed before the deletion. An answer already posted can still arrive, and
    // onFollowAnswer() ignores it because the query is null or its number has moved on.
    m_followQuery->infoReceived.remove(m_followSubscription);
    m_followSubscription = -1;
    delete m_followQuery;
    m_followQuery = nullptr;
}

void IxorProductCard::onFollowAnswer(bool answered, quint64 generation)
{
    if (!m_followQuery || generation != m_followGeneration)
        return;
    // Copied out now, because dropFollowQuery() deletes the query that holds the record.
    const BonjourInfo record = m_followQuery->getBonjourInfo();
    dropFollowQuery();
    if (!answered || m_released || !m_device || !m_device->hasNetwork() || !m_family)
        return;
    const BonjourInfo known = m_device->getBonjourInfo();
    // Another unit may answer at this address by now, so the record counts only with the same
    // unique id.
    if (record.textValue("unique id") != known.textValue("unique id"))
        return;
    const bool renamed = record.name != known.name;
    const bool released = record.textValue("release version") != known.textValue("release version");
    if (!renamed && !released)
        return;
    // The family takes the record as the unit's own: tile and header follow.
    m_family->handlesBonjourUpdate(record);
    refreshHeader(m_device);
    // The page shows the new name and release once it is built again; edits on it stay.
    if (!m_settingsPage || m_settingsPage->hasChanges() || !m_connection || m_connection->isUsbConnection())
        return;
    // Launching again leads back to onConnectionOpened(), which builds the new page; the
    // remembered tab makes it return there without repeating the update offer.
    m_rememberedTab = m_settingsPage->currentTab();
    m_connection->launchConnection();
}

// Detaches the card from its unit but keeps it alive: unsaved edits and the current tab are noted
// for the next page, the connecting page takes over, and m_lossTimer gives the unit time to
// return. The page is deleted before the connection it was built on.
void IxorProductCard::drop()
{
    if (m_settingsPage) {
        keepDroppedEdits(m_settingsPage->unsavedEdits());
        m_rememberedTab = m_settingsPage->currentTab();
        m_settingsPage->disconnect(this);
        delete m_settingsPage.data();
    }
    delete m_connection;
    m_connection = nullptr;
    m_device = nullptr;
    showPage(m_connectingPage);
    m_lossTimer.start();
}

void IxorProductCard::onUsbDeviceAdded(VisibleIxor* device)
{
    // An empty id must match nothing, or another unit without an id would be taken for this one.
    if (!device || m_uniqueId.isEmpty() || device->getUniqueId() != m_uniqueId)
        return;
    // USB takes over from the network.
    if (m_device)
        drop();
    // deviceArrived() ignores an arrival while m_device is set, which is why drop() has to come
    // first.
    deviceArrived(device, false);
}

void IxorProductCard::onUsbDeviceRemoved(VisibleIxor* device)
{
    if (!device || device != m_device)
        return;
    drop();
    // The unit may still be there on its network half; the card then carries on with the same
    // device and asks for a network connection explicitly.
    if (device->hasNetwork())
        deviceArrived(device, true);
}

void IxorProductCard::onNetworkDeviceRemoved(VisibleIxor* device)
{
    // Losing the network half does not matter while the card talks over USB.
    if (!device || device != m_device || (m_connection && m_connection->isUsbConnection()))
        return;
    drop();
}

void IxorProductCard::onNetworkDeviceAdded(VisibleIxor* device)
{
    if (!device || m_uniqueId.isEmpty() || device->getUniqueId() != m_uniqueId ||
        (m_connection && m_connection->isUsbConnection()))
        return;
    deviceArrived(device, false);
}

void IxorProductCard::onDeviceRemoved(VisibleDevice* device)
{
    if (device && device == static_cast<VisibleDevice*>(m_device))
        drop();
}

void IxorProductCard::onDeviceUnpowered(USBIxor* unit)
{
    // Ends the card at once, without the grace period or the loss dialog.
    if (m_device && unit && m_device->getUsbDevice() == unit)
        release();
}

void IxorProductCard::onDeviceInfoChanged(VisibleDevice* device)
{
    if (device && device == static_cast<VisibleDevice*>(m_device))
        refreshHeader(m_device);
}

void IxorProductCard::deviceArrived(VisibleIxor* device, bool overNetwork)
{
    // Ignored while a unit is still attached, after a Save has completed, or once the card is on
    // its way out.
    if (m_device || m_saved || m_released)
        return;
    // Covers a return within the grace period, when the timer still runs, and a later one, when
    // the dialog is already up.
    m_lossTimer.stop();
    m_connectionLostDialog->close();
    m_device = device;
    refreshHeader(device);
    m_connection = overNetwork ? device->createNetworkConnection(false, nullptr) : device->createDefaultConnection(false);
    if (!m_connection)
        return;
    wireConnection(true);
    m_connection->launchConnection();
    if (m_connection && m_connection->isConnected())
        onConnectionOpened();
}

// The card is hidden, not released, so a unit that returns can still be taken up; closing the
// dialog is what releases it. After drop() the page is already gone and the tab noted there
// stands.
void IxorProductCard::onConnectionLost()
{
    if (m_released)
        return;
    hide();
    if (m_settingsPage)
        m_rememberedTab = m_settingsPage->currentTab();
    m_connectionLostDialog->positionOverMainWindow();
    m_connectionLostDialog->show();
    m_connectionLostDialog->raise();
}

// Also reached when a language change times out or is refused. A unit on USB is passed to the
// update controller, one on the network only gets a message, and with no device the card just
// closes.
void IxorProductCard::onFailedToConnect()
{
    if (m_device) {
        if (m_device->hasUsb()) {
            // The update controller can recover the unit over USB.
            emit firmwareUpdateRequested(m_device, m_mainWindow, FirmwareUpdateController::AskUser);
        } else if (m_device->hasNetwork()) {
            auto* dialog = new Legacy::FailedToConnectDialog(m_mainWindow);
            dialog->positionOverMainWindow();
            dialog->show();
            dialog->raise();
        }
    }
    release();
}

void IxorProductCard::onShowProductEasterEgg()
{
    if (!m_connection)
        return;
    QMessageBox box(m_mainWindow);
    box.setText(QStringLiteral("IXOR Switcher Information"));
    box.setTextFormat(Qt::PlainText);
    // The details are placed in the message box's own grid; if its layout were of another kind,
    // the box would still open, without them in the layout.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    auto* info = new QPlainTextEdit(&box);
    info->setReadOnly(true);
    info->setFixedSize(460, 300);
    info->setPlainText(m_connection->deviceEasterEggInfo());
    if (grid) {
        // The spacer is as wide as the text field and widens the box, which otherwise sets its own
        // size.
        grid->addItem(new QSpacerItem(460, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0, 1,
                      grid->columnCount());
        grid->addWidget(info, 1, 1, 1, grid->columnCount());
    }
    box.setStandardButtons(QMessageBox::Close);
    QAbstractButton* force = box.addButton(QStringLiteral("Force Update!"), QMessageBox::ApplyRole);
    force->setIcon(box.style()->standardIcon(QStyle::SP_MessageBoxCritical));
    // Firmware of another hardware could leave the unit unusable.
    if (m_device && !m_device->isUpdatable()) {
        force->setEnabled(false);
        box.setInformativeText(QStringLiteral("This unit's hardware is newer than this software supports: its "
                                              "firmware cannot be forced."));
    }
    box.exec();
    // Only a click on the force button starts the update; closing the box in another way leaves
    // unit and card as they were.
    if (box.clickedButton() == force && force->isEnabled()) {
        emit firmwareUpdateRequested(m_device, m_mainWindow, FirmwareUpdateController::ForceAll);
        release();
    }
}
