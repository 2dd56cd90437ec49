#include "LegacyUSBProducts.h"

namespace Vyn {
namespace LegacyProducts {

std::vector<uint8_t> StandInBootImage(uint32_t seed, uint32_t length)
{
    std::vector<uint8_t> image;
    if (length < 5)
        return image;
    uint16_t address = 0;
    while (image.size() + 5 < length) {
        const uint32_t room = uint32_t(length - 5 - image.size());
        // A record needs 5 bytes around its data; a piece too small for one goes to the last.
        uint32_t n = room >= 21 + 6 ? 16 : room - 5;
        if (n > 255)
            n = 255;
        const uint8_t head[4] = {uint8_t(n), uint8_t(address >> 8), uint8_t(address), 0};
        uint8_t sum = 0;
        for (uint8_t b : head) {
            image.push_back(b);
            sum = uint8_t(sum + b);
        }
        for (uint32_t i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            const uint8_t b = uint8_t(seed >> 16);
            image.push_back(b);
            sum = uint8_t(sum + b);
        }
        image.push_back(uint8_t(-sum));
        address = uint16_t(address + n);
    }
    const uint8_t end[5] = {0, 0, 0, 1, 0xFF};
    image.insert(image.end(), end, end + 5);
    return image;
}

const std::vector<uint8_t>& BuiltInBootImage(int model)
{
    static const std::vector<uint8_t> images[2] = {StandInBootImage(0xA1, kBuiltInImageLength),
                                                   StandInBootImage(0xA2, kBuiltInImageLength)};
    return images[model == 1 ? 1 : 0];
}

} // namespace LegacyProducts
} // namespace Vyn
