/*
 * Carries a switcher's audio mixer settings between the live device and a profile, as a tree of
 * nodes for the mixer, its inputs and their sources, equalisers, dynamics and headphone outputs. A
 * node's setUp registers properties and children, and the properties ask their node for its
 * interface each time they run, so a node must be bound before its properties and children are
 * used. Reading takes list entries in turn from an iterator held by the parent, while writing
 * finds them again by stored id or index. Changing an input's configuration waits for the device,
 * because the input's sources are listed again afterwards. Nodes report kProfileOk,
 * kProfileFailed, or 1 when there is nothing to bind.
 */
#include "ProfileVeltrixAudioMixer.h"
#include "ProfileIterators.h"

#include "ProfileApiProperty.h"
#include "ProfileTree.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

#include <new>

namespace veltrixaudio {
// The numbers are the values exchanged with the switcher and the strings are their names. Each
// value is a single bit, so wait() can test the wanted one against a mask of supported
// configurations. The length of the table is passed separately where it is used, so a new row
// needs that count raised as well.
const ProfilePropertyEnum::Pair kInputConfigurationPairs[3] = {{1, "Mono"}, {2, "Stereo"}, {4, "DualMono"}};
// Single bits again: MixOptionProperty::toApi ANDs the chosen value with the mask from
// GetSupportedMixOptions.
const ProfilePropertyEnum::Pair kMixOptionPairs[3] = {{1, "Off"}, {2, "On"}, {4, "AudioFollowVideo"}};
// The values 1, 2 and 4 also serve as bits of the mask from GetSupportedInputLevels, which both
// AnalogLevelProperty and RcaToXlrProperty examine.
const ProfilePropertyEnum::Pair kAnalogInputLevelPairs[4] = {
    {1, "Microphone"}, {2, "ConsumerLine"}, {4, "ProLine"}, {9999, "MicrophoneNoPower"}};
// Used by the equaliser band's setUp, which passes the length 6 by hand, as it passes 4 for the
// frequency ranges below.
const ProfilePropertyEnum::Pair kBandShapePairs[6] = {{1, "LowShelf"}, {2, "LowPass"},   {4, "BandPass"},
                                                      {8, "Notch"},    {16, "HighPass"}, {32, "HighShelf"}};
const ProfilePropertyEnum::Pair kFrequencyRangePairs[4] = {{1, "Low"}, {2, "MidLow"}, {4, "MidHigh"}, {8, "High"}};
} // namespace veltrixaudio

using namespace veltrixaudio;

namespace {

// These aliases fix the property base, the type the interface's getter and setter use, and the
// type the property stores. An accessor pair has to match the alias: a bool getter goes with
// BoolProp, a uint32_t one with EnumProp or U32Prop, a double one with FloatProp.
template <class I>
using BoolProp = ProfileApiProperty<ProfilePropertyBool, I, bool, unsigned int>;
template <class I>
using EnumProp = ProfileApiProperty<ProfilePropertyEnum, I, uint32_t, unsigned int>;
template <class I>
using U32Prop = ProfileApiProperty<ProfilePropertyU32, I, uint32_t, unsigned int>;
template <class I>
using FloatProp = ProfileApiProperty<ProfilePropertyFloat, I, double, double>;

// Event codes that the two Notify overloads of the configuration wait compare against: the first
// arrives through the input's callback, the second through the switcher's.
constexpr uint32_t kConfigurationChanged = VynFourCC("cfgC");
constexpr uint32_t kDisconnected = VynFourCC("sedi");
// ConsumerLine and ProLine together, which makes the mask 6. RcaToXlrProperty compares it for
// equality, so an input that also offers Microphone (mask 7) does not match.
constexpr uint32_t kLineLevels = 2 | 4;

// Subtracting 1 flips the lowest set bit and the zeros below it, so the AND is zero when no other
// bit is set. With 4 it is 4 & 3 = 0, true; with 6 it is 6 & 5 = 4, false. Zero also gives true,
// so an empty mask counts as offering no choice.
bool oneBitAtMost(uint32_t bits)
{
    return (bits & (bits - 1)) == 0;
}

// "configuration": set through the wait, after which the input's sources are listed anew.
class ConfigurationProperty : public ProfilePropertyEnum {
public:
    explicit ConfigurationProperty(ProfileNodeVeltrixAudioInput* node)
        : ProfilePropertyEnum(QStringLiteral("configuration"), kInputConfigurationPairs, 3), m_node(node)
    {
    }

    bool fromApi(const QString&) override
    {
        // The interface is fetched anew on each call because the node replaces its pointer for
        // every input it reads or writes; a pointer kept in the property would go stale.
        COMPtr<IVynSwitcherVeltrixAudioInput> input = m_node->audioInput();
        uint32_t configuration = 0;
        if (!input || input->GetConfiguration(&configuration) < 0)
            return false;
        return setValue(static_cast<unsigned int>(configuration));
    }

    bool toApi(const QString&) override
    {
        // With no configuration stored there is nothing to send, which is a success and leaves the
        // input and its source list as they are.
        unsigned int configuration = 0;
        if (!value(configuration))
            return true;
        COMPtr<IVynSwitcherVeltrixAudioInput> input = m_node->audioInput();
        if (!input)
            return false;
        // The wait object is reference counted and handed out as a callback, so it lives on the
        // heap and is given up with Release, which deletes it when the count reaches zero. It must
        // not be put on the stack or deleted directly.
        auto* wait = new VeltrixAudioInputConfigurationWait(input.get(), configuration, m_node->switcher());
        const bool reached = wait->wait();
        wait->Release();
        if (!reached)
            return false;
        // The iterator made when the node was bound lists the sources of the earlier
        // configuration. It is replaced only once the new configuration has been confirmed, so
        // that the AudioSource children look up their ids in the new list. The same happens when
        // the input already had the wanted configuration, since wait() then succeeds at once.
        return m_node->updateSourceIterator();
    }

private:
    ProfileNodeVeltrixAudioInput* m_node;
};

// "delayFrames": only sources that can be delayed carry it.
class DelayFramesProperty : public ProfilePropertyU32 {
public:
    explicit DelayFramesProperty(ProfileNodeVeltrixAudioSource* node)
        : ProfilePropertyU32(QStringLiteral("delayFrames")), m_node(node)
    {
    }

    bool fromApi(const QString&) override
    {
        COMPtr<IVynSwitcherVeltrixAudioSource> source = m_node->audioSource();
        uint16_t maximum = 0, frames = 0;
        if (!source || source->GetMaxDelayFrames(&maximum) != S_OK)
            return false;
        // A maximum of 0 means the source cannot be delayed. The property stays unset and still
        // reports success, so reading the source goes on without a delayFrames value.
        if (maximum == 0)
            return true;
        if (source->GetDelayFrames(&frames) != S_OK)
            return false;
        return setValue(static_cast<unsigned int>(frames));
    }

    bool toApi(const QString&) override
    {
        unsigned int frames = 0;
        if (!value(frames))
            return true;
        COMPtr<IVynSwitcherVeltrixAudioSource> source = m_node->audioSource();
        // The setter takes 16 bits and the mask keeps the low 16 of the stored value, so only 0 to
        // 65535 reach the switcher unchanged. A negative result is a failure; other success codes
        // than S_OK are accepted here, unlike in fromApi.
        return source && source->SetDelayFrames(static_cast<uint16_t>(frames & 0xFFFFu)) >= 0;
    }

private:
    ProfileNodeVeltrixAudioSource* m_node;
};

// "stereoSimulationIntensity": read only from sources with stereo simulation.
using SourceFloatProp = FloatProp<IVynSwitcherVeltrixAudioSource>;

// Adds a capability check in front of the ordinary float property. Only reading is overridden;
// writing goes through the base with the getter and setter given in the constructor.
class StereoSimulationProperty : public SourceFloatProp {
public:
    explicit StereoSimulationProperty(ProfileNodeVeltrixAudioSource* node)
        : SourceFloatProp([node] { return node->audioSource(); }, &IVynSwitcherVeltrixAudioSource::GetStereoSimulationIntensity,
                    &IVynSwitcherVeltrixAudioSource::SetStereoSimulationIntensity,
                    QStringLiteral("stereoSimulationIntensity"), 2u, 1u),
          m_node(node)
    {
    }

    bool fromApi(const QString& path) override
    {
        COMPtr<IVynSwitcherVeltrixAudioSource> source = m_node->audioSource();
        bool has = false;
        if (!source || source->HasStereoSimulation(&has) != S_OK)
            return false;
        // Without stereo simulation the intensity is not asked for, and the property stays unset
        // without counting as a failure.
        if (!has)
            return true;
        return SourceFloatProp::fromApi(path);
    }

private:
    ProfileNodeVeltrixAudioSource* m_node;
};

// "level" of the analog part: only inputs with a choice of levels carry it.
class AnalogLevelProperty : public ProfilePropertyEnum {
public:
    explicit AnalogLevelProperty(ProfileNodeVeltrixAnalogPart* node)
        : ProfilePropertyEnum(QStringLiteral("level"), kAnalogInputLevelPairs, 4), m_node(node)
    {
    }

    bool fromApi(const QString&) override
    {
        COMPtr<IVynSwitcherVeltrixAnalogAudioInput> analog = m_node->analogAudioInput();
        uint32_t supported = 0, level = 0;
        if (!analog || analog->GetSupportedInputLevels(&supported) < 0)
            return false;
        // An input with one level or none leaves nothing to choose, so the level is not recorded.
        // A mask of 6 (ConsumerLine and ProLine) goes on to read the current level; a mask of 4
        // stops here with success.
        if (oneBitAtMost(supported))
            return true;
        if (analog->GetInputLevel(&level) < 0)
            return false;
        return setValue(static_cast<unsigned int>(level));
    }

    bool toApi(const QString&) override
    {
        COMPtr<IVynSwitcherVeltrixAnalogAudioInput> analog = m_node->analogAudioInput();
        uint32_t supported = 0;
        if (!analog || analog->GetSupportedInputLevels(&supported) < 0)
            return false;
        unsigned int level = 0;
        if (!value(level))
            return false;
        // A level this input does not offer is passed over and still counts as success, where
        // MixOptionProperty reports failure for the like case. For example, Microphone (1) on an
        // input with mask 6 gives 1 & 6 = 0, and nothing is sent.
        if ((level & supported) == 0)
            return true;
        return analog->SetInputLevel(level) >= 0;
    }

private:
    ProfileNodeVeltrixAnalogPart* m_node;
};

// "rcaToXLR": never read; applied as a line level on inputs that offer exactly the two.
class RcaToXlrProperty : public ProfilePropertyBool {
public:
    explicit RcaToXlrProperty(ProfileNodeVeltrixAnalogPart* node)
        : ProfilePropertyBool(QStringLiteral("rcaToXLR")), m_node(node)
    {
    }

    // Success without a value: the level itself is read by AnalogLevelProperty, and this property
    // has an effect only when a profile is applied.
    bool fromApi(const QString&) override { return true; }

    bool toApi(const QString&) override
    {
        COMPtr<IVynSwitcherVeltrixAnalogAudioInput> analog = m_node->analogAudioInput();
        uint32_t supported = 0;
        if (!analog || analog->GetSupportedInputLevels(&supported) < 0)
            return false;
        // The test is for equality and not for the presence of bits, so inputs with a microphone
        // level, or with just one line level, are left alone and count as success.
        if (supported != kLineLevels)
            return true;
        bool consumer = false;
        if (!value(consumer))
            return false;
        // True selects ConsumerLine (2) and false ProLine (4). AnalogLevelProperty ends in the
        // same SetInputLevel of the same input, so when a profile holds both, the one applied
        // later decides the level.
        return analog->SetInputLevel(consumer ? 2u : 4u) >= 0;
    }

    using ProfilePropertyBool::value;

private:
    ProfileNodeVeltrixAnalogPart* m_node;
};

// "mixOption" of a source: an option the source does not offer (On for a media player) is not
// sent, and fails the property, since the switcher would refuse it without a word.
class MixOptionProperty : public ProfileApiProperty<ProfilePropertyEnum, IVynSwitcherVeltrixAudioSource, uint32_t,
                                                    unsigned int> {
public:
    explicit MixOptionProperty(ProfileNodeVeltrixAudioSource* node)
        : ProfileApiProperty([node] { return node->audioSource(); }, &IVynSwitcherVeltrixAudioSource::GetMixOption,
                             &IVynSwitcherVeltrixAudioSource::SetMixOption, QStringLiteral("mixOption"),
                             kMixOptionPairs, 3u),
          m_node(node)
    {
    }

    bool toApi(const QString& path) override
    {
        COMPtr<IVynSwitcherVeltrixAudioSource> source = m_node->audioSource();
        uint32_t supported = 0;
        unsigned int option = 0;
        // The conditions run from left to right and each needs the one before it: the mask is
        // asked for only when there is a source and a stored option. With On (2) against a mask of
        // 5 (Off and AudioFollowVideo), 2 & 5 is 0 and the property fails. If the mask cannot be
        // read, the check is dropped and the base sends the option as it is.
        if (source && isSet() && value(option) && source->GetSupportedMixOptions(&supported) >= 0 &&
            (option & supported) == 0)
            return false;
        return ProfileApiProperty::toApi(path);
    }

private:
    ProfileNodeVeltrixAudioSource* m_node;
};

// "Solo" of a headphone output, through its solo interface.
class SoloProperty : public ProfilePropertyBool {
public:
    explicit SoloProperty(ProfileNodeVeltrixAudioHeadphoneOutput* node)
        : ProfilePropertyBool(QStringLiteral("Solo")), m_node(node)
    {
    }

    // An output without solo has nothing to save: no attribute, and no failure either.
    bool fromApi(const QString&) override
    {
        // Support is asked for here, ahead of getSoloAPI, because getSoloAPI gives the same false
        // for an output without solo and for a query that failed. Only the second of these should
        // fail the read.
        COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput> output = m_node->headphoneOutput();
        bool supported = false;
        if (!output || output->DoesSupportSolo(&supported) < 0)
            return false;
        if (!supported)
            return true;
        COMPtr<IVynSwitcherVeltrixAudioSolo> solo;
        bool on = false;
        if (!m_node->getSoloAPI(solo) || solo->GetSolo(&on) < 0)
            return false;
        return setValue(on ? 1u : 0u);
    }

    bool toApi(const QString&) override
    {
        COMPtr<IVynSwitcherVeltrixAudioSolo> solo;
        if (!m_node->getSoloAPI(solo))
            return false;
        bool on = false;
        if (!value(on))
            return true;
        return solo->SetSolo(on) >= 0;
    }

    using ProfilePropertyBool::value;

private:
    ProfileNodeVeltrixAudioHeadphoneOutput* m_node;
};

// "source" of the solo input: sent together with the node's "id".
class SoloSourceProperty : public ProfilePropertyS64 {
public:
    explicit SoloSourceProperty(ProfileNodeVeltrixAudioSoloInput* node)
        : ProfilePropertyS64(QStringLiteral("source")), m_node(node)
    {
    }

    bool fromApi(const QString&) override
    {
        // GetSoloInput fills both numbers; only the source is kept here, since the node's own
        // fromApi has stored the input id.
        COMPtr<IVynSwitcherVeltrixAudioSolo> solo;
        int64_t input = 0, source = 0;
        if (!m_node->getSoloAPI(solo) || solo->GetSoloInput(&input, &source) < 0)
            return false;
        return setValue(static_cast<long long>(source));
    }

    bool toApi(const QString&) override
    {
        COMPtr<IVynSwitcherVeltrixAudioSolo> solo;
        if (!m_node->getSoloAPI(solo))
            return false;
        long long source = 0;
        int64_t input = 0;
        // Both halves are needed: if either the source or the id is unset the call is not made, so
        // the output never gets a source paired with a made-up input of 0.
        if (!value(source) || !m_node->getAudioInput(input))
            return false;
        return solo->SetSoloInput(input, source) >= 0;
    }

private:
    ProfileNodeVeltrixAudioSoloInput* m_node;
};

} // namespace

// VeltrixAudioInputConfigurationWait

VeltrixAudioInputConfigurationWait::VeltrixAudioInputConfigurationWait(IVynSwitcherVeltrixAudioInput* input,
                                                                       uint32_t configuration, IVynSwitcher* switcher)
    : m_input(input), m_configuration(configuration), m_switcher(switcher)
{
}

// Asks the input for the new configuration and blocks until the input reports it, the switcher
// disconnects, or m_timeoutMs runs out. The calling thread sleeps in the semaphore, so the
// notification has to arrive on another thread or from within SetConfiguration. True means the
// configuration is in force.
bool VeltrixAudioInputConfigurationWait::wait()
{
    uint32_t supported = 0, current = 0;
    // Every bit of the wanted configuration must be in the mask. With mask 3 (Mono and Stereo) and
    // DualMono (4) wanted, 3 & 4 is 0, not 4, and the wait ends before anything was registered or
    // sent.
    if (!m_input || m_input->GetSupportedConfigurations(&supported) < 0 || (supported & m_configuration) != m_configuration)
        return false;
    if (m_input->GetConfiguration(&current) < 0)
        return false;
    // This early way out matters: setting the value the input already has may bring no change
    // event, and the wait would then run to its timeout.
    if (current == m_configuration)
        return true;
    // Registration comes before SetConfiguration so that a quick notification is not missed. The
    // semaphore keeps a permit released before tryAcquire starts, so an event that arrives during
    // the setter still counts.
    if (m_input->AddCallback(this) < 0)
        return false;
    // Watching the switcher is optional: with no switcher, or when registering fails, the wait
    // goes on and a lost connection is noticed only through the timeout.
    const bool watching = m_switcher && m_switcher->AddCallback(this) >= 0;
    bool reached = false;
    // A disconnect releases the semaphore as well, to cut the wait short, so a successful acquire
    // alone does not prove the change; the flag tells the two apart.
    if (m_input->SetConfiguration(m_configuration) >= 0)
        reached = m_semaphore.tryAcquire(1, int(m_timeoutMs)) && !m_disconnected.load();
    if (watching)
        m_switcher->RemoveCallback(this);
    // The callbacks are removed on success, refusal and timeout alike, because the caller gives up
    // its reference right after. A failed removal from the input turns the result into false even
    // if the configuration was reached.
    const bool removed = m_input->RemoveCallback(this) >= 0;
    return reached && removed;
}

// Offers no interface at all: the out pointer is cleared if there is one, and the returned code is
// negative as an HRESULT, so callers testing for < 0 see a failure.
HRESULT VeltrixAudioInputConfigurationWait::QueryInterface(REFIID, LPVOID* out)
{
    if (out)
        *out = nullptr;
    return HRESULT(0x80000001u);
}

ULONG VeltrixAudioInputConfigurationWait::AddRef()
{
    return ULONG(++m_refs);
}

ULONG VeltrixAudioInputConfigurationWait::Release()
{
    // The new count is kept in a local because the object, and m_refs with it, is gone after the
    // delete, yet the count still has to be returned.
    const int left = --m_refs;
    if (left == 0)
        delete this;
    return ULONG(left);
}

// Called for events of the input. Only a configuration change is handled; other events get
// kProfileFailed back.
HRESULT VeltrixAudioInputConfigurationWait::Notify(uint32_t eventType)
{
    if (eventType != kConfigurationChanged)
        return kProfileFailed;
    uint32_t current = 0;
    // The configuration is read back instead of trusting the event, so a change to some other
    // value does not end the wait. If DualMono (4) is wanted and the input now reports Stereo (2),
    // no permit is released and wait() keeps blocking.
    if (m_input && m_input->GetConfiguration(&current) >= 0 && current == m_configuration)
        m_semaphore.release();
    return S_OK;
}

// Called for events of the switcher; the second argument is not used, and events other than the
// disconnect are ignored with S_OK.
HRESULT VeltrixAudioInputConfigurationWait::Notify(uint32_t eventType, uint32_t)
{
    if (eventType == kDisconnected) {
        // The flag is set before the permit is released, so that the thread woken in wait() finds
        // it already true.
        m_disconnected.store(true);
        m_semaphore.release();
    }
    return S_OK;
}

// ProfileNodeVeltrixAudioMixer

ProfileNodeVeltrixAudioMixer::ProfileNodeVeltrixAudioMixer(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("VeltrixAudioMixer"), QStringLiteral("Audio"), QStringLiteral("Audio Mixer")),
      m_switcher(switcher)
{
}

ProfileNodeVeltrixAudioMixer::~ProfileNodeVeltrixAudioMixer() = default;

// m_mixer is filled by setUp, so an empty pointer here means the switcher offered no such mixer.
// The section in the profile is then noted as skipped in the tree, if the node belongs to one, and
// 1 is returned.
int32_t ProfileNodeVeltrixAudioMixer::fromXml(const QString&)
{
    if (m_mixer)
        return kProfileOk;
    if (tree())
        tree()->addSkipped(name());
    return 1;
}

// Binds the mixer interface once for the whole tree below. When the switcher does not have it, 1
// is returned and neither properties nor children are added, which keeps the child nodes from
// being set up without a mixer.
int32_t ProfileNodeVeltrixAudioMixer::setUp()
{
    using I = IVynSwitcherVeltrixAudioMixer;
    m_mixer.reset();
    if (!m_mixer.queryFrom(m_switcher.get(), IID_IVynSwitcherVeltrixAudioMixer))
        return 1;
    // The lambda captures this and asks for the mixer at each use, so the properties follow
    // whatever the node holds at that time. They must not be used after the node is gone.
    auto mixer = [this] { return audioMixer(); };
    appendProperty(new FloatProp<I>(mixer, &I::GetMasterOutFaderGain, &I::SetMasterOutFaderGain,
                                    QStringLiteral("masterOutFaderGain"), 2u, 1u));
    appendProperty(new BoolProp<I>(mixer, &I::GetMasterOutFollowFadeToBlack, &I::SetMasterOutFollowFadeToBlack,
                                   QStringLiteral("followFadeToBlack")));
    appendProperty(new BoolProp<I>(mixer, &I::GetAudioFollowVideoCrossfadeTransition,
                                   &I::SetAudioFollowVideoCrossfadeTransition,
                                   QStringLiteral("audioFollowVideoCrossfadeTransition")));
    // The same equaliser and dynamics classes serve the master output and the single sources; the
    // parent passed here decides which of the two they bind to.
    appendChild(new ProfileNodeVeltrixAudioEqualiser(this, QStringLiteral("MasterOutEqualizer")));
    appendChild(new ProfileNodeVeltrixAudioDynamicsProcessor(this, QStringLiteral("MasterOutDynamicsProcessor")));
    appendChild(new ProfileNodeVeltrixAudioInputs(this));
    appendChild(new ProfileNodeVeltrixAudioHeadphoneOutputs(this));
    return kProfileOk;
}

// ProfileNodeVeltrixAudioInputs

ProfileNodeVeltrixAudioInputs::ProfileNodeVeltrixAudioInputs(ProfileNodeVeltrixAudioMixer* mixer)
    : ProfileNode(QStringLiteral("AudioInputs"), QString(), QString()), m_mixer(mixer)
{
}

ProfileNodeVeltrixAudioInputs::~ProfileNodeVeltrixAudioInputs() = default;

// Creates the iterator that both directions share: reading steps through it with Next, writing
// searches it with GetById. The child is registered as a template, from which create() makes one
// node per input.
int32_t ProfileNodeVeltrixAudioInputs::setUp()
{
    m_iterator.reset();
    COMPtr<IVynSwitcherVeltrixAudioMixer> mixer = m_mixer ? m_mixer->audioMixer() : COMPtr<IVynSwitcherVeltrixAudioMixer>();
    // Success with a null pointer is treated like an error, and the reset leaves m_iterator empty,
    // the state that getNextAudioInput and getAudioInputById check for.
    if (!mixer || mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, m_iterator.outVoid()) != S_OK ||
        !m_iterator) {
        m_iterator.reset();
        return kProfileFailed;
    }
    appendChildTemplate(new ProfileNodeVeltrixAudioInput(this));
    return kProfileOk;
}

// Each call moves the shared iterator on by one, so the order of calls sets which input a node
// gets. An empty pointer marks the end of the list, and equally an iterator that was never made.
COMPtr<IVynSwitcherVeltrixAudioInput> ProfileNodeVeltrixAudioInputs::getNextAudioInput()
{
    COMPtr<IVynSwitcherVeltrixAudioInput> input;
    if (!m_iterator || m_iterator->Next(input.out()) != S_OK || !input)
        input.reset();
    return input;
}

COMPtr<IVynSwitcherVeltrixAudioInput> ProfileNodeVeltrixAudioInputs::getAudioInputById(int64_t id) const
{
    COMPtr<IVynSwitcherVeltrixAudioInput> input;
    if (!m_iterator || m_iterator->GetById(id, input.out()) != S_OK || !input)
        input.reset();
    return input;
}

// ProfileNodeVeltrixAudioInput

ProfileNodeVeltrixAudioInput::ProfileNodeVeltrixAudioInput(ProfileNodeVeltrixAudioInputs* inputs)
    : ProfileNode(QStringLiteral("AudioInput"), QString(), QString()), m_inputs(inputs)
{
}

ProfileNodeVeltrixAudioInput::~ProfileNodeVeltrixAudioInput() = default;

// The configuration belongs to the input and changes its list of sources, so it has to be applied
// before the AudioSource children look up their ids. XLR and Analog are two views of the same
// analog interface.
int32_t ProfileNodeVeltrixAudioInput::setUp()
{
    appendProperty(new ConfigurationProperty(this));
    m_id = new ProfilePropertyAudioInput(QStringLiteral("id"));
    appendProperty(m_id);
    appendChildTemplate(new ProfileNodeVeltrixAudioSource(this));
    appendChild(new ProfileNodeVeltrixAudioInputXlr(this));
    appendChild(new ProfileNodeVeltrixAnalogAudioInput(this));
    return kProfileOk;
}

// Makes a sibling of the template with the same parent list but no input bound. A failed
// allocation gives nullptr and no exception.
ProfileNode* ProfileNodeVeltrixAudioInput::create()
{
    return new (std::nothrow) ProfileNodeVeltrixAudioInput(m_inputs);
}

// Climbs from the input over its list to the mixer and gives nullptr if a link is absent, which
// the configuration wait accepts as having no switcher to watch.
IVynSwitcher* ProfileNodeVeltrixAudioInput::switcher() const
{
    return m_inputs && m_inputs->mixer() ? m_inputs->mixer()->switcher() : nullptr;
}

// Drops the old iterator first, so after a failure there is none, and looking for sources yields
// nothing instead of entries from an earlier list. Called when an input is bound and again after
// its configuration was set.
bool ProfileNodeVeltrixAudioInput::updateSourceIterator()
{
    m_sources.reset();
    if (!m_input || m_input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, m_sources.outVoid()) != S_OK ||
        !m_sources) {
        m_sources.reset();
        return false;
    }
    return true;
}

COMPtr<IVynSwitcherVeltrixAudioSource> ProfileNodeVeltrixAudioInput::getNextAudioSource()
{
    COMPtr<IVynSwitcherVeltrixAudioSource> source;
    if (!m_sources || m_sources->Next(source.out()) != S_OK || !source)
        source.reset();
    return source;
}

COMPtr<IVynSwitcherVeltrixAudioSource> ProfileNodeVeltrixAudioInput::getAudioSourceById(int64_t id) const
{
    COMPtr<IVynSwitcherVeltrixAudioSource> source;
    if (!m_sources || m_sources->GetById(id, source.out()) != S_OK || !source)
        source.reset();
    return source;
}

// Takes the next input from the parent's list; 1 says that the list has ended.
int32_t ProfileNodeVeltrixAudioInput::fromApi(const QString&)
{
    m_input = m_inputs ? m_inputs->getNextAudioInput() : COMPtr<IVynSwitcherVeltrixAudioInput>();
    if (!m_input)
        return 1;
    int64_t id = 0;
    // An id that cannot be read is recorded as 0 and reading goes on. The id matters later, since
    // toApi finds the input by it alone.
    if (m_input->GetId(&id) < 0)
        id = 0;
    m_id->setValue(static_cast<long long>(id));
    return updateSourceIterator() ? kProfileOk : kProfileFailed;
}

int32_t ProfileNodeVeltrixAudioInput::toApi(const QString&)
{
    // The previous input is let go before the lookup, so a missing or unknown id leaves the node
    // unbound and the properties cannot write to the input handled before.
    m_input.reset();
    long long id = 0;
    if (!m_id || !m_id->value(id))
        return toApiFailed(m_id);
    m_input = m_inputs ? m_inputs->getAudioInputById(id) : COMPtr<IVynSwitcherVeltrixAudioInput>();
    if (!m_input)
        return 1;
    return updateSourceIterator() ? kProfileOk : kProfileFailed;
}

// ProfileNodeVeltrixAudioSource

ProfileNodeVeltrixAudioSource::ProfileNodeVeltrixAudioSource(ProfileNodeVeltrixAudioInput* input)
    : ProfileNode(QStringLiteral("AudioSource"), QString(), QString()), m_input(input)
{
}

ProfileNodeVeltrixAudioSource::~ProfileNodeVeltrixAudioSource() = default;

int32_t ProfileNodeVeltrixAudioSource::setUp()
{
    using I = IVynSwitcherVeltrixAudioSource;
    // Properties hold this lambda and not the pointer, because fromApi and toApi give m_source a
    // new value each time they run.
    auto source = [this] { return audioSource(); };
    m_id = new ProfilePropertyAudioInput(QStringLiteral("id"));
    appendProperty(m_id);
    appendProperty(new FloatProp<I>(source, &I::GetInputGain, &I::SetInputGain, QStringLiteral("inputGain"), 2u, 1u));
    appendProperty(new FloatProp<I>(source, &I::GetPan, &I::SetPan, QStringLiteral("pan"), 2u, 1u));
    appendProperty(new FloatProp<I>(source, &I::GetFaderGain, &I::SetFaderGain, QStringLiteral("faderGain"), 2u, 1u));
    appendProperty(new MixOptionProperty(this));
    appendProperty(new DelayFramesProperty(this));
    appendProperty(new StereoSimulationProperty(this));
    appendChild(new ProfileNodeVeltrixAudioEqualiser(this, QStringLiteral("Equalizer")));
    appendChild(new ProfileNodeVeltrixAudioDynamicsProcessor(this, QStringLiteral("DynamicsProcessor")));
    return kProfileOk;
}

ProfileNode* ProfileNodeVeltrixAudioSource::create()
{
    return new (std::nothrow) ProfileNodeVeltrixAudioSource(m_input);
}

// Reads the next source of the bound input, so the input must have its source iterator by now. As
// with inputs, 1 marks the end of the list and an unreadable id becomes 0.
int32_t ProfileNodeVeltrixAudioSource::fromApi(const QString&)
{
    m_source = m_input ? m_input->getNextAudioSource() : COMPtr<IVynSwitcherVeltrixAudioSource>();
    if (!m_source)
        return 1;
    int64_t id = 0;
    if (m_source->GetId(&id) < 0)
        id = 0;
    m_id->setValue(static_cast<long long>(id));
    return kProfileOk;
}

int32_t ProfileNodeVeltrixAudioSource::toApi(const QString&)
{
    m_source.reset();
    long long id = 0;
    if (!m_id || !m_id->value(id))
        return toApiFailed(m_id);
    // The id is searched in the iterator the input holds at this moment, which is the renewed one
    // if a configuration was applied first. A source that does not exist under the present
    // configuration gives 1, not a failure.
    m_source = m_input ? m_input->getAudioSourceById(id) : COMPtr<IVynSwitcherVeltrixAudioSource>();
    return m_source ? kProfileOk : 1;
}

// Analog part

ProfileNodeVeltrixAnalogPart::ProfileNodeVeltrixAnalogPart(const QString& name, ProfileNodeVeltrixAudioInput* input)
    : ProfileNode(name, QString(), QString()), m_input(input)
{
}

ProfileNodeVeltrixAnalogPart::~ProfileNodeVeltrixAnalogPart() = default;

// Asks the bound input for its analog interface. Inputs without one give 1, and the old pointer is
// dropped beforehand so that it cannot be taken for this input's.
int32_t ProfileNodeVeltrixAnalogPart::bind()
{
    m_analog.reset();
    COMPtr<IVynSwitcherVeltrixAudioInput> input = m_input ? m_input->audioInput() : COMPtr<IVynSwitcherVeltrixAudioInput>();
    return m_analog.queryFrom(input.get(), IID_IVynSwitcherVeltrixAnalogAudioInput) ? kProfileOk : 1;
}

ProfileNodeVeltrixAudioInputXlr::ProfileNodeVeltrixAudioInputXlr(ProfileNodeVeltrixAudioInput* input)
    : ProfileNodeVeltrixAnalogPart(QStringLiteral("XLR"), input)
{
}

int32_t ProfileNodeVeltrixAudioInputXlr::setUp()
{
    appendProperty(new RcaToXlrProperty(this));
    return kProfileOk;
}

// Nothing is bound for reading, as the node's single property, rcaToXLR, reads nothing from the
// switcher. Writing does need the interface, so toApi calls bind().
int32_t ProfileNodeVeltrixAudioInputXlr::fromApi(const QString&)
{
    return kProfileOk;
}

int32_t ProfileNodeVeltrixAudioInputXlr::toApi(const QString&)
{
    return bind();
}

ProfileNodeVeltrixAnalogAudioInput::ProfileNodeVeltrixAnalogAudioInput(ProfileNodeVeltrixAudioInput* input)
    : ProfileNodeVeltrixAnalogPart(QStringLiteral("Analog"), input)
{
}

int32_t ProfileNodeVeltrixAnalogAudioInput::setUp()
{
    appendProperty(new AnalogLevelProperty(this));
    return kProfileOk;
}

int32_t ProfileNodeVeltrixAnalogAudioInput::fromApi(const QString&)
{
    return bind();
}

int32_t ProfileNodeVeltrixAnalogAudioInput::toApi(const QString&)
{
    return bind();
}

// Equaliser

ProfileNodeVeltrixAudioEqualiser::ProfileNodeVeltrixAudioEqualiser(ProfileNode* parent, const QString& name)
    : ProfileNode(name, QString(), QString()), m_mixer(dynamic_cast<ProfileNodeVeltrixAudioMixer*>(parent)),
      m_source(dynamic_cast<ProfileNodeVeltrixAudioSource*>(parent))
{
}

ProfileNodeVeltrixAudioEqualiser::~ProfileNodeVeltrixAudioEqualiser() = default;

int32_t ProfileNodeVeltrixAudioEqualiser::setUp()
{
    using I = IVynSwitcherVeltrixAudioEqualizer;
    auto eq = [this] { return equaliser(); };
    appendProperty(new BoolProp<I>(eq, &I::GetEnabled, &I::SetEnabled, QStringLiteral("enabled")));
    appendProperty(new FloatProp<I>(eq, &I::GetGain, &I::SetGain, QStringLiteral("gain"), 2u, 1u));
    appendChildTemplate(new ProfileNodeVeltrixAudioEqualiserBand(this));
    return kProfileOk;
}

// Fetches the equaliser from the master output or from the source, then a fresh iterator over its
// bands. It runs in both directions, and the parent must be bound first, because the effect is
// asked of the parent's current interface.
int32_t ProfileNodeVeltrixAudioEqualiser::obtainApiInterfaces()
{
    m_equaliser.reset();
    HRESULT result = kProfileFailed;
    if (m_mixer) {
        if (COMPtr<IVynSwitcherVeltrixAudioMixer> mixer = m_mixer->audioMixer())
            result = mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioEqualizer, m_equaliser.outVoid());
    } else if (m_source) {
        if (COMPtr<IVynSwitcherVeltrixAudioSource> source = m_source->audioSource())
            result = source->GetEffect(IID_IVynSwitcherVeltrixAudioEqualizer, m_equaliser.outVoid());
    }
    // result starts as kProfileFailed, so an unbound parent ends here too, as does a call that
    // succeeds but delivers no equaliser.
    if (result < 0 || !m_equaliser) {
        m_equaliser.reset();
        return kProfileFailed;
    }
    m_bands.reset();
    if (m_equaliser->CreateIterator(IID_IVynSwitcherVeltrixAudioEqualizerBandIterator, m_bands.outVoid()) < 0 || !m_bands) {
        m_bands.reset();
        return kProfileFailed;
    }
    return kProfileOk;
}

int32_t ProfileNodeVeltrixAudioEqualiser::fromApi(const QString&)
{
    // A source or master output without a usable equaliser is reported as 1, nothing to bind,
    // rather than as a failure.
    return obtainApiInterfaces() < 0 ? 1 : kProfileOk;
}

int32_t ProfileNodeVeltrixAudioEqualiser::toApi(const QString&)
{
    return obtainApiInterfaces() < 0 ? 1 : kProfileOk;
}

// Hands out bands in iterator order together with a running number, which the band node stores. At
// the end of the list the result is empty and index is left unchanged.
COMPtr<IVynSwitcherVeltrixAudioEqualizerBand> ProfileNodeVeltrixAudioEqualiser::getNextEqualiserBand(unsigned int& index)
{
    COMPtr<IVynSwitcherVeltrixAudioEqualizerBand> band;
    if (!m_bands || m_bands->Next(band.out()) != S_OK || !band) {
        band.reset();
        return band;
    }
    index = m_count++;
    return band;
}

// Walks a new iterator of its own to the band with this number, so the lookup does not depend on
// how far m_bands has been read, and does not move it.
COMPtr<IVynSwitcherVeltrixAudioEqualizerBand> ProfileNodeVeltrixAudioEqualiser::getEqualiserBandByIndex(unsigned int index) const
{
    COMPtr<IVynSwitcherVeltrixAudioEqualizerBandIterator> it;
    if (!m_equaliser || m_equaliser->CreateIterator(IID_IVynSwitcherVeltrixAudioEqualizerBandIterator, it.outVoid()) < 0)
        return {};
    return stepTo<IVynSwitcherVeltrixAudioEqualizerBand>(it.get(), index);
}

ProfileNodeVeltrixAudioEqualiserBand::ProfileNodeVeltrixAudioEqualiserBand(ProfileNodeVeltrixAudioEqualiser* equaliser)
    : ProfileNode(QStringLiteral("EqualizerBand"), QString(), QString()), m_equaliser(equaliser)
{
}

ProfileNodeVeltrixAudioEqualiserBand::~ProfileNodeVeltrixAudioEqualiserBand() = default;

int32_t ProfileNodeVeltrixAudioEqualiserBand::setUp()
{
    using I = IVynSwitcherVeltrixAudioEqualizerBand;
    auto band = [this] { return equaliserBand(); };
    // The index property is kept in a member as well, because fromApi stores the band's position
    // in it and toApi reads the position back to find the band.
    m_index = new ProfilePropertyIndex(this, QString());
    appendProperty(m_index);
    appendProperty(new BoolProp<I>(band, &I::GetEnabled, &I::SetEnabled, QStringLiteral("enabled")));
    // The counts 6 and 4 must equal the lengths of kBandShapePairs and kFrequencyRangePairs;
    // nothing here derives them from the tables.
    appendProperty(new EnumProp<I>(band, &I::GetShape, &I::SetShape, QStringLiteral("shape"), kBandShapePairs, 6u));
    appendProperty(new EnumProp<I>(band, &I::GetFrequencyRange, &I::SetFrequencyRange, QStringLiteral("frequencyRange"),
                                   kFrequencyRangePairs, 4u));
    appendProperty(new U32Prop<I>(band, &I::GetFrequency, &I::SetFrequency, QStringLiteral("frequency")));
    appendProperty(new FloatProp<I>(band, &I::GetGain, &I::SetGain, QStringLiteral("gain"), 2u, 1u));
    appendProperty(new FloatProp<I>(band, &I::GetQFactor, &I::SetQFactor, QStringLiteral("qFactor"), 2u, 1u));
    return kProfileOk;
}

ProfileNode* ProfileNodeVeltrixAudioEqualiserBand::create()
{
    return new (std::nothrow) ProfileNodeVeltrixAudioEqualiserBand(m_equaliser);
}

int32_t ProfileNodeVeltrixAudioEqualiserBand::fromApi(const QString&)
{
    unsigned int index = 0;
    m_band = m_equaliser ? m_equaliser->getNextEqualiserBand(index) : COMPtr<IVynSwitcherVeltrixAudioEqualizerBand>();
    if (!m_band)
        return 1;
    m_index->setValue(index);
    return kProfileOk;
}

// Bands have no id, so the stored position identifies them: a band saved as index 2 is written to
// the band found at that position. If there is none, 1 is returned and the node stays unbound.
int32_t ProfileNodeVeltrixAudioEqualiserBand::toApi(const QString&)
{
    m_band.reset();
    unsigned int index = 0;
    if (!m_index || !m_index->value(index))
        return toApiFailed(m_index);
    m_band = m_equaliser ? m_equaliser->getEqualiserBandByIndex(index) : COMPtr<IVynSwitcherVeltrixAudioEqualizerBand>();
    return m_band ? kProfileOk : 1;
}

// Dynamics

ProfileNodeVeltrixAudioDynamicsProcessor::ProfileNodeVeltrixAudioDynamicsProcessor(ProfileNode* parent, const QString& name)
    : ProfileNode(name, QString(), QString()), m_mixer(dynamic_cast<ProfileNodeVeltrixAudioMixer*>(parent)),
      m_source(dynamic_cast<ProfileNodeVeltrixAudioSource*>(parent))
{
}

ProfileNodeVeltrixAudioDynamicsProcessor::~ProfileNodeVeltrixAudioDynamicsProcessor() = default;

// Only the makeup gain belongs to the processor itself. The expander, compressor and limiter are
// children that each ask this node for the processor when they are bound, so this node has to be
// bound before them.
int32_t ProfileNodeVeltrixAudioDynamicsProcessor::setUp()
{
    using I = IVynSwitcherVeltrixAudioDynamicsProcessor;
    appendProperty(new FloatProp<I>([this] { return dynamicsProcessor(); }, &I::GetMakeupGain, &I::SetMakeupGain,
                                    QStringLiteral("makeupGain"), 2u, 1u));
    appendChild(new ProfileNodeVeltrixAudioExpander(this, QStringLiteral("Expander")));
    appendChild(new ProfileNodeVeltrixAudioCompressor(this, QStringLiteral("Compressor")));
    appendChild(new ProfileNodeVeltrixAudioLimiter(this, QStringLiteral("Limiter")));
    return kProfileOk;
}

int32_t ProfileNodeVeltrixAudioDynamicsProcessor::obtainApiInterfaces()
{
    m_processor.reset();
    HRESULT result = kProfileFailed;
    if (m_mixer) {
        if (COMPtr<IVynSwitcherVeltrixAudioMixer> mixer = m_mixer->audioMixer())
            result = mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioDynamicsProcessor, m_processor.outVoid());
    } else if (m_source) {
        if (COMPtr<IVynSwitcherVeltrixAudioSource> source = m_source->audioSource())
            result = source->GetEffect(IID_IVynSwitcherVeltrixAudioDynamicsProcessor, m_processor.outVoid());
    }
    // A success code without a processor is turned into a failure, so callers can rely on the sign
    // alone: zero or more means that m_processor is set.
    if (result >= 0 && !m_processor)
        result = kProfileFailed;
    if (result < 0)
        m_processor.reset();
    return result;
}

int32_t ProfileNodeVeltrixAudioDynamicsProcessor::fromApi(const QString&)
{
    return obtainApiInterfaces() < 0 ? 1 : kProfileOk;
}

int32_t ProfileNodeVeltrixAudioDynamicsProcessor::toApi(const QString&)
{
    return obtainApiInterfaces() < 0 ? 1 : kProfileOk;
}

template <class I>
ProfileNodeVeltrixAudioProcessorPart<I>::ProfileNodeVeltrixAudioProcessorPart(
    ProfileNodeVeltrixAudioDynamicsProcessor* dynamics, const QString& name, const CFUUIDBytes& iid)
    : ProfileNode(name, QString(), QString()), m_dynamics(dynamics), m_iid(iid)
{
}

template <class I>
int32_t ProfileNodeVeltrixAudioProcessorPart<I>::obtainApiInterfaces()
{
    // Dropping the old part first ensures that an absent processor leaves this node empty and not
    // tied to the part of another source.
    m_part.reset();
    COMPtr<IVynSwitcherVeltrixAudioDynamicsProcessor> processor =
        m_dynamics ? m_dynamics->dynamicsProcessor() : COMPtr<IVynSwitcherVeltrixAudioDynamicsProcessor>();
    if (!processor)
        return kProfileFailed;
    HRESULT result = processor->GetProcessor(m_iid, m_part.outVoid());
    if (result >= 0 && !m_part)
        result = kProfileFailed;
    if (result < 0)
        m_part.reset();
    return result;
}

template <class I>
int32_t ProfileNodeVeltrixAudioProcessorPart<I>::fromApi(const QString&)
{
    return obtainApiInterfaces() < 0 ? 1 : kProfileOk;
}

template <class I>
int32_t ProfileNodeVeltrixAudioProcessorPart<I>::toApi(const QString&)
{
    return obtainApiInterfaces() < 0 ? 1 : kProfileOk;
}

// The template's member functions are defined in this source file, so code elsewhere can link only
// against the types instantiated here. A further kind of part needs its own line.
template class ProfileNodeVeltrixAudioProcessorPart<IVynSwitcherVeltrixAudioExpander>;
template class ProfileNodeVeltrixAudioProcessorPart<IVynSwitcherVeltrixAudioCompressor>;
template class ProfileNodeVeltrixAudioProcessorPart<IVynSwitcherVeltrixAudioLimiter>;

// Each use makes a separate lambda bound to the node whose setUp it stands in, and part() is
// looked up when the property runs, after the node has been bound. The macro is removed again
// after the limiter.
#define PART [this] { return part(); }

ProfileNodeVeltrixAudioExpander::ProfileNodeVeltrixAudioExpander(ProfileNodeVeltrixAudioDynamicsProcessor* dynamics,
                                                                 const QString& name)
    : ProfileNodeVeltrixAudioProcessorPart(dynamics, name, IID_IVynSwitcherVeltrixAudioExpander)
{
}

// Registers properties only; the getters are not called here, so setUp works before any processor
// is bound.
int32_t ProfileNodeVeltrixAudioExpander::setUp()
{
    using I = IVynSwitcherVeltrixAudioExpander;
    appendProperty(new BoolProp<I>(PART, &I::GetEnabled, &I::SetEnabled, QStringLiteral("enabled")));
    appendProperty(new BoolProp<I>(PART, &I::GetGateMode, &I::SetGateMode, QStringLiteral("gateMode")));
    appendProperty(new FloatProp<I>(PART, &I::GetThreshold, &I::SetThreshold, QStringLiteral("threshold"), 2u, 1u));
    appendProperty(new FloatProp<I>(PART, &I::GetRange, &I::SetRange, QStringLiteral("range"), 2u, 1u));
    appendProperty(new FloatProp<I>(PART, &I::GetRatio, &I::SetRatio, QStringLiteral("ratio"), 2u, 1u));
    appendProperty(new FloatProp<I>(PART, &I::GetAttack, &I::SetAttack, QStringLiteral("attack"), 2u, 1u));
    appendProperty(new FloatProp<I>(PART, &I::GetHold, &I::SetHold, QStringLiteral("hold"), 2u, 1u));
    appendProperty(new FloatProp<I>(PART, &I::GetRelease, &I::SetRelease, QStringLiteral("release"), 2u, 1u));
    return kProfileOk;
}

ProfileNodeVeltrixAudioCompressor::ProfileNodeVeltrixAudioCompressor(ProfileNodeVeltrixAudioDynamicsProcessor* dynamics,
                                                                     const QString& name)
    : ProfileNodeVeltrixAudioProcessorPart(dynamics, name, IID_IVynSwitcherVeltrixAudioCompressor)
{
}

int32_t ProfileNodeVeltrixAudioCompressor::setUp()
{
    using I = IVynSwitcherVeltrixAudioCompressor;
    appendProperty(new BoolProp<I>(PART, &I::GetEnabled, &I::SetEnabled, QStringLiteral("enabled")));
    appendProperty(new FloatProp<I>(PART, &I::GetThreshold, &I::SetThreshold, QStringLiteral("threshold"), 2u, 1u));
    appendProperty(new FloatProp<I>(PART, &I::GetRatio, &I::SetRatio, QStringLiteral("ratio"), 2u, 1u));
    appendProperty(new FloatProp<I>(PART, &I::GetAttack, &I::SetAttack, QStringLiteral("attack"), 2u, 1u));
    appendProperty(new FloatProp<I>(PART, &I::GetHold, &I::SetHold, QStringLiteral("hold"), 2u, 1u));
    appendProperty(new FloatProp<I>(PART, &I::GetRelease, &I::SetRelease, QStringLiteral("release"), 2u, 1u));
    return kProfileOk;
}

ProfileNodeVeltrixAudioLimiter::ProfileNodeVeltrixAudioLimiter(ProfileNodeVeltrixAudioDynamicsProcessor* dynamics,
                                                               const QString& name)
    : ProfileNodeVeltrixAudioProcessorPart(dynamics, name, IID_IVynSwitcherVeltrixAudioLimiter)
{
}

int32_t ProfileNodeVeltrixAudioLimiter::setUp()
{
    using I = IVynSwitcherVeltrixAudioLimiter;
    appendProperty(new BoolProp<I>(PART, &I::GetEnabled, &I::SetEnabled, QStringLiteral("enabled")));
    appendProperty(new FloatProp<I>(PART, &I::GetThreshold, &I::SetThreshold, QStringLiteral("threshold"), 2u, 1u));
    appendProperty(new FloatProp<I>(PART, &I::GetAttack, &I::SetAttack, QStringLiteral("attack"), 2u, 1u));
    appendProperty(new FloatProp<I>(PART, &I::GetHold, &I::SetHold, QStringLiteral("hold"), 2u, 1u));
    appendProperty(new FloatProp<I>(PART, &I::GetRelease, &I::SetRelease, QStringLiteral("release"), 2u, 1u));
    return kProfileOk;
}

#undef PART

// Headphone outputs

ProfileNodeVeltrixAudioHeadphoneOutputs::ProfileNodeVeltrixAudioHeadphoneOutputs(ProfileNodeVeltrixAudioMixer* mixer)
    : ProfileNode(QStringLiteral("AudioHeadphoneOutputs"), QString(), QString()), m_mixer(mixer)
{
}

ProfileNodeVeltrixAudioHeadphoneOutputs::~ProfileNodeVeltrixAudioHeadphoneOutputs() = default;

// Makes a new iterator for each caller: one is kept by setUp for reading in turn, and each lookup
// by index uses its own.
COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutputIterator> ProfileNodeVeltrixAudioHeadphoneOutputs::newIterator() const
{
    COMPtr<IVynSwitcherVeltrixAudioMixer> mixer = m_mixer ? m_mixer->audioMixer() : COMPtr<IVynSwitcherVeltrixAudioMixer>();
    return newIteratorOf<IVynSwitcherVeltrixAudioHeadphoneOutputIterator>(
        mixer.get(), IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator);
}

int32_t ProfileNodeVeltrixAudioHeadphoneOutputs::setUp()
{
    // The count goes back to 0 together with the new iterator, so that the numbers given out match
    // positions in the list: the first output gets 0, the second 1.
    m_count = 0;
    m_iterator = newIterator();
    if (!m_iterator)
        return kProfileFailed;
    appendChildTemplate(new ProfileNodeVeltrixAudioHeadphoneOutput(this));
    return kProfileOk;
}

COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput>
ProfileNodeVeltrixAudioHeadphoneOutputs::getNextAudioHeadphoneOutput(unsigned int& index)
{
    COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput> output;
    if (!m_iterator || m_iterator->Next(output.out()) != S_OK || !output) {
        output.reset();
        return output;
    }
    // The number is taken and then raised only when an output was really delivered, so the end of
    // the list uses up no number.
    index = m_count++;
    return output;
}

COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput>
ProfileNodeVeltrixAudioHeadphoneOutputs::getAudioHeadphoneOutputByIndex(unsigned int index) const
{
    // The temporary iterator lives until the end of the whole expression, so the raw pointer stays
    // valid during stepTo. Starting from a new one makes the index count from the beginning of the
    // list.
    return stepTo<IVynSwitcherVeltrixAudioHeadphoneOutput>(newIterator().get(), index);
}

ProfileNodeVeltrixAudioHeadphoneOutput::ProfileNodeVeltrixAudioHeadphoneOutput(ProfileNodeVeltrixAudioHeadphoneOutputs* outputs)
    : ProfileNode(QStringLiteral("AudioHeadphoneOutput"), QString(), QString()), m_outputs(outputs)
{
}

ProfileNodeVeltrixAudioHeadphoneOutput::~ProfileNodeVeltrixAudioHeadphoneOutput() = default;

int32_t ProfileNodeVeltrixAudioHeadphoneOutput::setUp()
{
    using I = IVynSwitcherVeltrixAudioHeadphoneOutput;
    auto out = [this] { return headphoneOutput(); };
    m_index = new ProfilePropertyIndex(this, QString());
    appendProperty(m_index);
    appendProperty(new FloatProp<I>(out, &I::GetGain, &I::SetGain, QStringLiteral("gain"), 2u, 1u));
    appendProperty(new FloatProp<I>(out, &I::GetInputMasterOutGain, &I::SetInputMasterOutGain,
                                    QStringLiteral("masterOutGain"), 2u, 1u));
    appendProperty(new BoolProp<I>(out, &I::GetInputMasterOutMute, &I::SetInputMasterOutMute, QStringLiteral("masterOutMute")));
    appendProperty(new FloatProp<I>(out, &I::GetInputTalkbackGain, &I::SetInputTalkbackGain,
                                    QStringLiteral("talkbackGain"), 2u, 1u));
    appendProperty(new BoolProp<I>(out, &I::GetInputTalkbackMute, &I::SetInputTalkbackMute, QStringLiteral("talkbackMute")));
    appendProperty(new FloatProp<I>(out, &I::GetInputSidetoneGain, &I::SetInputSidetoneGain,
                                    QStringLiteral("sidetoneGain"), 2u, 1u));
    // Solo and the SoloInput child both go through getSoloAPI, which works on the output bound by
    // this node's fromApi or toApi.
    appendProperty(new SoloProperty(this));
    appendChild(new ProfileNodeVeltrixAudioSoloInput(this));
    return kProfileOk;
}

ProfileNode* ProfileNodeVeltrixAudioHeadphoneOutput::create()
{
    return new (std::nothrow) ProfileNodeVeltrixAudioHeadphoneOutput(m_outputs);
}

// Gives the solo interface of the bound output, or false when no output is bound, the support
// query fails, solo is not supported, or the interface cannot be had. Callers that must tell these
// cases apart have to ask DoesSupportSolo themselves, as SoloProperty::fromApi does.
bool ProfileNodeVeltrixAudioHeadphoneOutput::getSoloAPI(COMPtr<IVynSwitcherVeltrixAudioSolo>& solo) const
{
    if (!m_output)
        return false;
    bool supported = false;
    if (m_output->DoesSupportSolo(&supported) < 0 || !supported)
        return false;
    return solo.queryFrom(m_output.get(), IID_IVynSwitcherVeltrixAudioSolo);
}

int32_t ProfileNodeVeltrixAudioHeadphoneOutput::fromApi(const QString&)
{
    unsigned int index = 0;
    m_output = m_outputs ? m_outputs->getNextAudioHeadphoneOutput(index) : COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput>();
    if (!m_output)
        return 1;
    m_index->setValue(index);
    return kProfileOk;
}

// Finds the output again by its stored position, as outputs are saved without an id. An index
// beyond the outputs of this switcher gives 1.
int32_t ProfileNodeVeltrixAudioHeadphoneOutput::toApi(const QString&)
{
    m_output.reset();
    unsigned int index = 0;
    if (!m_index || !m_index->value(index))
        return toApiFailed(m_index);
    m_output = m_outputs ? m_outputs->getAudioHeadphoneOutputByIndex(index)
                         : COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput>();
    return m_output ? kProfileOk : 1;
}

ProfileNodeVeltrixAudioSoloInput::ProfileNodeVeltrixAudioSoloInput(ProfileNode* parent)
    : ProfileNode(QStringLiteral("SoloInput"), QString(), QString()),
      m_output(dynamic_cast<ProfileNodeVeltrixAudioHeadphoneOutput*>(parent))
{
}

int32_t ProfileNodeVeltrixAudioSoloInput::setUp()
{
    m_id = new ProfilePropertyAudioInput(QStringLiteral("id"));
    appendProperty(m_id);
    appendProperty(new SoloSourceProperty(this));
    return kProfileOk;
}

// An output has just one solo input, added with appendChild and not as a template, so there are no
// further nodes to make.
ProfileNode* ProfileNodeVeltrixAudioSoloInput::create()
{
    return nullptr;
}

bool ProfileNodeVeltrixAudioSoloInput::getSoloAPI(COMPtr<IVynSwitcherVeltrixAudioSolo>& solo) const
{
    return m_output && m_output->getSoloAPI(solo);
}

// Lets SoloSourceProperty read the input half of the pair. On false, id is left untouched, so the
// caller must check the result before using it.
bool ProfileNodeVeltrixAudioSoloInput::getAudioInput(int64_t& id) const
{
    long long value = 0;
    if (!m_id || !m_id->value(value))
        return false;
    id = value;
    return true;
}

int32_t ProfileNodeVeltrixAudioSoloInput::fromApi(const QString&)
{
    COMPtr<IVynSwitcherVeltrixAudioSolo> solo;
    // An output without solo has no solo input to save, which is 1 and not a failure; a failing
    // GetSoloInput on an output that does have solo is kProfileFailed.
    if (!getSoloAPI(solo))
        return 1;
    int64_t input = 0, source = 0;
    if (solo->GetSoloInput(&input, &source) < 0)
        return kProfileFailed;
    m_id->setValue(static_cast<long long>(input));
    return kProfileOk;
}

// Only checks that an input id is present and sends nothing. The id goes to the switcher together
// with the source, in SoloSourceProperty::toApi.
int32_t ProfileNodeVeltrixAudioSoloInput::toApi(const QString&)
{
    long long id = 0;
    if (!m_id || !m_id->value(id))
        return toApiFailed(m_id);
    return kProfileOk;
}
