// A DNS-SD service for tests, installed behind the discovery library's call table.
//
// Every request gets a socketpair; a reply is queued on the request and one byte is written, so
// the library's notifier thread sees the socket readable and runs the reply inside
// DNSServiceProcessResult, as with the system service. Replies are sent by hand, or answered
// from a small simulated network of published services and host addresses.
#pragma once

#include "VynDNSSD.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class FakeDNSSD {
public:
    enum class Kind { Browse, Resolve, QueryRecord };

    struct RequestInfo {
        uint64_t serial = 0;
        Kind kind = Kind::Browse;
        uint32_t interfaceIndex = 0;
        std::string regtype;  // browse, resolve
        std::string name;     // resolve
        std::string domain;   // resolve
        std::string fullName; // query
        uint16_t rrtype = 0;  // query
        bool live = true;
    };

    struct Service {
        std::string name;
        std::string type;
        std::string domain = "local.";
        uint32_t interfaceIndex = 1;
        std::vector<std::string> txt; // TXT strings, each "key=value" or "key"
        std::string host;
        uint16_t port = 0;
        bool answersTxt = true;
        bool answersResolve = true;
    };

    // Installs the fake as the library's DNS-SD service (once per process) and returns it.
    static FakeDNSSD& install();

    // Clears failures, the simulated network and the counters (live requests stay), once no reply
    // is running. Replies to requests started before it are not counted by deliveredCount().
    void reset();

    // Failures injected into the next start calls (0 clears).
    void setStartError(Kind kind, DNSServiceErrorType error);
    void setSockFDFails(bool fails);
    void setFullNameFails(bool fails);

    std::vector<RequestInfo> requests(bool liveOnly = true);
    size_t liveCount();
    size_t startedCount(Kind kind);
    // Calls of DNSServiceProcessResult on a deallocated handle, or deallocations of unknown ones.
    size_t misuseCount();
    // Replies run since the last reset to requests started since then.
    size_t deliveredCount();

    // Waits until `cond` holds (checked on every change of the fake) or the deadline passes.
    bool waitFor(const std::function<bool()>& cond, int timeoutMs = 5000);
    std::optional<RequestInfo> waitForRequest(const std::function<bool(const RequestInfo&)>& match,
                                              int timeoutMs = 5000);

    // Replies sent by hand; false when the request is not live.
    bool browseReply(uint64_t serial, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType error,
                     const std::string& name, const std::string& type, const std::string& domain);
    bool browseReplyWithoutNames(uint64_t serial, DNSServiceFlags flags);
    bool resolveReply(uint64_t serial, DNSServiceErrorType error, const std::string& host, uint16_t portHostOrder);
    bool queryReply(uint64_t serial, DNSServiceFlags flags, DNSServiceErrorType error, uint16_t rrtype,
                    const std::vector<uint8_t>& rdata);
    // Runs `action` on the notifier thread as the request's next reply (after its own callback).
    bool replyCall(uint64_t serial, std::function<void()> action);

    // Simulated network: browse, TXT query, resolve and A lookup are answered from it.
    void publish(const Service& service);
    void withdraw(const std::string& name, const std::string& type, uint32_t interfaceIndex);
    // Changes a published service's TXT strings (seen by later queries).
    void setTxt(const std::string& name, const std::string& type, uint32_t interfaceIndex,
                const std::vector<std::string>& txt);
    void setHostAddresses(const std::string& host, const std::vector<std::array<uint8_t, 4>>& addresses);

    static std::vector<uint8_t> txtRecord(const std::vector<std::string>& strings);
    static std::string fullName(const std::string& name, const std::string& type, const std::string& domain);

    struct Ref;

private:
    FakeDNSSD() = default;

    friend struct FakeDNSSDCalls;
    DNSServiceErrorType start(Kind kind, DNSServiceRef* out, uint32_t interfaceIndex, const char* a, const char* b,
                              const char* c, uint16_t rrtype, void* callback, void* context);
    int sockFD(DNSServiceRef ref);
    DNSServiceErrorType process(DNSServiceRef ref);
    void deallocate(DNSServiceRef ref);

    // Callers hold m_mutex.
    bool queueLocked(Ref* ref, std::function<void(Ref*)> reply);
    Ref* findLocked(uint64_t serial);
    void answerFromNetworkLocked(Ref* ref);
    void notifyLocked();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::unique_ptr<Ref>> m_refs; // kept after deallocation, marked dead
    uint64_t m_nextSerial = 1;
    std::map<Kind, DNSServiceErrorType> m_startErrors;
    std::map<Kind, size_t> m_started;
    bool m_sockFDFails = false;
    bool m_fullNameFails = false;
    size_t m_misuse = 0;
    size_t m_delivered = 0;
    size_t m_processing = 0; // replies running now
    uint64_t m_epoch = 0;    // resets so far
    std::vector<Service> m_services;
    std::map<std::string, std::vector<std::array<uint8_t, 4>>> m_hosts;
};
