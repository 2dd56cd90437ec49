#include "VynDNSSD.h"

#include <atomic>
#include <cstdlib>

namespace {

// avahi prints a compatibility warning on first use unless this is set. Done at load time,
// before any thread of the program exists (setenv is not safe against concurrent getenv).
struct SilenceCompatWarning {
    SilenceCompatWarning() { ::setenv("AVAHI_COMPAT_NOWARN", "1", 0); }
};
const SilenceCompatWarning s_silenceCompatWarning;

const VynDNSSDFunctions s_systemFunctions = {
    &DNSServiceBrowse,
    &DNSServiceResolve,
    &DNSServiceQueryRecord,
    &DNSServiceConstructFullName,
    &DNSServiceRefSockFD,
    &DNSServiceProcessResult,
    &DNSServiceRefDeallocate,
};

std::atomic<const VynDNSSDFunctions*> s_current{&s_systemFunctions};

} // namespace

const VynDNSSDFunctions& VynDNSSDSystemFunctions()
{
    return s_systemFunctions;
}

const VynDNSSDFunctions& VynDNSSD()
{
    return *s_current.load(std::memory_order_acquire);
}

void VynDNSSDSetFunctions(const VynDNSSDFunctions* table)
{
    s_current.store(table ? table : &s_systemFunctions, std::memory_order_release);
}
