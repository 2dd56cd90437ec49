// The AVI parser on arbitrary bytes: the header list and stream walk, the OpenDML and legacy
// indexes, the format checks, then video and audio queries across whatever was accepted.
#include "FileParserAvi.h"
#include "MediaMetaData.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzzscratch::path("input.avi");
    fuzzscratch::write(path, data, size);
    MediaLib::FileParserAvi parser(path);
    parser.parseMetaData(std::make_shared<MediaLib::MetaDataStore>());
    const AVIParser& p = parser.parser();
    for (unsigned i = 0; i < 4; ++i) {
        p.size_of_stream(i);
        p.chunks_in_stream(i);
    }
    p.get_AudioInterleave();
    MediaLib::MediaTime length;
    if (parser.getClipLength(length) == MediaLib::Errors::NoError)
        for (long long at : {0LL, length.value / 2, length.value}) {
            MediaLib::ClipOffset o;
            parser.getVideoOffset(MediaLib::MediaTime(at, length.timescale), o, true);
        }
    for (long long at : {0LL, 1000LL, 48000LL}) {
        MediaLib::ClipOffset o;
        parser.getAudioOffset(MediaLib::MediaTime(at, 48000), o);
    }
    return 0;
}
