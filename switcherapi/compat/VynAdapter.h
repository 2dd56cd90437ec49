// The shared shape of an interface-version adapter: a member object of a current object that
// serves an earlier interface layout by forwarding to its target. Identity and counting are the
// target's, so every version of one object shares one reference count.
#pragma once

#include <CoreFoundation/CFPlugInCOM.h>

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
