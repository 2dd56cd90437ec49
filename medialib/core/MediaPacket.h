// The unit of media between nodes: kind flags (the MediaData property bits; 0x20 marks a copy
// inside an encoder chain), a schedule id, the pipeline generation, metadata and an ordered map
// from stream id to data stream. Held through shared pointers; copies share buffers. A packet has
// no lock of its own: its producer fills it before passing it on.
#pragma once

#include "MediaData.h"
#include "MediaErrors.h"
#include "MediaPayloads.h"
#include "MediaTime.h"
#include "VynCTimeCode.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace MediaLib {

class MediaPacket {
public:
    enum : uint32_t { InEncoderCopy = 0x20 };

    struct MetaData {
        bool seekFrame = false; // read for a seek: shown as a still, not queued for playout
        bool endOfClip = false; // last frame of a clip, or the end marker of a recording's stream
        Vyn::Util::CTimeCode timeCode;
        std::shared_ptr<Clip> clip;
        std::shared_ptr<TimeLine> timeLine;
        bool live = true;
    };

    // True for a packet of another generation.
    struct FilterByGeneration {
        explicit FilterByGeneration(int32_t g) : generation(g) {}
        bool operator()(const std::shared_ptr<MediaPacket>& p) const { return int32_t(p->generation) != generation; }
        int32_t generation;
    };

    MediaPacket(unsigned generation, unsigned scheduleId, unsigned flags, const MetaData& meta);
    virtual ~MediaPacket() = default;

    static std::shared_ptr<MediaPacket> create(unsigned generation, unsigned scheduleId, unsigned flags,
                                               const MetaData& meta);
    // The header of packet, without streams.
    static std::shared_ptr<MediaPacket> create(const std::shared_ptr<MediaPacket>& packet);
    // The header and a copy of every stream, sharing buffers.
    static std::shared_ptr<MediaPacket> createCopy(const std::shared_ptr<MediaPacket>& packet);

    // Writes every picture stream as a 32-bit TGA still "<name> <n>.tga" ("<name> <n> <id>.tga"
    // with two or more streams) in folder, n the first free number, converting to BGRA (and
    // Rec.2020 to Rec.709) into new buffers. 1 for no packet, 13 without a picture to write or a
    // name holding a separator, 5 when the file cannot be created, 31 when a write fails (the
    // partial file removed). Defined with the TGA writer in the file layer (FrameGrab.cpp).
    static Errors::Error saveImageAsTGA(std::shared_ptr<MediaPacket> packet, const wchar_t* name,
                                        const boost::filesystem::path& folder);
    // Left and right views (0x20 marks the right) into one line-interleaved picture of twice the
    // height, given to every stream. 0 also when a stream has failed (nothing changed); 1 when
    // the packet is not a mergeable pair or a buffer is too small; 8 without a buffer.
    static Errors::Error mergeStereoImage(std::shared_ptr<MediaPacket> packet);

    // -1: the lowest id. A missing id is created (empty, its own stream id -1).
    MediaData& data(int id);
    MediaData& insertDataStream(int id, const MediaTime& time);
    bool isValidStreamId(int id) const { return streams.count(id) != 0; }
    uint32_t streamCount(bool onlyValid);
    bool streamFailedAny();
    bool streamFailedAll();
    // Forced on every stream; a non-zero error drops their buffers.
    virtual void setError(Errors::Error error);
    std::map<int32_t, MediaData>& dataStore() { return streams; }
    std::string toString();

    uint32_t flags;
    uint32_t scheduleId;
    uint32_t generation;
    MetaData metaData;

private:
    std::map<int32_t, MediaData> streams;
};

} // namespace MediaLib
