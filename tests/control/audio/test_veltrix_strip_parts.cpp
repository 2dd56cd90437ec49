// Parts of the Veltrix strips that need no switcher: the tenths-of-a-decibel conversions, the
// dual-mono names, and the analog row's images at the edges of their ranges.
#include "AudioTestSupport.h"
#include "VeltrixAudioMixer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// The tables pin both directions at the ends of the scale, where -990 stands for silence, and the
// loop then checks that the two functions undo each other at each tenth from -989 to 200.
TEST(VeltrixStripConversions, TenthsOfADecibelAndGain)
{
    // Gain is 10 to the power tenths / 200, so 60 gives 10^0.3, about 1.995. From -990 down the
    // gain is exactly 0, while -989 still gives about 1.1e-5, far outside the 1e-12 tolerance.
    struct { int tenths; double gain; } toGain[] = {
        {0, 1.0}, {-990, 0.0}, {-1000, 0.0}, {-989, std::pow(10.0, -989 / 200.0)}, {200, 10.0}, {-200, 0.1},
        {60, std::pow(10.0, 0.3)},
    };
    for (const auto& t : toGain)
        EXPECT_NEAR(dB10ToGain(t.tenths), t.gain, 1e-12) << t.tenths;
    // A gain of 2.0 is 6.0206 dB and rounds to 60. 1e-9 would be -180 dB and stops at -990, as do
    // zero, negative gains and NaN. Infinity must yield a finite cap, because converting an
    // infinite double to int is undefined.
    struct { double gain; int tenths; } toTenths[] = {
        {1.0, 0}, {0.0, -990}, {-1.0, -990}, {10.0, 200}, {0.1, -200}, {1e-9, -990}, {2.0, 60},
        {std::nan(""), -990}, {std::numeric_limits<double>::infinity(), 1000000000},
    };
    for (const auto& t : toTenths)
        EXPECT_EQ(GainTodB10(t.gain), t.tenths) << t.gain;
    // Whole tenths survive the round trip.
    for (int t = -989; t <= 200; ++t)
        ASSERT_EQ(GainTodB10(dB10ToGain(t)), t) << t;
}

TEST(VeltrixStripNames, DualMonoSidesGetTheChannelWords)
{
    EXPECT_EQ(VeltrixAudioMixer::composeName("Mic", VeltrixSourceDualMonoLeft), "Mic  - Left");
    EXPECT_EQ(VeltrixAudioMixer::composeName("Mic", VeltrixSourceDualMonoRight), "Mic  - Right");
    for (auto t : {VeltrixSourceMono, VeltrixSourceStereo, VeltrixSourceOther})
        EXPECT_EQ(VeltrixAudioMixer::composeName("Mic %1", t), "Mic %1") << t;
    // Percent markers typed by an operator must survive, which would fail if the name were used as
    // a pattern for QString::arg.
    EXPECT_EQ(VeltrixAudioMixer::composeName("%1 & %2", VeltrixSourceDualMonoLeft), "%1 & %2  - Left");
}

// Emits the base class's own signals, so the row's reaction to a report can be tested without a
// switcher.
class Row : public AnalogControls {
public:
    using AnalogControls::AnalogControls;
    void reportDelay(uint16_t d) { emit delayChanged(d); }
    void reportIntensity(double x) { emit stereoliserIntensityChanged(x); }
};

TEST(VeltrixAnalogRow, ImagesAtTheEdgesOfTheirRanges)
{
    Row row(QStringLiteral("Mic"), 8, true);
    EXPECT_EQ(row.size(), QSize(77, 19));
    EXPECT_TRUE(row.stereoImageName().isEmpty()) << "none until the first intensity";
    // Each band includes its upper bound: 25 is still in 0-25 and 25.01 is in the next one. Values
    // outside 0 to 100 fall into the nearest image.
    struct { double x; const char* image; } cases[] = {
        {-5, "stereo_simulation"},          {0, "stereo_simulation"},
        {0.01, "active_0-25"},              {25, "active_0-25"},
        {25.01, "active_25-50"},            {50, "active_25-50"},
        {75, "active_50-75"},               {75.01, "active_75-100"},
        {1e9, "active_75-100"},
    };
    for (const auto& c : cases) {
        row.reportIntensity(c.x);
        EXPECT_TRUE(row.stereoImageName().endsWith(QString::fromLatin1(c.image))) << c.x;
    }
    row.reportDelay(0);
    EXPECT_TRUE(row.delayImageName().endsWith("delay_indicator"));
    row.reportDelay(65535);
    EXPECT_EQ(row.delay(), 65535);
    EXPECT_TRUE(row.delayImageName().endsWith("delay_indicator_active"));
    EXPECT_EQ(row.dialog()->isVisible(), false);

    // Without stereo simulation the intensity is ignored.
    Row plain(QStringLiteral("Mic"), 8, false);
    plain.reportIntensity(50);
    EXPECT_TRUE(plain.stereoImageName().isEmpty());
    plain.resize(77, 19);
    plain.grab(); // paints without an image on the right
}

} // namespace
