/*
 * Gives connection types and states their text, and lets a potential device work through its
 * manager. The device locks its weak manager pointer for the length of a call and, to create
 * something, passes itself and the visible device on. When the manager is gone, the answer is
 * null. Product records are looked up by product id in the manager's map.
 */
#include "DeviceModel.h"

#include "ConnectedDevice.h"
#include "DeviceFirmwareUpdater.h"

QString connectionTypeText(ConnectionType type)
{
    switch (type) {
    case ConnectionType::None: return QStringLiteral("None");
    case ConnectionType::USB: return QStringLiteral("USB");
    case ConnectionType::Ethernet: return QStringLiteral("Ethernet");
    }
    return QStringLiteral("?");
}

QString connectionStateText(ConnectionState state)
{
    switch (state) {
    case ConnectionState::Idle: return QStringLiteral("Idle");
    case ConnectionState::Connecting: return QStringLiteral("Connecting");
    case ConnectionState::Connected: return QStringLiteral("Connected");
    case ConnectionState::Interrupted: return QStringLiteral("Interrupted");
    }
    return QStringLiteral("?");
}

void registerConnectionStateMetaType()
{
    // The initialiser of a local static runs once, even under concurrent calls, so calling this
    // again does nothing more.
    static const int id = qRegisterMetaType<ConnectionState>("ConnectionState");
    (void)id;
}

ConnectionManager::~ConnectionManager() = default;

const ModelInfo* ConnectionManager::getModelInfo(unsigned short productId) const
{
    const auto it = m_products.find(productId);
    // The pointer leads into the manager's own map, so it is valid only while the manager lives.
    return it == m_products.end() ? nullptr : &it->second;
}

PotentialDevice::~PotentialDevice() = default;

std::shared_ptr<const ModelInfo> PotentialDevice::getModelInfo() const
{
    const auto manager = getConnectionManager();
    if (!manager)
        return nullptr;
    const ModelInfo* info = manager->getModelInfo(getProductId());
    // The locked pointer above keeps the manager alive until this copy is made.
    return info ? std::make_shared<const ModelInfo>(*info) : nullptr;
}

std::shared_ptr<ConnectedDevice> PotentialDevice::createConnectedDevice(KavoVisibleDevice* visible)
{
    const auto manager = getConnectionManager();
    return manager ? manager->createConnectedDevice(visible, this) : nullptr;
}

QSharedPointer<DeviceFirmwareUpdater> PotentialDevice::createFirmwareUpdater(KavoVisibleDevice* visible)
{
    const auto manager = getConnectionManager();
    return manager ? manager->createFirmwareUpdater(visible, this) : QSharedPointer<DeviceFirmwareUpdater>();
}

QWidget* PotentialDevice::createApplet(KavoVisibleDevice* visible)
{
    const auto manager = getConnectionManager();
    return manager ? manager->createApplet(visible, this) : nullptr;
}
