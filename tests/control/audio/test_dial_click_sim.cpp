// Every dial and knob of both audio pages and of the dialogs they open (the Veltrix equaliser,
// dynamics and input dialogs), bound to the simulated switcher (the real library loaded at run
// time) and operated with real mouse events: a click, wherever on the knob it lands, turns
// nothing and sends nothing, also when it takes the keyboard from the knob's untouched entry; a
// drag turns the knob by the pointer's movement and sends. That nothing was sent is read from
// the simulator's record once a later message (a peak reset) has arrived behind it. A knob turned
// and brought back leaves the switcher what it held, and a hold ended by hiding or disabling the
// knob sends nothing more.
#include "AudioFrame.h"
#include "AudioFrameHolder.h"
#include "AudioMixerStrips.h"
#include "COMPtr.h"
#include "SimSession.h"
#include "VeltrixSim.h"
#include "VeltrixAudioDial.h"
#include "VeltrixAudioDynamicsControl.h"
#include "VeltrixAudioEqualiserControl.h"
#include "VeltrixAudioEqualiserDial.h"
#include "VeltrixAudioFrame.h"
#include "VeltrixAudioHeadphoneOutput.h"
#include "VeltrixAudioMixer.h"
#include "VeltrixMasterAudioMixer.h"
#include "VynSwitcherInterfaceIds.h"
#include "Wheels.h"

#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

using testsupport::waitUntil;

struct Page {
    const char* what;
    std::function<sim::Topology()> topology;
    const char* markCode; // the peak reset sent behind the clicks
    std::function<void(IVynSwitcher*)> mark;
    bool veltrix;
};
void PrintTo(const Page& p, std::ostream* os) { *os << p.what; }

void resetClassicPeaks(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherAudioMixer> mixer;
    if (root->QueryInterface(IID_IVynSwitcherAudioMixer, mixer.outVoid()) == S_OK && mixer)
        mixer->ResetAllLevelNotificationPeaks();
}

void resetVeltrixPeaks(IVynSwitcher* root)
{
    COMPtr<IVynSwitcherVeltrixAudioMixer> mixer;
    if (root->QueryInterface(IID_IVynSwitcherVeltrixAudioMixer, mixer.outVoid()) == S_OK && mixer)
        mixer->ResetAllPeakLevels();
}

sim::Topology classicPage(bool headphones)
{
    sim::Topology t = sim::Topology::ClassicAudioPage();
    // The master strip shows the monitor dial or, without a monitor output, the headphone dial.
    t.audioMonitorOut = !headphones;
    t.audioHeadphoneOut = headphones;
    return t;
}

const Page kPages[] = {
    {"classicWithMonitor", [] { return classicPage(false); }, "RAMP", resetClassicPeaks, false},
    {"classicWithHeadphones", [] { return classicPage(true); }, "RAMP", resetClassicPeaks, false},
    // The analog input's second source has stereo simulation.
    {"Veltrix", [] { return testsupport::veltrixTopology(); }, "RFLP", resetVeltrixPeaks, true},
};

// The entry beside a knob that has one.
QLineEdit* entryOf(SwitcherDial* dial)
{
    for (QWidget* w = dial; w && !w->isWindow(); w = w->parentWidget()) {
        if (auto* item = qobject_cast<VeltrixAudioDialItem*>(w))
            return item->valueBox();
        if (auto* band = qobject_cast<VeltrixAudioEqualiserDial*>(w))
            return band->entry();
    }
    return nullptr;
}

// The class of the control a knob belongs to, for the messages.
std::string ownerOf(const SwitcherDial* dial)
{
    std::string out;
    for (const QWidget* w = dial->parentWidget(); w && out.size() < 100; w = w->parentWidget()) {
        out += w->metaObject()->className();
        if (w->isWindow())
            break;
        out += " < ";
    }
    return out;
}

class DialClick : public ::testing::TestWithParam<Page> {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale::c());
        session = std::make_unique<testsupport::SimSession>(GetParam().topology());
        ASSERT_TRUE(session->ok()) << session->error();
        window = std::make_unique<QMainWindow>();
        auto* central = new QWidget;
        window->setCentralWidget(central);
        window->resize(1800, 900);
        holder = new AudioFrameHolder(central);
        holder->resize(1800, 880);
        window->show();
        holder->setSwitcher(session->root());
    }
    void TearDown() override
    {
        if (holder)
            holder->setSwitcher(nullptr);
        window.reset();
        session.reset();
    }
    sim::SimSwitcher& sim() { return session->sim(); }

    // Sends the peak reset and waits until it has arrived: the switcher's record up to it is
    // complete. Returns the record's length after it.
    size_t markAndWait()
    {
        const uint32_t code = sim::CodeFromText(GetParam().markCode);
        const size_t marks = sim().atoms(code).size();
        GetParam().mark(session->root());
        EXPECT_TRUE(waitUntil([&] { return sim().atoms(code).size() == marks + 1; }));
        return sim().atoms().size();
    }
    // The codes of what the program sent after `from`, the marks left out.
    std::vector<std::string> sentSince(size_t from)
    {
        std::vector<std::string> out;
        const std::vector<sim::RecordedAtom> all = sim().atoms();
        for (size_t i = from; i < all.size(); ++i)
            if (sim::CodeText(all[i].code) != GetParam().markCode)
                out.push_back(sim::CodeText(all[i].code));
        return out;
    }

    // The classic monitor dial is enabled while the monitor is on.
    void switchClassicMonitorOn()
    {
        auto* page = qobject_cast<AudioFrame*>(holder->page());
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return page->masterStrip() && page->masterStrip()->isEnabled(); }));
        MasterAudioMixer* master = page->masterStrip();
        if (!master->monitorFader()->isVisible())
            return;
        COMPtr<IVynSwitcherAudioMixer> mixer;
        ASSERT_EQ(session->root()->QueryInterface(IID_IVynSwitcherAudioMixer, mixer.outVoid()), S_OK);
        COMPtr<IVynSwitcherAudioMonitorOutputIterator> it;
        ASSERT_EQ(mixer->CreateIterator(IID_IVynSwitcherAudioMonitorOutputIterator, it.outVoid()), S_OK);
        IVynSwitcherAudioMonitorOutput* raw = nullptr;
        ASSERT_EQ(it->Next(&raw), S_OK);
        const auto monitor = COMPtr<IVynSwitcherAudioMonitorOutput>::adopt(raw);
        ASSERT_EQ(monitor->SetMonitorEnable(true), S_OK); // as the switcher's own panel would
        ASSERT_TRUE(waitUntil([&] { return master->onButton()->isEnabled(); }));
        if (!master->onButton()->isChecked())
            QTest::mouseClick(master->onButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return master->monitorFader()->isEnabled(); }));
    }

    // Opens the dialogs of the Veltrix strips: those of the analog rows, the equaliser and dynamics
    // dialogs of one strip with an analog row, one without, and the master's.
    void openVeltrixDialogs()
    {
        auto* page = qobject_cast<VeltrixAudioFrame*>(holder->page());
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return page->masterStrip() && !page->groups().isEmpty(); }));
        page->masterStrip()->headphonePanel()->setGainWidget(VeltrixAudioHeadphoneOutput::Dial);
        std::vector<VeltrixAudioMixer*> strips{page->masterStrip()};
        bool plain = false, analog = false;
        for (VeltrixAudioInput* g : page->groups())
            for (VeltrixInputAudioMixer* s : g->strips()) {
                if (s->analogControls())
                    QTest::mouseClick(s->analogControls(), Qt::LeftButton);
                if (s->analogControls() && !analog) {
                    analog = true;
                    strips.push_back(s);
                } else if (!s->analogControls() && !plain) {
                    plain = true;
                    strips.push_back(s);
                }
            }
        ASSERT_TRUE(analog && plain);
        for (VeltrixAudioMixer* s : strips) {
            ASSERT_TRUE(waitUntil([&] { return s->isEnabled(); })) << s->name().toStdString();
            QTest::mouseClick(s->equaliserButton(), Qt::LeftButton);
            QTest::mouseClick(s->dynamicsButton(), Qt::LeftButton);
        }
    }

    // Every knob on show and enabled, on the page and in the dialogs it opened.
    std::vector<SwitcherDial*> shownDials()
    {
        std::vector<SwitcherDial*> out;
        for (SwitcherDial* d : window->findChildren<SwitcherDial*>())
            if (d->isVisible() && d->isEnabled())
                out.push_back(d);
        return out;
    }

    std::unique_ptr<testsupport::SimSession> session;
    std::unique_ptr<QMainWindow> window;
    AudioFrameHolder* holder = nullptr;
};

TEST_P(DialClick, AClickTurnsAndSendsNothingAndADragSendsWhatItTurnedTo)
{
    ASSERT_TRUE(waitUntil([&] { return holder->page() != nullptr; }));
    if (GetParam().veltrix)
        openVeltrixDialogs();
    else
        switchClassicMonitorOn();
    if (HasFatalFailure())
        return;
    // Every knob's window is on show; what the opening sent has arrived once the first mark has.
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<SwitcherDial*> dials = shownDials();
        return !dials.empty() &&
               std::all_of(dials.begin(), dials.end(), [](SwitcherDial* d) { return d->window()->isVisible(); });
    }));
    size_t from = markAndWait();

    std::set<std::string> owners;
    for (SwitcherDial* dial : shownDials()) {
        const std::string owner = ownerOf(dial);
        SCOPED_TRACE(owner);
        owners.insert(owner);
        QWidget* window = dial->window();
        QApplication::setActiveWindow(window); // the keyboard goes to the window clicked in
        ASSERT_TRUE(window->isActiveWindow());
        const int value = dial->value();

        // The knob's own entry has the keyboard, untouched, as after a look at it; then clicks at
        // the knob's centre and near its edge.
        if (QLineEdit* entry = entryOf(dial)) {
            entry->setFocus();
            ASSERT_TRUE(entry->hasFocus());
        }
        for (QPoint at : {dial->rect().center(), QPoint(4, dial->height() / 2)}) {
            QTest::mousePress(dial, Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_TRUE(dial->isSliderDown());
            QTest::mouseRelease(dial, Qt::LeftButton, Qt::NoModifier, at);
            EXPECT_FALSE(dial->isSliderDown());
        }
        EXPECT_EQ(dial->value(), value) << "clicked";
        const size_t after = markAndWait();
        EXPECT_EQ(sentSince(from), std::vector<std::string>()) << "a click sends nothing";

        // A drag from off the centre turns the knob by the pointer's movement alone, and sends.
        const bool horizontal = dial->orientation() == Qt::Horizontal;
        const int pixels = value + 12 <= dial->maximum() ? 12 : -12;
        const QPoint grip(dial->width() / 2 - 5, dial->height() / 2 + 5);
        const QPoint to = grip + (horizontal ? QPoint(pixels, 0) : QPoint(0, pixels));
        QTest::mousePress(dial, Qt::LeftButton, Qt::NoModifier, grip);
        QMouseEvent move(QEvent::MouseMove, to, dial->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dial, &move);
        EXPECT_EQ(dial->value(), value + pixels) << "turned by the drag alone";
        QTest::mouseRelease(dial, Qt::LeftButton, Qt::NoModifier, to);
        from = markAndWait();
        EXPECT_FALSE(sentSince(after).empty()) << "a drag sends";
    }
    // Each kind of knob was met.
    std::vector<const char*> kinds{"AudioBalance", "AudioMonitorFader"};
    if (GetParam().what == std::string("classicWithHeadphones"))
        kinds = {"AudioBalance", "AudioHeadphoneOutput"};
    if (GetParam().veltrix)
        kinds = {"VeltrixAudioInputGain",
                 "VeltrixAudioPan",
                 "VeltrixAudioHeadphoneOutput",
                 "VeltrixAudioEqualiserDial",
                 "VeltrixAudioEqualiserFrequencyDial",
                 "VeltrixAudioDynamicsDial",
                 "VeltrixAudioInputDelay",
                 "VeltrixAudioInputStereo"};
    for (const char* kind : kinds)
        EXPECT_TRUE(std::any_of(owners.begin(), owners.end(), [&](const std::string& o) {
            return o.find(kind) != std::string::npos;
        })) << kind;
}

// A knob pressed, turned 1 px and brought back to where it was pressed leaves the switcher holding
// what it held: it sends the value held at the press or nothing, never the position's rounded
// neighbour, and its entry shows the value again.
TEST_P(DialClick, AKnobTurnedAndBroughtBackLeavesTheSwitcherItsValue)
{
    ASSERT_TRUE(waitUntil([&] { return holder->page() != nullptr; }));
    if (GetParam().veltrix)
        openVeltrixDialogs();
    else
        switchClassicMonitorOn();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<SwitcherDial*> dials = shownDials();
        return !dials.empty() &&
               std::all_of(dials.begin(), dials.end(), [](SwitcherDial* d) { return d->window()->isVisible(); });
    }));
    markAndWait();
    markAndWait();
    // The switcher's answers are applied behind its record: what it holds is read once it stops
    // changing, and compared until it is what it held before, within the deadline.
    std::vector<sim::Bytes> held = sim().switcherState().Dump();
    ASSERT_TRUE(waitUntil([&] {
        std::vector<sim::Bytes> now = sim().switcherState().Dump();
        std::swap(now, held);
        return now == held;
    }));
    auto changedFromHeld = [&] {
        std::string changed;
        const std::vector<sim::Bytes> now = sim().switcherState().Dump();
        for (size_t i = 0; i < now.size() && i < held.size(); ++i)
            if (now[i] != held[i])
                changed += std::string(now[i].begin() + 4, now[i].begin() + 8) + " ";
        return now.size() == held.size() ? changed : std::string("the list of values");
    };
    for (SwitcherDial* dial : shownDials()) {
        SCOPED_TRACE(ownerOf(dial));
        QApplication::setActiveWindow(dial->window());
        QLineEdit* entry = entryOf(dial);
        const QString shown = entry ? entry->text() : QString();
        const int value = dial->value();
        const bool horizontal = dial->orientation() == Qt::Horizontal;
        const int step = value + 1 <= dial->maximum() ? 1 : -1;
        const QPoint grip(dial->width() / 2 - 5, dial->height() / 2 + 5);
        const QPoint to = grip + (horizontal ? QPoint(step, 0) : QPoint(0, step));
        QTest::mousePress(dial, Qt::LeftButton, Qt::NoModifier, grip);
        for (QPoint at : {to, grip}) {
            QMouseEvent move(QEvent::MouseMove, at, dial->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(dial, &move);
        }
        EXPECT_EQ(dial->value(), value);
        QTest::mouseRelease(dial, Qt::LeftButton, Qt::NoModifier, grip);
        markAndWait();
        if (!waitUntil([&] { return changedFromHeld().empty(); })) {
            ADD_FAILURE() << "the switcher holds another " << changedFromHeld();
            held = sim().switcherState().Dump(); // the next knobs are read from here
        }
        if (entry)
            EXPECT_TRUE(waitUntil([&] { return entry->text() == shown; }))
                << entry->text().toStdString() << " in place of " << shown.toStdString();
    }
}

// A knob held while it is hidden (its dialog or page goes) or disabled (the switcher goes) is let
// go: the rest of the drag turns nothing and sends nothing, and its release sends nothing.
TEST_P(DialClick, AHeldKnobHiddenOrDisabledSendsNothingMore)
{
    ASSERT_TRUE(waitUntil([&] { return holder->page() != nullptr; }));
    if (GetParam().veltrix)
        openVeltrixDialogs();
    else
        switchClassicMonitorOn();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(waitUntil([&] { return !shownDials().empty(); }));
    markAndWait();
    const struct {
        const char* what;
        std::function<void(SwitcherDial*)> end, restore;
    } ends[] = {
        {"hidden", [](SwitcherDial* d) { d->hide(); }, [](SwitcherDial* d) { d->show(); }},
        {"disabled", [](SwitcherDial* d) { d->setEnabled(false); }, [](SwitcherDial* d) { d->setEnabled(true); }}};
    for (SwitcherDial* dial : shownDials()) {
        SCOPED_TRACE(ownerOf(dial));
        for (const auto& e : ends) {
            SCOPED_TRACE(e.what);
            const bool horizontal = dial->orientation() == Qt::Horizontal;
            const int step = dial->value() + 24 <= dial->maximum() ? 12 : -12;
            const QPoint grip(dial->width() / 2 - 5, dial->height() / 2 + 5);
            auto moveTo = [&](int by) {
                const QPoint at = grip + (horizontal ? QPoint(by, 0) : QPoint(0, by));
                QMouseEvent move(QEvent::MouseMove, at, dial->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                                 Qt::NoModifier);
                QApplication::sendEvent(dial, &move);
            };
            QTest::mousePress(dial, Qt::LeftButton, Qt::NoModifier, grip);
            moveTo(step);
            e.end(dial);
            EXPECT_FALSE(dial->isSliderDown());
            const size_t after = markAndWait();
            const int left = dial->value();
            e.restore(dial);
            moveTo(2 * step);
            EXPECT_EQ(dial->value(), left) << "turned after the hold ended";
            QTest::mouseRelease(dial, Qt::LeftButton, Qt::NoModifier, grip);
            markAndWait();
            EXPECT_EQ(sentSince(after), std::vector<std::string>()) << "sent after the hold ended";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothMixers, DialClick, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<Page>& i) { return std::string(i.param.what); });

} // namespace
