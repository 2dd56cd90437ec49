/*
 * Simulates a MIDI service in memory: one State, shared by the back-end and the inputs and outputs
 * it creates, holds the devices, the open ports and the failures to act out. A message sent by an
 * output is recorded on its device and may also be queued as an echo or for a loop. A background
 * thread hands queued messages to the inputs' callbacks, while deliver() does so on the caller's
 * thread. Where both are needed, a slot's callbackMutex is taken before State::mutex. Callbacks
 * and hooks run without State::mutex, since they may call back in.
 */
#include "VynMidiFake.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <thread>
#include <vector>

namespace vynmidi {

// The receiving half of an open input, shared so a delivery never outlives it.
struct FakeSlot {
    std::mutex callbackMutex; // held while the callback runs; cancelling waits for it
    ReceiveCallback callback = nullptr;
    void* userData = nullptr;
    int64_t device = -1;
    int64_t own = -1; // the input's own port while open
};

// An entry of the listing: a plugged device, or a port of the program's own made by registerOwn.
struct FakeDevice {
    std::string name;
    bool source = true;
    bool destination = true;
    // Taken from State::nextId and not reused, so a name unplugged and plugged again is a new
    // device: 100 the first time, 101 the second if nothing registered in between.
    int64_t id = 0;
    std::vector<std::vector<uint8_t>> sent;
    bool failSends = false;
    // Run by sendMessage before it judges the device, so a hook can unplug it or make that very
    // send fail.
    std::function<void()> sendHook;
    std::function<void()> openHook;
    std::vector<std::string> aliases;
    bool echo = false;
    bool echoSystemExclusive = true;
    std::chrono::milliseconds echoDelay{0};
    int echoCopies = 1;
    // Counted per copy: with echoCopies at 2, one message adds 2. Probes are left out.
    int echoed = 0;
    int probes = 0;
};

// The helpers do not lock: their caller holds the mutex, which is not recursive. Pointers from
// byId, byName and listed hold only until the devices vector changes.
struct FakeBackend::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<FakeDevice> devices; // listing order
    std::vector<std::shared_ptr<FakeSlot>> inputs; // open ones
    // Keyed by device id, so a count stays with the device that was opened even after it is
    // unplugged.
    std::map<int64_t, int> openOutputs;
    int64_t nextId = 100;
    bool failCreate = false;
    std::string failReason = "MIDI service unavailable";
    bool serviceDown = false;
    bool aliasesUnreadable = false;
    int serviceEpoch = 0;     // one more at every stop of the service
    std::map<int, int> alive; // objects per epoch
    int createdBesideLost = 0;
    int createCalls = 0;
    // Messages on their way back from echoing devices (to the inputs open on the device) or
    // through a loop (to the input whose own port is `toOwn`), and the thread returning them.
    struct Echo {
        int64_t device = -1;
        int64_t toOwn = -1;
        std::vector<uint8_t> message;
        std::chrono::steady_clock::time_point due;
    };
    // In the order sent, which need not be the order due, as devices differ in delay.
    std::deque<Echo> echoes;
    int delivering = 0; // echoes taken from the queue, not yet handed over
    std::thread echoThread;
    bool stopping = false;
    // A connection another program made from the program's own output port to its own input
    // port; it goes with either.
    int64_t loopFrom = -1, loopTo = -1;
    int loops = 0; // messages gone round it

    void startEchoes();

    void creating()
    {
        // Counted before the checks, so refused attempts are included.
        ++createCalls;
        changed.notify_all();
        // A set failure comes before a stopped service, so its reason is the one reported.
        if (failCreate)
            throw VynMidiError(failReason);
        if (serviceDown)
            throw VynMidiError("MIDI service unavailable");
        // Adds one for each earlier epoch with living objects, not one per object: with two left
        // from epoch 0 and one from epoch 1, a creation in epoch 2 adds 2.
        for (const auto& e : alive)
            if (e.first != serviceEpoch && e.second > 0)
                ++createdBesideLost;
    }

    FakeDevice* byId(int64_t id)
    {
        for (FakeDevice& d : devices)
            if (d.id == id)
                return &d;
        return nullptr;
    }
    // The port an open input or output of the program registers, listed first as a freed slot
    // of the service is taken again; its identity.
    int64_t registerOwn(const std::string& name, bool source)
    {
        FakeDevice d;
        d.name = name;
        // An open output shows up as a source and an open input as a destination, as other
        // programs would see them.
        d.source = source;
        d.destination = !source;
        d.id = nextId++;
        // In front, so the other ports shift: the source at index 0 moves to index 1 once an
        // output is open. Inserting also moves the vector's elements, so earlier FakeDevice
        // pointers go stale.
        devices.insert(devices.begin(), std::move(d));
        return devices.front().id;
    }
    void unregisterOwn(int64_t& id)
    {
        if (id < 0)
            return;
        // Both ends are cleared together, so loopFrom alone tells whether a loop stands.
        if (id == loopFrom || id == loopTo)
            loopFrom = loopTo = -1;
        devices.erase(std::remove_if(devices.begin(), devices.end(), [&](const FakeDevice& d) { return d.id == id; }),
                      devices.end());
        // Reset only after the erase, whose lambda reads id by reference; a second call then
        // returns at once.
        id = -1;
    }
    FakeDevice* byName(const std::string& n)
    {
        // The first in listing order wins when names repeat, so an own port hides a plugged device
        // of the same name.
        for (FakeDevice& d : devices)
            if (d.name == n)
                return &d;
        return nullptr;
    }
    // The devices a direction lists.
    std::vector<FakeDevice*> listed(bool sources)
    {
        std::vector<FakeDevice*> out;
        // A device that is both source and destination is in both lists, at indexes that may
        // differ.
        for (FakeDevice& d : devices)
            if (sources ? d.source : d.destination)
                out.push_back(&d);
        return out;
    }
};

namespace {

// What inputs and outputs share: the listing of one direction, and the epoch that ties the object
// to a run of the service. The derived destructor closes the port first; this one then takes the
// object off its epoch's count.
template <class Base>
class FakePorts : public Base {
public:
    FakePorts(std::shared_ptr<FakeBackend::State> s, bool sources, std::string client)
        : s(std::move(s)), sources(sources), client(std::move(client))
    {
        // The parameter s hides the member and has been moved from, hence this->s.
        std::lock_guard<std::mutex> l(this->s->mutex);
        epoch = this->s->serviceEpoch;
        ++this->s->alive[epoch];
    }
    ~FakePorts() override
    {
        std::lock_guard<std::mutex> l(s->mutex);
        --s->alive[epoch];
    }
    bool serviceLost() override
    {
        std::lock_guard<std::mutex> l(s->mutex);
        // Stays true after startService(), which leaves the epoch alone: an object made in epoch 0
        // is lost for good once stopService() has raised it to 1.
        return epoch != s->serviceEpoch;
    }
    unsigned portCount() override
    {
        std::lock_guard<std::mutex> l(s->mutex);
        return unsigned(s->listed(sources).size());
    }
    std::string portName(unsigned index) override
    {
        std::lock_guard<std::mutex> l(s->mutex);
        // Built anew on each call, so an index may mean another port once one has been opened,
        // closed or unplugged. Past the end the name is empty and portId gives -1.
        const auto list = s->listed(sources);
        return index < list.size() ? list[index]->name : std::string();
    }
    int64_t portId(unsigned index) override
    {
        std::lock_guard<std::mutex> l(s->mutex);
        const auto list = s->listed(sources);
        return index < list.size() ? list[index]->id : -1;
    }

    std::vector<std::string> portAliases(unsigned index) override
    {
        std::lock_guard<std::mutex> l(s->mutex);
        if (s->aliasesUnreadable)
            throw VynMidiError("the JACK server cannot be reached");
        const auto list = s->listed(sources);
        return index < list.size() ? list[index]->aliases : std::vector<std::string>();
    }

    int64_t opened = -1; // the device's id while open

protected:
    // Call with the mutex held; the index is read against the listing of this moment.
    int64_t find(unsigned index)
    {
        const auto list = s->listed(sources);
        if (index >= list.size())
            throw VynMidiError("no such port");
        return list[index]->id;
    }
    std::shared_ptr<FakeBackend::State> s;
    bool sources;
    const std::string client;
    int64_t own = -1; // the port this object registered while open
    int epoch = 0;
};

} // namespace

namespace {

class FakeInput : public FakePorts<Input> {
public:
    FakeInput(std::shared_ptr<FakeBackend::State> s, std::string client) : FakePorts(std::move(s), true, std::move(client)) {}
    // Closed here because the base destructor can no longer reach this override.
    ~FakeInput() override { FakeInput::closePort(); }
    void openPort(unsigned index, const std::string& portName) override
    {
        // Before the locks, as it takes both itself. It removes only this input's own port, a
        // destination, so index still means the same source.
        closePort();
        std::function<void()> hook;
        {
            std::lock_guard<std::mutex> cb(slot->callbackMutex); // before the back-end's, as a callback that sends
            std::lock_guard<std::mutex> l(s->mutex);
            // A bad index throws here with nothing registered yet, which leaves the input closed.
            opened = find(index);
            slot->device = opened;
            s->inputs.push_back(slot);
            // Copied before registerOwn, whose insertion would invalidate the pointer.
            hook = s->byId(opened)->openHook;
            own = s->registerOwn(client + ":" + portName, false);
            slot->own = own;
            s->changed.notify_all();
        }
        // Both locks are released by now, so the hook may unplug devices or close this port.
        if (hook)
            hook();
    }
    // Keeps the callback, as RtMidi does: one set before opening serves the port opened.
    void closePort() override
    {
        // Must not be reached from this input's own callback: the delivering thread already holds
        // this mutex, which is not recursive.
        std::lock_guard<std::mutex> cb(slot->callbackMutex); // waits for a callback in progress
        std::lock_guard<std::mutex> l(s->mutex);
        s->inputs.erase(std::remove(s->inputs.begin(), s->inputs.end(), slot), s->inputs.end());
        // A delivery that copied the slot list before the erase still holds this slot; the reset
        // ids make it pass the slot over.
        slot->device = -1;
        slot->own = -1;
        opened = -1;
        s->unregisterOwn(own);
        s->changed.notify_all();
    }
    void setCallback(ReceiveCallback cb, void* user) override
    {
        // Both are set under one lock, so a delivery cannot pair the new callback with the old
        // user data.
        std::lock_guard<std::mutex> l(slot->callbackMutex);
        slot->callback = cb;
        slot->userData = user;
    }
    void cancelCallback() override
    {
        std::lock_guard<std::mutex> l(slot->callbackMutex); // waits for a callback in progress
        slot->callback = nullptr;
    }
    // Nothing is filtered here; messages reach the callback whatever their type.
    void ignoreTypes(bool, bool, bool) override {}

private:
    std::shared_ptr<FakeSlot> slot = std::make_shared<FakeSlot>();
};

} // namespace

namespace {

class FakeOutput : public FakePorts<Output> {
public:
    FakeOutput(std::shared_ptr<FakeBackend::State> s, std::string client) : FakePorts(std::move(s), false, std::move(client)) {}
    ~FakeOutput() override { FakeOutput::closePort(); }
    void openPort(unsigned index, const std::string& portName) override
    {
        closePort();
        std::lock_guard<std::mutex> l(s->mutex);
        // Throws on a bad index before the count goes up, so a later closePort() has nothing to
        // take back.
        opened = find(index);
        ++s->openOutputs[opened];
        own = s->registerOwn(client + ":" + portName, true);
        s->changed.notify_all();
    }
    void closePort() override
    {
        std::lock_guard<std::mutex> l(s->mutex);
        // Skipped when already closed, so closing twice lowers the count once.
        if (opened >= 0)
            --s->openOutputs[opened];
        opened = -1;
        s->unregisterOwn(own);
        s->changed.notify_all();
    }
    void sendMessage(const std::vector<uint8_t>& message) override
    {
        std::function<void()> hook;
        {
            // Only the hook is taken out from under this lock; the device is looked up again
            // below, as the hook may have unplugged it or changed its settings.
            std::lock_guard<std::mutex> l(s->mutex);
            if (FakeDevice* d = s->byId(opened))
                hook = d->sendHook;
        }
        if (hook)
            hook();
        std::lock_guard<std::mutex> l(s->mutex);
        FakeDevice* d = s->byId(opened);
        // A closed output ends here too, as its id of -1 matches no device. A refused message is
        // neither recorded nor returned.
        if (!d || d->failSends)
            throw VynMidiError("MIDI destination is gone");
        if (isLoopProbe(message))
            ++d->probes;
        else
            d->sent.push_back(message);
        // One time for the whole send, so copies share their due time and come back in queue
        // order.
        const auto now = std::chrono::steady_clock::now();
        // 0xF0 starts a system exclusive message: with echoSystemExclusive off it is recorded but
        // not returned. The test for an empty message has to precede message[0].
        if (d->echo && (d->echoSystemExclusive || message.empty() || message[0] != 0xF0))
            for (int copy = 0; copy < d->echoCopies; ++copy)
                s->echoes.push_back({d->id, -1, message, now + d->echoDelay});
        // Independent of the device's echo: one send can go both ways, and the loop adds no delay.
        if (own >= 0 && own == s->loopFrom)
            s->echoes.push_back({-1, s->loopTo, message, now});
        s->changed.notify_all();
    }
};

} // namespace

FakeBackend::FakeBackend() : m(std::make_shared<State>()) {}
FakeBackend::~FakeBackend()
{
    {
        // Set under the mutex, so the echo thread cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard<std::mutex> l(m->mutex);
        m->stopping = true;
        m->changed.notify_all();
    }
    // Joined without the lock, which the thread needs to see the flag. Messages still queued are
    // dropped.
    if (m->echoThread.joinable())
        m->echoThread.join();
}

std::unique_ptr<Input> FakeBackend::createInput(const std::string& clientName, unsigned)
{
    {
        // This lock ends before the object is built, since the FakePorts constructor takes the
        // same mutex.
        std::lock_guard<std::mutex> l(m->mutex);
        m->creating();
    }
    return std::unique_ptr<Input>(new FakeInput(m, clientName));
}

std::unique_ptr<Output> FakeBackend::createOutput(const std::string& clientName)
{
    {
        std::lock_guard<std::mutex> l(m->mutex);
        m->creating();
    }
    return std::make_unique<FakeOutput>(m, clientName);
}

void FakeBackend::plug(const std::string& name, bool source, bool destination)
{
    std::lock_guard<std::mutex> l(m->mutex);
    FakeDevice d;
    d.name = name;
    d.source = source;
    d.destination = destination;
    d.id = m->nextId++;
    // At the end, so the indexes already listed keep their meaning.
    m->devices.push_back(std::move(d));
    m->changed.notify_all();
}

void FakeBackend::unplug(const std::string& name)
{
    std::lock_guard<std::mutex> l(m->mutex);
    // Objects open on the device keep its old id, so their sends throw even after the same name is
    // plugged in again.
    m->devices.erase(std::remove_if(m->devices.begin(), m->devices.end(),
                                    [&](const FakeDevice& d) { return d.name == name; }),
                     m->devices.end());
    m->changed.notify_all();
}

namespace {

// Runs the callbacks of the inputs open on device `id`, without the back-end's lock: a callback
// may send, which takes it.
// To the inputs open on device `id`, or (`id` -1) to the one whose own port is `toOwn`.
bool deliverTo(FakeBackend::State& state, int64_t id, const std::vector<uint8_t>& message, int64_t toOwn = -1)
{
    std::vector<std::shared_ptr<FakeSlot>> targets;
    {
        std::lock_guard<std::mutex> l(state.mutex);
        targets = state.inputs;
    }
    bool any = false;
    for (const auto& slot : targets) {
        std::lock_guard<std::mutex> cb(slot->callbackMutex);
        // Checked under the slot's mutex, because the input may have been closed, reopened on
        // another device or cancelled since the list was copied.
        if ((id >= 0 ? slot->device != id : slot->own != toOwn) || !slot->callback)
            continue;
        // A fresh copy per input, so one callback cannot alter what the next receives.
        std::vector<uint8_t> copy = message;
        slot->callback(0.0, &copy, slot->userData);
        any = true;
    }
    return any;
}

} // namespace

bool FakeBackend::deliver(const std::string& name, const std::vector<uint8_t>& message)
{
    int64_t id = -1;
    {
        std::lock_guard<std::mutex> l(m->mutex);
        FakeDevice* d = m->byName(name);
        if (!d)
            return false;
        // Only the id leaves the lock; a pointer to the device could go stale before the delivery.
        id = d->id;
    }
    return deliverTo(*m, id, message);
}

void FakeBackend::setAliases(const std::string& name, const std::vector<std::string>& aliases)
{
    std::lock_guard<std::mutex> l(m->mutex);
    if (FakeDevice* d = m->byName(name))
        d->aliases = aliases;
}

void FakeBackend::setAliasesUnreadable(bool unreadable)
{
    std::lock_guard<std::mutex> l(m->mutex);
    m->aliasesUnreadable = unreadable;
}

// Call with the mutex held, so that two threads cannot be started. The thread uses State through a
// bare this, which holds because the back-end joins it before letting State go.
void FakeBackend::State::startEchoes()
{
    if (echoThread.joinable())
        return;
    echoThread = std::thread([this] {
        std::unique_lock<std::mutex> l(mutex);
        for (;;) {
            changed.wait(l, [&] { return stopping || !echoes.empty(); });
            if (stopping)
                return;
            // The first due; each path keeps its order (one delay each), a faster one overtakes.
            const auto first = std::min_element(echoes.begin(), echoes.end(),
                                                [](const Echo& a, const Echo& b) { return a.due < b.due; });
            if (std::chrono::steady_clock::now() < first->due) {
                // A notification ends the wait early, as a message queued meanwhile may be due
                // sooner: with one due in 50 ms and a new one in 10 ms, the next round picks the
                // new one.
                changed.wait_until(l, first->due);
                continue;
            }
            Echo next = std::move(*first);
            echoes.erase(first);
            ++delivering;
            if (next.device >= 0) {
                FakeDevice* d = byId(next.device);
                if (!d || !d->echo)
                    continue;
                if (!isLoopProbe(next.message))
                    ++d->echoed;
            } else {
                if (next.toOwn != loopTo)
                    continue; // the loop is gone
                ++loops;
            }
            l.unlock();
            deliverTo(*this, next.device, next.message, next.toOwn);
            l.lock();
            --delivering;
            changed.notify_all();
        }
    });
}

void FakeBackend::setEcho(const std::string& name, bool echo, int delayMs, bool systemExclusive, int copies)
{
    std::lock_guard<std::mutex> l(m->mutex);
    if (FakeDevice* d = m->byName(name)) {
        d->echo = echo;
        d->echoSystemExclusive = systemExclusive;
        // Applies to later sends; a message already queued keeps the due time it was given.
        d->echoDelay = std::chrono::milliseconds(delayMs);
        d->echoCopies = copies;
    }
    if (echo)
        m->startEchoes();
}

bool FakeBackend::connectOwnLoop(const std::string& output, const std::string& input)
{
    std::lock_guard<std::mutex> l(m->mutex);
    // Own ports are listed as client:port, such as Vyn:Out for client Vyn and port Out, and only
    // while open.
    FakeDevice* from = m->byName(output);
    FakeDevice* to = m->byName(input);
    if (!from || !to || !from->source || !to->destination)
        return false;
    // There is one loop at a time; another call replaces it.
    m->loopFrom = from->id;
    m->loopTo = to->id;
    m->startEchoes();
    return true;
}

bool FakeBackend::ownLoopConnected() const
{
    std::lock_guard<std::mutex> l(m->mutex);
    return m->loopFrom >= 0;
}

int FakeBackend::loopedRound() const
{
    std::lock_guard<std::mutex> l(m->mutex);
    return m->loops;
}

int FakeBackend::echoed(const std::string& name) const
{
    std::lock_guard<std::mutex> l(m->mutex);
    FakeDevice* d = m->byName(name);
    return d ? d->echoed : 0;
}

int FakeBackend::probes(const std::string& name) const
{
    std::lock_guard<std::mutex> l(m->mutex);
    FakeDevice* d = m->byName(name);
    return d ? d->probes : 0;
}

std::vector<std::vector<uint8_t>> FakeBackend::sent(const std::string& name) const
{
    std::lock_guard<std::mutex> l(m->mutex);
    FakeDevice* d = m->byName(name);
    // A copy, so the caller can read it while other threads send; an unknown name gives an empty
    // list too.
    return d ? d->sent : std::vector<std::vector<uint8_t>>();
}

void FakeBackend::clearSent(const std::string& name)
{
    std::lock_guard<std::mutex> l(m->mutex);
    // The probe and echo counts stay as they are.
    if (FakeDevice* d = m->byName(name))
        d->sent.clear();
}

void FakeBackend::failSends(const std::string& name, bool fail)
{
    std::lock_guard<std::mutex> l(m->mutex);
    if (FakeDevice* d = m->byName(name))
        d->failSends = fail;
}

void FakeBackend::setSendHook(const std::string& name, std::function<void()> hook)
{
    std::lock_guard<std::mutex> l(m->mutex);
    if (FakeDevice* d = m->byName(name))
        d->sendHook = std::move(hook);
}

void FakeBackend::setOpenHook(const std::string& name, std::function<void()> hook)
{
    std::lock_guard<std::mutex> l(m->mutex);
    // Run for inputs only; FakeOutput::openPort does not look at it.
    if (FakeDevice* d = m->byName(name))
        d->openHook = std::move(hook);
}

void FakeBackend::failCreate(bool fail, const std::string& reason)
{
    std::lock_guard<std::mutex> l(m->mutex);
    m->failCreate = fail;
    m->failReason = reason;
}

void FakeBackend::stopService()
{
    std::lock_guard<std::mutex> l(m->mutex);
    m->serviceDown = true;
    // Makes serviceLost() true for the objects alive now. Devices and open ports stay as they are;
    // only new objects are refused.
    ++m->serviceEpoch;
    m->changed.notify_all();
}

void FakeBackend::startService()
{
    std::lock_guard<std::mutex> l(m->mutex);
    m->serviceDown = false;
    m->changed.notify_all();
}

int FakeBackend::createdBesideLost() const
{
    std::lock_guard<std::mutex> l(m->mutex);
    return m->createdBesideLost;
}

int FakeBackend::createCalls() const
{
    std::lock_guard<std::mutex> l(m->mutex);
    return m->createCalls;
}

int FakeBackend::openInputs(const std::string& name) const
{
    std::lock_guard<std::mutex> l(m->mutex);
    FakeDevice* d = m->byName(name);
    if (!d)
        return 0;
    // Matched by id, so inputs still open on an unplugged device of the same name are not counted.
    return int(std::count_if(m->inputs.begin(), m->inputs.end(),
                             [&](const std::shared_ptr<FakeSlot>& in) { return in->device == d->id; }));
}

int FakeBackend::openOutputs(const std::string& name) const
{
    std::lock_guard<std::mutex> l(m->mutex);
    FakeDevice* d = m->byName(name);
    if (!d)
        return 0;
    // Uses find, as operator[] would add an entry for a device never opened.
    const auto it = m->openOutputs.find(d->id);
    return it == m->openOutputs.end() ? 0 : it->second;
}

// Call without the mutex held. The predicate is tried at least once, even with ms at 0.
bool FakeBackend::waitUntil(const std::function<bool()>& pred, int ms) const
{
    // Polls in short slices as well: the predicate may watch more than this back-end.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        {
            // What the devices return comes back in its time, however slow the machine: what is
            // due is handed over before the predicate looks (a while at most, as a loop never ends).
            std::unique_lock<std::mutex> l(m->mutex);
            const auto now = std::chrono::steady_clock::now();
            m->changed.wait_until(l, std::min(deadline, now + std::chrono::milliseconds(500)), [&] {
                const auto at = std::chrono::steady_clock::now();
                return m->delivering == 0 &&
                       std::none_of(m->echoes.begin(), m->echoes.end(), [&](const State::Echo& e) { return e.due <= at; });
            });
        }
        // Called with the lock released, since a predicate may ask the back-end itself through
        // sent() or openInputs(), which take the mutex.
        if (pred())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::unique_lock<std::mutex> l(m->mutex);
        m->changed.wait_for(l, std::chrono::milliseconds(10));
    }
}

} // namespace vynmidi
