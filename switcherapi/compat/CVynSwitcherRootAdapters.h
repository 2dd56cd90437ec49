// The earlier root interfaces, served by adapters that the root object holds, and the proxies
// that let earlier root callbacks receive the current root notifications.
#pragma once

#include "VynAdapter.h"
#include "VynSwitcherRootCompatAPI.h"

#include <atomic>
#include <map>
#include <mutex>

// A current root callback wrapping an old one.
template <class OldCallback> using VynRootCallbackProxy = VynCallbackProxy<IVynSwitcherCallback, OldCallback>;

// Stands in for a v4_0 callback on the current root. Both ids go to the base class: the first
// names the interface it implements, the second the one it wraps.
class CVynSwitcherCallbackProxy_v4_0 final
    : public VynRootCallbackProxy<IVynSwitcherCallback_v4_0> {
public:
    explicit CVynSwitcherCallbackProxy_v4_0(IVynSwitcherCallback_v4_0* old)
        : VynCallbackProxy(old, IID_IVynSwitcherCallback, IID_IVynSwitcherCallback_v4_0)
    {
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t value) override;
};

// The v6_4_1 callback already has a Notify of the same shape, so this proxy filters events and
// renames one id instead of splitting them over several methods.
class CVynSwitcherCallbackProxy_v6_4_1 final
    : public VynRootCallbackProxy<IVynSwitcherCallback_v6_4_1> {
public:
    explicit CVynSwitcherCallbackProxy_v6_4_1(IVynSwitcherCallback_v6_4_1* old)
        : VynCallbackProxy(old, IID_IVynSwitcherCallback, IID_IVynSwitcherCallback_v6_4_1)
    {
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t value) override;
};

// Root-model callback map: old callback to proxy, several entries per key, earliest removed
// first. The map holds no reference; the target's callback list holds the proxy.
template <class Interface, class OldCallback, class Proxy> class VynRootCallbackAdapter : public VynAdapter<Interface, IVynSwitcher> {
public:
    using VynAdapter<Interface, IVynSwitcher>::VynAdapter;
    HRESULT STDMETHODCALLTYPE AddCallback(OldCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(OldCallback* callback) override;

private:
    // Guards mMap, since AddCallback and RemoveCallback may run on different threads.
    std::mutex mMutex;
    // Keyed by the raw pointer the client passed, which serves as an identity here. A multimap
    // lets the same callback be registered several times, each time with its own proxy.
    std::multimap<OldCallback*, Proxy*> mMap;
};

// Most operations forward unchanged; the down-converter pair is written out because its codes need
// translating. CVynSwitcher_v4_0 calls that pair too, so a change in its results also shows in the
// v4_0 property interface.
class CVynSwitcher_v6_4_1 final
    : public VynRootCallbackAdapter<IVynSwitcher_v6_4_1, IVynSwitcherCallback_v6_4_1, CVynSwitcherCallbackProxy_v6_4_1> {
public:
    using VynRootCallbackAdapter::VynRootCallbackAdapter;
    VYN_FORWARD_OP(GetProductName, (CFStringRef * productName), (productName))
    VYN_FORWARD_OP(GetVideoMode, (uint32_t * videoMode), (videoMode))
    VYN_FORWARD_OP(SetVideoMode, (uint32_t videoMode), (videoMode))
    HRESULT STDMETHODCALLTYPE GetDownConverterMode(uint32_t* mode) override;
    HRESULT STDMETHODCALLTYPE SetDownConverterMode(uint32_t mode) override;
    VYN_FORWARD_OP(GetPowerStatus, (uint32_t * powerStatus), (powerStatus))
    VYN_FORWARD_OP(DoesSupportVideoMode, (uint32_t videoMode, bool* supported), (videoMode, supported))
    VYN_FORWARD_OP(CreateIterator, (REFIID iid, LPVOID* iterator), (iid, iterator))
};

// Presents the root as a property bag, where one typed getter or setter per value kind takes a
// property id. The implementation switches on that id and calls the matching method of the current
// root.
class CVynSwitcher_v4_0 final
    : public VynRootCallbackAdapter<IVynSwitcher_v4_0, IVynSwitcherCallback_v4_0, CVynSwitcherCallbackProxy_v4_0> {
public:
    CVynSwitcher_v4_0(IVynSwitcher* target, CVynSwitcher_v6_4_1* downConverter)
        : VynRootCallbackAdapter(target), mDownConverter(downConverter)
    {
    }
    VYN_FORWARD_OP(CreateIterator, (REFIID iid, LPVOID* iterator), (iid, iterator))
    HRESULT STDMETHODCALLTYPE SetFlag(uint32_t propertyId, bool value) override;
    // For the getters, a null pointer is checked before the property id, so null with an unknown
    // id yields E_POINTER.
    HRESULT STDMETHODCALLTYPE GetFlag(uint32_t propertyId, bool* value) override;
    HRESULT STDMETHODCALLTYPE SetInt(uint32_t propertyId, int64_t value) override;
    HRESULT STDMETHODCALLTYPE GetInt(uint32_t propertyId, int64_t* value) override;
    HRESULT STDMETHODCALLTYPE SetFloat(uint32_t propertyId, double value) override;
    HRESULT STDMETHODCALLTYPE GetFloat(uint32_t propertyId, double* value) override;
    HRESULT STDMETHODCALLTYPE SetString(uint32_t propertyId, CFStringRef value) override;
    HRESULT STDMETHODCALLTYPE GetString(uint32_t propertyId, CFStringRef* value) override;

private:
    // Not owned: it points at the sibling v6_4_1 member of the same VynRootAdapters, so both live
    // and die together.
    CVynSwitcher_v6_4_1* mDownConverter;
};

// Needs no translation of its own: the operation list macro is expanded with the forwarding macro,
// so the list has to match the v6_7 interface exactly.
class CVynSwitcher_v6_7 final : public VynAdapter<IVynSwitcher_v6_7, IVynSwitcher> {
public:
    using VynAdapter::VynAdapter;
    VYN_ROOT_OPS_v6_7(VYN_FORWARD_OP)
};

class CVynSwitcher_v7_5_2 final : public VynAdapter<IVynSwitcher_v7_5_2, IVynSwitcher> {
public:
    using VynAdapter::VynAdapter;
    VYN_ROOT_OPS_v7_5_2(VYN_FORWARD_OP)
};

// Forwards its operations except GetTimeCode, whose signature differs from the current one. The
// operation list is therefore split in two around the handwritten method.
class CVynSwitcher_v8_0 final : public VynAdapter<IVynSwitcher_v8_0, IVynSwitcher> {
public:
    using VynAdapter::VynAdapter;
    VYN_ROOT_OPS_v8_0_BEFORE_TIME_CODE(VYN_FORWARD_OP)
    HRESULT STDMETHODCALLTYPE GetTimeCode(uint8_t* hours, uint8_t* minutes, uint8_t* seconds, uint8_t* frames) override
    {
        // The current call also reports a drop-frame flag, which the v8_0 signature cannot return.
        // The local gives the target somewhere to write it, and the value is then discarded.
        bool dropFrame = false;
        return mTarget->GetTimeCode(hours, minutes, seconds, frames, &dropFrame);
    }
    VYN_ROOT_OPS_TIME_CODE_REST(VYN_FORWARD_OP)
    VYN_ROOT_OPS_TAIL(VYN_FORWARD_OP)
};

class CVynSwitcher_v8_0_3 final : public VynAdapter<IVynSwitcher_v8_0_3, IVynSwitcher> {
public:
    using VynAdapter::VynAdapter;
    VYN_ROOT_OPS_v8_0_3(VYN_FORWARD_OP)
};

class CVynSwitcher_v8_1_2 final : public VynAdapter<IVynSwitcher_v8_1_2, IVynSwitcher> {
public:
    using VynAdapter::VynAdapter;
    VYN_ROOT_OPS_v8_1_2(VYN_FORWARD_OP)
};

// The seven root adapters, constructed in version order with the root as their target.
struct VynRootAdapters {
    // v4_0 is declared first and so is constructed before v6_4_1. Passing &v6_4_1 that early is
    // allowed because the v4_0 constructor just stores the pointer; calling through it there would
    // touch an object that does not exist yet.
    explicit VynRootAdapters(IVynSwitcher* root)
        : v4_0(root, &v6_4_1), v6_4_1(root), v6_7(root), v7_5_2(root), v8_0(root), v8_0_3(root), v8_1_2(root)
    {
    }
    // The adapter serving iid, or null.
    IUnknown* Find(REFIID iid);

    // Declaration order sets construction order, and destruction runs in reverse. The adapters are
    // held by value, so a pointer from Find is valid only as long as this struct.
    CVynSwitcher_v4_0 v4_0;
    CVynSwitcher_v6_4_1 v6_4_1;
    CVynSwitcher_v6_7 v6_7;
    CVynSwitcher_v7_5_2 v7_5_2;
    CVynSwitcher_v8_0 v8_0;
    CVynSwitcher_v8_0_3 v8_0_3;
    CVynSwitcher_v8_1_2 v8_1_2;
};
