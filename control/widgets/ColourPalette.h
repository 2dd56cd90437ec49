// The named colours of the control program.
#pragma once

#include <QColor>
#include <QString>

// Holds static members only, so no instance is needed. The values live in the source file:
// changing one does not touch the users of this header. A static object in another source file
// should not read them while it is being initialised, because the order between source files is
// not fixed.
class ColourPalette {
public:
    static const QColor kBlack;
    static const QColor kBlack2;
    static const QColor kBlack3;
    static const QColor kBlack4;
    // The numbered greys get darker as the number rises, from kGrey1 at 216 to kGrey6 at 23,
    // although the first two are declared further down.
    static const QColor kGrey3;
    static const QColor kGrey4;
    static const QColor kGrey5;
    static const QColor kGrey6;
    static const QColor kDawnOrange;
    // Translucent, unlike the other entries here; toHtmlQString cannot express that.
    static const QColor kDawnOrangeDimmed;
    static const QColor kProgramRed;
    static const QColor kRed;
    static const QColor kCoralRed;
    static const QColor kAmapolaRed;
    static const QColor kDraculaRed;
    static const QColor kVampireRed;
    static const QColor kGreen;
    static const QColor kGrassGreen;
    static const QColor kPeppermintGreen;
    static const QColor kYellow;
    static const QColor kOceanBlue;
    static const QColor kAquamarine;
    static const QColor kTeal;
    static const QColor kNavy;
    static const QColor kWhite;
    static const QColor kAppColour;
    static const QColor kMilkGrey;
    static const QColor kSteelGrey;
    static const QColor kBonesGrey;
    static const QColor kGrey1;
    static const QColor kWolfGrey;
    static const QColor kSquidGrey;
    static const QColor kSmokeGrey;
    static const QColor kFoggyGrey;
    static const QColor kGrey2;
    static const QColor kRaincloudGrey;
    static const QColor kWinterSkyGrey;
    static const QColor kOwlGrey;
    static const QColor kMistGrey;
    static const QColor kStormGrey;
    static const QColor kAsphaltGrey;
    static const QColor kWhaleGrey;
    static const QColor kThunderstormGrey;
    static const QColor kBelugaGrey;
    static const QColor kHurricaneGrey;
    static const QColor kNightSkyGrey;
    static const QColor kLCDGrey;
    static const QColor kSeascapeBlue;
    static const QColor kLime;
    static const QColor kAzureBlue;
    static const QColor kQzCyan;
    // Follows kAsphaltGrey, and must be defined after it.
    static const QColor kBackgroundColour;

    // "#rrggbb" in lower-case hexadecimal; alpha is dropped.
    static QString toHtmlQString(const QColor& colour);
};
