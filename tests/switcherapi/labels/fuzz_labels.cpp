// Arbitrary bytes as an input name: the label renders or fails cleanly, never writes outside
// its canvas (the sanitizers of the fuzz build watch the canvas and the index array).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "MultiViewLabelGenerator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 24) return 0;
    const auto capability = MultiViewLabelGenerator::VideoCapability(data[0] % 4);
    const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    const int32_t r = MultiViewLabelGenerator::generateLabelPaletted(name, capability, bytes, length);
    if (r == MultiViewLabelGenerator::kOK) {
        if (!bytes || length != MultiViewLabelGenerator::labelSize(capability)) std::abort();
        for (uint32_t i = 0; i < length; ++i)
            if (bytes[i] > 230) std::abort();  // only real palette entries come out
    } else if (bytes) {
        std::abort();
    }
    delete[] bytes;
    return 0;
}
