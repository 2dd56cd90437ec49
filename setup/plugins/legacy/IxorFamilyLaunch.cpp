// The family's launch of the control program from a switcher's tile.
#include "ExternalApp.h"
#include "IxorConnection.h"
#include "IxorFamily.h"
#include "LegacyCardDialogs.h"
#include "VisibleIxor.h"

#include <QMainWindow>

using Legacy::LaunchControlAppDialog;

void IxorFamily::showControlApp(VisibleDevice* visible)
{
    // A launch is refused while an earlier one still holds its connection or dialog, so at most
    // one runs at a time. A device the family no longer lists is refused too.
    auto* device = dynamic_cast<VisibleIxor*>(visible);
    if (!device || !m_devices.contains(device) || m_launchConnection || m_launchDialog)
        return;
    // A rebooting unit passes although it is not ready; power and a network half are required in
    // both cases.
    if ((!device->isReady() && !device->isRebooting()) || !device->isPowered() || !device->hasNetwork())
        return;
    if (!device->isUpdatable()) {
        auto* notice = new Legacy::IncompatibleDeviceVersionDialog(m_mainWindow, device->categoryName());
        notice->positionOverMainWindow();
        notice->show();
        notice->raise();
        return;
    }
    m_launchDialog = new LaunchControlAppDialog(m_mainWindow, VisibleIxor::getCategoryName(device->productId()));
    connect(m_launchDialog, &CommonDialog::closeClicked, this, &IxorFamily::onControlAppDialogClose);
    m_launchDevice = device;
    // Over the network even when the unit is on USB too: the control program needs its address.
    m_launchConnection = device->createNetworkConnection(false, nullptr);
    // Both results are wired, and the status below is set, before launchConnection(): a result
    // reported from inside that call still reaches its handler, and Connecting cannot overwrite
    // the status it sets.
    connect(m_launchConnection, &IxorConnection::failedToConnect, this, &IxorFamily::onFailedToConnect);
    connect(m_launchConnection, &IxorConnection::connectionOpened, this, &IxorFamily::onConnectionOpened);
    m_launchDialog->setStatus(LaunchControlAppDialog::Connecting);
    m_launchConnection->launchConnection();
    // The connection may have ended the launch already.
    if (m_launchDialog) {
        m_launchDialog->positionOverMainWindow();
        m_launchDialog->show();
        m_launchDialog->raise();
    }
}

// The signals are cut first, so a late result cannot reach the family. Deletion is deferred
// because this can run inside a signal of the same connection. m_launchDevice is left for the
// caller to clear.
void IxorFamily::releaseLaunchConnection()
{
    if (m_launchConnection) {
        m_launchConnection->disconnect(this);
        m_launchConnection->deleteLater();
    }
    m_launchConnection = nullptr;
}

// With connection and dialog both present, current firmware goes straight to the hand-over and
// older firmware brings up the question. If either is missing, the launch is wound up instead.
void IxorFamily::onConnectionOpened()
{
    if (m_launchConnection && m_launchDialog) {
        if (m_launchConnection->isFirmwareUpToDate()) {
            onControlAppDialogLaunchControlApp();
            return;
        }
        // The unique connections keep a repeated connectionOpened from linking a button twice,
        // which would run its handler twice for one click.
        connect(m_launchDialog, &CommonDialog::yesClicked, this, &IxorFamily::onUpdateDeviceBeforeControlApp,
                Qt::UniqueConnection);
        connect(m_launchDialog, &CommonDialog::noClicked, this, &IxorFamily::onControlAppDialogLaunchControlApp,
                Qt::UniqueConnection);
        m_launchDialog->setStatus(LaunchControlAppDialog::UpdateOffered);
        return;
    }
    if (m_launchConnection) {
        releaseLaunchConnection();
        m_launchDevice = nullptr;
        return;
    }
    if (m_launchDialog) {
        m_launchDialog->close();
        m_launchDialog->deleteLater();
        m_launchDialog = nullptr;
    }
    m_launchDevice = nullptr;
}

void IxorFamily::onControlAppDialogLaunchControlApp()
{
    if (!m_launchConnection || !m_launchDialog) {
        onControlAppDialogClose();
        return;
    }
    const QString address = m_launchConnection->networkInfo().staticAddress;
    // The failure statuses here leave the launch in place: connection and device stay held, and
    // showControlApp() refuses a new launch, until the dialog is closed.
    if (address.isEmpty() || address == QLatin1String("0.0.0.0")) {
        m_launchDialog->setStatus(LaunchControlAppDialog::NetworkFailure);
        return;
    }
    SharedIpAddress* slot = SharedIpAddress::getInstance();
    // Written before the start, so the address is already there when the program looks for it.
    slot->writeIpAddress(address);
    if (ExternalApp::launchControlApp()) {
        onControlAppDialogClose();
        return;
    }
    // Nothing will read the address: leave no stale hand-over behind.
    slot->readAndClearIpAddress();
    m_launchDialog->setStatus(LaunchControlAppDialog::InstallationFailure);
}

void IxorFamily::onUpdateDeviceBeforeControlApp()
{
    if (m_launchConnection) {
        QMainWindow* window = m_launchDialog ? qobject_cast<QMainWindow*>(m_launchDialog->window()) : nullptr;
        if (!window)
            window = m_mainWindow;
        // This needs m_launchDevice, so it comes before the clean-up below. The launch ends
        // whether or not an updater could be created.
        if (m_launchDevice && createUpdater(m_launchDevice, window))
            m_updateController->checkIfUpdateNeeded(0);
    }
    if (m_launchDialog) {
        m_launchDialog->close();
        m_launchDialog->deleteLater();
        m_launchDialog = nullptr;
    }
    releaseLaunchConnection();
    m_launchDevice = nullptr;
}

void IxorFamily::onFailedToConnect()
{
    if (m_launchDialog) {
        m_launchDialog->setStatus(LaunchControlAppDialog::NetworkFailure);
        return;
    }
    releaseLaunchConnection();
    m_launchDevice = nullptr;
}

// Common end of a launch, after a close click or a successful start. The dialog is disconnected
// before close(), so nothing it emits while closing calls back in; missing objects are skipped, so
// a second call does nothing.
void IxorFamily::onControlAppDialogClose()
{
    if (m_launchDialog) {
        m_launchDialog->disconnect(this);
        m_launchDialog->close();
        m_launchDialog->deleteLater();
        m_launchDialog = nullptr;
    }
    releaseLaunchConnection();
    m_launchDevice = nullptr;
}
