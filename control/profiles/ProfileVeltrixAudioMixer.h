// The Veltrix audio mixer of a profile ("VeltrixAudioMixer"): the master output with its
// equaliser and dynamics, the inputs (by id) with their configuration, analog level and sources
// (by id within their input, each with its equaliser and dynamics: expander, compressor, limiter),
// and the headphone outputs (by position) with their solo input. An input's configuration is set
// and awaited before its sources are applied, which are then looked up in the input's new list.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherAudioAPI.h"

#include <QSemaphore>

#include <atomic>

namespace veltrixaudio {
extern const ProfilePropertyEnum::Pair kInputConfigurationPairs[3];
// The mixer's mix-option bits; a table of its own, apart from the classic mixer's codes.
extern const ProfilePropertyEnum::Pair kMixOptionPairs[3];
extern const ProfilePropertyEnum::Pair kAnalogInputLevelPairs[4];
extern const ProfilePropertyEnum::Pair kBandShapePairs[6];
extern const ProfilePropertyEnum::Pair kFrequencyRangePairs[4];
} // namespace veltrixaudio

// Sets an input's configuration and waits, at most kTimeoutMs, until the input reports it. The
// callback is registered before the set, so an early report is counted; a disconnect of the
// switcher ends the wait at once. Reference counted: the library holds its own reference while
// the callback is registered, so a late report reaches a live object.
class VeltrixAudioInputConfigurationWait : public IVynSwitcherVeltrixAudioInputCallback, public IVynSwitcherCallback {
public:
    static constexpr unsigned int kTimeoutMs = 500;

    VeltrixAudioInputConfigurationWait(IVynSwitcherVeltrixAudioInput* input, uint32_t configuration,
                                       IVynSwitcher* switcher);

    // True when the input has the configuration at the end.
    bool wait();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override;
    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType, uint32_t coreVideoMode) override;

private:
    ~VeltrixAudioInputConfigurationWait() override = default;

    IVynSwitcherVeltrixAudioInput* m_input; // kept alive by the caller during wait()
    uint32_t m_configuration;
    std::atomic<int> m_refs{1};
    unsigned int m_timeoutMs = kTimeoutMs;
    QSemaphore m_semaphore;
    IVynSwitcher* m_switcher; // may be null; kept alive by the caller
    std::atomic<bool> m_disconnected{false};
};

class ProfileNodeVeltrixAudioMixer : public ProfileNode {
public:
    explicit ProfileNodeVeltrixAudioMixer(IVynSwitcher* switcher);
    ~ProfileNodeVeltrixAudioMixer() override;

    // A profile's mixer read while the switcher has none (or the other kind) is named skipped.
    int32_t fromXml(const QString& path) override;
    int32_t setUp() override;

    COMPtr<IVynSwitcherVeltrixAudioMixer> audioMixer() const { return m_mixer; }
    IVynSwitcher* switcher() const { return m_switcher.get(); }

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherVeltrixAudioMixer> m_mixer;
};

class ProfileNodeVeltrixAudioInputs : public ProfileNode {
public:
    explicit ProfileNodeVeltrixAudioInputs(ProfileNodeVeltrixAudioMixer* mixer);
    ~ProfileNodeVeltrixAudioInputs() override;

    int32_t setUp() override;

    COMPtr<IVynSwitcherVeltrixAudioInput> getNextAudioInput();
    COMPtr<IVynSwitcherVeltrixAudioInput> getAudioInputById(int64_t id) const;
    ProfileNodeVeltrixAudioMixer* mixer() const { return m_mixer; }

private:
    ProfileNodeVeltrixAudioMixer* m_mixer;
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> m_iterator;
};

class ProfileNodeVeltrixAudioInput : public ProfileNode {
public:
    explicit ProfileNodeVeltrixAudioInput(ProfileNodeVeltrixAudioInputs* inputs);
    ~ProfileNodeVeltrixAudioInput() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherVeltrixAudioInput> audioInput() const { return m_input; }
    COMPtr<IVynSwitcherVeltrixAudioSource> getNextAudioSource();
    COMPtr<IVynSwitcherVeltrixAudioSource> getAudioSourceById(int64_t id) const;
    // Makes the source iterator anew from the input; false when that fails.
    bool updateSourceIterator();
    IVynSwitcher* switcher() const;

private:
    ProfileNodeVeltrixAudioInputs* m_inputs;
    ProfilePropertyAudioInput* m_id = nullptr;
    COMPtr<IVynSwitcherVeltrixAudioInput> m_input;
    COMPtr<IVynSwitcherVeltrixAudioSourceIterator> m_sources;
};

class ProfileNodeVeltrixAudioSource : public ProfileNode {
public:
    explicit ProfileNodeVeltrixAudioSource(ProfileNodeVeltrixAudioInput* input);
    ~ProfileNodeVeltrixAudioSource() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherVeltrixAudioSource> audioSource() const { return m_source; }

private:
    ProfileNodeVeltrixAudioInput* m_input;
    COMPtr<IVynSwitcherVeltrixAudioSource> m_source;
    ProfilePropertyAudioInput* m_id = nullptr;
};

// "XLR" (never written, applied when read) and "Analog": the input's analog part.
class ProfileNodeVeltrixAnalogPart : public ProfileNode {
public:
    ProfileNodeVeltrixAnalogPart(const QString& name, ProfileNodeVeltrixAudioInput* input);
    ~ProfileNodeVeltrixAnalogPart() override;

    COMPtr<IVynSwitcherVeltrixAnalogAudioInput> analogAudioInput() const { return m_analog; }

protected:
    // Asks the input for its analog part anew: 0, or 1 when it has none.
    int32_t bind();

    ProfileNodeVeltrixAudioInput* m_input;
    COMPtr<IVynSwitcherVeltrixAnalogAudioInput> m_analog;
};

class ProfileNodeVeltrixAudioInputXlr : public ProfileNodeVeltrixAnalogPart {
public:
    explicit ProfileNodeVeltrixAudioInputXlr(ProfileNodeVeltrixAudioInput* input);
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
};

class ProfileNodeVeltrixAnalogAudioInput : public ProfileNodeVeltrixAnalogPart {
public:
    explicit ProfileNodeVeltrixAnalogAudioInput(ProfileNodeVeltrixAudioInput* input);
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
};

// Equalisers and dynamics: of the master output under the mixer, of a source under a source.
class ProfileNodeVeltrixAudioEqualiser : public ProfileNode {
public:
    ProfileNodeVeltrixAudioEqualiser(ProfileNode* parent, const QString& name);
    ~ProfileNodeVeltrixAudioEqualiser() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;

    bool isMyParentMixer() const { return m_mixer != nullptr; }
    int32_t obtainApiInterfaces();
    COMPtr<IVynSwitcherVeltrixAudioEqualizerBand> getNextEqualiserBand(unsigned int& index);
    COMPtr<IVynSwitcherVeltrixAudioEqualizerBand> getEqualiserBandByIndex(unsigned int index) const;
    COMPtr<IVynSwitcherVeltrixAudioEqualizer> equaliser() const { return m_equaliser; }

private:
    ProfileNodeVeltrixAudioMixer* m_mixer;
    ProfileNodeVeltrixAudioSource* m_source;
    COMPtr<IVynSwitcherVeltrixAudioEqualizer> m_equaliser;
    COMPtr<IVynSwitcherVeltrixAudioEqualizerBandIterator> m_bands;
    unsigned int m_count = 0;
};

class ProfileNodeVeltrixAudioEqualiserBand : public ProfileNode {
public:
    explicit ProfileNodeVeltrixAudioEqualiserBand(ProfileNodeVeltrixAudioEqualiser* equaliser);
    ~ProfileNodeVeltrixAudioEqualiserBand() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherVeltrixAudioEqualizerBand> equaliserBand() const { return m_band; }

private:
    ProfileNodeVeltrixAudioEqualiser* m_equaliser;
    COMPtr<IVynSwitcherVeltrixAudioEqualizerBand> m_band;
    ProfilePropertyIndex* m_index = nullptr;
};

class ProfileNodeVeltrixAudioDynamicsProcessor : public ProfileNode {
public:
    ProfileNodeVeltrixAudioDynamicsProcessor(ProfileNode* parent, const QString& name);
    ~ProfileNodeVeltrixAudioDynamicsProcessor() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;

    bool isMyParentMixer() const { return m_mixer != nullptr; }
    int32_t obtainApiInterfaces();
    COMPtr<IVynSwitcherVeltrixAudioDynamicsProcessor> dynamicsProcessor() const { return m_processor; }

private:
    ProfileNodeVeltrixAudioMixer* m_mixer;
    ProfileNodeVeltrixAudioSource* m_source;
    COMPtr<IVynSwitcherVeltrixAudioDynamicsProcessor> m_processor;
};

// The expander, compressor or limiter of a dynamics processor (`I`), asked for by `iid`.
template <class I>
class ProfileNodeVeltrixAudioProcessorPart : public ProfileNode {
public:
    ProfileNodeVeltrixAudioProcessorPart(ProfileNodeVeltrixAudioDynamicsProcessor* dynamics, const QString& name,
                                         const CFUUIDBytes& iid);

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;

    int32_t obtainApiInterfaces();
    COMPtr<I> part() const { return m_part; }

private:
    ProfileNodeVeltrixAudioDynamicsProcessor* m_dynamics;
    CFUUIDBytes m_iid;
    COMPtr<I> m_part;
};

class ProfileNodeVeltrixAudioExpander : public ProfileNodeVeltrixAudioProcessorPart<IVynSwitcherVeltrixAudioExpander> {
public:
    ProfileNodeVeltrixAudioExpander(ProfileNodeVeltrixAudioDynamicsProcessor* dynamics, const QString& name);
    int32_t setUp() override;
};

class ProfileNodeVeltrixAudioCompressor
    : public ProfileNodeVeltrixAudioProcessorPart<IVynSwitcherVeltrixAudioCompressor> {
public:
    ProfileNodeVeltrixAudioCompressor(ProfileNodeVeltrixAudioDynamicsProcessor* dynamics, const QString& name);
    int32_t setUp() override;
};

class ProfileNodeVeltrixAudioLimiter : public ProfileNodeVeltrixAudioProcessorPart<IVynSwitcherVeltrixAudioLimiter> {
public:
    ProfileNodeVeltrixAudioLimiter(ProfileNodeVeltrixAudioDynamicsProcessor* dynamics, const QString& name);
    int32_t setUp() override;
};

// Headphone outputs.

class ProfileNodeVeltrixAudioHeadphoneOutputs : public ProfileNode {
public:
    explicit ProfileNodeVeltrixAudioHeadphoneOutputs(ProfileNodeVeltrixAudioMixer* mixer);
    ~ProfileNodeVeltrixAudioHeadphoneOutputs() override;

    int32_t setUp() override;

    COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput> getNextAudioHeadphoneOutput(unsigned int& index);
    COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput> getAudioHeadphoneOutputByIndex(unsigned int index) const;

private:
    COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutputIterator> newIterator() const;

    ProfileNodeVeltrixAudioMixer* m_mixer;
    COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutputIterator> m_iterator;
    unsigned int m_count = 0;
};

class ProfileNodeVeltrixAudioHeadphoneOutput : public ProfileNode {
public:
    explicit ProfileNodeVeltrixAudioHeadphoneOutput(ProfileNodeVeltrixAudioHeadphoneOutputs* outputs);
    ~ProfileNodeVeltrixAudioHeadphoneOutput() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput> headphoneOutput() const { return m_output; }
    // True and the output's solo interface when the output supports solo.
    bool getSoloAPI(COMPtr<IVynSwitcherVeltrixAudioSolo>& solo) const;

private:
    ProfileNodeVeltrixAudioHeadphoneOutputs* m_outputs;
    ProfilePropertyIndex* m_index = nullptr;
    COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput> m_output;
};

class ProfileNodeVeltrixAudioSoloInput : public ProfileNode {
public:
    explicit ProfileNodeVeltrixAudioSoloInput(ProfileNode* parent);

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    bool getSoloAPI(COMPtr<IVynSwitcherVeltrixAudioSolo>& solo) const;
    bool getAudioInput(int64_t& id) const;

private:
    ProfileNodeVeltrixAudioHeadphoneOutput* m_output;
    ProfilePropertyAudioInput* m_id = nullptr;
};
