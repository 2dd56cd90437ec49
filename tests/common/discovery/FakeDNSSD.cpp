#include "FakeDNSSD.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

struct FakeDNSSD::Ref {
    RequestInfo info;
    void* callback = nullptr;
    void* context = nullptr;
    int fds[2] = {-1, -1};
    std::deque<std::function<void(Ref*)>> pending;
    uint64_t epoch = 0; // the reset it was started after
};

namespace {
// Service types compare without a trailing dot ("_x._tcp" browses "_x._tcp.").
bool sameType(std::string a, std::string b)
{
    if (!a.empty() && a.back() == '.')
        a.pop_back();
    if (!b.empty() && b.back() == '.')
        b.pop_back();
    return a == b;
}
DNSServiceRef toHandle(FakeDNSSD::Ref* ref)
{
    return reinterpret_cast<DNSServiceRef>(ref);
}
FakeDNSSD::Ref* fromHandle(DNSServiceRef handle)
{
    return reinterpret_cast<FakeDNSSD::Ref*>(handle);
}
} // namespace

struct FakeDNSSDCalls {
    static FakeDNSSD& f() { return FakeDNSSD::install(); }

    static DNSServiceErrorType DNSSD_API browse(DNSServiceRef* sdRef, DNSServiceFlags, uint32_t interfaceIndex,
                                                const char* regtype, const char* domain, DNSServiceBrowseReply cb,
                                                void* context)
    {
        return f().start(FakeDNSSD::Kind::Browse, sdRef, interfaceIndex, regtype, nullptr, domain, 0,
                         reinterpret_cast<void*>(cb), context);
    }
    static DNSServiceErrorType DNSSD_API resolve(DNSServiceRef* sdRef, DNSServiceFlags, uint32_t interfaceIndex,
                                                 const char* name, const char* regtype, const char* domain,
                                                 DNSServiceResolveReply cb, void* context)
    {
        return f().start(FakeDNSSD::Kind::Resolve, sdRef, interfaceIndex, regtype, name, domain, 0,
                         reinterpret_cast<void*>(cb), context);
    }
    static DNSServiceErrorType DNSSD_API queryRecord(DNSServiceRef* sdRef, DNSServiceFlags, uint32_t interfaceIndex,
                                                     const char* fullname, uint16_t rrtype, uint16_t,
                                                     DNSServiceQueryRecordReply cb, void* context)
    {
        return f().start(FakeDNSSD::Kind::QueryRecord, sdRef, interfaceIndex, fullname, nullptr, nullptr, rrtype,
                         reinterpret_cast<void*>(cb), context);
    }
    static int DNSSD_API constructFullName(char* out, const char* service, const char* regtype, const char* domain)
    {
        if (!out || !regtype || !domain)
            return -1;
        {
            std::lock_guard<std::mutex> lock(f().m_mutex);
            if (f().m_fullNameFails)
                return -1;
        }
        const std::string name = service ? service : "";
        if (name.size() > 63)
            return -1;
        const std::string full = FakeDNSSD::fullName(name, regtype, domain);
        if (full.size() + 1 > kDNSServiceMaxDomainName)
            return -1;
        std::copy(full.begin(), full.end(), out);
        out[full.size()] = 0;
        return 0;
    }
    static int DNSSD_API sockFD(DNSServiceRef ref) { return f().sockFD(ref); }
    static DNSServiceErrorType DNSSD_API process(DNSServiceRef ref) { return f().process(ref); }
    static void DNSSD_API deallocate(DNSServiceRef ref) { f().deallocate(ref); }
};

static const VynDNSSDFunctions s_fakeTable = {
    &FakeDNSSDCalls::browse,       &FakeDNSSDCalls::resolve, &FakeDNSSDCalls::queryRecord,
    &FakeDNSSDCalls::constructFullName, &FakeDNSSDCalls::sockFD, &FakeDNSSDCalls::process,
    &FakeDNSSDCalls::deallocate,
};

FakeDNSSD& FakeDNSSD::install()
{
    static FakeDNSSD* fake = [] {
        auto* f = new FakeDNSSD; // never destroyed: the notifier may use it until exit
        VynDNSSDSetFunctions(&s_fakeTable);
        return f;
    }();
    return *fake;
}

void FakeDNSSD::reset()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A reply still running belongs to the requests before the reset: let it end first.
    m_changed.wait(lock, [this] { return m_processing == 0; });
    ++m_epoch;
    m_startErrors.clear();
    m_sockFDFails = false;
    m_fullNameFails = false;
    m_services.clear();
    m_hosts.clear();
    m_started.clear();
    m_misuse = 0;
    m_delivered = 0;
    notifyLocked();
}

void FakeDNSSD::setStartError(Kind kind, DNSServiceErrorType error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_startErrors[kind] = error;
}

void FakeDNSSD::setSockFDFails(bool fails)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sockFDFails = fails;
}

void FakeDNSSD::setFullNameFails(bool fails)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fullNameFails = fails;
}

std::vector<FakeDNSSD::RequestInfo> FakeDNSSD::requests(bool liveOnly)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<RequestInfo> out;
    for (const auto& r : m_refs) {
        if (!liveOnly || r->info.live)
            out.push_back(r->info);
    }
    return out;
}

size_t FakeDNSSD::liveCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const auto& r : m_refs)
        n += r->info.live ? 1 : 0;
    return n;
}

size_t FakeDNSSD::startedCount(Kind kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_started[kind];
}

size_t FakeDNSSD::misuseCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_misuse;
}

size_t FakeDNSSD::deliveredCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_delivered;
}

bool FakeDNSSD::waitFor(const std::function<bool()>& cond, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        lock.unlock();
        const bool ok = cond();
        lock.lock();
        if (ok)
            return true;
        // Conditions may depend on state outside the fake: look again at least every 5 ms.
        const auto next = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        m_changed.wait_until(lock, next);
    }
}

std::optional<FakeDNSSD::RequestInfo>
FakeDNSSD::waitForRequest(const std::function<bool(const RequestInfo&)>& match, int timeoutMs)
{
    std::optional<RequestInfo> found;
    waitFor(
        [&] {
            for (const auto& r : requests(true)) {
                if (match(r)) {
                    found = r;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

void FakeDNSSD::notifyLocked()
{
    m_changed.notify_all();
}

FakeDNSSD::Ref* FakeDNSSD::findLocked(uint64_t serial)
{
    for (const auto& r : m_refs) {
        if (r->info.serial == serial)
            return r->info.live ? r.get() : nullptr;
    }
    return nullptr;
}

bool FakeDNSSD::queueLocked(Ref* ref, std::function<void(Ref*)> reply)
{
    if (!ref || !ref->info.live)
        return false;
    ref->pending.push_back(std::move(reply));
    const char byte = 1;
    return ::write(ref->fds[1], &byte, 1) == 1;
}

DNSServiceErrorType FakeDNSSD::start(Kind kind, DNSServiceRef* out, uint32_t interfaceIndex, const char* a,
                                     const char* b, const char* c, uint16_t rrtype, void* callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!out || !a)
        return kDNSServiceErr_BadParam;
    const auto err = m_startErrors.find(kind);
    if (err != m_startErrors.end() && err->second != 0)
        return err->second;
    auto ref = std::make_unique<Ref>();
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ref->fds) != 0)
        return kDNSServiceErr_Unknown;
    ::fcntl(ref->fds[0], F_SETFL, O_NONBLOCK);
    ref->info.serial = m_nextSerial++;
    ref->epoch = m_epoch;
    ref->info.kind = kind;
    ref->info.interfaceIndex = interfaceIndex;
    if (kind == Kind::QueryRecord) {
        ref->info.fullName = a;
        ref->info.rrtype = rrtype;
    } else {
        ref->info.regtype = a;
        ref->info.name = b ? b : "";
        ref->info.domain = c ? c : "";
    }
    ref->callback = callback;
    ref->context = context;
    Ref* raw = ref.get();
    m_refs.push_back(std::move(ref));
    ++m_started[kind];
    *out = toHandle(raw);
    answerFromNetworkLocked(raw);
    notifyLocked();
    return kDNSServiceErr_NoError;
}

int FakeDNSSD::sockFD(DNSServiceRef handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Ref* ref = fromHandle(handle);
    if (m_sockFDFails || !ref || !ref->info.live)
        return -1;
    return ref->fds[0];
}

DNSServiceErrorType FakeDNSSD::process(DNSServiceRef handle)
{
    std::function<void(Ref*)> reply;
    uint64_t epoch = 0;
    Ref* ref = fromHandle(handle);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!ref || !ref->info.live) {
            ++m_misuse;
            return kDNSServiceErr_BadReference;
        }
        char byte = 0;
        if (::read(ref->fds[0], &byte, 1) != 1 || ref->pending.empty())
            return kDNSServiceErr_Unknown;
        reply = std::move(ref->pending.front());
        ref->pending.pop_front();
        epoch = ref->epoch;
        ++m_processing;
    }
    reply(ref);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Replies to requests of before the last reset are not counted: the counts are the case's own.
        if (epoch == m_epoch)
            ++m_delivered;
        --m_processing;
        notifyLocked();
    }
    return kDNSServiceErr_NoError;
}

void FakeDNSSD::deallocate(DNSServiceRef handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Ref* ref = fromHandle(handle);
    bool known = false;
    for (const auto& r : m_refs)
        known = known || r.get() == ref;
    if (!known || !ref->info.live) {
        ++m_misuse;
        return;
    }
    ref->info.live = false;
    ref->pending.clear();
    ::close(ref->fds[0]);
    ::close(ref->fds[1]);
    ref->fds[0] = ref->fds[1] = -1;
    notifyLocked();
}

bool FakeDNSSD::browseReply(uint64_t serial, DNSServiceFlags flags, uint32_t interfaceIndex,
                            DNSServiceErrorType error, const std::string& name, const std::string& type,
                            const std::string& domain)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return queueLocked(findLocked(serial), [=](Ref* r) {
        reinterpret_cast<DNSServiceBrowseReply>(r->callback)(toHandle(r), flags, interfaceIndex, error, name.c_str(),
                                                             type.c_str(), domain.c_str(), r->context);
    });
}

bool FakeDNSSD::browseReplyWithoutNames(uint64_t serial, DNSServiceFlags flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return queueLocked(findLocked(serial), [=](Ref* r) {
        reinterpret_cast<DNSServiceBrowseReply>(r->callback)(toHandle(r), flags, 0, 0, nullptr, nullptr, nullptr,
                                                             r->context);
    });
}

bool FakeDNSSD::resolveReply(uint64_t serial, DNSServiceErrorType error, const std::string& host,
                             uint16_t portHostOrder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return queueLocked(findLocked(serial), [=](Ref* r) {
        const std::string full = fullName(r->info.name, r->info.regtype, r->info.domain);
        reinterpret_cast<DNSServiceResolveReply>(r->callback)(toHandle(r), 0, r->info.interfaceIndex, error,
                                                              full.c_str(), host.c_str(), htons(portHostOrder), 0,
                                                              nullptr, r->context);
    });
}

bool FakeDNSSD::queryReply(uint64_t serial, DNSServiceFlags flags, DNSServiceErrorType error, uint16_t rrtype,
                           const std::vector<uint8_t>& rdata)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return queueLocked(findLocked(serial), [=](Ref* r) {
        reinterpret_cast<DNSServiceQueryRecordReply>(r->callback)(
            toHandle(r), flags, r->info.interfaceIndex, error, r->info.fullName.c_str(), rrtype, 1,
            static_cast<uint16_t>(rdata.size()), rdata.empty() ? nullptr : rdata.data(), 120, r->context);
    });
}

bool FakeDNSSD::replyCall(uint64_t serial, std::function<void()> action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return queueLocked(findLocked(serial), [action](Ref*) { action(); });
}

// --- simulated network -----------------------------------------------------------------------

std::vector<uint8_t> FakeDNSSD::txtRecord(const std::vector<std::string>& strings)
{
    std::vector<uint8_t> out;
    for (const auto& s : strings) {
        out.push_back(static_cast<uint8_t>(s.size()));
        out.insert(out.end(), s.begin(), s.end());
    }
    if (out.empty())
        out.push_back(0);
    return out;
}

std::string FakeDNSSD::fullName(const std::string& name, const std::string& type, const std::string& domain)
{
    std::string t = type;
    if (!t.empty() && t.back() != '.')
        t += '.';
    return name + "." + t + domain;
}

void FakeDNSSD::answerFromNetworkLocked(Ref* ref)
{
    const RequestInfo& q = ref->info;
    for (const Service& s : m_services) {
        switch (q.kind) {
        case Kind::Browse:
            if (sameType(s.type, q.regtype)) {
                queueLocked(ref, [s](Ref* r) {
                    reinterpret_cast<DNSServiceBrowseReply>(r->callback)(
                        toHandle(r), kDNSServiceFlagsAdd, s.interfaceIndex, 0, s.name.c_str(), s.type.c_str(),
                        s.domain.c_str(), r->context);
                });
            }
            break;
        case Kind::Resolve:
            if (s.answersResolve && s.name == q.name && sameType(s.type, q.regtype) && s.domain == q.domain &&
                s.interfaceIndex == q.interfaceIndex) {
                const std::string host = s.host;
                const uint16_t port = s.port;
                queueLocked(ref, [host, port](Ref* r) {
                    const std::string full = fullName(r->info.name, r->info.regtype, r->info.domain);
                    reinterpret_cast<DNSServiceResolveReply>(r->callback)(toHandle(r), 0, r->info.interfaceIndex, 0,
                                                                          full.c_str(), host.c_str(), htons(port), 0,
                                                                          nullptr, r->context);
                });
            }
            break;
        case Kind::QueryRecord:
            if (q.rrtype == 16 && s.answersTxt && fullName(s.name, s.type, s.domain) == q.fullName &&
                s.interfaceIndex == q.interfaceIndex) {
                const std::vector<uint8_t> rdata = txtRecord(s.txt);
                queueLocked(ref, [rdata](Ref* r) {
                    reinterpret_cast<DNSServiceQueryRecordReply>(r->callback)(
                        toHandle(r), kDNSServiceFlagsAdd, r->info.interfaceIndex, 0, r->info.fullName.c_str(), 16, 1,
                        static_cast<uint16_t>(rdata.size()), rdata.data(), 120, r->context);
                });
            }
            break;
        }
    }
    if (q.kind == Kind::QueryRecord && q.rrtype == 1) {
        const auto it = m_hosts.find(q.fullName);
        if (it != m_hosts.end()) {
            for (const auto& a : it->second) {
                queueLocked(ref, [a](Ref* r) {
                    reinterpret_cast<DNSServiceQueryRecordReply>(r->callback)(
                        toHandle(r), kDNSServiceFlagsAdd, 1, 0, r->info.fullName.c_str(), 1, 1, 4, a.data(), 120,
                        r->context);
                });
            }
        }
    }
}

void FakeDNSSD::publish(const Service& service)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_services.push_back(service);
    for (const auto& r : m_refs) {
        if (r->info.live && r->info.kind == Kind::Browse && sameType(r->info.regtype, service.type)) {
            queueLocked(r.get(), [service](Ref* ref) {
                reinterpret_cast<DNSServiceBrowseReply>(ref->callback)(
                    toHandle(ref), kDNSServiceFlagsAdd, service.interfaceIndex, 0, service.name.c_str(),
                    service.type.c_str(), service.domain.c_str(), ref->context);
            });
        }
    }
    notifyLocked();
}

void FakeDNSSD::withdraw(const std::string& name, const std::string& type, uint32_t interfaceIndex)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_services.begin(); it != m_services.end();) {
        if (it->name == name && it->type == type && it->interfaceIndex == interfaceIndex) {
            const Service s = *it;
            it = m_services.erase(it);
            for (const auto& r : m_refs) {
                if (r->info.live && r->info.kind == Kind::Browse && sameType(r->info.regtype, type)) {
                    queueLocked(r.get(), [s](Ref* ref) {
                        reinterpret_cast<DNSServiceBrowseReply>(ref->callback)(
                            toHandle(ref), 0, s.interfaceIndex, 0, s.name.c_str(), s.type.c_str(), s.domain.c_str(),
                            ref->context);
                    });
                }
            }
        } else {
            ++it;
        }
    }
    notifyLocked();
}

void FakeDNSSD::setTxt(const std::string& name, const std::string& type, uint32_t interfaceIndex,
                       const std::vector<std::string>& txt)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& s : m_services) {
        if (s.name == name && s.type == type && s.interfaceIndex == interfaceIndex)
            s.txt = txt;
    }
    notifyLocked();
}

void FakeDNSSD::setHostAddresses(const std::string& host, const std::vector<std::array<uint8_t, 4>>& addresses)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hosts[host] = addresses;
    notifyLocked();
}
