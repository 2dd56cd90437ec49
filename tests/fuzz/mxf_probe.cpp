// The MXF probe on arbitrary bytes: the header partition search, KLV and BER lengths, partitions
// through the RIP or the footer chain, the primer and local sets with their references, index
// segments, then every offset query on whatever was accepted and the sibling search.
#include "FileParserMXF.h"
#include "MediaMetaData.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A folder of its own, so that the sibling search meets only this file.
    static const std::string path = fuzzscratch::subfolder("clip") + "/clipV.mxf";
    fuzzscratch::write(path, data, size);
    MediaLib::FileParserMXF parser(path);
    parser.parseMetaData(std::make_shared<MediaLib::MetaDataStore>());
    if (const MediaLib::MXFParser* probe = parser.wrapper()) {
        for (size_t i = 0; i < probe->trackCount(); ++i) {
            MediaLib::MXFParser copy = *probe;
            copy.selectTrack(i);
            copy.compressionId();
            copy.frameCompressionId();
            long long offset = 0, bytes = 0;
            for (long long frame : {0LL, 1LL, probe->clipDuration() - 1, probe->clipDuration()})
                copy.sampleOffsetInFile(frame, offset, bytes);
        }
    }
    MediaLib::MediaTime length;
    if (parser.getClipLength(length) == MediaLib::Errors::NoError && length.timescale > 0)
        for (long long at : {0LL, length.value / 2, length.value}) {
            MediaLib::ClipOffset o;
            parser.getVideoOffset(MediaLib::MediaTime(at, length.timescale), o, true);
        }
    for (long long at : {0LL, 1000LL, 48000LL}) {
        MediaLib::ClipOffset o;
        parser.getAudioOffset(MediaLib::MediaTime(at, 48000), o);
    }
    unsigned short mask = 0;
    parser.audioMapping(mask);
    std::vector<boost::filesystem::path> siblings;
    parser.findAdditionalFiles(siblings);
    return 0;
}
