/*
 * Assembles a 32-bit value from a replaceable byte source, looping over short reads until all four
 * bytes are there; the caller's variable is written only on success.
 */
#include "VynRandom.h"

#include <atomic>
#include <cerrno>
#include <sys/random.h>

namespace {

ssize_t SystemSource(void* buffer, size_t length, unsigned flags) { return getrandom(buffer, length, flags); }

std::atomic<VynRandomSource> gSource{SystemSource};

} // namespace

bool VynRandom(uint32_t& value)
{
    const VynRandomSource source = gSource.load();
    uint32_t drawn = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&drawn);
    size_t got = 0;
    while (got < sizeof drawn) {
        const ssize_t n = source(bytes + got, sizeof drawn - got, 0);
        // An interrupted call has delivered nothing and is repeated; zero bytes or another error
        // ends the draw.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    value = drawn;
    return true;
}

void VynSetRandomSourceForTesting(VynRandomSource source) { gSource = source ? source : SystemSource; }
