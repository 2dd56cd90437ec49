/*
 * Calculates the four box layouts in fixed-point arithmetic and the area that a box covers on
 * screen. The picture runs from -W to W and from -H to H with Y pointing up; x and y give a box's
 * centre, and size 1 fills the picture. calcPreset derives margins and cell sizes first, then
 * places the boxes of the chosen layout through mul and div, which round alike.
 */
#include "TessaraLayoutPresets.h"

#include <algorithm>

// The values are positional, so they must follow the member order of BoxPreset.
const TessaraLayoutPresets::BoxPreset TessaraLayoutPresets::kDefaultBoxPreset = {true, 0, 0, kOne, false, 0, 0, 0, 0};
const TessaraLayoutPresets::BoxPreset TessaraLayoutPresets::kDisabledBoxPreset = {false, 0, 0, kOne, false, 0, 0, 0, 0};

namespace {

// Rounds n / d to the nearest integer, halves away from zero.
int64_t roundedQuotient(int64_t n, int64_t d)
{
    // Moves the sign to n, so the halves are rounded by magnitude: 7 / 2 gives 4 and -7 / 2 gives
    // -4.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

} // namespace

TessaraLayoutPresets::Fixed TessaraLayoutPresets::mul(Fixed a, Fixed b)
{
    // The raw product contains kOne twice, so one factor is divided out; 64 bits hold the product
    // before that.
    return Fixed(roundedQuotient(int64_t(a) * int64_t(b), int64_t(kOne)));
}

TessaraLayoutPresets::Fixed TessaraLayoutPresets::div(Fixed a, Fixed b)
{
    // Division by zero yields 0 instead of trapping.
    if (b == 0)
        return 0;
    return Fixed(roundedQuotient(int64_t(a) * int64_t(kOne), int64_t(b)));
}

void TessaraLayoutPresets::calcPreset(int presetIndex, const AspectRatio& aspect, Preset& preset)
{
    // Disabling everything first covers both the early return and the layouts that use fewer than
    // four boxes.
    for (BoxPreset& b : preset.boxes)
        b = kDisabledBoxPreset;
    if (presetIndex < 0 || presetIndex > 3 || aspect.numerator <= 0 || aspect.denominator <= 0)
        return;

    const Fixed W = fromInt(aspect.numerator);
    const Fixed H = fromInt(aspect.denominator);
    const Fixed mx = kHorizontalMargin * aspect.numerator;
    const Fixed my = kVerticalMargin * aspect.denominator;
    const Fixed gx = W - mx;
    const Fixed gy = H - my;
    // Three margins, left, middle and right, are taken from the full width and the rest is halved.
    // With W = 16 and a margin of 1, cw is 14.5.
    const Fixed cw = div(2 * W - 3 * mx, fromInt(2));
    const Fixed ch = div(2 * H - 3 * my, fromInt(2));
    const Fixed half = kOne / 2;

    auto box = [](Fixed x, Fixed y, Fixed size) {
        BoxPreset b = kDefaultBoxPreset;
        b.x = x;
        b.y = y;
        b.size = size;
        return b;
    };

    switch (presetIndex) {
    case 0: {
        // The smaller ratio wins, so the box fits its cell both ways without distortion.
        const Fixed s2 = std::min(div(cw, 2 * W), div(ch, 2 * H));
        const Fixed xL = -gx + mul(cw, half);
        const Fixed xR = xL + cw + mx;
        const Fixed yT = gy - mul(ch, half);
        const Fixed yB = yT - my - ch;
        preset.boxes[0] = box(xL, yT, s2);
        preset.boxes[1] = box(xR, yT, s2);
        preset.boxes[2] = box(xL, yB, s2);
        preset.boxes[3] = box(xR, yB, s2);
        break;
    }
    case 1: {
        // Each large box reaches at most from the inner margin to the centre of the picture.
        const Fixed large = std::min(div(gy, 2 * H), div(gx, 2 * W));
        const Fixed hx = mul(gx, half), hy = mul(gy, half);
        preset.boxes[0] = box(-hx, hy, large);
        preset.boxes[1] = box(hx, -hy, large);
        preset.boxes[2] = box(hx, hy, kSmallBoxSize);
        preset.boxes[3] = box(-hx, -hy, kSmallBoxSize);
        break;
    }
    case 2: {
        const Fixed a = std::min(div(W - 2 * mx, 2 * W), div(ch, 2 * H));
        // Puts the right edge at gx, since a box of size a extends W * a from its centre.
        const Fixed xS = gx - mul(W, a);
        const Fixed yT = gy - mul(ch, half);
        const Fixed yB = yT - my - ch;
        const Fixed G = div(W, fromInt(3));
        // Narrow pictures (W/H below 1.5) keep the horizontal margin at the left.
        const Fixed S = 2 * aspect.numerator < 3 * aspect.denominator ? mx : G;
        const Fixed s1 = div(gy - mul(G - mx, half), H);
        BoxPreset large = box(-mul(W - S, half), 0, s1);
        large.cropped = true;
        // The crop leaves a width of W - S, so the large box shows from -(W - S) to 0. Dividing by
        // s1 converts from screen units to the box's own, in which crops are given.
        const Fixed crop = div(mul(S + mul(2 * W, s1) - W, half), s1);
        large.cropLeft = crop;
        large.cropRight = crop;
        preset.boxes[0] = large;
        preset.boxes[1] = box(xS, yT, a);
        preset.boxes[2] = box(xS, yB, a);
        break;
    }
    case 3: {
        // Half size extends W / 2 from the centre, so the left edge lies on the margin; the second
        // box mirrors the first.
        const Fixed x = -gx + mul(W, half);
        const Fixed y = gy - mul(H, half);
        preset.boxes[0] = box(x, y, half);
        preset.boxes[1] = box(-x, -y, half);
        break;
    }
    }
}

TessaraLayoutPresets::Area TessaraLayoutPresets::shownArea(const BoxPreset& box, const AspectRatio& aspect)
{
    const double x = toDouble(box.x), y = toDouble(box.y), s = toDouble(box.size);
    const double w = aspect.numerator * s, h = aspect.denominator * s;
    Area a{x - w, y + h, x + w, y - h};
    if (box.cropped) {
        // Crops scale with the box: at size 0.5, a left crop of 4 moves the edge by 2.
        a.left += toDouble(box.cropLeft) * s;
        a.right -= toDouble(box.cropRight) * s;
        a.top -= toDouble(box.cropTop) * s;
        a.bottom += toDouble(box.cropBottom) * s;
    }
    return a;
}
