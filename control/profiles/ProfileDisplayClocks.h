// The display clocks of a profile ("Counters"): per clock its appearance, mode and starting time.
// A clock is reached through an input that answers the auxiliary-output interface and an
// auxiliary output that answers the clock interface; clocks are matched by their position among
// such inputs. On restore the starting time goes first, in one call, then the other attributes.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"

extern const ProfilePropertyEnum::Pair kDisplayClockModePairs[3];

class ProfileNodeDisplayClocks : public ProfileNode {
public:
    explicit ProfileNodeDisplayClocks(IVynSwitcher* switcher);
    ~ProfileNodeDisplayClocks() override;

    int32_t setUp() override;

    // The next clock of the reading pass and its position; empty at the end.
    COMPtr<IVynSwitcherDisplayClock> getNextDisplayClock(unsigned int& index);

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherInputIterator> m_iterator;
    unsigned int m_count = 0;
};

class ProfileNodeDisplayClock : public ProfileNode {
public:
    ProfileNodeDisplayClock(ProfileNodeDisplayClocks* parent, IVynSwitcher* switcher);
    ~ProfileNodeDisplayClock() override;

    int32_t fromXml(const QString& path) override;
    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    // The clock at this 0-based position among the clocks, counted on a fresh iterator; empty when
    // there are fewer.
    COMPtr<IVynSwitcherDisplayClock> getDisplayClockByIndex(unsigned int index) const;
    COMPtr<IVynSwitcherDisplayClock> clock() const { return m_clock; }

private:
    ProfileNodeDisplayClocks* m_parent;
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherDisplayClock> m_clock;
    ProfilePropertyIndex* m_index = nullptr;
    ProfilePropertyU32* m_hours = nullptr;
    ProfilePropertyU32* m_minutes = nullptr;
    ProfilePropertyU32* m_seconds = nullptr;
    ProfilePropertyU32* m_frames = nullptr;
};
