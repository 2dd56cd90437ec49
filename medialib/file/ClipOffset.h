// Where one stream's data for one media time lies, and the interface through which codecs ask
// a clip source for its format and codec set-up data. Kept here until the pipeline core has them.
#pragma once

#include "MediaBuffer.h"
#include "MediaErrors.h"
#include "MediaFormats.h"
#include "MediaStream.h"  // GenericCodecDescriptor
#include "MediaTime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace MediaLib {

struct ClipOffset {
    Errors::Error error = Errors::NoError;
    std::vector<long long> offsets;
    std::vector<unsigned> sizes;
    uint32_t sampleCount = 0;
    long long sampleLength = 0;
    unsigned minBufferSize = 0;
    bool wholeFile = false;
    std::wstring path;
    long long frameNumber = -1;
    bool keyFrame = false;
    GopInfo gop;

    void reserve(size_t n)
    {
        offsets.reserve(n);
        sizes.reserve(n);
        gop.times.reserve(n);
    }
    void push_back(long long offset, unsigned size, MediaTimeBase<long long> time)
    {
        offsets.push_back(offset);
        sizes.push_back(size);
        gop.times.push_back(time);
    }
};

using ClipOffsetMap = std::map<uint32_t, ClipOffset>;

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
