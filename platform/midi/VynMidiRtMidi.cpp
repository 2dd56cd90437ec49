// The RtMidi back-end: RtMidi 5 objects made with the chosen API; RtMidiError becomes VynMidiError.
#include "VynMidiPorts.h"

#include <rtmidi/RtMidi.h>

namespace vynmidi {

namespace {

RtMidi::Api rtApi(Api a)
{
    switch (a) {
    case Api::Alsa: return RtMidi::LINUX_ALSA;
    case Api::Jack: return RtMidi::UNIX_JACK;
    default: return RtMidi::UNSPECIFIED;
    }
}

template <class F>
auto guarded(F f) -> decltype(f())
{
    try {
        return f();
    } catch (const RtMidiError& e) {
        throw VynMidiError(e.getMessage());
    }
}

template <class Base, class R>
class RtPorts : public Base {
public:
    explicit RtPorts(std::unique_ptr<R> r) : m(std::move(r)) {}
    unsigned portCount() override
    {
        return guarded([&] { return m->getPortCount(); });
    }
    std::string portName(unsigned index) override
    {
        return guarded([&] { return index < m->getPortCount() ? m->getPortName(index) : std::string(); });
    }
    int64_t portId(unsigned index) override
    {
        const std::string name = portName(index);
        if (name.empty())
            return -1;
        switch (m->getCurrentApi()) {
        case RtMidi::LINUX_ALSA: return alsaPortId(name);
        case RtMidi::UNIX_JACK: return jackPortId(name);
        default: return -1;
        }
    }
    void openPort(unsigned index, const std::string& name) override
    {
        guarded([&] { m->openPort(index, name); });
        // RtMidi reports some failures through its error callback only, leaving the port closed.
        if (!m->isPortOpen())
            throw VynMidiError("cannot open MIDI port");
    }
    void closePort() override
    {
        guarded([&] { m->closePort(); });
    }

protected:
    std::unique_ptr<R> m;
};

class RtInput : public RtPorts<Input, RtMidiIn> {
public:
    using RtPorts::RtPorts;
    void setCallback(ReceiveCallback cb, void* user) override
    {
        guarded([&] { m->setCallback(cb, user); });
    }
    void cancelCallback() override
    {
        guarded([&] { m->cancelCallback(); });
    }
    void ignoreTypes(bool sysex, bool timing, bool sense) override
    {
        guarded([&] { m->ignoreTypes(sysex, timing, sense); });
    }
};

class RtOutput : public RtPorts<Output, RtMidiOut> {
public:
    using RtPorts::RtPorts;
    void sendMessage(const std::vector<uint8_t>& message) override
    {
        guarded([&] { m->sendMessage(&message); });
    }
};

class RtBackend : public Backend {
public:
    explicit RtBackend(Api a) : mApi(rtApi(a)) {}
    std::unique_ptr<Input> createInput(const std::string& client, unsigned queueSizeLimit) override
    {
        return guarded([&] {
            auto r = std::make_unique<RtMidiIn>(mApi, client, queueSizeLimit);
            return std::unique_ptr<Input>(new RtInput(std::move(r)));
        });
    }
    std::unique_ptr<Output> createOutput(const std::string& client) override
    {
        return guarded([&] {
            auto r = std::make_unique<RtMidiOut>(mApi, client);
            return std::unique_ptr<Output>(new RtOutput(std::move(r)));
        });
    }

private:
    RtMidi::Api mApi;
};

} // namespace

std::unique_ptr<Backend> makeRtMidiBackend(Api a) { return std::make_unique<RtBackend>(a); }

} // namespace vynmidi
