// The earlier video interfaces, served by adapters that the current video objects hold, and the
// proxies that let earlier video callbacks receive the current notifications.
#pragma once

#include "VynAdapter.h"
#include "VynSwitcherVideoCompatAPI.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

template <class Current, class Old> using VynVideoCallbackProxy = VynCallbackProxy<Current, Old>;

class CVynSwitcherMixEffectBlockCallback_v7_5 final
    : public VynVideoCallbackProxy<IVynSwitcherMixEffectBlockCallback, IVynSwitcherMixEffectBlockCallback_v7_5> {
public:
    explicit CVynSwitcherMixEffectBlockCallback_v7_5(IVynSwitcherMixEffectBlockCallback_v7_5* old)
        : VynCallbackProxy(old, IID_IVynSwitcherMixEffectBlockCallback, IID_IVynSwitcherMixEffectBlockCallback_v7_5)
    {
    }
    // Passes the event on as its v7_5 property id; an event outside the table gives 0x80000003.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
};

class CVynSwitcherInputTessaraCallbackProxy_v7_5_2 final
    : public VynVideoCallbackProxy<IVynSwitcherInputTessaraCallback, IVynSwitcherInputTessaraCallback_v7_5_2> {
public:
    explicit CVynSwitcherInputTessaraCallbackProxy_v7_5_2(IVynSwitcherInputTessaraCallback_v7_5_2* old)
        : VynCallbackProxy(old, IID_IVynSwitcherInputTessaraCallback, IID_IVynSwitcherInputTessaraCallback_v7_5_2)
    {
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
};

class CVynSwitcherTessaraBorderCallbackProxy_v7_5_2 final
    : public VynVideoCallbackProxy<IVynSwitcherTessaraBorderCallback, IVynSwitcherInputTessaraCallback_v7_5_2> {
public:
    explicit CVynSwitcherTessaraBorderCallbackProxy_v7_5_2(IVynSwitcherInputTessaraCallback_v7_5_2* old)
        : VynCallbackProxy(old, IID_IVynSwitcherTessaraBorderCallback, IID_IVynSwitcherInputTessaraCallback_v7_5_2)
    {
    }
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
};

// ---------------------------------------------------------------------------------------------
// Downstream keyers

class CVynSwitcherDownstreamKey_v8_0 final : public VynAdapter<IVynSwitcherDownstreamKey_v8_0, IVynSwitcherDownstreamKey> {
public:
    using VynAdapter::VynAdapter;
    VYN_DSK_OPS_v8_0(VYN_FORWARD_OP)
};

class CVynSwitcherDownstreamKey_v4_1_3 final
    : public VynAdapter<IVynSwitcherDownstreamKey_v4_1_3, IVynSwitcherDownstreamKey> {
public:
    using VynAdapter::VynAdapter;
    VYN_DSK_OPS_v4_1_3_BEFORE_MASK(VYN_FORWARD_OP)
    HRESULT STDMETHODCALLTYPE GetInputAvailabilityMask(uint32_t* mask) override
    {
        return mTarget->GetFillInputAvailabilityMask(mask);
    }
    VYN_OLD_CALLBACKS(VYN_FORWARD_OP, IVynSwitcherDownstreamKeyCallback)
};

struct VynDownstreamKeyAdapters {
    explicit VynDownstreamKeyAdapters(IVynSwitcherDownstreamKey* key) : v4_1_3(key), v8_0(key) {}
    IUnknown* Find(REFIID iid);
    CVynSwitcherDownstreamKey_v4_1_3 v4_1_3;
    CVynSwitcherDownstreamKey_v8_0 v8_0;
};

// ---------------------------------------------------------------------------------------------
// Inputs

class CVynSwitcherInput_v6_8 final : public VynAdapter<IVynSwitcherInput_v6_8, IVynSwitcherInput> {
public:
    using VynAdapter::VynAdapter;
    VYN_INPUT_OPS_v6_8(VYN_FORWARD_OP)
};

// Serves the v6_5_1 property bag and registers itself once with the input while old callbacks
// are registered, passing the input's tabled events on to them.
class CVynSwitcherInput_v6_5_1 final : public IVynSwitcherInput_v6_5_1, public IVynSwitcherInputCallback {
public:
    explicit CVynSwitcherInput_v6_5_1(IVynSwitcherInput* target) : mTarget(target) {}
    ~CVynSwitcherInput_v6_5_1() override;
    CVynSwitcherInput_v6_5_1(const CVynSwitcherInput_v6_5_1&) = delete;
    CVynSwitcherInput_v6_5_1& operator=(const CVynSwitcherInput_v6_5_1&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override { return mTarget->QueryInterface(iid, out); }
    ULONG STDMETHODCALLTYPE AddRef() override { return mTarget->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mTarget->Release(); }

    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherInputCallback_v6_5_1* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherInputCallback_v6_5_1* callback) override;
    HRESULT STDMETHODCALLTYPE SetFlag(uint32_t propertyId, bool value) override;
    HRESULT STDMETHODCALLTYPE GetFlag(uint32_t propertyId, bool* value) override;
    HRESULT STDMETHODCALLTYPE SetInt(uint32_t propertyId, int64_t value) override;
    HRESULT STDMETHODCALLTYPE GetInt(uint32_t propertyId, int64_t* value) override;
    HRESULT STDMETHODCALLTYPE SetFloat(uint32_t propertyId, double value) override;
    HRESULT STDMETHODCALLTYPE GetFloat(uint32_t propertyId, double* value) override;
    HRESULT STDMETHODCALLTYPE SetString(uint32_t propertyId, CFStringRef value) override;
    HRESULT STDMETHODCALLTYPE GetString(uint32_t propertyId, CFStringRef* value) override;
    HRESULT STDMETHODCALLTYPE GetInputId(VynSwitcherInputId* id) override { return mTarget->GetInputId(id); }

    // IVynSwitcherInputCallback: called by the input on its notifying thread; always 0.
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;

private:
    IVynSwitcherInput* const mTarget;
    std::mutex mMutex;
    std::vector<IVynSwitcherInputCallback_v6_5_1*> mCallbacks; // one reference each
};

struct VynInputAdapters {
    explicit VynInputAdapters(IVynSwitcherInput* input) : v6_5_1(input), v6_8(input) {}
    IUnknown* Find(REFIID iid);
    CVynSwitcherInput_v6_5_1 v6_5_1;
    CVynSwitcherInput_v6_8 v6_8;
};

// ---------------------------------------------------------------------------------------------
// Tessara compositor input

// The border operations go to the input's border object (0x80000001 when it has none); one
// callback map of input and border proxies, guarded by the adapter's mutex.
class CVynSwitcherInputTessara_v7_5_2 final
    : public VynAdapter<IVynSwitcherInputTessara_v7_5_2, IVynSwitcherInputTessara> {
public:
    using VynAdapter::VynAdapter;
    ~CVynSwitcherInputTessara_v7_5_2() override;

    VYN_DSK_OPS_INPUTS(VYN_FORWARD_OP)
    VYN_OPS_TWO_MASKS(VYN_FORWARD_OP)
    VYN_TESSARA_OPS_ART(VYN_FORWARD_OP)
#define VYN_BORDER_OP(name, params, args)                                                                     \
    HRESULT STDMETHODCALLTYPE name params override                                                            \
    {                                                                                                         \
        IVynSwitcherTessaraBorder* border = AcquireBorder();                                                  \
        if (!border)                                                                                          \
            return E_NOTIMPL;                                                                                 \
        HRESULT result = border->name args;                                                                   \
        border->Release();                                                                                    \
        return result;                                                                                        \
    }
    VYN_TESSARA_OPS_BORDER(VYN_BORDER_OP)
#undef VYN_BORDER_OP
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherInputTessaraCallback_v7_5_2* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherInputTessaraCallback_v7_5_2* callback) override;
    VYN_FORWARD_OP(CreateIterator, (REFIID iid, LPVOID* iterator), (iid, iterator))

private:
    // The input's border object with one reference, or null.
    IVynSwitcherTessaraBorder* AcquireBorder();
    struct Entry {
        CVynSwitcherInputTessaraCallbackProxy_v7_5_2* input;
        CVynSwitcherTessaraBorderCallbackProxy_v7_5_2* border; // null without a border object
    };
    std::mutex mMutex;
    std::multimap<IVynSwitcherInputTessaraCallback_v7_5_2*, Entry> mMap; // one reference per proxy
};

// Every operation goes through the v7_5_2 adapter, sharing its callback map.
class CVynSwitcherInputTessara_v4_1_3 final
    : public VynAdapter<IVynSwitcherInputTessara_v4_1_3, CVynSwitcherInputTessara_v7_5_2> {
public:
    using VynAdapter::VynAdapter;
    VYN_DSK_OPS_INPUTS(VYN_FORWARD_OP)
    VYN_TESSARA_OPS_ART(VYN_FORWARD_OP)
    VYN_TESSARA_OPS_BORDER(VYN_FORWARD_OP)
    VYN_TESSARA_OPS_TAIL(VYN_FORWARD_OP)
    HRESULT STDMETHODCALLTYPE GetInputAvailabilityMask(uint32_t* mask) override
    {
        return mTarget->GetFillInputAvailabilityMask(mask);
    }
};

struct VynTessaraAdapters {
    explicit VynTessaraAdapters(IVynSwitcherInputTessara* tessara) : v7_5_2(tessara), v4_1_3(&v7_5_2) {}
    IUnknown* Find(REFIID iid);
    CVynSwitcherInputTessara_v7_5_2 v7_5_2;
    CVynSwitcherInputTessara_v4_1_3 v4_1_3;
};

// ---------------------------------------------------------------------------------------------
// Upstream keyers, fly parameters and fly key frames

class CVynSwitcherKey_v7_2 final : public VynAdapter<IVynSwitcherKey_v7_2, IVynSwitcherKey> {
public:
    using VynAdapter::VynAdapter;
    VYN_KEY_OPS_v7_2(VYN_FORWARD_OP)
};

class CVynSwitcherKey_v4_1_3 final : public VynAdapter<IVynSwitcherKey_v4_1_3, IVynSwitcherKey> {
public:
    using VynAdapter::VynAdapter;
    VYN_KEY_OPS_v4_1_3(VYN_FORWARD_OP)
};

class CVynSwitcherKeyFlyKeyFrameParameters_v6_9 final
    : public VynAdapter<IVynSwitcherKeyFlyKeyFrameParameters_v6_9, IVynSwitcherKeyFlyKeyFrameParameters> {
public:
    using VynAdapter::VynAdapter;
    VYN_KEY_FRAME_OPS_v6_9(VYN_FORWARD_OP)
};

class CVynSwitcherKeyFlyKeyFrameParameters_v6_7 final
    : public VynAdapter<IVynSwitcherKeyFlyKeyFrameParameters_v6_7, IVynSwitcherKeyFlyKeyFrameParameters> {
public:
    using VynAdapter::VynAdapter;
    VYN_KEY_FRAME_OPS_v6_7(VYN_FORWARD_OP)
};

struct VynKeyFrameAdapters {
    explicit VynKeyFrameAdapters(IVynSwitcherKeyFlyKeyFrameParameters* frame) : v6_7(frame), v6_9(frame) {}
    IUnknown* Find(REFIID iid);
    CVynSwitcherKeyFlyKeyFrameParameters_v6_7 v6_7;
    CVynSwitcherKeyFlyKeyFrameParameters_v6_9 v6_9;
};

// Hands out the key frame's old interface: the current operation, then QueryInterface for oldIid.
HRESULT VynGetOldKeyFrame(IVynSwitcherKeyFlyParameters* fly, uint32_t keyFrame, REFIID oldIid, LPVOID* out);

class CVynSwitcherKeyFlyParameters_v6_9 final
    : public VynAdapter<IVynSwitcherKeyFlyParameters_v6_9, IVynSwitcherKeyFlyParameters> {
public:
    using VynAdapter::VynAdapter;
    VYN_FLY_OPS_v6_9_BEFORE_KEY_FRAME(VYN_FORWARD_OP)
    HRESULT STDMETHODCALLTYPE GetKeyFrameParameters(uint32_t keyFrame,
                                                    IVynSwitcherKeyFlyKeyFrameParameters_v6_9** parameters) override
    {
        return VynGetOldKeyFrame(mTarget, keyFrame, IID_IVynSwitcherKeyFlyKeyFrameParameters_v6_9,
                                 reinterpret_cast<LPVOID*>(parameters));
    }
    VYN_FLY_OPS_TAIL(VYN_FORWARD_OP)
};

class CVynSwitcherKeyFlyParameters_v6_7 final
    : public VynAdapter<IVynSwitcherKeyFlyParameters_v6_7, IVynSwitcherKeyFlyParameters> {
public:
    using VynAdapter::VynAdapter;
    VYN_FLY_OPS_v6_7_BEFORE_KEY_FRAME(VYN_FORWARD_OP)
    HRESULT STDMETHODCALLTYPE GetKeyFrameParameters(uint32_t keyFrame,
                                                    IVynSwitcherKeyFlyKeyFrameParameters_v6_7** parameters) override
    {
        return VynGetOldKeyFrame(mTarget, keyFrame, IID_IVynSwitcherKeyFlyKeyFrameParameters_v6_7,
                                 reinterpret_cast<LPVOID*>(parameters));
    }
    VYN_FLY_OPS_TAIL(VYN_FORWARD_OP)
};

// Counts through the keyer, answers IUnknown and its own id with itself, and passes every other
// id and every operation to the fly parameters.
class CVynSwitcherKeyFlyParameters_v3_5 final
    : public VynAdapter<IVynSwitcherKeyFlyParameters_v3_5, IVynSwitcherKeyFlyParameters> {
public:
    CVynSwitcherKeyFlyParameters_v3_5(IUnknown* key, IVynSwitcherKeyFlyParameters* fly) : VynAdapter(fly), mKey(key) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return mKey->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mKey->Release(); }
    VYN_FLY_OPS_v3_5(VYN_FORWARD_OP)

private:
    IUnknown* const mKey;
};

struct VynKeyAdapters {
    explicit VynKeyAdapters(IVynSwitcherKey* key) : v4_1_3(key), v7_2(key) {}
    IUnknown* Find(REFIID iid);
    CVynSwitcherKey_v4_1_3 v4_1_3;
    CVynSwitcherKey_v7_2 v7_2;
};

// Held by the keyer, forwarding to its fly parameters.
struct VynKeyFlyAdapters {
    VynKeyFlyAdapters(IUnknown* key, IVynSwitcherKeyFlyParameters* fly) : v3_5(key, fly), v6_7(fly), v6_9(fly) {}
    IUnknown* Find(REFIID iid);
    CVynSwitcherKeyFlyParameters_v3_5 v3_5;
    CVynSwitcherKeyFlyParameters_v6_7 v6_7;
    CVynSwitcherKeyFlyParameters_v6_9 v6_9;
};

// ---------------------------------------------------------------------------------------------
// Mix-effect block

// The v7_5 property bag; one proxy per registration, each map entry holding one reference on it.
class CVynSwitcherMixEffectBlock_v7_5 final
    : public VynAdapter<IVynSwitcherMixEffectBlock_v7_5, IVynSwitcherMixEffectBlock> {
public:
    using VynAdapter::VynAdapter;
    ~CVynSwitcherMixEffectBlock_v7_5() override;

    VYN_FORWARD_OP(CreateIterator, (REFIID iid, LPVOID* iterator), (iid, iterator))
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMixEffectBlockCallback_v7_5* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMixEffectBlockCallback_v7_5* callback) override;
    HRESULT STDMETHODCALLTYPE SetFlag(uint32_t propertyId, bool value) override;
    HRESULT STDMETHODCALLTYPE GetFlag(uint32_t propertyId, bool* value) override;
    HRESULT STDMETHODCALLTYPE SetInt(uint32_t propertyId, int64_t value) override;
    HRESULT STDMETHODCALLTYPE GetInt(uint32_t propertyId, int64_t* value) override;
    HRESULT STDMETHODCALLTYPE SetFloat(uint32_t propertyId, double value) override;
    HRESULT STDMETHODCALLTYPE GetFloat(uint32_t propertyId, double* value) override;
    HRESULT STDMETHODCALLTYPE SetString(uint32_t propertyId, CFStringRef value) override;
    HRESULT STDMETHODCALLTYPE GetString(uint32_t propertyId, CFStringRef* value) override;
    VYN_FORWARD_OP(PerformAutoTransition, (), ())
    VYN_FORWARD_OP(PerformCut, (), ())
    VYN_FORWARD_OP(PerformFadeToBlack, (), ())

private:
    std::mutex mMutex;
    std::multimap<IVynSwitcherMixEffectBlockCallback_v7_5*, CVynSwitcherMixEffectBlockCallback_v7_5*> mMap;
};

// ---------------------------------------------------------------------------------------------
// Multiviews

class CVynSwitcherMultiView_v8_1_2 final : public VynAdapter<IVynSwitcherMultiView_v8_1_2, IVynSwitcherMultiView> {
public:
    using VynAdapter::VynAdapter;
    VYN_MV_OPS_v8_1_2(VYN_FORWARD_OP)
};

class CVynSwitcherMultiView_v6_8 final : public VynAdapter<IVynSwitcherMultiView_v6_8, IVynSwitcherMultiView> {
public:
    using VynAdapter::VynAdapter;
    VYN_MV_OPS_v6_8(VYN_FORWARD_OP)
};

// Layouts as the four classic codes; one safe-area flag spread over the supporting windows.
class CVynSwitcherMultiView_v7_5_2 final : public VynAdapter<IVynSwitcherMultiView_v7_5_2, IVynSwitcherMultiView> {
public:
    using VynAdapter::VynAdapter;
    HRESULT STDMETHODCALLTYPE GetLayout(uint32_t* layout) override;
    HRESULT STDMETHODCALLTYPE SetLayout(uint32_t layout) override;
    VYN_MV_OPS_WINDOWS(VYN_FORWARD_OP)
    VYN_MV_OPS_VU(VYN_FORWARD_OP)
    HRESULT STDMETHODCALLTYPE GetSafeAreaEnabled(bool* enabled) override;
    HRESULT STDMETHODCALLTYPE SetSafeAreaEnabled(bool enabled) override;
    VYN_MV_OPS_SWAP(VYN_FORWARD_OP)
    VYN_MV_OPS_CALLBACKS(VYN_FORWARD_OP)
};

struct VynMultiViewAdapters {
    explicit VynMultiViewAdapters(IVynSwitcherMultiView* mv) : v6_8(mv), v7_5_2(mv), v8_1_2(mv) {}
    IUnknown* Find(REFIID iid);
    CVynSwitcherMultiView_v6_8 v6_8;
    CVynSwitcherMultiView_v7_5_2 v7_5_2;
    CVynSwitcherMultiView_v8_1_2 v8_1_2;
};

// ---------------------------------------------------------------------------------------------
// DVE transition parameters

class CVynSwitcherTransitionDVEParameters_v6_7 final
    : public VynAdapter<IVynSwitcherTransitionDVEParameters_v6_7, IVynSwitcherTransitionDVEParameters> {
public:
    using VynAdapter::VynAdapter;
    VYN_TDVE_OPS_v6_7(VYN_FORWARD_OP)
};

class CVynSwitcherTransitionDVEParameters_v4_1_3 final
    : public VynAdapter<IVynSwitcherTransitionDVEParameters_v4_1_3, IVynSwitcherTransitionDVEParameters> {
public:
    using VynAdapter::VynAdapter;
    VYN_TDVE_OPS_v4_1_3(VYN_FORWARD_OP)
};

struct VynTransitionDVEAdapters {
    explicit VynTransitionDVEAdapters(IVynSwitcherTransitionDVEParameters* dve) : v4_1_3(dve), v6_7(dve) {}
    IUnknown* Find(REFIID iid);
    CVynSwitcherTransitionDVEParameters_v4_1_3 v4_1_3;
    CVynSwitcherTransitionDVEParameters_v6_7 v6_7;
};
