/*
 * Turns fader, V-Pot and button moves of a MIDI surface into calls on a switcher's audio sources
 * and master output, and shows their state on the surface. A move arrives as a ...Changed or
 * toggle... call and goes to the library; the library's notification comes back through a
 * forwarder to Notify, which settles what was asked for, and show reads the value and hands it to
 * sendFrom. The mixer builds one channel per audio source plus a master, and rebuilds them all
 * when the configuration changes. Replaced objects are detached under the mixer's mutex and
 * deleted outside it.
 */
#include "VeltrixMidiMixer.h"

#include "IUnknownImpl.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

namespace {

const HRESULT kNotImplemented = HRESULT(0x80000001);
// The three options are separate bits, so the same numbers serve as the value of a mix option and
// as a mask against the options a source supports.
const uint32_t kOff = 1;
const uint32_t kOn = 2;
const uint32_t kAFV = 4;

// A pan as the library keeps it, in hundredths; an answer within half a V-Pot tick (2.5) of a
// pan asked for is its echo.
int64_t panUnits(double pan) { return std::llround(pan * 100); }
// In panUnits: asked for 30.0 (3000), an answer from 27.5 to 32.5 lies within the tolerance.
constexpr int64_t kPanTolerance = 250;

} // namespace

// What the library calls instead of a channel, the master or the binding: it counts its own
// references and forwards to its owner until detached. Calls already past the flag are counted,
// so the owner can wait for them before it goes.
template <class Owner>
class VeltrixMidiForwarder : public IUnknownImpl<IVynSwitcherVeltrixAudioSourceCallback>,
                             public IVynSwitcherVeltrixAudioMixerCallback,
                             public IVynSwitcherVeltrixAudioInputCallback {
public:
    explicit VeltrixMidiForwarder(Owner* owner) : m_owner(owner) {}

    HRESULT STDMETHODCALLTYPE Notify(uint32_t eventType) override
    {
        // Counted before the flag is tested: once the owner has set the flag and then reads a
        // count of zero, a later call is sure to see the flag. Tested first, a call could pass the
        // flag uncounted and reach an owner already gone.
        m_inFlight.fetch_add(1);
        if (!m_detached.load())
            m_owner->Notify(eventType);
        m_inFlight.fetch_sub(1);
        return 0;
    }
    HRESULT STDMETHODCALLTYPE OutputLevelNotification(uint32_t, const double*, uint32_t, const double*) override
    {
        return 0;
    }
    HRESULT STDMETHODCALLTYPE MasterOutLevelNotification(uint32_t, const double*, uint32_t, const double*) override
    {
        return 0;
    }

    // Gives out no interface and takes no reference; the out pointer is nulled so that a caller
    // ignoring the result does not use a stale one.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, LPVOID* out) override
    {
        if (out)
            *out = nullptr;
        return kNotImplemented;
    }
    // Three interfaces are inherited, each with its own AddRef and Release; both are routed to one
    // base so that a single count holds whichever pointer the library uses.
    ULONG STDMETHODCALLTYPE AddRef() override { return IUnknownImpl<IVynSwitcherVeltrixAudioSourceCallback>::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return IUnknownImpl<IVynSwitcherVeltrixAudioSourceCallback>::Release(); }

    // Each conversion yields the address of that interface's part of the object. AddCallback and
    // RemoveCallback must be given the same one, or the library would not recognise the callback.
    IVynSwitcherVeltrixAudioSourceCallback* asSource() { return this; }
    IVynSwitcherVeltrixAudioMixerCallback* asMixer() { return this; }
    IVynSwitcherVeltrixAudioInputCallback* asInput() { return this; }

    // Stops calls that have yet to test the flag; those already past it still use the owner, so
    // drain must follow before the owner goes.
    void detach() { m_detached.store(true); }
    bool idle() const { return m_inFlight.load() == 0; }
    // Waits for the calls still running; never call it from inside one of them.
    void drain() const
    {
        while (!idle())
            std::this_thread::yield();
    }

private:
    // Private, so an owner gives up its reference with Release and cannot delete an object the
    // library may still hold.
    ~VeltrixMidiForwarder() override = default;

    Owner* m_owner;
    std::atomic<bool> m_detached{false};
    std::atomic<int> m_inFlight{0};
};

// ---- Conversions -------------------------------------------------------------------------------

void VeltrixMidiMixer::setUpConversion(VULevelConversion& conversion) { conversion.setup(-100, 0, 10, -8192, 0, 8191); }

// The bottom position is silence, minus infinity, not -100 dB. Positions above the 14-bit range
// count as the top: 12000 is converted as 8191.
double VeltrixMidiMixer::faderGain(const VULevelConversion& conversion, int16_t position)
{
    if (position <= -8192)
        return -std::numeric_limits<double>::infinity();
    // The exponential segment reaches a little below -100 dB just above the bottom.
    const double gain = conversion.toX(std::min<int16_t>(position, 8191));
    return std::max(-100.0, std::min(10.0, gain));
}

// The inverse for display: minus infinity, NaN and all gains up to -100 dB land on the bottom, and
// gains above 10 dB are shown as 10 dB.
int16_t VeltrixMidiMixer::faderPosition(const VULevelConversion& conversion, double gain)
{
    if (std::isnan(gain) || gain <= -100)
        return -8192;
    const double y = std::trunc(conversion.toY(std::min(gain, 10.0)));
    // Written as a negation so that a NaN from the conversion also goes to the bottom; casting it
    // to an integer would be undefined.
    if (!(y > -8192))
        return -8192;
    return int16_t(std::min(8191.0, y));
}

// One tick is 5 of pan, and the result is a whole number within -100 to 100: 12.5 with -3 ticks
// gives -2.5, rounded away from zero to -3; 98 with one tick gives 103, held at 100.
double VeltrixMidiMixer::nextPan(double pan, int16_t ticks)
{
    const double v = std::round(pan + 5.0 * ticks);
    return std::max(-100.0, std::min(100.0, v));
}

int16_t VeltrixMidiMixer::ringPosition(double pan)
{
    if (std::isnan(pan))
        return 0;
    // Truncation makes the centre wide: pans between -20 and 20 show 0, 39 gives 1.95 and shows 1,
    // and 5 is reached at 100 alone.
    const double r = std::trunc(pan / 100 * 5);
    return int16_t(std::max(-5.0, std::min(5.0, r)));
}

// ---- VeltrixMidiMixerChannel -------------------------------------------------------------------

VeltrixMidiMixerChannel::VeltrixMidiMixerChannel(VeltrixMidiMixer* mixer, unsigned char channel, long long audioInputId,
                                                 IVynSwitcherVeltrixAudioSource* source)
    : MidiMixerChannelBase(mixer, channel, audioInputId), m_mixer(mixer), m_source(source),
      m_pan(kPanTolerance), m_forwarder(new VeltrixMidiForwarder<VeltrixMidiMixerChannel>(this))
{
    VeltrixMidiMixer::setUpConversion(m_conversion);
    // Registered last: a notification may come from here on, on another thread, and show needs the
    // conversion already set up.
    m_source->AddCallback(m_forwarder->asSource());
}

VeltrixMidiMixerChannel::~VeltrixMidiMixerChannel()
{
    // Unregister, refuse late calls, wait for running ones, then release: in another order a
    // notification could reach a channel being destroyed.
    m_source->RemoveCallback(m_forwarder->asSource());
    detach();
    m_forwarder->drain();
    m_forwarder->Release();
}

void VeltrixMidiMixerChannel::detach()
{
    // Two flags for two paths: this one silences sendFrom, even for a call already inside Notify,
    // and the forwarder's keeps new notifications out.
    m_detached.store(true);
    m_forwarder->detach();
}

// Answers without waiting. It means something lasting only after detach, since otherwise a new
// call may start right after.
bool VeltrixMidiMixerChannel::drained() const { return m_forwarder->idle(); }

HRESULT VeltrixMidiMixerChannel::faderChanged(int16_t position)
{
    // The result 1 is neither S_OK nor a negative failure code: the source is inactive and nothing
    // was asked of the library.
    if (!m_active)
        return 1;
    return m_source->SetFaderGain(VeltrixMidiMixer::faderGain(m_conversion, position));
}

HRESULT VeltrixMidiMixerChannel::panChanged(int16_t ticks)
{
    if (!m_active)
        return 1;
    // Ticks are relative, so they build on the pan last asked for while its answer is still out;
    // reading the source each time would lose ticks of a quick turn.
    int64_t was = 0;
    const HRESULT r = m_pan.from(was, [&](int64_t& units) {
        double pan = 0;
        HRESULT got = m_source->GetPan(&pan);
        // A pan that is NaN or infinite cannot be rounded to units, so it is treated as a failed
        // read and the turn ends without setting anything.
        if (got == S_OK && !std::isfinite(pan))
            got = E_FAIL;
        units = got == S_OK ? panUnits(pan) : 0;
        return got;
    });
    if (r != S_OK)
        return r;
    const double next = VeltrixMidiMixer::nextPan(double(was) / 100, ticks);
    return m_pan.ask(panUnits(next), [&] { return m_source->SetPan(next); });
}

HRESULT VeltrixMidiMixerChannel::toggleMixOption(uint32_t option)
{
    if (!m_active)
        return 1;
    int64_t was = 0;
    const HRESULT r = m_mixOption.from(was, m_source.get(), &IVynSwitcherVeltrixAudioSource::GetMixOption);
    if (r != S_OK)
        return r;
    // Pressing the option in force switches it off, another one replaces it: from on (2), AFV
    // gives 4, and AFV again gives off (1).
    const uint32_t next = uint32_t(was) == option ? kOff : option;
    // An option the source does not take is refused without an answer: not tracked as asked, so
    // the next press starts from the switcher's state again.
    uint32_t supported = 0;
    if (m_source->GetSupportedMixOptions(&supported) == S_OK && (supported & next) == 0)
        return m_source->SetMixOption(next);
    return m_mixOption.ask(next, [&] { return m_source->SetMixOption(next); });
}

HRESULT VeltrixMidiMixerChannel::toggleMixOn() { return toggleMixOption(kOn); }

HRESULT VeltrixMidiMixerChannel::toggleAfv() { return toggleMixOption(kAFV); }

HRESULT VeltrixMidiMixerChannel::resetPeakLevels()
{
    if (!m_active)
        return 1;
    return m_source->ResetOutputPeakLevels();
}

// Runs the display half of three notifications by hand. Going through show rather than Notify
// leaves the pending requests untouched, as no answer has come.
void VeltrixMidiMixerChannel::refresh()
{
    if (!m_active)
        return;
    show(VynFourCC("panC"));
    show(VynFourCC("fdgC"));
    show(VynFourCC("mxoC"));
}

HRESULT VeltrixMidiMixerChannel::Notify(uint32_t eventType)
{
    if (!m_active || m_detached)
        return 0;
    // What was asked for is settled first and shown afterwards, so a move made from here on starts
    // from the answer.
    uint32_t option = 0;
    double pan = 0;
    if (eventType == VynFourCC("mxoC") && m_source->GetMixOption(&option) == S_OK)
        m_mixOption.answer(option);
    if (eventType == VynFourCC("fdgC"))
        m_mixer->positionAnswered(MidiFnFader, m_stripIndex);
    if (eventType == VynFourCC("panC")) {
        if (m_source->GetPan(&pan) == S_OK && std::isfinite(pan))
            m_pan.answer(panUnits(pan));
        else
            m_pan.letGo();
        m_mixer->positionAnswered(MidiFnVPot, m_stripIndex);
    }
    show(eventType);
    return 0;
}

void VeltrixMidiMixerChannel::show(uint32_t eventType)
{
    if (!m_active || m_detached)
        return;
    if (eventType == VynFourCC("fdgC")) {
        double gain = 0;
        if (m_source->GetFaderGain(&gain) == S_OK)
            m_mixer->sendFrom(m_detached, MidiFnFader, m_stripIndex, VeltrixMidiMixer::faderPosition(m_conversion, gain));
    } else if (eventType == VynFourCC("panC")) {
        double pan = 0;
        if (m_source->GetPan(&pan) == S_OK)
            m_mixer->sendFrom(m_detached, MidiFnVPot, m_stripIndex, VeltrixMidiMixer::ringPosition(pan));
    } else if (eventType == VynFourCC("mxoC")) {
        uint32_t option = 0;
        if (m_source->GetMixOption(&option) == S_OK) {
            // One option feeds two buttons: on (2) sends mute 1 and select 0, AFV (4) sends mute 0
            // and select 1, off (1) sends 0 to both.
            m_mixer->sendFrom(m_detached, MidiFnMute, m_stripIndex, option == kOn);
            m_mixer->sendFrom(m_detached, MidiFnSelect, m_stripIndex, option == kAFV);
        }
    } else if (eventType == VynFourCC("isaC")) {
        bool active = true;
        // This path only clears the flag: from then on the channel answers moves with 1 and shows
        // nothing, until a rebuild puts a new channel in its place.
        if (m_source->IsActive(&active) == S_OK && !active)
            m_active.store(false);
    }
}

// ---- VeltrixMidiMixerMaster --------------------------------------------------------------------

VeltrixMidiMixerMaster::VeltrixMidiMixerMaster(VeltrixMidiMixer* mixer, IVynSwitcherVeltrixAudioMixer* mixerInterface,
                                               unsigned char channel)
    : MidiMixerMasterBase(mixer, channel), m_owner(mixer), m_mixer(mixerInterface),
      m_forwarder(new VeltrixMidiForwarder<VeltrixMidiMixerMaster>(this))
{
    VeltrixMidiMixer::setUpConversion(m_conversion);
    // As with a channel, the conversion must be ready before the first notification can arrive.
    m_mixer->AddCallback(m_forwarder->asMixer());
}

VeltrixMidiMixerMaster::~VeltrixMidiMixerMaster()
{
    // The same order as in a channel's destructor, for the same reason.
    m_mixer->RemoveCallback(m_forwarder->asMixer());
    detach();
    m_forwarder->drain();
    m_forwarder->Release();
}

void VeltrixMidiMixerMaster::detach()
{
    m_detached.store(true);
    m_forwarder->detach();
}

bool VeltrixMidiMixerMaster::drained() const { return m_forwarder->idle(); }

HRESULT VeltrixMidiMixerMaster::faderChanged(int16_t position)
{
    return m_mixer->SetMasterOutFaderGain(VeltrixMidiMixer::faderGain(m_conversion, position));
}

HRESULT VeltrixMidiMixerMaster::toggleFollowFadeToBlack()
{
    int64_t follow = 0;
    const HRESULT r =
        m_follow.from(follow, m_mixer.get(), &IVynSwitcherVeltrixAudioMixer::GetMasterOutFollowFadeToBlack);
    if (r != S_OK)
        return r;
    // The negation makes 0 or 1, the same two values Notify passes to answer, so request and
    // answer compare directly.
    return m_follow.ask(!follow, [&] { return m_mixer->SetMasterOutFollowFadeToBlack(!follow); });
}

void VeltrixMidiMixerMaster::refresh()
{
    show(VynFourCC("fdgC"));
    show(VynFourCC("ffbC"));
}

HRESULT VeltrixMidiMixerMaster::Notify(uint32_t eventType)
{
    if (m_detached)
        return 0;
    bool follow = false;
    if (eventType == VynFourCC("ffbC") && m_mixer->GetMasterOutFollowFadeToBlack(&follow) == S_OK)
        m_follow.answer(follow);
    // The mixer is told of the answer before show sends the new position.
    if (eventType == VynFourCC("fdgC"))
        m_owner->masterFaderAnswered();
    show(eventType);
    return 0;
}

void VeltrixMidiMixerMaster::show(uint32_t eventType)
{
    if (m_detached)
        return;
    if (eventType == VynFourCC("fdgC")) {
        double gain = 0;
        if (m_mixer->GetMasterOutFaderGain(&gain) == S_OK)
            m_owner->sendFrom(m_detached, MidiFnFader, m_stripIndex, VeltrixMidiMixer::faderPosition(m_conversion, gain));
    } else if (eventType == VynFourCC("ffbC")) {
        bool follow = false;
        if (m_mixer->GetMasterOutFollowFadeToBlack(&follow) == S_OK)
            m_owner->sendFrom(m_detached, MidiFnSelect, m_stripIndex, follow);
    }
}

// ---- VeltrixMidiMixer --------------------------------------------------------------------------

VeltrixMidiMixer::VeltrixMidiMixer() : m_forwarder(new VeltrixMidiForwarder<VeltrixMidiMixer>(this)) {}

VeltrixMidiMixer::~VeltrixMidiMixer()
{
    stopMoves();
    // With no interface, init unhooks the inputs and deletes channels and master while the mixer's
    // members still exist. Its own forwarder goes after that, since init needs it to remove the
    // callbacks.
    setInterface(nullptr);
    m_forwarder->detach();
    m_forwarder->drain();
    m_forwarder->Release();
}

bool VeltrixMidiMixer::isConnected()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return bool(m_mixer);
}

size_t VeltrixMidiMixer::channelCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_channels.size();
}

bool VeltrixMidiMixer::hasMaster()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_master != nullptr;
}

std::vector<IVynSwitcherVeltrixAudioSource*> VeltrixMidiMixer::channelSources()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<IVynSwitcherVeltrixAudioSource*> out;
    // The cast holds because init puts nothing but VeltrixMidiMixerChannel objects in the list.
    for (MidiMixerChannelBase* c : m_channels)
        out.push_back(static_cast<VeltrixMidiMixerChannel*>(c)->source());
    return out;
}

void VeltrixMidiMixer::setInterface(IVynSwitcherVeltrixAudioMixer* mixer)
{
    dropWaitingMoves();
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (mixer != m_mixer.get())
            m_mixer = COMPtr<IVynSwitcherVeltrixAudioMixer>(mixer);
    }
    // Called after the lock is released, and also for an unchanged interface, which forces a
    // rebuild. The mutex is recursive: held here, it would stay held while init deletes old
    // channels, whose destructors may wait for a call that needs it.
    init();
}

HRESULT VeltrixMidiMixer::masterFaderChanged(int16_t position)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The lock keeps init from taking the master away during the call; without a master the result
    // is 1, as for an inactive channel.
    return m_master ? m_master->faderChanged(position) : HRESULT(1);
}

HRESULT VeltrixMidiMixer::Notify(uint32_t eventType)
{
    // Several changes in a row post one rebuild, since the exchange lets the first through. It is
    // queued to run from this object's event loop, not inside the library's callback.
    if (eventType == VynFourCC("cfgC") && !m_rebuildPosted.exchange(true))
        QMetaObject::invokeMethod(this, "runPostedRebuild", Qt::QueuedConnection);
    return 0;
}

void VeltrixMidiMixer::runPostedRebuild()
{
    // Cleared before the rebuild, so a change that arrives while init is listing posts another
    // one; cleared afterwards, that change would be lost.
    m_rebuildPosted.store(false);
    init();
}

void VeltrixMidiMixer::sendFrom(const std::atomic<bool>& detached, MidiControlSurfaceFn fn, uint8_t index, int16_t value)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Passed by reference and read under the mutex, where init sets it: a replaced channel waiting
    // here for the lock finds it set and cannot overwrite what its successor has shown.
    if (detached.load())
        return;
    setControlSurfaceFn(fn, index, value);
}

// Swaps the old objects out, builds new ones from the library's lists under the mutex, then
// deletes the old ones without it. With no interface it only clears.
void VeltrixMidiMixer::init()
{
    std::vector<MidiMixerChannelBase*> oldChannels;
    MidiMixerMasterBase* oldMaster = nullptr;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        ++m_rebuilds;
        oldChannels.swap(m_channels);
        std::swap(oldMaster, m_master);
        // Nothing they send from now on reaches the surface.
        for (MidiMixerChannelBase* c : oldChannels)
            static_cast<VeltrixMidiMixerChannel*>(c)->detach();
        if (oldMaster)
            static_cast<VeltrixMidiMixerMaster*>(oldMaster)->detach();
        for (const COMPtr<IVynSwitcherVeltrixAudioInput>& in : m_inputs)
            in->RemoveCallback(m_forwarder->asInput());
        m_inputs.clear();

        // Stays true only if every input was registered, identified and listed. Otherwise the
        // channels made so far remain, but no master is made and nothing is refreshed.
        bool complete = false;
        COMPtr<IVynSwitcherVeltrixAudioInputIterator> inputs;
        if (m_mixer && m_mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, inputs.outVoid()) == S_OK &&
            inputs) {
            complete = true;
            IVynSwitcherVeltrixAudioInput* raw = nullptr;
            while (complete && inputs->Next(&raw) == S_OK && raw) {
                // The iterator hands over a reference with the pointer; adopting takes it over, so
                // it is released when the last holder goes.
                COMPtr<IVynSwitcherVeltrixAudioInput> input = COMPtr<IVynSwitcherVeltrixAudioInput>::adopt(raw);
                raw = nullptr;
                if (input->AddCallback(m_forwarder->asInput()) != S_OK) {
                    complete = false;
                    break;
                }
                // Kept once its callback is registered and before the next steps can fail, so the
                // next rebuild removes exactly the callbacks that were added.
                m_inputs.push_back(input);
                int64_t id = -1;
                COMPtr<IVynSwitcherVeltrixAudioSourceIterator> sources;
                if (input->GetId(&id) != S_OK ||
                    input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, sources.outVoid()) != S_OK ||
                    !sources) {
                    complete = false;
                    break;
                }
                IVynSwitcherVeltrixAudioSource* source = nullptr;
                while (sources->Next(&source) == S_OK && source) {
                    COMPtr<IVynSwitcherVeltrixAudioSource> held = COMPtr<IVynSwitcherVeltrixAudioSource>::adopt(source);
                    source = nullptr;
                    // Leaves the source loop alone: later inputs are still registered for their
                    // notifications. Channels thus use 0 to 254, and the master at most 255.
                    if (m_channels.size() >= 255)
                        break; // channel numbers are eight bits; the master takes the next one
                    m_channels.push_back(
                        new VeltrixMidiMixerChannel(this, uint8_t(m_channels.size()), id, held.get()));
                }
            }
        }
        if (complete) {
            // The master's number follows the last channel: ten channels take 0 to 9, the master
            // 10.
            m_master = new VeltrixMidiMixerMaster(this, m_mixer.get(), uint8_t(m_channels.size()));
            const size_t strips = m_stripsPerBank;
            if (m_channels.empty() || strips == 0)
                m_bank = 0;
            else
                while (m_bank > 0 && size_t(m_bank) * strips >= m_channels.size())
                    --m_bank;
            refreshControlSurface();
        }
    }
    // Outside the mutex: a call still running on a library thread may be waiting for it.
    for (auto it = oldChannels.rbegin(); it != oldChannels.rend(); ++it)
        delete *it;
    delete oldMaster;
}
