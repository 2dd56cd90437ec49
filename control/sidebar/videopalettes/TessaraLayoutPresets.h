// The four layout presets of a four-box Tessara compositor, computed in signed 8.24 fixed point.
#pragma once

#include <cstdint>

class TessaraLayoutPresets {
public:
    using Fixed = int32_t; // 8.24: 24 fraction bits
    static constexpr int kFractionBits = 24;
    static constexpr Fixed kOne = Fixed(1) << kFractionBits;
    // The horizontal margin is 0.105 of W and the vertical margin 1/9 of H, as 8.24 constants.
    static constexpr Fixed kHorizontalMargin = 0x1AE148;
    static constexpr Fixed kVerticalMargin = 0x1C71C7;
    // The size of the small boxes of preset 1 (0.3).
    static constexpr Fixed kSmallBoxSize = 0x4CCCCD;

    struct AspectRatio {
        int numerator = 16;
        int denominator = 9;
    };

    struct BoxPreset {
        bool enabled = false;
        Fixed x = 0, y = 0, size = 0;
        bool cropped = false;
        Fixed cropTop = 0, cropBottom = 0, cropLeft = 0, cropRight = 0;
    };

    struct Preset {
        BoxPreset boxes[4];
    };

    static const BoxPreset kDefaultBoxPreset;
    static const BoxPreset kDisabledBoxPreset;

    // Fills all four boxes of the preset; any index other than 0..3 switches every box off.
    static void calcPreset(int presetIndex, const AspectRatio& aspect, Preset& preset);

    // The part of the picture a box shows, in the compositor's units (x -W..W to the right, y
    // -H..H upwards): its scaled extent, less its crops (in the box's unscaled units) when cropped.
    struct Area {
        double left, top, right, bottom;
    };
    static Area shownArea(const BoxPreset& box, const AspectRatio& aspect);

    static double toDouble(Fixed v) { return double(v) / double(kOne); }
    static Fixed fromInt(int v) { return Fixed(v) * kOne; }
    // Rounded to the nearest 2^-24.
    static Fixed mul(Fixed a, Fixed b);
    static Fixed div(Fixed a, Fixed b);
};
