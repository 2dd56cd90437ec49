#include "VynVideoRoot.h"

uint32_t VynLabelSize(uint8_t labelClass)
{
    switch (labelClass) {
    case 2:
        return 422400;
    case 1:
        return 121600;
    default:
        return 28800;
    }
}

// Until the label generator with its fonts is part of the library, the image is a blank label of
// the class's size, so a name change still carries its upload ahead of it.
bool VynRenderLabel(const std::string& text, uint8_t labelClass, std::vector<uint8_t>& image)
{
    (void)text;
    try {
        image.assign(VynLabelSize(labelClass), 0);
    } catch (...) {
        return false;
    }
    return true;
}
