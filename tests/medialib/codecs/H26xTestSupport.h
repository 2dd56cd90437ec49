// H.264/HEVC fixtures for the inter-frame decoder: streams made by ffmpeg (libx264, libx265) at
// test time, demuxed into one request per sample with GOP information from the key frames, and
// ffmpeg's own decode of the same file: framemd5 of every picture in presentation order in the
// decoder's pixel format, and each picture's type.
#pragma once

#include "GopTestSupport.h"
#include "H26xDecoderSession.h"
#include "MacH26xDecoder.h"
#include "MovieTestSupport.h"

#include <QTemporaryDir>

extern "C" {
#include <libavutil/md5.h>
}

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace h26xtest {

using namespace MediaLib;
using goptest::PacketPtr;

struct Stream {
    // Set by makeStream's last check; every early return leaves it false, so test it before using
    // the other fields.
    bool ok = false;
    std::string path;
    ImageFormat::Formats type = ImageFormat::H264;
    ClipFormat format;
    std::vector<uint8_t> record;
    std::vector<MediaData> samples; // decode order, frame numbers and GOP information set
    // With B-frames, entry i here and samples[i] can be different pictures, because samples are in
    // decode order. frameIndex turns a presentation time into an index for this list.
    std::vector<std::string> md5; // ffmpeg's pictures, presentation order
    std::vector<std::string> bgraMd5; // the same through swscale to BGRA (bicubic, BT.601)
    std::map<int64_t, char> pictureType; // by presentation time value
    unsigned width = 0, height = 0;
};

// The function-local static creates the directory on the first call and removes it with its files
// at program exit. All streams share it, so each needs its own name.
inline QTemporaryDir& fixtureDir()
{
    static QTemporaryDir dir;
    return dir;
}

// Frames of a moving test picture; `codecArgs` are ffmpeg's encoder options.
inline Stream makeStream(const std::string& name, ImageFormat::Formats type, const QStringList& codecArgs,
                         unsigned frames = 36, const char* size = "320x240", const char* rate = "25")
{
    // The cache looks at the name alone: a second call with the same name gets the first stream,
    // whatever its other arguments are. Streams that leave through an early return are not stored
    // and are made again on the next call.
    static std::map<std::string, Stream> made;
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    Stream s;
    s.type = type;
    s.path = fixtureDir().filePath(QString::fromStdString(name + ".mp4")).toStdString();
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("testsrc2=size=%1:rate=%2").arg(size, rate), "-frames:v", QString::number(frames),
                     "-pix_fmt", "yuv420p"};
    args << codecArgs << QString::fromStdString(s.path);
    const auto encoded = movietest::runTool("ffmpeg", args);
    if (encoded.exitCode != 0) {
        ADD_FAILURE() << encoded.why;
        return s;
    }
    auto dm = movietest::demux(s.path, ClipFormat());
    if (!dm.ok || dm.video.empty() || dm.videoConfig.empty())
        return s;
    s.record = dm.videoConfig;
    s.width = unsigned(dm.width);
    s.height = unsigned(dm.height);
    // The file's own timescale: presentation times are whole frame durations in it.
    const MediaTime first = dm.video[0].gopInfo.times[0];
    const int64_t scale = first.timescale;
    // Length of one frame in file ticks, by integer division. A timescale of 12800 at 25 frames
    // per second gives 12800 * 1 / 25 = 512; 30000 at 30000/1001 gives 1001.
    const int64_t duration = scale * dm.frameDuration / dm.frameScale;
    s.format = goptest::h26xFormat(type, s.width, s.height, duration, scale);
    // First pass: each I-frame opens a GOP, and the samples after it in decode order take its
    // index as their start.
    int64_t gopStart = 0;
    for (size_t i = 0; i < dm.video.size(); ++i) {
        MediaData d = dm.video[i];
        d.format = s.format;
        d.streamId = 0;
        if (d.isIFrame())
            gopStart = int64_t(i);
        d.frameNumber = int64_t(i);
        d.gopInfo.start = gopStart;
        s.samples.push_back(d);
    }
    // Second pass, since a GOP's size is known only once the later starts are set. For sample 14
    // of a stream with key frames at 0, 12 and 24, end runs to 24 and begin is 12, so the size is
    // 12.
    for (size_t i = 0; i < s.samples.size(); ++i) {
        size_t end = i;
        while (end < s.samples.size() && s.samples[end].gopInfo.start == s.samples[i].gopInfo.start)
            ++end;
        size_t begin = size_t(s.samples[i].gopInfo.start);
        s.samples[i].gopInfo.size = int32_t(end - begin);
    }
    // Passthrough keeps ffmpeg from repeating or dropping pictures to hold a constant rate, so
    // there is one md5 line per decoded picture.
    const auto sums = movietest::runTool(
        "ffmpeg", {"-v", "error", "-i", QString::fromStdString(s.path), "-map", "0:v", "-fps_mode", "passthrough",
                   "-f", "framemd5", "-"});
    std::istringstream lines(sums.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // The md5 is the last column; + 2 steps over the comma and the space behind it.
        s.md5.push_back(line.substr(line.rfind(',') + 2));
    }
    const auto bgra = movietest::runTool(
        "ffmpeg", {"-v", "error", "-i", QString::fromStdString(s.path), "-map", "0:v", "-fps_mode", "passthrough",
                   "-sws_flags", "bicubic", "-pix_fmt", "bgra", "-f", "framemd5", "-"});
    std::istringstream bgraLines(bgra.out);
    while (std::getline(bgraLines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        s.bgraMd5.push_back(line.substr(line.rfind(',') + 2));
    }
    const auto types = movietest::runTool("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                      "frame=pts,pict_type", "-of", "csv=p=0",
                                                      QString::fromStdString(s.path)});
    std::istringstream typeLines(types.out);
    while (std::getline(typeLines, line)) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos || comma + 1 >= line.size())
            continue;
        // A line such as "512,B" stores 'B' under 512. Only the character right behind the comma
        // is taken.
        s.pictureType[std::stoll(line.substr(0, comma))] = line[comma + 1];
    }
    // One md5 and one picture type per sample. Two pictures with the same presentation time would
    // share a map entry and make the count too small.
    s.ok = s.md5.size() == s.samples.size() && s.pictureType.size() == s.samples.size();
    made[name] = s;
    return s;
}

// Equal keyint and min-keyint with scenecut off put key frames at exactly 0, 12 and 24 of the 36
// frames. Two B-frames make decode order differ from presentation order, and closed GOPs can be
// decoded on their own.
inline Stream x264Stream()
{
    return makeStream("x264", ImageFormat::H264,
                      {"-c:v", "libx264", "-g", "12", "-bf", "2", "-x264-params",
                       "keyint=12:min-keyint=12:scenecut=0:b-pyramid=none:open-gop=0"});
}

// The same GOP layout as x264Stream. The hvc1 tag keeps the parameter sets in the sample
// description, from where they reach the record.
inline Stream x265Stream()
{
    return makeStream("x265", ImageFormat::HEVC,
                      {"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params",
                       "keyint=12:min-keyint=12:scenecut=0:bframes=2:b-pyramid=0:open-gop=0:log-level=error"});
}

// Four slices per picture, so that the decoder's slice threads run.
inline Stream x264SlicedStream()
{
    return makeStream("x264slices", ImageFormat::H264,
                      {"-c:v", "libx264", "-g", "12", "-bf", "2", "-x264-params",
                       "keyint=12:min-keyint=12:scenecut=0:b-pyramid=none:open-gop=0:slices=4"});
}

// The streaming encoder's kind of stream: baseline, no reordering, an IDR every ten frames.
inline Stream liveStream()
{
    return makeStream("live264", ImageFormat::H264,
                      {"-c:v", "libx264", "-profile:v", "baseline", "-tune", "zerolatency", "-g", "10",
                       "-x264-params", "keyint=10:min-keyint=10:scenecut=0"},
                      30, "320x240", "30000/1001");
}

// Lower-case hex, high half of each byte first, so that the result compares equal to framemd5's
// text: byte 0x0a becomes "0a".
inline std::string md5Of(const uint8_t* data, size_t size)
{
    uint8_t digest[16];
    av_md5_sum(digest, data, int(size));
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

// Presentation index of a time: 1536 ticks at 512 per frame is picture 3. The time is first
// converted to the stream's timescale.
inline int64_t frameIndex(const Stream& s, const MediaTime& t)
{
    return t.in(s.format.frameDurationScale) / s.format.frameDuration;
}

// The request takes the sample as makeStream left it, with frame number, GOP start and size, and
// its one presentation time. i must be below samples.size().
inline PacketPtr requestFor(const Stream& s, size_t i, unsigned generation = 0)
{
    auto p = MediaPacket::create(generation, 1, MediaData::video, MediaPacket::MetaData());
    p->dataStore()[0] = s.samples[i];
    return p;
}

// Every sample of sample i's GOP, for GOP index of i.
inline PacketPtr gopRequestFor(const Stream& s, size_t i, bool restart)
{
    const MediaData& d = s.samples[i];
    std::vector<std::shared_ptr<IBuffer>> buffers;
    std::vector<MediaTime> times;
    for (int32_t k = 0; k < d.gopInfo.size; ++k) {
        MediaData x = s.samples[size_t(d.gopInfo.start + k)];
        buffers.push_back(x.getData(0));
        times.push_back(x.gopInfo.times[0]);
    }
    auto p = goptest::gopRequest(s.format, d.gopInfo.start, buffers, times, int32_t(i - size_t(d.gopInfo.start)),
                                 d.time, restart);
    // gopRequest judges by the GOP index; here the sample's own I-frame mark decides, and the
    // other property bits stay as they are.
    if (d.isIFrame())
        p->data(0).properties &= ~uint32_t(MediaData::notKeyFrame);
    return p;
}

// Null stands for every case without a picture: no packet, no stream 0, a failed item, or a buffer
// of another kind. The stream check comes before data(0) is read.
inline std::shared_ptr<Vyn::VideoCodec::DecodedPicture> pictureOf(const PacketPtr& p)
{
    if (!p || !p->isValidStreamId(0) || p->data(0).isFailed())
        return nullptr;
    auto b = std::dynamic_pointer_cast<DecodedPictureBuffer>(p->data(0).getData(0));
    return b ? b->picture() : nullptr;
}

} // namespace h26xtest
