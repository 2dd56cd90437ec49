// The earlier media pool, stills, clip and camera control interfaces, served by adapters their
// current objects hold.
#pragma once

#include "VynAdapter.h"
#include "VynSwitcherMediaCompatAPI.h"

// Hands out an element's old interface: the current operation, then QueryInterface for oldIid;
// the first failing step's result, else 0.
template <class Current, class Fn> HRESULT VynGetOldElement(Fn&& getCurrent, REFIID oldIid, LPVOID* out)
{
    Current* current = nullptr;
    HRESULT result = getCurrent(&current);
    if (result < 0)
        return result;
    // A successful getCurrent that gave no element would otherwise lead to a call through null.
    if (!current)
        return E_UNEXPECTED;
    // The element is released only after the query, whether that succeeds or fails; releasing it
    // first could leave the call on a destroyed object.
    result = current->QueryInterface(oldIid, out);
    current->Release();
    // Other success codes become S_OK: a query result of 1 returns 0, a negative one passes
    // unchanged.
    return result < 0 ? result : S_OK;
}

// Operation names and parameters come from the list macro, and VYN_FORWARD_OP turns each into a
// call on mTarget.
class CVynSwitcherStills_v4_0 final : public VynAdapter<IVynSwitcherStills_v4_0, IVynSwitcherStills> {
public:
    using VynAdapter::VynAdapter;
    VYN_STILLS_OPS_v4_0(VYN_FORWARD_OP)
};

class CVynSwitcherClip_v4_0 final : public VynAdapter<IVynSwitcherClip_v4_0, IVynSwitcherClip> {
public:
    using VynAdapter::VynAdapter;
    VYN_CLIP_OPS_v4_0(VYN_FORWARD_OP)
};

// Unlike in the v4_0 pool, the whole list is forwarded, with no hand-written GetStills or GetClip.
class CVynSwitcherMediaPool_v8_1 final : public VynAdapter<IVynSwitcherMediaPool_v8_1, IVynSwitcherMediaPool> {
public:
    using VynAdapter::VynAdapter;
    VYN_MEDIA_POOL_OPS_v8_1(VYN_FORWARD_OP)
};

// GetStills and GetClip return _v4_0 element types, so they cannot be passed on as they are: both
// fetch the current element and query it for its old interface. The other operations come from the
// two lists.
class CVynSwitcherMediaPool_v4_0 final : public VynAdapter<IVynSwitcherMediaPool_v4_0, IVynSwitcherMediaPool> {
public:
    using VynAdapter::VynAdapter;
    HRESULT STDMETHODCALLTYPE GetStills(IVynSwitcherStills_v4_0** stills) override
    {
        // Copied to a local so that the lambda captures the target pointer itself and not the
        // adapter.
        IVynSwitcherMediaPool* pool = mTarget;
        return VynGetOldElement<IVynSwitcherStills>([pool](IVynSwitcherStills** s) { return pool->GetStills(s); },
                                                    IID_IVynSwitcherStills_v4_0, reinterpret_cast<LPVOID*>(stills));
    }
    HRESULT STDMETHODCALLTYPE GetClip(uint32_t clipIndex, IVynSwitcherClip_v4_0** clip) override
    {
        IVynSwitcherMediaPool* pool = mTarget;
        return VynGetOldElement<IVynSwitcherClip>(
            [pool, clipIndex](IVynSwitcherClip** c) { return pool->GetClip(clipIndex, c); }, IID_IVynSwitcherClip_v4_0,
            reinterpret_cast<LPVOID*>(clip));
    }
    VYN_MEDIA_POOL_OPS_BODY(VYN_FORWARD_OP)
    VYN_MEDIA_POOL_OPS_CALLBACKS(VYN_FORWARD_OP)
};

// SetBytes, OffsetBytes and GetBytes go to the target's Int8s operations with unchanged arguments;
// the operations around them come from the lists. The order of overrides here does not affect the
// vtable, which follows the interface.
class CVynSwitcherCameraControl_v7_0_3 final
    : public VynAdapter<IVynSwitcherCameraControl_v7_0_3, IVynSwitcherCameraControl> {
public:
    using VynAdapter::VynAdapter;
    VYN_CAMERA_OPS_HEAD(VYN_FORWARD_OP)
    HRESULT STDMETHODCALLTYPE SetBytes(uint32_t device, uint32_t category, uint32_t parameter, uint32_t count,
                                       const int8_t* values) override
    {
        return mTarget->SetInt8s(device, category, parameter, count, values);
    }
    HRESULT STDMETHODCALLTYPE OffsetBytes(uint32_t device, uint32_t category, uint32_t parameter, uint32_t count,
                                          const int8_t* values) override
    {
        return mTarget->OffsetInt8s(device, category, parameter, count, values);
    }
    HRESULT STDMETHODCALLTYPE GetBytes(uint32_t device, uint32_t category, uint32_t parameter, uint32_t* count,
                                       int8_t* values) override
    {
        return mTarget->GetInt8s(device, category, parameter, count, values);
    }
    VYN_CAMERA_OPS_WIDE(VYN_FORWARD_OP)
};

// The adapter of the pool serving iid, or null.
struct VynMediaPoolAdapters {
    // Both adapters are built on the same pool and live inside this struct, so a pointer from Find
    // is good only as long as the struct is.
    explicit VynMediaPoolAdapters(IVynSwitcherMediaPool* pool) : v4_0(pool), v8_1(pool) {}
    IUnknown* Find(REFIID iid)
    {
        VYN_FIND_ADAPTER(v4_0, IVynSwitcherMediaPool_v4_0)
        VYN_FIND_ADAPTER(v8_1, IVynSwitcherMediaPool_v8_1)
        return nullptr;
    }
    CVynSwitcherMediaPool_v4_0 v4_0;
    CVynSwitcherMediaPool_v8_1 v8_1;
};
