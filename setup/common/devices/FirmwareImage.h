// Takes the firmware image for one product out of its model's package: device id type "USB",
// device id = the maker's USB vendor id x 65536 + product id, the first resource found, inflated.
// Every update task loads its image here before it uploads anything.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

struct ModelInfo;

namespace FirmwareImage {

// False, with the cause in error, when the package cannot be read, holds nothing for the product
// or its data cannot be inflated.
bool load(const ModelInfo& model, uint16_t productId, std::vector<unsigned char>& image, QString* error = nullptr);

} // namespace FirmwareImage
