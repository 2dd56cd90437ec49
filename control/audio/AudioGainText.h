// Gain texts, number patterns and roundings shared by the audio page's controls. Gains are in dB
// with minus infinity as the lowest gain; texts follow the current locale (QLocale()).
#pragma once

#include <QString>

namespace AudioGain {

// Fixed notation with two decimals, "+" in front of 0 or more, "-inf" for minus infinity.
QString text(double gain);
// A typed gain or number as NumberText reads it (a comma or a full stop is the decimal point);
// "-inf" reads as minus infinity, unreadable text as 0 with ok false.
double read(const QString& text, bool* ok = nullptr);
// True for a text without a number (empty, a sign, a lone mark): a field sends nothing for it.
bool holdsNoNumber(const QString& text);
// The classic mixer's limits: NaN and anything below -60 dB become minus infinity, anything
// above +6 dB becomes +6.
double clampClassic(double gain);
// The nearest 0.2 dB, halves away from zero; minus infinity stays.
double roundToFifth(double gain);
// NumberText::unsignedPattern after an optional sign, optionally also the text "-inf"; a text
// without a number matches too, for the fields to show their value again.
// fractionDigits limits a fraction's digits to those the field shows (-1: no limit).
QString numberPattern(bool withMinusInfinity, int fractionDigits = -1);
// A position from a real value: NaN gives `low`, everything is clamped to low..high before
// rounding halves upwards (qRound).
int positionFor(double value, int low, int high);
// Whether two values are the same in hundredths (halves away from zero), the finest step a
// switcher audio field holds; infinities of one sign are the same, NaN is like nothing.
bool sameHundredths(double a, double b);

} // namespace AudioGain
