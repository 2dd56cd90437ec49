// Every fader and level slider of both mixers' strips, bound to the simulated switcher (the real
// library loaded at run time) and operated with real mouse events: a press and release on the
// handle that does not move sends nothing, wherever on the handle it lands; a drag of the handle
// sends the level it was moved to, by the movement alone. That nothing was sent is read from the
// simulator's record after a later message (a peak reset) has arrived behind it.
#include "AudioMixerStrips.h"
#include "AudioOutputs.h"
#include "COMPtr.h"
#include "SimSession.h"
#include "SliderPointer.h"
#include "VeltrixAudioMixer.h"
#include "VeltrixMasterAudioMixer.h"
#include "VeltrixSim.h"
#include "VynSwitcherInterfaceIds.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

// Runs one click-and-drag procedure over a table of sliders from two mixers. A table entry builds
// a strip on a Classic or a Veltrix object, which owns the session, the interfaces and the
// widgets, and gets back a Control: the slider plus functions that read and set its level.
// FaderGrab::run then works through the Control and counts recorded messages by their code, with a
// peak reset as the mark that what went before has arrived. A Control holds plain pointers into
// the mixer object, so that object must outlive it.
size_t count(sim::SimSwitcher& s, const char* code)
{
    // The first character lands in the highest byte: "CAMI" becomes 0x43414D49. The code must have
    // at least four characters, and the casts to uint8_t keep a negative char from spreading its
    // sign into the higher bytes.
    const uint32_t c = uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
                       uint32_t(uint8_t(code[2])) << 8 | uint32_t(uint8_t(code[3]));
    return s.atoms(c).size();
}

// One control as the test operates it.
struct Control {
    // Borrowed: the slider belongs to the strip that the mixer object owns, and goes with it.
    QSlider* slider = nullptr;
    const char* code = nullptr;                // the message its changes go out in
    std::function<bool(double&)> atSwitcher;   // the level the switcher holds
    std::function<bool(double)> setAtSwitcher; // that level set as another client would
    std::function<double()> shown;             // the level the control shows
};

// ---- the classic mixer -------------------------------------------------------------------------

class Classic {
public:
    Classic()
    {
        sim::Topology t = sim::Topology::T0(3);
        t.classicAudio = true;
        t.audioInputs = 3;
        t.classicAudioInputTypes = {0, 1, 2};
        t.audioHeadphoneOut = true; // the master strip shows the headphone panel
        session = std::make_unique<testsupport::SimSession>(t);
        // A session that failed leaves the interfaces empty, so ok() is false and the test can
        // still print the session's error.
        if (!session->ok())
            return;
        session->root()->QueryInterface(IID_IVynSwitcherAudioMixer, mixer.outVoid());
        COMPtr<IVynSwitcherAudioInputIterator> it;
        mixer->CreateIterator(IID_IVynSwitcherAudioInputIterator, it.outVoid());
        IVynSwitcherAudioInput* in = nullptr;
        // Next hands over a reference the caller must release, hence adopt. The first input of the
        // iterator is the one the fader case drives.
        if (it && it->Next(&in) == S_OK)
            input = COMPtr<IVynSwitcherAudioInput>::adopt(in);
        COMPtr<IVynSwitcherAudioHeadphoneOutputIterator> hit;
        mixer->CreateIterator(IID_IVynSwitcherAudioHeadphoneOutputIterator, hit.outVoid());
        IVynSwitcherAudioHeadphoneOutput* h = nullptr;
        if (hit && hit->Next(&h) == S_OK)
            headphones = COMPtr<IVynSwitcherAudioHeadphoneOutput>::adopt(h);
    }
    ~Classic()
    {
        // The strips were bound to the interfaces by plain pointer, so they go first; the
        // interfaces follow, and the session they came from goes last.
        strip.reset();
        master.reset();
        input = COMPtr<IVynSwitcherAudioInput>();
        headphones = COMPtr<IVynSwitcherAudioHeadphoneOutput>();
        mixer = COMPtr<IVynSwitcherAudioMixer>();
        session.reset();
    }
    bool ok() const { return session && session->ok() && mixer && input && headphones; }
    sim::SimSwitcher& sim() { return session->sim(); }
    // mark() and markCode() belong together: run() counts messages with this code after calling
    // mark(), so a code that did not match would let its wait run out.
    void mark() { mixer->ResetAllLevelNotificationPeaks(); }
    const char* markCode() const { return "RAMP"; }

    InputAudioMixer* inputStrip()
    {
        // A second call replaces the strip and destroys the first, which leaves an earlier Control
        // pointing at a dead slider. Each test therefore builds one Control per mixer object.
        strip = std::make_unique<InputAudioMixer>(QStringLiteral("Input"));
        strip->setInterface(QStringLiteral("In 1"), mixer.get(), nullptr, input.get(), nullptr);
        strip->show();
        return strip.get();
    }
    MasterAudioMixer* masterStrip()
    {
        master = std::make_unique<MasterAudioMixer>();
        master->setInterface(mixer.get(), nullptr, headphones.get(), session->root());
        master->show();
        return master.get();
    }

    // Declared first, so that members, destroyed in reverse order, would also leave the session
    // until last.
    std::unique_ptr<testsupport::SimSession> session;
    COMPtr<IVynSwitcherAudioMixer> mixer;
    COMPtr<IVynSwitcherAudioInput> input;
    COMPtr<IVynSwitcherAudioHeadphoneOutput> headphones;
    std::unique_ptr<InputAudioMixer> strip;
    std::unique_ptr<MasterAudioMixer> master;
};

// ---- the Veltrix mixer -------------------------------------------------------------------------

class Veltrix {
public:
    Veltrix()
    {
        session = std::make_unique<testsupport::SimSession>(testsupport::veltrixTopology());
        if (!session->ok())
            return;
        session->root()->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, mixer.outVoid());
        COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutputIterator> hit;
        mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioHeadphoneOutputIterator, hit.outVoid());
        IVynSwitcherVeltrixAudioHeadphoneOutput* h = nullptr;
        if (hit && hit->Next(&h) == S_OK)
            headphones = COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput>::adopt(h);
        // The solo interface is asked of the headphone output object itself, so without a
        // headphone output there is none and ok() is false.
        if (headphones)
            headphones->QueryInterface(IID_IVynSwitcherVeltrixAudioSolo, solo.outVoid());
        COMPtr<IVynSwitcherVeltrixAudioInputIterator> inputs;
        mixer->CreateIterator(IID_IVynSwitcherVeltrixAudioInputIterator, inputs.outVoid());
        IVynSwitcherVeltrixAudioInput* in = nullptr;
        if (!inputs || inputs->Next(&in) != S_OK)
            return;
        input = COMPtr<IVynSwitcherVeltrixAudioInput>::adopt(in);
        COMPtr<IVynSwitcherVeltrixAudioSourceIterator> sources;
        input->CreateIterator(IID_IVynSwitcherVeltrixAudioSourceIterator, sources.outVoid());
        IVynSwitcherVeltrixAudioSource* s = nullptr;
        if (sources && sources->Next(&s) == S_OK)
            source = COMPtr<IVynSwitcherVeltrixAudioSource>::adopt(s);
    }
    ~Veltrix()
    {
        strip.reset();
        master.reset();
        source = COMPtr<IVynSwitcherVeltrixAudioSource>();
        input = COMPtr<IVynSwitcherVeltrixAudioInput>();
        solo = COMPtr<IVynSwitcherVeltrixAudioSolo>();
        headphones = COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput>();
        mixer = COMPtr<IVynSwitcherVeltrixAudioMixer>();
        session.reset();
    }
    // The input needs no check of its own: the source is obtained from it, so a source implies an
    // input.
    bool ok() const { return session && session->ok() && mixer && headphones && solo && source; }
    sim::SimSwitcher& sim() { return session->sim(); }
    void mark() { mixer->ResetAllPeakLevels(); }
    const char* markCode() const { return "RFLP"; }

    VeltrixInputAudioMixer* inputStrip()
    {
        strip = std::make_unique<VeltrixInputAudioMixer>(QStringLiteral("Input"), VeltrixSourceStereo, nullptr,
                                                         input.get(), source.get());
        strip->setInterface(nullptr, input.get(), source.get(), solo.get());
        strip->resize(strip->width(), 640); // as tall as on the page, so the fader has its length
        strip->show();
        return strip.get();
    }
    // The layout decides which headphone controls are on show, and run() refuses a hidden slider.
    // The compact level slider is tested with Slider, the other headphone sliders with Dial.
    VeltrixMasterAudioMixer* masterStrip(VeltrixAudioHeadphoneOutput::GainWidget gainWidget)
    {
        master = std::make_unique<VeltrixMasterAudioMixer>(QStringLiteral("Master"));
        master->setInterface(mixer.get(), headphones.get(), {}, session->root());
        master->headphonePanel()->setGainWidget(gainWidget);
        master->resize(master->width(), 640);
        master->show();
        return master.get();
    }

    std::unique_ptr<testsupport::SimSession> session;
    COMPtr<IVynSwitcherVeltrixAudioMixer> mixer;
    COMPtr<IVynSwitcherVeltrixAudioHeadphoneOutput> headphones;
    COMPtr<IVynSwitcherVeltrixAudioSolo> solo;
    COMPtr<IVynSwitcherVeltrixAudioInput> input;
    COMPtr<IVynSwitcherVeltrixAudioSource> source;
    std::unique_ptr<VeltrixInputAudioMixer> strip;
    std::unique_ptr<VeltrixMasterAudioMixer> master;
};

// Turns a getter that takes a double pointer into a function returning true on S_OK. It keeps the
// bare object pointer without a reference of its own, so the mixer object has to stay alive while
// it is used.
template <class Object, class Getter> std::function<bool(double&)> reader(Object* o, Getter get)
{
    return [o, get](double& v) { return (o->*get)(&v) == S_OK; };
}
// The counterpart of reader(): the setter is called on the interface directly, past the widget, so
// the slider learns of the level from the switcher. False means the call did not return S_OK.
template <class Object, class Setter> std::function<bool(double)> writer(Object* o, Setter set)
{
    return [o, set](double v) { return (o->*set)(v) == S_OK; };
}

// Serves both mixers' faders. The mouse works on the inner QSlider with its whole-number
// positions, while the level shown is read from the FloatSlider around it.
Control fader(FloatSlider* s, const char* code, std::function<bool(double&)> get, std::function<bool(double)> set)
{
    return Control{s->slider(), code, std::move(get), std::move(set), [s] { return s->value(); }};
}

// ---- the cases ---------------------------------------------------------------------------------

struct Case {
    const char* what;
    // Selects which of the two functions below is filled: true for second, false for classic. The
    // other is left empty, and calling an empty std::function throws.
    bool veltrix;
    std::function<Control(Classic&)> classic;
    std::function<Control(Veltrix&)> second;
    // It must leave room above for a drag of 12 px, because run() expects the level to rise.
    double level; // where the switcher holds the control before the clicks
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// The accessor arrives as a member pointer, so one function serves three sliders. The level shown
// is worked out from the slider's position at every call, so it follows a drag.
Control classicHeadphoneSlider(Classic& m, HeadphoneGainSlider* (AudioHeadphoneOutput::*slider)() const,
                               HRESULT (IVynSwitcherAudioHeadphoneOutput::*get)(double*),
                               HRESULT (IVynSwitcherAudioHeadphoneOutput::*set)(double))
{
    AudioHeadphoneOutput* panel = m.masterStrip()->headphonePanel();
    QSlider* s = (panel->*slider)();
    // The three classic headphone sliders share this code, so the message count cannot tell which
    // one was sent; the getter for the one level does.
    return Control{s, "CAMH", reader(m.headphones.get(), get), writer(m.headphones.get(), set),
                   [panel, s] { return panel->gainForPosition(s->value()); }};
}

// Here the accessor is a plain function, which the table supplies as lambdas without captures that
// return the slider as a QSlider pointer. The layout is set before the slider is fetched.
Control veltrixHeadphoneSlider(Veltrix& m, VeltrixAudioHeadphoneOutput::GainWidget layout,
                               QSlider* (*slider)(VeltrixAudioHeadphoneOutput*),
                               HRESULT (IVynSwitcherVeltrixAudioHeadphoneOutput::*get)(double*),
                               HRESULT (IVynSwitcherVeltrixAudioHeadphoneOutput::*set)(double))
{
    VeltrixAudioHeadphoneOutput* panel = m.masterStrip(layout)->headphonePanel();
    QSlider* s = slider(panel);
    return Control{s, "CFMH", reader(m.headphones.get(), get), writer(m.headphones.get(), set),
                   [panel, s] { return panel->levelForPosition(s->value()); }};
}

using VH = IVynSwitcherVeltrixAudioHeadphoneOutput;
using CH = IVynSwitcherAudioHeadphoneOutput;
using VP = VeltrixAudioHeadphoneOutput;

const Case kCases[] = {
    {"classic input fader",
     false,
     [](Classic& m) {
         InputAudioMixer* s = m.inputStrip();
         return fader(s->fader()->slider(), "CAMI", reader(m.input.get(), &IVynSwitcherAudioInput::GetGain),
                      writer(m.input.get(), &IVynSwitcherAudioInput::SetGain));
     },
     {},
     0},
    {"classic master fader",
     false,
     [](Classic& m) {
         MasterAudioMixer* s = m.masterStrip();
         return fader(s->fader()->slider(), "CAMM", reader(m.mixer.get(), &IVynSwitcherAudioMixer::GetProgramOutGain),
                      writer(m.mixer.get(), &IVynSwitcherAudioMixer::SetProgramOutGain));
     },
     {},
     -10},
    {"classic headphone programme slider",
     false,
     [](Classic& m) {
         return classicHeadphoneSlider(m, &AudioHeadphoneOutput::programOutSlider, &CH::GetInputProgramOutGain,
                                       &CH::SetInputProgramOutGain);
     },
     {},
     -10},
    {"classic headphone talkback slider",
     false,
     [](Classic& m) {
         return classicHeadphoneSlider(m, &AudioHeadphoneOutput::talkbackSlider, &CH::GetInputTalkbackGain,
                                       &CH::SetInputTalkbackGain);
     },
     {},
     -20},
    {"classic headphone sidetone slider",
     false,
     [](Classic& m) {
         return classicHeadphoneSlider(m, &AudioHeadphoneOutput::sidetoneSlider, &CH::GetInputSidetoneGain,
                                       &CH::SetInputSidetoneGain);
     },
     {},
     -30},
    {"Veltrix input fader",
     true,
     {},
     [](Veltrix& m) {
         VeltrixInputAudioMixer* s = m.inputStrip();
         return fader(s->fader()->slider(), "CFSP",
                      reader(m.source.get(), &IVynSwitcherVeltrixAudioSource::GetFaderGain),
                      writer(m.source.get(), &IVynSwitcherVeltrixAudioSource::SetFaderGain));
     },
     0},
    {"Veltrix master fader",
     true,
     {},
     [](Veltrix& m) {
         VeltrixMasterAudioMixer* s = m.masterStrip(VP::Dial);
         return fader(s->fader()->slider(), "CFMP",
                      reader(m.mixer.get(), &IVynSwitcherVeltrixAudioMixer::GetMasterOutFaderGain),
                      writer(m.mixer.get(), &IVynSwitcherVeltrixAudioMixer::SetMasterOutFaderGain));
     },
     -10},
    {"Veltrix headphone level slider (compact layout)",
     true,
     {},
     [](Veltrix& m) {
         return veltrixHeadphoneSlider(
             m, VP::Slider, [](VP* p) -> QSlider* { return p->gainSlider(); }, &VH::GetGain, &VH::SetGain);
     },
     -10},
    {"Veltrix master out slider",
     true,
     {},
     [](Veltrix& m) {
         // The accessor names differ from the levels they are paired with: speakerSlider goes with
         // the master out gain, and in the next two cases headphoneSlider goes with talkback and
         // microphoneSlider with sidetone.
         return veltrixHeadphoneSlider(
             m, VP::Dial, [](VP* p) -> QSlider* { return p->speakerSlider(); }, &VH::GetInputMasterOutGain,
             &VH::SetInputMasterOutGain);
     },
     -10},
    {"Veltrix talkback slider",
     true,
     {},
     [](Veltrix& m) {
         return veltrixHeadphoneSlider(
             m, VP::Dial, [](VP* p) -> QSlider* { return p->headphoneSlider(); }, &VH::GetInputTalkbackGain,
             &VH::SetInputTalkbackGain);
     },
     -20},
    {"Veltrix sidetone slider",
     true,
     {},
     [](Veltrix& m) {
         return veltrixHeadphoneSlider(
             m, VP::Dial, [](VP* p) -> QSlider* { return p->microphoneSlider(); }, &VH::GetInputSidetoneGain,
             &VH::SetInputSidetoneGain);
     },
     -30},
};

// The two mixer classes have no common base; run() is a template that relies on both offering
// sim(), mark() and markCode(). A failed ASSERT leaves run() alone, so the tests call it last.
class FaderGrab : public ::testing::TestWithParam<Case> {
protected:
    // Runs the clicks and the drag on the case's control.
    template <class Mixer> void run(Mixer& mixer, const Control& c)
    {
        sim::SimSwitcher& s = mixer.sim();
        ASSERT_TRUE(c.slider && c.slider->isEnabled() && c.slider->isVisible());
        const double level = GetParam().level;
        ASSERT_TRUE(c.setAtSwitcher(level));
        // A slider has whole positions, so the level it shows can be a rounding step away from the
        // level set; 0.3 allows for that.
        ASSERT_TRUE(waitUntil([&] { return std::fabs(c.shown() - level) < 0.3; })) << c.shown();
        // Ends up with the value as the switcher itself reports it, which the check after the
        // clicks compares exactly.
        double held = 0;
        ASSERT_TRUE(waitUntil([&] { return c.atSwitcher(held) && std::fabs(held - level) < 0.3; })) << held;
        // The marks are counted before the new one goes out: with 2 on record it waits for 3.
        // Counted afterwards, the new mark might already be included and the wait would look for
        // one that never comes.
        const auto markAndWait = [&] {
            const size_t marks = count(s, mixer.markCode());
            mixer.mark();
            return waitUntil([&] { return count(s, mixer.markCode()) == marks + 1; });
        };
        ASSERT_TRUE(markAndWait()); // the level set above has reached the switcher
        const int start = c.slider->sliderPosition();

        // Clicks on the handle, at its centre and near its ends along the slider.
        const size_t sent = count(s, c.code);
        const QRect handle = testsupport::sliderHandleRect(c.slider);
        const bool horizontal = c.slider->orientation() == Qt::Horizontal;
        // Half the handle's length less one pixel, so that the grip stays on the handle: a handle
        // of 20 px gives 9, and the clicks land at 0, -9 and 9 from its centre.
        const int reach = (horizontal ? handle.width() : handle.height()) / 2 - 1;
        for (int along : {0, -reach, reach}) {
            const QPoint grip = horizontal ? QPoint(along, 0) : QPoint(0, along);
            // With no points to move to, this is a press and a release at the same place.
            testsupport::dragHandle(c.slider, grip, {});
            EXPECT_EQ(c.slider->sliderPosition(), start) << "click " << along;
            EXPECT_FALSE(c.slider->isSliderDown());
        }
        // Without this wait an unchanged count would prove nothing, since a message might still be
        // on its way.
        ASSERT_TRUE(markAndWait());
        EXPECT_EQ(count(s, c.code), sent) << "a click on the handle sends nothing";
        double after = 0;
        ASSERT_TRUE(c.atSwitcher(after));
        // Exact on purpose: a slider that sent back its own rounded level, say -9.9 for a held
        // -10, would differ here.
        EXPECT_EQ(after, held);

        // A drag gripped off centre: the handle moves by the pointer's movement alone, and the
        // level it shows is the one the switcher gets.
        const int pixels = 12;
        // Both directions raise the level: right on a horizontal slider, up on a vertical one,
        // where y grows downwards and the step is therefore -12.
        const QPoint step = horizontal ? QPoint(pixels, 0) : QPoint(0, -pixels);
        const QPoint grip = horizontal ? QPoint(reach, 0) : QPoint(0, reach);
        // The points are offsets from the grip, not steps to add up: 6 px, then 12 px, so the
        // whole drag is 12 px.
        testsupport::dragHandle(c.slider, grip, {step / 2, step});
        const int moved = c.slider->sliderPosition() - start;
        const double perPixel = testsupport::sliderStepsPerPixel(c.slider);
        // With 2.5 steps per pixel it expects 30, give or take 3.5. A handle that jumped to centre
        // itself under a grip 9 px off would end 22.5 steps away and fail.
        EXPECT_NEAR(moved, pixels * perPixel, perPixel + 1) << "moved by the drag alone";
        const double dragged = c.shown();
        // Makes the next comparison mean something: had the drag left the level alone, the
        // switcher's old value could match it.
        EXPECT_GT(dragged, level + 0.1);
        ASSERT_TRUE(waitUntil([&] { return c.atSwitcher(after) && std::fabs(after - dragged) < 0.05; }))
            << after << " vs " << dragged;
        // More than before, not an exact number, since a drag may send at several points along its
        // way. The count from before the clicks still serves as the base, as the clicks added
        // none.
        EXPECT_GT(count(s, c.code), sent);
    }
};

TEST_P(FaderGrab, AClickOnTheHandleSendsNothingAndADragSendsWhereItMovedTo)
{
    const Case& k = GetParam();
    if (k.veltrix) {
        // Declared before the Control is made and destroyed after run() returns, so the pointers
        // inside the Control stay valid throughout.
        Veltrix m;
        ASSERT_TRUE(m.ok()) << m.session->error();
        run(m, k.second(m));
    } else {
        Classic m;
        ASSERT_TRUE(m.ok()) << m.session->error();
        run(m, k.classic(m));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFaderAndSlider, FaderGrab, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             // GoogleTest wants unique names without spaces or punctuation, so
                             // letters and digits alone are kept: "classic input fader" becomes
                             // "classicinputfader". Two cases whose descriptions differ just in
                             // punctuation would collide.
                             std::string n;
                             for (const char* p = i.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     n += *p;
                             return n;
                         });

} // namespace
