// Ferry Link devices on the network: browses "_vyn_streaming._tcp", checks that each device
// resolves and that its host has an IPv4 address, joins the TXT pieces xml00, xml01, ... into one
// service text and keeps the device's services in the catalogue as dynamic services: added on
// arrival, replaced on update, removed when the device leaves. Discovery reports come from the
// library's threads and are handled queued on the thread that owns the model (the main thread).
#pragma once

#include "BonjourBridge.h"

#include <QObject>
#include <QWeakPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class BonjourHelperLookup;
class BonjourHelperResolver;

namespace Streaming {
class Settings;
}

class FerryLinkModel : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kServiceType = "_vyn_streaming._tcp";
    // A longer joined text imports nothing.
    static constexpr size_t kMaxJoinedText = 64 * 1024;

    struct BonjourDeviceLess {
        bool operator()(const BonjourDevice& a, const BonjourDevice& b) const;
    };

    explicit FerryLinkModel(Streaming::Settings& catalogue);
    ~FerryLinkModel() override;

    void startDiscovery(int pollIntervalMs = BonjourDiscovery::kDefaultPollIntervalMs);

    // The TXT pieces xml00, xml01, ... joined up to the first missing or empty one; false (and
    // `out` empty) when the join grows past kMaxJoinedText.
    static bool joinText(const std::map<std::string, std::string>& txt, std::string& out);

    // The names under which each device's services were last added.
    const std::map<BonjourDevice, std::vector<std::string>, BonjourDeviceLess>& devices() const { return m_devices; }

public slots:
    void onDeviceArrived(const BonjourInfo& info);
    void onDeviceUpdated(const BonjourInfo& info);
    void onDeviceRemoved(const BonjourInfo& info);
    // Replaces the device's services; the reachability check has passed.
    void onBonjourDeviceResolved(const BonjourInfo& info);

    // Resolves and look-ups still running (for checks in tests).
    size_t pendingRequests() const;

private:
    void resolve(const BonjourInfo& info);

    std::map<BonjourDevice, std::vector<std::string>, BonjourDeviceLess> m_devices;
    // The requests own themselves until their time-out; the model ends those still running when
    // it goes, so no request outlives it (a daemon lost meanwhile would still answer them).
    std::vector<QWeakPointer<BonjourHelperResolver>> m_resolvers;
    std::vector<QWeakPointer<BonjourHelperLookup>> m_lookups;
    std::unique_ptr<BonjourHelper> m_browser;
    Streaming::Settings& m_catalogue;
};
