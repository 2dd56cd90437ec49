#include "BonjourHelperRequests.h"

#include "BonjourHostnameLookup.h"
#include "BonjourInfoQuery.h"
#include "BonjourResolver.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpSocket>

#include <mutex>

void registerBonjourMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerBonjourBridgeMetaTypes();
        qRegisterMetaType<QSharedPointer<BonjourHelperResolver>>("QSharedPointer<BonjourHelperResolver>");
        qRegisterMetaType<QSharedPointer<BonjourHelperLookup>>("QSharedPointer<BonjourHelperLookup>");
        qRegisterMetaType<QSharedPointer<BonjourHelperInfoQuery>>("QSharedPointer<BonjourHelperInfoQuery>");
    });
}

// --- BonjourHelperResolver -------------------------------------------------------------------

BonjourHelperResolver::BonjourHelperResolver(const BonjourInfo& info, Callback callback)
    : m_resolver(new BonjourResolver), m_info(info), m_callback(std::move(callback))
{
}

BonjourHelperResolver::~BonjourHelperResolver() = default;

void BonjourHelperResolver::resolve(const BonjourInfo& info, Callback callback, int timeoutMs)
{
    start(info, std::move(callback), timeoutMs);
}

QSharedPointer<BonjourHelperResolver> BonjourHelperResolver::start(const BonjourInfo& info, Callback callback,
                                                                   int timeoutMs)
{
    registerBonjourMetaTypes();
    QSharedPointer<BonjourHelperResolver> request(new BonjourHelperResolver(info, std::move(callback)),
                                                  &bonjourDeleteLater);
    request->init();
    if (request->m_resolver->resolve(request->m_info.device())) {
        request->m_timer.start(timeoutMs);
    } else {
        // Our own error signal, fired on this thread: the posted call runs at once.
        request->m_resolver->error.fire(request->m_info.device(), kDNSServiceErr_Timeout);
        request->m_self.clear();
    }
    return request;
}

void BonjourHelperResolver::init()
{
    m_self = sharedFromThis();
    BonjourHelperResolver* self = this;
    QWeakPointer<BonjourHelperResolver> weak = m_self;
    m_resolver->error.add([self, weak](BonjourDevice const& device, int code) {
        const QSharedPointer<BonjourHelperResolver> strong = weak.toStrongRef();
        if (!strong)
            return;
        QMetaObject::invokeMethod(self, "onError", Qt::AutoConnection,
                                  Q_ARG(QSharedPointer<BonjourHelperResolver>, strong), Q_ARG(BonjourDevice, device),
                                  Q_ARG(DNSServiceErrorType, code));
    });
    m_resolver->resolved.add([self, weak](BonjourDevice const& device, std::string host, unsigned short port) {
        const QSharedPointer<BonjourHelperResolver> strong = weak.toStrongRef();
        if (!strong)
            return;
        QMetaObject::invokeMethod(self, "onResolved", Qt::AutoConnection,
                                  Q_ARG(QSharedPointer<BonjourHelperResolver>, strong), Q_ARG(BonjourDevice, device),
                                  Q_ARG(std::string, host), Q_ARG(uint16_t, port));
    });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { fire(kDNSServiceErr_Timeout, std::string(), 0); });
}

void BonjourHelperResolver::fire(int error, const std::string& hostName, unsigned short port)
{
    if (m_resolved)
        return;
    m_resolved = true;
    m_timer.stop();
    const Callback callback = std::move(m_callback);
    m_callback = nullptr;
    m_self.clear(); // deletion is deferred to the event loop
    if (callback)
        callback(error, hostName, port);
}

void BonjourHelperResolver::onError(QSharedPointer<BonjourHelperResolver>, const BonjourDevice& device,
                                    DNSServiceErrorType error)
{
    if (device == m_info.device())
        fire(error, std::string(), 0);
}

void BonjourHelperResolver::onResolved(QSharedPointer<BonjourHelperResolver>, const BonjourDevice& device,
                                       const std::string& hostName, uint16_t port)
{
    if (device == m_info.device())
        fire(0, hostName, port);
}

void BonjourHelperResolver::cancel()
{
    m_resolved = true;
    m_timer.stop();
    m_callback = nullptr;
    m_resolver.reset();
    m_self.clear();
}

// --- BonjourHelperLookup ---------------------------------------------------------------------

BonjourHelperLookup::BonjourHelperLookup(Callback callback)
    : m_lookup(new BonjourHostnameLookup), m_callback(std::move(callback))
{
}

BonjourHelperLookup::~BonjourHelperLookup() = default;

void BonjourHelperLookup::lookup(const std::string& hostName, Callback callback, unsigned short port, int timeoutMs)
{
    start(hostName, std::move(callback), port, timeoutMs);
}

QSharedPointer<BonjourHelperLookup> BonjourHelperLookup::start(const std::string& hostName, Callback callback,
                                                               unsigned short port, int timeoutMs)
{
    registerBonjourMetaTypes();
    QSharedPointer<BonjourHelperLookup> request(new BonjourHelperLookup(std::move(callback)), &bonjourDeleteLater);
    request->m_timeoutMs = timeoutMs;
    request->init(port);
    if (request->m_lookup->lookupIPAddress(std::string(), hostName)) {
        request->m_timer.start(timeoutMs);
    } else {
        request->m_lookup->error.fire(hostName, kDNSServiceErr_Timeout);
        request->m_self.clear();
    }
    return request;
}

void BonjourHelperLookup::init(unsigned short port)
{
    m_port = port;
    m_self = sharedFromThis();
    BonjourHelperLookup* self = this;
    QWeakPointer<BonjourHelperLookup> weak = m_self;
    m_lookup->error.add([self, weak](std::string const&, int code) {
        const QSharedPointer<BonjourHelperLookup> strong = weak.toStrongRef();
        if (!strong)
            return;
        QMetaObject::invokeMethod(self, "onError", Qt::AutoConnection,
                                  Q_ARG(QSharedPointer<BonjourHelperLookup>, strong), Q_ARG(DNSServiceErrorType, code));
    });
    m_lookup->lookedUp.add([self, weak](std::string const&, std::string const& address) {
        const QSharedPointer<BonjourHelperLookup> strong = weak.toStrongRef();
        if (!strong)
            return;
        QMetaObject::invokeMethod(self, "onLookedUp", Qt::AutoConnection,
                                  Q_ARG(QSharedPointer<BonjourHelperLookup>, strong), Q_ARG(std::string, address));
    });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { fire(kDNSServiceErr_Timeout, std::string()); });
}

void BonjourHelperLookup::fire(int error, const std::string& ipAddress)
{
    if (m_lookedUp)
        return;
    m_lookedUp = true;
    m_timer.stop();
    const Callback callback = std::move(m_callback);
    m_callback = nullptr;
    m_self.clear();
    if (callback)
        callback(error, ipAddress);
}

void BonjourHelperLookup::onError(QSharedPointer<BonjourHelperLookup>, DNSServiceErrorType error)
{
    fire(error, std::string());
}

void BonjourHelperLookup::onLookedUp(QSharedPointer<BonjourHelperLookup>, const std::string& ipAddress)
{
    if (m_lookedUp)
        return;
    if (m_port == 0) {
        fire(0, ipAddress);
        return;
    }
    // Only the first address is probed; the request completes when it accepts a connection.
    if (m_probing)
        return;
    m_probing = true;
    auto* socket = new QTcpSocket(this);
    connect(socket, &QTcpSocket::connected, this, &BonjourHelperLookup::onConnected);
    socket->connectToHost(QString::fromStdString(ipAddress), m_port, QIODevice::ReadWrite,
                          QAbstractSocket::AnyIPProtocol);
    m_timer.start(m_timeoutMs);
}

void BonjourHelperLookup::onConnected()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    const std::string peer = socket->peerName().toStdString();
    socket->disconnect();
    fire(0, peer);
}

void BonjourHelperLookup::cancel()
{
    m_lookedUp = true;
    m_timer.stop();
    m_callback = nullptr;
    m_lookup.reset();
    m_self.clear();
}

// --- BonjourHelperInfoQuery ------------------------------------------------------------------

BonjourHelperInfoQuery::BonjourHelperInfoQuery(Callback callback)
    : m_query(new BonjourInfoQuery), m_callback(std::move(callback))
{
}

BonjourHelperInfoQuery::~BonjourHelperInfoQuery() = default;

void BonjourHelperInfoQuery::query(const std::string& ipAddress, Callback callback, int timeoutMs)
{
    start(ipAddress, std::move(callback), timeoutMs);
}

QSharedPointer<BonjourHelperInfoQuery> BonjourHelperInfoQuery::start(const std::string& ipAddress, Callback callback,
                                                                     int timeoutMs)
{
    registerBonjourMetaTypes();
    QSharedPointer<BonjourHelperInfoQuery> request(new BonjourHelperInfoQuery(std::move(callback)),
                                                   &bonjourDeleteLater);
    request->init();
    // A send that fails still ends through the library's time-out.
    request->m_query->sendInfoQuery(ipAddress, timeoutMs, "_corvane._tcp.local");
    return request;
}

void BonjourHelperInfoQuery::init()
{
    m_self = sharedFromThis();
    BonjourHelperInfoQuery* self = this;
    QWeakPointer<BonjourHelperInfoQuery> weak = m_self;
    BonjourInfoQuery* query = m_query.get();
    m_query->infoReceived.add([self, weak, query](bool complete) {
        const QSharedPointer<BonjourHelperInfoQuery> strong = weak.toStrongRef();
        if (!strong)
            return;
        QMetaObject::invokeMethod(self, "onBonjourInfoQueryReceived", Qt::AutoConnection,
                                  Q_ARG(QSharedPointer<BonjourHelperInfoQuery>, strong), Q_ARG(bool, complete),
                                  Q_ARG(BonjourInfo, query->getBonjourInfo()));
    });
}

void BonjourHelperInfoQuery::onBonjourInfoQueryReceived(QSharedPointer<BonjourHelperInfoQuery>, bool complete,
                                                        const BonjourInfo& result)
{
    fire(complete, result);
}

void BonjourHelperInfoQuery::fire(bool complete, const BonjourInfo& result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_self.clear();
    if (m_callback)
        m_callback(complete, result);
}
