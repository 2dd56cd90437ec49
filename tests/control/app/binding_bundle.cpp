// A stand-in API bundle for the binding tests: the versioned factory (or, built with
// BUNDLE_OLD_FACTORY_ONLY, only an older one) and strings made and freed on this side of dlopen.
#include "VynCommon.h"
#include "VynSwitcherAPI.h"

#include <atomic>

#define BUNDLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int> gFactoryCalls{0};

class BundleDiscovery final : public IVynSwitcherDiscovery {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --mRefs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE ConnectTo(CFStringRef, IVynSwitcher** switcher, uint32_t* reason) override
    {
        if (!switcher || !reason)
            return E_POINTER;
        *switcher = nullptr;
        *reason = VynFourCCConst('c', 'f', 'n', 'r');
        return E_FAIL;
    }

private:
    static constexpr uint32_t VynFourCCConst(char a, char b, char c, char d)
    {
        return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
    }
    std::atomic<ULONG> mRefs{1};
};

} // namespace

#ifdef BUNDLE_OLD_FACTORY_ONLY
BUNDLE_EXPORT IVynSwitcherDiscovery* GetVynSwitcherDiscoveryInstance_0006(void)
{
    ++gFactoryCalls;
    return new BundleDiscovery;
}
#else
BUNDLE_EXPORT IVynSwitcherDiscovery* GetVynSwitcherDiscoveryInstance_0007(void)
{
    ++gFactoryCalls;
    return new BundleDiscovery;
}
#endif

BUNDLE_EXPORT int BundleFactoryCalls(void) { return gFactoryCalls.load(); }

// A new string made with this module's copy of the helpers; the caller releases it.
BUNDLE_EXPORT CFStringRef BundleMakeString(const char* utf8)
{
    CFStringRef s = nullptr;
    return VynstringFromCharArray(&s, utf8);
}

// Stores a new string into a caller's slot, as an API getter does.
BUNDLE_EXPORT HRESULT BundleGetName(CFStringRef* out)
{
    if (!out)
        return E_POINTER;
    VynstringFromCharArray(out, "Bundle \xC3\xA9l\xC3\xA8ve");
    return S_OK;
}

// Releases a string the caller made, with this module's copy of the release.
BUNDLE_EXPORT void BundleReleaseString(CFStringRef s) { CFRelease(s); }

// This module's reading of a caller's string.
BUNDLE_EXPORT void BundleReadString(CFStringRef s, char* buffer, unsigned size) { VynstringToCharArray(s, buffer, size); }
