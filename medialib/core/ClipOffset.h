// Where one stream's data for one request lies in its file (filled by the stream's parser, passed
// on by the clip, read by the file reader and the player), and the interface through which codecs
// ask a clip source for its format and codec set-up data. Plain values; no lock.
#pragma once

#include "MediaBuffer.h"
#include "MediaErrors.h"
#include "MediaFormats.h"
#include "MediaTime.h"

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace MediaLib {

// A kind (0 none or from a file, 1 from a live stream) and a shared buffer of codec set-up data
// (for H.264 and HEVC the avcC/hvcC record). A descriptor without buffer counts as unset.
struct GenericCodecDescriptor {
    uint32_t kind = 0;
    std::shared_ptr<IBuffer> data;
};

struct ClipOffset {
    // 0 located; 1 stream without parser; 4 stream offline; 14 beyond the end of the media.
    Errors::Error error = Errors::NoError;
    // Three parallel lists: entry i of each describes one sample.
    std::vector<long long> offsets;
    std::vector<unsigned> sizes;
    std::vector<MediaTimeBase<long long>> times;
    uint32_t count = 0; // media units (frames, audio sample frames) covered
    long long duration = 0; // span covered, in the request's timescale
    uint32_t dataInfo = 0; // parser-specific, e.g. bytes per second of PCM
    bool separateFile = false; // the data is the whole file at path
    boost::filesystem::path path;
    long long requestedSample = -1;
    bool isKeyFrame = false;
    long long firstSample = -1; // the key frame decoding starts from
    uint32_t sampleCount = 0; // samples from firstSample needed to decode the request

    void reserve(size_t n)
    {
        offsets.reserve(n);
        sizes.reserve(n);
        times.reserve(n);
    }
    void push_back(long long offset, unsigned size, MediaTimeBase<long long> time)
    {
        offsets.push_back(offset);
        sizes.push_back(size);
        times.push_back(time);
    }
};

// By stream id.
using ClipOffsetMap = std::map<int32_t, ClipOffset>;

struct MovDecoderParameters {
    std::shared_ptr<IBuffer> description;
};
struct Mp4aDecoderParameters {
    std::shared_ptr<IBuffer> esds;
};

class ICodecParameters {
public:
    virtual ~ICodecParameters() = default;
    virtual ClipFormat getCodecFormat() = 0;
    virtual bool getCodecParameters(ImageFormat::Formats type, GenericCodecDescriptor& out) = 0;
    virtual bool getCodecParameters(MovDecoderParameters& out) = 0;
    virtual bool getCodecParameters(Mp4aDecoderParameters& out) = 0;
};

} // namespace MediaLib
