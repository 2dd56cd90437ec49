// The RtMidi back-end: RtMidi 5 objects made with the chosen API; RtMidiError becomes VynMidiError.
//
// RtMidi's JACK clients outlive their server unnoticed: they go on listing the ports of the
// server's last graph, and once a new client reaches a server started again, libjack frees the
// old clients under their owners. So while objects that opened a port on JACK live, one portless
// client of our own watches the server; when it goes, each of them reports its service lost, and
// the watch closes (and forgets the loss) once the last of them is destroyed. A port whose watch
// cannot be made (the server refused its client) does not open.
//
// Where the objects would use ALSA (asked for, or the platform default that RtMidi tries first),
// the sequencer is opened once, quietly, before each object is made: without one RtMidi and
// libasound print their failure on every attempt, so the failure is thrown here instead, with
// the reason, and nothing is printed.
#include "VynMidiPorts.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// alsa/error.h declares this one outside its extern "C" block; bound to the C symbol here.
extern "C" snd_local_error_handler_t vynAlsaErrorSetLocal(snd_local_error_handler_t func) __asm__("snd_lib_error_set_local");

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

// libjack cancels its threads when a client closes; one cancelled inside the process's first
// strerror leaves the C library's message-catalogue lock held, and every later strerror hangs.
// Looked up once before any JACK client exists, later lookups only read the loaded catalogue.
void loadErrorCatalogue()
{
    static std::once_flag once;
    std::call_once(once, [] { (void)std::strerror(ECONNREFUSED); });
}

bool usesAlsa(RtMidi::Api a)
{
    if (a == RtMidi::LINUX_ALSA)
        return true;
    if (a != RtMidi::UNSPECIFIED)
        return false;
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    return !compiled.empty() && compiled.front() == RtMidi::LINUX_ALSA;
}

void quietAlsaError(const char*, int, const char*, int, const char*, va_list) {}

// Throws VynMidiError when the ALSA sequencer cannot be opened; libasound reports nothing on
// this thread meanwhile.
void checkAlsaSequencer()
{
    const snd_local_error_handler_t previous = vynAlsaErrorSetLocal(&quietAlsaError);
    snd_seq_t* seq = nullptr;
    const int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (result >= 0)
        snd_seq_close(seq);
    vynAlsaErrorSetLocal(previous);
    if (result < 0)
        throw VynMidiError(std::string("the ALSA sequencer cannot be opened: ") + snd_strerror(result));
}

class JackWatch {
public:
    // False when the server refuses the watch's client (a busy one does now and then).
    static bool acquire()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_users > 0) {
            ++s_users;
            return true;
        }
        s_gone = false;
        s_client = jack_client_open("IXOR MIDI Watch", JackNoStartServer, nullptr);
        if (!s_client)
            return false;
        ++s_users;
        jack_on_shutdown(s_client, &JackWatch::onShutdown, nullptr);
        // Active like RtMidi's clients: an inactive one beside them made a process thread
        // crash now and then (seen under ASan).
        jack_activate(s_client);
        return true;
    }
    static void release()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (--s_users > 0)
            return;
        jack_client_close(s_client);
        s_client = nullptr;
        s_gone = false;
    }
    static bool lost() { return s_gone.load(); }

private:
    // On libjack's thread.
    static void onShutdown(void*) { s_gone = true; }

    static std::mutex s_mutex; // the client and the count
    static jack_client_t* s_client;
    static int s_users;
    static std::atomic<bool> s_gone;
};

std::mutex JackWatch::s_mutex;
jack_client_t* JackWatch::s_client = nullptr;
int JackWatch::s_users = 0;
std::atomic<bool> JackWatch::s_gone{false};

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
    ~RtPorts() override
    {
        m.reset(); // the dead client goes before the watch may forget the loss
        if (m_watched)
            JackWatch::release();
    }
    // A JACK client that could not be opened (the server down, or refusing new clients for a
    // moment) lists no ports and says so only as a warning: a failure of the service, not an
    // empty list, so that no session opens half (an input without its surface's output).
    unsigned portCount() override
    {
        return guarded([&] {
            std::string failure;
            struct Noted {
                R& r;
                ~Noted() { r.setErrorCallback(nullptr, nullptr); } // errors throw again
            } noted{*m};
            m->setErrorCallback(&RtPorts::noteFailure, &failure);
            const unsigned n = m->getPortCount();
            if (!failure.empty())
                throw VynMidiError(failure);
            return n;
        });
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
        // Watched before it opens: unwatched, a server started again would free the port's client
        // under it, and a port that opened and closed again would drop what reached it meanwhile.
        if (!m_watched && m->getCurrentApi() == RtMidi::UNIX_JACK) {
            if (!JackWatch::acquire())
                throw VynMidiError("the JACK server refused a client to watch it");
            m_watched = true;
        }
        guarded([&] { m->openPort(index, name); });
        // RtMidi reports some failures through its error callback only, leaving the port closed.
        if (!m->isPortOpen())
            throw VynMidiError("cannot open MIDI port");
    }
    void closePort() override
    {
        guarded([&] { m->closePort(); });
    }
    bool serviceLost() override { return m_watched && JackWatch::lost(); }

protected:
    std::unique_ptr<R> m;

private:
    static void noteFailure(RtMidiError::Type type, const std::string& text, void* failure)
    {
        if (type != RtMidiError::DEBUG_WARNING)
            *static_cast<std::string*>(failure) = text;
    }
    bool m_watched = false; // holds the JACK watch while the object lives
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
    explicit RtBackend(Api a) : mApi(rtApi(a)) { loadErrorCatalogue(); }
    std::unique_ptr<Input> createInput(const std::string& client, unsigned queueSizeLimit) override
    {
        if (usesAlsa(mApi))
            checkAlsaSequencer();
        return guarded([&] {
            auto r = std::make_unique<RtMidiIn>(mApi, client, queueSizeLimit);
            return std::unique_ptr<Input>(new RtInput(std::move(r)));
        });
    }
    std::unique_ptr<Output> createOutput(const std::string& client) override
    {
        if (usesAlsa(mApi))
            checkAlsaSequencer();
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
