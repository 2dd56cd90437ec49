/*
 * Reads the switcher's display clocks into numbered counter nodes and writes them back. Reading
 * runs through one iterator and running count held by ProfileNodeDisplayClocks: each counter
 * node's fromApi takes the next clock and stores its position. Restoring goes the other way:
 * fromXml and toApi take the stored position and walk a fresh iterator to find the clock again.
 * Either way the clock ends up in m_clock, which the attribute properties reach through a
 * callback. The starting time is carried separately by fromApi and toApi.
 */
#include "ProfileDisplayClocks.h"
#include "ProfileIterators.h"

#include "ProfileApiProperty.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

#include <new>

// The length 3 also appears in the header's declaration and in the count passed with this table in
// ProfileNodeDisplayClock::setUp, so a new mode has to change all three.
const ProfilePropertyEnum::Pair kDisplayClockModePairs[3] = {
    {VynFourCC("dtyU"), "Countup"},
    {VynFourCC("dtyD"), "Countdown"},
    {VynFourCC("dtyT"), "TimeOfDay"},
};

namespace {

using I = IVynSwitcherDisplayClock;
using BoolProp = ProfileApiProperty<ProfilePropertyBool, I, bool, unsigned int>;
using EnumProp = ProfileApiProperty<ProfilePropertyEnum, I, uint32_t, unsigned int>;
using FloatProp = ProfileApiProperty<ProfilePropertyFloat, I, double, double>;
// Size and opacity: 16 bits in the interface, sent as the stored value's low 16 bits.
using U16Prop = ProfileApiProperty<ProfilePropertyU32, I, uint16_t, unsigned int>;

COMPtr<IVynSwitcherInputIterator> newInputIterator(IVynSwitcher* switcher)
{
    return newIteratorOf<IVynSwitcherInputIterator>(switcher, IID_IVynSwitcherInputIterator);
}

// The next input of the iterator that carries a clock (its auxiliary output answers the clock
// interface), and that clock; empty at the end.
COMPtr<IVynSwitcherDisplayClock> nextClock(IVynSwitcherInputIterator* it)
{
    if (!it)
        return {};
    for (;;) {
        COMPtr<IVynSwitcherInput> input;
        // A failing Next and the end of the list look the same here: both end the walk.
        if (it->Next(input.out()) != S_OK || !input)
            return {};
        COMPtr<IVynSwitcherInputAux> aux;
        // Inputs without an auxiliary output or a clock are skipped and not counted. If only the
        // second and fifth inputs carry clocks, those clocks get positions 0 and 1.
        if (!aux.queryFrom(input.get(), IID_IVynSwitcherInputAux))
            continue;
        COMPtr<IVynSwitcherDisplayClock> clock;
        if (clock.queryFrom(aux.get(), IID_IVynSwitcherDisplayClock))
            return clock;
    }
}

} // namespace

// ProfileNodeDisplayClocks

ProfileNodeDisplayClocks::ProfileNodeDisplayClocks(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("Counters"), QString(), QString()), m_switcher(switcher)
{
}

ProfileNodeDisplayClocks::~ProfileNodeDisplayClocks() = default;

int32_t ProfileNodeDisplayClocks::setUp()
{
    // Count and iterator restart together, so the first clock of a new pass gets position 0 again.
    m_count = 0;
    m_iterator = newInputIterator(m_switcher.get());
    if (!m_iterator)
        return kProfileFailed;
    appendChildTemplate(new ProfileNodeDisplayClock(this, m_switcher.get()));
    return kProfileOk;
}

COMPtr<IVynSwitcherDisplayClock> ProfileNodeDisplayClocks::getNextDisplayClock(unsigned int& index)
{
    COMPtr<IVynSwitcherDisplayClock> clock = nextClock(m_iterator.get());
    // At the end of the pass index is left untouched and the count stays put, so callers must test
    // the returned clock before using index.
    if (clock)
        index = m_count++;
    return clock;
}

// ProfileNodeDisplayClock

ProfileNodeDisplayClock::ProfileNodeDisplayClock(ProfileNodeDisplayClocks* parent, IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("Counter"), QStringLiteral("Output"), QStringLiteral("Counter")), m_parent(parent),
      m_switcher(switcher)
{
}

ProfileNodeDisplayClock::~ProfileNodeDisplayClock() = default;

int32_t ProfileNodeDisplayClock::setUp()
{
    // The callback reads m_clock at the time of the call, so the properties can be built here,
    // before a clock is chosen. It captures this and must not outlive the node.
    auto clk = [this] { return clock(); };
    m_index = new ProfilePropertyIndex(this, QStringLiteral("Counter"));
    appendProperty(m_index);
    appendProperty(new BoolProp(clk, &I::GetEnabled, &I::SetEnabled, QStringLiteral("enabled")));
    appendProperty(new EnumProp(clk, &I::GetClockMode, &I::SetClockMode, QStringLiteral("mode"), kDisplayClockModePairs, 3u));
    appendProperty(new BoolProp(clk, &I::GetAutoHide, &I::SetAutoHide, QStringLiteral("autoHide")));
    appendProperty(new FloatProp(clk, &I::GetPositionX, &I::SetPositionX, QStringLiteral("positionX"), 1u, 1u));
    appendProperty(new FloatProp(clk, &I::GetPositionY, &I::SetPositionY, QStringLiteral("positionY"), 1u, 1u));
    appendProperty(new U16Prop(clk, &I::GetSize, &I::SetSize, QStringLiteral("size")));
    appendProperty(new U16Prop(clk, &I::GetOpacity, &I::SetOpacity, QStringLiteral("opacity")));
    // These four have no getter or setter of their own because the interface handles the starting
    // time as a whole; fromApi fills them and toApi sends them.
    m_hours = new ProfilePropertyU32(QStringLiteral("startFromHours"));
    m_minutes = new ProfilePropertyU32(QStringLiteral("startFromMinutes"));
    m_seconds = new ProfilePropertyU32(QStringLiteral("startFromSeconds"));
    m_frames = new ProfilePropertyU32(QStringLiteral("startFromFrames"));
    for (ProfilePropertyU32* p : {m_hours, m_minutes, m_seconds, m_frames})
        appendProperty(p);
    return kProfileOk;
}

ProfileNode* ProfileNodeDisplayClock::create()
{
    // The new node shares m_parent, so nodes made this way draw successive clocks from the same
    // pass. Returns null if memory runs out.
    return new (std::nothrow) ProfileNodeDisplayClock(m_parent, m_switcher.get());
}

COMPtr<IVynSwitcherDisplayClock> ProfileNodeDisplayClock::getDisplayClockByIndex(unsigned int index) const
{
    // A separate iterator leaves the parent's reading pass where it was.
    COMPtr<IVynSwitcherInputIterator> it = newInputIterator(m_switcher.get());
    unsigned long long position = 0;
    for (COMPtr<IVynSwitcherDisplayClock> clock = nextClock(it.get()); clock; clock = nextClock(it.get()))
        if (position++ == index)
            return clock;
    return {};
}

int32_t ProfileNodeDisplayClock::fromXml(const QString&)
{
    m_clock.reset();
    unsigned int index = 0;
    if (!m_index || !m_index->value(index))
        return kProfileFailed;
    m_clock = getDisplayClockByIndex(index);
    // A valid index without a matching clock gives 1, not kProfileFailed, which is kept for a
    // missing index.
    return m_clock ? kProfileOk : 1;
}

int32_t ProfileNodeDisplayClock::fromApi(const QString&)
{
    unsigned int index = 0;
    m_clock = m_parent ? m_parent->getNextDisplayClock(index) : COMPtr<IVynSwitcherDisplayClock>();
    if (!m_clock)
        return 1;
    m_index->setValue(index);
    uint8_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    if (m_clock->GetStartFrom(&hours, &minutes, &seconds, &frames) < 0)
        return fromApiFailed();
    m_hours->setValue(unsigned(hours));
    m_minutes->setValue(unsigned(minutes));
    m_seconds->setValue(unsigned(seconds));
    m_frames->setValue(unsigned(frames));
    return kProfileOk;
}

int32_t ProfileNodeDisplayClock::toApi(const QString&)
{
    // Clearing first means a failed lookup leaves the attribute callback with an empty clock
    // instead of the one from an earlier call.
    m_clock.reset();
    unsigned int index = 0;
    if (!m_index || !m_index->value(index))
        return toApiFailed(m_index);
    m_clock = getDisplayClockByIndex(index);
    // The message counts from 1, so index 0 is reported as "Counter 1"; widening before the
    // addition keeps the largest index from wrapping to 0.
    if (!m_clock) {
        // The switcher's clocks changed since the profile was read: say which one was not restored.
        report(QStringLiteral("Counter %1 was not restored: the switcher no longer has it.").arg(qulonglong(index) + 1));
        return kProfileFailed;
    }
    // A missing part of the starting time counts as 0; each part is cut to 8 bits.
    auto part = [](ProfilePropertyU32* p) {
        unsigned int v = 0;
        if (!p || !p->value(v))
            v = 0;
        // For example, a stored 300 is sent as 44.
        return static_cast<uint8_t>(v & 0xFFu);
    };
    return m_clock->SetStartFrom(part(m_hours), part(m_minutes), part(m_seconds), part(m_frames)) < 0 ? kProfileFailed
                                                                                                       : kProfileOk;
}
