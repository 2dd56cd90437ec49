// The clip-list reader on arbitrary bytes: line splitting, trimming, comments, NULs, over-long
// lines and UTF-8, with paths that mostly name nothing (relative ones resolve beside the list).
#include "FuzzScratch.h"
#include "MediaMetaData.h"
#include "MediaTimeLine.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzzscratch::path("input.bdl");
    fuzzscratch::write(path, data, size);
    MediaLib::ClipFormat format;
    format.image.type = MediaLib::ImageFormat::YUV8Bit;
    format.image.width = 1920;
    format.image.height = 1080;
    format.frameDuration = 1;
    format.frameDurationScale = 25;
    auto line = MediaLib::TimeLine::create(format);
    line->readBDL(MediaLib::pathWide(path).c_str());
    line->getFrameCount();
    return 0;
}
