#include "BonjourObjectPrivate.h"

#include <poll.h>

#include <vector>

namespace detail {

BonjourGlobals& bonjourGlobals()
{
    static BonjourGlobals globals;
    return globals;
}

namespace {
// Creates the process-wide state, and with it the notifier thread, at load time.
const BonjourGlobals& s_loadTimeGlobals = bonjourGlobals();
} // namespace

} // namespace detail

SharedDNSServiceRef MakeSharedDNSServiceRefStorage()
{
    const VynDNSSDFunctions* table = &VynDNSSD();
    return SharedDNSServiceRef(new DNSServiceRef(nullptr), [table](DNSServiceRef* cell) {
        if (*cell)
            table->refDeallocate(*cell);
        delete cell;
    });
}

// ---------------------------------------------------------------------------------------------

BonjourSocketNotifier::BonjourSocketNotifier()
    : m_thread(&BonjourSocketNotifier::socketNotifierThread, this)
{
}

BonjourSocketNotifier::~BonjourSocketNotifier()
{
    stop();
}

void BonjourSocketNotifier::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.exchange(true);
    }
    m_cond.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool BonjourSocketNotifier::registerDNSService(SharedDNSServiceRef slot)
{
    if (!slot)
        return false;
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int fd = *slot ? VynDNSSD().refSockFD(*slot) : -1;
        if (fd >= 0) {
            m_services[fd] = std::move(slot);
            ok = true;
        }
    }
    m_cond.notify_all();
    return ok;
}

bool BonjourSocketNotifier::deregisterDNSService(SharedDNSServiceRef slot)
{
    if (!slot)
        return false;
    bool ok = false;
    SharedDNSServiceRef dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int fd = *slot ? VynDNSSD().refSockFD(*slot) : -1;
        if (fd >= 0) {
            const auto it = m_services.find(fd);
            if (it != m_services.end() && it->second == slot) {
                dropped = std::move(it->second);
                m_services.erase(it);
                ok = true;
            }
        }
    }
    m_cond.notify_all();
    return ok;
}

size_t BonjourSocketNotifier::registeredCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_services.size();
}

void BonjourSocketNotifier::socketNotifierThread()
{
    // poll() rather than select(): descriptors at or above FD_SETSIZE are served too.
    constexpr int kWaitMs = 10;
    std::vector<pollfd> fds;
    std::vector<const void*> polled;
    std::vector<SharedDNSServiceRef> ready;
    for (;;) {
        fds.clear();
        polled.clear();
        ready.clear();
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cond.wait(lock, [this] { return m_stop.load() || !m_services.empty(); });
            if (m_stop.load())
                return;
            for (const auto& entry : m_services) {
                fds.push_back(pollfd{entry.first, POLLIN, 0});
                polled.push_back(entry.second.get());
            }
        }
        const int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), kWaitMs);
        if (n <= 0)
            continue;
        if (m_stop.load())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                // Skip requests deregistered (or replaced) while we waited.
                const auto it = m_services.find(fds[i].fd);
                if (it != m_services.end() && it->second.get() == polled[i])
                    ready.push_back(it->second);
            }
        }
        for (const auto& slot : ready) {
            // The descriptor may have been closed and reused while we waited: serve it only when it
            // is readable now, so that processing a reply never blocks this thread.
            pollfd now{VynDNSSD().refSockFD(*slot), POLLIN, 0};
            if (now.fd < 0 || ::poll(&now, 1, 0) <= 0 || !(now.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            VynDNSSD().processResult(*slot);
        }
    }
}

// ---------------------------------------------------------------------------------------------

BonjourObjectPrivate::BonjourObjectPrivate(BonjourObject* owner, std::mutex& deletionMutex)
    : m_owner(owner), m_deletionMutex(deletionMutex)
{
    detail::BonjourGlobals& g = detail::bonjourGlobals();
    std::lock_guard<std::mutex> lock(g.s_liveObjectListMutex);
    uint32_t id = g.s_lastAssignedId;
    do {
        ++id;
    } while (g.s_liveBonjourObjects.count(id) != 0);
    g.s_lastAssignedId = id;
    m_id = id;
    g.s_liveBonjourObjects.emplace(m_id, this);
}

BonjourObjectPrivate::~BonjourObjectPrivate()
{
    shutdownService();
}

void BonjourObjectPrivate::shutdownService()
{
    detail::BonjourGlobals& g = detail::bonjourGlobals();
    if (!m_slot) {
        std::lock_guard<std::mutex> lock(g.s_liveObjectListMutex);
        const auto it = g.s_liveBonjourObjects.find(m_id);
        if (it != g.s_liveBonjourObjects.end() && it->second == this)
            g.s_liveBonjourObjects.erase(it);
        return;
    }
    {
        std::lock_guard<std::mutex> deletionLock(m_deletionMutex);
        g.s_bonjourSocketNotifier.deregisterDNSService(m_slot);
        std::lock_guard<std::mutex> liveLock(g.s_liveObjectListMutex);
        for (auto it = g.s_liveBonjourObjects.begin(); it != g.s_liveBonjourObjects.end();) {
            if (it->second == this)
                it = g.s_liveBonjourObjects.erase(it);
            else
                ++it;
        }
    }
    m_slot.reset();
}

bool BonjourObjectPrivate::connectNotifierToDNSRef()
{
    return detail::bonjourGlobals().s_bonjourSocketNotifier.registerDNSService(m_slot);
}

// ---------------------------------------------------------------------------------------------

BonjourObject::BonjourObject()
    : d_ptr(new BonjourObjectPrivate(this, detail::bonjourGlobals().s_objectDeletionMutex))
{
}

BonjourObject::BonjourObject(BonjourObjectPrivate* d)
    : d_ptr(d)
{
}

BonjourObject::~BonjourObject()
{
    delete d_ptr;
}
