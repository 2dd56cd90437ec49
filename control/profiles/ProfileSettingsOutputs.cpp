#include "ProfileSettingsOutputs.h"
#include "ProfileIterators.h"

#include "ProfileApiProperty.h"
#include "ProfileTree.h"
#include "VynCommonQt.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

#include <new>

const ProfilePropertyEnum::Pair kMixMinusOutputAudioModePairs[2] = {
    {2, "MixMinus"},
    {1, "ProgramOut"},
};

// The names are file text: kept exactly as profiles carry them.
const ProfilePropertyEnum::Pair kProfileRemoteFunctionPairs[3] = {
    {VynFourCC("spfn"), "None"},
    {VynFourCC("spfg"), "GVG100"},
    {VynFourCC("spfp"), "PTZ VISCA"},
};

const ProfilePropertyEnum::Pair kExternalPortTypePairs[6] = {
    {1, "SDI"}, {2, "HDMI"}, {4, "Component"}, {8, "Composite"}, {16, "SVideo"}, {32, "Internal"},
};

namespace {

using MM = IVynSwitcherMixMinusOutput;
using SP = IVynSwitcherSerialPort;
using IN = IVynSwitcherInput;

// The remote function: sent again after the node, only when the port supports it.
class ProfileRemoteFunction : public ProfileApiProperty<ProfilePropertyEnum, SP, uint32_t, unsigned int> {
public:
    explicit ProfileRemoteFunction(ProfileNodeRemote* node)
        : ProfileApiProperty([node] { return node->getSP(); }, &SP::GetFunction, &SP::SetFunction,
                             QStringLiteral("function"), kProfileRemoteFunctionPairs, 3u),
          m_node(node)
    {
    }
    bool toApi(const QString& path) override
    {
        if (!m_node->functionSupported())
            return true;
        return ProfileApiProperty::toApi(path);
    }

private:
    ProfileNodeRemote* m_node;
};

// A name of the input, crossing the library as a CoreFoundation string.
class InputNameProperty : public ProfilePropertyQString {
public:
    InputNameProperty(const char* key, ProfileNodeInput* node, HRESULT (IN::*get)(CFStringRef*),
                      HRESULT (IN::*set)(CFStringRef))
        : ProfilePropertyQString(QLatin1String(key)), m_node(node), m_get(get), m_set(set)
    {
    }
    bool fromApi(const QString&) override
    {
        COMPtr<IN> input = m_node->input();
        AdaptableString name;
        return input && (input.get()->*m_get)(name) >= 0 && setValue(QString(name));
    }
    bool toApi(const QString&) override
    {
        QString text;
        if (!value(text))
            return true;
        COMPtr<IN> input = m_node->input();
        AdaptableString name(text);
        return input && (input.get()->*m_set)(name) >= 0;
    }

private:
    ProfileNodeInput* m_node;
    HRESULT (IN::*m_get)(CFStringRef*);
    HRESULT (IN::*m_set)(CFStringRef);
};

} // namespace

// ProfileNodeObjectList

template <class Iterator, class Object>
ProfileNodeObjectList<Iterator, Object>::ProfileNodeObjectList(const QString& name, IVynSwitcher* switcher,
                                                               const CFUUIDBytes& iteratorId)
    : ProfileNode(name, QString(), QString()), m_switcher(switcher), m_iteratorId(iteratorId)
{
}

template <class Iterator, class Object>
int32_t ProfileNodeObjectList<Iterator, Object>::setUp()
{
    m_counter = 0;
    m_iterator.reset();
    if (!m_switcher || m_switcher->CreateIterator(m_iteratorId, m_iterator.outVoid()) != S_OK || !m_iterator)
        return kProfileFailed;
    appendChildTemplate(newItem());
    return kProfileOk;
}

template <class Iterator, class Object>
COMPtr<Object> ProfileNodeObjectList<Iterator, Object>::getNext(unsigned int& index)
{
    COMPtr<Object> o;
    if (!m_iterator || m_iterator->Next(o.out()) != S_OK || !o)
        return {};
    index = m_counter++;
    return o;
}

template <class Iterator, class Object>
COMPtr<Object> ProfileNodeObjectList<Iterator, Object>::getByIndex(unsigned int index) const
{
    return stepTo<Object>(newIteratorOf<Iterator>(m_switcher.get(), m_iteratorId).get(), index);
}

template class ProfileNodeObjectList<IVynSwitcherMixMinusOutputIterator, IVynSwitcherMixMinusOutput>;
template class ProfileNodeObjectList<IVynSwitcherSerialPortIterator, IVynSwitcherSerialPort>;

// Mix-minus outputs

ProfileNodeMixMinusOutputs::ProfileNodeMixMinusOutputs(IVynSwitcher* switcher)
    : ProfileNodeObjectList(QStringLiteral("MixMinusOutputs"), switcher, IID_IVynSwitcherMixMinusOutputIterator)
{
}

ProfileNode* ProfileNodeMixMinusOutputs::newItem() { return new ProfileNodeMixMinusOutput(this); }

ProfileNodeMixMinusOutput::ProfileNodeMixMinusOutput(ProfileNodeMixMinusOutputs* parent)
    : ProfileNode(QStringLiteral("MixMinusOutput"), QString(), QString()), m_parent(parent)
{
}

int32_t ProfileNodeMixMinusOutput::setUp()
{
    m_index = new ProfilePropertyIndex(this, QString());
    m_mode = new ProfileApiProperty<ProfilePropertyEnum, MM, uint32_t, unsigned int>(
        [this] { return getMixMinusOutput(); }, &MM::GetAudioMode, &MM::SetAudioMode, QStringLiteral("audioMode"),
        kMixMinusOutputAudioModePairs, 2u);
    appendProperty(m_index);
    appendProperty(m_mode);
    return kProfileOk;
}

ProfileNode* ProfileNodeMixMinusOutput::create() { return new (std::nothrow) ProfileNodeMixMinusOutput(m_parent); }

int32_t ProfileNodeMixMinusOutput::fromApi(const QString&)
{
    unsigned int index = 0;
    m_output = m_parent ? m_parent->getNext(index) : COMPtr<MM>();
    if (!m_output)
        return 1;
    m_index->setValue(index);
    uint32_t mode = 0;
    if (m_output->GetAudioMode(&mode) < 0)
        return kProfileFailed;
    m_mode->setValue(static_cast<unsigned int>(mode));
    return kProfileOk;
}

int32_t ProfileNodeMixMinusOutput::toApi(const QString&)
{
    m_output.reset();
    unsigned int index = 0, mode = 0;
    if (!m_index->value(index))
        return toApiFailed(m_index);
    m_output = m_parent ? m_parent->getByIndex(index) : COMPtr<MM>();
    if (!m_output)
        return 1;
    if (!m_mode->value(mode))
        return toApiFailed(m_mode);
    // The property sends the same mode once more after the node.
    return m_output->SetAudioMode(mode) < 0 ? kProfileFailed : kProfileOk;
}

// Remote ports

ProfileNodeRemotes::ProfileNodeRemotes(IVynSwitcher* switcher)
    : ProfileNodeObjectList(QStringLiteral("Remotes"), switcher, IID_IVynSwitcherSerialPortIterator)
{
}

ProfileNode* ProfileNodeRemotes::newItem() { return new ProfileNodeRemote(this); }

ProfileNodeRemote::ProfileNodeRemote(ProfileNodeRemotes* parent)
    : ProfileNode(QStringLiteral("Remote"), QString(), QString()), m_parent(parent)
{
}

int32_t ProfileNodeRemote::setUp()
{
    m_index = new ProfilePropertyIndex(this, QString());
    m_function = new ProfileRemoteFunction(this);
    appendProperty(m_index);
    appendProperty(m_function);
    return kProfileOk;
}

ProfileNode* ProfileNodeRemote::create() { return new (std::nothrow) ProfileNodeRemote(m_parent); }

int32_t ProfileNodeRemote::fromApi(const QString&)
{
    unsigned int index = 0;
    m_port = m_parent ? m_parent->getNext(index) : COMPtr<SP>();
    if (!m_port)
        return 1;
    m_index->setValue(index);
    uint32_t function = 0;
    if (m_port->GetFunction(&function) < 0)
        return kProfileFailed;
    m_function->setValue(static_cast<unsigned int>(function));
    return kProfileOk;
}

int32_t ProfileNodeRemote::toApi(const QString&)
{
    m_port.reset();
    m_supported = false;
    unsigned int index = 0, function = 0;
    if (!m_index->value(index))
        return toApiFailed(m_index);
    m_port = m_parent ? m_parent->getByIndex(index) : COMPtr<SP>();
    if (!m_port)
        return 1;
    if (!m_function->value(function))
        return toApiFailed(m_function);
    bool supported = false;
    if (m_port->DoesSupportFunction(function, &supported) < 0)
        return kProfileFailed;
    if (!supported) {
        // Neither the node nor the property sends a function the port does not offer.
        if (tree())
            tree()->addSkipped(QStringLiteral("Remote %1 function").arg(qulonglong(index) + 1));
        return kProfileOk;
    }
    m_supported = true;
    return m_port->SetFunction(function) < 0 ? kProfileFailed : kProfileOk;
}

// Inputs

ProfileNodeInputs::ProfileNodeInputs(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("Inputs"), QString(), QString()), m_switcher(switcher)
{
}

ProfileNodeInputs::~ProfileNodeInputs() = default;

int32_t ProfileNodeInputs::setUp()
{
    // A switcher that cannot list its inputs fails the set-up, which leaves the node out of the
    // tree (a set-up failure is no read or restore failure), as the other lists are.
    COMPtr<IVynSwitcherInputIterator> probe;
    if (!m_switcher || m_switcher->CreateIterator(IID_IVynSwitcherInputIterator, probe.outVoid()) != S_OK || !probe)
        return kProfileFailed;
    appendChildTemplate(new ProfileNodeInput(this));
    return kProfileOk;
}

int32_t ProfileNodeInputs::fromApi(const QString&)
{
    m_iterator.reset();
    if (!m_switcher || m_switcher->CreateIterator(IID_IVynSwitcherInputIterator, m_iterator.outVoid()) != S_OK ||
        !m_iterator)
        return kProfileFailed;
    return kProfileOk;
}

int32_t ProfileNodeInputs::toApi(const QString& path) { return fromApi(path); }

COMPtr<IVynSwitcherInput> ProfileNodeInputs::getNextInput()
{
    for (;;) {
        COMPtr<IN> input;
        if (!m_iterator || m_iterator->Next(input.out()) != S_OK || !input)
            return {};
        uint32_t port = 0;
        if (input->GetPortType(&port) < 0)
            return {};
        if (port == VynFourCC("extn"))
            return input;
    }
}

COMPtr<IVynSwitcherInput> ProfileNodeInputs::getInputById(int64_t id) const
{
    COMPtr<IN> input;
    if (!m_iterator || m_iterator->GetById(id, input.out()) != S_OK || !input)
        input.reset();
    return input;
}

ProfileNodeInput::ProfileNodeInput(ProfileNodeInputs* parent)
    : ProfileNode(QStringLiteral("Input"), QString(), QString()), m_parent(parent)
{
    setCost(1000.0f);
}

int32_t ProfileNodeInput::setUp()
{
    m_id = new ProfilePropertyInput(QStringLiteral("id"), true);
    appendProperty(m_id);
    appendProperty(new InputNameProperty("shortName", this, &IN::GetShortName, &IN::SetShortName));
    appendProperty(new InputNameProperty("longName", this, &IN::GetLongName, &IN::SetLongName));
    // A connector the profile lacks (or names wrongly) fails the restore of this attribute.
    auto* port = new ProfileApiProperty<ProfilePropertyEnum, IN, uint32_t, unsigned int>(
        [this] { return input(); }, &IN::GetCurrentExternalPortType, &IN::SetCurrentExternalPortType,
        QStringLiteral("externalPortType"), kExternalPortTypePairs, 6u);
    port->setFailWhenUnset();
    appendProperty(port);
    return kProfileOk;
}

ProfileNode* ProfileNodeInput::create() { return new (std::nothrow) ProfileNodeInput(m_parent); }

int32_t ProfileNodeInput::fromApi(const QString&)
{
    m_input = m_parent ? m_parent->getNextInput() : COMPtr<IN>();
    if (!m_input)
        return 1;
    int64_t id = 0;
    if (m_input->GetInputId(&id) < 0)
        return kProfileFailed;
    m_id->setValue(static_cast<long long>(id));
    return kProfileOk;
}

int32_t ProfileNodeInput::toApi(const QString&)
{
    m_input.reset();
    long long id = 0;
    if (!m_id->value(id))
        return toApiFailed(m_id);
    m_input = m_parent ? m_parent->getInputById(id) : COMPtr<IN>();
    return m_input ? kProfileOk : kProfileFailed;
}
