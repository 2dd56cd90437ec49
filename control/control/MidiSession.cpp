#include "MidiSession.h"

#include <QMetaObject>
#include <QString>

#include <algorithm>
#include <atomic>
#include <iterator>

namespace {

const char kInputClient[] = "RtMidi Input Client";
const char kOutputClient[] = "RtMidi Output Client";
const size_t kHeldLimit = 100; // as the library's own input queue

// The echo watch (see MidiSession.h).
constexpr auto kEchoWindow = std::chrono::seconds(1);
constexpr size_t kSentKept = 512;
constexpr auto kProbeWait = std::chrono::milliseconds(500); // a probe not back by then found no loop
// On a port whose last judged probe did not come back: a loop made since returns well within it
// (a connection through a server or a bridge takes milliseconds), and a hand's message equal
// to an update the program sent waits no longer than this.
constexpr auto kCleanWait = std::chrono::milliseconds(100);
// Received in a row as they were sent, none judged no echo meanwhile: a port returning what it is
// sent. A hand gives two at most (a press and release equal to a lamp switched on and off).
constexpr unsigned kEchoRun = 6;
constexpr size_t kProbesKept = 1024;
constexpr auto kEchoJitter = std::chrono::milliseconds(20); // how much sooner an echo may come back
constexpr unsigned kUnjudgedScans = 3;

bool isSystemExclusive(const std::vector<uint8_t>& m) { return !m.empty() && m.front() == 0xF0; }
uint32_t newToken()
{
    static std::atomic<uint32_t> sessions{0};
    const uint32_t t = uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (++sessions * 2654435761u) ^ uint32_t(reinterpret_cast<uintptr_t>(&sessions) >> 4);
    return t & 0x0FFFFFFF;
}

// Neither a through port nor one of the program's own: JACK and ALSA list the ports of the
// program's input and output clients beside the others while they are open.
bool isSurfacePort(vynmidi::PortList& ports, unsigned index, const std::string& name)
{
    if (name.empty())
        return false;
    const std::string client = vynmidi::clientOf(name);
    if (client == kInputClient || client == kOutputClient || vynmidi::namesThroughClient(name))
        return false;
    for (const std::string& alias : ports.portAliases(index))
        if (vynmidi::namesThroughClient(alias))
            return false;
    return true;
}

// The client part of a port name as it stands (JACK's "-NN" suffix kept); for a bridge's port,
// with the ALSA client it stands for.
std::string exactClientOf(const std::string& name)
{
    const std::string client = name.substr(0, name.find(':'));
    const std::string bridged = vynmidi::bridgedClientOf(name);
    return bridged.empty() ? client : client + ":" + bridged;
}

// Opens port `index` as `portName` while it is still the port of identity `id`, checked right
// before and right after: a client added or closed since the list was read moves the ports
// after it, and the program's own might stand at that index then. False, and closed, when the
// index named another port.
bool openIdentified(vynmidi::PortList& ports, unsigned index, int64_t id, const char* portName)
{
    if (ports.portId(index) != id)
        return false;
    ports.openPort(index, portName);
    if (ports.portId(index) == id)
        return true;
    ports.closePort();
    return false;
}

} // namespace

// ---- MidiControlSurfaceUser ---------------------------------------------------------------------

MidiControlSurfaceUser::MidiControlSurfaceUser() = default;

MidiControlSurfaceUser::~MidiControlSurfaceUser() { delete m_map; }

void MidiControlSurfaceUser::setMapping(MidiMap* map)
{
    std::lock_guard<std::recursive_mutex> lock(m_userMutex);
    if (map == m_map)
        return;
    delete m_map;
    m_map = map;
}

MidiMap* MidiControlSurfaceUser::getMapping()
{
    std::lock_guard<std::recursive_mutex> lock(m_userMutex);
    return m_map;
}

void MidiControlSurfaceUser::setSession(MidiSession* session)
{
    std::lock_guard<std::recursive_mutex> lock(m_userMutex);
    m_session = session;
}

void MidiControlSurfaceUser::recv(std::vector<uint8_t>& message)
{
    MidiControlSurfaceFn fn = MidiFnRecArm;
    uint8_t channel = 0;
    int16_t value = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_userMutex);
        if (!m_map || !m_map->decode(message, fn, channel, value))
            return;
    }
    onControlSurfaceFn(fn, channel, value);
}

bool MidiControlSurfaceUser::decodes(const std::vector<uint8_t>& message, MidiControlSurfaceFn* fn, int16_t* value,
                                     uint8_t* channel)
{
    MidiControlSurfaceFn f = MidiFnRecArm;
    uint8_t c = 0;
    int16_t v = 0;
    std::lock_guard<std::recursive_mutex> lock(m_userMutex);
    if (!m_map || !m_map->decode(message, f, c, v))
        return false;
    if (fn)
        *fn = f;
    if (value)
        *value = v;
    if (channel)
        *channel = c;
    return true;
}

void MidiControlSurfaceUser::sendRaw(const std::vector<uint8_t>& message)
{
    std::lock_guard<std::recursive_mutex> lock(m_userMutex);
    if (m_session)
        m_session->send(message);
}

void MidiControlSurfaceUser::setControlSurfaceFn(MidiControlSurfaceFn fn, uint8_t channel, int16_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_userMutex);
    if (!m_session || !m_map)
        return;
    MidiMessageQueue messages;
    m_map->encode(fn, channel, value, messages);
    for (const MidiMessage& m : messages)
        m_session->send(m);
}

// ---- MidiSession --------------------------------------------------------------------------------

struct MidiSession::Watched {
    std::string inputName;
    uint32_t token = 0;
    uint32_t probes = 0;
    int64_t returned = -1;
    bool echoing = false;
    std::deque<Sent> sent;
    std::map<uint32_t, std::chrono::steady_clock::time_point> probeTimes;
};

MidiSession::MidiSession(boost::shared_ptr<MidiControlSurfaceUser> user) : m_user(std::move(user)) {}

MidiSession::~MidiSession()
{
    close();
    m_user.reset();
}

int MidiSession::surfacePort(vynmidi::PortList& ports, unsigned surfaceIndex)
{
    const unsigned n = ports.portCount();
    for (unsigned i = 0; i < n; ++i) {
        if (!isSurfacePort(ports, i, ports.portName(i)))
            continue;
        if (surfaceIndex-- == 0)
            return int(i);
    }
    return -1;
}

int MidiSession::pairedOutputPort(vynmidi::PortList& ports, const std::string& inputName)
{
    // An ALSA port's address tells clients of one name apart (two surfaces of one model).
    const int64_t alsaAddress = vynmidi::alsaPortId(inputName);
    const std::string client = exactClientOf(inputName);
    // JACK gives a client its name again with a suffix: a surface's other client. A bridge's
    // clients all share its one name.
    const bool bridged = !vynmidi::bridgedClientOf(inputName).empty();
    int sameName = -1;
    const unsigned n = ports.portCount();
    for (unsigned i = 0; i < n; ++i) {
        const std::string name = ports.portName(i);
        if (!isSurfacePort(ports, i, name))
            continue;
        if (alsaAddress >= 0) {
            const int64_t address = vynmidi::alsaPortId(name);
            if (address >= 0 && address >> 8 == alsaAddress >> 8)
                return int(i);
            continue;
        }
        if (exactClientOf(name) == client)
            return int(i);
        if (!bridged && sameName < 0 && vynmidi::clientOf(name) == vynmidi::clientOf(inputName))
            sameName = int(i);
    }
    return sameName;
}

bool MidiSession::open(int portIndex, LoopedPorts* looped, LoopedPorts* echoing, std::shared_ptr<Watched> before)
{
    close();
    m_failed = false;
    m_looped = false;
    m_kept = false;
    m_foreign = false;
    m_twice = false;
    m_copies = 1;
    m_serviceError.clear();
    m_unjudged.clear();
    m_surfaceFound = false;
    try {
        m_in = openService([] { return vynmidi::backend().createInput(kInputClient, 100); });
        if (!m_in)
            return false;
        const unsigned inputs = listPorts(*m_in);
        for (LoopedPorts* ports : {looped, echoing}) {
            // What is known of a port holds while it is listed.
            for (auto it = ports ? ports->begin() : LoopedPorts::iterator(); ports && it != ports->end();)
                it = listed(*m_in, it->first) ? std::next(it) : ports->erase(it);
        }
        if (inputs == 0) {
            close();
            return false;
        }
        portIndex = judgedCall([&] { return surfacePort(*m_in, portIndex < 0 ? 0u : unsigned(portIndex)); });
        if (portIndex < 0) {
            close();
            return false;
        }
        m_surfaceFound = true;
        const std::string inputName = m_in->portName(unsigned(portIndex));
        m_inId = m_in->portId(unsigned(portIndex));

        // The output's service is known to work before the input opens: what the surface sends
        // as its port opens is then never dropped with a session that fails.
        m_out = openService([] { return vynmidi::backend().createOutput(kOutputClient); });
        if (!m_out) {
            close();
            return false;
        }
        const bool outputs = listPorts(*m_out) > 0;

        // Before the port opens: the library queues what arrives without a callback and never
        // hands it to one set later. Until the user is told, onReceive keeps it.
        if (before && m_in->portName(unsigned(portIndex)) == before->inputName)
            resetWatch(before.get());
        m_probesBack.clear();
        m_probeBackAt.clear();
        m_firstProbe = m_probes;
        m_judgedOnce = -1;
        m_judge = std::thread(&MidiSession::runJudge, this);
        m_in->ignoreTypes(false, false, false);
        m_in->setCallback(&MidiSession::onReceive, this);
        if (!openIdentified(*m_in, unsigned(portIndex), m_inId, "RtMidi Input")) {
            close(); // the list changed: the next scan looks again
            return false;
        }

        // Looked for once the input is open: its own port is listed among the destinations now
        // (on JACK and ALSA), perhaps where the surface's output stood.
        const int outIndex = outputs ? judgedCall([&] { return pairedOutputPort(*m_out, inputName); }) : -1;
        if (outIndex < 0) {
            m_out.reset();
        } else {
            bool identified = true;
            try {
                m_outId = m_out->portId(unsigned(outIndex));
                identified = openIdentified(*m_out, unsigned(outIndex), m_outId, "RtMidi Output");
            } catch (const vynmidi::VynMidiError&) {
                m_out.reset(); // input only
                m_outId = -1;
            }
            if (!identified) {
                close(); // not input only for good: the next scan looks again
                return false;
            }
        }

        m_inName = inputName;
        m_user->setSession(this);
        m_announced = true;
        m_user->setPortName(inputName);
        m_user->onControlSurfaceConnection(true);
        passHeld();
        probe(true); // its own, whatever is still out of a session before it
        emit m_user->controlSurfaceBound();
        return true;
    } catch (const vynmidi::VynMidiError&) {
    } catch (const std::bad_alloc&) {
    }
    close();
    return false;
}

template <class MakePorts>
auto MidiSession::openService(MakePorts make) -> decltype(make())
{
    try {
        return make();
    } catch (const vynmidi::VynMidiError& e) {
        m_serviceError = e.what();
        if (m_serviceError.empty())
            m_serviceError = "the MIDI service cannot be opened";
    }
    return nullptr;
}

unsigned MidiSession::listPorts(vynmidi::PortList& ports)
{
    try {
        return ports.portCount();
    } catch (const vynmidi::VynMidiError& e) {
        m_serviceError = *e.what() ? e.what() : "the MIDI service cannot be reached";
        throw;
    }
}

template <class Call>
auto MidiSession::judgedCall(Call call) -> decltype(call())
{
    try {
        return call();
    } catch (const vynmidi::VynMidiError& e) {
        m_unjudged = *e.what() ? e.what() : "the MIDI service cannot be reached";
        throw;
    }
}

void MidiSession::close()
{
    if (m_in) {
        try {
            m_in->cancelCallback();
        } catch (const vynmidi::VynMidiError&) {
        }
        stopJudge();
        // A session that never opened (no ports, a port that failed) tells the user nothing.
        if (m_announced)
            m_user->onControlSurfaceConnection(false);
        m_user->setSession(nullptr);
        if (m_announced)
            m_user->setPortName(std::string());
        m_announced = false;
        try {
            m_in->closePort();
        } catch (const vynmidi::VynMidiError&) {
        }
        m_in.reset(); // no callback runs after it
        std::lock_guard<std::mutex> lock(m_heldMutex);
        m_passing = false;
        m_held.clear();
    }
    if (m_out) {
        // No sender reaches the output any more: the user's session is cleared under its lock.
        try {
            m_out->closePort();
        } catch (const vynmidi::VynMidiError&) {
        }
        m_out.reset();
    }
    m_inId = m_outId = -1;
    resetWatch(nullptr);
}

std::shared_ptr<MidiSession::Watched> MidiSession::watched()
{
    auto w = std::make_shared<Watched>();
    w->inputName = m_inName;
    std::lock_guard<std::mutex> lock(m_echoMutex);
    w->token = m_token;
    w->probes = m_probes;
    w->returned = m_returned;
    w->echoing = m_echoing;
    w->sent = m_sent;
    w->probeTimes = m_probeTimes;
    return w;
}

void MidiSession::resetWatch(const Watched* from)
{
    std::lock_guard<std::mutex> lock(m_echoMutex);
    m_holding.clear();
    m_judgedClean = -1;
    m_echoRun = 0;
    m_echoing = from && from->echoing;
    m_echoAge = m_runAge = std::chrono::steady_clock::duration(-1);
    m_echoSpan = {};
    m_returnedEarly = -1;
    m_setAside.clear();
    if (from) {
        m_token = from->token;
        m_probes = from->probes;
        m_returned = from->returned;
        m_sent = from->sent;
        m_probeTimes = from->probeTimes;
    } else {
        m_token = newToken();
        m_probes = 0;
        m_returned = -1;
        m_sent.clear();
        m_probeTimes.clear();
    }
}

bool MidiSession::listed(vynmidi::PortList& ports, int64_t id)
{
    const unsigned n = ports.portCount();
    for (unsigned i = 0; i < n; ++i)
        if (ports.portId(i) == id)
            return true;
    return false;
}

bool MidiSession::serviceLost() { return (m_in && m_in->serviceLost()) || (m_out && m_out->serviceLost()); }

bool MidiSession::isOpen()
{
    if (!m_in || m_failed || looped() || serviceLost())
        return false;
    try {
        return listed(*m_in, m_inId) && (!m_out || listed(*m_out, m_outId));
    } catch (const vynmidi::VynMidiError&) {
        return false;
    }
}

void MidiSession::send(const std::vector<uint8_t>& message)
{
    if (!m_out || m_failed || m_foreign)
        return;
    noteSent(message);
    try {
        m_out->sendMessage(message);
    } catch (const vynmidi::VynMidiError&) {
        m_failed = true;
    }
}

void MidiSession::onReceive(double, std::vector<uint8_t>* message, void* session)
{
    if (!message || !session)
        return;
    auto* s = static_cast<MidiSession*>(session);
    std::vector<std::vector<uint8_t>> ready;
    bool probeNow = false;
    {
        std::lock_guard<std::mutex> order(s->m_deliverMutex);
        probeNow = s->watch(*message, ready);
        s->deliver(ready);
    }
    if (probeNow)
        s->probe(true);
}

void MidiSession::deliver(std::vector<std::vector<uint8_t>>& ready)
{
    for (std::vector<uint8_t>& message : ready) {
        {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            if (!m_passing) {
                if (m_held.size() < kHeldLimit)
                    m_held.push_back(std::move(message));
                continue;
            }
        }
        m_user->recv(message);
    }
}

void MidiSession::probe(bool judging)
{
    std::lock_guard<std::recursive_mutex> userLock(m_user->m_userMutex);
    if (m_user->m_session != this || !m_out || m_failed || m_foreign)
        return;
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(m_echoMutex);
        const auto now = std::chrono::steady_clock::now();
        if (!judging && m_probes > 0) {
            const auto last = m_probeTimes.find(m_probes - 1);
            if (!judged(m_probes - 1, now, kProbeWait) || (last != m_probeTimes.end() && now - last->second < kProbeWait))
                return; // the last one may still come back, or come back once more
        }
        bytes = vynmidi::loopProbe(m_token, m_probes);
        m_probeTimes[m_probes++] = now;
        // Kept while what they judge may still come back (a probe not kept counts as judged).
        while (m_probeTimes.size() > kProbesKept || now - m_probeTimes.begin()->second > kEchoWindow + kProbeWait)
            m_probeTimes.erase(m_probeTimes.begin());
    }
    m_judgeWake.notify_all();
    try {
        m_out->sendMessage(bytes);
    } catch (const vynmidi::VynMidiError&) {
        // Judged as not back in its time; a send of the user's that fails closes the session.
    }
}

bool MidiSession::judged(uint32_t probe, std::chrono::steady_clock::time_point now,
                         std::chrono::steady_clock::duration wait) const
{
    if (int64_t(probe) <= m_returned)
        return true;
    const auto sent = m_probeTimes.find(probe);
    return sent == m_probeTimes.end() ? probe < m_probes : now - sent->second >= wait;
}

std::chrono::steady_clock::duration MidiSession::heldWait(std::chrono::steady_clock::time_point now) const
{
    for (auto it = m_probeTimes.rbegin(); it != m_probeTimes.rend(); ++it)
        if (now - it->second >= kProbeWait)
            return int64_t(it->first) > m_returned ? kCleanWait : kProbeWait;
    return kProbeWait;
}

void MidiSession::forgetSent(std::chrono::steady_clock::time_point now)
{
    while (!m_sent.empty() && (m_sent.size() >= kSentKept || now - m_sent.front().at > kEchoWindow)) {
        const Sent& s = m_sent.front();
        if (m_echoing && !s.done && !isSystemExclusive(s.bytes) && now - s.at > kEchoWindow) {
            m_echoing = false; // it returns what it is sent no more
            m_echoRun = 0;
        }
        m_sent.pop_front();
    }
}

bool MidiSession::probedClean()
{
    std::lock_guard<std::mutex> lock(m_echoMutex);
    if (m_probes == 0)
        return false;
    const uint32_t last = m_probes - 1;
    if (int64_t(last) <= m_returned || int64_t(last) <= m_judgedClean ||
        !judged(last, std::chrono::steady_clock::now(), kProbeWait))
        return false;
    m_judgedClean = last;
    m_looped = false;
    m_kept = false;
    return true;
}

bool MidiSession::probedOnce()
{
    std::lock_guard<std::mutex> lock(m_echoMutex);
    // The latest of this session's probes that has had its time (one is sent at every scan).
    const auto now = std::chrono::steady_clock::now();
    for (auto p = m_probeTimes.rbegin(); p != m_probeTimes.rend() && p->first >= m_firstProbe; ++p) {
        if (now - p->second < kProbeWait)
            continue;
        if (int64_t(p->first) <= m_judgedOnce)
            return false;
        const auto back = m_probesBack.find(p->first);
        if (back != m_probesBack.end() && back->second > m_copies)
            return false;
        m_judgedOnce = p->first;
        return true;
    }
    return false;
}

void MidiSession::keepDoubled()
{
    std::lock_guard<std::mutex> lock(m_echoMutex);
    m_kept = true;
    m_copies = 2;
    m_twice = false;
}

void MidiSession::noteSent(const std::vector<uint8_t>& message)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_echoMutex);
    forgetSent(now);
    m_sent.push_back({message, now, m_probes, false});
}

bool MidiSession::watch(const std::vector<uint8_t>& message, std::vector<std::vector<uint8_t>>& ready)
{
    const bool isProbe = vynmidi::isLoopProbe(message);
    MidiControlSurfaceFn fn = MidiFnRecArm;
    uint8_t channel = 0;
    // Decoded before the watch's lock: a sender holds the user's lock while it notes what it sends.
    const bool decoded = !isProbe && m_user->decodes(message, &fn, nullptr, &channel);
    bool firstLoop = false;
    bool probeNow = false;
    {
        std::lock_guard<std::mutex> lock(m_echoMutex);
        const auto now = std::chrono::steady_clock::now();
        if (m_foreign)
            return false;
        if (isProbe) {
            if (vynmidi::loopProbeToken(message) != m_token) {
                firstLoop = !m_foreign.exchange(true);
                m_holding.clear();
            } else if (m_probes > 0) {
                // The latest probe of that number.
                const uint32_t last = m_probes - 1;
                const uint32_t number = last - ((last - vynmidi::loopProbeNumber(message)) & 0x7F);
                if (int64_t(number) > m_returned)
                    m_returned = number;
                const auto sentAt = m_probeTimes.find(number);
                // Well within the port's echo time: a faster path returns what is sent beside the
                // port's echo, which is still to come; it tells nothing of the port's own time.
                const bool early = sentAt != m_probeTimes.end() && m_echoAge.count() >= 0 &&
                                   now - sentAt->second + kEchoJitter < m_echoAge / 2;
                if (early) {
                    m_returnedEarly = std::max<int64_t>(m_returnedEarly, number);
                } else if (sentAt != m_probeTimes.end()) {
                    const auto age = now - sentAt->second;
                    if (m_echoAge.count() < 0 || age < m_echoAge)
                        m_echoAge = age;
                    m_echoSpan = std::min<std::chrono::steady_clock::duration>(std::max(m_echoSpan, age), kEchoWindow);
                }
                firstLoop = !m_looped.exchange(true);
                m_probeBackAt.emplace(number, now); // the first time only
                while (m_probeBackAt.size() > 64)
                    m_probeBackAt.erase(m_probeBackAt.begin());
                if (++m_probesBack[number] > m_copies) // more than the port's own echo
                    firstLoop = !m_twice.exchange(true) || firstLoop;
                while (m_probesBack.size() > 64)
                    m_probesBack.erase(m_probesBack.begin());
                for (Sent& s : m_sent)
                    if (s.probes <= number && !early)
                        s.done = true; // its echo would have come before the probe
                judgeHeld(ready);
            }
        } else {
            forgetSent(now);
            const bool echoing = m_echoing || m_kept;
            const auto wait = heldWait(now);
            const auto awaited = [&](const Sent& s) {
                return !s.done && now - s.at <= kEchoWindow && (echoing || !judged(s.probes, now, wait));
            };
            auto sent = std::find_if(m_sent.begin(), m_sent.end(),
                                     [&](const Sent& s) { return awaited(s) && s.bytes == message; });
            // The latest copy awaited: a message sent again since may be the one back (the least age).
            const auto latest = std::find_if(m_sent.rbegin(), m_sent.rend(),
                                             [&](const Sent& s) { return awaited(s) && s.bytes == message; });
            const uint32_t control = uint32_t(fn) << 8 | channel;
            const bool position = fn == MidiFnFader;
            // A run of messages each the oldest awaited (a thru may drop system exclusive).
            const bool oldest = std::none_of(m_sent.begin(), sent,
                                             [&](const Sent& s) { return awaited(s) && !isSystemExclusive(s.bytes); });
            // On a port returning what it is sent, too soon to be its echo: a hand's, the echo on its
            // way, or a copy by a faster path (a loop made since). Held until the first probe sent
            // after it is back: back by a faster path too, it was such a copy. A probe already back
            // by then shows that no faster path returned it (a path returns in order).
            int64_t early = -1;
            if (sent != m_sent.end() && echoing && m_echoAge.count() >= 0 &&
                now - sent->at + kEchoJitter < m_echoAge / 2) {
                if (int64_t(sent->probes) > m_returned)
                    early = sent->probes;
                sent = m_sent.end();
            }
            if (sent != m_sent.end()) {
                const auto age = now - latest->at;
                m_runAge = oldest && m_echoRun > 0 ? std::min(m_runAge, age) : age;
                m_echoRun = oldest ? m_echoRun + 1 : 1;
                // A path returns in order; on a port returning everything only the oldest comes
                // back next, and a later one equalled may be a hand's, its echo still to come.
                if (oldest || !echoing)
                    for (auto it = m_sent.begin(); it != std::next(sent); ++it)
                        it->done = true;
            }
            if (!m_echoing && m_echoRun >= kEchoRun) {
                m_echoing = true;
                if (m_echoAge.count() < 0 || m_runAge < m_echoAge)
                    m_echoAge = m_runAge;
                m_echoSpan = std::min<std::chrono::steady_clock::duration>(std::max(m_echoSpan, m_runAge), kEchoWindow);
                if (!m_looped)
                    qWarning("MIDI port \"%s\" returns the messages sent to it; what comes back is set aside",
                             m_inName.c_str());
                // What was held as perhaps an echo was one.
                m_holding.erase(
                    std::remove_if(m_holding.begin(), m_holding.end(),
                                   [](const Held& h) { return h.probe >= 0 && !h.twin && !h.early; }),
                    m_holding.end());
            }
            const bool returning = m_echoing || m_kept;
            const auto twinFor = std::max(m_echoAge, m_echoSpan) + kEchoJitter;
            while (!m_setAside.empty() && now - m_setAside.front().at > twinFor)
                m_setAside.pop_front();
            const auto twin =
                std::find_if(m_setAside.begin(), m_setAside.end(), [&](const SetAside& a) { return a.bytes == message; });
            if (sent != m_sent.end() && oldest && returning) {
                // An echo, set aside; as many copies of it as the port returns may follow it (its own
                // second one, or one by a loop beside it), or a hand's message taken for it.
                const bool onTime = now - sent->at + kEchoJitter >= m_echoAge;
                for (int copy = 0; copy < m_copies; ++copy) // the port's own copies first
                    m_setAside.push_back(SetAside{message, now, sent->probes, onTime && copy == m_copies - 1});
            } else if (sent == m_sent.end() && returning && twin != m_setAside.end() &&
                       (!twin->onTime || !decoded || m_returned < 0)) {
                m_setAside.erase(twin); // the echo of what was taken for one
            } else if (sent == m_sent.end() && returning && twin != m_setAside.end()) {
                // The one set aside came back in the echo's time, so it was the echo: this is a
                // hand's, or a copy by a slower path, which its probe shows by coming back twice.
                const uint32_t probe = twin->probe;
                m_setAside.erase(twin);
                if (position)
                    m_holding.erase(std::remove_if(m_holding.begin(), m_holding.end(),
                                                   [&](const Held& h) { return h.control == control; }),
                                    m_holding.end());
                probeNow = probe == m_probes;
                Held h{message, int64_t(probe), control, position};
                h.twin = true;
                m_holding.push_back(std::move(h));
            } else if (!decoded) {
                ready.push_back(message); // nothing the user acts on; it shows a run all the same
            } else {
                if (position) {
                    // Superseded: only the latest position of a control counts.
                    m_holding.erase(std::remove_if(m_holding.begin(), m_holding.end(),
                                                   [&](const Held& h) { return h.control == control; }),
                                    m_holding.end());
                }
                const int64_t probe = sent != m_sent.end() ? int64_t(sent->probes) : early;
                if (probe >= 0)
                    probeNow = probe == int64_t(m_probes); // none sent after it yet
                m_holding.push_back(Held{message, probe, control, position, early >= 0});
            }
            judgeHeld(ready);
        }
    }
    if (firstLoop && m_onLoop)
        m_onLoop();
    return probeNow;
}

void MidiSession::judgeHeld(std::vector<std::vector<uint8_t>>& ready)
{
    const auto now = std::chrono::steady_clock::now();
    const auto wait = heldWait(now);
    std::set<uint32_t> waiting; // controls whose first held message is not judged yet
    for (auto it = m_holding.begin(); it != m_holding.end();) {
        Held& h = *it;
        if (waiting.count(h.control)) {
            ++it; // in order behind it
            continue;
        }
        if (h.probe < 0) {
            ready.push_back(std::move(h.bytes));
        } else if (h.twin) {
            const auto back = m_probesBack.find(uint32_t(h.probe));
            const auto first = m_probeBackAt.find(uint32_t(h.probe));
            if (back != m_probesBack.end() && back->second > m_copies) {
                // its probe came back by a second path too: a copy, set aside
            } else if ((first != m_probeBackAt.end() && now - first->second >= kCleanWait) ||
                       (first == m_probeBackAt.end() && judged(uint32_t(h.probe), now, kProbeWait) && h.probe < int64_t(m_probes))) {
                ready.push_back(std::move(h.bytes)); // no second path: a hand's
            } else {
                waiting.insert(h.control);
                ++it;
                continue;
            }
        } else if (h.early && h.probe <= m_returned) {
            if (h.probe > m_returnedEarly)
                ready.push_back(std::move(h.bytes)); // back by the port's own echo only: a hand's
            // else: a copy by a faster path, set aside
        } else if (h.probe > m_returned && h.probe < int64_t(m_probes) && judged(uint32_t(h.probe), now, wait)) {
            ready.push_back(std::move(h.bytes)); // no echo: the path returned nothing in time
            m_echoRun = 0;
        } else if (h.probe > m_returned) {
            waiting.insert(h.control); // its probe is out, or not yet sent
            ++it;
            continue;
        }
        // else: an echo, set aside
        it = m_holding.erase(it);
    }
    if (!m_holding.empty())
        m_judgeWake.notify_all();
}

void MidiSession::runJudge()
{
    std::unique_lock<std::mutex> lock(m_echoMutex);
    while (!m_stopping) {
        // The first held message of each control waits for its probe.
        const auto now = std::chrono::steady_clock::now();
        const auto wait = heldWait(now);
        auto next = std::chrono::steady_clock::time_point::max();
        bool due = false;
        std::set<uint32_t> seen;
        for (const Held& h : m_holding) {
            if (!seen.insert(h.control).second || h.probe < 0)
                continue;
            if (h.twin) {
                // Judged once its probe came back twice, or a while after it came back once.
                const auto back = m_probesBack.find(uint32_t(h.probe));
                const auto first = m_probeBackAt.find(uint32_t(h.probe));
                const auto sentAt = m_probeTimes.find(uint32_t(h.probe));
                const auto at = first != m_probeBackAt.end()
                                    ? first->second + kCleanWait
                                    : (sentAt != m_probeTimes.end() ? sentAt->second + kProbeWait
                                                                    : std::chrono::steady_clock::time_point::max());
                if ((back != m_probesBack.end() && back->second > m_copies) || now >= at ||
                    (sentAt == m_probeTimes.end() && h.probe < int64_t(m_probes))) {
                    due = true;
                    break;
                }
                next = std::min(next, at);
                continue;
            }
            const auto sent = m_probeTimes.find(uint32_t(h.probe));
            if (h.probe <= m_returned || (sent == m_probeTimes.end() && h.probe < int64_t(m_probes)) ||
                (sent != m_probeTimes.end() && now - sent->second >= wait)) {
                due = true;
                break;
            }
            if (sent != m_probeTimes.end())
                next = std::min(next, sent->second + wait);
            // else: woken when it is sent
        }
        if (!due) {
            if (next == std::chrono::steady_clock::time_point::max())
                m_judgeWake.wait(lock);
            else // the wait shortens once the port's last probe is judged not back
                m_judgeWake.wait_until(lock, std::min(next, now + kCleanWait));
            continue;
        }
        // In the order of the locks: the input thread may be handing messages over.
        lock.unlock();
        std::vector<std::vector<uint8_t>> ready;
        {
            std::lock_guard<std::mutex> order(m_deliverMutex);
            {
                std::lock_guard<std::mutex> again(m_echoMutex);
                if (!m_stopping)
                    judgeHeld(ready);
            }
            deliver(ready);
        }
        lock.lock();
    }
}

void MidiSession::stopJudge()
{
    {
        std::lock_guard<std::mutex> lock(m_echoMutex);
        m_stopping = true;
    }
    m_judgeWake.notify_all();
    if (m_judge.joinable())
        m_judge.join();
    std::lock_guard<std::mutex> lock(m_echoMutex);
    m_stopping = false;
}

void MidiSession::passHeld()
{
    // Messages that arrive meanwhile join the queue; the input thread passes them on itself only
    // once the queue is empty, so the user sees them all in order, one thread at a time.
    for (;;) {
        std::deque<std::vector<uint8_t>> held;
        {
            std::lock_guard<std::mutex> lock(m_heldMutex);
            if (m_held.empty()) {
                m_passing = true;
                return;
            }
            held.swap(m_held);
        }
        for (std::vector<uint8_t>& message : held)
            m_user->recv(message);
    }
}

// ---- Midi ---------------------------------------------------------------------------------------

Midi::Midi() = default;

Midi::~Midi() { closeAll(); }

void Midi::closeAll()
{
    m_sessions.clear();
    m_users.clear();
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_requests.clear();
}

void Midi::open(boost::shared_ptr<MidiControlSurfaceUser> user)
{
    if (!user)
        return;
    m_users.clear(); // a new user replaces the old one
    m_users.insert(std::move(user));
}

void Midi::close(boost::shared_ptr<MidiControlSurfaceUser> user) { m_users.erase(user); }

void Midi::post(bool open, boost::shared_ptr<MidiControlSurfaceUser> user)
{
    std::lock_guard<std::mutex> lock(m_requestMutex);
    m_requests.emplace_back(open, std::move(user));
}

void Midi::takeRequests()
{
    std::vector<std::pair<bool, boost::shared_ptr<MidiControlSurfaceUser>>> requests;
    {
        std::lock_guard<std::mutex> lock(m_requestMutex);
        requests.swap(m_requests);
    }
    for (auto& r : requests) {
        if (r.first)
            open(std::move(r.second));
        else
            close(std::move(r.second));
    }
}

void Midi::scanForDevices()
{
    takeRequests();
    // Every session of a lost service goes before a new one is opened (see VynMidiPorts.h).
    boost::shared_ptr<MidiControlSurfaceUser> dropped; // still served, its surface gone
    bool serviceLost = false;
    std::string loopedNow;                       // the port of a session let go for a loop
    std::string brokenNow;                       // the port whose loop, let go, is gone
    std::shared_ptr<MidiSession::Watched> letGo; // what the session let go for a loop sent
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        const int64_t id = it->inputId();
        if (it->looped() && !it->fedByAnother() && it->loopedBesideEcho() && !it->doubled() && id >= 0 &&
            (m_doubledPorts.count(id) || (m_loopedPorts.count(id) && m_echoingPorts.count(id)))) {
            // Back twice again on fresh ports after a loop beside its echo was let go: the port
            // itself returns what it is sent twice (a copy more, later, is a loop again).
            if (!m_doubledPorts.count(id)) {
                qWarning("MIDI port \"%s\" returns what is sent to it twice; what comes back is set aside",
                         it->inputName().c_str());
                m_doubledPorts[id] = it->inputName();
                m_loopedPorts.erase(id);
            }
            it->keepDoubled();
        }
        if (it->looped() && !it->fedByAnother() && !it->loopedBesideEcho() && id >= 0 &&
            (m_loopedPorts.count(id) || m_echoingPorts.count(id))) {
            // Looped again on fresh ports: the port itself returns what it is sent. A port known
            // to echo stays let go once for a loop beside it, until its fresh session shows.
            if (!m_echoingPorts.count(id)) {
                qWarning("MIDI port \"%s\" returns what is sent to it; what comes back is set aside",
                         it->inputName().c_str());
                m_echoingPorts[id] = it->inputName();
                m_loopedPorts.erase(id);
            }
            it->keepLooped();
        }
        if (it->isOpen() && m_users.count(it->user())) {
            const bool clean = it->probedClean();
            if (clean) {
                m_echoingPorts.erase(id); // it returns nothing now
                m_doubledPorts.erase(id);
            }
            if (clean || (m_echoingPorts.count(id) && it->probedOnce())) {
                if (m_loopedPorts.erase(id)) {
                    // The fresh ports do not loop: a connection made to the old ones made the loop.
                    brokenNow = it->inputName();
                    qWarning("MIDI port \"%s\": a connection another program made to this program's MIDI ports "
                             "made a loop; the ports were opened again without it",
                             brokenNow.c_str());
                }
            }
            it->probe();
            ++it;
            continue;
        }
        if (it->looped() && id >= 0 && m_users.count(it->user())) {
            loopedNow = it->inputName();
            letGo = it->watched(); // its echoes may still be on their way
            if (it->fedByAnother()) {
                qWarning("Another program's MIDI output reaches the input of MIDI port \"%s\"; the ports are "
                         "opened again without it",
                         loopedNow.c_str());
            } else {
                m_loopedPorts[id] = loopedNow;
                // Back twice: the port may echo beside the loop, its fresh session judged as such.
                if (it->loopedBesideEcho())
                    m_echoingPorts.emplace(id, loopedNow);
                loopedNow.clear(); // told once the fresh ports show whose loop it was
            }
        }
        if (m_users.count(it->user()) && !it->looped()) {
            dropped = it->user();
            serviceLost = serviceLost || it->serviceLost();
        }
        it = m_sessions.erase(it); // deleting closes it
    }
    if (!brokenNow.empty() && !m_users.empty())
        tell(*m_users.begin(), Told::Looped, brokenNow);
    if (m_sessions.size() >= m_users.size())
        return;
    const boost::shared_ptr<MidiControlSurfaceUser> waiting = *m_users.begin();
    if (m_toldUser.lock() != waiting) {
        m_toldUser = waiting;
        m_told = Told::Nothing;
        m_served = m_bound = false;
    }
    auto session = std::make_unique<MidiSession>(waiting);
    session->onLoop([this] { QMetaObject::invokeMethod(this, &Midi::scanForDevices, Qt::QueuedConnection); });
    const bool opened = session->open(-1, &m_loopedPorts, &m_echoingPorts, letGo);
    for (auto it = m_doubledPorts.begin(); it != m_doubledPorts.end();)
        it = m_echoingPorts.count(it->first) ? std::next(it) : m_doubledPorts.erase(it); // no longer listed
    // Ports that could not be told from a through port are looked at again by the next scans;
    // nothing is told of them until a few scans in a row could not.
    if (!opened && !session->unjudged().empty() && ++m_unjudgedScans < kUnjudgedScans) {
        if (!loopedNow.empty())
            tell(waiting, Told::Looped, loopedNow);
        return;
    }
    if (!opened && !session->unjudged().empty())
        session->takeUnjudgedAsServiceError();
    m_unjudgedScans = 0;
    reportService(*session, opened);
    const bool serviceThere = session->serviceError().empty();
    m_served = m_served || serviceThere;
    if (opened) {
        m_sessions.push_back(session.release());
        m_told = Told::Bound; // told by the session
        m_bound = true;
        if (!loopedNow.empty())
            tell(waiting, Told::Looped, loopedNow); // bound again without it
        return;
    }
    if (!loopedNow.empty())
        tell(waiting, Told::Looped, loopedNow);
    // A session lost in this scan was bound: its user hears why it lost the surface. Later scans
    // tell what changed: a service reached once and lost is stopped, not missing from the start.
    if (!serviceThere || (dropped && serviceLost))
        tell(waiting, m_served ? Told::ServiceLost : Told::ServiceMissing);
    else if (dropped || (m_bound && !session->surfaceFound()))
        tell(waiting, Told::SurfaceLost);
    else if (!m_bound && !session->surfaceFound())
        tell(waiting, Told::Nothing);
    // Otherwise a surface that is there did not open: the next scan tries again.
}

void Midi::tell(const boost::shared_ptr<MidiControlSurfaceUser>& user, Told told, const std::string& port)
{
    if (told == m_told && told != Told::Looped)
        return;
    const Told before = m_told;
    m_told = told;
    switch (told) {
    case Told::ServiceMissing:
        emit user->midiServiceMissing();
        break;
    case Told::ServiceLost:
        emit user->midiServiceLost();
        break;
    case Told::SurfaceLost:
        emit user->controlSurfaceLost();
        break;
    case Told::Looped:
        emit user->midiLoopFound(QString::fromStdString(port));
        break;
    case Told::Nothing:
        if (before == Told::ServiceMissing || before == Told::ServiceLost)
            emit user->controlSurfaceMissing();
        break;
    case Told::Bound:
        break;
    }
}

void Midi::reportService(const MidiSession& session, bool opened)
{
    const std::string& error = session.serviceError();
    if (!error.empty()) {
        if (error != m_reportedServiceError)
            qWarning("MIDI control surfaces are not available: %s", error.c_str());
        m_reportedServiceError = error;
        m_reportedNoSurface = false;
        return;
    }
    if (m_reportedServiceError.empty() && !m_reportedNoSurface)
        return; // nothing logged, or that surfaces are available
    if (opened) {
        qInfo("MIDI control surfaces are available again");
        m_reportedServiceError.clear();
        m_reportedNoSurface = false;
    } else if (!session.surfaceFound() && !m_reportedNoSurface) {
        qInfo("The MIDI service is back, but no control surface is connected");
        m_reportedServiceError.clear();
        m_reportedNoSurface = true;
    }
    // A surface there that did not open: the next scan says more.
}

// ---- MidiController -----------------------------------------------------------------------------

MidiController::MidiController(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<boost::shared_ptr<MidiControlSurfaceUser>>("boost::shared_ptr<MidiControlSurfaceUser>");
    m_timer.setInterval(1000);
    m_midi.moveToThread(&m_thread);
    m_timer.moveToThread(&m_thread);
    connect(&m_timer, &QTimer::timeout, &m_midi, &Midi::scanForDevices);
    connect(&m_thread, &QThread::started, &m_timer, QOverload<>::of(&QTimer::start));
    // On its way out the thread stops the timer and hands both objects back to this thread.
    QThread* home = thread();
    connect(&m_thread, &QThread::finished, &m_timer, [this, home] {
        m_timer.stop();
        m_timer.moveToThread(home);
        m_midi.moveToThread(home);
    }, Qt::DirectConnection);
    m_thread.start(QThread::InheritPriority);
}

MidiController::~MidiController()
{
    m_thread.quit();
    m_thread.wait();
    m_midi.closeAll();
}

// The user travels under the scanner's own mutex, not inside a queued Qt call, and the next scan
// takes it: sessions open and close only in scans anyway.
void MidiController::open(boost::shared_ptr<MidiControlSurfaceUser> user) { m_midi.post(true, std::move(user)); }

void MidiController::close(boost::shared_ptr<MidiControlSurfaceUser> user) { m_midi.post(false, std::move(user)); }
