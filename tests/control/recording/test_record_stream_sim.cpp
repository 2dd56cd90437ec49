// The Record and Stream menus and the footer indicators against the simulated switcher (the real
// library loaded at run time): items and indicators follow the recorder's and streamer's states,
// also when the switcher changes them itself; the indicators flash in step with the monitors.
// Import and removal of the operator's service files with their popups. Offscreen platform.
#include "ColourPalette.h"
#include "FileDialog.h"
#include "FileDialogChoice.h"
#include "InitialState.h"
#include "OutsideTool.h"
#include "PopupAnswers.h"
#include "RecordingTestSupport.h"
#include "RecordStreamAnswers.h"
#include "RecordStreamIndicators.h"
#include "RecordStreamMenus.h"
#include "RecordStreamMonitors.h"
#include "SavedPicture.h"
#include "Settings.h"
#include "SimSession.h"
#include "StreamingSettings.h"
#include "StyledWidgets.h"
#include "TestFolder.h"
#include "TimerFlipFlop.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Drives the menus and footer indicators end to end: a simulated switcher sends state, the library
// passes it on, and the tests read the widgets back. Recording owns the connection and the
// simulated answers; OnSimulator resets the settings and the user's streaming folder around its
// tests. Reports arrive through the event loop, so checks that depend on them sit in waitUntil,
// while effects expected at once are checked directly. The status monitors, Settings and the
// streaming catalogue are singletons shared by all tests, so whatever a test binds or loads there
// has to be undone before the next one. The later tests work on real files, importing service
// lists and removing them again.
extern "C" const char* __tsan_default_suppressions() { return "race:libQt5Core.so\n"; }
// LeakSanitizer calls this by its fixed name for its suppressions; a leak with libfontconfig in
// its stack is then not reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

using testsupport::waitUntil;

namespace {

QApplication& app() { return recordingApp("ixor-recording-tests"); }

QString fixture(const char* name) { return QString(IXOR_TEST_DATA_DIR) + "/streaming/" + name; }

// Read from the palette and not from drawn pixels, so the colour checks need no repaint.
QColor textColour(QWidget* w) { return w->palette().color(QPalette::WindowText); }

// A recording model connected through the library, with the recorder and streamer answers.
struct Recording {
    // Leaves root null when the simulator does not start or the connection fails, with the reason
    // in error. A constructor cannot use ASSERT, so each test checks root first and prints error.
    explicit Recording(uint8_t model = 19)
    {
        topology = sim::Topology::T0(4);
        topology.model = model;
        sim = std::make_unique<sim::SimSwitcher>(topology);
        if (!sim->Start()) {
            error = sim->error();
            return;
        }
        // The answers hold on to the simulator and are made before the client connects, so they
        // are in place for its first command.
        answers = std::make_unique<sim::SimRecordStreamAnswers>(*sim, topology);
        root = testsupport::connectToSimulator(*sim, error);
        if (root)
            sim->SendAtoms(sim::BuildRecordStreamState(topology));
    }
    // The order matters. The monitors outlive this object, so they let go of the switcher before
    // its reference is released, and the answers go before the simulator they work on is stopped.
    // Doing this here also covers tests that an ASSERT leaves early.
    ~Recording()
    {
        StreamRTMPStatusMonitor::GetInstance()->setSwitcher(nullptr);
        RecordAVStatusMonitor::GetInstance()->setSwitcher(nullptr);
        if (root)
            root->Release();
        answers.reset();
        if (sim)
            sim->Stop();
    }
    sim::Topology topology;
    std::unique_ptr<sim::SimSwitcher> sim;
    std::unique_ptr<sim::SimRecordStreamAnswers> answers;
    // Holds a COM-style reference that the destructor gives back; tests pass the pointer on but do
    // not release it.
    IVynSwitcher* root = nullptr;
    std::string error;
};

class OnSimulator : public ::testing::Test {
protected:
    // The display settings are persistent and shared, so a test that ticked Display Status would
    // otherwise change where the next one starts. The application must exist before any widget is
    // made.
    void SetUp() override
    {
        app();
        Settings::getInstance()->setRecordDisplayStatus(false);
        Settings::getInstance()->setStreamDisplayStatus(false);
        QDir(QString::fromStdString(Streaming::getUserStreamingDir())).removeRecursively();
    }
    // Cleared after the test as well, so imported lists do not stay behind for other programs that
    // read the same folder.
    void TearDown() override { QDir(QString::fromStdString(Streaming::getUserStreamingDir())).removeRecursively(); }
};

// Goes round three ways: commands from the menu to the simulator, states from the simulator to the
// menu, and Display Status between menu and Settings. The recording is declared first and so
// destroyed last, after the menus bound to it.
TEST_F(OnSimulator, MenuItemsFollowTheRecorderAndTheStreamer)
{
    Recording r;
    ASSERT_NE(r.root, nullptr) << r.error;
    QMainWindow window;
    RecordMenu record(&window);
    StreamMenu stream(&window, &window);
    EXPECT_EQ(record.title(), "&Record");
    EXPECT_EQ(stream.title(), "&Stream");
    EXPECT_FALSE(record.startAction()->isEnabled());
    record.setSwitcher(r.root);
    stream.setSwitcher(r.root);
    // Checked without a wait: setSwitcher itself has to bring the items to the switcher's present
    // state, not the next report.
    EXPECT_TRUE(record.startAction()->isEnabled());
    EXPECT_FALSE(record.stopAction()->isEnabled());
    EXPECT_TRUE(record.isoRecordAllInputsAction()->isVisible());
    EXPECT_TRUE(stream.startAction()->isEnabled());
    EXPECT_FALSE(stream.stopAction()->isEnabled());

    // From the menu.
    record.startAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return record.stopAction()->isEnabled(); }));
    EXPECT_FALSE(record.startAction()->isEnabled());
    // The simulator's own flags show that the command got there and that the item did not merely
    // change itself.
    EXPECT_TRUE(r.answers->recorderFlags() & 0x0001);
    // While recording the switcher takes no ISO change: the item cannot be ticked.
    EXPECT_FALSE(record.isoRecordAllInputsAction()->isEnabled());
    record.isoRecordAllInputsAction()->trigger();
    EXPECT_FALSE(record.isoRecordAllInputsAction()->isChecked());
    record.stopAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return record.startAction()->isEnabled(); }));
    EXPECT_TRUE(record.isoRecordAllInputsAction()->isEnabled());
    IVynSwitcherStreamRTMP* streamer = nullptr;
    ASSERT_EQ(r.root->QueryInterface(IID_IVynSwitcherStreamRTMP, reinterpret_cast<LPVOID*>(&streamer)), S_OK);
    // Kept in a variable because a failing ASSERT returns at once; the interface is released first
    // so its reference is not lost.
    const bool target = setStreamTarget(streamer);
    streamer->Release();
    ASSERT_TRUE(target);
    stream.startAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return stream.stopAction()->isEnabled(); }));
    EXPECT_FALSE(stream.startAction()->isEnabled());
    stream.stopAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return stream.startAction()->isEnabled(); }));

    // From the switcher itself.
    struct RecordRow {
        // A state word as the switcher reports it, with the two items' expected enabled states.
        uint16_t flags;
        bool start, stop;
    };
    // Start and Stop are not simply opposites: 0x0000 and 0x0012 disable both. The last row,
    // 0x0002, leaves the recorder ready to start, which the ISO step further down needs because
    // that item is disabled while recording.
    for (const RecordRow& row : {RecordRow{0x0082, false, true}, RecordRow{0x0000, false, false},
                                 RecordRow{0x0012, false, false}, RecordRow{0x0003, false, true},
                                 RecordRow{0x0002, true, false}}) {
        SCOPED_TRACE(row.flags);
        r.answers->SetRecorderStatus(row.flags, 1000);
        // Both items are compared in one condition, since right after the report they may still
        // show the previous row.
        ASSERT_TRUE(waitUntil([&] {
            return record.startAction()->isEnabled() == row.start && record.stopAction()->isEnabled() == row.stop;
        }));
    }
    // Just 0x0001 counts as idle here; the other three enable Stop. It comes last so that the
    // streamer ends idle.
    for (uint16_t flags : {0x0002, 0x0004, 0x0020, 0x0001}) {
        r.answers->SetStreamStatus(flags);
        const bool idle = flags == 0x0001;
        ASSERT_TRUE(waitUntil([&] {
            return stream.startAction()->isEnabled() == idle && stream.stopAction()->isEnabled() == !idle;
        })) << flags;
    }

    // The check items act with their new state; the switcher's answer sets them.
    record.recordInAllCamerasAction()->trigger();
    // The atom counted by the simulator is the proof that the item sent its command.
    ASSERT_TRUE(waitUntil([&] { return r.sim->atomCount(sim::FourCC("CRMS")) > 0; }));
    record.isoRecordAllInputsAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return r.sim->atomCount(sim::FourCC("ISOi")) > 0; }));
    EXPECT_TRUE(waitUntil([&] { return record.isoRecordAllInputsAction()->isChecked(); }));
    record.displayStatusAction()->trigger();
    // The link runs both ways: triggering the item writes the setting, and writing the setting
    // below clears the item's tick.
    EXPECT_TRUE(Settings::getInstance()->getRecordDisplayStatus());
    Settings::getInstance()->setRecordDisplayStatus(false);
    EXPECT_FALSE(record.displayStatusAction()->isChecked());
    stream.displayStatusAction()->trigger();
    EXPECT_TRUE(Settings::getInstance()->getStreamDisplayStatus());

    // Without a switcher the items reach nothing.
    record.setSwitcher(nullptr);
    stream.setSwitcher(nullptr);
    stream.startAction()->trigger();
}

// Same topology, but model 14 in place of 19. Start is still enabled, so the missing ISO item
// comes from the model and not from a failed binding.
TEST_F(OnSimulator, IsoItemIsHiddenWithoutIsoRecording)
{
    Recording r(14);
    ASSERT_NE(r.root, nullptr) << r.error;
    QMainWindow window;
    RecordMenu record(&window);
    record.setSwitcher(r.root);
    EXPECT_FALSE(record.isoRecordAllInputsAction()->isVisible());
    EXPECT_TRUE(record.startAction()->isEnabled());
}

// Follows one footer through a recorder and a streamer session. The steps build on each other:
// each report starts from the state the previous one left, so moving one changes what the later
// waits can tell apart.
TEST_F(OnSimulator, IndicatorsShowStateDiskTimeBitrateAndCache)
{
    Recording r;
    ASSERT_NE(r.root, nullptr) << r.error;
    QWidget footer;
    auto* row = new QHBoxLayout(&footer);
    auto* streamIndicator = new StreamRTMPIndicator(&footer);
    auto* recordIndicator = new RecordAVIndicator(&footer);
    row->addWidget(streamIndicator);
    row->addWidget(recordIndicator);
    footer.setStyleSheet("background: #1a1a1a");
    footer.show();
    // The indicators take their flashing from these shared monitors, so the monitors need the same
    // switcher. The destructor of Recording unbinds them again.
    StreamRTMPStatusMonitor::GetInstance()->setSwitcher(r.root);
    RecordAVStatusMonitor::GetInstance()->setSwitcher(r.root);
    recordIndicator->setSwitcher(r.root);
    streamIndicator->setSwitcher(r.root);
    // Display Status is off: hidden; ticking it shows them at once.
    EXPECT_TRUE(recordIndicator->isHidden());
    EXPECT_TRUE(streamIndicator->isHidden());
    Settings::getInstance()->setRecordDisplayStatus(true);
    Settings::getInstance()->setStreamDisplayStatus(true);
    EXPECT_FALSE(recordIndicator->isHidden());
    EXPECT_FALSE(streamIndicator->isHidden());
    // The names compared below would match even if the picture were absent from the resources;
    // this shows that an image was really loaded.
    EXPECT_FALSE(recordIndicator->stateLabel()->pixmap()->isNull());

    EXPECT_EQ(recordIndicator->stateImageName(), ":/Sidebar_StreamRecord_status_rec_off.png");
    EXPECT_EQ(recordIndicator->diskImageName(), ":/Sidebar_StreamRecord_status_drives_1ready_2off.png");
    EXPECT_EQ(recordIndicator->timeLabel()->text(), "03:00"); // 10800 s
    EXPECT_EQ(recordIndicator->timeLabel()->toolTip(), "Hours:minutes of recording time left");
    EXPECT_EQ(streamIndicator->stateImageName(), ":/Sidebar_StreamRecord_status_on_air_off.png");
    EXPECT_EQ(streamIndicator->bitrateLabel()->text(), "0.0 Mb/s"); // the replay is the first report
    EXPECT_EQ(streamIndicator->cacheLabel()->text(), "OK");

    // Recording with 250 s left: red and steady.
    r.answers->SetRecorderStatus(0x0003, 250);
    // The time, the state and the disks come through reports of their own.
    ASSERT_TRUE(waitUntil([&] {
        // 250 s is 4 x 60 + 10, shown as 04:10. All three values are awaited together, because any
        // one of them may arrive first.
        return recordIndicator->timeLabel()->text() == "04:10"
               && recordIndicator->stateImageName() == ":/Sidebar_StreamRecord_status_rec_on.png"
               && recordIndicator->diskImageName() == ":/Sidebar_StreamRecord_status_drives_1on_2off.png";
    }));
    EXPECT_EQ(recordIndicator->timeLabel()->toolTip(), "Minutes:seconds of recording time left");
    EXPECT_EQ(recordIndicator->stateImageName(), ":/Sidebar_StreamRecord_status_rec_on.png");
    EXPECT_EQ(recordIndicator->diskImageName(), ":/Sidebar_StreamRecord_status_drives_1on_2off.png");
    EXPECT_EQ(textColour(recordIndicator->timeLabel()), ColourPalette::kProgramRed);
    RecordAVStatusMonitor* monitor = RecordAVStatusMonitor::GetInstance();
    // 250 s lies in the first warning band, 180 to 299 s, which colours the text but does not
    // start the flip-flop; flashing begins below 180 s.
    EXPECT_FALSE(monitor->durationFlipFlop()->isActive());

    // 100 s left: red and grey in step with the monitor.
    r.answers->SetRecorderStatus(0x0003, 100);
    // The monitor and the indicator each hear it through their own wrapper.
    ASSERT_TRUE(waitUntil(
        [&] { return monitor->durationFlipFlop()->isActive() && recordIndicator->timeLabel()->text() == "01:40"; }));
    monitor->durationFlipFlop()->stop(); // the test steps it from here
    // The value the next step will produce. If the state is false now, phase is true: the first
    // step turns the text grey and the second turns it red. Computing it makes the check
    // independent of how often the real timer fired before it was stopped.
    const bool phase = !monitor->durationFlipFlop()->state();
    monitor->durationFlipFlop()->onTimeout();
    EXPECT_EQ(textColour(recordIndicator->timeLabel()), phase ? ColourPalette::kBonesGrey : ColourPalette::kProgramRed);
    monitor->durationFlipFlop()->onTimeout();
    EXPECT_EQ(textColour(recordIndicator->timeLabel()), phase ? ColourPalette::kProgramRed : ColourPalette::kBonesGrey);

    // Dropping frames: the active disk's image alternates with the drive flash.
    r.answers->SetRecorderStatus(0x0023, 100);
    ASSERT_TRUE(waitUntil([&] { return monitor->driveFlipFlop()->isActive(); }));
    // With the timer stopped, nothing can flip the image between the two readings, so a difference
    // comes from the second step alone.
    monitor->driveFlipFlop()->stop();
    monitor->driveFlipFlop()->onTimeout();
    const QString first = recordIndicator->diskImageName();
    monitor->driveFlipFlop()->onTimeout();
    EXPECT_NE(recordIndicator->diskImageName(), first);
    EXPECT_TRUE(first.contains("drives_1on_2off"));

    // Stopping: grey at once; no disk: the no-disk image.
    r.answers->SetRecorderStatus(0x0002, 0);
    // Zero seconds left reads FULL and not 00:00.
    ASSERT_TRUE(waitUntil([&] { return recordIndicator->timeLabel()->text() == "FULL"; }));
    EXPECT_EQ(textColour(recordIndicator->timeLabel()), ColourPalette::kBonesGrey);
    r.answers->SetRecorderStatus(0x0000, 4294967295u);
    // The largest 32-bit value is not taken as a duration: it reads 00:00, where counting it as
    // seconds would give over a million hours.
    ASSERT_TRUE(waitUntil([&] { return recordIndicator->timeLabel()->text() == "00:00"; }));
    EXPECT_EQ(recordIndicator->diskImageName(), ":/Sidebar_StreamRecord_status_drives_nodisk.png");
    r.answers->SetRecorderStatus(0x0002, 5000);
    ASSERT_TRUE(waitUntil([&] {
        return recordIndicator->diskImageName() == ":/Sidebar_StreamRecord_status_drives_1ready_2off.png";
    }));

    // Stream: connecting flashes red and white with the monitor; statistics while streaming.
    StreamRTMPStatusMonitor* streamMonitor = StreamRTMPStatusMonitor::GetInstance();
    r.answers->SetStreamStatus(0x0002);
    // Waits for the image as well as the flip-flop, since the monitor and the indicator receive
    // the state separately and the steps below need both.
    ASSERT_TRUE(waitUntil([&] {
        return streamMonitor->flipFlop()->isActive() &&
               streamIndicator->stateImageName() != ":/Sidebar_StreamRecord_status_on_air_off.png";
    }));
    streamMonitor->flipFlop()->stop();
    // Two steps show both phases, in an order that depends on where the timer was stopped. Sorting
    // the names lets them be compared whatever came first.
    QStringList seen;
    for (int i = 0; i < 2; ++i) {
        streamMonitor->flipFlop()->onTimeout();
        seen << streamIndicator->stateImageName();
    }
    seen.sort();
    EXPECT_EQ(seen, (QStringList{":/Sidebar_StreamRecord_status_on_air_on.png",
                                 ":/Sidebar_StreamRecord_status_on_air_on_white.png"}));
    r.answers->SetStreamStatus(0x0004);
    ASSERT_TRUE(waitUntil(
        [&] { return streamIndicator->stateImageName() == ":/Sidebar_StreamRecord_status_on_air_on.png"; }));
    r.answers->ReportStatistics(4500000, 45);
    ASSERT_TRUE(waitUntil([&] { return streamIndicator->bitrateLabel()->text() == "4.5 Mb/s"; }));
    // 45 is a percentage: it lies between the 40 and 80 limits, hence orange. Bitrate and cache
    // are awaited one after the other, as they need not change together.
    ASSERT_TRUE(waitUntil([&] { return streamIndicator->cacheLabel()->text() == "45%"; }));
    EXPECT_EQ(textColour(streamIndicator->cacheLabel()), ColourPalette::kDawnOrange);
    r.answers->SetRecorderStatus(0x0003, 100);
    // Brings back a running recorder, so that the picture shows both indicators active.
    ASSERT_TRUE(waitUntil([&] { return recordIndicator->timeLabel()->text() == "01:40"; }));
    const testsupport::TestFolder shots;
    EXPECT_TRUE(testsupport::savedPicture(footer.grab().toImage(), shots.filePath("footer-indicators.png")));

    // The statistics go with the stream: idle again, both labels are empty.
    r.answers->SetStreamStatus(0x0001);
    ASSERT_TRUE(waitUntil(
        [&] { return streamIndicator->stateImageName() == ":/Sidebar_StreamRecord_status_on_air_off.png"; }));
    // Read without a further wait: by the time the off image shows, the old figures must be gone
    // as well.
    EXPECT_TRUE(streamIndicator->bitrateLabel()->text().isEmpty()) << streamIndicator->bitrateLabel()->text().toStdString();
    EXPECT_TRUE(streamIndicator->cacheLabel()->text().isEmpty()) << streamIndicator->cacheLabel()->text().toStdString();
    r.answers->SetStreamStatus(0x0004);
    r.answers->ReportStatistics(2000000, 0);
    // A new stream fills the labels again, so clearing them did not cut the indicator off from
    // later statistics.
    ASSERT_TRUE(waitUntil([&] { return streamIndicator->bitrateLabel()->text() == "2.0 Mb/s"; }));

    // Unticking Display Status hides them at once; unbinding hides them for good.
    Settings::getInstance()->setStreamDisplayStatus(false);
    // No wait here or below: the indicator has to react within the call that writes the setting.
    EXPECT_TRUE(streamIndicator->isHidden());
    Settings::getInstance()->setStreamDisplayStatus(true);
    EXPECT_FALSE(streamIndicator->isHidden());
    streamIndicator->setSwitcher(nullptr);
    recordIndicator->setSwitcher(nullptr);
    EXPECT_TRUE(streamIndicator->isHidden());
    Settings::getInstance()->setStreamDisplayStatus(true);
    EXPECT_TRUE(streamIndicator->isHidden());
}

// Checks the two static text functions alone. It does not use the fixture, so it creates the
// application itself and needs no simulator.
TEST(IndicatorTexts, BitrateAndCacheLevel)
{
    app();
    // One decimal is shown below 100000000 and none from there on. 99999999 is still below the
    // limit and rounds up, which gives 100.0 with its decimal.
    const std::pair<uint32_t, const char*> bitrates[] = {
        {4500000, "4.5 Mb/s"}, {99999999, "100.0 Mb/s"}, {100000000, "100 Mb/s"}, {120000000, "120 Mb/s"}, {0, "0.0 Mb/s"}};
    for (const auto& [b, text] : bitrates)
        EXPECT_EQ(StreamRTMPIndicator::bitrateText(b).toStdString(), text);
    struct Cache {
        double x;
        const char* text;
        QColor colour;
    };
    // Each limit is tested on both sides: orange starts at 0.4, red at 0.8 and FULL at 1.0. The
    // percentage is cut and not rounded, so 0.999 reads 99% and never 100%; values above 1.0 stay
    // FULL.
    for (const Cache& c : {Cache{0.0, "OK", ColourPalette::kBonesGrey}, Cache{0.39, "OK", ColourPalette::kBonesGrey},
                           Cache{0.4, "40%", ColourPalette::kDawnOrange}, Cache{0.79, "79%", ColourPalette::kDawnOrange},
                           Cache{0.8, "80%", ColourPalette::kCoralRed}, Cache{0.999, "99%", ColourPalette::kCoralRed},
                           Cache{1.0, "FULL", ColourPalette::kCoralRed}, Cache{1.5, "FULL", ColourPalette::kCoralRed}}) {
        // Filled in by cacheText, which returns the text and hands back the colour through the
        // pointer.
        QColor colour;
        EXPECT_EQ(StreamRTMPIndicator::cacheText(c.x, &colour).toStdString(), c.text) << c.x;
        EXPECT_EQ(colour, c.colour) << c.x;
    }
}

// ---- Import and removal of the operator's files --------------------------------------------

::testing::AssertionResult sameBytes(const QString& a, const QString& b)
{
    // cmp exits with 0 only when both files are equal byte for byte, so the copy is judged by a
    // tool outside the program.
    return outsidetool::ran(outsidetool::run("cmp", {a, b}));
}

// Calls importStreamingXML directly, without dialog or popup. Accepted lists must land in the user
// folder unchanged, and refused ones must leave both the folder and the catalogue as they were.
TEST_F(OnSimulator, ImportCopiesNumbersAndRejects)
{
    QMainWindow window;
    StreamMenu menu(&window, &window);
    Streaming::Settings& catalogue = Streaming::Settings::getInstance();
    // The catalogue is a singleton and may still hold services of an earlier test, which would
    // turn the first import into a merge.
    catalogue.clearServices();
    EXPECT_FALSE(menu.removeImportedAction()->isEnabled());
    const QString userDir = QString::fromStdString(Streaming::getUserStreamingDir());
    QTemporaryDir source;
    // The second name has two dots on purpose, to show where the number goes when the name is
    // taken.
    const QString services = source.filePath("services.xml"), dotted = source.filePath("a.b.xml");
    ASSERT_TRUE(QFile::copy(fixture("user-merge.xml"), services));
    ASSERT_TRUE(QFile::copy(fixture("Streaming.xml"), dotted));

    QSignalSpy imported(&menu, &StreamMenu::streamingServiceImported);
    ASSERT_TRUE(menu.importStreamingXML(source.path(), services));
    EXPECT_TRUE(sameBytes(services, userDir + "/services.xml"));
    ASSERT_EQ(imported.count(), 1);
    EXPECT_EQ(imported.at(0).at(0).toString(), "Twitchy");
    // Again: numbered copy, everything merges, nothing reported as added.
    ASSERT_TRUE(menu.importStreamingXML(source.path(), services));
    EXPECT_TRUE(sameBytes(services, userDir + "/services-1.xml"));
    EXPECT_EQ(imported.count(), 1);
    ASSERT_TRUE(menu.importStreamingXML(source.path(), dotted));
    ASSERT_TRUE(menu.importStreamingXML(source.path(), dotted));
    EXPECT_TRUE(sameBytes(dotted, userDir + "/a.b.xml"));
    // The number follows the part before the first dot, so the second copy of a.b.xml becomes
    // a-1.xml and loses the b.
    EXPECT_TRUE(sameBytes(dotted, userDir + "/a-1.xml"));

    // From the user folder itself: refused, nothing copied.
    const QStringList before = QDir(userDir).entryList(QDir::Files);
    EXPECT_FALSE(menu.importStreamingXML(userDir, userDir + "/services.xml"));
    EXPECT_EQ(QDir(userDir).entryList(QDir::Files), before);
    // A file the catalogue rejects is not kept.
    const QString bad = source.filePath("bad.xml");
    ASSERT_TRUE(QFile::copy(fixture("reject-no-servers.xml"), bad));
    EXPECT_FALSE(menu.importStreamingXML(source.path(), bad));
    EXPECT_FALSE(QFileInfo::exists(userDir + "/bad.xml"));
    EXPECT_EQ(QDir(userDir).entryList(QDir::Files), before);

    // A list of 83,000 services (16.6 MB, under the file bound) is refused at once with its
    // reason and not kept, so no later start reads it; the catalogue is as it was.
    const QString huge = source.filePath("huge.xml");
    {
        // The inner block closes the file, so everything is on disk before its size is taken and
        // the import reads it.
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<streaming>");
        for (int i = 0; i < 83000; ++i)
            f.write(QStringLiteral("<service><name>s%1</name><servers><server><name>S0</name><url>rtmp://x/l</url>"
                                   "</server></servers><profiles><profile><name>P</name><config><bitrate>1</bitrate>"
                                   "</config></profile></profiles></service>")
                        .arg(i)
                        .toUtf8());
        f.write("</streaming>");
    }
    // Makes sure that the size limit is not what refuses the list; the count of services has to be
    // the reason.
    ASSERT_LT(QFileInfo(huge).size(), qint64(Streaming::Settings::kMaxFileSize));
    const size_t servicesBefore = catalogue.permanentServices().size();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(menu.importStreamingXML(source.path(), huge));
    // A generous bound in wall-clock time: reading all 83,000 services before refusing them is
    // what it is meant to catch.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(menu.importError(), QStringLiteral("The list holds more than 1000 services."));
    EXPECT_EQ(QDir(userDir).entryList(QDir::Files), before);
    EXPECT_EQ(catalogue.permanentServices().size(), servicesBefore);

    // So is a list of one service whose server name is 10 MB.
    const QString longName = source.filePath("long.xml");
    {
        QFile f(longName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<streaming>\n<service><name>Long</name><servers><server><name>");
        f.write(QByteArray(10 << 20, 'n'));
        f.write("</name><url>rtmp://x/l</url></server></servers><profiles><profile><name>P</name><config>"
                "<bitrate>1</bitrate></config></profile></profiles></service></streaming>");
    }
    EXPECT_FALSE(menu.importStreamingXML(source.path(), longName));
    EXPECT_EQ(menu.importError(),
              QStringLiteral("Service 1 of the list has a server name longer than 4096 bytes (line 2)."));
    EXPECT_EQ(QDir(userDir).entryList(QDir::Files), before);
    EXPECT_EQ(catalogue.permanentServices().size(), servicesBefore);
    // Empties the shared catalogue so that Twitchy does not reach the next test.
    catalogue.clearServices();
}

// Takes the way of the operator: menu item, file dialog, then either silence or a popup. The three
// blocks run in order, as the last one picks a file that the first one imported.
TEST_F(OnSimulator, ImportFromTheDialogAndItsFailurePopup)
{
    QMainWindow window;
    window.show();
    StreamMenu menu(&window, &window);
    Streaming::Settings::getInstance().clearServices();
    QTemporaryDir source;
    const QString good = source.filePath("good.xml"), bad = source.filePath("bad.xml");
    ASSERT_TRUE(QFile::copy(fixture("user-merge.xml"), good));
    ASSERT_TRUE(QFile::copy(fixture("broken-truncated.xml"), bad));
    // Must be called before the menu item is triggered: the dialog blocks the caller in its own
    // event loop, so the choice has to come from a timer running inside it. The timer has no
    // parent and deletes itself after the dialog is accepted.
    auto chooseLater = [](const QString& path) {
        auto* t = new QTimer;
        t->setInterval(5);
        QObject::connect(t, &QTimer::timeout, [t, path] {
            // Tried again every 5 ms until a dialog is running and has taken the path; accepting
            // earlier could close it without the choice.
            if (FileDialog::running().isEmpty() ||
                !testsupport::chooseInFileDialog(FileDialog::running().last()->runningDialog(), path))
                return;
            QMetaObject::invokeMethod(FileDialog::running().last()->runningDialog(), "accept");
            t->deleteLater();
        });
        t->start();
    };
    {
        PopupAnswers popups;
        chooseLater(good);
        menu.loadSettingsAction()->trigger();
        EXPECT_TRUE(popups.titles.isEmpty());
        EXPECT_TRUE(menu.removeImportedAction()->isEnabled());
        // No dialog is left registered once the import is over.
        EXPECT_EQ(menu.openImportDialog(), nullptr);
    }
    {
        // A new object for each block, so the titles and descriptions hold only the popups of this
        // import.
        PopupAnswers popups;
        chooseLater(bad);
        menu.loadSettingsAction()->trigger();
        EXPECT_EQ(popups.titles, QStringList{"Loading streaming settings failed"});
        // The popup says why below its own words.
        ASSERT_EQ(popups.descriptions.size(), 1);
        EXPECT_TRUE(popups.descriptions.first().startsWith("Your settings file has failed to load."));
        EXPECT_TRUE(popups.descriptions.first().contains("The file is no well-formed XML: it breaks at line"))
            << popups.descriptions.first().toStdString();
    }
    {
        // From the user folder itself: the same popup.
        PopupAnswers popups;
        chooseLater(QString::fromStdString(Streaming::getUserStreamingDir()) + "/good.xml");
        menu.loadSettingsAction()->trigger();
        EXPECT_EQ(popups.titles, QStringList{"Loading streaming settings failed"});
    }
    Streaming::Settings::getInstance().clearServices();
}

// Sets up three sources, an application list, a list from a device and an imported one, and checks
// that removal takes away only the last.
TEST_F(OnSimulator, RemoveAllAsksEmptiesTheFolderAndKeepsDeviceServices)
{
    QTemporaryDir appSupport;
    // Set before getAppStreamingDir is asked, so the application's list is read from a temporary
    // folder and not from an installed one.
    setenv("IXOR_APP_SUPPORT_DIR", appSupport.path().toUtf8().constData(), 1);
    const QString appDir = QString::fromStdString(Streaming::getAppStreamingDir());
    ASSERT_TRUE(testsupport::madeFolder(appDir));
    ASSERT_TRUE(QFile::copy(fixture("Streaming.xml"), appDir + "/Streaming.xml"));
    Streaming::Settings& catalogue = Streaming::Settings::getInstance();
    catalogue.clearServices();
    // Imported under the device flag, the service lands among the dynamic services, apart from the
    // permanent ones that the removal rebuilds.
    ASSERT_TRUE(catalogue.importFromString(
        "<streaming><service><name>Device</name><servers><server><name>S</name><url>u</url></server></servers>"
        "<profiles><profile><name>P</name><config><bitrate>1</bitrate></config></profile></profiles></service>"
        "</streaming>",
        Streaming::Settings::kImportFerryLinkDevice));
    QMainWindow window;
    StreamMenu menu(&window, &window);
    QTemporaryDir source;
    ASSERT_TRUE(QFile::copy(fixture("user-merge.xml"), source.filePath("mine.xml")));
    ASSERT_TRUE(menu.importStreamingXML(source.path(), source.filePath("mine.xml")));
    const QString userDir = QString::fromStdString(Streaming::getUserStreamingDir());
    // Not a service list: it shows that the removal leaves other files in the folder alone.
    QFile other(userDir + "/notes.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    {
        // The answer given to the question is no, so the imported file must still be there
        // afterwards.
        PopupAnswers popups({false});
        menu.onUserRemoveAllImportedStreamingSettings();
        EXPECT_EQ(popups.titles, QStringList{"Remove imported settings?"});
        EXPECT_TRUE(QFileInfo::exists(userDir + "/mine.xml"));
    }
    {
        PopupAnswers popups({true});
        menu.onUserRemoveAllImportedStreamingSettings();
        EXPECT_EQ(popups.titles, QStringList{"Remove imported settings?"});
    }
    EXPECT_EQ(QDir(userDir).entryList(QDir::Files), QStringList{"notes.txt"});
    EXPECT_FALSE(menu.removeImportedAction()->isEnabled());
    std::vector<std::string> permanent;
    for (const auto& s : catalogue.permanentServices())
        permanent.push_back(s.name);
    // These come from the application's Streaming.xml, read again after the removal. The spaces
    // around Padded & Co belong to the name and must survive.
    EXPECT_EQ(permanent, (std::vector<std::string>{"Twitchy", "  Padded & Co ", "Shared"}));
    EXPECT_EQ(catalogue.findServiceByName("Twitchy").key, "app-key-1"); // the merge is gone
    ASSERT_EQ(catalogue.dynamicServices().size(), 1u);

    // With the folder missing it still clears and reloads.
    QDir(userDir).removeRecursively();
    {
        PopupAnswers popups({true});
        menu.onUserRemoveAllImportedStreamingSettings();
    }
    // Three again and not six: the catalogue is cleared before the list is reloaded.
    EXPECT_EQ(catalogue.permanentServices().size(), 3u);
    // Removing the imported settings keeps device services, so this one has to be taken out by
    // name.
    catalogue.removeDynamicServices({"Device"});
    catalogue.clearServices();
    unsetenv("IXOR_APP_SUPPORT_DIR");
}

} // namespace
