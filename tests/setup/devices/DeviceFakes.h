// Test doubles of the device framework: a product map, a manager with scripted factories,
// potential devices with settable answers, a connected device whose state the test drives, and
// a firmware updater the test finishes.
#pragma once

#include "ConnectedDevice.h"
#include "DeviceFirmwareUpdater.h"
#include "DeviceModel.h"
#include "KavoProductCard.h"

#include <QWidget>

#include <functional>
#include <memory>

// Two products keyed by product id. 0x12ab is the id FakePotential reports by default, and 0x0042
// has to be asked for. "Mini Unit" stands in the name list of both entries, so that string alone
// does not pick one product, while "Studio Unit" does.
inline ProductMap testProducts()
{
    ProductMap products;
    // The build string "ABC123" differs from FakePotential's default "abc123" only in letter case,
    // so the two agree only where case is ignored.
    products.emplace(0x12ab, ModelInfo(QStringLiteral("IXOR Test Mini"), QStringLiteral("Mini"), QStringLiteral(":/NoDevice"),
                                       QStringLiteral(":/NoDevice"), 0x0200, QStringLiteral("2.1"),
                                       QStringLiteral("ABC123"), QStringLiteral("mini.fw"), std::chrono::seconds(30),
                                       std::chrono::seconds(140), {QStringLiteral("Mini Unit")}));
    products.emplace(0x0042, ModelInfo(QStringLiteral("IXOR Test Studio"), QStringLiteral("Studio"), QString(), QString(),
                                       0x0100, QStringLiteral("1.5"), QStringLiteral("def456"), QStringLiteral("studio.fw"),
                                       std::chrono::seconds(30), std::chrono::seconds(140),
                                       {QStringLiteral("Studio Unit"), QStringLiteral("Mini Unit")}));
    return products;
}

class FakeManager : public ConnectionManager {
public:
    FakeManager(QString name, KavoFamily* family, ProductMap const& products = testProducts())
        : ConnectionManager(std::move(name), family, products)
    {
    }
    void init() override { ++inits; }
    // Counts before looking at the script, so connectionsMade also includes the calls that return
    // null because no connect function is set.
    std::shared_ptr<ConnectedDevice> createConnectedDevice(KavoVisibleDevice* v, PotentialDevice* d) override
    {
        ++connectionsMade;
        return connect ? connect(v, d) : nullptr;
    }
    // Unlike connections, requests for an updater are not counted here; a script that needs the
    // number keeps it itself.
    QSharedPointer<DeviceFirmwareUpdater> createFirmwareUpdater(KavoVisibleDevice* v, PotentialDevice* d) override
    {
        return updater ? updater(v, d) : QSharedPointer<DeviceFirmwareUpdater>();
    }

    // Both scripts are looked up at each call, so a test may set, replace or clear them after the
    // manager has been handed out. An unset one gives a null pointer.
    std::function<std::shared_ptr<ConnectedDevice>(KavoVisibleDevice*, PotentialDevice*)> connect;
    std::function<QSharedPointer<DeviceFirmwareUpdater>(KavoVisibleDevice*, PotentialDevice*)> updater;
    int inits = 0;
    int connectionsMade = 0;
};

// The getters return the public fields as they are at the moment of the call. A test can therefore
// change an answer after creating the device, and the next query sees the new value.
class FakePotential : public PotentialDevice {
public:
    FakePotential(std::shared_ptr<ConnectionManager> const& manager, QString id, ConnectionType type,
                  uint16_t productId = 0x12ab)
        : PotentialDevice(manager), id(std::move(id)), type(type), productId(productId)
    {
    }
    uint16_t getProductId() const override { return productId; }
    uint16_t getHardwareVersion() const override { return hardware; }
    QString getSerialNumber() const override { return id; }
    QString getDeviceName() const override { return name; }
    QString getBuildIdentifier() const override { return build; }
    QString getReleaseVersion() const override { return release; }
    ConnectionType getConnectionType() const override { return type; }
    bool updateFirmwareBeforeConnecting() const override { return updateFirst; }
    bool firmwareUpdateRequired() const override { return required; }
    // The priority follows the settable type: 10 for USB, 20 for every other connection type.
    uint16_t getPriority() const override { return type == ConnectionType::USB ? 10 : 20; }
    void performTasksOnDiscovery() override { ++discoveryTasks; }

    QString id;
    ConnectionType type;
    uint16_t productId;
    uint16_t hardware = 0x0100;
    QString name = QStringLiteral("Desk unit");
    QString build = QStringLiteral("abc123");
    QString release = QStringLiteral("2.1");
    bool updateFirst = true;
    bool required = false;
    int discoveryTasks = 0;
};

class ScriptedDevice : public ConnectedDevice {
public:
    using ConnectedDevice::ConnectedDevice;
    // Hands the state straight to the base class, so a test walks through connection states
    // without a transport behind the device.
    void setState(ConnectionState state) { updateConnectionState(state); }
    void buildProductPages(KavoProductCard* card) override
    {
        ++builds;
        // The card is the parent, so Qt deletes the page with it. The object name lets a test find
        // the page among the card's children, and builds tells how often one was asked for.
        auto* page = new QWidget(card);
        page->setObjectName(QStringLiteral("devicePage"));
        card->addPage(page);
    }
    QString getConnectionInfo() const override { return QStringLiteral("127.0.0.1:9977"); }
    QString getReportedUniqueId() const override { return reportedId; }
    int builds = 0;
    QString reportedId = QStringLiteral("UNIT");
};

// Starting an update only counts the run. Progress and the final status are emitted when the test
// calls progress() or finish(), so the test decides how long an update lasts and how it ends.
class FakeUpdater : public DeviceFirmwareUpdater {
public:
    bool isFirmwareUpdated() override { return false; }
    void updateFirmware() override { ++runs; }
    void progress(int percent) { emit firmwareUpdateProgress(percent); }
    void finish(int status) { emit firmwareUpdated(status); }
    int runs = 0;
};
