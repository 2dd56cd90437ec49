// Codec test helpers: a 2vuy test picture that moves from frame to frame, a buffer source that
// remembers what it handed out, a QuickTime movie written with libavformat from compressed frames
// (so ffprobe and ffmpeg read what the encoder put in the bitstream), ffprobe's key=value answers
// for the stream and its first frame, and md5 of picture rows.
#pragma once

#include "MediaBuffer.h"
#include "MovieTestSupport.h"
#include "VideoCodecTable.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/md5.h>
#include <libavutil/pixdesc.h>
}

namespace codectest {

// Smooth gradients with a moving bar, limited-range 4:2:2 (Cb Y Cr Y).
inline std::vector<uint8_t> picture2vuy(unsigned w, unsigned h, unsigned frame, size_t rowBytes)
{
    std::vector<uint8_t> p(rowBytes * h);
    for (unsigned y = 0; y < h; ++y) {
        uint8_t* row = p.data() + size_t(y) * rowBytes;
        for (unsigned x = 0; x + 1 < w + 1 && x < w; x += 2) {
            const bool bar = ((x + frame * 8) % w) < w / 8;
            const int luma = bar ? 200 : 32 + int(160.0 * (x + y) / (w + h));
            row[2 * x + 0] = uint8_t(128 + int(60.0 * std::sin(y * 0.05)));
            row[2 * x + 1] = uint8_t(luma);
            row[2 * x + 2] = uint8_t(128 + int(60.0 * std::cos(x * 0.03)));
            row[2 * x + 3] = uint8_t(luma + ((x / 2) % 2));
        }
    }
    return p;
}

// Hands out pool-less buffers and keeps their data pointers.
class RecordingSource {
public:
    std::shared_ptr<MediaLib::IBuffer> operator()(uint32_t size)
    {
        auto b = MediaLib::MallocBuffer::alloc(size);
        if (b) {
            std::lock_guard<std::mutex> lock(mLock);
            mHandedOut.insert(b->data);
        }
        return b;
    }
    bool handedOut(const void* p)
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mHandedOut.count(static_cast<const uint8_t*>(p)) != 0;
    }
    size_t count()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mHandedOut.size();
    }

private:
    std::mutex mLock;
    std::set<const uint8_t*> mHandedOut;
};

// Writes compressed frames as one video track; the bitstream is what tools see (no colour or field
// fields are set on the track).
inline bool writeMovie(const std::string& path, uint32_t fourCC, unsigned width, unsigned height, int64_t duration,
                       int64_t timescale, const std::vector<std::vector<uint8_t>>& frames)
{
    const Vyn::VideoCodec::CodecEntry* entry = Vyn::VideoCodec::FindCodec(fourCC);
    const AVCodec* decoder = entry ? avcodec_find_decoder_by_name(entry->decoder) : nullptr;
    if (!decoder)
        return false;
    AVFormatContext* ctx = nullptr;
    if (avformat_alloc_output_context2(&ctx, nullptr, "mov", path.c_str()) < 0)
        return false;
    AVStream* st = avformat_new_stream(ctx, nullptr);
    st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    st->codecpar->codec_id = decoder->id;
    st->codecpar->codec_tag = (fourCC >> 24) | ((fourCC >> 8) & 0xff00) | ((fourCC << 8) & 0xff0000) | (fourCC << 24);
    st->codecpar->format = av_get_pix_fmt(entry->encodeFormat);
    st->codecpar->width = int(width);
    st->codecpar->height = int(height);
    st->time_base = AVRational{1, int(timescale)};
    bool ok = avio_open(&ctx->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(ctx, nullptr) >= 0;
    AVPacket* pkt = av_packet_alloc();
    for (size_t i = 0; ok && i < frames.size(); ++i) {
        if (av_new_packet(pkt, int(frames[i].size())) < 0) {
            ok = false;
            break;
        }
        std::memcpy(pkt->data, frames[i].data(), frames[i].size());
        pkt->pts = pkt->dts = int64_t(i + 1) * duration;
        pkt->duration = duration;
        pkt->flags = (entry->intra || i == 0) ? AV_PKT_FLAG_KEY : 0;
        pkt->stream_index = 0;
        av_packet_rescale_ts(pkt, AVRational{1, int(timescale)}, st->time_base);
        ok = av_interleaved_write_frame(ctx, pkt) >= 0;
    }
    av_packet_free(&pkt);
    if (ok)
        ok = av_write_trailer(ctx) >= 0;
    avio_closep(&ctx->pb);
    avformat_free_context(ctx);
    return ok;
}

// "key=value" lines of ffprobe's first video stream after decoding.
inline std::map<std::string, std::string> probeStream(const std::string& path)
{
    std::map<std::string, std::string> out;
    const auto r = movietest::runTool(
        "ffprobe", {"-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
                    "stream=codec_name,profile,codec_tag_string,field_order,color_primaries,color_transfer,"
                    "color_space,width,height,nb_read_packets",
                    "-of", "default=noprint_wrappers=1", QString::fromStdString(path)});
    size_t pos = 0;
    while (pos < r.out.size()) {
        size_t e = r.out.find('\n', pos);
        if (e == std::string::npos)
            e = r.out.size();
        const std::string line = r.out.substr(pos, e - pos);
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
        pos = e + 1;
    }
    return out;
}

// "key=value" lines of ffprobe's first decoded frame: interlaced_frame and top_field_first.
inline std::map<std::string, std::string> probeFirstFrame(const std::string& path)
{
    std::map<std::string, std::string> out;
    const auto r = movietest::runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-read_intervals", "%+#1",
                                                  "-show_entries", "frame=interlaced_frame,top_field_first", "-of",
                                                  "default=noprint_wrappers=1", QString::fromStdString(path)});
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line))
        if (line.find('=') != std::string::npos)
            out[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    return out;
}

inline std::string md5Rows(const uint8_t* data, size_t rowBytes, size_t usedBytes, unsigned rows)
{
    AVMD5* m = av_md5_alloc();
    av_md5_init(m);
    for (unsigned y = 0; y < rows; ++y)
        av_md5_update(m, data + size_t(y) * rowBytes, usedBytes);
    uint8_t digest[16];
    av_md5_final(m, digest);
    av_free(m);
    char hex[33];
    for (int i = 0; i < 16; ++i)
        snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

// The md5 column of ffmpeg's framemd5 of a decode (extra output arguments such as -pix_fmt).
inline std::vector<std::string> decodedMd5(const std::string& path, const QStringList& outputArgs)
{
    QStringList args{"-v", "error", "-threads", "1", "-i", QString::fromStdString(path)};
    args << outputArgs << "-f" << "framemd5" << "-";
    const auto r = movietest::runTool("ffmpeg", args);
    std::vector<std::string> md5s;
    if (r.exitCode != 0) {
        ADD_FAILURE() << r.why;
        return md5s;
    }
    size_t pos = 0;
    while (pos < r.out.size()) {
        size_t e = r.out.find('\n', pos);
        if (e == std::string::npos)
            e = r.out.size();
        const std::string line = r.out.substr(pos, e - pos);
        if (!line.empty() && line[0] != '#') {
            const size_t comma = line.rfind(',');
            std::string md5 = line.substr(comma + 1);
            while (!md5.empty() && md5[0] == ' ')
                md5.erase(0, 1);
            md5s.push_back(md5);
        }
        pos = e + 1;
    }
    return md5s;
}

} // namespace codectest
