// Input splitting shared by the capture stream fuzz targets: after a one-byte option field, the
// data is a run of units, each behind a 16-bit big-endian length (a length past the end takes
// what is left).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace capturefuzz {

inline std::vector<std::vector<uint8_t>> splitUnits(const uint8_t* data, size_t size)
{
    std::vector<std::vector<uint8_t>> units;
    size_t at = 0;
    while (at + 2 <= size && units.size() < 20000) {
        size_t n = (size_t(data[at]) << 8) | data[at + 1];
        at += 2;
        if (n > size - at)
            n = size - at;
        units.emplace_back(data + at, data + at + n);
        at += n;
    }
    return units;
}

} // namespace capturefuzz
