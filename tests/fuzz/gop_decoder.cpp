// Arbitrary samples with arbitrary GOP information through the inter-frame decoder: behind a
// valid avcC record, or behind arbitrary records (H.264 or HEVC). Byte 0: bit 0 an arbitrary
// record follows (1 length byte, then the record), bit 1 HEVC, bit 2 a live stream. Then requests:
// flags (bit 0 end of stream, 1 restart, 2 key frame, 3 whole GOP, 4 failed, 5 other format,
// 6 rate control, 7 no data), GOP start, GOP size, GOP index, presentation frame, then each
// sample as a 2-byte length and its bytes.
#include "GopTestSupport.h"
#include "InterFrameDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

using namespace MediaLib;

// avcC of a 64x64 High-profile x264 stream.
const uint8_t kAvcC[] = {0x01, 0x64, 0x00, 0x0a, 0xff, 0xe1, 0x00, 0x18, 0x67, 0x64, 0x00, 0x0a, 0xac, 0xe4, 0x10,
                         0x9b, 0x01, 0x10, 0x00, 0x00, 0x03, 0x00, 0x10, 0x00, 0x00, 0x03, 0x03, 0x20, 0xf1, 0x22,
                         0x51, 0x20, 0x01, 0x00, 0x06, 0x68, 0xeb, 0xe3, 0xcb, 0x22, 0xc0, 0xfd, 0xf8, 0xf8, 0x00};

std::shared_ptr<IBuffer> heapAlloc(MediaData&, unsigned int size) { return MallocBuffer::alloc(size ? size : 1); }

struct Reader {
    const uint8_t* p;
    const uint8_t* end;
    bool has(size_t n) const { return size_t(end - p) >= n; }
    uint8_t u8() { return has(1) ? *p++ : 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    av_log_set_level(AV_LOG_QUIET);
    if (size < 1)
        return 0;
    Reader in{data, data + size};
    const uint8_t mode = in.u8();
    const bool hevc = mode & 2;
    const ImageFormat::Formats type = hevc ? ImageFormat::HEVC : ImageFormat::H264;
    ClipFormat f;
    f.frameDuration = 1;
    f.frameDurationScale = 25;
    f.image.type = type;
    f.image.width = 64;
    f.image.height = 64;
    const uint8_t* record = kAvcC;
    size_t recordSize = sizeof(kAvcC);
    if (mode & 1) {
        recordSize = in.u8();
        if (!in.has(recordSize))
            return 0;
        record = in.p;
        in.p += recordSize;
    }
    InterFrameDecoder codec(type);
    goptest::Parameters parameters(f, std::vector<uint8_t>(record, record + recordSize), (mode & 4) ? 1 : 0);
    codec.Init(0, &parameters, 1);
    int requests = 0;
    while (in.has(5) && requests++ < 64) {
        const uint8_t flags = in.u8();
        const int64_t gopStart = int8_t(in.u8());
        const int32_t gopSize = in.u8() & 15;
        const int32_t index = int8_t(in.u8());
        const int64_t pts = int8_t(in.u8());
        MediaPacket::MetaData meta;
        meta.endOfClip = flags & 1;
        meta.seekFrame = flags & 2;
        auto packet = MediaPacket::create(1, 1, MediaData::video, meta);
        if (!(flags & 0x80)) {
            MediaData& d = packet->insertDataStream(0, MediaTime(gopStart + index, 25));
            d.streamId = 0;
            d.format = f;
            if (flags & 0x20)
                d.format.image.type = hevc ? ImageFormat::H264 : ImageFormat::HEVC;
            d.setProperty(MediaData::video);
            if (!(flags & 4))
                d.setProperty(MediaData::notKeyFrame);
            d.frameNumber = gopStart + index;
            d.gopInfo.start = gopStart;
            d.gopInfo.size = gopSize;
            const int samples = (flags & 8) ? gopSize : 1;
            std::vector<std::shared_ptr<IBuffer>> buffers;
            for (int k = 0; k < samples && in.has(2); ++k) {
                size_t length = size_t(in.u8()) << 8;
                length |= in.u8();
                if (!in.has(length))
                    length = size_t(in.end - in.p);
                auto b = MallocBuffer::alloc(length ? length : 1);
                if (length)
                    std::memcpy(b->data, in.p, length);
                b->size = uint32_t(length);
                in.p += length;
                buffers.push_back(b);
                d.gopInfo.times.push_back(MediaTime((flags & 8) ? gopStart + ((k * 7 + pts) & 15) : pts, 25));
            }
            if (!buffers.empty())
                d.setData(buffers);
            if (flags & 0x10)
                d.setError(Errors::CodecFailed, true);
        }
        std::shared_ptr<MediaPacket> out;
        Errors::Error r = codec.GetPacket(packet, out, &heapAlloc);
        for (int i = 0; r == Errors::NoError && i < 1000; ++i) {
            out.reset();
            r = codec.GetPacket(nullptr, out, &heapAlloc);
        }
        if (flags & 0x40)
            codec.RateControl(uint64_t(pts & 0x7f) * 4);
        if (GopDecoderBase* dec = codec.decoder()) {
            // Nothing may wait without bound.
            if (dec->reorderSize() > 200 || dec->processingSize() > 200)
                __builtin_trap();
        }
    }
    codec.ExitVideoThread();
    return 0;
}
