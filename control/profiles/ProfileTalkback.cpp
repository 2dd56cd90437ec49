#include "ProfileTalkback.h"
#include "ProfileIterators.h"

#include "ProfileApiProperty.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

#include <new>

namespace {

using AM = IVynSwitcherAudioMonitorOutput;
using TB = IVynSwitcherTalkback;

class ProfilePropertyTalkbackInputSDIMuted : public ProfilePropertyBool {
public:
    explicit ProfilePropertyTalkbackInputSDIMuted(ProfileNodeTalkbackInput* node)
        : ProfilePropertyBool(QStringLiteral("sdiMuted")), m_node(node)
    {
    }
    bool fromApi(const QString&) override
    {
        bool mute = false;
        return m_node->getMuteSDI(&mute) >= 0 && setValue(mute ? 1u : 0u);
    }
    bool toApi(const QString&) override
    {
        bool mute = false;
        return !value(mute) || m_node->setMuteSDI(mute) >= 0;
    }

private:
    ProfileNodeTalkbackInput* m_node;
};

} // namespace

// ProfileNodeAudioMonitors

ProfileNodeAudioMonitors::ProfileNodeAudioMonitors(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("AudioMonitors"), QString(), QString()), m_switcher(switcher)
{
}

ProfileNodeAudioMonitors::~ProfileNodeAudioMonitors() = default;

int32_t ProfileNodeAudioMonitors::setUp()
{
    m_counter = 0;
    COMPtr<IVynSwitcherAudioMixer> mixer;
    if (!m_switcher || !mixer.queryFrom(m_switcher.get(), IID_IVynSwitcherAudioMixer)) {
        COMPtr<IVynSwitcherVeltrixAudioMixer> veltrix;
        return m_switcher && veltrix.queryFrom(m_switcher.get(), IID_IVynSwitcherVeltrixAudioMixer) ? 1 : kProfileFailed;
    }
    m_iterator.reset();
    if (mixer->CreateIterator(IID_IVynSwitcherAudioMonitorOutputIterator, m_iterator.outVoid()) != S_OK || !m_iterator)
        return kProfileFailed;
    appendChildTemplate(new ProfileNodeAudioMonitor(this));
    return kProfileOk;
}

COMPtr<IVynSwitcherAudioMonitorOutput> ProfileNodeAudioMonitors::getNextAM(unsigned int& index)
{
    COMPtr<AM> o;
    if (!m_iterator || m_iterator->Next(o.out()) != S_OK || !o)
        return {};
    index = m_counter++;
    return o;
}

COMPtr<IVynSwitcherAudioMonitorOutput> ProfileNodeAudioMonitors::getAMByIndex(unsigned int index) const
{
    COMPtr<IVynSwitcherAudioMixer> mixer;
    if (!m_switcher || !mixer.queryFrom(m_switcher.get(), IID_IVynSwitcherAudioMixer))
        return {};
    return stepTo<AM>(
        newIteratorOf<IVynSwitcherAudioMonitorOutputIterator>(mixer.get(), IID_IVynSwitcherAudioMonitorOutputIterator).get(),
        index);
}

ProfileNodeAudioMonitor::ProfileNodeAudioMonitor(ProfileNodeAudioMonitors* parent)
    : ProfileNode(QStringLiteral("AudioMonitor"), QString(), QString()), m_parent(parent)
{
}

int32_t ProfileNodeAudioMonitor::setUp()
{
    m_index = new ProfilePropertyIndex(this, QString());
    appendProperty(m_index);
    appendProperty(new ProfileApiProperty<ProfilePropertyBool, AM, bool, unsigned int>(
        [this] { return getAM(); }, &AM::GetMonitorEnable, &AM::SetMonitorEnable, QStringLiteral("monitorEnabled")));
    return kProfileOk;
}

ProfileNode* ProfileNodeAudioMonitor::create() { return new (std::nothrow) ProfileNodeAudioMonitor(m_parent); }

int32_t ProfileNodeAudioMonitor::fromApi(const QString&)
{
    unsigned int index = 0;
    m_output = m_parent ? m_parent->getNextAM(index) : COMPtr<AM>();
    if (!m_output)
        return 1;
    m_index->setValue(index);
    return kProfileOk;
}

int32_t ProfileNodeAudioMonitor::toApi(const QString&)
{
    m_output.reset();
    unsigned int index = 0;
    if (!m_index->value(index))
        return toApiFailed(m_index);
    m_output = m_parent ? m_parent->getAMByIndex(index) : COMPtr<AM>();
    return m_output ? kProfileOk : 1;
}

// ProfileNodeTalkback

ProfileNodeTalkback::ProfileNodeTalkback(IVynSwitcher* switcher, uint32_t talkbackId)
    : ProfileNode(talkbackId == VynFourCC("prod") ? QStringLiteral("Talkback") : QStringLiteral("EngineeringTalkback"),
                  QString(), QString()),
      m_switcher(switcher), m_id(talkbackId)
{
}

ProfileNodeTalkback::~ProfileNodeTalkback() = default;

int32_t ProfileNodeTalkback::setUp()
{
    appendProperty(new ProfileApiProperty<ProfilePropertyBool, TB, bool, unsigned int>(
        [this] { return getTalkback(); }, &TB::GetMuteSDI, &TB::SetMuteSDI, QStringLiteral("sdiMuted")));
    appendChild(new ProfileNodeTalkbackInputs(this));
    return kProfileOk;
}

int32_t ProfileNodeTalkback::find()
{
    COMPtr<IVynSwitcherTalkbackIterator> it;
    if (!m_switcher || m_switcher->CreateIterator(IID_IVynSwitcherTalkbackIterator, it.outVoid()) != S_OK || !it)
        return 1;
    m_talkback.reset();
    if (it->GetById(m_id, m_talkback.out()) != S_OK || !m_talkback) {
        m_talkback.reset();
        return 1;
    }
    return kProfileOk;
}

int32_t ProfileNodeTalkback::fromApi(const QString&) { return find(); }

int32_t ProfileNodeTalkback::toApi(const QString&) { return find(); }

// ProfileNodeTalkbackInputs

ProfileNodeTalkbackInputs::ProfileNodeTalkbackInputs(ProfileNodeTalkback* talkback)
    : ProfileNode(QStringLiteral("TalkbackInputs"), QString(), QString()), m_talkback(talkback),
      m_switcher(talkback->getSwitcher())
{
}

ProfileNodeTalkbackInputs::~ProfileNodeTalkbackInputs() = default;

int32_t ProfileNodeTalkbackInputs::setUp()
{
    COMPtr<IVynSwitcherAudioMixer> classic;
    COMPtr<IVynSwitcherVeltrixAudioMixer> veltrix;
    if (m_switcher && classic.queryFrom(m_switcher.get(), IID_IVynSwitcherAudioMixer)) {
        m_classic.reset();
        if (classic->CreateIterator(IID_IVynSwitcherAudioInputIterator, m_classic.outVoid()) != S_OK || !m_classic)
            return kProfileFailed;
    } else if (m_switcher && veltrix.queryFrom(m_switcher.get(), IID_IVynSwitcherVeltrixAudioMixer)) {
        m_veltrix.reset();
        if (veltrix->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, m_veltrix.outVoid()) != S_OK ||
            !m_veltrix)
            return kProfileFailed;
    } else {
        return kProfileFailed;
    }
    appendChildTemplate(new ProfileNodeTalkbackInput(this));
    return kProfileOk;
}

bool ProfileNodeTalkbackInputs::getNextInputId(int64_t& id)
{
    COMPtr<TB> talkback = getTalkback();
    if (!talkback || (!m_classic && !m_veltrix))
        return false;
    for (;;) {
        int64_t next = 0;
        if (m_classic) {
            COMPtr<IVynSwitcherAudioInput> input;
            if (m_classic->Next(input.out()) != S_OK || !input || input->GetAudioInputId(&next) < 0)
                return false;
        } else {
            COMPtr<IVynSwitcherVeltrixAudioInput> input;
            if (m_veltrix->Next(input.out()) != S_OK || !input || input->GetId(&next) < 0)
                return false;
        }
        bool can = false;
        if (talkback->InputCanMuteSDI(next, &can) < 0)
            return false;
        if (can) {
            id = next;
            return true;
        }
    }
}

// ProfileNodeTalkbackInput

ProfileNodeTalkbackInput::ProfileNodeTalkbackInput(ProfileNodeTalkbackInputs* parent)
    : ProfileNode(QStringLiteral("TalkbackInput"), QString(), QString()), m_parent(parent)
{
}

int32_t ProfileNodeTalkbackInput::setUp()
{
    m_id = new ProfilePropertyAudioInput(QStringLiteral("audioInputId"));
    appendProperty(m_id);
    appendProperty(new ProfilePropertyTalkbackInputSDIMuted(this));
    return kProfileOk;
}

ProfileNode* ProfileNodeTalkbackInput::create() { return new (std::nothrow) ProfileNodeTalkbackInput(m_parent); }

HRESULT ProfileNodeTalkbackInput::getMuteSDI(bool* mute) const
{
    COMPtr<TB> t = m_parent->getTalkback();
    return t ? t->GetInputMuteSDI(m_current, mute) : E_FAIL;
}

HRESULT ProfileNodeTalkbackInput::setMuteSDI(bool mute) const
{
    COMPtr<TB> t = m_parent->getTalkback();
    return t ? t->SetInputMuteSDI(m_current, mute) : E_FAIL;
}

int32_t ProfileNodeTalkbackInput::fromApi(const QString&)
{
    if (!m_parent || !m_parent->getNextInputId(m_current))
        return 1;
    m_id->setValue(static_cast<long long>(m_current));
    return kProfileOk;
}

int32_t ProfileNodeTalkbackInput::toApi(const QString&)
{
    long long id = 0;
    if (!m_id->value(id))
        return toApiFailed(m_id);
    m_current = id;
    COMPtr<TB> t = m_parent->getTalkback();
    bool can = false;
    if (!t || t->InputCanMuteSDI(m_current, &can) < 0)
        return kProfileFailed;
    return can ? kProfileOk : 1;
}
