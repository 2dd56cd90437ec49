// The shared shape of an interface-version adapter: a member object of a current object that
// serves an earlier interface layout by forwarding to its target. Identity and counting are the
// target's, so every version of one object shares one reference count. Also the proxy that lets
// an earlier callback receive the current notifications.
#pragma once

#include "VynCommon.h"
#include "VynSwitcherCodes.h"

#include <CoreFoundation/CFPlugInCOM.h>

#include <atomic>

template <class OldInterface, class Target> class VynAdapter : public OldInterface {
public:
    explicit VynAdapter(Target* target) : mTarget(target) {}
    VynAdapter(const VynAdapter&) = delete;
    VynAdapter& operator=(const VynAdapter&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override { return mTarget->QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return mTarget->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mTarget->Release(); }

    Target* GetTarget() const { return mTarget; }

    // Members of their holder: never deleted through an interface pointer.
    ~VynAdapter() override = default;

protected:
    Target* mTarget;
};

// Declares an override that calls the target's operation of the same name.
#define VYN_FORWARD_OP(name, params, args)                                                                   \
    HRESULT STDMETHODCALLTYPE name params override { return this->mTarget->name args; }

// A current-callback object wrapping an old callback: counts its own references and holds one on
// the old callback. QueryInterface answers IUnknown and the current id with the proxy and the old
// id with the wrapped callback.
template <class Current, class Old> class VynCallbackProxy : public Current {
public:
    VynCallbackProxy(Old* old, const CFUUIDBytes& currentIid, const CFUUIDBytes& oldIid)
        : mOld(old), mCurrentIid(currentIid), mOldIid(oldIid)
    {
        mOld->AddRef();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return E_POINTER;
        IUnknown* found = nullptr;
        if (IsIUnknown(iid) || VynIsEqualIID(iid, mCurrentIid))
            found = static_cast<Current*>(this);
        else if (VynIsEqualIID(iid, mOldIid))
            found = mOld;
        if (!found) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        found->AddRef();
        *out = found;
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefCount; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG n = --mRefCount;
        if (n == 0)
            delete this;
        return n;
    }
    Old* GetOld() const { return mOld; }

protected:
    ~VynCallbackProxy() override { mOld->Release(); }
    Old* const mOld;

private:
    const CFUUIDBytes& mCurrentIid;
    const CFUUIDBytes& mOldIid;
    std::atomic<ULONG> mRefCount{1};
};

// In an adapter set's Find: the member serving iid, as that earlier interface.
#define VYN_FIND_ADAPTER(member, Iface)                                                                       \
    if (VynIsEqualIID(iid, IID_##Iface))                                                                      \
        return static_cast<Iface*>(&member);
