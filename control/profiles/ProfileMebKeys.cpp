/*
 * Links the upstream keys of a mix effect block to profile nodes, in both directions. When the
 * switcher is read, the keys node opens one iterator and each key node takes the next key from it
 * and stores its running number. When a profile is loaded or restored, each key node finds its key
 * again by that stored number, so the index must be known before anything else is reached.
 * Properties and parameter nodes then get at the switcher through the key node, and requiresDVE
 * works on the stored property values alone.
 */
#include "ProfileMixEffectBlocks.h"
#include "ProfileIterators.h"

#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

namespace {

template <class I>
using InputProp = ProfileApiProperty<ProfilePropertyInput, I, int64_t, long long>;
template <class I>
using BoolProp = ProfileApiProperty<ProfilePropertyBool, I, bool, unsigned int>;
template <class I>
using FloatProp = ProfileApiProperty<ProfilePropertyFloat, I, double, double>;

// The callback holds the node and not its key, so a property sees whichever key the node is bound
// to when it runs. The node must outlive the callback.
std::function<COMPtr<IVynSwitcherKey>()> keyOf(ProfileNodeMebKey* key)
{
    return [key] { return key->key(); };
}

// The node is set before its children, down through the whole subtree. Children appended later are
// not reached.
void setGroupRecursively(ProfileNode* node, const QString& group)
{
    node->setGroupName(group);
    for (ProfileNode* child : node->getChildren())
        setGroupRecursively(child, group);
}

} // namespace

// ProfileNodeMebKeys

ProfileNodeMebKeys::ProfileNodeMebKeys(ProfileNodeMixEffectBlock* block)
    : ProfileNode(QStringLiteral("Keys"), QString(), QString()), m_block(block)
{
}

ProfileNodeMebKeys::~ProfileNodeMebKeys() = default;

int32_t ProfileNodeMebKeys::setUp()
{
    // The template carries this node as its parent, and create() passes the same parent on, so
    // every key node draws from the one shared iterator.
    appendChildTemplate(new ProfileNodeMebKey(this));
    return kProfileOk;
}

int32_t ProfileNodeMebKeys::fromApi(const QString&)
{
    // The counter and the iterator are reset together; if only one were, a second read would pair
    // keys with wrong numbers.
    m_number = 0;
    m_iterator.reset();
    COMPtr<IVynSwitcherMixEffectBlock> meb = m_block ? m_block->meb() : COMPtr<IVynSwitcherMixEffectBlock>();
    if (!meb || meb->CreateIterator(IID_IVynSwitcherKeyIterator, m_iterator.outVoid()) != S_OK || !m_iterator) {
        m_iterator.reset();
        return 1;
    }
    return kProfileOk;
}

// Hands out keys in iterator order. On a block with three keys the calls give 0, 1 and 2; the
// fourth returns an empty pointer and leaves both index and m_number alone.
COMPtr<IVynSwitcherKey> ProfileNodeMebKeys::nextKey(unsigned int& index)
{
    COMPtr<IVynSwitcherKey> key;
    if (!m_iterator || m_iterator->Next(key.out()) != S_OK || !key) {
        key.reset();
        return key;
    }
    index = m_number++;
    return key;
}

// Each lookup uses a new iterator, so it does not move m_iterator, on whose position nextKey
// depends.
COMPtr<IVynSwitcherKey> ProfileNodeMebKeys::getKeyByIndex(unsigned int index) const
{
    COMPtr<IVynSwitcherMixEffectBlock> meb = m_block ? m_block->meb() : COMPtr<IVynSwitcherMixEffectBlock>();
    return stepTo<IVynSwitcherKey>(newIteratorOf<IVynSwitcherKeyIterator>(meb.get(), IID_IVynSwitcherKeyIterator).get(),
                                   index);
}

// The return value says whether the question could be answered, and required holds the answer. It
// is only ever set to true here, so the caller has to start it at false. One DVE key that is on
// air, or whose bit is in selection, settles the matter and ends the loop.
bool ProfileNodeMebKeys::requiresDVE(unsigned int selection, bool& required)
{
    for (ProfileNode* child : getChildren()) {
        if (!child->enabled())
            continue;
        auto* key = dynamic_cast<ProfileNodeMebKey*>(child);
        if (!key)
            return false;
        auto* index = dynamic_cast<ProfilePropertyIndex*>(key->getProperty(QStringLiteral("index")));
        auto* type = dynamic_cast<ProfilePropertyKeyType*>(key->getProperty(QStringLiteral("type")));
        auto* onAir = dynamic_cast<ProfilePropertyKeyOnAir*>(key->getProperty(QStringLiteral("onAir")));
        if (!index || !type || !onAir)
            return false;
        unsigned int indexValue = 0, typeValue = 0;
        bool onAirValue = false;
        // A key missing one of these is left out; the block's other keys still count.
        if (!index->value(indexValue) || !type->value(typeValue) || !onAir->value(onAirValue))
            continue;
        // The bit is looked up before the type is tested, so an index with no transition selection
        // makes the whole call return false even for a key that is not a DVE key.
        unsigned int bit = 0;
        if (!GetKeyTransSelectionByIndex(indexValue, bit))
            return false;
        if (typeValue == VynFourCC("dvee") && (onAirValue || (selection & bit))) {
            required = true;
            return true;
        }
    }
    return true;
}

// ProfilePropertyKeyIndex

ProfilePropertyKeyIndex::ProfilePropertyKeyIndex(ProfileNode* node, ProfileNodeMebKeys* keys)
    : ProfilePropertyIndex(node, QStringLiteral("Key")), m_node(node), m_keys(keys)
{
}

// The group name is spread only after the index was read with kProfileOk; after another result the
// subtree keeps its groups.
int32_t ProfilePropertyKeyIndex::fromXml(const QXmlStreamAttribute& attribute)
{
    const int32_t result = ProfilePropertyIndex::fromXml(attribute);
    if (result == kProfileOk)
        setParentGroupNameRecursively();
    return result;
}

bool ProfilePropertyKeyIndex::fromApi(const QString& path)
{
    if (!ProfilePropertyIndex::fromApi(path))
        return false;
    setParentGroupNameRecursively();
    return true;
}

// Copies the group of the keys node to this key and all nodes below it. The parameter nodes must
// already be appended, which the key's setUp does.
void ProfilePropertyKeyIndex::setParentGroupNameRecursively()
{
    if (m_node && m_keys)
        setGroupRecursively(m_node, m_keys->groupName());
}

// Key properties

ProfilePropertyKeyType::ProfilePropertyKeyType(ProfileNodeMebKey* key)
    : ProfileApiProperty(keyOf(key), &IVynSwitcherKey::GetType, &IVynSwitcherKey::SetType, QStringLiteral("type"),
                         kKeyTypePairs, 4u)
{
}

ProfilePropertyKeyOnAir::ProfilePropertyKeyOnAir(ProfileNodeMebKey* key)
    : ProfileApiProperty(keyOf(key), &IVynSwitcherKey::GetOnAir, &IVynSwitcherKey::SetOnAir, QStringLiteral("onAir"))
{
    setStage(1);
}

// ProfileNodeMebKey

ProfileNodeMebKey::ProfileNodeMebKey(ProfileNodeMebKeys* keys)
    : ProfileNode(QStringLiteral("Key"), QString(), QString()), m_keys(keys)
{
}

ProfileNodeMebKey::~ProfileNodeMebKey() = default;

int32_t ProfileNodeMebKey::setUp()
{
    using I = IVynSwitcherKey;
    // The pointer is kept because fromApi writes the index and bindByIndex reads it.
    m_index = new ProfilePropertyKeyIndex(this, m_keys);
    appendProperty(m_index);
    // requiresDVE finds this property by the name "type" and casts it to this class, and does the
    // same for "onAir". Changing a name or class here would make that method return false.
    appendProperty(new ProfilePropertyKeyType(this));
    appendProperty(new InputProp<I>(keyOf(this), &I::GetInputCut, &I::SetInputCut, QStringLiteral("inputCut"), false));
    appendProperty(new InputProp<I>(keyOf(this), &I::GetInputFill, &I::SetInputFill, QStringLiteral("inputFill"), false));
    appendProperty(new ProfilePropertyKeyOnAir(this));
    appendProperty(new BoolProp<I>(keyOf(this), &I::GetMasked, &I::SetMasked, QStringLiteral("masked")));
    appendProperty(new FloatProp<I>(keyOf(this), &I::GetMaskTop, &I::SetMaskTop, QStringLiteral("maskTop"), 2u, 1u));
    appendProperty(new FloatProp<I>(keyOf(this), &I::GetMaskBottom, &I::SetMaskBottom, QStringLiteral("maskBottom"), 2u, 1u));
    appendProperty(new FloatProp<I>(keyOf(this), &I::GetMaskLeft, &I::SetMaskLeft, QStringLiteral("maskLeft"), 2u, 1u));
    appendProperty(new FloatProp<I>(keyOf(this), &I::GetMaskRight, &I::SetMaskRight, QStringLiteral("maskRight"), 2u, 1u));
    appendChild(new ProfileNodeMebKeyLumaParams(this));
    // Both chroma nodes are added to each key, whatever it supports; they decide for themselves,
    // once the key is bound, which of them takes an interface.
    appendChild(new ProfileNodeMebKeyChromaParams(this));
    appendChild(new ProfileNodeMebKeyAdvancedChromaParams(this));
    appendChild(new ProfileNodeMebKeyPatternParams(this));
    appendChild(new ProfileNodeMebKeyDveParams(this));
    appendChild(new ProfileNodeMebKeyFlyParams(this));
    return kProfileOk;
}

// Yields null when memory runs out, as the allocation does not throw. The new node is not yet set
// up.
ProfileNode* ProfileNodeMebKey::create()
{
    return new (std::nothrow) ProfileNodeMebKey(m_keys);
}

// The old key is dropped first, so a failed lookup cannot leave the node working on it. A missing
// index gives kProfileFailed, while an index without a key gives 1: a stored 3 on a block with two
// keys finds nothing and ends that way.
int32_t ProfileNodeMebKey::bindByIndex()
{
    m_key.reset();
    unsigned int index = 0;
    if (!m_index || !m_index->value(index))
        return kProfileFailed;
    if (m_keys)
        m_key = m_keys->getKeyByIndex(index);
    return m_key ? kProfileOk : 1;
}

int32_t ProfileNodeMebKey::fromXml(const QString&)
{
    return bindByIndex();
}

int32_t ProfileNodeMebKey::toApi(const QString&)
{
    return bindByIndex();
}

int32_t ProfileNodeMebKey::fromApi(const QString&)
{
    unsigned int index = 0;
    m_key = m_keys ? m_keys->nextKey(index) : COMPtr<IVynSwitcherKey>();
    if (!m_key)
        return 1;
    // Stores the number under which bindByIndex will later look for this key. The group name is
    // not spread here but in the index property's own fromApi.
    m_index->setValue(index);
    return kProfileOk;
}
