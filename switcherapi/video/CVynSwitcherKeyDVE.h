// The DVE side of an upstream keyer: border, shadow, light source and DVE mask; the fly
// parameters (size, position, rotation, rate, key frame commands and fly state) with their two
// stored key frames A and B.
//
// Lock order: a key frame's lock, then its fly parameters' lock (GetRotation). Nothing is
// notified under either.
#pragma once

#include "CVynSwitcherVideoAdapters.h"
#include "VynKeyObject.h"
#include "VynSwitcherAPI.h"

#include <atomic>
#include <memory>

// Declared ahead because the two classes refer to each other: a stored key frame keeps a pointer
// to the fly parameters, and the fly parameters own the key frames.
class CVynSwitcherKeyFlyParameters;

// The base hands QueryInterface, AddRef and Release to the keyer, so this object has no reference
// count of its own and a client that holds it is holding the keyer. Setters have the Send helpers
// below to build a change message, and getters have GetScaled and mCache. The fly settings travel
// in the same message type but belong to CVynSwitcherKeyFlyParameters.
class CVynSwitcherKeyDVEParameters final : public CVynKeyObjectBase<IVynSwitcherKeyDVEParameters> {
public:
    using CVynKeyObjectBase::CVynKeyObjectBase;
    HRESULT STDMETHODCALLTYPE GetShadow(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetShadow(bool v) override;
    HRESULT STDMETHODCALLTYPE GetLightSourceDirection(double* v) override;
    HRESULT STDMETHODCALLTYPE SetLightSourceDirection(double v) override;
    HRESULT STDMETHODCALLTYPE GetLightSourceAltitude(double* v) override;
    HRESULT STDMETHODCALLTYPE SetLightSourceAltitude(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderEnabled(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderEnabled(bool v) override;
    HRESULT STDMETHODCALLTYPE GetBorderBevel(uint32_t* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderBevel(uint32_t v) override;
    HRESULT STDMETHODCALLTYPE GetBorderWidthIn(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderWidthIn(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderWidthOut(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderWidthOut(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderSoftnessIn(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderSoftnessIn(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderSoftnessOut(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderSoftnessOut(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderBevelSoftness(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderBevelSoftness(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderBevelPosition(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderBevelPosition(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderOpacity(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderOpacity(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderHue(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderHue(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderSaturation(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderSaturation(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderLuma(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderLuma(double v) override;
    HRESULT STDMETHODCALLTYPE GetMasked(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetMasked(bool v) override;
    HRESULT STDMETHODCALLTYPE GetMaskTop(double* v) override;
    HRESULT STDMETHODCALLTYPE SetMaskTop(double v) override;
    HRESULT STDMETHODCALLTYPE GetMaskBottom(double* v) override;
    HRESULT STDMETHODCALLTYPE SetMaskBottom(double v) override;
    HRESULT STDMETHODCALLTYPE GetMaskLeft(double* v) override;
    HRESULT STDMETHODCALLTYPE SetMaskLeft(double v) override;
    HRESULT STDMETHODCALLTYPE GetMaskRight(double* v) override;
    HRESULT STDMETHODCALLTYPE SetMaskRight(double v) override;
    HRESULT STDMETHODCALLTYPE ResetMask() override;
    // Subscribers here are separate from those of the fly parameters and of the key frames. A
    // client interested in border and position changes has to register with both objects.
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyDVEParametersCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyDVEParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    // CVynSwitcherKeyFlyParameters declares a handler of the same name and keeps its own copy in
    // mDVE. Storing a message here leaves that copy as it was, so both objects need to be given
    // the state.
    void HandleAtomKeyDVEAndFlyParameters(const void* atom);

private:
    // "CKDV" with one field: its "KeDV" offset and width (the change message has it 4 further on).
    using Change = TyvAtomChangeKeyDVEAndFlyParameters;
    // One "CKDV" for this keyer with the given change mask and one field, set through its setter.
    template <class V> HRESULT SendField(uint32_t mask, void (Change::*set)(V), vyn_video::NoDeduce<V> value);
    // V is taken from the setter that is passed in, so one helper serves fields of different
    // integer types. The mask must name the same field that the setter writes, as nothing in the
    // signature ties the two together.
    template <class V>
    HRESULT SendScaled(uint32_t mask, void (Change::*set)(V), double v, double lo, double hi, double scale);
    // Not a template like SendScaled: angle fields are written through setters that take an
    // unsigned 16-bit value, so a negative angle has no direct form in the message.
    HRESULT SendAngle(uint32_t mask, void (Change::*set)(uint16_t), double v);
    // The parameter name puts the limiting on the caller. No range is passed here, unlike
    // SendScaled, so a new caller should limit the value first.
    HRESULT SendMask(uint32_t mask, void (Change::*set)(uint16_t), double clamped);
    using State = TyvAtomKeyDVEAndFlyParameters;
    // R is the field's own type as the state message returns it. A signed field therefore keeps
    // its sign on the way to double, and one helper covers signed and unsigned fields.
    template <class R> HRESULT GetScaled(R (State::*get)() const, double scale, double* v);
    CallbackList<IVynSwitcherKeyDVEParametersCallback> mSubscribers;
    // Raw bytes of the last stored state message, in the message's own layout. The size has to
    // cover the highest field that a getter or a change check reads.
    vyn_video::StateCache<68> mCache;
};

// One stored key frame. It derives straight from the interface and not from CVynKeyObjectBase, so
// it declares its own QueryInterface, AddRef and Release. Its memory belongs to a unique_ptr in
// the fly parameters, which means that Release must not delete it.
class CVynSwitcherKeyFlyKeyFrameParameters final : public IVynSwitcherKeyFlyKeyFrameParameters {
public:
    // Throws when its lists cannot be made.
    CVynSwitcherKeyFlyKeyFrameParameters(CVynSwitcherKeyFlyParameters* fly, VynVideoRoot* root, uint8_t number);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetSizeX(double* v) override;
    HRESULT STDMETHODCALLTYPE SetSizeX(double v) override;
    HRESULT STDMETHODCALLTYPE GetSizeY(double* v) override;
    HRESULT STDMETHODCALLTYPE SetSizeY(double v) override;
    // No capability member exists in this class. The flags for scaling up and rotating are kept
    // once, in the fly parameters that mFly points to.
    HRESULT STDMETHODCALLTYPE GetCanScaleUp(bool* v) override;
    HRESULT STDMETHODCALLTYPE GetPositionX(double* v) override;
    HRESULT STDMETHODCALLTYPE SetPositionX(double v) override;
    HRESULT STDMETHODCALLTYPE GetPositionY(double* v) override;
    HRESULT STDMETHODCALLTYPE SetPositionY(double v) override;
    HRESULT STDMETHODCALLTYPE GetRotation(double* v) override;
    HRESULT STDMETHODCALLTYPE SetRotation(double v) override;
    HRESULT STDMETHODCALLTYPE GetCanRotate(bool* v) override;
    HRESULT STDMETHODCALLTYPE GetBorderWidthOut(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderWidthOut(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderWidthIn(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderWidthIn(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderSoftnessOut(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderSoftnessOut(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderSoftnessIn(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderSoftnessIn(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderBevelSoftness(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderBevelSoftness(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderBevelPosition(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderBevelPosition(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderOpacity(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderOpacity(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderHue(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderHue(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderSaturation(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderSaturation(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderLuma(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderLuma(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderLightSourceDirection(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderLightSourceDirection(double v) override;
    HRESULT STDMETHODCALLTYPE GetBorderLightSourceAltitude(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBorderLightSourceAltitude(double v) override;
    HRESULT STDMETHODCALLTYPE GetMaskTop(double* v) override;
    HRESULT STDMETHODCALLTYPE SetMaskTop(double v) override;
    HRESULT STDMETHODCALLTYPE GetMaskBottom(double* v) override;
    HRESULT STDMETHODCALLTYPE SetMaskBottom(double v) override;
    HRESULT STDMETHODCALLTYPE GetMaskLeft(double* v) override;
    HRESULT STDMETHODCALLTYPE SetMaskLeft(double v) override;
    HRESULT STDMETHODCALLTYPE GetMaskRight(double* v) override;
    HRESULT STDMETHODCALLTYPE SetMaskRight(double v) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyFlyKeyFrameParametersCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyFlyKeyFrameParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    // The fly parameters have a handler of the same name for the same kind of message. This one
    // has a cache for a single key frame, so a message must reach the object whose number it
    // carries.
    void HandleAtomKeyFlyKeyFrameParameters(const void* atom);
    // The number is fixed at construction and const, so it can be read without any lock.
    uint8_t GetNumber() const { return mNumber; }
    // Earlier interface versions, served by embedded adapters.
    IVynSwitcherKeyFlyKeyFrameParameters_v6_7* Get_v6_7() { return &mCompat.v6_7; }
    // Returns a pointer into mCompat without adding a reference. Code that passes it on to a
    // client has to call AddRef itself, and the pointer is good for no longer than this key frame.
    IVynSwitcherKeyFlyKeyFrameParameters_v6_9* Get_v6_9() { return &mCompat.v6_9; }

private:
    using Change = TyvAtomChangeKeyFlyKeyFrameParameters;
    // One "CKFP" for this key frame with the given change mask and one field, set through its setter.
    template <class V> HRESULT SendField(uint32_t mask, void (Change::*set)(V), vyn_video::NoDeduce<V> value);
    // Works like its namesake in the DVE class but fills the key frame's own change message. The
    // mask values of the two messages are separate sets and must not be mixed.
    template <class V>
    HRESULT SendScaled(uint32_t mask, void (Change::*set)(V), double v, double lo, double hi, double scale);
    HRESULT SendAngle(uint32_t mask, void (Change::*set)(uint16_t), double v);
    using State = TyvAtomKeyFlyKeyFrameParameters;
    template <class R> HRESULT GetScaled(R (State::*get)() const, double scale, double* v);
    // Raw back pointer to the owner. It needs no reference, because the fly parameters destroy
    // their key frames and so outlive them; counting it would tie the two in a cycle.
    CVynSwitcherKeyFlyParameters* const mFly;
    VynVideoRoot* const mRoot;
    const uint8_t mNumber;
    CallbackList<IVynSwitcherKeyFlyKeyFrameParametersCallback> mSubscribers;
    // Stored state of this key frame alone. A and B each have a cache, so a message for one leaves
    // the other's values in place.
    vyn_video::StateCache<60> mCache;
    // Receives this while the key frame is still being built. As the last member it is set up
    // after the others and destroyed before them, so an adapter has no moment in which it exists
    // without the members behind it.
    VynKeyFrameAdapters mCompat{this};
};

// Owner of both key frames and of the state that the flying key depends on. That state comes from
// several kinds of message, with a cache for each of three of them and two flags for the
// capabilities. Lifetime is the keyer's, through the forwarding base.
class CVynSwitcherKeyFlyParameters final : public CVynKeyObjectBase<IVynSwitcherKeyFlyParameters> {
public:
    // Throws when a key frame cannot be made.
    CVynSwitcherKeyFlyParameters(CVynSwitcherKey* key, VynVideoRoot* root);
    ~CVynSwitcherKeyFlyParameters() override;

    HRESULT STDMETHODCALLTYPE GetFly(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetFly(bool v) override;
    HRESULT STDMETHODCALLTYPE GetCanFly(bool* v) override;
    HRESULT STDMETHODCALLTYPE GetRate(uint32_t* v) override;
    HRESULT STDMETHODCALLTYPE SetRate(uint32_t v) override;
    HRESULT STDMETHODCALLTYPE GetSizeX(double* v) override;
    HRESULT STDMETHODCALLTYPE SetSizeX(double v) override;
    HRESULT STDMETHODCALLTYPE GetSizeY(double* v) override;
    HRESULT STDMETHODCALLTYPE SetSizeY(double v) override;
    HRESULT STDMETHODCALLTYPE GetCanScaleUp(bool* v) override;
    HRESULT STDMETHODCALLTYPE GetPositionX(double* v) override;
    HRESULT STDMETHODCALLTYPE SetPositionX(double v) override;
    HRESULT STDMETHODCALLTYPE GetPositionY(double* v) override;
    HRESULT STDMETHODCALLTYPE SetPositionY(double v) override;
    HRESULT STDMETHODCALLTYPE GetRotation(double* v) override;
    HRESULT STDMETHODCALLTYPE SetRotation(double v) override;
    HRESULT STDMETHODCALLTYPE GetCanRotate(bool* v) override;
    // An ordinary rotation change to 0, with the same result code that SetRotation gives.
    HRESULT STDMETHODCALLTYPE ResetRotation() override { return SetRotation(0.0); }
    // The two resets share one helper and differ only in the size they pass: 500 here and 1000 in
    // ResetDVEFull.
    HRESULT STDMETHODCALLTYPE ResetDVE() override { return SendReset(500); }
    HRESULT STDMETHODCALLTYPE ResetDVEFull() override { return SendReset(1000); }
    HRESULT STDMETHODCALLTYPE IsKeyFrameStored(uint32_t keyFrame, bool* stored) override;
    HRESULT STDMETHODCALLTYPE StoreAsKeyFrame(uint32_t keyFrame) override;
    HRESULT STDMETHODCALLTYPE ClearKeyFrame(uint32_t keyFrame) override;
    HRESULT STDMETHODCALLTYPE RunToKeyFrame(uint32_t keyFrame) override;
    HRESULT STDMETHODCALLTYPE IsAtKeyFrames(uint32_t* keyFrames) override;
    HRESULT STDMETHODCALLTYPE GetKeyFrameParameters(uint32_t keyFrame,
                                                    IVynSwitcherKeyFlyKeyFrameParameters** parameters) override;
    HRESULT STDMETHODCALLTYPE IsRunning(bool* running, uint32_t* keyFrame) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyFlyParametersCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyFlyParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    // Five kinds of message feed this object. They arrive separately, so values taken from
    // different caches need not date from the same moment.
    void HandleAtomKeyDVEAndFlyParameters(const void* atom);
    void HandleAtomKeyBasicParameters(const void* atom);
    void HandleAtomKeyFlyState(const void* atom);
    void HandleAtomCapabilitiesDVE(const void* atom);
    void HandleAtomKeyFlyKeyFrameParameters(const void* atom);

    // Public access to the base's index lookup. A key frame has mFly but no keyer pointer, and
    // needs both indexes to address its messages.
    uint8_t GetBlockIndex() const { return BlockIndex(); }
    uint8_t GetKeyerIndex() const { return KeyIndex(); }
    // Tests for 1 alone, so every other number gives B: KeyFrame(2) and KeyFrame(0) return the
    // same object. Check a number that comes from a client or a message before calling.
    CVynSwitcherKeyFlyKeyFrameParameters& KeyFrame(int n) { return n == 1 ? *mKeyFrameA : *mKeyFrameB; }

private:
    using DVEChange = TyvAtomChangeKeyDVEAndFlyParameters;
    using DVEState = TyvAtomKeyDVEAndFlyParameters;
    // One "CKDV" for this keyer's fly settings with the given change mask and one field.
    template <class V> HRESULT SendDVE(uint32_t mask, void (DVEChange::*set)(V), vyn_video::NoDeduce<V> value);
    HRESULT SendKeyFrameNumber(bool store, uint32_t keyFrame);
    HRESULT SendReset(uint32_t size);
    // Carries a key frame number beside the event code, which the plain NotifyEvent call used for
    // the other key settings does not.
    void Notify(uint32_t event, uint32_t keyFrame);

    // Declared first, so they are destroyed after the caches and flags below. A key frame's
    // destruction must therefore not reach back through mFly. If making B throws, A is freed by
    // its unique_ptr.
    std::unique_ptr<CVynSwitcherKeyFlyKeyFrameParameters> mKeyFrameA, mKeyFrameB;
    CallbackList<IVynSwitcherKeyFlyParametersCallback> mSubscribers;
    // Same message and size as mCache in the DVE class, but a separate copy with its own change
    // history.
    vyn_video::StateCache<68> mDVE;
    vyn_video::StateCache<28> mBasic;
    vyn_video::StateCache<16> mState;
    // "_DVE": can rotate, can scale up; written under mCapsMutex, read without it where the
    // caller may hold a key frame's lock.
    std::mutex mCapsMutex;
    // Both flags start as false, so rotation and scaling up count as unavailable until
    // capabilities have been handled. They are two separate atomics: a reader without the mutex
    // may see one already updated and the other not.
    std::atomic<bool> mCanRotate{false};
    std::atomic<bool> mCanScaleUp{false};
};
