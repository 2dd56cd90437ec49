// Text encodings of macro operation parameter values. Number texts never depend on the
// process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "TavOpInfo.h"

// The text up to its first NUL byte.
std::string_view TavTextToNul(const std::string& text);

// Decimal integer: optional leading white space, optional sign, digits; the rest is ignored.
// The number must lie in the parse kind's range: S32/S64 signed, U32/U64 0 to the maximum,
// where a leading "-" negates modulo 2^32 / 2^64. *bits gets the two's complement result.
bool TavParseInteger(std::string_view text, TavOpIntParse parse, uint64_t* bits);
std::string TavFormatSigned(int64_t value);
std::string TavFormatUnsigned(uint64_t value);

// Fixed 16.16: "%g" of the single-precision value x 2^-16.
std::string TavFormatFixed16(int32_t value);
// Decimal number; the longest run of number-like characters must form the whole number.
// Rounds half away from zero; refuses results outside the s32 range and non-finite values.
bool TavParseFixed16(std::string_view text, int32_t* value);

// Fixed point with 11 fraction bits (s16 holding value x 2048): "%g" of the single-precision
// value x 2^-11.
std::string TavFormatFixed11(int16_t value);
// Decimal number read as for TavParseFixed16; stores the low 16 bits of the value x 2048
// rounded half away from zero (no range check, so 16 stores -32768). Refuses non-finite values.
bool TavParseFixed11(std::string_view text, int16_t* value);

// The items of a list text as a line reader with "," as delimiter gives them: none for the
// empty text, no empty item for a "," at the very end, an empty item between two adjacent
// commas; blanks stay inside their items.
std::vector<std::string_view> TavListItems(std::string_view text);

// Scans a decimal floating-point number as the fixed setter reads it (no conversion of the
// result's scale). Exposed for tests.
bool TavScanDecimal(std::string_view text, double* value);
