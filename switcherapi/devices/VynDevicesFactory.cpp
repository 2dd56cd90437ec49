#include "VynDevicesFactory.h"

#include "CVynSwitcherCameraControl.h"
#include "CVynSwitcherQuadrel.h"
#include "CVynSwitcherSerialPort.h"

#include <mutex>

namespace {
const bool gInstalledAtLoad = (VynInstallDeviceFeatures(), true);
} // namespace

void VynInstallDeviceFeatures()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VynChainFeatureFactory({VynFeatureKind::CameraControl, VynFeatureKind::Quadrel, VynFeatureKind::SerialPort},
                               [](VynFeatureKind kind, const VynFeatureArgs& args) -> VynPartFeature {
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
        });
    });
    (void)gInstalledAtLoad;
}
