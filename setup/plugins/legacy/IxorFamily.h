// The legacy plug-in's device family. It judges the DNS-SD services the host browses for the
// other families (TXT class "IxorSwitcher", "IxorPanel" or "VideoControl" and a legacy model
// name), takes the USB units its USB connection controller announces, keeps one visible device
// per unit by joining the network and USB halves on their unique id, and starts what the user
// asks for: the product card, a firmware or language update, or the launch of the control
// program (connect over the network, offer an update, hand the address over, start the program).
//
// Main thread only. The family owns its visible devices, the stored service records, the one
// update controller and the launch state; cards and dialogs are children of the main window.
#pragma once

#include "BonjourDevice.h"
#include "LegacyFirmwareUpdateController.h"
#include "USBConnectionController.h"
#include "VisibleDevice.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class IxorConnection;
class QMainWindow;
class USBIxor;
class VisibleIxor;

namespace Legacy {
class LaunchControlAppDialog;
}

using FirmwareUpdateController = Legacy::FirmwareUpdateController;

class IxorFamily : public Family {
    Q_OBJECT
public:
    // Owned copies of the accepted service records, found by service name or TXT "unique id".
    class BonjourInfoList {
    public:
        void add(BonjourInfo const& record);
        void remove(BonjourInfo const& record);
        void update(BonjourInfo const& record);
        BonjourInfo* findUniqueId(const QString& id);
        int size() const { return int(m_records.size()); }

    private:
        std::vector<std::unique_ptr<BonjourInfo>> m_records;
    };

    explicit IxorFamily(QMainWindow* window);
    ~IxorFamily() override;

    QString getName() const override { return QStringLiteral("IXOR"); }
    bool isNetworkDiscoverable() const override { return true; }
    void init() override;
    bool okToClose() const override { return true; }
    bool handlesBonjourArrival(BonjourInfo const& record) override;
    bool handlesBonjourRemoval(BonjourInfo const& record) override;
    bool handlesBonjourUpdate(BonjourInfo const& record) override;
    void showDevice(VisibleDevice* device) override;
    void showControlApp(VisibleDevice* device) override;
    QString getBuildInfo() const override;

    void addUSBDevice(USBIxor* unit);
    void removeUSBDevice(USBIxor* unit);
    void addDevice(VisibleIxor* device);
    void removeDevice(VisibleIxor* device);
    VisibleIxor* findDevice(BonjourInfo const& record) const;
    VisibleIxor* findDevice(USBIxor* unit) const;
    QList<VisibleIxor*> findDevicesMatching(const QString& id) const;
    bool createUpdater(VisibleIxor* device, QMainWindow* window);

    // True for a record of the legacy classes; with `checkName` also a known model name.
    static bool isLegacyService(BonjourInfo const& record, bool checkName);

    const QList<VisibleIxor*>& devices() const { return m_devices; }
    USBConnectionController* usbController() const { return m_usbController; }
    FirmwareUpdateController* updateController() const { return m_updateController; }
    VisibleIxor* launchDevice() const { return m_launchDevice; }
    IxorConnection* launchConnection() const { return m_launchConnection; }
    Legacy::LaunchControlAppDialog* launchDialog() const { return m_launchDialog; }
    const BonjourInfoList& serviceRecords() const { return m_records; }
    // Waits of the update controllers made from now on; tests shorten them.
    void setUpdateTimings(const Legacy::UpdateTimings& timings) { m_updateTimings = timings; }

signals:
    void networkDeviceAdded(VisibleIxor* device);
    void networkDeviceRemoved(VisibleIxor* device);
    void usbDeviceAdded(VisibleIxor* device);
    void usbDeviceRemoved(VisibleIxor* device);
    void deviceUnpowered(USBIxor* unit);

public slots:
    void onFirmwareUpdateRequested(VisibleIxor* device, QMainWindow* window,
                                   FirmwareUpdateController::UpdateFlags flags);
    void onLanguageUpdateRequested(VisibleIxor* device, QMainWindow* window, QString language);
    void onFirmwareUpdated(int result);
    void onUpdateDeviceInfo(VisibleIxor* device);
    // The launch.
    void onConnectionOpened();
    void onFailedToConnect();
    void onControlAppDialogLaunchControlApp();
    void onUpdateDeviceBeforeControlApp();
    void onControlAppDialogClose();

private:
    void addBonjourDevice(BonjourInfo const& record);
    void removeBonjourDevice(VisibleIxor* device);
    void removeInvalidBonjourDevice(BonjourInfo const& record);
    void forget(VisibleIxor* device);
    void openCard(VisibleIxor* device, QMainWindow* window, bool networkRetry);
    void releaseLaunchConnection();

    QList<VisibleIxor*> m_devices;
    FirmwareUpdateController* m_updateController = nullptr;
    VisibleIxor* m_launchDevice = nullptr;
    USBConnectionController* m_usbController;
    IxorConnection* m_launchConnection = nullptr;
    Legacy::LaunchControlAppDialog* m_launchDialog = nullptr;
    BonjourInfoList m_records;
    QMainWindow* m_mainWindow;
    Legacy::UpdateTimings m_updateTimings;
};
