// The gate between surface events and the switcher: a move of a quiet control acts at once on the
// caller's thread; a flood of one control acts at most once per gathering period, spaced by it,
// ending on the latest value (relative moves added up); a position's next act waits for the
// switcher's answer to the one before or the cap; controls do not hold each other up.
#include "MidiMoveGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Acts {
    struct Act {
        uint32_t control;
        int16_t value;
        Clock::time_point at;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Act> acts;

    MidiMoveGate::Act recorder()
    {
        return [this](uint32_t control, int16_t value) {
            std::lock_guard<std::mutex> l(mutex);
            acts.push_back({control, value, Clock::now(), std::this_thread::get_id()});
            changed.notify_all();
        };
    }
    // Waits (bounding a hang only) until the last act of `control` carries `value`.
    bool waitLast(uint32_t control, int16_t value)
    {
        std::unique_lock<std::mutex> l(mutex);
        return changed.wait_for(l, std::chrono::seconds(10), [&] {
            for (auto it = acts.rbegin(); it != acts.rend(); ++it)
                if (it->control == control)
                    return it->value == value;
            return false;
        });
    }
    std::vector<Act> of(uint32_t control)
    {
        std::lock_guard<std::mutex> l(mutex);
        std::vector<Act> out;
        for (const Act& a : acts)
            if (a.control == control)
                out.push_back(a);
        return out;
    }
};

const auto kPeriod = std::chrono::milliseconds(MidiMoveGate::kPeriodMs);

TEST(MidiMoveGate, AQuietControlActsAtOnceOnTheCallersThread)
{
    Acts acts;
    MidiMoveGate gate(acts.recorder());
    gate.pass(7, 100);
    const auto first = acts.of(7);
    ASSERT_EQ(first.size(), 1u) << "a single move waited";
    EXPECT_EQ(first[0].value, 100);
    EXPECT_EQ(first[0].thread, std::this_thread::get_id());
    // Another control is quiet as well, however busy the first one is.
    gate.pass(7, 200);
    gate.pass(8, 5);
    EXPECT_EQ(acts.of(8).size(), 1u);
    ASSERT_TRUE(acts.waitLast(7, 200));
    EXPECT_EQ(acts.of(7).size(), 2u);
}

// Ten thousand moves of two faders within about a second.
TEST(MidiMoveGate, AFloodActsOncePerPeriodPerControlEndingOnTheLatestValue)
{
    Acts acts;
    MidiMoveGate gate(acts.recorder());
    const auto start = Clock::now();
    int16_t last[2] = {0, 0};
    for (int i = 0; i < 10000; ++i) {
        const uint32_t control = uint32_t(i % 2);
        last[control] = int16_t(i % 16384 - 8192);
        gate.pass(control, last[control]);
        if (i % 100 == 99)
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // spread over about a second
    }
    for (uint32_t control : {0u, 1u}) {
        SCOPED_TRACE(control);
        ASSERT_TRUE(acts.waitLast(control, last[control])) << "the latest value never acted";
        const auto seen = acts.of(control);
        const auto span = seen.back().at - start;
        EXPECT_LE(seen.size(), size_t(span / kPeriod) + 1);
        for (size_t i = 1; i < seen.size(); ++i)
            EXPECT_GE(seen[i].at - seen[i - 1].at, kPeriod) << "act " << i;
        EXPECT_GE(seen.size(), 2u);
    }
}

TEST(MidiMoveGate, RelativeMovesAddUpWhileTheyWait)
{
    Acts acts;
    MidiMoveGate gate(acts.recorder());
    gate.pass(3, 1, true);
    for (int i = 0; i < 5; ++i)
        gate.pass(3, 2, true);
    ASSERT_TRUE(acts.waitLast(3, 10)) << "the ticks that waited were not added up";
    int16_t total = 0;
    for (const auto& a : acts.of(3))
        total = int16_t(total + a.value);
    EXPECT_EQ(total, 11);
}

// A position's next act waits past the period until the switcher has answered the one before;
// unanswered, until the cap. An action's turn (control 3) comes after the period alone.
TEST(MidiMoveGate, APositionsNextActWaitsForTheAnswerToTheOneBeforeOrTheCap)
{
    Acts acts;
    MidiMoveGate gate(acts.recorder());
    gate.pass(1, 10);
    gate.passAction(3, 1);
    gate.pass(1, 20);
    gate.pass(1, 30);
    gate.passAction(3, 2);
    // The gate acts in the order the controls may: had the position been free after the period,
    // it would have acted before the action's second turn.
    ASSERT_TRUE(acts.waitLast(3, 2));
    ASSERT_EQ(acts.of(1).size(), 1u) << "a position acted again before the answer to the one before";
    const auto answeredAt = Clock::now();
    gate.answered(1);
    ASSERT_TRUE(acts.waitLast(1, 30)) << "the latest value never acted after the answer";
    EXPECT_GE(acts.of(1).back().at, answeredAt);
    // No answer: the next act goes once the cap has passed, with the latest value.
    gate.pass(1, 40);
    gate.pass(1, 50);
    ASSERT_TRUE(acts.waitLast(1, 50)) << "the latest value never acted without an answer";
    const auto seen = acts.of(1);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_GE(seen[2].at - seen[1].at, std::chrono::milliseconds(MidiMoveGate::kAnswerCapMs - 10));
}

// What waits is dropped when the gate is cleared (strips rebuilt) and the next move acts at
// once; a stopped gate acts at once on every move.
TEST(MidiMoveGate, ClearDropsWhatWaitsAndStopLetsEveryMoveAct)
{
    Acts acts;
    MidiMoveGate gate(acts.recorder());
    gate.pass(1, 10);
    gate.pass(1, 20); // waits, unless the period is over already
    gate.clear();
    gate.pass(1, 30);
    auto seen = acts.of(1);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().value, 30) << "the move after a clear waited";
    EXPECT_EQ(seen.back().thread, std::this_thread::get_id());
    gate.stop();
    gate.pass(1, 40);
    gate.pass(1, 50);
    seen = acts.of(1);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(seen[seen.size() - 2].value, 40);
    EXPECT_EQ(seen.back().value, 50) << "a stopped gate held a move";
    const auto thirty = std::find_if(seen.begin(), seen.end(), [](const Acts::Act& a) { return a.value == 30; });
    EXPECT_TRUE(std::none_of(thirty, seen.end(), [](const Acts::Act& a) { return a.value == 20; }))
        << "a dropped move acted after the clear";
}

} // namespace
