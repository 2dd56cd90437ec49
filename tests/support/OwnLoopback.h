// Starts a simulated device on a loopback address of the test process's own, for a device that
// listens on a fixed port: 127.B.h.l, where h.l (l never 0 or 255) follow the process id, so no
// two test processes beside each other (cases of one suite, another tree's suite) take one
// address, and a device stopped and started again finds its address still free. B is the
// caller's (one per kind of device) moved on by the id's higher part; should the address be held
// all the same, the next B is tried. Header-only.
#pragma once

#include <cstdint>

#include <unistd.h>

namespace testsupport {

inline uint32_t ownLoopbackAddress(uint8_t base, uint32_t attempt = 0)
{
    const uint32_t pid = uint32_t(getpid());
    const uint32_t last = pid % 254u + 1u;
    const uint32_t third = (pid / 254u) % 256u;
    const uint32_t second = (uint32_t(base) + pid / (254u * 256u) + attempt) % 254u + 1u;
    return (127u << 24) | (second << 16) | (third << 8) | last;
}

template <class Sim, class Port>
bool startOnOwnLoopback(Sim& sim, uint8_t base, Port port)
{
    for (uint32_t i = 0; i < 64; ++i) {
        sim.setAddress(ownLoopbackAddress(base, i));
        if (sim.start(port))
            return true;
    }
    return false;
}

} // namespace testsupport
