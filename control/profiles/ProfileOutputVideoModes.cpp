/*
 * Reads and restores the video mode of two outputs for each core video mode, with one item class
 * serving both. Each list node's setUp adds a child item per row of kVideoModes, and a
 * ProfileOutputModeCalls table of names and member-function pointers tells the item which output
 * it works on. An item's setUp must run before its fromApi or toApi, because those two dereference
 * the properties it creates.
 */
#include "ProfileOutputVideoModes.h"

#include "ProfileSettings.h"
#include "SwitcherCapabilities.h"
#include "VideoModes.h"

namespace {

const ProfileOutputModeCalls kMultiViewCalls = {"MultiViewVideoMode", "multiViewVideoMode",
                                                &IVynSwitcher::GetMultiViewVideoMode,
                                                &IVynSwitcher::SetMultiViewVideoMode,
                                                &IVynSwitcher::DoesSupportMultiViewVideoMode, false};
// The true flag makes an E_NOTIMPL from the getter drop the item; with the false of the table
// above, the same answer is a failed read.
const ProfileOutputModeCalls kDownConvertedCalls = {"DownConvertedHDVideoMode", "downConvertedHDVideoMode",
                                                    &IVynSwitcher::GetDownConvertedHDVideoMode,
                                                    &IVynSwitcher::SetDownConvertedHDVideoMode,
                                                    &IVynSwitcher::DoesSupportDownConvertedHDVideoMode, true};

// Items keep a reference to calls, not a copy, so the table passed must outlive them, as the two
// constants above do.
void appendItems(ProfileNode* node, const ProfileOutputModeCalls& calls, IVynSwitcher* switcher)
{
    for (uint32_t i = 0; i < kVideoModeCount; ++i)
        node->appendChild(new ProfileNodeOutputVideoMode(calls, kVideoModes[i].mode, switcher));
}

} // namespace

ProfileNodeOutputVideoMode::ProfileNodeOutputVideoMode(const ProfileOutputModeCalls& calls, uint32_t mode,
                                                       IVynSwitcher* switcher)
    : ProfileNode(QLatin1String(calls.element), QString(), QString()), m_calls(calls), m_mode(mode),
      m_switcher(switcher)
{
}

ProfileNodeOutputVideoMode::~ProfileNodeOutputVideoMode() = default;

int32_t ProfileNodeOutputVideoMode::setUp()
{
    m_core = new ProfilePropertyEnum(QStringLiteral("coreVideoMode"), kVideoModePairs, 31);
    m_value = new ProfilePropertyEnum(QLatin1String(m_calls.attribute), kVideoModePairs, 31);
    appendProperty(m_core);
    appendProperty(m_value);
    return kProfileOk;
}

int32_t ProfileNodeOutputVideoMode::fromApi(const QString&)
{
    bool supported = false;
    if (!m_switcher || m_switcher->DoesSupportVideoMode(m_mode, &supported) < 0)
        return kProfileFailed;
    // An unsupported core mode is no error: neither property is set here, and
    // ProfileProperty::toXml writes nothing for an unset value.
    if (!supported)
        return kProfileOk;
    uint32_t out = 0;
    const HRESULT r = (m_switcher.get()->*m_calls.get)(m_mode, &out);
    // E_NOTIMPL is itself a negative HRESULT, so this test has to come before the general one or
    // the item would count as failed.
    if (r == E_NOTIMPL && m_calls.absentWhenNotImplemented)
        return 1;
    if (r < 0)
        return kProfileFailed;
    m_core->setValue(static_cast<unsigned int>(m_mode));
    m_value->setValue(static_cast<unsigned int>(out));
    return kProfileOk;
}

int32_t ProfileNodeOutputVideoMode::toApi(const QString&)
{
    // The core mode comes from the property, not from m_mode, so the item restores the mode named
    // in the file whatever row it was built for.
    unsigned int core = 0, value = 0;
    if (!m_core->value(core))
        return toApiFailed(m_core);
    if (!m_value->value(value))
        return toApiFailed(m_value);
    bool supported = false;
    if (!m_switcher || m_switcher->DoesSupportVideoMode(core, &supported) < 0)
        return kProfileFailed;
    if (!supported)
        return kProfileOk;
    if ((m_switcher.get()->*m_calls.supports)(core, value, &supported) < 0)
        return kProfileFailed;
    if (!supported)
        return kProfileOk;
    uint32_t current = 0;
    if ((m_switcher.get()->*m_calls.get)(core, &current) < 0)
        return kProfileFailed;
    if (current == value)
        return kProfileOk;
    return (m_switcher.get()->*m_calls.set)(core, value) < 0 ? kProfileFailed : kProfileOk;
}

ProfileNodeMultiViewVideoModes::ProfileNodeMultiViewVideoModes(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("MultiViewVideoModes"), QString(), QString()), m_switcher(switcher)
{
}

ProfileNodeMultiViewVideoModes::~ProfileNodeMultiViewVideoModes() = default;

int32_t ProfileNodeMultiViewVideoModes::setUp()
{
    if (!m_switcher || !SwitcherCapabilities::HasMultiView(m_switcher.get()))
        return 1;
    appendItems(this, kMultiViewCalls, m_switcher.get());
    return kProfileOk;
}

ProfileNodeDownConvertedHDVideoModes::ProfileNodeDownConvertedHDVideoModes(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("DownConvertedHDVideoModes"), QString(), QString()), m_switcher(switcher)
{
}

ProfileNodeDownConvertedHDVideoModes::~ProfileNodeDownConvertedHDVideoModes() = default;

int32_t ProfileNodeDownConvertedHDVideoModes::setUp()
{
    // No capability test is made here: an absent output shows up item by item, when the getter
    // answers E_NOTIMPL.
    appendItems(this, kDownConvertedCalls, m_switcher.get());
    return kProfileOk;
}
