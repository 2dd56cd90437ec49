// The Tessara layout presets against the published table, to six decimals, for 16:9 and 4:3.
#include "TessaraLayoutPresets.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using P = TessaraLayoutPresets;

// One row is one box of one preset, with the position and size expected for each of the two
// aspects. The box number counts from 1 while the preset's array counts from 0, so box 1 is read
// from boxes[0]. Crops are not in the row; the tests hold them separately.
struct Row {
    int preset, box; // box 1..4
    bool on;
    double x169, y169, size169, x43, y43, size43;
};

// Four rows for each preset, 0 to 3. Most 4:3 positions are the 16:9 ones divided by 4 across and
// by 3 down: -7.58 / 4 = -1.895 and 4.25 / 3 = 1.416667. The large box of preset 2 breaks this
// pattern in x and size, so its 4:3 values cannot be worked out from the 16:9 ones. A box that is
// off still has defined values: centred, size 1.
const Row kTable[] = {
    {0, 1, true, -7.58, 4.25, 0.416667, -1.895, 1.416667, 0.416667},
    {0, 2, true, 7.58, 4.25, 0.416667, 1.895, 1.416667, 0.416667},
    {0, 3, true, -7.58, -4.25, 0.416667, -1.895, -1.416667, 0.416667},
    {0, 4, true, 7.58, -4.25, 0.416667, 1.895, -1.416667, 0.416667},
    {1, 1, true, -7.16, 4.0, 0.444444, -1.79, 1.333333, 0.444444},
    {1, 2, true, 7.16, -4.0, 0.444444, 1.79, -1.333333, 0.444444},
    {1, 3, true, 7.16, 4.0, 0.3, 1.79, 1.333333, 0.3},
    {1, 4, true, -7.16, -4.0, 0.3, -1.79, -1.333333, 0.3},
    {2, 1, true, -5.333333, 0, 0.685926, -1.79, 0, 0.736667},
    {2, 2, true, 8.0, 4.25, 0.395, 2.0, 1.416667, 0.395},
    {2, 3, true, 8.0, -4.25, 0.395, 2.0, -1.416667, 0.395},
    {2, 4, false, 0, 0, 1.0, 0, 0, 1.0},
    {3, 1, true, -6.32, 3.5, 0.5, -1.58, 1.166667, 0.5},
    {3, 2, true, 6.32, -3.5, 0.5, 1.58, -1.166667, 0.5},
    {3, 3, false, 0, 0, 1.0, 0, 0, 1.0},
    {3, 4, false, 0, 0, 1.0, 0, 0, 1.0},
};

// The value to six decimals, as the table prints it.
double six(P::Fixed v) { return std::round(P::toDouble(v) * 1e6) / 1e6; }

// The stored value moves in steps of 1/2^24, about 0.00000006, so it can rarely equal a decimal
// fraction exactly. Rounding it to six decimals first makes the strict comparison possible, and
// the unrounded value goes into the failure message.
void expectSix(P::Fixed actual, double expected, const char* what, const Row& r, int aspect)
{
    EXPECT_DOUBLE_EQ(six(actual), expected)
        << what << " of preset " << r.preset << " box " << r.box << (aspect == 0 ? " (16:9)" : " (4:3)")
        << ", raw " << P::toDouble(actual);
}

} // namespace

TEST(TessaraLayoutPresets, MatchTheTableToSixDecimalsInBothAspects)
{
    // The order matters: index 0 selects the 16:9 columns of the row below, index 1 the 4:3 ones.
    const P::AspectRatio aspects[2] = {{16, 9}, {4, 3}};
    for (const Row& r : kTable) {
        for (int a = 0; a < 2; ++a) {
            P::Preset preset;
            P::calcPreset(r.preset, aspects[a], preset);
            const P::BoxPreset& b = preset.boxes[r.box - 1];
            EXPECT_EQ(b.enabled, r.on) << "preset " << r.preset << " box " << r.box;
            expectSix(b.x, a == 0 ? r.x169 : r.x43, "x", r, a);
            expectSix(b.y, a == 0 ? r.y169 : r.y43, "y", r, a);
            expectSix(b.size, a == 0 ? r.size169 : r.size43, "size", r, a);
            // Left and right crops must be zero wherever cropping is off. For the one cropped box
            // they are checked in the next test, while its top and bottom must still be zero.
            const bool cropped = r.preset == 2 && r.box == 1;
            EXPECT_EQ(b.cropped, cropped) << "preset " << r.preset << " box " << r.box;
            if (!cropped) {
                EXPECT_EQ(b.cropLeft, 0);
                EXPECT_EQ(b.cropRight, 0);
            }
            EXPECT_EQ(b.cropTop, 0);
            EXPECT_EQ(b.cropBottom, 0);
        }
    }
}

// Crops are in the box's own units, before scaling. At 4:3 the half width is 4 and the box has x
// -1.79 and size 0.736667: cutting 1.570136 leaves 2.429864, which scales to 1.79, so the shown
// part runs from -3.58 to 0.
TEST(TessaraLayoutPresets, LargeBoxOfPresetTwoIsCroppedBothSides)
{
    struct Case {
        P::AspectRatio aspect;
        double crop;
    } cases[] = {{{16, 9}, 8.224622}, {{4, 3}, 1.570136}};
    for (const Case& c : cases) {
        P::Preset preset;
        P::calcPreset(2, c.aspect, preset);
        EXPECT_DOUBLE_EQ(six(preset.boxes[0].cropLeft), c.crop) << c.aspect.numerator << ":" << c.aspect.denominator;
        EXPECT_DOUBLE_EQ(six(preset.boxes[0].cropRight), c.crop) << c.aspect.numerator << ":" << c.aspect.denominator;
    }
}

TEST(TessaraLayoutPresets, ShownAreasAreTheScaledBoxesLessTheirCrops)
{
    // Preset 2's large box shows the left third of the 16:9 picture's width, at its full height;
    // the boxes on the right are whole.
    P::Preset preset;
    P::calcPreset(2, {16, 9}, preset);
    // The crop is taken off before the size is applied: (16 - 8.224622) * 0.685926 = 5.333333
    // either side of x = -5.333333, which gives -10.666667 and 0.
    const P::Area large = P::shownArea(preset.boxes[0], {16, 9});
    EXPECT_NEAR(large.left, -32.0 / 3, 1e-5);
    EXPECT_NEAR(large.right, 0, 1e-5);
    EXPECT_NEAR(large.top, 9 * 0.685926, 1e-5);
    EXPECT_NEAR(large.bottom, -9 * 0.685926, 1e-5);
    const P::Area upper = P::shownArea(preset.boxes[1], {16, 9});
    EXPECT_NEAR(upper.left, 8.0 - 16 * 0.395, 1e-5);
    EXPECT_NEAR(upper.right, 8.0 + 16 * 0.395, 1e-5);
    EXPECT_NEAR(upper.top, 4.25 + 9 * 0.395, 1e-5);
    EXPECT_NEAR(upper.bottom, 4.25 - 9 * 0.395, 1e-5);
}

TEST(TessaraLayoutPresets, OtherIndicesSwitchEveryBoxOffCentredAtFullSize)
{
    // 4 is the first index past the table and -1 the one before it; both ends must take the same
    // fallback.
    for (int index : {4, 5, -1, 1000}) {
        P::Preset preset;
        // Start from garbage: every field must be written.
        for (P::BoxPreset& b : preset.boxes)
            b = {true, 7, 7, 7, true, 7, 7, 7, 7};
        P::calcPreset(index, {16, 9}, preset);
        for (const P::BoxPreset& b : preset.boxes) {
            EXPECT_FALSE(b.enabled) << index;
            EXPECT_EQ(b.x, 0);
            EXPECT_EQ(b.y, 0);
            EXPECT_EQ(b.size, P::kOne);
            EXPECT_FALSE(b.cropped);
            // The bitwise OR is zero only when all four crops are zero.
            EXPECT_EQ(b.cropLeft | b.cropRight | b.cropTop | b.cropBottom, 0);
        }
    }
}

TEST(TessaraLayoutPresets, FixedPointProductsAndQuotientsRoundToNearest)
{
    struct Case {
        P::Fixed a, b, product, quotient;
    } cases[] = {
        {P::kOne, P::kOne, P::kOne, P::kOne},
        {3, P::kOne / 2, 2, 6},           // 1.5 ulp rounds away to 2
        {-3, P::kOne / 2, -2, -6},        // symmetric for negatives
        {P::kOne, 3 * P::kOne, 3 * P::kOne, 0x555555}, // 1/3 = 0x555555.55 -> down
        {2 * P::kOne, 3 * P::kOne, 6 * P::kOne, 0xAAAAAB}, // 2/3 = 0xAAAAAA.AA -> up
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::mul(c.a, c.b), c.product) << c.a << " * " << c.b;
        EXPECT_EQ(P::div(c.a, c.b), c.quotient) << c.a << " / " << c.b;
    }
    // A zero divisor gives 0 as a defined result instead of an integer division trap.
    EXPECT_EQ(P::div(P::kOne, 0), 0);
}
