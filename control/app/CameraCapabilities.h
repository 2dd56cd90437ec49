// The camera model table that the panel-button mappings name cameras from. This minimal table
// holds only the generic camera type; the camera control area brings the full table.
#pragma once

#include <cstdint>
#include <map>

namespace CameraControl {

enum VynCameraType : int32_t { kVynCameraTypeGeneric = 0 };

struct CameraCapability {
    const char* fullName;
    const char* shortName;
};

// Ordered by camera type; type 0 is always present. at() of a missing type throws.
extern const std::map<VynCameraType, CameraCapability> kCameraCapabilites;

} // namespace CameraControl
