/*
 * Finds a supported control panel, holds a connection to it and turns its input into colour, iris
 * and camera selection signals. run() is the worker loop: it binds the framework, connects to an
 * arrived panel and sleeps until that panel goes or stop() is called. Framework callbacks change
 * the state it waits on under m_mutex and wake it through m_condition. Input takes another path,
 * by direct connections from the callback object through QuillonPanel to the controller's slots.
 * Teardown detaches the callbacks first, so that a late notification finds no receiver.
 */
#include "QuillonPanelAPIController.h"
#include "VynAPIBinding.h"

#include <algorithm>
#include <cstdio>

namespace {

// Nanoseconds of the monotonic clock, so setting the system time cannot stretch or cut the period
// in which input is ignored.
int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void say(const char* line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace

// ---- framework callbacks ----------------------------------------------------------------------

HRESULT QuillonPanelListenerCallback::QueryInterface(REFIID, LPVOID* out)
{
    if (out)
        *out = nullptr;
    return kQuillonCallbackFailure;
}

// Waits for a notification in progress, because describe() and ConnectionSucceeded() hold this
// mutex while they call the owner. They then take the controller's m_mutex, so calling this with
// m_mutex held could deadlock.
void QuillonPanelListenerCallback::detach()
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_owner = nullptr;
}

HRESULT QuillonPanelListenerCallback::describe(IUnknown* panel, bool arrived)
{
    COMPtr<IQuillonPanelDescription> description;
    if (!panel || !description.queryFrom(panel, IID_IQuillonPanelDescription))
        return kQuillonCallbackFailure;
    uint32_t model = 0;
    if (description->GetModel(&model) != 0)
        return kQuillonCallbackFailure;
    // An unsupported model is no error: it is reported as handled and the controller does not hear
    // of it.
    if (std::find(m_models.begin(), m_models.end(), model) == m_models.end())
        return 0;
    QuillonPanelId id;
    if (description->GetId(&id) != 0)
        return kQuillonCallbackFailure;
    std::lock_guard<std::mutex> l(m_mutex);
    if (m_owner) {
        if (arrived)
            m_owner->panelArrived(id);
        else
            m_owner->panelRemoved(id);
    }
    return 0;
}

HRESULT QuillonPanelListenerCallback::PanelArrived(IUnknown* panel) { return describe(panel, true); }
HRESULT QuillonPanelListenerCallback::PanelRemoved(IUnknown* panel) { return describe(panel, false); }

// A panel without the wanted interface is dropped and still answered with 0; run() then finds out
// by its time-out.
HRESULT QuillonPanelListenerCallback::ConnectionSucceeded(IUnknown* panel)
{
    COMPtr<IQuillonPanel> connected;
    if (panel && connected.queryFrom(panel, IID_IQuillonPanel)) {
        std::lock_guard<std::mutex> l(m_mutex);
        if (m_owner)
            m_owner->setConnectedPanel(connected);
    }
    return 0;
}

HRESULT QuillonPanelListenerCallback::ConnectionFailed(uint32_t reason)
{
    // The reason is printed as four characters, high byte first: 0x61626364 shows as "abcd". The
    // controller is not told, so run() waits until its deadline.
    std::printf("PanelListenerCallback:: Connection Failed! %c%c%c%c\n", char(reason >> 24), char(reason >> 16),
                char(reason >> 8), char(reason));
    std::fflush(stdout);
    return 0;
}

HRESULT QuillonPanelCallback::QueryInterface(REFIID, LPVOID* out)
{
    if (out)
        *out = nullptr;
    return kQuillonCallbackFailure;
}

HRESULT QuillonPanelCallback::Disconnected()
{
    // The lock is held during the emit, and the connected slots run inside it. A slot must
    // therefore not delete the QuillonPanel, whose destructor calls detach() and would wait for
    // this same lock.
    std::lock_guard<std::mutex> l(m_mutex);
    if (!m_detached)
        emit disconnected();
    return 0;
}

void QuillonPanelCallback::detach()
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_detached = true;
}

HRESULT QuillonPanelControlsCallback::QueryInterface(REFIID, LPVOID* out)
{
    if (out)
        *out = nullptr;
    return kQuillonCallbackFailure;
}

HRESULT QuillonPanelControlsCallback::ButtonPressedStateChanged(uint32_t controlId, bool isPressed)
{
    // Held across the emit as in Disconnected(), so that once detach() has returned no further
    // input is emitted.
    std::lock_guard<std::mutex> l(m_mutex);
    if (!m_detached)
        emit buttonPressedStateChangedSignal(controlId, isPressed);
    return 0;
}

HRESULT QuillonPanelControlsCallback::ControlMoved1D(uint32_t controlId, int32_t delta)
{
    std::lock_guard<std::mutex> l(m_mutex);
    if (!m_detached)
        emit controlMoved1DSignal(controlId, delta);
    return 0;
}

HRESULT QuillonPanelControlsCallback::ControlMoved3D(uint32_t controlId, int32_t deltaX, int32_t deltaY, int32_t deltaZ)
{
    std::lock_guard<std::mutex> l(m_mutex);
    if (!m_detached)
        emit controlMoved3DSignal(controlId, deltaX, deltaY, deltaZ);
    return 0;
}

void QuillonPanelControlsCallback::detach()
{
    std::lock_guard<std::mutex> l(m_mutex);
    m_detached = true;
}

// ---- the connected panel ----------------------------------------------------------------------

QuillonPanel::QuillonPanel(COMPtr<IQuillonPanel> panel, QObject* parent) : QObject(parent), m_panel(std::move(panel))
{
    if (!m_panel)
        return;
    m_panelCallback = COMPtr<QuillonPanelCallback>::adopt(new QuillonPanelCallback);
    m_controlsCallback = COMPtr<QuillonPanelControlsCallback>::adopt(new QuillonPanelControlsCallback);
    // Direct delivery is needed because run() creates this object on its own thread and processes
    // no events there; a queued signal to it would stay undelivered.
    const auto direct = Qt::DirectConnection;
    using CB = QuillonPanelControlsCallback;
    connect(m_controlsCallback.get(), &CB::buttonPressedStateChangedSignal, this,
            &QuillonPanel::buttonPressedStateChangedSignal, direct);
    connect(m_controlsCallback.get(), &CB::controlMoved1DSignal, this, &QuillonPanel::controlMoved1DSignal, direct);
    connect(m_controlsCallback.get(), &CB::controlMoved3DSignal, this, &QuillonPanel::controlMoved3DSignal, direct);
    connect(m_panelCallback.get(), &QuillonPanelCallback::disconnected, this, &QuillonPanel::disconnected, direct);
    // Registered after the connections are made, so a notification that comes at once already has
    // its receiver.
    m_panel->AddCallback(m_panelCallback.get());
    if (m_controls.queryFrom(m_panel.get(), IID_IQuillonPanelControls))
        m_controls->AddCallback(m_controlsCallback.get());
    else
        m_panel->RemoveCallback(m_panelCallback.get());
}

// Must not run from within one of the callbacks' signals, since detach() waits until such a
// notification has ended.
QuillonPanel::~QuillonPanel()
{
    // No notification reaches this object once the callbacks are detached.
    if (m_controlsCallback)
        m_controlsCallback->detach();
    if (m_panelCallback)
        m_panelCallback->detach();
    if (m_controls)
        m_controls->RemoveCallback(m_controlsCallback.get());
    if (m_panel && m_panelCallback)
        m_panel->RemoveCallback(m_panelCallback.get());
    if (m_controlsCallback)
        m_controlsCallback->disconnect(this);
    if (m_panelCallback)
        m_panelCallback->disconnect(this);
}

// ---- controller -------------------------------------------------------------------------------

QuillonPanelAPIController::QuillonPanelAPIController(QList<uint32_t> supportedModels, QObject* parent,
                                                     Factory information, Factory listener, Ms connectTimeout,
                                                     Ms ignoreInput)
    : QObject(parent), m_models(supportedModels.begin(), supportedModels.end()),
      m_informationFactory(information ? information : &CreateQuillonPanelInformationInstance),
      m_listenerFactory(listener ? listener : &CreateQuillonPanelListenerInstance), m_connectTimeout(connectTimeout),
      m_ignoreInput(ignoreInput)
{
}

// stop() asks run() to end but does not wait for it, so the thread must have left run() before the
// controller is destroyed.
QuillonPanelAPIController::~QuillonPanelAPIController()
{
    stop();
    detachPanel();
    if (m_listenerCallback)
        m_listenerCallback->detach();
    if (m_listener) {
        m_listener->UnregisterCallback(m_listenerCallback.get());
        // Taken out of the smart pointer so that the result of the last Release(), the number of
        // references left, can be reported.
        const ULONG left = m_listener.detach()->Release();
        if (left == 0)
            say("Panel listener reference count zero - cleanup successful");
        else
        {
            std::printf("*** Leaking %lu panel listener references ***\n", static_cast<unsigned long>(left));
            std::fflush(stdout);
        }
    }
}

void QuillonPanelAPIController::stop()
{
    {
        // Setting the flag under the mutex keeps it from falling between run()'s check of its
        // condition and its going to sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> l(m_mutex);
        m_stop = true;
    }
    m_condition.notify_all();
}

bool QuillonPanelAPIController::isPanelConnected()
{
    std::lock_guard<std::mutex> l(m_mutex);
    return m_connected;
}

// Any failure here ends run() before it starts waiting for panels.
bool QuillonPanelAPIController::bindFramework()
{
    auto* created = static_cast<IUnknown*>(m_informationFactory());
    if (!created) {
        say("Failed to create Quillon panel information object. Exiting.");
        return false;
    }
    const bool cast = m_information.queryFrom(created, IID_IQuillonPanelInformation);
    // The factory's own reference is given back whether or not the query worked; m_information
    // holds a separate one.
    created->Release();
    if (!cast) {
        say("Failed to cast to Quillon panel information object. Exiting.");
        return false;
    }
    int64_t version = 0;
    if (m_information->GetIntAttribute(kQuillonPanelAttributeVersion, &version) != 0) {
        say("Failed to get Quillon Panel API version number. Exiting.");
        return false;
    }
    if (version <= 0xFFFFFF) {
        std::printf("Incompatible Quillon Panel API version. Found %lld.%lld.%lld.%lld, Expected %lld.%lld.%lld.%lld or "
                    "higher\n",
                    (long long)((version >> 24) & 0xFF), (long long)((version >> 16) & 0xFF),
                    (long long)((version >> 8) & 0xFF), (long long)(version & 0xFF), 1LL, 0LL, 0LL, 0LL);
        std::fflush(stdout);
        return false;
    }
    created = static_cast<IUnknown*>(m_listenerFactory());
    if (!created) {
        say("Failed to create Quillon panel listener. Exiting.");
        return false;
    }
    const bool listener = m_listener.queryFrom(created, IID_IQuillonPanelListener);
    created->Release();
    if (!listener) {
        say("Failed to cast to Quillon panel listener. Exiting.");
        return false;
    }
    m_listenerCallback = COMPtr<QuillonPanelListenerCallback>::adopt(new QuillonPanelListenerCallback(this, m_models));
    // Arrivals may be reported from here on, before run() reaches its wait. They are not lost, as
    // they collect in m_arrived and the wait checks that list before sleeping.
    m_listener->RegisterCallback(m_listenerCallback.get());
    return true;
}

void QuillonPanelAPIController::attach(COMPtr<IQuillonPanel> panel)
{
    detachPanel();
    auto* created = new QuillonPanel(std::move(panel));
    const auto direct = Qt::DirectConnection;
    using C = QuillonPanelAPIController;
    connect(created, &QuillonPanel::buttonPressedStateChangedSignal, this, &C::onButtonPressedStateChangedSignal, direct);
    connect(created, &QuillonPanel::controlMoved1DSignal, this, &C::onControlMoved1DSignal, direct);
    connect(created, &QuillonPanel::controlMoved3DSignal, this, &C::onControlMoved3DSignal, direct);
    connect(created, &QuillonPanel::disconnected, this, &C::onDisconnected, direct);
    m_panel = created;
}

// Call with m_mutex free: the panel's destructor waits for a notification in progress, and that
// one may itself be waiting for m_mutex in onDisconnected().
void QuillonPanelAPIController::detachPanel()
{
    delete m_panel;
    m_panel = nullptr;
}

void QuillonPanelAPIController::run()
{
    // The stop flag is not cleared here: a stop() that comes before the thread enters run()
    // must still end it.
    if (m_stop || !bindFramework())
        return;
    std::unique_lock<std::mutex> l(m_mutex);
    while (!m_stop) {
        m_condition.wait(l, [this] { return m_stop || !m_arrived.empty() || m_pendingPanel; });
        if (m_stop)
            break;
        // A panel may already be pending here, for example when its connection succeeded after the
        // deadline of an earlier attempt; it is then used without connecting again.
        if (!m_pendingPanel) {
            // The newest arrival is tried first. The id is copied because the list can change
            // while the lock is released.
            const QuillonPanelId id = m_arrived.back();
            // ConnectToPanel() runs unlocked, since the resulting setConnectedPanel() needs
            // m_mutex.
            l.unlock();
            const HRESULT r = m_listener->ConnectToPanel(id, kQuillonConnectFlag);
            l.lock();
            if (r != 0)
                continue;
            const auto deadline = std::chrono::steady_clock::now() + m_connectTimeout;
            // After a time-out the id stays in m_arrived, so the next pass tries again with
            // whichever panel is then the newest.
            if (!m_condition.wait_until(l, deadline, [this] { return m_stop || m_pendingPanel; })) {
                // 16 bytes give 32 hex digits plus the terminator. Each snprintf writes two digits
                // and a terminator that the next one overwrites.
                char hex[33];
                const auto* bytes = reinterpret_cast<const unsigned char*>(&id);
                for (int i = 0; i < 16; ++i)
                    std::snprintf(hex + 2 * i, 3, "%02x", bytes[i]);
                std::printf("Failed to connect to the panel: %s\n", hex);
                std::fflush(stdout);
                continue;
            }
            if (m_stop)
                break;
        }
        COMPtr<IQuillonPanel> panel = std::move(m_pendingPanel);
        m_pendingPanel = {};
        // Drops a notice left over from an earlier panel. It is cleared before attach() so that a
        // disconnection of the new panel is not wiped out.
        m_disconnectPending = false;
        l.unlock();
        attach(panel);
        m_ignoreUntil = steadyNow() + std::chrono::duration_cast<std::chrono::nanoseconds>(m_ignoreInput).count();
        l.lock();
        m_connected = true;
        m_condition.notify_all();
        // The connection lasts as long as this wait, which releases the mutex meanwhile. Another
        // pending panel also ends it and takes over on the next pass. After a disconnection, a
        // panel still listed in m_arrived is connected again.
        m_condition.wait(l, [this] { return m_stop || m_disconnectPending || m_pendingPanel; });
        m_connected = false;
        m_disconnectPending = false;
        l.unlock();
        detachPanel();
        l.lock();
    }
    l.unlock();
    detachPanel();
}

// A repeated arrival keeps its old place in the list, so it does not become the newest.
void QuillonPanelAPIController::panelArrived(QuillonPanelId id)
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        if (std::find(m_arrived.begin(), m_arrived.end(), id) != m_arrived.end())
            return;
        m_arrived.push_back(id);
    }
    m_condition.notify_all();
}

// Takes the panel off the list of candidates but leaves a live connection alone; that ends through
// onDisconnected().
void QuillonPanelAPIController::panelRemoved(QuillonPanelId id)
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        auto it = std::find(m_arrived.begin(), m_arrived.end(), id);
        if (it == m_arrived.end())
            return;
        m_arrived.erase(it);
    }
    m_condition.notify_all();
}

void QuillonPanelAPIController::setConnectedPanel(COMPtr<IQuillonPanel> panel)
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        // Null is ignored, and a second panel replaces one that run() has not yet picked up.
        if (panel)
            m_pendingPanel = std::move(panel);
    }
    m_condition.notify_all();
}

// Called from inside the panel's callback, so it just leaves a note; run() deletes the panel on
// its own thread.
void QuillonPanelAPIController::onDisconnected()
{
    {
        std::lock_guard<std::mutex> l(m_mutex);
        m_disconnectPending = true;
    }
    m_condition.notify_all();
}

// m_ignoreUntil is atomic because run() writes it while notifications read it without m_mutex.
bool QuillonPanelAPIController::inputIgnored() const { return steadyNow() < m_ignoreUntil.load(); }

void QuillonPanelAPIController::onButtonPressedStateChangedSignal(uint32_t controlId, bool isPressed)
{
    // Acting on the press alone gives one reset for one push: id 16 emits resetLift(true, true)
    // when pressed and nothing when let go.
    if (inputIgnored() || !isPressed)
        return;
    switch (controlId) {
    case 0: case 17: emit resetLift(false, true); break;
    case 15: emit resetLift(true, false); break;
    case 16: emit resetLift(true, true); break;
    case 1: case 20: emit resetGamma(false, true); break;
    case 18: emit resetGamma(true, false); break;
    case 19: emit resetGamma(true, true); break;
    case 2: case 23: emit resetGain(false, true); break;
    case 21: emit resetGain(true, false); break;
    case 22: emit resetGain(true, true); break;
    case 3: emit resetContrast(); break;
    case 9: emit resetSaturation(); break;
    case 10: emit resetHue(); break;
    case 11: emit resetLumaMix(); break;
    case 39: emit selectNextCameraLeft(); break;
    case 40: emit selectNextCameraRight(); break;
    default: break;
    }
}

void QuillonPanelAPIController::onControlMoved1DSignal(uint32_t controlId, int32_t delta)
{
    if (inputIgnored())
        return;
    // A delta of 400 gives 0.01, and the sign sets the direction. For ids 42 to 44 the step goes
    // into the last of the four values alone.
    const double v = delta * 0.000025;
    switch (controlId) {
    case 42: emit liftAdjustChangedRGBYIncremental(0, 0, 0, v); break;
    case 43: emit gammaAdjustChangedRGBYIncremental(0, 0, 0, v); break;
    case 44: emit gainAdjustChangedRGBYIncremental(0, 0, 0, v); break;
    case 45: emit contrastChangedIncremental(v); break;
    case 50: emit irisChangedIncremental(v); break;
    case 51: emit saturationChangedIncremental(v); break;
    case 52: emit hueChangedIncremental(v); break;
    case 53: emit lumaMixChangedIncremental(v); break;
    default: break;
    }
}

void QuillonPanelAPIController::onControlMoved3DSignal(uint32_t controlId, int32_t deltaX, int32_t deltaY,
                                                       int32_t deltaZ)
{
    // The range check here is what lets the final else branches below stand for id 56.
    if (inputIgnored() || controlId < 54 || controlId > 56)
        return;
    // Y is inverted: deltas of 4, 4 and 40 give cb 0.01, cr -0.01 and m 0.01.
    const double cb = deltaX * 0.0025, cr = deltaY * -0.0025, m = deltaZ * 0.00025;
    // X and Y travel in one signal and Z in another, so a move on all axes emits both, while an
    // axis group that did not move emits nothing.
    if (deltaX != 0 || deltaY != 0) {
        if (controlId == 54)
            emit liftAdjustChangedIncremental(0, cb, cr);
        else if (controlId == 55)
            emit gammaAdjustChangedIncremental(0, cb, cr);
        else
            emit gainAdjustChangedIncremental(0, cb, cr);
    }
    if (deltaZ != 0) {
        if (controlId == 54)
            emit liftAdjustChangedRGBYIncremental(m, m, m, m);
        else if (controlId == 55)
            emit gammaAdjustChangedRGBYIncremental(m, m, m, m);
        else
            emit gainAdjustChangedRGBYIncremental(m, m, m, m);
    }
}
