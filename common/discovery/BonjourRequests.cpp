#include "BonjourBrowser.h"
#include "BonjourHostnameLookup.h"
#include "BonjourQuery.h"
#include "BonjourRequestsPrivate.h"
#include "BonjourResolver.h"

#include <arpa/inet.h>

#include <cstdio>

namespace {

constexpr uint16_t kRecordTypeA = 1;
constexpr uint16_t kRecordTypeTXT = 16;
constexpr uint16_t kRecordClassIN = 1;

detail::BonjourGlobals& globals()
{
    return detail::bonjourGlobals();
}

void DNSSD_API browseReply(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType,
                           const char* serviceName, const char* regtype, const char* replyDomain, void* context)
{
    if (!serviceName || !regtype || !replyDomain)
        return;
    detail::dispatchReply<BonjourBrowserPrivate>(globals().s_browserDeletionMutex, context,
                                                 [&](BonjourBrowserPrivate& p) {
                                                     BonjourDevice device;
                                                     device.name = serviceName;
                                                     device.type = regtype;
                                                     device.domain = replyDomain;
                                                     device.interfaceIndex = interfaceIndex;
                                                     auto* owner = static_cast<BonjourBrowser*>(p.owner());
                                                     if (flags & kDNSServiceFlagsAdd)
                                                         owner->found.fire(device);
                                                     else
                                                         owner->lost.fire(device);
                                                 });
}

void DNSSD_API resolveReply(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType errorCode, const char*,
                            const char* hosttarget, uint16_t port, uint16_t, const unsigned char*, void* context)
{
    detail::dispatchReply<BonjourResolverPrivate>(
        globals().s_resolverDeletionMutex, context, [&](BonjourResolverPrivate& p) {
            auto* owner = static_cast<BonjourResolver*>(p.owner());
            if (errorCode != kDNSServiceErr_NoError)
                owner->error.fire(p.device, errorCode);
            else
                owner->resolved.fire(p.device, std::string(hosttarget ? hosttarget : ""), ntohs(port));
        });
}

void DNSSD_API lookupReply(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType errorCode,
                           const char*, uint16_t rrtype, uint16_t, uint16_t rdlen, const void* rdata, uint32_t,
                           void* context)
{
    if (!(flags & kDNSServiceFlagsAdd))
        return;
    detail::dispatchReply<BonjourHostnameLookupPrivate>(
        globals().s_lookupDeletionMutex, context, [&](BonjourHostnameLookupPrivate& p) {
            auto* owner = static_cast<BonjourHostnameLookup*>(p.owner());
            if (errorCode != kDNSServiceErr_NoError) {
                owner->error.fire(p.hostName, errorCode);
                return;
            }
            if (rrtype != kRecordTypeA || rdlen != 4 || !rdata)
                return;
            const auto* b = static_cast<const unsigned char*>(rdata);
            char text[16];
            std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
            owner->lookedUp.fire(p.name, std::string(text));
        });
}

void DNSSD_API queryReply(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType errorCode, const char*,
                          uint16_t, uint16_t, uint16_t rdlen, const void* rdata, uint32_t, void* context)
{
    detail::dispatchReply<BonjourQueryPrivate>(globals().s_queryDeletionMutex, context,
                                               [&](BonjourQueryPrivate& p) {
                                                   auto* owner = static_cast<BonjourQuery*>(p.owner());
                                                   if (errorCode != kDNSServiceErr_NoError)
                                                       owner->error.fire(p.device, errorCode);
                                                   else
                                                       owner->success.fire(p.device, rdlen, rdata);
                                               });
}

} // namespace

// ---------------------------------------------------------------------------------------------

BonjourBrowserPrivate::BonjourBrowserPrivate(BonjourBrowser* owner)
    : BonjourObjectPrivate(owner, globals().s_browserDeletionMutex)
{
}

bool BonjourBrowserPrivate::browse(std::string const& type)
{
    return startRequest([&](DNSServiceRef* out, void* context) {
        return VynDNSSD().browse(out, 0, 0, type.c_str(), nullptr, &browseReply, context);
    });
}

BonjourResolverPrivate::BonjourResolverPrivate(BonjourResolver* owner)
    : BonjourObjectPrivate(owner, globals().s_resolverDeletionMutex)
{
}

bool BonjourResolverPrivate::resolve(BonjourDevice const& d)
{
    if (requestMade())
        return false;
    device = d;
    return startRequest([&](DNSServiceRef* out, void* context) {
        return VynDNSSD().resolve(out, 0, device.interfaceIndex, device.name.c_str(), device.type.c_str(),
                                  device.domain.c_str(), &resolveReply, context);
    });
}

BonjourHostnameLookupPrivate::BonjourHostnameLookupPrivate(BonjourHostnameLookup* owner)
    : BonjourObjectPrivate(owner, globals().s_lookupDeletionMutex)
{
}

bool BonjourHostnameLookupPrivate::lookupIPAddress(std::string const& n, std::string const& host)
{
    if (requestMade())
        return false;
    name = n;
    hostName = host;
    return startRequest([&](DNSServiceRef* out, void* context) {
        return VynDNSSD().queryRecord(out, 0, 0, hostName.c_str(), kRecordTypeA, kRecordClassIN, &lookupReply,
                                      context);
    });
}

BonjourQueryPrivate::BonjourQueryPrivate(BonjourQuery* owner)
    : BonjourObjectPrivate(owner, globals().s_queryDeletionMutex)
{
}

bool BonjourQueryPrivate::query(BonjourDevice const& d)
{
    if (requestMade())
        return false;
    device = d;
    char fullName[kDNSServiceMaxDomainName];
    if (VynDNSSD().constructFullName(fullName, device.name.c_str(), device.type.c_str(), device.domain.c_str()) != 0)
        return false;
    return startRequest([&](DNSServiceRef* out, void* context) {
        return VynDNSSD().queryRecord(out, 0, device.interfaceIndex, fullName, kRecordTypeTXT, kRecordClassIN,
                                      &queryReply, context);
    });
}

// ---------------------------------------------------------------------------------------------

BonjourBrowser::BonjourBrowser()
    : BonjourObject(new BonjourBrowserPrivate(this))
{
}

BonjourBrowser::BonjourBrowser(BonjourObjectPrivate* d)
    : BonjourObject(d)
{
}

BonjourBrowser::~BonjourBrowser()
{
    d_ptr->shutdownService();
}

bool BonjourBrowser::browse(std::string const& type)
{
    auto* d = dynamic_cast<BonjourBrowserPrivate*>(d_ptr);
    return d && d->browse(type);
}

BonjourResolver::BonjourResolver()
    : BonjourObject(new BonjourResolverPrivate(this))
{
}

BonjourResolver::BonjourResolver(BonjourObjectPrivate* d)
    : BonjourObject(d)
{
}

BonjourResolver::~BonjourResolver()
{
    d_ptr->shutdownService();
}

bool BonjourResolver::resolve(BonjourDevice const& device)
{
    auto* d = dynamic_cast<BonjourResolverPrivate*>(d_ptr);
    return d && d->resolve(device);
}

BonjourHostnameLookup::BonjourHostnameLookup()
    : BonjourObject(new BonjourHostnameLookupPrivate(this))
{
}

BonjourHostnameLookup::BonjourHostnameLookup(BonjourObjectPrivate* d)
    : BonjourObject(d)
{
}

BonjourHostnameLookup::~BonjourHostnameLookup()
{
    d_ptr->shutdownService();
}

bool BonjourHostnameLookup::lookupIPAddress(std::string const& name, std::string const& hostName)
{
    auto* d = dynamic_cast<BonjourHostnameLookupPrivate*>(d_ptr);
    return d && d->lookupIPAddress(name, hostName);
}

BonjourQuery::BonjourQuery()
    : BonjourObject(new BonjourQueryPrivate(this))
{
}

BonjourQuery::BonjourQuery(BonjourObjectPrivate* d)
    : BonjourObject(d)
{
}

BonjourQuery::~BonjourQuery()
{
    d_ptr->shutdownService();
}

bool BonjourQuery::query(BonjourDevice const& device)
{
    auto* d = dynamic_cast<BonjourQueryPrivate*>(d_ptr);
    return d && d->query(device);
}

bool BonjourQuery::isQuerying(BonjourDevice const& device) const
{
    auto* d = dynamic_cast<const BonjourQueryPrivate*>(d_ptr);
    return d && d->device == device;
}
