// APICameraControl over a stand-in relay: decoding on a thread of the relay's own, destruction
// while that thread notifies, refused sends, and reports no switcher would make.
#include "APICameraControl.h"
#include "FakeCameraRelay.h"
#include "SimSession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <cmath>
#include <limits>

using cameratest::FakeCameraRelay;
using testsupport::waitUntil;

namespace {

// Drives the camera wrapper through the fake relay, where a test controls what is held, which
// thread notifies and which sends fail. A test fills the cache, then either reads through the
// wrapper's getters or notifies the callback that the wrapper registered, and checks the signals
// or the relay's log. The fixture owns one reference to the relay, while each test creates its own
// wrapper and ends it before TearDown.
const uint32_t kFloat = kVynCameraControlDataTypeFloat;
const uint32_t kInt8 = kVynCameraControlDataTypeInt8;
const uint32_t kPmvc = kVynCameraControlEventParameterValueChanged;

class CameraApiFake : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::sharedApp("test_camera_api_fake");
        relay = FakeCameraRelay::create();
    }
    void TearDown() override
    {
        // An ASSERT that leaves a test early can leave the notifier running, so it is joined
        // before the fixture gives up its reference.
        relay->stopNotifying();
        relay->Release();
    }
    FakeCameraRelay* relay = nullptr;
};

} // namespace

TEST_F(CameraApiFake, DecodesOnTheRelaysThreadAndDeliversClampedValuesQueued)
{
    APICameraControl api(relay);
    ASSERT_EQ(relay->callbackCount(), 1u);
    relay->hold(1, 0, 2, kFloat, {22.0});
    QObject receiver;
    std::vector<double> got;
    bool onMainThread = true;
    // The receiver lives on the main thread and the signal comes from the notifier's, so the
    // automatic connection queues each call. That is why got and onMainThread need no lock.
    QObject::connect(&api, &APICameraControl::apertureFstopChanged, &receiver, [&](uint32_t d, double f) {
        EXPECT_EQ(d, 1u);
        onMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
        got.push_back(f);
    });
    relay->startNotifying(relay->callback(), kPmvc, {1, 0, 2});
    ASSERT_TRUE(waitUntil([&] { return got.size() >= 3; }));
    relay->stopNotifying();
    EXPECT_TRUE(onMainThread);
    // The held 22.0 lies above the aperture range and arrives as its upper end, 10.
    for (double f : got)
        EXPECT_EQ(f, 10.0);
}

TEST_F(CameraApiFake, DestructionWhileTheRelayNotifiesIsCleanAndLateNotificationsTouchNothing)
{
    relay->hold(1, 8, 0, kFloat, {0.5, 0.5, 0.5, 0.5});
    QObject receiver;
    std::atomic<int> received{0};
    auto* api = new APICameraControl(relay);
    // Counted on the relay's thread: no Qt event queue between the two threads.
    QObject::connect(api, &APICameraControl::liftAdjustChanged, &receiver,
                     [&](uint32_t, double, double, double, double) { ++received; }, Qt::DirectConnection);
    // The relay keeps its own reference to the sink, so it can go on notifying after the
    // wrapper has removed it.
    relay->startNotifying(relay->callback(), kPmvc, {1, 8, 0});
    // Waiting for 200 finished calls makes sure that the delete below falls into a running stream
    // of notifications.
    ASSERT_TRUE(waitUntil([&] { return relay->notifications > 200; }));
    delete api;
    EXPECT_EQ(relay->callbackCount(), 0u);
    const long atDestruction = relay->notifications;
    // These 2000 further calls reach a sink whose wrapper is gone; only the notifier's own
    // reference keeps it alive.
    ASSERT_TRUE(waitUntil([&] { return relay->notifications > atDestruction + 2000; }));
    relay->stopNotifying();
    QCoreApplication::processEvents();
    EXPECT_GT(received.load(), 0);
}

TEST_F(CameraApiFake, PmpcPficAndUnknownAddressesEmitNothing)
{
    APICameraControl api(relay);
    relay->hold(1, 0, 0, kFloat, {1.0});
    relay->hold(1, 1, 1, kInt8, {2});
    int emitted = 0;
    QObject receiver;
    QObject::connect(&api, &APICameraControl::focusChanged, &receiver, [&](uint32_t, double) { ++emitted; });
    IVynSwitcherCameraControlCallback* cb = relay->callback();
    // Focus is held at 0.0, so treating this event as a value change would emit focusChanged and
    // raise the count.
    EXPECT_EQ(cb->Notify(kVynCameraControlEventParameterPeriodicFlushChanged, 1, 0, 0), S_OK);
    EXPECT_EQ(cb->Notify(kVynCameraControlEventPeriodicFlushIntervalChanged, 0, 0, 0), S_OK);
    EXPECT_EQ(cb->Notify(kPmvc, 1, 1, 1), S_OK);
    EXPECT_EQ(cb->Notify(kPmvc, 1, 9, 9), S_OK);
    // The one call that must emit: it shows that the connection works and that the silence of the
    // calls before it means something.
    EXPECT_EQ(cb->Notify(kPmvc, 1, 0, 0), S_OK);
    QCoreApplication::processEvents();
    EXPECT_EQ(emitted, 1);
    // Starts out non-null, so the check below sees that a failed query clears it.
    void* out = &emitted;
    EXPECT_LT(cb->QueryInterface(IID_IVynSwitcherCameraControlCallback, &out), 0);
    EXPECT_EQ(out, nullptr);
}

TEST_F(CameraApiFake, ReportsWithNaNInfinitiesOrShortArraysAreClampedOrRefused)
{
    APICameraControl api(relay);
    const double inf = std::numeric_limits<double>::infinity();
    relay->hold(1, 0, 0, kFloat, {std::nan("")});
    relay->hold(1, 8, 0, kFloat, {inf, -inf, 0, 1});
    // Two values where gamma needs four: the relay's read succeeds with a count of 2, so the
    // wrapper has to turn it down by the count.
    relay->hold(1, 8, 1, kFloat, {1, 1});
    relay->hold(1, 11, 0, kFloat, {-inf, 0.5});
    double v[4] = {};
    // NaN has no place in a range and is refused, while the infinities below go to the nearest
    // end: 2 and -2 for lift, -1 for pan.
    EXPECT_FALSE(api.getFocus(1, &v[0]));
    ASSERT_TRUE(api.getLiftAdjust(1, &v[0], &v[1], &v[2], &v[3]));
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[1], -2);
    EXPECT_FALSE(api.getGammaAdjust(1, &v[0], &v[1], &v[2], &v[3]));
    ASSERT_TRUE(api.getPanTilt(1, &v[0], &v[1]));
    EXPECT_EQ(v[0], -1);
    // Nothing read is ever sent back.
    EXPECT_TRUE(relay->sent().empty());
}

TEST_F(CameraApiFake, RefusedSendsReportFalseAndTheIsoMirrorNeedsTheDecibelSend)
{
    APICameraControl api(relay);
    EXPECT_TRUE(api.setSensorGain(1, 18));
    EXPECT_EQ(relay->sent(), (std::vector<std::string>{"SetInt8s 1 1.13 18", "SetInt8s 1 1.1 16"}));

    relay->refuse("PeriodicFlush 1.13");
    EXPECT_FALSE(api.setSensorGainPeriodicFlush(1, true));
    api.setPeriodicFlush(1, true);
    const std::vector<std::string> sent = relay->sent();
    // The 2 gain sends from above plus 12 switches. The full set is 14, but 1.13 is refused and
    // the ISO switch 1.1 that follows it is then not sent either.
    ASSERT_EQ(sent.size(), 2u + 12u);
    EXPECT_EQ(sent[2], "PeriodicFlush 1.16 1 on");
    EXPECT_EQ(sent.back(), "PeriodicFlush 8.6 1 on");

    relay->refuse("SetInt8s");
    EXPECT_FALSE(api.setSensorGain(1, 12));
    relay->refuse("SetFloats");
    EXPECT_FALSE(api.setApertureFstop(1, 4));
    // Refused sends leave no line, so an unchanged size shows that neither the gain, its ISO
    // mirror nor the aperture got through.
    EXPECT_EQ(relay->sent().size(), sent.size());
}
