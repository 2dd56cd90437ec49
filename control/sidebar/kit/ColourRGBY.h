// Colour in red, green and blue (0..1, not clamped) from studio-range Rec.709 Y'CbCr.
#pragma once

struct ColourYCbCr {
    double y = 16;
    double cb = 128;
    double cr = 128;
};

class ColourRGBY {
public:
    ColourRGBY() = default;

    // Y 16..235, Cb and Cr 16..240 with 128 as zero.
    void set(const ColourYCbCr& colour);

    double r = 0;
    double g = 0;
    double b = 0;
    double y = 0;
};
