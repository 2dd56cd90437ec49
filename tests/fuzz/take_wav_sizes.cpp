// The sizes the mender gives the sound of a cut image sequence, on arbitrary bytes as the WAV
// file's start and its length taken from them: the sizes stay within the file and 32 bits.
#include "TakeMender.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint64_t length = size;
    if (size >= 8)
        for (int i = 0; i < 8; ++i)
            length = (length << 8) | data[size - 8 + size_t(i)];
    for (uint64_t fileSize : {uint64_t(size), length}) {
        MediaLib::WavSizes w;
        if (!MediaLib::WavSizesFor(data, size, fileSize, w))
            continue;
        if (w.end > fileSize || w.dataSizeAt + 4 > w.end || uint64_t(w.riff) + 8 != w.end)
            std::abort();
    }
    return 0;
}
