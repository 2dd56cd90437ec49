// The Qt side of service discovery shared by the control program and the setup utility: the
// discovery object whose notifications become Qt signals, the meta types that the discovery
// signals and the requests' posted calls carry, and the deleter of one-shot requests.
#pragma once

#include "BonjourDevice.h"
#include "BonjourDiscovery.h"
#include "VynDNSSD.h"

#include <QMetaType>
#include <QObject>

#include <memory>
#include <string>

Q_DECLARE_METATYPE(BonjourInfo)
Q_DECLARE_METATYPE(BonjourDevice)
Q_DECLARE_METATYPE(std::string)

// Registers "BonjourInfo", "BonjourDevice", "std::string", "DNSServiceErrorType" and "uint16_t".
// Safe to call any number of times, from any thread.
void registerBonjourBridgeMetaTypes();

// One-shot requests belong to the thread that starts them and are deleted on its event loop:
// the deleter of their QSharedPointer.
void bonjourDeleteLater(QObject* object);

class BonjourHelper : public QObject {
    Q_OBJECT
public:
    explicit BonjourHelper(QObject* parent = nullptr);
    ~BonjourHelper() override;

    // Only the first call has an effect.
    void start(const std::string& serviceType, int pollIntervalMs = BonjourDiscovery::kDefaultPollIntervalMs);

signals:
    // Emitted on the discovery library's threads: connect receivers of other threads queued.
    void deviceArrived(const BonjourInfo&);
    void deviceRemoved(const BonjourInfo&);
    void deviceUpdated(const BonjourInfo&);
    void deviceResolved(const BonjourInfo&);

private:
    std::unique_ptr<BonjourDiscovery> m_discovery;
};
