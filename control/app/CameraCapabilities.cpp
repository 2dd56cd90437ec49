#include "CameraCapabilities.h"

namespace CameraControl {

const std::map<VynCameraType, CameraCapability> kCameraCapabilites = {
    {kVynCameraTypeGeneric, {"Generic Camera", "Generic"}},
};

} // namespace CameraControl
