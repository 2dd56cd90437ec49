// Internals shared by the request classes: live-object table, class deletion mutexes, the
// process-wide socket notifier.
#pragma once

#include "BonjourObject.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

class BonjourSocketNotifier {
public:
    BonjourSocketNotifier();
    ~BonjourSocketNotifier();
    BonjourSocketNotifier(const BonjourSocketNotifier&) = delete;
    BonjourSocketNotifier& operator=(const BonjourSocketNotifier&) = delete;

    bool registerDNSService(SharedDNSServiceRef slot);
    bool deregisterDNSService(SharedDNSServiceRef slot);

    // Ends the thread; it leaves within one wait time-out. Safe to call more than once.
    void stop();

    // Number of registered descriptors (for checks in tests).
    size_t registeredCount();

private:
    void socketNotifierThread();

    std::map<int, SharedDNSServiceRef> m_services;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::thread m_thread;
};

class BonjourObjectPrivate;

namespace detail {

// All process-wide state in one object, so that the notifier thread is stopped and joined before
// the tables and mutexes it uses go away at exit.
struct BonjourGlobals {
    BonjourGlobals() = default;
    ~BonjourGlobals() { s_bonjourSocketNotifier.stop(); }

    std::map<uint64_t, BonjourObjectPrivate*> s_liveBonjourObjects;
    uint32_t s_lastAssignedId = 0;
    std::mutex s_liveObjectListMutex;
    std::mutex s_objectDeletionMutex;
    std::mutex s_browserDeletionMutex;
    std::mutex s_resolverDeletionMutex;
    std::mutex s_lookupDeletionMutex;
    std::mutex s_queryDeletionMutex;
    // Last: its thread starts once everything above exists.
    BonjourSocketNotifier s_bonjourSocketNotifier;
};

BonjourGlobals& bonjourGlobals();

inline void* contextForId(uint64_t id)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(id));
}
inline uint64_t idForContext(void* context)
{
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(context));
}

// Runs `fire(private)` for a reply when the context still names a live object of class P, with
// the class deletion mutex held throughout.
template <typename P, typename Fire>
void dispatchReply(std::mutex& deletionMutex, void* context, Fire&& fire)
{
    std::lock_guard<std::mutex> deletionLock(deletionMutex);
    P* target = nullptr;
    {
        BonjourGlobals& g = bonjourGlobals();
        std::lock_guard<std::mutex> liveLock(g.s_liveObjectListMutex);
        const auto it = g.s_liveBonjourObjects.find(idForContext(context));
        if (it == g.s_liveBonjourObjects.end())
            return;
        target = dynamic_cast<P*>(it->second);
        if (!target)
            return;
    }
    fire(*target);
}

} // namespace detail

class BonjourObjectPrivate {
public:
    BonjourObjectPrivate(BonjourObject* owner, std::mutex& deletionMutex);
    virtual ~BonjourObjectPrivate();
    BonjourObjectPrivate(const BonjourObjectPrivate&) = delete;
    BonjourObjectPrivate& operator=(const BonjourObjectPrivate&) = delete;

    // Ends the request, if any; waits for a reply of this class being dispatched. Idempotent.
    void shutdownService();
    bool connectNotifierToDNSRef();

    uint64_t id() const { return m_id; }
    BonjourObject* owner() const { return m_owner; }
    std::mutex& deletionMutex() const { return m_deletionMutex; }
    SharedDNSServiceRef const& slot() const { return m_slot; }
    // A request has been made (or tried past making its slot); no further start is possible.
    bool requestMade() const { return m_slot || m_requestMade; }

protected:
    // Makes the slot and runs `call(DNSServiceRef* out, void* context)`; true when the request
    // runs and is registered. False without calling when a request was made before.
    template <typename StartCall>
    bool startRequest(StartCall&& call)
    {
        if (requestMade())
            return false;
        m_requestMade = true;
        m_slot = MakeSharedDNSServiceRefStorage();
        DNSServiceRef handle = nullptr;
        const DNSServiceErrorType err = call(&handle, detail::contextForId(m_id));
        if (err != kDNSServiceErr_NoError)
            return false;
        *m_slot = handle;
        return detail::bonjourGlobals().s_bonjourSocketNotifier.registerDNSService(m_slot);
    }

private:
    SharedDNSServiceRef m_slot;
    BonjourObject* m_owner;
    std::mutex& m_deletionMutex;
    uint64_t m_id = 0;
    bool m_requestMade = false;
};
