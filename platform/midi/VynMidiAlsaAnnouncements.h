// What the ALSA sequencer's announce port has said of its ports, as port identities.
//
// A port's identity is its address, (client << 8) | port as alsaPortId gives it, with above it
// the number of times the announcements showed the port or its client start or exit. The
// sequencer gives a new client the lowest free number, so a client closed and opened again
// usually comes back at its old addresses; its ports are new ones all the same (their
// subscriptions went with the old client), and so get another identity, while the other ports
// of a client keep theirs. Announcements lost (the sequencer's queue overran) change every
// identity. A port not announced since counting began keeps its bare address. Plain data: the
// owner reads the sequencer and serialises the calls.
#pragma once

#include <cstdint>
#include <map>

struct snd_seq_event;

namespace vynmidi {

class AlsaAnnouncements {
public:
    // One event read from the announce port; any other event is ignored.
    void note(const snd_seq_event& event);
    // Announcements were lost.
    void lost() { ++m_lost; }
    // The identity of the port at `address`; -1 for -1.
    int64_t portId(int64_t address) const;

private:
    std::map<int, uint64_t> m_ports;   // starts and exits seen per address
    std::map<int, uint64_t> m_clients; // per client number
    uint64_t m_lost = 0;
};

} // namespace vynmidi
