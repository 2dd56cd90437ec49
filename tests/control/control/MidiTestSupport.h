// Helpers of the MIDI tests: a control-surface user that records what it is told, and the fake
// MIDI back-end installed for the life of a test.
#pragma once

#include "MidiSession.h"
#include "VynMidiFake.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace miditest {

inline std::string hex(const std::vector<uint8_t>& m)
{
    std::string out;
    for (size_t i = 0; i < m.size(); ++i) {
        char b[4];
        std::snprintf(b, sizeof b, "%02X", m[i]);
        out += (i ? " " : "") + std::string(b);
    }
    return out;
}

inline std::vector<std::string> hex(const std::vector<std::vector<uint8_t>>& ms)
{
    std::vector<std::string> out;
    for (const auto& m : ms)
        out.push_back(hex(m));
    return out;
}

// Records "port:<name>", "connected"/"disconnected" and "fn:<fn>,<channel>,<value>".
class RecordingUser : public MidiControlSurfaceUser {
public:
    void setPortName(std::string name) override { add("port:" + name); }
    void onControlSurfaceConnection(bool connected) override { add(connected ? "connected" : "disconnected"); }
    void onControlSurfaceFn(MidiControlSurfaceFn fn, uint8_t channel, int16_t value) override
    {
        add("fn:" + std::to_string(fn) + "," + std::to_string(channel) + "," + std::to_string(value));
        if (echo)
            setControlSurfaceFn(fn, channel, value);
    }
    std::vector<std::string> events()
    {
        std::lock_guard<std::mutex> l(m);
        return seen;
    }
    std::vector<std::string> take()
    {
        std::lock_guard<std::mutex> l(m);
        std::vector<std::string> out;
        out.swap(seen);
        return out;
    }
    bool echo = false; // sends every decoded event back, as a binding does from the input thread

private:
    void add(const std::string& e)
    {
        std::lock_guard<std::mutex> l(m);
        seen.push_back(e);
    }
    std::mutex m;
    std::vector<std::string> seen;
};

struct FakeMidi {
    FakeMidi() { vynmidi::setBackend(&fake); }
    ~FakeMidi() { vynmidi::setBackend(nullptr); }
    vynmidi::FakeBackend fake;
};

} // namespace miditest
