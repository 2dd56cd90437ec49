// One upstream keyer of a mix-effect block: key type, fill and cut inputs, on air and the key
// mask. It owns its parameter objects and hands them out through QueryInterface as the
// switcher's capabilities allow; the block passes the keyer's messages in.
#pragma once

#include "CVynSwitcherKeyDVE.h"
#include "CVynSwitcherKeyParameters.h"
#include "VynSwitcherAPI.h"
#include "VynVideoObject.h"

#include <memory>

// A forward declaration is enough, as the class holds just a pointer to the block.
class CVynSwitcherMixEffectBlock;

// Reference counting goes to the root, so releasing the last interface pointer to a keyer does not
// delete the keyer itself. Its parts and adapters are built with pointers back to it, which ties
// their use to its lifetime.
class CVynSwitcherKey final : public IVynSwitcherKey {
public:
    // Throws when root or block is null, or a part cannot be made.
    CVynSwitcherKey(VynVideoRoot* root, CVynSwitcherMixEffectBlock* block, uint32_t selectionBit, uint32_t keyIndex);
    ~CVynSwitcherKey() override;
    // Copying is barred because the parts and adapters would still point at the original keyer.
    CVynSwitcherKey(const CVynSwitcherKey&) = delete;
    CVynSwitcherKey& operator=(const CVynSwitcherKey&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    // A reference to the keyer therefore keeps the root counted, not this object.
    ULONG STDMETHODCALLTYPE AddRef() override { return mRoot->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mRoot->Release(); }

    HRESULT STDMETHODCALLTYPE DoesSupportAdvancedChroma(bool* supported) override;
    HRESULT STDMETHODCALLTYPE GetType(uint32_t* type) override;
    HRESULT STDMETHODCALLTYPE SetType(uint32_t type) override;
    HRESULT STDMETHODCALLTYPE GetInputCut(int64_t* input) override;
    HRESULT STDMETHODCALLTYPE SetInputCut(int64_t input) override;
    HRESULT STDMETHODCALLTYPE GetInputFill(int64_t* input) override;
    HRESULT STDMETHODCALLTYPE SetInputFill(int64_t input) override;
    HRESULT STDMETHODCALLTYPE GetCutInputAvailabilityMask(uint32_t* mask) override;
    HRESULT STDMETHODCALLTYPE GetFillInputAvailabilityMask(uint32_t* mask) override;
    HRESULT STDMETHODCALLTYPE GetOnAir(bool* onAir) override;
    HRESULT STDMETHODCALLTYPE SetOnAir(bool onAir) override;
    HRESULT STDMETHODCALLTYPE CanBeDVEKey(bool* canBeDVE) override;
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
    HRESULT STDMETHODCALLTYPE GetTransitionSelectionMask(uint32_t* mask) override;
    // Subscribers hear of changes from HandleRoutedAtom; the parts report theirs through lists of
    // their own.
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyCallback* cb) override { return mSubscribers.AddCallback(cb); }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    uint32_t GetKeyIndex() const { return mKeyIndex; }
    uint8_t GetMixEffectBlockIndex() const;
    // A keyer message routed by the block (host order); wrong sizes are dropped.
    void HandleRoutedAtom(uint32_t code, const void* atom);
    // Comes in beside HandleRoutedAtom and so skips its size check; the fly object checks the
    // length itself.
    void HandleAtomCapabilitiesDVE(const void* atom) { mFly->HandleAtomCapabilitiesDVE(atom); }

    // These accessors skip the capability checks in QueryInterface and take no reference. The
    // results are valid as long as the keyer exists.
    CVynSwitcherKeyLumaParameters& Luma() { return *mLuma; }
    CVynSwitcherKeyChromaParameters& Chroma() { return *mChroma; }
    CVynSwitcherKeyAdvancedChromaParameters& AdvancedChroma() { return *mAdvancedChroma; }
    CVynSwitcherKeyPatternParameters& Pattern() { return *mPattern; }
    CVynSwitcherKeyDVEParameters& DVE() { return *mDVE; }
    CVynSwitcherKeyFlyParameters& Fly() { return *mFly; }
    // Earlier interface versions, served by embedded adapters.
    IVynSwitcherKey_v4_1_3* Get_v4_1_3() { return &mCompat.v4_1_3; }
    IVynSwitcherKey_v7_2* Get_v7_2() { return &mCompat.v7_2; }
    // The three fly versions need mFlyCompat, which the constructor creates last.
    IVynSwitcherKeyFlyParameters_v3_5* Get_v3_5() { return &mFlyCompat->v3_5; }
    IVynSwitcherKeyFlyParameters_v6_7* Get_v6_7() { return &mFlyCompat->v6_7; }
    IVynSwitcherKeyFlyParameters_v6_9* Get_v6_9() { return &mFlyCompat->v6_9; }

private:
    // The bits in mask choose which of the other arguments the switcher should apply.
    HRESULT SendMask(uint8_t mask, int16_t top, int16_t bottom, int16_t left, int16_t right, bool masked);
    // Picks the fill or the cut message, after checking the input id with the root.
    HRESULT SendInput(bool fill, int64_t input);
    void HandleAtomKeyBasicParameters(const void* atom);

    // Neither pointer is owned. The constructor rejects null for both, so the methods use them
    // unchecked, and both objects must outlive the keyer.
    VynVideoRoot* const mRoot;
    CVynSwitcherMixEffectBlock* const mBlock;
    // Handed out unchanged by GetTransitionSelectionMask.
    const uint32_t mSelectionBit;
    // Narrowed to 8 bits whenever a message is filled.
    const uint32_t mKeyIndex;
    CallbackList<IVynSwitcherKeyCallback> mSubscribers;
    std::unique_ptr<CVynSwitcherKeyLumaParameters> mLuma;
    std::unique_ptr<CVynSwitcherKeyChromaParameters> mChroma;
    std::unique_ptr<CVynSwitcherKeyAdvancedChromaParameters> mAdvancedChroma;
    std::unique_ptr<CVynSwitcherKeyPatternParameters> mPattern;
    std::unique_ptr<CVynSwitcherKeyDVEParameters> mDVE;
    std::unique_ptr<CVynSwitcherKeyFlyParameters> mFly;
    // Last KeBP message, 28 bytes: type, inputs and mask. The size must agree with the one
    // HandleRoutedAtom accepts.
    vyn_video::StateCache<28> mBasic;
    // Last KeOn message, 12 bytes.
    vyn_video::StateCache<12> mOnAir;
    // Built before the constructor body runs, when the parts are still null, so it can do no more
    // than keep the pointer at that point.
    VynKeyAdapters mCompat{this};
    std::unique_ptr<VynKeyFlyAdapters> mFlyCompat; // forward to mFly
};
