/*
 * Carries surface moves to the classic mixer and mixer changes back to the surface. A move ends in
 * a setter of the library; the library then notifies a sink, which calls its owner's Notify, and
 * that records the answer to what was asked and lets show or showSolo read the current value and
 * pass it to the surface. MidiMixer builds and destroys the strips and guards the binding with a
 * recursive mutex. Locks are taken sink first, binding second, which is why teardown happens with
 * the binding's mutex free.
 */
#include "MidiMixer.h"

#include "IUnknownImpl.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

const HRESULT kInvalidArgument = HRESULT(0x80000003);

void setUpScale(VULevelConversion& scale) { scale.setup(-60, 0, 6, -8192, 0, 8191); }

int16_t faderPosition(const VULevelConversion& scale, double gain)
{
    // The negated comparison also catches NaN and minus infinity, whose conversion to int16_t
    // would be undefined.
    const double y = scale.toY(gain);
    if (!(y > -8192))
        return -8192;
    return int16_t(std::min(8191.0, y));
}

// Truncates towards the centre: 0.5 gives 2, -0.15 gives 0 and 1.0 gives 5, so balances from -1 to
// 1 stay within the -5..5 that the ring can show.
int16_t ringPosition(double balance) { return int16_t(std::trunc(balance * 5)); }

// A balance as the library keeps it, in ten-thousandths; an answer within half a V-Pot tick
// (0.05) of a balance asked for is its echo.
int64_t balanceUnits(double balance) { return std::llround(balance * 10000); }
constexpr int64_t kBalanceTolerance = 500;

} // namespace

// A callback object of the library that forwards Notify to its owner while attached. Every
// callback interface of the classic mixer it stands in for has Notify and a level call, which
// is ignored.
template <class Owner>
class MidiMixerSink : public IUnknownImpl<IVynSwitcherAudioInputCallback>,
                      public IVynSwitcherAudioMixerCallback,
                      public IVynSwitcherAudioMonitorOutputCallback {
public:
    explicit MidiMixerSink(Owner* owner) : m_owner(owner) {}

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override
    {
        // Held for the whole call into the owner, which is what makes detach wait. The owner must
        // therefore not detach or destroy this sink from inside its Notify: the mutex is not
        // recursive and the thread would block on itself.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_owner ? m_owner->Notify(eventType) : HRESULT(0);
    }
    HRESULT STDMETHODCALLTYPE LevelNotification(double, double, double, double) override { return 0; }
    HRESULT STDMETHODCALLTYPE ProgramOutLevelNotification(double, double, double, double) override { return 0; }

    // Waits for a notification in progress.
    void detach()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_owner = nullptr;
    }

    // Registration and removal go through the same accessor, so the library is given the identical
    // interface pointer both times.
    IVynSwitcherAudioInputCallback* asInput() { return this; }
    IVynSwitcherAudioMixerCallback* asMixer() { return this; }
    IVynSwitcherAudioMonitorOutputCallback* asMonitor() { return this; }

    // The second and third bases share the count of the first.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, LPVOID* out) override
    {
        return IUnknownImpl<IVynSwitcherAudioInputCallback>::QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return IUnknownImpl<IVynSwitcherAudioInputCallback>::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return IUnknownImpl<IVynSwitcherAudioInputCallback>::Release(); }

private:
    // Private, so a sink cannot be a local, a member or the target of an outside delete; its owner
    // gives it up through Release.
    ~MidiMixerSink() override = default;

    std::mutex m_mutex;
    Owner* m_owner;
};

// ---- MidiMixerChannel ---------------------------------------------------------------------------

MidiMixerChannel::MidiMixerChannel(MidiMixerBase* owner, uint8_t stripIndex, int64_t audioInputId,
                                   IVynSwitcherAudioInput* input)
    : MidiMixerChannelBase(owner, stripIndex, audioInputId), m_input(input), m_balance(kBalanceTolerance)
{
    setUpScale(m_scale);
    m_sink = new MidiMixerSink<MidiMixerChannel>(this);
    // Comes last because Notify may run from here on and needs the input, the scale and the sink
    // in place.
    m_input->AddCallback(m_sink->asInput());
}

MidiMixerChannel::~MidiMixerChannel()
{
    // The order matters: removal ends the registration, detach waits out a call already running
    // and cuts the link to this strip, and only then is the reference dropped. Without detach, a
    // late call could reach a deleted strip.
    m_input->RemoveCallback(m_sink->asInput());
    m_sink->detach();
    m_sink->Release();
}

HRESULT MidiMixerChannel::faderChanged(int16_t position) { return m_input->SetGain(m_scale.toX(position)); }

HRESULT MidiMixerChannel::panChanged(int16_t ticks)
{
    int64_t was = 0;
    // Starting from the balance asked for last, and not from the mixer's possibly older one, keeps
    // quick turns from losing ticks. The lambda reads the mixer's own value in the same units.
    const HRESULT r = m_balance.from(was, [&](int64_t& units) {
        double balance = 0;
        const HRESULT got = m_input->GetBalance(&balance);
        units = balanceUnits(balance);
        return got;
    });
    if (r != S_OK)
        return r;
    // One tick is a tenth: from 2500 units, three ticks ask for 0.25 + 0.3 = 0.55, or 5500 units.
    // Clamping before asking means that turning on past the end stores up nothing to be turned
    // back.
    const double next = std::max(-1.0, std::min(1.0, double(was) / 10000 + ticks / 10.0));
    return m_balance.ask(balanceUnits(next), [&] { return m_input->SetBalance(next); });
}

HRESULT MidiMixerChannel::toggleMixOption(uint32_t option)
{
    int64_t was = 0;
    const HRESULT r = m_mixOption.from(was, m_input.get(), &IVynSwitcherAudioInput::GetMixOption);
    if (r != S_OK)
        return r;
    // Mute and select share one three-way option. With "onon" set, mute asks for "offf"; with
    // "afvv" set, mute asks for "onon", which also ends audio-follow-video.
    const uint32_t next = uint32_t(was) == option ? VynFourCC("offf") : option;
    return m_mixOption.ask(next, [&] { return m_input->SetMixOption(next); });
}

HRESULT MidiMixerChannel::toggleMixOn() { return toggleMixOption(VynFourCC("onon")); }

HRESULT MidiMixerChannel::toggleAfv() { return toggleMixOption(VynFourCC("afvv")); }

HRESULT MidiMixerChannel::resetPeakLevels() { return m_input->ResetLevelNotificationPeaks(); }

// Uses show and not Notify, because a refresh answers no request and must leave the asked-for
// states alone.
void MidiMixerChannel::refresh()
{
    show(VynFourCC("ignC"));
    show(VynFourCC("mxoC"));
    show(VynFourCC("balC"));
}

HRESULT MidiMixerChannel::Notify(uint32_t eventType)
{
    uint32_t option = 0;
    double balance = 0;
    // Answers are recorded before show runs. Unlike the balance below, a failed read here leaves
    // the asked option as it was.
    if (eventType == VynFourCC("mxoC") && m_input->GetMixOption(&option) == S_OK)
        m_mixOption.answer(option);
    if (eventType == VynFourCC("ignC"))
        m_owner->positionAnswered(MidiFnFader, m_stripIndex);
    if (eventType == VynFourCC("balC")) {
        if (m_input->GetBalance(&balance) == S_OK)
            m_balance.answer(balanceUnits(balance));
        else
            m_balance.letGo();
        m_owner->positionAnswered(MidiFnVPot, m_stripIndex);
    }
    show(eventType);
    return 0;
}

// Reads the value afresh, since the event carries only its code. When a read fails the surface
// keeps what it shows, and other codes do nothing.
void MidiMixerChannel::show(uint32_t eventType)
{
    if (eventType == VynFourCC("ignC")) {
        double gain = 0;
        if (m_input->GetGain(&gain) == S_OK)
            m_owner->setControlSurfaceFn(MidiFnFader, m_stripIndex, faderPosition(m_scale, gain));
    } else if (eventType == VynFourCC("mxoC")) {
        uint32_t option = 0;
        if (m_input->GetMixOption(&option) == S_OK) {
            // Both LEDs are sent each time, so the one that no longer applies goes dark; one
            // option value can light at most one of them.
            m_owner->setControlSurfaceFn(MidiFnMute, m_stripIndex, option == VynFourCC("onon"));
            m_owner->setControlSurfaceFn(MidiFnSelect, m_stripIndex, option == VynFourCC("afvv"));
        }
    } else if (eventType == VynFourCC("balC")) {
        double balance = 0;
        if (m_input->GetBalance(&balance) == S_OK)
            m_owner->setControlSurfaceFn(MidiFnVPot, m_stripIndex, ringPosition(balance));
    }
}

// ---- MidiMixerMaster ----------------------------------------------------------------------------

MidiMixerMaster::MidiMixerMaster(MidiMixerBase* owner, uint8_t stripIndex, IVynSwitcherAudioMixer* mixer)
    : MidiMixerMasterBase(owner, stripIndex), m_mixer(mixer)
{
    setUpScale(m_scale);
    m_sink = new MidiMixerSink<MidiMixerMaster>(this);
    m_mixer->AddCallback(m_sink->asMixer());
}

MidiMixerMaster::~MidiMixerMaster()
{
    // Same order as in the channel strip, for the same reason.
    m_mixer->RemoveCallback(m_sink->asMixer());
    m_sink->detach();
    m_sink->Release();
}

HRESULT MidiMixerMaster::faderChanged(int16_t position)
{
    if (!m_mixer)
        return 1;
    // The gain is not shown from here; the fader is updated when the mixer reports "pgnC".
    return m_mixer->SetProgramOutGain(m_scale.toX(position));
}

HRESULT MidiMixerMaster::toggleFollowFadeToBlack()
{
    if (!m_mixer)
        return 1;
    int64_t follow = 0;
    const HRESULT r =
        m_follow.from(follow, m_mixer.get(), &IVynSwitcherAudioMixer::GetProgramOutFollowFadeToBlack);
    if (r != S_OK)
        return r;
    // The stored state is a number used as a flag: 1 asks for 0 and sends false.
    return m_follow.ask(!follow, [&] { return m_mixer->SetProgramOutFollowFadeToBlack(!follow); });
}

void MidiMixerMaster::refresh()
{
    show(VynFourCC("pgnC"));
    show(VynFourCC("ffbC"));
}

HRESULT MidiMixerMaster::Notify(uint32_t eventType)
{
    bool follow = false;
    if (eventType == VynFourCC("ffbC") && m_mixer->GetProgramOutFollowFadeToBlack(&follow) == S_OK)
        m_follow.answer(follow);
    // The owner hears that the master fader was answered before show sends it the new position.
    if (eventType == VynFourCC("pgnC"))
        m_owner->masterFaderAnswered();
    show(eventType);
    return 0;
}

void MidiMixerMaster::show(uint32_t eventType)
{
    if (eventType == VynFourCC("pgnC")) {
        double gain = 0;
        if (m_mixer->GetProgramOutGain(&gain) == S_OK)
            m_owner->setControlSurfaceFn(MidiFnFader, m_stripIndex, faderPosition(m_scale, gain));
    } else if (eventType == VynFourCC("ffbC")) {
        bool follow = false;
        if (m_mixer->GetProgramOutFollowFadeToBlack(&follow) == S_OK)
            m_owner->setControlSurfaceFn(MidiFnSelect, m_stripIndex, follow);
    } else if (eventType == VynFourCC("balC")) {
        double balance = 0;
        if (m_mixer->GetProgramOutBalance(&balance) == S_OK)
            m_owner->setControlSurfaceFn(MidiFnVPot, m_stripIndex, ringPosition(balance));
    }
}

// ---- MidiMixer ----------------------------------------------------------------------------------

MidiMixer::MidiMixer()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_stripsPerBank = 0;
}

MidiMixer::~MidiMixer()
{
    // Done in the destructor body, while the members and the base still exist: until its sink is
    // detached, a callback may still enter this object.
    stopMoves();
    setInterface(nullptr);
}

bool MidiMixer::isConnected()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return bool(m_mixer);
}

size_t MidiMixer::channelCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_channels.size();
}

void MidiMixer::unbind()
{
    std::vector<MidiMixerChannelBase*> channels;
    MidiMixerMasterBase* master = nullptr;
    COMPtr<IVynSwitcherAudioMonitorOutput> monitor;
    MidiMixerSink<MidiMixer>* monitorSink = nullptr;
    COMPtr<IVynSwitcherAudioMixer> mixer;
    {
        // Everything is moved into locals under the mutex and torn down after it is released. A
        // monitor callback holding its sink's mutex may be waiting for this one; detaching while
        // holding it would deadlock. Once let in, that callback finds m_monitor null and returns.
        // Callers must not hold the mutex either, since a recursive lock would stay locked here.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        channels.swap(m_channels);
        std::swap(master, m_master);
        std::swap(monitor, m_monitor);
        std::swap(monitorSink, m_monitorSink);
        std::swap(mixer, m_mixer);
    }
    // Outside the binding's mutex: a callback in progress may be waiting for it.
    if (monitor && monitorSink) {
        monitor->RemoveCallback(monitorSink->asMonitor());
        monitorSink->detach();
        monitorSink->Release();
    }
    for (auto it = channels.rbegin(); it != channels.rend(); ++it)
        delete *it;
    delete master;
}

void MidiMixer::setInterface(IVynSwitcherAudioMixer* mixer)
{
    dropWaitingMoves();
    unbind();
    // A solo state asked of the previous monitor output must not be the starting point for the
    // next one.
    m_solo.letGo();
    if (!mixer)
        return;

    COMPtr<IVynSwitcherAudioMonitorOutput> monitor;
    {
        COMPtr<IVynSwitcherAudioMonitorOutputIterator> it;
        if (mixer->CreateIterator(IID_IVynSwitcherAudioMonitorOutputIterator, reinterpret_cast<LPVOID*>(it.out())) !=
                S_OK ||
            !it)
            return;
        IVynSwitcherAudioMonitorOutput* first = nullptr;
        // S_OK with an object gives the solo output; 1, the end of the list, means there is none
        // and binding goes on without solo. Anything else gives up, with no member set yet.
        const HRESULT r = it->Next(&first);
        if (r == S_OK && first)
            monitor = COMPtr<IVynSwitcherAudioMonitorOutput>::adopt(first);
        else if (r != 1)
            return;
    }
    COMPtr<IVynSwitcherAudioInputIterator> inputs;
    if (mixer->CreateIterator(IID_IVynSwitcherAudioInputIterator, reinterpret_cast<LPVOID*>(inputs.out())) != S_OK ||
        !inputs)
        return;

    bool failed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_mixer = COMPtr<IVynSwitcherAudioMixer>(mixer);
        IVynSwitcherAudioInput* input = nullptr;
        while (inputs->Next(&input) == S_OK && input) {
            COMPtr<IVynSwitcherAudioInput> held = COMPtr<IVynSwitcherAudioInput>::adopt(input);
            // Cleared so that a call to Next that leaves the pointer untouched cannot pass off the
            // previous input as a new one.
            input = nullptr;
            int64_t id = 0;
            if (held->GetAudioInputId(&id) != S_OK) {
                failed = true;
                break;
            }
            // The size before the insertion is the strip's index, so strips number from 0 in the
            // order the iterator yields them.
            m_channels.push_back(new MidiMixerChannel(this, uint8_t(m_channels.size()), id, held.get()));
        }
        if (!failed) {
            // The master takes the index after the last input: with three inputs, strips 0 to 2,
            // it is 3.
            m_master = new MidiMixerMaster(this, uint8_t(m_channels.size()), mixer);
            m_monitor = monitor;
            if (m_monitor) {
                m_monitorSink = new MidiMixerSink<MidiMixer>(this);
                // The mutex is still held, so a monitor event arriving on another thread waits in
                // Notify until the binding is complete.
                m_monitor->AddCallback(m_monitorSink->asMonitor());
            }
            // Reset ahead of the refresh, which would otherwise run with the previous binding's
            // bank. The refresh locks the mutex again, which needs it to be recursive.
            m_bank = 0;
            refreshControlSurface();
        }
    }
    if (failed)
        unbind(); // detaches outside the binding's mutex
}

HRESULT MidiMixer::toggleSolo(uint8_t stripIndex)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Without a monitor output a solo press succeeds and does nothing, whatever the index.
    if (!m_monitor)
        return 0;
    if (stripIndex >= m_channels.size())
        return kInvalidArgument;
    const int64_t id = m_channels[stripIndex]->audioInputId();
    int64_t was = 0;
    HRESULT r = m_solo.from(was, [&](int64_t& v) { return readSolo(v); });
    if (r != S_OK)
        return r;
    // Undoes soloState: 11 is input 5 with solo on, and -2 is input -1 with solo off.
    const int64_t soloInput = was >> 1;
    const bool solo = was & 1;
    // Pressing the soloed strip flips solo: from 11, input 5 asks for 10.
    if (soloInput == id)
        return m_solo.ask(soloState(id, !solo), [&] { return m_monitor->SetSolo(!solo); });
    // The input moves first, so solo is not switched on for the old one. From 10, pressing the
    // strip of input 7 asks for 14 and then 15, one state per library call, so that each step has
    // its own expected answer. If the first call fails, solo is left as it was.
    r = m_solo.ask(soloState(id, solo), [&] { return m_monitor->SetSoloInput(id); });
    if (r != S_OK)
        return r;
    return m_solo.ask(soloState(id, true), [&] { return m_monitor->SetSolo(true); });
}

// Multiplies where a left shift would be undefined for a negative input before C++20. Ids must
// leave one bit spare.
int64_t MidiMixer::soloState(int64_t soloInput, bool solo) { return soloInput * 2 + (solo ? 1 : 0); }

// Needs the mutex held and m_monitor set, as both callers ensure. The state is written even on
// failure, so the result must be checked before using it.
HRESULT MidiMixer::readSolo(int64_t& state)
{
    int64_t soloInput = -1;
    bool solo = false;
    HRESULT r = m_monitor->GetSoloInput(&soloInput);
    if (r == S_OK)
        r = m_monitor->GetSolo(&solo);
    state = soloState(soloInput, solo);
    return r;
}

HRESULT MidiMixer::masterFaderChanged(int16_t position)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Answers 1, not S_OK, while there is no master strip.
    return m_master ? m_master->faderChanged(position) : HRESULT(1);
}

HRESULT MidiMixer::Notify(uint32_t eventType)
{
    // Other events return before the mutex is touched and so do not wait for a binding in
    // progress.
    if (eventType != VynFourCC("mneC") && eventType != VynFourCC("sliC") && eventType != VynFourCC("solC"))
        return 0;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_monitor)
        return 0;
    int64_t solo = 0;
    // "mneC" only redraws the LEDs; it is not taken as the answer to a solo request.
    if (eventType != VynFourCC("mneC") && readSolo(solo) == S_OK)
        m_solo.answer(solo);
    showSolo();
    return 0;
}

void MidiMixer::showSolo()
{
    bool enabled = false, solo = false;
    int64_t soloInput = -1;
    if (m_monitor->GetMonitorEnable(&enabled) != S_OK || m_monitor->GetSolo(&solo) != S_OK ||
        m_monitor->GetSoloInput(&soloInput) != S_OK)
        return;
    // Every strip is written, so the LED of the input soloed before goes out. The cast holds
    // because setInterface puts nothing but MidiMixerChannel objects in the list.
    for (MidiMixerChannelBase* strip : m_channels) {
        int64_t id = -1;
        if (static_cast<MidiMixerChannel*>(strip)->input()->GetAudioInputId(&id) != S_OK)
            id = -1;
        setControlSurfaceFn(MidiFnSolo, strip->stripIndex(), enabled && solo && soloInput == id);
    }
}

void MidiMixer::refreshControlSurface()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Solo belongs to the monitor output and is missing from the strips' own refresh, so it is
    // shown separately.
    if (m_monitor)
        showSolo();
    baseRefresh();
}
