/*
 * Builds the profile nodes that carry the classic audio mixer's settings to and from a switcher.
 * The mixer node's setUp() gets the mixer interface, and the list nodes below it ask that node for
 * it to create their iterators. On a read, an input or output node takes the next object from its
 * list and stores the id or position; on an apply, it uses the stored id or position to find the
 * object again. The properties hold no interface of their own: their source lambdas fetch the
 * node's current one at the moment of use. A node's fromApi() or toApi() therefore has to bind the
 * object before its properties are read or applied.
 */
#include "ProfileAudioMixer.h"
#include "ProfileIterators.h"

#include "ProfileApiProperty.h"
#include "ProfileTree.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

#include <new>

namespace classicaudio {
const ProfilePropertyEnum::Pair kMixOptionPairs[3] = {
    {VynFourCC("offf"), "Off"},
    {VynFourCC("onon"), "On"},
    {VynFourCC("afvv"), "AudioFollowVideo"},
};
} // namespace classicaudio

namespace {

// In these aliases the third argument has to be the exact parameter type of the interface's getter
// and setter, because it forms the member pointer types. The fourth is the type the base property
// stores, and the two are joined by casts. A bool true, for example, is kept as 1u and becomes
// true again when it is sent.
template <class I>
using BoolProp = ProfileApiProperty<ProfilePropertyBool, I, bool, unsigned int>;
template <class I>
using EnumProp = ProfileApiProperty<ProfilePropertyEnum, I, uint32_t, unsigned int>;
template <class I>
using FloatProp = ProfileApiProperty<ProfilePropertyFloat, I, double, double>;
template <class I>
using AudioInputProp = ProfileApiProperty<ProfilePropertyAudioInput, I, int64_t, long long>;

// "rcaToXLR": only inputs with the RCA-to-XLR option read or apply it.
class ProfilePropertyAudioInputXlrRcaToXlr : public ProfilePropertyBool {
public:
    explicit ProfilePropertyAudioInputXlrRcaToXlr(ProfileNodeAudioInputXlr* node)
        : ProfilePropertyBool(QStringLiteral("rcaToXLR")), m_node(node)
    {
    }

    // Reads in two steps, since the option may be absent: a failed query is an error, while an
    // input without the option succeeds and leaves the value unset. The base's fromApi() is not
    // called here.
    bool fromApi(const QString&) override
    {
        COMPtr<IVynSwitcherAudioInputXLR> xlr = m_node->audioInputXlr();
        bool has = false, enabled = false;
        if (!xlr || xlr->HasRCAToXLR(&has) < 0)
            return false;
        if (!has)
            return true;
        if (xlr->GetRCAToXLREnabled(&enabled) < 0)
            return false;
        return setValue(enabled ? 1u : 0u);
    }

    // Asks the target input again whether it has the option, as the profile may come from a
    // different switcher. A missing option or an unset value counts as success and sends nothing;
    // only a missing interface or a failing call returns false.
    bool toApi(const QString&) override
    {
        COMPtr<IVynSwitcherAudioInputXLR> xlr = m_node->audioInputXlr();
        bool has = false, enabled = false;
        if (!xlr || xlr->HasRCAToXLR(&has) < 0)
            return false;
        if (!has || !value(enabled))
            return true;
        return xlr->SetRCAToXLREnabled(enabled) >= 0;
    }

private:
    // Not owned. The node's XLR interface is fetched through it at each call, so a rebinding of
    // the node takes effect at once.
    ProfileNodeAudioInputXlr* m_node;
};

} // namespace

// ProfileNodeAudioMixer

ProfileNodeAudioMixer::ProfileNodeAudioMixer(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("AudioMixer"), QStringLiteral("Audio"), QStringLiteral("Audio Mixer")),
      m_switcher(switcher)
{
}

ProfileNodeAudioMixer::~ProfileNodeAudioMixer() = default;

int32_t ProfileNodeAudioMixer::fromXml(const QString&)
{
    // The mixer pointer is set by setUp(), so this result depends on setUp() having run first.
    // Without a mixer the node's name goes on the tree's skipped list and 1 is returned.
    if (m_mixer)
        return kProfileOk;
    if (tree())
        tree()->addSkipped(name());
    return 1;
}

int32_t ProfileNodeAudioMixer::setUp()
{
    using I = IVynSwitcherAudioMixer;
    // Dropped first, so that a repeated setUp() cannot keep the mixer of an earlier one. If the
    // query fails, no property or child is appended.
    m_mixer.reset();
    if (!m_mixer.queryFrom(m_switcher.get(), IID_IVynSwitcherAudioMixer))
        return 1;
    // The lambda captures the node, not the interface, so the properties see whatever m_mixer
    // holds when they run. The arguments after the setter are passed on to the base property's
    // constructor.
    auto mixer = [this] { return audioMixer(); };
    appendProperty(new FloatProp<I>(mixer, &I::GetProgramOutGain, &I::SetProgramOutGain, QStringLiteral("programOutGain"), 2u, 1u));
    appendProperty(new FloatProp<I>(mixer, &I::GetProgramOutBalance, &I::SetProgramOutBalance,
                                    QStringLiteral("programOutBalance"), 2u, 1u));
    appendProperty(new BoolProp<I>(mixer, &I::GetProgramOutFollowFadeToBlack, &I::SetProgramOutFollowFadeToBlack,
                                   QStringLiteral("programOutFollowFadeToBlack")));
    appendProperty(new BoolProp<I>(mixer, &I::GetAudioFollowVideoCrossfadeTransition,
                                   &I::SetAudioFollowVideoCrossfadeTransition,
                                   QStringLiteral("audioFollowVideoCrossfadeTransition")));
    // The children's own setUp() calls audioMixer() on this node, so m_mixer has to be filled
    // before they are set up.
    appendChild(new ProfileNodeAudioInputs(this));
    appendChild(new ProfileNodeAudioMonitorOutputs(this));
    appendChild(new ProfileNodeAudioHeadphoneOutputs(this));
    return kProfileOk;
}

// ProfileNodeAudioInputs

ProfileNodeAudioInputs::ProfileNodeAudioInputs(ProfileNodeAudioMixer* mixer)
    : ProfileNode(QStringLiteral("AudioInputs"), QString(), QString()), m_mixer(mixer)
{
}

ProfileNodeAudioInputs::~ProfileNodeAudioInputs() = default;

int32_t ProfileNodeAudioInputs::setUp()
{
    m_iterator.reset();
    COMPtr<IVynSwitcherAudioMixer> mixer = m_mixer ? m_mixer->audioMixer() : COMPtr<IVynSwitcherAudioMixer>();
    // Success needs both S_OK and a non-null iterator. Unlike a switcher without a mixer, which
    // gives 1, a mixer that yields no iterator gives kProfileFailed.
    if (!mixer || mixer->CreateIterator(IID_IVynSwitcherAudioInputIterator, m_iterator.outVoid()) != S_OK || !m_iterator) {
        m_iterator.reset();
        return kProfileFailed;
    }
    appendChildTemplate(new ProfileNodeAudioInput(this));
    return kProfileOk;
}

COMPtr<IVynSwitcherAudioInput> ProfileNodeAudioInputs::getNextAudioInput()
{
    COMPtr<IVynSwitcherAudioInput> input;
    // The comparison is with S_OK and not "< 0", because COM iterators commonly report the end
    // with S_FALSE, which is a positive code. Any other outcome clears the pointer, so callers
    // need to test only for empty.
    if (!m_iterator || m_iterator->Next(input.out()) != S_OK || !input)
        input.reset();
    return input;
}

// Looks the input up by id on the iterator made in setUp(), the same one the reading pass steps
// through. It returns empty when setUp() got no iterator or the id is not found.
COMPtr<IVynSwitcherAudioInput> ProfileNodeAudioInputs::getAudioInputById(int64_t id) const
{
    COMPtr<IVynSwitcherAudioInput> input;
    if (!m_iterator || m_iterator->GetById(id, input.out()) != S_OK || !input)
        input.reset();
    return input;
}

// ProfileNodeAudioInput

ProfileNodeAudioInput::ProfileNodeAudioInput(ProfileNodeAudioInputs* inputs)
    : ProfileNode(QStringLiteral("AudioInput"), QString(), QString()), m_inputs(inputs)
{
}

ProfileNodeAudioInput::~ProfileNodeAudioInput() = default;

int32_t ProfileNodeAudioInput::setUp()
{
    using I = IVynSwitcherAudioInput;
    // Captures the node, so these properties can be created here, before fromApi() or toApi() has
    // bound an input.
    auto input = [this] { return audioInput(); };
    m_id = new ProfilePropertyAudioInput(QStringLiteral("id"));
    appendProperty(m_id);
    // The 3u matches the length of kMixOptionPairs; a pair added to the table means changing this
    // count and the array bound in the header too.
    appendProperty(new EnumProp<I>(input, &I::GetMixOption, &I::SetMixOption, QStringLiteral("mixOption"),
                                   classicaudio::kMixOptionPairs, 3u));
    appendProperty(new FloatProp<I>(input, &I::GetGain, &I::SetGain, QStringLiteral("gain"), 2u, 1u));
    appendProperty(new FloatProp<I>(input, &I::GetBalance, &I::SetBalance, QStringLiteral("balance"), 2u, 1u));
    appendChild(new ProfileNodeAudioInputXlr(this));
    return kProfileOk;
}

ProfileNode* ProfileNodeAudioInput::create()
{
    // The new node shares the list but has no properties yet: m_id stays null until its own
    // setUp() runs. A failed allocation returns null instead of throwing.
    return new (std::nothrow) ProfileNodeAudioInput(m_inputs);
}

int32_t ProfileNodeAudioInput::fromApi(const QString&)
{
    // Each call advances the list's shared iterator by one, so calling it twice on a node would
    // skip an input. An empty result means the list has ended and gives 1.
    m_input = m_inputs ? m_inputs->getNextAudioInput() : COMPtr<IVynSwitcherAudioInput>();
    if (!m_input)
        return 1;
    int64_t id = 0;
    if (m_input->GetAudioInputId(&id) < 0)
        id = 0;
    m_id->setValue(static_cast<long long>(id));
    return kProfileOk;
}

int32_t ProfileNodeAudioInput::toApi(const QString&)
{
    // Cleared before anything can fail, so that the properties and the XLR child cannot act on an
    // input bound earlier. A missing id goes through toApiFailed(), while an id unknown to the
    // target just returns 1.
    m_input.reset();
    long long id = 0;
    if (!m_id || !m_id->value(id))
        return toApiFailed(m_id);
    m_input = m_inputs ? m_inputs->getAudioInputById(id) : COMPtr<IVynSwitcherAudioInput>();
    return m_input ? kProfileOk : 1;
}

// ProfileNodeAudioInputXlr

ProfileNodeAudioInputXlr::ProfileNodeAudioInputXlr(ProfileNodeAudioInput* input)
    : ProfileNode(QStringLiteral("XLR"), QString(), QString()), m_input(input)
{
}

ProfileNodeAudioInputXlr::~ProfileNodeAudioInputXlr() = default;

int32_t ProfileNodeAudioInputXlr::setUp()
{
    appendProperty(new ProfilePropertyAudioInputXlrRcaToXlr(this));
    return kProfileOk;
}

// Reading and applying share this step. It takes the parent's current input, so the parent has to
// be bound first; an input that does not offer the XLR interface gives 1.
int32_t ProfileNodeAudioInputXlr::bind()
{
    m_xlr.reset();
    COMPtr<IVynSwitcherAudioInput> input = m_input ? m_input->audioInput() : COMPtr<IVynSwitcherAudioInput>();
    return m_xlr.queryFrom(input.get(), IID_IVynSwitcherAudioInputXLR) ? kProfileOk : 1;
}

int32_t ProfileNodeAudioInputXlr::fromApi(const QString&)
{
    return bind();
}

int32_t ProfileNodeAudioInputXlr::toApi(const QString&)
{
    return bind();
}

// Output lists

template <class Iterator, class Output>
ProfileNodeAudioOutputs<Iterator, Output>::ProfileNodeAudioOutputs(const QString& name, ProfileNodeAudioMixer* mixer,
                                                                   const CFUUIDBytes& iteratorId)
    : ProfileNode(name, QString(), QString()), m_mixer(mixer), m_iteratorId(iteratorId)
{
}

template <class Iterator, class Output>
COMPtr<Iterator> ProfileNodeAudioOutputs<Iterator, Output>::newIterator() const
{
    COMPtr<IVynSwitcherAudioMixer> mixer = m_mixer ? m_mixer->audioMixer() : COMPtr<IVynSwitcherAudioMixer>();
    return newIteratorOf<Iterator>(mixer.get(), m_iteratorId);
}

template <class Iterator, class Output>
int32_t ProfileNodeAudioOutputs<Iterator, Output>::setUp()
{
    // The count restarts together with the iterator, which keeps the positions handed out by
    // getNextOutput() in step with it.
    m_count = 0;
    m_iterator = newIterator();
    if (!m_iterator)
        return kProfileFailed;
    appendChildTemplate(newOutputNode());
    return kProfileOk;
}

template <class Iterator, class Output>
COMPtr<Output> ProfileNodeAudioOutputs<Iterator, Output>::getNextOutput(unsigned int& index)
{
    COMPtr<Output> output;
    if (!m_iterator || m_iterator->Next(output.out()) != S_OK || !output) {
        output.reset();
        return output;
    }
    // Counts only outputs actually delivered. With two outputs the calls give positions 0 and 1,
    // and the third returns empty and leaves index untouched.
    index = m_count++;
    return output;
}

template <class Iterator, class Output>
COMPtr<Output> ProfileNodeAudioOutputs<Iterator, Output>::getOutputByIndex(unsigned int index) const
{
    // Steps through a new iterator, so the lookup always counts from the first output and does not
    // move the reading pass held in m_iterator. With two outputs, index 1 finds the second and
    // index 2 gives empty.
    return stepTo<Output>(newIterator().get(), index);
}

template <class Outputs, class Output>
ProfileNodeAudioOutput<Outputs, Output>::ProfileNodeAudioOutput(const QString& name, Outputs* outputs)
    : ProfileNode(name, QString(), QString()), m_outputs(outputs)
{
}

template <class Outputs, class Output>
int32_t ProfileNodeAudioOutput<Outputs, Output>::fromApi(const QString&)
{
    unsigned int index = 0;
    m_output = m_outputs ? m_outputs->getNextOutput(index) : COMPtr<Output>();
    if (!m_output)
        return 1;
    m_index->setValue(index);
    return kProfileOk;
}

template <class Outputs, class Output>
int32_t ProfileNodeAudioOutput<Outputs, Output>::toApi(const QString&)
{
    // As with the inputs, the old output is released first, so a missing index or a position
    // beyond the target's list leaves nothing bound.
    m_output.reset();
    unsigned int index = 0;
    if (!m_index || !m_index->value(index))
        return toApiFailed(m_index);
    m_output = m_outputs ? m_outputs->getOutputByIndex(index) : COMPtr<Output>();
    return m_output ? kProfileOk : 1;
}

// Monitor outputs

ProfileNodeAudioMonitorOutputs::ProfileNodeAudioMonitorOutputs(ProfileNodeAudioMixer* mixer)
    : ProfileNodeAudioOutputs(QStringLiteral("AudioMonitorOutputs"), mixer, IID_IVynSwitcherAudioMonitorOutputIterator)
{
}

ProfileNode* ProfileNodeAudioMonitorOutputs::newOutputNode()
{
    return new ProfileNodeAudioMonitorOutput(this);
}

ProfileNodeAudioMonitorOutput::ProfileNodeAudioMonitorOutput(ProfileNodeAudioMonitorOutputs* outputs)
    : ProfileNodeAudioOutput(QStringLiteral("AudioMonitorOutput"), outputs)
{
}

int32_t ProfileNodeAudioMonitorOutput::setUp()
{
    using I = IVynSwitcherAudioMonitorOutput;
    auto out = [this] { return output(); };
    // The base template's fromApi() and toApi() store and look up the position through m_index,
    // which is null until this line, so setUp() has to run before either.
    m_index = new ProfilePropertyIndex(this, QString());
    appendProperty(m_index);
    appendProperty(new FloatProp<I>(out, &I::GetGain, &I::SetGain, QStringLiteral("gain"), 2u, 1u));
    appendProperty(new BoolProp<I>(out, &I::GetMute, &I::SetMute, QStringLiteral("mute")));
    appendProperty(new BoolProp<I>(out, &I::GetSolo, &I::SetSolo, QStringLiteral("solo")));
    // The solo input is stored as an audio input id, in the same property type as an input's own
    // "id".
    appendProperty(new AudioInputProp<I>(out, &I::GetSoloInput, &I::SetSoloInput, QStringLiteral("soloInput")));
    appendProperty(new BoolProp<I>(out, &I::GetDim, &I::SetDim, QStringLiteral("dim")));
    appendProperty(new FloatProp<I>(out, &I::GetDimLevel, &I::SetDimLevel, QStringLiteral("dimLevel"), 2u, 100u));
    return kProfileOk;
}

ProfileNode* ProfileNodeAudioMonitorOutput::create()
{
    return new (std::nothrow) ProfileNodeAudioMonitorOutput(m_outputs);
}

// Headphone outputs

ProfileNodeAudioHeadphoneOutputs::ProfileNodeAudioHeadphoneOutputs(ProfileNodeAudioMixer* mixer)
    : ProfileNodeAudioOutputs(QStringLiteral("AudioHeadphoneOutputs"), mixer, IID_IVynSwitcherAudioHeadphoneOutputIterator)
{
}

ProfileNode* ProfileNodeAudioHeadphoneOutputs::newOutputNode()
{
    return new ProfileNodeAudioHeadphoneOutput(this);
}

ProfileNodeAudioHeadphoneOutput::ProfileNodeAudioHeadphoneOutput(ProfileNodeAudioHeadphoneOutputs* outputs)
    : ProfileNodeAudioOutput(QStringLiteral("AudioHeadphoneOutput"), outputs)
{
}

int32_t ProfileNodeAudioHeadphoneOutput::setUp()
{
    using I = IVynSwitcherAudioHeadphoneOutput;
    auto out = [this] { return output(); };
    // Fills the base's m_index, as the monitor output does; the gains below then reach the output
    // through the lambda once it is bound.
    m_index = new ProfilePropertyIndex(this, QString());
    appendProperty(m_index);
    appendProperty(new FloatProp<I>(out, &I::GetGain, &I::SetGain, QStringLiteral("gain"), 2u, 1u));
    appendProperty(new FloatProp<I>(out, &I::GetInputProgramOutGain, &I::SetInputProgramOutGain,
                                    QStringLiteral("inputProgramOutGain"), 2u, 1u));
    appendProperty(new FloatProp<I>(out, &I::GetInputTalkbackGain, &I::SetInputTalkbackGain,
                                    QStringLiteral("inputTalkbackGain"), 2u, 1u));
    appendProperty(new FloatProp<I>(out, &I::GetInputSidetoneGain, &I::SetInputSidetoneGain,
                                    QStringLiteral("inputSidetoneGain"), 2u, 1u));
    return kProfileOk;
}

ProfileNode* ProfileNodeAudioHeadphoneOutput::create()
{
    return new (std::nothrow) ProfileNodeAudioHeadphoneOutput(m_outputs);
}

// The template members are defined in this source file and only declared in the header, so these
// lines generate them for other users of the header. A further kind of output needs its own pair
// of instantiations here.
template class ProfileNodeAudioOutputs<IVynSwitcherAudioMonitorOutputIterator, IVynSwitcherAudioMonitorOutput>;
template class ProfileNodeAudioOutputs<IVynSwitcherAudioHeadphoneOutputIterator, IVynSwitcherAudioHeadphoneOutput>;
template class ProfileNodeAudioOutput<ProfileNodeAudioMonitorOutputs, IVynSwitcherAudioMonitorOutput>;
template class ProfileNodeAudioOutput<ProfileNodeAudioHeadphoneOutputs, IVynSwitcherAudioHeadphoneOutput>;
