/*
 * Models the mix effect blocks of a switcher as a tree of profile nodes. The top node holds one
 * iterator, and each block node read from the switcher takes its next block from it; a node read
 * from a file looks its block up by index instead. The nodes and properties below hold no block of
 * their own: they ask their block node or parameter node for the current interface at each access,
 * so binding has to come first. On a restore the top node frees the DVE if the profile needs it,
 * and each block ends its running transition before its settings are written.
 */
#include "ProfileMixEffectBlocks.h"
#include "ProfileIterators.h"

#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

#include <QDeadlineTimer>
#include <QSet>

// Each value is a single bit, so a selection is a sum of them: 3 is Background with Key1, 18 is
// Key1 with Key4. The key bits have to agree with GetKeyTransSelectionByIndex and
// getSupportedTransMask, which compute them by shifting instead of looking here.
const ProfilePropertyBitField::Pair kNextTransSelectionPairs[5] = {
    {1, "Background"}, {2, "Key1"}, {4, "Key2"}, {8, "Key3"}, {16, "Key4"},
};

// The two style properties pass this table with a literal count of 5, so a new entry needs the
// array size and both of those counts changed together.
const ProfilePropertyEnum::Pair kTransStylePairs[5] = {
    {VynFourCC("mixx"), "Mix"}, {VynFourCC("dipp"), "Dip"},        {VynFourCC("wipe"), "Wipe"},
    {VynFourCC("dvee"), "DVE"}, {VynFourCC("stng"), "Stinger"},
};

const ProfilePropertyEnum::Pair kKeyTypePairs[4] = {
    {VynFourCC("luma"), "Luma"},
    {VynFourCC("chrm"), "Chroma"},
    {VynFourCC("ptrn"), "Pattern"},
    {VynFourCC("dvee"), "DVE"},
};

// The wipe's pattern property passes the count 18 beside this table; keep the two equal when
// entries change.
const ProfilePropertyEnum::Pair kPatternPairs[18] = {
    {VynFourCC("ltrb"), "LeftToRightBar"},    {VynFourCC("ttbb"), "TopToBottomBar"},
    {VynFourCC("hbnd"), "HorizontalBarnDoor"}, {VynFourCC("vbnd"), "VerticalBarnDoor"},
    {VynFourCC("cifb"), "CornersInFourBox"},  {VynFourCC("reci"), "RectangleIris"},
    {VynFourCC("diai"), "DiamondIris"},       {VynFourCC("ciri"), "CircleIris"},
    {VynFourCC("tlbx"), "TopLeftBox"},        {VynFourCC("trbx"), "TopRightBox"},
    {VynFourCC("brbx"), "BottomRightBox"},    {VynFourCC("blbx"), "BottomLeftBox"},
    {VynFourCC("tcbx"), "TopCentreBox"},      {VynFourCC("rcbx"), "RightCentreBox"},
    {VynFourCC("bcbx"), "BottomCentreBox"},   {VynFourCC("lcbx"), "LeftCentreBox"},
    {VynFourCC("tldg"), "TopLeftDiagonal"},   {VynFourCC("trdg"), "TopRightDiagonal"},
};

const ProfilePropertyEnum::Pair kStingerSourcePairs[5] = {
    {VynFourCC("smp1"), "MediaPlayer1"}, {VynFourCC("smp2"), "MediaPlayer2"}, {VynFourCC("smp3"), "MediaPlayer3"},
    {VynFourCC("smp4"), "MediaPlayer4"}, {VynFourCC("snon"), "None"},
};

// The DVE parameters' effect property passes the count 35 beside this table, so the array and that
// number have to change together.
const ProfilePropertyEnum::Pair kDveTransStylePairs[35] = {
    {VynFourCC("swtl"), "SwooshTopLeft"},      {VynFourCC("swtc"), "SwooshTop"},
    {VynFourCC("swtr"), "SwooshTopRight"},     {VynFourCC("swlc"), "SwooshLeft"},
    {VynFourCC("swrc"), "SwooshRight"},        {VynFourCC("swbl"), "SwooshBottomLeft"},
    {VynFourCC("swbc"), "SwooshBottom"},       {VynFourCC("swbr"), "SwooshBottomRight"},
    {VynFourCC("sptl"), "SpinCWTopLeft"},      {VynFourCC("sptr"), "SpinCWTopRight"},
    {VynFourCC("spbl"), "SpinCWBottomLeft"},   {VynFourCC("spbr"), "SpinCWBottomRight"},
    {VynFourCC("sctl"), "SpinCCWTopLeft"},     {VynFourCC("sctr"), "SpinCCWTopRight"},
    {VynFourCC("scbl"), "SpinCCWBottomLeft"},  {VynFourCC("scbr"), "SpinCCWBottomRight"},
    {VynFourCC("sqtl"), "SqueezeTopLeft"},     {VynFourCC("sqtc"), "SqueezeTop"},
    {VynFourCC("sqtr"), "SqueezeTopRight"},    {VynFourCC("sqlc"), "SqueezeLeft"},
    {VynFourCC("sqrc"), "SqueezeRight"},       {VynFourCC("sqbl"), "SqueezeBottomLeft"},
    {VynFourCC("sqbc"), "SqueezeBottom"},      {VynFourCC("sqbr"), "SqueezeBottomRight"},
    {VynFourCC("sutl"), "PushTopLeft"},        {VynFourCC("sutc"), "PushTop"},
    {VynFourCC("sutr"), "PushTopRight"},       {VynFourCC("sulc"), "PushLeft"},
    {VynFourCC("surc"), "PushRight"},          {VynFourCC("subl"), "PushBottomLeft"},
    {VynFourCC("subc"), "PushBottom"},         {VynFourCC("subr"), "PushBottomRight"},
    {VynFourCC("sgcw"), "GraphicCWSpin"},      {VynFourCC("sgcc"), "GraphicCCWSpin"},
    {VynFourCC("sglw"), "GraphicLogoWipe"},
};

// Gives the transition selection bit of a key counted from 0: index 0 gives 2 (Key1) and index 3
// gives 16 (Key4). From index 4 on there is no bit; it returns false and leaves `bit` as it was.
bool GetKeyTransSelectionByIndex(unsigned int index, unsigned int& bit)
{
    if (index > 3)
        return false;
    // The shift starts at 2 because bit 1 belongs to the background.
    bit = 2u << index;
    return true;
}

namespace {

// The same code marks both a DVE transition style and a DVE key type, so this constant is compared
// with either.
constexpr uint32_t kDve = VynFourCC("dvee");
constexpr uint32_t kMix = VynFourCC("mixx");

// Sets the group on the node itself and on everything below it. Only children that exist at the
// time of the call are reached, so a node appended later does not get the name.
void setGroupRecursively(ProfileNode* node, const QString& group)
{
    node->setGroupName(group);
    for (ProfileNode* child : node->getChildren())
        setGroupRecursively(child, group);
}

using BlockFn = std::function<COMPtr<IVynSwitcherMixEffectBlock>()>;
using TransFn = std::function<COMPtr<IVynSwitcherTransitionParameters>()>;
using KeyFn = std::function<COMPtr<IVynSwitcherKey>()>;

// In these aliases the third argument is the type the switcher's getter and setter use, and the
// fourth is the type the property holds. Only the interface is left open.
template <class I>
using InputProp = ProfileApiProperty<ProfilePropertyInput, I, int64_t, long long>;
template <class I>
using U32Prop = ProfileApiProperty<ProfilePropertyU32, I, uint32_t, unsigned int>;
template <class I>
using EnumProp = ProfileApiProperty<ProfilePropertyEnum, I, uint32_t, unsigned int>;
// The switcher's calls use bool, while the property carries the value as an unsigned int.
template <class I>
using BoolProp = ProfileApiProperty<ProfilePropertyBool, I, bool, unsigned int>;
template <class I>
using FloatProp = ProfileApiProperty<ProfilePropertyFloat, I, double, double>;

// The returned function asks the block node for its interface at each call. Properties are built
// in setUp, before the block is bound, and a later bind may replace the interface, so a pointer
// taken here would be null or stale. It keeps a plain pointer to the node and must not outlive it.
BlockFn blockOf(ProfileNodeMixEffectBlock* block)
{
    return [block] { return block->meb(); };
}

// Works like blockOf, but yields the transition interface that the block node queried when it was
// bound.
TransFn transOf(ProfileNodeMixEffectBlock* block)
{
    return [block] { return block->transition(); };
}

} // namespace

// CanDveWait

HRESULT CanDveWait::Notify(uint32_t eventType)
{
    // Other events are ignored. The wake-up carries no result, so the waiting thread has to ask
    // the key again.
    if (eventType == VynFourCC("cbdC")) {
        QMutexLocker lock(&mutex);
        changed.wakeAll();
    }
    return S_OK;
}

// ProfileNodeMixEffectBlocks

ProfileNodeMixEffectBlocks::ProfileNodeMixEffectBlocks(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("MixEffectBlocks"), QString(), QString()), m_switcher(switcher)
{
}

ProfileNodeMixEffectBlocks::~ProfileNodeMixEffectBlocks() = default;

// Starts a fresh pass over the switcher's blocks: the count goes back to 0 together with the new
// iterator, because nextMeb pairs the two. Without a switcher or an iterator it fails and adds no
// template.
int32_t ProfileNodeMixEffectBlocks::setUp()
{
    m_number = 0;
    m_iterator.reset();
    if (!m_switcher || m_switcher->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, m_iterator.outVoid()) != S_OK ||
        !m_iterator) {
        // Dropping whatever the failed call left makes nextMeb return null from then on.
        m_iterator.reset();
        return kProfileFailed;
    }
    // The template's create() makes the real block nodes, and these share this parent and so its
    // iterator.
    appendChildTemplate(new ProfileNodeMixEffectBlock(this, m_switcher.get()));
    return kProfileOk;
}

// Hands out the next block of the shared iterator with its number. Each call uses up one block, so
// the index is simply the count of blocks given before: the third successful call gives 2. At the
// end, or on an error, it returns null and leaves `index` unchanged.
COMPtr<IVynSwitcherMixEffectBlock> ProfileNodeMixEffectBlocks::nextMeb(unsigned int& index)
{
    COMPtr<IVynSwitcherMixEffectBlock> meb;
    if (!m_iterator || m_iterator->Next(meb.out()) != S_OK || !meb) {
        meb.reset();
        return meb;
    }
    index = m_number++;
    return meb;
}

// Frees the DVE before the blocks below are written, but only if the profile needs it. The steps
// depend on each other: the wait makes sense only after the present users have let go. The first
// step that fails sets the message and ends the chain.
int32_t ProfileNodeMixEffectBlocks::toApi(const QString&)
{
    bool required = false;
    QString failure;
    if (!requiresDVE(required))
        failure = QStringLiteral("Failed to determine if profile restore requires DVE");
    else if (!required)
        return kProfileOk;
    else if (!relinquishDVE())
        failure = QStringLiteral("Failed to relinquish DVE");
    else if (!waitForDVE())
        failure = QStringLiteral("Timed out waiting for DVE availability");
    // Still empty here means that the DVE was needed, was given up and became available.
    if (failure.isEmpty())
        return kProfileOk;
    report(failure);
    return kProfileFailed;
}

// Finds out whether anything enabled in the profile uses the DVE. The return value says only
// whether that could be determined; the answer is in `required`. A block counts through its
// current or next transition style, or through its keys, and the first hit ends the search.
bool ProfileNodeMixEffectBlocks::requiresDVE(bool& required)
{
    required = false;
    for (ProfileNode* child : getChildren()) {
        auto* block = dynamic_cast<ProfileNodeMixEffectBlock*>(child);
        if (!block)
            continue;
        // The interface was bound when the profile was read. A block that this switcher did not
        // provide has none and cannot need the DVE.
        COMPtr<IVynSwitcherMixEffectBlock> meb = block->meb();
        if (!meb)
            continue;
        // The query is only a test: a block that offers no DVE transition parameters is passed
        // over.
        COMPtr<IUnknown> dveParams;
        if (!dveParams.queryFrom(meb.get(), IID_IVynSwitcherTransitionDVEParameters))
            continue;
        unsigned int selection = 0, nextSelection = 0;
        const QList<ProfileNode*> parts = block->getChildren();
        for (ProfileNode* part : parts) {
            if (!part->enabled())
                continue;
            if (part->name() == QLatin1String("NextTransition")) {
                auto* sel = dynamic_cast<ProfilePropertyTransSelection*>(part->getProperty(QStringLiteral("selection")));
                auto* next =
                    dynamic_cast<ProfilePropertyNextTransSelection*>(part->getProperty(QStringLiteral("nextSelection")));
                if (!sel || !next)
                    return false;
                sel->value(selection);
                next->value(nextSelection);
            } else if (part->name() == QLatin1String("TransitionStyle")) {
                auto* style = dynamic_cast<ProfilePropertyTransStyle*>(part->getProperty(QStringLiteral("style")));
                auto* next = dynamic_cast<ProfilePropertyNextTransStyle*>(part->getProperty(QStringLiteral("nextStyle")));
                if (!style || !next)
                    return false;
                unsigned int value = 0;
                // `value` is reused for both styles, so each is compared right after it is read
                // and only if it was set.
                if ((style->value(value) && value == kDve) || (next->value(value) && value == kDve)) {
                    required = true;
                    return true;
                }
            }
        }
        // The keys get a second pass because their answer depends on the selections gathered in
        // the first, whatever order the children are in. If the NextTransition part is disabled,
        // both selections are still 0.
        for (ProfileNode* part : parts) {
            if (!part->enabled() || part->name() != QLatin1String("Keys"))
                continue;
            auto* keys = dynamic_cast<ProfileNodeMebKeys*>(part);
            // The two selections are joined, so a key counts when either the current or the next
            // transition includes it.
            if (!keys || !keys->requiresDVE(selection | nextSelection, required))
                return false;
            if (required)
                return true;
        }
    }
    return true;
}

// Takes the DVE away from its present users in the blocks about to be restored: the next
// transition style, a transition under way, and the keys. It works on the live switcher state, not
// on the profile's values. Any failing call ends it with false, and changes already made stay.
bool ProfileNodeMixEffectBlocks::relinquishDVE()
{
    // A block none of whose items is restored keeps its transition and keys, DVE or not.
    QSet<unsigned int> restored;
    for (ProfileNode* child : getChildren()) {
        auto* block = dynamic_cast<ProfileNodeMixEffectBlock*>(child);
        unsigned int index = 0;
        if (block && block->loaded() && block->enabled() && block->restoresAnItem() && block->blockIndex(index))
            restored.insert(index);
    }
    COMPtr<IVynSwitcherMixEffectBlockIterator> blocks;
    if (!m_switcher || m_switcher->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, blocks.outVoid()) != S_OK ||
        !blocks)
        return false;
    // Counts blocks in the iterator's order, the same numbering that nextMeb gives and that the
    // profile's index refers to.
    for (unsigned int blockIndex = 0;; ++blockIndex) {
        COMPtr<IVynSwitcherMixEffectBlock> meb;
        const HRESULT next = blocks->Next(meb.out());
        // A negative result is an error, whereas any other result than S_OK is the normal end of
        // the blocks and the only way out with true.
        if (next < 0)
            return false;
        if (next != S_OK || !meb)
            return true;
        if (!restored.contains(blockIndex))
            continue;
        COMPtr<IVynSwitcherTransitionParameters> trans;
        if (!trans.queryFrom(meb.get(), IID_IVynSwitcherTransitionParameters))
            return false;
        uint32_t style = 0;
        // The next style is changed first. The current style is then read anew into the same
        // variable, and if it is DVE the position is set to 0 to end that transition.
        if (trans->GetNextTransitionStyle(&style) < 0)
            return false;
        if (style == kDve && trans->SetNextTransitionStyle(kMix) < 0)
            return false;
        if (trans->GetTransitionStyle(&style) < 0)
            return false;
        if (style == kDve && meb->SetTransitionPosition(0.0) < 0)
            return false;
        COMPtr<IVynSwitcherKeyIterator> keys;
        if (meb->CreateIterator(IID_IVynSwitcherKeyIterator, keys.outVoid()) != S_OK || !keys)
            return false;
        // Read once before the key loop; the loop clears bits in this copy, and the result is
        // written back after the last key.
        uint32_t selection = 0;
        if (trans->GetNextTransitionSelection(&selection) < 0)
            return false;
        for (unsigned int index = 0;; ++index) {
            COMPtr<IVynSwitcherKey> key;
            const HRESULT got = keys->Next(key.out());
            if (got < 0)
                return false;
            if (got != S_OK || !key)
                break;
            COMPtr<IVynSwitcherKeyFlyParameters> fly;
            if (!fly.queryFrom(key.get(), IID_IVynSwitcherKeyFlyParameters))
                break;
            uint32_t type = 0;
            bool canFly = false;
            if (key->GetType(&type) < 0 || fly->GetCanFly(&canFly) < 0)
                return false;
            // A key that can fly occupies the DVE whatever its type, so it is treated like a DVE
            // key.
            if (type == kDve || canFly) {
                unsigned int bit = 0;
                // Taking the key off air is not enough, as the next transition could bring it
                // back, so its bit goes too. With selection 6 (Key1 and Key2) and a DVE key at
                // index 1, bit 4 is cleared and 2 remains.
                if (key->SetOnAir(false) < 0 || !GetKeyTransSelectionByIndex(index, bit))
                    return false;
                selection &= ~bit;
            }
        }
        if (trans->SetNextTransitionSelection(selection) < 0)
            return false;
    }
}

// Waits until each key of each block reports that it could be a DVE key. One wait object serves
// all of them, but it is registered with one key at a time. The time limit starts anew for each
// key, so the whole wait can last a multiple of kDveWaitMs.
bool ProfileNodeMixEffectBlocks::waitForDVE()
{
    COMPtr<CanDveWait> wait = COMPtr<CanDveWait>::adopt(new CanDveWait);
    COMPtr<IVynSwitcherMixEffectBlockIterator> blocks;
    if (!m_switcher || m_switcher->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, blocks.outVoid()) != S_OK ||
        !blocks)
        return false;
    for (;;) {
        COMPtr<IVynSwitcherMixEffectBlock> meb;
        if (blocks->Next(meb.out()) != S_OK || !meb)
            return true;
        COMPtr<IVynSwitcherKeyIterator> keys;
        if (meb->CreateIterator(IID_IVynSwitcherKeyIterator, keys.outVoid()) != S_OK || !keys)
            return false;
        for (;;) {
            COMPtr<IVynSwitcherKey> key;
            if (keys->Next(key.out()) != S_OK || !key)
                break;
            // Registered before the first question, so that a change right after the answer is
            // already reported.
            if (key->AddCallback(wait.get()) != S_OK)
                return false;
            bool ready = false;
            {
                // Asked and waited under the lock Notify takes, so a change in between wakes us.
                QMutexLocker lock(&wait->mutex);
                QDeadlineTimer deadline(kDveWaitMs);
                for (;;) {
                    bool can = false;
                    if (key->CanBeDVEKey(&can) == S_OK && can) {
                        ready = true;
                        break;
                    }
                    // Checked after the question, so the key is asked once more even when the wait
                    // ended by running out of time.
                    if (deadline.hasExpired())
                        break;
                    // The wait releases the mutex while it sleeps, which lets Notify in, and holds
                    // it again on return.
                    wait->changed.wait(&wait->mutex, deadline);
                }
            }
            // The lock is already released here, so a Notify running at this moment can finish.
            // The callback is removed on a timeout as well, before the result is looked at, so no
            // key keeps it registered.
            const bool removed = key->RemoveCallback(wait.get()) == S_OK;
            if (!removed || !ready)
                return false;
        }
    }
}

// ProfilePropertyMebIndex

ProfilePropertyMebIndex::ProfilePropertyMebIndex(ProfileNode* node)
    : ProfilePropertyIndex(node, QStringLiteral("M/E")), m_node(node)
{
}

// The group name is set only after the base class has accepted the index; on a failed parse the
// old groups stay.
int32_t ProfilePropertyMebIndex::fromXml(const QXmlStreamAttribute& attribute)
{
    const int32_t result = ProfilePropertyIndex::fromXml(attribute);
    if (result == kProfileOk)
        setParentGroupNameRecursively();
    return result;
}

bool ProfilePropertyMebIndex::fromApi(const QString& path)
{
    if (!ProfilePropertyIndex::fromApi(path))
        return false;
    setParentGroupNameRecursively();
    return true;
}

// Gives the block node and all its parts the block's own item name as their group.
void ProfilePropertyMebIndex::setParentGroupNameRecursively()
{
    if (m_node)
        setGroupRecursively(m_node, m_node->itemName());
}

// ProfileNodeMixEffectBlock

ProfileNodeMixEffectBlock::ProfileNodeMixEffectBlock(ProfileNodeMixEffectBlocks* parent, IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("MixEffectBlock"), QString(), QString()), m_parent(parent), m_switcher(switcher)
{
}

ProfileNodeMixEffectBlock::~ProfileNodeMixEffectBlock() = default;

// The index property comes first and is kept in m_index, as bindByIndex, fromApi and toApi work
// through it. The children get this node's pointer and reach the switcher through it.
int32_t ProfileNodeMixEffectBlock::setUp()
{
    m_index = new ProfilePropertyMebIndex(this);
    appendProperty(m_index);
    appendChild(new ProfileNodeMebProgram(this));
    appendChild(new ProfileNodeMebPreview(this));
    appendChild(new ProfileNodeMebNextTrans(this));
    appendChild(new ProfileNodeMebTransStyle(this));
    appendChild(new ProfileNodeMebKeys(this));
    appendChild(new ProfileNodeMebFadeToBlack(this));
    return kProfileOk;
}

// Gives null when memory runs out instead of throwing. The new node has no index and no children
// until its setUp has run.
ProfileNode* ProfileNodeMixEffectBlock::create()
{
    return new (std::nothrow) ProfileNodeMixEffectBlock(m_parent, m_switcher.get());
}

// Steps through a new iterator of its own, so the position of the parent's shared one is not
// disturbed.
COMPtr<IVynSwitcherMixEffectBlock> ProfileNodeMixEffectBlock::getMebByIndex(unsigned int index) const
{
    return stepTo<IVynSwitcherMixEffectBlock>(
        newIteratorOf<IVynSwitcherMixEffectBlockIterator>(m_switcher.get(), IID_IVynSwitcherMixEffectBlockIterator).get(),
        index);
}

// Finds the switcher's block for the index held in the profile. No index is a failure; a block
// that the switcher lacks, or one without transition parameters, gives 1, which callers keep apart
// from a failure. Both pointers are cleared first, so a failed lookup cannot leave the previous
// block in place.
int32_t ProfileNodeMixEffectBlock::bindByIndex()
{
    m_transition.reset();
    m_meb.reset();
    unsigned int index = 0;
    if (!m_index || !m_index->value(index))
        return kProfileFailed;
    m_meb = getMebByIndex(index);
    if (!m_meb)
        return 1;
    if (!m_transition.queryFrom(m_meb.get(), IID_IVynSwitcherTransitionParameters))
        return 1;
    return kProfileOk;
}

// Reading from a file needs the live block too: getSupportedTransMask counts its keys, and
// requiresDVE later looks at its interface.
int32_t ProfileNodeMixEffectBlock::fromXml(const QString&)
{
    return bindByIndex();
}

// Here the block comes from the parent's iterator, not from an index. When the iterator has no
// more blocks the result is 1, which is the normal end and not a failure.
int32_t ProfileNodeMixEffectBlock::fromApi(const QString&)
{
    unsigned int index = 0;
    m_meb = m_parent ? m_parent->nextMeb(index) : COMPtr<IVynSwitcherMixEffectBlock>();
    if (!m_meb)
        return 1;
    if (!m_transition.queryFrom(m_meb.get(), IID_IVynSwitcherTransitionParameters))
        return 1;
    // The index is stored only after both interfaces are held, so toApi can find the same block
    // again later.
    m_index->setValue(index);
    return kProfileOk;
}

// Tells whether the operator left anything of this block to restore. relinquishDVE and toApi both
// ask it, so a block left out keeps its transition and keys in both steps.
bool ProfileNodeMixEffectBlock::restoresAnItem() const
{
    // Items are the enabled children with a name of their own, or below one without (the keys).
    std::function<bool(const ProfileNode*)> chosenBelow = [&](const ProfileNode* node) {
        for (ProfileNode* child : node->getChildren()) {
            // A child that was not loaded or is disabled hides its whole subtree, even if
            // something enabled lies below it.
            if (!child->loaded() || !child->enabled())
                continue;
            if (!child->itemName().isEmpty() || chosenBelow(child))
                return true;
        }
        return false;
    };
    return chosenBelow(this);
}

// Binds again by index, since the interface held from reading may no longer be the right one. A
// missing block passes on the 1 from bindByIndex, while a missing index is reported as a failure
// of that property.
int32_t ProfileNodeMixEffectBlock::toApi(const QString&)
{
    const int32_t bound = bindByIndex();
    if (bound < 0)
        return toApiFailed(m_index);
    if (bound > 0)
        return bound;
    // A restore that leaves every item of this block out leaves a transition under way alone.
    if (!restoresAnItem())
        return 1;
    // Ends any transition under way, so that the selection, style and position below are written
    // from a resting state.
    return m_meb->SetTransitionPosition(0.0) < 0 ? kProfileFailed : kProfileOk;
}

// Programme, preview, transition and fade to black

ProfileNodeMebProgram::ProfileNodeMebProgram(ProfileNodeMixEffectBlock* block)
    : ProfileNode(QStringLiteral("Program"), QString(), QStringLiteral("Program")), m_block(block)
{
}

int32_t ProfileNodeMebProgram::setUp()
{
    appendProperty(new InputProp<IVynSwitcherMixEffectBlock>(blockOf(m_block), &IVynSwitcherMixEffectBlock::GetProgramInput,
                                                             &IVynSwitcherMixEffectBlock::SetProgramInput,
                                                             QStringLiteral("input"), false));
    return kProfileOk;
}

ProfileNodeMebPreview::ProfileNodeMebPreview(ProfileNodeMixEffectBlock* block)
    : ProfileNode(QStringLiteral("Preview"), QString(), QStringLiteral("Preview")), m_block(block)
{
}

int32_t ProfileNodeMebPreview::setUp()
{
    appendProperty(new InputProp<IVynSwitcherMixEffectBlock>(blockOf(m_block), &IVynSwitcherMixEffectBlock::GetPreviewInput,
                                                             &IVynSwitcherMixEffectBlock::SetPreviewInput,
                                                             QStringLiteral("input"), false));
    return kProfileOk;
}

// Reads the selection of the current transition but writes it through SetNextTransitionSelection,
// the same setter nextSelection uses. Whichever of the two is written last stays as the next
// selection, which is why setUp gives them different stages.
ProfilePropertyTransSelection::ProfilePropertyTransSelection(ProfileNodeMixEffectBlock* block)
    : TransitionSelectionProperty(transOf(block), &IVynSwitcherTransitionParameters::GetTransitionSelection,
                                  &IVynSwitcherTransitionParameters::SetNextTransitionSelection, "selection",
                                  kNextTransSelectionPairs, 5)
{
}

ProfilePropertyNextTransSelection::ProfilePropertyNextTransSelection(ProfileNodeMixEffectBlock* block)
    : TransitionSelectionProperty(transOf(block), &IVynSwitcherTransitionParameters::GetNextTransitionSelection,
                                  &IVynSwitcherTransitionParameters::SetNextTransitionSelection, "nextSelection",
                                  kNextTransSelectionPairs, 5)
{
}

// The current style has no setter of its own in use here either: it is written as the next style
// and becomes current once the position moves. With style Wipe, nextStyle Mix and position 0.4,
// stage 1 sets Wipe, stage 2 moves the position so that the wipe is under way, and stage 3 sets
// Mix for the transition after it.
ProfilePropertyTransStyle::ProfilePropertyTransStyle(ProfileNodeMixEffectBlock* block)
    : TransitionStyleProperty(transOf(block), &IVynSwitcherTransitionParameters::GetTransitionStyle,
                              &IVynSwitcherTransitionParameters::SetNextTransitionStyle, QStringLiteral("style"),
                              kTransStylePairs, 5)
{
    setStage(1);
}

ProfilePropertyNextTransStyle::ProfilePropertyNextTransStyle(ProfileNodeMixEffectBlock* block)
    : TransitionStyleProperty(transOf(block), &IVynSwitcherTransitionParameters::GetNextTransitionStyle,
                              &IVynSwitcherTransitionParameters::SetNextTransitionStyle, QStringLiteral("nextStyle"),
                              kTransStylePairs, 5)
{
    // Has to stay behind the position's stage 2; written earlier, it would replace the style meant
    // for the running transition.
    setStage(3);
}

ProfileNodeMebNextTrans::ProfileNodeMebNextTrans(ProfileNodeMixEffectBlock* block)
    : ProfileNode(QStringLiteral("NextTransition"), QString(), QStringLiteral("Next Transition")), m_block(block)
{
}

// The stages match those of the style node: the current selection at 1, before the position moves
// at 2, and the next selection at 3.
int32_t ProfileNodeMebNextTrans::setUp()
{
    m_selection = new ProfilePropertyTransSelection(m_block);
    m_selection->setStage(1);
    m_nextSelection = new ProfilePropertyNextTransSelection(m_block);
    m_nextSelection->setStage(3);
    appendProperty(m_selection);
    appendProperty(m_nextSelection);
    return kProfileOk;
}

// Builds the mask of selection bits this block can use: the background plus one bit for each key
// it has. Two keys give 1 + 2 + 4 = 7. Without a bound block or a key iterator it gives 0.
unsigned int ProfileNodeMebNextTrans::getSupportedTransMask() const
{
    COMPtr<IVynSwitcherMixEffectBlock> meb = m_block ? m_block->meb() : COMPtr<IVynSwitcherMixEffectBlock>();
    if (!meb)
        return 0;
    COMPtr<IVynSwitcherKeyIterator> keys;
    if (meb->CreateIterator(IID_IVynSwitcherKeyIterator, keys.outVoid()) != S_OK || !keys)
        return 0;
    unsigned int mask = 1;
    // Stops at four keys because the selection has no bits for more.
    for (unsigned int index = 0; index < 4; ++index) {
        COMPtr<IVynSwitcherKey> key;
        if (keys->Next(key.out()) != S_OK || !key)
            break;
        mask |= 2u << index;
    }
    return mask;
}

// Drops the keys that this switcher does not have from a profile made on a larger one. With two
// keys the mask is 7, so a stored 10 (Key1 and Key3) becomes 2. A mask of 0 clears both
// selections.
int32_t ProfileNodeMebNextTrans::fromXml(const QString&)
{
    const unsigned int mask = getSupportedTransMask();
    for (ProfilePropertyU32* p : {static_cast<ProfilePropertyU32*>(m_selection), static_cast<ProfilePropertyU32*>(m_nextSelection)}) {
        unsigned int value = 0;
        if (p && p->value(value))
            p->setValue(value & mask);
    }
    return kProfileOk;
}

ProfileNodeMebTransStyle::ProfileNodeMebTransStyle(ProfileNodeMixEffectBlock* block)
    : ProfileNode(QStringLiteral("TransitionStyle"), QString(), QStringLiteral("Transition Style")), m_block(block)
{
}

int32_t ProfileNodeMebTransStyle::setUp()
{
    appendProperty(new ProfilePropertyTransStyle(m_block));
    appendProperty(new ProfilePropertyNextTransStyle(m_block));
    appendProperty(new BoolProp<IVynSwitcherMixEffectBlock>(blockOf(m_block), &IVynSwitcherMixEffectBlock::GetPreviewTransition,
                                                            &IVynSwitcherMixEffectBlock::SetPreviewTransition,
                                                            QStringLiteral("previewTransition")));
    auto* position = new FloatProp<IVynSwitcherMixEffectBlock>(
        blockOf(m_block), &IVynSwitcherMixEffectBlock::GetTransitionPosition,
        &IVynSwitcherMixEffectBlock::SetTransitionPosition, QStringLiteral("transitionPosition"), 2u, 100u);
    // Stage 2 lies between the current style and selection (1) and the next ones (3), so the move
    // starts the transition that stage 1 prepared.
    position->setStage(2);
    appendProperty(position);
    appendChild(new ProfileNodeMebTransMixParams(m_block));
    appendChild(new ProfileNodeMebTransDipParams(m_block));
    appendChild(new ProfileNodeMebTransWipeParams(m_block));
    appendChild(new ProfileNodeMebTransStingerParams(m_block));
    appendChild(new ProfileNodeMebTransDveParams(m_block));
    return kProfileOk;
}

ProfileNodeMebFadeToBlack::ProfileNodeMebFadeToBlack(ProfileNodeMixEffectBlock* block)
    : ProfileNode(QStringLiteral("FadeToBlack"), QString(), QStringLiteral("Fade To Black")), m_block(block)
{
}

int32_t ProfileNodeMebFadeToBlack::setUp()
{
    appendProperty(new U32Prop<IVynSwitcherMixEffectBlock>(blockOf(m_block), &IVynSwitcherMixEffectBlock::GetFadeToBlackRate,
                                                           &IVynSwitcherMixEffectBlock::SetFadeToBlackRate,
                                                           QStringLiteral("rate")));
    appendProperty(new BoolProp<IVynSwitcherMixEffectBlock>(
        blockOf(m_block), &IVynSwitcherMixEffectBlock::GetFadeToBlackFullyBlack,
        &IVynSwitcherMixEffectBlock::SetFadeToBlackFullyBlack, QStringLiteral("isFullyBlack")));
    return kProfileOk;
}

// Transition parameters

ProfileNodeMebTransParams::ProfileNodeMebTransParams(const QString& name, ProfileNodeMixEffectBlock* block,
                                                     const CFUUIDBytes& iid, bool optional)
    : ProfileNode(name, QString(), QString()), m_block(block), m_iid(iid), m_optional(optional)
{
}

ProfileNodeMebTransParams::~ProfileNodeMebTransParams() = default;

// Queries the parameter interface anew from the block's present interface, since binding may have
// replaced that. For an optional set (stinger and DVE) a missing interface gives 1 instead of a
// failure, so a switcher without the feature does not fail the whole profile.
int32_t ProfileNodeMebTransParams::apiSetUp()
{
    const int32_t missing = m_optional ? 1 : kProfileFailed;
    COMPtr<IVynSwitcherMixEffectBlock> meb = m_block ? m_block->meb() : COMPtr<IVynSwitcherMixEffectBlock>();
    if (!meb)
        return missing;
    m_params.reset();
    if (!m_params.queryFrom(meb.get(), m_iid))
        return missing;
    return kProfileOk;
}

int32_t ProfileNodeMebTransParams::fromApi(const QString&)
{
    return apiSetUp();
}

int32_t ProfileNodeMebTransParams::toApi(const QString&)
{
    return apiSetUp();
}

#define PARAMS_OF(I) [this] { return params<I>(); }

ProfileNodeMebTransMixParams::ProfileNodeMebTransMixParams(ProfileNodeMixEffectBlock* block)
    : ProfileNodeMebTransParams(QStringLiteral("MixParameters"), block, IID_IVynSwitcherTransitionMixParameters, false)
{
}

int32_t ProfileNodeMebTransMixParams::setUp()
{
    using I = IVynSwitcherTransitionMixParameters;
    appendProperty(new U32Prop<I>(PARAMS_OF(I), &I::GetRate, &I::SetRate, QStringLiteral("rate")));
    return kProfileOk;
}

ProfileNodeMebTransDipParams::ProfileNodeMebTransDipParams(ProfileNodeMixEffectBlock* block)
    : ProfileNodeMebTransParams(QStringLiteral("DipParameters"), block, IID_IVynSwitcherTransitionDipParameters, false)
{
}

int32_t ProfileNodeMebTransDipParams::setUp()
{
    using I = IVynSwitcherTransitionDipParameters;
    appendProperty(new U32Prop<I>(PARAMS_OF(I), &I::GetRate, &I::SetRate, QStringLiteral("rate")));
    appendProperty(new InputProp<I>(PARAMS_OF(I), &I::GetInputDip, &I::SetInputDip, QStringLiteral("input"), false));
    return kProfileOk;
}

ProfileNodeMebTransWipeParams::ProfileNodeMebTransWipeParams(ProfileNodeMixEffectBlock* block)
    : ProfileNodeMebTransParams(QStringLiteral("WipeParameters"), block, IID_IVynSwitcherTransitionWipeParameters, false)
{
}

int32_t ProfileNodeMebTransWipeParams::setUp()
{
    using I = IVynSwitcherTransitionWipeParameters;
    appendProperty(new U32Prop<I>(PARAMS_OF(I), &I::GetRate, &I::SetRate, QStringLiteral("rate")));
    appendProperty(new EnumProp<I>(PARAMS_OF(I), &I::GetPattern, &I::SetPattern, QStringLiteral("pattern"), kPatternPairs, 18u));
    appendProperty(new FloatProp<I>(PARAMS_OF(I), &I::GetSymmetry, &I::SetSymmetry, QStringLiteral("symmetry"), 2u, 100u));
    appendProperty(new FloatProp<I>(PARAMS_OF(I), &I::GetHorizontalOffset, &I::SetHorizontalOffset,
                                    QStringLiteral("xPosition"), 4u, 1u));
    appendProperty(new FloatProp<I>(PARAMS_OF(I), &I::GetVerticalOffset, &I::SetVerticalOffset,
                                    QStringLiteral("yPosition"), 4u, 1u));
    appendProperty(new BoolProp<I>(PARAMS_OF(I), &I::GetReverse, &I::SetReverse, QStringLiteral("reverseDirection")));
    appendProperty(new BoolProp<I>(PARAMS_OF(I), &I::GetFlipFlop, &I::SetFlipFlop, QStringLiteral("flipFlip")));
    appendProperty(new InputProp<I>(PARAMS_OF(I), &I::GetInputBorder, &I::SetInputBorder, QStringLiteral("borderInput"), false));
    appendProperty(new FloatProp<I>(PARAMS_OF(I), &I::GetBorderSize, &I::SetBorderSize, QStringLiteral("borderWidth"), 2u, 100u));
    appendProperty(new FloatProp<I>(PARAMS_OF(I), &I::GetSoftness, &I::SetSoftness, QStringLiteral("borderSoftness"), 2u, 100u));
    return kProfileOk;
}

ProfileNodeMebTransStingerParams::ProfileNodeMebTransStingerParams(ProfileNodeMixEffectBlock* block)
    : ProfileNodeMebTransParams(QStringLiteral("StingerParameters"), block, IID_IVynSwitcherTransitionStingerParameters, true)
{
}

int32_t ProfileNodeMebTransStingerParams::setUp()
{
    using I = IVynSwitcherTransitionStingerParameters;
    appendProperty(new EnumProp<I>(PARAMS_OF(I), &I::GetSource, &I::SetSource, QStringLiteral("source"), kStingerSourcePairs, 5u));
    appendProperty(new BoolProp<I>(PARAMS_OF(I), &I::GetPreMultiplied, &I::SetPreMultiplied, QStringLiteral("preMultipliedKey")));
    appendProperty(new FloatProp<I>(PARAMS_OF(I), &I::GetClip, &I::SetClip, QStringLiteral("clip"), 2u, 100u));
    appendProperty(new FloatProp<I>(PARAMS_OF(I), &I::GetGain, &I::SetGain, QStringLiteral("gain"), 2u, 100u));
    appendProperty(new BoolProp<I>(PARAMS_OF(I), &I::GetInverse, &I::SetInverse, QStringLiteral("invert")));
    appendProperty(new U32Prop<I>(PARAMS_OF(I), &I::GetClipDuration, &I::SetClipDuration, QStringLiteral("clipDuration")));
    // The three timings come after clipDuration, because the switcher checks them against it.
    appendProperty(new U32Prop<I>(PARAMS_OF(I), &I::GetTriggerPoint, &I::SetTriggerPoint, QStringLiteral("triggerPoint")));
    appendProperty(new U32Prop<I>(PARAMS_OF(I), &I::GetMixRate, &I::SetMixRate, QStringLiteral("mixRate")));
    appendProperty(new U32Prop<I>(PARAMS_OF(I), &I::GetPreroll, &I::SetPreroll, QStringLiteral("preroll")));
    return kProfileOk;
}

int32_t ProfileNodeMebTransStingerParams::toApi(const QString& path)
{
    const int32_t bound = ProfileNodeMebTransParams::toApi(path);
    // The result 1 for a switcher without a stinger has to leave here as well, because there is no
    // interface for the calls below.
    if (bound != kProfileOk)
        return bound;
    // The timings are checked against the clip duration: zero them before it is written.
    COMPtr<IVynSwitcherTransitionStingerParameters> p = params<IVynSwitcherTransitionStingerParameters>();
    if (p->SetTriggerPoint(0) < 0 || p->SetMixRate(0) < 0 || p->SetPreroll(0) < 0)
        return kProfileFailed;
    return kProfileOk;
}

ProfileNodeMebTransDveParams::ProfileNodeMebTransDveParams(ProfileNodeMixEffectBlock* block)
    : ProfileNodeMebTransParams(QStringLiteral("DVEParameters"), block, IID_IVynSwitcherTransitionDVEParameters, true)
{
}

int32_t ProfileNodeMebTransDveParams::setUp()
{
    using I = IVynSwitcherTransitionDVEParameters;
    appendProperty(new U32Prop<I>(PARAMS_OF(I), &I::GetRate, &I::SetRate, QStringLiteral("rate")));
    appendProperty(new U32Prop<I>(PARAMS_OF(I), &I::GetLogoRate, &I::SetLogoRate, QStringLiteral("logoRate")));
    appendProperty(new BoolProp<I>(PARAMS_OF(I), &I::GetReverse, &I::SetReverse, QStringLiteral("reverseDirection")));
    appendProperty(new BoolProp<I>(PARAMS_OF(I), &I::GetFlipFlop, &I::SetFlipFlop, QStringLiteral("flipFlop")));
    appendProperty(new EnumProp<I>(PARAMS_OF(I), &I::GetStyle, &I::SetStyle, QStringLiteral("effect"), kDveTransStylePairs, 35u));
    appendProperty(new InputProp<I>(PARAMS_OF(I), &I::GetInputFill, &I::SetInputFill, QStringLiteral("fillSource"), false));
    appendProperty(new InputProp<I>(PARAMS_OF(I), &I::GetInputCut, &I::SetInputCut, QStringLiteral("keySource"), false));
    appendProperty(new BoolProp<I>(PARAMS_OF(I), &I::GetEnableKey, &I::SetEnableKey, QStringLiteral("enableKey")));
    appendProperty(new BoolProp<I>(PARAMS_OF(I), &I::GetPreMultiplied, &I::SetPreMultiplied, QStringLiteral("preMultipliedKey")));
    appendProperty(new FloatProp<I>(PARAMS_OF(I), &I::GetClip, &I::SetClip, QStringLiteral("clip"), 2u, 100u));
    appendProperty(new FloatProp<I>(PARAMS_OF(I), &I::GetGain, &I::SetGain, QStringLiteral("gain"), 2u, 100u));
    appendProperty(new BoolProp<I>(PARAMS_OF(I), &I::GetInverse, &I::SetInverse, QStringLiteral("invertKey")));
    return kProfileOk;
}

#undef PARAMS_OF
