/*
 * Builds packets, copies them and looks after their streams by id. A full copy takes the header
 * through the header-only create and then adds the streams. The failure queries and the error
 * setter walk the whole stream map. Nothing here locks, so one thread must not change a packet
 * while another uses it.
 */
#include "MediaPacket.h"

#include <locale>
#include <sstream>

namespace MediaLib {

MediaPacket::MediaPacket(unsigned g, unsigned s, unsigned f, const MetaData& meta)
    : flags(f), scheduleId(s), generation(g), metaData(meta)
{
}

std::shared_ptr<MediaPacket> MediaPacket::create(unsigned g, unsigned s, unsigned f, const MetaData& meta)
{
    return std::make_shared<MediaPacket>(g, s, f, meta);
}

std::shared_ptr<MediaPacket> MediaPacket::create(const std::shared_ptr<MediaPacket>& p)
{
    return p ? create(p->generation, p->scheduleId, p->flags, p->metaData) : nullptr;
}

std::shared_ptr<MediaPacket> MediaPacket::createCopy(const std::shared_ptr<MediaPacket>& p)
{
    std::shared_ptr<MediaPacket> copy = create(p);
    if (copy)
        for (auto& kv : p->streams)
            copy->streams.emplace(kv.first, kv.second);
    return copy;
}

MediaData& MediaPacket::data(int id)
{
    // With streams 3 and 7, -1 gives stream 3. In an empty packet -1 falls through to the lookup
    // below, which creates a stream under key -1.
    if (id == -1 && !streams.empty())
        return streams.begin()->second;
    return streams[id];
}

MediaData& MediaPacket::insertDataStream(int id, const MediaTime& time)
{
    // An id already present is reused: the three fields below are overwritten and its other
    // contents stay.
    MediaData& d = streams[id];
    d.streamId = id;
    d.properties = flags;
    d.time = time;
    return d;
}

uint32_t MediaPacket::streamCount(bool onlyValid)
{
    if (!onlyValid)
        return uint32_t(streams.size());
    uint32_t n = 0;
    for (auto& kv : streams)
        n += !kv.second.isFailed();
    return n;
}

bool MediaPacket::streamFailedAny()
{
    for (auto& kv : streams)
        if (kv.second.isFailed())
            return true;
    return false;
}

bool MediaPacket::streamFailedAll()
{
    for (auto& kv : streams)
        if (!kv.second.isFailed())
            return false;
    // A packet without streams also ends here, so it counts as all failed while streamFailedAny
    // says false.
    return true;
}

void MediaPacket::setError(Errors::Error error)
{
    for (auto& kv : streams)
        kv.second.setError(error, true);
}

std::string MediaPacket::toString()
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << "V:" << ((flags & MediaData::video) ? 1 : 0) << ",sid:" << scheduleId << ",gen:" << generation;
    for (auto& kv : streams)
        s << ",{S#:" << kv.first << "," << kv.second.toString() << "}";
    return s.str();
}

} // namespace MediaLib
