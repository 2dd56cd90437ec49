// One source of a Veltrix input: a mono or stereo signal path with delay, gains, stereo
// simulation, pan, fader and mix option, and its own equaliser and dynamics. Sources come and go
// while connected and count their own references; a deactivated source keeps answering its
// getters from the last state but sends nothing any more.
#pragma once

#include "CVynSwitcherVeltrixAudioDynamics.h"
#include "CVynSwitcherVeltrixAudioEqualiser.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

class CVynSwitcherVeltrixAudioSource final : public IVynSwitcherVeltrixAudioSource {
public:
    using RangeTable = std::map<uint32_t, VeltrixAudioUtil::EqualiserBandFreqRangeCap>;

    // Null when the root is null or allocation or the mutex fails. Count 1 (the caller's).
    static CVynSwitcherVeltrixAudioSource* CreateInstance(CVynSwitcher* root, int64_t inputId, int64_t sourceId);
    CVynSwitcherVeltrixAudioSource(CVynSwitcher* root, int64_t inputId, int64_t sourceId, bool& failed);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE IsActive(bool* active) override;
    HRESULT STDMETHODCALLTYPE GetSourceType(uint32_t* type) override;
    HRESULT STDMETHODCALLTYPE GetMaxDelayFrames(uint16_t* frames) override;
    HRESULT STDMETHODCALLTYPE GetDelayFrames(uint16_t* frames) override;
    HRESULT STDMETHODCALLTYPE SetDelayFrames(uint16_t frames) override;
    HRESULT STDMETHODCALLTYPE GetInputGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetInputGain(double gain) override;
    HRESULT STDMETHODCALLTYPE HasStereoSimulation(bool* has) override;
    HRESULT STDMETHODCALLTYPE GetStereoSimulationIntensity(double* intensity) override;
    HRESULT STDMETHODCALLTYPE SetStereoSimulationIntensity(double intensity) override;
    HRESULT STDMETHODCALLTYPE GetEffect(REFIID iid, LPVOID* effect) override;
    HRESULT STDMETHODCALLTYPE GetPan(double* pan) override;
    HRESULT STDMETHODCALLTYPE SetPan(double pan) override;
    HRESULT STDMETHODCALLTYPE GetFaderGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetFaderGain(double gain) override;
    HRESULT STDMETHODCALLTYPE GetSupportedMixOptions(uint32_t* mixOptions) override;
    HRESULT STDMETHODCALLTYPE GetMixOption(uint32_t* mixOption) override;
    HRESULT STDMETHODCALLTYPE SetMixOption(uint32_t mixOption) override;
    HRESULT STDMETHODCALLTYPE IsMixedIn(bool* mixedIn) override;
    HRESULT STDMETHODCALLTYPE ResetOutputPeakLevels() override;
    HRESULT STDMETHODCALLTYPE GetId(int64_t* sourceId) override;
    HRESULT STDMETHODCALLTYPE AddCallback(IVynSwitcherVeltrixAudioSourceCallback* callback) override;
    HRESULT STDMETHODCALLTYPE RemoveCallback(IVynSwitcherVeltrixAudioSourceCallback* callback) override;

    // Called by the owning input, on the dispatch thread.
    void HandleAtomVeltrixAudioMixerInputSourceProperties(const void* atom);
    void HandleAtomVeltrixAudioMixerInputSourceDeactivated(const void* atom);
    void HandleAtomVeltrixAudioMixerSourceTally(const void* entry);
    void HandleAtomVeltrixAudioMixerInputSourceLevels(const void* atom);
    void HandleAtomVeltrixAudioMixerInputSourceEqualiserBandProperties(const void* atom);
    void HandleAtomVeltrixAudioMixerInputSourceExpanderProperties(const void* atom);
    void HandleAtomVeltrixAudioMixerInputSourceCompressorProperties(const void* atom);
    void HandleAtomVeltrixAudioMixerInputSourceLimiterProperties(const void* atom);
    // The input is going away with its root: inactive without a notification, once every send in
    // flight has finished with the root.
    void DeactivateSilently();

    bool IsValid();
    int64_t SourceId() const { return mSourceId; }
    const RangeTable& GetCapsEqualiserBandFreqRange() const { return mRanges; }
    // Sends through the root while active (with a root reference held across the send); E_FAIL
    // once deactivated.
    HRESULT DoQuickSendAtomIfActive(const void* wireAtom);

private:
    template <class T, class... Args> friend T* vyn_veltrix::Create(Args&&... args);
    ~CVynSwitcherVeltrixAudioSource() override;
    HRESULT SetField(uint16_t bit, vyn_veltrix::WireValue value);

    std::atomic<int32_t> mRefs{1};
    const int64_t mInputId;
    const int64_t mSourceId;
    vyn_veltrix::Core<IVynSwitcherVeltrixAudioSourceCallback, TyvAtomVeltrixAudioMixerInputSourceProperties::kFixedSize>
        mCore;
    RangeTable mRanges;
    std::unique_ptr<CVynSwitcherVeltrixAudioSourceEqualiser> mEqualiser;
    std::unique_ptr<CVynSwitcherVeltrixAudioSourceDynamicsProcessor> mDynamics;
    uint8_t mMixedIn = 0; // under the core mutex

    // The root while active, and the sends in flight through it.
    std::mutex mSendMutex;
    std::condition_variable mSendsDone;
    CVynSwitcher* mRoot;
    bool mActive = true;
    int mSending = 0;
};
