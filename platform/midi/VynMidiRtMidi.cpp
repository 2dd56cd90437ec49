// The RtMidi back-end: RtMidi 5 objects made with the chosen API; RtMidiError becomes VynMidiError.
//
// RtMidi's JACK clients outlive their server unnoticed: they go on listing the ports of the
// server's last graph, and once a new client reaches a server started again, libjack frees the
// old clients under their owners. So while objects that opened a port on JACK live, one portless
// client of our own watches the server; when it goes, each of them reports its service lost, and
// the watch closes (and forgets the loss) once the last of them is destroyed. A port whose watch
// cannot be made (the server refused its client) does not open.
//
// An ALSA client closed and opened again between two looks usually takes its old number, and
// its ports their old addresses. So while objects that looked an ALSA port up live, one client
// of our own is subscribed to the sequencer's announce port, and each look-up first reads what
// it announced since (see VynMidiAlsaAnnouncements.h): no thread, the sequencer queues the
// announcements until then. Where it cannot be opened, identities are the bare addresses.
//
// Nothing below prints: without a service RtMidi, libasound and libjack would print their failure
// at every attempt. Before an object is made its service is probed quietly (the ALSA sequencer
// opened, a JACK client opened and closed) and a failure is thrown with the reason; libjack's
// error and info texts are dropped for the whole process; every RtMidi call runs with an error
// callback (its warnings otherwise go to standard error) and libasound's handler silenced on
// the calling thread. Where the platform default is asked for, the first compiled API whose
// service answers and which lists a port is taken, as RtMidi itself would pick, but one whose
// service is down is never made.
#include "VynMidiAlsaAnnouncements.h"
#include "VynMidiPorts.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <jack/uuid.h>
#include <rtmidi/RtMidi.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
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

void quietAlsaError(const char*, int, const char*, int, const char*, va_list) {}

// libasound reports nothing on this thread while it lives.
class QuietAlsa {
public:
    QuietAlsa() : m_previous(vynAlsaErrorSetLocal(&quietAlsaError)) {}
    ~QuietAlsa() { vynAlsaErrorSetLocal(m_previous); }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    snd_local_error_handler_t m_previous;
};

void quietJackText(const char*) {}

// libjack's texts go nowhere, from every thread: a client refused or a server gone is reported
// by the scanner, once.
void quietJack()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(&quietJackText);
        jack_set_info_function(&quietJackText);
    });
}

const char kJackUnreachable[] = "the JACK server cannot be reached";

// Throws VynMidiError when the ALSA sequencer cannot be opened.
void checkAlsaSequencer()
{
    QuietAlsa quiet;
    snd_seq_t* seq = nullptr;
    const int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (result >= 0)
        snd_seq_close(seq);
    if (result < 0)
        throw VynMidiError(std::string("the ALSA sequencer cannot be opened: ") + snd_strerror(result));
}

// Throws VynMidiError when no JACK server takes a client (none runs, or it refuses one now).
void checkJackServer()
{
    jack_client_t* probe = jack_client_open("IXOR MIDI Probe", JackNoStartServer, nullptr);
    if (!probe)
        throw VynMidiError(kJackUnreachable);
    jack_client_close(probe);
}

void checkService(RtMidi::Api a)
{
    if (a == RtMidi::LINUX_ALSA)
        checkAlsaSequencer();
    else if (a == RtMidi::UNIX_JACK)
        checkJackServer();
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
        jack_set_port_registration_callback(s_client, &JackWatch::onRegistration, s_client);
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
    // The aliases of JACK port `name`, looked up through the watch's client; the caller holds the
    // watch.
    static std::vector<std::string> aliasesOf(const std::string& name)
    {
        std::vector<std::string> aliases;
        std::lock_guard<std::mutex> lock(s_mutex);
        jack_port_t* port = s_gone || !s_client ? nullptr : jack_port_by_name(s_client, name.c_str());
        if (!port)
            return aliases;
        const size_t size = size_t(jack_port_name_size()) + 1;
        std::vector<char> first(size, '\0'), second(size, '\0');
        char* both[2] = {first.data(), second.data()};
        const int n = jack_port_get_aliases(port, both);
        for (int i = 0; i < n && i < 2; ++i)
            aliases.emplace_back(both[i]);
        return aliases;
    }

    // The registration of JACK port `name` seen by the watch (a new one each time a port is made
    // in its slot); 0 for one made before the watch. The caller holds the watch.
    static uint64_t registrationOf(const std::string& name)
    {
        jack_uuid_t uuid = 0;
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            jack_port_t* port = s_gone || !s_client ? nullptr : jack_port_by_name(s_client, name.c_str());
            if (!port)
                return 0;
            uuid = jack_port_uuid(port);
        }
        std::lock_guard<std::mutex> lock(s_registrationMutex);
        const auto found = s_registrations.find(uuid);
        return found == s_registrations.end() ? 0 : found->second;
    }

private:
    // On libjack's threads.
    static void onShutdown(void*) { s_gone = true; }
    static void onRegistration(jack_port_id_t id, int registered, void* client)
    {
        if (!registered)
            return;
        jack_port_t* port = jack_port_by_id(static_cast<jack_client_t*>(client), id);
        if (!port)
            return;
        const jack_uuid_t uuid = jack_port_uuid(port);
        std::lock_guard<std::mutex> lock(s_registrationMutex);
        s_registrations[uuid] = ++s_registrationCount;
    }
    static std::mutex s_registrationMutex; // the two below; never held while calling libjack
    static std::map<jack_uuid_t, uint64_t> s_registrations;
    static uint64_t s_registrationCount;

    static std::mutex s_mutex; // the client and the count
    static jack_client_t* s_client;
    static int s_users;
    static std::atomic<bool> s_gone;
};

std::mutex JackWatch::s_mutex;
jack_client_t* JackWatch::s_client = nullptr;
int JackWatch::s_users = 0;
std::atomic<bool> JackWatch::s_gone{false};
std::mutex JackWatch::s_registrationMutex;
std::map<jack_uuid_t, uint64_t> JackWatch::s_registrations;
uint64_t JackWatch::s_registrationCount = 0;

class AlsaWatch {
public:
    // False where the sequencer cannot be opened or refuses the subscription; quiet.
    static bool acquire()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_users > 0) {
            ++s_users;
            return true;
        }
        QuietAlsa quiet;
        snd_seq_t* seq = nullptr;
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
            return false;
        snd_seq_set_client_name(seq, "IXOR MIDI Watch");
        // Written to by the announce port alone: without SUBS_WRITE no other client connects to
        // it, and it is not listed among the ports one may send to.
        const int port = snd_seq_create_simple_port(seq, "Announcements", SND_SEQ_PORT_CAP_WRITE, SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0 || snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
            snd_seq_close(seq);
            return false;
        }
        s_seq = seq;
        s_gone = false;
        s_users = 1;
        return true;
    }
    static void release()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (--s_users > 0)
            return;
        QuietAlsa quiet;
        snd_seq_close(s_seq);
        s_seq = nullptr;
    }
    // The identity of the ALSA port at `address` (see alsaPortId), with all announced until now;
    // the caller holds the watch. What is counted outlives the watch: a port's identity stays
    // the same from one watch to the next.
    static int64_t portId(int64_t address)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (!s_gone)
            readAnnouncements();
        return s_announced.portId(address);
    }

private:
    // Until the queue is empty. Non-blocking; once a read fails otherwise, the watch reads no
    // more (identities stay as counted) until it is opened again.
    static void readAnnouncements()
    {
        QuietAlsa quiet;
        bool overran = false;
        for (;;) {
            snd_seq_event_t* event = nullptr;
            const int result = snd_seq_event_input(s_seq, &event);
            if (result == -EAGAIN)
                return;
            if (result == -ENOSPC) {
                s_announced.lost(); // the queue overran and was emptied
                if (overran)
                    return; // the rest at the next look-up
                overran = true;
                continue;
            }
            if (result < 0) {
                s_gone = true;
                return;
            }
            if (event)
                s_announced.note(*event);
        }
    }

    static std::mutex s_mutex; // all below
    static snd_seq_t* s_seq;
    static int s_users;
    static bool s_gone;
    static AlsaAnnouncements s_announced;
};

std::mutex AlsaWatch::s_mutex;
snd_seq_t* AlsaWatch::s_seq = nullptr;
int AlsaWatch::s_users = 0;
bool AlsaWatch::s_gone = false;
AlsaAnnouncements AlsaWatch::s_announced;

// What RtMidi reported through its error callback during one call on this thread.
struct Noted {
    bool any = false;
    bool warning = false; // only warnings
    std::string text;
};

thread_local Noted* t_noted = nullptr;

// Installed on every object once it is made, so RtMidi prints nothing; outside a call the
// report is dropped.
void noteError(RtMidiError::Type type, const std::string& text, void*)
{
    if (type == RtMidiError::DEBUG_WARNING || !t_noted)
        return;
    const bool warning = type == RtMidiError::WARNING;
    if (t_noted->any && warning && !t_noted->warning)
        return; // an error stays the reason
    t_noted->any = true;
    t_noted->warning = warning;
    t_noted->text = text;
}

// Runs one RtMidi call, noting what it reports in place of printing it.
template <class F>
auto call(Noted& noted, F f) -> decltype(f())
{
    struct Scope {
        Noted* previous;
        ~Scope() { t_noted = previous; }
    } scope{t_noted};
    t_noted = &noted;
    QuietAlsa quiet;
    try {
        return f();
    } catch (const RtMidiError& e) {
        throw VynMidiError(e.getMessage());
    }
}

void throwError(const Noted& noted)
{
    if (noted.any && !noted.warning)
        throw VynMidiError(noted.text);
}

// A call whose warnings are nothing to report.
template <class F>
auto checked(F f) -> decltype(f())
{
    Noted noted;
    if constexpr (std::is_void_v<decltype(f())>) {
        call(noted, f);
        throwError(noted);
    } else {
        auto result = call(noted, f);
        throwError(noted);
        return result;
    }
}

template <class Base, class R>
class RtPorts : public Base {
public:
    explicit RtPorts(std::unique_ptr<R> r) : m(std::move(r)) { m->setErrorCallback(&noteError, nullptr); }
    ~RtPorts() override
    {
        {
            QuietAlsa quiet;
            m.reset(); // the dead client goes before the watch may forget the loss
        }
        if (m_watched)
            JackWatch::release();
        if (m_aliasWatch)
            JackWatch::release();
        if (m_alsaWatch)
            AlsaWatch::release();
    }
    // A JACK client that could not be opened (the server down, or refusing new clients for a
    // moment) lists no ports and says so only as a warning: a failure of the service, not an
    // empty list, so that no session opens half (an input without its surface's output).
    unsigned portCount() override
    {
        Noted noted;
        const unsigned n = call(noted, [&] { return m->getPortCount(); });
        if (noted.any)
            throw VynMidiError(m->getCurrentApi() == RtMidi::UNIX_JACK ? std::string(kJackUnreachable) : noted.text);
        return n;
    }
    std::string portName(unsigned index) override
    {
        return checked([&] { return index < m->getPortCount() ? m->getPortName(index) : std::string(); });
    }
    int64_t portId(unsigned index) override
    {
        const std::string name = portName(index);
        if (name.empty())
            return -1;
        switch (m->getCurrentApi()) {
        case RtMidi::LINUX_ALSA: {
            // A port closed and made again at its address (its client opened again, taking the
            // number it had) is another port: its subscriptions went with the old one.
            const int64_t address = alsaPortId(name);
            return address >= 0 && holdAlsaWatch() ? AlsaWatch::portId(address) : address;
        }
        case RtMidi::UNIX_JACK: {
            // A port closed and made again under its name (a client restarted, a bridge's port
            // of a device plugged again) is another port: its connections went with the old one.
            const uint64_t registration = holdWatch() ? JackWatch::registrationOf(name) : 0;
            return jackPortId(registration ? name + '\n' + std::to_string(registration) : name);
        }
        default: return -1;
        }
    }
    // JACK's aliases (its own ports for ALSA ports, made by jackd's MIDI drivers, name them so).
    // Unknown while the server refuses the watch's client: a failure, never "none", so that a
    // through port only its aliases name is never taken for a surface.
    std::vector<std::string> portAliases(unsigned index) override
    {
        if (m->getCurrentApi() != RtMidi::UNIX_JACK)
            return {};
        const std::string name = portName(index);
        if (name.empty())
            return {};
        if (!holdWatch())
            throw VynMidiError(kJackUnreachable);
        return JackWatch::aliasesOf(name);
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
        checked([&] { m->openPort(index, name); });
        // RtMidi reports some failures as warnings only, leaving the port closed.
        if (!m->isPortOpen())
            throw VynMidiError("cannot open MIDI port");
    }
    void closePort() override
    {
        checked([&] { m->closePort(); });
    }
    bool serviceLost() override { return m_watched && JackWatch::lost(); }

protected:
    std::unique_ptr<R> m;

private:
    // One watch for all the look-ups of this object's life, not a client each.
    bool holdWatch()
    {
        if (!m_aliasWatch && JackWatch::acquire())
            m_aliasWatch = true;
        return m_aliasWatch;
    }

    // Tried once: an object's identities follow one rule for its life.
    bool holdAlsaWatch()
    {
        if (!m_alsaWatchTried) {
            m_alsaWatchTried = true;
            m_alsaWatch = AlsaWatch::acquire();
        }
        return m_alsaWatch;
    }

    bool m_watched = false;    // holds the JACK watch while the object lives
    bool m_aliasWatch = false; // holds it too, for look-ups of aliases and registrations
    bool m_alsaWatch = false;  // holds the ALSA watch, for look-ups of identities
    bool m_alsaWatchTried = false;
};

class RtInput : public RtPorts<Input, RtMidiIn> {
public:
    using RtPorts::RtPorts;
    void setCallback(ReceiveCallback cb, void* user) override
    {
        checked([&] { m->setCallback(cb, user); });
    }
    // Cancelling where none was set is only a warning: nothing to report.
    void cancelCallback() override
    {
        checked([&] { m->cancelCallback(); });
    }
    void ignoreTypes(bool sysex, bool timing, bool sense) override
    {
        checked([&] { m->ignoreTypes(sysex, timing, sense); });
    }
};

class RtOutput : public RtPorts<Output, RtMidiOut> {
public:
    using RtPorts::RtPorts;
    void sendMessage(const std::vector<uint8_t>& message) override
    {
        checked([&] { m->sendMessage(&message); });
    }
};

// An object of API `a` once its service answered; without one the reason is thrown.
template <class Ports, class R, class... Args>
std::unique_ptr<Ports> makeOn(RtMidi::Api a, const Args&... args)
{
    checkService(a);
    QuietAlsa quiet;
    try {
        return std::make_unique<Ports>(std::make_unique<R>(a, args...));
    } catch (const RtMidiError& e) {
        throw VynMidiError(e.getMessage());
    }
}

// The platform default as RtMidi picks it (the first compiled API that lists a port, else the
// last one tried, failing when the first cannot be made), except that an API whose service does
// not answer after the first is passed over.
template <class Ports, class R, class... Args>
std::unique_ptr<Ports> make(RtMidi::Api api, const Args&... args)
{
    if (api != RtMidi::UNSPECIFIED)
        return makeOn<Ports, R>(api, args...);
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    std::unique_ptr<Ports> last;
    std::string reason;
    for (size_t i = 0; i < compiled.size(); ++i) {
        std::unique_ptr<Ports> ports;
        try {
            ports = makeOn<Ports, R>(compiled[i], args...);
            if (ports->portCount() > 0)
                return ports;
            last = std::move(ports);
        } catch (const VynMidiError& e) {
            if (i == 0 && !ports)
                throw;
            if (reason.empty())
                reason = e.what();
        }
    }
    if (!last)
        throw VynMidiError(reason.empty() ? std::string("RtMidi has no MIDI API") : reason);
    return last;
}

class RtBackend : public Backend {
public:
    explicit RtBackend(Api a) : mApi(rtApi(a))
    {
        loadErrorCatalogue();
        quietJack();
    }
    std::unique_ptr<Input> createInput(const std::string& client, unsigned queueSizeLimit) override
    {
        return make<RtInput, RtMidiIn>(mApi, client, queueSizeLimit);
    }
    std::unique_ptr<Output> createOutput(const std::string& client) override
    {
        return make<RtOutput, RtMidiOut>(mApi, client);
    }

private:
    RtMidi::Api mApi;
};

} // namespace

std::unique_ptr<Backend> makeRtMidiBackend(Api a) { return std::make_unique<RtBackend>(a); }

} // namespace vynmidi
