// The timecode generator and display clock palettes against the simulated switcher, their timers
// on a hand-moved clock.
#include "SidebarFragments.h"
#include "SidebarLabels.h"
#include "SidebarTimecodeWidgets.h"
#include "SidebarValueControls.h"
#include "SidebarWidgetDisplayClock.h"
#include "SidebarWidgetSwitcherTimecode.h"
#include "StyledWidgets.h"
#include "timepalettes_support.h"

#include <QLabel>
#include <QTest>

namespace {

using tp::waitUntil;

// Walks the string to its terminating null and sends one key click per character. The key is found
// by offset from Qt::Key_0, so the string may hold nothing but the digits 0 to 9; '7' gives
// Qt::Key_7.
void typeDigits(QWidget* w, const char* digits)
{
    for (const char* d = digits; *d; ++d)
        QTest::keyClick(w, Qt::Key(Qt::Key_0 + (*d - '0')));
}

// ---- timecode generator ---------------------------------------------------------------------------

class TimecodePaletteSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(c.ok()) << c.error();
        model = std::make_unique<SidebarModelSwitcherTimecode>(c.root());
        palette.connectToModel(model.get());
        model->flush();
        // The wait makes the frame rate known before a test starts. At 25 frames a second one
        // frame lasts 40 ms, the step by which the preset test moves the clock.
        ASSERT_TRUE(waitUntil([&] { return model->frameRate() == 25; }));
    }
    // Plays the switcher's side: the value goes into byte 8, where the atom's payload starts. The
    // array type admits a literal of exactly four characters plus its null.
    void report(const char (&code)[5], uint8_t value)
    {
        sim::Bytes a = sim::MakeAtom(code, 12);
        a[8] = value;
        c.sim().SendAtom(a);
    }
    // Members are built in the order of declaration and destroyed in reverse. The clock scope has
    // to stay ahead of the palette, so that the palette's timers are created on the hand-moved
    // clock and are gone before it is uninstalled.
    tp::ClockScope scope;
    tp::Connection c{sim::Topology::T0(2)};
    std::unique_ptr<SidebarModelSwitcherTimecode> model;
    SidebarWidgetSwitcherTimecode palette;
};

TEST_F(TimecodePaletteSim, RunModeEnablesThePresetAndIsNotSentBack)
{
    report("TCCc", 1); // time of day
    ASSERT_TRUE(waitUntil([&] { return palette.runMode()->currentIndex() == 1; }));
    EXPECT_FALSE(palette.entry()->isEnabled());
    EXPECT_FALSE(palette.setButton()->isEnabled());
    // The report has just moved the combo box, so a count of zero shows that this move was not
    // taken for an operator's choice. The same kind of index change made by the test below does
    // send a "CTCC".
    EXPECT_EQ(c.count("CTCC"), 0u);
    palette.runMode()->setCurrentIndex(0);
    ASSERT_TRUE(waitUntil([&] { return c.count("CTCC") == 1; }));
    EXPECT_EQ(c.received("CTCC").back()[8], 0);
    EXPECT_TRUE(palette.entry()->isEnabled());
    EXPECT_TRUE(palette.setButton()->isEnabled());
    // A mode outside the map changes nothing, not even the enablement.
    palette.onTimecodeModeChanged(VynFourCC("tmxx"));
    // Index 0 and the enabled button are what the previous step left behind, so both checks fail
    // if an unknown mode falls through to some default.
    EXPECT_EQ(palette.runMode()->currentIndex(), 0);
    EXPECT_TRUE(palette.setButton()->isEnabled());
}

TEST_F(TimecodePaletteSim, SetSendsAValidPresetAndKeepsAnInvalidOne)
{
    // Calling the slot directly puts the palette in this mode without a round trip to the
    // switcher.
    palette.onTimecodeModeChanged(VynFourCC("tmfr"));
    // Six digits read as 10:75:00, and 75 is out of range for minutes.
    typeDigits(palette.entry(), "107500");
    palette.setButton()->click();
    // Lets queued events run before the check that nothing was sent; a count read straight after
    // the click could miss a late send.
    QApplication::processEvents();
    EXPECT_EQ(c.count("Time"), 0u);
    // The rejected digits stay in the entry so that they can be corrected, whereas an accepted
    // preset empties it.
    EXPECT_EQ(palette.entry()->digitCount(), 6);
    // The entry still holds six digits and takes no more, so it must be emptied before the next
    // preset is typed.
    palette.entry()->reset();
    // The seventh digit has no effect: 10, 20 and 30 fill the hours, minutes and seconds, and the
    // frames go out as 0, not 4.
    typeDigits(palette.entry(), "1020304");
    palette.setButton()->click();
    ASSERT_TRUE(waitUntil([&] { return c.count("Time") == 1; }));
    const auto sent = c.received("Time").back();
    EXPECT_EQ((std::vector<uint8_t>(sent.begin() + 8, sent.begin() + 12)), (std::vector<uint8_t>{10, 20, 30, 0}));
    EXPECT_EQ(palette.entry()->digitCount(), 0);
    EXPECT_EQ(palette.display()->displayText(), QStringLiteral("10:20:30:00"));
    // The display ticks on between requests.
    scope.clock.advance(40);
    // 40 ms is one frame at 25 frames a second, so the frame field goes from 00 to 01.
    EXPECT_EQ(palette.display()->displayText(), QStringLiteral("10:20:30:01"));
}

TEST_F(TimecodePaletteSim, LockShowsTheSymbolAndDisablesEverything)
{
    sim::Bytes lock = sim::MakeAtom("TcLk", 12);
    lock[8] = 1;
    c.sim().SendAtom(lock);
    ASSERT_TRUE(waitUntil([&] { return palette.showsLock(); }));
    EXPECT_FALSE(palette.runMode()->isEnabled());
    EXPECT_FALSE(palette.entry()->isEnabled());
    EXPECT_FALSE(palette.setButton()->isEnabled());
    // Filling the entry and calling the slots by hand goes round the disabled widgets. The lock
    // must therefore also be honoured inside the slots, even with a valid time waiting in the
    // entry.
    palette.entry()->setFrom(1, 0, 0);
    palette.onSaveTimecode();
    palette.userChangedTimecodeMode(1);
    QApplication::processEvents();
    EXPECT_EQ(c.count("Time"), 0u);
    EXPECT_EQ(c.count("CTCC"), 0u);
    lock[8] = 0;
    c.sim().SendAtom(lock);
    ASSERT_TRUE(waitUntil([&] { return !palette.showsLock(); }));
    EXPECT_TRUE(palette.runMode()->isEnabled());
}

// ---- display clock -------------------------------------------------------------------------------

class DisplayClockSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(c.ok()) << c.error();
        clock = c.displayClock();
        ASSERT_NE(clock, nullptr);
        palette = std::make_unique<SidebarWidgetDisplayClock>(c.root(), clock);
        // Starting from a size above 0.49 lets the later waits for 0.29 and 0.37 recognise a newly
        // arrived value.
        ASSERT_TRUE(waitUntil([&] { return palette->sizeFragment()->value() > 0.49; }));
    }
    // The last "DCPC" the switcher received after `before` of them.
    // The last change after the first `before` that carries `mask`: a step may send several, and
    // the one it is judged by may arrive after the others.
    std::vector<uint8_t> lastChange(size_t before, uint16_t mask)
    {
        std::vector<uint8_t> found(36);
        EXPECT_TRUE(waitUntil([&] {
            const auto all = c.received("DCPC");
            for (size_t i = all.size(); i > before; --i)
                if (tp::be16(all[i - 1], 8) & mask) {
                    found = all[i - 1];
                    return true;
                }
            return false;
        })) << "no change with mask " << mask;
        return found;
    }
    // Hours, minutes, seconds and frames go into bytes 9 to 12, after a zero in byte 8.
    void sendTime(uint8_t h, uint8_t m, uint8_t s, uint8_t f)
    {
        sim::Bytes t = sim::MakeAtom("DSTV", 16);
        t[8] = 0;
        t[9] = h;
        t[10] = m;
        t[11] = s;
        t[12] = f;
        c.sim().SendAtom(t);
    }
    // Waits for two things: the clock object reporting the mode stored as the item's data, and the
    // palette's direction, which is -1 for index 1 and 1 for the others.
    void setMode(int index)
    {
        palette->modeComboBox()->setCurrentIndex(index);
        const uint32_t code = palette->modeComboBox()->itemData(index).toUInt();
        ASSERT_TRUE(waitUntil([&] {
            uint32_t m = 0;
            return clock->GetClockMode(&m) == S_OK && m == code && palette->direction() == (index == 1 ? -1 : 1);
        }));
    }
    // Waits for the clock's state and for the palette to have followed it. The start button serves
    // as the sign, being disabled exactly while the state is "dsRU".
    void press(StyledPushButton* b, uint32_t state)
    {
        b->click();
        ASSERT_TRUE(waitUntil([&] {
            uint32_t s = 0;
            return clock->GetClockState(&s) == S_OK && s == state &&
                   palette->startButton()->isEnabled() == (state != VynFourCC("dsRU"));
        }));
    }
    tp::ClockScope scope;
    tp::Connection c;
    IVynSwitcherDisplayClock* clock = nullptr;
    std::unique_ptr<SidebarWidgetDisplayClock> palette;
};

TEST_F(DisplayClockSim, OperatorSettingsReachTheSwitcherAndReportsAreNotEchoed)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        uint16_t mask;
        size_t field;
        int value; // -1: not checked
    };
    // Each row pairs an action with its change bit and the byte offset of its value. Sizes and
    // opacities travel as rounded percentages, so 0.745 becomes 75; positions travel in
    // thousandths, so -2.25 becomes -2250.
    const Case cases[] = {
        {"overlay", [&] { palette->overlayCheckBox()->click(); }, 1, 11, 1},
        {"size 29 %", [&] { emit palette->sizeFragment()->valueChanged(0.29); }, 2, 12, 29},
        {"opacity 74 %", [&] { emit palette->opacityFragment()->valueChanged(0.745); }, 4, 14, 75},
        {"position", [&] { emit palette->positionFragment()->valueChanged(1.5, -2.25); }, 16, 18, -2250},
    };
    for (const Case& k : cases) {
        // Must be read before the action, or lastChange could skip the very atom it is meant to
        // find.
        const size_t before = c.count("DCPC");
        if (k.mask == 16) // the switcher reads what follows the horizontal position late
            c.sim().HoldReadsAfter(
                [](const sim::RecordedAtom& r) {
                    return r.code == VynFourCC("DCPC") && (tp::be16(r.bytes, 8) & 8);
                },
                sim::Millis(300));
        k.act();
        const std::vector<uint8_t> a = lastChange(before, k.mask);
        EXPECT_TRUE(tp::be16(a, 8) & k.mask) << k.name;
        // The overlay flag is a single byte; the other fields are signed 16-bit values, which the
        // negative position needs.
        if (k.field == 11)
            EXPECT_EQ(a[11], k.value) << k.name;
        else
            EXPECT_EQ(int16_t(tp::be16(a, k.field)), k.value) << k.name;
    }
    // The switcher's answers set the controls without sending anything back.
    ASSERT_TRUE(waitUntil([&] { return std::abs(palette->sizeFragment()->value() - 0.29) < 1e-9; }));
    ASSERT_TRUE(waitUntil([&] { return std::abs(palette->positionFragment()->ySpin()->value() + 2.25) < 1e-9; }));
    QApplication::processEvents();
    // Taken once the answers to the earlier changes have reached the controls, so any growth from
    // here on would be an echo of the report below.
    const size_t settled = c.count("DCPC");
    sim::Bytes props = sim::BuildCatalogueAtom("DCPV", {{"clock", 0}, {"size", 37}, {"opacity", 100}, {"enabled", 0}});
    c.sim().SendAtom(props);
    // The new size shows that the report has been applied; the overlay state and the atom count
    // mean nothing before that.
    ASSERT_TRUE(waitUntil([&] { return std::abs(palette->sizeFragment()->value() - 0.37) < 1e-9; }));
    EXPECT_FALSE(palette->overlayCheckBox()->isChecked());
    QApplication::processEvents();
    EXPECT_EQ(c.count("DCPC"), settled);
}

TEST_F(DisplayClockSim, ModesSetTheStartEntryAutoHideAndDirection)
{
    setMode(1); // countdown
    EXPECT_TRUE(palette->autoHideCheckBox()->isEnabled());
    EXPECT_TRUE(palette->startEntry()->isEnabled());
    setMode(2); // time of day
    EXPECT_FALSE(palette->autoHideCheckBox()->isEnabled());
    EXPECT_FALSE(palette->startEntry()->isEnabled());
    press(palette->startButton(), VynFourCC("dsRU"));
    EXPECT_FALSE(palette->startButton()->isEnabled());
    EXPECT_FALSE(palette->stopButton()->isEnabled());
    EXPECT_FALSE(palette->resetButton()->isEnabled());
    // STOP is disabled while a time-of-day clock runs; the palette's stop still works.
    palette->stop();
    ASSERT_TRUE(waitUntil([&] { return palette->startButton()->isEnabled(); }));
    EXPECT_TRUE(palette->stopButton()->isEnabled());
    // Stopping leaves the mode at time of day, which has no start value to enter.
    EXPECT_FALSE(palette->startEntry()->isEnabled());
    setMode(0); // count up
    EXPECT_FALSE(palette->autoHideCheckBox()->isEnabled());
    EXPECT_EQ(palette->direction(), 1);
}

TEST_F(DisplayClockSim, StartEntrySendsValidTimesOnly)
{
    setMode(0);
    ASSERT_TRUE(palette->startEntry()->isEnabled());
    palette->startEntry()->reset();
    // Digits fill from the right, so 7500 stands as 00:75:00, with minutes out of range.
    typeDigits(palette->startEntry(), "7500");
    size_t before = c.count("DCPC");
    QTest::keyClick(palette->startEntry(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(c.count("DCPC"), before);
    EXPECT_EQ(palette->startEntry()->displayText(), QStringLiteral("00:75:00"));
    palette->startEntry()->reset();
    typeDigits(palette->startEntry(), "1500");
    QTest::keyClick(palette->startEntry(), Qt::Key_Return);
    // `before` is still the right starting point, because the rejected entry sent nothing. Bit 64
    // marks the start time, held as hours, minutes, seconds and frames in bytes 21 to 24.
    const std::vector<uint8_t> a = lastChange(before, 64);
    EXPECT_TRUE(tp::be16(a, 8) & 64);
    EXPECT_EQ((std::vector<uint8_t>(a.begin() + 21, a.begin() + 25)), (std::vector<uint8_t>{0, 15, 0, 0}));
    // While reset, the new start value shows in the time display as well.
    press(palette->resetButton(), VynFourCC("dsRE"));
    ASSERT_TRUE(waitUntil([&] { return palette->timeDisplay()->displayText() == QStringLiteral("00:15:00"); }));
}

TEST_F(DisplayClockSim, RunningTicksOnTheSwitchersSecondAndRephasesOnEachReport)
{
    // 1080p25: 40 ms per frame.
    sim::Bytes mode = sim::MakeAtom("VidM", 12);
    mode[8] = 10;
    c.sim().SendAtom(mode);
    // The frame length used for the second timer follows from the video mode, so the mode must
    // have arrived before a time is reported.
    ASSERT_TRUE(waitUntil([&] {
        uint32_t m = 0;
        return c.root()->GetVideoMode(&m) == S_OK && m == VynFourCC("10p5");
    }));
    setMode(0);
    press(palette->startButton(), VynFourCC("dsRU"));
    ASSERT_TRUE(palette->secondTimer()->isActive());
    EXPECT_TRUE(palette->resyncTimer()->isActive());
    EXPECT_EQ(palette->resyncTimer()->interval(), 500);
    EXPECT_FALSE(palette->startEntry()->isEnabled());
    sendTime(0, 0, 5, 10);
    ASSERT_TRUE(waitUntil([&] { return palette->timeDisplay()->displayText() == QStringLiteral("00:00:05"); }));
    // Ten frames of 40 ms have already passed in this second, leaving 1000 - 400 = 600 ms to the
    // next tick.
    EXPECT_EQ(palette->secondTimer()->interval(), 600);
    const size_t requests = c.count("DSTR");
    // Stopping 1 ms short and then adding it pins the tick to exactly 600 ms.
    scope.clock.advance(599);
    EXPECT_EQ(palette->timeDisplay()->displayText(), QStringLiteral("00:00:05"));
    scope.clock.advance(1);
    EXPECT_EQ(palette->timeDisplay()->displayText(), QStringLiteral("00:00:06"));
    // After the shortened first tick the timer goes back to whole seconds.
    EXPECT_EQ(palette->secondTimer()->interval(), 1000);
    EXPECT_TRUE(waitUntil([&] { return c.count("DSTR") >= requests + 1; })); // the resync at 500 ms
    // Counting down with the same report: the tick comes after the frames already shown.
    setMode(1);
    sendTime(0, 1, 0, 10);
    ASSERT_TRUE(waitUntil([&] { return palette->timeDisplay()->displayText() == QStringLiteral("00:01:00"); }));
    // Going down from 00:01:00 and 10 frames, the second changes once those frames are used up: 10
    // × 40 = 400 ms, not 600.
    EXPECT_EQ(palette->secondTimer()->interval(), 400);
    // Read before the clock moves from 600 to 1000 ms, the point at which the second resync falls
    // due.
    const size_t asked = c.count("DSTR");
    scope.clock.advance(400);
    EXPECT_EQ(palette->timeDisplay()->displayText(), QStringLiteral("00:00:59"));
    // The resync at 1000 ms is answered with the simulator's stored time (zero).
    ASSERT_TRUE(waitUntil([&] {
        return c.count("DSTR") > asked && palette->timeDisplay()->displayText() == QStringLiteral("00:00:00");
    }));
    // An interlaced mode counts fields: 1080i50, 20 ms per field.
    mode[8] = 6;
    c.sim().SendAtom(mode);
    ASSERT_TRUE(waitUntil([&] {
        uint32_t m = 0;
        return c.root()->GetVideoMode(&m) == S_OK && m == VynFourCC("10i0");
    }));
    sendTime(0, 2, 0, 10);
    ASSERT_TRUE(waitUntil([&] { return palette->timeDisplay()->displayText() == QStringLiteral("00:02:00"); }));
    // The clock still counts down, so the wait is the fields shown: 10 × 20 = 200 ms.
    EXPECT_EQ(palette->secondTimer()->interval(), 200);
    press(palette->stopButton(), VynFourCC("dsST"));
    EXPECT_FALSE(palette->secondTimer()->isActive());
    EXPECT_FALSE(palette->resyncTimer()->isActive());
}

} // namespace
