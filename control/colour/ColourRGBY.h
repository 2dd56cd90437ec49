// Colour values of the camera page and the palette swatches.
//
// ColourRGBY: red, green, blue and luma (y), unclamped doubles. ColourYCbCr: studio-range Rec.709
// on the 8-bit scale (Y 16..235, Cb and Cr 16..240, 128 = no colour). The Rec.709 conversions use
// r, g and b only. Colour categories: 0 lift (-2..2), 1 gamma (-4..4), 2 gain (0..16), 3 offset
// (-175..225); any other category scales over 0..1. Both are Qt meta types ("ColourRGBY",
// "ColourYCbCr"): call registerColourMetaTypes() before the first queued signal carries one.
#pragma once

#include <QMetaType>

struct ColourYCbCr {
    ColourYCbCr() = default;
    ColourYCbCr(double y_, double cb_, double cr_) : y(y_), cb(cb_), cr(cr_) {}

    double y = 16;
    double cb = 128;
    double cr = 128;
};

class ColourRGBY {
public:
    ColourRGBY() = default;
    explicit ColourRGBY(double all) : r(all), g(all), b(all), y(all) {}
    ColourRGBY(double r_, double g_, double b_, double y_) : r(r_), g(g_), b(b_), y(y_) {}
    ColourRGBY(const ColourRGBY&) = default;
    ColourRGBY& operator=(const ColourRGBY&) = default;

    void set(double r_, double g_, double b_, double y_);
    // Sets r, g and b (not clamped) from Y'CbCr; y is left as it is.
    void set(const ColourYCbCr& colour);
    // Copies r, g and b; y is left as it is.
    void setRGB(const ColourRGBY& other);

    ColourRGBY& operator+=(double v);
    ColourRGBY& operator+=(const ColourRGBY& o);
    ColourRGBY& operator-=(const ColourRGBY& o);
    ColourRGBY& operator/=(double v);
    bool operator<(const ColourRGBY& o) const; // lexicographic on r, g, b, y
    bool operator==(const ColourRGBY& o) const { return r == o.r && g == o.g && b == o.b && y == o.y; }
    bool operator!=(const ColourRGBY& o) const { return !(*this == o); }

    // Y'CbCr of r, g, b (each clamped to its video range).
    ColourYCbCr toYCbCr() const;

    // All four components: (v - lo) / (hi - lo), v * (hi - lo) + lo, clamped to [lo, hi].
    ColourRGBY getNormalisedForCategory(int category) const;
    ColourRGBY getScaledForCategory(int category) const;
    ColourRGBY getClampedForCategory(int category) const;

    // The working range of a category (0..1 outside 0..3).
    static void categoryRange(int category, double& lo, double& hi);

    double r = 0;
    double g = 0;
    double b = 0;
    double y = 0;
};

Q_DECLARE_METATYPE(ColourRGBY)
Q_DECLARE_METATYPE(ColourYCbCr)

// Registers both under their names (idempotent, any thread).
void registerColourMetaTypes();
