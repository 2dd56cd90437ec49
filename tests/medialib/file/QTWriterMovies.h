// Movies written by our own MOV/MP4 writer: an ffmpeg-made source demuxed with libavformat and
// recorded packet by packet through FileWriter, made once per process beside the ffmpeg movies.
#pragma once

#include "FileFormats.h"
#include "FileWriter.h"
#include "MediaMetaData.h"
#include "MediaStream.h"
#include "MovieTestSupport.h"
#include "QTTestSupport.h"

#include <QFile>

#include <cstring>
#include <memory>
#include <vector>

namespace qttest {

// Pairs an ffmpeg recipe with the format our writer is told to record. The codec arguments in
// source and the image, audio and bigEndian values must agree, since packets are passed on without
// re-encoding: pcm_s16be goes with pcm16bit and bigEndian true.
struct WriterMovie {
    Movie source; // its name is the source's; ours is "take" in a folder of that name
    uint32_t container;
    MediaLib::ImageFormat::Formats image;
    uint32_t audio;
    bool bigEndian;
};

inline const std::vector<WriterMovie>& writerMovies()
{
    // The list is static because allSources keeps references to its elements. The source names
    // must differ from those in movies(), as both kinds of source file share one folder.
    static const std::vector<WriterMovie> m = {
        {{"writer_prores.mov", {"-c:v", "prores_ks", "-profile:v", "3", "-c:a", "pcm_s16be"},
          {"testsrc2=size=1280x720:rate=25:duration=0.6", "sine=r=48000:d=0.6"}},
         MediaLib::ClipFormat::MOV, MediaLib::ImageFormat::PRORES422HQ, MediaLib::AudioFormat::pcm16bit, true},
        {{"writer_h264.mp4", {"-ac", "2", "-c:v", "libx264", "-bf", "2", "-g", "12", "-x264-params", "open-gop=1", "-pix_fmt", "yuv420p", "-c:a", "aac"},
          {"testsrc2=size=320x240:rate=25:duration=2", "sine=r=48000:d=2"}},
         MediaLib::ClipFormat::MP4, MediaLib::ImageFormat::H264, MediaLib::AudioFormat::AAC, false},
    };
    return m;
}

// Our writer's movie made from the source.
inline Made writerMoviePath(const WriterMovie& w)
{
    // Each movie needs its own folder because the clip name is the same for all.
    const QString folder = qttest::folder().filePath(QString("ours_") + w.source.name);
    const QString out = folder + (w.container == MediaLib::ClipFormat::MOV ? "/take.mov" : "/take.mp4");
    if (QFile::exists(out))
        return {out, {}};
    const Made source = moviePath(w.source);
    if (!source)
        return source;
    const QString src = source.path;
    if (!QDir().mkpath(folder))
        return {QString(), "could not make " + folder.toStdString()};
    MediaLib::registerFileFormats();
    MediaLib::ClipFormat probe;
    movietest::Demuxed d = movietest::demux(src.toStdString(), probe);
    if (!d.ok || d.video.empty())
        return {QString(), "libavformat did not demux " + src.toStdString()};
    const MediaLib::ClipFormat f = movietest::recordFormat(d, w.container, w.image, w.audio, w.bigEndian);
    auto store = std::make_shared<MediaLib::MetaDataStore>();
    store->setValue<std::wstring>(L"MediaLib:clipPath", folder.toStdWString());
    store->setValue<std::wstring>(L"MediaLib:clipName", L"take");
    store->setValue<unsigned>(L"MediaLib:videoContainer", w.container);
    // Both sources run at 25 frames per second, which is why one fixed timecode base serves them.
    store->setInTimeCodeWithTc(Vyn::Util::CTimeCode::FromNumbers(Vyn::Util::tcf25, 1, 0, 0, 0));
    auto stream = std::make_shared<MediaLib::MediaStream>(store);
    // The decoder configuration is handed over before the writer opens, and left out when the
    // demuxer found none.
    if (!d.videoConfig.empty()) {
        MediaLib::GenericCodecDescriptor cd;
        cd.data = MediaLib::MallocBuffer::alloc(d.videoConfig.size());
        std::memcpy(cd.data->data, d.videoConfig.data(), d.videoConfig.size());
        stream->setCodecParameters(w.image, cd);
    }
    std::shared_ptr<MediaLib::FileWriter> writer;
    if (MediaLib::FileWriter::create(f, writer, nullptr) != 0 || !writer || writer->open(stream) != 0)
        return {QString(), "our writer did not open in " + folder.toStdString()};
    size_t v = 0, a = 0;
    while (v < d.video.size() || a < d.audio.size()) {
        // Merges the two packet lists by time, with video first on a tie. Video at 0 and 40 ms and
        // audio at 0, 21 and 43 ms are written as V0 A0 A21 V40 A43. The size checks come first,
        // so neither list is read past its end.
        const bool video = a >= d.audio.size() || (v < d.video.size() && !(d.audio[a].time < d.video[v].time));
        if (writer->writePacket(video ? d.video[v++] : d.audio[a++]) != 0)
            return {QString(), "our writer refused a packet"};
    }
    if (writer->close() != 0)
        return {QString(), "our writer did not close"};
    // A successful close is not enough: the file must also be under the expected name, or later
    // calls would not find it.
    if (!QFile::exists(out))
        return {QString(), "our writer left no " + out.toStdString()};
    return {out, {}};
}

inline std::vector<Source> allSources()
{
    std::vector<Source> out = ffmpegSources();
    // Capturing w by reference is sound because it refers to an element of the static list, not to
    // a loop copy.
    for (const WriterMovie& w : writerMovies())
        out.push_back({std::string("ours_") + w.source.name, [&w] { return writerMoviePath(w); }});
    return out;
}

} // namespace qttest
