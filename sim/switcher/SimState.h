// The simulated switcher's state: every state message it reports, whole and in wire order, kept
// in the order of its initial dump. One object per simulator; the dump of every session is
// generated from it, the answers read and change their values in it, and every state message the
// simulator sends becomes its current value. A reconnecting client so gets the current state.
//
// A message is identified by its code and the key fields of its layout (block, keyer, input
// id...). Messages an answer keeps without having reported them yet (for a topology whose dump
// leaves them out) are held back from the dump until they are first sent.
//
// Thread-safe. Answers that keep references to messages lock mutex() while they use them and
// release it before they send.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "AtomBytes.h"
#include "Topology.h"

namespace sim {

class SimState {
public:
    SimState() = default;
    explicit SimState(const Topology& t) { Reset(t); }
    SimState(const SimState&) = delete;
    SimState& operator=(const SimState&) = delete;

    // Starts again from the topology's initial state.
    void Reset(const Topology& t);
    // The messages of a dump, in order.
    std::vector<Bytes> Dump() const;

    // A sent message becomes the current value of the message it names. Messages of codes the
    // dump does not hold, and messages of another size than the kept one (fixed layouts), are not
    // state and leave it as it is. A new key of a code the dump holds (a disk, a slot) joins it.
    // Clip frames are kept one "MPfe" a frame, after their clip's status: a frame multi-entry
    // ("MPfM") sets the entry of each frame it names.
    void Record(const Bytes& message);

    // The identity of a message: its code and key fields.
    static std::string KeyOf(const Bytes& message);

    // With mutex() held: the kept message with the identity of `probe` (a message with its code
    // and key fields set), or null.
    Bytes* Find(const Bytes& probe);
    // With mutex() held: the kept message, made from `initial` when there is none yet. A message
    // made here is held back from dumps until it is first recorded as sent.
    Bytes& Ensure(const Bytes& initial);
    // A copy of the kept message (empty when there is none).
    Bytes Get(const Bytes& probe) const;

    std::mutex& mutex() const { return mMutex; }

private:
    struct Entry {
        Bytes message;
        bool reported = true;
    };
    using List = std::list<Entry>;
    List::iterator InsertFor(const std::string& key, const Bytes& message, bool reported);
    void RecordLocked(const Bytes& message);

    mutable std::mutex mMutex;
    List mEntries; // dump order; std::list keeps references stable
    std::map<std::string, List::iterator> mByKey;
    std::map<uint32_t, List::iterator> mLastOfCode;
};

} // namespace sim
