// Rounding, clamping and the geometry limits shared by the video objects.
#include "VynConversions.h"
#include "VynSwitcherCodes.h"

#include <gtest/gtest.h>

#include <limits>

// Feeds edge values into the conversion helpers and compares the integers, limits or codes that
// come out. Functions that can refuse return false and leave their output untouched, so those
// checks preload the output with a recognisable value. Coord is given a function that names the
// current mode, which lets one object be tried against several modes.
TEST(Rounding, HalvesAwayFromZeroSaturatingAndNaNSafe)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        int32_t out;
    } cases[] = {{0.5, 1},    {-0.5, -1},      {0.49, 0},      {2.5, 3},     {-2.5, -3},
                 {0.0, 0},    {-0.4, 0},       {1e12, 2147483647}, {-1e12, -2147483647 - 1},
                 {inf, 2147483647}, {-inf, -2147483647 - 1}, {std::nan(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(RoundDoubleToInt(c.in), c.out) << c.in;
    EXPECT_EQ(RoundDoubleToInt16(-40000.2), -32768);
    EXPECT_EQ(RoundDoubleToInt16(40000), 32767);
    EXPECT_EQ(RoundDoubleToInt16(32767), 32767);
    EXPECT_EQ(RoundDoubleToInt16(-32768), -32768);
    EXPECT_EQ(RoundDoubleToInt16(std::nan("")), 0);
}

TEST(Rounding, AnglesAreNormalisedToTenthsBelow3600)
{
    struct Case {
        double degrees;
        // Wrapping also has to follow the rounding: 359.99 degrees is 3599.9 tenths, which rounds
        // to 3600 and must come out as 0, while 359.94 rounds to 3599.
        uint16_t tenths;
    } cases[] = {{370.0, 100}, {-30.0, 3300}, {359.99, 0}, {359.94, 3599}, {0.0, 0}, {720.06, 1}, {-720.0, 0}};
    for (const Case& c : cases) {
        uint16_t t = 9999;
        ASSERT_TRUE(VynAngleToTenths(c.degrees, t)) << c.degrees;
        EXPECT_EQ(t, c.tenths) << c.degrees;
    }
    uint16_t t = 7;
    EXPECT_FALSE(VynAngleToTenths(std::nan(""), t));
    EXPECT_FALSE(VynAngleToTenths(std::numeric_limits<double>::infinity(), t));
    EXPECT_EQ(t, 7);
}

TEST(Coord, LimitsFollowTheCurrentModeAspect)
{
    uint32_t mode = VynFourCC("10i0");
    // The lambda captures mode by reference, so assigning mode below changes the limits of this
    // same object.
    Coord coord([&] { return VideoMode(mode); });
    EXPECT_EQ(coord.clampMaskH(20), 16);
    EXPECT_EQ(coord.clampMaskV(-10), -9);
    EXPECT_EQ(coord.clampDVEMaskH(-1), 0);
    EXPECT_EQ(coord.clampDVEMaskV(40), 38);
    EXPECT_EQ(coord.clampTessaraBoxPosV(-40), -34);
    EXPECT_EQ(coord.clampTessaraBoxCropH(40), 32);
    EXPECT_EQ(coord.clampBorderWidth(17), 16);
    EXPECT_TRUE(std::isnan(coord.clampMaskH(std::nan(""))));

    mode = VynFourCC("ntsc"); // 4:3, and nothing is cached
    double a = -1, b = -1, c = -1, d = -1;
    coord.getDVEMaskLimits(&a, &b, &c, &d);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 13);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d, 11);
    // A null pointer skips that limit; the two given ones are still written.
    coord.getTessaraBoxPosLimits(&a, nullptr, nullptr, &d);
    EXPECT_EQ(a, -12);
    EXPECT_EQ(d, 10);

    mode = VynFourCC("zzzz"); // not in the table: the 16:9 default row
    coord.getMaskLimits(&a, &b, &c, &d);
    EXPECT_EQ(a, -16);
    EXPECT_EQ(b, 16);
    EXPECT_EQ(c, -9);
    EXPECT_EQ(d, 9);
}

TEST(BorderBevel, TableBothWays)
{
    // No bevel has the code 42, so finding it unchanged shows that a refused number wrote nothing.
    uint32_t code = 42;
    EXPECT_FALSE(BorderBevel_TyvToApi(4, code));
    EXPECT_EQ(code, 42u);
    ASSERT_TRUE(BorderBevel_TyvToApi(1, code));
    EXPECT_EQ(code, VynFourCC("inot"));
    uint8_t n = 9;
    ASSERT_TRUE(BorderBevel_ApiToTyv(VynFourCC("otot"), n));
    EXPECT_EQ(n, 3);
    EXPECT_FALSE(BorderBevel_ApiToTyv(VynFourCC("xxxx"), n));
    EXPECT_EQ(n, 3);
}
