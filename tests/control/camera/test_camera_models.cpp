// The camera models' formulas, the colour value type and the camera type table, over a stand-in
// relay whose sends are recorded as text.
#include "CameraCapabilities.h"
#include "CameraControlColourModel.h"
#include "CameraControlVynModel.h"
#include "ColourRGBY.h"
#include "FakeCameraRelay.h"
#include "FakeInterfaces.h"
#include "SimSession.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <stdexcept>

using cameratest::FakeCameraRelay;

namespace {

const uint32_t kFloat = kVynCameraControlDataTypeFloat;

// Fixture with a recording relay and the API object built on it. Models in the tests share this
// api, so the relay's record runs on across the models of one test.
class Relay : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::sharedApp("test_camera_models");
        relay = FakeCameraRelay::create();
        api = QSharedPointer<APICameraControl>::create(relay);
    }
    void TearDown() override
    {
        // The API object goes first, while the fixture's own reference still keeps the relay
        // alive; Release() then gives that reference up.
        api.reset();
        relay->Release();
    }
    std::string lastSent()
    {
        // Gives an empty text when nothing was sent, so a comparison fails plainly instead of
        // reading the back of an empty list.
        const auto s = relay->sent();
        return s.empty() ? std::string() : s.back();
    }
    FakeCameraRelay* relay = nullptr;
    QSharedPointer<APICameraControl> api;
};

} // namespace

// ---- camera type table -------------------------------------------------------------------------

TEST(CameraCapabilities, SixteenRowsWithoutGapsUniqueNamesAndGainsWithinTheirSteps)
{
    using namespace CameraControl;
    // Fatal on a wrong size, as the checks below assume that the table is filled.
    ASSERT_EQ(kCameraCapabilites.size(), 16u);
    EXPECT_STREQ(kCameraCapabilites.at(kVynCameraTypeGeneric).fullName, "Generic Camera");
    std::set<std::string> full, shortNames;
    // Iteration has to yield the keys 0, 1, 2 and so on. A missing type or a gap in the numbering
    // breaks the match from there on.
    int key = 0;
    for (const auto& kv : kCameraCapabilites) {
        EXPECT_EQ(int(kv.first), key++);
        // insert() returns false in second when the name is already in the set, which is how a
        // duplicate is found.
        EXPECT_TRUE(full.insert(kv.second.fullName).second) << kv.second.fullName;
        EXPECT_TRUE(shortNames.insert(kv.second.shortName).second) << kv.second.shortName;
        EXPECT_NE(std::string(kv.second.fullName), "None");
        // Stops here on an empty list, which would have no first or last step.
        ASSERT_FALSE(kv.second.gainSteps.empty());
        EXPECT_TRUE(std::is_sorted(kv.second.gainSteps.begin(), kv.second.gainSteps.end()));
        // The initial gain must be one of the listed steps, not just a value between them.
        EXPECT_NE(std::find(kv.second.gainSteps.begin(), kv.second.gainSteps.end(), kv.second.initialGain),
                  kv.second.gainSteps.end())
            << kv.second.fullName;
    }
}

// ---- colour value type ---------------------------------------------------------------------------

struct YccCase {
    ColourRGBY rgb;
    double y, cb, cr;
};

// The expected values follow Rec. 709 in video range: Y' spans 16 to 235 and the chroma values are
// centred on 128. For pure red the luma is 0.2126, so Y' is 16 + 0.2126 * 219, about 62.56, and Cb
// is about 102.34.
TEST(ColourRGBY, Rec709BothWaysWithClampingOnlyTowardsYCbCr)
{
    // The fourth component differs between rows without an effect on the result. In the last row
    // the raw Cr would be 128 - 224 = -96, so it is held at 16, while Cb stays in range and is not
    // limited.
    const std::vector<YccCase> cases = {
        {ColourRGBY(0, 0, 0, 7), 16, 128, 128},
        {ColourRGBY(1, 1, 1, -3), 235, 128, 128},
        {ColourRGBY(0.5, 0.5, 0.5, 0), 125.5, 128, 128},
        {ColourRGBY(1, 0, 0, 0), 16 + 0.2126 * 219, 128 - 0.2126 / 0.9278 * 112, 240},
        {ColourRGBY(0, 0, 1, 0), 16 + 0.0722 * 219, 240, 128 - 0.0722 / 0.7874 * 112},
        {ColourRGBY(2, 2, 2, 0), 235, 128, 128},    // clamped
        {ColourRGBY(-1, -1, -1, 0), 16, 128, 128},  // clamped
        {ColourRGBY(-2, 0, 0, 0), 16, 128 + 0.4252 / 0.9278 * 112, 16}, // Y and Cr clamped
    };
    for (const YccCase& c : cases) {
        const ColourYCbCr y = c.rgb.toYCbCr();
        EXPECT_NEAR(y.y, c.y, 1e-9) << c.rgb.r << " " << c.rgb.g << " " << c.rgb.b;
        EXPECT_NEAR(y.cb, c.cb, 1e-9);
        EXPECT_NEAR(y.cr, c.cr, 1e-9);
    }
    // Back: unclamped, y untouched.
    struct Back {
        ColourYCbCr ycc;
        double r, g, b;
    };
    // Values outside 0 to 1 must survive this direction: Y' 254 gives (254 - 16) / 219, about
    // 1.087, and the last row yields a negative green.
    const std::vector<Back> back = {
        {{235, 128, 128}, 1, 1, 1},
        {{16, 128, 128}, 0, 0, 0},
        {{125.5, 128, 128}, 0.5, 0.5, 0.5},
        {{16 + 0.2126 * 219, 128 - 0.2126 / 0.9278 * 112, 240}, 1, 0, 0},
        {{254, 128, 128}, 238.0 / 219, 238.0 / 219, 238.0 / 219},
        {{16, 240, 128}, 0, -0.0722 * 0.9278 / 0.7152, 0.9278},
    };
    for (const Back& c : back) {
        // The colour starts at 9 so that a component left unwritten by set() shows up, and y
        // starts at 0.25 to show that set() leaves it alone.
        ColourRGBY v(9, 9, 9, 0.25);
        v.set(c.ycc);
        EXPECT_NEAR(v.r, c.r, 1e-9) << c.ycc.y << " " << c.ycc.cb << " " << c.ycc.cr;
        EXPECT_NEAR(v.g, c.g, 1e-9);
        EXPECT_NEAR(v.b, c.b, 1e-9);
        EXPECT_EQ(v.y, 0.25);
    }
}

TEST(ColourRGBY, CategoryScalingBothWaysAndClamping)
{
    struct Case {
        int category;
        double value, normalised;
    };
    // The ranges are -2 to 2 for category 0, -4 to 4 for 1, 0 to 16 for 2 and -175 to 225 for 3;
    // other numbers pass values through unchanged. In category 3 a value of 0 becomes 175 / 400 =
    // 0.4375, not 0.5.
    const std::vector<Case> cases = {
        {0, -2, 0}, {0, 0, 0.5}, {0, 2, 1}, {0, 1, 0.75},     {1, -4, 0},   {1, 0, 0.5},  {1, 2, 0.75},
        {2, 0, 0},  {2, 1, 1.0 / 16}, {2, 8, 0.5}, {2, 16, 1}, {3, 0, 0.4375}, {3, -175, 0}, {3, 225, 1},
        {3, 25, 0.5}, {7, 0.3, 0.3}, {-1, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        // The constructor with one argument fills all four components, so checking r and y here
        // and g and y below covers colour and luma alike.
        const ColourRGBY n = ColourRGBY(c.value).getNormalisedForCategory(c.category);
        EXPECT_NEAR(n.r, c.normalised, 1e-12) << c.category << " " << c.value;
        EXPECT_NEAR(n.y, c.normalised, 1e-12);
        // Scaling is the exact inverse of normalising, so the same table serves for the way back.
        const ColourRGBY s = ColourRGBY(c.normalised).getScaledForCategory(c.category);
        EXPECT_NEAR(s.g, c.value, 1e-9);
        EXPECT_NEAR(s.y, c.value, 1e-9);
    }
    // Limits work on each component separately: -3 and 20 are cut to -2 and 2, while 0.5 stays.
    const ColourRGBY clamped = ColourRGBY(-3, 3, 0.5, 20).getClampedForCategory(0);
    EXPECT_EQ(clamped, ColourRGBY(-2, 2, 0.5, 2));
    EXPECT_EQ(ColourRGBY(-1, 17, 4, 0).getClampedForCategory(2), ColourRGBY(0, 16, 4, 0));
}

TEST(ColourRGBY, OperationsWorkPerComponent)
{
    ColourRGBY a(1, 2, 3, 4);
    a += 1;
    EXPECT_EQ(a, ColourRGBY(2, 3, 4, 5));
    a -= ColourRGBY(1, 1, 1, 1);
    EXPECT_EQ(a, ColourRGBY(1, 2, 3, 4));
    // Adding gives (2, 2, 3, 5), which the division then halves.
    a += ColourRGBY(1, 0, 0, 1);
    a /= 2;
    EXPECT_EQ(a, ColourRGBY(1, 1, 1.5, 2.5));
    ColourRGBY b(9, 9, 9, 7);
    // Copies red, green and blue but keeps the target's own y of 7.
    b.setRGB(a);
    EXPECT_EQ(b, ColourRGBY(1, 1, 1.5, 7));
    // The order is lexicographic: here the last component decides, in the next line the second one
    // does, although the later ones are smaller.
    EXPECT_TRUE(ColourRGBY(1, 2, 3, 4) < ColourRGBY(1, 2, 3, 5));
    EXPECT_FALSE(ColourRGBY(1, 3, 0, 0) < ColourRGBY(1, 2, 9, 9));
    // QMetaType::type() returns 0 for a name that is not registered, so the two checks need this
    // call first.
    registerColourMetaTypes();
    EXPECT_NE(QMetaType::type("ColourRGBY"), 0);
    EXPECT_NE(QMetaType::type("ColourYCbCr"), 0);
}

// ---- lens model's iris scale -------------------------------------------------------------------

TEST(IrisScale, TwoLinearHalvesBothWays)
{
    struct Case {
        double n, fstop;
    };
    // The halves meet at 0.5 and 5.0 and differ in slope: the upper one covers 3.5 stops of scale,
    // the lower one 5. So 0.75 gives 1.5 + 0.5 * 3.5 = 3.25 and 0.25 gives 5 + 0.5 * 5 = 7.5.
    const std::vector<Case> cases = {{1.0, 1.5}, {0.75, 3.25}, {0.5, 5.0}, {0.25, 7.5}, {0.0, 10.0}};
    for (const Case& c : cases) {
        EXPECT_NEAR(CameraControlVynModel::normalisedToFstop(c.n), c.fstop, 1e-12) << c.n;
        EXPECT_NEAR(CameraControlVynModel::fstopToNormalised(c.fstop), c.n, 1e-12) << c.fstop;
    }
    // 2.8 lies in the upper half, 1.3 above its end at 1.5, which takes 0.5 * 1.3 / 3.5 off 1.
    EXPECT_NEAR(CameraControlVynModel::fstopToNormalised(2.8), 1 - 0.5 * 1.3 / 3.5, 1e-12);
    EXPECT_NEAR(CameraControlVynModel::fstopToNormalised(2.8), 0.814, 0.001);
}

TEST(LensModel, ValueListsAndConstructionWithoutASwitcher)
{
    EXPECT_EQ(CameraControlVynModel::ndFilterSteps(), (QVector<int>{0, 2, 4, 6}));
    const QVector<int> wb = CameraControlVynModel::whiteBalanceSteps();
    // The count and the two ends together fit an even spacing of 7500 / 150 = 50 kelvin.
    ASSERT_EQ(wb.size(), 151);
    EXPECT_EQ(wb.front(), 2500);
    EXPECT_EQ(wb.back(), 10000);
    const QVector<qreal> shutter = CameraControlVynModel::shutterValues();
    ASSERT_EQ(shutter.size(), 18);
    // Durations in microseconds, the longest first, from 1/24 to 1/2000 of a second.
    EXPECT_EQ(shutter.front(), 1000000.0 / 24);
    EXPECT_EQ(shutter.back(), 500.0);
}

TEST(LensModel, ConstructionFailsWithoutAPrivateInterfaceOrAProductId)
{
    testsupport::sharedApp("test_camera_models");
    // Builds a model just to see how its constructor ends, and turns the exception into text so
    // that the cases compare in one line.
    auto failure = [](IVynSwitcher* s) -> std::string {
        try {
            CameraControlVynModel m(0, s, {});
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "no exception";
    };
    EXPECT_EQ(failure(nullptr), "CameraControlVynModel: failed to get private interface");
    // A switcher that does not answer the query for the private interface must fail in the same
    // way as a null one.
    Fake_IVynSwitcher root;
    EXPECT_EQ(failure(&root), "CameraControlVynModel: failed to get private interface");
    Fake_IVynSwitcherPrivate priv;
    root.answerQuery(IID_IVynSwitcherPrivate, &priv);
    // With the interface in place, the constructor gets as far as the product id and has to report
    // that call's failure separately.
    priv.stub("GetProductId", E_FAIL);
    EXPECT_EQ(failure(&root), "CameraControlVynModel: failed to get Product Id");
    // The same call now succeeds and hands out a value, so the construction below goes through.
    priv.stub("GetProductId", S_OK, {QVariant(uint32_t(0x6d323031))});
    CameraControlVynModel m(4, &root, {});
    // The camera's device number is the input index plus one; the texts sent by the colour models
    // follow the same rule.
    EXPECT_EQ(m.deviceIndex(), 5);
    EXPECT_EQ(m.inputIndex(), 4);

    // The iris coarse setting: the profile's setter announces it, the control's own does not.
    QSignalSpy coarse(&m, &CameraControlVynModel::apertureCoarseChanged);
    EXPECT_EQ(m.apertureCoarse(), 1.0);
    // The value is stored without a signal, since the control that made the change already shows
    // it.
    m.userChangeApertureCoarse(0.25);
    EXPECT_EQ(coarse.count(), 0);
    EXPECT_EQ(m.apertureCoarse(), 0.25);
    m.setApertureCoarse(0.5);
    ASSERT_EQ(coarse.count(), 1);
    EXPECT_EQ(coarse.takeFirst()[0].toDouble(), 0.5);
}

TEST(CameraListEntry, SelectionLockNameAndTallyFollowTheirCameraIndexOnly)
{
    testsupport::sharedApp("test_camera_models");
    CameraControlCameraModel m;
    // The entry stands for input 2; calls that carry another index must leave it untouched.
    m.setInputIndex(2);
    QSignalSpy selected(&m, &CameraControlCameraModel::selectedChanged);
    QSignalSpy locked(&m, &CameraControlCameraModel::lockedChanged);
    QSignalSpy name(&m, &CameraControlCameraModel::nameChanged);
    QSignalSpy onAir(&m, &CameraControlCameraModel::onAirChanged);
    // The entry was not selected before and is not now, so there is no change to announce.
    m.setPreview(1);
    EXPECT_EQ(selected.count(), 0);
    m.setPreview(2);
    // The repeated call checks that a signal follows a change of state, not the call.
    m.setPreview(2);
    EXPECT_EQ(selected.count(), 1);
    // Choosing another input deselects this entry, which is the second change.
    m.setPreview(3);
    EXPECT_EQ(selected.count(), 2);
    EXPECT_FALSE(m.selected());
    m.setLocked(true);
    m.setLocked(true);
    EXPECT_EQ(locked.count(), 1);
    // Name and tally for inputs 1 and 0 are dropped; just the calls for input 2 come through.
    m.setName(1, "CAM1");
    m.setName(2, "CAM3");
    m.setOnAir(0, true);
    m.setOnAir(2, true);
    ASSERT_EQ(name.count(), 1);
    EXPECT_EQ(name.takeFirst()[0].toString(), "CAM3");
    EXPECT_EQ(onAir.count(), 1);
    // flush() announces the current state again although nothing changed, so both counts rise by
    // one.
    m.flush();
    EXPECT_EQ(selected.count(), 3);
    EXPECT_EQ(locked.count(), 2);
    EXPECT_EQ(locked.takeLast()[0].toBool(), true);
}

// ---- colour model: conversions to the camera ---------------------------------------------------

struct SendCase {
    const char* name;
    // The user action to run on a fresh model.
    std::function<void(CameraControlColourModel&)> edit;
    // The expected record: the operation, the device number, category and parameter joined by a
    // dot, then the values.
    std::string sent;
};

TEST_F(Relay, ColourModelConvertsHeldUnitsToTheCamerasWithRounding)
{
    using M = CameraControlColourModel;
    // The model holds 0 to 1 scales that are converted on sending. Hue becomes 2h - 1, contrast
    // and saturation are doubled, tint becomes (t - 0.5) * 100, so 0.245 gives -25.5 and is sent
    // as -26. Black level becomes (v - 0.5) * 0.8, so 0.75 gives 0.2. The increments start from
    // the defaults: gain luma 1 - 2 = -1 is limited to 0.
    const std::vector<SendCase> cases = {
        {"contrast", [](M& m) { m.userChangeContrast(0.25, 0.5); }, "SetFloats 2 8.4 0.25 1"},
        {"contrast clamped", [](M& m) { m.userChangeContrast(1.5, 2); }, "SetFloats 2 8.4 1 2"},
        {"hue 0.5", [](M& m) { m.userChangeColourAdjust(0.5, 0.5); }, "SetFloats 2 8.6 0 1"},
        {"hue 1", [](M& m) { m.userChangeColourAdjust(1.0, 0.25); }, "SetFloats 2 8.6 1 0.5"},
        {"hue 0", [](M& m) { m.userChangeColourAdjust(0.0, 1.0); }, "SetFloats 2 8.6 -1 2"},
        {"tint 0.5", [](M& m) { m.userChangeTint(0.5); }, "SetInt16s 2 1.2 2500 0"},
        {"tint 0.2", [](M& m) { m.userChangeTint(0.2); }, "SetInt16s 2 1.2 2500 -30"},
        {"tint 0.755 rounds up", [](M& m) { m.userChangeTint(0.755); }, "SetInt16s 2 1.2 2500 26"},
        {"tint 0.245 rounds away from zero", [](M& m) { m.userChangeTint(0.245); }, "SetInt16s 2 1.2 2500 -26"},
        {"temperature 5599.5",
         [](M& m) { m.whiteBalance().set({5599.5, 0.5}); }, "SetInt16s 2 1.2 5600 0"},
        {"temperature 5599.4",
         [](M& m) { m.whiteBalance().set({5599.4, 0.5}); }, "SetInt16s 2 1.2 5599 0"},
        {"temperature below range", [](M& m) { m.whiteBalance().set({100, 0.5}); }, "SetInt16s 2 1.2 2500 0"},
        {"luminance", [](M& m) { m.userChangeLuminance(0.75); }, "SetFloats 2 8.5 0.75"},
        {"luminance reset", [](M& m) { m.userResetLuminance(); }, "SetFloats 2 8.5 1"},
        {"luma mix clamped", [](M& m) { m.userChangedLumaMixIncremental(3); }, "SetFloats 2 8.5 1"},
        {"black level", [](M& m) { m.userChangeBlackLevel(0.75, ColourRGBY(0.1, 0.2, 0.3, 9)); },
         "SetFloats 2 8.0 0.1 0.2 0.3 0.2"},
        {"black level 0.5", [](M& m) { m.userChangeBlackLevel(0.5, ColourRGBY()); }, "SetFloats 2 8.0 0 0 0 0"},
        {"reset lift rgb", [](M& m) { m.userResetLift(true, false); }, "SetFloats 2 8.0 0 0 0 0"},
        {"reset gain", [](M& m) { m.userResetGain(); }, "SetFloats 2 8.2 1 1 1 1"},
        {"gamma clamped", [](M& m) { m.userSetGamma(ColourRGBY(5, -5, 1, 0)); }, "SetFloats 2 8.1 4 -4 1 0"},
        {"gain increment", [](M& m) { m.userChangedGainRGBYIncremental(1, 0, 0, -2); }, "SetFloats 2 8.2 2 1 1 0"},
        {"detail 7", [](M& m) { m.userSetDetailLevel(7); }, "SetInt8s 2 1.8 3"},
        {"detail -1", [](M& m) { m.userSetDetailLevel(-1); }, "SetInt8s 2 1.8 0"},
        {"colour bars", [](M& m) { m.userSetColourBars(true); }, "SetInt8s 2 4.4 10"},
        {"colour bars off", [](M& m) { m.userSetColourBars(false); }, "SetInt8s 2 4.4 0"},
        {"reset all", [](M& m) { m.userResetToDefault(); }, "ToggleFlags 2 8.7"},
        {"offset direct", [](M& m) { m.userSetOffset(ColourRGBY(25, 25, 25, 1)); }, "SetFloats 2 8.3 8 8 8 1"},
        {"saturation increment", [](M& m) { m.userChangedSaturationIncremental(0.25); }, "SetFloats 2 8.6 0 1.5"},
        {"hue increment", [](M& m) { m.userChangedHueIncremental(-0.25); }, "SetFloats 2 8.6 -0.5 1"},
        {"contrast increment", [](M& m) { m.userChangedContrastIncremental(0.25); }, "SetFloats 2 8.4 0.5 1.5"},
    };
    for (const SendCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so that edits start from the default values and not from the
        // previous case's result. Input 1 appears as device 2 in the texts.
        CameraControlColourModel m(1, api, nullptr, 10000);
        // The relay is shared by the cases, so the number of sends is compared with the count
        // before the edit.
        const size_t before = relay->sent().size();
        c.edit(m);
        // One edit makes exactly one send.
        ASSERT_EQ(relay->sent().size(), before + 1);
        EXPECT_EQ(lastSent(), c.sent);
    }
}

TEST_F(Relay, ColourModelEditsWithNaNSendNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CameraControlColourModel m(0, api, nullptr, 10000);
    m.userChangeContrast(nan, 0.5);
    m.userChangeLuminance(nan);
    m.userChangeTint(nan);
    // One NaN component is enough to reject the whole colour; the valid ones are not sent on their
    // own.
    m.userSetLift(ColourRGBY(0, nan, 0, 0));
    m.userSetOffset(ColourRGBY(nan));
    m.userChangedLiftIncremental(nan, 0, 0);
    m.userSetGainYCbCr(ColourYCbCr(nan, 128, 128), 1);
    // The colour is valid here and the separate luma is NaN, which must also stop the edit.
    m.userSetOffsetYCbCr(ColourYCbCr(100, 128, 128), nan);
    m.userChangedHueIncremental(nan);
    EXPECT_TRUE(relay->sent().empty());
}

struct ReportCase {
    const char* name;
    uint32_t category, parameter, type;
    std::vector<double> values;
    // Selects which of the connected signals is recorded for the case.
    const char* signal;
    std::vector<double> expected;
};

TEST_F(Relay, ColourModelConvertsReportsBack)
{
    const uint32_t i16 = kVynCameraControlDataTypeInt16, i8 = kVynCameraControlDataTypeInt8;
    // The inverse of the conversions for sending: hue -1 becomes (-1 + 1) / 2 = 0, tint 25 becomes
    // 0.5 + 25 / 100 = 0.75 and black level luma 0.2 becomes 0.5 + 0.2 / 0.8 = 0.75. Detail 9 is
    // limited to 3, and a non-zero colour bars value counts as on.
    const std::vector<ReportCase> cases = {
        {"contrast", 8, 4, kFloat, {0.25, 1.5}, "contrastChanged", {0.25, 0.75}},
        {"colour adjust", 8, 6, kFloat, {-1, 1}, "colourAdjustChanged", {0, 0.5}},
        {"colour adjust top", 8, 6, kFloat, {1, 2}, "colourAdjustChanged", {1, 1}},
        {"white balance", 1, 2, i16, {3200, 25}, "whiteBalanceChanged", {3200, 0.75}},
        {"white balance low tint", 1, 2, i16, {5600, -50}, "whiteBalanceChanged", {5600, 0}},
        {"luma", 8, 5, kFloat, {0.5}, "luminanceChanged", {0.5}},
        {"black level", 8, 0, kFloat, {0.1, 0.1, 0.1, 0.2}, "blackLevelChanged", {0.75}},
        {"black level low", 8, 0, kFloat, {0, 0, 0, -0.4}, "blackLevelChanged", {0}},
        {"detail", 1, 8, i8, {9}, "detailLevelChanged", {3}},
        {"colour bars", 4, 4, i8, {3}, "colourBarsChanged", {1}},
        {"colour bars off", 4, 4, i8, {0}, "colourBarsChanged", {0}},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        CameraControlColourModel m(1, api, nullptr, 10000);
        std::vector<double> got;
        // Context object for the lambdas. Declared after got, it is destroyed first, which cuts
        // the connections before the vector they write to is gone.
        QObject ctx;
        using M = CameraControlColourModel;
        auto pair = [&](QPair<qreal, qreal> p) { got = {p.first, p.second}; };
        // All handlers are connected for every case, and the name comparison lets just the
        // expected one write to got.
        QObject::connect(&m, &M::contrastChanged, &ctx, [&](QPair<qreal, qreal> p) { if (!strcmp(c.signal, "contrastChanged")) pair(p); });
        QObject::connect(&m, &M::colourAdjustChanged, &ctx, [&](QPair<qreal, qreal> p) { if (!strcmp(c.signal, "colourAdjustChanged")) pair(p); });
        QObject::connect(&m, &M::whiteBalanceChanged, &ctx, [&](QPair<qreal, qreal> p) { if (!strcmp(c.signal, "whiteBalanceChanged")) pair(p); });
        QObject::connect(&m, &M::luminanceChanged, &ctx, [&](double v) { if (!strcmp(c.signal, "luminanceChanged")) got = {v}; });
        QObject::connect(&m, &M::blackLevelChanged, &ctx, [&](double v, ColourRGBY) { if (!strcmp(c.signal, "blackLevelChanged")) got = {v}; });
        QObject::connect(&m, &M::detailLevelChanged, &ctx, [&](uint8_t v) { if (!strcmp(c.signal, "detailLevelChanged")) got = {double(v)}; });
        QObject::connect(&m, &M::colourBarsChanged, &ctx, [&](bool v) { if (!strcmp(c.signal, "colourBarsChanged")) got = {double(v)}; });
        // The value is placed in the relay first, because the notification below carries only the
        // address and the model then has to fetch the value.
        relay->hold(2, c.category, c.parameter, c.type, c.values);
        api->ParameterChanged(2, c.category, c.parameter);
        // If the expected signal did not come, got is still empty and the case ends here, before
        // the loop reads it.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.expected[i], 1e-9) << i;
        EXPECT_TRUE(relay->sent().empty()) << "a report was sent back";
    }
}

TEST_F(Relay, YCbCrEditsKeepTheCamerasLumaAndOffsetsUseTheirOwnRange)
{
    CameraControlColourModel m(0, api, nullptr, 10000);
    // A chroma edit on lift at its default: normalised (0.5, 0.5, 0.5) is Y 125.5.
    m.userChangedLiftIncremental(0, 10, -10);
    ColourRGBY lift;
    {
        // The accessor requires the variable's mutex to be held by the caller; the inner block
        // copies the value and releases the lock at once.
        QMutexLocker lock(&m.lift().mutex());
        lift = m.lift().valueLockHeld();
    }
    // Lift 0 is the middle of its range, so it normalises to 0.5 and Y' 125.5. The increments move
    // Cb from 128 to 138 and Cr from 128 to 118 and leave Y' alone.
    const ColourYCbCr after = lift.getNormalisedForCategory(0).toYCbCr();
    EXPECT_NEAR(after.y, 125.5, 1e-9);
    EXPECT_NEAR(after.cb, 138, 1e-9);
    EXPECT_NEAR(after.cr, 118, 1e-9);
    EXPECT_EQ(lift.y, 0); // the luma lift is untouched

    // Setting from Y'CbCr with the cached luma keeps the variable's Y.
    CameraControlColourModel g(0, api, nullptr, 10000);
    // The final true asks for the cached luma, so the 200 given here is dropped in favour of
    // 125.5, while Cr 140 is taken over.
    g.userSetGammaYCbCr(ColourYCbCr(200, 128, 140), 0.5, true);
    ColourRGBY gamma;
    {
        QMutexLocker lock(&g.gamma().mutex());
        gamma = g.gamma().valueLockHeld();
    }
    EXPECT_NEAR(gamma.getNormalisedForCategory(1).toYCbCr().y, 125.5, 1e-9);
    EXPECT_NEAR(gamma.getNormalisedForCategory(1).toYCbCr().cr, 140, 1e-9);
    EXPECT_EQ(gamma.y, 0.5);
    // Without it, Y is taken as given: (235, 128, 128) is white at the top of the gain range.
    CameraControlColourModel k(0, api, nullptr, 10000);
    k.userSetGainYCbCr(ColourYCbCr(235, 128, 128), 2);
    EXPECT_EQ(lastSent(), "SetFloats 1 8.2 16 16 16 2");

    // Offsets: the luma of an offset of 0 is that of 0.4375 grey; the Y'CbCr path scales over
    // -175..225 and the wrapper clamps to the camera's -8..8.
    EXPECT_NEAR(CameraControlColourModel::offsetLuma(ColourRGBY(0.0)), 0.4375 * 219 + 16, 1e-9);
    CameraControlColourModel o(0, api, nullptr, 10000);
    // A negative value marks the luma as not yet known; it becomes usable with the first offset
    // report.
    EXPECT_LT(o.cachedOffsetLuma(), 0);
    relay->hold(1, 8, 3, kFloat, {0, 0, 0, 0});
    api->ParameterChanged(1, 8, 3);
    // 0.4375 * 219 + 16 = 111.8125.
    EXPECT_NEAR(o.cachedOffsetLuma(), 0.4375 * 219 + 16, 1e-9);
    // Y' 16 is black, which scales to -175 and is then limited to -8.
    o.userSetOffsetYCbCr(ColourYCbCr(16, 128, 128), 0.5, false);
    EXPECT_EQ(lastSent(), "SetFloats 1 8.3 -8 -8 -8 0.5");
    // The Y' of 0 given here is ignored because of the final true.
    o.userSetOffsetYCbCr(ColourYCbCr(0, 128, 128), 0.25, true);
    // The cached luma is that of an offset of 0: grey 0.4375, which scales back to 0.
    std::istringstream sent(lastSent());
    std::string op, dev, address;
    // The colours start at 1 so that a text which ends too early does not pass for zeros.
    double sr = 1, sg = 1, sb = 1, sy = 0;
    sent >> op >> dev >> address >> sr >> sg >> sb >> sy;
    EXPECT_EQ(address, "8.3");
    EXPECT_NEAR(sr, 0, 1e-9);
    EXPECT_NEAR(sg, 0, 1e-9);
    EXPECT_NEAR(sb, 0, 1e-9);
    EXPECT_EQ(sy, 0.25);
}

TEST_F(Relay, ColourModelFlushSendsRangesThenReplays)
{
    CameraControlColourModel m(0, api, nullptr, 10000);
    QSignalSpy ranges(&m, &CameraControlColourModel::colourRangesChanged);
    QSignalSpy lift(&m, &CameraControlColourModel::liftChanged);
    // Announces the ranges on its own, without a report from the camera.
    m.flushUISetup();
    EXPECT_EQ(ranges.count(), 1);
    // Held in the relay without a notification, so the liftChanged below can only come from
    // flush().
    relay->hold(1, 8, 0, kFloat, {0.5, 0, 0, 0});
    m.flush();
    EXPECT_EQ(ranges.count(), 2);
    ASSERT_EQ(lift.count(), 1);
    const auto args = ranges.takeFirst();
    // The first range is 128 plus and minus 48, the third 128 plus and minus 16.
    EXPECT_EQ((args[0].value<QPair<qreal, qreal>>()), (QPair<qreal, qreal>(80, 176)));
    EXPECT_EQ((args[2].value<QPair<qreal, qreal>>()), (QPair<qreal, qreal>(112, 144)));
    EXPECT_EQ(lift.takeFirst()[0].value<ColourRGBY>(), ColourRGBY(0.5, 0, 0, 0));
}
