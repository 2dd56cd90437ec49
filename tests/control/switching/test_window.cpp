// The control program's own start-up and main window, in this process, connected to the simulated
// switcher: a click on a preview and then on a programme button changes the switcher's inputs and
// the buttons light from its reports; a preview choice and CUT swap them on the switcher. On the
// offscreen platform, and under an Xvfb server of its own, where one screenshot of the window is
// saved in the case's folder.
#include "AllAnswers.h"
#include "BusSelectionView.h"
#include "ControlMain.h"
#include "FakeDNSSD.h"
#include "InitialState.h"
#include "SavedPicture.h"
#include "SimSwitcher.h"
#include "SwitcherControlView.h"
#include "SwitcherWindow.h"
#include "TransitionControlView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "OwnProcess.h"
#include "ProgramHome.h"
#include "TestFolder.h"
#include "Waits.h"
#include "XvfbServer.h"

#include <cstdlib>
#include <functional>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The program's window may take a while to build and connect on a loaded machine.
bool waitUntil(const std::function<bool()>& done, int ms = 15000)
{
    return testsupport::waitUntil(done, ms);
}

sim::Topology switcher()
{
    sim::Topology t = sim::Topology::T0(0);
    t.blockState = true;
    auto add = [&](uint16_t id, const std::string& name, uint8_t port) {
        sim::SimInput in;
        in.id = id;
        in.longName = name + " long";
        in.shortName = name;
        in.portType = port;
        t.inputs.push_back(in);
    };
    add(0, "BLK", 1);
    for (int i = 1; i <= 6; ++i)
        add(uint16_t(i), "CAM" + std::to_string(i), sim::kPortExternal);
    return t;
}

SwitcherControlButton* withCaption(const InputBusWidget* row, const QString& caption)
{
    for (SwitcherControlButton* b : row->visibleButtons())
        if (b->text() == caption)
            return b;
    return nullptr;
}

int lastSelection(sim::SimSwitcher& s, const char (&code)[5])
{
    int last = -1;
    for (const sim::RecordedAtom& a : s.atoms(VynFourCC(code)))
        if (a.bytes.size() >= 12 && a.bytes[8] == 0)
            last = (a.bytes[10] << 8) | a.bytes[11];
    return last;
}

// Runs the program with its settings in a fresh folder and drives its window once it is built.
void runProgram(const QString& screenshot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    const sim::Topology t = switcher();
    sim::SimSwitcher sim(t);
    sim::InstallRootAnswers(sim);
    sim::SimAllAnswers answers(sim, t);
    ASSERT_TRUE(sim.Start()) << sim.error();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(sim.port());
    testsupport::prepareProgramHome(root, address, IXOR_API_MODULE);
    FakeDNSSD::install();

    bool driven = false;
    setControlPassHook([&](SwitcherApplication&, SwitcherWindow& window, int) {
        QTimer::singleShot(0, &window, [&] {
            driven = true;
            auto closeWindow = [&] {
                QTimer::singleShot(0, &window, [&] {
                    window.close();
                    QCoreApplication::exit(0);
                });
            };
            auto* page = window.findChild<SwitcherControlView*>();
            if (!page) {
                ADD_FAILURE() << "no switching page";
                return closeWindow();
            }
            if (!waitUntil([&] { return window.isConnected() && !page->blocks().isEmpty(); })) {
                ADD_FAILURE() << "not connected";
                return closeWindow();
            }
            BusSelectionView* bus = page->blocks().first()->busSelectionView();
            EXPECT_TRUE(waitUntil([&] { return bus->lowerRow() && withCaption(bus->lowerRow(), "CAM2"); }));
            SwitcherControlButton* preview = bus->lowerRow() ? withCaption(bus->lowerRow(), "CAM2") : nullptr;
            SwitcherControlButton* program = bus->upperRow() ? withCaption(bus->upperRow(), "CAM3") : nullptr;
            if (!preview || !program) {
                ADD_FAILURE() << "no CAM2 / CAM3 buttons";
                return closeWindow();
            }
            EXPECT_TRUE(preview->isVisible());
            QTest::mouseClick(preview, Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return preview->requestedColour() == SwitcherControlButton::Green; }));
            EXPECT_EQ(lastSelection(sim, "CPvI"), 2);
            QTest::mouseClick(program, Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return program->requestedColour() == SwitcherControlButton::Red; }));
            EXPECT_EQ(lastSelection(sim, "CPgI"), 3);
            EXPECT_EQ(withCaption(bus->upperRow(), "CAM2")->requestedColour(), SwitcherControlButton::Clear);
            EXPECT_EQ(withCaption(bus->lowerRow(), "CAM3")->requestedColour(), SwitcherControlButton::Clear);

            // A preview choice and CUT: the switcher swaps its programme and preview inputs and
            // both rows light from its reports.
            SwitcherControlButton* cam4 = withCaption(bus->lowerRow(), "CAM4");
            SwitcherControlButton* cut = page->blocks().first()->transitionControl()->cutButton();
            if (!cam4 || !cut) {
                ADD_FAILURE() << "no CAM4 or CUT button";
                return closeWindow();
            }
            QTest::mouseClick(cam4, Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return cam4->requestedColour() == SwitcherControlButton::Green; }));
            QTest::mouseClick(cut, Qt::LeftButton);
            EXPECT_TRUE(waitUntil([&] { return !sim.atoms(VynFourCC("DCut")).empty(); }));
            EXPECT_TRUE(waitUntil([&] {
                return withCaption(bus->upperRow(), "CAM4")->requestedColour() == SwitcherControlButton::Red &&
                       withCaption(bus->lowerRow(), "CAM3")->requestedColour() == SwitcherControlButton::Green;
            }));
            EXPECT_EQ(withCaption(bus->upperRow(), "CAM3")->requestedColour(), SwitcherControlButton::Clear);
            EXPECT_EQ(cam4->requestedColour(), SwitcherControlButton::Clear);
            if (!screenshot.isEmpty()) {
                QApplication::processEvents();
                EXPECT_TRUE(testsupport::savedPicture(window.grab().toImage(), screenshot));
            }
            closeWindow();
        });
    });

    QByteArray arg0("ixor-control"), arg1("--address"), arg2 = address.toLocal8Bit();
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    const int result = main_internal(3, argv);
    setControlPassHook(nullptr);
    EXPECT_TRUE(driven);
    EXPECT_EQ(result, 0);
    sim.Stop();
}

// The program's main keeps its settings store, transfer queue and library binding for the life of
// the process, as a real program run does: each run gets a process of its own, so the cases also
// pass run together.
using testsupport::inItsOwnProcess;

TEST(ControlWindow, PreviewAndProgrammeClicksSwitchTheSimulatedSwitcherOffscreen)
{
    inItsOwnProcess([] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        runProgram(QString());
    });
}

TEST(ControlWindow, PreviewAndProgrammeClicksSwitchTheSimulatedSwitcherUnderXvfb)
{
    const testsupport::TestFolder folder;
    const QString shot = folder.filePath(QStringLiteral("switching_window.png"));
    inItsOwnProcess([&] {
        testsupport::XvfbServer xvfb;
        if (!xvfb.startAsDisplay()) {
            ADD_FAILURE() << xvfb.why();
            return;
        }
        runProgram(shot);
    });
    EXPECT_TRUE(QFile::exists(shot));
}

} // namespace
