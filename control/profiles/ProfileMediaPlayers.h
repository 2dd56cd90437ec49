// The switcher's media players in a profile ("MediaPlayers"): one "MediaPlayer" per player,
// found by its position in the player iterator, with its source (a still or a clip slot) and, for
// a clip, its play state. The node also tells the media pool which stills and clips the players
// show, so a restore uploads those first. Everything is applied in stage 0, the source before the
// play state.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherMediaAPI.h"

#include <QList>

extern const ProfilePropertyEnum::Pair kSourceTypePairs[2];

class ProfileNodeMediaPlayers : public ProfileNode {
public:
    explicit ProfileNodeMediaPlayers(IVynSwitcher* switcher);
    ~ProfileNodeMediaPlayers() override;

    int32_t setUp() override;

    // Steps the set-up's iterator: the next player (null at the end) and its position.
    COMPtr<IVynSwitcherMediaPlayer> getNextMediaPlayer(unsigned int& index);
    // The still and clip slots the players show: the saved source of a player chosen for the
    // restore, the switcher's present source of one that is not. Indexes may repeat.
    void getReferences(QList<int>& stills, QList<int>& clips);

private:
    COMPtr<IVynSwitcher> m_switcher;
    unsigned int m_counter = 0;
    COMPtr<IVynSwitcherMediaPlayerIterator> m_iterator;
};

class ProfileNodeMediaPlayer : public ProfileNode {
public:
    ProfileNodeMediaPlayer(ProfileNodeMediaPlayers* parent, IVynSwitcher* switcher);
    ~ProfileNodeMediaPlayer() override;

    int32_t fromXml(const QString& path) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherMediaPlayer> getMediaPlayerByIndex(unsigned int index) const;
    bool hasClipSource();
    void getReferences(QList<int>& stills, QList<int>& clips);
    COMPtr<IVynSwitcherMediaPlayer> player() const { return m_player; }
    ProfilePropertyIndex* indexProperty() const { return m_index; }

private:
    ProfileNodeMediaPlayers* m_parent;
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherMediaPlayer> m_player;
    ProfilePropertyIndex* m_index = nullptr;
    ProfilePropertyEnum* m_sourceType = nullptr;
    ProfilePropertyU32* m_sourceIndex = nullptr;
};
