// The lens and colour models over the real library and the simulated switcher's cameras: pacing
// of continuous drags checked on the simulator's recorded commands and the times it sent its
// echoes, and the lens model's set-up from the button mapping.
#include "CameraCapabilities.h"
#include "CameraControlColourModel.h"
#include "CameraControlVynModel.h"
#include "CameraTestSupport.h"
#include "Settings.h"
#include "VynSwitcherPrivate.h"

#include <QSignalSpy>

#include <atomic>
#include <cmath>
#include <mutex>

using namespace cameratest;
using testsupport::settle;
using testsupport::waitUntil;

namespace {

using Ms = std::chrono::milliseconds;

const Ms kHoldOff(100);

// The times reports of one address of camera 1 were handled on this thread (the wrapper's signal,
// queued here just ahead of the model's own handling of it), and a switch that makes the
// simulator drop them.
struct Echoes {
    QObject context; // the handling thread's
    std::mutex mutex;
    std::vector<sim::Clock::time_point> times;
    std::atomic<bool> drop{false};
    void add()
    {
        std::lock_guard<std::mutex> l(mutex);
        times.push_back(sim::Clock::now());
    }
    std::vector<sim::Clock::time_point> snapshot()
    {
        std::lock_guard<std::mutex> l(mutex);
        return times;
    }
};

// The moments a synchronised variable let a value go, on the caller's thread: taken as it decides
// (its value announced while not blocked), kept once it lets the value go (readyToSend), so
// before the command leaves.
struct Sends {
    mutable std::mutex mutex;
    std::vector<sim::Clock::time_point> times;
    sim::Clock::time_point deciding;
    std::vector<sim::Clock::time_point> snapshot() const
    {
        std::lock_guard<std::mutex> l(mutex);
        return times;
    }
    template <class T>
    void watch(SynchronisedVariable<T>& v)
    {
        QObject::connect(&v, QOverload<T>::of(&BaseSynchronisedVariable::valueChanged), [this, &v](T) {
            if (!v.isBlocked())
                deciding = sim::Clock::now();
        });
        QObject::connect(&v, QOverload<T>::of(&BaseSynchronisedVariable::readyToSend), [this](T) {
            std::lock_guard<std::mutex> l(mutex);
            times.push_back(deciding);
        });
    }
};

class CameraModelsSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::sharedApp("test_camera_api_sim");
        session = std::make_unique<CameraSession>();
        ASSERT_TRUE(session->ok()) << session->error();
        api = QSharedPointer<APICameraControl>::create(session->camera());
        IVynSwitcherPrivate* priv = nullptr;
        ASSERT_EQ(session->root()->QueryInterface(IID_IVynSwitcherPrivate, reinterpret_cast<LPVOID*>(&priv)), S_OK);
        ASSERT_EQ(priv->GetProductId(&productId), S_OK);
        priv->Release();
    }
    void TearDown() override
    {
        if (session)
            session->sim().SetOutgoingAtomHook(nullptr);
        api.reset();
        session.reset();
    }
    std::shared_ptr<Echoes> watchEchoes(int category, int parameter)
    {
        auto echoes = std::make_shared<Echoes>();
        session->sim().SetOutgoingAtomHook([echoes, category, parameter](sim::Bytes& a) {
            if (sim::AtomCode(a) != sim::FourCC("CCdP") || sim::Get8(a, 9) != category ||
                sim::Get8(a, 10) != parameter)
                return true;
            return !echoes->drop;
        });
        // Connected before the model is made, so handled just before it on this thread.
        Echoes* e = echoes.get();
        if (category == 0 && parameter == 2)
            QObject::connect(api.data(), &APICameraControl::apertureFstopChanged, &e->context, [e](uint32_t d, double) {
                if (d == 1)
                    e->add();
            });
        else if (category == 8 && parameter == 0)
            QObject::connect(api.data(), &APICameraControl::liftAdjustChanged, &e->context,
                             [e](uint32_t d, double, double, double, double) {
                                 if (d == 1)
                                     e->add();
                             });
        else
            ADD_FAILURE() << "no arrival signal for " << category << "." << parameter;
        return echoes;
    }
    // Every report the switcher sent before this has reached the models on this thread: a report
    // of another camera goes out behind them and is awaited here (queued in order behind theirs).
    void reportsDelivered()
    {
        QObject context;
        bool seen = false;
        QObject::connect(api.data(), &APICameraControl::focusChanged, &context, [&](uint32_t d, double) {
            if (d == 4)
                seen = true;
        });
        session->report(4, 0, 0, sim::kCameraFixed, {fixed(0.5)});
        ASSERT_TRUE(waitUntil([&] { return seen; }));
    }
    std::vector<Command> commandsTo(const std::string& address)
    {
        std::vector<Command> out;
        for (const Command& c : session->commands())
            if (c.address() == address)
                out.push_back(c);
        return out;
    }
    // The pacing rules after a drag that began at `start` and whose last value is `last` (raw
    // values): the commands to `address` on the wire, and the moments the variable let a value go
    // (`sends`). A value goes at once, or after an echo was handled since the value before it went,
    // or once the hold-off has passed. Both moments are taken on the model's thread, so their order
    // is causal and does not depend on how long the messages take.
    void checkPacing(const std::string& address, sim::Clock::time_point start, const std::vector<int64_t>& last,
                     Echoes& echoes, const Sends& sends, Ms holdOff)
    {
        ASSERT_TRUE(waitUntil([&] {
            const auto c = commandsTo(address);
            return !c.empty() && c.back().values == last;
        })) << "the last value never went out";
        settle(2 * int(holdOff.count()));
        const std::vector<Command> cmds = commandsTo(address);
        ASSERT_GE(cmds.size(), 3u);
        EXPECT_EQ(cmds.back().values, last) << "something went out after the last value";
        const std::vector<sim::Clock::time_point> sent = sends.snapshot();
        ASSERT_EQ(sent.size(), cmds.size()) << "each value that went reached the switcher once";
        EXPECT_LT(sent.front() - start, holdOff) << "the first value was not sent at once";
        // A coarse timer may fire up to 5% early.
        const auto timerRelease = holdOff - holdOff / 20 - Ms(1);
        const auto echoTimes = echoes.snapshot();
        int released = 0, byEcho = 0;
        for (size_t i = 0; i + 1 < sent.size(); ++i) {
            if (sent[i + 1] - sent[i] >= timerRelease) {
                ++released;
                continue;
            }
            const bool echoBetween = std::any_of(echoTimes.begin(), echoTimes.end(), [&](sim::Clock::time_point t) {
                return t > sent[i] && t < sent[i + 1];
            });
            EXPECT_TRUE(echoBetween) << "two values within one hold-off without an echo, at " << i;
            ++byEcho;
        }
        EXPECT_GT(byEcho, 0) << "no value followed an echo";
        (void)released;
    }

    std::unique_ptr<CameraSession> session;
    QSharedPointer<APICameraControl> api;
    uint32_t productId = 0;
};


int64_t fstopRaw(double n) { return fixed(CameraControlVynModel::normalisedToFstop(n)); }

} // namespace

TEST_F(CameraModelsSim, AContinuousIrisDragIsPacedByEchoesAndTheHoldOff)
{
    auto echoes = watchEchoes(0, 2); // before the model: an echo is noted before the model handles it
    CameraControlVynModel lens(0, session->root(), api, nullptr, int(kHoldOff.count()));
    Sends sends;
    sends.watch(lens.apertureVariable());
    ASSERT_NO_FATAL_FAILURE(reportsDelivered()); // none left over to release a value
    session->sim().ClearRecording();
    const auto start = sim::Clock::now();
    double n = 0;
    while (sim::Clock::now() - start < Ms(700)) {
        n = std::min(1.0, n + 0.004);
        lens.userChangeAperture(n);
        settle(4);
    }
    checkPacing("0.2", start, {fstopRaw(n)}, *echoes, sends, kHoldOff);
}

TEST_F(CameraModelsSim, AContinuousColourWheelDragIsPacedByEchoesAndTheHoldOff)
{
    auto echoes = watchEchoes(8, 0); // before the model: an echo is noted before the model handles it
    CameraControlColourModel colour(0, api, nullptr, int(kHoldOff.count()));
    Sends sends;
    sends.watch(colour.lift());
    ASSERT_NO_FATAL_FAILURE(reportsDelivered()); // none left over to release a value
    session->sim().ClearRecording();
    const auto start = sim::Clock::now();
    ColourRGBY last;
    while (sim::Clock::now() - start < Ms(700)) {
        colour.userChangedLiftIncremental(0, 0.3, -0.2);
        {
            QMutexLocker lock(&colour.lift().mutex());
            last = colour.lift().valueLockHeld();
        }
        settle(4);
    }
    checkPacing("8.0", start, {fixed(last.r), fixed(last.g), fixed(last.b), fixed(last.y)}, *echoes, sends,
                kHoldOff);
}

TEST_F(CameraModelsSim, AStaleEchoWhileANewerValueWaitsDoesNotMoveTheIrisBack)
{
    // A hold-off far longer than the test: only the echo can release the newer value.
    auto echoes = watchEchoes(0, 2);
    CameraControlVynModel lens(0, session->root(), api, nullptr, 60000);
    echoes->drop = true;
    session->sim().ClearRecording();
    lens.userChangeAperture(0.2);
    ASSERT_TRUE(waitUntil([&] { return commandsTo("0.2").size() == 1; }));
    std::vector<double> shown;
    QObject ctx;
    QObject::connect(&lens, &CameraControlVynModel::apertureChanged, &ctx, [&](double v) { shown.push_back(v); });
    lens.userChangeAperture(0.8);
    settle(50);
    EXPECT_EQ(commandsTo("0.2").size(), 1u) << "sent while blocked";

    echoes->drop = false;
    const auto staleAt = sim::Clock::now();
    session->report(1, 0, 2, sim::kCameraFixed, {fstopRaw(0.2)});
    ASSERT_TRUE(waitUntil([&] { return commandsTo("0.2").size() == 2; }));
    const auto cmds = commandsTo("0.2");
    EXPECT_EQ(cmds[1].values, std::vector<int64_t>{fstopRaw(0.8)});
    EXPECT_LT(cmds[1].time - staleAt, Ms(1000));
    ASSERT_FALSE(shown.empty());
    for (double v : shown)
        EXPECT_NEAR(v, 0.8, 0.01) << "the control moved back";
}

TEST_F(CameraModelsSim, WithEchoesHeldBackTheHoldOffReleasesTheNewestValue)
{
    auto echoes = watchEchoes(0, 2); // before the model: an echo is noted before the model handles it
    CameraControlVynModel lens(0, session->root(), api, nullptr, int(kHoldOff.count()));
    echoes->drop = true;
    Sends sends;
    sends.watch(lens.apertureVariable());
    session->sim().ClearRecording();
    lens.userChangeAperture(0.1);
    lens.userChangeAperture(0.2);
    lens.userChangeAperture(0.3);
    ASSERT_TRUE(waitUntil([&] { return commandsTo("0.2").size() == 2; }));
    settle(3 * int(kHoldOff.count()));
    const auto cmds = commandsTo("0.2");
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].values, std::vector<int64_t>{fstopRaw(0.1)});
    EXPECT_EQ(cmds[1].values, std::vector<int64_t>{fstopRaw(0.3)});
    const auto sent = sends.snapshot();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_GE(sent[1] - sent[0], kHoldOff - kHoldOff / 20 - Ms(1)) << "released by the hold-off (a coarse timer)";

    // Beyond the range the iris stays at its end.
    lens.userChangedApertureIncremental(5);
    QMutexLocker lock(&lens.apertureVariable().mutex());
    EXPECT_EQ(lens.apertureVariable().valueLockHeld(), 1.0);
}

TEST_F(CameraModelsSim, SetUpFollowsTheButtonMappingAndSendsANewTypesInitialGainOnce)
{
    Settings* settings = Settings::getInstance();
    settings->setButtonExternalInput(productId, 0, 0);
    settings->setButtonCameraMapped(productId, 0, Settings::kCameraModelNameNone, false);
    CameraControlVynModel lens(0, session->root(), api, nullptr, int(kHoldOff.count()));
    std::vector<std::string> order;
    QVector<int> gains;
    QObject ctx;
    using M = CameraControlVynModel;
    QObject::connect(&lens, &M::sensorGainValuesChanged, &ctx, [&](QVector<int> v) { order.push_back("gain"); gains = v; });
    QObject::connect(&lens, &M::sensorNDFilterValuesChanged, &ctx, [&](QVector<int>) { order.push_back("nd"); });
    QObject::connect(&lens, &M::manualWhiteBalanceValuesChanged, &ctx, [&](QVector<int>) { order.push_back("wb"); });
    QObject::connect(&lens, &M::sensorExposureValuesChanged, &ctx, [&](QVector<qreal>) { order.push_back("shutter"); });
    QObject::connect(&lens, &M::framesPerSecondChanged, &ctx, [&](int fps) { order.push_back("fps " + std::to_string(fps)); });
    QSignalSpy focus(&lens, &M::focusChanged);
    QSignalSpy flushRequest(&lens, &M::monitorFlushRequest);

    // "None": no lists, but flush replays the camera's values (device 1 reports its focus).
    session->sim().ClearRecording();
    lens.flush();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(focus.count(), 1);
    EXPECT_EQ(flushRequest.count(), 1);

    settings->setButtonCameraMapped(productId, 0, "Corvane PTZ Camera 4K", false);
    lens.flushUISetup();
    EXPECT_EQ(order, (std::vector<std::string>{"gain", "nd", "wb", "shutter", "fps 0"}));
    EXPECT_EQ(gains, (QVector<int>{0, 6, 12, 18, 24, 30, 36}));
    ASSERT_TRUE(session->waitForCommands(2));
    auto cmds = session->commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].address(), "1.13");
    EXPECT_EQ(cmds[0].values, std::vector<int64_t>{12});
    EXPECT_EQ(cmds[1].address(), "1.1");
    EXPECT_EQ(cmds[1].values, std::vector<int64_t>{8});

    // Unchanged: nothing is sent again (the exposure is a marker).
    lens.flushUISetup();
    lens.userChangeExposure(1000);
    ASSERT_TRUE(session->waitForCommands(3));
    cmds = session->commands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[2].address(), "1.5");

    // A name that matches no row falls back to row 0's steps and, being new, sends its gain.
    settings->setButtonCameraMapped(productId, 0, "Some Other Camera", false);
    lens.flushUISetup();
    EXPECT_EQ(gains, (QVector<int>{-12, -6, 0, 6, 12, 18, 24}));
    ASSERT_TRUE(session->waitForCommands(5));
    cmds = session->commands();
    EXPECT_EQ(cmds[3].values, std::vector<int64_t>{0});
    settings->setButtonCameraMapped(productId, 0, QString::fromUtf8(CameraControl::kCameraCapabilites.at(
                                                      CameraControl::kVynCameraTypeGeneric).fullName), false);
}

TEST_F(CameraModelsSim, LensSlotsReachTheCameraAndReportsOfOtherDevicesAreIgnored)
{
    CameraControlVynModel lens(1, session->root(), api, nullptr, int(kHoldOff.count()));
    EXPECT_EQ(lens.deviceIndex(), 2);
    QSignalSpy nd(&lens, &CameraControlVynModel::sensorNDFilterChanged);
    QSignalSpy wb(&lens, &CameraControlVynModel::manualWhiteBalanceChanged);
    session->sim().ClearRecording();
    lens.userChangeSensorNDFilter(4);
    lens.userChangeFocus(0.25);
    lens.userChangeManualWhiteBalance(3200);
    ASSERT_TRUE(session->waitForCommands(3));
    ASSERT_TRUE(waitUntil([&] { return wb.count() == 1; }));
    // The white balance kept the reported tint; reports of device 1 do not reach this camera.
    session->report(2, 1, 2, sim::kCameraInt16, {4000, 20});
    ASSERT_TRUE(waitUntil([&] { return wb.count() == 2; }));
    lens.userChangeManualWhiteBalance(4500);
    session->report(1, 1, 16, sim::kCameraFixed, {fixed(6)});
    ASSERT_TRUE(session->waitForCommands(4));
    const auto cmds = session->commands();
    EXPECT_EQ(cmds[0].address(), "1.16");
    EXPECT_EQ(cmds[1].address(), "0.0");
    EXPECT_EQ(cmds[1].operation, 1);
    EXPECT_EQ(cmds[2].values, (std::vector<int64_t>{3200, 0}));
    EXPECT_EQ(cmds[3].values, (std::vector<int64_t>{4500, 20}));
    ASSERT_TRUE(waitUntil([&] { return nd.count() >= 1; }));
    settle(50);
    EXPECT_EQ(nd.count(), 1);
    EXPECT_EQ(nd.takeFirst()[0].toInt(), 4);
}
