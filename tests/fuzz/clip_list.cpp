// The clip-list reader on arbitrary bytes: line splitting, trimming, comments, NULs, over-long
// lines and UTF-8, with paths that mostly name nothing (relative ones resolve beside the list).
#include "MediaMetaData.h"
#include "MediaTimeLine.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // In memory where the system has it: the replay writes thousands of lists.
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp")
                                    + "/fuzz_clip_list." + std::to_string(::getpid()) + ".bdl";
    static const struct Remove {
        ~Remove() { ::unlink(path.c_str()); }
    } remove;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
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
