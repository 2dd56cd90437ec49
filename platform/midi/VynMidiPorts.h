// MIDI ports as the control program uses them, hiding the MIDI library.
//
// A back-end makes input and output objects; each lists the ports of its direction and opens one.
// Library failures are thrown as VynMidiError (allocation failures as std::bad_alloc). A port's
// identity stays the same while the device stays connected: for an ALSA port the "client:port"
// suffix of its name gives (client << 8) | port, with the times the sequencer announced it made
// again above it (see VynMidiAlsaAnnouncements.h), for a JACK port a hash of its full name and of
// its registration (a port closed and made again under its name or address is another one); a
// port without one gives -1. The receive callback runs on the library's input thread. An object whose
// MIDI service went away (a JACK server that stopped) says so; it goes on listing the old ports.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vynmidi {

struct VynMidiError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Api { PlatformDefault, Alsa, Jack };

using ReceiveCallback = void (*)(double timeStamp, std::vector<uint8_t>* message, void* userData);

class PortList {
public:
    virtual ~PortList() = default;
    virtual unsigned portCount() = 0;
    virtual std::string portName(unsigned index) = 0; // empty for an index out of range
    virtual int64_t portId(unsigned index) = 0;      // -1 for none
    // Other names of the port (JACK's aliases of its own ports for ALSA ports); none by default.
    // Throws VynMidiError when they cannot be read now.
    virtual std::vector<std::string> portAliases(unsigned) { return {}; }
    virtual void openPort(unsigned index, const std::string& portName) = 0;
    virtual void closePort() = 0;
    // The service of the opened port went away: this object and every other one made before must
    // be destroyed before new ones are made.
    virtual bool serviceLost() { return false; }
};

class Input : public PortList {
public:
    virtual void setCallback(ReceiveCallback callback, void* userData) = 0;
    virtual void cancelCallback() = 0;
    virtual void ignoreTypes(bool sysex, bool timing, bool activeSensing) = 0;
};

class Output : public PortList {
public:
    virtual void sendMessage(const std::vector<uint8_t>& message) = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual std::unique_ptr<Input> createInput(const std::string& clientName, unsigned queueSizeLimit) = 0;
    virtual std::unique_ptr<Output> createOutput(const std::string& clientName) = 0;
};

// The back-end sessions use: RtMidi with the API of setApi (the platform default at first, or
// the one IXOR_MIDI_API names: "alsa" or "jack"), unless a test installed its own.
Backend& backend();
void setBackend(Backend* b); // null: back to RtMidi
void setApi(Api api);
Api api();
std::unique_ptr<Backend> makeRtMidiBackend(Api api);

// The identity rules, shared by the back-ends.
int64_t alsaPortId(const std::string& name);
int64_t jackPortId(const std::string& name);

// The client part of a port name (before the first ':'), without the "-NN" suffix JACK adds
// when a client name is taken twice.
std::string clientOf(const std::string& portName);

// The ALSA client a port of an ALSA-to-JACK bridge stands for: "Surf [20]" for
// "a2j:Surf [20] (capture): Surf MIDI 1" (or its "(playback)" twin); empty for any other name.
std::string bridgedClientOf(const std::string& portName);

// The port is named after ALSA's through client (which returns what it receives), in any naming
// it reaches the program by: ALSA's, a bridge's, or a JACK alias.
bool namesThroughClient(const std::string& portName);

// The program's loop probe: system exclusive for non-commercial use (no device's own) that no
// device acts on, "IX", four 7-bit bytes of a token and a 7-bit number.
std::vector<uint8_t> loopProbe(uint32_t token, uint32_t number);
bool isLoopProbe(const std::vector<uint8_t>& message);
uint32_t loopProbeToken(const std::vector<uint8_t>& probe); // 28 bits
uint8_t loopProbeNumber(const std::vector<uint8_t>& probe); // the low seven bits

} // namespace vynmidi
