// An in-process MIDI back-end for tests: devices are plugged and unplugged by name, each with a
// source (listed by inputs) and optionally a destination (listed by outputs). Port names are
// the device names as given ("client:port"), identities are unique per plug. As on JACK and ALSA,
// the program's own ports are listed too while they are open, each as a device named
// "<client name>:<port name>" (an open input's a destination, an open output's a source), first
// in the listing, as a port slot or client number freed by another is taken again. deliver() runs the
// callbacks of the inputs opened on a device's source on the caller's thread, as RtMidi's input
// thread would; what outputs send is kept per device (and, for an echoing device, returned). The service can stop and start again, as a
// JACK server does. Thread-safe.
#pragma once

#include "VynMidiPorts.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace vynmidi {

class FakeBackend : public Backend {
public:
    FakeBackend();
    ~FakeBackend() override;

    std::unique_ptr<Input> createInput(const std::string& clientName, unsigned queueSizeLimit) override;
    std::unique_ptr<Output> createOutput(const std::string& clientName) override;

    void plug(const std::string& name, bool source = true, bool destination = true);
    void unplug(const std::string& name);
    // Runs the receive callbacks of the inputs open on `name`; false when none is open.
    bool deliver(const std::string& name, const std::vector<uint8_t>& message);
    // Messages sent to `name` since it was plugged (or cleared), the program's loop probes apart.
    std::vector<std::vector<uint8_t>> sent(const std::string& name) const;
    // Loop probes sent to `name` since it was plugged.
    int probes(const std::string& name) const;
    void clearSent(const std::string& name);
    // The aliases `name` lists (as JACK lists them for its own ports of ALSA ports).
    void setAliases(const std::string& name, const std::vector<std::string>& aliases);
    // While set, reading a port's aliases fails as it does while JACK refuses a client.
    void setAliasesUnreadable(bool unreadable);
    // What is sent to `name` from now on comes back on its source, in order, `delayMs` after it
    // was sent, from a thread of the back-end's (a device's soft thru, a through port). Without
    // `systemExclusive` only the other messages come back (a thru that filters system exclusive);
    // each comes back `copies` times.
    void setEcho(const std::string& name, bool echo, int delayMs = 0, bool systemExclusive = true, int copies = 1);
    // Another program connects the program's own output port `output` (as listed among the
    // sources) to its own input port `input` (among the destinations): what the output sends
    // comes back to that input, in order, until either port closes. False when either is not
    // listed.
    bool connectOwnLoop(const std::string& output = "RtMidi Output Client:RtMidi Output",
                        const std::string& input = "RtMidi Input Client:RtMidi Input");
    bool ownLoopConnected() const;
    // Messages gone round that connection so far.
    int loopedRound() const;
    // Messages `name` has returned so far, the program's loop probes apart.
    int echoed(const std::string& name) const;
    // Sending to `name` fails (throws) from now on.
    void failSends(const std::string& name, bool fail);
    // Calls `hook` (outside the back-end's lock) on the sending thread before each send to `name`.
    void setSendHook(const std::string& name, std::function<void()> hook);
    // Calls `hook` (outside the back-end's lock) on the opening thread as soon as an input has
    // opened on `name`, as a surface that sends the moment its port opens.
    void setOpenHook(const std::string& name, std::function<void()> hook);
    // Creating inputs or outputs throws, with the reason given.
    void failCreate(bool fail, const std::string& reason = "MIDI service unavailable");
    // The MIDI service goes away: the objects made so far report it lost (and go on listing the
    // devices), and creating new ones throws until it starts again.
    void stopService();
    void startService();
    // Objects created while an object of a lost service was still alive.
    int createdBesideLost() const;
    // Calls of createInput and createOutput, those that threw too (a scan makes one at least).
    int createCalls() const;
    int openInputs(const std::string& name) const;
    int openOutputs(const std::string& name) const;
    // Waits until `pred` holds, re-checked on every change; false at the deadline.
    bool waitUntil(const std::function<bool()>& pred, int ms) const;

    struct State;

private:
    std::shared_ptr<State> m;
};

} // namespace vynmidi
