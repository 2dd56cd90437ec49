// DNS-SD calls used by the discovery library.
//
// The seven calls go through a table so that tests can put a fake service behind them; by default
// the table holds the system library's functions (avahi's compatibility layer on Linux).
#pragma once

#include <dns_sd.h>

#include <cstdint>

// avahi's header has no time-out code; it is the value the rest of the suite reports.
constexpr DNSServiceErrorType kDNSServiceErr_Timeout = -65568;

struct VynDNSSDFunctions {
    DNSServiceErrorType (*browse)(DNSServiceRef* sdRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                                  const char* regtype, const char* domain, DNSServiceBrowseReply callBack,
                                  void* context);
    DNSServiceErrorType (*resolve)(DNSServiceRef* sdRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                                   const char* name, const char* regtype, const char* domain,
                                   DNSServiceResolveReply callBack, void* context);
    DNSServiceErrorType (*queryRecord)(DNSServiceRef* sdRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                                       const char* fullname, uint16_t rrtype, uint16_t rrclass,
                                       DNSServiceQueryRecordReply callBack, void* context);
    int (*constructFullName)(char* fullName, const char* service, const char* regtype, const char* domain);
    int (*refSockFD)(DNSServiceRef sdRef);
    DNSServiceErrorType (*processResult)(DNSServiceRef sdRef);
    void (*refDeallocate)(DNSServiceRef sdRef);
};

// The system library's functions.
const VynDNSSDFunctions& VynDNSSDSystemFunctions();

// The table in use. Handles must be deallocated through the table that made them.
const VynDNSSDFunctions& VynDNSSD();

// Replaces the table in use (nullptr restores the system's). Call before any request is made.
void VynDNSSDSetFunctions(const VynDNSSDFunctions* table);
