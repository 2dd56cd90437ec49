// Movie tests: sources made by ffmpeg, demuxed with libavformat into media data items with the
// source's time stamps and codec parameters, and the outside tools (ffmpeg, ffprobe) run with
// deadlines.
#pragma once

#include "MediaBuffer.h"
#include "MediaData.h"
#include "MediaFormats.h"
#include "OutsideTool.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace movietest {

struct ToolResult {
    int exitCode = -1; // -1 unless it exited
    std::string out;
    std::string err;
    std::string why; // the command line, how it ended and its error output's tail; empty on exit 0
};

inline ToolResult runTool(const QString& program, const QStringList& args, int timeoutMs = 60000)
{
    const outsidetool::Result r = outsidetool::run(program, args, outsidetool::within(timeoutMs));
    return {r.exitCode, r.out.toStdString(), r.err.toStdString(), r.why};
}

// ffprobe's count of the decoded video frames; -1 when it cannot read the file.
inline int frameCount(const std::string& path)
{
    const ToolResult r = runTool("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                             "stream=nb_read_frames", "-of", "csv=p=0", QString::fromStdString(path)});
    return r.exitCode == 0 ? std::atoi(r.out.c_str()) : -1;
}

// Decodes every frame; what ffmpeg said of it (empty when clean), or why it failed.
inline std::string decodeErrors(const std::string& path)
{
    const ToolResult r = runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-f", "null", "-"});
    return r.exitCode == 0 ? r.err : r.why;
}

struct Demuxed {
    bool ok = false;
    std::vector<MediaLib::MediaData> video;
    std::vector<MediaLib::MediaData> audio;
    std::vector<uint8_t> videoConfig;
    int width = 0;
    int height = 0;
    int64_t frameDuration = 0;
    int64_t frameScale = 0;
    int sampleRate = 0;
    int channels = 0;
};

inline MediaLib::MediaTime toTime(int64_t v, AVRational tb)
{
    return MediaLib::MediaTime(v * tb.num, tb.den);
}

// Every packet of the first video and first audio stream, in file order; the items carry the
// clip format given (the writer compares it).
inline Demuxed demux(const std::string& path, const MediaLib::ClipFormat& format)
{
    Demuxed d;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return d;
    if (avformat_find_stream_info(ctx, nullptr) < 0) {
        avformat_close_input(&ctx);
        return d;
    }
    int vi = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int ai = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (vi >= 0) {
        AVStream* s = ctx->streams[vi];
        d.width = s->codecpar->width;
        d.height = s->codecpar->height;
        if (s->codecpar->extradata_size > 0)
            d.videoConfig.assign(s->codecpar->extradata, s->codecpar->extradata + s->codecpar->extradata_size);
        d.frameDuration = s->avg_frame_rate.den;
        d.frameScale = s->avg_frame_rate.num;
    }
    if (ai >= 0) {
        d.sampleRate = ctx->streams[ai]->codecpar->sample_rate;
        d.channels = ctx->streams[ai]->codecpar->ch_layout.nb_channels;
    }
    AVPacket* pkt = av_packet_alloc();
    while (av_read_frame(ctx, pkt) >= 0) {
        if (pkt->stream_index == vi || pkt->stream_index == ai) {
            AVRational tb = ctx->streams[pkt->stream_index]->time_base;
            MediaLib::MediaData m;
            m.format = format;
            auto b = MediaLib::MallocBuffer::alloc(unsigned(pkt->size));
            std::memcpy(b->data, pkt->data, size_t(pkt->size));
            m.setData(b);
            int64_t dts = pkt->dts != AV_NOPTS_VALUE ? pkt->dts : pkt->pts;
            m.time = toTime(dts, tb);
            m.sampleLength = pkt->duration * tb.num;
            if (pkt->stream_index == vi) {
                m.setProperty(MediaLib::MediaData::video);
                if (!(pkt->flags & AV_PKT_FLAG_KEY))
                    m.setProperty(MediaLib::MediaData::notKeyFrame);
                m.gopInfo.times.push_back(toTime(pkt->pts, tb));
                m.sampleCount = 1;
                d.video.push_back(m);
            } else {
                m.setProperty(MediaLib::MediaData::audio);
                d.audio.push_back(m);
            }
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    d.ok = true;
    return d;
}

// The clip format a writer records the demuxed source in (interlaced, 128 kb/s where it is
// coded), set on each of its items.
inline MediaLib::ClipFormat recordFormat(Demuxed& d, uint32_t container, MediaLib::ImageFormat::Formats image, uint32_t audio,
                                         bool bigEndian)
{
    MediaLib::ClipFormat f;
    f.container = container;
    f.frameDuration = d.frameDuration;
    f.frameDurationScale = d.frameScale;
    f.image.type = image;
    f.image.width = uint32_t(d.width);
    f.image.height = uint32_t(d.height);
    f.image.fieldOrder = 1;
    f.audio.type = audio;
    f.audio.channels = uint32_t(d.channels);
    f.audio.sampleRate = uint32_t(d.sampleRate);
    f.audio.bigEndian = bigEndian;
    f.audio.encodingParameters = "1;128";
    for (auto& m : d.video)
        m.format = f;
    for (auto& m : d.audio)
        m.format = f;
    return f;
}

// framemd5 lines of one stream ("0" video, "1" audio) without comments.
inline std::vector<std::string> framemd5(const std::string& path, const char* map)
{
    ToolResult r = runTool("ffmpeg", {"-v", "error", "-i", QString::fromStdString(path), "-map", map, "-c", "copy",
                                      "-f", "framemd5", "-"});
    std::vector<std::string> lines;
    if (r.exitCode != 0)
        return lines;
    size_t pos = 0;
    while (pos < r.out.size()) {
        size_t e = r.out.find('\n', pos);
        if (e == std::string::npos)
            e = r.out.size();
        std::string l = r.out.substr(pos, e - pos);
        if (!l.empty() && l[0] != '#')
            lines.push_back(l);
        pos = e + 1;
    }
    return lines;
}

// The size and hash columns of framemd5 lines (side data behind them left out).
inline std::vector<std::string> payloads(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& l : lines) {
        std::vector<std::string> cols;
        size_t pos = 0;
        while (pos <= l.size()) {
            size_t e = l.find(',', pos);
            if (e == std::string::npos)
                e = l.size();
            cols.push_back(l.substr(pos, e - pos));
            pos = e + 1;
        }
        out.push_back(cols.size() >= 6 ? cols[4] + "," + cols[5] : l);
    }
    return out;
}

} // namespace movietest
