// One mix-effect bus: programme and preview selection, cut, auto, T-bar, preview transition and
// fade to black. Owns the bus's six transition parameter objects and its keyers.
#pragma once

#include "CVynSwitcherTransitionParameters.h"
#include "VynFeature.h"
#include "VynSwitcherAPI.h"
#include "VynVideoObject.h"

#include <memory>
#include <vector>

class CVynSwitcherKey;

// Keeps no reference count of its own: AddRef and Release go to the root, so a client holding the
// bus is in fact holding the root. The bus is therefore not deleted by its last Release but by
// whoever owns the object.
class CVynSwitcherMixEffectBlock final : public IVynSwitcherMixEffectBlock, public VynFeature {
public:
    // Throws when root is null.
    CVynSwitcherMixEffectBlock(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args);
    // Declared here and defined elsewhere because CVynSwitcherKey is just forward-declared in this
    // header. Destroying mKeys needs the full type, so an inline or defaulted body here would not
    // compile for a user who has seen no more than this header.
    ~CVynSwitcherMixEffectBlock() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return mVideoRoot->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mVideoRoot->Release(); }

    HRESULT STDMETHODCALLTYPE GetProgramInput(VynSwitcherInputId* input) override;
    HRESULT STDMETHODCALLTYPE SetProgramInput(VynSwitcherInputId input) override;
    HRESULT STDMETHODCALLTYPE GetPreviewInput(VynSwitcherInputId* input) override;
    HRESULT STDMETHODCALLTYPE SetPreviewInput(VynSwitcherInputId input) override;
    HRESULT STDMETHODCALLTYPE GetPreviewLive(bool* live) override;
    HRESULT STDMETHODCALLTYPE GetPreviewTransition(bool* on) override;
    HRESULT STDMETHODCALLTYPE SetPreviewTransition(bool on) override;
    HRESULT STDMETHODCALLTYPE PerformAutoTransition() override;
    HRESULT STDMETHODCALLTYPE PerformCut() override;
    HRESULT STDMETHODCALLTYPE GetInTransition(bool* inTransition) override;
    HRESULT STDMETHODCALLTYPE GetTransitionPosition(double* position) override;
    HRESULT STDMETHODCALLTYPE SetTransitionPosition(double position) override;
    HRESULT STDMETHODCALLTYPE GetTransitionFramesRemaining(uint32_t* frames) override;
    HRESULT STDMETHODCALLTYPE PerformFadeToBlack() override;
    HRESULT STDMETHODCALLTYPE GetFadeToBlackRate(uint32_t* frames) override;
    HRESULT STDMETHODCALLTYPE SetFadeToBlackRate(uint32_t frames) override;
    HRESULT STDMETHODCALLTYPE GetFadeToBlackFramesRemaining(uint32_t* frames) override;
    HRESULT STDMETHODCALLTYPE GetFadeToBlackFullyBlack(bool* fullyBlack) override;
    HRESULT STDMETHODCALLTYPE SetFadeToBlackFullyBlack(bool fullyBlack) override;
    HRESULT STDMETHODCALLTYPE GetInFadeToBlack(bool* inFadeToBlack) override;
    HRESULT STDMETHODCALLTYPE GetFadeToBlackInTransition(bool* inTransition) override;
    HRESULT STDMETHODCALLTYPE GetInputAvailabilityMask(uint32_t* mask) override;
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMixEffectBlockCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMixEffectBlockCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherMixEffectBlock*>(this); }
    // Reports true whatever has arrived, so the bus's own caches do not count towards this answer.
    // The keyers are asked apart from it, through AreAllKeysValid.
    bool IsValid() override { return true; }
    bool AreAllKeysValid() override;
    // Receives the message code and a raw pointer with no length, so a message must be complete
    // before it is passed in.
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    // mIndex comes from the VynFeature base and is narrowed here to one byte.
    uint8_t GetBlockIndex() const { return static_cast<uint8_t>(mIndex); }
    uint32_t GetNumKeys();
    // Keyer i, or null (no such keyer, or its creation failed).
    CVynSwitcherKey* GetKey(size_t i);
    // Borrowed pointer: no reference is added, so it must not outlive the bus unless the caller
    // takes its own.
    VynVideoRoot* GetVideoRoot() const { return mVideoRoot.get(); }

    // This and the next five accessors dereference their pointer without a test, so the six
    // objects must exist before the first call. The references stay good for as long as the bus
    // lives.
    CVynSwitcherTransitionParameters& Transition() { return *mTransition; }
    CVynSwitcherTransitionMixParameters& Mix() { return *mMix; }
    CVynSwitcherTransitionDipParameters& Dip() { return *mDip; }
    CVynSwitcherTransitionWipeParameters& Wipe() { return *mWipe; }
    CVynSwitcherTransitionDVEParameters& DVE() { return *mDVE; }
    CVynSwitcherTransitionStingerParameters& Stinger() { return *mStinger; }
    // Points into the member mCompat_v7_5. Do not delete it; a caller that hands it to a client
    // must add the reference itself.
    IVynSwitcherMixEffectBlock_v7_5* Get_v7_5() { return &mCompat_v7_5; }

private:
    void HandleAtomCapabilitiesMEBlock(const void* atom);
    // A command whose only field is the block index ("DAut", "DCut", "FtbA").
    template <class A> HRESULT SendBlockCommand();

    // Declared first and so destroyed last, which keeps the root alive while the members below are
    // torn down.
    std::shared_ptr<VynVideoRoot> mVideoRoot;
    CallbackList<IVynSwitcherMixEffectBlockCallback> mSubscribers;
    std::unique_ptr<CVynSwitcherTransitionParameters> mTransition;
    std::unique_ptr<CVynSwitcherTransitionMixParameters> mMix;
    std::unique_ptr<CVynSwitcherTransitionDipParameters> mDip;
    std::unique_ptr<CVynSwitcherTransitionWipeParameters> mWipe;
    std::unique_ptr<CVynSwitcherTransitionDVEParameters> mDVE;
    std::unique_ptr<CVynSwitcherTransitionStingerParameters> mStinger;

    std::mutex mKeysMutex;
    // An empty mKeys cannot tell "not created yet" from "no keyers", so creation has its own flag.
    bool mKeysCreated = false;
    // A failed keyer keeps its slot, so a position in the vector stays the keyer number. Loops
    // must test for null.
    std::vector<std::unique_ptr<CVynSwitcherKey>> mKeys; // null entries: creation failed

    vyn_video::StateCache<12> mProgram;
    vyn_video::StateCache<16> mPreview;
    vyn_video::StateCache<12> mPreviewTransition;
    vyn_video::StateCache<16> mPosition;
    vyn_video::StateCache<12> mFtbConfig;
    vyn_video::StateCache<12> mFtbState;
    // Gets this while the bus is still being constructed. As the last member it is initialised
    // after the others.
    CVynSwitcherMixEffectBlock_v7_5 mCompat_v7_5{this};
};
