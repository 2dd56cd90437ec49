/*
 * Runs one-shot DNS-SD requests that keep themselves alive until they time out or are cancelled.
 * start creates the request, init sets up the self reference, the notification handlers and the
 * timer's connection, and only then do the DNS-SD call and the timer begin. Notifications from
 * library threads are posted to the request's own thread, where a slot passes them to the
 * callback. An answer does not end a request: it stays open for further reports until the timer
 * fires, and the time-out is then silent if there was a success.
 */
#include "BonjourHelper.h"

#include "BonjourHostnameLookup.h"
#include "BonjourResolver.h"

#include <QMetaObject>

#include <mutex>

void registerBonjourMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerBonjourBridgeMetaTypes();
        // The slots take these pointers as arguments, so a posted call can be queued only if the
        // types are known under exactly these names.
        qRegisterMetaType<QSharedPointer<BonjourHelperResolver>>("QSharedPointer<BonjourHelperResolver>");
        qRegisterMetaType<QSharedPointer<BonjourHelperLookup>>("QSharedPointer<BonjourHelperLookup>");
    });
}

// --- BonjourHelperResolver -------------------------------------------------------------------

BonjourHelperResolver::BonjourHelperResolver(const BonjourInfo& info, Callback callback)
    : m_resolver(new BonjourResolver), m_info(info), m_callback(std::move(callback))
{
}

// Defined here because the header only forward-declares BonjourResolver, and destroying the
// unique_ptr needs the complete type.
BonjourHelperResolver::~BonjourHelperResolver() = default;

bool BonjourHelperResolver::resolve(const BonjourInfo& info, Callback callback, int timeoutMs)
{
    // The returned pointer is dropped at once; the request lives on through m_self.
    return !start(info, std::move(callback), timeoutMs).isNull();
}

QSharedPointer<BonjourHelperResolver> BonjourHelperResolver::start(const BonjourInfo& info, Callback callback,
                                                                   int timeoutMs)
{
    if (!callback)
        return {};
    registerBonjourMetaTypes();
    // The last reference may be released on a library thread or inside one of the request's own
    // slots, so the deleter defers the deletion to the event loop of the request's thread.
    QSharedPointer<BonjourHelperResolver> request(new BonjourHelperResolver(info, std::move(callback)),
                                                  &bonjourDeleteLater);
    request->init();
    // On failure neither the timer nor a report will end the request, so the self reference must
    // be cleared here or the object would never be freed.
    if (!request->m_resolver->resolve(request->m_info.device())) {
        request->m_self.clear();
        return {};
    }
    request->m_timer.start(timeoutMs);
    return request;
}

void BonjourHelperResolver::init()
{
    // The request owns itself from here on, and each way out (failed start, time-out, cancel) has
    // to clear m_self. sharedFromThis works only once a QSharedPointer holds the object, so this
    // can't move into the constructor.
    m_self = sharedFromThis();
    BonjourHelperResolver* self = this;
    // The handlers are stored in the resolver, which the request owns. A strong pointer in them
    // would form a second cycle that clearing m_self doesn't break.
    QWeakPointer<BonjourHelperResolver> weak = m_self;
    m_resolver->error.add([self, weak](BonjourDevice const& device, int code) {
        const QSharedPointer<BonjourHelperResolver> strong = weak.toStrongRef();
        if (!strong)
            return;
        // Called directly on the request's own thread and queued from any other. The strong
        // pointer travels as an argument and keeps the request alive until the slot has run.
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
    connect(&m_timer, &QTimer::timeout, this, &BonjourHelperResolver::onTimeout);
}

void BonjourHelperResolver::onError(QSharedPointer<BonjourHelperResolver>, const BonjourDevice& device,
                                    DNSServiceErrorType error)
{
    // A call posted before a time-out or cancel may arrive after it; the empty callback makes it
    // do nothing. Reports about another device are ignored too.
    if (!m_callback || !(device == m_info.device()))
        return;
    const Callback callback = m_callback; // the callback may end this request
    callback(error, std::string(), 0);
}

void BonjourHelperResolver::onResolved(QSharedPointer<BonjourHelperResolver>, const BonjourDevice& device,
                                       const std::string& hostName, uint16_t port)
{
    if (!m_callback || !(device == m_info.device()))
        return;
    // Set before the callback runs: if the callback spins an event loop and the timer fires in it,
    // the time-out must already see the success.
    m_resolved = true;
    const Callback callback = m_callback;
    callback(0, hostName, port);
}

void BonjourHelperResolver::onTimeout()
{
    m_timer.stop();
    // The state is copied to locals and the request wound up before the callback runs, so the
    // callback finds it already ended. An earlier error doesn't set m_resolved: with 5000 ms, an
    // error at 200 ms and no answer after it, the callback runs twice, the second time with the
    // time-out code.
    const bool resolved = m_resolved;
    const Callback callback = m_callback;
    m_callback = nullptr;
    m_self.clear(); // deletion is deferred to the event loop
    if (!resolved && callback)
        callback(kDNSServiceErr_Timeout, std::string(), 0);
}

void BonjourHelperResolver::cancel()
{
    m_timer.stop();
    m_callback = nullptr;
    // Ends the DNS-SD request at once, whereas after a time-out it lasts until the deferred
    // deletion. A second cancel finds everything cleared and changes nothing.
    m_resolver.reset();
    m_self.clear();
}

// --- BonjourHelperLookup ---------------------------------------------------------------------

BonjourHelperLookup::BonjourHelperLookup(Callback callback)
    : m_lookup(new BonjourHostnameLookup), m_callback(std::move(callback))
{
}

// As for the resolver, the unique_ptr's type is complete only in this source file.
BonjourHelperLookup::~BonjourHelperLookup() = default;

bool BonjourHelperLookup::lookup(const std::string& hostName, Callback callback, int timeoutMs)
{
    return !start(hostName, std::move(callback), timeoutMs).isNull();
}

QSharedPointer<BonjourHelperLookup> BonjourHelperLookup::start(const std::string& hostName, Callback callback,
                                                               int timeoutMs)
{
    if (!callback)
        return {};
    registerBonjourMetaTypes();
    QSharedPointer<BonjourHelperLookup> request(new BonjourHelperLookup(std::move(callback)), &bonjourDeleteLater);
    request->init();
    // A lookup that can't start gives up its self reference and never calls back; the caller
    // learns of it from the null pointer.
    if (!request->m_lookup->lookupIPAddress(std::string(), hostName)) {
        request->m_self.clear();
        return {};
    }
    request->m_timer.start(timeoutMs);
    return request;
}

void BonjourHelperLookup::init()
{
    // Same ownership as in the resolver: the self reference keeps the request running, while the
    // handlers hold only a weak pointer.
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
    // The reported host name is not passed on, as this lookup object serves a single request. Each
    // address becomes a call of its own, so a host with two addresses runs the callback twice.
    m_lookup->lookedUp.add([self, weak](std::string const&, std::string const& address) {
        const QSharedPointer<BonjourHelperLookup> strong = weak.toStrongRef();
        if (!strong)
            return;
        QMetaObject::invokeMethod(self, "onLookedUp", Qt::AutoConnection,
                                  Q_ARG(QSharedPointer<BonjourHelperLookup>, strong), Q_ARG(std::string, address));
    });
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &BonjourHelperLookup::onTimeout);
}

void BonjourHelperLookup::onError(QSharedPointer<BonjourHelperLookup>, DNSServiceErrorType error)
{
    if (!m_callback)
        return;
    const Callback callback = m_callback;
    callback(error, std::string());
}

void BonjourHelperLookup::onLookedUp(QSharedPointer<BonjourHelperLookup>, const std::string& ipAddress)
{
    if (!m_callback)
        return;
    // From now on the time-out ends the request silently, but further addresses are still
    // delivered until then.
    m_lookedUp = true;
    const Callback callback = m_callback;
    callback(0, ipAddress);
}

void BonjourHelperLookup::onTimeout()
{
    m_timer.stop();
    const bool lookedUp = m_lookedUp;
    const Callback callback = m_callback;
    // With the callback gone, an address already queued behind the timer event is dropped by
    // onLookedUp.
    m_callback = nullptr;
    m_self.clear();
    if (!lookedUp && callback)
        callback(kDNSServiceErr_Timeout, std::string());
}

void BonjourHelperLookup::cancel()
{
    m_timer.stop();
    m_callback = nullptr;
    // Unlike the time-out, this shuts the lookup down immediately and reports nothing.
    m_lookup.reset();
    m_self.clear();
}
