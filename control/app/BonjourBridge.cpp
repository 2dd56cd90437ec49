/*
 * Registers the meta types that queued calls need and passes the discovery object's notifications
 * on as Qt signals, from the helper's construction until its destructor stops the discovery.
 */
#include "BonjourBridge.h"

#include <mutex>

void registerBonjourBridgeMetaTypes()
{
    static std::once_flag once;
    // Queued calls look these types up by name, so the strings must be spelled as in the signal
    // signatures and Q_ARG uses.
    std::call_once(once, [] {
        qRegisterMetaType<BonjourInfo>("BonjourInfo");
        qRegisterMetaType<BonjourDevice>("BonjourDevice");
        qRegisterMetaType<std::string>("std::string");
        qRegisterMetaType<DNSServiceErrorType>("DNSServiceErrorType");
        qRegisterMetaType<uint16_t>("uint16_t");
    });
}

void bonjourDeleteLater(QObject* object)
{
    // Deletion waits for the event loop, so the last reference may go while one of the object's
    // own slots is running.
    object->deleteLater();
}

BonjourHelper::BonjourHelper(QObject* parent)
    : QObject(parent), m_discovery(new BonjourDiscovery)
{
    registerBonjourBridgeMetaTypes();
    // Library threads, library locks held: only emit.
    m_discovery->arrived.add([this](BonjourInfo const& info) { emit deviceArrived(info); });
    // Subscribing happens here, before start can be called, so no early notification is missed.
    m_discovery->removed.add([this](BonjourInfo const& info) { emit deviceRemoved(info); });
    m_discovery->updated.add([this](BonjourInfo const& info) { emit deviceUpdated(info); });
    m_discovery->resolved.add([this](BonjourInfo const& info) { emit deviceResolved(info); });
}

BonjourHelper::~BonjourHelper()
{
    // Stops browsing and joins the discovery's threads while this object is still whole.
    m_discovery.reset();
}

void BonjourHelper::start(const std::string& serviceType, int pollIntervalMs)
{
    m_discovery->start(serviceType, pollIntervalMs);
}
