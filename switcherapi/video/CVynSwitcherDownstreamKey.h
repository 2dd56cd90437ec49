// One downstream keyer of the switcher: fill and cut inputs, key settings, mask, and its own
// transition (cut, auto over its rate, tie to the next mix-effect transition). Created by the
// root from the top-level capabilities; the root routes its messages here by index.
#pragma once

#include "CVynSwitcherVideoAdapters.h"
#include "VynFeature.h"
#include "VynSwitcherAPI.h"
#include "VynVideoObject.h"

#include <memory>

// Presents a downstream keyer as a COM-style object whose lifetime is the root's: it counts no
// references of its own, so a client that holds the keyer keeps the root alive with it. Incoming
// state enters through HandleRoutedAtom, and three fixed-size caches hold the keyer's
// configuration, its current transition state and its input selection. Changes go out through a
// few private senders that each cover a group of related fields. Clients that use an older
// interface version reach the same object through adapters embedded in it.
class CVynSwitcherDownstreamKey final : public IVynSwitcherDownstreamKey, public VynFeature {
public:
    // Throws when root is null.
    CVynSwitcherDownstreamKey(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return mVideoRoot->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mVideoRoot->Release(); }

    HRESULT STDMETHODCALLTYPE GetInputCut(int64_t* input) override;
    HRESULT STDMETHODCALLTYPE SetInputCut(int64_t input) override;
    HRESULT STDMETHODCALLTYPE GetInputFill(int64_t* input) override;
    HRESULT STDMETHODCALLTYPE SetInputFill(int64_t input) override;
    HRESULT STDMETHODCALLTYPE GetCutInputAvailabilityMask(uint32_t* mask) override;
    HRESULT STDMETHODCALLTYPE GetFillInputAvailabilityMask(uint32_t* mask) override;
    HRESULT STDMETHODCALLTYPE GetTie(bool* tie) override;
    HRESULT STDMETHODCALLTYPE SetTie(bool tie) override;
    HRESULT STDMETHODCALLTYPE GetRate(uint32_t* frames) override;
    HRESULT STDMETHODCALLTYPE SetRate(uint32_t frames) override;
    HRESULT STDMETHODCALLTYPE GetOnAir(bool* onAir) override;
    HRESULT STDMETHODCALLTYPE SetOnAir(bool onAir) override;
    HRESULT STDMETHODCALLTYPE PerformAutoTransition() override;
    HRESULT STDMETHODCALLTYPE PerformAutoTransitionInDirection(bool towardsOnAir) override;
    HRESULT STDMETHODCALLTYPE IsTransitioning(bool* transitioning) override;
    HRESULT STDMETHODCALLTYPE IsAutoTransitioning(bool* autoTransitioning) override;
    HRESULT STDMETHODCALLTYPE IsTransitionTowardsOnAir(bool* towardsOnAir) override;
    HRESULT STDMETHODCALLTYPE GetFramesRemaining(uint32_t* frames) override;
    HRESULT STDMETHODCALLTYPE GetPreMultiplied(bool* preMultiplied) override;
    HRESULT STDMETHODCALLTYPE SetPreMultiplied(bool preMultiplied) override;
    HRESULT STDMETHODCALLTYPE GetClip(double* clip) override;
    HRESULT STDMETHODCALLTYPE SetClip(double clip) override;
    HRESULT STDMETHODCALLTYPE GetGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetInverse(bool* inverse) override;
    HRESULT STDMETHODCALLTYPE SetInverse(bool inverse) override;
    HRESULT STDMETHODCALLTYPE GetMasked(bool* masked) override;
    HRESULT STDMETHODCALLTYPE SetMasked(bool masked) override;
    HRESULT STDMETHODCALLTYPE GetMaskTop(double* top) override;
    HRESULT STDMETHODCALLTYPE SetMaskTop(double top) override;
    HRESULT STDMETHODCALLTYPE GetMaskBottom(double* bottom) override;
    HRESULT STDMETHODCALLTYPE SetMaskBottom(double bottom) override;
    HRESULT STDMETHODCALLTYPE GetMaskLeft(double* left) override;
    HRESULT STDMETHODCALLTYPE SetMaskLeft(double left) override;
    HRESULT STDMETHODCALLTYPE GetMaskRight(double* right) override;
    HRESULT STDMETHODCALLTYPE SetMaskRight(double right) override;
    HRESULT STDMETHODCALLTYPE ResetMask() override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherDownstreamKeyCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherDownstreamKeyCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherDownstreamKey*>(this); }
    // The keyer counts as valid from construction and does not wait for a first message, unlike an
    // input, which needs its properties first.
    bool IsValid() override { return true; }
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    // Earlier interface versions, served by embedded adapters.
    IVynSwitcherDownstreamKey_v4_1_3* Get_v4_1_3() { return &mCompat.v4_1_3; }
    IVynSwitcherDownstreamKey_v8_0* Get_v8_0() { return &mCompat.v8_0; }

private:
    // Narrows the feature index to the 8 bits used for a keyer number, so index 256 would wrap to
    // 0.
    uint8_t Index() const { return static_cast<uint8_t>(mIndex); }
    // One sender for both sources: true for fill picks the fill input, false the cut input.
    HRESULT SendInput(bool fill, int64_t input);
    HRESULT SendShapedClipGain(uint8_t mask, bool preMultiplied, uint16_t clip, uint16_t gain, bool inverse);
    HRESULT SendMask(uint8_t mask, int16_t top, int16_t bottom, int16_t left, int16_t right, bool masked);
    using Config = TyvAtomDskConfigParameters;
    using State = TyvAtomDskCurrentState;
    using Inputs = TyvAtomDskInputSelection;
    // Takes the State accessor as a pointer to member, so flags that are stored as one byte each
    // can share a single body.
    HRESULT GetStateFlag(uint8_t (State::*get)() const, bool* out);

    // Declared first and so destroyed last: the subscriber list, caches and adapters go before
    // this hold on the root is dropped.
    std::shared_ptr<VynVideoRoot> mVideoRoot;
    CallbackList<IVynSwitcherDownstreamKeyCallback> mSubscribers;
    // The template argument is the size of the cached message in bytes, so it has to change
    // together with the message layout.
    vyn_video::StateCache<28> mConfig;  // "DskP"
    vyn_video::StateCache<16> mState;   // "DskS"
    vyn_video::StateCache<16> mInputs;  // "DskB"
    // Receives this while the keyer is still under construction. As the last member it is built
    // after the caches and torn down before them.
    VynDownstreamKeyAdapters mCompat{this};
};
