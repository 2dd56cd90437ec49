// The camera types a panel button can be mapped to: 16 rows, keys 0 to 15 without gaps, row 0 the
// generic type. The settings store keeps a button's mapped type as the row's full name (found by
// exact comparison), the mapping page lists the short names in key order, and the lens model sends
// the row's initial gain when a button's mapping changes and offers its gain steps (decibels).
//
// The rows are the Corvane range as this program knows it. Gains: the studio bodies start at 0 dB
// and step by 6 dB; the broadcast bodies go down to -6 dB; the compact and PTZ bodies start at
// +6 dB and reach 30 dB; the cinema bodies step by 3 dB near native. Stored button mappings carry
// row 0's full name "Generic Camera": it never changes.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace CameraControl {

enum VynCameraType : int32_t {
    kVynCameraTypeGeneric = 0,
    kVynCameraTypeStudioHD,
    kVynCameraTypeStudio4K,
    kVynCameraTypeStudio4KPlus,
    kVynCameraTypeStudio6K,
    kVynCameraTypeBroadcastHD,
    kVynCameraTypeBroadcast4K,
    kVynCameraTypeBroadcastG2,
    kVynCameraTypeCompactHD,
    kVynCameraTypeCompact4K,
    kVynCameraTypeCinema4K,
    kVynCameraTypeCinema6K,
    kVynCameraTypeCinema8K,
    kVynCameraTypeMicroHD,
    kVynCameraTypeMicro4K,
    kVynCameraTypePTZ4K,
    kVynCameraTypeCount
};

struct CameraCapability {
    const char* fullName;
    const char* shortName;
    int8_t initialGain;             // dB
    std::vector<int8_t> gainSteps;  // dB, ascending
};

// Ordered by camera type; at() of a missing type throws.
extern const std::map<VynCameraType, CameraCapability> kCameraCapabilites;

} // namespace CameraControl
