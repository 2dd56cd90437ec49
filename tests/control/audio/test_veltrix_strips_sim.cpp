// The Veltrix mixer's channel strips bound to the simulated switcher (the real library loaded at
// run time): embedded, audio-only (delay and stereo simulation), MADI and media-player inputs,
// stereo and dual-mono, the solo object and headphones. Layout by input type, names, ON/AFV and
// what the switcher reports back, tally, solo, peak resets, the analog row, the pan dial, inactive
// sources, unbinding with reports queued, and the master strip's fade-to-black indicator. Every
// operator action must be exactly one change message, and no report may cause one.
#include "AudioTestSupport.h"
#include "COMPtr.h"
#include "ColourPalette.h"
#include "SimSession.h"
#include "VeltrixAudioMixer.h"
#include "VeltrixMasterAudioMixer.h"
#include "VeltrixSim.h"
#include "VynSwitcherInterfaceIds.h"

#include <QSignalSpy>

#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

// The array reference accepts just four characters plus the terminator, so a code of another
// length does not compile. The total grows over the session, which is why tests compare it with an
// earlier reading.
size_t count(sim::SimSwitcher& s, const char (&code)[5]) { return s.atoms(VynFourCC(code)).size(); }

// One switcher source with the input that owns it. Both sides of a dual-mono input hold the same
// input pointer and differ in source and sourceId. The ids stay -1 until they are read.
struct SourceRef {
    COMPtr<IVynSwitcherVeltrixAudioInput> input;
    COMPtr<IVynSwitcherVeltrixAudioSource> source;
    int64_t inputId = -1;
    int64_t sourceId = -1;
    VeltrixAudioMixer::SourceType type = VeltrixSourceOther;
};

// The sources as the page's input block walks them, with the strip kind it would choose.
std::vector<SourceRef> walk(IVynSwitcherVeltrixAudioMixer* mixer)
{
    std::vector<SourceRef> out;
    COMPtr<IVynSwitcherVeltrixAudioInputIterator> inputs;
    // A failure here yields an empty list, which the size check in SetUp turns into a test
    // failure.
    if (mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, inputs.outVoid()) != S_OK)
        return out;
    IVynSwitcherVeltrixAudioInput* in = nullptr;
    while (inputs->Next(&in) == S_OK && in) {
        // Next hands over a reference, and adopt takes it without adding another, so the object is
        // released once when the last COMPtr goes.
        auto input = COMPtr<IVynSwitcherVeltrixAudioInput>::adopt(in);
        int64_t id = -1;
        uint32_t configuration = 0;
        input->GetId(&id);
        input->GetConfiguration(&configuration);
        COMPtr<IVynSwitcherVeltrixAudioSourceIterator> sources;
        if (input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, sources.outVoid()) != S_OK)
            continue;
        IVynSwitcherVeltrixAudioSource* s = nullptr;
        // Counts the sources within this input and starts again for the next one, because left and
        // right are told apart by their position alone.
        int made = 0;
        while (sources->Next(&s) == S_OK && s) {
            SourceRef r{input, COMPtr<IVynSwitcherVeltrixAudioSource>::adopt(s), id};
            r.source->GetId(&r.sourceId);
            uint32_t kind = 0;
            r.source->GetSourceType(&kind);
            // The input's configuration is asked first: 1 makes the source mono, and 4 makes the
            // first source left and a later one right. The source's own type matters just for
            // other configurations, where "ster" means stereo and the rest stay
            // VeltrixSourceOther.
            if (configuration == 1)
                r.type = VeltrixSourceMono;
            else if (configuration == 4)
                r.type = made == 0 ? VeltrixSourceDualMonoLeft : VeltrixSourceDualMonoRight;
            else if (kind == VynFourCC("ster"))
                r.type = VeltrixSourceStereo;
            ++made;
            out.push_back(r);
        }
    }
    return out;
}

// Gives each test a fresh simulated session, the interfaces taken from it and the list of sources.
// Tests create strips through strip(), which keeps ownership, and address sources by their
// position in the topology.
class VeltrixStrips : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = std::make_unique<testsupport::SimSession>(testsupport::veltrixTopology());
        ASSERT_TRUE(session->ok()) << session->error();
        ASSERT_EQ(session->root()->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, mixer.outVoid()), S_OK);
        COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutputIterator> it;
        ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator, it.outVoid()), S_OK);
        IVynSwitcherVeltrixAudioHeadphoneOutput* h = nullptr;
        ASSERT_EQ(it->Next(&h), S_OK);
        headphones = COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput>::adopt(h);
        // The solo interface is obtained from the headphone output, not from the mixer, so an
        // output has to be found first.
        ASSERT_EQ(headphones->QueryInterface(IID_IVynSwitcherVeltrixAudioSolo, solo.outVoid()), S_OK);
        sources = walk(mixer.get());
        // Tests index this list with fixed numbers: 0 is embedded stereo, 4 and 5 are the two
        // sides of one dual-mono input, 6 is MADI and 7 the media player. A failed assertion here
        // keeps the test body from running with a shorter list.
        ASSERT_EQ(sources.size(), 8u);
    }
    void TearDown() override
    {
        // The order matters: strips are bound to the sources and the solo object, so they go
        // first, then the interfaces, and last the session that supplied them all.
        strips.clear();
        sources.clear();
        solo = COMPtr<IVynSwitcherVeltrixAudioSolo>();
        headphones = COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput>();
        mixer = COMPtr<IVynSwitcherVeltrixAudioMixer>();
        session.reset();
    }
    sim::SimSwitcher& sim() { return session->sim(); }

    // A bound strip for source i, shown.
    VeltrixInputAudioMixer* strip(size_t i, const QString& name = QStringLiteral("Input"))
    {
        const SourceRef& r = sources[i];
        // The constructor uses the type, input and source for the layout. The binding, including
        // the solo object, is a separate call, which is what lets tests rebind or unbind the same
        // strip later.
        auto s = std::make_unique<VeltrixInputAudioMixer>(name, r.type, nullptr, r.input.get(), r.source.get());
        s->setInterface(nullptr, r.input.get(), r.source.get(), solo.get());
        s->show();
        // Storing unique_ptr means the returned raw pointer stays valid when the vector grows. It
        // ends with strips.clear() or TearDown.
        strips.push_back(std::move(s));
        return strips.back().get();
    }
    // The source's fader, mix option and tally have come back from the switcher.
    bool replayed(VeltrixInputAudioMixer* s)
    {
        // QString() equals any empty string, so this waits until the tally has an image as well as
        // for the strip to be enabled. Tests call it before acting, so that the first reports are
        // not mistaken for a reaction.
        return waitUntil([&] { return s->isEnabled() && s->tallyImageName() != QString(); });
    }

    std::unique_ptr<testsupport::SimSession> session;
    COMPtr<IVynSwitcherVeltrixAudioMixer> mixer;
    COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput> headphones;
    COMPtr<IVynSwitcherVeltrixAudioSolo> solo;
    std::vector<SourceRef> sources;
    // Owns the strips made by strip(); the pointers it returns are borrowed from here.
    std::vector<std::unique_ptr<VeltrixInputAudioMixer>> strips;
};

// ---- Layout -----------------------------------------------------------------------------------

struct LayoutCase {
    const char* what;
    // Index into the fixture's sources.
    size_t source;
    const char* input;
    // The name expected on the strip, which for a dual-mono side is the input name plus the
    // channel word.
    const char* name;
    const char* onName; // null: hidden
    QSize onSize;
    const char* afvName;
    QSize afvSize;
    bool row;
    // Compared just when row is true, since there is no row to ask otherwise.
    bool stereoSimulation;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the label instead of the
// raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class VeltrixStripLayout : public VeltrixStrips, public ::testing::WithParamInterface<LayoutCase> {};

// Everything up to the ids is checked straight after binding, without waiting, so the layout must
// follow from the input and type alone and not from a later report.
TEST_P(VeltrixStripLayout, ButtonsSizesNamesAndRowFollowTheInput)
{
    const LayoutCase& c = GetParam();
    VeltrixInputAudioMixer* s = strip(c.source, QString::fromUtf8(c.input));
    EXPECT_EQ(s->name(), QString::fromUtf8(c.name));
    EXPECT_EQ(s->width(), 77);
    EXPECT_EQ(!s->onButton()->isHidden(), c.onName != nullptr);
    EXPECT_EQ(!s->afvButton()->isHidden(), c.afvName != nullptr);
    if (c.onName) {
        EXPECT_EQ(s->onButton()->objectName(), c.onName);
        EXPECT_EQ(s->onButton()->size(), c.onSize);
        EXPECT_TRUE(s->onButton()->isEnabled());
    } else {
        // A button that the input does not offer has to be disabled as well as hidden.
        EXPECT_FALSE(s->onButton()->isEnabled());
    }
    if (c.afvName) {
        EXPECT_EQ(s->afvButton()->objectName(), c.afvName);
        EXPECT_EQ(s->afvButton()->size(), c.afvSize);
    } else {
        EXPECT_FALSE(s->afvButton()->isEnabled());
    }
    EXPECT_EQ(s->soloButton()->objectName(), "SoloAudioToggleButton");
    EXPECT_EQ(s->soloButton()->size(), QSize(36, 36));
    ASSERT_EQ(s->analogControls() != nullptr, c.row);
    // The small gain dial goes with the analog row: a strip has both or neither.
    EXPECT_EQ(s->gainDial()->isSmall(), c.row);
    if (c.row) {
        EXPECT_EQ(s->analogControls()->size(), QSize(77, 19));
        EXPECT_EQ(s->analogControls()->hasStereoSimulation(), c.stereoSimulation);
        EXPECT_TRUE(s->analogControls()->dialog()->isHidden());
    }
    EXPECT_EQ(s->inputId(), sources[c.source].inputId);
    EXPECT_EQ(s->sourceId(), sources[c.source].sourceId);
    EXPECT_TRUE(replayed(s));
    EXPECT_TRUE(s->equaliserButton()->wrapper().isBound());
    EXPECT_NE(s->dynamicsButton()->processor(), nullptr);
}

// The ON and AFV halves add up to the single button's width, 38 + 37 = 75. kNone is a default,
// invalid QSize and is not compared, because its button name is null in those cases.
const QSize kSingle(75, 21), kOn(38, 21), kAFV(37, 21), kNone;
INSTANTIATE_TEST_SUITE_P(
    Inputs, VeltrixStripLayout,
    ::testing::Values(
        LayoutCase{"embedded stereo", 0, "Cam 1", "Cam 1", "LeftAudioToggleButton", kOn, "RightAudioToggleButton", kAFV,
                   false, false},
        LayoutCase{"dual-mono left", 4, "Mic", "Mic  - Left", "DefaultAudioToggleButton", kSingle, nullptr, kNone, true,
                   false},
        LayoutCase{"dual-mono right with stereo simulation", 5, "Mic", "Mic  - Right", "DefaultAudioToggleButton",
                   kSingle, nullptr, kNone, true, true},
        LayoutCase{"MADI mono", 6, "MADI 1", "MADI 1", "DefaultAudioToggleButton", kSingle, nullptr, kNone, false,
                   false},
        LayoutCase{"media player", 7, "MP1", "MP1", nullptr, kNone, "DefaultAudioToggleButton", kSingle, false, false}));

TEST_F(VeltrixStrips, ANameChangeRenamesTheStripAndItsDialogs)
{
    // Source 4 is the left side, so the strip has to add the channel word again to each new name.
    // The markup in the new name must come through unchanged, and the signal has to carry the
    // composed name, not the bare input name.
    VeltrixInputAudioMixer* s = strip(4, QStringLiteral("Mic"));
    QSignalSpy renamed(s, &VeltrixAudioMixer::mixerNameChanged);
    s->onShortNameChanged(QStringLiteral("<b>Host</b>"));
    EXPECT_EQ(s->name(), QStringLiteral("<b>Host</b>  - Left"));
    ASSERT_EQ(renamed.count(), 1);
    EXPECT_EQ(renamed.at(0).at(0).toString(), s->name());
    EXPECT_EQ(VeltrixAudioMixer::composeName(QStringLiteral("X"), VeltrixSourceStereo), QStringLiteral("X"));
    EXPECT_EQ(VeltrixAudioMixer::composeName(QStringLiteral("X"), VeltrixSourceDualMonoRight), QStringLiteral("X  - Right"));
}

// ---- Mix options, tally -----------------------------------------------------------------------

TEST_F(VeltrixStrips, OnAndAfvSendOneChangeEachAndShowOnlyTheEcho)
{
    VeltrixInputAudioMixer* s = strip(0);
    ASSERT_TRUE(waitUntil([&] { return s->onButton()->isChecked(); })) << "the source starts On";
    // Leaves time for an unwanted message to turn up before the count is read; without the pause a
    // late one could be missed.
    testsupport::settle(50);
    const size_t before = count(sim(), "CFSP");
    EXPECT_EQ(before, 0u) << "binding and replay send nothing";
    // Reads the mix option, byte 52, from the newest change message. It needs at least one message
    // to exist, so each call follows a wait for the count to rise.
    auto option = [&] { return sim::Get8(sim().atoms(VynFourCC("CFSP")).back().bytes, 52); };

    // ON off: Off (1), not AFV.
    s->onButton()->click();
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "CFSP") == before + 1; }));
    EXPECT_EQ(option(), 1);
    // The tally value is the mix option as reported back, so 1 here shows that the switcher has
    // answered and not merely received the click.
    ASSERT_TRUE(waitUntil([&] { return s->tally() == 1u && !s->onButton()->isChecked(); }));
    EXPECT_EQ(s->tallyImageName(), ":/AudioMixer_Cam_Indicator_Inactive.png");

    // AFV: AFV (4); the source is mixed in, so the tally shows ON.
    s->afvButton()->click();
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "CFSP") == before + 2; }));
    EXPECT_EQ(option(), 4);
    // The tally and the button follow separate reports: wait for both.
    ASSERT_TRUE(waitUntil([&] { return s->tally() == 4u && s->afvButton()->isChecked(); }));
    EXPECT_EQ(s->tallyImageName(), ":/AudioMixer_Cam_Indicator_ON.png");

    // ON while AFV: On (2); the echo unchecks AFV.
    s->onButton()->click();
    // No events have run since the click, so a button that changed on its own would be caught
    // here. The checked state has to come from the switcher's report.
    EXPECT_TRUE(s->afvButton()->isChecked()) << "until the switcher answers";
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "CFSP") == before + 3; }));
    EXPECT_EQ(option(), 2);
    // One report moves both buttons: leaving AFV for On unchecks the one and checks the other.
    ASSERT_TRUE(waitUntil([&] { return !s->afvButton()->isChecked() && s->onButton()->isChecked(); }));
    testsupport::settle(100);
    EXPECT_EQ(count(sim(), "CFSP"), before + 3) << "no report causes a change message";
}

// Plays the switcher's side by sending tally and source reports, and checks the image for
// combinations of mix option and mixed-in state.
TEST_F(VeltrixStrips, TheTallyFollowsMixOptionAndMixedIn)
{
    VeltrixInputAudioMixer* s = strip(1);
    ASSERT_TRUE(replayed(s));
    const std::vector<sim::SimVeltrixSource> all = sim::SimVeltrixSources(sim().topology());
    const sim::SimVeltrixSource& mine = all[1];
    // Option 4 is the one whose image depends on mixedIn: ON when true, AFV when false. Option 1
    // stays inactive even when mixed in, and option 2 shows ON although mixedIn is false.
    struct Case {
        uint32_t option;
        bool mixedIn;
        const char* image;
    } cases[] = {
        {2, false, ":/AudioMixer_Cam_Indicator_ON.png"},     {4, true, ":/AudioMixer_Cam_Indicator_ON.png"},
        {4, false, ":/AudioMixer_Cam_Indicator_AFV.png"},    {1, true, ":/AudioMixer_Cam_Indicator_Inactive.png"},
        {1, false, ":/AudioMixer_Cam_Indicator_Inactive.png"},
    };
    for (const Case& c : cases) {
        sim().SendAtom(c.mixedIn ? sim::BuildVeltrixTally({mine}) : sim::BuildVeltrixTally({all[0], mine}));
        // The library must have taken in the tally before the option changes. m starts as the
        // opposite of the expected value, so a call that leaves it untouched cannot end the wait.
        ASSERT_TRUE(waitUntil([&] {
            bool m = !c.mixedIn;
            return sources[1].source->IsMixedIn(&m) == S_OK && m == c.mixedIn;
        }));
        // In the source report the mix option is byte 57, whereas the change message read in the
        // ON and AFV test has it at byte 52.
        ASSERT_TRUE(testsupport::veltrixSourceChange(sim(), uint16_t(sources[1].inputId), sources[1].sourceId,
                                                     [&](sim::Bytes& b) { b[57] = uint8_t(c.option); }));
        EXPECT_TRUE(waitUntil([&] { return s->tally() == c.option && s->tallyImageName() == c.image; }))
            << c.option << " " << c.mixedIn << ": " << s->tallyImageName().toStdString();
    }
    EXPECT_EQ(count(sim(), "CFSP"), 0u);
}

// ---- Solo -------------------------------------------------------------------------------------

TEST_F(VeltrixStrips, SoloIsCheckedOnlyWhereInputAndSourceMatch)
{
    // Sources 4 and 5 share an input, so comparing the input id alone would light both strips.
    // Source 0 belongs to another input.
    VeltrixInputAudioMixer* left = strip(4);
    VeltrixInputAudioMixer* right = strip(5);
    VeltrixInputAudioMixer* cam = strip(0);
    for (auto* s : {left, right, cam})
        ASSERT_TRUE(replayed(s));
    EXPECT_TRUE(left->soloButton()->isEnabled());

    left->soloButton()->click();
    // One click sends two messages, one switching solo on and one naming the source, so the wait
    // is for both.
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "CFMS") >= 2; }));
    ASSERT_TRUE(waitUntil([&] {
        // The defaults are values that cannot satisfy the condition, so a failed call keeps the
        // wait going.
        bool on = false;
        int64_t in = -1, src = -1;
        return solo->GetSolo(&on) == S_OK && on && solo->GetSoloInput(&in, &src) == S_OK && src == sources[4].sourceId;
    }));
    EXPECT_TRUE(waitUntil([&] { return left->soloButton()->isChecked(); }));
    EXPECT_FALSE(right->soloButton()->isChecked()) << "same input, other source";
    EXPECT_FALSE(cam->soloButton()->isChecked());

    right->soloButton()->click();
    // Solo moves instead of adding up: the left button is unchecked by the report, without having
    // been clicked.
    EXPECT_TRUE(waitUntil([&] { return right->soloButton()->isChecked() && !left->soloButton()->isChecked(); }));
    EXPECT_EQ(count(sim(), "CFMS"), 4u) << "solo on and the solo source, once per click";

    // Without a solo object the button is disabled.
    auto lone = std::make_unique<VeltrixInputAudioMixer>(QStringLiteral("X"), sources[0].type, nullptr,
                                                         sources[0].input.get(), sources[0].source.get());
    lone->setInterface(nullptr, sources[0].input.get(), sources[0].source.get(), nullptr);
    EXPECT_FALSE(lone->soloButton()->isEnabled());
}

// ---- Peaks ------------------------------------------------------------------------------------

TEST_F(VeltrixStrips, APeakClickResetsThisSourceAndAControlClickEveryPeak)
{
    // A plain click on the readout makes the strip send a reset for its own source. With Control
    // held it emits a signal and leaves the sending to whoever is connected.
    VeltrixInputAudioMixer* s = strip(2);
    ASSERT_TRUE(replayed(s));
    QSignalSpy all(s, &VeltrixInputAudioMixer::resetAllPeakLevels);
    const size_t before = count(sim(), "RFIP");
    QTest::mouseClick(s->fader()->peakReadout(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "RFIP") == before + 1; }));
    // Copies the message bytes, so later messages cannot disturb them. The 64-bit source id starts
    // at byte 16.
    const auto reset = sim().atoms(VynFourCC("RFIP")).back().bytes;
    EXPECT_EQ(int64_t(sim::Get64(reset, 16)), sources[2].sourceId);
    EXPECT_EQ(all.count(), 0);
    {
        // The block ends the held key's lifetime right after the click, so nothing later in the
        // test runs with Control down.
        audiotest::HeldKey control(s, Qt::Key_Control, Qt::ControlModifier);
        QTest::mouseClick(s->fader()->peakReadout(), Qt::LeftButton, Qt::ControlModifier);
    }
    EXPECT_EQ(all.count(), 1);
    testsupport::settle(50);
    // Nothing is connected to the signal except the spy, so the Control click must not have
    // produced a message from the strip itself.
    EXPECT_EQ(count(sim(), "RFIP"), before + 1);

    // Unbinding resets the bound source's peaks, once.
    s->setInterface(nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "RFIP") == before + 2; }));
    EXPECT_FALSE(s->isEnabled());
    EXPECT_FALSE(s->equaliserButton()->wrapper().isBound());
    EXPECT_EQ(s->dynamicsButton()->processor(), nullptr);
    EXPECT_EQ(s->inputId(), -1);
    EXPECT_EQ(s->sourceId(), -1);
    // With nothing bound there is no source left to reset, so a second unbinding must send nothing
    // and the count stays at before + 2.
    s->setInterface(nullptr, nullptr, nullptr, nullptr);
    testsupport::settle(50);
    EXPECT_EQ(count(sim(), "RFIP"), before + 2);
}

// ---- Analog row, pan, inactive ------------------------------------------------------------------

TEST_F(VeltrixStrips, TheAnalogRowFollowsDelayAndStereoIntensity)
{
    // Source 5 is the side with stereo simulation, so its row shows both a delay and an intensity
    // image.
    VeltrixInputAudioMixer* s = strip(5);
    ASSERT_TRUE(replayed(s));
    AnalogControls* row = s->analogControls();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->delayImageName(), ":/AudioMixer_Veltrix_delay_indicator");
    const uint16_t input = uint16_t(sources[5].inputId);
    const int64_t id = sources[5].sourceId;
    // Byte 26 of the source report holds the delay. Any value above zero selects the active image,
    // here 3.
    ASSERT_TRUE(testsupport::veltrixSourceChange(sim(), input, id, [](sim::Bytes& b) { b[26] = 3; }));
    EXPECT_TRUE(waitUntil([&] { return row->delay() == 3; }));
    EXPECT_EQ(row->delayImageName(), ":/AudioMixer_Veltrix_delay_indicator_active");
    // The raw value is in hundredths of a percent: 2500 is 25 and still in 0-25, 3000 is 30 and in
    // 25-50, 7500 is 75 and in 50-75, and 7600 is 76 and in the top band.
    struct { uint16_t raw; const char* image; } intensities[] = {
        {0, ":/AudioMixer_Veltrix_stereo_simulation"},
        {2500, ":/AudioMixer_Veltrix_stereo_simulation_active_0-25"},
        {3000, ":/AudioMixer_Veltrix_stereo_simulation_active_25-50"},
        {7500, ":/AudioMixer_Veltrix_stereo_simulation_active_50-75"},
        {7600, ":/AudioMixer_Veltrix_stereo_simulation_active_75-100"},
    };
    for (const auto& i : intensities) {
        // The intensity is the 16-bit field at offset 34; the helper changes that field through
        // the lambda.
        ASSERT_TRUE(testsupport::veltrixSourceChange(
            sim(), input, id, [&](sim::Bytes& b) { sim::ByteWriter(b).u16(34, i.raw); }));
        EXPECT_TRUE(waitUntil([&] { return row->stereoImageName() == i.image; })) << i.raw;
    }
    // The loop ends on 7600, so the simulation is active here. Setting the intensity to 0 below
    // must bring the meter back to mono.
    EXPECT_TRUE(s->dynamicsButton()->isStereo()) << "a mono source with stereo simulation meters in stereo";
    ASSERT_TRUE(testsupport::veltrixSourceChange(sim(), input, id, [&](sim::Bytes& b) { sim::ByteWriter(b).u16(34, 0); }));
    EXPECT_TRUE(waitUntil([&] { return !s->dynamicsButton()->isStereo(); }));

    // A click opens the dialog; its delay goes to the switcher as one change.
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_TRUE(row->dialog()->isVisible());
    row->dialog()->hide();
    // Neither the reports above nor opening and hiding the dialog may send a change.
    EXPECT_EQ(count(sim(), "CFSP"), 0u);
}

// The strip has two pan dials, one for each layout, and shows none until a layout has been chosen.
// Passing true selects dial 1 with button heights 37 and 77; false selects dial 0 with 30 and 50.
TEST_F(VeltrixStrips, ThePanDialFollowsTheLayoutSwitch)
{
    VeltrixInputAudioMixer* s = strip(0);
    ASSERT_TRUE(replayed(s));
    EXPECT_EQ(s->shownPan(), nullptr);
    // The dial becomes visible during a paint, and a window that is not exposed is not painted, so
    // the later waits depend on this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(s));
    s->increaseWindowSizes(true);
    EXPECT_EQ(s->shownPan(), s->panDial(1));
    s->update();
    EXPECT_TRUE(waitUntil([&] { return s->panDial(1)->isVisible(); })) << "shown by the next paint";
    EXPECT_EQ(s->equaliserButton()->height(), 37);
    EXPECT_EQ(s->dynamicsButton()->height(), 77);
    s->increaseWindowSizes(false);
    EXPECT_EQ(s->shownPan(), s->panDial(0));
    // The old dial is hidden at once, while the new one appears with the next paint, so the two
    // are not visible together.
    EXPECT_FALSE(s->panDial(1)->isVisible());
    s->update();
    EXPECT_TRUE(waitUntil([&] { return s->panDial(0)->isVisible(); }));
    EXPECT_EQ(s->equaliserButton()->height(), 30);
    EXPECT_EQ(s->dynamicsButton()->height(), 50);
    // Choosing the layout that is already active must keep its dial.
    s->increaseWindowSizes(false);
    EXPECT_EQ(s->shownPan(), s->panDial(0));

    // A pan report reaches both dials; turning one sends one change.
    ASSERT_TRUE(testsupport::veltrixSourceChange(sim(), uint16_t(sources[0].inputId), sources[0].sourceId,
                                                 [](sim::Bytes& b) { sim::ByteWriter(b).u16(48, uint16_t(-4000)); }));
    EXPECT_TRUE(waitUntil([&] { return s->panDial(0)->getValue() == -40 && s->panDial(1)->getValue() == -40; }));
    EXPECT_EQ(count(sim(), "CFSP"), 0u);
}

TEST_F(VeltrixStrips, ASourceTurningInactiveDisablesItsStrip)
{
    // Retires a bound MADI source, then binds a second strip to it afterwards, so both orders of
    // events must end in a disabled strip.
    VeltrixInputAudioMixer* s = strip(6);
    ASSERT_TRUE(replayed(s));
    testsupport::veltrixRetireSource(sim(), uint16_t(sources[6].inputId), sources[6].sourceId);
    EXPECT_TRUE(waitUntil([&] { return !s->isEnabled(); }));
    EXPECT_FALSE(s->fader()->isEnabled());
    EXPECT_FALSE(s->onButton()->isEnabled() && s->onButton()->isEnabledTo(s->window()));
    // An inactive source found at binding leaves the strip disabled.
    auto again = std::make_unique<VeltrixInputAudioMixer>(QStringLiteral("MADI"), sources[6].type, nullptr,
                                                          sources[6].input.get(), sources[6].source.get());
    // sources[6] still holds references to the input and the retired source, so both objects can
    // be bound even though the source is inactive.
    again->setInterface(nullptr, sources[6].input.get(), sources[6].source.get(), solo.get());
    EXPECT_FALSE(again->isEnabled());
}

// Strips rebound and destroyed while level reports are still queued for them.
TEST_F(VeltrixStrips, RebindingAndDestroyingWithReportsQueuedIsClean)
{
    ASSERT_EQ(mixer->SetAllLevelNotificationsEnabled(true), S_OK);
    for (int round = 0; round < 5; ++round) {
        for (size_t i = 0; i < sources.size(); ++i)
            strip(i);
        // Text in the readout shows that level reports are flowing, so the rebinding and
        // destruction below happen while more are on their way.
        ASSERT_TRUE(waitUntil([&] { return !strips.front()->fader()->peakReadout()->text().isEmpty(); }));
        // Rebind half of them to another source, destroy the rest, with reports in the queue.
        for (size_t i = 0; i < strips.size(); i += 2) {
            // Takes the next source in the list: strip 0 moves to source 1 and strip 6 to source
            // 7. The modulo keeps the index in range for a list of any length.
            const SourceRef& r = sources[(i + 1) % sources.size()];
            strips[i]->setInterface(nullptr, r.input.get(), r.source.get(), solo.get());
        }
        // Destroys all the strips, the rebound ones included, and leaves the vector empty so that
        // front() is a new strip in the next round.
        strips.clear();
        // Events are handled now that the strips are gone. There is no explicit expectation: a
        // report delivered to a destroyed strip would show up as a crash.
        testsupport::settle(20);
    }
    mixer->SetAllLevelNotificationsEnabled(false);
}

// ---- Master -----------------------------------------------------------------------------------

class VeltrixMaster : public VeltrixStrips {};

// Walks the indicator through its conditions in turn: following without black, black while
// following, black lifted, and following dropped during black. It flashes only when following is
// on and the picture is black or fading.
TEST_F(VeltrixMaster, TheIndicatorFlashesWhileFollowingAndBlackOrFading)
{
    VeltrixMasterAudioMixer master(QStringLiteral("Master"));
    EXPECT_FALSE(master.isEnabled());
    EXPECT_EQ(master.width(), 98);
    EXPECT_EQ(master.afvButton()->objectName(), "DefaultAudioToggleButton");
    EXPECT_EQ(master.afvButton()->size(), QSize(75, 21));
    // The root object gives the indicator its mix effect block, which is why hasBlock() is true
    // after this call and false after a null one.
    master.setInterface(mixer.get(), headphones.get(), {}, session->root());
    master.show();
    EXPECT_TRUE(master.isEnabled());
    EXPECT_TRUE(master.headphonePanel()->wrapper().isBound());
    FadeToBlackIndicator& ind = master.indicator();
    ASSERT_TRUE(ind.hasBlock());
    EXPECT_EQ(ind.imageName(), ":/AudioMixer_Cam_Indicator_ON.png");

    // AFV: one change, follow fade to black on; the echo checks the button.
    const size_t before = count(sim(), "CFMP");
    master.afvButton()->click();
    ASSERT_TRUE(waitUntil([&] {
        bool f = false;
        return mixer->GetMasterOutFollowFadeToBlack(&f) == S_OK && f;
    }));
    EXPECT_EQ(count(sim(), "CFMP"), before + 1);
    EXPECT_TRUE(waitUntil([&] { return master.afvButton()->isChecked(); }));
    // Following alone is not enough; without a fade the indicator stays steady.
    EXPECT_FALSE(ind.isFlashing());

    COMPtr<IVynSwitcherMixEffectBlockIterator> blocks;
    ASSERT_EQ(session->root()->CreateIterator(IID_IVynSwitcherMixEffectBlockIterator, blocks.outVoid()), S_OK);
    IVynSwitcherMixEffectBlock* raw = nullptr;
    ASSERT_EQ(blocks->Next(&raw), S_OK);
    auto block = COMPtr<IVynSwitcherMixEffectBlock>::adopt(raw);
    // The starting values describe "not black and still moving", so a failed call cannot make this
    // true. The transition must have ended as well.
    auto black = [&] {
        bool b = false, t = true;
        return block->GetFadeToBlackFullyBlack(&b) == S_OK && block->GetFadeToBlackInTransition(&t) == S_OK && b && !t;
    };

    // Fade to black: flashing from the transition on, and still while black.
    ASSERT_EQ(block->PerformFadeToBlack(), S_OK);
    ASSERT_TRUE(waitUntil([&] { return ind.isFlashing(); }));
    ASSERT_TRUE(waitUntil(black));
    testsupport::settle(20);
    EXPECT_TRUE(ind.isFlashing());
    // Repeated updates never stack: one tick of the flip-flop is one flash.
    for (int i = 0; i < 3; ++i)
        master.mixerWrapper().flush();
    testsupport::settle(20);
    // No events run between this reading and the tick below, so the difference comes from that one
    // call. If each of the three flushes had registered the indicator again, it would rise by more
    // than one.
    int flashes = ind.flashCount();
    ind.flipFlop().onTimeout();
    EXPECT_EQ(ind.flashCount(), flashes + 1);
    const QString first = ind.imageName();
    ind.flipFlop().onTimeout();
    // A second tick must switch to the other image; the pair is the AFV and the inactive one.
    EXPECT_NE(ind.imageName(), first);
    EXPECT_TRUE(ind.imageName() == ":/AudioMixer_Cam_Indicator_AFV.png" ||
                ind.imageName() == ":/AudioMixer_Cam_Indicator_Inactive.png");

    // Fade to black taken off: when its transition ends the ON image is back.
    ASSERT_EQ(block->PerformFadeToBlack(), S_OK);
    ASSERT_TRUE(waitUntil([&] {
        // Both flags start true, so the wait ends just when the switcher has actually reported
        // them cleared.
        bool b = true, t = true;
        return block->GetFadeToBlackFullyBlack(&b) == S_OK && block->GetFadeToBlackInTransition(&t) == S_OK && !b && !t;
    }));
    EXPECT_TRUE(waitUntil([&] { return !ind.isFlashing(); }));
    EXPECT_EQ(ind.imageName(), ":/AudioMixer_Cam_Indicator_ON.png");
    flashes = ind.flashCount();
    // A tick after the flashing has stopped must not reach the indicator, otherwise the ON image
    // would be replaced.
    ind.flipFlop().onTimeout();
    EXPECT_EQ(ind.flashCount(), flashes);

    // Following switched off while black stops the flashing at once.
    ASSERT_EQ(block->PerformFadeToBlack(), S_OK);
    ASSERT_TRUE(waitUntil(black));
    ASSERT_TRUE(waitUntil([&] { return ind.isFlashing(); }));
    master.afvButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !ind.isFlashing() && !master.afvButton()->isChecked(); }));
    EXPECT_EQ(ind.imageName(), ":/AudioMixer_Cam_Indicator_ON.png");
    // The two AFV clicks account for both messages; the three fades in between send none of this
    // kind.
    EXPECT_EQ(count(sim(), "CFMP"), before + 2);

    // Rebinding drops the block and the flashing; unbinding disables.
    master.setInterface(nullptr, nullptr, {}, nullptr);
    EXPECT_FALSE(ind.hasBlock());
    EXPECT_FALSE(master.isEnabled());
    EXPECT_FALSE(master.headphonePanel()->wrapper().isBound());
}

TEST_F(VeltrixMaster, LayoutSwitchAndPeakResets)
{
    VeltrixMasterAudioMixer master(QStringLiteral("Master"));
    // The headphone output is left null on purpose, to show that the master strip works while its
    // headphone panel stays unbound.
    master.setInterface(mixer.get(), nullptr, {}, session->root());
    master.show();
    master.increaseWindowSizes(false);
    // The narrow layout uses a slider for the headphone gain and the wide one a dial.
    EXPECT_EQ(master.headphonePanel()->gainWidget(), VeltrixAudioHeadphoneOutput::Slider);
    EXPECT_EQ(master.equaliserButton()->height(), 30);
    master.increaseWindowSizes(true);
    EXPECT_EQ(master.headphonePanel()->gainWidget(), VeltrixAudioHeadphoneOutput::Dial);
    EXPECT_EQ(master.dynamicsButton()->height(), 77);
    EXPECT_TRUE(master.dynamicsButton()->isStereo());
    EXPECT_FALSE(master.headphonePanel()->wrapper().isBound()) << "no headphone output given";

    const size_t before = count(sim(), "RFLP");
    QTest::mouseClick(master.fader()->peakReadout(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "RFLP") == before + 1; }));
    // Byte 8 of the reset message selects what is cleared: 2 after a plain click and 1 after a
    // Control click.
    EXPECT_EQ(sim::Get8(sim().atoms(VynFourCC("RFLP")).back().bytes, 8), 2) << "the master's peaks";
    {
        audiotest::HeldKey control(&master, Qt::Key_Control, Qt::ControlModifier);
        QTest::mouseClick(master.fader()->peakReadout(), Qt::LeftButton, Qt::ControlModifier);
    }
    // Unlike an input strip, the master sends the reset of every peak itself, so the Control click
    // adds one message here.
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "RFLP") == before + 2; }));
    EXPECT_EQ(sim::Get8(sim().atoms(VynFourCC("RFLP")).back().bytes, 8), 1) << "every peak";
}

} // namespace
