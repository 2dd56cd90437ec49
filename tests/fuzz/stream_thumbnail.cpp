// A stream's thumbnail over a parser that answers what the input says: the stream's format (type,
// sizes, row size, fields, orientation, colour space, frame duration and count), the offsets,
// sizes and times of the reads, the buffer minimum, a separate frame file and its payload; the
// rest of the input is the media file.
#include "FileParser.h"
#include "FuzzScratch.h"
#include "MediaFile.h"
#include "MediaMetaData.h"
#include "MediaStream.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

using namespace MediaLib;

namespace {

// Turns the input into a stream format, a parser's answers and a media file, then asks a stream
// for one thumbnail. Reader hands out the fields in a fixed order, and what is left after the last
// field becomes the file's content. AnswerParser gives the stream the prepared answers instead of
// parsing that file. Since fields are taken by position, adding, removing or moving one changes
// what existing corpus inputs mean.
struct Reader {
    const uint8_t* p;
    size_t left;
    // Reads big-endian and puts zeros in place of bytes past the end, so a short input still fills
    // the fields. With 01 02 left, take(2) gives 258; with only 01 left it gives 256.
    uint64_t take(unsigned bytes)
    {
        uint64_t v = 0;
        for (unsigned i = 0; i < bytes; ++i) {
            v = (v << 8) | (left ? *p : 0);
            if (left) {
                ++p;
                --left;
            }
        }
        return v;
    }
    // A size: mostly small, sometimes any 32-bit value.
    uint32_t size()
    {
        // A size always uses five bytes, one for the kind and four for the value. For the value
        // 0x00100005, kind 0x80 keeps it whole, while kind 0 reduces it modulo 1048576 to 5.
        const uint8_t kind = uint8_t(take(1));
        const uint32_t v = uint32_t(take(4));
        return kind & 0x80 ? v : v % (1u << 20);
    }
};

class AnswerParser : public FileParser {
public:
    explicit AnswerParser(const std::string& path) : FileParser(path)
    {
        mStatus = Errors::NoError;
        mFlags = KeepFileOpen;
    }
    // The requested time is ignored: each call gets the same prepared answer.
    void getVideoOffset(MediaTimeBase<long long>, ClipOffset& out, bool) override { out = answer; }
    // Offset and size are filled in even when result is an error.
    Errors::Error getDataOffset(const void*, unsigned& offset, unsigned& size) override
    {
        offset = payloadOffset;
        size = payloadSize;
        return result;
    }
    ClipOffset answer;
    Errors::Error result = Errors::NoError;
    unsigned payloadOffset = 0, payloadSize = 0;
};

// Removed after every input: libFuzzer may end the process without running destructors.
struct TempFile {
    // One path serves the whole process, so each input overwrites the file at the same place.
    std::string path = fuzzscratch::path("media");
};

const ImageFormat::Formats kTypes[] = {ImageFormat::BGRA8Bit,  ImageFormat::YUV8Bit, ImageFormat::YUV10Bit,
                                       ImageFormat::R10b,      ImageFormat::RGB10Bit, ImageFormat::RGBA8Bit,
                                       ImageFormat::NV12,      ImageFormat::PRORES422, ImageFormat::MJPEG,
                                       ImageFormat::H264};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const TempFile file;
    Reader in{data, size};

    ClipFormat f;
    f.container = ClipFormat::MOV;
    f.image.type = kTypes[in.take(1) % (sizeof kTypes / sizeof kTypes[0])];
    // Width and height run from 0 to 1024, so empty pictures are covered too.
    f.image.width = uint32_t(in.take(2) % 1025);
    f.image.height = uint32_t(in.take(2) % 1025);
    // The five size bytes are used up only when the flag bit is set; otherwise the row size is 0.
    f.image.rowSize = in.take(1) & 1 ? in.size() : 0;
    f.image.fieldOrder = uint32_t(in.take(1) % 5);
    f.image.orientation = uint8_t(in.take(1) & 1);
    f.image.colourspace = ImageFormat::Colourspace(in.take(1) % 4);
    f.image.flags = uint32_t(in.take(1));
    // The casts through signed types let the duration, its scale and the frame count be zero or
    // negative.
    f.frameDuration = int64_t(int8_t(in.take(1)));
    f.frameDurationScale = int64_t(int16_t(in.take(2)));
    const long long frames = (long long)int32_t(in.take(4));

    auto parser = std::make_shared<AnswerParser>(file.path);
    ClipOffset& o = parser->answer;
    // An error is set only when the first byte is a multiple of 8, and its code is then 0 to 15.
    // Other inputs go on with no error, which keeps most of them on the longer path.
    o.error = Errors::Error(in.take(1) % 8 == 0 ? in.take(1) % 16 : 0);
    const unsigned reads = unsigned(in.take(1) % 5);
    for (unsigned i = 0; i < reads; ++i) {
        // With the top bit set the offset is zero or negative, down to -65535; otherwise it is an
        // ordinary size.
        const long long at = in.take(1) & 0x80 ? -(long long)in.take(2) : (long long)in.size();
        const uint32_t bytes = in.size();
        const long long t = (long long)int16_t(in.take(2));
        o.push_back(at, bytes, MediaTimeBase<long long>(t, 25));
    }
    if (in.take(1) & 1)
        o.sizes.push_back(in.size()); // lists of different length
    o.dataInfo = in.size();
    o.count = uint32_t(in.take(1));
    o.duration = (long long)int16_t(in.take(2));
    o.firstSample = (long long)int8_t(in.take(1));
    o.requestedSample = (long long)int8_t(in.take(1));
    o.sampleCount = uint32_t(in.take(1) % 8);
    o.separateFile = in.take(1) & 1;
    o.path = file.path;
    parser->result = Errors::Error(in.take(1) % 4 == 0 ? 7 : 0);
    parser->payloadOffset = in.size();
    parser->payloadSize = in.size();
    const int w = int(int8_t(in.take(1)));
    const int h = int(int8_t(in.take(1)));

    // Must come after the last take, because in.p and in.left then describe exactly the unused
    // rest.
    fuzzscratch::write(file.path, in.p, in.left);

    auto stream = std::make_shared<MediaStream>();
    stream->setFormat(f);
    stream->getMetaData()->setValue<long long>(L"MediaLib:clipFrameCount", frames);
    stream->attachFile(File::open(file.path, false), parser);
    // A zero or negative side counts as 1 here, while getThumbnail gets it unchanged. The largest
    // buffer is 127 * 127 * 4 = 64516 bytes.
    std::vector<uint8_t> picture(size_t(w > 0 ? w : 1) * size_t(h > 0 ? h : 1) * 4);
    stream->getThumbnail(w, h, picture.data());
    // Drops this function's reference to the stream before the file is unlinked.
    stream.reset();
    ::unlink(file.path.c_str());
    return 0;
}
