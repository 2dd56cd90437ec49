/*
 * Ties the downstream keyers of a switcher to a profile tree through two nodes. The root holds the
 * iterator and running count that its children share, and each child binds itself to one keyer.
 * When the switcher is read, a child's fromApi() pulls the next keyer from the root and stores its
 * position; on a restore, toApi() takes the stored position and looks the keyer up. Both leave the
 * keyer in m_dsk, which the properties reach through a callback, so binding has to come before any
 * property is read or set.
 */
#include "ProfileDownstreamKeys.h"
#include "ProfileIterators.h"

#include "ProfileApiProperty.h"
#include "SwitcherCapabilities.h"
#include "VynSwitcherInterfaceIds.h"

#include <new>

namespace {

using I = IVynSwitcherDownstreamKey;
using InputProp = ProfileApiProperty<ProfilePropertyInput, I, int64_t, long long>;
using U32Prop = ProfileApiProperty<ProfilePropertyU32, I, uint32_t, unsigned int>;
using BoolProp = ProfileApiProperty<ProfilePropertyBool, I, bool, unsigned int>;
using FloatProp = ProfileApiProperty<ProfilePropertyFloat, I, double, double>;

COMPtr<IVynSwitcherDownstreamKeyIterator> newDskIterator(IVynSwitcher* switcher)
{
    return newIteratorOf<IVynSwitcherDownstreamKeyIterator>(switcher, IID_IVynSwitcherDownstreamKeyIterator);
}

} // namespace

// ProfileNodeDownstreamKeys

ProfileNodeDownstreamKeys::ProfileNodeDownstreamKeys(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("DownstreamKeys"), QStringLiteral("Downstream Key"), QStringLiteral("Downstream Keys")),
      m_switcher(switcher)
{
}

ProfileNodeDownstreamKeys::~ProfileNodeDownstreamKeys() = default;

int32_t ProfileNodeDownstreamKeys::setUp()
{
    // The count restarts together with the iterator, so position 0 is again the first keyer of the
    // new walk.
    m_count = 0;
    m_iterator = newDskIterator(m_switcher.get());
    if (!m_iterator)
        return kProfileFailed;
    m_hasDownstreamKeys = SwitcherCapabilities::HasDownstreamKeys(m_switcher.get());
    // No keyers is answered with 1, not kProfileFailed, and no child template is added. fromXml()
    // gives the same answer from the stored flag.
    if (!m_hasDownstreamKeys)
        return 1;
    appendChildTemplate(new ProfileNodeDownstreamKey(this, m_switcher.get()));
    return kProfileOk;
}

int32_t ProfileNodeDownstreamKeys::fromXml(const QString&)
{
    return m_hasDownstreamKeys ? kProfileOk : 1;
}

COMPtr<IVynSwitcherDownstreamKey> ProfileNodeDownstreamKeys::getNextDsk(unsigned int& index)
{
    COMPtr<IVynSwitcherDownstreamKey> dsk;
    if (!m_iterator || m_iterator->Next(dsk.out()) != S_OK || !dsk) {
        dsk.reset();
        return dsk;
    }
    // The count moves only after a keyer was really delivered, so the first success gives 0 and
    // the second 1, the same numbering getDskByIndex() uses.
    index = m_count++;
    return dsk;
}

// ProfileNodeDownstreamKey

ProfileNodeDownstreamKey::ProfileNodeDownstreamKey(ProfileNodeDownstreamKeys* parent, IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("DownstreamKey"), QString(), QString()), m_parent(parent), m_switcher(switcher)
{
}

ProfileNodeDownstreamKey::~ProfileNodeDownstreamKey() = default;

int32_t ProfileNodeDownstreamKey::setUp()
{
    // Captures the node and not a keyer: m_dsk is still empty here, and each call returns the one
    // bound by then.
    auto dsk = [this] { return getDsk(); };
    m_index = new ProfilePropertyIndex(this, QStringLiteral("Downstream Key"));
    appendProperty(m_index);
    appendProperty(new InputProp(dsk, &I::GetInputFill, &I::SetInputFill, QStringLiteral("fillSource"), false));
    appendProperty(new InputProp(dsk, &I::GetInputCut, &I::SetInputCut, QStringLiteral("keySource"), false));
    appendProperty(new U32Prop(dsk, &I::GetRate, &I::SetRate, QStringLiteral("rate")));
    appendProperty(new BoolProp(dsk, &I::GetMasked, &I::SetMasked, QStringLiteral("maskEnabled")));
    appendProperty(new FloatProp(dsk, &I::GetMaskTop, &I::SetMaskTop, QStringLiteral("maskTop"), 2u, 1u));
    appendProperty(new FloatProp(dsk, &I::GetMaskBottom, &I::SetMaskBottom, QStringLiteral("maskBottom"), 2u, 1u));
    appendProperty(new FloatProp(dsk, &I::GetMaskLeft, &I::SetMaskLeft, QStringLiteral("maskLeft"), 2u, 1u));
    appendProperty(new FloatProp(dsk, &I::GetMaskRight, &I::SetMaskRight, QStringLiteral("maskRight"), 2u, 1u));
    appendProperty(new BoolProp(dsk, &I::GetPreMultiplied, &I::SetPreMultiplied, QStringLiteral("preMultipliedKey")));
    appendProperty(new FloatProp(dsk, &I::GetClip, &I::SetClip, QStringLiteral("clip"), 2u, 100u));
    appendProperty(new FloatProp(dsk, &I::GetGain, &I::SetGain, QStringLiteral("gain"), 2u, 100u));
    appendProperty(new BoolProp(dsk, &I::GetInverse, &I::SetInverse, QStringLiteral("invert")));
    // Last, so the keyer goes on air with its settings in place.
    appendProperty(new BoolProp(dsk, &I::GetOnAir, &I::SetOnAir, QStringLiteral("onAir")));
    appendProperty(new BoolProp(dsk, &I::GetTie, &I::SetTie, QStringLiteral("tie")));
    return kProfileOk;
}

ProfileNode* ProfileNodeDownstreamKey::create()
{
    // The new node gets the same parent, so siblings draw from one iterator and count. Null when
    // memory runs out.
    return new (std::nothrow) ProfileNodeDownstreamKey(m_parent, m_switcher.get());
}

COMPtr<IVynSwitcherDownstreamKey> ProfileNodeDownstreamKey::getDskByIndex(unsigned int index) const
{
    // The temporary iterator lives until the whole expression ends, so the raw pointer stays valid
    // throughout the walk. Index 2 takes three Next() calls.
    return stepTo<IVynSwitcherDownstreamKey>(newDskIterator(m_switcher.get()).get(), index);
}

int32_t ProfileNodeDownstreamKey::fromApi(const QString&)
{
    unsigned int index = 0;
    m_dsk = m_parent ? m_parent->getNextDsk(index) : COMPtr<IVynSwitcherDownstreamKey>();
    if (!m_dsk)
        return 1;
    m_index->setValue(index);
    return kProfileOk;
}

int32_t ProfileNodeDownstreamKey::toApi(const QString&)
{
    // Dropped first, so a missing index or a failed lookup cannot leave the setters pointing at
    // the keyer bound before.
    m_dsk.reset();
    unsigned int index = 0;
    if (!m_index || !m_index->value(index))
        return toApiFailed(m_index);
    m_dsk = getDskByIndex(index);
    return m_dsk ? kProfileOk : kProfileFailed;
}
