// Sends a value to the switcher only where it differs from the one the switcher holds, compared
// in the units its message carries (tenths of a degree, thousandths): a colour whose other parts
// came back unchanged from a dialog changes only the part that was changed.
#pragma once

#include <cmath>

template <class Target, class Get, class Set>
void setIfChanged(Target* target, Get get, Set set, double value, double unitsPerValue)
{
    if (!target)
        return;
    double held = 0;
    if ((target->*get)(&held) >= 0 && std::isfinite(value) &&
        std::llround(held * unitsPerValue) == std::llround(value * unitsPerValue))
        return;
    (target->*set)(value);
}
