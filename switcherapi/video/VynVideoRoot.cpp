#include "VynVideoRoot.h"

#include "MultiViewLabelGenerator.h"

namespace {
MultiViewLabelGenerator::VideoCapability Capability(uint8_t labelClass)
{
    switch (labelClass) {
    case 2:
        return MultiViewLabelGenerator::kCapability4320;
    case 1:
        return MultiViewLabelGenerator::kCapability2160;
    default:
        return MultiViewLabelGenerator::kCapability1080;
    }
}
} // namespace

uint32_t VynLabelSize(uint8_t labelClass) { return MultiViewLabelGenerator::labelSize(Capability(labelClass)); }

bool VynRenderLabel(const std::string& text, uint8_t labelClass, std::vector<uint8_t>& image)
{
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (MultiViewLabelGenerator::generateLabelPaletted(text, Capability(labelClass), bytes, length) != 0 || !bytes)
        return false;
    try {
        image.assign(bytes, bytes + length);
    } catch (...) {
        delete[] bytes;
        return false;
    }
    delete[] bytes;
    return true;
}
