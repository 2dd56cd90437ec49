/*
 * Encodes the generator's pictures with libx265 once per size, rate and delimiter choice and keeps
 * the result for the life of the process. hevcLoop is the way in: it holds one lock through
 * lookup, encode and cut, so a second caller waits for the first result instead of encoding again.
 * encode fills the Annex B stream and the units of each picture; cutHvcC reads the first of those
 * pictures, so it runs only after encode succeeded. Failures travel as texts, an empty one meaning
 * success, and are cached like good results.
 */
#include "SimHevcEncoding.h"

#include "SimVideoEncoding.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace simhevc {

namespace {

std::string encode(HevcLoop& loop, int w, int h, int64_t duration, int64_t scale, bool delimiters)
{
    simencoding::VideoEncoder x265;
    x265.name = "libx265";
    x265.gop = kHevcGop;
    // One frame encoder and no worker pool: the pool's threads take their work through atomics that
    // the thread sanitizer cannot see in the uninstrumented library.
    x265.options = {{"preset", "ultrafast"},
                    {"x265-params", std::string("log-level=error:keyint=30:min-keyint=30:scenecut=0:bframes=0:"
                                                "repeat-headers=1:aud=")
                                        + (delimiters ? "1" : "0") + ":frame-threads=1:pools=none"}};
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int64_t> pts;
    const std::string error =
        simencoding::encodeGeneratorPictures(x265, w, h, duration, scale, kHevcLoopFrames, packets, pts);
    if (!error.empty())
        return error;
    for (const auto& packet : packets) {
        loop.annexB.insert(loop.annexB.end(), packet.begin(), packet.end());
        loop.pictures.emplace_back();
        simencoding::splitUnits(packet.data(), packet.size(), loop.pictures.back());
    }
    return std::string();
}

struct Memory {
    std::vector<uint8_t> bytes;
    int64_t at = 0;
};

int writeMemory(void* opaque, uint8_t* buffer, int size)
{
    auto* m = static_cast<Memory*>(opaque);
    if (size < 0)
        return AVERROR(EINVAL);
    // With 100 bytes held and at = 90, a write of 20 grows the vector to 110. A write inside the
    // held range leaves the size alone, which the muxer relies on when it seeks back to patch a
    // box size.
    if (size_t(m->at) + size_t(size) > m->bytes.size())
        m->bytes.resize(size_t(m->at) + size_t(size));
    std::memcpy(m->bytes.data() + m->at, buffer, size_t(size));
    m->at += size;
    return size;
}

int64_t seekMemory(void* opaque, int64_t offset, int whence)
{
    auto* m = static_cast<Memory*>(opaque);
    // The force flag may be combined with any whence value and would make the comparisons below
    // miss. AVSEEK_SIZE asks for the length and must leave the position as it is.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return int64_t(m->bytes.size());
    int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : int64_t(m->bytes.size()) + offset;
    if (to < 0)
        return AVERROR(EINVAL);
    m->at = to;
    return to;
}

// Muxes the first picture as a one-frame MP4 in memory and cuts its hvcC box out.
std::string cutHvcC(HevcLoop& loop, int w, int h, int64_t duration, int64_t scale)
{
    std::vector<uint8_t> parameterSets;
    for (const auto& u : loop.pictures.front()) {
        // The type sits in bits 1 to 6 of the first header byte: 0x40 gives 32, 0x42 gives 33 and
        // 0x44 gives 34, the three parameter sets. An empty unit gets 64, which no six-bit type
        // can equal.
        const unsigned t = u.empty() ? 64 : (u[0] >> 1) & 0x3F;
        if (t >= 32 && t <= 34) {
            parameterSets.insert(parameterSets.end(), {0, 0, 0, 1});
            parameterSets.insert(parameterSets.end(), u.begin(), u.end());
        }
    }
    std::vector<uint8_t> first;
    for (const auto& u : loop.pictures.front()) {
        first.insert(first.end(), {0, 0, 0, 1});
        first.insert(first.end(), u.begin(), u.end());
    }
    Memory memory;
    AVFormatContext* oc = nullptr;
    if (avformat_alloc_output_context2(&oc, nullptr, "mp4", nullptr) < 0 || !oc)
        return "no mp4 muxer";
    // libavformat may replace this buffer while it works, so it has to come from av_malloc and is
    // freed below through oc->pb->buffer, not through ioBuffer.
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(4096));
    oc->pb = avio_alloc_context(ioBuffer, 4096, 1, &memory, nullptr, writeMemory, seekMemory);
    AVStream* st = avformat_new_stream(oc, nullptr);
    st->time_base = AVRational{int(duration), int(scale)};
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = AV_CODEC_ID_HEVC;
    st->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    st->codecpar->width = w;
    st->codecpar->height = h;
    st->codecpar->extradata = static_cast<uint8_t*>(av_mallocz(parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    std::memcpy(st->codecpar->extradata, parameterSets.data(), parameterSets.size());
    st->codecpar->extradata_size = int(parameterSets.size());
    bool ok = avformat_write_header(oc, nullptr) >= 0;
    if (ok) {
        AVPacket* p = av_packet_alloc();
        ok = av_new_packet(p, int(first.size())) >= 0;
        if (ok) {
            std::memcpy(p->data, first.data(), first.size());
            p->pts = p->dts = 0;
            p->duration = 1;
            p->flags |= AV_PKT_FLAG_KEY;
            p->stream_index = 0;
            // avformat_write_header may have chosen another time base for the stream. With frames
            // of 1/25 s and a stream base of 1/12800 the packet's duration of 1 becomes 512.
            av_packet_rescale_ts(p, AVRational{int(duration), int(scale)}, st->time_base);
            ok = av_write_frame(oc, p) >= 0;
        }
        av_packet_free(&p);
        // The trailer call stands first in the expression so that it runs even when the packet
        // failed.
        ok = av_write_trailer(oc) >= 0 && ok;
    }
    avio_flush(oc->pb);
    av_freep(&oc->pb->buffer);
    avio_context_free(&oc->pb);
    avformat_free_context(oc);
    if (!ok)
        return "the one-frame MP4 was not written";
    const std::vector<uint8_t>& b = memory.bytes;
    // A box is a four-byte big-endian size followed by its type, so the search starts at 4, where
    // a size can precede the match. A match whose size is below 8 or runs past the end is passed
    // over and the search goes on.
    for (size_t i = 4; i + 4 <= b.size(); ++i)
        if (std::memcmp(&b[i], "hvcC", 4) == 0) {
            const size_t size = (size_t(b[i - 4]) << 24) | (size_t(b[i - 3]) << 16) | (size_t(b[i - 2]) << 8) | b[i - 1];
            if (size >= 8 && i - 4 + size <= b.size()) {
                loop.hvcCBox.assign(b.begin() + std::ptrdiff_t(i - 4), b.begin() + std::ptrdiff_t(i - 4 + size));
                return std::string();
            }
        }
    return "no hvcC in the one-frame MP4";
}

} // namespace

std::shared_ptr<const HevcLoop> hevcLoop(int width, int height, int64_t frameDuration, int64_t timeScale,
                                         bool delimiters)
{
    static std::mutex lock;
    static auto* loops = new std::map<std::tuple<int, int, int64_t, int64_t, bool>, std::shared_ptr<HevcLoop>>;
    std::lock_guard<std::mutex> g(lock);
    av_log_set_level(AV_LOG_ERROR);
    const auto key = std::make_tuple(width, height, frameDuration, timeScale, delimiters);
    auto it = loops->find(key);
    if (it != loops->end())
        return it->second;
    auto loop = std::make_shared<HevcLoop>();
    if (width <= 0 || height <= 0 || width % 2 || height % 2 || frameDuration <= 0 || timeScale <= 0)
        loop->error = "no picture size or rate";
    else
        loop->error = encode(*loop, width, height, frameDuration, timeScale, delimiters);
    if (loop->error.empty())
        loop->error = cutHvcC(*loop, width, height, frameDuration, timeScale);
    (*loops)[key] = loop;
    return loop;
}

} // namespace simhevc
