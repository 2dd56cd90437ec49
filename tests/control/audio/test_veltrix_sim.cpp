// The Veltrix level switch and the equaliser editor bound to the simulated switcher's Veltrix
// mixer (the real library loaded at run time): the switch's enable and disable reach the
// simulator and its level reports start and stop; a handle drag sends the band's gain and
// frequency, and the handle follows the echoed report.
#include "APIAudioVeltrix.h"
#include "AudioTestSupport.h"
#include "SimSession.h"
#include "UiMixerItemRenderUtil.h"
#include "VeltrixAudioPan.h"
#include "VeltrixDynamicsGraph.h"
#include "VeltrixEqualizerGraph.h"
#include "VeltrixEqualizerWidget.h"

#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

// Taking the code as an array of five characters makes the compiler refuse a literal that is not
// four letters long. The result covers all messages so far, so the tests compare it with a count
// taken earlier.
size_t count(sim::SimSwitcher& s, const char (&code)[5]) { return s.atoms(VynFourCC(code)).size(); }

// Each test gets a simulated switcher and session of its own, so messages and settings do not
// carry over from one test to the next.
class VeltrixSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::Topology t = sim::Topology::T0(4);
        t.veltrixAudio = true;
        t.audioInputs = 4;
        session = std::make_unique<testsupport::SimSession>(t);
        // If this fails, the test body is skipped but TearDown still runs, which is why TearDown
        // checks the mixer for null.
        ASSERT_TRUE(session->ok()) << session->error();
        ASSERT_EQ(session->root()->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, reinterpret_cast<LPVOID*>(&mixer)),
                  S_OK);
    }
    void TearDown() override
    {
        // The mixer came from this session's switcher, so its reference is given back before the
        // session is destroyed.
        if (mixer)
            mixer->Release();
        session.reset();
    }
    sim::SimSwitcher& sim() { return session->sim(); }

    std::unique_ptr<testsupport::SimSession> session;
    IVynSwitcherVeltrixAudioMixer* mixer = nullptr;
};

TEST_F(VeltrixSim, LevelSwitchStartsAndStopsTheReports)
{
    auto* s = VeltrixAudioVULevelNotifications::GetInstance();
    // The switch is a single shared object that outlives the test. A count left over from
    // elsewhere would keep the first AddRef below from sending anything.
    ASSERT_EQ(s->count(), 0);
    s->setInterface(mixer);
    APIVeltrixAudioMixer levels;
    levels.setInterface(mixer);
    int reports = 0;
    QObject::connect(&levels, &APIVeltrixAudioMixer::outputLevelNotification, [&] { ++reports; });

    const size_t before = count(sim(), "SFLN");
    // The switch counts its users: the step from 0 to 1 sends the enable message, and the second
    // call only raises the count.
    s->AddRef();
    s->AddRef();
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "SFLN") >= before + 1; }, 3000));
    ASSERT_TRUE(waitUntil([&] { return reports >= 3; }, 3000)) << "levels arrive while they are on";
    // Compared exactly, and only after three level reports have arrived, so a second enable
    // message would have had time to show up.
    EXPECT_EQ(count(sim(), "SFLN"), before + 1) << "the second view sends nothing";
    EXPECT_EQ(sim().atoms(VynFourCC("SFLN")).back().bytes.at(8), 1);

    s->Release();
    // A message that must not be sent cannot be waited for, so the test allows it some time and
    // then checks that the count is unchanged.
    testsupport::settle(50);
    EXPECT_EQ(count(sim(), "SFLN"), before + 1);
    s->Release();
    ASSERT_TRUE(waitUntil([&] { return count(sim(), "SFLN") >= before + 2; }, 3000));
    EXPECT_EQ(sim().atoms(VynFourCC("SFLN")).back().bytes.at(8), 0);
    testsupport::settle(100); // what was already on its way
    // Counted after the pause, so reports already under way when the levels were switched off are
    // not held against the switch.
    const int stopped = reports;
    testsupport::settle(150);
    EXPECT_EQ(reports, stopped) << "no levels after the last view closed";
    s->Release();
    testsupport::settle(50);
    EXPECT_EQ(count(sim(), "SFLN"), before + 2) << "a release beyond zero sends nothing";
    levels.setInterface(nullptr);
    // The shared switch must let go of the mixer here, because TearDown releases it and the switch
    // lives on.
    s->setInterface(nullptr);
}

TEST_F(VeltrixSim, EditorDragSendsAndTheHandleFollowsTheEcho)
{
    IVynSwitcherVeltrixAudioEqualizer* eq = nullptr;
    ASSERT_EQ(mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioEqualizer, reinterpret_cast<void**>(&eq)), S_OK);
    VeltrixEqualizerGraph graph;
    graph.setInterface(eq);
    APIVeltrixAudioEqualiser wrapper;
    wrapper.setInterface(eq);
    // The left margin of 44 comes back in expectedHandle below, which turns grid offsets into
    // widget coordinates.
    VeltrixEqualizerWidget widget(QMargins(44, 17, 50, 60), 10, 16, &graph);
    widget.resize(600, 300);
    widget.setInterface(&wrapper);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));

    // Works out the handle's place from the band's reported values, independently of the widget's
    // own state. If a value cannot be read it gives a point outside the widget, so the waits go
    // on.
    auto expectedHandle = [&](int band) {
        double gain = 0;
        unsigned frequency = 0;
        if (!widget.bandWrapper(band).getGain(gain) || !widget.bandWrapper(band).getFrequency(frequency))
            return QPoint(-1, -1);
        const int aw = widget.axisWidth();
        return QPoint(int(std::trunc(UiMixerItemRenderUtil::XOffFromHz(qBound(20u, frequency, 19000u), aw) + 44)),
                      widget.YOffFromGain(qBound(-20.0, gain, 20.0)));
    };
    // The band's values arrive as reports after binding; pressing earlier could miss the handle.
    ASSERT_TRUE(waitUntil([&] { return widget.handlePosition(0) == expectedHandle(0); }, 3000));
    const QPoint start = widget.handlePosition(0);
    const size_t before = count(sim(), "CMBP");

    const QRect g = widget.GetGridDRect();
    // A quarter of the way down the grid is about +10 dB on the scale of 40 dB, and the column is
    // just right of the middle, so both gain and frequency should change.
    const QPoint to(g.left() + g.width() / 2 + 7, g.top() + g.height() / 4);
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, start);
    ASSERT_EQ(widget.draggedBand(), 0);
    // A move event has no button of its own; the held left button is given in the button state,
    // which is what makes this move a drag.
    QMouseEvent move(QEvent::MouseMove, to, widget.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(widget.handlePosition(0), start) << "the handle waits for the report";

    // The gain and the frequency go out in messages of their own (a range change may come between).
    bool gainSent = false, frequencySent = false;
    // Each poll starts again from the first message after the press. Byte 8 is read as a set of
    // flags in which 16 marks a gain and 8 a frequency, and the two may come in separate messages.
    EXPECT_TRUE(waitUntil(
        [&] {
            const auto sent = sim().atoms(VynFourCC("CMBP"));
            gainSent = frequencySent = false;
            for (size_t i = before; i < sent.size(); ++i) {
                gainSent |= (sent[i].bytes.at(8) & 16) != 0;
                frequencySent |= (sent[i].bytes.at(8) & 8) != 0;
            }
            return gainSent && frequencySent;
        },
        3000));
    EXPECT_TRUE(gainSent);
    EXPECT_TRUE(frequencySent);
    const auto sent = sim().atoms(VynFourCC("CMBP"));
    for (size_t i = before; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].bytes.at(9), 0) << "band index";
    // The distance from the grid's middle row, upwards positive, scaled so that the full height is
    // 40 dB. The height is halved in whole pixels.
    const double wantGain = double((widget.gridHeight() - (to.y() - g.top())) - widget.gridHeight() / 2) * 40 /
                            widget.gridHeight();
    const unsigned wantFrequency =
        unsigned(std::trunc(UiMixerItemRenderUtil::HzFromXOff(to.x() - g.left(), widget.axisWidth())));
    // The gain and the frequency come back in reports of their own: both are awaited.
    unsigned frequency = 0;
    EXPECT_TRUE(waitUntil(
        [&] {
            // Four things must hold in the same poll: the gain to within 0.01 dB, the exact
            // frequency, both readings succeeding, and the handle standing where those values put
            // it.
            double gain = 0;
            return widget.bandWrapper(0).getGain(gain) && std::fabs(gain - wantGain) < 0.01 &&
                   widget.bandWrapper(0).getFrequency(frequency) && frequency == wantFrequency &&
                   widget.handlePosition(0) == expectedHandle(0);
        },
        3000));
    EXPECT_NE(widget.handlePosition(0), start);
    ASSERT_TRUE(widget.bandWrapper(0).getFrequency(frequency));
    EXPECT_EQ(frequency, wantFrequency);

    // All three users of the equaliser are unbound before the test gives up its own reference.
    widget.setInterface(nullptr);
    graph.setInterface(nullptr);
    wrapper.setInterface(nullptr);
    eq->Release();
}

TEST_F(VeltrixSim, GraphsFollowTheMasterOutEffects)
{
    IVynSwitcherVeltrixAudioEqualizer* eq = nullptr;
    ASSERT_EQ(mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioEqualizer, reinterpret_cast<void**>(&eq)), S_OK);
    VeltrixEqualizerGraph graph;
    QSignalSpy curve(&graph, &VeltrixEqualizerGraph::graphChanged);
    graph.setInterface(eq);
    int bound = 0;
    for (int i = 0; i < VeltrixEqualizerGraph::kBandCount; ++i)
        bound += graph.bandWrapper(i).isBound();
    EXPECT_EQ(bound, 4) << "the master output's bands";
    // Lets the reports caused by binding arrive first; otherwise they could mark bands again after
    // the path is built and upset the mask check below.
    ASSERT_TRUE(waitUntil([&] { return curve.count() >= 4; }, 3000));
    QVector<QPointF> points;
    // The curve is held inside the rectangle: for a height of 100, y stays between 0.5 and 98.5.
    graph.generatePath(points, QRect(0, 0, 300, 100), 2, 8);
    EXPECT_EQ(graph.recomputeCount(), 6);
    for (const QPointF& p : points)
        EXPECT_TRUE(p.y() >= 0.5 && p.y() <= 98.5);

    // A gain change on the switcher marks its band only, after the report.
    const int recomputes = graph.recomputeCount();
    ASSERT_TRUE(graph.bandWrapper(1).setGain(6));
    // An exact match, so no other band may be marked: band 1 alone gives the value 2. The next
    // path then recomputes one band and reuses the rest.
    ASSERT_TRUE(waitUntil([&] { return graph.dirtyMask() == (1u << 1); }, 3000));
    graph.generatePath(points, QRect(0, 0, 300, 100), 2, 8);
    EXPECT_EQ(graph.recomputeCount(), recomputes + 1);
    graph.setInterface(nullptr);
    eq->Release();

    IVynSwitcherVeltrixAudioDynamicsProcessor* dynamics = nullptr;
    ASSERT_EQ(mixer->GetMasterOutEffect(IID_IVynSwitcherVeltrixAudioDynamicsProcessor, reinterpret_cast<void**>(&dynamics)),
              S_OK);
    VeltrixDynamicsGraph dg;
    QSignalSpy changed(&dg, &VeltrixDynamicsGraph::graphChanged);
    dg.setInterface(dynamics);
    EXPECT_TRUE(dg.dynamicsWrapper().isBound());
    EXPECT_TRUE(dg.compressorWrapper().isBound());
    EXPECT_TRUE(dg.limiterWrapper().isBound());
    EXPECT_FALSE(dg.expanderWrapper().isBound()) << "the master output has no expander";
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }, 3000));
    const int before = changed.count();
    ASSERT_TRUE(dg.limiterWrapper().setEnabled(true));
    ASSERT_TRUE(waitUntil([&] { return changed.count() > before; }, 3000)) << "the echoed change redraws";
    bool on = false;
    // The call fills in the flag before the right side of the && reads it, so this needs both a
    // successful read and the limiter being on.
    EXPECT_TRUE(dg.limiterWrapper().getEnabled(on) && on);
    dg.setInterface(nullptr);
    dynamics->Release();
}

} // namespace
