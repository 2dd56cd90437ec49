// Stand-in 8051 images in the controller's record format: length, address (big-endian), type,
// data, check byte; an end record closes the image.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

inline std::vector<uint8_t> MakeFX2Image(const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& records)
{
    std::vector<uint8_t> image;
    for (auto& r : records) {
        const uint8_t head[4] = {uint8_t(r.second.size()), uint8_t(r.first >> 8), uint8_t(r.first), 0};
        image.insert(image.end(), head, head + 4);
        image.insert(image.end(), r.second.begin(), r.second.end());
        uint8_t sum = 0;
        for (uint8_t b : image)
            sum = uint8_t(sum + b);
        image.push_back(uint8_t(-sum));
    }
    const uint8_t end[5] = {0, 0, 0, 1, 0xFF};
    image.insert(image.end(), end, end + 5);
    return image;
}
