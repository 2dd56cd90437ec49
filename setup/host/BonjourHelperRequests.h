// The setup utility's one-shot resolve and host-name lookup requests. Each request completes
// exactly once, on the thread that started it (which must run a Qt event loop): with the first
// matching resolution or address, the first error report, or kDNSServiceErr_Timeout when nothing
// answered in time. A request that cannot start completes with kDNSServiceErr_Timeout before its
// start function returns. A lookup with a port completes only when a TCP connection to the first
// address reported succeeds.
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
class BonjourInfoQuery;

// Registers the bridge's meta types and the shared-pointer types of the request classes.
void registerBonjourMetaTypes();

class BonjourHelperResolver : public QObject, public QEnableSharedFromThis<BonjourHelperResolver> {
    Q_OBJECT
public:
    using Callback = std::function<void(int error, const std::string& hostName, unsigned short port)>;
    static constexpr int kDefaultTimeoutMs = 5000;

    // An empty callback is allowed and simply never called.
    static void resolve(const BonjourInfo& info, Callback callback, int timeoutMs = kDefaultTimeoutMs);
    // As resolve, returning the request (already completed when it could not start).
    static QSharedPointer<BonjourHelperResolver> start(const BonjourInfo& info, Callback callback,
                                                       int timeoutMs = kDefaultTimeoutMs);

    ~BonjourHelperResolver() override;

    // Ends the request without calling back (on its own thread).
    void cancel();

private slots:
    void onError(QSharedPointer<BonjourHelperResolver> sharedPtr, const BonjourDevice& device,
                 DNSServiceErrorType error);
    void onResolved(QSharedPointer<BonjourHelperResolver> sharedPtr, const BonjourDevice& device,
                    const std::string& hostName, uint16_t port);

private:
    BonjourHelperResolver(const BonjourInfo& info, Callback callback);
    void init();
    void fire(int error, const std::string& hostName, unsigned short port);

    QSharedPointer<BonjourHelperResolver> m_self;
    std::unique_ptr<BonjourResolver> m_resolver;
    BonjourInfo m_info;
    Callback m_callback;
    QTimer m_timer;
    bool m_resolved = false; // completed
};

class BonjourHelperLookup : public QObject, public QEnableSharedFromThis<BonjourHelperLookup> {
    Q_OBJECT
public:
    using Callback = std::function<void(int error, const std::string& ipAddress)>;
    static constexpr int kDefaultTimeoutMs = 1000;

    // With a port other than 0 the first address is probed with a TCP connection and reported only
    // once it connects; the time-out restarts when the probe begins.
    static void lookup(const std::string& hostName, Callback callback, unsigned short port = 0,
                       int timeoutMs = kDefaultTimeoutMs);
    static QSharedPointer<BonjourHelperLookup> start(const std::string& hostName, Callback callback,
                                                     unsigned short port = 0, int timeoutMs = kDefaultTimeoutMs);

    ~BonjourHelperLookup() override;

    void cancel();

private slots:
    void onError(QSharedPointer<BonjourHelperLookup> sharedPtr, DNSServiceErrorType error);
    void onLookedUp(QSharedPointer<BonjourHelperLookup> sharedPtr, const std::string& ipAddress);
    void onConnected();

private:
    explicit BonjourHelperLookup(Callback callback);
    void init(unsigned short port);
    void fire(int error, const std::string& ipAddress);

    QSharedPointer<BonjourHelperLookup> m_self;
    std::unique_ptr<BonjourHostnameLookup> m_lookup;
    Callback m_callback;
    QTimer m_timer;
    bool m_lookedUp = false; // completed
    uint16_t m_port = 0;
    int m_timeoutMs = kDefaultTimeoutMs;
    bool m_probing = false;
};

// One unicast DNS-SD question to an address (UDP 5353) for the default service type; completes
// with true and the answering record, or false and the record as far as known after the library's
// time-out.
class BonjourHelperInfoQuery : public QObject, public QEnableSharedFromThis<BonjourHelperInfoQuery> {
    Q_OBJECT
public:
    using Callback = std::function<void(bool complete, const BonjourInfo& result)>;
    static constexpr int kDefaultTimeoutMs = 1000;

    static void query(const std::string& ipAddress, Callback callback, int timeoutMs = kDefaultTimeoutMs);
    static QSharedPointer<BonjourHelperInfoQuery> start(const std::string& ipAddress, Callback callback,
                                                        int timeoutMs = kDefaultTimeoutMs);

    ~BonjourHelperInfoQuery() override;

private slots:
    void onBonjourInfoQueryReceived(QSharedPointer<BonjourHelperInfoQuery> sharedPtr, bool complete,
                                    const BonjourInfo& result);

private:
    explicit BonjourHelperInfoQuery(Callback callback);
    void init();
    void fire(bool complete, const BonjourInfo& result);

    QSharedPointer<BonjourHelperInfoQuery> m_self;
    std::unique_ptr<BonjourInfoQuery> m_query;
    Callback m_callback;
    bool m_finished = false;
};

Q_DECLARE_METATYPE(QSharedPointer<BonjourHelperResolver>)
Q_DECLARE_METATYPE(QSharedPointer<BonjourHelperInfoQuery>)
Q_DECLARE_METATYPE(QSharedPointer<BonjourHelperLookup>)
