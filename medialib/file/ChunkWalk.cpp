/*
 * Scans on an 8-byte grid for the first header that is not all zero, alternating between a jump
 * over file holes and a block read. Each turn of the loop moves pos forward or returns.
 */
#include "ChunkWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

uint64_t passZeroHeaders(FILE* f, uint64_t at, uint64_t end)
{
    const int fd = fileno(f);
    uint64_t pos = at;
    static constexpr size_t kBlock = 64 * 1024;
    uint8_t block[kBlock];
    while (pos + 8 <= end) {
        // Skip to the data after a hole, staying on the walk's 8-byte grid.
        const off_t data = ::lseek(fd, off_t(pos), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO)
                return end; // nothing but a hole up to the file's end
        } else {
            // Rounded down to the grid: with at 12 and data at 4096, the walk resumes at 4092, so
            // a header straddling the boundary is still examined.
            const uint64_t onGrid = at + (uint64_t(data) - at) / 8 * 8;
            if (uint64_t(data) >= at && onGrid > pos) {
                pos = onGrid;
                continue;
            }
        }
        const size_t want = size_t(std::min<uint64_t>(kBlock, (end - pos) / 8 * 8));
        const ssize_t got = ::pread(fd, block, want, off_t(pos));
        // A read error or fewer than 8 bytes ends the walk.
        if (got < 8)
            return end;
        const size_t whole = size_t(got) / 8 * 8;
        static const uint8_t zero[8] = {};
        for (size_t i = 0; i < whole; i += 8)
            if (std::memcmp(block + i, zero, 8) != 0)
                return pos + i;
        pos += whole;
    }
    return end;
}
