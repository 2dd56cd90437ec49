// The control program's one-shot resolve and host-name lookup requests, answered on the
// requesting thread (the discovery object's Qt side is in BonjourBridge.h).
#pragma once

#include "BonjourBridge.h"

#include <QEnableSharedFromThis>
#include <QSharedPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

class BonjourResolver;
class BonjourHostnameLookup;

// Registers the bridge's meta types and the shared-pointer types of the two request classes.
void registerBonjourMetaTypes();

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
