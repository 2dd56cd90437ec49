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
// through client as ALSA, a bridge or a JACK alias names it) is never opened either. Where a
// port returns what the session sends anyway (a device's soft thru, a connection another
// program made), the session sees its own messages come back, stops passing and sending at
// once, and the next scan lets the port go and does not bind it again while it stays listed.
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
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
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
    // The map decodes the message (a surface could have sent it).
    bool decodes(const std::vector<uint8_t>& message);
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
    // On the MIDI thread: the bound port returned what the program sent to it; the scan let it
    // go and binds it no more while it stays. `portName` is the input port's name.
    void midiLoopFound(QString portName);

protected:
    std::recursive_mutex m_userMutex; // the map and the session pointer
    MidiMap* m_map = nullptr;
    MidiSession* m_session = nullptr; // not owned
};

Q_DECLARE_METATYPE(boost::shared_ptr<MidiControlSurfaceUser>)

class MidiSession {
public:
    // Input ports let go because they returned what the program sent: identity -> name.
    using LoopedPorts = std::map<int64_t, std::string>;

    explicit MidiSession(boost::shared_ptr<MidiControlSurfaceUser> user);
    ~MidiSession();
    MidiSession(const MidiSession&) = delete;
    MidiSession& operator=(const MidiSession&) = delete;

    // Opens the input of surface port `portIndex` (-1: the first), counting only the ports of
    // other clients (never a through port or the program's own), and the output of the same
    // client when it has one. False, and closed, when no input could be opened, or when the
    // port list changed while it opened (the next scan looks again).
    // Ports in `looped` are passed over; those no longer listed are taken out of it.
    bool open(int portIndex = -1, LoopedPorts* looped = nullptr);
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
    // The input returned what the session sent: nothing passes or is sent any more.
    bool looped() const { return m_looped.load(); }
    int64_t inputId() const { return m_inId; }
    const std::string& inputName() const { return m_inName; }
    // Why the MIDI service could not be reached at the last open (the back-end made no input or
    // output, or could not list their ports); empty when it could.
    const std::string& serviceError() const { return m_serviceError; }
    // The last open listed a surface's input port (opened or not).
    bool surfaceFound() const { return m_surfaceFound; }
    const boost::shared_ptr<MidiControlSurfaceUser>& user() const { return m_user; }

    // The index of surface port `surfaceIndex` (0: the first) among the ports that are no through
    // port and none of the program's own; -1 for none.
    static int surfacePort(vynmidi::PortList& ports, unsigned surfaceIndex = 0, const LoopedPorts* looped = nullptr);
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
    // Hands the user what was kept for it, then lets messages through as they come.
    void passHeld();
    // What a received message tells of a loop (see the echo watch below).
    enum class Echo { None, Probe, Loop };
    void noteSent(const std::vector<uint8_t>& message);
    Echo noteReceived(const std::vector<uint8_t>& message, std::vector<uint8_t>& probe);

    std::unique_ptr<vynmidi::Input> m_in;
    std::unique_ptr<vynmidi::Output> m_out;
    int64_t m_inId = -1;
    int64_t m_outId = -1;
    std::atomic<bool> m_failed{false};
    std::string m_serviceError;
    bool m_surfaceFound = false;
    bool m_announced = false; // the user was told of the opening
    std::mutex m_heldMutex;   // the two below, between the input thread and the opening one
    bool m_passing = false;   // messages go straight to the user
    std::deque<std::vector<uint8_t>> m_held; // received before the user was told, at most 100
    std::string m_inName;
    std::atomic<bool> m_looped{false};

    // The echo watch, between the senders and the input thread: what was sent in the last second,
    // and the echoes (received messages equal to one of those) of the current one-second window.
    // An echo of a message no surface sends (one the map does not decode: a V-Pot ring, the
    // display) among several echoes is a loop; so are many echoes when none such has been sent.
    // Echoes of decodable messages alone (a fader that a hand holds where the switcher last put
    // it) are checked by sending the last undecodable message again (it repeats the surface's
    // state): a loop returns it.
    struct Sent {
        std::vector<uint8_t> bytes;
        std::chrono::steady_clock::time_point at;
        bool undecodable = false;
        bool echoed = false;
    };
    std::mutex m_echoMutex;
    std::deque<Sent> m_sent;
    std::vector<uint8_t> m_probe; // the last undecodable message sent
    std::chrono::steady_clock::time_point m_windowStart;
    int m_echoes = 0;
    int m_undecodableEchoes = 0;
    bool m_probed = false;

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
    MidiSession::LoopedPorts m_loopedPorts; // let go, while they stay listed
    std::string m_reportedServiceError; // what was logged last; empty while the service opens
    bool m_reportedNoSurface = false;   // logged: the service is back, no surface is there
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
