// Edit decision lists of arbitrary bytes read into timelines at 25, 29.97 and 50 frames per
// second: tokenising, events, comments and mode lines.
#include "EdlParser.h"
#include "MediaMetaData.h"
#include "MediaTimeLine.h"
#include "FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

// Writes each input to the same scratch path, then reads that file once per frame rate, each time
// into a newly created timeline.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = fuzzscratch::path("input.edl");
    fuzzscratch::write(path, data, size);
    // A static initialiser runs on the first input only, so registration happens once per process,
    // ahead of the first readEDL.
    static const bool registered = [] {
        MediaLib::EDL::registerEdlParser();
        return true;
    }();
    (void)registered;
    // Frame duration and its scale: 1001/30000 of a second gives 29.97 frames per second, the one
    // pass that hands readEDL true.
    for (auto rate : {std::pair<int64_t, int64_t>{1, 25}, {1001, 30000}, {1, 50}}) {
        MediaLib::ClipFormat format;
        format.container = MediaLib::ClipFormat::MOV;
        format.frameDuration = rate.first;
        format.frameDurationScale = rate.second;
        format.image.type = MediaLib::ImageFormat::YUV8Bit;
        auto timeline = MediaLib::TimeLine::create(format);
        bool drop = false;
        timeline->readEDL(path, rate.first == 1001, drop);
    }
    return 0;
}
