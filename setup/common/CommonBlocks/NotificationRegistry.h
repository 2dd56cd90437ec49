#pragma once

// The per-class registry of handler callbacks. Entries are never erased, so an id (the index)
// stays valid; removal only empties the entry. Dispatch works on a snapshot, so a callback may
// register or remove callbacks, or destroy its handler, while it runs.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

template <typename Signature>
struct BlockHandlerNotificationEntry {
    const void* owner = nullptr;
    std::function<Signature> notification;
};

template <typename Signature>
class BlockHandlerRegistry {
public:
    using Entry = BlockHandlerNotificationEntry<Signature>;

    static unsigned long add(std::vector<Entry>& registry, const void* owner, std::function<Signature>&& fn)
    {
        registry.push_back(Entry{owner, std::move(fn)});
        return static_cast<unsigned long>(registry.size() - 1);
    }

    static void remove(std::vector<Entry>& registry, unsigned long id)
    {
        Entry& e = registry.at(id);
        e.owner = nullptr;
        e.notification = std::function<Signature>();
    }

    static void removeOwner(std::vector<Entry>& registry, const void* owner)
    {
        for (Entry& e : registry) {
            if (e.owner == owner) {
                e.owner = nullptr;
                e.notification = std::function<Signature>();
            }
        }
    }

    // Calls, in registration order, each callback of the owner that existed when the call began
    // and is still registered when its turn comes.
    template <typename... Args>
    static void dispatch(const std::vector<Entry>& registry, const void* owner, const Args&... args)
    {
        std::vector<std::pair<size_t, std::function<Signature>>> snapshot;
        for (size_t i = 0; i < registry.size(); ++i) {
            if (registry[i].owner == owner && registry[i].notification)
                snapshot.emplace_back(i, registry[i].notification);
        }
        for (auto& entry : snapshot) {
            if (entry.first >= registry.size() || registry[entry.first].owner != owner)
                continue;
            entry.second(args...);
        }
    }
};
