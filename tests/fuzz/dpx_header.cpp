// DPX and Cineon headers on arbitrary bytes: the header reading and the data offset of the
// format it gave, then the same bytes as the first frame of a one-file sequence.
#include "FileParserDpx.h"
#include "MediaMetaData.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> header(data, data + size);
    header.resize(std::max<size_t>(size, 4));
    {
        MediaLib::FileParserDpx parser("x.dpx");
        auto store = std::make_shared<MediaLib::MetaDataStore>();
        if (parser.parseHeader(header.data(), size, store) == MediaLib::Errors::NoError && size >= 8) {
            unsigned offset = 0, bytes = 0;
            parser.getDataOffset(header.data(), offset, bytes);
        }
    }
    // A folder of its own: the sequence is the files beside the first.
    static const std::string path = fuzzscratch::subfolder("sequence") + "/f_0001.dpx";
    fuzzscratch::write(path, data, size);
    auto store = std::make_shared<MediaLib::MetaDataStore>();
    store->setFilePath(path);
    MediaLib::FileParserDpx parser(path);
    parser.parseMetaData(store);
    MediaLib::ClipOffset o;
    parser.getVideoOffset(MediaLib::MediaTime(0, 25), o, true);
    return 0;
}
