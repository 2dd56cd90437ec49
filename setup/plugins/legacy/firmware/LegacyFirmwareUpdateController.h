// Runs one firmware or language update of one legacy unit for the user: asks, picks the path
// (network first with USB as fallback, USB only, or USB after a reboot), drives the updater,
// follows the unit through its reboot by unique id and reports exactly one result code. After a
// network update "Update Complete!" waits until the unit answers again reporting the firmware
// just installed; a unit that still reports the old release ends the update as failed.
// In its own namespace: the framework has a controller of the same name.
#pragma once

#include "IxorConnection.h"
#include "NetworkFirmwareUpdater.h"
#include "USBFirmwareUpdater.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QMainWindow;
class VisibleDevice;
class VisibleIxor;

namespace Legacy {

class FirmwareUpdateDialog;

// The controller's waits in milliseconds; tests shorten them. connection < 0: the product's own.
struct UpdateTimings {
    int reboot = 25000;
    int removedAfterNetwork = 15000;
    int removedAfterUsb = 5000;
    int configureSettle = 300;
    // Times the unit is asked to configure itself for switchers before the update fails.
    int configureAttempts = 20;
    int connection = -1;
};

class FirmwareUpdateController : public QObject {
    Q_OBJECT
public:
    enum UpdateFlags { AskUser = 1, ForceAll = 2, LanguageUpdate = 4 };
    enum Result { Failed = 0, NetworkDone = 1, UsbDone = 2, EngineeringPortDone = 3, NothingToDo = 4, Declined = 5 };

    using Timings = UpdateTimings;

    FirmwareUpdateController(QMainWindow* mainWindow, VisibleIxor* device, const Timings& timings = Timings());
    ~FirmwareUpdateController() override;

    void checkIfUpdateNeeded(int flags);
    void startUsbUpdate();
    void startUsb2Update();
    void startNetworkUpdate();
    void deviceRebooting();
    void deviceRebooted(VisibleIxor* device);

    FirmwareUpdateDialog* dialog() const { return m_dialog; }
    VisibleNetworkFirmwareUpdater* networkUpdater() const { return m_networkUpdater; }
    IxorConnection* networkConnection() const { return m_networkConnection; }
    int result() const { return m_result; }

    VisibleIxor* device = nullptr;
    QMainWindow* mainWindow = nullptr;
    QString language;
    bool wasBricked = false;
    bool rebootExpected = false;

signals:
    void firmwareUpdated(int result);
    void rebootTimeout();
    void firmwareUpdateNeeded();

public slots:
    void onAcceptClicked();
    void onCloseClicked();
    void onDeclineClicked();
    void onFirmwareUpdateTermination(int status);
    void onRebootTimeout();
    void onDeviceRemovedTimeout();
    void onDeviceConnectionTimeout();
    void onConnectionOpened();
    void onNetworkDeviceAdded(VisibleIxor* device);
    void onNetworkDeviceRemoved(VisibleIxor* device);
    void onUsbDeviceAdded(VisibleIxor* device);
    void onUsbDeviceRemoved(VisibleIxor* device);
    void onDeviceRemoved(VisibleDevice* device);
    void onDeviceInfoChanged(VisibleDevice* device);

private:
    void startAccepted();
    void fail();
    void report(int result);
    void dropConnection();
    void startWaitingForReboot(VisibleIxor* d);
    void deviceReturned(VisibleIxor* d);
    void wireUpdater(QObject* updater);
    void unwireNetworkUpdater();
    // Completes the update, after a network update only once the unit reports the new firmware.
    void complete();
    void onConfirmStatus(bool ok);

    Timings m_timings;
    QPointer<VisibleUSBFirmwareUpdater> m_usbUpdater;
    QPointer<VisibleNetworkFirmwareUpdater> m_networkUpdater;
    QPointer<IxorConnection> m_networkConnection;
    FirmwareUpdateDialog* m_dialog = nullptr;
    QTimer m_rebootTimer;
    QTimer m_deviceRemovedTimer;
    QTimer m_connectionTimer;
    int m_result = 0;
    int m_flags = 0;
    bool m_networkAttempt = false;
    bool m_waitingForReboot = false;
    bool m_usbUpdateAfterReboot = false;
    bool m_powerCycleRequired = false;
    bool m_engineeringPort = false;
    bool m_reported = false;
    int m_configureAttempts = 0;
    bool m_confirming = false;
    QMetaObject::Connection m_confirmConnection;
    QString m_rebootingDeviceId;
};

} // namespace Legacy
