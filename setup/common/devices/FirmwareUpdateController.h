// A firmware update of one visible device: the dialog that offers it, shows its progress and its
// outcome, and the controller that obtains the device's updater, runs it and tells the family
// whether the device may be opened afterwards (after an optional update only).
#pragma once

#include "CommonDialog.h"
#include "DeviceFirmwareUpdater.h"

#include <QObject>
#include <QPointer>
#include <QSharedPointer>

#include <memory>

class KavoVisibleDevice;
class QMainWindow;

class FirmwareUpdateDialog : public CommonDialog {
    Q_OBJECT
public:
    enum UpdateStatus : int32_t { Available = 0, Required = 1, Updating = 2, Complete = 3, Failed = 4, Incompatible = 5 };

    explicit FirmwareUpdateDialog(QMainWindow* window);

    void setDeviceName(QString name) { m_deviceName = std::move(name); }
    const QString& deviceName() const { return m_deviceName; }
    virtual void setStatus(UpdateStatus status);
    UpdateStatus status() const { return m_status; }

private:
    QString m_deviceName;
    UpdateStatus m_status = Available;
};

class FirmwareUpdateController : public QObject {
    Q_OBJECT
public:
    FirmwareUpdateController(QMainWindow* window, const std::shared_ptr<KavoVisibleDevice>& device);
    FirmwareUpdateController(FirmwareUpdateDialog* dialog, const std::shared_ptr<KavoVisibleDevice>& device);
    ~FirmwareUpdateController() override;

    void updateFirmware(bool askFirst, bool required);
    FirmwareUpdateDialog* dialog() const { return m_dialog; }
    std::shared_ptr<KavoVisibleDevice> visibleDevice() const { return m_device; }

signals:
    void firmwareUpdated(bool openDevice);

private slots:
    void onAcceptClicked();
    void onCloseOrDeclineClicked();
    void onFirmwareUpdateCompleted(int status);

private:
    // Guarded: the dialog belongs to the main window and may go first.
    QPointer<FirmwareUpdateDialog> m_dialog;
    std::shared_ptr<KavoVisibleDevice> m_device;
    QSharedPointer<DeviceFirmwareUpdater> m_updater;
    bool m_required = false;
};
