// The one reading of typed numbers that every dB and number field uses (the audio page's gain
// fields and dials, the styled spin boxes of the palettes and dialogs). A comma or a full stop is
// the decimal point whatever the locale, so "3,5" is 3.5 and never 35; the locale's group
// separator groups digits only in texts that show it as the locale writes long numbers, with the
// locale's decimal point after it or more than one group ("4,000.5", "1,250,000" in English).
#pragma once

#include <QString>

namespace NumberText {

// The number in a text (surrounding spaces and a leading "+" allowed); ok is false and the
// result 0 when the text is not one. fractionDigits gets the number of digits after its decimal
// point ("3," has 0), -1 without one or when the text is no number.
double read(const QString& text, bool* ok = nullptr, int* fractionDigits = nullptr);
// Digits with an optional fraction after a comma or a full stop, for validators.
QString unsignedPattern();

} // namespace NumberText
