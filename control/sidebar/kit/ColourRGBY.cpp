/*
 * Solves red and blue from the colour differences, then green from luma.
 */
#include "ColourRGBY.h"

void ColourRGBY::set(const ColourYCbCr& c)
{
    y = (c.y - 16) / 219;
    r = y + 2 * 0.7874 * (c.cr - 128) / 224;
    b = y + 2 * 0.9278 * (c.cb - 128) / 224;
    g = (y - 0.2126 * r - 0.0722 * b) / 0.7152;
}
