// The downstream keyers of a profile ("DownstreamKeys"): per keyer its sources, rate, mask, key
// settings, and last its on-air and tie states. Keyers are matched by their position in the
// switcher's keyer list; the reading pass walks the root's iterator, each restore lookup a fresh one.
#pragma once

#include "COMPtr.h"
#include "ProfileNode.h"
#include "ProfileProperty.h"
#include "VynSwitcherAPI.h"

class ProfileNodeDownstreamKeys : public ProfileNode {
public:
    explicit ProfileNodeDownstreamKeys(IVynSwitcher* switcher);
    ~ProfileNodeDownstreamKeys() override;

    int32_t fromXml(const QString& path) override;
    int32_t setUp() override;

    // The next keyer of the reading pass and its position; empty at the end.
    COMPtr<IVynSwitcherDownstreamKey> getNextDsk(unsigned int& index);

private:
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherDownstreamKeyIterator> m_iterator;
    unsigned int m_count = 0;
    bool m_hasDownstreamKeys = false;
};

class ProfileNodeDownstreamKey : public ProfileNode {
public:
    ProfileNodeDownstreamKey(ProfileNodeDownstreamKeys* parent, IVynSwitcher* switcher);
    ~ProfileNodeDownstreamKey() override;

    int32_t fromApi(const QString& path) override;
    int32_t toApi(const QString& path) override;
    int32_t setUp() override;
    ProfileNode* create() override;

    // The keyer at this 0-based position of a fresh iterator; empty when there are fewer.
    COMPtr<IVynSwitcherDownstreamKey> getDskByIndex(unsigned int index) const;
    COMPtr<IVynSwitcherDownstreamKey> getDsk() const { return m_dsk; }

private:
    ProfileNodeDownstreamKeys* m_parent;
    COMPtr<IVynSwitcher> m_switcher;
    COMPtr<IVynSwitcherDownstreamKey> m_dsk;
    ProfilePropertyIndex* m_index = nullptr;
};
