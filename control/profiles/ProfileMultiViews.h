// The multiviews of a profile ("MultiViews" under "Settings"): per multiview its layout (named, or
// as a number on multiviews with quadrant layouts), meter opacity and programme/preview swap, and
// per window the routed input, the audio meter and the safe-area marker. Multiviews and windows are
// saved in the switcher's order with their index and found again by that index: indices the
// target lacks are skipped without a report.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"

extern const ProfilePropertyEnum::Pair kMultiviewLayoutPairs[4];

class ProfileNodeMultiViews : public ProfileNode {
public:
    explicit ProfileNodeMultiViews(IVynSwitcher* switcher);
    ~ProfileNodeMultiViews() override;

    int32_t setUp() override;

    COMPtr<IVynSwitcherMultiView> getNextMV(unsigned int& index);
    COMPtr<IVynSwitcherMultiView> getMVByIndex(unsigned int index) const;

private:
    COMPtr<IVynSwitcher> m_switcher;
    unsigned int m_counter = 0;
    COMPtr<IVynSwitcherMultiViewIterator> m_iterator;
};

class ProfileNodeMultiView : public ProfileNode {
public:
    explicit ProfileNodeMultiView(ProfileNodeMultiViews* parent);
    ~ProfileNodeMultiView() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherMultiView> getMV() const { return m_mv; }

private:
    ProfileNodeMultiViews* m_parent;
    COMPtr<IVynSwitcherMultiView> m_mv;
    ProfilePropertyIndex* m_index = nullptr;
};

class ProfileNodeMultiViewWindows : public ProfileNode {
public:
    explicit ProfileNodeMultiViewWindows(ProfileNodeMultiView* multiView);

    int32_t fromApi(const QString& path) override;
    int32_t setUp() override;

    COMPtr<IVynSwitcherMultiView> getMV() const { return m_multiView->getMV(); }
    bool nextWindow(unsigned int& index);

private:
    ProfileNodeMultiView* m_multiView;
    unsigned int m_counter = 0;
    unsigned int m_count = 0;
};

class ProfileNodeMultiViewWindow : public ProfileNode {
public:
    explicit ProfileNodeMultiViewWindow(ProfileNodeMultiViewWindows* windows);

    int32_t fromApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    COMPtr<IVynSwitcherMultiView> getMV() const { return m_windows->getMV(); }
    bool index(unsigned int& out) const;

private:
    ProfileNodeMultiViewWindows* m_windows;
    ProfilePropertyIndex* m_index = nullptr;
};
