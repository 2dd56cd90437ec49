// The dynamics editor bound to the simulated switcher's Veltrix mixer (the real library loaded at
// run time): an input source with all three stages and the master output with compressor and
// limiter. Each operator change sends one change message to its stage, every report is shown
// without being sent back, reset reaches the switcher, and the dialogs switch the level reports.
#include "APIAudioVeltrix.h"
#include "AudioTestSupport.h"
#include "CaseAgain.h"
#include "OutsideTool.h"
#include "SimSession.h"
#include "TestFolder.h"
#include "VeltrixAnswers.h"
#include "VeltrixAudioDynamicsControl.h"
#include "VeltrixAudioDynamicsDialog.h"
#include "VeltrixAudioPan.h"
#include "XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::settle;
using testsupport::waitUntil;

// Counts the messages with this code that the simulator has recorded. The parameter is a reference
// to an array of five, so a code that is not four letters plus the terminator does not compile.
// The count runs on through a test, which is why the tests take a baseline first and compare with
// it.
size_t count(sim::SimSwitcher& s, const char (&code)[5]) { return s.atoms(VynFourCC(code)).size(); }

// Holds one reference each to the mixer, the master output's dynamics and the first input source's
// dynamics. They come from the session, so TearDown releases them before it resets the session.
class DynamicsSim : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp early; GoogleTest then skips the test body but still runs
    // TearDown. The interface pointers start null so that TearDown can tell which ones were
    // obtained.
    void SetUp() override
    {
        topology = sim::Topology::T0(4);
        topology.veltrixAudio = true;
        topology.audioInputs = 4;
        session = std::make_unique<testsupport::SimSession>(topology, options);
        ASSERT_TRUE(session->ok()) << session->error();
        ASSERT_EQ(session->root()->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, reinterpret_cast<LPVOID*>(&mixer)),
                  S_OK);
        ASSERT_EQ(mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioDynamicsProcessor,
                                            reinterpret_cast<LPVOID*>(&master)),
                  S_OK);
        // The source is only a step on the way to its dynamics processor: sourceOf hands over a
        // reference, which is released once GetEffect has returned the processor.
        IVynSwitcherVeltrixAudioSource* source = sourceOf(sim::SimVeltrixSources(topology).front());
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->GetEffect(IID_IVynSwitcherVeltrixAudioDynamicsProcessor, reinterpret_cast<LPVOID*>(&inputDynamics)),
                  S_OK);
        source->Release();
        // The notifier is shared by the whole process, so it has to be cleared again in TearDown,
        // or the next test would start with this session's mixer.
        VeltrixAudioVULevelNotifications::GetInstance()->setInterface(mixer);
    }
    void TearDown() override
    {
        auto* n = VeltrixAudioVULevelNotifications::GetInstance();
        // Takes back registrations still counted after a test while the mixer is still bound; a
        // count left above zero would carry over into the next test.
        while (n->count() > 0)
            n->Release();
        n->setInterface(nullptr);
        if (inputDynamics)
            inputDynamics->Release();
        if (master)
            master->Release();
        if (mixer)
            mixer->Release();
        session.reset();
    }
    sim::SimSwitcher& sim() { return session->sim(); }
    // The library's source (a reference for the caller), or null.
    IVynSwitcherVeltrixAudioSource* sourceOf(const sim::SimVeltrixSource& s)
    {
        // Each pointer starts null and is filled step by step, so the clean-up can release just
        // what was obtained, and the result is null wherever the chain stops.
        IVynSwitcherVeltrixAudioInputIterator* inputs = nullptr;
        IVynSwitcherVeltrixAudioInput* input = nullptr;
        IVynSwitcherVeltrixAudioSourceIterator* sources = nullptr;
        IVynSwitcherVeltrixAudioSource* source = nullptr;
        if (mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, reinterpret_cast<LPVOID*>(&inputs)) != S_OK)
            return nullptr;
        if (inputs->GetById(s.input, &input) == S_OK &&
            input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, reinterpret_cast<LPVOID*>(&sources)) == S_OK) {
            if (sources->GetById(s.id, &source) != S_OK)
                source = nullptr;
            sources->Release();
        }
        // Kept outside the condition above, because the input may have been found even when its
        // source iterator could not be made.
        if (input)
            input->Release();
        inputs->Release();
        return source;
    }

    // Putting a text into the box from code does not end an edit, so the handler that reads the
    // box is called by hand.
    void typeInto(VeltrixAudioDynamicsDial* dial, const char* text)
    {
        dial->valueBox()->setText(QString::fromLatin1(text));
        dial->onValueEditChanged();
    }

    // SetUp assigns this afresh, so a derived fixture cannot preset it.
    sim::Topology topology;
    // SetUp leaves this as it is, so a derived fixture can change it before calling the base
    // SetUp.
    sim::SimOptions options;
    std::unique_ptr<testsupport::SimSession> session;
    IVynSwitcherVeltrixAudioMixer* mixer = nullptr;
    IVynSwitcherVeltrixAudioDynamicsProcessor* master = nullptr;
    IVynSwitcherVeltrixAudioDynamicsProcessor* inputDynamics = nullptr;
};

TEST_F(DynamicsSim, InputSourceStagesSendOneMessageEachAndShowEchoesWithoutSending)
{
    // A local of the test body, so it is destroyed before TearDown releases the processor it was
    // given.
    VeltrixAudioDynamicsControl control(QStringLiteral("Mic 1"));
    control.setInterface(inputDynamics);
    control.show();
    QTest::mouseClick(&control, Qt::LeftButton);
    VeltrixAudioDynamicsDialog* d = control.dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->expanderPanel()->isEnabled());
    ASSERT_TRUE(d->compressorPanel()->wrapper().isBound());
    ASSERT_TRUE(d->expanderPanel()->wrapper().isBound());
    ASSERT_TRUE(d->limiterPanel()->wrapper().isBound());
    settle(100);

    const struct {
        VeltrixAudioDynamicsDial* dial;
        const char* typed;
        // A pointer to the whole array, not to its first character, so that *m.code still has the
        // length count() asks for.
        const char (*code)[5];
        double expected;
    } moves[] = {
        {d->compressorPanel()->controls()->thresholdDial(), "-22", &"CICP", -22},
        {d->compressorPanel()->controls()->ratioDial(), "5:1", &"CICP", 5},
        {d->expanderPanel()->controls()->rangeDial(), "30", &"CIXP", 30},
        {d->expanderPanel()->controls()->thresholdDial(), "-40", &"CIXP", -40},
        {d->limiterPanel()->controls()->attackDial(), "10", &"CILP", 10},
    };
    for (const auto& m : moves) {
        // Taken inside the loop, because two rows share CICP and two share CIXP: a single baseline
        // before the loop would be off by one at the second row of a pair.
        const size_t before = count(sim(), *m.code);
        typeInto(m.dial, m.typed);
        ASSERT_TRUE(waitUntil([&] { return count(sim(), *m.code) >= before + 1; }, 3000)) << m.typed;
        // The echo arrives and is shown; nothing goes back.
        ASSERT_TRUE(waitUntil([&] { return std::abs(m.dial->getValue() - m.expected) < 0.05; }, 3000)) << m.typed;
        // The wait above ends at the first message. The pause gives a wrongly returned report time
        // to show up before the exact count is checked.
        settle(100);
        EXPECT_EQ(count(sim(), *m.code), before + 1) << m.typed;
    }

    // The enable buttons: one message each.
    const size_t comp = count(sim(), "CICP");
    QTest::mouseClick(d->compressorPanel()->enableButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "CICP") >= comp + 1; }, 3000));
    // Compares the dial with the button instead of with a fixed state, so the check holds
    // whichever way the click switched the stage.
    ASSERT_TRUE(waitUntil([&] { return d->compressorPanel()->controls()->thresholdDial()->isActive() ==
                                       d->compressorPanel()->enableButton()->isChecked(); },
                          3000));
    settle(100);
    EXPECT_EQ(count(sim(), "CICP"), comp + 1);

    // Gate pressed while the expander is off: the stage comes on in gate mode.
    const size_t exp = count(sim(), "CIXP");
    QTest::mouseClick(d->expanderPanel()->gateButton(), Qt::LeftButton);
    // Both conditions are awaited together, since one press has to change the mode and switch the
    // stage on.
    ASSERT_TRUE(waitUntil([&] { return d->expanderPanel()->isGateMode() && d->expanderPanel()->isEnabledStage(); },
                          3000));
    EXPECT_TRUE(d->expanderPanel()->gateButton()->isChecked());
    EXPECT_FALSE(d->expanderPanel()->expanderButton()->isChecked());
    EXPECT_FALSE(d->expanderPanel()->controls()->ratioDial()->isEnabled());
    // At least one, not exactly one: mode and on/off both change here, and the test does not fix
    // how many messages carry them.
    EXPECT_GE(count(sim(), "CIXP"), exp + 1);
    settle(100);
    // Taken after the pause, so late messages from the gate press are not credited to the expander
    // press.
    const size_t afterGate = count(sim(), "CIXP");
    // Expander pressed in gate mode: back to expander mode.
    QTest::mouseClick(d->expanderPanel()->expanderButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !d->expanderPanel()->isGateMode(); }, 3000));
    EXPECT_TRUE(d->expanderPanel()->isEnabledStage());
    EXPECT_TRUE(d->expanderPanel()->expanderButton()->isChecked());
    EXPECT_TRUE(d->expanderPanel()->controls()->ratioDial()->isEnabled());
    EXPECT_GT(count(sim(), "CIXP"), afterGate);

    // A change made elsewhere is shown and not sent back.
    APIVeltrixAudioCompressor other;
    void* stage = nullptr;
    APIVeltrixAudioDynamics dyn(inputDynamics);
    ASSERT_TRUE(dyn.getProcessor(IID_IVynSwitcherVeltrixAudioCompressor, &stage));
    other.setInterface(static_cast<IVynSwitcherVeltrixAudioCompressor*>(stage));
    // Gives back the test's own reference from getProcessor now that `other` has been given the
    // stage.
    static_cast<IUnknown*>(stage)->Release();
    settle(100);
    const size_t beforeOther = count(sim(), "CICP");
    ASSERT_TRUE(other.setRelease(500));
    ASSERT_TRUE(waitUntil([&] {
        return std::abs(d->compressorPanel()->controls()->releaseDial()->getValue() - 500) < 0.5;
    }, 3000));
    settle(100);
    EXPECT_EQ(count(sim(), "CICP"), beforeOther + 1) << "only the other client's message";
    other.setInterface(nullptr);

    // Make-up gain both ways and reset.
    emit d->makeUpSlider()->track()->makeUpGainChanged(4);
    // Read back through `dyn`, not from the dialog, so the 4 is the processor's own value. A
    // failed read counts as not yet there.
    ASSERT_TRUE(waitUntil([&] { double g = 0; return dyn.getMakeupGain(g) && std::abs(g - 4) < 0.05; }, 3000));
    const size_t resets = count(sim(), "RICD");
    emit d->reset();
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "RICD") >= resets + 1; }, 3000));
    const auto reset = sim().atoms(VynFourCC("RICD")).back().bytes;
    ASSERT_GE(reset.size(), 26u);
    // Bytes 0 and 1 give (0 << 8) | 1 = 1, while the swapped order 1 and 0 would give 256 and
    // fail. The casts to uint8_t keep a byte of 0x80 or above from entering as a negative number.
    EXPECT_EQ((uint8_t(reset.at(24)) << 8) | uint8_t(reset.at(25)), 1) << "reset flag All (network order)";
    dyn.setInterface(nullptr);
}

// The master's changes travel under codes of their own: CMCP for the compressor, CMLP for the
// limiter and RMOD for the reset, where the input source used CICP, CILP and RICD. A test has to
// count the code that belongs to its processor.
TEST_F(DynamicsSim, MasterOutputHasNoExpanderAndItsStagesWork)
{
    VeltrixAudioDynamicsControl control(QStringLiteral("Master"));
    control.setInterface(master);
    control.show();
    QTest::mouseClick(&control, Qt::LeftButton);
    VeltrixAudioDynamicsDialog* d = control.dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->expanderPanel()->isEnabled());
    EXPECT_TRUE(d->compressorPanel()->isEnabled());
    settle(100);
    const size_t before = count(sim(), "CMCP");
    typeInto(d->compressorPanel()->controls()->thresholdDial(), "-12");
    // At least one is enough here; that a typed value sends no more than one message is checked
    // with the input source.
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "CMCP") >= before + 1; }, 3000));
    const size_t limiter = count(sim(), "CMLP");
    QTest::mouseClick(d->limiterPanel()->enableButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "CMLP") >= limiter + 1; }, 3000));
    const size_t resets = count(sim(), "RMOD");
    emit d->reset();
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "RMOD") >= resets + 1; }, 3000));
}

// The pixels of a gain-reduction meter lit in its colour, as the operator sees it.
int litPixels(VeltrixAudioDynamicsGainReductionMeter* meter)
{
    // Format_RGB32 makes each pixel read back opaque, as QColor::rgb() is, so the two compare as
    // whole numbers. The match is exact: a pixel blended with another colour or drawn in a dimmed
    // shade is not counted.
    const QImage image = meter->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == meter->colour().rgb();
    return n;
}

// With the switcher's generated signal the compressor at -50 dB and 20:1 lowers it by tens of
// dB: the compressor's meter shows the reduction the switcher reports, lit from the top, while
// the expander's and the limiter's, which reduce nothing, stay unlit.
class DynamicsSimSignal : public DynamicsSim {
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which builds the session from these options.
        options.generatedAudio = true;
        DynamicsSim::SetUp();
    }
};

TEST_F(DynamicsSimSignal, GainReductionMetersShowTheCompression)
{
    for (const bool isMaster : {false, true}) {
        SCOPED_TRACE(isMaster ? "master output" : "input source");
        VeltrixAudioDynamicsControl control(QStringLiteral("CAM1"));
        control.setInterface(isMaster ? master : inputDynamics);
        control.show();
        QTest::mouseClick(&control, Qt::LeftButton);
        VeltrixAudioDynamicsDialog* d = control.dialog();
        ASSERT_NE(d, nullptr);
        VeltrixAudioDynamicsCompressor* compressor = d->compressorPanel();
        // By the usual compressor arithmetic a signal at -20 dB lies 30 dB above this threshold;
        // at 20:1 only 1.5 dB of that remains, giving -48.5 dB, a reduction of 28.5 dB. The bound
        // of -10 below leaves room for a quieter signal.
        typeInto(compressor->controls()->thresholdDial(), "-50");
        typeInto(compressor->controls()->ratioDial(), "20:1");
        ASSERT_TRUE(waitUntil([&] { return compressor->controls()->ratioDial()->getValue() > 19.9; }, 3000));
        // The button toggles, so a click while the stage is already on would switch it off.
        if (!compressor->enableButton()->isChecked())
            QTest::mouseClick(compressor->enableButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return compressor->enableButton()->isChecked(); }, 3000));
        // The switcher lowers the output well below the input, and the meter shows it.
        ASSERT_TRUE(waitUntil([&] { return d->compressorMeter()->level() < -10; }, 5000))
            << "compressor meter at " << d->compressorMeter()->level();
        // Bounded from below as well, so a reading that has run far down the scale does not pass
        // for a real reduction.
        EXPECT_GT(d->compressorMeter()->level(), -60);
        // The output meter falls to the compressed level at its own decay rate.
        EXPECT_TRUE(waitUntil(
            [&] { return d->outputMeter()->left()->level() < d->inputMeter()->left()->level() - 10; }, 10000))
            << "output " << d->outputMeter()->left()->level() << ", input " << d->inputMeter()->left()->level();
        EXPECT_TRUE(d->compressorMeter()->isOn());
        EXPECT_GT(litPixels(d->compressorMeter()), 0);
        for (VeltrixAudioDynamicsGainReductionMeter* idle : {d->expanderMeter(), d->limiterMeter()}) {
            EXPECT_EQ(idle->level(), 0);
            EXPECT_EQ(litPixels(idle), 0);
        }
        // The stage is on at this point, so the click switches it off.
        QTest::mouseClick(compressor->enableButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return d->compressorMeter()->level() == 0; }, 5000)) << "reduction ends";
        EXPECT_EQ(litPixels(d->compressorMeter()), 0);
    }
}

// The tally follows what the programme mix holds: every source that is on is mixed in (so its
// dynamics meters are lit), one turned off is not.
TEST_F(DynamicsSimSignal, TheTallyFollowsTheSourcesThatAreHeard)
{
    // No dialog is opened in this test, so the reports are switched on here directly and off again
    // at the end.
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnabled(true), S_OK);
    const std::vector<sim::SimVeltrixSource> all = sim::SimVeltrixSources(topology);
    ASSERT_GE(all.size(), 2u);
    IVynSwitcherVeltrixAudioSource* second = sourceOf(all[1]);
    ASSERT_NE(second, nullptr);
    auto mixedIn = [&](bool expected) {
        return waitUntil([&] {
            // Starts as the wrong answer, so a call that succeeds without writing the flag cannot
            // satisfy the wait.
            bool in = !expected;
            return second->IsMixedIn(&in) == S_OK && in == expected;
        }, 5000);
    };
    EXPECT_TRUE(mixedIn(true)) << "a source that is on";
    ASSERT_EQ(second->SetMixOption(kVynVeltrixAudioMixOptionOff), S_OK);
    EXPECT_TRUE(mixedIn(false)) << "turned off";
    ASSERT_EQ(second->SetMixOption(kVynVeltrixAudioMixOptionOn), S_OK);
    EXPECT_TRUE(mixedIn(true)) << "on again";
    second->Release();
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnabled(false), S_OK);
}

// On an X server of its own: the case runs again in a process of its own on Xvfb, where the
// dialog bound to the simulator is captured with ImageMagick's import and the picture checked with
// identify.
TEST_F(DynamicsSim, CapturedUnderXvfb)
{
#ifdef IXOR_SANITIZED_BUILD
    GTEST_SKIP() << "not in the sanitizer build: the xcb plug-in's allocations under a real X server are not ours";
#endif
    // On another platform this run starts the X server, repeats the case in a child process on xcb
    // and returns. The child, or a run already on xcb, skips the block and does the capture. The
    // platform is fixed once the application object exists, hence the new process.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        testsupport::XvfbServer xvfb;
        const int display = xvfb.start("1280x1024x24");
        ASSERT_GE(display, 0) << xvfb.why();
        QProcessEnvironment onXvfb;
        onXvfb.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
        onXvfb.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        onXvfb.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
        testsupport::runCaseAgain("the case needs the xcb platform", onXvfb);
        return;
    }
    VeltrixAudioDynamicsControl control(QStringLiteral("Mic 1"));
    control.setInterface(inputDynamics);
    control.show();
    QTest::mouseClick(&control, Qt::LeftButton);
    VeltrixAudioDynamicsDialog* d = control.dialog();
    ASSERT_NE(d, nullptr);
    // A window can be captured only once it is on screen; the pause that follows gives its
    // contents time to be painted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    settle(300);
    const testsupport::TestFolder folder;
    const QString path = folder.filePath(QStringLiteral("dynamics_dialog.png"));
    // On xcb winId() is the X window id, which import accepts as a decimal number after -window.
    const outsidetool::Result import =
        outsidetool::run(QStringLiteral("import"), {QStringLiteral("-window"), QString::number(d->winId()), path},
                         outsidetool::within(20000));
    ASSERT_TRUE(import) << import.why;
    const outsidetool::Result identify =
        outsidetool::run(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), path},
                         outsidetool::within(20000));
    ASSERT_TRUE(identify) << identify.why;
    const QString size = QString::fromLatin1(identify.out).trimmed();
    // The logical size of 825 by 690 is scaled to device pixels: at a ratio of 2 the expected text
    // is "1650 1380".
    EXPECT_EQ(size, QStringLiteral("%1 %2").arg(825 * d->devicePixelRatio()).arg(690 * d->devicePixelRatio()))
        << identify.why;
}

// Both dialogs register with the one shared notifier, and the switcher hears of it when the first
// appears and when the last is hidden. Relative to `before`, the SFLN count therefore goes to 1
// (on), 2 (off) and 3 (on again).
TEST_F(DynamicsSim, TwoOpenDialogsKeepTheLevelReportsOnUntilBothAreHidden)
{
    VeltrixAudioDynamicsControl a(QStringLiteral("Mic 1"));
    VeltrixAudioDynamicsControl b(QStringLiteral("Master"));
    a.setInterface(inputDynamics);
    b.setInterface(master);
    a.show();
    b.show();
    const size_t before = count(sim(), "SFLN");
    QTest::mouseClick(&a, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "SFLN") >= before + 1; }, 3000));
    // Byte 8 of the message holds the state: 1 here, 0 after the last dialog is hidden.
    EXPECT_EQ(sim().atoms(VynFourCC("SFLN")).back().bytes.at(8), 1);
    QTest::mouseClick(&b, Qt::LeftButton);
    QTest::mouseClick(&a, Qt::LeftButton); // already shown: no second registration
    settle(100);
    EXPECT_EQ(count(sim(), "SFLN"), before + 1);
    // Levels from the switcher reach the open dialog's meters.
    {
        VeltrixAudioDynamicsDialog* d = a.dialog();
        d->setDynamicsVUMeterMode(true);
        ASSERT_TRUE(waitUntil([&] { return d->outputMeter()->left()->level() > -60; }, 3000)) << "levels arrive";
    }
    a.dialog()->hide();
    // The other dialog is still visible, so no message may follow; the pause gives one time to
    // appear.
    settle(100);
    EXPECT_EQ(count(sim(), "SFLN"), before + 1);
    b.dialog()->hide();
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "SFLN") >= before + 2; }, 3000));
    EXPECT_EQ(sim().atoms(VynFourCC("SFLN")).back().bytes.at(8), 0);
    // Shown again, then destroyed while visible: on, then off.
    QTest::mouseClick(&a, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "SFLN") >= before + 3; }, 3000));
}

} // namespace
