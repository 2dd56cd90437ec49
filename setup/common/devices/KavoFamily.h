// The family of the block-protocol devices: hands the host's discovery events to its network
// managers, merges the potential devices its managers find into visible devices by unique id,
// opens a card (or a firmware update first) for a device, and writes the build text.
#pragma once

#include "DeviceModel.h"
#include "VisibleDevice.h"

#include <QSharedPointer>

#include <list>
#include <memory>

class FirmwareUpdateController;
class FirmwareUpdateDialog;
class KavoVisibleDevice;

class KavoFamily : public Family {
    Q_OBJECT
public:
    struct BuildVersionInfo {
        QString buildTime;
        QString version;
        QString buildTag;
        QString sourceRevision;
    };

    KavoFamily(QString name, QSet<QString> const& serviceTypes, QMainWindow* mainWindow);
    ~KavoFamily() override;

    void addConnectionManager(std::shared_ptr<ConnectionManager> const& manager);
    void setBuildVersionInfo(BuildVersionInfo const& info) { m_buildInfo = info; }
    void addPotentialDevice(std::shared_ptr<PotentialDevice> const& device);
    void removePotentialDevice(std::shared_ptr<PotentialDevice> const& device);
    std::shared_ptr<KavoVisibleDevice> lookupDevice(VisibleDevice* device) const;
    std::shared_ptr<KavoVisibleDevice> lookupDevice(PotentialDevice* device) const;
    const std::list<std::shared_ptr<KavoVisibleDevice>>& devices() const { return m_devices; }
    const std::list<std::shared_ptr<ConnectionManager>>& connectionManagers() const { return m_managers; }
    QSharedPointer<FirmwareUpdateController> updateController() const { return m_controller; }

    QString getName() const override { return m_name; }
    bool isNetworkDiscoverable() const override { return !m_serviceTypes.isEmpty(); }
    QSet<QString> getBonjourServiceNames() const override { return m_serviceTypes; }
    void init() override;
    bool handlesBonjourArrival(BonjourInfo const& info) override;
    bool handlesBonjourRemoval(BonjourInfo const& info) override;
    bool handlesBonjourUpdate(BonjourInfo const& info) override;
    bool handlesBonjourResolved(BonjourInfo const& info, bool resolved, QString hostName, QString address,
                                int port) override;
    void showDevice(VisibleDevice* device) override;
    void showControlApp(VisibleDevice* device) override;
    void updateDevice(VisibleDevice* device) override;
    QString getBuildInfo() const override;

    virtual void showDevice(VisibleDevice* device, bool checkFirmware);
    virtual void updateDevice(VisibleDevice* device, bool askFirst, bool required);
    virtual void handlePotentialDeviceAddition(std::shared_ptr<KavoVisibleDevice> const& visible,
                                               std::shared_ptr<PotentialDevice> const& device);
    virtual void handlePotentialDeviceRemoval(std::shared_ptr<KavoVisibleDevice> const& visible,
                                              std::shared_ptr<PotentialDevice> const& device);
    virtual void handlePotentialDeviceArrival(std::shared_ptr<PotentialDevice> const& device);

public slots:
    void onFirmwareUpdateFinish(bool success);

protected:
    // The dialog updateDevice shows; null gives the framework's own.
    virtual FirmwareUpdateDialog* createFirmwareUpdateDialog(KavoVisibleDevice*) { return nullptr; }

private:
    template <typename Call>
    bool offerToNetworkManagers(Call&& call);

    // Declared first so it goes last: the managers are dropped before the devices and the
    // controller.
    QSharedPointer<FirmwareUpdateController> m_controller;
    std::list<std::shared_ptr<KavoVisibleDevice>> m_devices;
    QString m_name;
    QSet<QString> m_serviceTypes;
    BuildVersionInfo m_buildInfo;
    std::list<std::shared_ptr<ConnectionManager>> m_managers;
};
