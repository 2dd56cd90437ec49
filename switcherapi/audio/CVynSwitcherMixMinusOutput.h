// The audio mode of one auxiliary output: programme out or a mix-minus, with the audio input
// that the mix-minus leaves out.
#pragma once

#include "CallbackList.h"
#include "VynAudioCommon.h"
#include "VynFeature.h"

#include <atomic>

class CVynSwitcherMixMinusOutput;

// Translates for clients of the older interface and holds no state besides the target pointer;
// calls, queries and references go on to the current object.
class CVynSwitcherMixMinusOutput_v7_5_2 final : public IVynSwitcherMixMinusOutput_v7_5_2 {
public:
    explicit CVynSwitcherMixMinusOutput_v7_5_2(CVynSwitcherMixMinusOutput* target) : mTarget(target) {}
    ~CVynSwitcherMixMinusOutput_v7_5_2() override = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetAudioMode(uint32_t* mode) override;
    HRESULT STDMETHODCALLTYPE SetAudioMode(uint32_t mode) override;
    HRESULT STDMETHODCALLTYPE GetMinusAudioInputId(int64_t* id) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMixMinusOutputCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMixMinusOutputCallback* callback) override;

private:
    // Not counted: the adapter is a member of the object it points to, so both go together.
    CVynSwitcherMixMinusOutput* const mTarget;
};

class CVynSwitcherMixMinusOutput final : public IVynSwitcherMixMinusOutput, public VynFeature {
public:
    // args.index is the output index. Null when the mutex cannot be made (the root keeps a null
    // entry in its place).
    static CVynSwitcherMixMinusOutput* CreateInstance(const VynFeatureArgs& args);
    ~CVynSwitcherMixMinusOutput() override = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetAvailableAudioModes(uint32_t* modes) override;
    HRESULT STDMETHODCALLTYPE GetAudioMode(uint32_t* mode) override;
    HRESULT STDMETHODCALLTYPE SetAudioMode(uint32_t mode) override;
    HRESULT STDMETHODCALLTYPE HasMinusAudioInputId(bool* has) override;
    HRESULT STDMETHODCALLTYPE GetMinusAudioInputId(int64_t* id) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherMixMinusOutputCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherMixMinusOutputCallback* callback) override;

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherMixMinusOutput*>(this); }
    // Turns true with the first properties atom, whose handler sets the flag; until then the cache
    // holds its initial values.
    bool IsValid() override { return mState.Valid() == 1; }
    void HandleRoutedAtom(uint32_t code, void* atom) override;
    // Takes effect once; later calls leave the first parent in place.
    void SetParent(VynFeature* parent) override;

    void HandleAtomMixMinusOutProperties(const void* atom);
    IVynSwitcherMixMinusOutput_v7_5_2* Get_v7_5_2() { return &mV7_5_2; }

    // Keeps the low two bits, for a single mode and for a set alike: 1 and 2 are modes, 3 means
    // both are available, and 7 would come out as 3.
    static uint32_t ConvertFromTyvAudioMode(uint8_t mode) { return mode & 3u; }
    // Returns false and leaves out unset for anything but 1 or 2, so test the result before
    // reading it.
    static bool ConvertToTyvAudioMode(uint32_t mode, uint8_t& out);

private:
    CVynSwitcherMixMinusOutput(const VynFeatureArgs& args, bool& failed);

    CallbackList<IVynSwitcherMixMinusOutputCallback> mSubscribers;
    vyn_audio::ObjectState mState;
    TyvAtomMixMinusOutProperties mCache{};
    // Atomic because QueryInterface reads it without taking the mutex while SetParent may be
    // storing it on another thread.
    std::atomic<VynFeature*> mParent{nullptr};
    CVynSwitcherMixMinusOutput_v7_5_2 mV7_5_2{this};
};
