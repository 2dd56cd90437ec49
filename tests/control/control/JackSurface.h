// A simulated control surface on JACK MIDI: RtMidi virtual ports "faders" (out, what the surface
// sends) and "motors" (in, what it receives, recorded as hex text), of the client "IXOR Surface"
// unless named otherwise.
#pragma once

#include "JackServer.h"
#include "MidiTestSupport.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace miditest {

// The surface's two ports on JACK, its output faders and its input LEDs and motor faders.
struct JackSurface {
    explicit JackSurface(const std::string& client = "IXOR Surface")
        : out(RtMidi::UNIX_JACK, client), in(RtMidi::UNIX_JACK, client)
    {
        out.openVirtualPort("faders");
        in.ignoreTypes(false, false, false);
        in.setCallback(&JackSurface::onMessage, this);
        in.openVirtualPort("motors");
    }
    static void onMessage(double, std::vector<unsigned char>* m, void* self)
    {
        auto* s = static_cast<JackSurface*>(self);
        std::lock_guard<std::mutex> l(s->mutex);
        s->received.push_back(miditest::hex(std::vector<uint8_t>(m->begin(), m->end())));
    }
    bool got(const std::string& message)
    {
        std::lock_guard<std::mutex> l(mutex);
        return std::find(received.begin(), received.end(), message) != received.end();
    }
    void clear()
    {
        std::lock_guard<std::mutex> l(mutex);
        received.clear();
    }
    void send(std::vector<unsigned char> message) { out.sendMessage(&message); }
    RtMidiOut out;
    RtMidiIn in;
    std::mutex mutex;
    std::vector<std::string> received;
};

// The surface, or null with the library's reason in `error`; a refused client is tried again.
inline std::unique_ptr<JackSurface> openJackSurface(std::string& error, const std::string& client = "IXOR Surface")
{
    return openRefusedAgain([&]() -> std::unique_ptr<JackSurface> {
        try {
            return std::make_unique<JackSurface>(client);
        } catch (const RtMidiError& e) {
            error = e.getMessage();
            return nullptr;
        }
    });
}

} // namespace miditest
