// A stand-in for the system's random source: each call takes the next step of a script (bytes to hand out,
// or an error), so tests see exactly which ids are drawn and what happens when the source fails.
#pragma once

#include "VynRandom.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>

namespace switchertest {

struct RandomStep {
    int error = 0;          // nonzero: the call fails with this errno
    uint32_t value = 0;     // otherwise: the first bytes of this value, in memory order
    size_t bytes = 4;       // how many of them this one call hands out at most
    bool zero = false;      // the call returns 0 bytes
};

class ScriptedRandom {
public:
    ScriptedRandom()
    {
        Script().clear();
        CallCount() = 0;
        VynSetRandomSourceForTesting(Source);
    }
    ~ScriptedRandom()
    {
        VynSetRandomSourceForTesting(nullptr);
        Script().clear();
    }
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    void Push(RandomStep step) { Script().push_back(step); }
    void PushValue(uint32_t value) { Push({0, value, 4, false}); }
    void PushError(int error) { Push({error, 0, 0, false}); }
    size_t Calls() const { return CallCount(); }
    size_t Left() const { return Script().size(); }

private:
    static std::deque<RandomStep>& Script()
    {
        static std::deque<RandomStep> script;
        return script;
    }
    static size_t& CallCount()
    {
        static size_t calls = 0;
        return calls;
    }
    // An empty script fails like a source that is not there.
    static ssize_t Source(void* buffer, size_t length, unsigned)
    {
        ++CallCount();
        if (Script().empty()) {
            errno = ENOSYS;
            return -1;
        }
        RandomStep& step = Script().front();
        if (step.error) {
            errno = step.error;
            Script().pop_front();
            return -1;
        }
        if (step.zero) {
            Script().pop_front();
            return 0;
        }
        unsigned char bytes[4];
        std::memcpy(bytes, &step.value, 4);
        const size_t n = std::min({length, step.bytes, size_t(4)});
        std::memcpy(buffer, bytes, n);
        Script().pop_front();
        return ssize_t(n);
    }
};

} // namespace switchertest
