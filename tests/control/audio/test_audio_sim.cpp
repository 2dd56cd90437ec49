// The classic monitor and headphone dials and the Veltrix headphone section, bound through their
// wrappers to the simulated switcher (the real library loaded at run time). The simulator records
// every change message; each operator change must arrive as exactly one, and reports come back.
#include "APIAudio.h"
#include "APIAudioVeltrix.h"
#include "AudioGainText.h"
#include "AudioOutputs.h"
#include "AudioTestSupport.h"
#include "SimSession.h"
#include "VeltrixAudioHeadphoneOutput.h"

#include <QSignalSpy>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;
const double kInf = std::numeric_limits<double>::infinity();
const std::chrono::milliseconds kWait(3000);

size_t count(sim::SimSwitcher& s, const char (&code)[5]) { return s.atoms(VynFourCC(code)).size(); }

// Waits until exactly n more messages of `code` arrived, and then a moment for a stray extra one.
::testing::AssertionResult exactlyMore(sim::SimSwitcher& s, const char (&code)[5], size_t before, size_t n)
{
    if (!s.WaitUntil([&] { return count(s, code) >= before + n; }, kWait))
        return ::testing::AssertionFailure() << "only " << count(s, code) - before << " " << code;
    testsupport::settle(100);
    const size_t seen = count(s, code) - before;
    if (seen != n)
        return ::testing::AssertionFailure() << seen << " " << code << " instead of " << n;
    return ::testing::AssertionSuccess();
}

uint8_t u8(const sim::RecordedAtom& a, size_t at) { return a.bytes.at(at); }
int32_t s32(const sim::RecordedAtom& a, size_t at)
{
    return int32_t(uint32_t(a.bytes.at(at)) << 24 | uint32_t(a.bytes.at(at + 1)) << 16 |
                   uint32_t(a.bytes.at(at + 2)) << 8 | uint32_t(a.bytes.at(at + 3)));
}

// ---- classic outputs ---------------------------------------------------------------------------------

class ClassicOutputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = std::make_unique<testsupport::SimSession>(sim::Topology::Large());
        ASSERT_TRUE(session->ok()) << session->error();
        ASSERT_EQ(session->root()->QueryInterface(IID_IVynSwitcherAudioMixer, reinterpret_cast<LPVOID*>(&mixer)), S_OK);
        IVynSwitcherAudioMonitorOutputIterator* mit = nullptr;
        ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherAudioMonitorOutputIterator, reinterpret_cast<LPVOID*>(&mit)),
                  S_OK);
        ASSERT_EQ(mit->Next(&monitor), S_OK);
        mit->Release();
        IVynSwitcherAudioHeadphoneOutputIterator* hit = nullptr;
        ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherAudioHeadphoneOutputIterator, reinterpret_cast<LPVOID*>(&hit)),
                  S_OK);
        ASSERT_EQ(hit->Next(&headphone), S_OK);
        hit->Release();
    }
    void TearDown() override
    {
        if (headphone)
            headphone->Release();
        if (monitor)
            monitor->Release();
        if (mixer)
            mixer->Release();
        session.reset();
    }
    std::unique_ptr<testsupport::SimSession> session;
    IVynSwitcherAudioMixer* mixer = nullptr;
    IVynSwitcherAudioMonitorOutput* monitor = nullptr;
    IVynSwitcherAudioHeadphoneOutput* headphone = nullptr;
};

TEST_F(ClassicOutputs, MonitorDialSendsAndFollowsItsGain)
{
    sim::SimSwitcher& s = session->sim();
    {
        AudioMonitorFader dial;
        APIAudioMonitorOutput wrapper(monitor);
        QObject::connect(&dial, &AudioMonitorFader::valueChanged, &wrapper, &APIAudioMonitorOutput::setGain);
        QObject::connect(&wrapper, &APIAudioMonitorOutputCallback::gainChanged, &dial, &AudioMonitorFader::setValue);
        dial.show();
        wrapper.flush();

        // Another client changes the gain: the dial follows.
        APIAudioMonitorOutput other(monitor);
        size_t before = count(s, "CAMm");
        ASSERT_TRUE(other.setGain(-20));
        ASSERT_TRUE(waitUntil([&] { return dial.dial()->value() == 174; })) << dial.dial()->value();
        EXPECT_EQ(dial.valueText(), QStringLiteral("-20.00"));
        EXPECT_TRUE(exactlyMore(s, "CAMm", before, 1));

        // The operator's drag: one message per step, the gain on the 0.2 dB grid; the echo settles.
        before = count(s, "CAMm");
        audiotest::pressDial(dial.dial());
        audiotest::moveDial(dial.dial(), QPoint(13, 10));
        audiotest::moveDial(dial.dial(), QPoint(18, 10));
        audiotest::releaseDial(dial.dial(), QPoint(18, 10));
        EXPECT_TRUE(exactlyMore(s, "CAMm", before, 2));
        const double sent = AudioGain::roundToFifth(VUFaderConversion().toX(182 / 4.0));
        double gain = 0;
        ASSERT_TRUE(waitUntil([&] { return wrapper.getInterface()->GetGain(&gain) == S_OK && std::fabs(gain - sent) < 0.01; }))
            << gain << " vs " << sent;
        testsupport::settle(100);
        EXPECT_NEAR(dial.dial()->value(), 182, 1); // the echo of a 0.2 dB step

        // Dragged past the end: the clamped value once.
        before = count(s, "CAMm");
        audiotest::pressDial(dial.dial());
        audiotest::moveDial(dial.dial(), QPoint(400, 10));
        audiotest::moveDial(dial.dial(), QPoint(500, 10));
        audiotest::releaseDial(dial.dial(), QPoint(500, 10));
        EXPECT_TRUE(exactlyMore(s, "CAMm", before, 1));
        ASSERT_TRUE(waitUntil([&] { return wrapper.getInterface()->GetGain(&gain) == S_OK && gain > 5.9; })) << gain;

        // Bad reports put the dial at its ends and send nothing back.
        before = count(s, "CAMm");
        for (double bad : {std::nan(""), kInf, -kInf, 1e9, -1e9}) {
            dial.setValue(bad);
            EXPECT_TRUE(dial.dial()->value() == 0 || dial.dial()->value() == 400) << bad;
        }
        testsupport::settle(100);
        EXPECT_EQ(count(s, "CAMm"), before);
    }
}

TEST_F(ClassicOutputs, HeadphoneDialAndSlidersSendAndFollow)
{
    sim::SimSwitcher& s = session->sim();
    AudioHeadphoneOutput out;
    APIAudioHeadphoneOutput wrapper(headphone);
    QObject::connect(&out, &AudioHeadphoneOutput::gainChanged, &wrapper, &APIAudioHeadphoneOutput::setGain);
    QObject::connect(&out, &AudioHeadphoneOutput::programOutGainChanged, &wrapper,
                     &APIAudioHeadphoneOutput::setInputProgramOutGain);
    QObject::connect(&out, &AudioHeadphoneOutput::talkbackGainChanged, &wrapper,
                     &APIAudioHeadphoneOutput::setInputTalkbackGain);
    QObject::connect(&out, &AudioHeadphoneOutput::sidetoneGainChanged, &wrapper,
                     &APIAudioHeadphoneOutput::setInputSidetoneGain);
    QObject::connect(&wrapper, &APIAudioHeadphoneOutputCallback::gainChanged, &out, &AudioHeadphoneOutput::setGain);
    QObject::connect(&wrapper, &APIAudioHeadphoneOutputCallback::inputProgramOutGainChanged, &out,
                     &AudioHeadphoneOutput::setProgramOutGain);
    QObject::connect(&wrapper, &APIAudioHeadphoneOutputCallback::inputTalkbackGainChanged, &out,
                     &AudioHeadphoneOutput::setTalkbackGain);
    QObject::connect(&wrapper, &APIAudioHeadphoneOutputCallback::inputSidetoneGainChanged, &out,
                     &AudioHeadphoneOutput::setSidetoneGain);
    out.show();
    wrapper.flush();

    APIAudioHeadphoneOutput other(headphone);
    size_t before = count(s, "CAMH");
    ASSERT_TRUE(other.setInputTalkbackGain(0));
    ASSERT_TRUE(other.setGain(-60));
    ASSERT_TRUE(exactlyMore(s, "CAMH", before, 2));
    ASSERT_TRUE(waitUntil([&] { return out.talkbackSlider()->value() == 348; })) << out.talkbackSlider()->value();
    ASSERT_TRUE(waitUntil([&] { double g = 0; return wrapper.getGain(g) && g <= -59.9; }));
    testsupport::settle(100);
    const int start = out.dial()->value();
    EXPECT_LE(start, 4); // -60 dB as the wire carries it

    // The dial: each move one message, and the release once more.
    before = count(s, "CAMH");
    audiotest::dragDial(out.dial(), 100);
    EXPECT_TRUE(exactlyMore(s, "CAMH", before, 2));
    const double sent = out.gainForPosition(start + 100);
    double gain = 0;
    ASSERT_TRUE(waitUntil([&] { return wrapper.getGain(gain) && std::fabs(gain - sent) < 0.05; })) << gain << " " << sent;

    // A slider drag: the position while moving and the final one on release.
    before = count(s, "CAMH");
    HeadphoneGainSlider* sidetone = out.sidetoneSlider();
    sidetone->setSliderDown(true);
    sidetone->setSliderPosition(200);
    sidetone->setSliderDown(false);
    EXPECT_TRUE(exactlyMore(s, "CAMH", before, 2));
    ASSERT_TRUE(waitUntil([&] { return wrapper.getInputSidetoneGain(gain) && std::fabs(gain - out.gainForPosition(200)) < 0.05; }))
        << gain;
    EXPECT_EQ(sidetone->value(), 200);
}

// ---- Veltrix headphone section ------------------------------------------------------------------------

sim::Topology veltrixTopology(uint16_t features, bool talkback, uint8_t model)
{
    sim::Topology t = sim::Topology::T0(4);
    t.veltrixAudio = true;
    t.audioInputs = 4;
    t.audioHeadphoneOut = true;
    t.veltrixHeadphoneFeatures = features;
    t.veltrixTalkback = talkback;
    t.model = model;
    return t;
}

class VeltrixHeadphones : public ::testing::Test {
protected:
    void bind(uint16_t features, bool talkback = false, uint8_t model = 1)
    {
        session = std::make_unique<testsupport::SimSession>(veltrixTopology(features, talkback, model));
        ASSERT_TRUE(session->ok()) << session->error();
        ASSERT_EQ(session->root()->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, reinterpret_cast<LPVOID*>(&mixer)),
                  S_OK);
        IVynSwitcherVeltrixAudioHeadphoneOutputIterator* it = nullptr;
        ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator,
                                        reinterpret_cast<LPVOID*>(&it)),
                  S_OK);
        ASSERT_EQ(it->Next(&output), S_OK);
        it->Release();
        IVynSwitcherTalkbackIterator* tit = nullptr;
        ASSERT_EQ(session->root()->CreateIterator(IID_IVynSwitcherTalkbackIterator, reinterpret_cast<LPVOID*>(&tit)),
                  S_OK);
        IVynSwitcherTalkback* t = nullptr;
        while (tit->Next(&t) == S_OK)
            talkbacks.push_back(COMPtr<IVynSwitcherTalkback>::adopt(t));
        tit->Release();
        panel = std::make_unique<VeltrixAudioHeadphoneOutput>();
        panel->setGainWidget(VeltrixAudioHeadphoneOutput::Dial);
        panel->show();
        panel->setInterface(output, talkbacks);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        panel.reset();
        talkbacks.clear();
        if (output)
            output->Release();
        if (mixer)
            mixer->Release();
        session.reset();
    }
    sim::SimSwitcher& sim() { return session->sim(); }

    std::unique_ptr<testsupport::SimSession> session;
    IVynSwitcherVeltrixAudioMixer* mixer = nullptr;
    IVynSwitcherVeltrixAudioHeadphoneOutput* output = nullptr;
    QVector<COMPtr<IVynSwitcherTalkback>> talkbacks;
    std::unique_ptr<VeltrixAudioHeadphoneOutput> panel;
};

TEST_F(VeltrixHeadphones, EveryAbilityEnablesItsControlsAndEachChangeIsOneMessage)
{
    bind(0xF, true, 20); // a model whose production talkback can mute its microphone
    ASSERT_EQ(talkbacks.size(), 2);
    VeltrixAudioHeadphoneOutput& p = *panel;
    EXPECT_TRUE(p.isEnabled());
    EXPECT_TRUE(p.hasMute());
    EXPECT_EQ(p.stack()->currentIndex(), 1);
    EXPECT_TRUE(p.speakerButton()->isVisible());
    EXPECT_TRUE(p.speakerButton()->isCheckable());
    EXPECT_TRUE(p.headphoneSlider()->isEnabled());
    EXPECT_TRUE(p.microphoneSlider()->isEnabled());
    EXPECT_TRUE(p.microphoneButton()->isEnabled());
    // The dump: master out and talkback live (the wire carries "enabled"), sidetone at -20 dB.
    EXPECT_TRUE(p.speakerButton()->isChecked());
    EXPECT_TRUE(p.headphoneButton()->isChecked());
    EXPECT_FALSE(p.muteButton()->isChecked());
    EXPECT_EQ(p.microphoneSlider()->value(), 174);

    // The knob: one message per move and the release once more, gain mask only.
    sim::SimSwitcher& s = sim();
    size_t before = count(s, "CFMH");
    p.setGain(-20);
    audiotest::dragDial(p.gainKnob()->knob(), 40);
    ASSERT_TRUE(exactlyMore(s, "CFMH", before, 2));
    auto sent = s.atoms(VynFourCC("CFMH"));
    EXPECT_EQ(u8(sent.back(), 8), 1);
    EXPECT_NEAR(s32(sent.back(), 12), p.levelForPosition(174 + 40) * 100, 1);
    testsupport::settle(100);
    EXPECT_NEAR(p.gainKnob()->knob()->value(), 214, 1); // the echo of a 0.2 dB step

    // A level slider: the master out gain.
    before = count(s, "CFMH");
    p.speakerSlider()->setSliderDown(true);
    p.speakerSlider()->setSliderPosition(300);
    p.speakerSlider()->setSliderDown(false);
    ASSERT_TRUE(exactlyMore(s, "CFMH", before, 2));
    EXPECT_EQ(u8(s.atoms(VynFourCC("CFMH")).back(), 8), 2);

    // The speaker button mutes the master out; the echo turns it off and the MUTE button on.
    before = count(s, "CFMH");
    QTest::mouseClick(p.speakerButton(), Qt::LeftButton);
    ASSERT_TRUE(exactlyMore(s, "CFMH", before, 1));
    sent = s.atoms(VynFourCC("CFMH"));
    EXPECT_EQ(u8(sent.back(), 8), 4);
    EXPECT_EQ(u8(sent.back(), 20), 0); // not enabled
    ASSERT_TRUE(waitUntil([&] { return !p.speakerButton()->isChecked() && p.muteButton()->isChecked(); }));

    // The headphone button: the talkback mute, and the production talkback's microphone with it.
    before = count(s, "CFMH");
    const size_t talkbackBefore = count(s, "CATM");
    QTest::mouseClick(p.headphoneButton(), Qt::LeftButton);
    ASSERT_TRUE(exactlyMore(s, "CFMH", before, 1));
    sent = s.atoms(VynFourCC("CFMH"));
    EXPECT_EQ(u8(sent.back(), 8), 16);
    EXPECT_EQ(u8(sent.back(), 28), 0);
    ASSERT_TRUE(exactlyMore(s, "CATM", talkbackBefore, 1));
    const auto mic = s.atoms(VynFourCC("CATM")).back();
    EXPECT_EQ(u8(mic, 9), 0);  // the production channel
    EXPECT_EQ(u8(mic, 11), 0); // microphone muted, as the talkback now is
    ASSERT_TRUE(waitUntil([&] { return !p.headphoneButton()->isChecked(); }));

    // Reports from another client are followed; a held slider keeps its place.
    APIVeltrixAudioHeadphoneOutput other(static_cast<QObject*>(nullptr));
    other.setInterface(output);
    ASSERT_TRUE(other.setInputTalkbackGain(0));
    ASSERT_TRUE(waitUntil([&] { return p.headphoneSlider()->value() == 348; })) << p.headphoneSlider()->value();
    p.headphoneSlider()->setSliderDown(true);
    ASSERT_TRUE(other.setInputTalkbackGain(-60));
    testsupport::settle(150);
    EXPECT_EQ(p.headphoneSlider()->value(), 348);
    before = count(s, "CFMH");
    p.headphoneSlider()->setSliderDown(false); // the release reports the held position
    ASSERT_TRUE(exactlyMore(s, "CFMH", before, 1));
    other.setInterface(nullptr);

    // Bad reports sit at the ends and send nothing back.
    before = count(s, "CFMH");
    for (double bad : {std::nan(""), kInf, -kInf, 1e12}) {
        p.setGain(bad);
        p.setSpeakerGain(bad);
        p.setHeadphoneGain(bad);
        p.setMicrophoneGain(bad);
        for (int v : {p.gainKnob()->knob()->value(), p.speakerSlider()->value(), p.headphoneSlider()->value(),
                      p.microphoneSlider()->value()})
            EXPECT_TRUE(v == 0 || v == 400) << bad << " " << v;
    }
    testsupport::settle(100);
    EXPECT_EQ(count(s, "CFMH"), before);
}

// Dragging the compact layout's gain slider from MAX to near MIN and letting go: the release
// sends the released position once, the switcher holds it, and slider and knob both show it and
// follow the switcher's reports from then on. The knob's release does the same.
TEST_F(VeltrixHeadphones, ReleasedGainControlSendsItsPositionOnceAndBothFollowTheSwitcher)
{
    bind(0xF, true);
    VeltrixAudioHeadphoneOutput& p = *panel;
    p.setGainWidget(VeltrixAudioHeadphoneOutput::Slider);
    sim::SimSwitcher& s = sim();
    APIVeltrixAudioHeadphoneOutput other(static_cast<QObject*>(nullptr));
    other.setInterface(output);
    double held = 0;
    auto holds = [&](double level) {
        return waitUntil([&] { return other.getGain(held) && std::fabs(held - level) < 0.05; });
    };
    VeltrixHeadphoneGainSlider* slider = p.gainSlider();
    SwitcherDial* knob = p.gainKnob()->knob();
    ASSERT_TRUE(other.setGain(6));
    ASSERT_TRUE(waitUntil([&] { return slider->value() == 400 && knob->value() == 400; }));

    size_t before = count(s, "CFMH");
    slider->setSliderDown(true);
    for (int position : {300, 150, 20})
        slider->setSliderPosition(position);
    ASSERT_TRUE(exactlyMore(s, "CFMH", before, 3));
    slider->setSliderDown(false);
    ASSERT_TRUE(exactlyMore(s, "CFMH", before, 4)) << "the release sends the slider's position once";
    const double released = p.levelForPosition(20);
    EXPECT_NEAR(s32(s.atoms(VynFourCC("CFMH")).back(), 12), released * 100, 1);
    ASSERT_TRUE(holds(released)) << held;
    testsupport::settle(100);
    EXPECT_EQ(slider->value(), 20);
    EXPECT_EQ(knob->value(), 20) << "the knob shows the same level";

    // A report from elsewhere moves both, also back to the level the knob last showed.
    ASSERT_TRUE(other.setGain(6));
    ASSERT_TRUE(waitUntil([&] { return slider->value() == 400 && knob->value() == 400; }))
        << slider->value() << " " << knob->value();

    // The knob of the large layout: its release sends its own position once, and the slider follows.
    p.setGainWidget(VeltrixAudioHeadphoneOutput::Dial);
    before = count(s, "CFMH");
    audiotest::dragDial(knob, -100);
    ASSERT_TRUE(exactlyMore(s, "CFMH", before, 2));
    const int knobAt = knob->value();
    EXPECT_LT(knobAt, 400);
    ASSERT_TRUE(holds(p.levelForPosition(knobAt))) << held;
    EXPECT_EQ(slider->value(), knobAt);
    other.setInterface(nullptr);
}

TEST_F(VeltrixHeadphones, MuteOnlyOutputShowsTheMutePage)
{
    bind(0x8);
    VeltrixAudioHeadphoneOutput& p = *panel;
    EXPECT_EQ(p.stack()->currentIndex(), 0);
    EXPECT_FALSE(p.speakerButton()->isVisible());
    EXPECT_FALSE(p.headphoneButton()->isVisible());
    EXPECT_FALSE(p.headphoneSlider()->isEnabled());
    EXPECT_FALSE(p.microphoneSlider()->isEnabled());
    EXPECT_FALSE(p.muteButton()->isChecked()); // master out live in the dump
    sim::SimSwitcher& s = sim();
    const size_t before = count(s, "CFMH");
    QTest::mouseClick(p.muteButton(), Qt::LeftButton);
    ASSERT_TRUE(exactlyMore(s, "CFMH", before, 1));
    EXPECT_EQ(u8(s.atoms(VynFourCC("CFMH")).back(), 20), 0);
    ASSERT_TRUE(waitUntil([&] { return p.muteButton()->isChecked(); }));
    // And back.
    QTest::mouseClick(p.muteButton(), Qt::LeftButton);
    ASSERT_TRUE(exactlyMore(s, "CFMH", before, 2));
    EXPECT_EQ(u8(s.atoms(VynFourCC("CFMH")).back(), 20), 1);
    ASSERT_TRUE(waitUntil([&] { return !p.muteButton()->isChecked(); }));
}

TEST_F(VeltrixHeadphones, WithoutMuteTheButtonsAreIconsAndSendNothing)
{
    bind(0x2 | 0x4, true);
    VeltrixAudioHeadphoneOutput& p = *panel;
    EXPECT_FALSE(p.hasMute());
    EXPECT_EQ(p.stack()->currentIndex(), 1);
    EXPECT_FALSE(p.speakerButton()->isCheckable());
    EXPECT_TRUE(p.headphoneSlider()->isEnabled());
    sim::SimSwitcher& s = sim();
    const size_t before = count(s, "CFMH");
    const size_t talkbackBefore = count(s, "CATM");
    QTest::mouseClick(p.speakerButton(), Qt::LeftButton);
    QTest::mouseClick(p.headphoneButton(), Qt::LeftButton);
    testsupport::settle(150);
    EXPECT_EQ(count(s, "CFMH"), before);
    EXPECT_EQ(count(s, "CATM"), talkbackBefore);
}

TEST_F(VeltrixHeadphones, TalkbackThatCannotMuteItsMicrophoneIsLeftAlone)
{
    bind(0xF, true, 1); // a model without microphone muting
    sim::SimSwitcher& s = sim();
    const size_t before = count(s, "CFMH");
    const size_t talkbackBefore = count(s, "CATM");
    QTest::mouseClick(panel->headphoneButton(), Qt::LeftButton);
    ASSERT_TRUE(exactlyMore(s, "CFMH", before, 1));
    EXPECT_EQ(count(s, "CATM"), talkbackBefore);
    // Unbinding disables the panel; its buttons then do nothing.
    panel->setInterface(nullptr, {});
    EXPECT_FALSE(panel->isEnabled());
    panel->onSpeakerButtonClicked();
    testsupport::settle(100);
    EXPECT_EQ(count(s, "CFMH"), before + 1);
}

} // namespace
