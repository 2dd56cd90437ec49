// MIDI control surfaces: the surface user (anything a surface drives), one opened input/output
// pair bound to a user (MidiSession), the scanner on the MIDI thread (Midi) and the controller
// that owns that thread and its one-second scan (MidiController).
//
// Threads: the MIDI thread scans, opens and closes sessions; RtMidi's input thread delivers
// messages to the user (decoded under the user's lock, handled outside it). The receive callback
// is installed before the input port opens; what arrives before the user has been told of the
// opening is kept and handed to it, in order, on the opening thread right after. Updates are
// encoded and sent on whatever thread makes them, under the user's lock. A failed send only marks the
// session failed and drops output; the next scan closes and deletes it on the MIDI thread. A
// session whose MIDI service went away is closed by the next scan, before anything new is opened;
// a session that the same scan cannot open again tells its user why it lost the surface (the
// service gone, or only the surface), and the scans after it bind the surface again once service
// and surface are back. What the user is told follows what holds at each scan, told once per
// change. JACK and ALSA list the program's own ports while they are open, and a port a closed
// session freed may be listed again first: a session never opens one of the program's own, looks
// for its surface's output only once its input is open, and opens a port only while its index
// still names the port chosen, so its output never feeds its own input. A through port (ALSA's
// through client in any spelling, as ALSA, a bridge or a JACK alias names it) is never opened
// either. What comes back of what the session sent (a device's thru, a connection another
// program made) is set aside, never passed on as a move. Each session sends a probe, a system
// exclusive message of its own no device acts on, as it opens and at every scan: a probe that
// comes back shows a loop, one of another session shows another program's output wired to this
// input. The first time, the scan lets the session go, which breaks every connection made to its
// ports, and binds the surface again at once, telling the loop once the fresh session's probe
// has not come back; a port whose fresh session loops again returns what it is sent itself and
// stays bound, its echoes set aside, until a probe no longer comes back. Beside such a port a
// probe that comes back twice shows a loop as well: the session is let go the same way, and the
// loop is told once a probe of the fresh one has come back once at most.
// A MIDI service that cannot be reached (no ALSA sequencer, no JACK server) is logged
// once, and again only when the reason changes; once it can be reached again, the log says
// whether a surface is there.
// Lock order: a binding's own mutex, then the user's.
#pragma once

#include "MidiMap.h"
#include "VynMidiPorts.h"

#include <QObject>
#include <QThread>
#include <QTimer>

#include <boost/ptr_container/ptr_vector.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/owner_less.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class MidiSession;

class MidiControlSurfaceUser : public QObject {
    Q_OBJECT
public:
    MidiControlSurfaceUser();
    ~MidiControlSurfaceUser() override;

    // The opened input's port name on opening, an empty text on closing.
    virtual void setPortName(std::string name) = 0;
    virtual void onControlSurfaceConnection(bool connected) = 0;
    // Encodes and sends an update; dropped without a session or a map.
    virtual void setControlSurfaceFn(MidiControlSurfaceFn fn, uint8_t channel, int16_t value);
    // A decoded surface event, on the MIDI library's input thread.
    virtual void onControlSurfaceFn(MidiControlSurfaceFn fn, uint8_t channel, int16_t value) = 0;

    void setMapping(MidiMap* map); // takes ownership; deletes the previous map
    MidiMap* getMapping();
    void setSession(MidiSession* session);
    void recv(std::vector<uint8_t>& message);
    // The map decodes the message (a surface could have sent it); `fn`, `value` and `channel` as decoded.
    bool decodes(const std::vector<uint8_t>& message, MidiControlSurfaceFn* fn = nullptr, int16_t* value = nullptr,
                 uint8_t* channel = nullptr);
    // Sends bytes as they are to the bound surface, under the user's lock.
    void sendRaw(const std::vector<uint8_t>& message);

signals:
    // On the MIDI thread: a session bound a surface to this user; a scan closed this user's
    // session and could not bind it again because its MIDI service (a JACK server, the ALSA
    // sequencer) went away, or because its surface did (unplugged). midiServiceLost also comes
    // when a service reached before goes away with no surface bound, and controlSurfaceLost when
    // the service is back and a surface once bound is not.
    void controlSurfaceBound();
    void midiServiceLost();
    void controlSurfaceLost();
    // On the MIDI thread: a scan that tried to bind a surface to this user found no MIDI service,
    // and none had been reached for this user (none running from the start).
    void midiServiceMissing();
    // On the MIDI thread: the service this user was told is missing or lost is there again, with
    // no surface to bind, and none was ever bound to this user: nothing stopped, as at a start
    // without a surface.
    void controlSurfaceMissing();
    // On the MIDI thread: what the program sent came back to its input, or another program's
    // output reached it, through a connection another program made; the scan let the session go
    // (which breaks it) and binds the surface again. `portName` is the surface's input port.
    void midiLoopFound(QString portName);

protected:
    friend class MidiSession;         // sends its probe under the lock
    std::recursive_mutex m_userMutex; // the map and the session pointer
    MidiMap* m_map = nullptr;
    MidiSession* m_session = nullptr; // not owned
};

Q_DECLARE_METATYPE(boost::shared_ptr<MidiControlSurfaceUser>)

class MidiSession {
public:
    // Input ports let go once for a loop, or known to return what is sent: identity -> name.
    using LoopedPorts = std::map<int64_t, std::string>;

    explicit MidiSession(boost::shared_ptr<MidiControlSurfaceUser> user);
    ~MidiSession();
    MidiSession(const MidiSession&) = delete;
    MidiSession& operator=(const MidiSession&) = delete;

    // What the echo watch knows of what a session sent (see below), handed from a session let go
    // to the one opened after it on the same port: what comes back of the first is known there.
    struct Watched;
    std::shared_ptr<Watched> watched();

    // Opens the input of surface port `portIndex` (-1: the first), counting only the ports of
    // other clients (never a through port or the program's own), and the output of the same
    // client when it has one. False, and closed, when no input could be opened, or when the
    // port list changed while it opened (the next scan looks again).
    // The input ports of `looped` and `echoing` no longer listed are taken out of them. With
    // `before`, what was sent before is watched for as the session's own.
    bool open(int portIndex = -1, LoopedPorts* looped = nullptr, LoopedPorts* echoing = nullptr,
              std::shared_ptr<Watched> before = nullptr);
    void close();
    // Has an input, both identities are still listed, no send has failed and the service is there.
    bool isOpen();
    // The MIDI service of an opened port went away.
    bool serviceLost();
    // Sends on the output; a library error marks the session failed.
    void send(const std::vector<uint8_t>& message);
    bool hasInput() const { return m_in != nullptr; }
    bool hasOutput() const { return m_out != nullptr; }
    bool failed() const { return m_failed.load(); }
    // The session's probe came back (twice, beside a port kept as echoing), or another session's
    // reached its input.
    bool looped() const { return (m_looped.load() && !m_kept.load()) || m_foreign.load() || m_twice.load(); }
    // A probe came back twice: something beside the port's own echo returns what is sent.
    bool loopedBesideEcho() const { return m_twice.load(); }
    // Another session's probe reached the input: nothing passes any more.
    bool fedByAnother() const { return m_foreign.load(); }
    // Forgets that the probe came back: the port returns what it is sent, its echoes set aside.
    void keepLooped() { m_kept = true; }
    // Forgets that a probe came back twice: the port returns what it is sent twice, a copy more
    // shows a loop beside it.
    void keepDoubled();
    bool doubled() const { return m_copies.load() > 1; }
    // A probe sent since the last call has had its time to come back and did not: the port
    // returns nothing now, and the next probe back is a loop again.
    bool probedClean();
    // A probe this session sent since the last call has had its time and came back once at most:
    // nothing but the port's own echo returns what is sent.
    bool probedOnce();
    // Sends a probe (with an output) unless the last one is younger than a probe's time or may still
    // come back; `judging`: at once.
    void probe(bool judging = false);
    // Called on the input thread the first time a probe reveals a loop.
    void onLoop(std::function<void()> f) { m_onLoop = std::move(f); }
    int64_t inputId() const { return m_inId; }
    const std::string& inputName() const { return m_inName; }
    // Why the MIDI service could not be reached at the last open (the back-end made no input or
    // output, or could not list their ports); empty when it could.
    const std::string& serviceError() const { return m_serviceError; }
    // The last open listed a surface's input port (opened or not).
    bool surfaceFound() const { return m_surfaceFound; }
    // Why the last open could not tell a surface's ports from a through port (the service would
    // not say what they are, as a busy JACK server refusing a client); empty when it could.
    const std::string& unjudged() const { return m_unjudged; }
    void takeUnjudgedAsServiceError() { m_serviceError = m_unjudged; }
    const boost::shared_ptr<MidiControlSurfaceUser>& user() const { return m_user; }

    // The index of surface port `surfaceIndex` (0: the first) among the ports that are no through
    // port and none of the program's own; -1 for none.
    static int surfacePort(vynmidi::PortList& ports, unsigned surfaceIndex = 0);
    // The output port of the same client as `inputName` (on ALSA the same client address, on
    // JACK the same client, else one of its name with JACK's suffix); -1 for none.
    static int pairedOutputPort(vynmidi::PortList& ports, const std::string& inputName);

private:
    static void onReceive(double timeStamp, std::vector<uint8_t>* message, void* session);
    static bool listed(vynmidi::PortList& ports, int64_t id);
    // Null, with serviceError() set, when the back-end cannot make the object.
    template <class MakePorts>
    auto openService(MakePorts make) -> decltype(make());
    // The port count; a failure is the service's, kept in serviceError() and thrown on.
    unsigned listPorts(vynmidi::PortList& ports);
    // A look-up that tells a surface's port from a through port (their aliases): a failure is
    // kept in unjudged() and thrown on.
    template <class Call>
    auto judgedCall(Call call) -> decltype(call());
    // Hands the user what was kept for it, then lets messages through as they come.
    void passHeld();
    void noteSent(const std::vector<uint8_t>& message);
    // Takes a received message into the echo watch; appends what may pass now, in order, to
    // `ready`. True when a probe must be sent to judge what is held.
    bool watch(const std::vector<uint8_t>& message, std::vector<std::vector<uint8_t>>& ready);
    // Moves what is judged from the front of the held messages to `ready`, under m_echoMutex.
    void judgeHeld(std::vector<std::vector<uint8_t>>& ready);
    // Hands messages to the user, or keeps them until it is told of the opening.
    void deliver(std::vector<std::vector<uint8_t>>& ready);
    // The echo watch's thread: passes what is held once its probe's time is out.
    void runJudge();
    void stopJudge();

    std::unique_ptr<vynmidi::Input> m_in;
    std::unique_ptr<vynmidi::Output> m_out;
    int64_t m_inId = -1;
    int64_t m_outId = -1;
    std::atomic<bool> m_failed{false};
    std::string m_serviceError;
    std::string m_unjudged;
    bool m_surfaceFound = false;
    bool m_announced = false; // the user was told of the opening
    std::mutex m_heldMutex;   // the two below, between the input thread and the opening one
    bool m_passing = false;   // messages go straight to the user
    std::deque<std::vector<uint8_t>> m_held; // received before the user was told, at most 100
    std::string m_inName;
    std::atomic<bool> m_looped{false};  // our probe came back
    std::atomic<bool> m_kept{false};    // and the port is kept, its echoes set aside
    std::atomic<bool> m_foreign{false}; // another session's probe arrived
    std::atomic<bool> m_twice{false};   // one of its probes came back more often than the port returns it
    std::atomic<int> m_copies{1};       // copies the port itself returns of what it is sent
    std::function<void()> m_onLoop;

    // The echo watch, between the senders, the input thread and its own thread. What was sent in
    // the last second is kept, oldest first, with the number of probes sent before it. A
    // received message equal to one of those still awaited may be its echo: it is held, and the
    // later messages of its control behind it, until the first probe sent after the one it
    // equals is judged; a later position of its control (a fader) supersedes it. Back (a path
    // returns in order, so the echo came first): what was held as an echo is set aside. Not back
    // within its time: the path returned nothing, and what was held passes. That time is the
    // probe's full wait, or a shorter one once a probe has been judged not back and none came
    // back since. A message sent is awaited no more once a probe after it is judged, or once one
    // after it was echoed.
    // A port returns what it is sent when its probe loops again on fresh ports (kept), or when a
    // run of received messages each equals the oldest message still awaited, none judged no echo
    // meanwhile (a thru returns all it is sent in order, perhaps without system exclusive; a
    // hand's press and release equal to a lamp switched on and off make two): from then on what equals the oldest message awaited is set aside at once, until a
    // message sent is not back within the second. One back well within half the shortest time the
    // port's echoes take (learnt from probes, and from runs by the latest copy sent) is a hand's,
    // the echo on its way, or a copy by a faster path (a loop made since): it is held until the
    // first probe sent after it is back, and set aside if that probe came back as soon. One equal to a message set aside
    // just before, equalling nothing awaited, is the echo of what a hand's message was taken for.
    // What the map does not decode (a ring's echo) counts in a run, and passes as it comes: the user
    // acts on none of it.
    struct Sent {
        std::vector<uint8_t> bytes;
        std::chrono::steady_clock::time_point at;
        uint32_t probes = 0; // sent before it; the probe of that number is the first after it
        bool done = false;   // returned, or no longer awaited
    };
    struct Held {
        std::vector<uint8_t> bytes;
        int64_t probe = -1; // the probe that judges it; -1: it is no echo
        uint32_t control = 0; // function and channel as decoded
        bool position = false; // a later value of the control supersedes it
        bool early = false;    // equal to one sent, too soon to be the port's echo
        bool twin = false;     // equal to an echo set aside in its time: judged by that one's probe
    };
    // An echo set aside: a message equal to it may follow, the echo itself where a hand's was
    // taken for it, or a copy by another path.
    struct SetAside {
        std::vector<uint8_t> bytes;
        std::chrono::steady_clock::time_point at;
        uint32_t probe = 0;  // the first probe sent after the message it echoed
        bool onTime = false; // back in the echo's time, the last copy the port returns of it
    };
    // Resets the watch to `from` (or to nothing).
    void resetWatch(const Watched* from);
    // Probe `probe` came back, or `wait` has passed since it was sent.
    bool judged(uint32_t probe, std::chrono::steady_clock::time_point now,
                std::chrono::steady_clock::duration wait) const;
    // How long a probe may take to come back before what it judges passes (see above).
    std::chrono::steady_clock::duration heldWait(std::chrono::steady_clock::time_point now) const;
    // Drops what left the second; a message of a port returning everything that did not come back
    // in it ends the run.
    void forgetSent(std::chrono::steady_clock::time_point now);
    std::mutex m_deliverMutex; // taken before m_echoMutex: one thread hands messages over at a time
    std::mutex m_echoMutex;
    std::condition_variable m_judgeWake;
    std::deque<Sent> m_sent;
    std::deque<Held> m_holding;
    uint32_t m_token = 0;                                                   // this session's, in its probes
    uint32_t m_probes = 0;                                                  // sent so far
    int64_t m_returned = -1;                                                // the last probe back
    std::map<uint32_t, std::chrono::steady_clock::time_point> m_probeTimes; // recent probes, when sent
    int64_t m_judgedClean = -1; // the last probe judged clean by the scanner
    unsigned m_echoRun = 0;     // received in a row, each the oldest message awaited
    bool m_echoing = false;     // the run showed a port returning what it is sent
    // The shortest time a probe or the run's messages took to come back; negative: not known.
    std::chrono::steady_clock::duration m_echoAge{-1};
    std::chrono::steady_clock::duration m_runAge{-1};
    std::chrono::steady_clock::duration m_echoSpan{}; // the longest an echo was seen to take
    int64_t m_returnedEarly = -1; // the last probe back well within that shortest time
    // Set aside at once, when: a hand's message taken for the echo leaves the echo itself to come.
    std::deque<SetAside> m_setAside;
    std::map<uint32_t, int> m_probesBack; // times each recent probe came back to this session
    std::map<uint32_t, std::chrono::steady_clock::time_point> m_probeBackAt; // when it came back first
    uint32_t m_firstProbe = 0;            // the first this session sent
    int64_t m_judgedOnce = -1;            // the last probe judged back once at most
    bool m_stopping = false;
    std::thread m_judge;

    boost::shared_ptr<MidiControlSurfaceUser> m_user;
};

// The scanner, living on the MIDI thread: at most one user; every scan drops sessions whose
// ports or user are gone (or whose send failed) and opens one session for a waiting user.
class Midi : public QObject {
    Q_OBJECT
public:
    Midi();
    ~Midi() override;

    // Deletes every session (each closes) and forgets the users.
    void closeAll();
    size_t sessionCount() const { return m_sessions.size(); }
    // From another thread: an open or close that the next scan takes.
    void post(bool open, boost::shared_ptr<MidiControlSurfaceUser> user);

public slots:
    void open(boost::shared_ptr<MidiControlSurfaceUser> user);
    void close(boost::shared_ptr<MidiControlSurfaceUser> user);
    void scanForDevices();
    void takeRequests();

private:
    // What the waiting user was told last.
    enum class Told { Nothing, Bound, ServiceMissing, ServiceLost, SurfaceLost, Looped };

    // Logs a change of the service's state as the last open found it.
    void reportService(const MidiSession& session, bool opened);
    // Tells the user `told` unless that is what it heard last (a loop found is told each time).
    void tell(const boost::shared_ptr<MidiControlSurfaceUser>& user, Told told, const std::string& port = {});

    std::mutex m_requestMutex; // the requests below
    std::vector<std::pair<bool, boost::shared_ptr<MidiControlSurfaceUser>>> m_requests;
    std::set<boost::shared_ptr<MidiControlSurfaceUser>, boost::owner_less<boost::shared_ptr<MidiControlSurfaceUser>>>
        m_users;
    boost::ptr_vector<MidiSession> m_sessions;
    MidiSession::LoopedPorts m_loopedPorts;  // let go once for a loop, while they stay listed
    MidiSession::LoopedPorts m_echoingPorts; // returning what they are sent, while they stay listed
    MidiSession::LoopedPorts m_doubledPorts; // of those, returning it twice
    std::string m_reportedServiceError; // what was logged last; empty while the service opens
    bool m_reportedNoSurface = false;   // logged: the service is back, no surface is there
    unsigned m_unjudgedScans = 0;       // scans in a row whose ports could not be told apart
    // The user the three below are about; another one starts afresh.
    boost::weak_ptr<MidiControlSurfaceUser> m_toldUser;
    Told m_told = Told::Nothing;
    bool m_served = false; // a scan for the user reached the service
    bool m_bound = false;  // a surface was bound to the user
};

class MidiController : public QObject {
    Q_OBJECT
public:
    // Starts the MIDI thread; the first scan runs a second later.
    explicit MidiController(QObject* parent = nullptr);
    ~MidiController() override;

    // Handed to the scanner; the next scan on the MIDI thread takes it.
    void open(boost::shared_ptr<MidiControlSurfaceUser> user);
    void close(boost::shared_ptr<MidiControlSurfaceUser> user);

    QThread* midiThread() { return &m_thread; }

private:
    QTimer m_timer;
    QThread m_thread;
    Midi m_midi;
};
