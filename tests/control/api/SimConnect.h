// The library as the control program finds it (the platform path of the API bundle), loaded at
// run time and connected to the simulated switcher on 127.0.0.1.
#pragma once

#include "PlatformPaths.h"
#include "SimSwitcher.h"
#include "VynSwitcherAPI.h"

#include <cstdlib>
#include <dlfcn.h>
#include <string>

// The library's discovery object (the caller releases it), or null; `where` is the path tried.
inline IVynSwitcherDiscovery* loadDiscovery(std::string& where)
{
    setenv(Vyn::Platform::environmentVariable(Vyn::Platform::Location::ApiBundle), IXOR_API_MODULE, 0);
    where = Vyn::Platform::path(Vyn::Platform::Location::ApiBundle);
    void* handle = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto entry = reinterpret_cast<VynSwitcherDiscoveryInstanceFunc>(dlsym(handle, kVynSwitcherDiscoveryEntryPoint));
    return entry ? entry() : nullptr;
}

// A root connected to the simulator (the caller releases it), or null with the reason in `error`.
inline IVynSwitcher* connectToSim(const sim::SimSwitcher& s, std::string& error)
{
    std::string where;
    IVynSwitcherDiscovery* discovery = loadDiscovery(where);
    if (!discovery) {
        const char* why = dlerror();
        error = "cannot load " + where + ": " + (why ? why : "no discovery object");
        return nullptr;
    }
    const std::string address = "127.0.0.1:" + std::to_string(s.port());
    CFStringRef text = CFStringCreateWithCString(nullptr, address.c_str(), kCFStringEncodingUTF8);
    IVynSwitcher* root = nullptr;
    uint32_t reason = 0;
    const HRESULT connected = discovery->ConnectTo(text, &root, &reason);
    CFRelease(text);
    discovery->Release();
    if (connected != S_OK) {
        error = "failure reason " + std::to_string(reason);
        return nullptr;
    }
    return root;
}
