// APISwitcher bound to a real root, loaded at run time and connected to the simulated switcher.
#include "APISwitcher.h"
#include "InitialState.h"
#include "SimSession.h"
#include "SimSwitcher.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {



class Receiver : public QObject {
    Q_OBJECT
public slots:
    void onVideoMode(VynSwitcherVideoMode mode) { modes.push_back(mode); }
    void onDisconnected() { ++disconnects; }

public:
    std::vector<uint32_t> modes;
    int disconnects = 0;
};

TEST(SwitcherOnSimulator, ReportsChangesSetsTheVideoModeAndNoticesTheDisconnection)
{
    ensureApplication();
    sim::SimSwitcher s(sim::Topology::Large());
    sim::InstallRootAnswers(s);
    ASSERT_TRUE(s.Start()) << s.error();
    std::string error;
    IVynSwitcher* root = testsupport::connectToSimulator(s, error);
    ASSERT_NE(root, nullptr) << error;

    {
        APISwitcher w;
        w.setInterface(root);
        Receiver r;
        ASSERT_TRUE(QObject::connect(&w, SIGNAL(videoModeChanged(VynSwitcherVideoMode)), &r,
                                     SLOT(onVideoMode(VynSwitcherVideoMode))));
        ASSERT_TRUE(QObject::connect(&w, SIGNAL(disconnected()), &r, SLOT(onDisconnected())));
        QString name;
        EXPECT_TRUE(w.getProductName(name));
        EXPECT_FALSE(name.isEmpty());

        // A change made on the switcher: 1080i50 (protocol number 6), or 720p50 (4) if that is
        // the mode already.
        unsigned mode = 0;
        ASSERT_TRUE(w.getVideoMode(mode));
        const bool was1080i50 = mode == VynFourCC("10i0");
        s.SendAtom(sim::BuildCoreVideoMode(was1080i50 ? 4 : 6));
        ASSERT_TRUE(waitUntil([&] { return !r.modes.empty(); })) << "no videoModeChanged";
        const uint32_t changed = was1080i50 ? VynFourCC("72p0") : VynFourCC("10i0");
        EXPECT_EQ(r.modes.back(), changed);
        EXPECT_TRUE(w.getVideoMode(mode));
        EXPECT_EQ(mode, changed);

        // A change made here reaches the switcher, whose answer comes back as a signal.
        ASSERT_TRUE(w.setVideoMode(VynFourCC("10p0")));
        sim::RecordedAtom sent;
        ASSERT_TRUE(s.WaitForAtom(VynFourCC("CVdM"), std::chrono::milliseconds(2000), &sent));
        EXPECT_EQ(sent.bytes, (sim::Bytes{0, 12, 0, 0, 'C', 'V', 'd', 'M', 12, 0, 0, 0}));
        ASSERT_TRUE(waitUntil([&] { return r.modes.size() >= 2; })) << "the answer was not reported";
        EXPECT_EQ(r.modes.back(), VynFourCC("10p0"));

        // The switcher goes away.
        s.Disconnect();
        ASSERT_TRUE(waitUntil([&] { return r.disconnects == 1; })) << "no disconnected()";
        w.setInterface(nullptr);
    }
    root->Release();
}

} // namespace

#include "test_switcher_sim.moc"
