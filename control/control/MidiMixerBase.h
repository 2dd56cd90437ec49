// The common half of every mixer binding for a control surface: channel strips paged through the
// surface's seven or eight physical strips in banks, a master strip, the dispatch of decoded
// surface events to the strips, strip updates passed on only for the bank shown, the bank number
// on the two-character display and the blanking of physical strips with no channel behind them.
//
// Surface events reach the strips through a gate: at most one act per fader or knob per the
// library's gathering period and none before the switcher answered the one before (or a cap
// passed: the strips and the master report their answers), the latest value winning, and every
// button's release on its own (see MidiMoveGate.h), so no surface, however fast, floods the
// switcher, and no two changes of one control leave in one datagram. The binding's recursive
// mutex guards the bank, strips per bank and the strip list; it is taken before the user's.
// Surface events arrive on the MIDI input thread, strip updates on the library's callback
// threads, refreshes on the main thread (and the input thread after a bank change).
#pragma once

#include "MidiMoveGate.h"
#include "MidiSession.h"

#include <CoreFoundation/CFPlugInCOM.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class MidiMixerBase;

// A state (a mix option, a solo, follow fade to black, a pan) as the binding last asked for it
// while the switcher's answers are on their way, so that presses close together each toggle what
// the one before asked for and V-Pot ticks add to what the ticks before asked for. An answer that
// is the echo of a request (within `tolerance`, for a switcher that rounds what it is asked for)
// takes it off with those before it; any other answer (another client's change, a refused
// request) lets go, and so does a second without one.
class MidiAskedState {
public:
    explicit MidiAskedState(int64_t tolerance = 0) : m_tolerance(tolerance) {}

    // The state a toggle starts from: the last asked while requests are outstanding, else what
    // `read(int64_t&)` reads from the library (an HRESULT).
    template <class Read> HRESULT from(int64_t& state, Read read)
    {
        if (lastAsked(state))
            return 0;
        return read(state);
    }
    // The same, read with a library getter of a mix option or a flag.
    template <class Object, class Interface, class T>
    HRESULT from(int64_t& state, Object* object, HRESULT (STDMETHODCALLTYPE Interface::*get)(T*))
    {
        return from(state, [&](int64_t& v) {
            T read{};
            const HRESULT r = (object->*get)(&read);
            v = int64_t(read);
            return r;
        });
    }
    // Asks for `value` with `send()` and returns its result; a request that fails lets go.
    template <class Send> HRESULT ask(int64_t value, Send send)
    {
        asking(value);
        const HRESULT r = send();
        if (r != 0)
            letGo();
        return r;
    }
    // The state the switcher reports now.
    void answer(int64_t state);
    void letGo();

private:
    using Clock = std::chrono::steady_clock;
    bool lastAsked(int64_t& state);
    void asking(int64_t value);

    const int64_t m_tolerance;
    std::mutex m_mutex;
    std::deque<int64_t> m_asked; // requests not yet echoed, oldest first
    Clock::time_point m_askedAt; // of the latest
};

class MidiMixerChannelBase {
public:
    MidiMixerChannelBase(MidiMixerBase* owner, uint8_t stripIndex, int64_t audioInputId)
        : m_owner(owner), m_stripIndex(stripIndex), m_audioInputId(audioInputId)
    {
    }
    virtual ~MidiMixerChannelBase() = default;
    virtual HRESULT faderChanged(int16_t position) = 0;
    virtual HRESULT panChanged(int16_t ticks) = 0;
    virtual HRESULT toggleAfv() = 0;
    virtual HRESULT toggleMixOn() = 0;
    virtual HRESULT resetPeakLevels() = 0;
    virtual void refresh() = 0;

    uint8_t stripIndex() const { return m_stripIndex; }
    int64_t audioInputId() const { return m_audioInputId; }

protected:
    MidiMixerBase* m_owner;
    uint8_t m_stripIndex;   // position in the binding's channel list
    int64_t m_audioInputId; // the mixer input the strip controls
};

class MidiMixerMasterBase {
public:
    MidiMixerMasterBase(MidiMixerBase* owner, uint8_t stripIndex) : m_owner(owner), m_stripIndex(stripIndex) {}
    virtual ~MidiMixerMasterBase() = default;
    virtual HRESULT faderChanged(int16_t position) = 0;
    virtual HRESULT toggleFollowFadeToBlack() = 0;
    virtual void refresh() = 0;

    uint8_t stripIndex() const { return m_stripIndex; }

protected:
    MidiMixerBase* m_owner;
    uint8_t m_stripIndex; // the channel-strip count when made
};

class MidiMixerBase : public MidiControlSurfaceUser {
    Q_OBJECT
public:
    MidiMixerBase();
    ~MidiMixerBase() override;

    // 7 strips per bank for a port whose name matches a seven-strip surface, else 8.
    void setPortName(std::string name) override;
    void onControlSurfaceConnection(bool connected) override;
    void onControlSurfaceFn(MidiControlSurfaceFn fn, uint8_t surfaceChannel, int16_t value) override;
    // Takes a strip index, not a surface channel.
    void setControlSurfaceFn(MidiControlSurfaceFn fn, uint8_t stripIndex, int16_t value) override;

    virtual bool isConnected() = 0;
    virtual void disconnect() = 0;
    virtual HRESULT toggleSolo(uint8_t stripIndex) = 0;
    virtual HRESULT masterFaderChanged(int16_t position) = 0;
    // The switcher reported what a strip's fader or V-Pot (`fn`), or the master's fader, moves:
    // that control's next move need not wait for the answer to the one before. From any thread.
    void positionAnswered(MidiControlSurfaceFn fn, uint8_t stripIndex);
    void masterFaderAnswered();

    uint8_t bank();
    uint8_t stripsPerBank();

    // Port-name patterns of seven-strip surfaces.
    static const std::vector<std::string>& sevenStripSurfaces();

public slots:
    virtual void refreshControlSurface();

protected:
    // Ends the gate's thread; a derived binding calls it first in its destructor.
    void stopMoves();
    // Moves still waiting for their period are dropped and the periods start afresh (the strips
    // are rebuilt).
    void dropWaitingMoves();
    // Sends on a surface channel without the bank filter (every update leaves through here).
    virtual void sendUnfiltered(MidiControlSurfaceFn fn, uint8_t surfaceChannel, int16_t value);
    void baseRefresh();

    std::recursive_mutex m_mutex;
    uint8_t m_bank = 0;
    uint8_t m_stripsPerBank = 8;
    std::vector<MidiMixerChannelBase*> m_channels;
    MidiMixerMasterBase* m_master = nullptr;

private:
    // A gated move of `control` (function << 16 | strip index, 0x100 the master, the bank
    // button's channel for a bank step), under the binding's mutex.
    void act(uint32_t control, int16_t value);

    MidiMoveGate m_gate; // surface events to acts, at most one per control per period and answer
};
