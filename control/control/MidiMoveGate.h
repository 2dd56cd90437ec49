// What a surface moves to a position (a fader, a knob) reaches the switcher at most once per
// control per gathering period (the library sends what is queued at most every 15 ms), and never
// twice in one datagram: a position's next act waits, besides the period, until the switcher has
// answered the one before (answered()), which proves it left in an earlier datagram, or until
// kAnswerCapMs have passed (an answer lost, or none for a value the switcher already holds). A
// move of a control that may act acts at once on the caller's thread; later ones wait, the latest
// value winning (relative moves, such as V-Pot ticks, add up), and act then on the gate's own
// thread, so the last value always reaches the switcher. An action (a button's release) is never
// merged: each acts once, in turn, one period after the one before of its control (a toggle then
// starts from what the one before asked for, see MidiAskedState). Acts run one at a time, in the
// order they were decided.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

class MidiMoveGate {
public:
    using Act = std::function<void(uint32_t control, int16_t value)>;
    static constexpr int kPeriodMs = 15;     // the library's gathering period
    static constexpr int kAnswerCapMs = 100; // a position's act unanswered this long lets the next go

    explicit MidiMoveGate(Act act);
    ~MidiMoveGate();
    MidiMoveGate(const MidiMoveGate&) = delete;
    MidiMoveGate& operator=(const MidiMoveGate&) = delete;

    // `relative`: the waiting value and this one add up (clamped to 16 bits) in place of the
    // latest replacing it.
    void pass(uint32_t control, int16_t value, bool relative = false);
    // An action: acts once, at once or in its turn.
    void passAction(uint32_t control, int16_t value);
    // The switcher reported what `control` moves: its next move need wait only for the period.
    // Any report after an act counts as its answer.
    void answered(uint32_t control);
    // Drops what waits; every control's next move acts at once.
    void clear();
    // Ends the gate's thread; what waits is dropped and later moves act at once.
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    struct Control {
        Clock::time_point acted;
        bool unanswered = false; // a position acted and the switcher has not reported it since
        bool waiting = false;
        int value = 0;
        bool relative = false;
        std::deque<int16_t> actions; // actions waiting their turn, oldest first
        bool busy() const { return waiting || !actions.empty(); }
        // When the next act may go.
        Clock::time_point due() const;
    };
    enum class Kind { Position, Relative, Action };
    void take(uint32_t control, int16_t value, Kind kind);
    void run();

    Act m_act;
    std::recursive_mutex m_actMutex; // taken before m_mutex; held while acting
    std::mutex m_mutex;              // the members below
    std::condition_variable m_wake;
    std::map<uint32_t, Control> m_controls;
    std::thread m_thread;
    bool m_stopping = false;
};
