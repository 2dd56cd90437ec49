// The logarithmic 20 Hz to 19 kHz frequency axis shared by the equaliser curve and its editor.
// Frequencies below 20 Hz give negative offsets; 19 kHz and above lie on the right edge.
#pragma once

#include <cmath>

class UiMixerItemRenderUtil {
public:
    static constexpr double kLog20 = 1.3010299956639813;   // log10(20)
    static constexpr double kLogSpan = 2.9777236052888476; // log10(19000 / 20)

    static double XOffFromHz(double hz, double width)
    {
        if (hz >= 19000)
            return width;
        return width * (std::log10(hz) - kLog20) / kLogSpan;
    }
    static double HzFromXOff(double x, double width)
    {
        if (x <= 0 || width <= 0)
            return 20;
        if (x >= width)
            return 19000;
        return std::pow(10.0, x / width * kLogSpan + kLog20);
    }
};
