// The built module (IXOR_API_MODULE) loaded with dlopen and connected to a simulated switcher on
// loopback, through the public interfaces only.
#pragma once

#include "SimSwitcher.h"
#include "SwitcherTestSupport.h"
#include "VynSwitcherAPI.h"

#include <dlfcn.h>

#include <string>

namespace switchertest {

// The module's discovery object (the caller releases it), or null when the module does not load.
inline IVynSwitcherDiscovery* LoadDiscovery()
{
    static void* handle = dlopen(IXOR_API_MODULE, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto fn = reinterpret_cast<VynSwitcherDiscoveryInstanceFunc>(dlsym(handle, kVynSwitcherDiscoveryEntryPoint));
    return fn ? fn() : nullptr;
}

// Connects through this discovery object to the simulator's port on 127.0.0.1.
inline HRESULT ConnectToSim(IVynSwitcherDiscovery* discovery, const sim::SimSwitcher& s, IVynSwitcher** root,
                            uint32_t* reason)
{
    std::string address = "127.0.0.1:" + std::to_string(s.port());
    CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    HRESULT r = discovery->ConnectTo(text, root, reason);
    CFRelease(text);
    return r;
}

// The same through a discovery object of its own; E_FAIL when the module does not load.
inline HRESULT ConnectToSim(const sim::SimSwitcher& s, IVynSwitcher** root, uint32_t* reason)
{
    IVynSwitcherDiscovery* discovery = LoadDiscovery();
    if (!discovery)
        return E_FAIL;
    HRESULT r = ConnectToSim(discovery, s, root, reason);
    discovery->Release();
    return r;
}

} // namespace switchertest
