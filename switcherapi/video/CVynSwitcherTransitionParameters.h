// The six transition parameter objects of a mix-effect block: the next-transition selection and
// the mix, dip, wipe, DVE and stinger settings. They forward QueryInterface, AddRef and Release
// to their block; their state arrives through the block.
#pragma once

#include "CVynSwitcherVideoAdapters.h"
#include "VynSwitcherAPI.h"
#include "VynVideoObject.h"

#include <vector>

// Exposes the transition settings of one mix-effect block as separate COM objects with typed
// getters and setters over switcher messages. A state message enters through the HandleAtom method
// of the matching object, which holds a StateCache for the message and a CallbackList for its
// subscribers. Wipe, DVE and stinger share helpers that read fields out of the cached message and
// send a change mask with a single new value. Static converters translate between the interface's
// 32-bit codes and the one-byte protocol numbers. DVE additionally keeps a list of supported
// styles and embeds adapters for older interface versions.
class CVynSwitcherMixEffectBlock;

// Iface must declare the three IUnknown methods as virtual, since they are overridden here once
// for all parameter objects. Deriving from a single interface lets an object pointer convert
// directly to the Iface pointer a client receives.
template <class Iface> class CVynTransitionObjectBase : public Iface {
public:
    // Both pointers are stored raw and no reference is taken, so the block and the root must
    // outlive this object.
    CVynTransitionObjectBase(CVynSwitcherMixEffectBlock* block, VynVideoRoot* root) : mBlock(block), mRoot(root) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    // The count belongs to the block, so a client holding just this object keeps the whole block
    // alive. The final Release can therefore end the block's life, and no member should be touched
    // after it.
    ULONG STDMETHODCALLTYPE Release() override;

protected:
    // Inside CVynTransitionMasked28 the base class depends on a template parameter, so this call
    // and the two pointers below must be written with this-> there, or the names are not found.
    uint8_t BlockIndex() const;
    // The pointer itself is const: it is fixed at construction, can be read without a lock, and
    // rules out assigning one parameter object to another.
    CVynSwitcherMixEffectBlock* const mBlock;
    VynVideoRoot* const mRoot;
};

class CVynSwitcherTransitionParameters final : public CVynTransitionObjectBase<IVynSwitcherTransitionParameters> {
public:
    using CVynTransitionObjectBase::CVynTransitionObjectBase;
    // Style and selection each come in two forms, current and next. The current form has a getter
    // but no setter; a client can change just the next one.
    HRESULT STDMETHODCALLTYPE GetTransitionStyle(uint32_t* style) override;
    HRESULT STDMETHODCALLTYPE GetNextTransitionStyle(uint32_t* style) override;
    HRESULT STDMETHODCALLTYPE SetNextTransitionStyle(uint32_t style) override;
    HRESULT STDMETHODCALLTYPE GetTransitionSelection(uint32_t* selection) override;
    HRESULT STDMETHODCALLTYPE SetNextTransitionSelection(uint32_t selection) override;
    HRESULT STDMETHODCALLTYPE GetNextTransitionSelection(uint32_t* selection) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransitionParametersCallback* cb) override
    {
        // The list's HRESULT is passed through unchanged, so the treatment of null or repeated
        // callbacks is decided entirely in CallbackList.
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransitionParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    void HandleAtomTransitionSelectionState(const void* atom);

    // The result says whether the code has a protocol number, so check it before using number.
    static bool ToProtocolType(uint32_t code, uint8_t& number);
    // Returns the code directly, with no separate failure result, unlike the wipe and DVE
    // converters, which report an unknown number through a bool.
    static uint32_t FromProtocolType(uint8_t number);
    // Keeps the low five bits and silently drops the rest: 0x25 becomes 0x05, and 0x20 becomes 0,
    // an empty selection. A caller that wants to reject extra bits has to test the selection
    // before this conversion.
    static uint8_t ToProtocolSource(uint32_t selection) { return uint8_t(selection & 0x1F); }
    // Applies the same five-bit mask on the way in, so stray high bits of the byte never reach a
    // client: 0xE3 is reported as 0x03.
    static uint32_t FromProtocolSource(uint8_t selection) { return selection & 0x1Fu; }
    // Not static, unlike the converters above, so the check can take the state of this object and
    // its block into account.
    bool ValidateTransitionStyle(uint32_t code);
    bool ValidateTransitionSelection(uint32_t selection);

private:
    CallbackList<IVynSwitcherTransitionParametersCallback> mSubscribers;
    vyn_video::StateCache<16> mCache;
};

// Derives straight from the object base, so the masked send helpers and the 28-byte cache of the
// wipe, DVE and stinger classes are not available here.
class CVynSwitcherTransitionMixParameters final : public CVynTransitionObjectBase<IVynSwitcherTransitionMixParameters> {
public:
    using CVynTransitionObjectBase::CVynTransitionObjectBase;
    HRESULT STDMETHODCALLTYPE GetRate(uint32_t* frames) override;
    HRESULT STDMETHODCALLTYPE SetRate(uint32_t frames) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransitionMixParametersCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransitionMixParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    void HandleAtomTransitionMixProperties(const void* atom);

private:
    CallbackList<IVynSwitcherTransitionMixParametersCallback> mSubscribers;
    // The size is part of the cache's type and has to cover every field the getters read from the
    // state message.
    vyn_video::StateCache<12> mCache;
};

// Has two settings but, like mix, sits outside the masked family and so carries its own cache.
class CVynSwitcherTransitionDipParameters final : public CVynTransitionObjectBase<IVynSwitcherTransitionDipParameters> {
public:
    using CVynTransitionObjectBase::CVynTransitionObjectBase;
    HRESULT STDMETHODCALLTYPE GetRate(uint32_t* frames) override;
    HRESULT STDMETHODCALLTYPE SetRate(uint32_t frames) override;
    HRESULT STDMETHODCALLTYPE GetInputDip(VynSwitcherInputId* input) override;
    HRESULT STDMETHODCALLTYPE SetInputDip(VynSwitcherInputId input) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransitionDipParametersCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransitionDipParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    void HandleAtomTransitionDipProperties(const void* atom);

private:
    CallbackList<IVynSwitcherTransitionDipParametersCallback> mSubscribers;
    vyn_video::StateCache<12> mCache;
};

// Wipe, DVE and stinger share one shape: a 28-byte state message whose values sit two bytes
// before the same values of the change message (behind its u16 mask).
template <class Iface> class CVynTransitionMasked28 : public CVynTransitionObjectBase<Iface> {
public:
    using CVynTransitionObjectBase<Iface>::CVynTransitionObjectBase;

protected:
    // One change message of catalogue class A for this block: its change mask and one field,
    // written through the class's setter.
    template <class A, class V> HRESULT SendField(uint16_t mask, void (A::*set)(V), vyn_video::NoDeduce<V> value);
    template <class A> HRESULT SendFlag(uint16_t mask, void (A::*set)(uint8_t), bool value)
    {
        // SendField takes V from the setter alone, and its value argument converts to V before the
        // body runs. Range checks therefore belong before the call: 70000 given with a uint16_t
        // setter would arrive as 4464.
        return SendField(mask, set, uint8_t(value ? 1 : 0));
    }
    // The setter takes one byte, so a frame count above 255 cannot be sent as it is; plain
    // narrowing would turn 300 into 44.
    template <class A> HRESULT SendRate(uint16_t mask, void (A::*set)(uint8_t), uint32_t frames);
    // SendLevel and SendThousandths have the same signature and differ just in how they convert
    // the double. The compiler cannot catch a mix-up, so match the helper to the unit of the
    // field.
    template <class A> HRESULT SendLevel(uint16_t mask, void (A::*set)(uint16_t), double level);
    template <class A> HRESULT SendThousandths(uint16_t mask, void (A::*set)(uint16_t), double value);
    template <class A> HRESULT SendInput(uint16_t mask, void (A::*set)(uint16_t), VynSwitcherInputId input);
    // One field of the cached state message, read through its catalogue class's getter.
    template <class A> HRESULT GetU8(uint8_t (A::*get)() const, uint32_t* out);
    // A separate helper from GetU8 because the output is a bool; writing a uint32_t through that
    // pointer would overrun the caller's variable.
    template <class A> HRESULT GetFlag(uint8_t (A::*get)() const, bool* out);
    template <class A> HRESULT GetU16(uint16_t (A::*get)() const, uint32_t* out);
    template <class A> HRESULT GetInput(uint16_t (A::*get)() const, VynSwitcherInputId* out);
    // The caller supplies the scale, so it must agree with the conversion used by the setter of
    // the same field, or a value will not read back as it was set.
    template <class A> HRESULT GetScaled(uint16_t (A::*get)() const, double scale, double* out);
    // Shared by the getters above, which interpret the same bytes through whichever catalogue
    // class their member pointer belongs to.
    vyn_video::StateCache<28> mCache;
};

class CVynSwitcherTransitionWipeParameters final : public CVynTransitionMasked28<IVynSwitcherTransitionWipeParameters> {
public:
    using CVynTransitionMasked28::CVynTransitionMasked28;
    HRESULT STDMETHODCALLTYPE GetRate(uint32_t* frames) override;
    HRESULT STDMETHODCALLTYPE SetRate(uint32_t frames) override;
    HRESULT STDMETHODCALLTYPE GetPattern(uint32_t* pattern) override;
    HRESULT STDMETHODCALLTYPE SetPattern(uint32_t pattern) override;
    HRESULT STDMETHODCALLTYPE GetBorderSize(double* size) override;
    HRESULT STDMETHODCALLTYPE SetBorderSize(double size) override;
    HRESULT STDMETHODCALLTYPE GetInputBorder(VynSwitcherInputId* input) override;
    HRESULT STDMETHODCALLTYPE SetInputBorder(VynSwitcherInputId input) override;
    HRESULT STDMETHODCALLTYPE GetSymmetry(double* v) override;
    HRESULT STDMETHODCALLTYPE SetSymmetry(double v) override;
    HRESULT STDMETHODCALLTYPE GetSoftness(double* v) override;
    HRESULT STDMETHODCALLTYPE SetSoftness(double v) override;
    HRESULT STDMETHODCALLTYPE GetHorizontalOffset(double* v) override;
    HRESULT STDMETHODCALLTYPE SetHorizontalOffset(double v) override;
    HRESULT STDMETHODCALLTYPE GetVerticalOffset(double* v) override;
    HRESULT STDMETHODCALLTYPE SetVerticalOffset(double v) override;
    HRESULT STDMETHODCALLTYPE GetReverse(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetReverse(bool v) override;
    HRESULT STDMETHODCALLTYPE GetFlipFlop(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetFlipFlop(bool v) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransitionWipeParametersCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransitionWipeParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    void HandleAtomTransitionWipeProperties(const void* atom);

    // Both directions can fail: a 32-bit pattern code may have no protocol byte, and a received
    // byte may have no code. Test the result before using the output.
    static bool ConvertPatternToProtocol(uint32_t code, uint8_t* number);
    static bool ConvertPatternFromProtocol(uint8_t number, uint32_t* code);

private:
    CallbackList<IVynSwitcherTransitionWipeParametersCallback> mSubscribers;
};

class CVynSwitcherTransitionDVEParameters final : public CVynTransitionMasked28<IVynSwitcherTransitionDVEParameters> {
public:
    using CVynTransitionMasked28::CVynTransitionMasked28;
    HRESULT STDMETHODCALLTYPE GetRate(uint32_t* frames) override;
    HRESULT STDMETHODCALLTYPE SetRate(uint32_t frames) override;
    HRESULT STDMETHODCALLTYPE GetLogoRate(uint32_t* frames) override;
    HRESULT STDMETHODCALLTYPE SetLogoRate(uint32_t frames) override;
    HRESULT STDMETHODCALLTYPE GetReverse(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetReverse(bool v) override;
    HRESULT STDMETHODCALLTYPE GetFlipFlop(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetFlipFlop(bool v) override;
    HRESULT STDMETHODCALLTYPE GetStyle(uint32_t* style) override;
    HRESULT STDMETHODCALLTYPE SetStyle(uint32_t style) override;
    HRESULT STDMETHODCALLTYPE DoesSupportStyle(uint32_t style, bool* supported) override;
    // Counting and fetching are two separate calls, and a capabilities message may replace the
    // list between them, so a client should not assume that the count still holds when it fetches.
    HRESULT STDMETHODCALLTYPE GetNumSupportedStyles(uint32_t* count) override;
    HRESULT STDMETHODCALLTYPE GetSupportedStyles(uint32_t* styles, uint32_t count) override;
    HRESULT STDMETHODCALLTYPE GetInputFill(VynSwitcherInputId* input) override;
    HRESULT STDMETHODCALLTYPE SetInputFill(VynSwitcherInputId input) override;
    HRESULT STDMETHODCALLTYPE GetInputCut(VynSwitcherInputId* input) override;
    HRESULT STDMETHODCALLTYPE SetInputCut(VynSwitcherInputId input) override;
    HRESULT STDMETHODCALLTYPE GetFillInputAvailabilityMask(uint32_t* mask) override;
    HRESULT STDMETHODCALLTYPE GetCutInputAvailabilityMask(uint32_t* mask) override;
    HRESULT STDMETHODCALLTYPE GetEnableKey(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetEnableKey(bool v) override;
    HRESULT STDMETHODCALLTYPE GetPreMultiplied(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetPreMultiplied(bool v) override;
    HRESULT STDMETHODCALLTYPE GetClip(double* v) override;
    HRESULT STDMETHODCALLTYPE SetClip(double v) override;
    HRESULT STDMETHODCALLTYPE GetGain(double* v) override;
    HRESULT STDMETHODCALLTYPE SetGain(double v) override;
    HRESULT STDMETHODCALLTYPE GetInverse(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetInverse(bool v) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransitionDVEParametersCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransitionDVEParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    void HandleAtomTransitionDVEProperties(const void* atom);
    // "_DVE": the styles the switcher supports, bytes from payloadOffset to size.
    void HandleAtomCapabilitiesDVE(const void* atom);

    static bool ConvertStyleToProtocol(uint32_t code, uint8_t* number);
    static bool ConvertStyleFromProtocol(uint8_t number, uint32_t* code);

    // Earlier interface versions, served by embedded adapters.
    IVynSwitcherTransitionDVEParameters_v4_1_3* Get_v4_1_3() { return &mCompat.v4_1_3; }
    // Points into this object and adds no reference here, so the pointer is valid just as long as
    // the DVE object; code handing it to a client must account for the reference.
    IVynSwitcherTransitionDVEParameters_v6_7* Get_v6_7() { return &mCompat.v6_7; }
    IUnknown* FindAdapter(REFIID iid) { return mCompat.Find(iid); }

private:
    CallbackList<IVynSwitcherTransitionDVEParametersCallback> mSubscribers;
    // Hold this for each access to mSupportedStyles: refilling a vector can move its storage while
    // another thread is reading it. The mutex also makes the class non-copyable, which suits
    // mCompat, built from this object's own address.
    std::mutex mStylesMutex;
    std::vector<uint32_t> mSupportedStyles;
    // Declared last, so it is constructed after the cache, subscribers and style list and
    // destroyed before them. The adapters receive this while the constructor is still running.
    VynTransitionDVEAdapters mCompat{this};
};

// Clip, gain, inverse and pre-multiplied repeat the DVE names but belong to a separate message,
// cache and subscriber list, so changing them here leaves the DVE object's cached values alone.
class CVynSwitcherTransitionStingerParameters final
    : public CVynTransitionMasked28<IVynSwitcherTransitionStingerParameters> {
public:
    using CVynTransitionMasked28::CVynTransitionMasked28;
    HRESULT STDMETHODCALLTYPE GetSource(uint32_t* source) override;
    HRESULT STDMETHODCALLTYPE SetSource(uint32_t source) override;
    HRESULT STDMETHODCALLTYPE GetPreMultiplied(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetPreMultiplied(bool v) override;
    HRESULT STDMETHODCALLTYPE GetClip(double* v) override;
    HRESULT STDMETHODCALLTYPE SetClip(double v) override;
    HRESULT STDMETHODCALLTYPE GetGain(double* v) override;
    HRESULT STDMETHODCALLTYPE SetGain(double v) override;
    HRESULT STDMETHODCALLTYPE GetInverse(bool* v) override;
    HRESULT STDMETHODCALLTYPE SetInverse(bool v) override;
    HRESULT STDMETHODCALLTYPE GetPreroll(uint32_t* v) override;
    HRESULT STDMETHODCALLTYPE SetPreroll(uint32_t v) override;
    HRESULT STDMETHODCALLTYPE GetClipDuration(uint32_t* v) override;
    HRESULT STDMETHODCALLTYPE SetClipDuration(uint32_t v) override;
    HRESULT STDMETHODCALLTYPE GetTriggerPoint(uint32_t* v) override;
    HRESULT STDMETHODCALLTYPE SetTriggerPoint(uint32_t v) override;
    HRESULT STDMETHODCALLTYPE GetMixRate(uint32_t* v) override;
    HRESULT STDMETHODCALLTYPE SetMixRate(uint32_t v) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherTransitionStingerParametersCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherTransitionStingerParametersCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    void HandleAtomTransitionStingerProperties(const void* atom);

private:
    CallbackList<IVynSwitcherTransitionStingerParametersCallback> mSubscribers;
};
