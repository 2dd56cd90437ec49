// Qt side of service discovery: a discovery object whose notifications become Qt signals, and
// one-shot resolve and host-name lookup requests answered on the requesting thread.
#pragma once

#include "BonjourDevice.h"
#include "BonjourDiscovery.h"
#include "VynDNSSD.h"

#include <QEnableSharedFromThis>
#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class BonjourResolver;
class BonjourHostnameLookup;

Q_DECLARE_METATYPE(BonjourInfo)
Q_DECLARE_METATYPE(BonjourDevice)
Q_DECLARE_METATYPE(std::string)

// Registers every type name that the discovery signals and the requests' posted calls carry.
// Safe to call any number of times, from any thread.
void registerBonjourMetaTypes();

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

// Resolves one service to host name and port. The callback runs on the thread that started the
// request (which must run a Qt event loop), once per report within the time-out and once more with
// kDNSServiceErr_Timeout when nothing resolved; with an error the host is empty and the port 0.
class BonjourHelperResolver : public QObject, public QEnableSharedFromThis<BonjourHelperResolver> {
    Q_OBJECT
public:
    using Callback = std::function<void(int error, const std::string& hostName, unsigned short port)>;
    static constexpr int kDefaultTimeoutMs = 5000;

    // False when nothing was started; the callback is then never called.
    static bool resolve(const BonjourInfo& info, Callback callback, int timeoutMs = kDefaultTimeoutMs);
    // As resolve, returning the running request (null when nothing was started).
    static QSharedPointer<BonjourHelperResolver> start(const BonjourInfo& info, Callback callback,
                                                       int timeoutMs = kDefaultTimeoutMs);

    ~BonjourHelperResolver() override;

    // Ends the request on its own thread: the timer stops, the callback is dropped and never runs
    // again, the self reference goes and the DNS-SD request is shut down.
    void cancel();

private slots:
    void onError(QSharedPointer<BonjourHelperResolver> sharedPtr, const BonjourDevice& device,
                 DNSServiceErrorType error);
    void onResolved(QSharedPointer<BonjourHelperResolver> sharedPtr, const BonjourDevice& device,
                    const std::string& hostName, uint16_t port);

private:
    BonjourHelperResolver(const BonjourInfo& info, Callback callback);
    void init();
    void onTimeout();

    QSharedPointer<BonjourHelperResolver> m_self;
    std::unique_ptr<BonjourResolver> m_resolver;
    BonjourInfo m_info;
    Callback m_callback;
    QTimer m_timer;
    bool m_resolved = false;
};

// Looks up the IPv4 addresses of a host name; the callback runs as for BonjourHelperResolver, once
// per address reported within the time-out.
class BonjourHelperLookup : public QObject, public QEnableSharedFromThis<BonjourHelperLookup> {
    Q_OBJECT
public:
    using Callback = std::function<void(int error, const std::string& ipAddress)>;
    static constexpr int kDefaultTimeoutMs = 1000;

    static bool lookup(const std::string& hostName, Callback callback, int timeoutMs = kDefaultTimeoutMs);
    static QSharedPointer<BonjourHelperLookup> start(const std::string& hostName, Callback callback,
                                                     int timeoutMs = kDefaultTimeoutMs);

    ~BonjourHelperLookup() override;

    void cancel();

private slots:
    void onError(QSharedPointer<BonjourHelperLookup> sharedPtr, DNSServiceErrorType error);
    void onLookedUp(QSharedPointer<BonjourHelperLookup> sharedPtr, const std::string& ipAddress);

private:
    explicit BonjourHelperLookup(Callback callback);
    void init();
    void onTimeout();

    QSharedPointer<BonjourHelperLookup> m_self;
    std::unique_ptr<BonjourHostnameLookup> m_lookup;
    Callback m_callback;
    QTimer m_timer;
    bool m_lookedUp = false;
};

Q_DECLARE_METATYPE(QSharedPointer<BonjourHelperResolver>)
Q_DECLARE_METATYPE(QSharedPointer<BonjourHelperLookup>)
