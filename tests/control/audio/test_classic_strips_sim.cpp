// The classic mixer's channel strips bound to the simulated switcher (the real library loaded at
// run time), with a monitor output, a headphone output or both: buttons by input type, the name dimmed
// for Off, ON/DIM mute and dim, the monitor's enable, the headphone panel, solo, and the master's
// fade-to-black indicator and AFV.
#include "AudioGainText.h"
#include "AudioMixerStrips.h"
#include "AudioOutputs.h"
#include "AudioTestSupport.h"
#include "COMPtr.h"
#include "ColourPalette.h"
#include "SimSession.h"
#include "VynSwitcherInterfaceIds.h"

#include <QLocale>
#include <QSignalSpy>

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

// Taking the code as a reference to char[5] means only a four-letter literal plus its terminator
// compiles. The result is a running total for the session, so most tests read it before an action
// and compare the difference afterwards.
size_t count(sim::SimSwitcher& s, const char (&code)[5]) { return s.atoms(VynFourCC(code)).size(); }

enum class Outputs { Monitor, Headphones, Both };

// Both outputs are derived by exclusion: Monitor gives true/false, Headphones gives false/true,
// and Both differs from each excluded value, so it gives true/true.
sim::Topology classicTopology(Outputs outputs)
{
    sim::Topology t = sim::Topology::T0(3);
    t.blockState = true; // input 1 on programme
    t.classicAudio = true;
    t.audioInputs = 3;
    // One entry per input, in the order strip(i) uses, so its length has to stay equal to
    // audioInputs and to the three inputs that start() asserts.
    t.classicAudioInputTypes = {0, 1, 2}; // embedded, media player, audio-only
    t.audioMonitorOut = outputs != Outputs::Headphones;
    t.audioHeadphoneOut = outputs != Outputs::Monitor;
    return t;
}

// Drains one of the mixer's iterators into owning pointers. The template arguments cannot be
// deduced and the iterator comes back through an untyped pointer, so iid must be the id of
// Iterator. A failed CreateIterator yields an empty vector, the same result as a mixer without
// such outputs; start() tells the two apart only for the inputs, by their count.
template <class Iterator, class Element>
std::vector<COMPtr<Element>> all(IVynSwitcherAudioMixer* mixer, REFIID iid)
{
    std::vector<COMPtr<Element>> out;
    COMPtr<Iterator> it;
    if (mixer->CreateIterator(iid, it.outVoid()) != S_OK || !it)
        return out;
    Element* e = nullptr;
    // The pointer from Next already carries a reference, which adopt takes over; wrapping it in a
    // way that adds another would leak each element.
    while (it->Next(&e) == S_OK && e)
        out.push_back(COMPtr<Element>::adopt(e));
    return out;
}

// Fixture that owns a session with a simulated switcher, the mixer interfaces taken from it and
// the widgets bound to them. Derived fixtures override SetUp alone to pick other outputs, and
// everything else is shared.
class ClassicStrips : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { start(Outputs::Monitor); }
    // The ASSERT macros need a void function and return only from here, but a fatal failure during
    // SetUp still makes GoogleTest skip the test body. TearDown runs even then, so it has to cope
    // with members that were never filled.
    void start(Outputs outputs)
    {
        session = std::make_unique<testsupport::SimSession>(classicTopology(outputs));
        ASSERT_TRUE(session->ok()) << session->error();
        ASSERT_EQ(session->root()->QueryInterface(IID_IVynSwitcherAudioMixer, mixer.outVoid()), S_OK);
        inputs = all<IVynSwitcherAudioInputIterator, IVynSwitcherAudioInput>(mixer.get(),
                                                                             IID_IVynSwitcherAudioInputIterator);
        auto monitors = all<IVynSwitcherAudioMonitorOutputIterator, IVynSwitcherAudioMonitorOutput>(
            mixer.get(), IID_IVynSwitcherAudioMonitorOutputIterator);
        auto phones = all<IVynSwitcherAudioHeadphoneOutputIterator, IVynSwitcherAudioHeadphoneOutput>(
            mixer.get(), IID_IVynSwitcherAudioHeadphoneOutputIterator);
        // Only the first output of each kind is used. If the topology has none, the pointer stays
        // null and is passed to the strips like that.
        if (!monitors.empty())
            monitor = monitors[0];
        if (!phones.empty())
            headphones = phones[0];
        ASSERT_EQ(inputs.size(), 3u);
    }
    // The order matters: widgets go first because they are bound to the interfaces, then the
    // interfaces, and last the session they were obtained from.
    void TearDown() override
    {
        strips.clear();
        master.reset();
        inputs.clear();
        monitor = COMPtr<IVynSwitcherAudioMonitorOutput>();
        headphones = COMPtr<IVynSwitcherAudioHeadphoneOutput>();
        mixer = COMPtr<IVynSwitcherAudioMixer>();
        session.reset();
    }
    sim::SimSwitcher& sim() { return session->sim(); }
    // Builds, binds and shows the strip for a zero-based input, which must be below inputs.size();
    // the label counts from one, so strip(0) reads "In 1". The fixture keeps ownership. The
    // returned pointer survives later calls, since a growing vector moves the unique_ptr and not
    // the widget.
    InputAudioMixer* strip(size_t i)
    {
        auto s = std::make_unique<InputAudioMixer>(QStringLiteral("Input"));
        s->setInterface(QStringLiteral("In %1").arg(i + 1), mixer.get(), nullptr, inputs[i].get(), monitor.get());
        s->show();
        strips.push_back(std::move(s));
        return strips.back().get();
    }
    // Binds the master to whichever outputs the topology gave, with null for a missing one. A
    // second call would destroy the strip returned by the first.
    MasterAudioMixer* makeMaster()
    {
        master = std::make_unique<MasterAudioMixer>();
        master->setInterface(mixer.get(), monitor.get(), headphones.get(), session->root());
        master->show();
        return master.get();
    }
    QColor nameColour(InputAudioMixer* s) { return s->nameLabel()->palette().color(QPalette::WindowText); }
    // Polls the switcher itself, not the widgets, so a test can tell a command that never arrived
    // from a strip that failed to follow it. It needs a monitor output.
    bool monitorIs(bool mute, bool dim)
    {
        return waitUntil([&] {
            // Both start as the opposite of what is wanted, so a getter that reports success
            // without writing its value cannot produce a match.
            bool m = !mute, d = !dim;
            return monitor->GetMute(&m) == S_OK && monitor->GetDim(&d) == S_OK && m == mute && d == dim;
        });
    }

    // Declared first and therefore destroyed last, which matches the order in TearDown.
    std::unique_ptr<testsupport::SimSession> session;
    COMPtr<IVynSwitcherAudioMixer> mixer;
    std::vector<COMPtr<IVynSwitcherAudioInput>> inputs;
    COMPtr<IVynSwitcherAudioMonitorOutput> monitor;
    COMPtr<IVynSwitcherAudioHeadphoneOutput> headphones;
    std::vector<std::unique_ptr<InputAudioMixer>> strips;
    std::unique_ptr<MasterAudioMixer> master;
};

// Type 0 gets both buttons, type 1 only AFV and type 2 only ON. The pair splits the space of the
// single button: 38 + 37 = 75 pixels, with the right half starting at 1 + 38 = 39, and a one-pixel
// margin on each side gives the strip's width of 77.
TEST_F(ClassicStrips, ButtonsFollowTheInputType)
{
    InputAudioMixer* cam = strip(0);
    InputAudioMixer* player = strip(1);
    InputAudioMixer* audio = strip(2);
    EXPECT_EQ(cam->width(), 77);
    EXPECT_EQ(cam->nameLabel()->text(), "In 1");
    EXPECT_EQ(cam->onButton()->objectName(), "LeftAudioToggleButton");
    EXPECT_EQ(cam->onButton()->geometry(), QRect(1, 102, 38, 21));
    EXPECT_EQ(cam->afvButton()->objectName(), "RightAudioToggleButton");
    EXPECT_EQ(cam->afvButton()->geometry(), QRect(39, 102, 37, 21));
    EXPECT_TRUE(!cam->onButton()->isHidden() && !cam->afvButton()->isHidden());
    EXPECT_TRUE(player->onButton()->isHidden());
    EXPECT_EQ(player->afvButton()->objectName(), "DefaultAudioToggleButton");
    EXPECT_EQ(player->afvButton()->geometry(), QRect(1, 102, 75, 21));
    EXPECT_TRUE(audio->afvButton()->isHidden());
    EXPECT_EQ(audio->onButton()->objectName(), "DefaultAudioToggleButton");
    EXPECT_EQ(audio->onButton()->geometry(), QRect(1, 102, 75, 21));
    EXPECT_EQ(cam->soloButton()->geometry(), QRect(20, 132, 36, 36));
    EXPECT_TRUE(cam->isEnabled());
    // Allows time for a late message before checking that there was none. The session is new, so
    // the total can be compared with zero directly.
    testsupport::settle(50);
    EXPECT_EQ(count(sim(), "CAMI"), 0u) << "binding sends nothing";
}

// The cases form a chain on one strip and cannot be reordered: the first click on ON switches the
// input on, the second click on the same button switches it off, and AFV is then pressed from the
// off state.
TEST_F(ClassicStrips, OffDimsTheNameAndTheTallyFollowsTheOption)
{
    InputAudioMixer* s = strip(0);
    struct Case {
        uint32_t option;
        const char* image;
        QColor colour;
    } cases[] = {
        {VynFourCC("onon"), ":/AudioMixer_Cam_Indicator_ON.png", ColourPalette::kBonesGrey},
        {VynFourCC("offf"), ":/AudioMixer_Cam_Indicator_Inactive.png", ColourPalette::kRaincloudGrey},
        {VynFourCC("afvv"), ":/AudioMixer_Cam_Indicator_ON.png", ColourPalette::kBonesGrey}, // input 1 is on air
    };
    size_t sent = count(sim(), "CAMI");
    for (const Case& c : cases) {
        QPushButton* b = c.option == VynFourCC("afvv") ? s->afvButton() : s->onButton();
        // The ON button toggles, so the click can only lead to off if the button is checked
        // beforehand.
        if (c.option == VynFourCC("offf")) {
            ASSERT_TRUE(s->onButton()->isChecked());
        }
        b->click();
        // Waiting for exactly one more message catches a click that sends nothing; one that sends
        // an extra message shows up here or in the final count after the loop.
        ASSERT_TRUE(waitUntil([&] { return count(sim(), "CAMI") == sent + 1; })) << c.option;
        ++sent;
        // Tally, name colour and buttons follow separate reports: wait for all of them.
        EXPECT_TRUE(waitUntil([&] {
            return s->tally() == c.option && s->tallyImageName() == c.image && nameColour(s) == c.colour;
        })) << c.option << " " << s->tallyImageName().toStdString();
    }
    EXPECT_TRUE(waitUntil([&] { return s->afvButton()->isChecked() && !s->onButton()->isChecked(); }));
    testsupport::settle(50);
    EXPECT_EQ(count(sim(), "CAMI"), sent);
}

// The table follows three rules: ON is checked only when neither mute nor dim is set, DIM is
// checked whenever dim is set, even under mute, and the fader is enabled whenever mute is off.
// With mute and dim both set, that gives ON unchecked, DIM checked and the fader disabled.
TEST_F(ClassicStrips, OnAndDimFollowMuteAndDim)
{
    MasterAudioMixer* m = makeMaster();
    EXPECT_TRUE(m->isEnabled());
    // isVisibleTo asks whether the child would show if the strip did, so the answer does not
    // depend on the strip being on screen.
    EXPECT_FALSE(m->headphonePanel()->isVisibleTo(m));
    EXPECT_TRUE(m->monitorFader()->isVisibleTo(m));
    // Has to come before the table, because ON, DIM and the fader are disabled while the monitor
    // is off.
    ASSERT_EQ(monitor->SetMonitorEnable(true), S_OK);
    ASSERT_TRUE(waitUntil([&] { return m->onButton()->isEnabled() && m->dimButton()->isEnabled(); }));

    struct Case {
        bool mute, dim;
        bool on, dimChecked, faderEnabled;
    } table[] = {
        {false, false, true, false, true},
        {true, false, false, false, false},
        {false, true, false, true, true},
        {true, true, false, true, false},
    };
    for (const Case& c : table) {
        ASSERT_EQ(monitor->SetMute(c.mute), S_OK);
        ASSERT_EQ(monitor->SetDim(c.dim), S_OK);
        ASSERT_TRUE(monitorIs(c.mute, c.dim));
        EXPECT_TRUE(waitUntil([&] {
            return m->onButton()->isChecked() == c.on && m->dimButton()->isChecked() == c.dimChecked &&
                   m->monitorFader()->isEnabled() == c.faderEnabled;
        })) << c.mute << c.dim;
    }
    // ON pressed while dimmed: mute off, dim off. DIM pressed while muted: unmuted and dimmed.
    ASSERT_EQ(monitor->SetMute(false), S_OK);
    ASSERT_EQ(monitor->SetDim(true), S_OK);
    ASSERT_TRUE(monitorIs(false, true));
    // The switcher's state reaches the strip separately, so the test waits for the button as well;
    // otherwise the click could start from the previous state.
    ASSERT_TRUE(waitUntil([&] { return m->dimButton()->isChecked(); }));
    m->onButton()->click();
    EXPECT_TRUE(monitorIs(false, false));
    EXPECT_TRUE(waitUntil([&] { return m->onButton()->isChecked() && !m->dimButton()->isChecked(); }));
    ASSERT_EQ(monitor->SetMute(true), S_OK);
    ASSERT_TRUE(monitorIs(true, false));
    ASSERT_TRUE(waitUntil([&] { return !m->onButton()->isChecked(); }));
    m->dimButton()->click();
    // The streamed lambda runs only if the expectation fails. It prints mute and dim as two
    // digits, then whether DIM is enabled and checked, and the number of CAMm messages.
    EXPECT_TRUE(monitorIs(false, true)) << [&] { bool a = 0, b = 0; monitor->GetMute(&a); monitor->GetDim(&b); return std::to_string(a) + std::to_string(b) + " en " + std::to_string(m->dimButton()->isEnabled()) + " ch " + std::to_string(m->dimButton()->isChecked()) + " CAMm " + std::to_string(count(sim(), "CAMm")); }();
}

// Solo is switched on first, so disabling the monitor is checked with a solo active and must still
// disable both solo buttons, not just the unused one.
TEST_F(ClassicStrips, ADisabledMonitorDisablesSoloOnDimAndTheMonitorFader)
{
    InputAudioMixer* a = strip(0);
    InputAudioMixer* b = strip(1);
    MasterAudioMixer* m = makeMaster();
    ASSERT_EQ(monitor->SetMonitorEnable(true), S_OK);
    ASSERT_TRUE(waitUntil([&] { return a->soloButton()->isEnabled() && b->soloButton()->isEnabled(); }));

    // Solo on input 1: only its strip is checked.
    a->soloButton()->click();
    EXPECT_TRUE(waitUntil([&] {
        // Starting values that cannot pass: the wait succeeds only once the switcher reports solo
        // on and names this strip's input.
        bool solo = false;
        int64_t in = -1;
        return monitor->GetSolo(&solo) == S_OK && solo && monitor->GetSoloInput(&in) == S_OK && in == a->inputId();
    }));
    EXPECT_TRUE(waitUntil([&] { return a->soloButton()->isChecked(); }));
    EXPECT_FALSE(b->soloButton()->isChecked());

    ASSERT_EQ(monitor->SetMonitorEnable(false), S_OK);
    EXPECT_TRUE(waitUntil([&] {
        return !a->soloButton()->isEnabled() && !b->soloButton()->isEnabled() && !m->onButton()->isEnabled() &&
               !m->dimButton()->isEnabled() && !m->monitorFader()->isEnabled();
    }));
}

// The monitor knob's readout is the gain the switcher reports, during a drag as after it, never
// the knob's own position; a monitor the switcher turned off shows no orange and takes no drag.
TEST_F(ClassicStrips, TheMonitorKnobShowsTheGainTheSwitcherReports)
{
    MasterAudioMixer* m = makeMaster();
    AudioMonitorFader* knob = m->monitorFader();
    ASSERT_EQ(monitor->SetMonitorEnable(true), S_OK);
    ASSERT_TRUE(waitUntil([&] { return knob->isEnabled(); }));
    // Uses EXPECT because ASSERT cannot be used in a lambda that returns a value.
    auto reported = [&] {
        double gain = 0;
        EXPECT_EQ(monitor->GetGain(&gain), S_OK);
        return gain;
    };
    // Low gains, where a step of the wire's gain is several hundredths of a dB.
    ASSERT_EQ(monitor->SetGain(-48), S_OK);
    // The tolerance allows for rounding to the wire's steps: -48 dB is about 130.45 steps, and 130
    // steps read back as about -48.03 dB.
    ASSERT_TRUE(waitUntil([&] { return std::fabs(reported() + 48) < 0.1; }));
    // The knob too, so the drag below starts from that gain's position.
    ASSERT_TRUE(waitUntil([&] { return knob->valueText() == AudioGain::text(AudioGain::clampClassic(reported())); }));
    // Renders the widget to an image and looks for a single pixel close to the orange, so it tests
    // what is painted and not a state flag.
    auto orange = [](QWidget* w) {
        const QImage img = w->grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (audiotest::near(QColor(img.pixel(x, y)), ColourPalette::kDawnOrange))
                    return true;
        return false;
    };

    // Counts the values the knob asks for, as opposed to those the switcher reports.
    QSignalSpy sent(knob, &AudioMonitorFader::valueChanged);
    audiotest::pressDial(knob->dial(), QPoint(10, 10));
    int x = 10;
    // Steps in both directions take x through 13, 18, 10, 8, 12, 9 and 16. None of them is zero,
    // so each move has to produce one new value.
    for (int step : {3, 5, -8, -2, 4, -3, 7}) {
        x += step;
        const int before = sent.count();
        audiotest::moveDial(knob->dial(), QPoint(x, 10));
        // Checked without waiting: the signal has to be emitted while the mouse move is being
        // handled.
        ASSERT_EQ(sent.count(), before + 1) << x;
        const double asked = sent.last()[0].toDouble();
        // The switcher's value for the step arrives: the wire's gain nearest to it (linear, 1 is
        // 1/32768, so near -60 dB a step of the wire is a quarter of a dB); the readout is
        // exactly its text.
        auto onWire = [](double gain) { return std::lround(std::pow(10.0, gain / 20.0) * 32768.0); };
        // Compares whole wire steps instead of decibels, so rounding cannot cause a mismatch: -48
        // asked and -48.03 reported both come to 130.
        ASSERT_TRUE(waitUntil([&] { return onWire(reported()) == onWire(asked); }))
            << "asked " << asked << ", the switcher holds " << reported();
        EXPECT_TRUE(waitUntil([&] { return knob->valueText() == AudioGain::text(AudioGain::clampClassic(reported())); }))
            << "asked " << asked << ", the switcher holds " << reported() << ", the knob reads "
            << knob->valueText().toStdString();
    }
    EXPECT_TRUE(orange(knob)) << "held";
    audiotest::releaseDial(knob->dial(), QPoint(x, 10));
    testsupport::settle(100);
    EXPECT_EQ(knob->valueText(), AudioGain::text(AudioGain::clampClassic(reported())));

    // Another client's gain while the knob is at rest: the readout follows it as well.
    ASSERT_EQ(monitor->SetGain(-41.21), S_OK);
    EXPECT_TRUE(waitUntil([&] { return knob->valueText() == AudioGain::text(reported()); })) << knob->valueText();
    EXPECT_TRUE(orange(knob)) << "on";

    // Turned off by the switcher: grey all over, and a drag sends nothing.
    ASSERT_EQ(monitor->SetMonitorEnable(false), S_OK);
    ASSERT_TRUE(waitUntil([&] { return !knob->isEnabled(); }));
    EXPECT_FALSE(orange(knob)) << "a monitor turned off looks off";
    // Read after the knob is disabled, so that whatever switching the monitor off sent is not
    // counted against the drag.
    const size_t messages = count(sim(), "CAMm");
    audiotest::dragDial(knob->dial(), 20);
    testsupport::settle(100);
    EXPECT_EQ(count(sim(), "CAMm"), messages);
}

// Flashing needs two conditions, the programme output following fade to black and the switcher
// being black. The test sets them up in that order and then removes only the first.
TEST_F(ClassicStrips, TheMasterIndicatorFlashesWhileFollowingAndBlack)
{
    MasterAudioMixer* m = makeMaster();
    FadeToBlackIndicator& ind = m->indicator();
    ASSERT_TRUE(ind.hasBlock());
    const size_t before = count(sim(), "CAMM");
    m->afvButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        bool f = false;
        return mixer->GetProgramOutFollowFadeToBlack(&f) == S_OK && f;
    }));
    EXPECT_EQ(count(sim(), "CAMM"), before + 1) << "one change: follow fade to black";
    ASSERT_TRUE(waitUntil([&] { return m->afvButton()->isChecked(); }));

    COMPtr<IVynSwitcherMixEffectBlockIterator> blocks;
    ASSERT_EQ(session->root()->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, blocks.outVoid()), S_OK);
    IVynSwitcherMixEffectBlock* raw = nullptr;
    ASSERT_EQ(blocks->Next(&raw), S_OK);
    // Takes over the reference returned by Next, as all() does; only the first mix effect block is
    // needed.
    auto block = COMPtr<IVynSwitcherMixEffectBlock>::adopt(raw);
    ASSERT_EQ(block->PerformFadeToBlack(), S_OK);
    ASSERT_TRUE(waitUntil([&] { return ind.isFlashing(); }));
    // The timer's slot is called by hand, so the test need not wait for real ticks. Qt timers fire
    // only from the event loop, which does not run between the two calls, so the images compared
    // are exactly one tick apart.
    ind.flipFlop().onTimeout();
    const QString a = ind.imageName();
    ind.flipFlop().onTimeout();
    EXPECT_NE(ind.imageName(), a);
    // The second click stops the following while the switcher is still black. The indicator must
    // settle on the steady ON image, whichever phase the flashing was in.
    m->afvButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !ind.isFlashing(); }));
    EXPECT_EQ(ind.imageName(), ":/AudioMixer_Cam_Indicator_ON.png");
    // Binding to nulls is how the strip is released: it must drop the mix effect block and disable
    // itself.
    m->setInterface(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(ind.hasBlock());
    EXPECT_FALSE(m->isEnabled());
}

// Same fixture without a monitor output: monitor is null here, so monitorIs() and direct calls on
// monitor are not available to these tests.
class ClassicHeadphones : public ClassicStrips {
protected:
    void SetUp() override { start(Outputs::Headphones); }
};

TEST_F(ClassicHeadphones, AHeadphoneOutputShowsThePanelInsteadOfTheMonitorControls)
{
    ASSERT_FALSE(monitor);
    ASSERT_TRUE(headphones);
    MasterAudioMixer* m = makeMaster();
    EXPECT_TRUE(m->headphonePanel()->isVisibleTo(m));
    EXPECT_EQ(m->headphonePanel()->geometry(), QRect(0, 30, 98, 160));
    EXPECT_FALSE(m->monitorFader()->isVisibleTo(m));
    EXPECT_FALSE(m->onButton()->isVisibleTo(m));
    EXPECT_FALSE(m->dimButton()->isVisibleTo(m));
    EXPECT_TRUE(m->afvButton()->isVisibleTo(m));
    // The panel's gain reaches the switcher as one change.
    const size_t before = count(sim(), "CAMH");
    // Emitting the panel's signal directly tests the path from the panel to the switcher without
    // simulating a drag.
    emit m->headphonePanel()->gainChanged(-12.0);
    ASSERT_TRUE(waitUntil([&] {
        double g = 0;
        return headphones->GetGain(&g) == S_OK && std::fabs(g + 12) < 0.01;
    }));
    EXPECT_EQ(count(sim(), "CAMH"), before + 1);
}

// Here neither output pointer is null, so the master has to choose which controls to show.
class ClassicBothOutputs : public ClassicStrips {
protected:
    void SetUp() override { start(Outputs::Both); }
};

// A switcher reporting a monitor and a headphone output (as the large topology does): the strip
// is live, the monitor controls are the ones shown, and nothing is drawn over them.
TEST_F(ClassicBothOutputs, TheMasterStripIsLiveAndShowsTheMonitorControlsAlone)
{
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(headphones);
    MasterAudioMixer* m = makeMaster();
    EXPECT_TRUE(m->isEnabled());
    EXPECT_TRUE(m->monitorFader()->isVisibleTo(m));
    EXPECT_TRUE(m->onButton()->isVisibleTo(m));
    EXPECT_TRUE(m->dimButton()->isVisibleTo(m));
    EXPECT_FALSE(m->headphonePanel()->isVisibleTo(m));

    // Programme-out fader: one change reaches the switcher.
    const size_t before = count(sim(), "CAMM");
    emit m->fader()->gainChanged(-10.0);
    ASSERT_TRUE(waitUntil([&] {
        double g = 0;
        return mixer->GetProgramOutGain(&g) == S_OK && std::fabs(g + 10) < 0.05;
    }));
    EXPECT_EQ(count(sim(), "CAMM"), before + 1);

    // Meter and peak follow the programme-out levels (the simulator reports -6.02 dB).
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnable(true), S_OK);
    EXPECT_TRUE(waitUntil([&] { return !m->fader()->peakReadout()->text().isEmpty(); }));
    // The expected text goes through QLocale because the decimal separator depends on the machine:
    // the same value may read -6.02 or -6,02.
    EXPECT_EQ(m->fader()->peakReadout()->text(), QLocale().toString(-6.02, 'f', 2));
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnable(false), S_OK);

    // Clicking the peak resets the programme-out peak on the switcher.
    const size_t resets = count(sim(), "RAMP");
    emit m->fader()->resetPeak();
    EXPECT_TRUE(waitUntil([&] { return count(sim(), "RAMP") == resets + 1; }));

    // The monitor controls follow the monitor output; the headphone output is left alone.
    ASSERT_EQ(monitor->SetMonitorEnable(true), S_OK);
    ASSERT_EQ(monitor->SetMute(false), S_OK);
    ASSERT_EQ(monitor->SetDim(true), S_OK);
    ASSERT_TRUE(monitorIs(false, true));
    EXPECT_TRUE(waitUntil([&] {
        return m->dimButton()->isEnabled() && m->dimButton()->isChecked() && !m->onButton()->isChecked();
    }));
    // Shows that nothing was sent without relying on a delay. The programme gain is emitted second
    // and serves as a marker: once its message has been counted, a headphone message sent before
    // it would have been counted too. Swapping the two emits would defeat the check.
    const size_t phones = count(sim(), "CAMH");
    const size_t programme = count(sim(), "CAMM");
    emit m->headphonePanel()->gainChanged(-12.0);
    emit m->fader()->gainChanged(-5.0); // sent after the headphone gain would have been
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "CAMM") == programme + 1; }));
    EXPECT_EQ(count(sim(), "CAMH"), phones);
}

} // namespace
