// Run-time binding of the switcher API library and of the control-panel framework. Neither is
// linked: each is loaded from its installation place on first use, its versioned factory looked up
// by name, and the feature stays off when either is missing. A failed binding is not retried.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>

class IVynSwitcherDiscovery;

extern "C" {
// The discovery object with one reference for the caller, or null when the library or its
// factory is missing. Any thread.
IVynSwitcherDiscovery* CreateVynSwitcherDiscoveryInstance(void);
// The control-panel framework's listener and information objects (COM-style), or null.
void* CreateQuillonPanelListenerInstance(void);
void* CreateQuillonPanelInformationInstance(void);
}

namespace VynAPIBinding {

constexpr const char* kSwitcherAPIBundlePath =
    "/Library/Application Support/Corvane Design/Vovuvazar/VynSwitcherAPI.bundle";
constexpr const char* kSwitcherAPIFactory = "GetVynSwitcherDiscoveryInstance_0007";
constexpr const char* kPanelFrameworkPath = "/Library/Frameworks/QuillonPanelAPI.framework";
constexpr const char* kPanelListenerFactory = "GetQuillonPanelListenerInstance_0000";
constexpr const char* kPanelInformationFactory = "GetQuillonPanelInformationInstance_0000";

struct Binding {
    CFBundleRef bundle = nullptr; // kept loaded for the life of the process
    void* factory = nullptr;      // null when the bundle or the symbol is missing
};

// One binding attempt: the bundle at the Linux place of `macPath` and the factory `symbol` in it.
Binding bind(const std::string& macPath, const char* symbol);

} // namespace VynAPIBinding
