// The classic audio mixer: programme-out gain, balance and follow-fade-to-black, the
// audio-follow-video crossfade, programme-out metering, and its monitor and headphone outputs.
#pragma once

#include "CallbackList.h"
#include "VynAudioCommon.h"
#include "VynFeature.h"

#include <memory>
#include <vector>

// Outputs and version adapters below point back at the mixer, and the mixer holds them as members,
// so the name has to exist before its definition. Those back pointers are plain ones: the mixer
// owns the objects that hold them.
class CVynSwitcherAudioMixer;

// Owned by the mixer through a unique_ptr, so its life ends with the mixer's and not when a
// client's count falls; AddRef and Release must not delete it. The last properties atom for it
// sits in mCache, with mState holding the lock and the valid flag.
class CVynSwitcherAudioMonitorOutput final : public IVynSwitcherAudioMonitorOutput {
public:
    // Null when root or mixer is null, or allocation or the mutex fails.
    static CVynSwitcherAudioMonitorOutput* CreateInstance(CVynSwitcher* root, CVynSwitcherAudioMixer* mixer);
    ~CVynSwitcherAudioMonitorOutput() override = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetMonitorEnable(bool* enable) override;
    HRESULT STDMETHODCALLTYPE SetMonitorEnable(bool enable) override;
    HRESULT STDMETHODCALLTYPE GetGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetMute(bool* mute) override;
    HRESULT STDMETHODCALLTYPE SetMute(bool mute) override;
    HRESULT STDMETHODCALLTYPE GetSolo(bool* solo) override;
    HRESULT STDMETHODCALLTYPE SetSolo(bool solo) override;
    HRESULT STDMETHODCALLTYPE GetSoloInput(int64_t* audioInputId) override;
    HRESULT STDMETHODCALLTYPE SetSoloInput(int64_t audioInputId) override;
    HRESULT STDMETHODCALLTYPE GetDim(bool* dim) override;
    HRESULT STDMETHODCALLTYPE SetDim(bool dim) override;
    HRESULT STDMETHODCALLTYPE GetDimLevel(double* level) override;
    HRESULT STDMETHODCALLTYPE SetDimLevel(double level) override;
    HRESULT STDMETHODCALLTYPE ResetLevelNotificationPeaks() override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioMonitorOutputCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioMonitorOutputCallback* callback) override;

    // Takes an untyped pointer, so the compiler cannot catch a wrong atom: the caller must pick
    // the handler that matches the atom's type. The mixer has handlers of the same names, but they
    // are separate functions, as neither class derives from the other.
    void HandleAtomAudioMixerMonitorOutProperties(const void* atom);
    void HandleAtomAudioMixerLevels(const void* atom);
    bool IsValid() const { return mState.Valid() == 1; }

private:
    // A constructor has no return value, so it reports trouble through failed; the caller must
    // look at the flag before using the object.
    CVynSwitcherAudioMonitorOutput(CVynSwitcher* root, CVynSwitcherAudioMixer* mixer, bool& failed);
    // T is deduced from out, so one body can serve bool, double and int64_t getters. A template
    // without a body here can be called only from the source file that defines it.
    template <class T, class Get> HRESULT Read(T* out, Get get);
    HRESULT SendFlag(uint8_t mask, uint8_t offset, bool value);

    CVynSwitcher* const mRoot;
    CVynSwitcherAudioMixer* const mMixer;
    CallbackList<IVynSwitcherAudioMonitorOutputCallback> mSubscribers;
    vyn_audio::ObjectState mState;
    // The braces value-initialise the atom, so a plain struct starts as zeros instead of holding
    // whatever was in memory before the first update.
    TyvAtomAudioMixerMonitorOutProperties mCache{};
};

class CVynSwitcherAudioHeadphoneOutput final : public IVynSwitcherAudioHeadphoneOutput {
public:
    static CVynSwitcherAudioHeadphoneOutput* CreateInstance(CVynSwitcher* root, CVynSwitcherAudioMixer* mixer);
    ~CVynSwitcherAudioHeadphoneOutput() override = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetInputProgramOutGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetInputProgramOutGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetInputTalkbackGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetInputTalkbackGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetInputSidetoneGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetInputSidetoneGain(double gain) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioHeadphoneOutputCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioHeadphoneOutputCallback* callback) override;

    void HandleAtomAudioMixerHeadphoneOutProperties(const void* atom);
    bool IsValid() const { return mState.Valid() == 1; }

private:
    CVynSwitcherAudioHeadphoneOutput(CVynSwitcher* root, CVynSwitcherAudioMixer* mixer, bool& failed);
    HRESULT GetGainAt(size_t offset, double* gain);
    HRESULT SetGainAt(uint8_t mask, size_t offset, double gain);

    CVynSwitcher* const mRoot;
    CVynSwitcherAudioMixer* const mMixer;
    CallbackList<IVynSwitcherAudioHeadphoneOutputCallback> mSubscribers;
    vyn_audio::ObjectState mState;
    TyvAtomAudioMixerHeadphoneOutProperties mCache{};
};

// Older versions of the mixer interface: every call goes to the current object.
class CVynSwitcherAudioMixer_v6_0 final : public IVynSwitcherAudioMixer_v6_0 {
public:
    // Stores the pointer and calls nothing on it, which matters because the mixer builds this
    // adapter while its own construction is still running.
    explicit CVynSwitcherAudioMixer_v6_0(CVynSwitcherAudioMixer* target) : mTarget(target) {}
    ~CVynSwitcherAudioMixer_v6_0() override = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetProgramOutGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetProgramOutGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetProgramOutBalance(double* balance) override;
    HRESULT STDMETHODCALLTYPE SetProgramOutBalance(double balance) override;
    HRESULT STDMETHODCALLTYPE SetAllLevelNotificationsEnable(bool enable) override;
    HRESULT STDMETHODCALLTYPE ResetProgramOutLevelNotificationPeaks() override;
    HRESULT STDMETHODCALLTYPE ResetAllLevelNotificationPeaks() override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioMixerCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioMixerCallback* callback) override;
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) override;

private:
    // No reference is taken: the adapter is a member of the mixer, so it cannot outlive its
    // target, and a counted pointer back would form a cycle.
    CVynSwitcherAudioMixer* const mTarget;
};

// Adds the follow-fade-to-black pair to what v6_0 offers; the crossfade pair exists only on the
// current interface. The two adapters are unrelated types with separate vtables, so a change to a
// shared method has to be made in both.
class CVynSwitcherAudioMixer_v7_1_2 final : public IVynSwitcherAudioMixer_v7_1_2 {
public:
    explicit CVynSwitcherAudioMixer_v7_1_2(CVynSwitcherAudioMixer* target) : mTarget(target) {}
    ~CVynSwitcherAudioMixer_v7_1_2() override = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetProgramOutGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetProgramOutGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetProgramOutBalance(double* balance) override;
    HRESULT STDMETHODCALLTYPE SetProgramOutBalance(double balance) override;
    HRESULT STDMETHODCALLTYPE GetProgramOutFollowFadeToBlack(bool* follow) override;
    HRESULT STDMETHODCALLTYPE SetProgramOutFollowFadeToBlack(bool follow) override;
    HRESULT STDMETHODCALLTYPE SetAllLevelNotificationsEnable(bool enable) override;
    HRESULT STDMETHODCALLTYPE ResetProgramOutLevelNotificationPeaks() override;
    HRESULT STDMETHODCALLTYPE ResetAllLevelNotificationPeaks() override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioMixerCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioMixerCallback* callback) override;
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) override;

private:
    CVynSwitcherAudioMixer* const mTarget;
};

// Has two faces: the COM interface for clients, and VynFeature, through which atoms are routed in.
// GetUnknown casts to the COM base by name so that the caller gets the pointer to that part of the
// object, not to the VynFeature part, whose address can differ.
class CVynSwitcherAudioMixer final : public IVynSwitcherAudioMixer, public VynFeature {
public:
    // Null when the root is null, or allocation or the mutex fails (nothing escapes).
    static CVynSwitcherAudioMixer* CreateInstance(const VynFeatureArgs& args);
    ~CVynSwitcherAudioMixer() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetProgramOutGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetProgramOutGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetProgramOutBalance(double* balance) override;
    HRESULT STDMETHODCALLTYPE SetProgramOutBalance(double balance) override;
    HRESULT STDMETHODCALLTYPE GetProgramOutFollowFadeToBlack(bool* follow) override;
    HRESULT STDMETHODCALLTYPE SetProgramOutFollowFadeToBlack(bool follow) override;
    HRESULT STDMETHODCALLTYPE GetAudioFollowVideoCrossfadeTransition(bool* crossfade) override;
    HRESULT STDMETHODCALLTYPE SetAudioFollowVideoCrossfadeTransition(bool crossfade) override;
    HRESULT STDMETHODCALLTYPE SetAllLevelNotificationsEnable(bool enable) override;
    HRESULT STDMETHODCALLTYPE ResetProgramOutLevelNotificationPeaks() override;
    HRESULT STDMETHODCALLTYPE ResetAllLevelNotificationPeaks() override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherAudioMixerCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherAudioMixerCallback* callback) override;
    HRESULT STDMETHODCALLTYPE CreateIterator(REFIID iid, LPVOID* iterator) override;

    // VynFeature
    IUnknown* GetUnknown() override { return static_cast<IVynSwitcherAudioMixer*>(this); }
    bool IsValid() override;
    // code is the sole clue to the type behind atom, so the two must belong together before the
    // pointer is cast for one of the handlers below.
    void HandleRoutedAtom(uint32_t code, void* atom) override;

    void HandleAtomCapabilitiesAudioMixer(const void* atom);
    void HandleAtomAudioMixerProperties(const void* atom);
    void HandleAtomAudioMixerMasterOutProperties(const void* atom);
    void HandleAtomAudioMixerMonitorOutProperties(const void* atom);
    void HandleAtomAudioMixerHeadphoneOutProperties(const void* atom);
    void HandleAtomAudioMixerLevels(const void* atom);

    // Gives the address of a member without adding a reference; code that passes it on to a client
    // has to call AddRef first.
    IVynSwitcherAudioMixer_v6_0* Get_v6_0() { return &mV6_0; }
    IVynSwitcherAudioMixer_v7_1_2* Get_v7_1_2() { return &mV7_1_2; }

private:
    CVynSwitcherAudioMixer(const VynFeatureArgs& args, bool& failed);
    void Notify(uint32_t event);
    // The pointer is borrowed from mMonitors, which keeps ownership: do not delete it or hold it
    // past the mixer's life.
    CVynSwitcherAudioMonitorOutput* FirstMonitor();
    CVynSwitcherAudioHeadphoneOutput* FirstHeadphone();

    CallbackList<IVynSwitcherAudioMixerCallback> mSubscribers;
    vyn_audio::ObjectState mState;
    TyvAtomCapabilitiesAudioMixer mCapabilities{};
    TyvAtomAudioMixerMasterOutProperties mMasterOut{};
    uint8_t mCrossfade = 0;
    // Holding pointers keeps each output at a fixed address when the vector grows. Clients may
    // hold that address, and a lock must not be moved while in use, so the objects cannot simply
    // be stored by value.
    std::vector<std::unique_ptr<CVynSwitcherAudioMonitorOutput>> mMonitors;
    std::vector<std::unique_ptr<CVynSwitcherAudioHeadphoneOutput>> mHeadphones;
    // Members are destroyed in reverse order, so the adapters go first, then the headphone and
    // monitor outputs, and after them the mixer's state and subscriber list. Keep the outputs
    // below mState so that they do not outlive it.
    CVynSwitcherAudioMixer_v6_0 mV6_0{this};
    CVynSwitcherAudioMixer_v7_1_2 mV7_1_2{this};
};
