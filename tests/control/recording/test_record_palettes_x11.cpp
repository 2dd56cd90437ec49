// The Live Stream, Record Stream and Capture Still palettes on a real X server (a private Xvfb):
// side by side, bound to the simulated switcher while it streams to a catalogue platform and
// records with little time left; the screen is captured with ImageMagick's import and kept beside
// the test as record-palettes-x11.png, and identify reads it back.
#include "APIMetaTypes.h"
#include "COMPtr.h"
#include "InitialState.h"
#include "RecordStreamAnswers.h"
#include "RecordStreamMonitors.h"
#include "SidebarButtons.h"
#include "SidebarWidgetRecordAV.h"
#include "SidebarWidgetStillCapture.h"
#include "SidebarWidgetStreamRTMP.h"
#include "SimSession.h"
#include "TestFolder.h"
#include "StreamingSettings.h"
#include "VynSwitcherCodes.h"
#include "VynSwitcherInterfaceIds.h"
#include "VynSwitcherMediaAPI.h"
#include "XvfbTestMain.h"

#include <QDir>
#include <QHBoxLayout>

// LeakSanitizer looks this hook up by its C name, hence the extern "C". Each "leak:" entry drops
// reports whose stack passes through that library, so allocations kept by fontconfig, X11 or xcb
// do not fail the run.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libX11.so\nleak:libxcb.so\n"; }

namespace {

// Shared with main through globals because a TEST body takes no arguments. Any text here fails the
// test with that text as the reason, so a missing screen is never passed over silently.
std::string g_noScreen;
testsupport::XvfbServer g_xvfb;

TEST(PalettesOnX11, ScreenshotOfTheThreePalettesWhileStreamingAndRecording)
{
    ASSERT_TRUE(g_noScreen.empty()) << "no private X screen: " << g_noScreen;
    Streaming::Settings& catalogue = Streaming::Settings::getInstance();
    std::function<void()> none;
    // The catalogue is a process-wide singleton. The same variable is handed back in the last line
    // of the test, after the services are cleared, so neither the import nor the clearing runs
    // under the usual callback.
    catalogue.swapChangeCallback(none);
    ASSERT_TRUE(catalogue.importFromFile(std::string(IXOR_TEST_DATA_DIR) + "/streaming/palette.xml",
                                         Streaming::Settings::kImportApplicationFile));
    sim::Topology t = sim::Topology::T0(4);
    t.model = 19;
    t.stillCapture = true;
    sim::SimSwitcher s(t);
    sim::InstallRootAnswers(s);
    ASSERT_TRUE(s.Start()) << s.error();
    sim::SimRecordStreamAnswers answers(s, t);
    std::string error;
    IVynSwitcher* root = testsupport::connectToSimulator(s, error);
    ASSERT_NE(root, nullptr) << error;
    s.SendAtoms(sim::BuildRecordStreamState(t));
    COMPtr<IVynSwitcherStreamRTMP> stream;
    COMPtr<IVynSwitcherRecordAV> recorder;
    COMPtr<IVynSwitcherMediaPool> pool;
    ASSERT_TRUE(stream.queryFrom(root, IID_IVynSwitcherStreamRTMP));
    ASSERT_TRUE(recorder.queryFrom(root, IID_IVynSwitcherRecordAV));
    ASSERT_TRUE(pool.queryFrom(root, IID_IVynSwitcherMediaPool));
    IVynSwitcherStills* stillsOut = nullptr;
    ASSERT_EQ(pool->GetStills(&stillsOut), S_OK);
    // GetStills returns a reference the caller owns; adopt takes it over without adding another,
    // so the single reset at the end balances it.
    auto stills = COMPtr<IVynSwitcherStills>::adopt(stillsOut);
    COMPtr<IVynSwitcherStillCapture> capture;
    ASSERT_TRUE(capture.queryFrom(stills.get(), IID_IVynSwitcherStillCapture));
    // Polled rather than asserted once, as the call may not succeed until the state sent above has
    // reached the client.
    ASSERT_TRUE(testsupport::waitUntil([&] { return stream->SetLowLatency(false) == S_OK; }));
    sim::SimRecordDisk disk;
    disk.id = 1;
    disk.volume = "Disk 1";
    // 250 s is 4 * 60 + 10, which is the "04:10" the time label must show below.
    disk.secondsAvailable = 250;
    disk.status = 0x0004;
    answers.AddDisk(disk);
    {
        // The palettes are children of this window, so leaving the block destroys them while the
        // interfaces they were given are still held.
        QWidget window;
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, QColor(31, 31, 31));
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        auto* row = new QHBoxLayout(&window);
        StreamRTMPStatusMonitor::GetInstance()->setSwitcher(root);
        RecordAVStatusMonitor::GetInstance()->setSwitcher(root);
        auto* live = new SidebarWidgetStreamRTMP(root, stream.get(), nullptr, &window);
        auto* record = new SidebarWidgetRecordAV(root, recorder.get(), &window);
        auto* still = new SidebarWidgetStillCapture(capture.get(), &window);
        row->addWidget(live, 0, Qt::AlignTop);
        row->addWidget(record, 0, Qt::AlignTop);
        row->addWidget(still, 0, Qt::AlignTop);
        window.setGeometry(0, 0, 980, 480);
        window.show();
        // Both actions start from the palette's own buttons, so the wait below covers the way to
        // the simulator and back.
        live->onAirButton()->click();
        record->recordButton()->click();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            // A negative activeSlot means no slot is active; slot 0's label is read then, keeping
            // the index valid while the wait polls.
            return live->streamState() == VynFourCC("rtss") && record->isRecording() &&
                   record->timeLabel(record->activeSlot() < 0 ? 0 : record->activeSlot())->text() == "04:10" &&
                   window.isVisible();
        }));
        testsupport::settle(300); // let the window be drawn
        const testsupport::TestFolder shots;
        const QString shot = shots.filePath("record-palettes-x11.png");
        // EXPECT rather than ASSERT: a failed capture is reported, yet the teardown below still
        // runs.
        EXPECT_TRUE(testsupport::screenShotOfSize(shot, "1280 800"));
    }
    // The monitors are singletons that outlive the window, so they must let go of root before it
    // is released.
    StreamRTMPStatusMonitor::GetInstance()->setSwitcher(nullptr);
    RecordAVStatusMonitor::GetInstance()->setSwitcher(nullptr);
    stream.reset();
    recorder.reset();
    capture.reset();
    stills.reset();
    pool.reset();
    // Root goes after the interfaces queried from it, and the simulator stops only once the client
    // side has let go.
    root->Release();
    s.Stop();
    catalogue.clearServices();
    catalogue.swapChangeCallback(none);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt may still write settings once main has returned: the folder goes after that.
    static const testsupport::ProgramFolder config("settings");
    // Set before any test runs, since setPath does not affect QSettings objects that already
    // exist.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    APIMetaTypes::registerAll();
    return testsupport::runUnderXvfb(argc, argv, g_noScreen, g_xvfb);
}
