// Arbitrary files through the XMP packet check that runs before the toolkit opens a media file:
// the first byte picks the walk (movie boxes, RIFF chunks, packet scan), the rest is the file.
#include "XmpPacketCheck.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    int fd = memfd_create("xmp_file_check", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t done = 0;
    while (done < size - 1) {
        ssize_t n = write(fd, data + 1 + done, size - 1 - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    const MediaLib::XmpPacketKind kinds[] = {MediaLib::XmpPacketKind::Boxes, MediaLib::XmpPacketKind::Chunks,
                                             MediaLib::XmpPacketKind::Scan};
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    (void)MediaLib::xmpPacketsWithinLimits(path, kinds[data[0] % 3], 1u << 16, 16);
    close(fd);
    return 0;
}
