// The footer indicators on a real X server (a private Xvfb): bound to the simulated switcher while
// it records with little time left and connects a stream, the screen is captured with ImageMagick's
// import and kept beside the test as footer-indicators-x11.png; identify reads it back.
#include "APIMetaTypes.h"
#include "InitialState.h"
#include "RecordStreamAnswers.h"
#include "RecordStreamIndicators.h"
#include "RecordStreamMonitors.h"
#include "Settings.h"
#include "SimSession.h"
#include "TestFolder.h"
#include "StyledWidgets.h"
#include "XvfbTestMain.h"

#include <QDir>
#include <QHBoxLayout>

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libX11.so\nleak:libxcb.so\n"; }

namespace {

std::string g_noScreen;
testsupport::XvfbServer g_xvfb;

TEST(IndicatorsOnX11, ScreenshotOfTheFooterWhileRecordingAndConnecting)
{
    ASSERT_TRUE(g_noScreen.empty()) << "no private X screen: " << g_noScreen;
    sim::Topology t = sim::Topology::T0(4);
    t.model = 19;
    sim::SimSwitcher s(t);
    ASSERT_TRUE(s.Start()) << s.error();
    sim::SimRecordStreamAnswers answers(s, t);
    std::string error;
    IVynSwitcher* root = testsupport::connectToSimulator(s, error);
    ASSERT_NE(root, nullptr) << error;
    s.SendAtoms(sim::BuildRecordStreamState(t));
    Settings::getInstance()->setRecordDisplayStatus(true);
    Settings::getInstance()->setStreamDisplayStatus(true);
    {
        QWidget footer;
        footer.setStyleSheet("background: #1a1a1a");
        auto* row = new QHBoxLayout(&footer);
        auto* stream = new StreamRTMPIndicator(&footer);
        auto* record = new RecordAVIndicator(&footer);
        row->addWidget(stream);
        row->addWidget(record);
        footer.setGeometry(0, 0, 400, 40);
        footer.show();
        StreamRTMPStatusMonitor::GetInstance()->setSwitcher(root);
        RecordAVStatusMonitor::GetInstance()->setSwitcher(root);
        stream->setSwitcher(root);
        record->setSwitcher(root);
        answers.SetRecorderStatus(0x0003, 100);
        answers.SetStreamStatus(0x0002);
        answers.ReportStatistics(4500000, 85);
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return record->timeLabel()->text() == "01:40" && stream->cacheLabel()->text() == "85%" &&
                   footer.isVisible();
        }));
        testsupport::settle(300); // let the window be drawn
        const testsupport::TestFolder shots;
        const QString shot = shots.filePath("footer-indicators-x11.png");
        EXPECT_TRUE(testsupport::screenShotOfSize(shot, "1280 800"));
        stream->setSwitcher(nullptr);
        record->setSwitcher(nullptr);
    }
    StreamRTMPStatusMonitor::GetInstance()->setSwitcher(nullptr);
    RecordAVStatusMonitor::GetInstance()->setSwitcher(nullptr);
    root->Release();
    s.Stop();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt may still write settings once main has returned: the folder goes after that.
    static const testsupport::ProgramFolder config("settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    APIMetaTypes::registerAll();
    return testsupport::runUnderXvfb(argc, argv, g_noScreen, g_xvfb);
}
