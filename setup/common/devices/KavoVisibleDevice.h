// One physical unit as the host shows it: every appearance (potential device) of the unit found
// by the family's connection managers, merged by unique id. The appearance with the lowest
// priority value is current (USB 10 before network 20; the first among equals) and answers for
// names, firmware and connections. Owned by the family through std::shared_ptr.
#pragma once

#include "DeviceModel.h"
#include "HighDpiPixmap.h"
#include "VisibleDevice.h"

#include <QObject>
#include <QPixmap>

#include <functional>
#include <list>
#include <memory>
#include <set>

// Calls such as shared_from_this() work only once a shared_ptr owns the object, so not inside the
// constructor. A Qt parent must not own it as well, or it would be deleted twice. QObject stays
// the first base, as moc requires.
class KavoVisibleDevice : public QObject, public VisibleDevice, public std::enable_shared_from_this<KavoVisibleDevice> {
    Q_OBJECT
public:
    enum ConnectionIconMode : int32_t { CurrentConnection = 0, AllConnections = 1 };

    KavoVisibleDevice(KavoFamily* family, std::shared_ptr<PotentialDevice> const& device);
    ~KavoVisibleDevice() override;

    void addPotentialDevice(std::shared_ptr<PotentialDevice> const& device);
    void removePotentialDevice(std::shared_ptr<PotentialDevice> const& device);
    void updateCachedDeviceInformation();

    void setModelImage(QPixmap image);
    void setModelThumb(QPixmap image);
    void setDeviceName(QString name);
    void setConnectionIconMode(ConnectionIconMode mode);
    std::set<ConnectionType> getIconConnectionTypes() const;

    // Stores the two icons and emits nothing, so a view that has already drawn the old ones has to
    // ask again.
    void setControlAppIcons(QPixmap icon, QPixmap hover)
    {
        m_controlAppIcon = std::move(icon);
        m_controlAppIconHover = std::move(hover);
    }
    // Both functions start out empty, and calling an empty std::function throws
    // std::bad_function_call, so each needs a test before it is called.
    void setControlAppSettings(std::function<bool()> test, std::function<void(std::shared_ptr<KavoVisibleDevice>)> action);
    void showControlApp();

    std::shared_ptr<ConnectedDevice> createConnectedDevice();
    std::shared_ptr<ConnectedDevice> createConnectedDevice(std::shared_ptr<PotentialDevice> const& device);

    const QString& uniqueId() const { return m_uniqueId; }
    const QString& shortModelName() const { return m_shortModelName; }
    const QString& availableBuildIdentifier() const { return m_availableBuild; }
    uint16_t maximumHardwareRevision() const { return m_maxHardwareRevision; }
    // Returned by value, so the caller shares ownership and the appearance outlives its removal
    // from the list. The pointer is null as long as no appearance has been made current.
    std::shared_ptr<PotentialDevice> currentPotentialDevice() const { return m_current; }
    // This is the live list, not a copy. Erasing an entry while a caller loops over it invalidates
    // that caller's iterator, so a loop that may change the list should run over a copy.
    const std::list<std::shared_ptr<PotentialDevice>>& potentialDevices() const { return m_devices; }

    QString modelName() const override { return m_modelName; }
    QPixmap modelImage() const override { return m_modelImage; }
    QPixmap modelThumb() const override { return m_modelThumb; }
    QString deviceName() const override { return m_deviceName; }
    QPixmap launcherConnectionIcon() const override;
    QPixmap cardConnectionIcon() const override;
    bool isUsbDevice() const override;
    bool firmwareUpdateOnly() const override;
    QString currentFirmwareString() const override;
    bool isCompatibleHardware() const override;
    bool firmwareUpdateAvailable() const override;
    bool firmwareUpdateRequired() const override;
    // Comes from m_availableRelease, while availableBuildIdentifier() returns m_availableBuild.
    // They are separate fields, so changing one leaves the other as it was.
    QString availableFirmwareString() const override { return m_availableRelease; }
    QSharedPointer<DeviceFirmwareUpdater> getFirmwareUpdater() override;
    bool isTestMode() const override;
    QWidget* summaryWidget() override;
    bool shouldShowSetup() const override { return m_showSetup; }
    bool hasControlApp() const override;
    QPixmap controlAppIcon() const override { return m_controlAppIcon; }
    QPixmap controlAppIconHover() const override { return m_controlAppIconHover; }

private:
    void announceChange();
    // The three names have the same type, so swapped arguments still compile: the order is both,
    // network, usb.
    QPixmap connectionIcon(const char* both, const char* network, const char* usb) const;
    bool isListed(std::shared_ptr<PotentialDevice> const& device) const;

    QString m_uniqueId;
    QString m_modelName;
    QString m_shortModelName;
    QPixmap m_modelImage;
    QPixmap m_modelThumb;
    QString m_deviceName;
    // The default is AllConnections (1), not the zero value, so a zeroed or value-initialised mode
    // means something else than an untouched device.
    ConnectionIconMode m_iconMode = AllConnections;
    QString m_availableBuild;
    QString m_availableRelease;
    uint16_t m_maxHardwareRevision = 0;
    bool m_hasModelInfo = false;
    bool m_showSetup = true;
    QPixmap m_controlAppIcon;
    QPixmap m_controlAppIconHover;
    // A second owner beside m_devices: taking an appearance off the list does not free it while
    // this still points to it.
    std::shared_ptr<PotentialDevice> m_current;
    std::list<std::shared_ptr<PotentialDevice>> m_devices;
    std::function<bool()> m_controlAppTest;
    // The device is passed in as an argument. An action that captured a shared_ptr to this same
    // device would form a cycle and keep it alive.
    std::function<void(std::shared_ptr<KavoVisibleDevice>)> m_controlAppAction;
};
