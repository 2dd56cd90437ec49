/*
 * Counts start and exit announcements per port and per client in note(), and portId() puts their
 * sum above the port's address.
 */
#include "VynMidiAlsaAnnouncements.h"

#include <alsa/asoundlib.h>

namespace vynmidi {

void AlsaAnnouncements::note(const snd_seq_event& event)
{
    if (event.source.client != SND_SEQ_CLIENT_SYSTEM || event.source.port != SND_SEQ_PORT_SYSTEM_ANNOUNCE)
        return;
    const snd_seq_addr_t& at = event.data.addr;
    switch (event.type) {
    case SND_SEQ_EVENT_CLIENT_START:
    case SND_SEQ_EVENT_CLIENT_EXIT:
        ++m_clients[at.client];
        break;
    case SND_SEQ_EVENT_PORT_START:
    case SND_SEQ_EVENT_PORT_EXIT:
        ++m_ports[at.client << 8 | at.port];
        break;
    default:
        break;
    }
}

int64_t AlsaAnnouncements::portId(int64_t address) const
{
    if (address < 0)
        return -1;
    uint64_t seen = m_lost;
    const auto port = m_ports.find(int(address));
    if (port != m_ports.end())
        seen += port->second;
    const auto client = m_clients.find(int(address >> 8));
    if (client != m_clients.end())
        seen += client->second;
    // Client 128, port 1 is address 32769; after three announcements its identity is 3 * 65536 +
    // 32769 = 229377. Client and port take 8 bits each, so the count never overlaps them.
    return int64_t(seen << 16) | address;
}

} // namespace vynmidi
