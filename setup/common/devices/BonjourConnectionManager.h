// The network connection manager: takes the services the host discovers for the family when
// they are one of its products (TXT "product id", or a model's announced "name"), makes one
// potential device per unit, has it resolved through the host (again every second until it is)
// and hands it to the family; takes it back when the service leaves. All on the main thread.
#pragma once

#include "BonjourDevice.h"
#include "DeviceModel.h"

#include <QObject>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>

class BonjourPotentialDevice;

using AddressAndPortPairs = std::list<std::pair<std::string, unsigned short>>;

class BonjourConnectionManager : public QObject, public ConnectionManager {
    Q_OBJECT
public:
    using ConnectedDeviceFactory =
        std::function<std::shared_ptr<ConnectedDevice>(KavoVisibleDevice*, std::shared_ptr<BonjourPotentialDevice> const&)>;
    using FirmwareUpdaterFactory = std::function<QSharedPointer<DeviceFirmwareUpdater>(
        std::shared_ptr<BonjourConnectionManager> const&, std::shared_ptr<BonjourPotentialDevice> const&)>;
    using PotentialDeviceFactory = std::function<std::shared_ptr<BonjourPotentialDevice>(
        std::shared_ptr<BonjourConnectionManager> const&, BonjourInfo const&)>;
    using AppletFactory = std::function<QWidget*(KavoVisibleDevice*, std::shared_ptr<BonjourPotentialDevice> const&)>;

    static constexpr int kResolveRetryMs = 1000;

    BonjourConnectionManager(KavoFamily* family, ProductMap const& products, ConnectedDeviceFactory connectedDeviceFactory,
                             FirmwareUpdaterFactory firmwareUpdaterFactory, PotentialDeviceFactory potentialDeviceFactory,
                             AppletFactory appletFactory = AppletFactory());
    ~BonjourConnectionManager() override;

    void init() override {}
    std::shared_ptr<ConnectedDevice> createConnectedDevice(KavoVisibleDevice* visible, PotentialDevice* device) override;
    QSharedPointer<DeviceFirmwareUpdater> createFirmwareUpdater(KavoVisibleDevice* visible, PotentialDevice* device) override;
    QWidget* createApplet(KavoVisibleDevice* visible, PotentialDevice* device) override;
    virtual void resolveBonjourDevice(BonjourInfo const& info);

    bool onBonjourDeviceAdded(BonjourInfo const& info);
    bool onBonjourDeviceRemoved(BonjourInfo const& info);
    bool onBonjourDeviceUpdated(BonjourInfo const& info);
    bool onBonjourDeviceResolved(BonjourInfo const& info, bool resolved, std::string const& hostName,
                                 std::string const& address, int port);

    bool supportedDevice(BonjourInfo const& info) const;
    std::shared_ptr<BonjourPotentialDevice> findExistingDevice(BonjourInfo const& info) const;
    std::shared_ptr<BonjourPotentialDevice> findUnresolvedDevice(BonjourInfo const& info) const;
    std::shared_ptr<BonjourPotentialDevice> findFirstExistingDevice(QString uniqueId) const;
    // The first product id, in ascending order, whose model announces itself by this name; 0.
    unsigned short productIdForName(std::string const& name) const;

    const std::list<std::shared_ptr<BonjourPotentialDevice>>& resolvedDevices() const { return m_resolved; }
    const std::list<std::shared_ptr<BonjourPotentialDevice>>& unresolvedDevices() const { return m_unresolved; }

    // Test seam: a shorter wait before a failed resolve is asked for again.
    void setResolveRetryMsForTesting(int ms) { m_retryMs = ms; }

    // "product id" as hexadecimal text: leading blanks, optional "0x", trailing text ignored;
    // ok is false when no digit was read.
    static uint32_t parseHex(std::string const& text, bool* ok = nullptr);
    static uint32_t parseDecimal(std::string const& text, bool* ok = nullptr);

private:
    std::shared_ptr<BonjourConnectionManager> self();

    std::list<std::shared_ptr<BonjourPotentialDevice>> m_resolved;
    std::list<std::shared_ptr<BonjourPotentialDevice>> m_unresolved;
    ConnectedDeviceFactory m_connectedDeviceFactory;
    FirmwareUpdaterFactory m_firmwareUpdaterFactory;
    PotentialDeviceFactory m_potentialDeviceFactory;
    AppletFactory m_appletFactory;
    int m_retryMs = kResolveRetryMs;
};

class BonjourPotentialDevice : public QObject, public PotentialDevice {
    Q_OBJECT
public:
    BonjourPotentialDevice(std::shared_ptr<BonjourConnectionManager> const& manager, BonjourInfo const& info);
    ~BonjourPotentialDevice() override;

    uint16_t getProductId() const override { return m_productId; }
    uint16_t getHardwareVersion() const override { return m_hardwareVersion; }
    QString getSerialNumber() const override { return m_uniqueId; }
    QString getDeviceName() const override { return m_deviceName; }
    // What the connected device reported in its VERSION block, once it did; the record's
    // text before.
    QString getBuildIdentifier() const override
    {
        return m_reportedBuildIdentifier.isEmpty() ? m_buildIdentifier : m_reportedBuildIdentifier;
    }
    void setReportedBuildIdentifier(const QString& build) { m_reportedBuildIdentifier = build.toLower(); }
    // Likewise the release: the VERSION block's once the connected device reported it.
    QString getReleaseVersion() const override
    {
        return m_reportedReleaseVersion.isEmpty() ? m_releaseVersion : m_reportedReleaseVersion;
    }
    void setReportedReleaseVersion(const QString& release) { m_reportedReleaseVersion = release; }
    ConnectionType getConnectionType() const override { return ConnectionType::Ethernet; }
    bool updateFirmwareBeforeConnecting() const override { return true; }
    bool firmwareUpdateRequired() const override { return false; }
    uint16_t getPriority() const override { return 20; }
    bool hardwareVersionKnown() const override { return m_hardwareVersionKnown; }
    virtual void updateBonjourInfo(BonjourInfo const& info);
    virtual void updateBonjourResolution(BonjourInfo const& info, bool resolved, std::string const& hostName,
                                         std::string const& address, int port);

    void resolve();
    const std::string& host() const { return m_host; }
    unsigned short port() const { return m_port; }
    const std::map<unsigned int, BonjourInfo>& records() const { return m_records; }

signals:
    void resolved(AddressAndPortPairs addresses);
    void failedToResolve();

private:
    std::weak_ptr<BonjourConnectionManager> m_manager;
    QString m_deviceName;
    uint16_t m_productId = 0;
    uint16_t m_hardwareVersion = 0;
    bool m_hardwareVersionKnown = false;
    QString m_uniqueId;
    QString m_buildIdentifier;
    QString m_reportedBuildIdentifier;
    QString m_releaseVersion;
    QString m_reportedReleaseVersion;
    std::string m_host;
    unsigned short m_port = 0;
    std::map<unsigned int, BonjourInfo> m_records;
};

Q_DECLARE_METATYPE(AddressAndPortPairs)
