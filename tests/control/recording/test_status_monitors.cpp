// The record and stream status monitors driven by hand: state reports go to their slots and the
// pacing timers are stepped by the test (the injected clock), so every flash is counted exactly.
#include "RecordStreamMonitors.h"
#include "TimerFlipFlop.h"
#include "VynSwitcherCodes.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Checks the monitors' rules with no switcher: tests call the report slots directly, then step the
// flip-flops with tick and count the signals through QSignalSpy. Most tests use local monitors and
// step them without running the event loop, so real timeouts do not interfere. One test lets the
// real timer fire, to show that it is connected. The last two tests check how the time left is put
// into words.
QApplication& app()
{
    // QApplication keeps a reference to argc and uses argv as long as it lives, so these are
    // static. The application is made once and not deleted.
    static int argc = 1;
    static char name[] = "ixor-monitor-tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

const uint32_t kIdle = VynFourCC("rasi"), kRecording = VynFourCC("rasr"), kStopping = VynFourCC("rass");
const uint32_t kNone = VynFourCC("renn"), kDropping = VynFourCC("redf");

// Steps a running flip-flop as its timer would.
void tick(TimerFlipFlop* f, int times = 1)
{
    // Asks isActive before each step, because a stopped timer would not fire either; stepping it
    // anyway would produce flashes that cannot happen.
    for (int i = 0; i < times; ++i)
        if (f->isActive())
            f->onTimeout();
}

// Turns the recorded calls into their bool arguments, so a whole flash sequence can be compared at
// once.
QList<bool> values(const QSignalSpy& spy)
{
    QList<bool> out;
    for (const auto& call : spy)
        out << call.at(0).toBool();
    return out;
}

TEST(RecordMonitor, DurationWarningsFollowTheTimeLeftWhileRecording)
{
    app();
    RecordAVStatusMonitor m;
    QSignalSpy duration(&m, &RecordAVStatusMonitor::flashRecordingDuration);
    struct Row {
        uint32_t seconds;
        int level;
        int interval; // 0: not flashing
    };
    // Pairs on both sides of each limit: 300 and 299, 180 and 179, 30 and 29. Level 1 warns
    // without flashing, level 2 flashes every 500 ms and level 3 every 250 ms. The largest 32-bit
    // value gives no warning.
    const Row rows[] = {{4294967295u, 0, 0}, {300, 0, 0}, {299, 1, 0}, {180, 1, 0}, {179, 2, 500},
                        {30, 2, 500},        {29, 3, 250}, {0, 3, 250}};
    m.onRecordingStatusChanged(kRecording, kNone);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.seconds);
        m.onTotalRecordingTimeAvailableChanged(r.seconds);
        EXPECT_EQ(m.durationWarningLevel(), r.level);
        EXPECT_EQ(m.durationFlipFlop()->isActive(), r.interval != 0);
        if (r.interval) {
            EXPECT_EQ(m.durationFlipFlop()->interval(), r.interval);
        }
    }
    EXPECT_EQ(RecordAVStatusMonitor::durationWarningLevel(4294967295u), 0);
}

TEST(RecordMonitor, FlashingKeepsItsPhaseWithinALevelAndEndsWithFalse)
{
    app();
    RecordAVStatusMonitor m;
    QSignalSpy duration(&m, &RecordAVStatusMonitor::flashRecordingDuration);
    QSignalSpy drive(&m, &RecordAVStatusMonitor::flashRecordingDrive);
    m.onRecordingStatusChanged(kRecording, kNone);
    // The first report sends one false even though nothing was flashing, so listeners start from a
    // known state.
    EXPECT_EQ(values(drive), QList<bool>{false});
    m.onTotalRecordingTimeAvailableChanged(170);
    duration.clear();
    tick(m.durationFlipFlop(), 3);
    EXPECT_EQ(values(duration), (QList<bool>{true, false, true}));
    m.onTotalRecordingTimeAvailableChanged(160); // same level: no restart
    m.onTotalRecordingTimeAvailableChanged(160);
    tick(m.durationFlipFlop());
    // Three steps left the phase at true, so the fourth gives false. Had the repeated reports
    // restarted the flip-flop, it would have given true again.
    EXPECT_EQ(values(duration), (QList<bool>{true, false, true, false}));
    EXPECT_EQ(m.durationFlipFlop()->interval(), 500);

    // Recording stops while flashing: both flip-flops stop, both signals end with false.
    m.onRecordingStatusChanged(kRecording, kDropping);
    EXPECT_TRUE(m.driveFlipFlop()->isActive());
    EXPECT_EQ(m.driveFlipFlop()->interval(), 250);
    duration.clear();
    drive.clear();
    m.onRecordingStatusChanged(kStopping, kDropping);
    EXPECT_FALSE(m.durationFlipFlop()->isActive());
    EXPECT_FALSE(m.driveFlipFlop()->isActive());
    EXPECT_EQ(values(duration), QList<bool>{false});
    EXPECT_EQ(values(drive), QList<bool>{false});
    // A repeated report changes nothing.
    m.onRecordingStatusChanged(kIdle, kDropping);
    // The flashing had already ended, so going from stopping to idle must not send a second false.
    EXPECT_EQ(duration.count(), 1);
}

TEST(RecordMonitor, DroppingFramesFlashesTheDriveOnlyWhileRecording)
{
    app();
    RecordAVStatusMonitor m;
    QSignalSpy drive(&m, &RecordAVStatusMonitor::flashRecordingDrive);
    // 5000 s is far above the 300 s limit, so the duration stays quiet and only the drive can
    // flash.
    m.onTotalRecordingTimeAvailableChanged(5000);
    m.onRecordingStatusChanged(kIdle, kDropping);
    EXPECT_FALSE(m.driveFlipFlop()->isActive());
    EXPECT_EQ(values(drive), QList<bool>{false});
    m.onRecordingStatusChanged(kRecording, kDropping);
    ASSERT_TRUE(m.driveFlipFlop()->isActive());
    EXPECT_EQ(m.driveFlipFlop()->interval(), 250);
    EXPECT_FALSE(m.durationFlipFlop()->isActive());
    drive.clear();
    tick(m.driveFlipFlop(), 2);
    EXPECT_EQ(values(drive), (QList<bool>{true, false}));
    m.onRecordingStatusChanged(kRecording, kNone);
    EXPECT_FALSE(m.driveFlipFlop()->isActive());
    EXPECT_EQ(values(drive).last(), false);
}

TEST(RecordMonitor, TheRealTimerFlashes)
{
    app();
    RecordAVStatusMonitor m;
    QSignalSpy duration(&m, &RecordAVStatusMonitor::flashRecordingDuration);
    // Here the time is reported before recording starts; the warning must begin once it does. 10 s
    // means level 3, a flash every 250 ms, well within the 2 s wait.
    m.onTotalRecordingTimeAvailableChanged(10);
    m.onRecordingStatusChanged(kRecording, kNone);
    duration.clear();
    EXPECT_TRUE(duration.wait(2000));
    EXPECT_EQ(duration.at(0).at(0).toBool(), true);
}

struct StreamStep {
    const char* state;
    bool flashing;
};

// The same state can give different results: rtst keeps flashing when it follows rtsc, but not
// when it follows rtss. The order of the steps is therefore part of the test.
TEST(StreamMonitor, FlashesWhileConnectingAndStoppingAConnect)
{
    app();
    StreamRTMPStatusMonitor m;
    QSignalSpy flash(&m, &StreamRTMPStatusMonitor::flashStreamStatus);
    const StreamStep steps[] = {{"rtsi", false}, {"rtsc", true},  {"rtst", true},  {"rtsi", false},
                                {"rtsc", true},  {"rtss", false}, {"rtst", false}, {"rtsc", true},
                                {"rtsc", true},  {"rtss", false}};
    for (const StreamStep& s : steps) {
        SCOPED_TRACE(s.state);
        const int before = flash.count();
        const bool wasFlashing = m.flipFlop()->isActive();
        // VynFourCC takes an array of five characters, four letters and the closing zero. The
        // table holds plain pointers, so the cast gives the array type back; each text must have
        // exactly four letters.
        m.onStreamingStatusChanged(VynFourCC(*reinterpret_cast<const char(*)[5]>(s.state)), VynFourCC("rten"));
        EXPECT_EQ(m.flipFlop()->isActive(), s.flashing);
        if (s.flashing) {
            EXPECT_EQ(m.flipFlop()->interval(), 500);
            // Starting to flash sends nothing by itself; the first signal comes with the first
            // timeout. Each report that does not flash sends exactly one false.
            EXPECT_EQ(flash.count(), before);
        } else {
            ASSERT_EQ(flash.count(), before + 1);
            EXPECT_FALSE(flash.last().at(0).toBool());
        }
        // Steps only a flip-flop that was running before the report and still is, as in the third
        // step, rtsc to rtst.
        if (wasFlashing && s.flashing)
            tick(m.flipFlop());
    }
    // Phase: the running flip-flop was stepped without a restart.
    EXPECT_TRUE(values(flash).contains(true));
}

TEST(RecordUtils, TimeAvailableText)
{
    // From 3600 s the text changes from minutes:seconds to hours:minutes and drops the seconds:
    // 3725 s is 1 h 2 min 5 s, shown as 01:02. Hours are not limited to two digits: 4294967294 s
    // is 1193046 h and 28 min.
    const std::pair<unsigned, const char*> rows[] = {
        {4294967295u, "00:00"}, {0, "FULL"},     {1, "00:01"},     {59, "00:59"},    {65, "01:05"},
        {3599, "59:59"},        {3600, "01:00"}, {3725, "01:02"},  {86399, "23:59"}, {360000, "100:00"},
        {4294967294u, "1193046:28"},
    };
    for (const auto& [seconds, text] : rows)
        EXPECT_EQ(RecordAVUtils::formatRecordingTimeAvailable(seconds).toStdString(), text) << seconds;
}

// 3600 s and 60 s both read "01:00": the tool tip says which units the text counts.
TEST(RecordUtils, TimeAvailableUnits)
{
    // The unit changes between 3599 and 3600. FULL and the 00:00 of the largest value count
    // nothing, so their tool tip is empty.
    const std::pair<unsigned, const char*> rows[] = {
        {4294967295u, ""},
        {0, ""},
        {1, "Minutes:seconds of recording time left"},
        {60, "Minutes:seconds of recording time left"},
        {3599, "Minutes:seconds of recording time left"},
        {3600, "Hours:minutes of recording time left"},
        {360000, "Hours:minutes of recording time left"},
    };
    for (const auto& [seconds, text] : rows)
        EXPECT_EQ(RecordAVUtils::recordingTimeAvailableUnits(seconds).toStdString(), text) << seconds;
}

} // namespace
