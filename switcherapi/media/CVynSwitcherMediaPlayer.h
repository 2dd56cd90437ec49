// One media player: the store it plays ("MPCE") and, for clips, the play status ("RCPS");
// changes go out as "MPSS" and "SCPS". Made by the root per player of the top-level capabilities;
// its references go to the root.
#pragma once

#include "CallbackList.h"
#include "VynFeature.h"
#include "VynMediaCommon.h"

class CVynSwitcherMediaPlayer final : public IVynSwitcherMediaPlayer, public VynFeature {
public:
    static CVynSwitcherMediaPlayer* CreateInstance(const VynFeatureArgs& args);
    ~CVynSwitcherMediaPlayer() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return mRoot->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mRoot->Release(); }
    HRESULT STDMETHODCALLTYPE GetSource(uint32_t* type, uint32_t* index) override;
    HRESULT STDMETHODCALLTYPE SetSource(uint32_t type, uint32_t index) override;
    HRESULT STDMETHODCALLTYPE GetPlaying(bool* playing) override;
    HRESULT STDMETHODCALLTYPE SetPlaying(bool playing) override;
    HRESULT STDMETHODCALLTYPE GetLoop(bool* loop) override;
    HRESULT STDMETHODCALLTYPE SetLoop(bool loop) override;
    HRESULT STDMETHODCALLTYPE GetAtBeginning(bool* atBeginning) override;
    HRESULT STDMETHODCALLTYPE SetAtBeginning() override;
    HRESULT STDMETHODCALLTYPE GetClipFrame(uint32_t* clipFrame) override;
    HRESULT STDMETHODCALLTYPE SetClipFrame(uint32_t clipFrame) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMediaPlayerCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMediaPlayerCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherMediaPlayer*>(this); }
    bool IsValid() override;
    void HandleRoutedAtom(uint32_t code, void* atom) override;
    void SetAudioInput(VynFeature* input) override;
    void SetVeltrixAudioInput(VynFeature* input) override;

private:
    explicit CVynSwitcherMediaPlayer(const VynFeatureArgs& args);
    using PlayStatus = TyvAtomSetMediaPlayerClipPlayStatus;
    // One "SCPS" for this player with the given change mask and one field set.
    template <class V> HRESULT SendPlayStatus(uint8_t mask, void (PlayStatus::*set)(V), V value);
    bool PoolHasClips();

    pthread_mutex_t mMutex;
    bool mMutexCreated = false;
    uint8_t mSourceType = 0, mStillIndex = 0, mClipIndex = 0;
    uint8_t mPlaying = 0, mLoop = 0, mAtBeginning = 0;
    uint16_t mClipFrame = 0;
    uint32_t mValidBits = 0;
    VynFeature* mAudioInput = nullptr;
    VynFeature* mVeltrixAudioInput = nullptr;
    CallbackList<IVynSwitcherMediaPlayerCallback> mSubscribers;
};
