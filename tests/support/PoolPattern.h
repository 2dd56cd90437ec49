// Content for the simulated switcher's media pool items: n bytes that differ between seeds and
// along the item, so that a misplaced or mixed-up transfer shows in the hashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

inline std::vector<uint8_t> poolPattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t((i / 4096 + seed) * 37 + (i % 7));
    return b;
}

} // namespace testsupport
