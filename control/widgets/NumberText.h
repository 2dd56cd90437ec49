// The one reading of typed numbers that every dB and number field uses (the audio page's gain
// fields and dials, the styled spin boxes of the palettes and dialogs). A comma or a full stop is
// the decimal point whatever the locale, so "3,5" is 3.5 and never 35; the locale's group
// separator groups digits only in texts that show it as the locale writes long numbers, with the
// locale's decimal point after it or more than one group ("4,000.5", "1,250,000" in English).
// A leading decimal point stands for "0," (",5" is 0.5), and a power of ten may follow the digits
// ("1e3" is 1000). A text without a digit (empty, a sign, a lone mark) holds no number: the fields
// send nothing for it and show their value again.
#pragma once

#include <QString>
#include <QValidator>

namespace NumberText {

// The number in a text (surrounding spaces and a leading "+" allowed); ok is false and the
// result 0 when the text is not one. fractionDigits gets the number of digits after its decimal
// point ("3," has 0), -1 without one or when the text is no number.
double read(const QString& text, bool* ok = nullptr, int* fractionDigits = nullptr);
// True for a text that holds no number: empty, "-", "+", a lone mark, a sign and a mark.
bool holdsNoNumber(const QString& text);
// How a box that shows `decimals` fraction digits takes a typed number text (no prefix or suffix)
// that has a decimal mark: Invalid for a second mark or a fraction digit more than it shows,
// Intermediate for a mark it cannot take yet ("3," in a whole-number box; with `grouped`, a
// beginning of a number grouped the locale's way), Acceptable otherwise. The range is the
// caller's to check.
QValidator::State check(const QString& number, int decimals, bool grouped);
// How a box takes a typed number text (no prefix or suffix) whatever its range: Invalid for a text
// that no more typing makes a number (a letter, a second mark, a fraction digit more than the box
// shows), Intermediate for one on its way ("1e", "3," in a whole-number box, a text without a
// number) or written with a power of ten (the end of the edit writes it out), Acceptable
// otherwise. `grouped` as for check. A number past the range is the caller's: a box takes it and
// clamps it to its range when the edit ends, never drops the keystroke that took it there.
QValidator::State checkTyped(const QString& number, int decimals, bool grouped);
// Digits with an optional fraction after a comma or a full stop and an optional power of ten
// ("1e3"), a fraction alone (",5"), or a number grouped as the current locale groups long numbers;
// QRegExp syntax, for validators. With fractionDigits of 0 or more, a fraction has at most that
// many digits.
QString unsignedPattern(int fractionDigits = -1);

} // namespace NumberText
