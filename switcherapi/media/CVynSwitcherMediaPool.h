// The switcher's media pool: the stills store and the clips made from the first "_mpl", the clip
// frame budget of "MPSp", frames and audio buffers for uploads, and the routing of the media-pool
// messages to the stills and the clips. A member of the root; its references go to the root.
#pragma once

#include "CVynSwitcherClip.h"
#include "CVynSwitcherStills.h"
#include "CVynSwitcherMediaAdapters.h"
#include "CallbackList.h"
#include "VynFeature.h"
#include "VynMediaCommon.h"

#include <memory>
#include <vector>

class CVynSwitcherMediaPool final : public IVynSwitcherMediaPool, public VynFeature {
public:
    // Null when the pool or its stills cannot be made.
    static CVynSwitcherMediaPool* CreateInstance(const VynFeatureArgs& args);
    ~CVynSwitcherMediaPool() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetStills(IVynSwitcherStills** stills) override;
    HRESULT STDMETHODCALLTYPE GetClip(uint32_t clipIndex, IVynSwitcherClip** clip) override;
    HRESULT STDMETHODCALLTYPE GetClipCount(uint32_t* clipCount) override;
    HRESULT STDMETHODCALLTYPE CreateFrame(uint32_t pixelFormat, uint32_t width, uint32_t height,
                                          IVynSwitcherFrame** frame) override;
    HRESULT STDMETHODCALLTYPE CreateAudio(uint32_t sizeInBytes, IVynSwitcherAudio** audio) override;
    HRESULT STDMETHODCALLTYPE GetFrameTotalForClips(uint32_t* frameTotal) override;
    HRESULT STDMETHODCALLTYPE GetClipMaxFrameCounts(uint32_t count, uint32_t* counts) override;
    HRESULT STDMETHODCALLTYPE SetClipMaxFrameCounts(uint32_t count, const uint32_t* counts) override;
    HRESULT STDMETHODCALLTYPE Clear() override;
    HRESULT STDMETHODCALLTYPE DoesVideoModeChangeClearMediaPool(uint32_t videoMode, bool* clear) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMediaPoolCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMediaPoolCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherMediaPool*>(this); }
    bool IsValid() override;
    void HandleRoutedAtom(uint32_t code, void* atom) override;
    size_t GetClipCount() override;
    VynFeature* GetClip(size_t index) override;

    // Whether the capabilities report any clip (media players ask).
    bool HasClips();
    CVynSwitcherStills* Stills() { return mStills.get(); }

private:
    explicit CVynSwitcherMediaPool(const VynFeatureArgs& args);
    void HandleCapabilities(void* atom);
    void HandleSetup(void* atom);
    CVynSwitcherClip* ClipAt(size_t index);

    pthread_mutex_t mMutex;
    bool mMutexCreated = false;
    std::unique_ptr<CVynSwitcherStills> mStills;
    std::vector<std::unique_ptr<CVynSwitcherClip>> mClips;
    bool mHasCaps = false;
    uint8_t mCapsClipCount = 0;
    bool mHasSetup = false;
    uint16_t mSetup[5] = {};
    uint32_t mFrameTotal = 0;
    CallbackList<IVynSwitcherMediaPoolCallback> mSubscribers;
    VynMediaPoolAdapters mCompat{this}; // the earlier pool interfaces
};
