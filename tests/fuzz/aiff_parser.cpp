// The AIFF parser on arbitrary bytes: the chunk walk, the 80-bit rate, the length and audio
// queries at the start, middle and end of whatever was accepted; a failed parse gives no length.
#include "FileParserAiff.h"
#include "MediaMetaData.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzzscratch::path("input.aif");
    fuzzscratch::write(path, data, size);
    MediaLib::FileParserAiff parser(path);
    parser.parseMetaData(std::make_shared<MediaLib::MetaDataStore>());
    MediaLib::MediaTime length;
    const MediaLib::Errors::Error lengthResult = parser.getClipLength(length);
    // A failed parse never answers with a length.
    if (parser.getStatus() != MediaLib::Errors::NoError && lengthResult == MediaLib::Errors::NoError)
        std::abort();
    for (long long at : {0LL, length.value / 2, length.value - 1, length.value}) {
        MediaLib::ClipOffset o;
        parser.getAudioOffset(MediaLib::MediaTime(at, 48000), o);
    }
    return 0;
}
