// The named colours of the setup utility and its plug-ins, and their style-sheet text forms.
//
// One copy per process: the palette lives in the shared settings library, so the accent colour
// that the settings store reads at start reaches the host and every plug-in. Only kAccentColour
// changes after start-up; the others are fixed. GUI thread only, no locking.
#pragma once

#include <QColor>
#include <QString>

class ColourPalette {
public:
    static const QColor kAlabaster;
    static const QColor kWildSand;
    static const QColor kMilkGray;
    static const QColor kAlto;
    static const QColor kBonesGray;
    static const QColor kWolfGray;
    static const QColor kSmokeGray;
    static const QColor kFoggyGray;
    static const QColor kRaincloudGray;
    static const QColor kWinterSkyGray;
    static const QColor kOwlGray;
    static const QColor kStormGray;
    static const QColor kAsphaltGray;
    static const QColor kThunderstormGray;
    static const QColor kHurricaneGray;
    static const QColor kNightskyGray;
    static const QColor kWebOrange;
    static const QColor kErrorRed;
    static const QColor kAmapolaRed;
    // 100, 100, 100 until the settings store (or a family) replaces it.
    static QColor kAccentColour;

    // Alpha of disabled text and disabled button colours.
    static constexpr int kDisabledAlpha = 100;

    // "#rrggbb" in lower-case hexadecimal.
    static QString toHtmlQString(const QColor& colour);
    // "rgba(r, g, b, alpha)" in decimal.
    static QString toHtmlQString(const QColor& colour, int alpha);
};
