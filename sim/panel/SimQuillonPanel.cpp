/*
 * Simulates a control panel library inside the process: the exported functions hand out
 * information and listener objects for the client and a control object that plays the hardware,
 * all working on one shared State. Requests and simulated events change that state under its mutex
 * and queue notifications, which the Notifier runs in order on its own thread. Client callbacks
 * are called there with neither mutex held, so they may call back in. Whatever a queued
 * notification points to is kept alive by a reference taken beforehand. drain waits until the
 * queue has been worked off.
 */
#include "SimQuillonPanel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Keeps the entry points visible to a lookup by name even when the library is built with hidden
// symbols as the default.
#define SIM_EXPORT __attribute__((visibility("default")))

namespace {

constexpr HRESULT kFail = HRESULT(0x80000001L);

// The count starts at 1, and that first reference belongs to whoever called new. The destructor is
// protected so that the object ends through Release and not through a plain delete from outside.
template <class I>
class RefCounted : public I {
public:
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++m_refs); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The result is kept in a local because the object may be gone once the count has dropped;
        // m_refs must not be read again after this line.
        const long left = --m_refs;
        if (left == 0)
            delete this;
        return ULONG(left);
    }

protected:
    virtual ~RefCounted() = default;
    std::atomic<long> m_refs{1};
};

// Runs queued notifications one at a time on its own thread.
class Notifier {
public:
    ~Notifier()
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    void post(std::function<void()> f)
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // The thread starts with the first post. Testing and starting under the mutex keeps two
        // posters from each starting one; the new thread waits for the mutex until the call is
        // queued.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { loop(); });
        m_queue.push_back(std::move(f));
        m_wake.notify_all();
    }
    // Must not be called from inside a notification: m_busy stays set while that call runs, so the
    // wait would never end.
    void drain()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        m_idle.wait(l, [this] { return m_queue.empty() && !m_busy; });
    }

private:
    void loop()
    {
        std::unique_lock<std::mutex> l(m_mutex);
        for (;;) {
            m_wake.wait(l, [this] { return m_quit || !m_queue.empty(); });
            // Quitting takes effect only with an empty queue, so calls posted before it are still
            // run.
            if (m_queue.empty())
                return;
            std::function<void()> f = std::move(m_queue.front());
            m_queue.pop_front();
            // Set before the mutex is let go: the queue may be empty by now, and drain would
            // otherwise return while this last call is still running.
            m_busy = true;
            // The call runs unlocked, so it can post further notifications without a deadlock.
            l.unlock();
            f();
            l.lock();
            m_busy = false;
            m_idle.notify_all();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false, m_quit = false;
    std::thread m_thread;
};

struct State;
State& state();

// Takes one reference per entry, to be given back with releaseAll. The caller holds state().mutex,
// so no entry can be removed and released between being read and being counted; afterwards the
// copy can be walked without the mutex.
template <class I>
std::vector<I*> copyRefs(const std::vector<I*>& v)
{
    for (I* p : v)
        p->AddRef();
    return v;
}
template <class I>
void releaseAll(const std::vector<I*>& v)
{
    for (I* p : v)
        p->Release();
}

class SimPanel;

// The mutex guards the plain fields. faults is atomic and is read without it, and notifier has a
// lock of its own. connected holds no reference: it relies on the one in panels or, during a
// removal, on the one the queued notification carries.
struct State {
    std::mutex mutex;
    int64_t version = 0x01020304;
    std::atomic<uint32_t> faults{0};
    SimQuillonConnectAnswer answer = SimQuillonConnectAnswer::Success;
    std::vector<IQuillonPanelListenerCallback*> listenerCallbacks;
    std::vector<SimPanel*> panels; // known panels (one reference each)
    SimPanel* connected = nullptr; // one of panels
    int connectRequests = 0;
    QuillonPanelId lastRequest;
    Notifier notifier;
};

// One panel seen through three interfaces. Description and Controls are members that pass
// reference counting and queries on to the panel, so holding any of the three keeps the whole
// object alive.
class SimPanel final : public RefCounted<IQuillonPanel> {
public:
    SimPanel(uint32_t model, QuillonPanelId id) : model(model), id(id) {}

    class Description final : public IQuillonPanelDescription {
    public:
        explicit Description(SimPanel* p) : m_p(p) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override { return m_p->QueryInterface(iid, out); }
        ULONG STDMETHODCALLTYPE AddRef() override { return m_p->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return m_p->Release(); }
        HRESULT STDMETHODCALLTYPE GetModel(uint32_t* model) override
        {
            // A fault bit makes the read fail the same way as a null argument, with nothing
            // written.
            if (!model || (state().faults & kSimQuillonModelRead))
                return kFail;
            *model = m_p->model;
            return 0;
        }
        HRESULT STDMETHODCALLTYPE GetId(QuillonPanelId* id) override
        {
            if (!id || (state().faults & kSimQuillonIdRead))
                return kFail;
            *id = m_p->id;
            return 0;
        }

    private:
        SimPanel* m_p;
    };
    class Controls final : public IQuillonPanelControls {
    public:
        explicit Controls(SimPanel* p) : m_p(p) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override { return m_p->QueryInterface(iid, out); }
        ULONG STDMETHODCALLTYPE AddRef() override { return m_p->AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return m_p->Release(); }
        HRESULT STDMETHODCALLTYPE AddCallback(IQuillonPanelControlsCallback* cb) override
        {
            if (!cb)
                return kFail;
            std::lock_guard<std::mutex> l(state().mutex);
            cb->AddRef();
            // There is no check for duplicates: a callback added twice is called twice per event
            // and takes two removals.
            m_p->controlsCallbacks.push_back(cb);
            return 0;
        }
        HRESULT STDMETHODCALLTYPE RemoveCallback(IQuillonPanelControlsCallback* cb) override
        {
            std::lock_guard<std::mutex> l(state().mutex);
            return m_p->removeFrom(m_p->controlsCallbacks, cb);
        }

    private:
        SimPanel* m_p;
    };

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return kFail;
        *out = nullptr;
        // Read once, so one query sees one consistent set of faults. Each bit hides a single
        // interface; a hidden or unknown one leaves *out null and the count unchanged.
        const uint32_t f = state().faults;
        if (QuillonIsEqualIID(iid, IID_IQuillonPanelDescription) && !(f & kSimQuillonDescriptionQuery))
            *out = static_cast<IQuillonPanelDescription*>(&m_description);
        else if (QuillonIsEqualIID(iid, IID_IQuillonPanel) && !(f & kSimQuillonPanelQuery))
            *out = static_cast<IQuillonPanel*>(this);
        else if (QuillonIsEqualIID(iid, IID_IQuillonPanelControls) && !(f & kSimQuillonControlsQuery))
            *out = static_cast<IQuillonPanelControls*>(&m_controls);
        if (!*out)
            return E_NOINTERFACE;
        AddRef();
        return 0;
    }
    HRESULT STDMETHODCALLTYPE AddCallback(IQuillonPanelCallback* cb) override
    {
        if (!cb)
            return kFail;
        std::lock_guard<std::mutex> l(state().mutex);
        cb->AddRef();
        panelCallbacks.push_back(cb);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE RemoveCallback(IQuillonPanelCallback* cb) override
    {
        std::lock_guard<std::mutex> l(state().mutex);
        return removeFrom(panelCallbacks, cb);
    }

    // The caller holds state().mutex. Only the first match goes, along with the reference taken
    // when it was added; a callback that is not in the list gives kFail and loses no reference.
    template <class I>
    HRESULT removeFrom(std::vector<I*>& v, I* cb)
    {
        auto it = std::find(v.begin(), v.end(), cb);
        if (it == v.end())
            return kFail;
        v.erase(it);
        cb->Release();
        return 0;
    }

    const uint32_t model;
    const QuillonPanelId id;
    std::vector<IQuillonPanelCallback*> panelCallbacks;          // under state().mutex
    std::vector<IQuillonPanelControlsCallback*> controlsCallbacks; // under state().mutex

private:
    // Gives back the references of callbacks that were never removed. No lock is needed, as nobody
    // holds the panel any more.
    ~SimPanel() override
    {
        releaseAll(panelCallbacks);
        releaseAll(controlsCallbacks);
    }
    Description m_description{this};
    Controls m_controls{this};
};

State& state()
{
    static State* s = new State; // never destroyed: notifications may still run at exit
    return *s;
}

class SimInformation final : public RefCounted<IQuillonPanelInformation> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return kFail;
        *out = nullptr;
        if (!QuillonIsEqualIID(iid, IID_IQuillonPanelInformation) || (state().faults & kSimQuillonInformationQuery))
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IQuillonPanelInformation*>(this);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE GetIntAttribute(uint32_t attribute, int64_t* value) override
    {
        if (!value || attribute != kQuillonPanelAttributeVersion || (state().faults & kSimQuillonVersionRead))
            return kFail;
        std::lock_guard<std::mutex> l(state().mutex);
        *value = state().version;
        return 0;
    }
};

// Delivers `call` to every registered listener callback, on the framework's thread.
void postToListeners(std::function<void(IQuillonPanelListenerCallback*)> call)
{
    // The list is copied when the notification runs, not when it is posted: a callback registered
    // in between is called too, and one unregistered in between is not.
    state().notifier.post([call] {
        std::vector<IQuillonPanelListenerCallback*> cbs;
        {
            std::lock_guard<std::mutex> l(state().mutex);
            cbs = copyRefs(state().listenerCallbacks);
        }
        for (IQuillonPanelListenerCallback* cb : cbs)
            call(cb);
        releaseAll(cbs);
    });
}

class SimListener final : public RefCounted<IQuillonPanelListener> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        if (!out)
            return kFail;
        *out = nullptr;
        if (!QuillonIsEqualIID(iid, IID_IQuillonPanelListener) || (state().faults & kSimQuillonListenerQuery))
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IQuillonPanelListener*>(this);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE RegisterCallback(IQuillonPanelListenerCallback* cb) override
    {
        if (!cb)
            return kFail;
        std::vector<SimPanel*> known;
        {
            std::lock_guard<std::mutex> l(state().mutex);
            // This reference belongs to the list and is given back by UnregisterCallback or reset.
            cb->AddRef();
            state().listenerCallbacks.push_back(cb);
            known = copyRefs(state().panels);
        }
        // Panels already there are announced to the new callback.
        for (SimPanel* p : known) {
            // Each queued announcement carries its own reference to the callback, next to the
            // panel reference from copyRefs, so both still exist when it runs even if they have
            // been unregistered or removed by then.
            cb->AddRef();
            state().notifier.post([cb, p] {
                cb->PanelArrived(static_cast<IQuillonPanel*>(p));
                cb->Release();
                p->Release();
            });
        }
        return 0;
    }
    HRESULT STDMETHODCALLTYPE ConnectToPanel(QuillonPanelId id, uint32_t) override
    {
        SimPanel* panel = nullptr;
        SimQuillonConnectAnswer answer;
        {
            std::lock_guard<std::mutex> l(state().mutex);
            // Counted and remembered before the lookup, so a request for an unknown id shows up in
            // the control's figures as well.
            ++state().connectRequests;
            state().lastRequest = id;
            for (SimPanel* p : state().panels)
                if (p->id == id)
                    panel = p;
            if (!panel)
                return kFail;
            // Taken under the mutex, so that a removal on another thread cannot free the panel
            // before the notification has run.
            panel->AddRef();
            answer = state().answer;
        }
        // The request is accepted, but no callback ever follows; this lets a client's own timeout
        // be exercised.
        if (answer == SimQuillonConnectAnswer::Silence) {
            panel->Release();
            return 0;
        }
        if (answer == SimQuillonConnectAnswer::Failure) {
            panel->Release();
            postToListeners([](IQuillonPanelListenerCallback* cb) { cb->ConnectionFailed(0x62757379); }); // "busy"
            return 0;
        }
        state().notifier.post([panel] {
            {
                std::lock_guard<std::mutex> l(state().mutex);
                // The panel may have been removed since the request was queued. Only one still in
                // panels may become connected, or the pointer would outlast the references that
                // keep it valid.
                if (std::find(state().panels.begin(), state().panels.end(), panel) != state().panels.end())
                    state().connected = panel;
            }
            std::vector<IQuillonPanelListenerCallback*> cbs;
            {
                std::lock_guard<std::mutex> l(state().mutex);
                cbs = copyRefs(state().listenerCallbacks);
            }
            for (IQuillonPanelListenerCallback* cb : cbs)
                cb->ConnectionSucceeded(static_cast<IQuillonPanel*>(panel));
            releaseAll(cbs);
            panel->Release();
        });
        return 0;
    }
    // A notification that has already copied the list, or an announcement queued by
    // RegisterCallback, can still call cb after this returns; their own references keep it alive
    // until then.
    HRESULT STDMETHODCALLTYPE UnregisterCallback(IQuillonPanelListenerCallback* cb) override
    {
        std::lock_guard<std::mutex> l(state().mutex);
        auto& v = state().listenerCallbacks;
        auto it = std::find(v.begin(), v.end(), cb);
        if (it == v.end())
            return kFail;
        v.erase(it);
        cb->Release();
        return 0;
    }
};

// Delivers `call` to the connected panel's callbacks of one kind.
template <class I>
void postToPanel(std::vector<I*> SimPanel::*list, std::function<void(I*)> call)
{
    // The member pointer picks which callback list is used. The connected panel is looked up at
    // delivery: an event posted just after an accepted ConnectToPanel finds the panel connected,
    // as the connection is ahead of it in the queue, while an event without a connected panel is
    // dropped.
    state().notifier.post([list, call] {
        std::vector<I*> cbs;
        {
            std::lock_guard<std::mutex> l(state().mutex);
            if (!state().connected)
                return;
            cbs = copyRefs(state().connected->*list);
        }
        for (I* cb : cbs)
            call(cb);
        releaseAll(cbs);
    });
}

class Control final : public SimQuillonPanelControl {
public:
    void reset() override
    {
        // Has to come first, so that no notification from before the reset runs against the fresh
        // state.
        drain();
        std::vector<SimPanel*> panels;
        std::vector<IQuillonPanelListenerCallback*> cbs;
        {
            std::lock_guard<std::mutex> l(state().mutex);
            State& s = state();
            s.version = 0x01020304;
            s.faults = 0;
            s.answer = SimQuillonConnectAnswer::Success;
            // The lists are swapped out under the mutex and released after it is let go, since a
            // last Release runs destructors, and those of callbacks are client code that might
            // come back for the same mutex.
            panels.swap(s.panels);
            cbs.swap(s.listenerCallbacks);
            s.connected = nullptr;
            s.connectRequests = 0;
            s.lastRequest = QuillonPanelId();
        }
        releaseAll(panels);
        releaseAll(cbs);
    }
    void setVersion(int64_t version) override
    {
        std::lock_guard<std::mutex> l(state().mutex);
        state().version = version;
    }
    // Takes effect at the next call that tests the bits; interfaces already handed out stay valid.
    void setFaults(uint32_t faults) override { state().faults = faults; }
    void setConnectAnswer(SimQuillonConnectAnswer answer) override
    {
        std::lock_guard<std::mutex> l(state().mutex);
        state().answer = answer;
    }
    void arrive(uint32_t model, QuillonPanelId id) override
    {
        // A panel reported again keeps its object.
        SimPanel* panel = nullptr;
        {
            std::lock_guard<std::mutex> l(state().mutex);
            for (SimPanel* p : state().panels)
                if (p->id == id)
                    panel = p;
            // Both branches end with one extra reference for the announcement. A new panel's
            // initial reference becomes the one panels owns. For a known id the model argument is
            // ignored.
            if (panel) {
                panel->AddRef();
            } else {
                panel = new SimPanel(model, id);
                panel->AddRef();
                state().panels.push_back(panel);
            }
        }
        postToListeners([panel](IQuillonPanelListenerCallback* cb) { cb->PanelArrived(static_cast<IQuillonPanel*>(panel)); });
        // Queued behind the announcement, so the panel outlives it.
        state().notifier.post([panel] { panel->Release(); });
    }
    void remove(QuillonPanelId id) override
    {
        SimPanel* panel = nullptr;
        {
            std::lock_guard<std::mutex> l(state().mutex);
            auto& v = state().panels;
            auto it = std::find_if(v.begin(), v.end(), [&](SimPanel* p) { return p->id == id; });
            if (it == v.end())
                return;
            // The list's reference is taken over rather than released; it carries the panel
            // through both notifications and is given back at the end of the second.
            panel = *it;
            v.erase(it);
        }
        postToListeners([panel](IQuillonPanelListenerCallback* cb) { cb->PanelRemoved(static_cast<IQuillonPanel*>(panel)); });
        // Runs after the listeners have had PanelRemoved. connected is cleared here and not in
        // remove itself, so connectedPanel goes on reporting the panel until this has run.
        // Disconnected is sent only if this panel was the connected one.
        state().notifier.post([panel] {
            std::vector<IQuillonPanelCallback*> cbs;
            {
                std::lock_guard<std::mutex> l(state().mutex);
                if (state().connected == panel) {
                    state().connected = nullptr;
                    cbs = copyRefs(panel->panelCallbacks);
                }
            }
            for (IQuillonPanelCallback* cb : cbs)
                cb->Disconnected();
            releaseAll(cbs);
            panel->Release();
        });
    }
    // Returns before any callback has run; call drain before checking the effect. The arguments
    // are captured by value because the notification outlives this call.
    void press(uint32_t controlId, bool pressed) override
    {
        postToPanel<IQuillonPanelControlsCallback>(&SimPanel::controlsCallbacks, [=](IQuillonPanelControlsCallback* cb) {
            cb->ButtonPressedStateChanged(controlId, pressed);
        });
    }
    void move1D(uint32_t controlId, int32_t delta) override
    {
        postToPanel<IQuillonPanelControlsCallback>(&SimPanel::controlsCallbacks, [=](IQuillonPanelControlsCallback* cb) {
            cb->ControlMoved1D(controlId, delta);
        });
    }
    void move3D(uint32_t controlId, int32_t x, int32_t y, int32_t z) override
    {
        postToPanel<IQuillonPanelControlsCallback>(&SimPanel::controlsCallbacks, [=](IQuillonPanelControlsCallback* cb) {
            cb->ControlMoved3D(controlId, x, y, z);
        });
    }
    void drain() override { state().notifier.drain(); }
    int connectRequests() override
    {
        std::lock_guard<std::mutex> l(state().mutex);
        return state().connectRequests;
    }
    QuillonPanelId lastConnectRequest() override
    {
        std::lock_guard<std::mutex> l(state().mutex);
        return state().lastRequest;
    }
    bool connectedPanel(QuillonPanelId* id) override
    {
        std::lock_guard<std::mutex> l(state().mutex);
        if (!state().connected)
            return false;
        // id may be null when only the yes or no matters.
        if (id)
            *id = state().connected->id;
        return true;
    }
    int listenerCallbacks() override
    {
        std::lock_guard<std::mutex> l(state().mutex);
        return int(state().listenerCallbacks.size());
    }
    // Counts registrations on the connected panel, so 0 can mean no callbacks or no connected
    // panel.
    int panelCallbacks() override
    {
        std::lock_guard<std::mutex> l(state().mutex);
        return state().connected ? int(state().connected->panelCallbacks.size()) : 0;
    }
    int controlsCallbacks() override
    {
        std::lock_guard<std::mutex> l(state().mutex);
        return state().connected ? int(state().connected->controlsCallbacks.size()) : 0;
    }
};

} // namespace

extern "C" {

SIM_EXPORT void* GetQuillonPanelInformationInstance_0000(void)
{
    if (state().faults & kSimQuillonNoInformation)
        return nullptr;
    // The caller receives the initial reference and must release it. The pointer travels as void*,
    // so it has to be converted back to IUnknown*, the type it had here.
    return static_cast<IUnknown*>(new SimInformation);
}

// Each call makes a new listener, but they all share the callback list in State: a callback
// registered through one can be unregistered through another.
SIM_EXPORT void* GetQuillonPanelListenerInstance_0000(void)
{
    if (state().faults & kSimQuillonNoListener)
        return nullptr;
    return static_cast<IUnknown*>(new SimListener);
}

// Hands out the same object each time; it is not reference counted and stays the library's own.
SIM_EXPORT SimQuillonPanelControl* SimQuillonPanelControl_0000(void)
{
    static Control control;
    return &control;
}

} // extern "C"
