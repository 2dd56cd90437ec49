// APICameraControl over the real library and the simulated switcher's cameras.
#include "CameraTestSupport.h"

#include <QCoreApplication>

#include <cmath>
#include <functional>
#include <limits>

using namespace cameratest;
using testsupport::waitUntil;

namespace {

// Drives the camera wrapper against a simulated switcher in both directions. Going out, a test
// calls the wrapper and checks the commands decoded from the simulator's recording; coming in, it
// makes reports on the switcher's side and checks the lines that SignalLog gathers from the
// wrapper's signals. Both ways are asynchronous, so tests wait for a count, or for a later marker
// command or focus report that shows the earlier traffic has been handled. The fixture builds
// session, wrapper and log in that order, and the recording is cleared wherever earlier traffic
// must not count.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Ten significant digits fix the text that the expected lines have to match: 32767 / 2048 =
// 15.99951171875 becomes "15.99951172", and 0.25 stays "0.25".
std::string num(double v) { return QString::number(v, 'g', 10).toStdString(); }

// Every change signal of the wrapper as "name device values...", in arrival order.
class SignalLog : public QObject {
public:
    // The log is the receiver of every connection, so a signal emitted on another thread is queued
    // to the log's own thread and lines needs no lock. Such a line appears only once that thread
    // processes its events.
    explicit SignalLog(APICameraControl& w)
    {
        auto add = [this](std::string s) { lines.push_back(std::move(s)); };
        // The helpers are locals of the constructor but the slots they return outlive it, so add
        // and name are captured by value.
        auto one = [add](const char* name) {
            return [add, name](uint32_t d, double v) { add(std::string(name) + " " + std::to_string(d) + " " + num(v)); };
        };
        auto two = [add](const char* name) {
            return [add, name](uint32_t d, double a, double b) {
                add(std::string(name) + " " + std::to_string(d) + " " + num(a) + " " + num(b));
            };
        };
        auto four = [add](const char* name) {
            return [add, name](uint32_t d, double r, double g, double b, double y) {
                add(std::string(name) + " " + std::to_string(d) + " " + num(r) + " " + num(g) + " " + num(b) + " " +
                    num(y));
            };
        };
        using W = APICameraControl;
        connect(&w, &W::focusChanged, this, one("focus"));
        connect(&w, &W::apertureFstopChanged, this, one("aperture"));
        connect(&w, &W::zoomNormChanged, this, one("zoom"));
        connect(&w, &W::continuousZoomSpeedChanged, this, one("zoomSpeed"));
        // std::to_string promotes int8_t to int, so a gain of -6 is logged as "-6" and not as a
        // character. In the same way the test pattern's bool is logged as 1 or 0.
        connect(&w, &W::sensorGainChanged, this, [add](uint32_t d, int8_t v) { add("gain " + std::to_string(d) + " " + std::to_string(v)); });
        connect(&w, &W::sensorNDFilterChanged, this, one("nd"));
        connect(&w, &W::manualWhiteBalanceChanged, this, [add](uint32_t d, int16_t t, int16_t n) {
            add("wb " + std::to_string(d) + " " + std::to_string(t) + " " + std::to_string(n));
        });
        connect(&w, &W::exposureChanged, this, [add](uint32_t d, int32_t v) { add("exposure " + std::to_string(d) + " " + std::to_string(v)); });
        connect(&w, &W::detailLevelChanged, this, [add](uint32_t d, int8_t v) { add("detail " + std::to_string(d) + " " + std::to_string(v)); });
        connect(&w, &W::testPatternChanged, this, [add](uint32_t d, bool v) { add("pattern " + std::to_string(d) + " " + std::to_string(v)); });
        connect(&w, &W::colourBarsDisplayTimeChanged, this, [add](uint32_t d, int8_t v) { add("bars " + std::to_string(d) + " " + std::to_string(v)); });
        connect(&w, &W::liftAdjustChanged, this, four("lift"));
        connect(&w, &W::gammaAdjustChanged, this, four("gamma"));
        connect(&w, &W::gainAdjustChanged, this, four("gainAdjust"));
        connect(&w, &W::offsetAdjustChanged, this, four("offset"));
        connect(&w, &W::contrastAdjustChanged, this, two("contrast"));
        connect(&w, &W::lumaContribChanged, this, one("luma"));
        connect(&w, &W::colourAdjustChanged, this, two("colour"));
        connect(&w, &W::panTiltChanged, this, two("panTilt"));
    }
    std::vector<std::string> lines;
};

class CameraApiSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::sharedApp("test_camera_api_sim");
        session = std::make_unique<CameraSession>();
        ASSERT_TRUE(session->ok()) << session->error();
        ASSERT_NE(session->camera(), nullptr);
        api = std::make_unique<APICameraControl>(session->camera());
        log = std::make_unique<SignalLog>(*api);
        // Comes last, so commands sent while the session and the wrapper were set up do not count
        // in the tests.
        session->sim().ClearRecording();
    }
    void TearDown() override
    {
        // The wrapper goes first, so nothing is emitted any more; reports still queued for the log
        // are delivered (and release their slots) before the log goes.
        api.reset();
        QCoreApplication::sendPostedEvents();
        log.reset();
        // The session goes after the wrapper because it releases the camera interface that the
        // wrapper was built on.
        session.reset();
    }
    // Reports on the switcher's side, then waits for `expected` to be the last line logged.
    bool reportAndWait(uint8_t device, uint8_t category, uint8_t parameter, uint8_t type, std::vector<int64_t> v,
                       const std::string& expected)
    {
        session->report(device, category, parameter, type, std::move(v));
        // Compares only the last line, so `expected` must differ from the line that is last
        // already; otherwise the wait ends before the report has arrived.
        return waitUntil([&] { return !log->lines.empty() && log->lines.back() == expected; });
    }
    // Reports a sentinel focus on `device` and waits for it: every earlier report has been decoded.
    void sentinel(uint8_t device, double focus = 0.25)
    {
        // A failed ASSERT in here returns from this helper only; the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(reportAndWait(device, 0, 0, sim::kCameraFixed, {fixed(focus)},
                                  "focus " + std::to_string(device) + " " + num(focus)));
    }

    std::unique_ptr<CameraSession> session;
    std::unique_ptr<APICameraControl> api;
    std::unique_ptr<SignalLog> log;
};

// One wrapper call and the command it must produce. The values are the raw integers on the wire,
// so fixed-point ones are written as fixed(x), which is x times 2048.
struct SendCase {
    const char* name;
    std::function<bool(APICameraControl&)> call;
    int category, parameter, operation, type;
    std::vector<int64_t> values;
};

const uint32_t kDev = 2;

// Arguments outside a range are used on purpose, so that the expected value shows the clamp: an
// aperture of 0.5 goes out as fixed(1.5) = 3072 and one of 22 as fixed(10) = 20480. Triggers carry
// no values, while the test pattern, of the same void type, carries one.
std::vector<SendCase> sendCases()
{
    using W = APICameraControl;
    const int F = sim::kCameraFixed, V = sim::kCameraVoid, I8 = sim::kCameraInt8, I16 = sim::kCameraInt16,
              I32 = sim::kCameraInt32;
    // Two rows stand out. A gain adjust of 20 is expected as 32767, because 16 * 2048 = 32768 is
    // one more than a signed 16-bit element can hold. The sensor gain is 9 because a gain with an
    // ISO equivalent sends a second command, which would break the check for exactly one.
    return {
        {"offsetFocus", [](W& w) { return w.offsetFocus(kDev, 0.5); }, 0, 0, 1, F, {fixed(0.5)}},
        {"triggerAutoFocus", [](W& w) { return w.triggerAutoFocus(kDev); }, 0, 1, 0, V, {}},
        {"setApertureFstop low", [](W& w) { return w.setApertureFstop(kDev, 0.5); }, 0, 2, 0, F, {fixed(1.5)}},
        {"setApertureFstop high", [](W& w) { return w.setApertureFstop(kDev, 22); }, 0, 2, 0, F, {fixed(10)}},
        {"setApertureFstop inf", [](W& w) { return w.setApertureFstop(kDev, kInf); }, 0, 2, 0, F, {fixed(10)}},
        {"triggerAutoAperture", [](W& w) { return w.triggerAutoAperture(kDev); }, 0, 5, 0, V, {}},
        {"setZoomNorm", [](W& w) { return w.setZoomNorm(kDev, 1.5); }, 0, 8, 0, F, {fixed(1)}},
        {"setContinuousZoomSpeed", [](W& w) { return w.setContinuousZoomSpeed(kDev, -2); }, 0, 9, 0, F, {fixed(-1)}},
        {"setManualWhiteBalance", [](W& w) { return w.setManualWhiteBalance(kDev, 5600, -20); }, 1, 2, 0, I16,
         {5600, -20}},
        {"triggerAutoWhiteBalance", [](W& w) { return w.triggerAutoWhiteBalance(kDev); }, 1, 3, 0, V, {}},
        {"restoreAutoWhiteBalance", [](W& w) { return w.restoreAutoWhiteBalance(kDev); }, 1, 4, 0, V, {}},
        {"setExposure", [](W& w) { return w.setExposure(kDev, 16667); }, 1, 5, 0, I32, {16667}},
        {"setDetailLevel", [](W& w) { return w.setDetailLevel(kDev, 2); }, 1, 8, 0, I8, {2}},
        {"setSensorGain off the map", [](W& w) { return w.setSensorGain(kDev, 9); }, 1, 13, 0, I8, {9}},
        {"setSensorNDFilter", [](W& w) { return w.setSensorNDFilter(kDev, 4); }, 1, 16, 0, F, {fixed(4)}},
        {"setTestPattern", [](W& w) { return w.setTestPattern(kDev, true); }, 3, 1, 0, V, {1}},
        {"setColourBarsDisplayTime", [](W& w) { return w.setColourBarsDisplayTime(kDev, 10); }, 4, 4, 0, I8, {10}},
        {"setLiftAdjust", [](W& w) { return w.setLiftAdjust(kDev, 3, -3, 0.5, -kInf); }, 8, 0, 0, F,
         {fixed(2), fixed(-2), fixed(0.5), fixed(-2)}},
        {"setGammaAdjust", [](W& w) { return w.setGammaAdjust(kDev, 5, -5, 1, 0); }, 8, 1, 0, F,
         {fixed(4), fixed(-4), fixed(1), 0}},
        {"setGainAdjust", [](W& w) { return w.setGainAdjust(kDev, -1, 2, 15, 20); }, 8, 2, 0, F,
         {0, fixed(2), fixed(15), 32767}},
        {"setOffsetAdjust", [](W& w) { return w.setOffsetAdjust(kDev, 25, -9, 1, 0); }, 8, 3, 0, F,
         {fixed(8), fixed(-8), fixed(1), 0}},
        {"setContrastAdjust", [](W& w) { return w.setContrastAdjust(kDev, 1.5, 3); }, 8, 4, 0, F, {fixed(1), fixed(2)}},
        {"setLumaContrib", [](W& w) { return w.setLumaContrib(kDev, -1); }, 8, 5, 0, F, {0}},
        {"setColourAdjust", [](W& w) { return w.setColourAdjust(kDev, -2, 2.5); }, 8, 6, 0, F, {fixed(-1), fixed(2)}},
        {"resetToDefaultCorrections", [](W& w) { return w.resetToDefaultCorrections(kDev); }, 8, 7, 1, V, {}},
        {"resetLiftAdjust", [](W& w) { return w.resetLiftAdjust(kDev); }, 8, 0, 0, F, {0, 0, 0, 0}},
        {"resetGammaAdjust", [](W& w) { return w.resetGammaAdjust(kDev); }, 8, 1, 0, F, {0, 0, 0, 0}},
        {"resetGainAdjust", [](W& w) { return w.resetGainAdjust(kDev); }, 8, 2, 0, F,
         {fixed(1), fixed(1), fixed(1), fixed(1)}},
        {"resetOffsetAdjust", [](W& w) { return w.resetOffsetAdjust(kDev); }, 8, 3, 0, F, {0, 0, 0, 0}},
        {"setPanTilt", [](W& w) { return w.setPanTilt(kDev, 2, -3); }, 11, 0, 0, F, {fixed(1), fixed(-1)}},
    };
}

} // namespace

TEST_F(CameraApiSim, EverySetterActionAndResetSendsOneCommandWithTheRowsAddressTypeAndClampedValues)
{
    for (const SendCase& c : sendCases()) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so the count of one and the index 0 below refer to this row's
        // command alone.
        session->sim().ClearRecording();
        EXPECT_TRUE(c.call(*api));
        ASSERT_TRUE(session->waitForCommands(1));
        const std::vector<Command> cmds = session->commands();
        // Has to be an ASSERT: the checks below read cmds[0].
        ASSERT_EQ(cmds.size(), 1u);
        EXPECT_EQ(cmds[0].device, int(kDev));
        EXPECT_EQ(cmds[0].address(), std::to_string(c.category) + "." + std::to_string(c.parameter));
        EXPECT_EQ(cmds[0].operation, c.operation);
        EXPECT_EQ(cmds[0].type, c.type);
        EXPECT_EQ(cmds[0].values, c.values);
    }
}

// A gain in decibels goes to 1.13 and its ISO equivalent to 1.1. The pairs seen in these tests
// double with every 6 dB: 0 gives 2, 12 gives 8 and 18 gives 16.
TEST_F(CameraApiSim, SensorGainMirrorsToIsoOnlyForGainsInTheMap)
{
    EXPECT_TRUE(api->setSensorGain(kDev, 12));
    ASSERT_TRUE(session->waitForCommands(2));
    std::vector<Command> cmds = session->commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].address(), "1.13");
    EXPECT_EQ(cmds[0].values, std::vector<int64_t>{12});
    EXPECT_EQ(cmds[1].address(), "1.1");
    EXPECT_EQ(cmds[1].values, std::vector<int64_t>{8});

    // 9 dB has no ISO equivalent: one command only (the sentinel proves nothing else followed).
    session->sim().ClearRecording();
    EXPECT_TRUE(api->setSensorGain(kDev, 9));
    // The exposure serves as the marker: an ISO command for the 9 dB gain would have arrived
    // between the two and made the count three.
    EXPECT_TRUE(api->setExposure(kDev, 1000));
    ASSERT_TRUE(session->waitForCommands(2));
    cmds = session->commands();
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[0].address(), "1.13");
    EXPECT_EQ(cmds[1].address(), "1.5");
}

// A single NaN among several values holds back the whole command, as with lift below, where the
// other three are valid. Infinities are treated differently: they are clamped and sent.
TEST_F(CameraApiSim, SettersGivenNaNSendNothingAndReturnFalse)
{
    EXPECT_FALSE(api->setApertureFstop(kDev, kNaN));
    EXPECT_FALSE(api->offsetFocus(kDev, kNaN));
    EXPECT_FALSE(api->setLiftAdjust(kDev, 0, kNaN, 0, 0));
    EXPECT_FALSE(api->setContrastAdjust(kDev, 0.5, kNaN));
    EXPECT_FALSE(api->setPanTilt(kDev, kNaN, 0));
    // The marker: commands arrive in the order they were sent, so finding this one alone shows
    // that the five calls above sent nothing.
    EXPECT_TRUE(api->setExposure(kDev, 1000));
    ASSERT_TRUE(session->waitForCommands(1));
    const std::vector<Command> cmds = session->commands();
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].address(), "1.5");
}

// One report with its raw wire values, and the single log line it must lead to.
struct ReportCase {
    uint8_t category, parameter, type;
    std::vector<int64_t> values;
    std::string expected;
};

TEST_F(CameraApiSim, EachReportedChangeFiresItsSignalOnceWithClampedValues)
{
    const uint8_t F = sim::kCameraFixed;
    // The order of the rows matters. Neighbouring rows expect different lines, as reportAndWait
    // needs, and 1.25 follows 15.5, so the aperture getter after the loop reads 1.5. Focus has no
    // clamp to show: -3.5 passes through unchanged.
    const std::vector<ReportCase> cases = {
        {0, 0, F, {fixed(-3.5)}, "focus 2 -3.5"},
        {0, 2, F, {fixed(15.5)}, "aperture 2 10"},
        {0, 2, F, {fixed(1.25)}, "aperture 2 1.5"},
        {0, 8, F, {fixed(-0.5)}, "zoom 2 0"},
        {0, 9, F, {fixed(3)}, "zoomSpeed 2 1"},
        {1, 13, sim::kCameraInt8, {-6}, "gain 2 -6"},
        {1, 16, F, {fixed(2)}, "nd 2 2"},
        {1, 2, sim::kCameraInt16, {3200, 12}, "wb 2 3200 12"},
        {1, 5, sim::kCameraInt32, {20000}, "exposure 2 20000"},
        {1, 8, sim::kCameraInt8, {3}, "detail 2 3"},
        {3, 1, sim::kCameraVoid, {1}, "pattern 2 1"},
        {4, 4, sim::kCameraInt8, {5}, "bars 2 5"},
        {8, 0, F, {fixed(3), fixed(-3), fixed(0.5), 0}, "lift 2 2 -2 0.5 0"},
        {8, 1, F, {fixed(5), 0, 0, fixed(-5)}, "gamma 2 4 0 0 -4"},
        {8, 2, F, {fixed(-1), fixed(1), fixed(2), 32767}, "gainAdjust 2 0 1 2 15.99951172"},
        {8, 3, F, {fixed(9), fixed(-9), 0, fixed(1)}, "offset 2 8 -8 0 1"},
        {8, 4, F, {fixed(1.5), fixed(3)}, "contrast 2 1 2"},
        {8, 5, F, {fixed(2)}, "luma 2 1"},
        {8, 6, F, {fixed(-1.5), fixed(3)}, "colour 2 -1 2"},
        {11, 0, F, {fixed(-2), fixed(0.5)}, "panTilt 2 -1 0.5"},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.expected);
        // Taken before the report, so the check after it finds a second firing of the same signal,
        // which a look at the last line alone would miss.
        const size_t before = log->lines.size();
        ASSERT_TRUE(reportAndWait(2, c.category, c.parameter, c.type, c.values, c.expected));
        EXPECT_EQ(log->lines.size(), before + 1) << "fired more than once";
    }
    // The getters return the same clamped values.
    double fstop = 0, r = 0, g = 0, b = 0, y = 0;
    EXPECT_TRUE(api->getApertureFstop(2, &fstop));
    EXPECT_EQ(fstop, 1.5);
    EXPECT_TRUE(api->getLiftAdjust(2, &r, &g, &b, &y));
    EXPECT_EQ(r, 2);
    EXPECT_EQ(g, -2);
    EXPECT_TRUE(api->getGainAdjust(2, &r, &g, &b, &y));
    EXPECT_EQ(r, 0);
}

TEST_F(CameraApiSim, ParametersWithoutASignalAndOtherEventsEmitNothing)
{
    // 1.1, 0.1 and 8.7 have no signal; a changed periodic-flush flag ("pmpc") and a changed
    // interval ("pfic") are no value changes.
    session->report(2, 1, 1, sim::kCameraInt8, {8});
    session->report(2, 0, 1, sim::kCameraVoid, {});
    session->report(2, 8, 7, sim::kCameraVoid, {});
    sim::SimCameraParameter p{2, 0, 0, sim::kCameraFixed, {fixed(0.25)}, false};
    session->sim().SendAtom(sim::BuildCameraParameterAtom(p));
    // Focus was reported after the three parameters without a signal, so a log with just one line
    // means that they added none.
    ASSERT_TRUE(waitUntil([&] { return log->lines.size() == 1; }));
    // Same value, other flag: only the periodic-flush setting changes, so focus must not be logged
    // again.
    p.periodicFlush = true;
    session->sim().SendAtom(sim::BuildCameraParameterAtom(p));
    session->sim().SendAtom(sim::BuildCatalogueAtom("CCst", {{"interval", 40}}));
    // Uses 0.5 because focus already stands at 0.25: a repeat would be no change of value, and its
    // line would be in the log before the report was made.
    sentinel(2, 0.5);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"focus 2 0.25", "focus 2 0.5"}));
    int8_t iso = 0;
    // No signal does not mean no value: the reported ISO can still be read through its getter.
    EXPECT_TRUE(api->getSensorGainInHundredISO(2, &iso));
    EXPECT_EQ(iso, 8);
}

TEST_F(CameraApiSim, WrongTypesAndShortArraysCountAsNotReported)
{
    // Aperture held as 16-bit integers, lift with two values only.
    const size_t two[4] = {0, 2, 0, 0};
    session->report(2, 0, 2, sim::kCameraInt16, {5});
    session->report(2, 8, 0, sim::kCameraFixed, {fixed(1), fixed(1)}, two);
    // Once this focus is logged, both malformed reports have been handled, and the log shows that
    // they emitted nothing.
    sentinel(2);
    EXPECT_EQ(log->lines, std::vector<std::string>{"focus 2 0.25"});
    double v[4];
    EXPECT_FALSE(api->getApertureFstop(2, &v[0]));
    EXPECT_FALSE(api->getLiftAdjust(2, &v[0], &v[1], &v[2], &v[3]));

    // setDefaults completes both.
    session->sim().ClearRecording();
    api->setDefaults(2);
    // The full set of defaults is 17 commands. Focus was reported by the sentinel and drops out,
    // which leaves 16; aperture and lift are still among them because their reports could not be
    // read.
    ASSERT_TRUE(waitUntil([&] { return session->commands().size() >= 16; }));
    bool aperture = false, lift = false;
    for (const Command& c : session->commands()) {
        // The default aperture is 5, sent as 5 * 2048 = 10240.
        aperture |= c.address() == "0.2" && c.values == std::vector<int64_t>{fixed(5)};
        lift |= c.address() == "8.0" && c.values == std::vector<int64_t>{0, 0, 0, 0};
    }
    EXPECT_TRUE(aperture);
    EXPECT_TRUE(lift);
}

TEST_F(CameraApiSim, FlushReplaysTheFifteenParametersDeviceByDevice)
{
    // An empty device list is valid and emits nothing.
    api->flush({});
    EXPECT_TRUE(log->lines.empty());

    // Both devices report everything (the defaults fill device 2 and the rest of device 1).
    api->setDefaults(1);
    api->setDefaults(2);
    // Pan/tilt is the last default that setDefaults sends, so its presence in the relay means that
    // the ones before it are on their way or there.
    ASSERT_TRUE(session->waitForCached(2, 11, 0));
    ASSERT_TRUE(session->waitForCached(1, 11, 0));
    ASSERT_TRUE(session->waitForCached(1, 8, 6));
    // A cached parameter may still have a shape that the wrapper turns down, so the wait goes on
    // until its own getters succeed.
    ASSERT_TRUE(waitUntil([&] {
        double p, t;
        return api->getPanTilt(1, &p, &t) && api->getPanTilt(2, &p, &t) && api->getColourAdjust(1, &p, &t) &&
               api->getColourAdjust(2, &p, &t);
    }));
    // The simulator answers a relative focus change on an unknown focus with an empty array, and
    // device 1 reports its gain in ISO only: both are completed here. Test pattern is not among
    // the defaults.
    session->report(2, 0, 0, sim::kCameraFixed, {fixed(0.75)});
    session->report(1, 1, 13, sim::kCameraInt8, {6});
    api->setTestPattern(1, false);
    api->setTestPattern(2, true);
    ASSERT_TRUE(waitUntil([&] { bool on; return api->getTestPattern(1, &on) && api->getTestPattern(2, &on); }));
    // A report of an unused camera comes last: once it is logged, so is every report before it.
    session->report(4, 0, 0, sim::kCameraFixed, {fixed(0.5)});
    ASSERT_TRUE(waitUntil([&] { return !log->lines.empty() && log->lines.back() == "focus 4 0.5"; }));
    // What came in while the devices were filled is dropped, so the lines counted below come from
    // flush alone.
    log->lines.clear();

    // Given as 2 before 1 to show that flush keeps the caller's order and does not sort the
    // devices.
    api->flush({2, 1});
    // Emitted on the caller's thread, so all are there at once.
    const std::vector<std::string> order = {"focus", "aperture", "gain",  "nd",         "wb",
                                            "exposure", "detail", "pattern", "lift",   "gamma",
                                            "gainAdjust", "offset", "contrast", "luma", "colour"};
    // 15 parameters for each of 2 devices. Zoom, zoom speed, the colour bars time and pan/tilt
    // have signals but take no part in the replay. An ASSERT, since the loop indexes 30 lines.
    ASSERT_EQ(log->lines.size(), 30u) << ::testing::PrintToString(log->lines);
    for (size_t i = 0; i < 30; ++i) {
        const std::string& line = log->lines[i];
        // i % 15 picks the signal and i < 15 the device: i = 15 gives "focus 1 ". The values are
        // not compared. The spaces keep "gain" from matching a "gainAdjust" line.
        const std::string expected = order[i % 15] + " " + (i < 15 ? "2" : "1") + " ";
        EXPECT_EQ(line.substr(0, expected.size()), expected) << i;
    }
}

TEST_F(CameraApiSim, DefaultsGoOnlyToUnreportedParametersAndTheColourBarsTimeAlways)
{
    api->setDefaults(3);
    // Focus, aperture, ND, gain (dB and ISO), white balance, exposure, detail, colour bars, four
    // colour corrections, contrast, luma, colour adjust, pan/tilt.
    ASSERT_TRUE(session->waitForCommands(17));
    ASSERT_TRUE(session->commandsArrived()); // and nothing more
    std::vector<std::string> got;
    for (const Command& c : session->commands())
        got.push_back(c.address() + (c.operation ? "+" : "") + "=" + [&] {
            std::string s;
            for (int64_t v : c.values)
                s += std::to_string(v) + ",";
            return s;
        }());
    // In the order of sending, with raw values: 10240 is an aperture of 5, 2048 is 1.0 and 1024 is
    // 0.5. Focus is the only relative one, an offset of 0, so the default leaves the lens where it
    // is.
    const std::vector<std::string> expected = {
        "0.0+=0,", "0.2=10240,", "1.16=0,", "1.13=0,", "1.1=2,", "1.2=5600,0,", "1.5=20000,", "1.8=1,", "4.4=0,",
        "8.0=0,0,0,0,", "8.1=0,0,0,0,", "8.2=2048,2048,2048,2048,", "8.3=0,0,0,0,", "8.4=1024,2048,", "8.5=2048,",
        "8.6=0,2048,", "11.0=0,0,"};
    EXPECT_EQ(got, expected);

    // Once everything is reported, only the colour bars time goes out. (The simulator answers the
    // relative focus change on an unknown focus with an empty array: the camera's own report is
    // made here.)
    session->report(3, 0, 0, sim::kCameraFixed, {fixed(0.75)});
    // The next setDefaults skips only what the wrapper can read by then, so the test waits for the
    // focus report, for pan/tilt, which was sent last, and for the colour bars time.
    ASSERT_TRUE(waitUntil([&] { double f; return api->getFocus(3, &f); }));
    ASSERT_TRUE(waitUntil([&] { double p, t; return api->getPanTilt(3, &p, &t); }));
    ASSERT_TRUE(waitUntil([&] { int8_t s; return api->getColourBarsDisplayTime(3, &s); }));
    // Commands still under way would land in the recording after it is cleared and be taken for
    // new ones.
    ASSERT_TRUE(session->commandsArrived());
    session->sim().ClearRecording();
    api->setDefaults(3);
    ASSERT_TRUE(session->waitForCommands(1));
    api->setExposure(3, 1000); // a marker: nothing was sent between the two
    ASSERT_TRUE(session->waitForCommands(2));
    const std::vector<Command> cmds = session->commands();
    ASSERT_EQ(cmds.size(), 2u) << cmds[0].address() << " " << cmds[1].address();
    // Sent again although its value has been reported, unlike all the other defaults.
    EXPECT_EQ(cmds[0].address(), "4.4");
    EXPECT_EQ(cmds[1].address(), "1.5");
}

// The switches travel in "CCdo" atoms, whose bytes lie one further on than in "CCmd": device at 9,
// category at 10, parameter at 11 and the on/off flag at 12. They are therefore read directly here
// and not through decodeCommand.
TEST_F(CameraApiSim, PeriodicFlushSwitchesGoOutInOrder)
{
    api->setPeriodicFlush(2, true);
    // 14 switches: focus, zoom, the test pattern and pan/tilt are not among them.
    ASSERT_TRUE(session->waitForCommands(14, 3000, "CCdo"));
    std::vector<std::string> got;
    for (const sim::RecordedAtom& a : session->sim().atoms(sim::FourCC("CCdo"))) {
        EXPECT_EQ(sim::Get8(a.bytes, 9), 2);
        EXPECT_EQ(sim::Get8(a.bytes, 12), 1);
        got.push_back(std::to_string(sim::Get8(a.bytes, 10)) + "." + std::to_string(sim::Get8(a.bytes, 11)));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"1.13", "1.1", "1.16", "1.2", "1.5", "1.8", "4.4", "8.0", "8.1", "8.2",
                                             "8.3", "8.4", "8.5", "8.6"}));
    session->sim().ClearRecording();
    EXPECT_TRUE(api->setApertureFstopPeriodicFlush(2, false));
    EXPECT_TRUE(api->setSensorGainPeriodicFlush(2, false));
    // Two calls give three atoms, because the gain switch is followed by one for its ISO mirror:
    // parameter 2 for the aperture, then 13 and 1.
    ASSERT_TRUE(session->waitForCommands(3, 3000, "CCdo"));
    const auto atoms = session->sim().atoms(sim::FourCC("CCdo"));
    ASSERT_EQ(atoms.size(), 3u);
    EXPECT_EQ(sim::Get8(atoms[0].bytes, 11), 2);
    EXPECT_EQ(sim::Get8(atoms[1].bytes, 11), 13);
    EXPECT_EQ(sim::Get8(atoms[2].bytes, 11), 1);
    EXPECT_EQ(sim::Get8(atoms[2].bytes, 12), 0);
}
