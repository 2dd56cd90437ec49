// The QuickTime sample-table reader on arbitrary 'moov' payloads: the bytes become the movie atom
// of a file whose first 4 KiB are a media data atom, then every track kind is built and queried
// (times, samples, offsets, runs, key frames, display order) and the file parser answers its
// offset queries.
#include "FileParserQT.h"
#include "MediaMetaData.h"
#include "QTFile.h"
#include "QTTracks.h"
#include "QTMoovFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void query(const Vyn::QT::Track& t)
{
    for (int64_t s : {int64_t(-1), int64_t(0), int64_t(1), int64_t(7), t.totalSamples() - 1, t.totalSamples()}) {
        int64_t remaining = 0, contiguous = 0;
        t.TrackTimeToMediaTime(s, &remaining);
        t.TrackSampleToMediaSample(s);
        t.MediaTimeToMediaSample(s, true);
        t.GetSampleSize(s);
        t.GetSampleOffset(s);
        t.MediaSampleToFileOffset(s, &contiguous);
        t.TrackSampleToContiguousSampleCount(s);
        t.GetNextKeyFrame(s);
        t.GetPrecedingKeyFrame(s);
        t.DecodeSampleToDisplaySample(s);
        t.DisplaySampleToDecodeSample(s);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzzscratch::path("input.mov");
    if (!fuzzqt::writeMoovFile(path, data, size))
        return 0;

    std::unique_ptr<Vyn::QT::Movie> movie(Vyn::QT::Movie::Create(path));
    if (movie) {
        for (auto* t : movie->videoTracks()) {
            query(*t);
            char* d = nullptr;
            long n = 0;
            t->GetDecoderDesc(&d, &n);
        }
        for (auto* t : movie->audioTracks())
            query(*t);
        for (auto* t : movie->timeCodeTracks()) {
            query(*t);
            int h, m, s, fr;
            t->GetFirstTimeCode(h, m, s, fr);
        }
        movie->CloseFile();
    }
    MediaLib::FileParserQT parser(path);
    parser.parseMetaData(std::make_shared<MediaLib::MetaDataStore>());
    MediaLib::MediaTime length;
    if (parser.getClipLength(length) == MediaLib::Errors::NoError)
        for (long long at : {0LL, length.value / 2, length.value - 1}) {
            MediaLib::ClipOffset o, g, a;
            parser.getVideoOffset(MediaLib::MediaTime(at, length.timescale), o, false);
            parser.getVideoOffset(MediaLib::MediaTime(at, length.timescale), g, true);
            parser.getAudioOffset(MediaLib::MediaTime(at, length.timescale), a);
        }
    return 0;
}
