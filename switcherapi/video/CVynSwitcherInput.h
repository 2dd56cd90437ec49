// One switcher input (names, port types, availability, tally, label upload) and the two faces
// an input can carry: an auxiliary output's source selection and a colour generator.
#pragma once

#include "CVynSwitcherVideoAdapters.h"
#include "VynFeature.h"
#include "VynSwitcherAPI.h"
#include "VynVideoObject.h"

#include <atomic>
#include <memory>

// Models an input as one COM object with optional faces, all kept alive through the root. The
// input forwards its reference counting to the root and owns at most one face, chosen when its
// type is set. A face built on CVynInputPart keeps a count of its own, yet passes queries and
// outside references to the input, so clients see a single identity. The input and its faces each
// cache their own message and keep their own subscribers, and events for a face go to that face's
// list.
class CVynSwitcherInput final : public IVynSwitcherInput, public VynFeature {
public:
    CVynSwitcherInput(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args);
    ~CVynSwitcherInput() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return mVideoRoot->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mVideoRoot->Release(); }

    HRESULT STDMETHODCALLTYPE GetPortType(uint32_t* portType) override;
    HRESULT STDMETHODCALLTYPE GetInputAvailability(uint32_t* availability) override;
    HRESULT STDMETHODCALLTYPE SetShortName(CFStringRef name) override;
    HRESULT STDMETHODCALLTYPE GetShortName(CFStringRef* name) override;
    HRESULT STDMETHODCALLTYPE SetLongName(CFStringRef name) override;
    HRESULT STDMETHODCALLTYPE GetLongName(CFStringRef* name) override;
    HRESULT STDMETHODCALLTYPE AreNamesDefault(bool* isDefault) override;
    HRESULT STDMETHODCALLTYPE ResetNames() override;
    HRESULT STDMETHODCALLTYPE IsProgramTallied(bool* tallied) override;
    HRESULT STDMETHODCALLTYPE IsPreviewTallied(bool* tallied) override;
    HRESULT STDMETHODCALLTYPE GetAvailableExternalPortTypes(uint32_t* types) override;
    HRESULT STDMETHODCALLTYPE SetCurrentExternalPortType(uint32_t type) override;
    HRESULT STDMETHODCALLTYPE GetCurrentExternalPortType(uint32_t* type) override;
    HRESULT STDMETHODCALLTYPE GetInputId(VynSwitcherInputId* id) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherInputCallback* cb) override { return mSubscribers.AddCallback(cb); }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherInputCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherInput*>(this); }
    // Turns true with the first "InPr" whose size and type are accepted, and does not go back.
    bool IsValid() override { return mPropertiesReceived.load(); }
    void HandleRoutedAtom(uint32_t code, void* atom) override;
    // Has to be called before the input's properties arrive, since they are discarded while no
    // type is set.
    void InitialiseAsType(uint8_t type, std::unique_ptr<VynFeature> part) override;
    // Replaces both tally bits at once, so the caller passes the complete state and not just a
    // change.
    void SetTallySelection(uint8_t tally) override;
    void SetAudioInput(VynFeature* audioInput) override;
    void SetVeltrixAudioInput(VynFeature* audioInput) override;
    void SetMixMinusOutput(VynFeature* output) override;

    // Uploads a rendered label for this input (size must fit the current label class).
    HRESULT PrepareLabelTransfer(const uint8_t* image, uint32_t size);
    VynSwitcherInputId GetId() const { return mIndex; }
    // A borrowed pointer, null when the input has no face; ownership stays with the input.
    VynFeature* GetPart() const { return mPart.get(); }

    // The interface's availability bits from the "InPr" bits.
    static uint32_t ConvertAvailability(uint16_t protocolBits);
    static bool ConvertPortType(uint8_t number, uint32_t& code);

    // Earlier interface versions, served by embedded adapters.
    IVynSwitcherInput_v6_5_1* Get_v6_5_1() { return &mCompat.v6_5_1; }
    IVynSwitcherInput_v6_8* Get_v6_8() { return &mCompat.v6_8; }

private:
    // One "CInL" for this input with the given change mask; fill sets the changed field.
    template <class Fill> HRESULT SendProperties(uint8_t mask, Fill fill);

    std::shared_ptr<VynVideoRoot> mVideoRoot;
    CallbackList<IVynSwitcherInputCallback> mSubscribers;
    // Holds a whole "InPr" message; the size has to agree with the length check and the byte
    // offsets in HandleRoutedAtom.
    vyn_video::StateCache<44> mCache;
    // Atomic because IsValid reads it without a lock.
    std::atomic<bool> mPropertiesReceived{false};
    // Needed beside mType because 0 is itself a real port type ("extn") and cannot stand for a
    // type not yet set.
    bool mTypeSet = false;
    uint8_t mType = 0;
    std::unique_ptr<VynFeature> mPart;
    // Guards mTally alone and must not be held while subscribers are called.
    std::mutex mTallyMutex;
    uint8_t mTally = 0;
    // This and the next two pointers are borrowed; destroying the input does not delete what they
    // point to.
    VynFeature* mAudioInput = nullptr;
    VynFeature* mVeltrixAudioInput = nullptr;
    VynFeature* mMixMinusOutput = nullptr;
    VynInputAdapters mCompat{this};
};

// A face of an input with its own reference count; each reference also holds the input (and so
// the root). The input owns it.
template <class Iface> class CVynInputPart : public Iface, public VynFeature {
public:
    CVynInputPart(std::shared_ptr<VynVideoRoot> root, const VynFeatureArgs& args)
        : VynFeature(args), mVideoRoot(std::move(root))
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        // The input answers for its faces, so a query on a face can also return the main
        // interface, an adapter or an audio object. Without a holder no query succeeds, not even
        // one for the face itself.
        if (IUnknown* input = Owner())
            return input->QueryInterface(iid, out);
        if (out)
            *out = nullptr;
        return out ? vyn_video::kNoInterface : vyn_video::kNull;
    }
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        // Takes the outside reference first, then counts locally. The return value is the face's
        // own count, not that of the input or root.
        if (IUnknown* input = Owner())
            input->AddRef();
        else
            mVideoRoot->AddRef();
        return ++mCount;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count starts at 1 for the owning input, and that share took no outside reference, so
        // one is given back only while n stays above 0. AddRef makes 2 and adds one to the input;
        // the matching Release makes 1 and removes it. Reaching 0 deletes nothing, because the
        // input's unique_ptr owns the face.
        ULONG n = --mCount;
        if (n > 0) {
            if (IUnknown* input = Owner())
                input->Release();
            else
                mVideoRoot->Release();
        }
        // Returns the local copy, since the outside Release may have ended the life of this
        // object.
        return n;
    }
    IUnknown* GetUnknown() override { return static_cast<Iface*>(this); }

protected:
    // AddRef and Release must find the same owner, or a reference taken on the root would be given
    // back to the input; the holder should therefore be in place before the face is handed out.
    IUnknown* Owner() const { return mHolder ? mHolder->GetUnknown() : nullptr; }
    std::shared_ptr<VynVideoRoot> mVideoRoot;
    std::atomic<ULONG> mCount{1};
};

// The source selection face. It also owns the display clock, which clients reach by querying the
// input.
class CVynSwitcherInputAux final : public CVynInputPart<IVynSwitcherInputAux> {
public:
    using CVynInputPart::CVynInputPart;
    HRESULT STDMETHODCALLTYPE GetInputSource(VynSwitcherInputId* input) override;
    HRESULT STDMETHODCALLTYPE SetInputSource(VynSwitcherInputId input) override;
    HRESULT STDMETHODCALLTYPE GetInputAvailabilityMask(uint32_t* mask) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherInputAuxCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherInputAuxCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    // Valid once the face's own message has been cached, independently of the input's properties.
    bool IsValid() override { return mCache.Received(); }
    void HandleRoutedAtom(uint32_t code, void* atom) override;
    void SetMixMinusOutput(VynFeature* output) override;
    // Keeps and owns the first clock it is given.
    void SetDisplayClock(std::unique_ptr<VynFeature> clock) override;
    // Borrowed; null until SetDisplayClock has supplied a clock.
    VynFeature* GetDisplayClock() const { return mDisplayClock.get(); }

private:
    CallbackList<IVynSwitcherInputAuxCallback> mSubscribers;
    // Sized for a complete "AuxS" message, whose source number fills its last two bytes.
    vyn_video::StateCache<12> mCache;
    std::unique_ptr<VynFeature> mDisplayClock;
};

// The colour generator face: hue in degrees, saturation and luma as fractions, converted to and
// from the integers of the protocol.
class CVynSwitcherInputColor final : public CVynInputPart<IVynSwitcherInputColor> {
public:
    using CVynInputPart::CVynInputPart;
    HRESULT STDMETHODCALLTYPE GetHue(double* degrees) override;
    HRESULT STDMETHODCALLTYPE SetHue(double degrees) override;
    HRESULT STDMETHODCALLTYPE GetSaturation(double* v) override;
    HRESULT STDMETHODCALLTYPE SetSaturation(double v) override;
    HRESULT STDMETHODCALLTYPE GetLuma(double* v) override;
    HRESULT STDMETHODCALLTYPE SetLuma(double v) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherInputColorCallback* cb) override
    {
        return mSubscribers.AddCallback(cb);
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherInputColorCallback* cb) override
    {
        return mSubscribers.RemoveCallback(cb);
    }
    bool IsValid() override { return mCache.Received(); }
    void HandleRoutedAtom(uint32_t code, void* atom) override;

private:
    // One "CClV" for this generator with the given change mask; fill sets the changed value.
    template <class Fill> HRESULT SendValue(uint8_t mask, Fill fill);
    CallbackList<IVynSwitcherInputColorCallback> mSubscribers;
    // Sized for a complete "ColV" message, with hue, saturation and luma in its last six bytes.
    vyn_video::StateCache<16> mCache;
};
