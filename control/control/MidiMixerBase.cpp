/*
 * Carries surface events to the strips in two steps and strip updates back. onControlSurfaceFn
 * turns a surface channel into a control key under the binding's mutex and gives it to the gate
 * with the mutex released; the gate calls act(), on the same thread or its own, which takes the
 * mutex again and checks connection and index anew. So the locks nest in one order: the gate's
 * acting mutex, the binding's, the gate's inner one.
 */
#include "MidiMixerBase.h"

#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr auto kAnswerWait = std::chrono::seconds(1); // a request unanswered this long is let go

} // namespace

bool MidiAskedState::lastAsked(int64_t& state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Timed from the latest request, so the whole list lapses together: requests at 0 s and 0.9 s
    // are both kept until 1.9 s.
    if (!m_asked.empty() && Clock::now() - m_askedAt >= kAnswerWait)
        m_asked.clear();
    if (m_asked.empty())
        return false;
    state = m_asked.back();
    return true;
}

void MidiAskedState::asking(int64_t value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_asked.empty() || m_asked.back() != value)
        m_asked.push_back(value);
    m_askedAt = Clock::now();
}

void MidiAskedState::answer(int64_t state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The echo of the oldest request matching it (those before it went unreported); else not ours.
    const auto echo = std::find_if(m_asked.begin(), m_asked.end(),
                                   [&](int64_t asked) { return std::abs(asked - state) <= m_tolerance; });
    // With 1, 0, 1 outstanding and no tolerance, an answer of 0 takes off the first two and leaves
    // the last 1; an answer of 5 matches nothing and empties the list.
    m_asked.erase(m_asked.begin(), echo == m_asked.end() ? echo : echo + 1);
}

void MidiAskedState::letGo()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_asked.clear();
}

MidiMixerBase::MidiMixerBase() : m_gate([this](uint32_t control, int16_t value) { act(control, value); }) {}

MidiMixerBase::~MidiMixerBase() = default;

// act() calls the derived binding's virtual methods, so the thread has to end before that part is
// destroyed. Don't hold the binding's mutex here: the join could wait for an act that waits for
// it.
void MidiMixerBase::stopMoves() { m_gate.stop(); }

void MidiMixerBase::dropWaitingMoves() { m_gate.clear(); }

const std::vector<std::string>& MidiMixerBase::sevenStripSurfaces()
{
    static const std::vector<std::string> patterns = {"BCF2000"};
    return patterns;
}

void MidiMixerBase::setPortName(std::string name)
{
    uint8_t strips = 8;
    for (const std::string& p : sevenStripSurfaces())
        if (name.find(p) != std::string::npos)
            strips = 7;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_stripsPerBank = strips;
}

uint8_t MidiMixerBase::bank()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_bank;
}

uint8_t MidiMixerBase::stripsPerBank()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    return m_stripsPerBank;
}

void MidiMixerBase::onControlSurfaceConnection(bool connected)
{
    if (connected)
        QTimer::singleShot(3000, this, SLOT(refreshControlSurface()));
}

namespace {

constexpr uint32_t kMasterTarget = 0x100;

uint32_t controlOf(MidiControlSurfaceFn fn, uint32_t target) { return uint32_t(fn) << 16 | target; }

} // namespace

void MidiMixerBase::onControlSurfaceFn(MidiControlSurfaceFn fn, uint8_t c, int16_t v)
{
    // Which control the event moves, as the bank stands now; buttons act only on release.
    uint32_t target = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!isConnected())
            return;
        const uint8_t strips = m_stripsPerBank;
        if (fn == MidiFnBank) {
            if (v != 0 || strips == 0 || c > 1)
                return;
            target = c;
        } else if (c == strips) {
            // The channel after the last strip is the master's, 7 on a seven-strip surface; it
            // takes only the fader and the release of select.
            if (fn != MidiFnFader && !(fn == MidiFnSelect && v == 0))
                return;
            target = kMasterTarget;
        } else {
            if (c > strips)
                return;
            if (fn != MidiFnFader && fn != MidiFnVPot && v != 0)
                return;
            // Fixed here and not in act(), so a move that waits in the gate keeps its strip though
            // the bank changes meanwhile. Channel 3 in bank 2 of 8 strips is index 19.
            target = uint32_t(m_bank * strips + c) & 0xFF;
            if (target >= m_channels.size())
                return;
        }
    }
    // Outside the binding's mutex: the gate acts under it. Positions are gathered, actions not.
    if (fn == MidiFnFader || fn == MidiFnVPot)
        m_gate.pass(controlOf(fn, target), v, fn == MidiFnVPot);
    else
        m_gate.passAction(controlOf(fn, target), v);
}

void MidiMixerBase::positionAnswered(MidiControlSurfaceFn fn, uint8_t stripIndex)
{
    m_gate.answered(controlOf(fn, stripIndex));
}

void MidiMixerBase::masterFaderAnswered() { m_gate.answered(controlOf(MidiFnFader, kMasterTarget)); }

void MidiMixerBase::act(uint32_t control, int16_t v)
{
    const auto fn = MidiControlSurfaceFn(control >> 16);
    const uint32_t target = control & 0xFFFF;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The connection may have gone while the move waited. Nothing is asked of the switcher then,
    // so the control is freed without an answer.
    if (!isConnected()) {
        m_gate.answered(control);
        return;
    }
    if (fn == MidiFnBank) {
        const uint8_t strips = m_stripsPerBank;
        if (strips == 0)
            return;
        // Rounded up for a part-filled last bank: 20 channels on 8 strips make (20 + 7) / 8 = 3
        // banks. Up from bank 2 gives 3, which wraps to 0; down from bank 0 starts at 3 and gives
        // 2.
        const unsigned banks = unsigned((m_channels.size() + strips - 1) / strips);
        unsigned bank = m_bank;
        if (target == 1) {
            ++bank;
        } else {
            if (bank == 0)
                bank = banks;
            --bank; // a bank count of 0 wraps to 0 below
        }
        if (bank >= banks)
            bank = 0;
        m_bank = uint8_t(bank);
        refreshControlSurface();
        return;
    }
    HRESULT r = 0; // a position whose change failed waits for no answer
    if (target == kMasterTarget) {
        if (fn == MidiFnFader)
            r = masterFaderChanged(v);
        else if (fn == MidiFnSelect && m_master)
            m_master->toggleFollowFadeToBlack();
    } else if (target >= m_channels.size()) {
        r = 1;
    } else {
        MidiMixerChannelBase* strip = m_channels[target];
        switch (fn) {
        case MidiFnVPot: r = strip->panChanged(v); break;
        case MidiFnFader: r = strip->faderChanged(v); break;
        // The results of buttons are not kept: the gate holds an action for its period, never for
        // an answer.
        case MidiFnSolo: toggleSolo(uint8_t(target)); break;
        case MidiFnMute: strip->toggleMixOn(); break;
        case MidiFnSelect: strip->toggleAfv(); break;
        case MidiFnVPotPush: strip->resetPeakLevels(); break;
        default: break;
        }
    }
    if (r != 0)
        m_gate.answered(control);
}

void MidiMixerBase::sendUnfiltered(MidiControlSurfaceFn fn, uint8_t surfaceChannel, int16_t value)
{
    // Names the base class, since this class's own override would filter by bank and call back
    // here without end.
    MidiControlSurfaceUser::setControlSurfaceFn(fn, surfaceChannel, value);
}

void MidiMixerBase::setControlSurfaceFn(MidiControlSurfaceFn fn, uint8_t index, int16_t v)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const uint8_t strips = m_stripsPerBank;
    // An index equal to the channel count means the master, which is sent whatever the bank.
    if (index == m_channels.size()) {
        sendUnfiltered(fn, strips, v);
        return;
    }
    const uint8_t first = uint8_t(m_bank * strips);
    // In bank 1 of 8 strips, index 10 goes out on channel 2 and index 3 is dropped.
    if (strips != 0 && index >= first && index < first + strips)
        sendUnfiltered(fn, uint8_t(index % strips), v);
}

void MidiMixerBase::refreshControlSurface()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    baseRefresh();
}

void MidiMixerBase::baseRefresh()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const uint8_t strips = m_stripsPerBank;
    if (isConnected()) {
        for (MidiMixerChannelBase* strip : m_channels)
            strip->refresh();
        if (m_master)
            m_master->refresh();
        sendUnfiltered(MidiFnBank, 0, int16_t(m_bank + 1));
    }
    for (uint8_t i = 0; i < strips; ++i) {
        // With 20 channels, bank 2 of 8 strips has channels behind strips 0 to 3, so 4 to 7 are
        // blanked.
        if (size_t(m_bank) * strips + i < m_channels.size())
            continue;
        sendUnfiltered(MidiFnMute, i, 0);
        sendUnfiltered(MidiFnSelect, i, 0);
        sendUnfiltered(MidiFnRecArm, i, 0);
        sendUnfiltered(MidiFnFader, i, -8192);
        sendUnfiltered(MidiFnVPot, i, 255);
        sendUnfiltered(MidiFnSolo, i, 0);
    }
}
