#include "VynDevicesFactory.h"

#include "CVynSwitcherCameraControl.h"
#include "CVynSwitcherQuadrel.h"
#include "CVynSwitcherSerialPort.h"

#include <mutex>

namespace {
// The kinds this part makes; nullopt for every other kind.
VynPartFeature MakeDeviceFeature(VynFeatureKind kind, const VynFeatureArgs& args)
{
    switch (kind) {
    case VynFeatureKind::CameraControl:
        return std::unique_ptr<VynFeature>(CVynSwitcherCameraControl::CreateInstance(args));
    case VynFeatureKind::Quadrel:
        return std::unique_ptr<VynFeature>(CVynSwitcherQuadrel::CreateInstance(args));
    case VynFeatureKind::SerialPort:
        return std::unique_ptr<VynFeature>(CVynSwitcherSerialPort::CreateInstance(args));
    default:
        return std::nullopt;
    }
}

const bool gInstalledAtLoad = (VynInstallDeviceFeatures(), true);
} // namespace

void VynInstallDeviceFeatures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VynChainFeatureFactory({VynFeatureKind::CameraControl, VynFeatureKind::Quadrel, VynFeatureKind::SerialPort},
                               MakeDeviceFeature);
    });
    (void)gInstalledAtLoad;
}
