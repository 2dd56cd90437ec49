// The AIFF parser on arbitrary bytes: the chunk walk, the 80-bit rate, the length and audio
// queries at the start, middle and end of whatever was accepted.
#include "FileParserAiff.h"
#include "MediaMetaData.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz_aiff_parser." + std::to_string(::getpid()) + ".aif";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    MediaLib::FileParserAiff parser(path);
    parser.parseMetaData(std::make_shared<MediaLib::MetaDataStore>());
    MediaLib::MediaTime length;
    parser.getClipLength(length);
    for (long long at : {0LL, length.value / 2, length.value - 1, length.value}) {
        MediaLib::ClipOffset o;
        parser.getAudioOffset(MediaLib::MediaTime(at, 48000), o);
    }
    return 0;
}
