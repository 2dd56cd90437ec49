// The Veltrix mixer: master-out fader and follow-fade-to-black, audio-follow-video crossfade,
// master-out meters and peak resets, the master-out equaliser and dynamics, and its headphone
// output with the solo object.
#pragma once

#include "CVynSwitcherVeltrixAudioDynamics.h"
#include "CVynSwitcherVeltrixAudioEqualiser.h"
#include "VynFeature.h"

#include <memory>
#include <vector>

// The three classes point at one another: the solo keeps its headphone output, and the headphone
// output keeps its mixer and owns its solo. These two names must therefore be declared before the
// classes that use them. Inline bodies placed ahead of the full definitions can store such
// pointers but not call through them.
class CVynSwitcherVeltrixAudioMixer;
class CVynSwitcherVeltrixAudioHeadphoneOutput;

// Keeps the solo state in a core of its own, sized for the solo atom, so it has its own
// subscribers and validity apart from the headphone output's. Both back pointers are const and are
// fixed for the life of the object.
class CVynSwitcherVeltrixAudioSolo final : public IVynSwitcherVeltrixAudioSolo {
public:
    // Throws std::invalid_argument on a null root or headphone output; made through CreateInstance,
    // which gives null instead.
    CVynSwitcherVeltrixAudioSolo(CVynSwitcher* root, CVynSwitcherVeltrixAudioHeadphoneOutput* headphone);
    static CVynSwitcherVeltrixAudioSolo* CreateInstance(CVynSwitcher* root, CVynSwitcherVeltrixAudioHeadphoneOutput* headphone);
    ~CVynSwitcherVeltrixAudioSolo() override = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetSolo(bool* solo) override;
    HRESULT STDMETHODCALLTYPE SetSolo(bool solo) override;
    HRESULT STDMETHODCALLTYPE GetSoloInput(int64_t* audioInputId, int64_t* sourceId) override;
    HRESULT STDMETHODCALLTYPE SetSoloInput(int64_t audioInputId, int64_t sourceId) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioSoloCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioSoloCallback* callback) override;

    void HandleAtomVeltrixAudioMixerSolo(const void* atom);
    // The comparison is exact: this core needs just the one validity bit. If a handler ever sets a
    // second bit here, the test must change with it, or the solo would never count as valid.
    bool IsValid() const { return mCore.Valid() == 1; }

private:
    CVynSwitcher* const mRoot;
    CVynSwitcherVeltrixAudioHeadphoneOutput* const mHeadphone;
    // Mutable lets IsValid stay const while it calls into the core. The headphone output and the
    // mixer have plain cores and a non-const IsValid instead.
    mutable vyn_veltrix::Core<IVynSwitcherVeltrixAudioSoloCallback, TyvAtomVeltrixAudioMixerSolo::kFixedSize> mCore;
};

// A second COM face of the headphone output for clients that ask for the v8_5_3 interface, which
// has gains and callbacks but no mutes and no support queries. It holds no state beyond the target
// pointer, and it takes the same callback type as the main interface.
class CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3 final : public IVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3 {
public:
    // Runs while the target is itself still being constructed, because the target passes its own
    // this from a member initialiser. It may store the pointer but must not call through it.
    explicit CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3(CVynSwitcherVeltrixAudioHeadphoneOutput* target)
        : mTarget(target)
    {
    }
    ~CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3() override = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetInputMasterOutGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetInputMasterOutGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetInputTalkbackGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetInputTalkbackGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetInputSidetoneGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetInputSidetoneGain(double gain) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioHeadphoneOutputCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioHeadphoneOutputCallback* callback) override;

private:
    // A plain back pointer: this object is a member of its target, so the pointer stays good for
    // as long as this object exists.
    CVynSwitcherVeltrixAudioHeadphoneOutput* const mTarget;
};

class CVynSwitcherVeltrixAudioHeadphoneOutput final : public IVynSwitcherVeltrixAudioHeadphoneOutput {
public:
    // Single bits, so that several can be combined in mFeatures and tested with Has.
    enum : uint16_t { kSolo = 1, kTalkback = 2, kSidetone = 4, kMute = 8 };

    static CVynSwitcherVeltrixAudioHeadphoneOutput* CreateInstance(CVynSwitcher* root, CVynSwitcherVeltrixAudioMixer* mixer);
    CVynSwitcherVeltrixAudioHeadphoneOutput(CVynSwitcher* root, CVynSwitcherVeltrixAudioMixer* mixer, bool& failed);
    // Written out rather than defaulted because mSolo is an owned raw pointer inside an atomic,
    // which deletes nothing by itself.
    ~CVynSwitcherVeltrixAudioHeadphoneOutput() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DoesSupportSolo(bool* supported) override;
    HRESULT STDMETHODCALLTYPE DoesSupportMute(bool* supported) override;
    HRESULT STDMETHODCALLTYPE GetGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetInputMasterOutGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetInputMasterOutGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetInputMasterOutMute(bool* mute) override;
    HRESULT STDMETHODCALLTYPE SetInputMasterOutMute(bool mute) override;
    HRESULT STDMETHODCALLTYPE DoesSupportTalkback(bool* supported) override;
    HRESULT STDMETHODCALLTYPE GetInputTalkbackGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetInputTalkbackGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetInputTalkbackMute(bool* mute) override;
    HRESULT STDMETHODCALLTYPE SetInputTalkbackMute(bool mute) override;
    HRESULT STDMETHODCALLTYPE DoesSupportSidetone(bool* supported) override;
    HRESULT STDMETHODCALLTYPE GetInputSidetoneGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetInputSidetoneGain(double gain) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioHeadphoneOutputCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioHeadphoneOutputCallback* callback) override;

    void HandleAtomVeltrixAudioMixerHeadphoneOutProperties(const void* atom);
    void HandleAtomCapabilitiesVeltrixAudioMixerHeadphoneOut(const void* atom);
    void HandleAtomVeltrixAudioMixerSolo(const void* atom);
    bool IsValid();
    // Gives the address of a member and takes no reference, so a caller that hands the pointer to
    // a client has to count it first.
    IVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3* Get_v8_5_3() { return &mV8_5_3; }

private:
    // True only when all the asked bits are set. With the initial value 6, Has(kTalkback) is true,
    // while Has(kSolo | kTalkback) computes 6 & 3 = 2, which is not 3, and is false.
    bool Has(uint16_t feature) const { return (mFeatures.load() & feature) == feature; }
    HRESULT Gain(size_t offset, double* gain);
    // The bit is only eight bits wide, unlike the uint16_t that the audio source's SetField takes,
    // so a change flag above 0x80 would be cut off here.
    HRESULT SetGainAt(uint8_t bit, uint16_t offset, double gain);

    CVynSwitcher* const mRoot;
    CVynSwitcherVeltrixAudioMixer* const mMixer;
    vyn_veltrix::Core<IVynSwitcherVeltrixAudioHeadphoneOutputCallback,
                      TyvAtomVeltrixAudioMixerHeadphoneOutProperties::kFixedSize>
        mCore;
    // Until something else is stored, talkback and sidetone count as supported, and solo and mute
    // do not. Being atomic, it can be read by Has without taking the mutex.
    std::atomic<uint16_t> mFeatures{kTalkback | kSidetone};
    bool mCapabilitiesApplied = false; // under the mutex
    TyvAtomCapabilitiesVeltrixAudioMixerHeadphoneOut mCapabilities{};
    // Null at first, so every reader has to load it once and test it. The atomic lets that happen
    // without the mutex.
    std::atomic<CVynSwitcherVeltrixAudioSolo*> mSolo{nullptr}; // owned
    // Declared last, so the other members already exist when it receives this, and it is the first
    // member to be destroyed.
    CVynSwitcherVeltrixAudioHeadphoneOutput_v8_5_3 mV8_5_3{this};
};

// Has two sides: the COM interface that clients call, and VynFeature, through which atoms are
// delivered. The headphone outputs, the master-out equaliser and the dynamics are owned here and
// live no longer than the mixer.
class CVynSwitcherVeltrixAudioMixer final : public IVynSwitcherVeltrixAudioMixer, public VynFeature {
public:
    static CVynSwitcherVeltrixAudioMixer* CreateInstance(const VynFeatureArgs& args);
    CVynSwitcherVeltrixAudioMixer(const VynFeatureArgs& args, bool& failed);
    ~CVynSwitcherVeltrixAudioMixer() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetMasterOutEffect(REFIID iid, LPVOID* effect) override;
    HRESULT STDMETHODCALLTYPE GetMasterOutFaderGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetMasterOutFaderGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetMasterOutFollowFadeToBlack(bool* follow) override;
    HRESULT STDMETHODCALLTYPE SetMasterOutFollowFadeToBlack(bool follow) override;
    HRESULT STDMETHODCALLTYPE GetAudioFollowVideoCrossfadeTransition(bool* crossfade) override;
    HRESULT STDMETHODCALLTYPE SetAudioFollowVideoCrossfadeTransition(bool crossfade) override;
    HRESULT STDMETHODCALLTYPE SetAllLevelNotificationsEnabled(bool enabled) override;
    HRESULT STDMETHODCALLTYPE ResetMasterOutPeakLevels() override;
    HRESULT STDMETHODCALLTYPE ResetAllPeakLevels() override;
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioMixerCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioMixerCallback* callback) override;

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherVeltrixAudioMixer*>(this); }
    bool IsValid() override;
    // The atom arrives untyped, and the handlers below take it untyped too. The compiler cannot
    // notice a code paired with the wrong handler, so the code alone decides how the bytes are
    // read.
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    void HandleAtomCapabilitiesVeltrixAudioMixer(const void* atom);
    void HandleAtomVeltrixAudioMixerProperties(const void* atom);
    void HandleAtomVeltrixAudioMixerMasterOutProperties(const void* atom);
    void HandleAtomVeltrixAudioMixerMasterOutLevels(const void* atom);

private:
    CVynSwitcherVeltrixAudioHeadphoneOutput* FirstHeadphone();

    vyn_veltrix::Core<IVynSwitcherVeltrixAudioMixerCallback, TyvAtomVeltrixAudioMixerMasterOutProperties::kFixedSize>
        mCore; // the last "FAMP"
    TyvAtomCapabilitiesVeltrixAudioMixer mCapabilities{};
    // Kept beside the core because the core's buffer has room for the master-out atom only.
    // Offsets into one of these atoms mean nothing in the others.
    TyvAtomVeltrixAudioMixerProperties mProperties{};
    std::unique_ptr<CVynSwitcherVeltrixAudioMasterOutEqualiser> mEqualiser;
    std::unique_ptr<CVynSwitcherVeltrixAudioMasterOutDynamicsProcessor> mDynamics;
    // Held by pointer so that a headphone output keeps its address when the vector grows: its
    // v8_5_3 face and its solo both store that address. As the last member, the vector is
    // destroyed before the dynamics, the equaliser and the core.
    std::vector<std::unique_ptr<CVynSwitcherVeltrixAudioHeadphoneOutput>> mHeadphones; // under the mutex
};
