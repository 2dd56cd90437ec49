/*
 * Decides for each control whether a move acts on the caller's thread or waits in the map for the
 * gate's own thread, which sleeps until the earliest control is due. Both paths hold the acting
 * mutex from the decision to the end of the act, but release the inner mutex before acting, so
 * that an act may itself call answered().
 */
#include "MidiMoveGate.h"

#include <algorithm>

namespace {

constexpr auto kPeriod = std::chrono::milliseconds(MidiMoveGate::kPeriodMs);
constexpr auto kAnswerCap = std::chrono::milliseconds(MidiMoveGate::kAnswerCapMs);

int16_t clamp16(int v) { return int16_t(std::max(-32768, std::min(32767, v))); }

} // namespace

MidiMoveGate::Clock::time_point MidiMoveGate::Control::due() const
{
    // For an act at 0 ms, an answer at 5 ms makes the next due at 15 ms, one at 40 ms makes it due
    // at once, and none leaves it at 100 ms.
    return acted + (unanswered ? kAnswerCap : kPeriod);
}

MidiMoveGate::MidiMoveGate(Act act) : m_act(std::move(act)) {}

MidiMoveGate::~MidiMoveGate() { stop(); }

void MidiMoveGate::pass(uint32_t control, int16_t value, bool relative)
{
    take(control, value, relative ? Kind::Relative : Kind::Position);
}

void MidiMoveGate::passAction(uint32_t control, int16_t value) { take(control, value, Kind::Action); }

void MidiMoveGate::take(uint32_t control, int16_t value, Kind kind)
{
    std::lock_guard<std::recursive_mutex> acting(m_actMutex);
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto now = Clock::now();
        const auto found = m_controls.find(control);
        // A control with something waiting is never idle, even past its time, or a new move would
        // overtake the waiting one.
        const bool idle = found == m_controls.end() || (!found->second.busy() && now >= found->second.due());
        if (!idle && !m_stopping) {
            Control& c = found->second;
            if (kind == Kind::Action) {
                c.actions.push_back(value);
            } else {
                const bool relative = kind == Kind::Relative;
                // The old value stays after it has acted, so ticks add up only while one waits: 2
                // waiting and 3 more make 5.
                c.value = c.waiting && relative ? clamp16(c.value + value) : value;
                c.waiting = true;
                c.relative = relative;
            }
            if (!m_thread.joinable())
                m_thread = std::thread(&MidiMoveGate::run, this);
            m_wake.notify_all();
            return;
        }
        Control& c = m_controls[control];
        // Noted before the act, so that an answer arriving while it still runs finds the control
        // unanswered and counts.
        c.acted = now;
        c.unanswered = kind != Kind::Action && !m_stopping;
    }
    m_act(control, value);
}

void MidiMoveGate::answered(uint32_t control)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_controls.find(control);
    if (found == m_controls.end() || !found->second.unanswered)
        return;
    found->second.unanswered = false;
    if (found->second.busy())
        m_wake.notify_all();
}

void MidiMoveGate::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The gate's thread may be between its locks with a key from this map; it looks the key up
    // again and finds nothing waiting.
    m_controls.clear();
}

void MidiMoveGate::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        for (auto& c : m_controls) {
            c.second.waiting = false;
            c.second.actions.clear();
        }
        m_wake.notify_all();
    }
    // Joined with the inner mutex released, since run() needs it to see the stop and leave.
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void MidiMoveGate::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        // The waiting control that may act first.
        auto due = m_controls.end();
        for (auto it = m_controls.begin(); it != m_controls.end(); ++it)
            if (it->second.busy() && (due == m_controls.end() || it->second.due() < due->second.due()))
                due = it;
        if (due == m_controls.end()) {
            m_wake.wait(lock);
            continue;
        }
        const uint32_t control = due->first;
        const auto at = due->second.due();
        if (Clock::now() < at) {
            m_wake.wait_until(lock, at);
            continue;
        }
        // In the order of the locks: a move passed meanwhile on another thread acts first.
        lock.unlock();
        std::lock_guard<std::recursive_mutex> acting(m_actMutex);
        lock.lock();
        Control& c = m_controls[control];
        // Checked again because, while no lock was held, the control may have been cleared,
        // stopped or given a later time by another act.
        if (m_stopping || !c.busy() || Clock::now() < c.due())
            continue;
        int16_t value = 0;
        if (!c.actions.empty()) {
            value = c.actions.front();
            c.actions.pop_front();
        } else {
            c.waiting = false;
            c.unanswered = true;
            value = int16_t(c.value);
        }
        c.acted = Clock::now();
        lock.unlock();
        m_act(control, value);
        lock.lock();
    }
}
