#pragma once

// Which reported values changed in one notification, and whether it reports a change the device
// refused or never answered.
#include "AbstractBlockProtocolClient.h"

#include <algorithm>
#include <optional>
#include <vector>

template <typename C>
class ChangeSet {
public:
    ChangeSet() = default;
    ChangeSet(std::initializer_list<C> changes)
    {
        for (C c : changes)
            add(c);
    }

    const std::vector<C>& changes() const { return m_changes; }
    bool empty() const { return m_changes.empty(); }
    size_t size() const { return m_changes.size(); }
    bool contains(C change) const { return std::find(m_changes.begin(), m_changes.end(), change) != m_changes.end(); }

    // Appended unless already present.
    void add(C change)
    {
        if (!contains(change))
            m_changes.push_back(change);
    }

    // stored takes incoming and the change is recorded when they differ.
    template <typename T>
    bool update(T& stored, const T& incoming, C change)
    {
        if (stored == incoming)
            return false;
        stored = incoming;
        add(change);
        return true;
    }

    // A sent change failed: the values listed are the device's, the edit did not take.
    bool failed() const { return m_failure.has_value(); }
    std::optional<AbstractBlockProtocolClient::SendStatus> failure() const { return m_failure; }
    void setFailure(AbstractBlockProtocolClient::SendStatus status) { m_failure = status; }

    bool operator==(const ChangeSet& other) const
    {
        return m_changes == other.m_changes && m_failure == other.m_failure;
    }

private:
    std::vector<C> m_changes;
    std::optional<AbstractBlockProtocolClient::SendStatus> m_failure;
};
