// The key parameter objects of an upstream keyer that cut by the signal's content: luma, classic
// chroma, advanced chroma (with its sampling cursor) and pattern. They live inside the keyer and
// get their state messages from it.
#pragma once

#include "VynKeyObject.h"
#include "VynSwitcherAPI.h"

// State comes in through HandleAtomKeyLumaParameters, changes go out through Send, and observers
// sit in mSubscribers; the three classes below split their work the same way. Handing the base
// template one interface means that each class implements one parameter interface of its own.
class CVynSwitcherKeyLumaParameters final : public CVynKeyObjectBase<IVynSwitcherKeyLumaParameters> {
public:
    using CVynKeyObjectBase::CVynKeyObjectBase;
    // Getters return the value through the pointer because the HRESULT carries the outcome, so a
    // caller has to check the result before using the value.
    HRESULT STDMETHODCALLTYPE GetPreMultiplied(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetPreMultiplied(bool v) override;
    HRESULT STDMETHODCALLTYPE GetClip(double* v) override;
    HRESULT STDMETHODCALLTYPE SetClip(double v) override;
    HRESULT STDMETHODCALLTYPE GetGain(double* v) override;
    HRESULT STDMETHODCALLTYPE SetGain(double v) override;
    HRESULT STDMETHODCALLTYPE GetInverse(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetInverse(bool v) override;
    // The list's result goes straight back to the caller, so CallbackList alone decides what
    // happens to a null or repeated cb.
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyLumaParametersCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyLumaParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    // The route to this handler starts in the mix-effect block, which picks the keyer by byte 9 of
    // the message and calls its HandleRoutedAtom. The pointer is untyped and comes without a
    // length, so the extent can be learned only from the message itself, which has its size in the
    // first two bytes.
    void HandleAtomKeyLumaParameters(const void* atom);

private:
    // Fill is taken by forwarding reference, so a setter can pass a lambda directly. As a member
    // template that is just declared here, it has to be instantiated where its definition is
    // visible. The 8-bit mask has room for eight flags, enough for the four settings above.
    template <class Fill> HRESULT Send(uint8_t mask, Fill&& fill);
    CallbackList<IVynSwitcherKeyLumaParametersCallback> mSubscribers;
    vyn_video::StateCache<20> mCache;
};

// Four of the five settings are doubles and one is a switch, hence two ways out: Send takes any
// fill function, while SendThousandths takes a double together with the message field it belongs
// to.
class CVynSwitcherKeyChromaParameters final : public CVynKeyObjectBase<IVynSwitcherKeyChromaParameters> {
public:
    using CVynKeyObjectBase::CVynKeyObjectBase;
    HRESULT STDMETHODCALLTYPE GetHue(double* v) override;
    HRESULT STDMETHODCALLTYPE SetHue(double v) override;
    HRESULT STDMETHODCALLTYPE GetGain(double* v) override;
    HRESULT STDMETHODCALLTYPE SetGain(double v) override;
    HRESULT STDMETHODCALLTYPE GetYSuppress(double* v) override;
    HRESULT STDMETHODCALLTYPE SetYSuppress(double v) override;
    HRESULT STDMETHODCALLTYPE GetLift(double* v) override;
    HRESULT STDMETHODCALLTYPE SetLift(double v) override;
    HRESULT STDMETHODCALLTYPE GetNarrow(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetNarrow(bool v) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyChromaParametersCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyChromaParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    void HandleAtomKeyChromaParameters(const void* atom);

private:
    template <class Fill> HRESULT Send(uint8_t mask, Fill&& fill);
    // The field is chosen by a pointer to one of the change message's setters, which lets one
    // routine serve several settings. Those setters take a uint16_t, so the converted value has to
    // fit 0 to 65535.
    HRESULT SendThousandths(uint8_t mask, void (TyvAtomChangeKeyChromaParameters::*set)(uint16_t), double v);
    CallbackList<IVynSwitcherKeyChromaParametersCallback> mSubscribers;
    vyn_video::StateCache<20> mCache;
};

// Two state messages feed this object, one for the key and colour levels and one for the sampling
// cursor. That is why it has two handlers, two caches and two send routines. A new setting must
// use the handler, cache and sender of the same half, or its getter will look in the wrong
// message.
class CVynSwitcherKeyAdvancedChromaParameters final
    : public CVynKeyObjectBase<IVynSwitcherKeyAdvancedChromaParameters> {
public:
    using CVynKeyObjectBase::CVynKeyObjectBase;
    HRESULT STDMETHODCALLTYPE GetForegroundLevel(double* v) override;
    HRESULT STDMETHODCALLTYPE SetForegroundLevel(double v) override;
    HRESULT STDMETHODCALLTYPE GetBackgroundLevel(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBackgroundLevel(double v) override;
    HRESULT STDMETHODCALLTYPE GetKeyEdge(double* v) override;
    HRESULT STDMETHODCALLTYPE SetKeyEdge(double v) override;
    HRESULT STDMETHODCALLTYPE GetSpillSuppress(double* v) override;
    HRESULT STDMETHODCALLTYPE SetSpillSuppress(double v) override;
    HRESULT STDMETHODCALLTYPE GetFlareSuppress(double* v) override;
    HRESULT STDMETHODCALLTYPE SetFlareSuppress(double v) override;
    HRESULT STDMETHODCALLTYPE GetBrightness(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBrightness(double v) override;
    HRESULT STDMETHODCALLTYPE GetContrast(double* v) override;
    HRESULT STDMETHODCALLTYPE SetContrast(double v) override;
    HRESULT STDMETHODCALLTYPE GetSaturation(double* v) override;
    HRESULT STDMETHODCALLTYPE SetSaturation(double v) override;
    HRESULT STDMETHODCALLTYPE GetRed(double* v) override;
    HRESULT STDMETHODCALLTYPE SetRed(double v) override;
    HRESULT STDMETHODCALLTYPE GetGreen(double* v) override;
    HRESULT STDMETHODCALLTYPE SetGreen(double v) override;
    HRESULT STDMETHODCALLTYPE GetBlue(double* v) override;
    HRESULT STDMETHODCALLTYPE SetBlue(double v) override;
    HRESULT STDMETHODCALLTYPE GetSamplingModeEnabled(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetSamplingModeEnabled(bool v) override;
    HRESULT STDMETHODCALLTYPE GetPreviewEnabled(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetPreviewEnabled(bool v) override;
    HRESULT STDMETHODCALLTYPE GetCursorXPosition(double* v) override;
    HRESULT STDMETHODCALLTYPE SetCursorXPosition(double v) override;
    HRESULT STDMETHODCALLTYPE GetCursorYPosition(double* v) override;
    HRESULT STDMETHODCALLTYPE SetCursorYPosition(double v) override;
    HRESULT STDMETHODCALLTYPE GetCursorSize(double* v) override;
    HRESULT STDMETHODCALLTYPE SetCursorSize(double v) override;
    // The three components travel in one call because they describe one colour. With three
    // separate getters, a new cursor message could arrive between calls and the caller would mix
    // two samples.
    HRESULT STDMETHODCALLTYPE GetSampledColor(double* y, double* cb, double* cr) override;
    HRESULT STDMETHODCALLTYPE SetSampledColor(double y, double cb, double cr) override;
    // The three resets share one routine and differ in the bit they pass: 1, 2 and 4 are bits 0, 1
    // and 2 of its uint16_t argument. A further group would need a value that overlaps none of
    // them, such as 8.
    HRESULT STDMETHODCALLTYPE ResetKeyAdjustments() override { return Reset(1); }
    HRESULT STDMETHODCALLTYPE ResetChromaCorrection() override { return Reset(2); }
    HRESULT STDMETHODCALLTYPE ResetColorAdjustments() override { return Reset(4); }
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyAdvancedChromaParametersCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyAdvancedChromaParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    void HandleAtomKeyAdvancedChromaParameters(const void* atom);
    void HandleAtomKeyAdvancedChromaCursor(const void* atom);

private:
    // "CACK": the value at its "KACk" offset (the change message has it two bytes further on).
    HRESULT SendParameter(uint16_t mask, size_t stateOffset, double v, int32_t lo, int32_t hi);
    // The sampling and cursor half has six setters, which fit an 8-bit mask. The eleven level
    // settings do not, so SendParameter takes a uint16_t instead; the two mask types must not be
    // mixed up.
    template <class Fill> HRESULT SendCursor(uint8_t mask, Fill&& fill);
    HRESULT Reset(uint16_t what);
    // One list serves both messages, so a client registers once for level and cursor changes
    // alike.
    CallbackList<IVynSwitcherKeyAdvancedChromaParametersCallback> mSubscribers;
    // Kept apart from mCursor so that a cursor message cannot overwrite the stored levels, nor the
    // other way round.
    vyn_video::StateCache<32> mParameters;
    vyn_video::StateCache<24> mCursor;
};

class CVynSwitcherKeyPatternParameters final : public CVynKeyObjectBase<IVynSwitcherKeyPatternParameters> {
public:
    using CVynKeyObjectBase::CVynKeyObjectBase;
    HRESULT STDMETHODCALLTYPE GetPattern(uint32_t* v) override;
    // The pattern is a whole number, unlike the five double settings below it, so it does not suit
    // SendLevel, which takes a double.
    HRESULT STDMETHODCALLTYPE SetPattern(uint32_t v) override;
    HRESULT STDMETHODCALLTYPE GetSize(double* v) override;
    HRESULT STDMETHODCALLTYPE SetSize(double v) override;
    HRESULT STDMETHODCALLTYPE GetSymmetry(double* v) override;
    HRESULT STDMETHODCALLTYPE SetSymmetry(double v) override;
    HRESULT STDMETHODCALLTYPE GetSoftness(double* v) override;
    HRESULT STDMETHODCALLTYPE SetSoftness(double v) override;
    HRESULT STDMETHODCALLTYPE GetHorizontalOffset(double* v) override;
    HRESULT STDMETHODCALLTYPE SetHorizontalOffset(double v) override;
    HRESULT STDMETHODCALLTYPE GetVerticalOffset(double* v) override;
    HRESULT STDMETHODCALLTYPE SetVerticalOffset(double v) override;
    HRESULT STDMETHODCALLTYPE GetInverse(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetInverse(bool v) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherKeyPatternParametersCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherKeyPatternParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    void HandleAtomKeyPatternParameters(const void* atom);

private:
    template <class Fill> HRESULT Send(uint8_t mask, Fill&& fill);
    // Works with a setter pointer like SendThousandths, but one tied to the pattern change
    // message: passing a chroma setter here does not compile.
    HRESULT SendLevel(uint8_t mask, void (TyvAtomChangeKeyPatternParameters::*set)(uint16_t), double v);
    CallbackList<IVynSwitcherKeyPatternParametersCallback> mSubscribers;
    vyn_video::StateCache<24> mCache;
};
