/*
 * Defines the fixed palette entries and the replaceable accent colour, and turns a colour into
 * style-sheet text, either as hexadecimal or with a separate alpha.
 */
#include "SetupColourPalette.h"

const QColor ColourPalette::kAlabaster(247, 247, 247);
const QColor ColourPalette::kWildSand(245, 245, 245);
const QColor ColourPalette::kMilkGray(241, 241, 241);
const QColor ColourPalette::kAlto(218, 218, 218);
const QColor ColourPalette::kBonesGray(208, 208, 208);
const QColor ColourPalette::kWolfGray(181, 181, 181);
const QColor ColourPalette::kSmokeGray(146, 146, 146);
const QColor ColourPalette::kFoggyGray(119, 119, 119);
const QColor ColourPalette::kRaincloudGray(94, 94, 94);
const QColor ColourPalette::kWinterSkyGray(71, 71, 71);
const QColor ColourPalette::kOwlGray(58, 58, 58);
const QColor ColourPalette::kStormGray(45, 45, 45);
const QColor ColourPalette::kAsphaltGray(40, 40, 40);
const QColor ColourPalette::kThunderstormGray(31, 31, 31);
const QColor ColourPalette::kHurricaneGray(26, 26, 26);
const QColor ColourPalette::kNightskyGray(23, 23, 23);
const QColor ColourPalette::kWebOrange(254, 167, 1);
const QColor ColourPalette::kErrorRed(251, 94, 94);
const QColor ColourPalette::kAmapolaRed(212, 31, 46);
QColor ColourPalette::kAccentColour(100, 100, 100);

QString ColourPalette::toHtmlQString(const QColor& colour)
{
    // Width 2 with '0' as fill keeps a leading zero in each part. kWebOrange (254, 167, 1) gives
    // "#fea701"; unpadded, it would shrink to the five digits "#fea71".
    return QStringLiteral("#%1%2%3")
        .arg(colour.red(), 2, 16, QLatin1Char('0'))
        .arg(colour.green(), 2, 16, QLatin1Char('0'))
        .arg(colour.blue(), 2, 16, QLatin1Char('0'));
}

QString ColourPalette::toHtmlQString(const QColor& colour, int alpha)
{
    // Only the alpha argument counts; the colour's own alpha is ignored. kErrorRed with
    // kDisabledAlpha gives "rgba(251, 94, 94, 100)".
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}
