#include "VynRandom.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <sys/random.h>

namespace {

std::mutex gRandomLock;
bool gSeeded = false;
random_data gRandomData;
char gRandomState[256];

unsigned SeedFromSystem()
{
    unsigned seed = 0;
    size_t got = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&seed);
    while (got < sizeof seed) {
        ssize_t n = getrandom(bytes + got, sizeof seed - got, 0);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    if (got < sizeof seed) {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        seed ^= static_cast<unsigned>(ts.tv_nsec) ^ static_cast<unsigned>(ts.tv_sec);
    }
    return seed;
}

} // namespace

uint32_t VynRandom()
{
    std::lock_guard<std::mutex> lock(gRandomLock);
    if (!gSeeded) {
        std::memset(&gRandomData, 0, sizeof gRandomData);
        initstate_r(SeedFromSystem(), gRandomState, sizeof gRandomState, &gRandomData);
        gSeeded = true;
    }
    // random_r gives 31 bits per call; two calls fill all 32.
    int32_t hi = 0;
    int32_t lo = 0;
    random_r(&gRandomData, &hi);
    random_r(&gRandomData, &lo);
    return (static_cast<uint32_t>(hi) << 16) ^ static_cast<uint32_t>(lo);
}
