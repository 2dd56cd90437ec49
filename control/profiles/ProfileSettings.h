// The switcher's general settings ("Settings") and its video mode ("VideoMode") in a profile.
// "Settings" holds the SD down-conversion method, the 3G-SDI level, the clip memory split
// ("MediaPool"/"Clips", apart from the root's media pool) and three preferences this program keeps
// per user: A/B direct transitions and, per switcher model, the camera preview auxiliary and the
// upstream-key size link ("UpstreamKeys"). A video mode on "Settings" (older profiles) is read and
// never written.
//
// Restoring "VideoMode" suspends streaming for 30 s plus the tree's expected cost / 10 ms, marks the
// suspension, records the target mode before it changes the mode (so the task does not cancel on
// its own change), handles the automatic mode, and waits at most a second for the transfer queue.
// Everything here runs in restore stage 0 on the profile task thread.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"
#include "VynSwitcherMediaAPI.h"

class ProfileTreeGUI;

// 31 rows, "Auto" (0) first: the values of every video-mode attribute.
extern const ProfilePropertyEnum::Pair kVideoModePairs[31];
extern const ProfilePropertyEnum::Pair kDownConvertPairs[3];
extern const ProfilePropertyEnum::Pair kSDI3GOutputLevelPairs[2];

class ProfileSettings : public ProfileNode {
public:
    explicit ProfileSettings(IVynSwitcher* switcher);
    ~ProfileSettings() override;

    int32_t setUp() override;

private:
    COMPtr<IVynSwitcher> m_switcher;
};

class ProfileVideoMode : public ProfileNode {
public:
    ProfileVideoMode(IVynSwitcher* switcher, ProfileTreeGUI* tree);
    ~ProfileVideoMode() override;

    int32_t setUp() override;

private:
    COMPtr<IVynSwitcher> m_switcher;
    ProfileTreeGUI* m_tree;
};

// The video mode on "VideoMode": "Auto" while the switcher runs in automatic mode.
class ProfilePropertyVideoMode : public ProfilePropertyEnum {
public:
    ProfilePropertyVideoMode(IVynSwitcher* switcher, ProfileTreeGUI* tree);

    bool fromApi(const QString& path) override;
    bool toApi(const QString& path) override;

    // The streaming suspension of a tree with this expected cost, in milliseconds.
    static uint32_t suspendTimeMs(float costExpected);

private:
    COMPtr<IVynSwitcher> m_switcher;
    ProfileTreeGUI* m_tree;
};

// The clip memory split: one "Clip" per clip of the media pool (index, maxFrameCount), applied in
// one call and only when it changed, then the clip-transfer wait.
class ProfileNodeClips : public ProfileNode {
public:
    explicit ProfileNodeClips(IVynSwitcher* switcher);
    ~ProfileNodeClips() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherMediaPool> m_pool;
};

class ProfileNodeUpstreamKeys : public ProfileNode {
public:
    explicit ProfileNodeUpstreamKeys(IVynSwitcher* switcher);
    ~ProfileNodeUpstreamKeys() override;

    int32_t setUp() override;
    bool productId(uint32_t& out) const;

private:
    COMPtr<IVynSwitcher> m_switcher;
};
