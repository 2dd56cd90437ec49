#include "VynRounding.h"

#include <cmath>
#include <limits>

int32_t RoundDoubleToInt(double x)
{
    if (std::isnan(x))
        return 0;
    const double r = x > 0 ? x + 0.5 : x - 0.5;
    if (r >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

int16_t RoundDoubleToInt16(double x)
{
    if (std::isnan(x))
        return 0;
    return static_cast<int16_t>(RoundDoubleToInt(x < -32768.0 ? -32768.0 : (x > 32767.0 ? 32767.0 : x)));
}
