// The one rounding every setter of the library uses before a double goes into a protocol integer.
#pragma once

#include <cstdint>

// Rounds half away from zero and truncates; saturates to the signed 32-bit range. NaN gives 0:
// setters refuse NaN before they get here.
int32_t RoundDoubleToInt(double x);
// Clamps to [-32768, 32767] first, then rounds as above. NaN gives 0.
int16_t RoundDoubleToInt16(double x);
