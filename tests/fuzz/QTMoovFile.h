// QuickTime fuzz targets: the input becomes the 'moov' atom of a file whose first 4 KiB are a
// media data atom.
#pragma once

#include "FuzzScratch.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fuzzqt {

// False when the input is too large; a file that cannot be written ends the process, saying why.
inline bool writeMoovFile(const std::string& path, const uint8_t* data, size_t size)
{
    if (size > (1u << 24))
        return false;
    std::vector<uint8_t> file(4096, 0);
    file[2] = 0x10; // a 4096-byte 'mdat'
    file[4] = 'm', file[5] = 'd', file[6] = 'a', file[7] = 't';
    const uint32_t moov = uint32_t(size + 8);
    for (int i = 0; i < 4; ++i)
        file.push_back(uint8_t(moov >> (24 - 8 * i)));
    file.insert(file.end(), {'m', 'o', 'o', 'v'});
    file.insert(file.end(), data, data + size);
    fuzzscratch::write(path, file.data(), file.size());
    return true;
}

} // namespace fuzzqt
