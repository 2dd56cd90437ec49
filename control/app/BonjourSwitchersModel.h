// The switchers announced on the local network, and resolution of a switcher's unique id to its
// IPv4 addresses. Lives on the main thread.
#pragma once

#include "BonjourHelper.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QWeakPointer>

#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

// Holds the model's timings, in milliseconds, and the model that merges two service browsers into
// one list of switchers and reports their addresses by signal. The defaults are those of the
// discovery and request classes, and passing other values changes the pace without touching the
// logic.
struct BonjourSwitchersModelTimings {
    int pollIntervalMs = BonjourDiscovery::kDefaultPollIntervalMs;
    int resolveTimeoutMs = BonjourHelperResolver::kDefaultTimeoutMs;
    int lookupTimeoutMs = BonjourHelperLookup::kDefaultTimeoutMs;
};

class BonjourSwitchersModel : public QObject {
    Q_OBJECT
public:
    static const std::string m_bonjourServiceNames[2];

    explicit BonjourSwitchersModel(const BonjourSwitchersModelTimings& timings = BonjourSwitchersModelTimings());
    ~BonjourSwitchersModel() override;

    // Call it once the receivers are connected, as arrivals already announced are not repeated to
    // late ones.
    void startDiscovery();

signals:
    void deviceArrived(const QString& deviceUniqueId, const QString& deviceDisplayName);
    void deviceRemoved(const QString& deviceUniqueId, const QString& deviceDisplayName);
    // Emitted once per distinct address of a resolution, so a switcher with two addresses gives
    // two signals.
    void ipAddressResolved(const QString& deviceUniqueId, const QString& ipAddress);
    void ipAddressResolveError(const QString& deviceUniqueId);
    void ipAddressResolvedForActiveDevice(const QString& ipAddress);
    // Also emitted just before a new resolution of the active device, so it means "drop the
    // address you have" and may be followed by a fresh one.
    void ipAddressNotAvailableForActiveDevice();

public slots:
    void setActiveDevice(const QString& uniqueId);
    void resolveDeviceIpAddress(const QString& uniqueId);

private slots:
    void onDeviceArrived(const BonjourInfo& info);
    void onDeviceRemoved(const BonjourInfo& info);
    void onDeviceArrivedLegacy(const BonjourInfo& info);
    void onDeviceRemovedLegacy(const BonjourInfo& info);

private:
    bool deviceExists(const std::string& uniqueId, const std::string& name) const;
    void resolveIpAddressesInternal(const std::string& uniqueId);
    void onResolveError(const std::string& uniqueId);
    void onResolveSuccess(const std::string& uniqueId, const std::string& ipAddress);
    void onResolved(const BonjourInfo& entry, int error, const std::string& hostName);
    void pruneRequests();

    // Browses the first service name; its entries pass the class check, while those of m_helper
    // are taken as they come.
    BonjourHelper m_classFilteredHelper;
    BonjourHelper m_helper;
    bool m_discoveryStarted = false;
    // One entry per announcement, so the same id and name may occur several times.
    std::list<BonjourInfo> m_services;
    // Unique id to the addresses emitted since its latest resolution began.
    std::map<std::string, std::set<std::string>> m_resolvedAddresses;
    // Empty while no device is selected.
    QString m_activeDevice;

    BonjourSwitchersModelTimings m_timings;
    // Requests this model started, ended by the destructor if still running.
    std::vector<QWeakPointer<BonjourHelperResolver>> m_resolvers;
    // Weak, like the resolvers: the requests own themselves, and ended ones are pruned when new
    // ones start.
    std::vector<QWeakPointer<BonjourHelperLookup>> m_lookups;
};
