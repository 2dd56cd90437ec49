// The classic audio mixer of a profile ("AudioMixer"): the programme output, every audio input
// (found by its id, with its "XLR" option when it has one), the monitor outputs and the headphone
// outputs (found by their position in the mixer's lists). Inputs and outputs the target lacks are
// skipped without a report. The list nodes hold the iterators of the reading pass.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherAudioAPI.h"

namespace classicaudio {
// The mixer's mix-option codes; a table of its own, apart from the Veltrix mixer's bits.
extern const ProfilePropertyEnum::Pair kMixOptionPairs[3];
} // namespace classicaudio

class ProfileNodeAudioMixer : public ProfileNode {
public:
    explicit ProfileNodeAudioMixer(IVynSwitcher* switcher);
    ~ProfileNodeAudioMixer() override;

    // A profile's mixer read while the switcher has none (or the other kind) is named skipped.
    int32_t fromXml(const QString& path) override;
    int32_t setUp() override;

    COMPtr<IVynSwitcherAudioMixer> audioMixer() const { return m_mixer; }

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherAudioMixer> m_mixer;
};

class ProfileNodeAudioInputs : public ProfileNode {
public:
    explicit ProfileNodeAudioInputs(ProfileNodeAudioMixer* mixer);
    ~ProfileNodeAudioInputs() override;

    int32_t setUp() override;

    COMPtr<IVynSwitcherAudioInput> getNextAudioInput();
    COMPtr<IVynSwitcherAudioInput> getAudioInputById(int64_t id) const;

private:
    ProfileNodeAudioMixer* m_mixer;
    COMPtr<IVynSwitcherAudioInputIterator> m_iterator;
};

class ProfileNodeAudioInput : public ProfileNode {
public:
    explicit ProfileNodeAudioInput(ProfileNodeAudioInputs* inputs);
    ~ProfileNodeAudioInput() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherAudioInput> audioInput() const { return m_input; }

private:
    ProfileNodeAudioInputs* m_inputs;
    COMPtr<IVynSwitcherAudioInput> m_input;
    ProfilePropertyAudioInput* m_id = nullptr;
};

class ProfileNodeAudioInputXlr : public ProfileNode {
public:
    explicit ProfileNodeAudioInputXlr(ProfileNodeAudioInput* input);
    ~ProfileNodeAudioInputXlr() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;

    COMPtr<IVynSwitcherAudioInputXLR> audioInputXlr() const { return m_xlr; }

private:
    int32_t bind();

    ProfileNodeAudioInput* m_input;
    COMPtr<IVynSwitcherAudioInputXLR> m_xlr;
};

// The monitor outputs or the headphone outputs: `Output` is the object, `Iterator` its list.
template <class Iterator, class Output>
class ProfileNodeAudioOutputs : public ProfileNode {
public:
    ProfileNodeAudioOutputs(const QString& name, ProfileNodeAudioMixer* mixer, const CFUUIDBytes& iteratorId);

    int32_t setUp() override;

    // The next output of the reading pass and its position; empty at the end.
    COMPtr<Output> getNextOutput(unsigned int& index);
    // The output at this 0-based position of a fresh iterator; empty when there are fewer.
    COMPtr<Output> getOutputByIndex(unsigned int index) const;

protected:
    // Appends the output node that serves as the child template.
    virtual ProfileNode* newOutputNode() = 0;

private:
    COMPtr<Iterator> newIterator() const;

    ProfileNodeAudioMixer* m_mixer;
    CFUUIDBytes m_iteratorId;
    COMPtr<Iterator> m_iterator;
    unsigned int m_count = 0;
};

template <class Outputs, class Output>
class ProfileNodeAudioOutput : public ProfileNode {
public:
    ProfileNodeAudioOutput(const QString& name, Outputs* outputs);

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;

    COMPtr<Output> output() const { return m_output; }

protected:
    Outputs* m_outputs;
    COMPtr<Output> m_output;
    ProfilePropertyIndex* m_index = nullptr;
};

class ProfileNodeAudioMonitorOutputs
    : public ProfileNodeAudioOutputs<IVynSwitcherAudioMonitorOutputIterator, IVynSwitcherAudioMonitorOutput> {
public:
    explicit ProfileNodeAudioMonitorOutputs(ProfileNodeAudioMixer* mixer);

protected:
    ProfileNode* newOutputNode() override;
};

class ProfileNodeAudioMonitorOutput
    : public ProfileNodeAudioOutput<ProfileNodeAudioMonitorOutputs, IVynSwitcherAudioMonitorOutput> {
public:
    explicit ProfileNodeAudioMonitorOutput(ProfileNodeAudioMonitorOutputs* outputs);
    int32_t setUp() override;
    ProfileNode* create() override;
};

class ProfileNodeAudioHeadphoneOutputs
    : public ProfileNodeAudioOutputs<IVynSwitcherAudioHeadphoneOutputIterator, IVynSwitcherAudioHeadphoneOutput> {
public:
    explicit ProfileNodeAudioHeadphoneOutputs(ProfileNodeAudioMixer* mixer);

protected:
    ProfileNode* newOutputNode() override;
};

class ProfileNodeAudioHeadphoneOutput
    : public ProfileNodeAudioOutput<ProfileNodeAudioHeadphoneOutputs, IVynSwitcherAudioHeadphoneOutput> {
public:
    explicit ProfileNodeAudioHeadphoneOutput(ProfileNodeAudioHeadphoneOutputs* outputs);
    int32_t setUp() override;
    ProfileNode* create() override;
};
