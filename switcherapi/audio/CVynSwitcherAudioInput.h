// One input of the classic audio mixer (embedded with a video input, a media player's audio or an
// external input), its RCA-to-XLR part, and the older version of its interface.
#pragma once

#include "CallbackList.h"
#include "VynAudioCommon.h"
#include "VynFeature.h"

#include <atomic>
#include <memory>

// Declared ahead because the two helper classes below keep a pointer to the input, and the input
// in turn holds both of them as members, so one side has to be known by name first.
class CVynSwitcherAudioInput;

// Keeps its own subscribers, state and cached atom, apart from those of the input. mRoot and
// mInput are plain pointers that are not owned here, so this object must not outlive either of
// them.
class CVynSwitcherAudioInputXLR final : public IVynSwitcherAudioInputXLR {
public:
    static CVynSwitcherAudioInputXLR* CreateInstance(CVynSwitcher* root, CVynSwitcherAudioInput* input);
    ~CVynSwitcherAudioInputXLR() override = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE HasRCAToXLR(bool* has) override;
    HRESULT STDMETHODCALLTYPE GetRCAToXLREnabled(bool* enabled) override;
    HRESULT STDMETHODCALLTYPE SetRCAToXLREnabled(bool enabled) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioInputXLRCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioInputXLRCallback* callback) override;

    void HandleAtomAudioMixerInputProperties(const void* atom);
    // Compares the whole state value with 1 and does not test a single bit. If a second flag were
    // ever set in mState, the value would become 3, say, and this check would turn false.
    bool IsValid() const { return mState.Valid() == 1; }

private:
    CVynSwitcherAudioInputXLR(CVynSwitcher* root, CVynSwitcherAudioInput* input, bool& failed);

    CVynSwitcher* const mRoot;
    CVynSwitcherAudioInput* const mInput;
    CallbackList<IVynSwitcherAudioInputXLRCallback> mSubscribers;
    vyn_audio::ObjectState mState;
    TyvAtomAudioMixerInputProperties mCache{};
};

// Holds no state and no reference count, just the pointer to the input. It offers the methods of
// the current interface except GetCurrentExternalPortType. It is embedded in the input by value,
// so it must never be deleted on its own.
class CVynSwitcherAudioInput_v4_0 final : public IVynSwitcherAudioInput_v4_0 {
public:
    explicit CVynSwitcherAudioInput_v4_0(CVynSwitcherAudioInput* target) : mTarget(target) {}
    ~CVynSwitcherAudioInput_v4_0() override = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetType(uint32_t* type) override;
    HRESULT STDMETHODCALLTYPE GetMixOption(uint32_t* mixOption) override;
    HRESULT STDMETHODCALLTYPE SetMixOption(uint32_t mixOption) override;
    HRESULT STDMETHODCALLTYPE GetGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetBalance(double* balance) override;
    HRESULT STDMETHODCALLTYPE SetBalance(double balance) override;
    HRESULT STDMETHODCALLTYPE IsMixedIn(bool* mixedIn) override;
    HRESULT STDMETHODCALLTYPE GetAudioInputId(int64_t* id) override;
    HRESULT STDMETHODCALLTYPE ResetLevelNotificationPeaks() override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioInputCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioInputCallback* callback) override;

private:
    CVynSwitcherAudioInput* const mTarget;
};

class CVynSwitcherAudioInput final : public IVynSwitcherAudioInput, public VynFeature {
public:
    // args.index is the audio input id. Null on allocation or mutex failure. The root owns the
    // object; AddRef and Release go to the root.
    static CVynSwitcherAudioInput* CreateInstance(const VynFeatureArgs& args);
    ~CVynSwitcherAudioInput() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetType(uint32_t* type) override;
    HRESULT STDMETHODCALLTYPE GetCurrentExternalPortType(uint32_t* type) override;
    HRESULT STDMETHODCALLTYPE GetMixOption(uint32_t* mixOption) override;
    HRESULT STDMETHODCALLTYPE SetMixOption(uint32_t mixOption) override;
    HRESULT STDMETHODCALLTYPE GetGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetBalance(double* balance) override;
    HRESULT STDMETHODCALLTYPE SetBalance(double balance) override;
    HRESULT STDMETHODCALLTYPE IsMixedIn(bool* mixedIn) override;
    HRESULT STDMETHODCALLTYPE GetAudioInputId(int64_t* id) override;
    HRESULT STDMETHODCALLTYPE ResetLevelNotificationPeaks() override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioInputCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioInputCallback* callback) override;

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherAudioInput*>(this); }
    bool IsValid() override;
    void HandleRoutedAtom(uint32_t code, void* atom) override;
    void HandleAudioLevelEntry(const void* levelEntry) override;
    void HandleAudioTallyEntry(bool mixedIn) override;
    void SetParent(VynFeature* parent) override;
    // The return value says whether an id was written. An input has one from construction on, so
    // the answer here is always true.
    bool GetId(int64_t& id) override
    {
        id = mIndex;
        return true;
    }

    void HandleAtomAudioMixerInputProperties(const void* atom);
    // Returns the address of a member without adding a reference. A caller that hands the pointer
    // to a client has to call AddRef itself.
    IVynSwitcherAudioInput_v4_0* Get_v4_0() { return &mV4_0; }
    bool HasXLRPartForTesting();

private:
    // A constructor has no return value, so it reports trouble through failed, which
    // CreateInstance has to check before handing out the object.
    CVynSwitcherAudioInput(const VynFeatureArgs& args, bool& failed);
    void Notify(uint32_t event);
    // Keeps the low 16 bits of the index: 1301 stays 1301, but 65537 would become 1. Any range
    // check must therefore look at the full index, before this cast.
    uint16_t WireId() const { return static_cast<uint16_t>(mIndex); }

    CallbackList<IVynSwitcherAudioInputCallback> mSubscribers;
    vyn_audio::ObjectState mState;
    TyvAtomAudioMixerInputProperties mCache{};
    uint8_t mMixedIn = 0;
    // Owned by the input, and null as long as no XLR part exists, so test it before use. Members
    // are destroyed in reverse order, so this part goes while mState and mSubscribers above it
    // still exist.
    std::unique_ptr<CVynSwitcherAudioInputXLR> mXLR;
    // Atomic so that SetParent can replace the pointer while another thread reads it without the
    // mutex. This protects the pointer value alone and does not keep the parent alive.
    std::atomic<VynFeature*> mParent{nullptr};
    // Receives this before the input is fully built, which works because the adapter's constructor
    // stores the pointer and calls nothing on it.
    CVynSwitcherAudioInput_v4_0 mV4_0{this};
};
