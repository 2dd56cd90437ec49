/*
 * Gives the palette its values, as red, green, blue and alpha from 0 to 255, and turns a colour
 * into text for style sheets or rich text. Nearly all entries are opaque literals; the two that
 * derive from others are evaluated once at start-up, in the order written here.
 */
#include "ColourPalette.h"

// Definition order matters: the dimmed orange and the background colour copy earlier entries.
const QColor ColourPalette::kBlack(0, 0, 0, 255);
// The numbers of the blacks are no brightness scale: kBlack2 is 7, kBlack4 is 12 and kBlack3 is
// 24.
const QColor ColourPalette::kBlack2(7, 7, 7, 255);
const QColor ColourPalette::kBlack3(24, 24, 24, 255);
const QColor ColourPalette::kBlack4(12, 12, 12, 255);
const QColor ColourPalette::kGrey3(76, 76, 76, 255);
const QColor ColourPalette::kGrey4(48, 48, 48, 255);
const QColor ColourPalette::kGrey5(38, 38, 38, 255);
const QColor ColourPalette::kGrey6(23, 23, 23, 255);
const QColor ColourPalette::kDawnOrange(235, 110, 0, 255);
// Same red, green and blue as kDawnOrange with alpha 102, which is 40 percent of 255. What shows
// on screen therefore depends on what lies beneath it.
const QColor ColourPalette::kDawnOrangeDimmed(ColourPalette::kDawnOrange.red(), ColourPalette::kDawnOrange.green(),
                                              ColourPalette::kDawnOrange.blue(), 102);
const QColor ColourPalette::kProgramRed(255, 0, 0, 255);
const QColor ColourPalette::kRed(255, 42, 0, 255);
const QColor ColourPalette::kCoralRed(230, 75, 61, 255);
const QColor ColourPalette::kAmapolaRed(212, 31, 46, 255);
const QColor ColourPalette::kDraculaRed(150, 18, 27, 255);
const QColor ColourPalette::kVampireRed(106, 15, 23, 255);
const QColor ColourPalette::kGreen(64, 185, 21, 255);
const QColor ColourPalette::kGrassGreen(48, 185, 48, 255);
const QColor ColourPalette::kPeppermintGreen(0, 168, 65, 255);
const QColor ColourPalette::kYellow(234, 213, 0, 255);
const QColor ColourPalette::kOceanBlue(42, 120, 200, 255);
const QColor ColourPalette::kAquamarine(30, 224, 245, 255);
const QColor ColourPalette::kTeal(0, 152, 154, 255);
const QColor ColourPalette::kNavy(37, 88, 198, 255);
const QColor ColourPalette::kWhite(255, 255, 255, 255);
const QColor ColourPalette::kAppColour(255, 144, 0, 255);
const QColor ColourPalette::kMilkGrey(241, 241, 241, 255);
const QColor ColourPalette::kSteelGrey(219, 219, 219, 255);
const QColor ColourPalette::kBonesGrey(208, 208, 208, 255);
const QColor ColourPalette::kGrey1(216, 216, 216, 255);
const QColor ColourPalette::kWolfGrey(181, 181, 181, 255);
// Not quite neutral: red is one step above green and blue.
const QColor ColourPalette::kSquidGrey(172, 171, 171, 255);
const QColor ColourPalette::kSmokeGrey(146, 146, 146, 255);
const QColor ColourPalette::kFoggyGrey(119, 119, 119, 255);
const QColor ColourPalette::kGrey2(105, 105, 105, 255);
const QColor ColourPalette::kRaincloudGrey(94, 94, 94, 255);
const QColor ColourPalette::kWinterSkyGrey(71, 71, 71, 255);
const QColor ColourPalette::kOwlGrey(58, 58, 58, 255);
const QColor ColourPalette::kMistGrey(50, 50, 50, 255);
const QColor ColourPalette::kStormGrey(45, 45, 45, 255);
const QColor ColourPalette::kAsphaltGrey(40, 40, 40, 255);
const QColor ColourPalette::kWhaleGrey(34, 34, 34, 255);
const QColor ColourPalette::kThunderstormGrey(31, 31, 31, 255);
const QColor ColourPalette::kBelugaGrey(28, 28, 28, 255);
const QColor ColourPalette::kHurricaneGrey(26, 26, 26, 255);
const QColor ColourPalette::kNightSkyGrey(21, 21, 21, 255);
// Slightly cool rather than neutral, as blue and green exceed red.
const QColor ColourPalette::kLCDGrey(96, 99, 100, 255);
const QColor ColourPalette::kSeascapeBlue(112, 156, 255, 255);
const QColor ColourPalette::kLime(156, 201, 0, 255);
const QColor ColourPalette::kAzureBlue(0, 95, 202, 255);
const QColor ColourPalette::kQzCyan(0, 199, 215, 255);
// A copy, so an edit to kAsphaltGrey moves the background colour with it.
const QColor ColourPalette::kBackgroundColour(ColourPalette::kAsphaltGrey);

QString ColourPalette::toHtmlQString(const QColor& colour)
{
    // Each channel is padded to two digits with a zero, so the text keeps its seven characters:
    // kDawnOrange (235, 110, 0) gives "#eb6e00". kDawnOrangeDimmed gives the same text, since only
    // its alpha differs. Chaining arg works here because hexadecimal digits never form a new %
    // marker.
    return QString("#%1%2%3")
        .arg(colour.red(), 2, 16, QChar('0'))
        .arg(colour.green(), 2, 16, QChar('0'))
        .arg(colour.blue(), 2, 16, QChar('0'));
}
