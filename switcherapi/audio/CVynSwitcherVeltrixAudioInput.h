// One input of the Veltrix mixer (embedded with a video input, a media player's audio, an
// external, generated or MADI input), its analog part for external analog ports, the older
// interface versions of those, and the sources the input carries.
#pragma once

#include "CVynSwitcherVeltrixAudioSource.h"
#include "VynFeature.h"

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

class CVynSwitcherVeltrixAudioInput;
class CVynSwitcherVeltrixAnalogAudioInput;

// A narrower view of the analog part, without the microphone power calls. It is a member of the
// part it points to, so it cannot outlive that part and is never freed separately.
class CVynSwitcherVeltrixAnalogAudioInput_v8_5_3 final : public IVynSwitcherVeltrixAnalogAudioInput_v8_5_3 {
public:
    CVynSwitcherVeltrixAnalogAudioInput_v8_5_3(CVynSwitcherVeltrixAnalogAudioInput* part, CVynSwitcher* root,
                                               CVynSwitcherVeltrixAudioInput* input)
        : mPart(part), mRoot(root), mInput(input)
    {
    }
    ~CVynSwitcherVeltrixAnalogAudioInput_v8_5_3() override = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetSupportedInputLevels(uint32_t* levels) override;
    HRESULT STDMETHODCALLTYPE GetInputLevel(uint32_t* level) override;
    HRESULT STDMETHODCALLTYPE SetInputLevel(uint32_t level) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAnalogAudioInputCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAnalogAudioInputCallback* callback) override;

private:
    // All three are borrowed: building or destroying the view takes and drops no reference, and
    // const fixes the pointers for the view's life.
    CVynSwitcherVeltrixAnalogAudioInput* const mPart;
    CVynSwitcher* const mRoot;
    CVynSwitcherVeltrixAudioInput* const mInput;
};

// Holds the settings that exist just for an analog port. The input owns it through mAnalog, while
// mInput points back without ownership, so the part must not be kept beyond its input. It has room
// for two atoms: the input properties in mCore and the extended analog properties in mExtended.
class CVynSwitcherVeltrixAnalogAudioInput final : public IVynSwitcherVeltrixAnalogAudioInput {
public:
    static CVynSwitcherVeltrixAnalogAudioInput* CreateInstance(CVynSwitcher* root, CVynSwitcherVeltrixAudioInput* input);
    CVynSwitcherVeltrixAnalogAudioInput(CVynSwitcher* root, CVynSwitcherVeltrixAudioInput* input, bool& failed);
    ~CVynSwitcherVeltrixAnalogAudioInput() override = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetSupportedInputLevels(uint32_t* levels) override;
    HRESULT STDMETHODCALLTYPE GetInputLevel(uint32_t* level) override;
    HRESULT STDMETHODCALLTYPE SetInputLevel(uint32_t level) override;
    HRESULT STDMETHODCALLTYPE GetSupportedMicPowerModes(uint32_t* modes) override;
    HRESULT STDMETHODCALLTYPE GetMicPowerMode(uint32_t* mode) override;
    HRESULT STDMETHODCALLTYPE SetMicPowerMode(uint32_t mode) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAnalogAudioInputCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAnalogAudioInputCallback* callback) override;

    void HandleAtomVeltrixAudioMixerInputProperties(const void* atom);
    void HandleAtomVeltrixAudioMixerAnalogInputExtendedProperties(const void* atom);
    // This part never holds back readiness: it answers true even before either atom has arrived.
    bool IsValid() const { return true; }
    // Hands out the address of a member without adding a reference, so a caller that passes it on
    // to a client must AddRef it first.
    IVynSwitcherVeltrixAnalogAudioInput_v8_5_3* Get_v8_5_3() { return &mV8_5_3; }

private:
    CVynSwitcher* const mRoot;
    CVynSwitcherVeltrixAudioInput* const mInput;
    // The cache is sized for the input properties atom, the same type the owning input caches in
    // its own mCore. The two copies are separate, so an update must reach both objects to keep
    // them in step.
    vyn_veltrix::Core<IVynSwitcherVeltrixAnalogAudioInputCallback, TyvAtomVeltrixAudioMixerInputProperties::kFixedSize>
        mCore;
    TyvAtomVeltrixAudioMixerAnalogInputExtendedProperties mExtended{}; // under mCore's mutex
    CVynSwitcherVeltrixAnalogAudioInput_v8_5_3 mV8_5_3;
};

// The older RCA-to-XLR view of an analog input: level 2 is RCA-to-XLR on, level 4 off.
class CVynSwitcherVeltrixAudioInputXLR_v8_1 final : public IVynSwitcherVeltrixAudioInputXLR_v8_1 {
public:
    CVynSwitcherVeltrixAudioInputXLR_v8_1(CVynSwitcherVeltrixAudioInput* input, CVynSwitcherVeltrixAnalogAudioInput* part)
        : mInput(input), mPart(part)
    {
    }
    // Not defaulted like the destructors of the analog classes: mProxies holds raw pointers, and
    // destroying the map alone would release none of the references it owns.
    ~CVynSwitcherVeltrixAudioInputXLR_v8_1() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE HasRCAToXLR(bool* has) override;
    HRESULT STDMETHODCALLTYPE GetRCAToXLREnabled(bool* enabled) override;
    HRESULT STDMETHODCALLTYPE SetRCAToXLREnabled(bool enabled) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioInputXLRCallback_v8_1* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioInputXLRCallback_v8_1* callback) override;

private:
    CVynSwitcherVeltrixAudioInput* const mInput;
    CVynSwitcherVeltrixAnalogAudioInput* const mPart;
    // Keyed by the client's old-style callback, with a callback of the current type as the value,
    // so the pointer given to RemoveCallback can lead back to its proxy. One client pointer has at
    // most one entry.
    std::unordered_map<IVynSwitcherVeltrixAudioInputXLRCallback_v8_1*, IVynSwitcherVeltrixAnalogAudioInputCallback*>
        mProxies; // each entry owns one proxy reference
};

class CVynSwitcherVeltrixAudioInput final : public IVynSwitcherVeltrixAudioInput, public VynFeature {
public:
    // args.index is the audio input id. Null on allocation or mutex failure.
    static CVynSwitcherVeltrixAudioInput* CreateInstance(const VynFeatureArgs& args);
    CVynSwitcherVeltrixAudioInput(const VynFeatureArgs& args, bool& failed);
    ~CVynSwitcherVeltrixAudioInput() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetType(uint32_t* type) override;
    HRESULT STDMETHODCALLTYPE GetCurrentExternalPortType(uint32_t* type) override;
    HRESULT STDMETHODCALLTYPE GetSupportedConfigurations(uint32_t* configurations) override;
    HRESULT STDMETHODCALLTYPE GetConfiguration(uint32_t* configuration) override;
    HRESULT STDMETHODCALLTYPE SetConfiguration(uint32_t configuration) override;
    HRESULT STDMETHODCALLTYPE GetId(int64_t* id) override;
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioInputCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioInputCallback* callback) override;

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherVeltrixAudioInput*>(this); }
    bool IsValid() override;
    void HandleRoutedAtom(uint32_t code, void* atom) override;
    void HandleVeltrixAudioTallyEntry(const void* entry) override;
    void SetParent(VynFeature* parent) override;
    // Internal counterpart of the interface's GetId. It takes a reference instead of a pointer, so
    // there is no null case to report and the result is true every time.
    bool GetId(int64_t& id) override
    {
        id = mIndex;
        return true;
    }

    void HandleAtomVeltrixAudioMixerInputProperties(const void* atom);
    void HandleAtomVeltrixAudioMixerAnalogInputExtendedProperties(const void* atom);
    void HandleAtomVeltrixAudioMixerInputSourceProperties(const void* atom);
    void HandleAtomVeltrixAudioMixerInputSourceDeactivated(const void* atom);
    // Levels, band, expander, compressor and limiter properties: to the source named at
    // `sourceIdOffset`, under a reference taken while the input's lock is held.
    template <class Handler> void ToSource(const void* atom, size_t sourceIdOffset, Handler handler);
    // Returns a bare pointer. To use it after unlocking, take a reference while the lock is still
    // held, because the list's own reference may be dropped afterwards.
    CVynSwitcherVeltrixAudioSource* FindSource(int64_t sourceId); // under the lock
    size_t SourceCountForTesting();

private:
    CVynSwitcherVeltrixAudioInput* Self() { return this; }

    vyn_veltrix::Core<IVynSwitcherVeltrixAudioInputCallback, TyvAtomVeltrixAudioMixerInputProperties::kFixedSize> mCore;
    // The elements are raw pointers, so erasing one releases nothing; code that removes a source
    // must also give up its reference.
    std::vector<CVynSwitcherVeltrixAudioSource*> mSources; // one reference each, under the lock
    std::unique_ptr<CVynSwitcherVeltrixAnalogAudioInput> mAnalog;
    // Members are destroyed in reverse order, so this view goes before the analog part it points
    // to. With the two declarations swapped, its destructor would run with a dangling mPart.
    std::unique_ptr<CVynSwitcherVeltrixAudioInputXLR_v8_1> mXLR;
    // Atomic, so the parent can be replaced and read without the core's mutex. That covers the
    // pointer value alone, not the lifetime of the parent.
    std::atomic<VynFeature*> mParent{nullptr};
};
