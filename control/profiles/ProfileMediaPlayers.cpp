/*
 * Reads and restores the source and play state of the switcher's media players. While reading, the
 * player nodes share their parent's iterator, each taking the next player; on loading or
 * restoring, each finds its player by the stored index. The node itself moves the source type and
 * slot, since the switcher takes them as a pair, and the clip properties then rely on that stored
 * type, so the source has to be read first. Separately, the still and clip slots in use can be
 * collected over all players.
 */
#include "ProfileMediaPlayers.h"
#include "ProfileIterators.h"

#include "VynCommonQt.h"
#include "VynSwitcherInterfaceIds.h"

#include <new>

const ProfilePropertyEnum::Pair kSourceTypePairs[2] = {
    {VynFourCC("smps"), "Still"},
    {VynFourCC("smpc"), "Clip"},
};

namespace {

// These must stay equal to the codes in kSourceTypePairs, because stored source types are compared
// with them.
constexpr uint32_t kStillSource = VynFourCC("smps");
constexpr uint32_t kClipSource = VynFourCC("smpc");

COMPtr<IVynSwitcherMediaPlayerIterator> newPlayerIterator(IVynSwitcher* switcher)
{
    return newIteratorOf<IVynSwitcherMediaPlayerIterator>(switcher, IID_IVynSwitcherMediaPlayerIterator);
}

using I = IVynSwitcherMediaPlayer;

// A clip play-state flag: read only while the player shows a clip.
class PlayFlag : public ProfilePropertyBool {
public:
    using Getter = HRESULT (I::*)(bool*);
    using Setter = HRESULT (I::*)(bool);
    // The setter may be null, which marks a flag that toApi writes through SetAtBeginning, a call
    // without an argument.
    PlayFlag(const char* key, ProfileNodeMediaPlayer* node, Getter getter, Setter setter)
        : ProfilePropertyBool(QLatin1String(key)), m_node(node), m_getter(getter), m_setter(setter)
    {
    }
    bool fromApi(const QString&) override
    {
        // For a still the read succeeds but stores nothing. The flag stays unset, and toApi later
        // skips an unset flag, so still players carry no play state.
        if (!m_node->hasClipSource())
            return true;
        COMPtr<I> p = m_node->player();
        bool on = false;
        if (!p || (p.get()->*m_getter)(&on) < 0)
            return false;
        return setValue(on ? 1u : 0u);
    }
    bool toApi(const QString&) override
    {
        bool on = false;
        // Only the presence of a value counts here; the source type is not asked again on the way
        // to the switcher.
        if (!value(on))
            return true;
        COMPtr<I> p = m_node->player();
        if (!m_setter) {
            // "atBeginning": only a true value does anything.
            if (!on)
                return true;
            return p && p->SetAtBeginning() >= 0;
        }
        return p && (p.get()->*m_setter)(on) >= 0;
    }

private:
    ProfileNodeMediaPlayer* m_node;
    Getter m_getter;
    Setter m_setter;
};

// Follows the same rule as the flags: the frame is read only for a clip, and an unset frame is
// accepted on restore without a call.
class ClipFrame : public ProfilePropertyU32 {
public:
    explicit ClipFrame(ProfileNodeMediaPlayer* node) : ProfilePropertyU32(QStringLiteral("clipFrame")), m_node(node) {}
    bool fromApi(const QString&) override
    {
        if (!m_node->hasClipSource())
            return true;
        COMPtr<I> p = m_node->player();
        uint32_t frame = 0;
        if (!p || p->GetClipFrame(&frame) < 0)
            return false;
        return setValue(static_cast<unsigned int>(frame));
    }
    bool toApi(const QString&) override
    {
        unsigned int frame = 0;
        if (!value(frame))
            return true;
        COMPtr<I> p = m_node->player();
        return p && p->SetClipFrame(frame) >= 0;
    }

private:
    ProfileNodeMediaPlayer* m_node;
};

// A clip code with slot 1 adds 1 to clips, and a still code adds it to stills. Another code is
// dropped silently, so a caller that wants it reported must check beforehand.
void addReference(uint32_t type, uint32_t index, QList<int>& stills, QList<int>& clips)
{
    if (type == kClipSource)
        clips.append(int(index));
    else if (type == kStillSource)
        stills.append(int(index));
}

} // namespace

// ProfileNodeMediaPlayers

ProfileNodeMediaPlayers::ProfileNodeMediaPlayers(IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("MediaPlayers"), QString(), QString()), m_switcher(switcher)
{
}

ProfileNodeMediaPlayers::~ProfileNodeMediaPlayers() = default;

int32_t ProfileNodeMediaPlayers::setUp()
{
    // The counter starts over with the new iterator, so the numbers given out match the players'
    // positions.
    m_counter = 0;
    m_iterator = newPlayerIterator(m_switcher.get());
    if (!m_iterator)
        return kProfileFailed;
    appendChildTemplate(new ProfileNodeMediaPlayer(this, m_switcher.get()));
    return kProfileOk;
}

// The returned pointer tells whether there was another player; index has a meaning only when it is
// not empty.
COMPtr<IVynSwitcherMediaPlayer> ProfileNodeMediaPlayers::getNextMediaPlayer(unsigned int& index)
{
    COMPtr<IVynSwitcherMediaPlayer> player;
    if (!m_iterator)
        return player;
    if (m_iterator->Next(player.out()) >= 0) {
        index = m_counter++;
    }
    if (!player)
        player.reset();
    return player;
}

void ProfileNodeMediaPlayers::getReferences(QList<int>& stills, QList<int>& clips)
{
    stills.clear();
    clips.clear();
    for (ProfileNode* child : getChildren()) {
        auto* node = dynamic_cast<ProfileNodeMediaPlayer*>(child);
        if (!node)
            continue;
        // An enabled player counts with the source in its profile values. The local lists are
        // needed because the node's getReferences clears whatever it is given; passing stills and
        // clips directly would lose the slots of the players before it.
        if (node->enabled()) {
            QList<int> s, c;
            node->getReferences(s, c);
            stills += s;
            clips += c;
            continue;
        }
        // A disabled player counts with the source the switcher holds now. It is looked up on an
        // iterator of its own, apart from m_iterator.
        COMPtr<IVynSwitcherMediaPlayerIterator> it = newPlayerIterator(m_switcher.get());
        unsigned int index = 0;
        if (!it || !node->indexProperty()->value(index))
            return;
        COMPtr<IVynSwitcherMediaPlayer> player;
        bool found = true;
        // Index 0 already needs one step, hence the <=: index 2 takes three calls to Next, and the
        // third delivers the player. Running out earlier leaves found false, and this player adds
        // nothing.
        for (unsigned int i = 0; i <= index; ++i)
            if (it->Next(player.out()) != S_OK || !player) {
                found = false;
                break;
            }
        uint32_t type = 0, slot = 0;
        if (found && player->GetSource(&type, &slot) >= 0)
            addReference(type, slot, stills, clips);
    }
}

// ProfileNodeMediaPlayer

ProfileNodeMediaPlayer::ProfileNodeMediaPlayer(ProfileNodeMediaPlayers* parent, IVynSwitcher* switcher)
    : ProfileNode(QStringLiteral("MediaPlayer"), QString(), QString()), m_parent(parent), m_switcher(switcher)
{
    setGroupName(QStringLiteral("Media"));
}

ProfileNodeMediaPlayer::~ProfileNodeMediaPlayer() = default;

ProfileNode* ProfileNodeMediaPlayer::create()
{
    // The copy shares the parent, and with it the iterator, and gets its "Media" group from the
    // constructor.
    return new (std::nothrow) ProfileNodeMediaPlayer(m_parent, m_switcher.get());
}

int32_t ProfileNodeMediaPlayer::setUp()
{
    m_index = new ProfilePropertyIndex(this, QStringLiteral("Media Player"));
    // Type and index are plain properties without switcher calls of their own, because GetSource
    // and SetSource handle both at once in the node's fromApi and toApi.
    m_sourceType = new ProfilePropertyEnum(QStringLiteral("sourceType"), kSourceTypePairs, 2);
    m_sourceIndex = new ProfilePropertyU32(QStringLiteral("sourceIndex"));
    appendProperty(m_index);
    appendProperty(m_sourceType);
    appendProperty(m_sourceIndex);
    appendProperty(new PlayFlag("playing", this, &I::GetPlaying, &I::SetPlaying));
    appendProperty(new PlayFlag("loop", this, &I::GetLoop, &I::SetLoop));
    // The null setter selects the special branch in PlayFlag::toApi.
    appendProperty(new PlayFlag("atBeginning", this, &I::GetAtBeginning, nullptr));
    appendProperty(new ClipFrame(this));
    return kProfileOk;
}

COMPtr<IVynSwitcherMediaPlayer> ProfileNodeMediaPlayer::getMediaPlayerByIndex(unsigned int index) const
{
    return stepTo<IVynSwitcherMediaPlayer>(newPlayerIterator(m_switcher.get()).get(), index);
}

// Looks at the stored type and not at the switcher. An unset type is reported and counts as no
// clip, so the clip properties are then skipped without failing.
bool ProfileNodeMediaPlayer::hasClipSource()
{
    unsigned int type = 0;
    if (!m_sourceType->value(type)) {
        report(QStringLiteral("Expected media player source type property to be set"));
        return false;
    }
    return type == kClipSource;
}

void ProfileNodeMediaPlayer::getReferences(QList<int>& stills, QList<int>& clips)
{
    stills.clear();
    clips.clear();
    unsigned int type = 0, index = 0;
    // Half a source is no reference: if either value is unset, both lists stay empty.
    if (!m_sourceType->value(type) || !m_sourceIndex->value(index))
        return;
    if (type != kClipSource && type != kStillSource) {
        report(QStringLiteral("Unknown source type"));
        return;
    }
    addReference(type, index, stills, clips);
}

int32_t ProfileNodeMediaPlayer::fromApi(const QString&)
{
    unsigned int index = 0;
    m_player = m_parent->getNextMediaPlayer(index);
    if (!m_player)
        return 1;
    m_index->setValue(index);
    uint32_t type = 0, slot = 0;
    // The index is already stored at this point, so a failed source query affects only the two
    // source properties.
    if (m_player->GetSource(&type, &slot) < 0)
        return fromApiFailed(m_sourceType, m_sourceIndex);
    m_sourceType->setValue(static_cast<unsigned int>(type));
    m_sourceIndex->setValue(static_cast<unsigned int>(slot));
    return kProfileOk;
}

int32_t ProfileNodeMediaPlayer::fromXml(const QString&)
{
    unsigned int index = 0;
    // Without an index there is nothing to look up, which is a failure; an index with no matching
    // player gives 1.
    if (!m_index->value(index))
        return kProfileFailed;
    m_player = getMediaPlayerByIndex(index);
    return m_player ? kProfileOk : 1;
}

int32_t ProfileNodeMediaPlayer::toApi(const QString&)
{
    unsigned int index = 0;
    // The player is assigned inside the condition, and only once an index is there. Unlike
    // fromXml, a player that is not found is a failure here.
    if (!m_index->value(index) || !(m_player = getMediaPlayerByIndex(index)))
        return toApiFailed();
    unsigned int type = 0, slot = 0;
    // SetSource is reached only when both parts are set, so a type without a slot is never sent,
    // and the failure names both properties.
    if (!m_sourceType->value(type) || !m_sourceIndex->value(slot) || m_player->SetSource(type, slot) < 0)
        return toApiFailed(m_sourceType, m_sourceIndex);
    return kProfileOk;
}
