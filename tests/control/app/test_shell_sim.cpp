// What follows a switcher, through the API library loaded at run time and the simulated switcher:
// the footer's Camera tab, the capability queries and the frame rate. The library's roots do not
// offer camera control yet, so a switcher that has it is a test double.
#include "FakeInterfaces.h"
#include "InitialState.h"
#include "MainHeaderFooter.h"
#include "Settings.h"
#include "RecordStreamIndicators.h"
#include "ShellTestSupport.h"
#include "SimSession.h"
#include "SwitcherCapabilities.h"
#include "SwitcherFrameRate.h"
#include "Tabs.h"

#include <QApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

QApplication& app() { return testsupport::sharedApp("shell-sim"); }

// A simulated switcher and the library's root connected to it.
struct Connected {
    explicit Connected(sim::Topology topology) : sim(std::move(topology))
    {
        sim::InstallRootAnswers(sim);
        if (!sim.Start())
            return;
        testsupport::connectToSimulator(sim.port(), &root);
    }
    ~Connected()
    {
        if (root)
            root->Release();
        sim.Stop();
    }
    sim::SimSwitcher sim;
    IVynSwitcher* root = nullptr;
};

TEST(FooterOnSimulator, CameraTabFollowsTheSwitchersCameraControl)
{
    app();
    Settings* settings = Settings::getInstance();
    settings->clear();
    MainFooter footer;
    Tabs* tabs = footer.tabs();
    QAbstractButton* camera = footer.tabButtons()[MainFooter::CameraTab];

    // A switcher with camera control: the tab is there, and its page can be the current one.
    Fake_IVynSwitcher withCamera;
    Fake_IVynSwitcher cameraControl; // stands for the camera-control object
    withCamera.answerQuery(IID_IVynSwitcherCameraControl, static_cast<IVynSwitcher*>(&cameraControl));
    footer.setSwitcher(&withCamera);
    EXPECT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->indexOfTab(camera), 3);
    tabs->activate(3);
    EXPECT_EQ(settings->getCurrentTabIndex(), 3);
    // Neither recorder nor streamer: both indicators stay hidden.
    EXPECT_TRUE(footer.streamIndicator()->isHidden());
    EXPECT_TRUE(footer.recordIndicator()->isHidden());
    footer.setSwitcher(nullptr);
    EXPECT_TRUE(footer.streamIndicator()->isHidden());
    EXPECT_EQ(tabs->count(), 4);

    {
        // The simulated switcher without camera control: the tab goes, and the remembered
        // Camera page falls back to the first.
        sim::Topology t = sim::Topology::T0();
        t.cameraControl = false;
        Connected without(t);
        ASSERT_NE(without.root, nullptr);
        footer.setSwitcher(without.root);
        EXPECT_EQ(tabs->count(), 3);
        EXPECT_EQ(tabs->indexOfTab(camera), -1);
        EXPECT_FALSE(camera->isVisible());
        EXPECT_EQ(settings->getCurrentTabIndex(), 0);
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_TRUE(footer.recordIndicator()->isHidden());
        footer.setSwitcher(nullptr);
        EXPECT_EQ(tabs->count(), 3);
    }

    // It comes back at the end for the next switcher that has it; the stored page is shown.
    settings->setCurrentTabIndex(2);
    footer.setSwitcher(&withCamera);
    EXPECT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->indexOfTab(camera), 3);
    EXPECT_EQ(tabs->currentIndex(), 2);
    footer.setSwitcher(nullptr);
    // Every reference the footer took of the camera-control answer went back.
    EXPECT_EQ(cameraControl.refs(), 1);
}

TEST(CapabilitiesOnSimulator, CountsWhatTheSwitcherHas)
{
    app();
    Connected large(sim::Topology::Large());
    ASSERT_NE(large.root, nullptr);
    EXPECT_TRUE(SwitcherCapabilities::HasMultiView(large.root));
    EXPECT_TRUE(SwitcherCapabilities::HasDownstreamKeys(large.root));
    EXPECT_EQ(SwitcherCapabilities::DownstreamKeyCount(large.root), 2u);
    EXPECT_EQ(SwitcherCapabilities::MediaPlayerCount(large.root), 2u);

    Connected small(sim::Topology::T0());
    ASSERT_NE(small.root, nullptr);
    EXPECT_FALSE(SwitcherCapabilities::HasMultiView(small.root));
    EXPECT_FALSE(SwitcherCapabilities::HasDownstreamKeys(small.root));
    EXPECT_EQ(SwitcherCapabilities::DownstreamKeyCount(small.root), 0u);
    EXPECT_EQ(SwitcherCapabilities::MediaPlayerCount(small.root), 0u);

    const VideoModeRow* out = &kVideoModes[0];
    ASSERT_TRUE(VideoMode(small.root, out));
    EXPECT_EQ(out->mode, VynFourCC("10i0"));
    const VideoModeRow* untouched = &kVideoModes[3];
    EXPECT_FALSE(VideoMode(nullptr, untouched));
    EXPECT_EQ(untouched, &kVideoModes[3]);
}

TEST(FrameRateOnSimulator, ReportsOnlyChangesOfTheBaseRate)
{
    app();
    Connected c(sim::Topology::T0()); // 1080i50
    ASSERT_NE(c.root, nullptr);
    SwitcherFrameRate rate;
    EXPECT_EQ(rate.getFrameRate(), -1);
    QSignalSpy changes(&rate, &SwitcherFrameRate::frameRateChanged);
    rate.setSwitcher(c.root);
    EXPECT_EQ(rate.getFrameRate(), 25);
    ASSERT_EQ(changes.count(), 1);

    c.sim.SendAtom(sim::BuildCoreVideoMode(7)); // 1080i59.94
    ASSERT_TRUE(runEventsUntil([&] { return changes.count() == 2; }));
    EXPECT_EQ(changes.last().at(0).toInt(), 30);
    EXPECT_EQ(rate.getFrameRate(), 30);

    c.sim.SendAtom(sim::BuildCoreVideoMode(11)); // 1080p29.97: the same base rate
    c.sim.SendAtom(sim::BuildCoreVideoMode(5));  // 720p59.94: the same base rate
    c.sim.SendAtom(sim::BuildCoreVideoMode(10)); // 1080p25: back to 25, which ends the wait
    ASSERT_TRUE(runEventsUntil([&] { return changes.count() == 3; }));
    EXPECT_EQ(changes.last().at(0).toInt(), 25);
    QString text;
    rate.rateToString(62, text);
    EXPECT_EQ(text, QStringLiteral("2:12"));
    rate.setSwitcher(nullptr);
}

} // namespace
