/*
 * Checks the conversions between a value x and a scale position y at reference points, at the ends
 * of their ranges and beyond them. toY and toX answer without touching the stored pair, while setX
 * and setY store one side and compute the other. The linear conversion and the upper part of the
 * level tapers run on past their ends; the exponential one and the meter table stop there. The
 * tapers give 0 for everything at or below their bottom, so the way back from 0 is minus infinity.
 */
#include "Conversions.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

namespace {

const double kInf = std::numeric_limits<double>::infinity();

TEST(ConversionTest, LinearMapsBothWaysAndExtrapolates)
{
    LinearConversion c(-60, 6, 0, 100);
    EXPECT_DOUBLE_EQ(c.toY(-60), 0);
    EXPECT_DOUBLE_EQ(c.toY(6), 100);
    // 50 is half of the y range, so x is -60 + 66 / 2 = -27. Nothing is clamped: 16 lies 76 above
    // the low end, and 76 / 66 of 100 is 115.15.
    EXPECT_DOUBLE_EQ(c.toX(50), -27);
    EXPECT_NEAR(c.toY(16), 115.15, 0.005);
    EXPECT_NEAR(c.toX(-10), -66.6, 1e-9);

    LinearConversion identity;
    EXPECT_DOUBLE_EQ(identity.toY(0.25), 0.25);
    EXPECT_DOUBLE_EQ(identity.toX(3), 3);

    c.setX(-27);
    EXPECT_NEAR(c.y(), 50, 1e-9);
    c.setY(100);
    EXPECT_NEAR(c.x(), 6, 1e-9);
    // A new range does not recompute the current pair.
    c.setRange(0, 1, 0, 1);
    EXPECT_NEAR(c.x(), 6, 1e-9);
    EXPECT_NEAR(c.y(), 100, 1e-9);
    EXPECT_DOUBLE_EQ(c.toY(0.5), 0.5);
}

TEST(ConversionTest, ExponentialClampsAndRoundTrips)
{
    for (bool reverse : {false, true}) {
        ExponentialConversion c(reverse);
        c.setRange(20, 20000, 0, 100);
        EXPECT_NEAR(c.toY(20), 0, 1e-9) << reverse;
        EXPECT_NEAR(c.toY(20000), 100, 1e-9) << reverse;
        // Values outside 20 to 20000 give the range's ends, in both directions and for both
        // shapes.
        EXPECT_NEAR(c.toY(5), 0, 1e-9) << reverse;
        EXPECT_NEAR(c.toY(1e6), 100, 1e-9) << reverse;
        EXPECT_NEAR(c.toX(-10), 20, 1e-6) << reverse;
        EXPECT_NEAR(c.toX(250), 20000, 1e-6) << reverse;
        for (double x : {20.0, 21.0, 100.0, 440.0, 1000.0, 5000.0, 19999.0, 20000.0})
            EXPECT_NEAR(c.toX(c.toY(x)), x, 1e-6 * x) << reverse << " " << x;
    }
    // The curve climbs fastest at xLow unless reversed.
    ExponentialConversion up(false);
    up.setRange(20, 20000, 0, 100);
    EXPECT_GT(up.toY(1000), 50);
    ExponentialConversion down(true);
    down.setRange(20, 20000, 0, 100);
    EXPECT_LT(down.toY(1000), 10);

    EXPECT_NEAR(ExponentialConversion::customLog(ExponentialConversion::customExp(3.5)), 3.5, 1e-12);
    // Zero has no logarithm; the answer is that of 20, about 3.0, instead of minus infinity.
    EXPECT_NEAR(ExponentialConversion::customLog(0), std::log(20.0), 1e-12);
}

TEST(ConversionTest, PeakProgrammeMeterTable)
{
    PeakProgrammeMeterConversion c;
    EXPECT_EQ(c.xLow(), -60);
    EXPECT_EQ(c.xHigh(), 0);
    EXPECT_EQ(c.yLow(), 0);
    EXPECT_EQ(c.yHigh(), 1);
    // Between table points the values lie on straight lines: -35 is halfway from -40 to -30, so
    // 0.225 is halfway from 0.15 to 0.3. Near the top the slope is 0.025 per unit, hence 0.0000025
    // below 1 at -0.0001.
    const struct {
        double x, y;
    } rows[] = {{-kInf, 0}, {-70, 0}, {-60, 0}, {-50, 0.075}, {-40, 0.15}, {-35, 0.225}, {-30, 0.3},
                {-20, 0.5}, {-9, 0.775}, {-0.0001, 1 - 0.0000025}, {0, 1}, {3, 1}};
    for (const auto& r : rows)
        EXPECT_NEAR(c.toY(r.x), r.y, 1e-9) << r.x;
    EXPECT_DOUBLE_EQ(c.toX(0.5), -20);
    EXPECT_DOUBLE_EQ(c.toX(-0.1), -60);
    EXPECT_NEAR(c.toX(0.225), -35, 1e-9);
    EXPECT_DOUBLE_EQ(c.toX(1), 0);
    EXPECT_DOUBLE_EQ(c.toX(2), 0);
    // Not-a-number levels read as silence, not as full scale.
    EXPECT_EQ(c.toY(std::nan("")), 0);
}

TEST(ConversionTest, MeterTableWithFewPointsAnswersWithRangeEnds)
{
    AudioMeterConversion c;
    c.setRange(-10, 10, 0, 5);
    EXPECT_EQ(c.toY(-20), 0);
    // With fewer than two points there is no line to follow: below the low end the answer is the
    // low y, otherwise the high one, even for 0 in the middle of the range.
    EXPECT_EQ(c.toY(0), 5);
    EXPECT_EQ(c.toX(2), 10);
    c.setReferencePoints({{0, 1}});
    EXPECT_EQ(c.toY(-20), 0);
    EXPECT_EQ(c.toY(0), 5);
    EXPECT_EQ(c.toX(-1), -10);
}

struct TaperRow {
    double x;
    double y;
};

// The tolerance of 0.005 fits reference values given to two decimals. Rows with y at 0 are left
// out of the round trip, since many x share that y.
void checkTaper(const VULevelConversion& c, const std::vector<TaperRow>& rows, const char* what)
{
    for (const TaperRow& r : rows)
        EXPECT_NEAR(c.toY(r.x), r.y, 0.005) << what << " x=" << r.x;
    // Round trips above the bottom.
    for (const TaperRow& r : rows) {
        if (r.y > 0 && std::isfinite(r.x)) {
            EXPECT_NEAR(c.toX(c.toY(r.x)), r.x, 1e-9) << what << " x=" << r.x;
        }
    }
}

TEST(ConversionTest, VUTapersReproduceTheirReferenceValues)
{
    VUFaderConversion fader;
    // Above the break at -20 the fader is a straight line of 56.5 / 26 per unit, so 0 gives 43.5 +
    // 20 * 2.173 = 86.96. It goes on past 6: 10 gives 108.69.
    checkTaper(fader,
               {{-kInf, 0}, {-100, 0}, {-60, 0}, {-50, 7.89}, {-40, 16.70}, {-30, 27.93}, {-20, 43.5},
                {-10, 65.23}, {0, 86.96}, {6, 100}, {10, 108.69}},
               "fader");
    VeltrixVUFaderConversion veltrix;
    checkTaper(veltrix, {{-kInf, 0}, {-100, 0}, {-80, 4.83}, {-60, 10.77}, {-40, 19.07}, {-20, 33}, {0, 77.67}, {10, 100}},
               "veltrix fader");
    VeltrixInputGainConversion gain;
    checkTaper(gain, {{-100, 0}, {-20, 33}, {0, 84.54}, {6, 100}}, "veltrix gain");

    EXPECT_EQ(fader.xLow(), -60);
    EXPECT_EQ(fader.xBreak(), -20);
    EXPECT_EQ(fader.xHigh(), 6);
    EXPECT_EQ(fader.yBreak(), 43.5);
    EXPECT_EQ(veltrix.xLow(), -100);
    EXPECT_EQ(gain.xHigh(), 6);
    // Presets start at their bottom.
    EXPECT_EQ(fader.x(), -60);
    EXPECT_EQ(fader.y(), 0);
    EXPECT_EQ(veltrix.x(), -100);
}

TEST(ConversionTest, VUTaperBottomEdge)
{
    VUFaderConversion c;
    // The curve starts one unit below xLow: just above xLow is already above the bottom.
    EXPECT_NEAR(c.toY(-59.99), 0.66, 0.01);
    EXPECT_EQ(c.toY(-60), 0);
    EXPECT_EQ(c.toY(-60.0001), 0);
    // The bottom stands for every x down to minus infinity, so the way back answers with that and
    // not with xLow.
    EXPECT_EQ(c.toX(0), -kInf);
    EXPECT_EQ(c.toX(-1), -kInf);
    const double justAbove = c.toX(0.01);
    // A tiny y belongs to the curve's first stretch, between -61 and -60. Turning that x back with
    // toY would give 0.
    EXPECT_GT(justAbove, -61);
    EXPECT_LT(justAbove, -60);
    EXPECT_DOUBLE_EQ(c.toX(43.5), -20);
    EXPECT_NEAR(c.toX(100), 6, 1e-12);

    VeltrixVUFaderConversion v;
    EXPECT_GT(v.toY(-99.99), 0);
    EXPECT_EQ(v.toY(-100), 0);
    const double vAbove = v.toX(0.001);
    EXPECT_GT(vAbove, -101);
    EXPECT_LT(vAbove, -100);

    c.setX(-kInf);
    EXPECT_EQ(c.y(), 0);
    c.setY(0);
    EXPECT_EQ(c.x(), -kInf);
}

TEST(ConversionTest, VUTaperSetupAndIgnoredRange)
{
    VULevelConversion c;
    c.setup(-60.5, -20, 6, 0, 43.5, 100);
    EXPECT_EQ(c.x(), -60.5);
    EXPECT_EQ(c.y(), 0);
    // The exponential part starts at xLow - 1 cut toward zero: -61.
    VUFaderConversion reference;
    // -60.5 - 1 is -61.5, cut to -61, which is also where the fader's curve starts from -60. That
    // is why the two agree at -50.
    EXPECT_NEAR(c.toY(-50), reference.toY(-50), 1e-12);

    VUFaderConversion f;
    f.setX(-10);
    const double y = f.y();
    // Unlike the linear conversion, a taper ignores a new range: its limits, curve and stored pair
    // stay.
    f.setRange(0, 1, 0, 1);
    EXPECT_EQ(f.xLow(), -60);
    EXPECT_EQ(f.yHigh(), 100);
    EXPECT_NEAR(f.toY(-10), y, 1e-12);
    EXPECT_EQ(f.y(), y);

    // Widgets hold conversions by value and swap tapers through the base.
    std::unique_ptr<Conversion> taper(new VeltrixInputGainConversion);
    EXPECT_NEAR(taper->toY(0), 84.54, 0.005);
}

} // namespace
