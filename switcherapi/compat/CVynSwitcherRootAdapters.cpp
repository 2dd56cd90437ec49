/*
 * Lets clients of earlier root interfaces drive the current root object and hear from it. Calls
 * travel inward: an old property id or mode code is translated, handed to mTarget, and the answer
 * is translated back. Notifications travel outward: AddCallback wraps the old callback in a proxy
 * registered with the target, and the proxy's Notify restates current events in the old form. The
 * multimap under mMutex ties old callbacks to their proxies so that RemoveCallback can find one
 * again. Callers reach an adapter by interface id through Find.
 */
#include "CVynSwitcherRootAdapters.h"

#include "VynCommon.h"

#include <new>

// ---------------------------------------------------------------------------------------------
// Callback proxies

HRESULT CVynSwitcherCallbackProxy_v4_0::Notify(uint32_t eventType, uint32_t value)
{
    // Disconnection has a method of its own on the old callback, while the other three events
    // become PropertyChanged with the matching v4_0 property id. An event with no old counterpart
    // is swallowed with S_OK, so the sender sees no failure.
    switch (eventType) {
    case kVynSwitcherEventDisconnected:
        return mOld->SwitcherDisconnected(eventType, value);
    case kVynSwitcherEventVideoModeChanged:
        return mOld->PropertyChanged(kVynSwitcherPropertyVideoMode_v4_0, value);
    case kVynSwitcherEventMethodForDownConvertedSDChanged:
        return mOld->PropertyChanged(kVynSwitcherPropertyDownConverterMode_v4_0, value);
    case kVynSwitcherEventPowerStatusChanged:
        return mOld->PropertyChanged(kVynSwitcherPropertyPowerStatus_v4_0, value);
    default:
        return S_OK;
    }
}

HRESULT CVynSwitcherCallbackProxy_v6_4_1::Notify(uint32_t eventType, uint32_t value)
{
    switch (eventType) {
    case kVynSwitcherEventDisconnected:
    case kVynSwitcherEventVideoModeChanged:
    case kVynSwitcherEventPowerStatusChanged:
        return mOld->Notify(eventType, value);
    // The one event whose id differs in v6_4_1; the three above go through under the id they
    // arrived with.
    case kVynSwitcherEventMethodForDownConvertedSDChanged:
        return mOld->Notify(kVynSwitcherEventDownConverterModeChanged_v6_4_1, value);
    default:
        return S_OK;
    }
}

// ---------------------------------------------------------------------------------------------
// Root-model callback maps

template <class Interface, class OldCallback, class Proxy>
HRESULT VynRootCallbackAdapter<Interface, OldCallback, Proxy>::AddCallback(OldCallback* callback)
{
    if (!callback)
        return E_INVALIDARG;
    Proxy* proxy = new (std::nothrow) Proxy(callback);
    if (!proxy)
        return E_OUTOFMEMORY;
    {
        // The lock covers the insertion alone and is gone before the target is called, so mMutex
        // is not held while target code runs.
        std::lock_guard<std::mutex> lock(mMutex);
        mMap.emplace(callback, proxy); // equal keys go after the existing ones
    }
    HRESULT result = this->mTarget->AddCallback(proxy);
    // Gives up the creator's reference from new, which leaves the proxy's lifetime to the target's
    // callback list.
    proxy->Release();
    return result;
}

template <class Interface, class OldCallback, class Proxy>
HRESULT VynRootCallbackAdapter<Interface, OldCallback, Proxy>::RemoveCallback(OldCallback* callback)
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mMap.find(callback); // the earliest registration of that callback
    if (!callback || it == mMap.end())
        return E_INVALIDARG;
    Proxy* proxy = it->second;
    // One call removes one entry, so a callback added twice needs two removals.
    mMap.erase(it);
    return this->mTarget->RemoveCallback(proxy);
}

// The template's members are defined in this source file, so each combination in use needs an
// explicit instantiation here. A further adapter built on the template without its own line would
// fail to link.
template class VynRootCallbackAdapter<IVynSwitcher_v4_0, IVynSwitcherCallback_v4_0, CVynSwitcherCallbackProxy_v4_0>;
template class VynRootCallbackAdapter<IVynSwitcher_v6_4_1, IVynSwitcherCallback_v6_4_1, CVynSwitcherCallbackProxy_v6_4_1>;

// ---------------------------------------------------------------------------------------------
// v6_4_1: down-converter codes

namespace {
struct DownConverterCode {
    uint32_t old;
    uint32_t current;
};
// Searched in both directions: the getter matches current and returns old, the setter matches old
// and sends current. The first match wins, so a code must stay unique within its column.
constexpr DownConverterCode kDownConverterCodes[] = {
    {kVynDownConverterModeCentreCut_v6_4_1, kVynDownConversionMethodCentreCut},
    {kVynDownConverterModeAnamorphic_v6_4_1, kVynDownConversionMethodAnamorphic},
    {kVynDownConverterModeLetterbox_v6_4_1, kVynDownConversionMethodLetterbox},
};
} // namespace

HRESULT CVynSwitcher_v6_4_1::GetDownConverterMode(uint32_t* mode)
{
    if (!mode)
        return E_POINTER;
    // Read into a local first, so *mode keeps its value when the target fails or reports a method
    // that the table lacks.
    uint32_t current = 0;
    HRESULT result = mTarget->GetMethodForDownConvertedSD(&current);
    if (result < 0)
        return result;
    for (const DownConverterCode& c : kDownConverterCodes)
        if (c.current == current) {
            *mode = c.old;
            return S_OK;
        }
    return E_UNEXPECTED;
}

HRESULT CVynSwitcher_v6_4_1::SetDownConverterMode(uint32_t mode)
{
    for (const DownConverterCode& c : kDownConverterCodes)
        if (c.old == mode)
            return mTarget->SetMethodForDownConvertedSD(c.current);
    return E_INVALIDARG;
}

// ---------------------------------------------------------------------------------------------
// v4_0: property bag

HRESULT CVynSwitcher_v4_0::SetFlag(uint32_t, bool) { return E_INVALIDARG; }

// No flag property exists here, so the answer depends on the pointer alone: null gives E_POINTER,
// anything else E_INVALIDARG.
HRESULT CVynSwitcher_v4_0::GetFlag(uint32_t, bool* value) { return value ? E_INVALIDARG : E_POINTER; }

HRESULT CVynSwitcher_v4_0::SetInt(uint32_t propertyId, int64_t value)
{
    // The target takes 32-bit codes, so the upper half of value is dropped: 0x100000002 is passed
    // on as 2.
    const uint32_t low = static_cast<uint32_t>(value);
    switch (propertyId) {
    case kVynSwitcherPropertyVideoMode_v4_0:
        return mTarget->SetVideoMode(low);
    case kVynSwitcherPropertyDownConverterMode_v4_0:
        return mDownConverter->SetDownConverterMode(low);
    default:
        return E_INVALIDARG;
    }
}

HRESULT CVynSwitcher_v4_0::GetInt(uint32_t propertyId, int64_t* value)
{
    if (!value)
        return E_POINTER;
    uint32_t current = 0;
    HRESULT result;
    switch (propertyId) {
    case kVynSwitcherPropertyVideoMode_v4_0:
        result = mTarget->GetVideoMode(&current);
        break;
    case kVynSwitcherPropertyDownConverterMode_v4_0:
        result = mDownConverter->GetDownConverterMode(&current);
        break;
    // Power status can be read but not set, which is why SetInt has no case for it.
    case kVynSwitcherPropertyPowerStatus_v4_0:
        result = mTarget->GetPowerStatus(&current);
        break;
    default:
        return E_INVALIDARG;
    }
    // Widened as unsigned, so 0xFFFFFFFF reads as 4294967295 and not as -1. A failed call leaves
    // *value alone.
    if (result >= 0)
        *value = static_cast<int64_t>(static_cast<uint64_t>(current));
    return result;
}

HRESULT CVynSwitcher_v4_0::SetFloat(uint32_t, double) { return E_INVALIDARG; }

HRESULT CVynSwitcher_v4_0::GetFloat(uint32_t, double* value) { return value ? E_INVALIDARG : E_POINTER; }

HRESULT CVynSwitcher_v4_0::SetString(uint32_t, CFStringRef) { return E_INVALIDARG; }

HRESULT CVynSwitcher_v4_0::GetString(uint32_t propertyId, CFStringRef* value)
{
    if (!value)
        return E_POINTER;
    if (propertyId == kVynSwitcherPropertyProductName_v4_0)
        return mTarget->GetProductName(value);
    return E_INVALIDARG;
}

// ---------------------------------------------------------------------------------------------
// Lookup by id

IUnknown* VynRootAdapters::Find(REFIID iid)
{
    VYN_FIND_ADAPTER(v8_1_2, IVynSwitcher_v8_1_2)
    VYN_FIND_ADAPTER(v8_0_3, IVynSwitcher_v8_0_3)
    VYN_FIND_ADAPTER(v8_0, IVynSwitcher_v8_0)
    VYN_FIND_ADAPTER(v7_5_2, IVynSwitcher_v7_5_2)
    VYN_FIND_ADAPTER(v6_7, IVynSwitcher_v6_7)
    VYN_FIND_ADAPTER(v6_4_1, IVynSwitcher_v6_4_1)
    VYN_FIND_ADAPTER(v4_0, IVynSwitcher_v4_0)
    return nullptr;
}

// The root's seam: it holds its adapters when this part is linked in.
VynRootAdapters* VynCreateRootAdapters(IVynSwitcher* root) { return new (std::nothrow) VynRootAdapters(root); }
// Deleting null does nothing, so this accepts the null that VynCreateRootAdapters returns when
// memory runs out. VynFindRootAdapter dereferences its argument and needs a real object.
void VynDestroyRootAdapters(VynRootAdapters* adapters) { delete adapters; }
IUnknown* VynFindRootAdapter(VynRootAdapters* adapters, REFIID iid) { return adapters->Find(iid); }
