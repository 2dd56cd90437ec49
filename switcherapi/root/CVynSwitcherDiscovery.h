// The process-wide discovery object behind GetVynSwitcherDiscoveryInstance_0007.
#pragma once

#include "VynSwitcherAPI.h"

#include <atomic>

class CVynSwitcherDiscovery final : public IVynSwitcherDiscovery {
public:
    CVynSwitcherDiscovery() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE ConnectTo(CFStringRef address, IVynSwitcher** switcherDevice,
                                        uint32_t* failReason) override;

private:
    // Private, so outside code can't delete the object; Release does so at zero.
    ~CVynSwitcherDiscovery() override = default;
    // Starts at 1 for the getter's caller. Atomic because AddRef, also through QueryInterface, can
    // raise it without the mutex.
    std::atomic<ULONG> mRefCount{1};
};
