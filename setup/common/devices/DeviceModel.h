// The device model every connection goes through: connection types and states, the record of
// one product, the connection managers that find devices one way (network or USB) and the
// potential devices they find. Managers and potential devices are owned through std::shared_ptr;
// a potential device never keeps its manager alive.
#pragma once

#include <QMetaType>
#include <QSharedPointer>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

class ConnectedDevice;
class DeviceFirmwareUpdater;
class KavoFamily;
class KavoVisibleDevice;
class QWidget;

enum class ConnectionType : int32_t { None = 0, USB = 1, Ethernet = 2 };
enum class ConnectionState : int32_t { Idle = 0, Connecting = 1, Connected = 2, Interrupted = 3 };

// "None", "USB", "Ethernet"; "?" for any other value.
QString connectionTypeText(ConnectionType type);
// "Idle", "Connecting", "Connected", "Interrupted"; "?" for any other value.
QString connectionStateText(ConnectionState state);
// Registers ConnectionState under its own name for queued connections (any thread, any times).
void registerConnectionStateMetaType();

// One product as the plug-in carries it.
struct ModelInfo {
    ModelInfo() = default;
    ModelInfo(QString name, QString shortName, QString imagePath, QString thumbnailPath, uint16_t hardwareRevision,
              QString releaseVersion, QString buildIdentifier, QString firmwareFile, std::chrono::seconds updateModeLimit,
              std::chrono::seconds operatingSystemLimit, std::set<QString> names)
        : name(std::move(name)), shortName(std::move(shortName)), imagePath(std::move(imagePath)),
          thumbnailPath(std::move(thumbnailPath)), hardwareRevision(hardwareRevision),
          releaseVersion(std::move(releaseVersion)), buildIdentifier(buildIdentifier.toLower()),
          firmwareFile(std::move(firmwareFile)), updateModeLimit(updateModeLimit),
          operatingSystemLimit(operatingSystemLimit), names(std::move(names))
    {
    }

    // "%08x" of a firmware image's checksum.
    static QString BuildIdFromChecksum(uint32_t checksum) { return QStringLiteral("%1").arg(checksum, 8, 16, QLatin1Char('0')); }
    // The firmware image's name in the package: "data-<product id in lower-case hex>.bin".
    static QString GetBlobName(uint16_t productId) { return QStringLiteral("data-%1.bin").arg(productId, 0, 16); }

    QString name;
    QString shortName;
    QString imagePath;
    QString thumbnailPath;
    uint16_t hardwareRevision = 0;
    QString releaseVersion;
    QString buildIdentifier;
    QString firmwareFile;
    std::chrono::seconds updateModeLimit{0};
    std::chrono::seconds operatingSystemLimit{0};
    std::set<QString> names;
};

using ProductMap = std::map<unsigned short, ModelInfo>;

class PotentialDevice;

class ConnectionManager : public std::enable_shared_from_this<ConnectionManager> {
public:
    ConnectionManager(QString name, KavoFamily* family, ProductMap const& products)
        : m_name(std::move(name)), m_family(family), m_products(products)
    {
    }
    virtual ~ConnectionManager();
    ConnectionManager(const ConnectionManager&) = delete;
    ConnectionManager& operator=(const ConnectionManager&) = delete;

    virtual void init() = 0;
    virtual std::shared_ptr<ConnectedDevice> createConnectedDevice(KavoVisibleDevice*, PotentialDevice*) = 0;
    virtual QSharedPointer<DeviceFirmwareUpdater> createFirmwareUpdater(KavoVisibleDevice*, PotentialDevice*) = 0;
    virtual QWidget* createApplet(KavoVisibleDevice*, PotentialDevice*) { return nullptr; }

    const QString& getName() const { return m_name; }
    KavoFamily* getFamily() const { return m_family; }
    const ProductMap& getProducts() const { return m_products; }
    // Null when the map has no such product.
    const ModelInfo* getModelInfo(unsigned short productId) const;

private:
    QString m_name;
    KavoFamily* m_family;
    ProductMap m_products;
};

class PotentialDevice {
public:
    explicit PotentialDevice(std::shared_ptr<ConnectionManager> const& manager) : m_manager(manager) {}
    virtual ~PotentialDevice();
    PotentialDevice(const PotentialDevice&) = delete;
    PotentialDevice& operator=(const PotentialDevice&) = delete;

    virtual uint16_t getProductId() const = 0;
    virtual uint16_t getHardwareVersion() const = 0;
    virtual QString getSerialNumber() const = 0;
    virtual QString getDeviceName() const = 0;
    virtual QString getBuildIdentifier() const = 0;
    virtual QString getReleaseVersion() const = 0;
    virtual ConnectionType getConnectionType() const = 0;
    virtual bool deviceFirmwareMatches(QString const& build) const { return getBuildIdentifier() == build; }
    virtual bool updateFirmwareBeforeConnecting() const = 0;
    virtual bool firmwareUpdateRequired() const = 0;
    virtual uint16_t getPriority() const = 0;
    virtual void showControlApp() {}
    virtual bool isTestMode() const { return false; }
    virtual bool firmwareUpdateOnly() const { return false; }
    virtual void performTasksOnDiscovery() {}
    // False while the unit has not reported a readable hardware revision (never compatible then).
    virtual bool hardwareVersionKnown() const { return true; }

    std::shared_ptr<ConnectionManager> getConnectionManager() const { return m_manager.lock(); }
    // The model info is copied so it outlives a manager that goes away meanwhile.
    std::shared_ptr<const ModelInfo> getModelInfo() const;
    std::shared_ptr<ConnectedDevice> createConnectedDevice(KavoVisibleDevice* visible);
    QSharedPointer<DeviceFirmwareUpdater> createFirmwareUpdater(KavoVisibleDevice* visible);
    QWidget* createApplet(KavoVisibleDevice* visible);

private:
    std::weak_ptr<ConnectionManager> m_manager;
};

Q_DECLARE_METATYPE(ConnectionState)
Q_DECLARE_METATYPE(ConnectionType)
