// Starts a simulated device on a loopback address of the test process's own, for a device that
// listens on a fixed port: 127.B.x.L, where x follows the process id and moves on while another
// test process (a case beside it, or another tree's suite) holds the address. Header-only.
#pragma once

#include <cstdint>

#include <unistd.h>

namespace testsupport {

template <class Sim, class Port>
bool startOnOwnLoopback(Sim& sim, uint8_t second, uint8_t last, Port port)
{
    for (uint32_t i = 0; i < 250; ++i) {
        const uint32_t third = (uint32_t(getpid()) + i) % 250u + 1u;
        sim.setAddress((127u << 24) | (uint32_t(second) << 16) | (third << 8) | last);
        if (sim.start(port))
            return true;
    }
    return false;
}

} // namespace testsupport
